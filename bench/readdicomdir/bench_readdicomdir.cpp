// Milliseconds of ZeDicom::readDicomDir on a DICOMDIR of 20,000 records
// (10 patients x 4 series x 500 images), once with the file names on disk in
// exact case and once in lower case (the resolver then matches through the
// directory listings), next to a bare DcmDicomDir load of the same file.
//
//   bench_readdicomdir [repetitions] [fixture folder holding exact/ and lower/]
#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZePath.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdicdir.h"
#include "dcmtk/dcmdata/dcdict.h"
#include "dcmtk/oflog/oflog.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Tree = QList<QList<QList<ZeDicomDirNode*>*>*>;

int countAndDelete(Tree& tree)
{
    int nodes = 0;
    for (auto* patient : tree) {
        for (auto* series : *patient) {
            nodes += series->size();
            qDeleteAll(*series);
            delete series;
        }
        delete patient;
    }
    tree.clear();
    return nodes;
}

// Median and best of `repetitions` runs, in milliseconds.
bool measure(const char* label, int repetitions, const std::function<int()>& run)
{
    std::vector<double> times;
    int count = 0;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer timer;
        timer.start();
        count = run();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("%-34s median %9.1f ms   best %9.1f ms   (%d records)\n", label, times[times.size() / 2],
                times.front(), count);
    return count == 20000;
}

int readTree(const QString& folder)
{
    ZeDicom dicom(folder + QStringLiteral("/DICOMDIR"));
    try {
        Tree tree = dicom.readDicomDir(folder + QLatin1Char('/'));
        return countAndDelete(tree);
    } catch (const QString& text) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(folder), qPrintable(text));
        return 0;
    }
}

int bareLoad(const QString& folder)
{
    DcmDicomDir dir(OFFilename(toDcmtkPath(folder + QStringLiteral("/DICOMDIR")).constData()));
    int records = 0;
    DcmDirectoryRecord& root = dir.getRootRecord();
    for (DcmDirectoryRecord* p = root.nextSub(nullptr); p; p = root.nextSub(p))
        for (DcmDirectoryRecord* st = p->nextSub(nullptr); st; st = p->nextSub(st))
            for (DcmDirectoryRecord* se = st->nextSub(nullptr); se; se = st->nextSub(se))
                records += int(se->cardSub());
    return records;
}

} // namespace

int main(int argc, char** argv)
{
    // The program's temporary folders are emptied by the first process that
    // names them: keep this run's own.
    QTemporaryDir scratch;
    qputenv("TMPDIR", QFile::encodeName(scratch.path()));
    QCoreApplication app(argc, argv);
    OFLog::configure(OFLogger::ERROR_LOG_LEVEL);
    if (!dcmDataDict.isDictionaryLoaded()) {
        std::fprintf(stderr, "no DICOM data dictionary loaded (set DCMDICTPATH)\n");
        return 1;
    }
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString base =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(ZE_FIXTURES_DIR "/dicomdir/big");
    const QString exact = base + QStringLiteral("/exact");
    const QString lower = base + QStringLiteral("/lower");
    if (!QFileInfo::exists(exact + "/DICOMDIR") || !QFileInfo::exists(lower + "/DICOMDIR")) {
        std::fprintf(stderr, "missing %s/{exact,lower}/DICOMDIR (build the fixtures_dicomdir target)\n",
                     qPrintable(base));
        return 1;
    }
    std::printf("readDicomDir, %d repetitions, %s\n", repetitions, qPrintable(base));
    bool complete = measure("DcmDicomDir load (floor)", repetitions, [&] { return bareLoad(exact); });
    complete &= measure("readDicomDir, names in exact case", repetitions, [&] { return readTree(exact); });
    complete &= measure("readDicomDir, names in lower case", repetitions, [&] { return readTree(lower); });
    if (!complete)
        std::fprintf(stderr, "a run did not deliver the 20000 records\n");
    return complete ? 0 : 1;
}
