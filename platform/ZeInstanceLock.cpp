/*
 * Takes an exclusive flock() on a file by polling; the open descriptor kept in fd both marks and
 * holds the lock until unlock() or the destructor closes it.
 */
#include "ZeInstanceLock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

ZeInstanceLock::ZeInstanceLock(const QString& path) : file(path) {}

ZeInstanceLock::~ZeInstanceLock()
{
    unlock();
}

bool ZeInstanceLock::tryLock(int timeoutMs)
{
    if (fd >= 0)
        return true;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // Never through a symbolic link; the descriptor stays with this process.
        const int descriptor =
            ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (descriptor < 0)
            return false;
        int result;
        // An interrupted call says nothing about who holds the lock, so it is repeated at once.
        do {
            result = ::flock(descriptor, LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        if (result == 0) {
            fd = descriptor;
            return true;
        }
        ::close(descriptor);
        // Tested after the attempt, so 0 still tries once; with 120, the tries come at about 0,
        // 50, 100 and 150 ms.
        if (timer.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(50);
    }
}

void ZeInstanceLock::unlock()
{
    if (fd < 0)
        return;
    ::flock(fd, LOCK_UN);
    ::close(fd);
    fd = -1;
}
