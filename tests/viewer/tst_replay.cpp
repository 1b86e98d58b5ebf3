// The replay of a box's recorded display changes onto the images it places:
// flips, window, zoom, colour table, calibration, selection and pan.
#include "ZeDicom.h"
#include "ZeFakeHost.h"
#include "ZeGridItem.h"
#include "ZeView.h"
#include "ZeViewerTestNodes.h"

#include <QFile>
#include <QtTest>

#include <algorithm>

namespace {

// The name is joined straight onto the display folder, so it comes without a leading slash.
QString displayFixture(const QString& name)
{
    return QStringLiteral(ZE_FIXTURES_DIR "/display/") + name;
}

// An image object as the worker builds it, with the worker's reference.
ZeDicomImage* builtImage(const ZeDicomDirNode* node)
{
    // The file is read here from the path in the node, so a node must have its file path set
    // before it is passed in.
    auto* dicom = new ZeDicom(node->filePath());
    dicom->load();
    auto* image = new ZeDicomImage(dicom);
    // This reference is paired with the release() at the end of replay(), which comes just before
    // the delete.
    image->addRef();
    image->setDirectoryRecordType(QStringLiteral("IMAGE"));
    image->setFrame(0);
    image->setDisplayImage(image->renderImage(true, false));
    return image;
}

// The file is loaded once only to learn its SOPInstanceUID, which the node is made from. That
// local copy ends with the function, and builtImage() loads the file again through the node's
// path.
ZeDicomDirNode* fileNode(const QString& path, int position)
{
    ZeDicom dicom(path);
    dicom.load();
    auto* node = plainNode(dicom.stringValue("SOPInstanceUID"), position);
    node->setFilePath(path);
    return node;
}

// The box's records are written by its commands; a test adds one of any
// kind through the selection mark and turns it into the kind under test.
tag_CHANGES* addRecord(ZeGridBoxItem* box, ZeDicomImage* image, tag_CHANGES::Mode mode)
{
    // Selecting appends a record, which last() then picks up. Selecting an image that is already
    // selected adds nothing, so the image must not have a selection record yet. The pointer
    // returned is the box's own record: fields a caller sets on it afterwards are what the next
    // applyChanges() replays.
    box->imageSelection(image->element(), true);
    tag_CHANGES* change = box->listOfChanges().last();
    change->mode = mode;
    return change;
}

double windowCenterOf(ZeDicomImage* image)
{
    double c = 0.0, w = 0.0;
    image->window(&c, &w);
    return c;
}

} // namespace

class TstReplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<ZeDicomImage*>(); }
    void replay_data();
    void replay();
};

void TstReplay::replay_data()
{
    // The value in this column picks the branch in replay(); the row title is only for the report.
    // A new row needs a branch of its own, as an unmatched key runs just the shared setup.
    QTest::addColumn<QString>("c");
    QTest::newRow("an empty list unmirrors") << "unmirror";
    QTest::newRow("a flip record mirrors once however often it is replayed") << "flip";
    QTest::newRow("default window brings back the file's window") << "default window";
    QTest::newRow("paint false leaves zoom and picture alone") << "no paint";
    QTest::newRow("colour table -1 is the reversed grey table, once") << "inverse";
    QTest::newRow("unknown colour table name gives the grey table") << "unknown table";
    QTest::newRow("calibration with one region, skipped with several") << "calibration";
    QTest::newRow("selecting twice leaves one record") << "selection";
    QTest::newRow("a pan recorded in 2x2 keeps its offset in 1x1") << "pan";
    QTest::newRow("a zoom replayed twice gives the same size") << "zoom";
}

void TstReplay::replay()
{
    QFETCH(QString, c);
    FakeHost host;
    auto* series = new QList<ZeDicomDirNode*>;
    // Calibration depends on the number of measurement regions, so this row needs one file with a
    // single region and one with several. The branch below checks both counts first.
    if (c == QLatin1String("calibration")) {
        if (!QFile::exists(displayFixture(QStringLiteral("us.dcm"))))
            QSKIP("display fixtures not built");
        series->append(fileNode(displayFixture(QStringLiteral("ct.dcm")), 0));
        series->append(fileNode(displayFixture(QStringLiteral("us.dcm")), 1));
    } else {
        // The number is padded to four digits: k = 1 gives block/IM0001 at position 0, k = 4 gives
        // block/IM0004 at position 3.
        for (int k = 1; k <= 4; ++k)
            series->append(viewerNode(QStringLiteral("block/IM%1").arg(k, 4, 10, QLatin1Char('0')), k - 1));
    }
    // The host is declared before the box, so it outlives the box even when a failed check returns
    // early.
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, series, 2, 2));
    QList<ZeDicomImage*> images;
    for (ZeDicomDirNode* node : *series)
        images << builtImage(node);
    box->manageImages(images);
    ZeDicomImage* image = images.first();
    QVERIFY(box->getGridItem(image));
    QCOMPARE(box->getGridItem(image)->dicomImage(), image);

    // The flips are set on the image with no record behind them, so the replay itself has to clear
    // them.
    if (c == QLatin1String("unmirror")) {
        image->setHorizontalFlip(true);
        image->setVerticalFlip(true);
        box->applyChanges(image);
        QVERIFY(!image->horizontalFlip() && !image->verticalFlip());
    } else if (c == QLatin1String("flip")) {
        const QImage plain = image->displayImage();
        addRecord(box.data(), image, tag_CHANGES::HorizontalFlip);
        for (int k = 0; k < 3; ++k)
            box->applyChanges(image);
        QVERIFY(image->horizontalFlip() && !image->verticalFlip());
        // Both sides are brought to one pixel format, so that a different storage format does not
        // count as a difference.
        QCOMPARE(image->displayImage().convertToFormat(QImage::Format_ARGB32),
                 plain.mirrored(true, false).convertToFormat(QImage::Format_ARGB32));
    } else if (c == QLatin1String("default window")) {
        tag_CHANGES* change = addRecord(box.data(), image, tag_CHANGES::WindowLevel);
        change->windowCenter = 500;
        change->windowWidth = 50;
        box->applyChanges(image);
        QCOMPARE(windowCenterOf(image), 500.0);
        // The record still holds 500 and 50, so the flag has to win over the stored numbers.
        change->defaultWindow = true;
        box->applyChanges(image, tag_CHANGES::WindowLevel);
        double center = 0.0, width = 0.0;
        image->window(&center, &width);
        QCOMPARE(center, image->defaultWindowCenter());
        QCOMPARE(width, image->defaultWindowWidth());
    } else if (c == QLatin1String("no paint")) {
        const QSizeF size = image->displaySize();
        // The same record is replayed twice: without painting the size must stay, with painting
        // the width must double. The width is cut to a whole number before doubling, so 100.6
        // would give 200.
        addRecord(box.data(), image, tag_CHANGES::Zoom)->zoomFactor = 2.0;
        box->applyChanges(image, tag_CHANGES::All, false);
        QCOMPARE(image->displaySize(), size);
        box->applyChanges(image, tag_CHANGES::All, true);
        QCOMPARE(int(image->displaySize().width()), int(image->boundingRect().width()) * 2);
    } else if (c == QLatin1String("inverse") || c == QLatin1String("unknown table")) {
        const bool inverse = c == QLatin1String("inverse");
        tag_CHANGES* change = addRecord(box.data(), image, tag_CHANGES::ColorLut);
        // Index 5 goes with a name that no table has. The picture then falls back to the grey
        // table, yet the image keeps 5 as its index.
        change->colorLutIndex = inverse ? -1 : 5;
        change->colorLutName = QStringLiteral("Nowhere");
        box->applyChanges(image);
        QVector<QRgb> expected = image->greyTable();
        if (inverse)
            std::reverse(expected.begin(), expected.end());
        QCOMPARE(image->colorTable(), expected);
        QCOMPARE(image->colorTableIndex(), change->colorLutIndex);
        // Again: the index is the same, nothing is rendered.
        const qint64 key = image->displayImage().cacheKey();
        box->applyChanges(image);
        QCOMPARE(image->displayImage().cacheKey(), key);
    } else if (c == QLatin1String("calibration")) {
        ZeDicomImage* several = images.at(1);
        QCOMPARE(image->measurementRegions().size(), 1);
        QVERIFY(several->measurementRegions().size() > 1);
        // Both images get the same spacing of 0.25, so only the number of regions can make the
        // results differ.
        for (ZeDicomImage* i : images) {
            tag_CHANGES* change = addRecord(box.data(), i, tag_CHANGES::Calibration);
            change->pixelSpacingX = change->pixelSpacingY = 0.25;
        }
        const QList<ZeCalibrationRegion> before = several->measurementRegions();
        box->applyChanges(image);
        box->applyChanges(several);
        QVERIFY(image->calibratedManually());
        QCOMPARE(image->measurementRegions().first().physicalDeltaX, 0.25);
        QVERIFY(!several->calibratedManually());
        QCOMPARE(several->measurementRegions().first().physicalDeltaX, before.first().physicalDeltaX);
    } else if (c == QLatin1String("selection")) {
        box->imageSelection(image->element(), true);
        box->imageSelection(image->element(), true);
        QCOMPARE(box->listOfChanges().size(), 1);
        QCOMPARE(box->listOfChanges().first()->mode, tag_CHANGES::ImageSelection);
        box->imageSelection(image->element(), false);
        QCOMPARE(box->listOfChanges().size(), 0);
    } else if (c == QLatin1String("pan")) {
        const QRectF cell = box->getGridItem(image)->boundingRect();
        tag_CHANGES* change = addRecord(box.data(), image, tag_CHANGES::Move);
        // The cell size is stored with the offset so that the pan can be scaled to another cell.
        // An offset of (50, -30) in a 400 x 300 cell would become (100, -60) in one of 800 x 600.
        change->cellWidth = cell.width();
        change->cellHeight = cell.height();
        change->panOffset = QPointF(cell.width() / 8.0, -cell.height() / 10.0);
        // Gives the image's distance from the centred position as a fraction of the cell. With a
        // cell 800 wide and an image 600 wide, centred means x = 100; an image at x = 0 gives 100
        // / 800 = 1/8. The grid item is looked up on each call because the page is rebuilt between
        // the two uses.
        auto relative = [&box, image]() {
            const QRectF r = box->getGridItem(image)->boundingRect();
            const QRectF i = image->boundingRect();
            return QPointF((r.width() / 2.0 - i.width() / 2.0 - image->pos().x()) / r.width(),
                           (r.height() / 2.0 - i.height() / 2.0 - image->pos().y()) / r.height());
        };
        box->applyChanges(image);
        QCOMPARE(relative(), QPointF(1.0 / 8.0, -1.0 / 10.0));
        // One cell: the page is built again and the image placed anew.
        const QSize v = box->view()->viewport()->size();
        const double s = box->gridThickness();
        // The single cell fills the viewport less the grid line on both sides. The layout has to
        // be set before the view is reset, and the image placed after that.
        box->setGridLayouts({{1, 1, v.width() - 2 * s, v.height() - 2 * s}});
        box->resetView(1);
        box->manageImages({image});
        QVERIFY(box->getGridItem(image));
        // Makes sure the cell really grew; in a cell of the same size an unscaled offset would
        // pass too. No applyChanges() is called after the rebuild, so the pan has to return with
        // the placing of the image.
        QVERIFY(box->getGridItem(image)->boundingRect().width() > cell.width() * 1.5);
        QCOMPARE(relative(), QPointF(1.0 / 8.0, -1.0 / 10.0));
    } else if (c == QLatin1String("zoom")) {
        const QSizeF size = image->displaySize();
        addRecord(box.data(), image, tag_CHANGES::Zoom)->zoomFactor = 1.5;
        box->applyChanges(image);
        const QSizeF once = image->displaySize();
        box->applyChanges(image);
        QCOMPARE(image->displaySize(), once);
        // The factor applies to the unzoomed width, not to the current one: a base of 101.4 gives
        // 101 * 1.5 = 151.5, cut to 151. Zooming on top of the first zoom would give 2.25 times
        // the base.
        QCOMPARE(int(once.width()), int(int(image->boundingRect().width()) * 1.5));
        QVERIFY(once.width() != size.width());
    }
    // The box goes first, while the images it shows still exist.
    box.reset();
    for (ZeDicomImage* i : images) {
        i->release();
        delete i;
    }
}

// The class is declared in a source file, so the moc output has to be included here, after the
// declaration.
QTEST_MAIN(TstReplay)
#include "tst_replay.moc"
