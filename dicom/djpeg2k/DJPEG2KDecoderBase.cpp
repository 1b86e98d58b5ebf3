/*
 * Decodes JPEG 2000 pixel sequences for DCMTK through OpenJPEG, a whole dataset with decode or one
 * frame with decodeFrame. Both read the image layout from the dataset, join the fragments of a
 * frame, check the announced header against that layout and only then let OpenJPEG decode into the
 * output buffer. startFragment carries the position from one frame to the next, so decode has to
 * take the frames in order. A header that does not fit is remembered in the shared codec parameter
 * and refuses the object's other frames. Encoding is not supported.
 */
#include "DJPEG2KDecoderBase.h"

#include "DJPEG2KCodecParameter.h"
#include "dicom/ZeProcessors.h"

#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcerror.h"
#include "dcmtk/dcmdata/dcitem.h"
#include "dcmtk/dcmdata/dcpixel.h"
#include "dcmtk/dcmdata/dcpixseq.h"
#include "dcmtk/dcmdata/dcpxitem.h"
#include "dcmtk/dcmdata/dcstack.h"
#include "dcmtk/dcmdata/dcswap.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmdata/dcvrpobw.h"
#include "dcmtk/dcmdata/dcxfer.h"
#include "dcmtk/dcmjpls/djlsutil.h"
#include "dcmtk/oflog/oflog.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

makeOFConditionConst(EC_J2KImageDataMismatch, OFM_dcmjp2k, 11, OF_error,
                     "Image data mismatch between DICOM header and JPEG 2000 bitstream");

namespace {

OFLogger fmjpeg2kLogger = OFLog::getLogger("fmjpeg2k");

// Largest pixel buffer DCMTK can hold: element lengths are 32 bits and 0xFFFFFFFF is "undefined".
const Uint64 kMaxPixelBytes = 0xFFFFFFFEu;
// OpenJPEG pulls the code-stream through a buffer of this size, 1 MiB.
const OPJ_SIZE_T kStreamBufferSize = 0x100000;

const char* const kHardcopyColorImage = "1.2.840.10008.5.1.1.30";
const char* const kUltrasoundImage = "1.2.840.10008.5.1.4.1.1.6.1";
const char* const kUltrasoundMultiframeImage = "1.2.840.10008.5.1.4.1.1.3.1";

/// What both decode operations read from the dataset.
struct ImageLayout
{
    Uint16 samplesPerPixel = 0;
    Uint16 rows = 0;
    Uint16 columns = 0;
    Uint16 bitsStored = 0;
    Uint16 bitsAllocated = 0;
    // Size of one output sample, 1 or 2, which may differ from the depth of the code-stream's
    // components.
    Uint32 bytesPerSample = 0;
    // Bytes of one decoded frame, without the pad byte that decode may add after the last frame.
    Uint64 frameSize = 0;
    Sint32 frames = 1;
    bool numberOfFramesPresent = false;
};

// Later steps rely on what passes here: 1 or 3 samples, non-zero rows and columns, and 1 to 16
// stored bits. The frame count comes out as at least 1 even when the attribute is unusable.
OFCondition readLayout(DcmItem* dataset, DcmPixelSequence* pixSeq, ImageLayout& layout)
{
    if (dataset->findAndGetUint16(DCM_SamplesPerPixel, layout.samplesPerPixel).bad())
        return EC_TagNotFound;
    if (layout.samplesPerPixel != 1 && layout.samplesPerPixel != 3)
        return EC_InvalidTag;
    if (dataset->findAndGetUint16(DCM_Rows, layout.rows).bad())
        return EC_TagNotFound;
    if (layout.rows == 0)
        return EC_InvalidTag;
    if (dataset->findAndGetUint16(DCM_Columns, layout.columns).bad())
        return EC_TagNotFound;
    if (layout.columns == 0)
        return EC_InvalidTag;
    if (dataset->findAndGetUint16(DCM_BitsStored, layout.bitsStored).bad() ||
        dataset->findAndGetUint16(DCM_BitsAllocated, layout.bitsAllocated).bad())
        return EC_TagNotFound;
    if (layout.bitsStored < 1 || layout.bitsStored > 16)
        return EC_JLSUnsupportedBitDepth;

    // One byte is used only when both depths fit in it: 8 bits stored in 8 allocated take 1 byte,
    // 8 stored in 16 allocated take 2.
    layout.bytesPerSample = (layout.bitsStored < 9 && layout.bitsAllocated < 9) ? 1 : 2;
    // The product is formed in 64 bits, since 65535 x 65535 pixels with three 2-byte samples come
    // to 25,769,017,350 bytes, beyond 32 bits.
    layout.frameSize = Uint64(layout.bytesPerSample) * layout.samplesPerPixel * layout.columns * layout.rows;

    // NumberOfFrames may be absent, negative or no number at all; the items bound it.
    layout.numberOfFramesPresent = dataset->tagExists(DCM_NumberOfFrames);
    Sint32 frames = 0;
    if (dataset->findAndGetSint32(DCM_NumberOfFrames, frames).bad())
        frames = 0;
    // Item 0 is the offset table and a frame needs at least one fragment, so 11 items can hold no
    // more than 10 frames. An announced count of 20 is cut to 10, and a missing one becomes 1.
    const long items = long(pixSeq->card());
    if (frames >= items - 1)
        frames = Sint32(items - 1);
    layout.frames = frames < 1 ? 1 : frames;
    return EC_Normal;
}

// Looks for the SOC marker directly followed by SIZ, the start of a raw code-stream. A fragment
// that begins with a JP2 signature does not match.
bool startsWithCodestream(DcmPixelItem* item)
{
    if (item->getLength() < 4)
        return false;
    Uint8* data = nullptr;
    if (item->getUint8Array(data).bad() || data == nullptr)
        return false;
    return data[0] == 0xFF && data[1] == 0x4F && data[2] == 0xFF && data[3] == 0x51;
}

// Entries of the offset table are little-endian whatever the host's byte order, so they are put
// together byte by byte.
Uint32 readLittleEndian32(const Uint8* p)
{
    return Uint32(p[0]) | (Uint32(p[1]) << 8) | (Uint32(p[2]) << 16) | (Uint32(p[3]) << 24);
}

/// Number of fragments of one frame, starting at startItem (>= 1 and < card).
OFCondition computeNumberOfFragments(const ImageLayout& layout, Uint32 frameNo, Uint32 startItem,
                                     OFBool ignoreOffsetTable, DcmPixelSequence* pixSeq, Uint32& count)
{
    const unsigned long items = pixSeq->card();
    count = 0;
    // The last or only frame takes everything that is left: with 6 items and startItem 4 it gets
    // items 4 and 5. Returning here also means that frameNo + 1 is a valid table index further
    // down.
    if (layout.frames < 2 || frameNo == Uint32(layout.frames - 1)) {
        count = Uint32(items - startItem);
        return EC_Normal;
    }
    // One item per frame besides the offset table leaves exactly one fragment for each frame.
    if (items == static_cast<unsigned long>(layout.frames) + 1) {
        count = 1;
        return EC_Normal;
    }

    if (!ignoreOffsetTable) {
        DcmPixelItem* table = nullptr;
        // The table counts only when it has one 4-byte entry per frame; an empty or odd-sized one
        // leads to the marker search below.
        if (pixSeq->getItem(table, 0).good() && table != nullptr &&
            Uint64(table->getLength()) == 4 * Uint64(layout.frames)) {
            Uint8* offsets = nullptr;
            if (table->getUint8Array(offsets).good() && offsets != nullptr) {
                const Uint64 nextOffset = readLittleEndian32(offsets + 4 * (frameNo + 1));
                Uint64 sum = 0;
                for (unsigned long i = 1; i < items; ++i) {
                    DcmPixelItem* item = nullptr;
                    if (pixSeq->getItem(item, i).bad() || item == nullptr)
                        break;
                    // Offsets run from the start of item 1 and include the 8-byte header of each
                    // item. With fragments of 100 and 200 bytes the sums are 108 and 316, so a
                    // next offset of 316 ends the frame at item 2, which makes two fragments from
                    // startItem 1.
                    sum += Uint64(item->getLength()) + 8;
                    if (sum == nextOffset) {
                        // A boundary before startItem contradicts the caller's position, so the
                        // table is dropped in favour of the marker search.
                        if (i >= startItem) {
                            count = Uint32(i - startItem + 1);
                            return EC_Normal;
                        }
                        break;
                    }
                    // The offset falls inside an item rather than at its end, so no later item can
                    // match it.
                    if (sum > nextOffset)
                        break;
                }
            }
        }
    }

    // No usable table: the next frame begins with SOC followed by SIZ.
    for (unsigned long i = startItem + 1; i < items; ++i) {
        DcmPixelItem* item = nullptr;
        if (pixSeq->getItem(item, i).bad() || item == nullptr)
            break;
        // The fragment that starts the next frame is not counted: startItem 3 and a new
        // code-stream at item 5 give a count of 2.
        if (startsWithCodestream(item)) {
            count = Uint32(i - startItem);
            return EC_Normal;
        }
    }
    // Without a boundary the frame's extent is unknown. Failing here keeps the fragments of two
    // frames from being joined into one stream.
    return EC_JLSCannotComputeNumberOfFragments;
}

/// True when three-sample output goes colour by plane.
bool usesColorByPlane(DcmItem* dataset, J2K_PlanarConfiguration mode)
{
    if (mode == EJ2KPC_colorByPixel)
        return false;
    if (mode == EJ2KPC_colorByPlane)
        return true;
    if (mode == EJ2KPC_restore) {
        Uint16 planar = 0;
        if (dataset->findAndGetUint16(DCM_PlanarConfiguration, planar).good() && planar <= 1)
            return planar == 1;
    }
    OFString sopClass;
    OFString photometric;
    // The results need no check: a missing attribute matches none of the comparisons below, which
    // leads to colour by pixel.
    dataset->findAndGetOFString(DCM_SOPClassUID, sopClass);
    dataset->findAndGetOFString(DCM_PhotometricInterpretation, photometric);
    if (sopClass == kHardcopyColorImage)
        return true;
    return photometric == "YBR_FULL" &&
           (sopClass == kUltrasoundMultiframeImage || sopClass == kUltrasoundImage);
}

// The in-memory stream OpenJPEG reads from.
struct MemoryStream
{
    // The bytes are borrowed and must outlive the OpenJPEG stream. The callbacks keep position at
    // or below length, so that length - position cannot wrap around.
    const Uint8* data;
    OPJ_SIZE_T length;
    OPJ_SIZE_T position;
};

OPJ_SIZE_T streamRead(void* buffer, OPJ_SIZE_T count, void* userData)
{
    MemoryStream* s = static_cast<MemoryStream*>(userData);
    const OPJ_SIZE_T remaining = s->length - s->position;
    // OpenJPEG takes -1, not 0, as the end of the stream.
    if (remaining == 0)
        return OPJ_SIZE_T(-1);
    const OPJ_SIZE_T n = count < remaining ? count : remaining;
    std::memcpy(buffer, s->data + s->position, n);
    s->position += n;
    return n;
}

// The stream is opened for input only, so a write reports failure.
OPJ_SIZE_T streamWrite(void*, OPJ_SIZE_T, void*)
{
    return OPJ_SIZE_T(-1);
}

OPJ_OFF_T streamSkip(OPJ_OFF_T count, void* userData)
{
    MemoryStream* s = static_cast<MemoryStream*>(userData);
    if (count < 0)
        return -1;
    const OPJ_SIZE_T remaining = s->length - s->position;
    // A skip stops at the end of the data and reports the distance really moved: 150 bytes asked
    // for with 100 left moves 100. A later read then meets the end of the stream.
    const OPJ_SIZE_T n = Uint64(count) < Uint64(remaining) ? OPJ_SIZE_T(count) : remaining;
    s->position += n;
    return OPJ_OFF_T(n);
}

OPJ_BOOL streamSeek(OPJ_OFF_T position, void* userData)
{
    MemoryStream* s = static_cast<MemoryStream*>(userData);
    if (position < 0)
        return OPJ_FALSE;
    // A target past the end is clamped to the end and still succeeds; only a negative target
    // fails.
    s->position = Uint64(position) < Uint64(s->length) ? OPJ_SIZE_T(position) : s->length;
    return OPJ_TRUE;
}

// Installed for information, warnings and errors alike, so OpenJPEG's messages go nowhere and a
// failure shows only in the return values of its calls.
void discardMessage(const char*, void*) {}

// Accepts the complete 12-byte signature box or just the four bytes that form its content. The
// header check and the choice of codec both ask this function, so they agree on whether a stream
// is JP2 or raw.
bool isJp2(const Uint8* data, size_t length)
{
    static const Uint8 signatureBox[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50,
                                           0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
    static const Uint8 signature[4] = {0x0D, 0x0A, 0x87, 0x0A};
    return (length >= 12 && std::memcmp(data, signatureBox, 12) == 0) ||
           (length >= 4 && std::memcmp(data, signature, 4) == 0);
}

// Numbers in code-streams and JP2 boxes are big-endian, unlike those of the DICOM offset table:
// the bytes 01 00 give 256.
Uint32 readBigEndian16(const Uint8* p)
{
    return (Uint32(p[0]) << 8) | Uint32(p[1]);
}

Uint32 readBigEndian32(const Uint8* p)
{
    return (Uint32(p[0]) << 24) | (Uint32(p[1]) << 16) | (Uint32(p[2]) << 8) | Uint32(p[3]);
}

Uint64 readBigEndian64(const Uint8* p)
{
    return (Uint64(readBigEndian32(p)) << 32) | readBigEndian32(p + 4);
}

// Every tile of a code-stream has at least one tile-part: an SOT marker segment
// (12 bytes) and an SOD marker (2 bytes). A stream shorter than that per announced
// tile cannot be whole; OpenJPEG would still build the state of every tile first.
const Uint64 kMinBytesPerTile = 14;
// Tile indices (Isot) are 16 bits and 65535 is not a valid one.
const Uint64 kMaxTiles = 65535;

/// What the SIZ marker segment announces, read before OpenJPEG sees the stream.
struct CodestreamHeader
{
    Uint64 width = 0;
    Uint64 height = 0;
    Uint32 components = 0;
    Uint64 tiles = 0;
    bool palette = false; // a JP2 palette decides the output components
    struct Component
    {
        Uint32 precision;
        Uint32 dx;
        Uint32 dy;
    };
    std::vector<Component> comps;
};

/// Reads the SIZ segment of a raw code-stream (SOC then SIZ). False when it is not there
/// or not consistent.
bool readSiz(const Uint8* data, size_t length, CodestreamHeader& header)
{
    // These 42 bytes are needed before the component list, so the fixed fields below can be read
    // without further length checks.
    const size_t fixedPart = 2 + 2 + 38; // SOC, SIZ marker, Lsiz .. YTOsiz and Csiz
    if (length < fixedPart || data[0] != 0xFF || data[1] != 0x4F || data[2] != 0xFF || data[3] != 0x51)
        return false;
    const Uint8* siz = data + 2; // the SIZ marker
    const Uint32 lsiz = readBigEndian16(siz + 2);
    const Uint32 xsiz = readBigEndian32(siz + 6);
    const Uint32 ysiz = readBigEndian32(siz + 10);
    const Uint32 xosiz = readBigEndian32(siz + 14);
    const Uint32 yosiz = readBigEndian32(siz + 18);
    const Uint32 xtsiz = readBigEndian32(siz + 22);
    const Uint32 ytsiz = readBigEndian32(siz + 26);
    const Uint32 xtosiz = readBigEndian32(siz + 30);
    const Uint32 ytosiz = readBigEndian32(siz + 34);
    const Uint32 csiz = readBigEndian16(siz + 38);
    // Lsiz counts itself but not its marker, hence the 4 bytes added for SOC and SIZ. Three
    // components need an Lsiz of 38 + 9 = 47 and a stream of at least 51 bytes; this also bounds
    // the reads in the component loop.
    if (csiz < 1 || csiz > 16384 || lsiz != 38 + 3 * csiz || 4 + size_t(lsiz) > length)
        return false;
    // The image origin must lie inside the reference grid, and the first tile must start at or
    // before it and reach beyond it. That keeps the subtractions below from wrapping and the
    // divisors from being zero.
    if (xosiz >= xsiz || yosiz >= ysiz || xtsiz == 0 || ytsiz == 0 || xtosiz > xosiz || ytosiz > yosiz ||
        Uint64(xtsiz) + xtosiz <= xosiz || Uint64(ytsiz) + ytosiz <= yosiz)
        return false;
    header.width = xsiz - xosiz;
    header.height = ysiz - yosiz;
    header.components = csiz;
    // Tiles are counted from the tile origin and rounded up, as the last one may be partial: a
    // grid 1000 wide with tiles of 256 gives (1000 + 255) / 256 = 4.
    const Uint64 across = (Uint64(xsiz) - xtosiz + xtsiz - 1) / xtsiz;
    const Uint64 down = (Uint64(ysiz) - ytosiz + ytsiz - 1) / ytsiz;
    header.tiles = across * down;
    header.comps.clear();
    for (Uint32 c = 0; c < csiz; ++c) {
        const Uint8* p = siz + 40 + 3 * size_t(c);
        // The low seven bits hold the depth minus one and the top bit marks signed samples, so
        // 0x8B means 12 signed bits. The other two bytes are the horizontal and vertical sample
        // spacing.
        header.comps.push_back({Uint32(p[0] & 0x7F) + 1, p[1], p[2]});
    }
    return true;
}

/// Finds the code-stream of a JP2 file ('jp2c' box) and notes a palette ('pclr' in 'jp2h').
bool findJp2Codestream(const Uint8* data, size_t length, const Uint8*& stream, size_t& streamLength,
                       bool& palette)
{
    // Steps through a run of boxes and hands the type and content of each to visit, which returns
    // true to stop. The result is true only when visit stopped the walk; the end of the data and
    // an inconsistent box both give false. The same walk serves the top level and the inside of
    // 'jp2h'.
    auto walk = [](const Uint8* p, size_t n, auto&& visit) {
        size_t at = 0;
        while (n - at >= 8) {
            const Uint64 lbox = readBigEndian32(p + at);
            const Uint32 tbox = readBigEndian32(p + at + 4);
            size_t head = 8;
            Uint64 boxLength = lbox;
            // A length of 1 means that the real length follows as 64 bits, which makes the header
            // 16 bytes; a length of 0 means that the box runs to the end of the data.
            if (lbox == 1) {
                if (n - at < 16)
                    return false;
                boxLength = readBigEndian64(p + at + 8);
                head = 16;
            } else if (lbox == 0) {
                boxLength = n - at;
            }
            // A box shorter than its own header would make the content length wrap, and one longer
            // than the rest would send reads past the buffer. After this check at cannot pass n.
            if (boxLength < head || boxLength > n - at)
                return false;
            if (visit(tbox, p + at + head, size_t(boxLength) - head))
                return true;
            at += size_t(boxLength);
        }
        return false;
    };
    const Uint32 jp2h = 0x6A703268, jp2c = 0x6A703263, pclr = 0x70636C72;
    palette = false;
    return walk(data, length, [&](Uint32 type, const Uint8* content, size_t contentLength) {
        // The walk ends at the first 'jp2c', so a palette is noted only from a 'jp2h' box that
        // comes before it.
        if (type == jp2h)
            palette = walk(content, contentLength,
                           [&](Uint32 inner, const Uint8*, size_t) { return inner == pclr; });
        if (type != jp2c)
            return false;
        // Points into the caller's buffer; nothing is copied.
        stream = content;
        streamLength = contentLength;
        return true;
    });
}

/// The header of the code-stream, raw or in its JP2 box, checked against the dataset
/// before OpenJPEG reads anything.
OFCondition checkCodestreamHeader(const Uint8* data, size_t length, const ImageLayout& layout)
{
    CodestreamHeader header;
    const Uint8* stream = data;
    size_t streamLength = length;
    // From here on stream is the bare code-stream. For JP2 data without a usable 'jp2c' box there
    // is nothing to check, and the frame fails.
    if (isJp2(data, length) && !findJp2Codestream(data, length, stream, streamLength, header.palette))
        return EC_CorruptedData;
    if (!readSiz(stream, streamLength, header))
        return EC_CorruptedData;
    if (header.width != layout.columns || header.height != layout.rows)
        return EC_J2KImageDataMismatch;
    // The second limit compares the announced tiles with the bytes present: a stream of 1400 bytes
    // can hold at most 100 tiles, so announcing 101 fails before OpenJPEG sets up any of them.
    if (header.tiles > kMaxTiles || header.tiles > streamLength / kMinBytesPerTile)
        return EC_CorruptedData;
    if (header.palette)
        return EC_Normal; // the components come out of the palette: checked after decoding
    if (header.components != layout.samplesPerPixel)
        return EC_J2KImageDataMismatch;
    for (const CodestreamHeader::Component& comp : header.comps) {
        // Subsampled components would have fewer samples than the frame has pixels, and the copy
        // reads one per pixel. The precision has to fit the output sample: 12 bits pass for 2-byte
        // samples but not for 1-byte ones.
        if (comp.dx != 1 || comp.dy != 1 || comp.precision > 16 ||
            (layout.bytesPerSample == 1 && comp.precision > 8))
            return EC_J2KImageDataMismatch;
    }
    return EC_Normal;
}

// Each thread has its own flag, so marking one thread as a background decoder leaves the thread
// counts of the others alone.
thread_local bool backgroundDecodes = false;

// Owns the OpenJPEG handles of one decode, so that each early return of decodeCodestream frees
// whatever had been created by then. Null members are skipped.
struct OpjResources
{
    opj_stream_t* stream = nullptr;
    opj_codec_t* codec = nullptr;
    opj_image_t* image = nullptr;
    ~OpjResources()
    {
        if (codec)
            opj_destroy_codec(codec);
        if (stream)
            opj_stream_destroy(stream);
        if (image)
            opj_image_destroy(image);
    }
};

/// The code-stream must describe exactly the frame the dataset announces.
bool headerMatches(const opj_image_t* image, const ImageLayout& layout)
{
    if (image == nullptr || image->comps == nullptr)
        return false;
    // The corners are unsigned; taking the difference as signed 64-bit numbers keeps a reversed
    // pair negative, so it cannot match by wrapping around.
    if (Sint64(image->x1) - Sint64(image->x0) != layout.columns ||
        Sint64(image->y1) - Sint64(image->y0) != layout.rows || image->numcomps != layout.samplesPerPixel)
        return false;
    for (OPJ_UINT32 c = 0; c < image->numcomps; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        if (comp.dx != 1 || comp.dy != 1)
            return false;
        if (comp.prec < 1 || comp.prec > 16)
            return false;
        if (layout.bytesPerSample == 1 && comp.prec > 8)
            return false;
    }
    return true;
}

/// After opj_decode: a JP2 palette or channel definition can change the components the
/// header announced, so everything the copy relies on is checked again.
bool decodedMatches(const opj_image_t* image, const ImageLayout& layout)
{
    if (image->comps == nullptr || image->numcomps != layout.samplesPerPixel)
        return false;
    for (OPJ_UINT32 c = 0; c < image->numcomps; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        // The copy reads columns x rows values from each plane, so the real plane size and the
        // data pointer matter here, not only the announced extent.
        if (comp.w != layout.columns || comp.h != layout.rows || comp.data == nullptr)
            return false;
        if (comp.dx != 1 || comp.dy != 1 || comp.prec < 1 || comp.prec > 16 ||
            (layout.bytesPerSample == 1 && comp.prec > 8))
            return false;
    }
    return true;
}

// Keeps the low 8 or 16 bits, so a negative value is stored in two's complement: -5 becomes 0xFFFB
// in two bytes. Two-byte samples are written in the host's byte order, and memcpy makes no demand
// on the alignment of out.
inline void storeSample(Uint8* out, size_t index, Uint32 bytesPerSample, OPJ_INT32 value)
{
    if (bytesPerSample == 1) {
        out[index] = Uint8(value);
    } else {
        const Uint16 word = Uint16(value);
        std::memcpy(out + 2 * index, &word, 2);
    }
}

/// Decodes one code-stream into out (layout.frameSize bytes).
OFCondition decodeCodestream(const Uint8* data, size_t length, const ImageLayout& layout, bool byPlane,
                             Uint8* out)
{
    // Declared before res and therefore destroyed after it, so the stream never outlives the
    // memory its callbacks read.
    MemoryStream memory{data, length, 0};
    OpjResources res;
    res.stream = opj_stream_create(kStreamBufferSize, OPJ_TRUE);
    if (res.stream == nullptr)
        return EC_MemoryExhausted;
    opj_stream_set_read_function(res.stream, streamRead);
    opj_stream_set_write_function(res.stream, streamWrite);
    opj_stream_set_skip_function(res.stream, streamSkip);
    opj_stream_set_seek_function(res.stream, streamSeek);
    // No release function is given, because the bytes stay with the caller.
    opj_stream_set_user_data(res.stream, &memory, nullptr);
    // OpenJPEG works out the number of bytes left from this length, so it has to match the memory
    // handed over.
    opj_stream_set_user_data_length(res.stream, OPJ_UINT64(length));

    res.codec = opj_create_decompress(isJp2(data, length) ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    if (res.codec == nullptr)
        return EC_CorruptedData;
    opj_set_info_handler(res.codec, discardMessage, nullptr);
    opj_set_warning_handler(res.codec, discardMessage, nullptr);
    opj_set_error_handler(res.codec, discardMessage, nullptr);

    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(res.codec, &parameters))
        return EC_CorruptedData;
    // Strict is OpenJPEG's default; a truncated stream must fail, not decode half an image.
    opj_decoder_set_strict_mode(res.codec, OPJ_TRUE);
    // Code-blocks decode in parallel; the output is the same with any count.
    if (const int threads = DJPEG2KDecoderBase::decodeThreads())
        opj_codec_set_threads(res.codec, threads);
    if (!opj_read_header(res.stream, res.codec, &res.image))
        return EC_CorruptedData;
    // Checked before opj_decode allocates the component planes.
    if (!headerMatches(res.image, layout))
        return EC_J2KImageDataMismatch;
    // Both calls have to succeed. When either fails, the frame counts as corrupted and nothing has
    // been written to out.
    if (!opj_decode(res.codec, res.stream, res.image) || !opj_end_decompress(res.codec, res.stream))
        return EC_CorruptedData;
    if (!decodedMatches(res.image, layout))
        return EC_J2KImageDataMismatch;

    const size_t pixels = size_t(layout.columns) * layout.rows;
    const Uint32 bps = layout.bytesPerSample;
    if (layout.samplesPerPixel == 1) {
        const OPJ_INT32* src = res.image->comps[0].data;
        for (size_t i = 0; i < pixels; ++i)
            storeSample(out, i, bps, src[i]);
    } else if (byPlane) {
        // Plane c starts at sample c x pixels: for 4 x 2 pixels red fills samples 0 to 7, green 8
        // to 15 and blue 16 to 23.
        for (size_t c = 0; c < 3; ++c) {
            const OPJ_INT32* src = res.image->comps[c].data;
            for (size_t i = 0; i < pixels; ++i)
                storeSample(out, c * pixels + i, bps, src[i]);
        }
    } else {
        const OPJ_INT32* r = res.image->comps[0].data;
        const OPJ_INT32* g = res.image->comps[1].data;
        const OPJ_INT32* b = res.image->comps[2].data;
        // The three samples of a pixel lie together: the green value of pixel 2 goes to sample 3 x
        // 2 + 1 = 7.
        for (size_t i = 0; i < pixels; ++i) {
            storeSample(out, 3 * i, bps, r[i]);
            storeSample(out, 3 * i + 1, bps, g[i]);
            storeSample(out, 3 * i + 2, bps, b[i]);
        }
    }
    return EC_Normal;
}

/// Fingerprint of a fragment: its length and first bytes.
Uint64 fragmentFingerprint(DcmPixelSequence* pixSeq, unsigned long index)
{
    // An unreadable fragment gives 0. Otherwise the length and at most the first 1024 bytes are
    // mixed in one by one, which keeps the cost small for large fragments and makes the result
    // depend on the byte order. Equal values make the same fragment likely, not certain.
    DcmPixelItem* item = nullptr;
    Uint8* data = nullptr;
    if (pixSeq->getItem(item, index).bad() || item == nullptr || item->getUint8Array(data).bad())
        return 0;
    const Uint32 length = item->getLength();
    Uint64 hash = 14695981039346656037ull;
    auto mix = [&hash](Uint8 byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    for (int i = 0; i < 4; ++i)
        mix(Uint8(length >> (8 * i)));
    const Uint32 count = data == nullptr ? 0 : (length < 1024 ? length : 1024);
    for (Uint32 i = 0; i < count; ++i)
        mix(data[i]);
    return hash;
}

/// True, with the reason, when an earlier frame of this object failed the header check.
bool refusedBefore(DcmPixelSequence* pixSeq, const DJPEG2KCodecParameter* cp, OFCondition& reason)
{
    J2K_RefusedObject refused;
    if (!cp->findRefusal(pixSeq, refused))
        return false;
    // The index is checked first, since a different object at the same address may have fewer
    // items. Only a fragment that still gives the stored fingerprint lets the old reason stand.
    if (refused.item < pixSeq->card() && fragmentFingerprint(pixSeq, refused.item) == refused.fingerprint) {
        reason = refused.reason;
        return true;
    }
    cp->forgetRefusal(pixSeq); // another object now lives at that address
    return false;
}

/// The code-stream of one frame: its fragments joined.
struct FrameStream
{
    std::unique_ptr<Uint8[]> data;
    size_t length = 0;
    // Index in the pixel sequence, where fragments start at 1; prepareFrame uses it to fingerprint
    // a refused frame.
    Uint32 firstItem = 0;
};

/// Joins the fragments of frame frameNo, starting at startFragment, and advances
/// startFragment past them.
OFCondition joinFrame(DcmPixelSequence* pixSeq, const DJPEG2KCodecParameter* cp, const ImageLayout& layout,
                      Uint32 frameNo, Uint32& startFragment, FrameStream& frame)
{
    const unsigned long items = pixSeq->card();
    // Item 0 is the offset table and never part of a frame.
    if (startFragment < 1 || startFragment >= items)
        return EC_CorruptedData;

    Uint32 count = 0;
    OFCondition result =
        computeNumberOfFragments(layout, frameNo, startFragment, cp->ignoreOffsetTable(), pixSeq, count);
    if (result.bad())
        return result;
    // Added in 64 bits so that the sum cannot wrap. A start of 3 and a count of 2 just fit into 5
    // items, as the last fragment is item 4.
    if (count == 0 || Uint64(startFragment) + count > items)
        return EC_CorruptedData;

    // A first pass adds up the lengths, so the total is checked against the limit and the buffer
    // is allocated once, before any byte is copied. An empty fragment fails the frame.
    Uint64 total = 0;
    for (Uint32 i = 0; i < count; ++i) {
        DcmPixelItem* item = nullptr;
        if (pixSeq->getItem(item, startFragment + i).bad() || item == nullptr || item->getLength() == 0)
            return EC_CorruptedData;
        total += item->getLength();
    }
    if (total == 0 || total > kMaxPixelBytes)
        return EC_CorruptedData;

    // With nothrow a failed allocation comes back as a condition instead of an exception passing
    // through DCMTK.
    frame.data.reset(new (std::nothrow) Uint8[size_t(total)]);
    if (!frame.data)
        return EC_MemoryExhausted;
    size_t offset = 0;
    for (Uint32 i = 0; i < count; ++i) {
        DcmPixelItem* item = nullptr;
        Uint8* data = nullptr;
        if (pixSeq->getItem(item, startFragment + i).bad() || item == nullptr ||
            item->getUint8Array(data).bad() || data == nullptr)
            return EC_CorruptedData;
        const Uint32 length = item->getLength();
        std::memcpy(frame.data.get() + offset, data, length);
        offset += length;
    }
    frame.firstItem = startFragment;
    // The failures above leave startFragment at the beginning of this frame; from here on it names
    // the first fragment of the next one.
    startFragment += count;

    frame.length = size_t(total);
    // Only one zero at the very end of the joined frame is dropped: 1001 bytes padded to 1002
    // become 1001 again. Fragments inside the frame are joined at their full length.
    if (frame.data[frame.length - 1] == 0)
        --frame.length; // padding of an odd-length fragment
    if (frame.length == 0)
        return EC_CorruptedData;
    return EC_Normal;
}

/// Joins frame frameNo and checks its header. A frame whose header does not fit refuses
/// the whole object: its other frames give the same reason without being read.
OFCondition prepareFrame(DcmPixelSequence* pixSeq, const DJPEG2KCodecParameter* cp, const ImageLayout& layout,
                         Uint32 frameNo, Uint32& startFragment, FrameStream& frame)
{
    OFCondition result;
    // For an object already refused, nothing is joined and startFragment stays where it was.
    if (refusedBefore(pixSeq, cp, result))
        return result;
    // A failure to join is returned but not remembered, so it does not refuse the object's other
    // frames; only a failed header check does.
    result = joinFrame(pixSeq, cp, layout, frameNo, startFragment, frame);
    if (result.bad())
        return result;
    result = checkCodestreamHeader(frame.data.get(), frame.length, layout);
    if (result.bad()) {
        J2K_RefusedObject refused;
        refused.sequence = pixSeq;
        refused.item = frame.firstItem;
        // Must cover the same item that refused.item names, because refusedBefore computes the
        // fingerprint again from that index.
        refused.fingerprint = fragmentFingerprint(pixSeq, frame.firstItem);
        refused.reason = result;
        cp->rememberRefusal(refused);
    }
    return result;
}

/// Decodes frame frameNo from its fragments at startFragment into out and advances
/// startFragment past them. byPlane tells the layout written for three samples.
OFCondition decodeOneFrame(DcmPixelSequence* pixSeq, const DJPEG2KCodecParameter* cp, DcmItem* dataset,
                           const ImageLayout& layout, Uint32 frameNo, Uint32& startFragment, Uint8* out,
                           bool& byPlane)
{
    FrameStream frame;
    const OFCondition result = prepareFrame(pixSeq, cp, layout, frameNo, startFragment, frame);
    if (result.bad())
        return result;
    // Set before decoding, so that the caller can write the matching PlanarConfiguration
    // afterwards. It is false for single-sample images.
    byPlane = layout.samplesPerPixel == 3 && usesColorByPlane(dataset, cp->getPlanarConfiguration());
    return decodeCodestream(frame.data.get(), frame.length, layout, byPlane, out);
}

// The class name is compared before the cast, so a null pointer or the parameter of another codec
// gives null, which both decode operations answer with EC_IllegalCall.
const DJPEG2KCodecParameter* codecParameter(const DcmCodecParameter* cp)
{
    if (cp == nullptr || std::strcmp(cp->className(), "DJPEG2KCodecParameter") != 0)
        return nullptr;
    return static_cast<const DJPEG2KCodecParameter*>(cp);
}

} // namespace

DJPEG2KDecoderBase::DJPEG2KDecoderBase() = default;

DJPEG2KDecoderBase::~DJPEG2KDecoderBase() = default;

OFCondition DJPEG2KDecoderBase::decode(const DcmRepresentationParameter* /*fromRepParam*/,
                                       DcmPixelSequence* pixSeq, DcmPolymorphOBOW& uncompressedPixelData,
                                       const DcmCodecParameter* cp, const DcmStack& objStack,
                                       OFBool& /*removeOldRep*/) const
{
    const DJPEG2KCodecParameter* param = codecParameter(cp);
    if (pixSeq == nullptr || param == nullptr)
        return EC_IllegalCall;

    // The object below the top of the stack holds the pixel data. It has to be a dataset or an
    // item, because the layout is read from it and the results are written back to it.
    DcmObject* owner = objStack.card() >= 2 ? objStack.elem(1) : nullptr;
    if (owner == nullptr || (owner->ident() != EVR_dataset && owner->ident() != EVR_item))
        return EC_InvalidTag;
    DcmItem* dataset = static_cast<DcmItem*>(owner);

    ImageLayout layout;
    OFCondition result = readLayout(dataset, pixSeq, layout);
    if (result.bad())
        return result;

    // The value must have an even length: three frames of 5 x 5 single-byte samples take 75 bytes
    // and become 76. Only the total is padded, so odd-sized frames follow each other without a
    // gap.
    Uint64 totalSize = layout.frameSize * Uint64(layout.frames);
    if (totalSize & 1)
        ++totalSize;
    if (totalSize > kMaxPixelBytes)
        return EC_MemoryExhausted;

    // The output is as large as the attributes say: allocate it only once the first
    // code-stream confirms them.
    {
        // This block ends before the allocation, so the joined copy of frame 0 is freed first. Its
        // firstFragment is thrown away as well: the loop below starts again at fragment 1 and
        // joins frame 0 a second time.
        Uint32 firstFragment = 1;
        FrameStream first;
        result = prepareFrame(pixSeq, param, layout, 0, firstFragment, first);
        if (result.bad())
            return result;
    }

    Uint16* words = nullptr;
    // The size is given in 16-bit words, hence the half; the rounding above makes the division
    // exact.
    result = uncompressedPixelData.createUint16Array(Uint32(totalSize / 2), words);
    if (result.bad())
        return result;
    if (words == nullptr)
        return EC_MemoryExhausted;
    Uint8* bytes = reinterpret_cast<Uint8*>(words);
    bytes[totalSize - 1] = 0; // the pad byte of an odd total, overwritten otherwise

    Uint32 startFragment = 1;
    bool byPlane = false;
    // Each pass writes at its frame's own offset and moves startFragment on to the next frame. The
    // first failure ends the loop and the whole decode.
    for (Sint32 frame = 0; frame < layout.frames && result.good(); ++frame) {
        OFLOG_DEBUG(fmjpeg2kLogger, "JPEG-2000 decoder processes frame " << (frame + 1));
        result = decodeOneFrame(pixSeq, param, dataset, layout, Uint32(frame), startFragment,
                                bytes + Uint64(frame) * layout.frameSize, byPlane);
    }
    if (result.bad())
        return result;

    // DCMTK holds this value as 16-bit words in host order. Single-byte samples were laid out as a
    // plain byte sequence, so a big-endian host has to swap each pair; two-byte samples are
    // already in host order.
    if (layout.bytesPerSample == 1)
        swapIfNecessary(gLocalByteOrder, EBO_LittleEndian, words, Uint32(totalSize), sizeof(Uint16));

    // Writes back the count really decoded, so 20 announced frames with 10 fragments end up as 10.
    // An absent attribute stays absent for a single frame.
    if (layout.numberOfFramesPresent || layout.frames > 1) {
        const std::string text = std::to_string(layout.frames);
        result = dataset->putAndInsertString(DCM_NumberOfFrames, text.c_str());
    }
    if (result.good() && layout.samplesPerPixel == 3)
        result = dataset->putAndInsertUint16(DCM_PlanarConfiguration, byPlane ? 1 : 0);
    // A new UID is made only on request and only for a main dataset; pixel data nested in an item
    // leaves the UID alone.
    if (result.good() && owner->ident() == EVR_dataset && param->getUIDCreation() == EJ2KUC_always)
        result = DcmCodec::newInstance(dataset, "DCM", "121320", "Uncompressed predecessor");
    return result;
}

OFCondition DJPEG2KDecoderBase::decodeFrame(const DcmRepresentationParameter* /*fromParam*/,
                                            DcmPixelSequence* fromPixSeq, const DcmCodecParameter* cp,
                                            DcmItem* dataset, Uint32 frameNo, Uint32& startFragment,
                                            void* buffer, Uint32 bufSize,
                                            OFString& decompressedColorModel) const
{
    const DJPEG2KCodecParameter* param = codecParameter(cp);
    if (fromPixSeq == nullptr || param == nullptr || dataset == nullptr || buffer == nullptr)
        return EC_IllegalCall;

    ImageLayout layout;
    OFCondition result = readLayout(dataset, fromPixSeq, layout);
    if (result.bad())
        return result;
    // Frames count from 0, so the number of frames itself is already out of range.
    if (frameNo >= Uint32(layout.frames))
        return EC_IllegalCall;
    if (layout.frameSize > kMaxPixelBytes)
        return EC_MemoryExhausted;
    // The required size is that of one unpadded frame; a larger buffer is accepted and its
    // remaining bytes are not written by the sample copy.
    if (Uint64(bufSize) < layout.frameSize)
        return EC_JLSUncompressedBufferTooSmall;

    if (fromPixSeq->card() < 2)
        return EC_CorruptedData; // an offset table without any fragment
    // 0 means that the caller does not know the position, and DCMTK looks it up. After a
    // successful decode startFragment names the following frame's first fragment, so a caller
    // reading in order can pass it back and skip the search.
    if (startFragment == 0) {
        result = DcmCodec::determineStartFragment(frameNo, layout.frames, fromPixSeq, startFragment);
        if (result.bad())
            return result;
    }
    OFLOG_DEBUG(fmjpeg2kLogger, "Starting to decode frame " << frameNo << " with fragment " << startFragment);

    bool byPlane = false;
    result = decodeOneFrame(fromPixSeq, param, dataset, layout, frameNo, startFragment,
                            static_cast<Uint8*>(buffer), byPlane);
    if (result.bad())
        return result;

    if (layout.bytesPerSample == 1)
        swapIfNecessary(gLocalByteOrder, EBO_LittleEndian, buffer, Uint32(layout.frameSize), sizeof(Uint16));
    // DCMTK reads PlanarConfiguration after the frame is decoded; it must describe our output.
    if (layout.samplesPerPixel == 3) {
        result = dataset->putAndInsertUint16(DCM_PlanarConfiguration, byPlane ? 1 : 0);
        if (result.bad())
            return result;
    }
    // The copy converts no colours, so the dataset's own value is reported. Its absence does not
    // fail the frame, as the result is not looked at.
    dataset->findAndGetOFString(DCM_PhotometricInterpretation, decompressedColorModel);
    return EC_Normal;
}

// Both encode overloads refuse with an error and leave their arguments untouched; canChangeCoding
// offers no conversion towards JPEG 2000 either.
OFCondition DJPEG2KDecoderBase::encode(const Uint16* /*pixelData*/, const Uint32 /*length*/,
                                       const DcmRepresentationParameter* /*toRepParam*/,
                                       DcmPixelSequence*& /*pixSeq*/, const DcmCodecParameter* /*cp*/,
                                       DcmStack& /*objStack*/, OFBool& /*removeOldRep*/) const
{
    return EC_IllegalCall;
}

OFCondition DJPEG2KDecoderBase::encode(const E_TransferSyntax /*fromRepType*/,
                                       const DcmRepresentationParameter* /*fromRepParam*/,
                                       DcmPixelSequence* /*fromPixSeq*/,
                                       const DcmRepresentationParameter* /*toRepParam*/,
                                       DcmPixelSequence*& /*toPixSeq*/, const DcmCodecParameter* /*cp*/,
                                       DcmStack& /*objStack*/, OFBool& /*removeOldRep*/) const
{
    return EC_IllegalCall;
}

// Accepts only the four listed JPEG 2000 syntaxes as the source and only unencapsulated syntaxes
// as the target, so changing from one compressed form to another is declined.
OFBool DJPEG2KDecoderBase::canChangeCoding(const E_TransferSyntax oldRepType,
                                           const E_TransferSyntax newRepType) const
{
    switch (oldRepType) {
    case EXS_JPEG2000LosslessOnly:
    case EXS_JPEG2000:
    case EXS_JPEG2000MulticomponentLosslessOnly:
    case EXS_JPEG2000Multicomponent:
        return DcmXfer(newRepType).isNotEncapsulated();
    default:
        return OFFalse;
    }
}

// Reads the attribute without decoding anything. Unlike in decodeFrame, a failed lookup is
// returned to the caller.
OFCondition DJPEG2KDecoderBase::determineDecompressedColorModel(
    const DcmRepresentationParameter* /*fromParam*/, DcmPixelSequence* /*fromPixSeq*/,
    const DcmCodecParameter* /*cp*/, DcmItem* dataset, OFString& decompressedColorModel) const
{
    if (dataset == nullptr)
        return EC_IllegalParameter;
    return dataset->findAndGetOFString(DCM_PhotometricInterpretation, decompressedColorModel);
}

// Applies to the calling thread only and lasts until that thread sets it again.
void DJPEG2KDecoderBase::setBackgroundDecodes(bool background)
{
    backgroundDecodes = background;
}

int DJPEG2KDecoderBase::decodeThreads()
{
    // The processors this process may run on; threads of OpenJPEG's own
    // only where they are more than one.
    static const int processors = opj_has_thread_support() ? zeUsableProcessors() : 1;
    // A foreground decode leaves one processor free: with 8 processors it uses 7 threads and a
    // background decode 8. With 2 processors the foreground comes to 1, which is returned as 0 and
    // makes decodeCodestream leave OpenJPEG's thread setting alone.
    const int threads = backgroundDecodes ? processors : processors - 1;
    return threads > 1 ? threads : 0;
}
