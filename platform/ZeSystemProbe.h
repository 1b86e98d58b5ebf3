#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QtGlobal>

// The machine's memory and disk figures, read the Linux way: /proc/meminfo
// (MemAvailable, else sysinfo's free and buffer RAM), the cgroup v2 limit of
// the process, /proc/self/status for the resident set, and statvfs through
// QStorageInfo for free disk space. Every query gives 0 when it fails.
//
// The queries are virtual so that tests can give the cache worker a machine
// of their own; the parsers take text so that tests can feed sample files.
class ZeSystemProbe
{
public:
    ZeSystemProbe() = default;
    virtual ~ZeSystemProbe();
    ZeSystemProbe(const ZeSystemProbe&) = delete;
    ZeSystemProbe& operator=(const ZeSystemProbe&) = delete;

    // Bytes of physical memory available to new allocations without swapping:
    // MemAvailable, or freeram + bufferram from sysinfo when /proc/meminfo has
    // no such line. Under a cgroup v2 memory limit, at most the headroom
    // memory.max - memory.current (memory.max is read again at most every
    // five seconds).
    virtual qint64 availablePhysicalMemory();
    // Resident set size of this process (VmRSS), in bytes.
    virtual qint64 processWorkingSet();
    // Peak resident set size of this process (VmHWM), in bytes.
    virtual qint64 processPeakWorkingSet();
    // Bytes available to this user on the volume that holds `path`; for a
    // path that does not exist yet, on the volume of its nearest existing parent.
    virtual qint64 freeDiskSpace(const QString& path);

    // The value in bytes of a "<key> <number> kB" line of /proc/meminfo or
    // /proc/self/status, e.g. key "MemAvailable:" or "VmRSS:"; -1 when absent.
    static qint64 parseKilobyteField(const QByteArray& text, const char* key);
    // The content of a cgroup v2 memory.max file: -1 for "max" (no limit) or
    // for text that is not a number, else the byte count.
    static qint64 parseCgroupLimit(const QByteArray& text);
    // The headroom under a cgroup limit, from the texts of memory.max and
    // memory.current: -1 when there is no usable limit, else max - current
    // (0 when the group is at or above its limit).
    static qint64 cgroupHeadroom(const QByteArray& maxText, const QByteArray& currentText);
    // The available memory from the texts of /proc/meminfo, memory.max and
    // memory.current; `sysinfoFallback` is used when meminfo has no
    // MemAvailable line (<= 0: failed). 0 when nothing can be read.
    static qint64 availableFromTexts(const QByteArray& meminfo, const QByteArray& cgroupMax,
                                     const QByteArray& cgroupCurrent, qint64 sysinfoFallback);

    // freeram + bufferram of sysinfo(2), in bytes; 0 on failure.
    static qint64 sysinfoAvailable();
    // The whole content of a small file of /proc or /sys; empty on failure.
    static QByteArray readSmallFile(const QString& path);

private:
    // The files of the memory queries, opened at their first read and kept
    // open: each query reads its file again from the start (pread), instead
    // of opening it once an image. A file that cannot be opened is tried
    // again at the next query.
    enum KeptFile { MemInfo, Status, CgroupMax, CgroupCurrent, KeptFileCount };
    QByteArray readKept(KeptFile file);
    QByteArray cgroupMaxText();

    QMutex m_keptMutex; // guards the descriptors, not the reads
    int m_kept[KeptFileCount] = {-1, -1, -1, -1};

    QMutex m_cgroupMaxMutex; // the probe may be asked from more than one thread
    QElapsedTimer m_cgroupMaxRead;
    QByteArray m_cgroupMax;
};
