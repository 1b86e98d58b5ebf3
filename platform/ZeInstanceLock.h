#pragma once

#include <QString>

// An exclusive lock on a file that the kernel holds for the process: it is
// released when the process ends, however it ends (closed, crashed, killed),
// so a lock file that a dead process left behind never counts as held, and
// no process id is read back (a reused one cannot fool it).
class ZeInstanceLock
{
public:
    explicit ZeInstanceLock(const QString& path);
    ~ZeInstanceLock();
    ZeInstanceLock(const ZeInstanceLock&) = delete;
    ZeInstanceLock& operator=(const ZeInstanceLock&) = delete;

    // Takes the lock when nobody holds it, trying again until `timeoutMs`
    // have passed (0: once); false while another process holds it or the
    // file cannot be opened.
    bool tryLock(int timeoutMs = 0);
    bool isLocked() const { return fd >= 0; }
    void unlock();

    QString path() const { return file; }

private:
    QString file;
    int fd = -1;
};
