// Draws the program's logos, cursors and icons into the resources folder:
// every PNG icon and cursor also at twice its size as <name>@2x.png, which Qt
// picks on screens above 100 %. The pictures are committed; run this again
// only to change them:
//   g++ -std=c++17 -fPIC make_icons.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/make_icons
//   QT_QPA_PLATFORM=offscreen /tmp/make_icons <resources folder>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QtMath>
#include <cstdio>

namespace {

const QColor Blue(40, 100, 190);
const QColor DarkBlue(20, 50, 110);
const QColor Red(200, 40, 40);
const QColor Green(40, 150, 60);
const QColor Grey(90, 90, 90);
const QColor Paper(250, 250, 245);
const QColor Yellow(230, 180, 40);

// All drawing happens on a 100 x 100 canvas scaled to the icon's size.
void arrow(QPainter& p, QPointF from, QPointF to, const QColor& c, double w = 10)
{
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    // The angle is taken in canvas axes, where y points down. The head below uses the same axes,
    // so no sign has to be turned.
    const double a = std::atan2(to.y() - from.y(), to.x() - from.x());
    const double len = 3 * w;
    QPolygonF head;
    // The tip lies `w` beyond `to`, and the rear corners lie 3 * w from `to`, turned 2.5 radians
    // (about 143 degrees) to either side. For right_blue, with `to` (74, 50) and w 14, the tip is
    // at x 88 and the corners near (40.4, 75.1) and (40.4, 24.9). Callers therefore end the line
    // short of where the arrow should end.
    head << to + QPointF(std::cos(a) * w, std::sin(a) * w)
         << to + QPointF(std::cos(a + 2.5) * len, std::sin(a + 2.5) * len)
         << to + QPointF(std::cos(a - 2.5) * len, std::sin(a - 2.5) * len);
    // Without this the wide round pen would outline the head too and make it larger by half its
    // width.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(head);
    // The helpers here leave the brush off, so a frame drawn after them does not cover their work,
    // but they do not restore the pen: callers set their own before drawing on.
    p.setBrush(Qt::NoBrush);
}

void cross(QPainter& p, const QColor& c, double w = 16)
{
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap));
    // The round caps add half the pen width: at w 16 the cross spans 14 to 86 on both axes.
    p.drawLine(QPointF(22, 22), QPointF(78, 78));
    p.drawLine(QPointF(78, 22), QPointF(22, 78));
}

void page(QPainter& p, bool lines)
{
    p.setPen(QPen(Grey, 4));
    p.setBrush(Paper);
    QPolygonF sheet;
    // The step from (64, 8) to (80, 24) cuts off the upper right corner.
    sheet << QPointF(22, 8) << QPointF(64, 8) << QPointF(80, 24) << QPointF(80, 92) << QPointF(22, 92);
    p.drawPolygon(sheet);
    p.setBrush(Qt::NoBrush);
    if (lines) {
        p.setPen(QPen(Blue, 5));
        // Five lines, at y 34, 45, 56, 67 and 78, which keeps them inside the sheet's 8 to 92.
        for (int y = 34; y <= 78; y += 11)
            p.drawLine(QPointF(32, y), QPointF(70, y));
    }
}

// The figure's middle lies 10 * s to the left of `at`, not on it. With `at` (60, 60) and s 1.3 the
// head is centred on (47, 21), and the body reaches from x 15.8 to 78.2 and down to y 96.4.
void person(QPainter& p, QPointF at, double s, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(at + QPointF(-10 * s, -30 * s), 11 * s, 11 * s);
    QPainterPath body;
    body.moveTo(at + QPointF(-24 * s, 28 * s));
    body.cubicTo(at + QPointF(-24 * s, -12 * s), at + QPointF(24 * s, -12 * s), at + QPointF(24 * s, 28 * s));
    body.closeSubpath();
    // The path is built around `at` and moved under the head only while it is drawn. The shift has
    // to be taken back afterwards, since the painter keeps it and the next figure or mark would
    // land too far left.
    p.translate(-10 * s, 0);
    p.drawPath(body);
    p.translate(10 * s, 0);
    p.setBrush(Qt::NoBrush);
}

void folder(QPainter& p)
{
    p.setPen(QPen(QColor(150, 110, 20), 4));
    p.setBrush(Yellow);
    QPolygonF f;
    f << QPointF(8, 24) << QPointF(38, 24) << QPointF(46, 34) << QPointF(92, 34) << QPointF(92, 84)
      << QPointF(8, 84);
    p.drawPolygon(f);
    p.setBrush(Qt::NoBrush);
}

void printer(QPainter& p)
{
    p.setPen(QPen(Grey, 4));
    p.setBrush(Paper);
    p.drawRect(QRectF(28, 10, 44, 30));
    p.setBrush(QColor(170, 170, 175));
    // The order makes the depth: the body covers the lower edge of the first sheet (10 to 40, the
    // body starts at 36), so that sheet stands behind it, while the second is painted over the
    // body and seems to come out.
    p.drawRoundedRect(QRectF(10, 36, 80, 38), 6, 6);
    p.setBrush(Paper);
    p.drawRect(QRectF(28, 62, 44, 30));
    p.setBrush(Green);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(78, 48), 4, 4);
    p.setBrush(Qt::NoBrush);
}

void magnifier(QPainter& p, int sign)
{
    p.setPen(QPen(DarkBlue, 8));
    p.setBrush(QColor(220, 235, 250));
    p.drawEllipse(QPointF(42, 42), 28, 28);
    p.setPen(QPen(DarkBlue, 14, Qt::SolidLine, Qt::RoundCap));
    // The handle starts just outside the lens circle, whose edge on this diagonal is near (61.8,
    // 61.8), so the wide strokes join.
    p.drawLine(QPointF(64, 64), QPointF(90, 90));
    p.setPen(QPen(Blue, 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(28, 42), QPointF(56, 42));
    // The level stroke is always there, so a positive `sign` gives a plus and any other value a
    // minus.
    if (sign > 0)
        p.drawLine(QPointF(42, 28), QPointF(42, 56));
    p.setBrush(Qt::NoBrush);
}

void images(QPainter& p, int count)
{
    // Drawn from the back to the front, each frame further back 10 units to the right and up. For
    // a count of 3 the corners are (34, 10), (24, 20) and (14, 30). A fourth frame would reach the
    // canvas edge at x 100 and y 0.
    for (int i = count - 1; i >= 0; --i) {
        const QRectF r(14 + i * 10, 30 - i * 10, 56, 56);
        p.setPen(QPen(Grey, 4));
        p.setBrush(QColor(30, 30, 30));
        p.drawRect(r);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 200, 200));
        p.drawEllipse(r.center(), 16, 20);
    }
    p.setBrush(Qt::NoBrush);
}

void rotation(QPainter& p, bool clockwise, const QColor& c)
{
    p.setPen(QPen(c, 10, Qt::SolidLine, Qt::RoundCap));
    const QRectF r(18, 18, 64, 64);
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
    // Clockwise runs from 200 down to -50 degrees, the other way from -20 up to 230.
    p.drawArc(r, clockwise ? 200 * 16 : -20 * 16, clockwise ? -250 * 16 : 250 * 16);
    // Repeats the start and sweep of the arc above; change both together or the arrowhead leaves
    // the arc's end.
    const double endDeg = clockwise ? 200 - 250 : -20 + 250;
    const double a = qDegreesToRadians(endDeg);
    // 32 is the arc's radius, half of 64. The sine is subtracted because the angle grows
    // counterclockwise while y points down: at -50 degrees the end is near (70.6, 74.5).
    const QPointF end(50 + 32 * std::cos(a), 50 - 32 * std::sin(a));
    // The unit vector of travel at the arc's end, opposite for the two directions. Clockwise at
    // -50 degrees it is about (-0.77, 0.64), so the arrow points down and to the left.
    const QPointF tangent =
        clockwise ? QPointF(std::sin(a), std::cos(a)) : QPointF(-std::sin(a), -std::cos(a));
    // The short line serves mainly to give arrow its direction; the head's tip ends 14 units past
    // the arc, 6 from here and 8 from the width.
    arrow(p, end - tangent * 2, end + tangent * 6, c, 8);
}

void table(QPainter& p, int rows, int cols)
{
    p.setPen(QPen(DarkBlue, 4));
    p.setBrush(Paper);
    const QRectF r(10, 14, 80, 72);
    p.drawRect(r);
    // Only the inner lines are drawn, one fewer than there are rows, as the frame closes the
    // outside. Four rows give lines at y 32, 50 and 68.
    for (int i = 1; i < rows; ++i)
        p.drawLine(QPointF(r.left(), r.top() + r.height() * i / rows),
                   QPointF(r.right(), r.top() + r.height() * i / rows));
    for (int i = 1; i < cols; ++i)
        p.drawLine(QPointF(r.left() + r.width() * i / cols, r.top()),
                   QPointF(r.left() + r.width() * i / cols, r.bottom()));
    p.setBrush(Qt::NoBrush);
}

void letters(QPainter& p, const QString& text, const QColor& c, int size = 60)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    // The size is in canvas units, since the painter is scaled: 70 becomes 11.2 pixels in an icon
    // of 16. Where the font is not installed Qt takes another one, and the letters come out
    // differently.
    f.setPixelSize(size);
    p.setFont(f);
    p.setPen(c);
    p.drawText(QRectF(0, 0, 100, 100), Qt::AlignCenter, text);
}

void key(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 10, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(30, 50), 16, 16);
    // The shaft starts at 46, the right edge of the ring (30 + 16), so it does not cross the hole.
    p.drawLine(QPointF(46, 50), QPointF(90, 50));
    p.drawLine(QPointF(80, 50), QPointF(80, 66));
    p.drawLine(QPointF(66, 50), QPointF(66, 62));
}

void spine(QPainter& p)
{
    p.setPen(QPen(Grey, 3));
    p.setBrush(QColor(235, 225, 200));
    // Blocks of 14 every 18 units, from y 8 to 94, each second one shifted 4 to the right. The
    // dashed line at y 33 crosses the second block, which spans 26 to 40.
    for (int i = 0; i < 5; ++i)
        p.drawRoundedRect(QRectF(30 + (i % 2) * 4, 8 + i * 18, 40, 14), 4, 4);
    p.setPen(QPen(Red, 3, Qt::DashLine));
    p.drawLine(QPointF(20, 33), QPointF(80, 33));
    p.setBrush(Qt::NoBrush);
}

// Chooses the drawing by base name. main has already taken off the extension and the size, so the
// sizes of a picture share one branch, while an m2 variant arrives as key_m2 or study_m2. Branches
// may leave scale, pen and brush changed, because icon makes a new painter for each call. A new
// file name in main's list needs a branch here.
void draw(QPainter& p, const QString& base)
{
    const QString n = base;
    if (n == "about" || n == "windowIcon" || n == "icon" || n == "tao") {
        p.setPen(Qt::NoPen);
        p.setBrush(Blue);
        p.drawRoundedRect(QRectF(6, 6, 88, 88), 18, 18);
        letters(p, "Z", Qt::white, 70);
    } else if (n == "angoloIcona" || n == "angoloBLIcona") {
        p.setPen(QPen(Blue, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (n == "angoloIcona")
            p.drawPolyline(QPolygonF() << QPointF(86, 20) << QPointF(14, 84) << QPointF(90, 84));
        else
            p.drawPolyline(QPolygonF() << QPointF(14, 14) << QPointF(14, 86) << QPointF(86, 86));
        p.setPen(QPen(Red, 5));
        // The arc is centred on (14, 84) with radius 30. That is the vertex of the first figure,
        // whose upper leg climbs 64 over 72 units, about 42 degrees; the second figure has a right
        // angle, hence 90.
        p.drawArc(QRectF(-16, 54, 60, 60), 0, n == "angoloIcona" ? 42 * 16 : 90 * 16);
    } else if (n == "areaIcona") {
        p.setPen(QPen(Blue, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // An alpha of 70 out of 255 lets the background show through the filled area.
        p.setBrush(QColor(40, 100, 190, 70));
        p.drawPolygon(QPolygonF() << QPointF(14, 30) << QPointF(52, 10) << QPointF(88, 40) << QPointF(70, 88)
                                  << QPointF(24, 78));
    } else if (n == "arrow" || n == "arrowIco") {
        arrow(p, QPointF(86, 86), QPointF(26, 26), n == "arrow" ? Red : Blue, 10);
    } else if (n == "box") {
        p.setPen(QPen(DarkBlue, 6));
        p.drawRect(QRectF(10, 10, 80, 80));
        p.drawLine(QPointF(50, 10), QPointF(50, 90));
        p.drawLine(QPointF(10, 50), QPointF(90, 50));
    } else if (n == "check" || n == "ok") {
        p.setPen(QPen(Green, 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF() << QPointF(16, 54) << QPointF(40, 78) << QPointF(86, 24));
    } else if (n.startsWith("delete")) {
        // The prefix takes in delete and delete2. document_delete begins otherwise and has its own
        // branch below.
        cross(p, n == "delete2" ? Grey : Red);
    } else if (n == "distanzaIcona" || n == "distanze" || n == "misura") {
        p.setPen(QPen(n == "misura" ? DarkBlue : Blue, 7, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14, 86), QPointF(86, 14));
        p.setPen(QPen(Red, 7, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 76), QPointF(24, 96));
        p.drawLine(QPointF(76, 4), QPointF(96, 24));
        if (n != "distanzaIcona")
            for (int i = 1; i < 6; ++i) {
                // Five ticks from (26, 74) to (74, 26), each at right angles to the measured line.
                // distanzaIcona goes without them.
                const QPointF c(14 + i * 12, 86 - i * 12);
                p.setPen(QPen(DarkBlue, 4));
                p.drawLine(c + QPointF(-6, -6), c + QPointF(6, 6));
            }
    } else if (n == "doctor") {
        person(p, QPointF(60, 60), 1.3, DarkBlue);
        p.setPen(QPen(Red, 6));
        p.drawLine(QPointF(72, 62), QPointF(72, 82));
        p.drawLine(QPointF(62, 72), QPointF(82, 72));
    } else if (n == "users") {
        // The grey figure comes first, so that the larger blue one stands in front of it.
        person(p, QPointF(76, 62), 1.0, Grey);
        person(p, QPointF(52, 66), 1.2, Blue);
    } else if (n == "document_delete") {
        page(p, true);
        p.scale(0.55, 0.55);
        // The shift is itself scaled: a point x lands at 0.55 * (x + 80), so the cross, drawn from
        // 22 to 78, runs from about 56 to 87, over the lower right of the page.
        p.translate(80, 80);
        cross(p, Red);
    } else if (n == "document_text") {
        page(p, true);
    } else if (n == "exit") {
        p.setPen(QPen(Grey, 6));
        p.setBrush(QColor(180, 140, 90));
        p.drawRect(QRectF(14, 10, 44, 80));
        arrow(p, QPointF(44, 50), QPointF(82, 50), Red, 9);
    } else if (n == "export") {
        p.setPen(QPen(Grey, 6));
        // The outline is left open on the right between y 30 and 70, where the arrow passes out.
        p.drawPolyline(QPolygonF() << QPointF(60, 30) << QPointF(60, 12) << QPointF(12, 12) << QPointF(12, 88)
                                   << QPointF(60, 88) << QPointF(60, 70));
        arrow(p, QPointF(32, 50), QPointF(80, 50), Green, 9);
    } else if (n == "fit_to_size" || n == "fit_to_width") {
        p.setPen(QPen(Grey, 5));
        p.drawRect(QRectF(10, 14, 80, 72));
        if (n == "fit_to_size") {
            arrow(p, QPointF(50, 50), QPointF(24, 28), Blue, 6);
            arrow(p, QPointF(50, 50), QPointF(76, 72), Blue, 6);
        } else {
            arrow(p, QPointF(50, 50), QPointF(22, 50), Blue, 6);
            arrow(p, QPointF(50, 50), QPointF(78, 50), Blue, 6);
        }
    } else if (n == "folder") {
        folder(p);
    } else if (n == "folderfromfile") {
        folder(p);
        p.scale(0.5, 0.5);
        // With the scale before it, the page lands at 0.5 * (x + 90) and 0.5 * (y + 60): 56 to 85
        // across and 34 to 76 down, inside the folder.
        p.translate(90, 60);
        page(p, true);
    } else if (n == "fullscreen" || n == "fullscreen_cancel") {
        p.setPen(QPen(DarkBlue, 6));
        p.drawRect(QRectF(10, 16, 80, 68));
        if (n == "fullscreen") {
            arrow(p, QPointF(40, 40), QPointF(22, 27), Blue, 5);
            arrow(p, QPointF(60, 60), QPointF(78, 73), Blue, 5);
        } else {
            cross(p, Red, 10);
        }
    } else if (n == "hand_point") {
        p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::white);
        QPainterPath h;
        h.moveTo(40, 8);
        h.lineTo(52, 8);
        h.lineTo(52, 44);
        h.lineTo(84, 48);
        h.lineTo(84, 88);
        h.lineTo(36, 88);
        h.lineTo(18, 60);
        h.lineTo(28, 56);
        h.lineTo(40, 66);
        h.closeSubpath();
        p.drawPath(h);
    } else if (n == "home") {
        p.setPen(QPen(DarkBlue, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(220, 235, 250));
        p.drawPolygon(QPolygonF() << QPointF(50, 10) << QPointF(90, 48) << QPointF(78, 48) << QPointF(78, 90)
                                  << QPointF(22, 90) << QPointF(22, 48) << QPointF(10, 48));
        p.setBrush(Red);
        p.drawRect(QRectF(42, 62, 16, 28));
    } else if (n == "inversebw") {
        p.setPen(QPen(Grey, 4));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(50, 50), 40, 40);
        p.setBrush(Qt::black);
        // Starts at twelve o'clock and runs 180 degrees counterclockwise, which blackens the left
        // half of the white disc.
        p.drawPie(QRectF(10, 10, 80, 80), 90 * 16, 180 * 16);
    } else if (n == "key") {
        key(p, Yellow.darker(130));
    } else if (n == "key_m2") {
        key(p, Red);
    } else if (n == "left_blue" || n == "print_previous") {
        arrow(p, QPointF(82, 50), QPointF(26, 50), Blue, 14);
    } else if (n == "right_blue" || n == "print_next") {
        arrow(p, QPointF(18, 50), QPointF(74, 50), Blue, 14);
    } else if (n == "print_beginning") {
        // The arrowhead adds 12 to the line's end, so the tip is at x 28 and stays 6 units clear
        // of the bar, whose right edge is at 22. print_end mirrors this.
        arrow(p, QPointF(86, 50), QPointF(40, 50), Blue, 12);
        p.setPen(QPen(Blue, 12));
        p.drawLine(QPointF(16, 22), QPointF(16, 78));
    } else if (n == "print_end") {
        arrow(p, QPointF(14, 50), QPointF(60, 50), Blue, 12);
        p.setPen(QPen(Blue, 12));
        p.drawLine(QPointF(84, 22), QPointF(84, 78));
    } else if (n == "morphometry" || n == "morphometry_icon") {
        spine(p);
    } else if (n == "moveReset" || n == "ripristina") {
        // Both names share the counterclockwise arrow and differ in colour; moveReset also gets a
        // plus in the ring's empty middle.
        rotation(p, false, n == "ripristina" ? Green : Blue);
        if (n == "moveReset") {
            p.setPen(QPen(DarkBlue, 6));
            p.drawLine(QPointF(50, 36), QPointF(50, 64));
            p.drawLine(QPointF(36, 50), QPointF(64, 50));
        }
    } else if (n == "point") {
        p.setPen(Qt::NoPen);
        p.setBrush(Red);
        p.drawEllipse(QPointF(50, 50), 16, 16);
    } else if (n == "printer" || n == "printer_add" || n == "printer_preferences") {
        printer(p);
        if (n == "printer_add") {
            p.setPen(QPen(Green, 10, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(80, 66), QPointF(80, 94));
            p.drawLine(QPointF(66, 80), QPointF(94, 80));
        } else if (n == "printer_preferences") {
            p.setPen(QPen(DarkBlue, 8));
            p.setBrush(Paper);
            p.drawEllipse(QPointF(78, 78), 14, 14);
        }
    } else if (n == "ruota" || n == "ruotaavanti") {
        rotation(p, true, Blue);
    } else if (n == "ruotadietro") {
        rotation(p, false, Blue);
    } else if (n == "selection" || n == "selection_view") {
        p.setPen(QPen(Blue, 5, Qt::DashLine));
        p.drawRect(QRectF(12, 12, 76, 76));
        if (n == "selection_view")
            images(p, 1);
    } else if (n == "study" || n == "study2" || n == "study_m2") {
        images(p, n == "study" ? 3 : 2);
        if (n == "study_m2") {
            p.setPen(QPen(Red, 6));
            // The frame goes around the images without hiding them only because images leaves the
            // brush off.
            p.drawRect(QRectF(4, 4, 92, 92));
        }
    } else if (n == "table") {
        table(p, 4, 3);
    } else if (n == "table_view") {
        table(p, 2, 2);
    } else if (n == "testoIcona") {
        letters(p, "T", DarkBlue, 80);
    } else if (n == "view") {
        p.setPen(QPen(DarkBlue, 6));
        p.setBrush(Qt::white);
        QPainterPath eye;
        eye.moveTo(8, 50);
        eye.quadTo(50, 8, 92, 50);
        eye.quadTo(50, 92, 8, 50);
        p.drawPath(eye);
        p.setBrush(Blue);
        p.drawEllipse(QPointF(50, 50), 14, 14);
    } else if (n == "view_1_1") {
        letters(p, "1:1", DarkBlue, 44);
    } else if (n == "winlevel") {
        // The gradient spans the whole canvas but the box only 8 to 92, so its ends are a very
        // dark and a very light grey, not pure black and white.
        QLinearGradient g(0, 0, 100, 0);
        g.setColorAt(0, Qt::black);
        g.setColorAt(1, Qt::white);
        p.setPen(QPen(Grey, 4));
        p.setBrush(g);
        p.drawRect(QRectF(8, 24, 84, 52));
    } else if (n.startsWith("zoom_in")) {
        magnifier(p, 1);
    } else if (n.startsWith("zoom_out")) {
        magnifier(p, -1);
    } else if (n == "cerchioIcona" || n == "iconaEllisse") {
        p.setPen(QPen(Blue, 8));
        if (n == "cerchioIcona")
            p.drawEllipse(QPointF(50, 50), 38, 38);
        else
            p.drawEllipse(QPointF(50, 50), 42, 26);
    } else if (n == "crossCursor") {
        p.setPen(QPen(Qt::black, 8));
        p.drawLine(QPointF(50, 4), QPointF(50, 96));
        p.drawLine(QPointF(4, 50), QPointF(96, 50));
        // A white line of 3 on a black one of 8 leaves a black edge of 2.5 on both sides, so the
        // cross stands out on dark and light images alike.
        p.setPen(QPen(Qt::white, 3));
        p.drawLine(QPointF(50, 4), QPointF(50, 96));
        p.drawLine(QPointF(4, 50), QPointF(96, 50));
    } else if (n == "cursoreRuota" || n == "ruotaCursore") {
        // The two names turn opposite ways: cursoreRuota clockwise, ruotaCursore counterclockwise.
        rotation(p, n == "cursoreRuota", Qt::black);
    } else if (n == "cursoreZoom") {
        magnifier(p, 1);
    } else if (n == "cursore_dis") {
        p.setPen(QPen(Qt::black, 6));
        p.drawLine(QPointF(10, 90), QPointF(90, 10));
        p.setPen(QPen(Qt::black, 6));
        p.drawEllipse(QPointF(10, 90), 6, 6);
        p.drawEllipse(QPointF(90, 10), 6, 6);
    } else {
        // An unknown name still yields a file, a magenta frame, and main does not count it as a
        // failure: this message is the only report of it.
        std::fprintf(stderr, "no drawing for %s\n", qPrintable(n));
        p.setPen(QPen(Qt::magenta, 6));
        p.drawRect(QRectF(10, 10, 80, 80));
    }
}

QImage icon(const QString& base, int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before drawing.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Maps the 100-unit canvas to the picture. At size 24 the factor is 0.24 and a pen of 8
    // becomes 1.92 pixels; at 48 the same drawing simply has twice the detail.
    p.scale(size / 100.0, size / 100.0);
    draw(p, base);
    return img;
}

QImage logo(int w, int h, bool forPrint)
{
    // Opaque on white, unlike the icons: one of the two logos is saved as JPEG, which has no
    // transparency.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Here the coordinates are multiplied by hand and the painter is not scaled. The height alone
    // sets the scale, 4 for the 400 pixel logo and 0.96 for the 96 pixel one; the width only gives
    // the text its room.
    const double s = h / 100.0;
    p.setPen(Qt::NoPen);
    p.setBrush(Blue);
    p.drawRoundedRect(QRectF(8 * s, 12 * s, 76 * s, 76 * s), 16 * s, 16 * s);
    // A stylised slice: a head outline over a dark square.
    p.setBrush(QColor(20, 20, 30));
    p.drawRect(QRectF(20 * s, 24 * s, 52 * s, 52 * s));
    p.setBrush(QColor(210, 210, 210));
    p.drawEllipse(QPointF(46 * s, 50 * s), 19 * s, 23 * s);
    p.setBrush(QColor(120, 120, 125));
    p.drawEllipse(QPointF(46 * s, 50 * s), 15 * s, 19 * s);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    // Pixel sizes are whole numbers, so the fraction is dropped: 30 * 0.96 = 28.8 becomes 28.
    f.setPixelSize(int(30 * s));
    p.setFont(f);
    p.setPen(DarkBlue);
    p.drawText(QRectF(100 * s, 10 * s, w - 100 * s, 56 * s), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Zelvano"));
    f.setBold(false);
    f.setPixelSize(int(13 * s));
    p.setFont(f);
    p.setPen(Grey);
    p.drawText(QRectF(102 * s, 64 * s, w - 100 * s, 24 * s), Qt::AlignLeft | Qt::AlignVCenter,
               forPrint ? QStringLiteral("DICOM report") : QStringLiteral("DICOM viewer"));
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    // Text can be drawn only once the application object exists, since it sets up Qt's font
    // system.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_icons <resources folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    // The literals join into one string that is split at single spaces, so each piece but the last
    // must end in a space; without it two file names would merge into one.
    const QStringList names =
        QString::fromLatin1(
            "about.png angoloBLIcona.png angoloIcona.png areaIcona.png arrow.png arrowIco.png box.png "
            "cerchioIcona.png "
            "check.png crossCursor.tif cursoreRuota.png cursoreZoom.png cursore_dis.png delete.png "
            "delete2.png "
            "delete_16.png delete_24.png distanzaIcona.png distanze.png doctor_16.png doctor_24.png "
            "document_delete_16.png document_delete_24.png document_text_16.png document_text_24.png "
            "exit_16.png "
            "exit_24.png export_16.png export_24.png fit_to_size_16.png fit_to_size_24.png "
            "fit_to_width_16.png "
            "fit_to_width_24.png folder_16.png folder_24.png folderfromfile_24.png fullscreen_32.png "
            "fullscreen_cancel_32.png hand_point.png home.png icon.ico iconaEllisse.png inversebw.png "
            "key_16.png "
            "key_16m2.png key_24.png left_blue.png misura.png morphometry_icon.png "
            "moveReset.png "
            "ok.png point.png print_beginning.png print_end.png print_next.png print_previous.png "
            "printer_16.png "
            "printer_24.png printer_add.png printer_preferences_16.png printer_preferences_24.png "
            "right_blue.png "
            "ripristina.png ruota.png ruotaCursore.png ruotaavanti.png ruotadietro.png selection_16.png "
            "selection_view.png study2_16.png study2_24.png study_16.png study_16m2.png study_50.png "
            "table.png "
            "table_view.png tao_16.png tao_24.png testoIcona.png users_16.png users_24.png view.png "
            "view_1_1.png "
            "windowIcon.png winlevel.png zoom_in.png zoom_in_16.png zoom_in_24.png zoom_out.png "
            "zoom_out_16.png "
            "zoom_out_24.png")
            .split(QLatin1Char(' '));
    // Only these four sizes at the end of a name count as a size. study_16m2 gives study, 16 and
    // m2, while view_1_1 does not match and keeps its whole name.
    const QRegularExpression sized(QStringLiteral("^(.*)_(16|24|32|50)(m2)?$"));
    int failures = 0;
    for (const QString& file : names) {
        QString base = file.section(QLatin1Char('.'), 0, 0);
        int size = 32;
        const QRegularExpressionMatch m = sized.match(base);
        if (m.hasMatch()) {
            size = m.captured(2).toInt();
            // The size is cut out and the variant mark kept: study_16m2 becomes study_m2 at 16
            // pixels, a name draw knows.
            base = m.captured(1) + (m.captured(3).isEmpty() ? QString() : QStringLiteral("_m2"));
        }
        // These have no size in their file names and would otherwise get the default of 32.
        if (base == "about")
            size = 96;
        else if (base == "windowIcon" || base == "icon")
            size = 64;
        const QImage img = icon(base, size);
        const QString format = file.endsWith(".tif") ? "TIFF" : file.endsWith(".ico") ? "ICO" : "PNG";
        // A failed save, for instance when Qt has no plugin that writes the format, is counted and
        // the run goes on, so one run reports all the files that could not be written.
        if (!img.save(out + file, qPrintable(format))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            ++failures;
        }
        // The same drawing on a canvas twice as large, not the small one enlarged.
        if (format == "PNG") {
            const QString twice = file.chopped(4) + QStringLiteral("@2x.png");
            if (!icon(base, 2 * size).save(out + twice, "PNG")) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(twice));
                ++failures;
            }
        }
    }
    if (!logo(1000, 400, false).save(out + "logo.bmp", "BMP"))
        ++failures;
    // The report logo fits the header box of the shipped page layout (16 x 3.5 cm)
    // at one point a pixel: 240 x 96 points is 8.5 x 3.4 cm.
    if (!logo(240, 96, true).save(out + "logo_stampa.jpg", "JPEG", 92))
        ++failures;
    // One failed file is enough for exit code 1; a missing folder argument has already ended with
    // 2.
    return failures == 0 ? 0 : 1;
}
