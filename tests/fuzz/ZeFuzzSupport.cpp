#include "ZeFuzzSupport.h"

#include "ZeCodecs.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/oflog/oflog.h"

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

} // namespace fuzz
