#pragma once

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dccodec.h"

/// A code-stream whose size, components or precision do not fit the attributes.
extern const OFConditionConst EC_J2KImageDataMismatch;

/// DCMTK codec that decompresses JPEG 2000 pixel data (1.2.840.10008.1.2.4.90 to .93)
/// with OpenJPEG. It decodes whole datasets and single frames; it never compresses.
/// Decoding keeps no state between calls.
class DJPEG2KDecoderBase : public DcmCodec
{
public:
    DJPEG2KDecoderBase();
    ~DJPEG2KDecoderBase() override;

    OFCondition decode(const DcmRepresentationParameter* fromRepParam, DcmPixelSequence* pixSeq,
                       DcmPolymorphOBOW& uncompressedPixelData, const DcmCodecParameter* cp,
                       const DcmStack& objStack, OFBool& removeOldRep) const override;

    OFCondition decodeFrame(const DcmRepresentationParameter* fromParam, DcmPixelSequence* fromPixSeq,
                            const DcmCodecParameter* cp, DcmItem* dataset, Uint32 frameNo,
                            Uint32& startFragment, void* buffer, Uint32 bufSize,
                            OFString& decompressedColorModel) const override;

    OFCondition encode(const Uint16* pixelData, const Uint32 length,
                       const DcmRepresentationParameter* toRepParam, DcmPixelSequence*& pixSeq,
                       const DcmCodecParameter* cp, DcmStack& objStack, OFBool& removeOldRep) const override;

    OFCondition encode(const E_TransferSyntax fromRepType, const DcmRepresentationParameter* fromRepParam,
                       DcmPixelSequence* fromPixSeq, const DcmRepresentationParameter* toRepParam,
                       DcmPixelSequence*& toPixSeq, const DcmCodecParameter* cp, DcmStack& objStack,
                       OFBool& removeOldRep) const override;

    OFBool canChangeCoding(const E_TransferSyntax oldRepType,
                           const E_TransferSyntax newRepType) const override;

    /// Whether the decodes the calling thread makes from now on are
    /// background work that nobody waits for while other threads need a
    /// processor for the screen (false, the default): those decode on
    /// OpenJPEG threads, one per processor the process may use less one for
    /// the GUI thread; background decodes use every such processor.
    static void setBackgroundDecodes(bool background);
    /// The OpenJPEG threads a decode on the calling thread uses (0: none, it
    /// decodes on the calling thread alone).
    static int decodeThreads();

    OFCondition determineDecompressedColorModel(const DcmRepresentationParameter* fromParam,
                                                DcmPixelSequence* fromPixSeq, const DcmCodecParameter* cp,
                                                DcmItem* dataset,
                                                OFString& decompressedColorModel) const override;
};
