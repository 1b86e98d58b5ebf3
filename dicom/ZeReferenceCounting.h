#pragma once

#include <QAtomicInt>

// Reference-count mix-in of the DICOM objects, the image objects and the views.
// It only counts; whoever sees release() report zero decides what to delete.
// Objects that carry a count are never copied: a copy would share nothing and
// silently lose the references taken on the original.
class ZeReferenceCounting
{
public:
    ZeReferenceCounting() = default;
    ZeReferenceCounting(const ZeReferenceCounting&) = delete;
    ZeReferenceCounting& operator=(const ZeReferenceCounting&) = delete;

    virtual void addRef();
    // Returns true while references remain after this one is dropped.
    virtual bool release();
    virtual int refCount();

protected:
    ~ZeReferenceCounting() = default;

private:
    QAtomicInt m_counter{0};
};
