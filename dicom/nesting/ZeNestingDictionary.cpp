/*
 * Sets up the VR table: the flags of each VR at once, the texts as unread for of() to fill.
 */
#include "ZeNestingDictionary.h"

namespace ZeDicomNesting {
namespace detail {

VrTable::VrTable()
{
    // Relaxed stores suffice, as instance() publishes the table only once it is built.
    for (std::atomic<quint8>& slot : m_evr)
        slot.store(Unread, std::memory_order_relaxed);
    for (unsigned e = 0; e < Kinds; ++e) {
        const DcmVR vr{DcmEVR(e)};
        m_extended[e] = vr.usesExtendedLengthEncoding();
        m_standard[e] = vr.isStandard();
    }
}

} // namespace detail
} // namespace ZeDicomNesting
