// Measurements on printed pages, drawn from the shapes of real records on a
// real image and read back from the PDF: zones shift and stretch them,
// arrows print only their line and head, angles print the counter-clockwise
// arc, flipped images mirror the geometry but not the texts, and heads keep
// 60 printed pixels a side.
#include "PrintTestSupport.h"
#include "ZePrintSnapshot.h"

#include <QtTest>

#include <cmath>

namespace {

constexpr int kDpi = 100;
const QSizeF kPage(827, 1169); // A4 at kDpi

struct Printed
{
    QPointF origin; // the printed picture's corner on the page
    QSizeF size;
    double sx = 1, sy = 1, fx = 1, fy = 1;
    QPointF zone;
    QPointF map(QPointF p) const
    {
        return origin + QPointF((p.x() - zone.x()) * sx * fx, (p.y() - zone.y()) * sy * fy);
    }
};

// Where a cell without annotation lines puts its picture on a page of
// `grid` x `grid` cells (the top-left one).
Printed printedOf(const ZePrintJobCell& cell, int grid)
{
    const double mx = 0.03 * kPage.width(), my = 0.03 * kPage.height();
    const double cw = (kPage.width() - ((grid - 1) * 0.02 * kPage.width() + 2 * mx)) / grid;
    const double ch = (kPage.height() - ((grid - 1) * 0.02 * kPage.height() + 2 * my)) / grid;
    const QSize shown = cell.picture.size().scaled(QSize(int(cw), int(ch - 2)), Qt::KeepAspectRatio);
    Printed p;
    p.size = shown;
    p.origin = QPointF(cw * 0.5 - shown.width() / 2 + mx, (ch - 2) * 0.5 - shown.height() / 2 + my + 1);
    p.sx = shown.width() / double(cell.columns);
    p.sy = shown.height() / double(cell.rows);
    if (cell.zone) {
        p.zone = cell.zone->topLeft();
        p.fx = cell.columns / cell.zone->width();
        p.fy = cell.rows / cell.zone->height();
    }
    return p;
}

} // namespace

class TstPrintMeasures : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFile::exists(printFixture(QStringLiteral("ct/IM0001"))), "print fixtures missing");
    }

    void onPaper_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("flip");
        QTest::addColumn<QRectF>("zone");
        QTest::addColumn<bool>("resizer");
        QTest::addColumn<int>("grid");
        QTest::newRow("distance") << int(ZeMeasure::Distance) << false << QRectF() << true << 1;
        QTest::newRow("distance in a zone") << int(ZeMeasure::Distance) << false << QRectF(64, 0, 128, 256) << true << 1;
        QTest::newRow("arrow with a label") << int(ZeMeasure::Arrow) << false << QRectF() << true << 1;
        QTest::newRow("arrow on a 2 x 2 page") << int(ZeMeasure::Arrow) << false << QRectF() << true << 2;
        QTest::newRow("clockwise angle") << int(ZeMeasure::Angle) << false << QRectF() << true << 1;
        QTest::newRow("value with handles") << int(ZeMeasure::Value) << false << QRectF() << true << 1;
        QTest::newRow("value without handles") << int(ZeMeasure::Value) << false << QRectF() << false << 1;
        QTest::newRow("flipped distance") << int(ZeMeasure::Distance) << true << QRectF() << true << 1;
        QTest::newRow("flipped distance in a zone") << int(ZeMeasure::Distance) << true << QRectF(128, 0, 128, 256)
                                                    << true << 1;
    }

    void onPaper()
    {
        QFETCH(int, type);
        QFETCH(bool, flip);
        QFETCH(QRectF, zone);
        QFETCH(bool, resizer);
        QFETCH(int, grid);
        ImageHolder images;
        ZeDicomImage* image = images.add(printImage(QStringLiteral("ct/IM0001")));
        if (flip)
            image->setHorizontalFlip(true);

        ZeMeasureRecord record = recordOf(image, type);
        QLineF first;
        if (type == ZeMeasure::Distance) {
            first = flip ? QLineF(20, 100, 80, 100) : QLineF(64, 100, 192, 100);
            record.firstLineTemplate = lineOf(first, Qt::yellow);
            record.labelTemplate = labelOf(QStringLiteral("FLIPLABEL"), QPointF(20, 110), Qt::yellow);
        } else if (type == ZeMeasure::Arrow) {
            first = QLineF(128, 200, 128, 60); // the head at the first end: pointing down
            record.firstLineTemplate = lineOf(first, Qt::magenta);
            record.labelTemplate = labelOf(QStringLiteral("ARROWTEXT"), QPointF(140, 100), Qt::magenta);
        } else if (type == ZeMeasure::Angle) {
            first = QLineF(128, 128, 200, 128);
            record.firstLineTemplate = lineOf(first, Qt::yellow);
            record.secondLineTemplate = lineOf(QLineF(128, 128, 128, 200), Qt::yellow); // clockwise on screen
        } else if (type == ZeMeasure::Value) {
            record.pointTemplate = ZePointTemplate{QRectF(96, 96, 4, 4), Qt::cyan, Qt::red};
        }
        ZePrintSnapshotContext context;
        context.records << &record;
        ZePrintJobData data;
        data.rows = data.columns = grid;
        data.showLineResizer = resizer;
        data.cells << zeSnapshotPrintCell(image, {}, zone.isNull() ? std::nullopt : std::optional<QRectF>(zone), {},
                                          context);
        QCOMPARE(data.cells[0].measures.shapes.size(), 1);
        const QString file = m_dir.filePath(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
        QVERIFY(printToPdf(data, file, kDpi));
        const QImage page = pdfPage(file, 1, kDpi);
        QVERIFY(!page.isNull());
        const Printed printed = printedOf(data.cells[0], grid);
        const QString text = pdfText(file);

        if (type == ZeMeasure::Distance) {
            // On screen a flipped image shows its measures mirrored; so does the paper.
            const QLineF shown = flip ? QLineF(256 - first.x1(), first.y1(), 256 - first.x2(), first.y2()) : first;
            const double y = printed.map(shown.p1()).y();
            const QRect line = boxOf(page, isYellow, QRect(int(printed.origin.x()) - 10, int(y) - 3,
                                                           int(printed.size.width()) + 20, 7));
            const double left = std::min(printed.map(shown.p1()).x(), printed.map(shown.p2()).x());
            const double right = std::max(printed.map(shown.p1()).x(), printed.map(shown.p2()).x());
            // The end discs reach 8 pixels beyond the ends.
            QVERIFY2(std::abs(line.left() - std::max(left, printed.origin.x())) <= 10,
                     qPrintable(QStringLiteral("%1 %2").arg(line.left()).arg(left)));
            QVERIFY2(std::abs(line.right() - std::min(right, printed.origin.x() + printed.size.width())) <= 10,
                     qPrintable(QStringLiteral("%1 %2").arg(line.right()).arg(right)));
            QVERIFY(anyNear(page, printed.map(QPointF((shown.x1() + shown.x2()) / 2, shown.y1())), 3, isYellow));
            // The label reads normally, at its mirrored place and within the
            // cut-out; the unflipped one lies outside the zone. As on screen,
            // the flip puts it on the other side of its place: a label that
            // starts at its place on the image unflipped ends there.
            QCOMPARE(text.contains(QStringLiteral("FLIPLABEL")), flip || zone.isNull());
            if (flip) {
                const QRectF word = pdfWordBox(file, 1, QStringLiteral("FLIPLABEL"), kDpi);
                const double expected = printed.map(QPointF(256 - 20, 110)).x();
                // (The paper's text is small here: about 5 pixels wide.)
                QVERIFY2(
                    std::abs(word.right() - expected) <= 2.5 && word.width() > 0,
                    qPrintable(
                        QStringLiteral("%1 to %2, %3").arg(word.left()).arg(word.right()).arg(expected)));
                QVERIFY(word.left() >= printed.origin.x() && word.left() < printed.origin.x() + printed.size.width());
            }
            if (zone.isNull() && !flip) {
                // The line's end discs, filled in its colour.
                QVERIFY(anyNear(page, printed.map(first.p1()) - QPointF(4, 0), 1, isYellow));
            }
        } else if (type == ZeMeasure::Arrow) {
            QVERIFY2(!text.contains(QStringLiteral("ARROWTEXT")), qPrintable(text));
            const QPointF tip = printed.map(first.p1());
            const QRect head = boxOf(page, isMagenta, QRect(int(tip.x()) - 50, int(tip.y()) - 70, 101, 76));
            QVERIFY2(std::abs(head.width() - 60) <= 4 && std::abs(head.bottom() - tip.y()) <= 3,
                     qPrintable(QStringLiteral("%1x%2 at %3, tip %4").arg(head.width()).arg(head.height())
                                    .arg(head.bottom()).arg(tip.y())));
        } else if (type == ZeMeasure::Angle) {
            const QPointF centre = printed.map(first.p1());
            const double r = int(printed.sx * 80);
            QVERIFY(anyNear(page, centre - QPointF(0, r), 3, isYellow)); // north: on the large arc
            QVERIFY(anyNear(page, centre - QPointF(r, 0), 3, isYellow)); // west
            QVERIFY(!anyNear(page, centre + QPointF(r, r) / std::sqrt(2.0), 3, isYellow)); // the small arc's middle
        } else if (type == ZeMeasure::Value) {
            QCOMPARE(anyNear(page, printed.map(QPointF(98, 98)), 4, isCyan), resizer);
        }
    }

    // A distance label prints whole, on one line and inside its frame, at the
    // preview's resolution and at the printer's.
    void distanceLabelPrintedWhole_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("label");
        QTest::newRow("138.63 mm at 100 dpi") << 100 << QStringLiteral("138.63 mm");
        QTest::newRow("138.63 mm at 1200 dpi") << 1200 << QStringLiteral("138.63 mm");
        QTest::newRow("7.5 cm2 at 600 dpi") << 600 << QStringLiteral("Area 7.5 cm2");
    }

    void distanceLabelPrintedWhole()
    {
        QFETCH(int, dpi);
        QFETCH(QString, label);
        ImageHolder images;
        ZeDicomImage* image = images.add(printImage(QStringLiteral("ct/IM0001")));
        ZeMeasureRecord record = recordOf(image, ZeMeasure::Distance);
        record.firstLineTemplate = lineOf(QLineF(64, 100, 192, 100), Qt::yellow);
        // The frame in the label's colour, the text in the line's.
        record.labelTemplate = labelOf(label, QPointF(70, 120), Qt::cyan);
        ZePrintSnapshotContext context;
        context.records << &record;
        ZePrintJobData data;
        data.rows = data.columns = 2;
        data.cells << zeSnapshotPrintCell(image, {}, std::nullopt, {}, context);
        const QString file = m_dir.filePath(QStringLiteral("label%1.pdf").arg(dpi));
        QVERIFY(printToPdf(data, file, dpi));
        const QString text = pdfText(file).simplified();
        QVERIFY2(text.contains(label), qPrintable(text));
        // Every word of the label on the line of the first.
        const QStringList words = label.split(' ');
        const QRectF first = pdfWordBox(file, 1, words.first(), 100);
        QVERIFY(!first.isEmpty());
        const QRect frame = boxOf(pdfPage(file, 1, 100), isCyan);
        QVERIFY(!frame.isEmpty());
        for (const QString& word : words) {
            const QRectF box = pdfWordBox(file, 1, word, 100);
            QVERIFY2(std::abs(box.top() - first.top()) < 1 && box.left() >= first.left(), qPrintable(word));
            QVERIFY2(box.left() >= frame.left() - 1 && box.right() <= frame.right() + 1,
                     qPrintable(QStringLiteral("%1: %2-%3 in %4-%5")
                                    .arg(word).arg(box.left()).arg(box.right()).arg(frame.left()).arg(frame.right())));
        }
    }
};

QTEST_MAIN(TstPrintMeasures)
#include "tst_print_measures.moc"
