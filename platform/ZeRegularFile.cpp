/*
 * Opens a path without blocking, keeps the descriptor only if it belongs to a regular file, and
 * reads from it by offset. The constructor settles status, size and error once; the destructor
 * closes the descriptor.
 */
#include "ZeRegularFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ZeRegularFile::ZeRegularFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return;
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Saved before stat can overwrite errno.
        m_openError = errno;
        // A FIFO nobody writes to opens at once for reading; ENXIO and the
        // like come from sockets and devices.
        struct stat info;
        // A socket fails to open but stat finds it, giving NotRegular; any other failure, such as
        // a regular file without read permission, counts as Missing with its errno.
        m_status = ::stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode) ? NotRegular : Missing;
        if (m_status == NotRegular)
            m_openError = 0;
        return;
    }
    struct stat info;
    // Checks the opened descriptor, not the path, which could name another file by now.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        m_status = NotRegular;
        return;
    }
    // Regular files never block; reads through the descriptor are ordinary.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    m_fd = fd;
    m_size = qint64(info.st_size);
    m_status = Opened;
}

ZeRegularFile::~ZeRegularFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 ZeRegularFile::readAt(qint64 offset, void* buffer, qint64 count) const
{
    if (m_fd < 0 || offset < 0 || count < 0) {
        errno = EBADF;
        return -1;
    }
    auto* bytes = static_cast<char*>(buffer);
    qint64 done = 0;
    while (done < count) {
        const ssize_t got = ::pread(m_fd, bytes + done, size_t(count - done), off_t(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        // End of file: the bytes gathered so far are returned, possibly 0.
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

bool ZeRegularFile::isRegular(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    return !name.isEmpty() && ::stat(name.constData(), &info) == 0 && S_ISREG(info.st_mode);
}
