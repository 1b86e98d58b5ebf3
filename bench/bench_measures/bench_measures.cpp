// Stored measures of a box: 2,000 records over 100 images (20 each, of the
// kinds that have a label). Printed: the microseconds of applyMeasures for
// one placed image and of clearUnmeasuredRegions (with and without records
// of the image), beside a placement on a box without records, and of
// getImageForPrint for an image with 50 measures. Figures only, no thresholds.
//
// usage: bench_measures [--repeat R]   (default R = 50)
#include "ZeDicomImage.h"
#include "ZeFakeHost.h"
#include "ZeMeasure.h"
#include "ZeMeasureRecord.h"
#include "ZeViewerTestNodes.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Only run() is timed: prepare() comes before the timer starts, so resetting state between rounds
// costs nothing in the figure. The repeat count must be at least 1, because the middle element is
// read without a check for an empty vector. For an even count it is the upper of the two middle
// values: with 50 rounds, index 25, the 26th smallest.
double medianMicroseconds(int repeat, const std::function<void()>& prepare, const std::function<void()>& run)
{
    std::vector<double> values;
    for (int i = 0; i < repeat; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        run();
        values.push_back(timer.nsecsElapsed() / 1000.0);
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Builds a record that names the image by SOP instance UID, frame number and record type. The
// number k picks the kind, the line's start and the label text: k = 7 gives a Circle, a line from
// (0, 1) and the label "7.00 mm".
ZeMeasureRecord* recordOf(ZeDicomImage* image, int k)
{
    static const int kinds[] = {ZeMeasure::Distance, ZeMeasure::Angle, ZeMeasure::Circle, ZeMeasure::Area,
                                ZeMeasure::Arrow};
    auto* record = new ZeMeasureRecord;
    record->sopInstanceUid = image->sopInstanceUid();
    record->frameNumber = image->frameNumber();
    record->directoryRecordType = image->directoryRecordType();
    record->measureType = kinds[k % 5];
    record->measureId = ZeMeasure().id;
    record->regionId = record->measureType == ZeMeasure::Arrow ? -1 : 1;
    // The start's x runs from 0 to 6 while y goes from 1 to 7, so the line never shrinks to a
    // point.
    const QLineF line(k % 7, 1, 6, 7);
    record->firstLineTemplate = ZeLineTemplate{line, Qt::yellow, Qt::red, true};
    record->secondLineTemplate = ZeLineTemplate{QLineF(1, 1, 1, 7), Qt::yellow, Qt::red, true};
    record->polygonTemplate =
        ZeMisurePolygon(true, QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(6, 0), QPointF(3, 6)}), Qt::yellow, Qt::red);
    ZeLabelTemplate label;
    label.text = QStringLiteral("%1.00 mm").arg(k);
    label.position = QPointF(4, 4);
    label.font = QFont(QStringLiteral("TimesNewRoman"), 10);
    label.color = label.textColor = Qt::yellow;
    label.selectedColor = Qt::red;
    record->labelTemplate = label;
    return record;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int repeat = 50;
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--repeat"));
    // Text that is not a number converts to 0 and is raised to 1, which keeps the median's
    // precondition.
    if (at >= 0 && at + 1 < args.size())
        repeat = std::max(1, args.at(at + 1).toInt());

    QList<ZeDicomImage*> images;
    for (int k = 1; k <= 100; ++k)
        images << deliveredImage(QStringLiteral("big/IM%1").arg(k, 4, 10, QLatin1Char('0')));
    if (images.first()->displayImage().isNull()) {
        std::fprintf(stderr, "bench_measures: the viewer fixtures (big/) are missing\n");
        return 1;
    }
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(makeBox(&host, 0));
    QScopedPointer<ZeGridBoxItem> empty(makeBox(&host, 1));
    // Image index 7 gets k = 7, 107, ... 1907, which is 20 records. As 100 is a multiple of 5, the
    // records one image gets here all share a kind, Circle for index 7.
    for (int k = 0; k < 2000; ++k)
        box->measureRecords << recordOf(images.at(k % 100), k);
    ZeDicomImage* image = images.at(7);
    ZeDicomImage* other = deliveredImage(QStringLiteral("big/IM0200")); // no record names it
    // The returned function holds its own copy of the pointer, so it stays valid after this call.
    // It drops the regions and clears the applied flag, so that each timed applyMeasures starts
    // from the same state.
    auto fresh = [](ZeDicomImage* i) {
        return [i] {
            i->removeMeasureRegions();
            i->setMeasuresApplied(false);
        };
    };

    const double baseline = medianMicroseconds(repeat, fresh(image), [&] { empty->applyMeasures(image); });
    const double apply = medianMicroseconds(repeat, fresh(image), [&] { box->applyMeasures(image); });
    // Nothing is reset here: the image still carries what the last applyMeasures round left on it.
    const double keep = medianMicroseconds(repeat, [] {}, [&] { box->clearUnmeasuredRegions(image); });
    const double clear = medianMicroseconds(repeat, [] {}, [&] { box->clearUnmeasuredRegions(other); });

    // An image with 50 measures for the print-preview picture.
    ZeDicomImage* printed = images.at(11);
    // Index 11 already has 20 records, so 30 more make 50, now of all five kinds. They are added
    // after the timings above, which therefore ran against 2,000 records and not 2,030.
    for (int k = 0; k < 30; ++k)
        box->measureRecords << recordOf(printed, k);
    const double print = medianMicroseconds(repeat, [] {}, [&] { box->getImageForPrint(printed); });
    const double printPlain = medianMicroseconds(repeat, [] {}, [&] { box->getImageForPrint(other); });

    std::printf("records: %d over 100 images (20 each)\n", 2000);
    std::printf("applyMeasures, box without records (baseline): %10.1f us\n", baseline);
    std::printf("applyMeasures, 20 records of the image:        %10.1f us\n", apply);
    std::printf("clearUnmeasuredRegions, image with records:    %10.1f us\n", keep);
    std::printf("clearUnmeasuredRegions, image without records: %10.1f us\n", clear);
    std::printf("getImageForPrint, 50 measures:                 %10.1f us\n", print);
    std::printf("getImageForPrint, no measure:                  %10.1f us\n", printPlain);

    // Both boxes are destroyed before the images they worked on are dropped. The extra image joins
    // the list so that it is dropped too.
    box.reset();
    empty.reset();
    images << other;
    dropDelivered(images);
    return 0;
}
