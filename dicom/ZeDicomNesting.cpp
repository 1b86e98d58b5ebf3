#include "ZeDicomNesting.h"

#include <QFile>

#include <algorithm>
#include <cstring>

#include "dcmtk/dcmdata/dcerror.h"
#include "dcmtk/dcmdata/dctag.h"

namespace ZeDicomNesting {

makeOFConditionConst(EC_NestedTooDeeply, OFM_dcmdata, 0x7E01, OF_error, "Sequences nested too deeply");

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

class Reader
{
public:
    Reader(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}

    bool has(quint64 position, quint64 count) const
    {
        return position <= m_size && count <= m_size - position;
    }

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

bool isItemTag(const Reader& reader, quint64 position, bool bigEndian)
{
    return reader.has(position, 4) && reader.u16(position, bigEndian) == 0xFFFE &&
           reader.u16(position + 2, bigEndian) == 0xE000;
}

// Skips the items of encapsulated data (fragments, never nested) up to and
// past the sequence delimiter. False when the data stops first.
bool skipFragments(const Reader& reader, quint64* position, bool bigEndian)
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
        if (element != 0xE000 || length == UndefinedLength || !reader.has(p, length))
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
    if (std::strcmp(syntax, "1.2.840.10008.1.2.1.99") == 0)
        return Syntax::Deflated;
    encoding->bigEndian = std::strcmp(syntax, "1.2.840.10008.1.2.2") == 0;
    return Syntax::Known; // explicit little endian and the compressed syntaxes
}

// Guesses the encoding of a dataset from its first element.
Encoding guessEncoding(const Reader& reader, quint64 position, Encoding fallback)
{
    if (!reader.has(position, 6))
        return fallback;
    Encoding guess;
    guess.explicitVr = isUpper(reader.at(position)[4]) && isUpper(reader.at(position)[5]);
    // Groups are small numbers: the byte order that gives the smaller group wins.
    guess.bigEndian = guess.explicitVr && reader.u16(position, true) < reader.u16(position, false);
    return guess;
}

} // namespace

bool withinDepth(const unsigned char* data, std::size_t size, int maxDepth)
{
    if (!data || maxDepth < 0)
        return true;
    const Reader reader(data, size);

    quint64 position = 0;
    if (reader.has(128, 4) && std::memcmp(reader.at(128), "DICM", 4) == 0)
        position = 132;

    // The meta header: explicit VR little endian, group 0002.
    Encoding encoding;
    bool metaSeen = false;
    char syntax[65] = {0};
    while (reader.has(position, 8) && reader.u16(position, false) == 0x0002) {
        const unsigned char* vr = reader.at(position + 4);
        quint64 length = 0;
        quint64 header = 8;
        if (hasLongLength(vr)) {
            if (!reader.has(position, 12))
                return true;
            length = reader.u32(position + 8, false);
            header = 12;
        } else {
            length = reader.u16(position + 6, false);
        }
        if (length == UndefinedLength || !reader.has(position + header, length))
            return true;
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
    if (known == Syntax::Deflated)
        return true;
    if (known == Syntax::Unknown)
        encoding = guessEncoding(reader, position, encoding);

    // Sequences and items alternate, so twice the depth plus the dataset
    // bounds the open levels.
    constexpr int Capacity = 2 * MaximumDepth + 2;
    const int limit = std::min(maxDepth, MaximumDepth);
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
            if (!reader.has(position, length))
                return true;
            position += length;
        }
    }
}

bool fileWithinDepth(const QString& path, int maxDepth)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const qint64 size = file.size();
    if (size <= 0)
        return true;
    if (const uchar* data = file.map(0, size)) {
        const bool within = withinDepth(data, std::size_t(size), maxDepth);
        file.unmap(const_cast<uchar*>(data));
        return within;
    }
    // Files that cannot be mapped (pipes, special file systems) are read whole.
    const QByteArray bytes = file.readAll();
    return withinDepth(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()),
                       maxDepth);
}

} // namespace ZeDicomNesting
