#include "ZeSystemProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStorageInfo>

#include <fcntl.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cerrno>

#include <limits>

namespace {

const char* const MemInfoPath = "/proc/meminfo";
const char* const StatusPath = "/proc/self/status";
const char* const CgroupMaxPath = "/sys/fs/cgroup/memory.max";
const char* const CgroupCurrentPath = "/sys/fs/cgroup/memory.current";
// How long a read of memory.max holds: the limit changes only when the
// group is reconfigured, while the probe runs once an image.
constexpr qint64 CgroupMaxHoldMs = 5000;
// Beyond any file of /proc or /sys that the probe reads.
constexpr int SmallFileLimit = 1 << 20;

// A plain non-negative decimal number filling the whole (trimmed) text; -1 otherwise.
qint64 parseCount(const QByteArray& text)
{
    const QByteArray trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return -1;
    for (char c : trimmed) {
        if (c < '0' || c > '9')
            return -1;
    }
    bool ok = false;
    const qulonglong value = trimmed.toULongLong(&ok);
    if (!ok || value > qulonglong(std::numeric_limits<qint64>::max()))
        return -1;
    return qint64(value);
}

// The whole text of an open file of /proc or /sys from its start, bounded;
// false on a read error. Such files report a size of 0 or 4096: read until
// the end, a page at a time (their texts are a few kilobytes).
bool readFromStart(int fd, QByteArray* text)
{
    char buffer[4096];
    off_t offset = 0;
    while (text->size() < SmallFileLimit) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        text->append(buffer, int(qMin<ssize_t>(got, SmallFileLimit - text->size())));
        offset += got;
    }
    return true;
}

} // namespace

ZeSystemProbe::~ZeSystemProbe()
{
    for (int& fd : m_kept) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

QByteArray ZeSystemProbe::readSmallFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    QByteArray text;
    readFromStart(fd, &text);
    ::close(fd);
    return text;
}

QByteArray ZeSystemProbe::readKept(KeptFile file)
{
    static const char* const paths[KeptFileCount] = {MemInfoPath, StatusPath, CgroupMaxPath, CgroupCurrentPath};
    int fd = -1;
    {
        QMutexLocker lock(&m_keptMutex);
        if (m_kept[file] < 0)
            m_kept[file] = ::open(paths[file], O_RDONLY | O_CLOEXEC);
        fd = m_kept[file];
    }
    if (fd < 0)
        return QByteArray();
    // pread keeps no offset of its own: threads may read the same descriptor.
    QByteArray text;
    if (readFromStart(fd, &text))
        return text;
    // A descriptor that stopped reading is opened again at the next query.
    QMutexLocker lock(&m_keptMutex);
    if (m_kept[file] == fd) {
        ::close(fd);
        m_kept[file] = -1;
    }
    return QByteArray();
}

qint64 ZeSystemProbe::parseKilobyteField(const QByteArray& text, const char* key)
{
    const QByteArray wanted(key);
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (!line.startsWith(wanted))
            continue;
        const QList<QByteArray> parts = line.mid(wanted.size()).simplified().split(' ');
        if (parts.isEmpty())
            return -1;
        const qint64 value = parseCount(parts.first());
        if (value < 0)
            return -1;
        qint64 factor = 1;
        if (parts.size() > 1) {
            const QByteArray unit = parts.at(1).toLower();
            if (unit == "kb")
                factor = 1024;
            else if (unit == "mb")
                factor = 1024 * 1024;
            else if (unit != "b")
                return -1;
        }
        if (value > std::numeric_limits<qint64>::max() / factor)
            return -1;
        return value * factor;
    }
    return -1;
}

qint64 ZeSystemProbe::parseCgroupLimit(const QByteArray& text)
{
    return parseCount(text);
}

qint64 ZeSystemProbe::cgroupHeadroom(const QByteArray& maxText, const QByteArray& currentText)
{
    const qint64 limit = parseCgroupLimit(maxText);
    if (limit < 0)
        return -1;
    const qint64 current = parseCount(currentText);
    if (current < 0)
        return -1;
    return limit > current ? limit - current : 0;
}

qint64 ZeSystemProbe::availableFromTexts(const QByteArray& meminfo, const QByteArray& cgroupMax,
                                         const QByteArray& cgroupCurrent, qint64 sysinfoFallback)
{
    qint64 available = parseKilobyteField(meminfo, "MemAvailable:");
    if (available < 0)
        available = sysinfoFallback > 0 ? sysinfoFallback : 0;
    const qint64 headroom = cgroupHeadroom(cgroupMax, cgroupCurrent);
    if (headroom >= 0 && headroom < available)
        available = headroom;
    return available;
}

qint64 ZeSystemProbe::sysinfoAvailable()
{
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return 0;
    const qint64 unit = info.mem_unit ? qint64(info.mem_unit) : 1;
    return (qint64(info.freeram) + qint64(info.bufferram)) * unit;
}

qint64 ZeSystemProbe::availablePhysicalMemory()
{
    const QByteArray meminfo = readKept(MemInfo);
    const qint64 fallback = parseKilobyteField(meminfo, "MemAvailable:") < 0 ? sysinfoAvailable() : 0;
    const QByteArray cgroupMax = cgroupMaxText();
    // Without a limit, the group's usage does not matter.
    const QByteArray cgroupCurrent = parseCgroupLimit(cgroupMax) < 0
                                         ? QByteArray()
                                         : readKept(CgroupCurrent);
    return availableFromTexts(meminfo, cgroupMax, cgroupCurrent, fallback);
}

QByteArray ZeSystemProbe::cgroupMaxText()
{
    QMutexLocker lock(&m_cgroupMaxMutex);
    if (!m_cgroupMaxRead.isValid() || m_cgroupMaxRead.elapsed() >= CgroupMaxHoldMs) {
        m_cgroupMax = readKept(CgroupMax);
        m_cgroupMaxRead.start();
    }
    return m_cgroupMax;
}

qint64 ZeSystemProbe::processWorkingSet()
{
    return qMax<qint64>(0, parseKilobyteField(readKept(Status), "VmRSS:"));
}

qint64 ZeSystemProbe::processPeakWorkingSet()
{
    return qMax<qint64>(0, parseKilobyteField(readKept(Status), "VmHWM:"));
}

qint64 ZeSystemProbe::freeDiskSpace(const QString& path)
{
    if (path.isEmpty())
        return 0;
    QFileInfo info(QDir::cleanPath(QDir(path).absolutePath()));
    // The folder may not exist yet: measure the volume that will hold it.
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath())
            return 0;
        info = QFileInfo(parent);
    }
    const QStorageInfo storage(info.absoluteFilePath());
    if (!storage.isValid() || !storage.isReady())
        return 0;
    return qMax<qint64>(0, storage.bytesAvailable());
}
