#include "ZeFuzzSupport.h"

#include "ZeCodecs.h"
#include "ZeDcmtkReading.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/oflog/oflog.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

namespace {

QTemporaryDir* g_scratch = nullptr;

} // namespace

void initialise()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives until exit
    // DCMTK's warnings about the damaged input would drown the fuzzer's output.
    OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
    ZeCodecs::acquire();
    g_scratch = new QTemporaryDir;
}

QString scratch()
{
    initialise();
    return g_scratch->path();
}

QString writeInput(const QString& name, const uint8_t* data, size_t size)
{
    const QString path = scratch() + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

void requireBoundedNesting(const QString& path, ZeDicomNesting::Use use)
{
    const OFCondition verdict = ZeDicomNesting::checkFile(path, use);
    // A refusal for what DCMTK's read would cost (by the pre-scan's count)
    // is not held against it here: tst_dicomnesting holds those counts to
    // real files.
    const bool overBudget = ZeDicomNesting::lastScanCounts().overBudget;
    if (verdict.bad() && overBudget)
        return;
    const ZeDcmtkReading::Result reading = ZeDcmtkReading::read(path);
    if (verdict.good() && reading.depth > ZeDicomNesting::MaximumDepth) {
        std::fprintf(stderr, "the nesting pre-scan let through a file DCMTK reads %d levels deep\n", reading.depth);
        std::abort();
    }
    // A file DCMTK reads without error and within the depth bound is one the
    // pre-scan has no reason to refuse.
    if (verdict.bad() && reading.loaded && reading.depth <= ZeDicomNesting::MaximumDepth) {
        std::fprintf(stderr, "the nesting pre-scan refused (%s) a file DCMTK reads %d levels deep without error\n",
                     verdict.text(), reading.depth);
        std::abort();
    }
}

} // namespace fuzz
