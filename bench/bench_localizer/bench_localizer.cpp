// Placement with localizer lines. A box shows a 4 x 4 page of 512 x 512 CT
// slices with a 512 x 512 scout as localizer; printed: the milliseconds of
// one placed cell (the cell emptied and the image placed again) with the
// localizer lines on, where every placement renders the localizer picture
// again, and with the lines off. Figures only, no thresholds.
//
// usage: bench_localizer [--repeat R]   (default R = 20 rounds of the page)
#include "ZeDicom.h"
#include "ZeDicomImage.h"
#include "ZeFakeHost.h"
#include "ZeGridItem.h"
#include "ZeLocalizerImage.h"
#include "ZeViewerTestNodes.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double run(bool lines, int repeat)
{
    FakeHost host;
    ZeDicomImage* scout = deliveredImage(QStringLiteral("loc/bigscout/IM0001"));
    tag_BUFFER_ELEMENT key;
    key.sSOP = scout->sopInstanceUid();
    key.sType = QStringLiteral("IMAGE");
    host.localizerNodeKeys = {key};
    QList<ZeDicomImage*> images;
    for (int k = 1; k <= 16; ++k)
        images << deliveredImage(QStringLiteral("loc/big/IM%1").arg(k, 4, 10, QLatin1Char('0')));
    std::vector<double> samples;
    {
        QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, viewerSeries(QStringLiteral("loc/big"), 16), 4, 4));
        box->manageLocalizers({scout});
        box->enableLocalizer(lines);
        box->manageImages(images);
        QElapsedTimer timer;
        for (int round = 0; round < repeat; ++round) {
            for (ZeDicomImage* image : images) {
                ZeGridItem* cell = box->getGridItem(image);
                if (!cell || cell->dicomImage() != image)
                    continue;
                image->addRef();
                // The picture is made again at every placement.
                if (QPointer<ZeLocalizerImage> picture = image->localizerImage()) {
                    delete picture.data();
                }
                timer.start();
                cell->removeItems();
                box->placeImage(image, cell);
                samples.push_back(timer.nsecsElapsed() / 1e6);
                image->release();
            }
        }
    }
    dropDelivered(images);
    dropDelivered({scout});
    return median(samples);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int repeat = 20;
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--repeat"));
    if (at > 0 && at + 1 < args.size())
        repeat = qMax(1, args.at(at + 1).toInt());
    const double off = run(false, repeat);
    const double on = run(true, repeat);
    std::printf("%-44s %10.3f\n", "placed cell, localizer lines off (ms)", off);
    std::printf("%-44s %10.3f\n", "placed cell, localizer lines on (ms)", on);
    return 0;
}
