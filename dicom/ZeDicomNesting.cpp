#include "ZeDicomNesting.h"

#include "ZeRegularFile.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sys/mman.h>
#include <zlib.h>

#include "dcmtk/dcmdata/dcerror.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dctag.h"

namespace ZeDicomNesting {

makeOFConditionConst(EC_NestedTooDeeply, OFM_dcmdata, 0x7E01, OF_error, "Sequences nested too deeply");
makeOFConditionConst(EC_NotRegularFile, OFM_dcmdata, 0x7E02, OF_error, "Not a regular file");
makeOFConditionConst(EC_InflatedTooLarge, OFM_dcmdata, 0x7E03, OF_error, "Deflated dataset too large");

namespace {

constexpr quint32 UndefinedLength = 0xFFFFFFFFu;
constexpr quint64 Unbounded = ~quint64(0);

struct Encoding
{
    bool explicitVr = true;
    bool bigEndian = false;
};

// One open level: the dataset itself, a sequence or an item of a sequence.
struct Level
{
    quint64 end = Unbounded; // first byte after it; Unbounded for undefined length
    bool sequence = false;
    Encoding encoding;
};

// The bytes of a whole file in memory.
class BufferReader
{
public:
    BufferReader(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}

    // True when the bytes [position, position + count) are there to be read.
    bool has(quint64 position, quint64 count) const
    {
        return position <= m_size && count <= m_size - position;
    }

    // True when the data reaches at least `position` (a value up to there
    // can be stepped over).
    bool reaches(quint64 position) const { return position <= m_size; }

    quint16 u16(quint64 position, bool bigEndian) const
    {
        const unsigned char* p = m_data + position;
        return bigEndian ? quint16((p[0] << 8) | p[1]) : quint16(p[0] | (p[1] << 8));
    }

    quint32 u32(quint64 position, bool bigEndian) const
    {
        const unsigned char* p = m_data + position;
        return bigEndian
                   ? (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]
                   : quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
    }

    const unsigned char* at(quint64 position) const { return m_data + position; }
    quint64 size() const { return m_size; }

private:
    const unsigned char* m_data;
    quint64 m_size;
};

// The inflated bytes of a deflated dataset, produced as the scan asks for
// them and kept in a small window: the scan only moves forward, and reads
// no more than one element header at a time. The inflated size is bounded.
class InflatingReader
{
public:
    InflatingReader(const unsigned char* data, std::size_t size, quint64 limit) : m_limit(limit)
    {
        m_stream.next_in = const_cast<Bytef*>(data);
        m_stream.avail_in = 0;
        m_remaining = size;
        // As DCMTK reads it: raw deflate, without the zlib header.
        m_ready = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK;
        m_ended = !m_ready;
    }

    ~InflatingReader()
    {
        if (m_ready)
            inflateEnd(&m_stream);
    }

    InflatingReader(const InflatingReader&) = delete;
    InflatingReader& operator=(const InflatingReader&) = delete;

    bool has(quint64 position, quint64 count)
    {
        if (position < m_base)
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
            if (!fill(m_base + 1))
                return false;
        }
        return true;
    }

    quint16 u16(quint64 position, bool bigEndian) const
    {
        const unsigned char* p = at(position);
        return bigEndian ? quint16((p[0] << 8) | p[1]) : quint16(p[0] | (p[1] << 8));
    }

    quint32 u32(quint64 position, bool bigEndian) const
    {
        const unsigned char* p = at(position);
        return bigEndian
                   ? (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]
                   : quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
    }

    const unsigned char* at(quint64 position) const { return m_window + (position - m_base); }
    quint64 size() const { return Unbounded; }

    // True when the scan stopped because the inflated data grew past the bound.
    bool tooLarge() const { return m_tooLarge; }

private:
    static constexpr std::size_t WindowSize = 64 * 1024;
    static constexpr std::size_t Chunk = 64 * 1024;

    // Forgets the bytes before `position`.
    void drop(quint64 position)
    {
        const quint64 skip = std::min<quint64>(position - m_base, m_length);
        if (skip == 0)
            return;
        std::memmove(m_window, m_window + skip, std::size_t(m_length - skip));
        m_base += skip;
        m_length -= skip;
    }

    // Inflates until the window ends at or after `end`, or the stream ends.
    bool fill(quint64 end)
    {
        while (m_base + m_length < end) {
            if (m_ended)
                return false;
            if (m_length == WindowSize)
                return false; // no header is that long
            if (m_base + m_length >= m_limit) {
                m_tooLarge = true;
                m_ended = true;
                return false;
            }
            if (m_stream.avail_in == 0) {
                if (m_remaining == 0) {
                    m_ended = true;
                    return false;
                }
                const std::size_t take = std::min<std::size_t>(m_remaining, Chunk);
                m_stream.avail_in = uInt(take);
                m_remaining -= take;
            }
            m_stream.next_out = m_window + m_length;
            m_stream.avail_out = uInt(WindowSize - m_length);
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            m_length = WindowSize - m_stream.avail_out;
            if (result == Z_STREAM_END || (result != Z_OK && result != Z_BUF_ERROR))
                m_ended = true; // the end, or damaged data: DCMTK says so
            else if (result == Z_BUF_ERROR && m_stream.avail_in == 0 && m_remaining == 0)
                m_ended = true;
        }
        return true;
    }

    z_stream m_stream{};
    std::size_t m_remaining = 0;
    std::unique_ptr<unsigned char[]> m_buffer{new unsigned char[WindowSize]};
    unsigned char* m_window = m_buffer.get();
    quint64 m_base = 0;   // stream offset of m_window[0]
    quint64 m_length = 0; // bytes held in the window
    quint64 m_limit;
    bool m_ready = false;
    bool m_ended = false;
    bool m_tooLarge = false;
};

bool isUpper(unsigned char c)
{
    return c >= 'A' && c <= 'Z';
}

bool isVr(const unsigned char* p, const char* name)
{
    return p[0] == name[0] && p[1] == name[1];
}

// VRs whose explicit header has two reserved bytes and a 32-bit length. A VR
// that is not a known short one counts as long, as the standard asks of VRs
// added later.
bool hasLongLength(const unsigned char* vr)
{
    static const char* const shortVrs[] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FL", "FD", "IS", "LO",
                                           "LT", "PN", "SH", "SL", "SS", "ST", "TM", "UI", "UL", "US"};
    for (const char* name : shortVrs)
        if (isVr(vr, name))
            return false;
    return true;
}

// The dictionary's view of an implicit VR element: a sequence, not a
// sequence, or not known (private and unknown tags).
enum class DictionaryKind { Sequence, Other, Unknown };

DictionaryKind dictionaryKind(quint16 group, quint16 element)
{
    const DcmTag tag(group, element);
    const DcmEVR vr = tag.getEVR();
    if (vr == EVR_SQ)
        return DictionaryKind::Sequence;
    if (vr == EVR_UN || vr == EVR_UNKNOWN || vr == EVR_UNKNOWN2B)
        return DictionaryKind::Unknown;
    return DictionaryKind::Other;
}

template <class Reader> bool isItemTag(Reader& reader, quint64 position, bool bigEndian)
{
    return reader.has(position, 4) && reader.u16(position, bigEndian) == 0xFFFE &&
           reader.u16(position + 2, bigEndian) == 0xE000;
}

// Skips the items of encapsulated data (fragments, never nested) up to and
// past the sequence delimiter. False when the data stops first.
template <class Reader> bool skipFragments(Reader& reader, quint64* position, bool bigEndian)
{
    quint64 p = *position;
    while (reader.has(p, 8)) {
        const quint16 group = reader.u16(p, bigEndian);
        const quint16 element = reader.u16(p + 2, bigEndian);
        const quint32 length = reader.u32(p + 4, bigEndian);
        p += 8;
        if (group != 0xFFFE)
            return false;
        if (element == 0xE0DD) {
            *position = p;
            return true;
        }
        if (element != 0xE000 || length == UndefinedLength || !reader.reaches(p + length))
            return false;
        p += length;
    }
    return false;
}

enum class Syntax { Known, Unknown, Deflated };

// The encoding of the main dataset from the meta header's transfer syntax.
Syntax encodingOf(const char* syntax, Encoding* encoding)
{
    static const char Base[] = "1.2.840.10008.1.2";
    if (std::strcmp(syntax, Base) == 0) {
        encoding->explicitVr = false;
        return Syntax::Known;
    }
    if (std::strncmp(syntax, Base, sizeof(Base) - 1) != 0 || syntax[sizeof(Base) - 1] != '.')
        return Syntax::Unknown;
    // Deflated explicit little endian, and JPIP's referenced deflate.
    if (std::strcmp(syntax, "1.2.840.10008.1.2.1.99") == 0 ||
        std::strcmp(syntax, "1.2.840.10008.1.2.4.95") == 0)
        return Syntax::Deflated;
    encoding->bigEndian = std::strcmp(syntax, "1.2.840.10008.1.2.2") == 0;
    return Syntax::Known; // explicit little endian and the compressed syntaxes
}

// Guesses the encoding of a dataset from its first element.
template <class Reader> Encoding guessEncoding(Reader& reader, quint64 position, Encoding fallback)
{
    if (!reader.has(position, 6))
        return fallback;
    Encoding guess;
    guess.explicitVr = isUpper(reader.at(position)[4]) && isUpper(reader.at(position)[5]);
    // Groups are small numbers: the byte order that gives the smaller group wins.
    guess.bigEndian = guess.explicitVr && reader.u16(position, true) < reader.u16(position, false);
    return guess;
}

// One pass over a dataset from `position`: false when a sequence nests
// deeper than `maxDepth`.
template <class Reader> bool scanDataset(Reader& reader, quint64 position, Encoding encoding, int maxDepth)
{
    // Sequences and items alternate, so twice the depth plus the dataset
    // bounds the open levels.
    constexpr int Capacity = 2 * MaximumDepth + 2;
    const int limit = std::min(maxDepth, MaximumDepth);
    if (limit < 0)
        return true;
    Level levels[Capacity];
    int top = 0;
    levels[0].end = reader.size();
    levels[0].encoding = encoding;
    int depth = 0;

    for (;;) {
        const Level& current = levels[top];
        if (current.end != Unbounded && position >= current.end) {
            if (top == 0)
                return true;
            if (current.sequence)
                --depth;
            --top;
            continue;
        }
        const bool bigEndian = current.encoding.bigEndian;
        if (!reader.has(position, 8))
            return true; // truncated: DCMTK says so
        const quint16 group = reader.u16(position, bigEndian);
        const quint16 element = reader.u16(position + 2, bigEndian);

        if (group == 0xFFFE) {
            const quint32 length = reader.u32(position + 4, bigEndian);
            position += 8;
            if (element == 0xE000 && current.sequence) {
                Level& item = levels[++top];
                item.sequence = false;
                item.encoding = current.encoding;
                item.end = length == UndefinedLength ? Unbounded : position + length;
            } else if (element == 0xE00D && !current.sequence && top > 0 && current.end == Unbounded) {
                --top;
            } else if (element == 0xE0DD && current.sequence && current.end == Unbounded) {
                --top;
                --depth;
            }
            // Anything else out of place is stepped over: a lenient reader
            // may do the same and read on.
            continue;
        }
        // A sequence should hold items only; an element in its place is read
        // as if it were inside one.

        quint64 length = 0;
        bool sequence = false;
        bool encapsulated = false;
        Encoding inner = current.encoding;
        if (current.encoding.explicitVr) {
            const unsigned char* vr = reader.at(position + 4);
            if (hasLongLength(vr)) {
                if (!reader.has(position, 12))
                    return true;
                length = reader.u32(position + 8, bigEndian);
                position += 12;
            } else {
                length = reader.u16(position + 6, bigEndian);
                position += 8;
            }
            if (isVr(vr, "SQ")) {
                sequence = true;
            } else if (length == UndefinedLength && isVr(vr, "UN")) {
                // Undefined-length UN is an implicit little endian sequence.
                sequence = true;
                inner = Encoding{false, false};
            } else if (length == UndefinedLength) {
                encapsulated = true;
            }
        } else {
            length = reader.u32(position + 4, bigEndian);
            position += 8;
            if (group == 0x7FE0 && element == 0x0010 && length == UndefinedLength) {
                encapsulated = true;
            } else if (length == UndefinedLength) {
                sequence = true;
            } else {
                const DictionaryKind kind = dictionaryKind(group, element);
                sequence =
                    kind == DictionaryKind::Sequence ||
                    (kind == DictionaryKind::Unknown && length > 0 && isItemTag(reader, position, bigEndian));
            }
        }

        if (encapsulated) {
            if (!skipFragments(reader, &position, bigEndian))
                return true;
        } else if (sequence) {
            if (depth >= limit)
                return false;
            ++depth;
            Level& next = levels[++top];
            next.sequence = true;
            next.encoding = inner;
            next.end = length == UndefinedLength ? Unbounded : position + length;
        } else {
            if (!reader.reaches(position + length))
                return true;
            position += length;
        }
    }
}

} // namespace

OFCondition checkBytes(const unsigned char* data, std::size_t size, int maxDepth)
{
    if (!data || maxDepth < 0)
        return EC_Normal;
    const BufferReader reader(data, size);

    quint64 position = 0;
    if (reader.has(128, 4) && std::memcmp(reader.at(128), "DICM", 4) == 0)
        position = 132;

    // The meta header: explicit VR little endian, group 0002.
    Encoding encoding;
    bool metaSeen = false;
    char syntax[65] = {0};
    quint64 metaEnd = Unbounded; // from the group length, when there is one
    while (position < metaEnd && reader.has(position, 8) && reader.u16(position, false) == 0x0002) {
        const unsigned char* vr = reader.at(position + 4);
        quint64 length = 0;
        quint64 header = 8;
        if (hasLongLength(vr)) {
            if (!reader.has(position, 12))
                return EC_Normal;
            length = reader.u32(position + 8, false);
            header = 12;
        } else {
            length = reader.u16(position + 6, false);
        }
        if (length == UndefinedLength || !reader.has(position + header, length))
            return EC_Normal;
        if (reader.u16(position + 2, false) == 0x0000 && length == 4 && metaEnd == Unbounded)
            metaEnd = position + header + length + reader.u32(position + header, false);
        if (reader.u16(position + 2, false) == 0x0010) {
            std::size_t count = std::min<std::size_t>(std::size_t(length), sizeof(syntax) - 1);
            std::memcpy(syntax, reader.at(position + header), count);
            while (count > 0 && (syntax[count - 1] == ' ' || syntax[count - 1] == '\0'))
                --count;
            syntax[count] = '\0';
        }
        metaSeen = true;
        position += header + length;
    }
    // As DCMTK does: the meta header's syntax when it names one, else a
    // guess from the dataset's first element.
    const Syntax known = metaSeen ? encodingOf(syntax, &encoding) : Syntax::Unknown;
    if (known == Syntax::Deflated) {
        // The dataset after the meta header is deflated: scan it as it inflates.
        InflatingReader inflated(data + position, std::size_t(size - position), MaximumInflatedSize);
        if (!scanDataset(inflated, 0, encoding, maxDepth))
            return EC_NestedTooDeeply;
        return inflated.tooLarge() ? OFCondition(EC_InflatedTooLarge) : OFCondition(EC_Normal);
    }
    if (known == Syntax::Unknown)
        encoding = guessEncoding(reader, position, encoding);
    return scanDataset(reader, position, encoding, maxDepth) ? OFCondition(EC_Normal)
                                                             : OFCondition(EC_NestedTooDeeply);
}

bool withinDepth(const unsigned char* data, std::size_t size, int maxDepth)
{
    return checkBytes(data, size, maxDepth) != EC_NestedTooDeeply;
}

OFCondition checkFile(const QString& path, int maxDepth)
{
    const ZeRegularFile file(path);
    if (file.status() == ZeRegularFile::NotRegular)
        return EC_NotRegularFile;
    // A file that cannot be opened passes: the reader names the reason.
    if (!file.isOpen() || file.size() <= 0)
        return EC_Normal;
    const std::size_t size = std::size_t(file.size());
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.descriptor(), 0);
    if (mapped == MAP_FAILED)
        return EC_Normal;
    const OFCondition result = checkBytes(static_cast<const unsigned char*>(mapped), size, maxDepth);
    ::munmap(mapped, size);
    return result;
}

OFCondition loadFile(DcmFileFormat& file, const QString& path, E_FileReadMode mode)
{
    const OFCondition checked = checkFile(path);
    if (checked.bad())
        return checked;
    try {
        return file.loadFile(OFFilename(QFile::encodeName(path).constData()), EXS_Unknown, EGL_noChange, 4096,
                             mode);
    } catch (const std::exception&) {
        // DCMTK throws on some damaged values; what it built so far is dropped.
        file.clear();
        return EC_CorruptedData;
    }
}

} // namespace ZeDicomNesting
