/*
 * Keeps the directory records in file order and replays the walk over their links without
 * recursion, counting depth and search steps as it goes.
 */
#include "ZeNestingRecords.h"

#include <algorithm>

namespace ZeDicomNesting {
namespace detail {

bool DirectoryRecords::add(quint64 offset)
{
    if (m_records.size() >= MaximumRecords)
        return false;
    m_records.push_back(Record{quint32(offset), 0, 0});
    return true;
}

DirectoryRecords::Verdict DirectoryRecords::walk(int maxDepth) const
{
    std::vector<bool> taken(m_records.size(), false);
    std::size_t firstLeft = 0; // records before it are all taken out
    quint64 searched = 0;
    std::vector<int> pendingNext; // one for each level the walk is in
    int record = find(m_first);
    for (;;) {
        while (record >= 0) {
            if (taken[std::size_t(record)])
                return Verdict::Within; // referenced twice: DCMTK's walk ends here
            taken[std::size_t(record)] = true;
            // Counts from the first record still left: with records 0 and 1 taken, taking record 5
            // costs 5 - 2 + 1 = 4 steps.
            searched += std::size_t(record) - firstLeft + 1;
            while (firstLeft < taken.size() && taken[firstLeft])
                ++firstLeft;
            if (searched > MaximumSearch)
                return Verdict::TooCostly;
            // The next record waits while the lower level is walked. A missing one is pushed as
            // -1, so the stack's size is the depth; siblings reuse their level's place.
            pendingNext.push_back(find(m_records[std::size_t(record)].next));
            if (int(pendingNext.size()) > maxDepth)
                return Verdict::TooDeep;
            record = find(m_records[std::size_t(record)].lower);
        }
        if (pendingNext.empty())
            return Verdict::Within;
        record = pendingNext.back();
        pendingNext.pop_back();
    }
}

int DirectoryRecords::find(quint32 offset) const
{
    if (offset == 0)
        return -1;
    // The binary search needs ascending offsets, which holds as long as add() is called in file
    // order.
    const auto at = std::lower_bound(m_records.begin(), m_records.end(), offset,
                                     [](const Record& r, quint32 o) { return r.offset < o; });
    return at != m_records.end() && at->offset == offset ? int(at - m_records.begin()) : -1;
}

} // namespace detail
} // namespace ZeDicomNesting
