// Print jobs. 16 queued 512 x 512 CT slices, each with three measurements
// (a distance with its label, an angle, a value), eight annotation lines and
// the outline on a 512 x 512 scout. Printed:
//  - the GUI-thread snapshot of the 16 cells (median of R rounds);
//  - the job: 4 pages of 2 x 2 into a high-resolution PDF printer, the time
//    per page and the peak RSS while it paints;
//  - the baseline: a QPdfWriter at the same resolution drawing the same 16
//    pictures scaled into the same cells, nothing else.
// Figures only, no thresholds.
//
// usage: bench_print [--repeat R]   (default R = 5)
#include "ZeDicom.h"
#include "ZeDicomImage.h"
#include "ZeLocalizer.h"
#include "ZeMeasure.h"
#include "ZePrintPainter.h"
#include "ZePrintSnapshot.h"
#include "ZeViewerTestNodes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Sorts its own copy. With the default five rounds it returns the third smallest, and with an even
// count the upper of the two middle values.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Peak resident memory since the last reset, in MiB.
double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The kernel gives this figure in kB, so a line reading "VmHWM: 204800 kB" becomes 204800 /
    // 1024 = 200 MiB. If the file cannot be opened or has no such line the result is -1.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Writing 5 sets the kernel's high-water mark back to the current resident size, not to zero, so a
// later peak still includes the images already loaded. If the file cannot be opened, the peak goes
// on counting from earlier work.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Builds the three measurements at fixed image coordinates. All copy the UID, frame number and
// record type from the image through base, which ties them to that one slice.
QList<ZeMeasureRecord> recordsFor(ZeDicomImage* image)
{
    ZeMeasureRecord base;
    base.sopInstanceUid = image->sopInstanceUid();
    base.frameNumber = image->frameNumber();
    base.directoryRecordType = image->directoryRecordType();
    base.regionId = 1;
    ZeMeasureRecord distance = base;
    distance.measureType = ZeMeasure::Distance;
    distance.firstLineTemplate = ZeLineTemplate{QLineF(100, 300, 400, 300), Qt::yellow, Qt::red, false};
    ZeLabelTemplate label;
    label.text = QStringLiteral("123.4 mm");
    label.position = QPointF(250, 320);
    label.textColor = Qt::yellow;
    label.hasConnector = label.connectorShown = true;
    // The connector starts at the middle of the distance line: (100 + 400) / 2 = 250 at y = 300,
    // with the label placed 20 below.
    label.connectorStart = QPointF(250, 300);
    label.connectorColor = Qt::yellow;
    distance.labelTemplate = label;
    ZeMeasureRecord angle = base;
    angle.measureType = ZeMeasure::Angle;
    angle.firstLineTemplate = ZeLineTemplate{QLineF(256, 256, 400, 200), Qt::green, Qt::red, false};
    // Both arms start at (256, 256), which makes that point the vertex of the angle.
    angle.secondLineTemplate = ZeLineTemplate{QLineF(256, 256, 380, 380), Qt::green, Qt::red, false};
    ZeMeasureRecord value = base;
    value.measureType = ZeMeasure::Value;
    value.regionId = -1;
    value.pointTemplate = ZePointTemplate{QRectF(200, 100, 4, 4), Qt::cyan, Qt::red};
    return {distance, angle, value};
}

// Two lines at each of four positions give the eight annotations of a cell. The index counts from
// 0 and the text from 1, so index 0 reads "Image 1".
QList<tag_Annotation> linesFor(int index)
{
    QList<tag_Annotation> lines;
    for (int position : {0, 2, 5, 7}) {
        for (int line = 1; line <= 2; ++line) {
            tag_Annotation a;
            a.text = QStringLiteral("Image %1 line %2 PATIENT^NAME").arg(index + 1).arg(line);
            a.color = Qt::black;
            a.position = position;
            a.line = line;
            lines << a;
        }
    }
    return lines;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int repeat = 5;
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--repeat"));
    if (at >= 0 && at + 1 < args.size())
        repeat = std::max(1, args[at + 1].toInt());
    // Only the scout is looked for, before anything is loaded, so a tree without fixtures ends
    // with a message and exit code 1.
    if (!QFile::exists(viewerFixture(QStringLiteral("loc/bigscout/IM0001")))) {
        std::fprintf(stderr, "viewer fixtures missing: build fixtures_viewer first\n");
        return 1;
    }

    ZeDicomImage* scout = deliveredImage(QStringLiteral("loc/bigscout/IM0001"));
    scout->addRef();
    auto* localizer = new ZeLocalizer(scout);
    QList<ZeDicomImage*> images;
    QList<ZeMeasureRecord> records;
    for (int k = 1; k <= 16; ++k) {
        images << deliveredImage(QStringLiteral("loc/big/IM%1").arg(k, 4, 10, QLatin1Char('0')));
        records << recordsFor(images.last());
    }
    ZePrintSnapshotContext context;
    // The context keeps pointers into records. They are taken only after the list is complete,
    // since appending could move the elements, and records must stay unchanged while the context
    // is in use.
    for (const ZeMeasureRecord& record : records)
        context.records << &record;
    context.localizers << localizer;

    ZePrintJobData data;
    // Four cells a page turn the 16 slices into 4 pages, which is why the job and baseline medians
    // are divided by 4 when printed.
    data.rows = data.columns = 2;
    data.showLineResizer = true;
    std::vector<double> snapshots;
    for (int round = 0; round < repeat; ++round) {
        QElapsedTimer timer;
        timer.start();
        QList<ZePrintJobCell> cells;
        for (int i = 0; i < images.size(); ++i)
            cells << zeSnapshotPrintCell(images[i], linesFor(i), std::nullopt, scout->element(), context);
        snapshots.push_back(timer.nsecsElapsed() / 1e6);
        // Stored after the sample is taken. The cells of the last round are what both the print
        // job and the baseline paint.
        data.cells = cells;
    }
    int localizers = 0;
    for (const ZePrintJobCell& cell : data.cells)
        localizers += cell.localizer ? 1 : 0;
    std::printf("snapshot of 16 cells (GUI thread), median of %d: %8.1f ms (%d localizer pictures)\n", repeat,
                median(snapshots), localizers);

    QTemporaryDir dir;
    std::vector<double> jobs;
    double jobPeak = 0;
    for (int round = 0; round < repeat; ++round) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("job.pdf")));
        printer.setPageSize(QPageSize(QPageSize::A4));
        // Reset after the printer is set up and just before painting, so each round has its own
        // peak. The report gives the highest peak but the median time.
        resetPeak();
        QElapsedTimer timer;
        timer.start();
        paintPrintJob(data, &printer);
        jobs.push_back(timer.nsecsElapsed() / 1e6);
        jobPeak = std::max(jobPeak, peakMiB());
    }
    // A throwaway printer supplies the resolution, so the baseline writer works at the same dpi as
    // the job.
    const int dpi = QPrinter(QPrinter::HighResolution).resolution();
    std::printf("job, 4 pages of 2 x 2 at %d dpi:  %8.1f ms a page, peak RSS %.1f MiB\n", dpi, median(jobs) / 4,
                jobPeak);

    std::vector<double> plain;
    double plainPeak = 0;
    for (int round = 0; round < repeat; ++round) {
        QPdfWriter writer(dir.filePath(QStringLiteral("plain.pdf")));
        writer.setResolution(dpi);
        writer.setPageSize(QPageSize(QPageSize::A4));
        resetPeak();
        QElapsedTimer timer;
        timer.start();
        QPainter painter(&writer);
        const double W = writer.width(), H = writer.height();
        const double mx = 0.03 * W, my = 0.03 * H;
        // Each side has a 3% margin and the gap between cells is 2%, which leaves 92% for two
        // cells, or 46% each: 3 + 46 + 2 + 46 + 3 = 100.
        const double cw = (W - (0.02 * W + 2 * mx)) / 2, ch = (H - (0.02 * H + 2 * my)) / 2;
        for (int i = 0; i < data.cells.size(); ++i) {
            // The writer already begins on a first page, so a new one is started only before cells
            // 4, 8 and 12.
            if (i > 0 && i % 4 == 0)
                writer.newPage();
            // Cells run left to right, then down: cell 6 gets column 0 and row 1, the lower left
            // of the second page.
            const int c = i % 2, r = (i / 2) % 2;
            const QImage scaled = data.cells[i].picture.scaled(QSize(int(cw), int(ch)), Qt::KeepAspectRatio,
                                                               Qt::SmoothTransformation);
            painter.drawImage(QPointF(mx + c * (cw + 0.02 * W), my + r * (ch + 0.02 * H)), scaled);
        }
        // Ending the painter completes the PDF, so it has to happen before the time is read.
        painter.end();
        plain.push_back(timer.nsecsElapsed() / 1e6);
        plainPeak = std::max(plainPeak, peakMiB());
    }
    std::printf("baseline QPdfWriter, pictures only: %8.1f ms a page, peak RSS %.1f MiB\n", median(plain) / 4,
                plainPeak);

    // The localizer was built on the scout, so it goes before the scout is dropped.
    delete localizer;
    dropDelivered({scout});
    dropDelivered(images);
    return 0;
}
