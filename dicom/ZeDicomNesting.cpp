#include "ZeDicomNesting.h"

#include "ZeRegularFile.h"

#include <QFile>
#include <QList>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>
#include <zlib.h>

#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcerror.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcistrmz.h"
#include "dcmtk/dcmdata/dcobject.h"
#include "dcmtk/dcmdata/dctag.h"
#include "dcmtk/dcmdata/dcvr.h"
#include "dcmtk/dcmdata/dcvrui.h"
#include "dcmtk/dcmdata/dcxfer.h"

namespace ZeDicomNesting {

makeOFConditionConst(EC_NestedTooDeeply, OFM_dcmdata, 0x7E01, OF_error, "Sequences nested too deeply");
makeOFConditionConst(EC_NotRegularFile, OFM_dcmdata, 0x7E02, OF_error, "Not a regular file");
makeOFConditionConst(EC_InflatedTooLarge, OFM_dcmdata, 0x7E03, OF_error, "Deflated dataset too large");
makeOFConditionConst(EC_DamagedStructure, OFM_dcmdata, 0x7E04, OF_error, "Damaged element structure");
makeOFConditionConst(EC_FileShrank, OFM_dcmdata, 0x7E05, OF_error, "File shrank while being read");
makeOFConditionConst(EC_RecordsNestedTooDeeply, OFM_dcmdata, 0x7E07, OF_error, "Directory records nested too deeply");

InflateBound inflateBound(Use use)
{
    switch (use) {
    case Use::Directory:
        return {MaximumInflatedDirectorySize, MaximumInflatedDocumentElements};
    case Use::Document:
        return {MaximumInflatedDocumentSize, MaximumInflatedDocumentElements};
    case Use::Image:
        break;
    }
    return {MaximumInflatedSize, MaximumInflatedElements, true};
}

namespace {

// The work of the scan in progress on this thread.
thread_local ScanCounts t_counts;

constexpr quint32 UndefinedLength = 0xFFFFFFFFu;
constexpr quint64 Unbounded = ~quint64(0);

struct Encoding
{
    bool explicitVr = true;
    bool bigEndian = false;
};

constexpr Encoding ImplicitLittle{false, false};
constexpr Encoding ExplicitLittle{true, false};

quint16 u16(const unsigned char* p, bool bigEndian)
{
    return bigEndian ? quint16((p[0] << 8) | p[1]) : quint16(p[0] | (p[1] << 8));
}

quint32 u32(const unsigned char* p, bool bigEndian)
{
    return bigEndian ? (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]
                     : quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

// --- Where the bytes come from ------------------------------------------------

// The raw bytes of a file: a buffer in memory, or the file itself.
class Input
{
public:
    virtual ~Input() = default;
    // Copies `count` bytes at `position` (within size()); false on a read
    // error or when the file ended first, with the reason kept.
    virtual bool read(quint64 position, unsigned char* buffer, std::size_t count) = 0;
    virtual quint64 size() const = 0;

    int readError() const { return m_errno; }
    bool shrank() const { return m_shrank; }
    bool failed() const { return m_errno != 0 || m_shrank; }

protected:
    int m_errno = 0;
    bool m_shrank = false;
};

class BufferInput : public Input
{
public:
    BufferInput(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}

    bool read(quint64 position, unsigned char* buffer, std::size_t count) override
    {
        if (position > m_size || count > m_size - position)
            return false;
        std::memcpy(buffer, m_data + position, count);
        return true;
    }
    quint64 size() const override { return m_size; }

private:
    const unsigned char* m_data;
    quint64 m_size;
};

// A file read with pread, at the size it had when it was opened: a read that
// ends before that size is a file that shrank (a disc taken out, a network
// medium that changed).
class FileInput : public Input
{
public:
    explicit FileInput(const ZeRegularFile& file) : m_file(file), m_size(quint64(qMax<qint64>(0, file.size()))) {}

    bool read(quint64 position, unsigned char* buffer, std::size_t count) override
    {
        if (failed() || position > m_size || count > m_size - position)
            return false;
        const qint64 got = m_file.readAt(qint64(position), buffer, qint64(count));
        if (got < 0) {
            m_errno = errno ? errno : EIO;
            return false;
        }
        if (quint64(got) < count) {
            m_shrank = true;
            return false;
        }
        return true;
    }
    quint64 size() const override { return m_size; }

private:
    const ZeRegularFile& m_file;
    quint64 m_size;
};

// --- Readers the scan walks with ---------------------------------------------

// Plain data: a window over the input, read again where the scan needs bytes
// outside it. Reads forward and back.
class WindowReader
{
public:
    explicit WindowReader(Input& input) : m_input(input), m_size(input.size()) {}

    // True when the bytes [position, position + count) are there to be read
    // (count at most the window).
    bool has(quint64 position, quint64 count)
    {
        if (position >= m_base && count <= m_length && position - m_base <= m_length - count)
            return true;
        if (count > WindowSize || position > m_size || count > m_size - position)
            return false;
        // Reading on from the window reads ahead in growing pieces; a jump
        // (over a value) reads little, as the header after it is small: the
        // pass reads hardly more of the file than the headers it needs.
        const bool onward = m_length > 0 && position >= m_base && position <= m_base + m_length;
        m_readSize = onward ? std::min<quint64>(WindowSize, 2 * m_readSize) : SmallRead;
        const quint64 want = std::max<quint64>(count, m_readSize);
        const quint64 take = std::min<quint64>(want, m_size - position);
        m_base = position;
        m_length = 0;
        if (!m_input.read(position, m_window.get(), std::size_t(take)))
            return false;
        m_length = take;
        return true;
    }

    // True when the data reaches at least `position` (a value up to there
    // can be stepped over).
    bool reaches(quint64 position) const { return position <= m_size; }

    const unsigned char* at(quint64 position) const { return m_window.get() + (position - m_base); }
    quint64 size() const { return m_size; }
    bool canRewind() const { return true; }
    bool tooLarge() const { return false; }
    void measure() {}
    void setLimit(quint64) {}

    static constexpr quint64 WindowSize = 64 * 1024;

private:
    static constexpr quint64 SmallRead = 4 * 1024;

    Input& m_input;
    const quint64 m_size;
    std::unique_ptr<unsigned char[]> m_window{new unsigned char[WindowSize]};
    quint64 m_base = 0;
    quint64 m_length = 0;
    quint64 m_readSize = SmallRead;
};

// The inflated bytes of a deflated dataset, produced as the scan asks for
// them and kept in a small window: the scan moves forward only, and reads no
// more than one element header at a time. The inflated size is bounded.
class InflatingReader
{
public:
    InflatingReader(Input& input, quint64 start, quint64 limit) : m_input(input), m_next(start), m_limit(limit)
    {
        // As DCMTK reads it: raw deflate, unless it is told to expect the zlib header.
        m_ready = (dcmZlibExpectRFC1950Encoding.get() ? inflateInit(&m_stream)
                                                      : inflateInit2(&m_stream, -MAX_WBITS)) == Z_OK;
        m_ended = !m_ready;
    }

    ~InflatingReader()
    {
        t_counts.inflatedBytes += m_stream.total_out;
        if (m_ready)
            inflateEnd(&m_stream);
    }

    InflatingReader(const InflatingReader&) = delete;
    InflatingReader& operator=(const InflatingReader&) = delete;

    bool has(quint64 position, quint64 count)
    {
        if (position < m_base || count > WindowSize)
            return false; // behind the window: never asked for by a forward scan
        drop(position);
        return fill(position + count) && position + count <= m_base + m_length;
    }

    bool reaches(quint64 position)
    {
        // Steps over a value without keeping it.
        while (m_base + m_length < position) {
            m_base += m_length;
            m_length = 0;
            m_start = 0;
            if (!fill(m_base + 1))
                return false;
        }
        return true;
    }

    const unsigned char* at(quint64 position) const { return m_window.get() + m_start + (position - m_base); }
    quint64 size() const { return Unbounded; }
    bool canRewind() const { return false; }

    // True when the scan stopped because the inflated data grew past the bound.
    bool tooLarge() const { return m_tooLarge; }

    // A new bound on the inflated size, never below what is inflated already.
    void setLimit(quint64 limit) { m_limit = std::max(limit, m_base + m_length); }

    // Inflates the rest of the stream up to the bound, keeping nothing: how
    // large it is decides what a skip of DCMTK's could reach.
    void measure()
    {
        while (!m_ended)
            reaches(m_base + m_length + WindowSize);
    }

private:
    static constexpr quint64 WindowSize = 64 * 1024;
    // The window moves forward through a buffer twice its size, and back to
    // the buffer's start only when the buffer's end is near: each inflated
    // byte is moved once at most, however small the elements.
    static constexpr quint64 BufferSize = 2 * WindowSize;
    static constexpr std::size_t Chunk = 64 * 1024;

    // Forgets the bytes before `position`.
    void drop(quint64 position)
    {
        const quint64 skip = std::min<quint64>(position - m_base, m_length);
        m_start += skip;
        m_base += skip;
        m_length -= skip;
        if (m_length == 0)
            m_start = 0;
    }

    // Inflates until the window ends at or after `end`, or the stream ends.
    bool fill(quint64 end)
    {
        while (m_base + m_length < end) {
            if (m_ended)
                return false;
            if (m_length >= WindowSize)
                return false; // no header is that long
            if (BufferSize - (m_start + m_length) < WindowSize) {
                std::memmove(m_window.get(), m_window.get() + m_start, std::size_t(m_length));
                m_start = 0;
            }
            if (m_base + m_length >= m_limit) {
                m_tooLarge = true;
                m_ended = true;
                return false;
            }
            if (m_stream.avail_in == 0) {
                const quint64 left = m_input.size() - std::min(m_next, m_input.size());
                const std::size_t take = std::size_t(std::min<quint64>(left, Chunk));
                if (take == 0 && !m_padded) {
                    // As DCMTK's filter does at the end of its input: one zero
                    // byte more, which lets zlib see the end of a raw stream
                    // (and decode a cut stream a little further).
                    m_padded = true;
                    m_in[0] = 0;
                    m_stream.next_in = m_in.get();
                    m_stream.avail_in = 1;
                } else if (take == 0 || !m_input.read(m_next, m_in.get(), take)) {
                    m_ended = true;
                    return false;
                } else {
                    m_next += take;
                    m_stream.next_in = m_in.get();
                    m_stream.avail_in = uInt(take);
                }
            }
            // Never past the bound, so that a bomb costs no more than it.
            const quint64 room =
                std::min<quint64>(BufferSize - (m_start + m_length), m_limit - (m_base + m_length));
            m_stream.next_out = m_window.get() + m_start + m_length;
            m_stream.avail_out = uInt(room);
            const uInt inBefore = m_stream.avail_in;
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            const quint64 produced = room - m_stream.avail_out;
            m_length += produced;
            if (result == Z_BUF_ERROR && produced == 0 && m_stream.avail_in == inBefore && m_stream.avail_in > 0)
                m_ended = true; // no progress: never loop on it
            if (result == Z_STREAM_END || (result != Z_OK && result != Z_BUF_ERROR))
                m_ended = true; // the end, or damaged data: DCMTK says so
            else if (result == Z_BUF_ERROR && m_stream.avail_in == 0 && m_padded)
                m_ended = true;
        }
        return true;
    }

    Input& m_input;
    z_stream m_stream{};
    quint64 m_next;  // next input byte to inflate
    std::unique_ptr<unsigned char[]> m_in{new unsigned char[Chunk]};
    std::unique_ptr<unsigned char[]> m_window{new unsigned char[BufferSize]};
    quint64 m_start = 0;  // the window's first byte in the buffer
    quint64 m_base = 0;   // stream offset of the window's first byte
    quint64 m_length = 0; // bytes held in the window
    quint64 m_limit;
    bool m_ready = false;
    bool m_ended = false;
    bool m_padded = false;
    bool m_tooLarge = false;
};

// --- DCMTK's VR and dictionary, at the speed of a table ------------------------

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

    VrTable()
    {
        for (std::atomic<quint8>& slot : m_evr)
            slot.store(Unread, std::memory_order_relaxed);
        for (unsigned e = 0; e < Kinds; ++e) {
            const DcmVR vr{DcmEVR(e)};
            m_extended[e] = vr.usesExtendedLengthEncoding();
            m_standard[e] = vr.isStandard();
        }
    }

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

// --- One element as DCMTK reads it -------------------------------------------

// An element header as DcmItem::readTagAndLength reads it.
struct Header
{
    quint16 group = 0;
    quint16 element = 0;
    DcmEVR evr = EVR_UNKNOWN; // the VR DCMTK gives the element
    quint32 length = 0;
    unsigned size = 0; // bytes of tag, VR and length field
    // An implicit VR private element: its VR comes from the private
    // dictionary once DCMTK knows its creator, which this pass does not follow.
    bool privateVr = false;
};

template <class Reader>
bool readHeader(Reader& reader, Dictionary& dictionary, quint64 position, Encoding encoding, Header* header)
{
    if (!reader.has(position, encoding.explicitVr ? 6 : 4))
        return false;
    const unsigned char* p = reader.at(position);
    header->group = u16(p, encoding.bigEndian);
    header->element = u16(p + 2, encoding.bigEndian);
    DcmEVR evr = dictionary.evrOf(header->group, header->element);
    unsigned size = 4;
    bool shortLength = false;
    if (encoding.explicitVr && evr != EVR_na) {
        // The VR as DCMTK's own class reads it: an unknown upper-case pair is
        // a later VR with a 4-byte length, anything else a 2-byte one.
        const VrTable& vrs = VrTable::instance();
        evr = vrs.of(p + 4);
        if (!vrs.standard(evr) && header->group == 0x7FE0 && header->element == 0x0010 && p[4] == 'O' && p[5] == 'X')
            evr = EVR_OW;
        size = 6;
        if (evr == EVR_na) {
            size += 4;
        } else if (vrs.extendedLength(evr)) {
            size += 6;
        } else {
            size += 2;
            shortLength = true;
        }
    } else {
        size += 4;
    }
    if (!reader.has(position, size))
        return false;
    p = reader.at(position);
    header->length = shortLength ? u16(p + 6, encoding.bigEndian) : u32(p + size - 4, encoding.bigEndian);
    header->evr = evr;
    header->size = size;
    header->privateVr = !encoding.explicitVr && (header->group & 1) && header->element >= 0x1000;
    return true;
}

// What DcmItem::newDicomElement (with DcmItem::checkAndUpdateVR before it)
// makes of an element.
enum class Kind {
    Value,           // read or stepped over by its length
    Sequence,        // a sequence of items in the same encoding
    ImplicitSequence, // a sequence whose items are implicit VR little endian
    Fragments,       // encapsulated pixel data: items that never nest
    ItemEnd,         // the end of the item (or of the dataset's read)
    Stop,            // DCMTK's read ends here with an error
    PrivateVr,       // see Header::privateVr
};

Kind kindOf(const Header& header)
{
    if (header.privateVr)
        return Kind::PrivateVr;
    const DcmTagKey tag(header.group, header.element);
    const bool undefined = header.length == UndefinedLength;
    const bool pixelData = tag == DCM_PixelData;
    switch (header.evr) {
    case EVR_SQ:
        return Kind::Sequence;
    case EVR_na:
        return tag == DCM_ItemDelimitationItem ? Kind::ItemEnd : Kind::Stop;
    case EVR_UNKNOWN:
    case EVR_UNKNOWN2B:
    case EVR_UN:
        if (!undefined)
            return Kind::Value;
        return dcmEnableCP246Support.get() ? Kind::ImplicitSequence : Kind::Sequence;
    case EVR_OB:
    case EVR_OW:
        if (pixelData)
            return undefined ? Kind::Fragments : Kind::Value;
        if (tag.getBaseTag() == DCM_OverlayData)
            return Kind::Value;
        if (tag == DCM_VOILUTSequence && !undefined) {
            if (dcmConvertVOILUTSequenceOWtoSQ.get())
                return Kind::Sequence;
            return dcmIgnoreParsingErrors.get() ? Kind::Value : Kind::Stop;
        }
        if (!undefined)
            return Kind::Value;
        // Private pixel data (by the private dictionary) is read as fragments;
        // any other undefined-length OB or OW ends DCMTK's read.
        if (tag.isPrivate())
            return Kind::Fragments;
        if (dcmConvertUndefinedLengthOBOWtoSQ.get() || dcmIgnoreParsingErrors.get())
            return Kind::Sequence;
        return Kind::Stop;
    case EVR_ox:
    case EVR_px:
    case EVR_PixelData:
        if (header.evr != EVR_ox || pixelData)
            return undefined ? Kind::Fragments : Kind::Value;
        return Kind::Value;
    case EVR_item:
    case EVR_metainfo:
    case EVR_dataset:
    case EVR_fileFormat:
    case EVR_dicomDir:
    case EVR_dirRecord:
    case EVR_pixelSQ:
    case EVR_pixelItem:
        return Kind::Stop;
    default:
        // Everything else is a value, also with an undefined length, which
        // DCMTK steps over as 4 GiB.
        return Kind::Value;
    }
}

bool isStandardVr(const unsigned char* p)
{
    const auto letter = [](unsigned char c) { return c >= 'A' && c <= 'Z'; };
    const VrTable& vrs = VrTable::instance();
    return letter(p[0]) && letter(p[1]) && vrs.standard(vrs.of(p));
}

// The encoding DcmItem::checkTransferSyntax guesses from the six bytes at
// `position`.
template <class Reader> Encoding guessEncoding(Reader& reader, quint64 position)
{
    if (!reader.has(position, 6))
        return ExplicitLittle;
    const unsigned char* p = reader.at(position);
    const quint16 t1 = u16(p, false);
    const quint16 t2 = u16(p + 2, false);
    const auto swap = [](quint16 v) { return quint16((v << 8) | (v >> 8)); };
    Dictionary dictionary;
    const bool littleBad = !dictionary.knows(t1, t2);
    const bool bigBad = !dictionary.knows(swap(t1), swap(t2));
    Encoding guess;
    guess.explicitVr = isStandardVr(p + 4);
    if (littleBad && bigBad)
        guess.bigEndian = false;
    else if (littleBad)
        guess.bigEndian = true;
    else if (bigBad)
        guess.bigEndian = false;
    else
        guess.bigEndian = t1 > 0xff && swap(t1) <= 0xff;
    return guess;
}

// --- The walk ------------------------------------------------------------------

enum class Verdict { Within, TooDeep, Unclear, TooMany, RecordsTooDeep };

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

    bool add(quint64 offset)
    {
        if (m_records.size() >= MaximumRecords)
            return false;
        m_records.push_back(Record{quint32(offset), 0, 0});
        return true;
    }
    // The current (last added) record's next or lower offset.
    void setNext(quint32 offset) { m_records.back().next = offset; }
    void setLower(quint32 offset) { m_records.back().lower = offset; }
    void setFirst(quint32 offset) { m_first = offset; }

    // DcmDicomDir's walk from the first record of the root, followed.
    Verdict walk(int maxDepth) const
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
                searched += std::size_t(record) - firstLeft + 1;
                while (firstLeft < taken.size() && taken[firstLeft])
                    ++firstLeft;
                if (searched > MaximumSearch)
                    return Verdict::TooCostly;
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

private:
    struct Record
    {
        quint32 offset;
        quint32 next;
        quint32 lower;
    };

    // The record at the offset (0: none); records come in the order of their offsets.
    int find(quint32 offset) const
    {
        if (offset == 0)
            return -1;
        const auto at = std::lower_bound(m_records.begin(), m_records.end(), offset,
                                         [](const Record& r, quint32 o) { return r.offset < o; });
        return at != m_records.end() && at->offset == offset ? int(at - m_records.begin()) : -1;
    }

    std::vector<Record> m_records;
    quint32 m_first = 0;
};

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
    bool insertsBelow(quint32 tag)
    {
        for (int i = 0; i < outOfOrderCount; ++i)
            if (outOfOrder[i] == tag)
                return false;
        if (outOfOrderCount < Remembered)
            outOfOrder[outOfOrderCount++] = tag;
        return true;
    }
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
    quint64 bytes() const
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

enum class Stream { Plain, Deflated, Unsupported };

// One reading of the dataset that DCMTK may take.
struct Reading
{
    Encoding encoding;
    Stream stream = Stream::Plain;
};

Reading readingOf(const DcmXfer& syntax)
{
    Reading reading;
    reading.encoding.explicitVr = syntax.isExplicitVR();
    reading.encoding.bigEndian = syntax.getByteOrder() == EBO_BigEndian;
    switch (syntax.getStreamCompression()) {
    case ESC_none:
        break;
#ifdef WITH_ZLIB
    case ESC_zlib:
        reading.stream = Stream::Deflated;
        break;
#endif
    default:
        reading.stream = Stream::Unsupported;
        break;
    }
    return reading;
}

// The transfer syntax DcmFileFormat::lookForXfer takes from the value, as
// DCMTK's own UI class cleans it.
E_TransferSyntax syntaxOf(const QByteArray& value)
{
    DcmUniqueIdentifier element(DCM_TransferSyntaxUID);
    // The byte string's own put: the UI class would take "=name" for a UID's name.
    if (element.DcmByteString::putString(value.constData(), Uint32(value.size())).bad())
        return EXS_Unknown;
    char* text = nullptr;
    if (element.getString(text).bad() || !text)
        return EXS_Unknown;
    return DcmXfer(text).getXfer();
}

struct Outcome
{
    Verdict verdict = Verdict::Within;
    bool tooLarge = false;
};

Outcome scanReading(Input& input, quint64 start, Reading reading, int maxDepth, InflateBound bound, bool directory)
{
    Outcome outcome;
    if (reading.stream == Stream::Unsupported)
        return outcome; // DCMTK refuses the stream
    DirectoryRecords records;
    if (reading.stream == Stream::Deflated) {
        InflatingReader reader(input, start, bound.bytes);
        Walker<InflatingReader> walker(reader, maxDepth, bound.elements);
        if (bound.byPixels)
            walker.boundByPixels(MaximumInflatedMargin, bound.bytes);
        if (directory)
            walker.followRecords(&records, start);
        outcome.verdict = walker.dataset(0, reading.encoding);
        outcome.tooLarge = reader.tooLarge() || outcome.verdict == Verdict::TooMany;
        if (outcome.tooLarge)
            t_counts.overBudget = true;
        return outcome;
    }
    WindowReader reader(input);
    Walker<WindowReader> walker(reader, maxDepth);
    if (directory)
        walker.followRecords(&records, 0);
    outcome.verdict = walker.dataset(start, reading.encoding);
    return outcome;
}

// Whether the SOP class UID (as stored, with its padding) is that of a
// structured report or key object, a presentation state, or an
// encapsulated PDF or CDA document.
bool isDocumentClass(QByteArray uid)
{
    while (!uid.isEmpty() && (uid.endsWith('\0') || uid.endsWith(' ')))
        uid.chop(1);
    return uid.startsWith("1.2.840.10008.5.1.4.1.1.88.") || uid.startsWith("1.2.840.10008.5.1.4.1.1.11.") ||
           uid == "1.2.840.10008.5.1.4.1.1.104.1" || uid == "1.2.840.10008.5.1.4.1.1.104.2";
}

// DcmFileFormat::loadFile's reading of the input, followed.
Outcome scan(Input& input, int maxDepth, InflateBound bound, bool directory)
{
    WindowReader reader(input);
    quint64 position = 0;
    if (reader.has(128, 4) && std::memcmp(reader.at(128), "DICM", 4) == 0)
        position = 132;

    Outcome outcome;
    const MetaResult meta = Walker<WindowReader>(reader, maxDepth).meta(position);
    outcome.verdict = meta.verdict;
    if (meta.verdict != Verdict::Within || !meta.readsDataset)
        return outcome;

    if (bound.byPixels && meta.classFound && meta.classLength <= 64 && reader.has(meta.classStart, meta.classLength) &&
        isDocumentClass(QByteArray(reinterpret_cast<const char*>(reader.at(meta.classStart)), int(meta.classLength))))
        bound = inflateBound(Use::Document);

    QList<Reading> readings;
    if (meta.nested) {
        // DCMTK may find a TransferSyntaxUID inside a sequence: every reading.
        for (const Encoding encoding : {ExplicitLittle, ImplicitLittle, Encoding{true, true}, Encoding{false, true}})
            readings.append(Reading{encoding, Stream::Plain});
        readings.append(Reading{ExplicitLittle, Stream::Deflated});
    } else {
        E_TransferSyntax syntax = EXS_Unknown;
        if (meta.syntaxFound) {
            if (meta.syntaxLength > WindowReader::WindowSize)
                return Outcome{Verdict::Unclear, false};
            if (!reader.has(meta.syntaxStart, meta.syntaxLength))
                return outcome; // DCMTK cannot load it either
            const QByteArray value(reinterpret_cast<const char*>(reader.at(meta.syntaxStart)),
                                   int(meta.syntaxLength));
            syntax = syntaxOf(value);
        }
        if (syntax == EXS_Unknown)
            readings.append(Reading{guessEncoding(reader, meta.datasetStart), Stream::Plain});
        else
            readings.append(readingOf(DcmXfer(syntax)));
    }
    for (const Reading& reading : qAsConst(readings)) {
        const Outcome one = scanReading(input, meta.datasetStart, reading, maxDepth, bound, directory);
        if (one.verdict == Verdict::TooDeep || (one.verdict != Verdict::Within && outcome.verdict == Verdict::Within))
            outcome.verdict = one.verdict;
        outcome.tooLarge = outcome.tooLarge || one.tooLarge;
        if (input.failed())
            break;
    }
    return outcome;
}

OFCondition readFailureOf(const Input& input)
{
    if (input.readError() != 0)
        return makeOFCondition(OFM_dcmdata, ReadErrorCode, OF_error,
                               qt_error_string(input.readError()).toUtf8().constData());
    if (input.shrank())
        return EC_FileShrank;
    return EC_Normal;
}

OFCondition conditionOf(const Outcome& outcome)
{
    if (outcome.verdict == Verdict::TooDeep)
        return EC_NestedTooDeeply;
    if (outcome.verdict == Verdict::RecordsTooDeep)
        return EC_RecordsNestedTooDeeply;
    if (outcome.tooLarge)
        return EC_InflatedTooLarge;
    if (outcome.verdict == Verdict::Unclear)
        return EC_DamagedStructure;
    return EC_Normal;
}

} // namespace

OFCondition checkBytes(const unsigned char* data, std::size_t size, int maxDepth, unsigned long long maxInflated,
                       unsigned long long maxInflatedElements)
{
    if (!data || maxDepth < 0)
        return EC_Normal;
    t_counts = ScanCounts();
    BufferInput input(data, size);
    return conditionOf(scan(input, maxDepth, InflateBound{maxInflated, maxInflatedElements}, false));
}

ScanCounts lastScanCounts()
{
    return t_counts;
}

bool withinDepth(const unsigned char* data, std::size_t size, int maxDepth)
{
    return checkBytes(data, size, maxDepth) != EC_NestedTooDeeply;
}

OFCondition checkFile(const QString& path, Use use, int maxDepth)
{
    const ZeRegularFile file(path);
    if (file.status() == ZeRegularFile::NotRegular)
        return EC_NotRegularFile;
    // A file that cannot be opened passes: the reader names the reason.
    if (!file.isOpen() || maxDepth < 0)
        return EC_Normal;
    FileInput input(file);
    t_counts = ScanCounts();
    const Outcome outcome = scan(input, maxDepth, inflateBound(use), use == Use::Directory);
    // What was found before a read failed still counts.
    if (outcome.verdict == Verdict::TooDeep)
        return EC_NestedTooDeeply;
    if (input.failed())
        return readFailureOf(input);
    return conditionOf(outcome);
}

OFCondition checkReadable(const QString& path)
{
    const ZeRegularFile file(path);
    if (!file.isOpen())
        return EC_Normal;
    FileInput input(file);
    constexpr std::size_t Chunk = 1 << 20;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[Chunk]);
    for (quint64 position = 0; position < input.size();) {
        const std::size_t take = std::size_t(std::min<quint64>(Chunk, input.size() - position));
        if (!input.read(position, buffer.get(), take))
            break;
        position += take;
    }
    return readFailureOf(input);
}

OFCondition loadFile(DcmFileFormat& file, const QString& path, Use use)
{
    const OFCondition checked = checkFile(path, use);
    if (checked.bad())
        return checked;
    try {
        return file.loadFile(OFFilename(QFile::encodeName(path).constData()), EXS_Unknown, EGL_noChange, 4096,
                             ERM_autoDetect);
    } catch (const std::exception&) {
        // DCMTK throws on some damaged values; what it built so far is dropped.
        file.clear();
        return EC_CorruptedData;
    }
}

} // namespace ZeDicomNesting
