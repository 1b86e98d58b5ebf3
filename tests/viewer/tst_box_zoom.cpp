// Rotation, zoom and pan of a box: the turns and zoom steps at each apply-to
// level, what they record and what the images show, fit and 1:1, images
// placed again after a command, and angles that are not numbers or too big.
#include "ZeAnnotationFixedText.h"
#include "ZeAnnotationText.h"
#include "ZeDicom.h"
#include "ZeFakeHost.h"
#include "ZeGridItem.h"
#include "ZeSelectionCell.h"
#include "ZeScene.h"
#include "ZeView.h"
#include "ZeViewerTestNodes.h"

#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

namespace {

// Every image of <folder>/IM0001..; the test drops them at its end.
struct Delivered
{
    QList<ZeDicomImage*> images;
    Delivered(const QString& folder, int count)
    {
        for (int k = 1; k <= count; ++k)
            images << deliveredImage(QStringLiteral("%1/IM%2").arg(folder).arg(k, 4, 10, QLatin1Char('0')));
    }
    ~Delivered()
    {
        for (ZeDicomImage* image : images) {
            image->release();
            delete image;
        }
    }
    ZeDicomImage* at(int i) const { return images.at(i); }
};

// A shown box without overlays (no texts over the pixels that are looked at).
ZeGridBoxItem* plainBox(FakeHost* host, QList<ZeDicomDirNode*>* series, int rows, int cols,
                        QSizeF cell = QSizeF())
{
    return shownBox(host, 0, series, rows, cols, cell, false);
}

int countChanges(ZeGridBoxItem* box, tag_CHANGES::Mode mode)
{
    int n = 0;
    for (const tag_CHANGES* change : box->listOfChanges())
        n += change->mode == mode ? 1 : 0;
    return n;
}

// The item's turn, brought into [0, 360).
double shownTurn(const ZeDicomImage* image)
{
    const double r = std::fmod(image->rotation(), 360.0);
    return r < 0 ? r + 360.0 : r;
}

double reduced(double degrees)
{
    const double r = std::fmod(degrees, 360.0);
    return r < 0 ? r + 360.0 : r;
}

// Where the bright block of the image shows on screen: 0 top left, 1 top
// right, 2 bottom right, 3 bottom left (a clockwise turn adds one). The
// scene is painted around the image's centre, which no turn moves.
int blockCorner(ZeGridBoxItem* box, ZeDicomImage* image)
{
    const QPointF centre = image->mapToScene(image->boundingRect().center());
    const double d = image->displaySize().width();
    const QRectF area(centre - QPointF(d / 2, d / 2), QSizeF(d, d));
    QImage shot(qMax(1, int(d)), qMax(1, int(d)), QImage::Format_RGB32);
    shot.fill(Qt::black);
    QPainter painter(&shot);
    box->scene()->render(&painter, QRectF(0, 0, shot.width(), shot.height()), area);
    painter.end();
    const double a = shot.width() / 8.0;
    const double b = shot.width() - a;
    const QPointF samples[4] = {{a, a}, {b, a}, {b, b}, {a, b}};
    int best = -1;
    int bestGrey = -1;
    for (int i = 0; i < 4; ++i) {
        const int grey = qGray(shot.pixel(samples[i].toPoint()));
        if (grey > bestGrey) {
            bestGrey = grey;
            best = i;
        }
    }
    return best;
}

// What the controller delivers: the images of the cells the box asks for
// (the view and its half-view margins).
void deliver(ZeGridBoxItem* box, const QList<ZeDicomImage*>& images)
{
    const QList<ZeGridItem*> cells = box->getCurrentViewGridItems(ZeGridBoxItem::Still, true);
    QList<ZeDicomImage*> asked;
    for (ZeDicomImage* image : images) {
        for (ZeGridItem* cell : cells) {
            if (cell->sopInstanceUid() == image->sopInstanceUid() && cell->frameNumber() == image->frameNumber()) {
                asked << image;
                break;
            }
        }
    }
    box->manageImages(asked);
}

// The box's page given back and built again, and the same objects delivered
// once more, as after paging away and back.
void placeAgain(ZeGridBoxItem* box, const QList<ZeDicomImage*>& images)
{
    box->resetView(1);
    deliver(box, images);
}

QList<ZeDicomImage*> sceneImages(ZeGridBoxItem* box)
{
    return box->getCurrentViewDicomImages(true);
}

} // namespace

class TstBoxZoom : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<ZeDicomImage*>(); }

    void turnsByLevel_data();
    void turnsByLevel();
    void seriesScopeReachesLaterImages();
    void rotateResetInSeriesKeepsZeroRecords();
    void seriesListingAnImageTwice();
    void ownTurnThenSeriesTurn();
    void viewTurnWithOffViewCells();
    void strangeRecordedAngles_data();
    void strangeRecordedAngles();
    void zoomKeys_data();
    void zoomKeys();
    void zoomByLevel();
    void fitAndNaturalSize();
    void zoomCommandThenSeriesStep_data();
    void zoomCommandThenSeriesStep();
    void commandsWithoutCurrentImage();
    void resizeKeepsState();
    void stepsShowOverlayTextsAgain();
};

// A 2 x 2 page over the 12 block images: rows 0-1 are visible, row 2 lies
// in the lower margin and gets its images too (6 in the scene).
void TstBoxZoom::turnsByLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QList<int>>("steps");   // +90 / -90, in order
    QTest::addColumn<int>("records");        // Rotate records afterwards
    QTest::addColumn<double>("angle");       // the current image's record and angle
    QTest::addColumn<QString>("angleText");  // its "Angle" text
    QTest::addColumn<int>("othersTurned");   // scene images besides the current one turned like it

    QTest::newRow("image: four +90") << 0 << QList<int>{90, 90, 90, 90} << 1 << 360.0 << "Angle: 0" << 0;
    QTest::newRow("image: -90 then +90") << 0 << QList<int>{-90, 90} << 1 << 0.0 << "Angle: 0" << 0;
    QTest::newRow("image: -90") << 0 << QList<int>{-90} << 1 << -90.0 << "Angle: -90" << 0;
    QTest::newRow("series: +90") << 1 << QList<int>{90} << 12 << 90.0 << "Angle: 90" << 5;
    QTest::newRow("series: +90 +90") << 1 << QList<int>{90, 90} << 12 << 180.0 << "Angle: 180" << 5;
    QTest::newRow("view: +90") << 2 << QList<int>{90} << 6 << 90.0 << "Angle: 90" << 5;
    QTest::newRow("view: -90 -90 -90") << 2 << QList<int>{-90, -90, -90} << 6 << -270.0 << "Angle: -270" << 5;
    QTest::newRow("unknown level: nothing") << 3 << QList<int>{90} << 0 << 0.0 << "" << 0;
}

void TstBoxZoom::turnsByLevel()
{
    QFETCH(int, level);
    QFETCH(QList<int>, steps);
    QFETCH(int, records);
    QFETCH(double, angle);
    QFETCH(QString, angleText);
    QFETCH(int, othersTurned);

    FakeHost host;
    host.apply = level;
    Delivered delivered(QStringLiteral("block"), 12);
    {
        QScopedPointer<ZeGridBoxItem> box(plainBox(&host, viewerSeries(QStringLiteral("block"), 12), 2, 2));
        deliver(box.data(), delivered.images);
        QCOMPARE(sceneImages(box.data()).size(), 6);
        ZeDicomImage* current = box->currentImage();
        QCOMPARE(current, delivered.at(0));
        QCOMPARE(blockCorner(box.data(), current), 0);

        for (int step : steps)
            step > 0 ? box->rotatePlusNinety() : box->rotateMinusNinety();

        QCOMPARE(countChanges(box.data(), tag_CHANGES::Rotate), records);
        if (records > 0) {
            QVERIFY(box->getChanges(current, tag_CHANGES::Rotate));
            QCOMPARE(box->getChanges(current, tag_CHANGES::Rotate)->rotation, angle);
        }
        QCOMPARE(current->rotationAngle(), angle);
        if (!angleText.isEmpty())
            QCOMPARE(current->rotationText()->toPlainText(), angleText);
        QCOMPARE(shownTurn(current), reduced(angle));
        const int corner = int(reduced(angle) / 90.0) % 4;
        QCOMPARE(blockCorner(box.data(), current), corner);

        int turned = 0;
        for (ZeDicomImage* image : sceneImages(box.data())) {
            if (image == current)
                continue;
            // What an image shows is what it records, turned or not.
            QCOMPARE(shownTurn(image), reduced(image->rotationAngle()));
            if (image->rotationAngle() == angle && angle != 0.0) {
                ++turned;
                QCOMPARE(blockCorner(box.data(), image), corner);
            } else {
                QCOMPARE(blockCorner(box.data(), image), 0);
            }
        }
        QCOMPARE(turned, othersTurned);

        // Placed again, every image shows its record.
        placeAgain(box.data(), delivered.images);
        for (ZeDicomImage* image : sceneImages(box.data())) {
            const tag_CHANGES* change = box->getChanges(image, tag_CHANGES::Rotate);
            const double recorded = change ? change->rotation : 0.0;
            QCOMPARE(image->rotationAngle(), recorded);
            QCOMPARE(shownTurn(image), reduced(recorded));
            QCOMPARE(blockCorner(box.data(), image), int(reduced(recorded) / 90.0) % 4);
        }
    }
}

void TstBoxZoom::seriesScopeReachesLaterImages()
{
    FakeHost host;
    host.apply = 1;
    Delivered delivered(QStringLiteral("block"), 12);
    QScopedPointer<ZeGridBoxItem> box(plainBox(&host, viewerSeries(QStringLiteral("block"), 12), 2, 2));
    deliver(box.data(), delivered.images);
    ZeDicomImage* last = delivered.at(11);
    QVERIFY(!last->parentItem()); // not loaded yet
    box->rotatePlusNinety();
    box->zoomOut();
    const double shown = box->currentImage()->displaySize().width();
    QCOMPARE(countChanges(box.data(), tag_CHANGES::Zoom), 12);

    // The view moves to the last page; the last image is loaded then.
    ZeGridItem* lastCell = box->getGridItem(box->seriesList().first()->last());
    QVERIFY(lastCell);
    box->centerOn(lastCell->sceneBoundingRect().center());
    deliver(box.data(), {last});
    QCOMPARE(lastCell->dicomImage(), last);
    QCOMPARE(last->rotationAngle(), 90.0);
    QCOMPARE(shownTurn(last), 90.0);
    QCOMPARE(blockCorner(box.data(), last), 1);
    QVERIFY(std::fabs(last->displaySize().width() - shown) <= 1.0);
}

void TstBoxZoom::rotateResetInSeriesKeepsZeroRecords()
{
    FakeHost host;
    host.apply = 1;
    Delivered delivered(QStringLiteral("block"), 12);
    QScopedPointer<ZeGridBoxItem> box(plainBox(&host, viewerSeries(QStringLiteral("block"), 12), 2, 2));
    deliver(box.data(), delivered.images);
    box->rotatePlusNinety();
    QCOMPARE(countChanges(box.data(), tag_CHANGES::Rotate), 12);
    box->rotateReset();
    // The six images of the scene lose their record; the six nodes without
    // an image keep theirs, at 0.
    QCOMPARE(countChanges(box.data(), tag_CHANGES::Rotate), 6);
    for (const tag_CHANGES* change : box->listOfChanges())
        QCOMPARE(change->rotation, 0.0);
    for (ZeDicomImage* image : sceneImages(box.data())) {
        QVERIFY(!box->hasChanges(image, tag_CHANGES::Rotate));
        QCOMPARE(image->rotationAngle(), 0.0);
        QCOMPARE(shownTurn(image), 0.0);
        QCOMPARE(blockCorner(box.data(), image), 0);
    }
    // A zero record has no visible effect on an image placed later.
    ZeGridItem* lastCell = box->getGridItem(box->seriesList().first()->last());
    box->centerOn(lastCell->sceneBoundingRect().center());
    deliver(box.data(), {delivered.at(11)});
    QCOMPARE(shownTurn(delivered.at(11)), 0.0);
    QCOMPARE(blockCorner(box.data(), delivered.at(11)), 0);
}

// A key object may list one image twice: its identity gets one turn per
// command, not one per node.
void TstBoxZoom::seriesListingAnImageTwice()
{
    FakeHost host;
    host.apply = 1;
    Delivered delivered(QStringLiteral("block"), 4);
    auto* series = viewerSeries(QStringLiteral("block"), 4);
    series->append(viewerNode(QStringLiteral("block/IM0002"), 4));
    QScopedPointer<ZeGridBoxItem> box(plainBox(&host, series, 2, 3));
    deliver(box.data(), delivered.images);
    box->rotatePlusNinety();
    QCOMPARE(countChanges(box.data(), tag_CHANGES::Rotate), 4);
    for (int round = 0; round < 2; ++round) {
        for (ZeDicomImage* image : delivered.images) {
            QCOMPARE(box->getChanges(image, tag_CHANGES::Rotate)->rotation, 90.0);
            QCOMPARE(shownTurn(image), 90.0);
        }
        placeAgain(box.data(), delivered.images);
    }
}

// An image turned alone, then the whole series: it shows and records 180,
// its neighbours 90, also when placed again.
void TstBoxZoom::ownTurnThenSeriesTurn()
{
    FakeHost host;
    Delivered delivered(QStringLiteral("block"), 12);
    QScopedPointer<ZeGridBoxItem> box(plainBox(&host, viewerSeries(QStringLiteral("block"), 12), 2, 2));
    deliver(box.data(), delivered.images);
    ZeDicomImage* own = delivered.at(0);
    QCOMPARE(box->currentImage(), own);
    host.apply = 0;
    box->rotatePlusNinety();
    host.apply = 1;
    box->rotatePlusNinety();

    for (int round = 0; round < 2; ++round) {
        const QList<ZeDicomImage*> images = sceneImages(box.data());
        QCOMPARE(images.size(), 6);
        for (ZeDicomImage* image : images) {
            const double expected = image == own ? 180.0 : 90.0;
            QCOMPARE(box->getChanges(image, tag_CHANGES::Rotate)->rotation, expected);
            QCOMPARE(image->rotationAngle(), expected);
            QCOMPARE(shownTurn(image), expected);
            QCOMPARE(blockCorner(box.data(), image), image == own ? 2 : 1);
        }
        placeAgain(box.data(), delivered.images);
    }
}

// A view turn reaches the cells outside the visible part as well: every
// image of the scene gets the same picture and angle.
void TstBoxZoom::viewTurnWithOffViewCells()
{
    FakeHost host;
    host.apply = 2;
    Delivered delivered(QStringLiteral("block"), 12);
    QScopedPointer<ZeGridBoxItem> box(plainBox(&host, viewerSeries(QStringLiteral("block"), 12), 2, 2));
    deliver(box.data(), delivered.images);
    QCOMPARE(box->getCurrentViewDicomImages(false).size(), 4);
    QCOMPARE(sceneImages(box.data()).size(), 6);
    box->rotatePlusNinety();
    box->rotatePlusNinety();
    for (int round = 0; round < 2; ++round) {
        for (ZeDicomImage* image : sceneImages(box.data())) {
            QCOMPARE(image->rotationAngle(), 180.0);
            QCOMPARE(shownTurn(image), 180.0);
            QCOMPARE(blockCorner(box.data(), image), 2);
        }
        placeAgain(box.data(), delivered.images);
    }
}

void TstBoxZoom::strangeRecordedAngles_data()
{
    QTest::addColumn<double>("planted");
    QTest::newRow("NaN") << std::nan("");
    QTest::newRow("infinity") << HUGE_VAL;
    QTest::newRow("1e300") << 1e300;
    QTest::newRow("-1e18") << -1e18;
    QTest::newRow("7e9 + 90") << 7200000090.0;
}

// A record whose angle is not a number or far too big (the rotation tool
// and old records can leave one): the image shows a turn within one
// circle, the next +90 turns it by 90 and the reset brings it upright.
void TstBoxZoom::strangeRecordedAngles()
{
    QFETCH(double, planted);
    FakeHost host;
    Delivered delivered(QStringLiteral("block"), 4);
    QScopedPointer<ZeGridBoxItem> box(plainBox(&host, viewerSeries(QStringLiteral("block"), 4), 2, 2));
    deliver(box.data(), delivered.images);
    ZeDicomImage* image = box->currentImage();
    box->rotatePlusNinety();
    box->getChanges(image, tag_CHANGES::Rotate)->rotation = planted;
    placeAgain(box.data(), delivered.images);
    QCOMPARE(box->currentImage(), image);
    QVERIFY(std::isfinite(image->rotation()));
    const double before = shownTurn(image);
    int shownAngle = 0;
    const QString text = image->rotationText()->toPlainText();
    QVERIFY2(text.startsWith(QStringLiteral("Angle: ")), qPrintable(text));
    bool ok = false;
    shownAngle = text.mid(7).toInt(&ok);
    QVERIFY2(ok && std::abs(shownAngle) < 360, qPrintable(text));

    box->rotatePlusNinety();
    const tag_CHANGES* change = box->getChanges(image, tag_CHANGES::Rotate);
    QVERIFY(std::isfinite(change->rotation));
    QCOMPARE(shownTurn(image), reduced(before + 90.0));
    QCOMPARE(reduced(change->rotation), shownTurn(image));
    // Placed again, the picture is the one the record names.
    placeAgain(box.data(), delivered.images);
    QCOMPARE(shownTurn(image), reduced(change->rotation));

    box->rotateReset();
    QVERIFY(!box->hasChanges(image, tag_CHANGES::Rotate));
    QCOMPARE(shownTurn(image), 0.0);
    QCOMPARE(blockCorner(box.data(), image), 0);
}

void TstBoxZoom::zoomKeys_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<double>("cell");        // square cell side
    QTest::addColumn<QString>("keys");       // "+" zoomIn, "-" zoomOut
    QTest::addColumn<double>("width");       // displayed width afterwards
    QTest::addColumn<double>("ratio");       // the one zoom record

    QTest::newRow("512 shown at 256: in") << "large" << 256.0 << "+" << 1408.0 << 2.75;
    QTest::newRow("512 shown at 256: in, out") << "large" << 256.0 << "+-" << 256.0 << 0.5;
    QTest::newRow("64 shown at 100: out refused below 20, still recorded")
        << "block" << 100.0 << "-" << 100.0 << 100.0 / 64.0;
    QTest::newRow("64 shown at 200: out, out (second refused)") << "block" << 200.0 << "--" << 36.0 << 36.0 / 64.0;
}

void TstBoxZoom::zoomKeys()
{
    QFETCH(QString, folder);
    QFETCH(double, cell);
    QFETCH(QString, keys);
    QFETCH(double, width);
    QFETCH(double, ratio);

    FakeHost host;
    Delivered delivered(folder, 2);
    QScopedPointer<ZeGridBoxItem> box(
        plainBox(&host, viewerSeries(folder, 2), 1, 1, QSizeF(cell, cell)));
    deliver(box.data(), delivered.images);
    ZeDicomImage* image = box->currentImage();
    QVERIFY(image);
    QCOMPARE(image->displaySize().width(), cell);
    for (QChar key : keys)
        key == QLatin1Char('+') ? box->zoomIn() : box->zoomOut();
    QVERIFY2(std::fabs(image->displaySize().width() - width) <= 1.0,
             qPrintable(QString::number(image->displaySize().width())));
    QCOMPARE(countChanges(box.data(), tag_CHANGES::Zoom), 1);
    const tag_CHANGES* change = box->getChanges(image, tag_CHANGES::Zoom);
    QVERIFY(change);
    QVERIFY2(std::fabs(change->zoomFactor - ratio) <= 1.0 / 512,
             qPrintable(QString::number(change->zoomFactor)));
    QVERIFY(!box->zoomPending());
    // Placed again, the image comes back at the recorded size.
    placeAgain(box.data(), delivered.images);
    QVERIFY(std::fabs(image->displaySize().width() - change->zoomFactor * image->boundingRect().width()) <= 1.0);
}

// A zoom at series level scales every image of the scene and records every
// node; at view level only the visible images.
void TstBoxZoom::zoomByLevel()
{
    for (int level : {1, 2}) {
        FakeHost host;
        host.apply = level;
        Delivered delivered(QStringLiteral("block"), 12);
        QScopedPointer<ZeGridBoxItem> box(plainBox(&host, viewerSeries(QStringLiteral("block"), 12), 2, 2));
        deliver(box.data(), delivered.images);
        const double fitted = box->currentImage()->displaySize().width();
        box->zoomOut();
        const double shown = box->currentImage()->displaySize().width();
        QVERIFY(shown < fitted);
        QCOMPARE(countChanges(box.data(), tag_CHANGES::Zoom), level == 1 ? 12 : 4);
        const QList<ZeDicomImage*> visible = box->getCurrentViewDicomImages(false);
        for (ZeDicomImage* image : sceneImages(box.data())) {
            const bool reached = level == 1 || visible.contains(image);
            QCOMPARE(std::fabs(image->displaySize().width() - shown) <= 1.0, reached);
            QCOMPARE(box->hasChanges(image, tag_CHANGES::Zoom), reached);
        }
    }
}

// A fit or 1:1 keeps the current element for the next delivery; a series
// step afterwards still frames and selects the new series' first image.
void TstBoxZoom::zoomCommandThenSeriesStep_data()
{
    QTest::addColumn<bool>("natural");
    QTest::addColumn<bool>("deliveredBetween");
    QTest::newRow("fit, delivered") << false << true;
    QTest::newRow("1:1, delivered") << true << true;
    QTest::newRow("fit, step at once") << false << false;
}

void TstBoxZoom::zoomCommandThenSeriesStep()
{
    QFETCH(bool, natural);
    QFETCH(bool, deliveredBetween);
    FakeHost host;
    host.apply = 1;
    Delivered block(QStringLiteral("block"), 4);
    Delivered xa(QStringLiteral("xa"), 3);
    auto* second = viewerSeries(QStringLiteral("xa"), 3);
    QScopedPointer<ZeGridBoxItem> box(plainBox(&host, viewerSeries(QStringLiteral("block"), 4), 2, 2));
    box->setSeriesList({box->seriesList().first(), second}, false);
    box->setGridLayouts({box->currentLayouts().first(), box->currentLayouts().first()});
    box->resetView(1);
    deliver(box.data(), block.images);
    QCOMPARE(box->currentImage(), block.at(0));

    natural ? box->zoomNormalToSeries() : box->zoomAdaptionToSeries();
    if (deliveredBetween) {
        deliver(box.data(), block.images);
        QCOMPARE(box->currentImage(), block.at(0));
    }
    box->getNextSeriesId();
    QCOMPARE(box->currentSeries(), 1);
    QVERIFY(!box->selectionCell().isNull());
    deliver(box.data(), xa.images);
    QVERIFY(box->currentImage());
    QCOMPARE(box->currentImage()->sopInstanceUid(), xa.at(0)->sopInstanceUid());
}

void TstBoxZoom::fitAndNaturalSize()
{
    FakeHost host;
    host.action = 7;
    Delivered delivered(QStringLiteral("block"), 12);
    QScopedPointer<ZeGridBoxItem> box(plainBox(&host, viewerSeries(QStringLiteral("block"), 12), 2, 2));
    QSignalSpy layout(box.data(), &ZeGridBoxItem::layoutChanged);
    deliver(box.data(), delivered.images);
    ZeDicomImage* image = box->currentImage();
    const double fitted = image->displaySize().width();
    QVERIFY(fitted > 100.0);
    auto naturalEntries = [&]() {
        int n = 0;
        for (const tag_BUFFER_ELEMENT& e : box->naturalSizeList())
            n += sameElement(e, image->element()) ? 1 : 0;
        return n;
    };

    box->zoomIn();
    box->zoomNormalToImage();
    QCOMPARE(naturalEntries(), 1);
    QCOMPARE(box->naturalSizeList().size(), 1);
    QVERIFY(!box->hasChanges(image, tag_CHANGES::Zoom));
    QVERIFY(!image->parentItem()); // its cell waits for the next delivery
    QVERIFY(!box->currentImage());
    QCOMPARE(layout.count(), 1);
    QCOMPARE(host.actionsSet, (QList<int>{13, 7}));
    QVERIFY(sameElement(box->viewElement(), image->element()));
    deliver(box.data(), delivered.images);
    QCOMPARE(box->currentImage(), image);
    QCOMPARE(image->displaySize().width(), 64.0);
    QCOMPARE(image->displayedZoom(), 1.0);

    // 1:1 again adds nothing; fit takes the entry out and fits the image again.
    box->zoomNormalToImage();
    QCOMPARE(naturalEntries(), 1);
    deliver(box.data(), delivered.images);
    box->zoomAdaptionToImage();
    QCOMPARE(naturalEntries(), 0);
    QCOMPARE(host.actionsSet, (QList<int>{13, 7, 13, 7, 12, 7}));
    deliver(box.data(), delivered.images);
    QCOMPARE(image->displaySize().width(), fitted);

    // Series: one entry per node, and every zoom record of the series goes.
    host.apply = 1;
    box->zoomIn();
    QCOMPARE(countChanges(box.data(), tag_CHANGES::Zoom), 12);
    box->zoomNormalToSeries();
    QCOMPARE(box->naturalSizeList().size(), 12);
    QCOMPARE(countChanges(box.data(), tag_CHANGES::Zoom), 0);
    deliver(box.data(), delivered.images);
    for (ZeDicomImage* shown : sceneImages(box.data()))
        QCOMPARE(shown->displaySize().width(), 64.0);
    box->zoomNormalToSeries();
    QCOMPARE(box->naturalSizeList().size(), 12);
    deliver(box.data(), delivered.images);
    box->zoomAdaptionToSeries();
    QVERIFY(box->naturalSizeList().isEmpty());
    QVERIFY(sceneImages(box.data()).isEmpty());

    // View: the visible images only.
    deliver(box.data(), delivered.images);
    box->zoomNormalToView();
    QCOMPARE(box->naturalSizeList().size(), 4);
    QCOMPARE(sceneImages(box.data()).size(), 2); // the margin row keeps its images
    deliver(box.data(), delivered.images);
    box->zoomAdaptionToView();
    QVERIFY(box->naturalSizeList().isEmpty());
}

void TstBoxZoom::commandsWithoutCurrentImage()
{
    FakeHost host;
    host.apply = 1;
    QScopedPointer<ZeGridBoxItem> box(plainBox(&host, viewerSeries(QStringLiteral("block"), 4), 2, 2));
    QVERIFY(!box->currentImage());
    QSignalSpy layout(box.data(), &ZeGridBoxItem::layoutChanged);
    box->rotatePlusNinety();
    box->rotateMinusNinety();
    box->rotateReset();
    box->zoomIn();
    box->zoomOut();
    box->startZoom();
    box->applyZoomFactor(2.0);
    box->recordZoomChange();
    box->zoomAdaptionToSeries();
    box->zoomNormalToView();
    box->moveReset();
    QVERIFY(box->listOfChanges().isEmpty());
    QVERIFY(box->naturalSizeList().isEmpty());
    QCOMPARE(layout.count(), 0);
    QVERIFY(host.actionsSet.isEmpty());
    QVERIFY(!box->zoomPending());
}

// A new view size lays the box out again: the images shown stay, placed
// again at once in the new cells with their records, and the framed image
// stays current.
void TstBoxZoom::resizeKeepsState()
{
    FakeHost host;
    host.apply = 1;
    Delivered delivered(QStringLiteral("block"), 12);
    QScopedPointer<ZeGridBoxItem> box(plainBox(&host, viewerSeries(QStringLiteral("block"), 12), 2, 2));
    deliver(box.data(), delivered.images);
    const tag_BUFFER_ELEMENT third = delivered.at(2)->element();
    QVERIFY(box->itemSelection(third.sSOP, third.iFrameNumber, third.sType));
    box->rotatePlusNinety();
    box->zoomOut();
    const double ratio = box->getChanges(delivered.at(2), tag_CHANGES::Zoom)->zoomFactor;
    const int shown = sceneImages(box.data()).size();
    QVERIFY(shown > 0);
    QSignalSpy layout(box.data(), &ZeGridBoxItem::layoutChanged);
    box->resize(620, 480);
    QTRY_COMPARE(layout.count(), 1); // once, after the view's resizes settle
    QTest::qWait(100);
    QCOMPARE(layout.count(), 1);
    const ZeGridLayout cell = box->currentLayouts().first();
    const QSize v = box->view()->viewport()->size();
    QCOMPARE(cell.cellWidth, (v.width() - 3 * box->gridThickness()) / 2);
    QCOMPARE(sceneImages(box.data()).size(), shown);
    QCOMPARE(box->currentImage(), delivered.at(2));
    QVERIFY(box->getCurrentViewDicomImages(false).contains(delivered.at(2)));
    for (ZeDicomImage* image : sceneImages(box.data())) {
        QCOMPARE(shownTurn(image), 90.0);
        QCOMPARE(blockCorner(box.data(), image), 1);
        QVERIFY(std::fabs(image->displaySize().width() - 64.0 * ratio) <= 1.0);
    }
}

// The texts of the cells' own overlays (not those of the images they show).
QSet<ZeAnnotationText*> overlayTexts(ZeGridBoxItem* box)
{
    QSet<ZeAnnotationText*> texts;
    for (ZeGridItem* cell : box->allGridItems()) {
        ZeDicomImage* image = cell->dicomImage();
        if (!image)
            continue;
        const QSet<ZeAnnotationText*> own = {image->windowLevelText(), image->windowMinText(),
                                             image->windowCenterText(), image->windowMaxText(),
                                             image->rotationText(), image->zoomText(),
                                             image->calibrationTextItem(), image->calibrationPsXItem(),
                                             image->calibrationPsYItem(), image->horizontalFlipItem(),
                                             image->verticalFlipItem(), image->voiLutTextItem(),
                                             image->gspsTextItem()};
        for (QGraphicsItem* child : cell->childItems()) {
            auto* text = dynamic_cast<ZeAnnotationText*>(child);
            // The orientation letters are the image's too.
            if (text && !own.contains(text) && !dynamic_cast<ZeAnnotationFixedText*>(text))
                texts.insert(text);
        }
    }
    return texts;
}

// Wheel steps empty the row they leave behind and fill the row they reach:
// the cells filled show their own image's values, in overlay texts that the
// emptied cells gave up rather than in new ones.
void TstBoxZoom::stepsShowOverlayTextsAgain()
{
    FakeHost host;
    Delivered delivered(QStringLiteral("block"), 12);
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, viewerSeries(QStringLiteral("block"), 12), 1, 2));
    deliver(box.data(), delivered.images);
    box->filterScrollEvent(-120); // the first step empties nothing yet
    deliver(box.data(), delivered.images);
    QSet<ZeAnnotationText*> seen = overlayTexts(box.data());
    QVERIFY(seen.size() > 10);
    for (int step = 2; step <= 4; ++step) {
        box->filterScrollEvent(-120);
        deliver(box.data(), delivered.images);
        QCOMPARE(box->currentElement().iIndex, 2 * step);
        int numbers = 0;
        for (ZeGridItem* cell : box->allGridItems()) {
            ZeDicomImage* image = cell->dicomImage();
            if (!image)
                continue;
            QCOMPARE(image->sopInstanceUid(), cell->sopInstanceUid());
            for (QGraphicsItem* child : cell->childItems()) {
                auto* text = dynamic_cast<ZeAnnotationText*>(child);
                if (text && text->position() == 7 && text->line() == 10) {
                    QCOMPARE(text->toPlainText(), QStringLiteral("%1/12").arg(image->imageNumber() + 1));
                    QVERIFY(text->isVisible());
                    QCOMPARE(text->zValue(), ZeOverlayZ); // over the image, as a new text
                    ++numbers;
                }
            }
        }
        QCOMPARE(numbers, 6); // the row shown and a row either side
        const QSet<ZeAnnotationText*> now = overlayTexts(box.data());
        QVERIFY(seen.contains(now));
        seen = now;
    }
}

QTEST_MAIN(TstBoxZoom)
#include "tst_box_zoom.moc"
