// The JPEG 2000 decoder alone, whole object and frame by frame. The input is
// a DICOM file with JPEG 2000 pixel data, or a bare code-stream (J2K or JP2)
// that is given a dataset matching its SIZ marker, so that fuzzing reaches
// past the decoder's own check of the header.
#include "ZeFuzzSupport.h"

#include "DJPEG2KCodecParameter.h"
#include "DJPEG2KDecoder.h"
#include "ZeDicom.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dctk.h"
#include "dcmtk/dcmdata/dcpixseq.h"
#include "dcmtk/dcmdata/dcpxitem.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// Frames decoded at most, and the largest output buffer tried.
const Uint32 kMaxFrames = 4;
const Uint32 kMaxFrameBytes = 64u << 20;

Uint32 read32(const uint8_t* p)
{
    return (Uint32(p[0]) << 24) | (Uint32(p[1]) << 16) | (Uint32(p[2]) << 8) | p[3];
}

// A dataset over a bare code-stream: the attributes its SIZ marker gives.
bool wrapStream(DcmDataset* data, const uint8_t* bytes, size_t size)
{
    const uint8_t* siz = nullptr;
    // SOC and SIZ markers (4 bytes), then SIZ up to the first component's
    // precision byte (39 bytes: length, capabilities, sizes, count, Ssiz).
    for (size_t i = 0; i + 4 + 39 <= size; ++i) {
        if (bytes[i] == 0xff && bytes[i + 1] == 0x4f && bytes[i + 2] == 0xff && bytes[i + 3] == 0x51) {
            siz = bytes + i + 4;
            break;
        }
    }
    if (!siz)
        return false;
    const Uint32 width = read32(siz + 6) - read32(siz + 14);
    const Uint32 height = read32(siz + 10) - read32(siz + 18);
    const unsigned components = (unsigned(siz[36]) << 8) | siz[37];
    const unsigned precision = (siz[38] & 0x7f) + 1u;
    const bool sign = (siz[38] & 0x80) != 0;
    const Uint16 samples = components >= 3 ? 3 : 1;
    data->putAndInsertUint16(DCM_Rows, Uint16(height > 0xffff ? 0xffff : height));
    data->putAndInsertUint16(DCM_Columns, Uint16(width > 0xffff ? 0xffff : width));
    data->putAndInsertUint16(DCM_SamplesPerPixel, samples);
    data->putAndInsertString(DCM_PhotometricInterpretation, samples == 3 ? "RGB" : "MONOCHROME2");
    if (samples == 3)
        data->putAndInsertUint16(DCM_PlanarConfiguration, 0);
    const Uint16 stored = Uint16(precision > 16 ? 16 : precision);
    data->putAndInsertUint16(DCM_BitsAllocated, stored > 8 ? 16 : 8);
    data->putAndInsertUint16(DCM_BitsStored, stored);
    data->putAndInsertUint16(DCM_HighBit, Uint16(stored - 1));
    data->putAndInsertUint16(DCM_PixelRepresentation, sign ? 1 : 0);

    auto* sequence = new DcmPixelSequence(DcmTag(DCM_PixelData, EVR_OB));
    sequence->insert(new DcmPixelItem(DcmTag(DCM_Item, EVR_OB)));
    auto* fragment = new DcmPixelItem(DcmTag(DCM_Item, EVR_OB));
    std::unique_ptr<Uint8[]> copy(new Uint8[size + 1]);
    std::memcpy(copy.get(), bytes, size);
    copy[size] = 0;
    fragment->putUint8Array(copy.get(), Uint32(size + (size & 1)));
    sequence->insert(fragment);
    auto* pixelData = new DcmPixelData(DCM_PixelData);
    pixelData->putOriginalRepresentation(EXS_JPEG2000LosslessOnly, nullptr, sequence);
    data->insert(pixelData);
    return true;
}

void decodeAll(DcmDataset* data)
{
    DcmElement* element = nullptr;
    if (data->findAndGetElement(DCM_PixelData, element).bad() || !element)
        return;
    auto* pixelData = static_cast<DcmPixelData*>(element);
    DcmPixelSequence* sequence = nullptr;
    E_TransferSyntax xfer = EXS_JPEG2000LosslessOnly;
    if (pixelData->getEncapsulatedRepresentation(xfer, nullptr, sequence).bad() || !sequence) {
        xfer = EXS_JPEG2000;
        if (pixelData->getEncapsulatedRepresentation(xfer, nullptr, sequence).bad() || !sequence)
            return;
    }
    DJPEG2KDecoder decoder;
    DJPEG2KCodecParameter parameters;

    // The program's memory budget refuses a frame this large before anything
    // decodes it, and OpenJPEG spends minutes filling gigabytes for a short
    // stream that announces one: such inputs stop here.
    Uint32 frameSize = 0;
    if (pixelData->getUncompressedFrameSize(data, frameSize).bad() || frameSize > kMaxFrameBytes)
        return;
    if (frameSize > 0) {
        frameSize += frameSize & 1;
        Sint32 frames = 1;
        data->findAndGetSint32(DCM_NumberOfFrames, frames);
        const Uint32 count = frames < 1 ? 1 : (Uint32(frames) < kMaxFrames ? Uint32(frames) : kMaxFrames);
        std::unique_ptr<Uint8[]> buffer(new (std::nothrow) Uint8[frameSize]);
        Uint32 startFragment = 0;
        for (Uint32 frame = 0; buffer && frame < count; ++frame) {
            OFString colourModel;
            if (decoder.decodeFrame(nullptr, sequence, &parameters, data, frame, startFragment, buffer.get(),
                                    frameSize, colourModel).bad())
                break;
        }
    }

    DcmStack stack;
    stack.push(data);
    stack.push(pixelData);
    DcmPolymorphOBOW out(DCM_PixelData);
    OFBool removeOldRep = OFFalse;
    decoder.decode(nullptr, sequence, out, &parameters, stack, removeOldRep);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const bool dicom = size > 132 && std::memcmp(data + 128, "DICM", 4) == 0;
    if (dicom) {
        // Read as the program reads its files, with the same refusals.
        ZeDicom file(fuzz::writeInput(QStringLiteral("input.dcm"), data, size));
        try {
            file.load();
        } catch (const QString&) {
            return 0;
        }
        decodeAll(file.dataset());
        return 0;
    }
    DcmDataset dataset;
    if (wrapStream(&dataset, data, size))
        decodeAll(&dataset);
    return 0;
}
