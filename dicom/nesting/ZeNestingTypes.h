#pragma once

// What the parts of the nesting pre-scan share: its counts, the encodings
// it reads, and the numbers in the bytes.

#include "ZeDicomNesting.h"

#include <QtGlobal>

namespace ZeDicomNesting {
namespace detail {

// The work of the scan in progress on this thread (ZeDicomNesting.cpp).
extern thread_local ScanCounts t_counts;

constexpr quint32 UndefinedLength = 0xFFFFFFFFu;
constexpr quint64 Unbounded = ~quint64(0);

struct Encoding
{
    bool explicitVr = true;
    bool bigEndian = false;
};

constexpr Encoding ImplicitLittle{false, false};
constexpr Encoding ExplicitLittle{true, false};

inline quint16 u16(const unsigned char* p, bool bigEndian)
{
    return bigEndian ? quint16((p[0] << 8) | p[1]) : quint16(p[0] | (p[1] << 8));
}

inline quint32 u32(const unsigned char* p, bool bigEndian)
{
    return bigEndian ? (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]
                     : quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

// How a walk of the elements ended.
enum class Verdict { Within, TooDeep, Unclear, TooMany, RecordsTooDeep };

} // namespace detail
} // namespace ZeDicomNesting
