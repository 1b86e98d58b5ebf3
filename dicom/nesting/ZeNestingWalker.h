#pragma once

// The walk of the element, item and sequence headers as DCMTK reads them,
// with the depth it reaches and the cost of DCMTK's own read.

#include "ZeNestingElement.h"
#include "ZeNestingRecords.h"
#include "ZeNestingTypes.h"

#include <algorithm>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcobject.h"
#include "dcmtk/dcmdata/dctagkey.h"

namespace ZeDicomNesting {
namespace detail {

// One open level: the dataset or meta header at the bottom, then sequences
// and items.
struct Level
{
    enum Type : unsigned char { Bottom, Item, Sequence };
    quint64 end = Unbounded; // first byte after it; Unbounded for undefined length
    // A level that DCMTK may read as a plain value instead: its content must
    // end exactly at `resume`, where that reading goes on.
    quint64 resume = Unbounded;
    Type type = Bottom;
    bool speculative = false;
    // A sequence whose items DCMTK may read as pixel fragments instead.
    bool fragmentItems = false;
    // Private creator elements read here: DCMTK may look private VRs up by
    // them, in a list it searches from its start.
    quint64 privateCreators = 0;
    // The elements DCMTK inserted here and the greatest tag among them:
    // DCMTK inserts each element in tag order, searching back from the
    // greatest, and drops one whose tag it finds there already.
    quint64 elements = 0;
    quint32 greatestTag = 0;
    // The first tags inserted below the greatest: a later element of one of
    // them is a duplicate DCMTK drops (trailing zero bytes read as empty
    // (0000,0000) elements, thousands of them). Other duplicates are
    // counted as inserted, which costs more, never less, than DCMTK's read.
    static constexpr int Remembered = 4;
    quint32 outOfOrder[Remembered] = {};
    int outOfOrderCount = 0;

    // Whether an element of `tag`, read below the greatest, is inserted.
    bool insertsBelow(quint32 tag);
    // The DICOMDIR's sequence of directory records, or one of its records.
    bool recordSequence = false;
    bool record = false;
    bool nextSeen = false;  // a record's (0004,1400) read
    bool lowerSeen = false; // a record's (0004,1420) read
    Encoding encoding; // of its content
};

// How the meta header's read went, and what it leaves for the dataset.
struct MetaResult
{
    Verdict verdict = Verdict::Within;
    bool readsDataset = false; // DCMTK goes on to the dataset
    quint64 datasetStart = 0;
    bool nested = false;        // sequences in the meta header
    bool syntaxFound = false;   // a TransferSyntaxUID of VR UI at its top level
    quint64 syntaxStart = 0;
    quint32 syntaxLength = 0;
    bool classFound = false;    // a MediaStorageSOPClassUID at its top level
    quint64 classStart = 0;
    quint32 classLength = 0;
};

// What the pixels of an image can need, as the attributes at the top level
// of its dataset give them (each read as DCMTK would, in the dataset's
// byte order): what a deflated image may inflate to, with a margin.
class PixelNeed
{
public:
    // Takes the value of (0028,xxxx) if it is one of the attributes.
    template <class Reader>
    bool take(Reader& reader, quint16 element, quint64 position, quint32 length, bool bigEndian)
    {
        quint64* field = nullptr;
        switch (element) {
        case 0x0002: field = &m_samples; break;
        case 0x0008: field = &m_frames; break;
        case 0x0010: field = &m_rows; break;
        case 0x0011: field = &m_columns; break;
        case 0x0100: field = &m_bits; break;
        default: return false;
        }
        if (element == 0x0008) {
            // NumberOfFrames, IS: digits among spaces; otherwise DCMTK's one frame.
            quint64 frames = 0;
            bool digits = false;
            if (length <= 16 && reader.has(position, length)) {
                const unsigned char* p = reader.at(position);
                for (quint32 i = 0; i < length; ++i) {
                    if (p[i] >= '0' && p[i] <= '9') {
                        frames = std::min<quint64>(frames * 10 + (p[i] - '0'), 1ull << 32);
                        digits = true;
                    } else if (p[i] != ' ' && p[i] != '+' && p[i] != '\0') {
                        digits = false;
                        break;
                    }
                }
            }
            *field = digits && frames > 0 ? frames : 1;
        } else {
            *field = length == 2 && reader.has(position, 2) ? u16(reader.at(position), bigEndian) : 0;
        }
        return true;
    }

    // The bytes of the pixels (a missing BitsAllocated counts 64 bits).
    quint64 bytes() const;

private:
    quint64 m_rows = 0;
    quint64 m_columns = 0;
    quint64 m_frames = 1;
    quint64 m_samples = 1;
    quint64 m_bits = 0;
};

template <class Reader> class Walker
{
public:
    // With an element limit: a dataset that holds more elements (headers,
    // items, fragments) is refused.
    Walker(Reader& reader, int maxDepth, quint64 elementLimit = Unbounded)
        : m_reader(reader), m_limit(std::min(maxDepth, MaximumDepth)), m_elementLimit(elementLimit)
    {
    }

    // DCMTK's read of a dataset from `position` in `encoding`.
    Verdict dataset(quint64 position, Encoding encoding)
    {
        m_levels[0] = Level();
        m_levels[0].encoding = encoding;
        m_top = 0;
        m_depth = 0;
        m_position = position;
        for (;;) {
            const Step step = next();
            if (step == Step::Continue)
                continue;
            if (step == Step::TooDeep)
                return Verdict::TooDeep;
            if (step == Step::Unclear)
                return Verdict::Unclear;
            if (step == Step::TooMany)
                return Verdict::TooMany;
            if (m_measure)
                m_reader.measure(); // how far a 4 GiB skip of DCMTK's could reach
            if (m_records) {
                switch (m_records->walk(m_limit)) {
                case DirectoryRecords::Verdict::TooDeep:
                    t_counts.overBudget = true;
                    return Verdict::RecordsTooDeep;
                case DirectoryRecords::Verdict::TooCostly:
                    t_counts.overBudget = true;
                    return Verdict::Unclear;
                case DirectoryRecords::Verdict::Within:
                    break;
                }
            }
            return Verdict::Within;
        }
    }

    // Bounds the inflated dataset by what its pixels need, with `margin`
    // for its other elements and at most `cap`, as the attributes that say
    // so are read.
    void boundByPixels(quint64 margin, quint64 cap)
    {
        m_pixelBound = true;
        m_margin = margin;
        m_cap = cap;
        m_reader.setLimit(std::min(cap, margin));
    }

    // Follows the directory records as DcmDicomDir will link them; their
    // offsets are counted from `offsetBase` (the dataset's start in the file
    // when the walk's positions are those of the inflated dataset).
    void followRecords(DirectoryRecords* records, quint64 offsetBase)
    {
        m_records = records;
        m_offsetBase = offsetBase;
    }

    // DcmMetaInfo's read from `position` (after the preamble, if any).
    MetaResult meta(quint64 position)
    {
        MetaResult result;
        m_levels[0] = Level();
        m_levels[0].encoding = guessEncoding(m_reader, position);
        m_top = 0;
        m_depth = 0;
        m_position = position;
        m_meta = &result;
        m_metaStart = position;

        // The group length element first (DcmMetaInfo::readGroupLength).
        if (!m_reader.has(position, 12)) {
            m_meta = nullptr;
            return result; // too short: DCMTK fails
        }
        if (!nextTagIsMeta()) {
            // No meta header: the dataset starts here, its syntax unknown.
            m_meta = nullptr;
            result.readsDataset = true;
            result.datasetStart = position;
            return result;
        }
        m_first = true;
        for (;;) {
            const Step step = m_top == 0 && !m_first && !metaGoesOn() ? Step::Done : next();
            if (step == Step::Continue)
                continue;
            m_meta = nullptr;
            if (step == Step::TooDeep || step == Step::Unclear || step == Step::TooMany) {
                result.verdict = step == Step::TooDeep ? Verdict::TooDeep : Verdict::Unclear;
                return result;
            }
            if (step == Step::Done) {
                result.readsDataset = true;
                result.datasetStart = m_position;
            }
            return result;
        }
    }

private:
    enum class Step { Continue, Done, Stopped, TooDeep, Unclear, TooMany };

    static constexpr int Capacity = 2 * MaximumDepth + 2;

    bool nextTagIsMeta()
    {
        if (!m_reader.has(m_position, 2))
            return false;
        const unsigned char* p = m_reader.at(m_position);
        return (p[0] == 0x02 && p[1] == 0x00) || (p[0] == 0x00 && p[1] == 0x02);
    }

    // Whether DcmMetaInfo reads another element at the bottom level.
    bool metaGoesOn()
    {
        if (!m_reader.has(m_position, 1))
            return false; // the end of the stream
        if (m_groupLengthKnown)
            return quint32(m_position - m_metaStart) < m_groupLength;
        return nextTagIsMeta();
    }

    Step next()
    {
        Level& current = m_levels[m_top];
        if (current.type != Level::Bottom && current.end != Unbounded && m_position >= current.end)
            return pop();
        if (current.type == Level::Sequence)
            return sequenceStep(current);
        return elementStep(current);
    }

    // DcmSequenceOfItems::read: items and the sequence delimiter, nothing else.
    Step sequenceStep(const Level& current)
    {
        if (!m_reader.has(m_position, 8))
            return Step::Stopped; // the data ends: so does DCMTK's read
        const unsigned char* p = m_reader.at(m_position);
        const bool bigEndian = current.encoding.bigEndian;
        const quint16 group = u16(p, bigEndian);
        const quint16 element = u16(p + 2, bigEndian);
        const DcmTagKey tag(group, element);
        const bool delimiting = m_dictionary.evrOf(group, element) == EVR_na;
        const quint32 length = u32(p + 4, bigEndian);
        m_position += 8;
        ++t_counts.headers;
        if (++m_elements > m_elementLimit)
            return Step::TooMany;
        if (delimiting && tag == DCM_Item) {
            if (m_top + 1 >= Capacity)
                return Step::TooDeep;
            const bool record = current.recordSequence && m_records;
            if (record && !m_records->add(m_offsetBase + m_position - 8))
                return Step::Unclear;
            Level& item = m_levels[++m_top];
            item = Level();
            item.type = Level::Item;
            item.record = record;
            item.encoding = current.encoding;
            item.end = length == UndefinedLength ? Unbounded : m_position + length;
            if (current.fragmentItems && length != UndefinedLength) {
                item.speculative = true;
                item.resume = item.end;
            }
            return Step::Continue;
        }
        if (delimiting && tag == DCM_SequenceDelimitationItem)
            return pop();
        return stop();
    }

    // DcmItem::readUntilTag: one element of an item, the dataset or the meta header.
    Step elementStep(Level& current)
    {
        const bool firstMeta = m_first && m_top == 0;
        Header header;
        if (!readHeader(m_reader, m_dictionary, m_position, current.encoding, &header))
            return Step::Stopped;
        ++t_counts.headers;
        if (++m_elements > m_elementLimit)
            return Step::TooMany;
        m_position += header.size;
        const quint64 valueStart = m_position;
        const bool undefined = header.length == UndefinedLength;
        // Each item keeps the private creators it has read; without one,
        // DCMTK's VR of a private element is the plain dictionary's.
        if (header.privateVr && current.privateCreators == 0)
            header.privateVr = false;
        // What DCMTK's insertion in tag order and its search for a private
        // element's creator cost, at most: an element below the greatest
        // tag is searched for past every element inserted before it, and
        // inserted unless DCMTK finds its tag (a duplicate, dropped).
        // Elements out of order by the thousand are damage, not a dataset.
        const quint32 tagKey = (quint32(header.group) << 16) | header.element;
        bool inserted = true;
        if (current.elements == 0 || tagKey > current.greatestTag) {
            current.greatestTag = tagKey;
        } else if (tagKey == current.greatestTag) {
            inserted = false; // found at once, where the search starts
        } else {
            m_work += current.elements;
            inserted = current.insertsBelow(tagKey);
        }
        if (inserted)
            ++current.elements;
        if ((header.group & 1) && header.element >= 0x1000)
            m_work += current.privateCreators;
        if ((header.group & 1) && header.element >= 0x0010 && header.element <= 0x00FF)
            ++current.privateCreators;
        if (m_work > MaximumWork + WorkPerElement * m_elements) {
            t_counts.overBudget = true;
            return Step::Unclear;
        }
        Kind kind = kindOf(header);

        if (m_meta && m_top == 0 && header.group == 0x0002 && header.element == 0x0010 && !m_syntaxSeen) {
            m_syntaxSeen = true;
            m_meta->syntaxFound = header.evr == EVR_UI;
            m_meta->syntaxStart = valueStart;
            m_meta->syntaxLength = header.length;
        }
        if (m_meta && m_top == 0 && header.group == 0x0002 && header.element == 0x0002 && !m_classSeen) {
            m_classSeen = true;
            m_meta->classFound = true;
            m_meta->classStart = valueStart;
            m_meta->classLength = header.length;
        }
        if (firstMeta) {
            m_firstHeader = header;
            m_firstValue = valueStart;
        }
        if (m_pixelBound && !m_meta && m_top == 0 && header.group == 0x0028 &&
            m_pixels.take(m_reader, header.element, valueStart, header.length, current.encoding.bigEndian))
            m_reader.setLimit(std::min(m_cap, m_margin + m_pixels.bytes()));
        // The offsets DcmDicomDir links its records by: (0004,1200) of the
        // dataset, (0004,1400) and (0004,1420) of each record, as the
        // dictionary's "up" (an UL or up in the stream) of 4 bytes or more;
        // the first of a tag counts, as DCMTK drops a second.
        if (m_records && (m_top == 0 || current.record) && header.group == 0x0004 &&
            (header.evr == EVR_UL || header.evr == EVR_up) && !undefined) {
            const bool first = m_top == 0 && header.element == 0x1200 && !m_firstSeen;
            const bool next = current.record && header.element == 0x1400 && !current.nextSeen;
            const bool lower = current.record && header.element == 0x1420 && !current.lowerSeen;
            if (first)
                m_firstSeen = true;
            if (next)
                current.nextSeen = true;
            if (lower)
                current.lowerSeen = true;
            if ((first || next || lower) && header.length >= 4 && m_reader.has(valueStart, 4)) {
                const quint32 offset = u32(m_reader.at(valueStart), current.encoding.bigEndian);
                if (first)
                    m_records->setFirst(offset);
                else if (next)
                    m_records->setNext(offset);
                else
                    m_records->setLower(offset);
            }
        }
        const bool recordSequence =
            m_records && m_top == 0 && header.group == 0x0004 && header.element == 0x1220 && !m_recordSequenceSeen;
        if (recordSequence)
            m_recordSequenceSeen = true;

        if (kind == Kind::PrivateVr) {
            if (undefined) {
                // A private sequence (or an undefined-length UN, the same in
                // little endian), or pixel fragments: read as a sequence whose
                // defined-length items may be fragments.
                if (current.encoding.bigEndian)
                    return Step::Unclear;
                // Read as a value instead, DCMTK would step 4 GiB on.
                if (m_reader.size() != Unbounded && m_reader.size() - m_position > UndefinedLength)
                    return Step::Unclear;
                m_measure = m_reader.size() == Unbounded;
                return pushSequence(Unbounded, ImplicitLittle, false, true);
            }
            // Read as a private sequence, it holds items only when it starts
            // with one; else that reading enters it and ends there.
            if (m_reader.has(m_position, 4)) {
                const unsigned char* p = m_reader.at(m_position);
                const bool bigEndian = current.encoding.bigEndian;
                if (u16(p, bigEndian) == 0xFFFE &&
                    (u16(p + 2, bigEndian) == 0xE000 || u16(p + 2, bigEndian) == 0xE0DD))
                    return pushSequence(m_position + header.length, current.encoding, true, false);
            }
            if (m_depth >= m_limit)
                return Step::TooDeep;
            kind = Kind::Value;
        }

        switch (kind) {
        case Kind::Value:
            if (!m_reader.reaches(m_position + header.length))
                return Step::Stopped;
            m_position += header.length;
            return firstMeta ? firstMetaElementRead() : Step::Continue;
        case Kind::Sequence:
        case Kind::ImplicitSequence: {
            if (m_meta)
                m_meta->nested = true;
            const Encoding items = kind == Kind::ImplicitSequence ? ImplicitLittle : current.encoding;
            const Step step = pushSequence(undefined ? Unbounded : m_position + header.length, items, false, false);
            if (step == Step::Continue && recordSequence)
                m_levels[m_top].recordSequence = true;
            return step;
        }
        case Kind::Fragments: {
            if (m_meta)
                m_meta->nested = true;
            const Step step = fragments(current.encoding);
            if (step != Step::Continue)
                return step;
            return firstMeta ? firstMetaElementRead() : Step::Continue;
        }
        case Kind::ItemEnd:
            if (current.type == Level::Item)
                return pop();
            // The end of the dataset's read, or of the meta header.
            return m_meta ? Step::Done : Step::Stopped;
        case Kind::Stop:
        case Kind::PrivateVr:
            break;
        }
        if (firstMeta) {
            // readGroupLength reads on after a first element it could not
            // take, from where the element's header ends; only a repeated
            // tag error ends the meta header's read.
            const DcmTagKey tag(header.group, header.element);
            if (header.evr == EVR_na && tag != DCM_SequenceDelimitationItem)
                return Step::Stopped;
            m_first = false;
            m_groupLengthKnown = false;
            return Step::Continue;
        }
        return stop();
    }

    // The items of encapsulated pixel data (DcmPixelSequence), stepped over.
    Step fragments(Encoding encoding)
    {
        for (;;) {
            if (!m_reader.has(m_position, 8))
                return Step::Stopped;
            const unsigned char* p = m_reader.at(m_position);
            const quint16 group = u16(p, encoding.bigEndian);
            const quint16 element = u16(p + 2, encoding.bigEndian);
            const DcmTagKey tag(group, element);
            const bool delimiting = m_dictionary.evrOf(group, element) == EVR_na;
            const quint32 length = u32(p + 4, encoding.bigEndian);
            m_position += 8;
            ++t_counts.headers;
            if (++m_elements > m_elementLimit)
                return Step::TooMany;
            if (delimiting && tag == DCM_Item) {
                if (!m_reader.reaches(m_position + length))
                    return Step::Stopped;
                m_position += length;
                continue;
            }
            if (delimiting && tag == DCM_SequenceDelimitationItem)
                return Step::Continue;
            if (m_first && m_meta)
                return Step::Unclear; // where readGroupLength would read on is not followed
            return stop();
        }
    }

    Step pushSequence(quint64 end, Encoding items, bool speculative, bool fragmentItems)
    {
        if (m_meta)
            m_meta->nested = true;
        if (m_depth >= m_limit || m_top + 1 >= Capacity)
            return Step::TooDeep;
        ++m_depth;
        Level& level = m_levels[++m_top];
        level = Level();
        level.type = Level::Sequence;
        level.end = end;
        level.encoding = items;
        level.speculative = speculative;
        level.resume = speculative ? end : Unbounded;
        level.fragmentItems = fragmentItems;
        return Step::Continue;
    }

    // The top level ends at the current position.
    Step pop()
    {
        const Level& level = m_levels[m_top];
        if (level.speculative && m_position != level.resume)
            return Step::Unclear; // the two readings go on from different places
        if (level.type == Level::Sequence)
            --m_depth;
        --m_top;
        if (m_top == 0 && m_first && m_meta)
            return firstMetaElementRead();
        return Step::Continue;
    }

    // DCMTK's read ends here with an error, unless a level opened on a guess
    // is in fact a value to DCMTK: that reading goes on after it.
    Step stop()
    {
        if (m_first && m_meta && m_top > 0)
            return Step::Unclear; // where readGroupLength would read on is not followed
        for (int i = m_top; i > 0; --i) {
            const Level& level = m_levels[i];
            if (!level.speculative)
                continue;
            if (level.resume < m_position && !m_reader.canRewind())
                return Step::Unclear;
            for (int j = m_top; j >= i; --j)
                if (m_levels[j].type == Level::Sequence)
                    --m_depth;
            m_top = i - 1;
            m_position = level.resume;
            return Step::Continue;
        }
        return Step::Stopped;
    }

    // The first element of the meta header has been read: with the group
    // length (0002,0000) the header's end is known, else it goes on while
    // tags of group 0002 follow.
    Step firstMetaElementRead()
    {
        m_first = false;
        const Header& header = m_firstHeader;
        m_groupLengthKnown = false;
        if (header.group != 0x0002 || header.element != 0x0000 || header.length == 0)
            return Step::Continue;
        // DcmUnsignedLong and its kin give the value; any other class fails.
        const bool unsignedLong = header.evr == EVR_UL || header.evr == EVR_OL || header.evr == EVR_up;
        if (!unsignedLong || header.length < 4 || header.length == UndefinedLength ||
            !m_reader.has(m_firstValue, 4))
            return Step::Stopped;
        if (dcmIgnoreFileMetaInformationGroupLength.get())
            return Step::Continue;
        const quint32 value = u32(m_reader.at(m_firstValue), m_levels[0].encoding.bigEndian);
        const quint32 total = value + quint32(header.size) + header.length;
        if (total == 0)
            return Step::Done;
        if (total == UndefinedLength)
            return Step::Continue;
        m_groupLengthKnown = true;
        m_groupLength = total;
        return Step::Continue;
    }

    // Steps of DCMTK's searches (see Level) a file may cost, at most: a
    // step takes DCMTK 12 to 30 ns, so 20 million steps are a few tenths of
    // a second, and each element read allows 512 more, about what reading an
    // element it warns about costs DCMTK itself (7 us for one of the empty
    // (0000,0000) elements trailing zero bytes make): a dataset of some
    // hundred elements followed by any length of zero padding passes, 7,000
    // elements in descending order (24 million steps) do not.
    static constexpr quint64 MaximumWork = 20000000;
    static constexpr quint64 WorkPerElement = 512;

    Reader& m_reader;
    const int m_limit;
    const quint64 m_elementLimit;
    quint64 m_work = 0;
    // A DICOMDIR's records, when followed.
    DirectoryRecords* m_records = nullptr;
    quint64 m_offsetBase = 0;
    bool m_firstSeen = false;
    bool m_recordSequenceSeen = false;
    quint64 m_elements = 0;
    Dictionary m_dictionary;
    Level m_levels[Capacity];
    int m_top = 0;
    int m_depth = 0;
    quint64 m_position = 0;
    bool m_measure = false;

    // While the meta header is read.
    MetaResult* m_meta = nullptr;
    quint64 m_metaStart = 0;
    bool m_first = false; // its first element is being read
    Header m_firstHeader;
    quint64 m_firstValue = 0;
    bool m_groupLengthKnown = false;
    quint32 m_groupLength = 0;
    bool m_syntaxSeen = false;
    bool m_classSeen = false;

    // The bound of an image's inflated dataset.
    bool m_pixelBound = false;
    quint64 m_margin = 0;
    quint64 m_cap = 0;
    PixelNeed m_pixels;
};

} // namespace detail
} // namespace ZeDicomNesting
