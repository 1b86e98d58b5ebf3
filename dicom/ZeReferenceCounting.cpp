/*
 * Counts references atomically, so several threads may take and drop them.
 */
#include "ZeReferenceCounting.h"

void ZeReferenceCounting::addRef()
{
    m_counter.ref();
}

bool ZeReferenceCounting::release()
{
    return m_counter.deref();
}

int ZeReferenceCounting::refCount()
{
    return m_counter.loadAcquire();
}
