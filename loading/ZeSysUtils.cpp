/*
 * Forwards disk and memory queries to a probe, either the caller's or one shared by all instances
 * made without one.
 */
#include "ZeSysUtils.h"

#include "ZeSystemProbe.h"

#include <QDir>

namespace {

ZeSystemProbe* sysUtilsProbe()
{
    // Built on the first call and kept until exit.
    static ZeSystemProbe probe;
    return &probe;
}

} // namespace

ZeSysUtils::ZeSysUtils(ZeSystemProbe* probe, QObject* parent)
    : QObject(parent), m_probe(probe ? probe : sysUtilsProbe())
{
}

qint64 ZeSysUtils::freeDiskSpace()
{
    return freeDiskSpace(QDir::homePath());
}

qint64 ZeSysUtils::freeDiskSpace(const QString& path)
{
    return m_probe->freeDiskSpace(path);
}

qint64 ZeSysUtils::availablePhysicalMemory()
{
    return m_probe->availablePhysicalMemory();
}
