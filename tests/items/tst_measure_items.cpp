// The measurement items: the selection gate of a group, unique ids, handle
// dots and arrow heads at any rotation, areas, the morphometry report and
// the labels with their connector.
#include "ZeDicomImage.h"
#include "ZeMeasure.h"
#include "ZeMeasureItems.h"
#include "ZeSceneText.h"
#include "ZeTextItem.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QSet>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

#include <cmath>

namespace {

// Stands in for the window that owns a group. A test writes `action` directly to switch tools, and
// the group sees the change the next time it asks currentAction().
struct ActionOwner : ZeGridItem::Owner
{
    int action = 20;
    QThread* cacheThread() const override { return nullptr; }
    bool hasLocalizer(ZeDicomImage*) const override { return false; }
    int currentAction() const override { return action; }
};

// Pixels of `colour` (exactly) in `image`, and their bounding box.
int countColour(const QImage& image, QColor colour, QRect* box = nullptr)
{
    // The comparison is exact, so pixels blended with the background by antialiasing are not
    // counted. The box starts as a null rectangle, which united() ignores; without a match the
    // caller gets that null rectangle and a count of 0.
    int n = 0;
    QRect b;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) == colour) {
                ++n;
                b = b.united(QRect(x, y, 1, 1));
            }
    if (box)
        *box = b;
    return n;
}

// Source and target are the same rectangle, so one scene unit is one pixel and the tests can use
// scene coordinates as pixel positions. The fill is needed because a new QImage holds undefined
// pixels.
QImage renderScene(QGraphicsScene& scene, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.render(&painter, QRectF(QPointF(0, 0), size), QRectF(QPointF(0, 0), size));
    return image;
}

// Five heights give the ten points of a morphometry outline. For {8, 9, 10, 10, 10} they start (0,
// 0), (0, 8), (10, 0), (10, 9).
QPolygonF outline(const QList<double>& heights)
{
    // Pairs of points along x, each pair `height` apart vertically.
    QPolygonF points;
    for (int i = 0; i < heights.size(); ++i) {
        points << QPointF(10 * i, 0) << QPointF(10 * i, heights[i]);
    }
    return points;
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data is not a test
// itself: it fills the table of rows for the slot of the same name.
class TstMeasureItems : public QObject
{
    Q_OBJECT

private slots:
    void selectionGate_data();
    void selectionGate();
    void selectedColours();
    void distinctIds();
    void handleDots_data();
    void handleDots();
    void arrowHeads_data();
    void arrowHeads();
    void arrowScale();
    void polygonArea();
    void morphometry_data();
    void morphometry();
    void morphometryVerdict();
    void fontSteps_data();
    void fontSteps();
    void textRectangle();
    void connectorFollowsLabel();
    void frameOnlyWithConnector();
    void labelAndConnectorGoInAnyOrder();
};

// Six rows: three tools, each tried through setSelected() and through the scene's selection area.
// Only action 18 lets the selection change.
void TstMeasureItems::selectionGate_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("byArea");
    QTest::addColumn<bool>("changes");
    for (bool byArea : {false, true}) {
        const char* how = byArea ? "rubber band" : "setSelected";
        QTest::addRow("Select, %s", how) << 18 << byArea << true;
        QTest::addRow("Cursor, %s", how) << 20 << byArea << false;
        QTest::addRow("Distance, %s", how) << 0 << byArea << false;
    }
}

// The gate must hold in both directions. Under action 20 an unselected group stays unselected, and
// a group selected beforehand stays selected; under 18 both attempts succeed.
void TstMeasureItems::selectionGate()
{
    QFETCH(int, action);
    QFETCH(bool, byArea);
    QFETCH(bool, changes);
    // Declared before the scene so that it is destroyed after it: the scene deletes the group,
    // which was given a pointer to this owner.
    ActionOwner owner;
    QGraphicsScene scene(0, 0, 200, 200);
    auto* group = new ZeMeasure(false, &owner, nullptr);
    auto* line = new ZeMeasureLine(true, Qt::green, Qt::red);
    line->setLine(10, 10, 50, 50);
    group->addToGroup(line);
    scene.addItem(group);

    // Selecting, under the tool of the row.
    owner.action = action;
    QPainterPath area;
    // The area covers the whole line from (10, 10) to (50, 50), so only the tool can keep the
    // group from being selected.
    area.addRect(0, 0, 100, 100);
    if (byArea)
        scene.setSelectionArea(area);
    else
        group->setSelected(true);
    QCOMPARE(group->isSelected(), changes);

    // Deselecting: select first under "Select", then try under the row's tool.
    owner.action = 18;
    // Action 18 is set first because under the row's own tool this call might be refused, and the
    // deselection would then have nothing to act on.
    group->setSelected(true);
    owner.action = action;
    if (byArea)
        scene.setSelectionArea(QPainterPath());
    else
        group->setSelected(false);
    QCOMPARE(group->isSelected(), !changes);

    // Without an owner nothing gates.
    ZeMeasure free;
    free.setSelected(true);
    QVERIFY(free.isSelected());
}

// Selecting the group has to reach its children, which each react in their own way: the two texts
// change colour, the polygon records a flag and the point's brush stays as it was.
void TstMeasureItems::selectedColours()
{
    QGraphicsScene scene;
    auto* group = new ZeMeasure(nullptr);
    auto* label = new ZeSceneText(QFont(), Qt::green, Qt::black, Qt::red, false, nullptr);
    auto* note = new ZeTextItem(QFont(), Qt::green, Qt::red);
    auto* point = new ZeMeasurePoint(false, Qt::green, Qt::red);
    auto* polygon = new ZeMeasurePolygon(true, Qt::green, Qt::red);
    for (QGraphicsItem* item : QList<QGraphicsItem*>{label, note, point, polygon})
        group->addToGroup(item);
    scene.addItem(group);
    group->setSelected(true);
    QCOMPARE(label->defaultTextColor(), QColor(Qt::red));
    QCOMPARE(note->defaultTextColor(), QColor(Qt::red));
    // The qualified name picks the flag of ZeMisureSelectable. A plain isSelected() could also
    // mean the one of QGraphicsItem, which is a separate state.
    QVERIFY(polygon->ZeMisureSelectable::isSelected());
    // The point keeps its colour; it draws by `color` whatever the selection.
    QCOMPARE(point->brush().color(), QColor(Qt::green));
    group->setSelected(false);
    QCOMPARE(label->defaultTextColor(), QColor(Qt::green));
    QCOMPARE(note->defaultTextColor(), QColor(Qt::green));
    QVERIFY(!polygon->ZeMisureSelectable::isSelected());
}

// A set drops duplicates, so its size reaches 1000 only if no id repeats. Each group is gone
// before the next one is built, so an id must not depend on the earlier groups still being alive.
void TstMeasureItems::distinctIds()
{
    QSet<QString> ids;
    for (int i = 0; i < 1000; ++i) {
        ZeMeasure group;
        ids.insert(group.id);
    }
    QCOMPARE(ids.size(), 1000);
}

// At 90 and 270 degrees the diagonal of the transform is 0, so a zoom read from m11() alone would
// pass at 0 degrees and fail here.
void TstMeasureItems::handleDots_data()
{
    QTest::addColumn<double>("angle");
    for (double a : {0.0, 90.0, 270.0})
        QTest::addRow("%g", a) << a;
}

void TstMeasureItems::handleDots()
{
    QFETCH(double, angle);
    QGraphicsScene scene(0, 0, 200, 200);
    // A parent turned and zoomed x4 around the scene's centre.
    auto* frame = new QGraphicsRectItem(QRectF(0, 0, 1, 1));
    // The frame only supplies the transform. Without a pen it adds no pixels of its own to the
    // picture.
    frame->setPen(Qt::NoPen);
    frame->setPos(100, 100);
    // The 20 unit line becomes 80 pixels long. Its far end lands at (180, 100) for 0 degrees,
    // (100, 180) for 90 and (100, 20) for 270, which is inside the scene each time.
    frame->setTransform(QTransform().rotate(angle).scale(4, 4));
    scene.addItem(frame);
    auto* group = new ZeMeasure(nullptr);
    auto* line = new ZeMeasureLine(true, Qt::green, Qt::red);
    line->setLine(0, 0, 20, 0);
    group->addToGroup(line);
    group->setParentItem(frame);
    group->setSelected(true); // red dots on a green segment

    const QImage picture = renderScene(scene, QSize(200, 200));
    QRect dots;
    const int red = countColour(picture, Qt::red, &dots);
    QVERIFY2(red > 0, "no dot drawn");
    // Two dots of radius 2 device pixels: a few dozen pixels at most, one at
    // the start (the parent's origin, at the scene centre), one 80 px away.
    QVERIFY2(red < 80, qPrintable(QString::number(red)));
    const QPointF end = frame->mapToScene(QPointF(20, 0));
    // The box spans all red pixels, so it can hold both ends only if something red was drawn near
    // each. The extra pixel on every side allows for rounding.
    QVERIFY(dots.adjusted(-1, -1, 1, 1).contains(QPoint(100, 100)));
    QVERIFY(dots.adjusted(-1, -1, 1, 1).contains(end.toPoint()));
    // Two device pixels divided by the zoom of 4 give 0.5 item units, whatever the angle.
    QCOMPARE(zeHandleRadius(frame->sceneTransform()), 0.5);
}

// Only the value 1 puts the head at the second point. The rows with 2 and -1 fix that values other
// than 0 and 1 fall back to the first point.
void TstMeasureItems::arrowHeads_data()
{
    QTest::addColumn<int>("arrowEnd");
    QTest::addColumn<bool>("atEnd");
    QTest::newRow("1: at p2") << 1 << true;
    QTest::newRow("0: at p1") << 0 << false;
    QTest::newRow("2: at p1") << 2 << false;
    QTest::newRow("-1: at p1") << -1 << false;
}

void TstMeasureItems::arrowHeads()
{
    QFETCH(int, arrowEnd);
    QFETCH(bool, atEnd);
    QGraphicsScene scene(0, 0, 100, 100);
    auto* arrow = new ZeMeasureArrowLine(false, Qt::green, Qt::red);
    arrow->setLine(10, 50, 90, 50);
    arrow->setArrowEnd(arrowEnd);
    scene.addItem(arrow);
    // The arrow is painted before head() is read, as in arrowScale(); the picture itself is not
    // needed.
    renderScene(scene, QSize(100, 100));
    const QPolygonF head = arrow->head();
    QCOMPARE(head.size(), 3);
    // The first of the three points is the tip and lies exactly on the chosen end of the line. The
    // length below is measured from the tip to the next corner.
    QCOMPARE(head.first(), atEnd ? QPointF(90, 50) : QPointF(10, 50));
    // An arrow without an image above it has a head of 5 units.
    QVERIFY(qAbs(QLineF(head[0], head[1]).length() - 5.0) < 1e-9);
}

void TstMeasureItems::arrowScale()
{
    // Below an image zoomed x2 the head is 2.5 units long, 5 on screen; a
    // turned image keeps it; a line of zero length has no head.
    ZeDicomImage image(nullptr);
    // Calls paint() directly, since these arrows are in no scene. The canvas is left unfilled
    // because nobody reads its pixels.
    auto paintArrow = [](ZeMeasureArrowLine* arrow) {
        QImage canvas(100, 100, QImage::Format_RGB32);
        QPainter painter(&canvas);
        QStyleOptionGraphicsItem option;
        arrow->paint(&painter, &option, nullptr);
    };
    for (double angle : {0.0, 90.0, 270.0}) {
        image.setTransform(QTransform().rotate(angle).scale(2, 2));
        auto* arrow = new ZeMeasureArrowLine(false, Qt::green, Qt::red, &image);
        arrow->setLine(10, 10, 40, 10);
        // The scale has to come out as 2 at each angle, so that 5 units on screen become 5 / 2 =
        // 2.5 units in the image.
        QCOMPARE(arrow->imageScale(), 2.0);
        paintArrow(arrow);
        QCOMPARE(arrow->head().size(), 3);
        QVERIFY(qAbs(QLineF(arrow->head()[0], arrow->head()[1]).length() - 2.5) < 1e-9);
        // With both ends at the same point the line has no direction. The finite width checked
        // below shows that no division by the zero length reached the bounding rectangle.
        arrow->setLine(10, 10, 10, 10);
        paintArrow(arrow);
        QVERIFY(arrow->head().isEmpty());
        QVERIFY(std::isfinite(arrow->boundingRect().width()));
        // The arrow is a child of the image, so it is removed here before the next angle gets its
        // own.
        delete arrow;
    }
}

void TstMeasureItems::polygonArea()
{
    ZeMeasurePolygon triangle(false, Qt::green, Qt::red);
    triangle.setPolygon(QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(10, 0), QPointF(0, 10)}));
    QCOMPARE(triangle.area(0.5, 0.5, 1.0), 12.5);
    QCOMPARE(triangle.area(0.5, 0.5, 2.0), 3.125);
    ZeMeasurePolygon empty(false, Qt::green, Qt::red);
    QCOMPARE(empty.area(0.5, 0.5, 1.0), 0.0);
}

void TstMeasureItems::morphometry_data()
{
    QTest::addColumn<QList<double>>("heights"); // Ha, Hm, Hp and the neighbours' two
    QTest::addColumn<QString>("verdict");        // the text after the ratio lines
    // Ha / Hp is 8 / 10 = 0.8, a mild wedge, and the reduction is 10 - 8 = 2 mm. Hm / Hp is 0.9,
    // which adds no biconcave verdict.
    QTest::newRow("mild wedge") << QList<double>{8, 9, 10, 10, 10}
                                << QString("Suspect: Suspect wedge fracture mild\n\nAnterior height reduced of 2.0000 mm");
    // The ratios 0.9 and 0.85 both count as normal. The biconcave row further down shows that 0.82
    // no longer does.
    QTest::newRow("none") << QList<double>{90, 85, 100, 100, 100} << QString("No fracture suspect found");
    QTest::newRow("0.8 is mild") << QList<double>{80, 100, 100, 100, 100}
                                 << QString("Suspect: Suspect wedge fracture mild\n\nAnterior height reduced of 20.0000 mm");
    QTest::newRow("0.74 is moderate")
        << QList<double>{74, 100, 100, 100, 100}
        << QString("Suspect: Suspect wedge fracture moderate\n\nAnterior height reduced of 26.0000 mm");
    QTest::newRow("0.59 is severe")
        << QList<double>{59, 100, 100, 100, 100}
        << QString("Suspect: Suspect wedge fracture severe\n\nAnterior height reduced of 41.0000 mm");
    // Two verdicts in one report: Hm / Hp is 82 / 100 = 0.82, borderline with 18 mm lost, and 100
    // against the neighbours' 125 is 0.8, a mild crush.
    QTest::newRow("biconcave and crush")
        << QList<double>{100, 82, 100, 125, 125}
        << QString("Suspect: Suspect biconcave fracture borderline\n\nCentral height reduced of 18.0000 mmSuspect "
                   "crush fracture (collapse) mild");
    QTest::newRow("coincident points") << QList<double>{0, 0, 0, 0, 0}
                                       << QString("Not assessable: no usable pixel spacing");
}

void TstMeasureItems::morphometry()
{
    QFETCH(QList<double>, heights);
    QFETCH(QString, verdict);
    ZeMeasureMorphometry item(Qt::blue, Qt::red);
    item.setPolygon(outline(heights));
    // With both spacings and the scale at 1, a height in mm equals the drawn height, so the
    // numbers of the row can be compared directly.
    const QString report = item.morphometryReport(1.0, 1.0, 1.0);
    // Three line feeds close the part with the heights and ratios. A verdict contains at most two
    // in a row, so the last run of three marks where it begins.
    QCOMPARE(report.mid(report.lastIndexOf(QLatin1String("\n\n\n")) + 3), verdict);
}

void TstMeasureItems::morphometryVerdict()
{
    ZeMeasureMorphometry item(Qt::blue, Qt::red);
    QPolygonF nine = outline({8, 9, 10, 10, 10});
    // Nine points leave the last pair incomplete, and an unfinished outline must give an empty
    // report rather than a verdict on four heights.
    nine.removeLast();
    item.setPolygon(nine);
    QVERIFY(item.morphometryReport(1, 1, 1).isEmpty());
    // No spacing: every height is 0 and no verdict is given.
    item.setPolygon(outline({8, 9, 10, 10, 10}));
    // The outline is the one of the mild wedge, so only the zero spacing can be the cause. It must
    // not be reported as the absence of a fracture, which the next checks make sure of.
    const QString none = item.morphometryReport(0, 0, 1);
    QVERIFY(none.endsWith(QLatin1String("Not assessable: no usable pixel spacing")));
    QVERIFY(!none.contains(QLatin1String("No fracture")));
    // No vertebra was named here, so T4 is the name an item starts with.
    QVERIFY(item.morphometryReport(1, 1, 1).startsWith(QLatin1String("Vertebra name: T4\n\n\nAnterior height: Ha = 8.0000 mm\n")));
}

// A step is 10 points, and one that would leave the range is dropped as a whole, not shortened.
// From 12 the font goes to 2, but from 11 it would reach 1 and stays; 388 goes to 398, while 389
// would reach 399 and stays.
void TstMeasureItems::fontSteps_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("larger");
    QTest::addColumn<int>("expected");
    QTest::newRow("12 smaller") << 12 << false << 2;
    QTest::newRow("11 smaller stays") << 11 << false << 11;
    QTest::newRow("388 larger") << 388 << true << 398;
    QTest::newRow("389 larger stays") << 389 << true << 389;
    QTest::newRow("20 larger") << 20 << true << 30;
}

void TstMeasureItems::fontSteps()
{
    QFETCH(int, size);
    QFETCH(bool, larger);
    QFETCH(int, expected);
    QFont font(QStringLiteral("TimesNewRoman"));
    font.setPointSize(size);
    ZeSceneText label(font, Qt::green, Qt::black, Qt::red, false, nullptr);
    label.setText(QStringLiteral("12.34 mm"));
    label.setPos(500, 400);
    // Measures with the label's current font at each call, so the centre before and after a step
    // can be compared. To keep it in place the label has to move by half of the change in size.
    auto centre = [&] {
        const QRect r = QFontMetrics(label.font()).boundingRect(label.toPlainText());
        return label.pos() + QPointF(r.width() / 2.0, r.height() / 2.0);
    };
    const QPointF before = centre();
    if (larger)
        label.increaseFontSize();
    else
        label.decreaseFontSize();
    QCOMPARE(label.font().pointSize(), expected);
    // One unit of tolerance leaves room for rounding. In the rows where the size stays, the label
    // has to stay put as well.
    QVERIFY(QLineF(before, centre()).length() <= 1.0);
}

void TstMeasureItems::textRectangle()
{
    ZeSceneText label(QFont(QStringLiteral("TimesNewRoman"), 20), Qt::green, Qt::black, Qt::red, false, nullptr);
    const QFontMetrics metrics(label.font());
    // The longest line is in the middle, so a width taken from the first or the last line would be
    // wrong. Heights add up over the three lines, while the width is that of the widest.
    label.setText(QStringLiteral("ab\nabcdefghij\ncd"));
    const int height = metrics.boundingRect("ab").height() + metrics.boundingRect("abcdefghij").height() +
                       metrics.boundingRect("cd").height();
    QCOMPARE(label.textRect().topLeft(), QPoint(0, 0));
    QCOMPARE(label.textRect().width(), metrics.boundingRect("abcdefghij").width());
    QCOMPARE(label.textRect().height(), height);
    // A second text replaces the first: the rectangle must shrink back to a single line. Only the
    // sizes are compared, because the rectangle of the metrics starts at the baseline and not at
    // (0, 0).
    label.setText(QStringLiteral("abc"));
    QCOMPARE(label.textRect().size(), metrics.boundingRect("abc").size());
}

void TstMeasureItems::connectorFollowsLabel()
{
    QGraphicsScene scene;
    auto* group = new ZeMeasure(nullptr);
    scene.addItem(group);
    auto* label = new ZeSceneText(QFont(), Qt::green, Qt::black, Qt::red, true, group);
    ZeTextSpline* connector = label->connector();
    QVERIFY(connector);
    // Label and connector share the group as parent, so their positions are in the same
    // coordinates and can be subtracted from each other.
    connector->setParentItem(group);
    label->setPos(50, 20);
    connector->setPoints(label->pos(), QPointF(10, 10));
    connector->show();
    label->setPos(80, 60);
    // The anchor at (10, 10) stays where it was and only the label's end moves. Points of the
    // curve are relative to the anchor: (80, 60) - (10, 10) = (70, 50).
    QCOMPARE(connector->pos(), QPointF(10, 10));
    QCOMPARE(connector->endPoint(), QPointF(70, 50));
    QCOMPARE(connector->control1(), QPointF(0, -10));
    QCOMPARE(connector->control2(), QPointF(-10, -6));
    // A point just short of the new end must lie inside the rectangle; one left over from the old
    // label position would cut off the curve when it is painted.
    QVERIFY(connector->boundingRect().contains(QPointF(69, 49)));
}

void TstMeasureItems::frameOnlyWithConnector()
{
    for (bool withConnector : {false, true}) {
        QGraphicsScene scene(0, 0, 200, 100);
        auto* label = new ZeSceneText(QFont(QStringLiteral("TimesNewRoman"), 14), Qt::green, Qt::black, Qt::red,
                                      withConnector, nullptr);
        label->setText(QStringLiteral("5.00 mm"));
        label->setPos(20, 20);
        scene.addItem(label);
        const QImage picture = renderScene(scene, QSize(200, 100));
        // The document margin keeps the text off the item's left edge: only
        // the frame draws there.
        const QRectF r = label->mapRectToScene(label->boundingRect());
        int onEdge = 0;
        // Walks down the leftmost pixel column, leaving out two rows at the top and bottom so that
        // the horizontal sides of the frame do not count. White fails the test on red and black
        // fails it on green, so only the green frame passes.
        for (int y = int(r.top()) + 2; y < int(r.bottom()) - 2; ++y)
            if (qGreen(picture.pixel(int(r.left()) + 0, y)) > 100 && qRed(picture.pixel(int(r.left()), y)) < 100)
                ++onEdge;
        QCOMPARE(onEdge > 0, withConnector);
    }
}

// A group deletes its children in stacking order: the connector may go
// before its label, which must then not touch it (ASan).
void TstMeasureItems::labelAndConnectorGoInAnyOrder()
{
    for (bool connectorFirst : {true, false}) {
        QGraphicsScene scene;
        auto* group = new ZeMeasure;
        scene.addItem(group);
        auto* label = new ZeSceneText(QFont(), Qt::green, Qt::black, Qt::red, true);
        ZeTextSpline* connector = label->connector();
        QVERIFY(connector);
        // The order of adding decides the stacking order of the two siblings, and with it which
        // one the group deletes first.
        if (connectorFirst) {
            group->addToGroup(connector);
            group->addToGroup(label);
        } else {
            group->addToGroup(label);
            group->addToGroup(connector);
        }
        // There is nothing to compare afterwards: the test passes if both orders run without
        // touching freed memory.
        delete group;
    }
    // A label whose connector was never placed still deletes it.
    delete new ZeSceneText(QFont(), Qt::green, Qt::black, Qt::red, true);
}

// Builds the QApplication that fonts, text items and scenes need before any test runs. The moc
// file is included after it because a class with Q_OBJECT declared in a source file needs its
// generated code in the same place.
QTEST_MAIN(TstMeasureItems)
#include "tst_measure_items.moc"
