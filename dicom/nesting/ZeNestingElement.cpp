/*
 * Sorts an element header into the kind of content that follows it, so that the walker knows
 * whether to step over a value, open a level of items or end the read. The choice rests on the VR,
 * the tag, whether the length is undefined, and DCMTK's global parsing flags, which are read anew
 * at each call.
 */
#include "ZeNestingElement.h"

#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcobject.h"

namespace ZeDicomNesting {
namespace detail {

Kind kindOf(const Header& header)
{
    // Comes first because header.evr is not settled for such an element. The walker clears the
    // flag beforehand when the level has read no private creator.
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
        // With CP-246 support the items are implicit VR little endian whatever surrounds them;
        // without it they keep the enclosing encoding.
        return dcmEnableCP246Support.get() ? Kind::ImplicitSequence : Kind::Sequence;
    case EVR_OB:
    case EVR_OW:
        if (pixelData)
            return undefined ? Kind::Fragments : Kind::Value;
        // The base tag folds the repeating overlay groups into one, so (6002,3000) matches as
        // (6000,3000) does.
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
    // Upper-case letters alone do not suffice: a pair the table does not hold as standard is
    // refused.
    return letter(p[0]) && letter(p[1]) && vrs.standard(vrs.of(p));
}

} // namespace detail
} // namespace ZeDicomNesting
