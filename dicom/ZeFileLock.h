#pragma once

#include "ZeDicom.h"

#include <QPointer>
#include <QRecursiveMutex>

// Holds the lock of a file object, when there is one, for the lifetime of the
// guard. The image objects take it around every DCMTK image call on the file
// (window, VOI, output and intermediate data, scaling, deletion).
class ZeFileLock
{
public:
    explicit ZeFileLock(ZeDicom* dicom) : m_mutex(dicom ? dicom->dcmtkLock() : nullptr)
    {
        if (m_mutex)
            m_mutex->lock();
    }
    ~ZeFileLock()
    {
        if (m_mutex)
            m_mutex->unlock();
    }
    ZeFileLock(const ZeFileLock&) = delete;
    ZeFileLock& operator=(const ZeFileLock&) = delete;

private:
    QRecursiveMutex* m_mutex;
};
