#include "ZeFuzzSupport.h"

#include "ZeCodecs.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcitem.h"
#include "dcmtk/dcmdata/dcmetinf.h"
#include "dcmtk/dcmdata/dcsequen.h"
#include "dcmtk/oflog/oflog.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace fuzz {

namespace {

QTemporaryDir* g_scratch = nullptr;

// The deepest nesting of sequences in what DCMTK read, walked without recursion.
int nestingOf(DcmFileFormat& file)
{
    std::vector<std::pair<DcmObject*, int>> open{{file.getMetaInfo(), 0}, {file.getDataset(), 0}};
    int deepest = 0;
    while (!open.empty()) {
        const std::pair<DcmObject*, int> top = open.back();
        open.pop_back();
        if (!top.first)
            continue;
        const DcmEVR ident = top.first->ident();
        const bool sequence = ident == EVR_SQ;
        const bool item = ident == EVR_item || ident == EVR_dataset || ident == EVR_metainfo || ident == EVR_dirRecord;
        if (!sequence && !item)
            continue;
        if (sequence)
            deepest = std::max(deepest, top.second + 1);
        // In order, one step each (an index would walk the list from its start).
        for (DcmObject* child = top.first->nextInContainer(nullptr); child; child = top.first->nextInContainer(child))
            open.push_back({child, top.second + (sequence ? 1 : 0)});
    }
    return deepest;
}

struct Reading
{
    QByteArray path;
    int depth = 0;
};

void* readWithDcmtk(void* argument)
{
    auto* reading = static_cast<Reading*>(argument);
    DcmFileFormat file;
    try {
        file.loadFile(OFFilename(reading->path.constData()), EXS_Unknown, EGL_noChange, 4096, ERM_autoDetect);
    } catch (...) {
    }
    reading->depth = nestingOf(file);
    return nullptr;
}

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
    if (ZeDicomNesting::checkFile(path, use).bad())
        return;
    Reading reading{QFile::encodeName(path), 0};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Room for the deep reading a wrong verdict would let through.
    pthread_attr_setstacksize(&attributes, std::size_t(1) << 30);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, readWithDcmtk, &reading) == 0)
        pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    if (reading.depth > ZeDicomNesting::MaximumDepth) {
        std::fprintf(stderr, "the nesting pre-scan let through a file DCMTK reads %d levels deep\n", reading.depth);
        std::abort();
    }
}

} // namespace fuzz
