#pragma once

#include <QObject>
#include <QString>

class ZeSystemProbe;

// The two questions about the machine that the cache worker asks: free disk
// space and available physical memory, in bytes. Made where needed and
// discarded after the query; both give 0 when the system cannot tell.
class ZeSysUtils : public QObject
{
public:
    // `probe` answers the queries (not owned); null: the machine's own.
    explicit ZeSysUtils(ZeSystemProbe* probe = nullptr, QObject* parent = nullptr);

    // Bytes available to this user on the volume of the home folder.
    qint64 freeDiskSpace();
    // Bytes available to this user on the volume that holds `path`.
    qint64 freeDiskSpace(const QString& path);
    qint64 availablePhysicalMemory();

private:
    ZeSystemProbe* m_probe;
};
