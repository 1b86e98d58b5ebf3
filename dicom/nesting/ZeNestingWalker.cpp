#include "ZeNestingWalker.h"

namespace ZeDicomNesting {
namespace detail {

bool Level::insertsBelow(quint32 tag)
{
    for (int i = 0; i < outOfOrderCount; ++i)
        if (outOfOrder[i] == tag)
            return false;
    if (outOfOrderCount < Remembered)
        outOfOrder[outOfOrderCount++] = tag;
    return true;
}

quint64 PixelNeed::bytes() const
{
    const quint64 sampleBytes = m_bits > 0 ? (m_bits + 7) / 8 : 8;
    const quint64 samples = std::max<quint64>(1, m_samples);
    // At most 2^16 x 2^16 x 2^32 x 2^16 x 2^13: no overflow in 128 bits,
    // capped on the way instead.
    quint64 need = m_rows * m_columns;
    for (const quint64 factor : {m_frames, samples, sampleBytes}) {
        if (need != 0 && factor > MaximumInflatedSize / need)
            return MaximumInflatedSize;
        need *= factor;
    }
    return need;
}

} // namespace detail
} // namespace ZeDicomNesting
