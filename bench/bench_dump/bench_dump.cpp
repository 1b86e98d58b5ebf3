// The DICOM dump of an enhanced object with 500 per-frame items: the rows and
// the milliseconds to build the dump dialog (rows, five tabs, their models and
// views), next to dcmdump on the same file, which is the baseline.
//
//   bench_dump [--file FILE] [--repeat N]
#include "ZeDicom.h"
#include "ZeDumpRows.h"
#include "ZeDumpWidget.h"
#include "ZeResources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Takes a copy, so sorting leaves the caller's run order alone. With an even count the upper of
// the two middle values is returned, not their average: for 10 runs that is index 5, the sixth
// smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform while the application object is constructed, so this has to come
    // first. A platform already set in the environment is kept; otherwise no display is needed.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ZeResources::init();
    QString file = QStringLiteral(ZE_BENCH_FIXTURES "/enhanced500.dcm");
    int repeat = 10;
    const QStringList args = app.arguments();
    // Options are read as pairs of name and value, so a last name without a value is not looked
    // at. A repeat value that is not a number converts to 0 and is raised to 1, which keeps the
    // vectors non-empty for min_element.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--file"))
            file = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--repeat"))
            repeat = std::max(1, args.at(i + 1).toInt());
    }

    ZeDicom dicom(file);
    try {
        dicom.load();
    } catch (const QString& error) {
        std::fprintf(stderr, "bench_dump: %s\n", qPrintable(error));
        return 1;
    }
    dicom.setSourcePath(file);

    std::vector<double> rowsMs, dialogMs, dcmdumpMs;
    int rows = 0;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer t;
        t.start();
        rows = zeDumpRows(&dicom).size();
        rowsMs.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        {
            // The time is taken inside the block, before the dialog is destroyed, so tearing it
            // down is not counted.
            ZeDumpWidget dialog(&dicom, QString(), QSizeF(1600, 1000));
            dialogMs.push_back(t.nsecsElapsed() / 1e6);
        }

        QProcess dcmdump;
        t.restart();
        dcmdump.start(QStringLiteral("dcmdump"), {file});
        dcmdump.waitForFinished(120000);
        dcmdumpMs.push_back(t.nsecsElapsed() / 1e6);
        dcmdump.readAllStandardOutput();
    }
    std::printf("file: %s\n", qPrintable(file));
    std::printf("rows: %d\n", rows);
    std::printf("rows read:       median %.2f ms, best %.2f ms (%d runs)\n", median(rowsMs),
                *std::min_element(rowsMs.begin(), rowsMs.end()), repeat);
    std::printf("dialog built:    median %.2f ms, best %.2f ms\n", median(dialogMs),
                *std::min_element(dialogMs.begin(), dialogMs.end()));
    std::printf("dcmdump process: median %.2f ms, best %.2f ms (baseline: load and print, own process)\n",
                median(dcmdumpMs), *std::min_element(dcmdumpMs.begin(), dcmdumpMs.end()));
    return 0;
}
