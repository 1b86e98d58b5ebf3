// The replay of a box's recorded display changes. A box shows a 500-image
// series on a 4 x 4 page; the series gets series-wide window/level, colour
// table, rotation and zoom (one record of each kind per node: 2,000) and
// 100 images a window/level of their own. Printed: the microseconds of one
// applyChanges for a placed image and of one placement (the cell emptied and
// the image placed again, replay included), and the milliseconds of a
// series-wide command on the page and of its updateScene alone; the same
// with an empty list beside them. Figures only, no thresholds.
//
// usage: bench_replay [--images N] [--repeat R] [--folder DIR]
// Defaults: N = 500 of the viewer fixtures' big/ series (8 x 8 CT), R = 200.
#include "ZeDicom.h"
#include "ZeDicomImage.h"
#include "ZeFakeHost.h"
#include "ZeGridItem.h"
#include "ZeView.h"
#include "ZeViewerTestNodes.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Options
{
    int images = 500;
    int repeat = 200;
    QString folder = QStringLiteral("big");
};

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

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Figures
{
    int records = 0;
    double applyUs = 0.0;     // one applyChanges(All) on a placed image
    double placeUs = 0.0;     // the cell emptied and the image placed again
    double updateSceneMs = 0.0;
    double commandMs = 0.0;   // rotatePlusNinety at series level
    int sceneImages = 0;
};

int countMode(ZeGridBoxItem* box, tag_CHANGES::Mode mode)
{
    int n = 0;
    for (const tag_CHANGES* change : box->listOfChanges())
        n += change->mode == mode ? 1 : 0;
    return n;
}

Figures run(const Options& options, bool withRecords)
{
    FakeHost host;
    host.colorLuts.insert(QStringLiteral("Hot"), QVector<QRgb>(256, qRgb(255, 128, 0)));
    QList<ZeDicomImage*> images;
    auto* series = new QList<ZeDicomDirNode*>;
    for (int k = 1; k <= options.images; ++k) {
        const QString name = QStringLiteral("%1/IM%2").arg(options.folder).arg(k, 4, 10, QLatin1Char('0'));
        series->append(viewerNode(name, k - 1));
        images << deliveredImage(name);
    }
    Figures f;
    {
        QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, series, 4, 4));
        deliver(box.data(), images);
        ZeDicomImage* placed = box->currentImage();
        if (!placed) {
            std::fprintf(stderr, "no image was placed\n");
            return f;
        }
        if (withRecords) {
            host.apply = 1;
            box->changeDefaultWindowsValue(40, 400);
            QAction lut(QStringLiteral("Hot"), nullptr);
            lut.setData(3);
            box->changeColorLut(&lut);
            box->rotatePlusNinety();
            box->zoomOut();
            // A window of their own for 100 images, spread over the series:
            // the view goes to each one, which is placed and made current.
            host.apply = 0;
            for (int k = 0; k < 100 && k < images.size(); ++k) {
                ZeDicomImage* image = images.at(k * images.size() / 100);
                ZeGridItem* cell = box->getGridItem(image);
                if (!cell)
                    continue;
                box->centerOn(cell->sceneBoundingRect().center());
                deliver(box.data(), {image});
                if (box->itemSelection(image->sopInstanceUid(), image->frameNumber(), image->directoryRecordType()))
                    box->changeDefaultWindowsValue(50 + k, 500);
            }
            // Back to the first page, placed again.
            box->resetView(1);
            deliver(box.data(), images);
            placed = box->currentImage();
            if (!placed) {
                std::fprintf(stderr, "no image was placed again\n");
                return f;
            }
        }
        host.apply = 1;
        f.records = box->listOfChanges().size();
        std::printf("  records: %d (window/level %d, colour table %d, rotation %d, zoom %d)\n", f.records,
                    countMode(box.data(), tag_CHANGES::WindowLevel), countMode(box.data(), tag_CHANGES::ColorLut),
                    countMode(box.data(), tag_CHANGES::Rotate), countMode(box.data(), tag_CHANGES::Zoom));
        f.sceneImages = box->getCurrentViewDicomImages(true).size();

        QElapsedTimer timer;
        std::vector<double> samples;
        for (int i = 0; i < options.repeat; ++i) {
            timer.start();
            box->applyChanges(placed, tag_CHANGES::All, true);
            samples.push_back(timer.nsecsElapsed() / 1e3);
        }
        f.applyUs = median(samples);

        samples.clear();
        ZeGridItem* cell = box->getGridItem(placed);
        for (int i = 0; i < options.repeat && cell; ++i) {
            placed->addRef(); // the cell gives its reference back; the image stays
            timer.start();
            cell->removeItems();
            box->placeImage(placed, cell);
            samples.push_back(timer.nsecsElapsed() / 1e3);
            placed->release();
        }
        f.placeUs = median(samples);

        samples.clear();
        for (int i = 0; i < qMax(5, options.repeat / 20); ++i) {
            timer.start();
            box->updateScene(true, nullptr, tag_CHANGES::All);
            samples.push_back(timer.nsecsElapsed() / 1e6);
        }
        f.updateSceneMs = median(samples);

        samples.clear();
        for (int i = 0; i < 8; ++i) {
            timer.start();
            box->rotatePlusNinety();
            samples.push_back(timer.nsecsElapsed() / 1e6);
        }
        f.commandMs = median(samples);
    }
    for (ZeDicomImage* image : images) {
        image->release();
        delete image;
    }
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Options options;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--images"))
            options.images = qBound(16, args.at(i + 1).toInt(), 600);
        else if (args.at(i) == QLatin1String("--repeat"))
            options.repeat = qMax(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--folder"))
            options.folder = args.at(i + 1);
    }
    if (!QFileInfo::exists(viewerFixture(options.folder + QStringLiteral("/IM0001")))) {
        std::fprintf(stderr, "missing %s: build the target fixtures_viewer first\n",
                     qPrintable(viewerFixture(options.folder)));
        return 1;
    }
    std::printf("%d images, 4 x 4 page, %d repetitions\n", options.images, options.repeat);
    std::printf("empty list:\n");
    const Figures empty = run(options, false);
    std::printf("with records:\n");
    const Figures full = run(options, true);
    std::printf("\n%-44s %12s %12s\n", "", "empty list", "records");
    std::printf("%-44s %12d %12d\n", "records", empty.records, full.records);
    std::printf("%-44s %12d %12d\n", "images in the scene", empty.sceneImages, full.sceneImages);
    std::printf("%-44s %12.1f %12.1f\n", "applyChanges(All), placed image (us)", empty.applyUs, full.applyUs);
    std::printf("%-44s %12.1f %12.1f\n", "placement with replay (us)", empty.placeUs, full.placeUs);
    std::printf("%-44s %12.2f %12.2f\n", "updateScene(true, All) on the page (ms)", empty.updateSceneMs,
                full.updateSceneMs);
    std::printf("%-44s %12.2f %12.2f\n", "series +90 on the page (ms)", empty.commandMs, full.commandMs);
    std::printf("(the series +90 writes its 500 rotation records on its first run in the empty case)\n");
    return 0;
}
