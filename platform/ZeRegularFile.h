#pragma once

#include <QString>

// Opens a file of the medium for reading only when it is a regular file.
//
// The open never blocks: a FIFO or a device node in place of a file would
// otherwise stop the reading thread until someone writes to it. Whatever is
// not a regular file (FIFO, socket, device, directory) is closed again and
// refused.
class ZeRegularFile
{
public:
    enum Status { Opened, Missing, NotRegular };

    explicit ZeRegularFile(const QString& path);
    ~ZeRegularFile();
    ZeRegularFile(const ZeRegularFile&) = delete;
    ZeRegularFile& operator=(const ZeRegularFile&) = delete;

    Status status() const { return m_status; }
    // errno of the open that failed (ENOENT, ENOTCONN of a drive that
    // vanished, ...); 0 when the file is open or was refused for its type.
    int openError() const { return m_openError; }
    bool isOpen() const { return m_fd >= 0; }
    // The descriptor (blocking reads again), or -1. Stays owned by this object.
    int descriptor() const { return m_fd; }
    // Size in bytes of the opened file, else 0.
    qint64 size() const { return m_size; }

    // Reads up to `count` bytes at `offset` with pread (interrupted reads go
    // on): the number read, fewer only at the end of the file, or -1 on a read
    // error with errno set (EIO from a damaged disc).
    qint64 readAt(qint64 offset, void* buffer, qint64 count) const;

    // True when `path` names a regular file (following symbolic links); asks
    // without opening it.
    static bool isRegular(const QString& path);

private:
    int m_fd = -1;
    qint64 m_size = 0;
    Status m_status = Missing;
    int m_openError = 0;
};
