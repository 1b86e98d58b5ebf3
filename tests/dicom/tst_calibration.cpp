// Pixel spacing and calibration regions of the image object, manual
// calibration with its texts, and the millimetre rule grid built from them.
#include "DisplayTestSupport.h"

#include "ZeCodecs.h"
#include "ZeDicomImage.h"
#include "ZeGridItem.h"
#include "ZeMeasureRegion.h"
#include "ZeRuleGrid.h"
#include "ZeRuleGridLine.h"

#include <QGraphicsScene>
#include <QScopedPointer>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace display;

namespace {

// The image has children of other kinds too, such as its calibration texts, so the cast picks out
// the grids.
QList<ZeRuleGrid*> grids(ZeDicomImage* item)
{
    QList<ZeRuleGrid*> found;
    for (QGraphicsItem* child : item->childItems()) {
        if (auto* grid = dynamic_cast<ZeRuleGrid*>(child))
            found.append(grid);
    }
    return found;
}

// A grid holds the lines of both directions as its children; this returns those of one direction,
// in child order and not sorted by position.
QList<ZeRuleGridLine*> lines(ZeRuleGrid* grid, bool vertical)
{
    QList<ZeRuleGridLine*> found;
    for (QGraphicsItem* child : grid->childItems()) {
        auto* line = dynamic_cast<ZeRuleGridLine*>(child);
        if (line && line->isVertical() == vertical)
            found.append(line);
    }
    return found;
}

// An image in a cell of the given size, the image at the cell's origin.
struct Placed
{
    explicit Placed(const QString& file, const QRectF& cellRect = QRectF(0, 0, 64, 64))
        : cell(new ZeGridItem(cellRect)), item(makeItem(file))
    {
        scene.addItem(cell);
        // Becoming the cell's child also brings the image into the scene, and gives it the cell
        // whose edges bound the grid.
        item->setParentItem(cell);
    }
    // The image goes first: deleting the cell would delete its children, and the image would then
    // be freed twice. Both leave the scene before it is destroyed as a member.
    ~Placed()
    {
        delete item;
        delete cell;
    }
    QGraphicsScene scene;
    ZeGridItem* cell;
    ZeDicomImage* item;
};

} // namespace

// Each test builds its own image from a fixture, so no calibration carries over from one to the
// next. The codec scope is the only shared state; it is held from initTestCase() to
// cleanupTestCase().
class tst_Calibration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_codecs.reset(new ZeCodecScope); }
    void cleanupTestCase() { m_codecs.reset(); }
    void spacing_data();
    void spacing();
    void ultrasoundRegions();
    void manualCalibration();
    void removeMeasurementItems();
    void gridLines();
    void noGrid_data();
    void noGrid();
    void gridSwitching();
    void gridFollowsZoomStep();
    void badSpacingsGiveNoGrid_data();
    void badSpacingsGiveNoGrid();

private:
    QScopedPointer<ZeCodecScope> m_codecs;
};

// DICOM gives the spacing between rows first, so 0.5\0.25 means y = 0.5 and x = 0.25. A spacing of
// -1 stands for none, which differs from a stored 0\0 that the CT row expects to be kept.
void tst_Calibration::spacing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::newRow("PixelSpacing 0.5\\0.25") << "ct-spacing.dcm" << 0.25 << 0.5;
    QTest::newRow("one value: ImagerPixelSpacing") << "ct-onevalue.dcm" << 0.4 << 0.4;
    QTest::newRow("CT with 0\\0 kept") << "ct-zero.dcm" << 0.0 << 0.0;
    QTest::newRow("X-Ray 3D, nested spacing") << "xr3d.dcm" << 0.6 << 0.7;
    QTest::newRow("X-Ray 3D, top-level 0\\0 falls through") << "xr3d-zero.dcm" << 0.3 << 0.3;
    QTest::newRow("no spacing") << "gray8.dcm" << -1.0 << -1.0;
    QTest::newRow("US region in seconds only") << "us-seconds.dcm" << -1.0 << -1.0;
}

// An image without ultrasound regions still has one record, with id 1 and a null area, even when
// its spacing is unknown.
void tst_Calibration::spacing()
{
    QFETCH(QString, file);
    QFETCH(double, x);
    QFETCH(double, y);
    QScopedPointer<ZeDicomImage> item(makeItem(file));
    const QList<ZeCalibrationRegion> regions = item->measurementRegions();
    QCOMPARE(regions.size(), 1);
    QCOMPARE(regions.at(0).physicalDeltaX, x);
    QCOMPARE(regions.at(0).physicalDeltaY, y);
    QCOMPARE(regions.at(0).id, 1);
    QVERIFY(regions.at(0).area.isNull());
}

void tst_Calibration::ultrasoundRegions()
{
    QScopedPointer<ZeDicomImage> item(makeItem("us.dcm"));
    const QList<ZeCalibrationRegion> regions = item->measurementRegions();
    QCOMPARE(regions.size(), 2); // the region in seconds is skipped
    // The record with the higher id comes first in the list, so code that wants a certain region
    // must look it up by id and not by position.
    QCOMPARE(regions.at(0).id, 2);
    QCOMPARE(regions.at(0).area, QRectF(40, 0, 39, 59));
    QVERIFY(qFuzzyCompare(regions.at(0).physicalDeltaX, 0.3));
    QVERIFY(qFuzzyCompare(regions.at(0).physicalDeltaY, 0.4));
    QCOMPARE(regions.at(1).id, 1);
    QVERIFY(qFuzzyCompare(regions.at(1).physicalDeltaX, 0.1));
    // One region item per record, found by id.
    QVERIFY(item->measureRegion(2));
    QCOMPARE(item->measureRegion(2)->rect(), QRectF(40, 0, 39, 59));
    QVERIFY(!item->measureRegion(3));

    // An unknown id gives a default record, told apart by id 0, spacings of -1 and an invalid
    // colour.
    const ZeCalibrationRegion missing = item->ultrasoundRegion(9);
    QCOMPARE(missing.physicalDeltaX, -1.0);
    QCOMPARE(missing.physicalDeltaY, -1.0);
    QCOMPARE(missing.id, 0);
    QVERIFY(!missing.color.isValid());
}

void tst_Calibration::manualCalibration()
{
    QScopedPointer<ZeDicomImage> item(makeItem("us-one.dcm"));
    // With a single ultrasound region, the manual values replace its record: the area becomes null
    // and the id is 1.
    item->setManualCalibration(0.2, 0.2);
    QCOMPARE(item->measurementRegions().size(), 1);
    const ZeCalibrationRegion record = item->measurementRegions().at(0);
    QVERIFY(record.area.isNull());
    QCOMPARE(record.physicalDeltaX, 0.2);
    QCOMPARE(record.id, 1);
    QVERIFY(item->calibratedManually());
    QVERIFY(item->calibrationTextItem()->isVisible());
    QCOMPARE(item->calibrationTextItem()->toPlainText(), QStringLiteral("Calibrated manually"));
    QCOMPARE(item->calibrationPsXItem()->toPlainText(), QStringLiteral("Ps X: 0.2 mm"));
    QCOMPARE(item->calibrationPsYItem()->toPlainText(), QStringLiteral("Ps Y: 0.2 mm"));
    QVERIFY(item->calibrationPsXItem()->isVisible());
    QCOMPARE(item->calibrationPsXItem()->defaultTextColor(), QColor(Qt::red));

    // A longer value keeps the text's right edge once it stands on the image.
    const double right =
        item->calibrationPsXItem()->x() +
        QFontMetrics(item->calibrationPsXItem()->font()).boundingRect("Ps X: 0.2 mm").width();
    item->setManualCalibration(0.3125, 0.2);
    const double after =
        item->calibrationPsXItem()->x() +
        QFontMetrics(item->calibrationPsXItem()->font()).boundingRect("Ps X: 0.3125 mm").width();
    QCOMPARE(item->calibrationPsXItem()->toPlainText(), QStringLiteral("Ps X: 0.3125 mm"));
    // The longer text is wider, so x must have moved left by just the growth in width for the two
    // right edges to agree.
    QCOMPARE(after, right);

    // Negative spacings withdraw the manual calibration and hide its texts.
    item->setManualCalibration(-1, -1);
    QVERIFY(!item->calibratedManually());
    QVERIFY(!item->calibrationTextItem()->isVisible());
    QVERIFY(!item->calibrationPsXItem()->isVisible());

    QScopedPointer<ZeDicomImage> two(makeItem("us.dcm"));
    const QList<ZeCalibrationRegion> before = two->measurementRegions();
    // With two regions the call has no effect: the records keep their count and order, and the
    // image doesn't count as manually calibrated.
    two->setManualCalibration(0.2, 0.2);
    QCOMPARE(two->measurementRegions().size(), before.size());
    QCOMPARE(two->measurementRegions().at(0).id, 2);
    QVERIFY(!two->calibratedManually());
}

void tst_Calibration::removeMeasurementItems()
{
    QScopedPointer<ZeDicomImage> item(makeItem("us.dcm"));
    // The guarded pointers turn null when their items are deleted, which shows what was removed
    // without touching freed memory. Each item hangs below a different parent: a measuring region,
    // the note region and the image itself.
    QPointer<QGraphicsObject> inRegion = new QGraphicsTextItem(item->measureRegion(2));
    QPointer<QGraphicsObject> inNotes = new QGraphicsTextItem(item->noteRegion());
    QPointer<QGraphicsObject> elsewhere = new QGraphicsTextItem(item.data());
    item->removeMeasureRegions();
    QVERIFY(inRegion.isNull());
    QVERIFY(inNotes.isNull());
    QVERIFY(!elsewhere.isNull());
    // The regions themselves stay.
    QVERIFY(item->measureRegion(1) && item->measureRegion(2) && item->noteRegion());
}

void tst_Calibration::gridLines()
{
    // 64 x 64 at 0.5 mm a pixel, centred in a 256 x 256 cell: the image's
    // centre (32, 32), the cell from -96 to 160 in image coordinates.
    Placed placed("ct-grid.dcm", QRectF(0, 0, 256, 256));
    // The position is set before the grid is switched on, since the expected lines depend on where
    // the cell's edges lie: 0 - 96 = -96 and 256 - 96 = 160.
    placed.item->setPos(96, 96);
    placed.item->setRuleGridVisible(true);
    QCOMPARE(grids(placed.item).size(), 1);
    ZeRuleGrid* grid = grids(placed.item).at(0);
    QVERIFY(grid->isVisible());

    // Every 2.5 mm = 5 pixels, visible every 20 mm = 40 pixels, both ways
    // from the centre out to the cell's edges.
    for (bool vertical : {true, false}) {
        QList<double> visible;
        QList<double> all;
        for (ZeRuleGridLine* line : lines(grid, vertical)) {
            const double at = vertical ? line->line().x1() : line->line().y1();
            all.append(at);
            QCOMPARE(line->line(), vertical ? QLineF(at, 0, at, 200) : QLineF(0, at, 200, at));
            // The number counts steps from the centre, the same on both sides: the line at 72 has
            // (72 - 32) / 5 = 8 and is visible, the one at 37 has 1 and is hidden.
            QCOMPARE(line->number, int(std::lround(std::fabs(at - 32.0) / 5.0)));
            QCOMPARE(line->isVisible(), line->number % 8 == 0);
            if (line->isVisible())
                visible.append(at);
            // A cosmetic pen keeps its width on screen whatever the zoom.
            QVERIFY(line->pen().isCosmetic());
            QCOMPARE(line->pen().color(), QColor(Qt::lightGray));
        }
        std::sort(all.begin(), all.end());
        std::sort(visible.begin(), visible.end());
        // 25 steps fit on each side: 32 - 125 = -93 and 32 + 125 = 157, while one more would give
        // -98 or 162, beyond the cell. With the centre line that makes 25 + 1 + 25 = 51.
        QCOMPARE(all.first(), -93.0);
        QCOMPARE(all.last(), 157.0);
        QCOMPARE(all.size(), 51); // the centre line once
        QCOMPARE(visible, QList<double>({-88.0, -48.0, -8.0, 32.0, 72.0, 112.0, 152.0}));
    }
    QCOMPARE(grid->number, 25);
}

void tst_Calibration::noGrid_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("not calibrated") << "gray8.dcm";
    QTest::newRow("two ultrasound regions") << "us.dcm";
}

void tst_Calibration::noGrid()
{
    QFETCH(QString, file);
    Placed placed(file);
    placed.item->setRuleGridVisible(true);
    // The switch and the grid are separate states: the switch stays on although no grid could be
    // built, so callers must ask hasRuleGrid() whether one exists.
    QVERIFY(placed.item->isRuleGridVisible());
    QVERIFY(!placed.item->hasRuleGrid());
    placed.item->setRuleGridVisible(false);
    QVERIFY(!placed.item->isRuleGridVisible());
}

void tst_Calibration::gridSwitching()
{
    Placed placed("ct-grid.dcm");
    placed.item->setRuleGridVisible(true);
    placed.item->setRuleGridVisible(true);
    // Neither switching on twice nor an explicit create may stack a second grid on the first.
    placed.item->createRuleGrid();
    QCOMPARE(grids(placed.item).size(), 1);
    QPointer<ZeRuleGrid> grid = grids(placed.item).at(0);
    placed.item->setRuleGridVisible(false);
    // Switching off deletes the grid instead of hiding it, so a pointer to it must not be kept
    // across the call.
    QVERIFY(grid.isNull());
    QVERIFY(!placed.item->hasRuleGrid());

    // An image outside a cell gets none until it is placed.
    QScopedPointer<ZeDicomImage> loose(makeItem("ct-grid.dcm"));
    loose->setRuleGridVisible(true);
    QVERIFY(!loose->hasRuleGrid());
}

void tst_Calibration::gridFollowsZoomStep()
{
    Placed placed("ct-grid.dcm", QRectF(0, 0, 256, 256));
    placed.item->setRuleGridVisible(true);
    QPointer<ZeRuleGrid> before = grids(placed.item).at(0);
    // Counted now, because the zoom below deletes this grid.
    const int linesBefore = lines(before, true).size();
    // Scaled by 0.5 about its centre, the image sees a cell twice as wide.
    placed.item->scaleToFit(32, 32, false);
    // The zoom step replaces the grid with a new one, so its lines reach the cell's edges again.
    QVERIFY(before.isNull());
    QCOMPARE(grids(placed.item).size(), 1);
    ZeRuleGrid* after = grids(placed.item).at(0);
    QVERIFY(lines(after, true).size() > linesBefore);
    double xMax = -1e9;
    for (ZeRuleGridLine* line : lines(after, true))
        xMax = qMax(xMax, line->line().x1());
    const QPointF cellCorner =
        placed.item->mapFromItem(placed.cell, placed.cell->boundingRect().bottomRight());
    // At half scale the cell's right edge, 256, lies at 32 + (256 - 32) / 0.5 = 480 in image
    // coordinates. With lines every 5 pixels from 32 the last is at 477, inside the edge and less
    // than one step from it.
    QVERIFY(xMax <= cellCorner.x() && xMax > cellCorner.x() - 5.0);
}

// Each value would spoil the step of 2.5 mm divided by the spacing: 0 has no quotient, -0.5 gives
// -5 pixels, NaN fails every comparison, and 1e6 gives 0.0000025 pixels, or some 25 million lines
// across a 64-pixel cell.
void tst_Calibration::badSpacingsGiveNoGrid_data()
{
    QTest::addColumn<double>("spacing");
    QTest::newRow("0") << 0.0;
    QTest::newRow("-0.5") << -0.5;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("1e6") << 1e6;
}

void tst_Calibration::badSpacingsGiveNoGrid()
{
    QFETCH(double, spacing);
    Placed placed("ct-grid.dcm");
    // The fixture has a usable spacing of its own, so the bad one is put in its place by hand;
    // coming back from the next call is part of the test.
    placed.item->setManualCalibration(spacing, spacing);
    placed.item->setRuleGridVisible(true); // returns
    QVERIFY(!placed.item->hasRuleGrid());
}

// This main creates the application object that the text items and their fonts need.
QTEST_MAIN(tst_Calibration)
#include "tst_calibration.moc"
