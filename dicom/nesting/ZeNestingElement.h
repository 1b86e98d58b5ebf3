#pragma once

// One element header as DCMTK reads it, and what DCMTK makes of it.

#include "ZeNestingDictionary.h"
#include "ZeNestingTypes.h"

namespace ZeDicomNesting {
namespace detail {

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

Kind kindOf(const Header& header);

bool isStandardVr(const unsigned char* p);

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

} // namespace detail
} // namespace ZeDicomNesting
