#pragma once

// A DICOMDIR's directory records, followed as DcmDicomDir links them.

#include <QtGlobal>

#include <cstddef>
#include <vector>

namespace ZeDicomNesting {
namespace detail {

// The directory records of a DICOMDIR as DcmDicomDir links them: each by the
// offset of its item, its next record and the first record of its lower
// level. DcmDicomDir::moveRecordToTree recurses along the lower levels and
// takes each record out of the sequence by a search from its start, so that
// a chain of records, each the lower level of the one before, overflows the
// stack (50,000 records: 3 MB, or 100 KB deflated), and records linked in the
// opposite order of the sequence cost DCMTK the square of their number.
class DirectoryRecords
{
public:
    // More records than this are not followed: the DICOMDIR is refused.
    static constexpr std::size_t MaximumRecords = 2000000;
    // Steps of DCMTK's searches for the records it takes out, at most.
    static constexpr quint64 MaximumSearch = 20000000;

    enum class Verdict { Within, TooDeep, TooCostly };

    bool add(quint64 offset);
    // The current (last added) record's next or lower offset.
    void setNext(quint32 offset) { m_records.back().next = offset; }
    void setLower(quint32 offset) { m_records.back().lower = offset; }
    void setFirst(quint32 offset) { m_first = offset; }

    // DcmDicomDir's walk from the first record of the root, followed.
    Verdict walk(int maxDepth) const;

private:
    struct Record
    {
        quint32 offset;
        quint32 next;
        quint32 lower;
    };

    // The record at the offset (0: none); records come in the order of their offsets.
    int find(quint32 offset) const;

    std::vector<Record> m_records;
    quint32 m_first = 0;
};

} // namespace detail
} // namespace ZeDicomNesting
