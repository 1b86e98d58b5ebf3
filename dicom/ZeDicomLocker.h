#pragma once

#include <QMutexLocker>
#include <QRecursiveMutex>

// Holds the per-file lock of a DICOM object (ZeDicomObject::dcmtkLock()) for
// as long as DCMTK works on its dataset. It is the innermost lock: no setup
// read, no signal and no wait while it is held.
class ZeDicomLocker : public QMutexLocker
{
public:
    explicit ZeDicomLocker(QRecursiveMutex* mutex) : QMutexLocker(mutex) {}
};
