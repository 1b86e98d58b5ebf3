#pragma once

// DCMTK's reading of a VR text and its data dictionary's VR of a tag, as
// the pre-scan looks them up at every element.

#include <QtGlobal>

#include <atomic>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dctag.h"
#include "dcmtk/dcmdata/dcvr.h"

namespace ZeDicomNesting {
namespace detail {

// DcmVR's reading of every two-byte VR text, and what DcmVR says of each VR,
// worked out once: DcmVR compares a text with its whole table each time.
class VrTable
{
public:
    static const VrTable& instance()
    {
        static const VrTable table;
        return table;
    }

    // Each text is looked up when first met, by any thread.
    DcmEVR of(const unsigned char* p) const
    {
        std::atomic<quint8>& slot = m_evr[(p[0] << 8) | p[1]];
        quint8 evr = slot.load(std::memory_order_relaxed);
        if (evr == Unread) {
            const char text[3] = {char(p[0]), char(p[1]), '\0'};
            evr = quint8(DcmVR(text).getEVR());
            slot.store(evr, std::memory_order_relaxed);
        }
        return DcmEVR(evr);
    }
    bool extendedLength(DcmEVR evr) const { return unsigned(evr) < Kinds && m_extended[evr]; }
    bool standard(DcmEVR evr) const { return unsigned(evr) < Kinds && m_standard[evr]; }

private:
    static constexpr unsigned Kinds = unsigned(EVR_UNKNOWN2B) + 1;
    static constexpr quint8 Unread = 0xFF;
    static_assert(Kinds < Unread, "DcmEVR fits a byte");

    VrTable();

    mutable std::atomic<quint8> m_evr[65536];
    bool m_extended[Kinds];
    bool m_standard[Kinds];
};

// The data dictionary's VR of a tag (without private creator), as DcmTag
// looks it up, remembered for the tags of one pass: a lookup walks the
// dictionary's repeating tags when the hash does not know the tag.
class Dictionary
{
public:
    DcmEVR evrOf(quint16 group, quint16 element) { return entry(group, element).evr; }
    bool knows(quint16 group, quint16 element) { return entry(group, element).known; }

private:
    struct Entry
    {
        quint32 key = 0;
        bool filled = false;
        bool known = false;
        DcmEVR evr = EVR_UNKNOWN;
    };

    const Entry& entry(quint16 group, quint16 element)
    {
        const quint32 key = (quint32(group) << 16) | element;
        Entry& slot = m_slots[(key * 2654435761u) >> (32 - SlotBits)];
        if (!slot.filled || slot.key != key) {
            const DcmTag tag(group, element);
            slot.key = key;
            slot.filled = true;
            slot.known = tag.error().good();
            slot.evr = tag.getEVR();
        }
        return slot;
    }

    static constexpr int SlotBits = 10;
    Entry m_slots[1 << SlotBits];
};

} // namespace detail
} // namespace ZeDicomNesting
