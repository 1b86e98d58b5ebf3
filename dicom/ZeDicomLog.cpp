/*
 * Sets DCMTK's log level by a name looked up in a fixed table; the environment's choice goes
 * through the same lookup, with off as the fallback.
 */
#include "ZeDicomLog.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/oflog/oflog.h"

namespace {

struct LevelName
{
    const char* name;
    OFLogger::LogLevel level;
};

// Names must stay lower case, as configure() lowers what it is given before comparing.
const LevelName kLevels[] = {
    {"trace", OFLogger::TRACE_LOG_LEVEL}, {"debug", OFLogger::DEBUG_LOG_LEVEL},
    {"info", OFLogger::INFO_LOG_LEVEL},   {"warn", OFLogger::WARN_LOG_LEVEL},
    {"error", OFLogger::ERROR_LOG_LEVEL}, {"fatal", OFLogger::FATAL_LOG_LEVEL},
    {"off", OFLogger::OFF_LOG_LEVEL},
};

} // namespace

bool ZeDicomLog::configure(const QByteArray& level)
{
    const QByteArray name = level.trimmed().toLower();
    for (const LevelName& entry : kLevels) {
        if (name == entry.name) {
            OFLog::configure(entry.level);
            return true;
        }
    }
    return false;
}

QByteArray ZeDicomLog::configureFromEnvironment()
{
    const QByteArray asked = qgetenv(environmentVariable()).trimmed().toLower();
    if (!asked.isEmpty() && configure(asked))
        return asked;
    // A name such as "verbose" also gets here: configure() refused it and left the level
    // unchanged.
    configure("off");
    return "off";
}
