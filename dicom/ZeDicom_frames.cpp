// Frame access: the DCMTK image of one frame, transfer-syntax dispatch,
// overlays, the first window, the pixel aspect, and the encapsulated stream
// of video objects.
#include "ZeDicom.h"
#include "ZeDicomNesting.h"
#include "ZeRegularFile.h"
#include "ZeSopClassUids.h"

#include "ZeDicomLocker.h"
#include "ZeDicomTexts.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dccodec.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcpixel.h"
#include "dcmtk/dcmdata/dcpixseq.h"
#include "dcmtk/dcmdata/dcpxitem.h"
#include "dcmtk/dcmdata/dcstack.h"
#include "dcmtk/dcmfg/fgframevoilut.h"
#include "dcmtk/dcmfg/fginterface.h"
#include "dcmtk/dcmfg/fgpixeltransform.h"
#include "dcmtk/dcmfg/fgpixmsr.h"
#include "dcmtk/dcmimage/diregist.h" // colour images
#include "dcmtk/dcmimgle/dcmimage.h"

#include <QCoreApplication>

#include <climits>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

// Aspect corrections beyond these bounds are skipped: the uncorrected image
// is kept rather than allocating rows (or columns) times an absurd ratio.
const double kMaxAspectRatio = 16.0;
const double kMaxCorrectedSide = 16384.0;

struct SyntaxEntry
{
    const char* uid;
    int code;
};

const SyntaxEntry kSyntaxes[] = {
    {"1.2.840.10008.1.2", 1},        {"1.2.840.10008.1.2.1", 2},     {"1.2.840.10008.1.2.2", 3},
    {"1.2.840.10008.1.2.4.50", 4},   {"1.2.840.10008.1.2.4.51", 5},  {"1.2.840.10008.1.2.4.52", 19},
    {"1.2.840.10008.1.2.4.57", 6},   {"1.2.840.10008.1.2.4.70", 7},  {"1.2.840.10008.1.2.5", 8},
    {"1.2.840.10008.1.2.4.80", 9},   {"1.2.840.10008.1.2.4.81", 10}, {"1.2.840.10008.1.2.4.90", 11},
    {"1.2.840.10008.1.2.4.91", 12},  {"1.2.840.10008.1.2.4.92", 13}, {"1.2.840.10008.1.2.4.93", 14},
    {"1.2.840.10008.1.2.4.100", 15}, {"1.2.840.10008.1.2.1.99", 16}, {"1.2.840.10008.1.2.4.94", 17},
    {"1.2.840.10008.1.2.4.95", 18},
};

// The name of a compression in the refusal text, by code.
QString compressionName(int code)
{
    switch (code) {
    case 4:
        return QStringLiteral("JPEG Baseline");
    case 5:
        return QStringLiteral("JPEG Extended");
    case 7:
        return QStringLiteral("JPEG lossless, non-hierarchical, firstorder prediction");
    case 8:
        return QStringLiteral("RLE Compression");
    case 9:
        return QStringLiteral("JPEG-LS lossless");
    case 10:
        return QStringLiteral("JPEG-LS near-lossless");
    case 11:
        return QStringLiteral("JPEG 2000 Part 1 (ISO/IEC 15444-1) Lossless Reversible");
    case 12:
        return QStringLiteral("JPEG 2000 Part 1 (ISO/IEC 15444-1) Lossless Irreversible");
    case 13:
        return QStringLiteral("JPEG 2000 Part 2 (ISO/IEC 15444-2) Lossless Reversible");
    case 14:
        return QStringLiteral("JPEG 2000 Part 2 (ISO/IEC 15444-2) Lossless Irreversible");
    case 15:
        return QStringLiteral("MPEG2 Image Compression");
    case 17:
        return QStringLiteral("JPIP REFERENCED Transfer Syntax");
    case 18:
        return QStringLiteral("JPIP Referenced DeflateTransfer Syntax");
    case 19:
        return QStringLiteral("JPEG Extended, processes 3 and 5");
    default:
        return QStringLiteral("unknown transfer syntax");
    }
}

QString refusal(int code)
{
    return QStringLiteral("%1: %2").arg(QStringLiteral("File Compression not supported"),
                                        compressionName(code));
}

bool readTopFloat(DcmItem* item, const DcmTagKey& key, double* value)
{
    Float64 v = 0.0;
    if (item->findAndGetFloat64(key, v, 0, OFFalse).bad())
        return false;
    *value = v;
    return true;
}

bool findFloatAnywhere(DcmItem* item, const DcmTagKey& key, double* value)
{
    Float64 v = 0.0;
    if (item->findAndGetFloat64(key, v, 0, OFTrue).bad())
        return false;
    *value = v;
    return true;
}

// The windows DCMTK takes: a width of at least 1, finite values.
bool acceptedWindow(double center, double width)
{
    return std::isfinite(center) && std::isfinite(width) && width >= 1.0;
}

bool isUncompressedCode(int code)
{
    return code == 1 || code == 2 || code == 3 || code == 16;
}

// Gives back what the dataset holds of its pixels beyond what the file can
// give again: the decoded representation that decompression left in the
// PixelData element, and the loaded values of the native element or of the
// compressed fragments. The next image reads (and decodes) them again.
void releasePixelData(DcmElement* element)
{
    if (!element)
        return;
    auto* pixelData = dynamic_cast<DcmPixelData*>(element);
    if (!pixelData) {
        element->compact();
        return;
    }
    pixelData->removeAllButOriginalRepresentations();
    E_TransferSyntax original = EXS_Unknown;
    const DcmRepresentationParameter* parameter = nullptr;
    pixelData->getOriginalRepresentationKey(original, parameter);
    DcmPixelSequence* sequence = nullptr;
    if (DcmXfer(original).isEncapsulated() &&
        pixelData->getEncapsulatedRepresentation(original, parameter, sequence).good() && sequence) {
        const unsigned long count = sequence->card();
        for (unsigned long i = 0; i < count; ++i) {
            DcmPixelItem* item = nullptr;
            if (sequence->getItem(item, i).good() && item)
                item->compact();
        }
    }
    pixelData->compact();
}

// An overlay plane whose bits may live in the pixel data: some overlay group
// has OverlayRows and no OverlayData exists anywhere in the dataset.
bool mayHaveOverlaysInPixelData(DcmDataset* data)
{
    if (data->tagExists(DcmTag(0x6000, 0x3000), OFTrue))
        return false;
    for (Uint16 group = 0x6000; group <= 0x601e; group += 2) {
        if (data->tagExists(DcmTag(group, 0x0010)))
            return true;
    }
    return false;
}

// --- Compressed frames checked before DCMTK's decoders see them -------------------
// DCMTK's frame-wise RLE decoder trusts the 64-byte RLE header, and its JPEG decoders
// trust the stream's frame header over the attributes; both then read or write past
// their buffers or show a picture of the wrong size.

Uint32 littleEndian32(const Uint8* p)
{
    return Uint32(p[0]) | (Uint32(p[1]) << 8) | (Uint32(p[2]) << 16) | (Uint32(p[3]) << 24);
}

struct FrameAttributes
{
    Uint16 rows = 0;
    Uint16 columns = 0;
    Uint16 samples = 1;
    Uint16 bitsStored = 0;
    Uint16 bitsAllocated = 0;
};

// The fragments [first, end) of one frame; false when DCMTK cannot place the frame
// either (it then refuses the frame itself).
bool frameFragments(DcmPixelSequence* sequence, int frame, int frames, unsigned long* first,
                    unsigned long* end)
{
    const unsigned long items = sequence->card();
    Uint32 start = 0;
    if (DcmCodec::determineStartFragment(Uint32(frame), Sint32(frames), sequence, start).bad() || start < 1 ||
        start >= items)
        return false;
    *first = start;
    *end = items;
    Uint32 next = 0;
    if (frame + 1 < frames &&
        DcmCodec::determineStartFragment(Uint32(frame + 1), Sint32(frames), sequence, next).good() &&
        next > start && next <= items)
        *end = next;
    return true;
}

bool fragmentBytes(DcmPixelSequence* sequence, unsigned long index, const Uint8** data, Uint32* length)
{
    DcmPixelItem* item = nullptr;
    Uint8* bytes = nullptr;
    if (sequence->getItem(item, index).bad() || !item)
        return false;
    *length = item->getLength();
    if (*length == 0) {
        *data = nullptr;
        return true;
    }
    if (item->getUint8Array(bytes).bad() || !bytes)
        return false;
    *data = bytes;
    return true;
}

// The RLE header of a frame: 1 to 15 segments, one per byte of each sample, each
// offset at least 64 (past the header), increasing, and inside the frame's fragments.
QString rleHeaderProblem(DcmPixelSequence* sequence, unsigned long first, unsigned long end,
                         const FrameAttributes& a, int frame)
{
    quint64 total = 0;
    for (unsigned long i = first; i < end; ++i) {
        DcmPixelItem* item = nullptr;
        if (sequence->getItem(item, i).good() && item)
            total += item->getLength();
    }
    const Uint8* header = nullptr;
    Uint32 length = 0;
    const QString prefix =
        QCoreApplication::translate("ZeDicom", "RLE header of frame %1 not valid: %2").arg(frame + 1);
    if (!fragmentBytes(sequence, first, &header, &length) || length < 64)
        return prefix.arg(QCoreApplication::translate("ZeDicom", "fragment of %1 bytes").arg(length));
    const Uint32 segments = littleEndian32(header);
    const Uint32 expected = Uint32(qMax<Uint16>(a.samples, 1)) * ((Uint32(a.bitsAllocated) + 7) / 8);
    if (segments < 1 || segments > 15 || segments != expected)
        return prefix.arg(
            QCoreApplication::translate("ZeDicom", "%1 segments, %2 expected").arg(segments).arg(expected));
    Uint32 previous = 0;
    for (Uint32 s = 0; s < segments; ++s) {
        const Uint32 offset = littleEndian32(header + 4 + 4 * s);
        if (offset < 64 || offset <= previous || offset >= total)
            return prefix.arg(QCoreApplication::translate("ZeDicom", "segment %1 at offset %2 of %3 bytes")
                                  .arg(s + 1)
                                  .arg(offset)
                                  .arg(total));
        previous = offset;
    }
    return QString();
}

bool isJpegFrameHeader(Uint8 marker, bool* lossless)
{
    // SOF0..SOF15 without DHT (C4), JPG (C8) and DAC (CC).
    if (marker < 0xC0 || marker > 0xCF || marker == 0xC4 || marker == 0xC8 || marker == 0xCC)
        return false;
    *lossless = marker == 0xC3 || marker == 0xC7 || marker == 0xCB || marker == 0xCF;
    return true;
}

// The frame header (SOF) of the frame's first fragment against the attributes. Lossy
// streams carry 8 or 12 bits for BitsStored up to that; lossless ones at least
// BitsStored. A stream without a frame header in its first fragment is left to DCMTK.
QString jpegHeaderProblem(DcmPixelSequence* sequence, unsigned long first, const FrameAttributes& a,
                          int frame)
{
    const Uint8* data = nullptr;
    Uint32 length = 0;
    if (!fragmentBytes(sequence, first, &data, &length) || length < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return QString();
    Uint32 at = 2;
    while (at + 4 <= length) {
        if (data[at] != 0xFF)
            return QString();
        const Uint8 marker = data[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2; // markers without a length
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return QString(); // scan or end before any frame header
        const Uint32 segment = (Uint32(data[at + 2]) << 8) | data[at + 3];
        bool lossless = false;
        if (isJpegFrameHeader(marker, &lossless)) {
            if (segment < 8 || at + 2 + 8 > length)
                return QString();
            const Uint32 precision = data[at + 4];
            const Uint32 height = (Uint32(data[at + 5]) << 8) | data[at + 6];
            const Uint32 width = (Uint32(data[at + 7]) << 8) | data[at + 8];
            const Uint32 components = data[at + 9];
            // Height 0: the rows follow in a DNL marker after the first scan.
            const bool fits = (height == 0 || height == a.rows) && width == a.columns &&
                              components == qMax<Uint16>(a.samples, 1) && precision >= a.bitsStored;
            if (fits)
                return QString();
            return QCoreApplication::translate("ZeDicom",
                                               "JPEG stream of frame %1 (%2 x %3, %4 samples of %5 bits) "
                                               "does not match the image (%6 x %7, %8 samples of %9 bits)")
                .arg(frame + 1)
                .arg(width)
                .arg(height)
                .arg(components)
                .arg(precision)
                .arg(a.columns)
                .arg(a.rows)
                .arg(a.samples)
                .arg(a.bitsStored);
        }
        if (segment < 2)
            return QString();
        at += 2 + segment;
    }
    return QString();
}

// The reason DCMTK's decoder must not get this frame, or an empty text.
QString compressedFrameProblem(DcmDataset* data, int code, int frame, int frames)
{
    const bool rle = code == 8;
    const bool jpeg = code == 4 || code == 5 || code == 6 || code == 7;
    if (!rle && !jpeg)
        return QString();
    const E_TransferSyntax syntax = data->getOriginalXfer();
    if (!DcmCodecList::canChangeCoding(syntax, EXS_LittleEndianExplicit))
        return QString(); // no decoder: refused as an unsupported compression
    DcmElement* element = nullptr;
    if (data->findAndGetElement(DCM_PixelData, element, OFFalse).bad() || !element)
        return QString();
    auto* pixelData = dynamic_cast<DcmPixelData*>(element);
    DcmPixelSequence* sequence = nullptr;
    if (!pixelData || pixelData->getEncapsulatedRepresentation(syntax, nullptr, sequence).bad() || !sequence)
        return QString();
    FrameAttributes a;
    if (data->findAndGetUint16(DCM_Rows, a.rows).bad() ||
        data->findAndGetUint16(DCM_Columns, a.columns).bad() ||
        data->findAndGetUint16(DCM_BitsAllocated, a.bitsAllocated).bad())
        return QString(); // DCMTK reports the missing attribute itself
    data->findAndGetUint16(DCM_SamplesPerPixel, a.samples);
    data->findAndGetUint16(DCM_BitsStored, a.bitsStored);
    unsigned long first = 0, end = 0;
    if (!frameFragments(sequence, frame, frames, &first, &end))
        return QString();
    return rle ? rleHeaderProblem(sequence, first, end, a, frame)
               : jpegHeaderProblem(sequence, first, a, frame);
}

// A multi-frame JPEG or JPEG 2000 object with several fragments per frame and an
// empty basic offset table: DCMTK cannot tell where a frame after the first begins.
// Each frame's stream starts a fragment with its own marker (JPEG start of image
// FF D8; JPEG 2000 start of code-stream and image size FF 4F FF 51), so the table
// is filled in from the fragments that begin with it, when they are one per frame.
void fillEmptyOffsetTable(DcmDataset* data, int code, int frames)
{
    const bool jpeg = code == 4 || code == 5 || code == 6 || code == 7;
    const bool jpeg2000 = code >= 11 && code <= 14;
    if ((!jpeg && !jpeg2000) || frames < 2)
        return;
    const E_TransferSyntax syntax = data->getOriginalXfer();
    DcmElement* element = nullptr;
    if (data->findAndGetElement(DCM_PixelData, element, OFFalse).bad() || !element)
        return;
    auto* pixelData = dynamic_cast<DcmPixelData*>(element);
    DcmPixelSequence* sequence = nullptr;
    if (!pixelData || pixelData->getEncapsulatedRepresentation(syntax, nullptr, sequence).bad() || !sequence)
        return;
    const unsigned long items = sequence->card();
    if (items <= static_cast<unsigned long>(frames) + 1)
        return; // one fragment a frame: DCMTK places the frames itself
    DcmPixelItem* table = nullptr;
    if (sequence->getItem(table, 0).bad() || !table || table->getLength() != 0)
        return;
    std::vector<Uint8> offsets;
    offsets.reserve(4 * size_t(frames));
    quint64 position = 0;
    for (unsigned long i = 1; i < items; ++i) {
        const Uint8* bytes = nullptr;
        Uint32 length = 0;
        if (!fragmentBytes(sequence, i, &bytes, &length))
            return;
        const bool starts = bytes && (jpeg ? length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8
                                           : length >= 4 && bytes[0] == 0xFF && bytes[1] == 0x4F &&
                                                 bytes[2] == 0xFF && bytes[3] == 0x51);
        // Only its first bytes were needed: a fragment the file can give again leaves memory.
        DcmPixelItem* item = nullptr;
        if (sequence->getItem(item, i).good() && item)
            item->compact();
        if (i == 1 && !starts)
            return;
        if (starts) {
            if (offsets.size() == 4 * size_t(frames) || position > 0xFFFFFFFFull)
                return; // more streams than frames: not ours to guess
            for (int b = 0; b < 4; ++b)
                offsets.push_back(Uint8(position >> (8 * b)));
        }
        position += quint64(length) + 8;
    }
    if (offsets.size() != 4 * size_t(frames))
        return;
    table->putUint8Array(offsets.data(), Uint32(offsets.size()));
}

// Why a registered decoder could not give this frame: its condition text, or an empty
// text when it decodes the frame after all (the failure was then DCMTK's image's own).
// Only asked after DCMTK's image has failed, whose status says no more than
// "Invalid DICOM image".
QString decoderReason(DcmDataset* data, int frame)
{
    const E_TransferSyntax syntax = data->getOriginalXfer();
    if (!DcmXfer(syntax).isEncapsulated() || !DcmCodecList::canChangeCoding(syntax, EXS_LittleEndianExplicit))
        return QString();
    DcmElement* element = nullptr;
    if (data->findAndGetElement(DCM_PixelData, element, OFFalse).bad() || !element)
        return QString();
    auto* pixelData = dynamic_cast<DcmPixelData*>(element);
    Uint32 frameSize = 0;
    if (!pixelData || pixelData->getUncompressedFrameSize(data, frameSize).bad() || frameSize == 0)
        return QString();
    std::unique_ptr<Uint8[]> buffer(new (std::nothrow) Uint8[frameSize]);
    if (!buffer)
        return QString();
    Uint32 startFragment = 0;
    OFString colourModel;
    const OFCondition status = pixelData->getUncompressedFrame(data, Uint32(frame), startFragment,
                                                               buffer.get(), frameSize, colourModel);
    return status.good() ? QString() : dicomText(status.text());
}

} // namespace

// --- Codes -------------------------------------------------------------------

int ZeDicom::transferSyntaxCode()
{
    QString uid;
    if (!readMetaString("TransferSyntaxUID", &uid))
        return 0;
    for (const SyntaxEntry& entry : kSyntaxes) {
        if (uid == QLatin1String(entry.uid))
            return entry.code;
    }
    return 0;
}

bool ZeDicom::isCompressed()
{
    return !isUncompressedCode(transferSyntaxCode());
}

int ZeDicom::numberOfFrames()
{
    QString text;
    if (!readString("NumberOfFrames", &text))
        return 1;
    text = text.trimmed();
    if (text.isEmpty())
        return 1;
    bool ok = false;
    const int frames = text.toInt(&ok, 10);
    return ok ? frames : 0;
}

bool ZeDicom::isMonochrome()
{
    QString photometric;
    if (!readString("PhotometricInterpretation", &photometric))
        return false;
    return isMonochromePhotometric(photometric);
}

QString ZeDicom::transferSyntaxName(const QString& uid)
{
    const QString trimmed = uid.trimmed();
    const QByteArray latin = trimmed.toLatin1();
    const DcmXfer xfer(latin.constData());
    if (trimmed.isEmpty() || xfer.getXfer() == EXS_Unknown)
        return trimmed;
    return QString::fromLatin1(xfer.getXferName());
}

QString ZeDicom::normalisedPhotometric(const QString& photometric)
{
    const QString first = photometric.section(QLatin1Char('\\'), 0, 0);
    QString normalised;
    normalised.reserve(first.size());
    for (const QChar c : first) {
        if (c.unicode() < 128 && c.isLetterOrNumber())
            normalised.append(c.toUpper());
    }
    return normalised;
}

bool ZeDicom::isMonochromePhotometric(const QString& photometric)
{
    const QString normalised = normalisedPhotometric(photometric);
    return normalised == QLatin1String("MONOCHROME1") || normalised == QLatin1String("MONOCHROME2");
}

bool ZeDicom::isYbrPhotometric()
{
    QString photometric;
    if (!readString("PhotometricInterpretation", &photometric))
        return false;
    photometric = photometric.trimmed();
    return photometric == QLatin1String("YBR_Full") || photometric == QLatin1String("YBR_Full_422") ||
           photometric == QLatin1String("YBR_Partial_422");
}

QString ZeDicom::lastFrameError() const
{
    ZeDicomLocker lock(dcmtkLock());
    return m_lastFrameError;
}

ZeSetup* ZeDicom::setup() const
{
    return m_setup;
}

void ZeDicom::setModality(const QString& modality)
{
    m_modality = modality;
}

// --- Flags and rescale ----------------------------------------------------------

bool ZeDicom::shouldIgnoreModalityTransformation(DcmItem* item)
{
    if (!item)
        return false;
    ZeDicomLocker lock(dcmtkLock());
    const bool hasSlope = item->tagExistsWithValue(DCM_RescaleSlope, OFTrue);
    const bool hasIntercept = item->tagExistsWithValue(DCM_RescaleIntercept, OFTrue);
    if (!hasSlope && !hasIntercept)
        return true;
    double width = 0.0;
    return readTopFloat(item, DCM_WindowWidth, &width) && width < 1.0;
}

bool ZeDicom::readXRay3DRescale(float* slope, float* intercept)
{
    *slope = 1.0f;
    *intercept = 0.0f;
    ZeDicomLocker lock(dcmtkLock());
    DcmDataset* data = dataset();
    if (!data)
        return false;
    OFString sopClass;
    if (data->findAndGetOFString(DCM_SOPClassUID, sopClass).bad() || sopClass != kXRay3DCraniofacial)
        return false;
    double value = 0.0;
    if (!findFloatAnywhere(data, DCM_RescaleSlope, &value))
        return false;
    *slope = float(value);
    double offset = 0.0;
    if (findFloatAnywhere(data, DCM_RescaleIntercept, &offset))
        *intercept = float(offset);
    return true;
}

// --- Building the image ---------------------------------------------------------

ZeJpegColourMemo* ZeDicom::jpegColourMemo()
{
    if (m_jpegColourGeneration != contentGeneration()) {
        m_jpegColour = ZeJpegColourMemo();
        m_jpegColourGeneration = contentGeneration();
    }
    return &m_jpegColour;
}

DicomImage* ZeDicom::createImage(DcmDataset* data, E_TransferSyntax syntax, bool rescale, bool ybr,
                                 float slope, float intercept, bool partialAccess)
{
    ZeDicomLocker lock(dcmtkLock());
    unsigned long flags = 0;
    if (ybr)
        flags |= CIF_KeepYCbCrColorModel;
    if (!useModalityLut() && shouldIgnoreModalityTransformation(data))
        flags |= CIF_IgnoreModalityTransformation;
    if (partialAccess)
        flags |= CIF_UsePartialAccessToPixelData;
    const unsigned long frames = partialAccess ? 1 : 0;
    ZeJpegColourScope colour(jpegColourMemo());
    DicomImage* image = rescale ? new DicomImage(data, syntax, slope, intercept, flags, 0, frames)
                                : new DicomImage(data, syntax, flags, 0, frames);
    showOverlays(image);
    return image;
}

DicomImage* ZeDicom::createDicomImage(int code, DcmDataset* data, QString* error, bool rescale, float slope,
                                      float intercept)
{
    ZeDicomLocker lock(dcmtkLock());
    if (!data)
        return nullptr;
    DcmElement* pixelData = nullptr;
    data->findAndGetElement(DCM_PixelData, pixelData, OFFalse);
    const bool ybr = isYbrPhotometric();

    // DCMTK's JPEG decoder makes the decoded pixels the dataset's original
    // representation, which no release can give back: these frames are
    // decoded straight into the image (the file's own syntax, partial
    // access), unless overlays in the pixel data need the whole element.
    const bool jpeg = code == 4 || code == 5 || code == 6 || code == 7;
    const bool partialAccess = jpeg && !mayHaveOverlaysInPixelData(data);

    E_TransferSyntax syntax = EXS_Unknown;
    OFCondition decoded = EC_Normal;
    switch (code) {
    case 1:
        syntax = EXS_LittleEndianImplicit;
        break;
    case 2:
        syntax = EXS_LittleEndianExplicit;
        break;
    case 3:
        syntax = EXS_BigEndianExplicit;
        break;
    case 16:
        syntax = EXS_DeflatedLittleEndianExplicit;
        break;
    case 6:
        syntax = data->getOriginalXfer();
        break;
    case 4:
    case 5:
    case 7:
        if (partialAccess) {
            syntax = data->getOriginalXfer();
            break;
        }
        [[fallthrough]];
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 17:
    case 18:
        decoded = data->chooseRepresentation(EXS_LittleEndianExplicit, nullptr);
        if (decoded.good() && !data->canWriteXfer(EXS_LittleEndianExplicit))
            decoded = EC_CorruptedData;
        if (decoded.good())
            syntax = EXS_LittleEndianExplicit;
        break;
    case 15:
        if (data->chooseRepresentation(EXS_MPEG2MainProfileAtMainLevel, nullptr).good() &&
            data->canWriteXfer(EXS_MPEG2MainProfileAtMainLevel))
            syntax = EXS_MPEG2MainProfileAtMainLevel;
        break;
    default:
        break;
    }
    if (syntax == EXS_Unknown) {
        if (error)
            *error = code == 0 ? QStringLiteral("Transfer syntax not supported") : refusal(code);
        if (error && code != 0 && decoded.bad() &&
            DcmCodecList::canChangeCoding(data->getOriginalXfer(), EXS_LittleEndianExplicit))
            *error = dicomText(decoded.text()); // a decoder is there: it refused the data
        releasePixelData(pixelData); // a refused image keeps no pixels
        return nullptr;
    }

    DicomImage* image = createImage(data, syntax, rescale, ybr, slope, intercept, partialAccess);
    if (image && image->getStatus() != EIS_Normal) {
        releasePixelData(pixelData); // the caller drops an image it cannot render
    } else if (image && pixelData) {
        // The image holds its own copy of the pixels, unless overlays live in
        // the pixel data; only what the file can give again is dropped.
        Uint16 rows = 0, columns = 0;
        const bool overlayAttributes = data->tagExists(DcmTag(0x6000, 0x0010)) &&
                                       data->findAndGetUint16(DCM_Rows, rows).good() &&
                                       data->findAndGetUint16(DCM_Columns, columns).good() && columns < rows;
        const bool overlaysInPixelData = (overlayAttributes || image->getOverlayCount(0) > 0) &&
                                         !data->tagExists(DcmTag(0x6000, 0x3000), OFTrue);
        if (!overlaysInPixelData)
            releasePixelData(pixelData);
    }
    return image;
}

void ZeDicom::showOverlays(DicomImage* image)
{
    if (!image || image->getStatus() != EIS_Normal)
        return;
    ZeDicomLocker lock(dcmtkLock());
    image->hideAllOverlays(0);
    const unsigned int count = image->getOverlayCount(0);
    for (unsigned int plane = 0; plane < 16 && plane < count; ++plane)
        image->showOverlay(plane, EMO_Replace, 1.0, 0.5, 0);
}

bool ZeDicom::storedInitialWindow(double* center, double* width)
{
    ZeDicomLocker lock(dcmtkLock());
    DcmDataset* data = dataset();
    if (!data)
        return false;
    double c = 0.0, w = 0.0;
    bool found = readTopFloat(data, DCM_WindowCenter, &c) && readTopFloat(data, DCM_WindowWidth, &w) &&
                 acceptedWindow(c, w);
    if (!found) {
        OFString sopClass;
        data->findAndGetOFString(DCM_SOPClassUID, sopClass);
        found = sopClass == kXRay3DCraniofacial && findFloatAnywhere(data, DCM_WindowCenter, &c) &&
                findFloatAnywhere(data, DCM_WindowWidth, &w) && acceptedWindow(c, w);
    }
    if (!found)
        return false;
    if (center)
        *center = c;
    if (width)
        *width = w;
    return true;
}

// A stored window DCMTK refuses (a width below 1, a value that is no number,
// a centre without width) counts as absent: the next rule chooses.
bool ZeDicom::applyInitialWindow(DicomImage* image, int frame)
{
    if (!image || image->getStatus() != EIS_Normal)
        return false;
    ZeDicomLocker lock(dcmtkLock());
    DcmDataset* data = dataset();
    if (!data)
        return false;
    double center = 0.0, width = 0.0;
    if (storedInitialWindow(&center, &width) && image->setWindow(center, width) != 0)
        return true;
    if (image->getVoiLutCount() > 0 && image->setVoiLut(0, ELM_IgnoreValue) != 0)
        return true;
    FrameGroups groups;
    if (frameGroups(frame, &groups) && groups.hasWindow &&
        image->setWindow(groups.windowCenter, groups.windowWidth) != 0)
        return true;
    return image->setMinMaxWindow(0) != 0;
}

// DCMTK's functional-group reader is slow and writes a warning for every
// group it misses: it runs once per loaded content, and the frames take
// their values from what it found.
bool ZeDicom::frameGroups(int frame, FrameGroups* out)
{
    ZeDicomLocker lock(dcmtkLock());
    DcmDataset* data = dataset();
    if (!data || frame < 0)
        return false;
    if (!m_frameGroupsRead || m_frameGroupsGeneration != contentGeneration()) {
        m_frameGroupsRead = true;
        m_frameGroupsGeneration = contentGeneration();
        m_frameGroups.clear();
        if (data->tagExists(DCM_PerFrameFunctionalGroupsSequence)) {
            FGInterface groups;
            if (groups.read(*data).good()) {
                const size_t frames = groups.getNumberOfFrames();
                m_frameGroups.reserve(int(qMin<size_t>(frames, 65536)));
                for (size_t f = 0; f < frames && f < size_t(INT_MAX); ++f) {
                    FrameGroups values;
                    auto* voi =
                        dynamic_cast<FGFrameVOILUT*>(groups.get(Uint32(f), DcmFGTypes::EFG_FRAMEVOILUTMETA));
                    Float64 c = 0.0, w = 0.0;
                    if (voi && voi->getWindowCenter(c, 0).good() && voi->getWindowWidth(w, 0).good() &&
                        acceptedWindow(c, w)) {
                        values.hasWindow = true;
                        values.windowCenter = c;
                        values.windowWidth = w;
                    }
                    auto* pixelValue = dynamic_cast<FGPixelValueTransformation*>(
                        groups.get(Uint32(f), DcmFGTypes::EFG_PIXELVALUETRANSMETA));
                    OFString slopeText, interceptText;
                    if (pixelValue && pixelValue->getRescaleSlope(slopeText, 0).good() &&
                        pixelValue->getRescaleIntercept(interceptText, 0).good()) {
                        bool slopeRead = false, interceptRead = false;
                        const double slope = QString::fromLatin1(slopeText.c_str()).trimmed().toDouble(&slopeRead);
                        const double intercept =
                            QString::fromLatin1(interceptText.c_str()).trimmed().toDouble(&interceptRead);
                        if (slopeRead && interceptRead && std::isfinite(slope) && std::isfinite(intercept) &&
                            slope != 0.0) {
                            values.hasRescale = true;
                            values.rescaleSlope = slope;
                            values.rescaleIntercept = intercept;
                        }
                    }
                    auto* measures =
                        dynamic_cast<FGPixelMeasures*>(groups.get(Uint32(f), DcmFGTypes::EFG_PIXELMEASURES));
                    Float64 rows = 0.0, columns = 0.0;
                    if (measures && measures->getPixelSpacing(rows, 0).good() &&
                        measures->getPixelSpacing(columns, 1).good() && std::isfinite(rows) &&
                        std::isfinite(columns) && rows > 0.0 && columns > 0.0) {
                        values.hasSpacing = true;
                        values.rowSpacing = rows;
                        values.columnSpacing = columns;
                    }
                    m_frameGroups.append(values);
                }
            }
        }
    }
    if (frame >= m_frameGroups.size())
        return false;
    if (out)
        *out = m_frameGroups.at(frame);
    return true;
}

bool ZeDicom::groupRescale(int frame, float* slope, float* intercept)
{
    ZeDicomLocker lock(dcmtkLock());
    DcmDataset* data = dataset();
    if (!data || data->tagExistsWithValue(DCM_RescaleSlope) || data->tagExistsWithValue(DCM_RescaleIntercept))
        return false;
    FrameGroups groups;
    if (!frameGroups(frame, &groups) || !groups.hasRescale)
        return false;
    *slope = float(groups.rescaleSlope);
    *intercept = float(groups.rescaleIntercept);
    return true;
}

DicomImage* ZeDicom::createSingleFrameImage(DcmDataset* data, int frame, bool correctAspect)
{
    ZeDicomLocker lock(dcmtkLock());
    float slope = 1.0f, intercept = 0.0f;
    bool rescale = readXRay3DRescale(&slope, &intercept);
    // An enhanced object keeps its rescale in the functional groups.
    const bool ignoreModality = !useModalityLut() && shouldIgnoreModalityTransformation(data);
    if (!rescale && !ignoreModality)
        rescale = groupRescale(0, &slope, &intercept);
    QString error;
    DicomImage* image = createDicomImage(transferSyntaxCode(), data, &error, rescale, slope, intercept);
    if (!image) {
        m_lastFrameError = error;
        return nullptr;
    }
    // JPEG frames are decoded straight into the image: DCMTK's status then
    // only says "Invalid DICOM image"; the decoder's own condition says why.
    const QString reason =
        image->getStatus() != EIS_Normal && !isUncompressedCode(transferSyntaxCode()) ? decoderReason(data, 0) : QString();
    DicomImage* finished = finishImage(image, frame, correctAspect);
    if (!finished && !reason.isEmpty())
        m_lastFrameError = reason;
    return finished;
}

DicomImage* ZeDicom::createMultiFrameImage(DcmDataset* data, int frame, bool correctAspect)
{
    ZeDicomLocker lock(dcmtkLock());
    if (!data || frame < 0)
        return nullptr;
    const int code = transferSyntaxCode();
    if (code == 0 || code == 9 || code == 10 || code == 15 || code == 17 || code == 18 || code == 19) {
        // No decoder can read these frames; say why rather than DCMTK's generic text.
        m_lastFrameError = code == 0 ? QStringLiteral("Transfer syntax not supported") : refusal(code);
        return nullptr;
    }
    const int frames = numberOfFrames();
    if (frame >= frames) {
        // DCMTK would show another frame instead.
        m_lastFrameError =
            QStringLiteral("Frame %1 is not in the object (%2 frames)").arg(frame + 1).arg(frames);
        return nullptr;
    }
    unsigned long flags = CIF_UsePartialAccessToPixelData;
    if (!useModalityLut() && shouldIgnoreModalityTransformation(data))
        flags |= CIF_IgnoreModalityTransformation;
    // An enhanced object keeps its rescale in the functional groups: the
    // window of its groups is given in those modality values.
    float slope = 1.0f, intercept = 0.0f;
    const bool rescale = !(flags & CIF_IgnoreModalityTransformation) && groupRescale(frame, &slope, &intercept);
    ZeJpegColourScope colour(jpegColourMemo());
    DicomImage* image = rescale ? new DicomImage(data, data->getOriginalXfer(), slope, intercept, flags,
                                                 unsigned(frame), 1)
                                : new DicomImage(data, data->getOriginalXfer(), flags, unsigned(frame), 1);
    const QString reason = image->getStatus() != EIS_Normal ? decoderReason(data, frame) : QString();
    showOverlays(image);
    DicomImage* finished = finishImage(image, frame, correctAspect);
    if (!finished && !reason.isEmpty())
        m_lastFrameError = reason;
    return finished;
}

// Status check, the first window and the pixel aspect of both ways.
DicomImage* ZeDicom::finishImage(DicomImage* image, int frame, bool correctAspect)
{
    if (image->getStatus() != EIS_Normal) {
        m_lastFrameError = dicomText(DicomImage::getString(image->getStatus()));
        // The JPEG 2000 colour models DCMTK does not know: say which one it was
        // rather than "Invalid element value".
        OFString value;
        const QString photometric =
            image->getStatus() == EIS_InvalidValue && dataset() &&
                    dataset()->findAndGetOFString(DCM_PhotometricInterpretation, value).good()
                ? QString::fromLatin1(value.c_str()).trimmed()
                : QString();
        if (photometric.compare(QLatin1String("YBR_ICT"), Qt::CaseInsensitive) == 0 ||
            photometric.compare(QLatin1String("YBR_RCT"), Qt::CaseInsensitive) == 0)
            m_lastFrameError = QCoreApplication::translate("ZeDicom", "Photometric interpretation %1 not supported "
                                                                      "with this transfer syntax")
                                   .arg(photometric);
        delete image;
        return nullptr;
    }
    if (image->isMonochrome())
        applyInitialWindow(image, frame);
    if (correctAspect) {
        applyGroupAspect(image, frame);
        image = aspectCorrected(image);
        if (!image)
            return nullptr;
    }
    m_lastFrameError.clear();
    return image;
}

void ZeDicom::applyGroupAspect(DicomImage* image, int frame)
{
    ZeDicomLocker lock(dcmtkLock());
    DcmDataset* data = dataset();
    // The top level's spacing wins, as it does for the measures.
    if (!data || data->tagExistsWithValue(DCM_PixelSpacing) || data->tagExistsWithValue(DCM_ImagerPixelSpacing))
        return;
    FrameGroups groups;
    if (!frameGroups(frame, &groups) || !groups.hasSpacing)
        return;
    const double ratio = groups.rowSpacing / groups.columnSpacing;
    if (std::isfinite(ratio) && ratio > 0.0 && ratio != image->getHeightWidthRatio())
        image->setHeightWidthRatio(ratio);
}

DicomImage* ZeDicom::aspectCorrected(DicomImage* image)
{
    double pixelHeight = image->getHeightWidthRatio();
    double pixelWidth = 1.0;
    if (!(pixelHeight > 0.0))
        pixelHeight = 1.0;
    const double ratio = pixelHeight / pixelWidth;
    if (ratio == 1.0 || !std::isfinite(ratio) || ratio < 1.0 / kMaxAspectRatio || ratio > kMaxAspectRatio)
        return image;
    DicomImage* scaled = nullptr;
    if (ratio > 1.0) {
        // Rows farther apart than columns: more rows, the width kept.
        const double correctedRows = double(image->getHeight()) * ratio;
        if (!(correctedRows <= kMaxCorrectedSide))
            return image;
        scaled = image->createScaledImage(1.0, 0.0, 1, 1);
    } else {
        // Rows closer than columns: more columns, so that no stored row is
        // averaged away; the height kept.
        const double correctedColumns = double(image->getWidth()) / ratio;
        if (!(correctedColumns <= kMaxCorrectedSide))
            return image;
        scaled = image->createScaledImage(0.0, 1.0, 1, 1);
    }
    if (!scaled)
        return image;
    if (scaled->getStatus() != EIS_Normal) {
        m_lastFrameError = dicomText(DicomImage::getString(scaled->getStatus()));
        delete scaled;
        delete image;
        return nullptr;
    }
    delete image;
    return scaled;
}

// Pixel data DCMTK would show wrongly rather than refuse: a sample count
// other than 1 or 3 (read as 1), and native pixel data shorter than its
// attributes announce (the missing part padded with zeros).
quint64 ZeDicom::nativeFrameBits(DcmItem* data)
{
    Uint16 rows = 0, columns = 0, samples = 1, bitsAllocated = 0;
    if (!data || data->findAndGetUint16(DCM_Rows, rows).bad() || data->findAndGetUint16(DCM_Columns, columns).bad() ||
        data->findAndGetUint16(DCM_BitsAllocated, bitsAllocated).bad())
        return 0;
    data->findAndGetUint16(DCM_SamplesPerPixel, samples);
    // 4:2:2 colour stores two luminance samples and one pair of chrominance
    // samples for every two pixels: two samples a pixel.
    quint64 samplesStored = qMax<Uint16>(samples, 1);
    OFString photometric;
    if (samples == 3 && data->findAndGetOFString(DCM_PhotometricInterpretation, photometric).good() &&
        (photometric == "YBR_FULL_422" || photometric == "YBR_PARTIAL_422"))
        samplesStored = 2;
    return quint64(rows) * columns * samplesStored * bitsAllocated;
}

bool ZeDicom::unusablePixelData(QString* reason)
{
    DcmDataset* data = dataset();
    if (!data)
        return false;
    Uint16 samplesPerPixel = 1;
    if (data->findAndGetUint16(DCM_SamplesPerPixel, samplesPerPixel).good() && samplesPerPixel != 1 &&
        samplesPerPixel != 3) {
        if (reason)
            *reason = QStringLiteral("SamplesPerPixel %1 not supported").arg(samplesPerPixel);
        return true;
    }
    if (!isUncompressedCode(transferSyntaxCode()))
        return false;
    DcmElement* pixelData = nullptr;
    if (data->findAndGetElement(DCM_PixelData, pixelData, OFFalse).bad() || !pixelData)
        return false;
    const quint64 frameBits = nativeFrameBits(data);
    if (frameBits == 0)
        return false; // DCMTK reports the missing attribute itself
    Uint16 rows = 0, columns = 0;
    data->findAndGetUint16(DCM_Rows, rows);
    data->findAndGetUint16(DCM_Columns, columns);
    const qint64 frames = qMax(1, numberOfFrames());
    const qint64 length = qint64(pixelData->getLength());
    // A frame x frames can pass 63 bits: more than any pixel data can hold,
    // so too short.
    qint64 bits = 0;
    const bool overflow = __builtin_mul_overflow(qint64(frameBits), frames, &bits);
    if (overflow) {
        if (reason)
            *reason = QCoreApplication::translate("ZeDicom",
                                                  "Pixel data too short: %1 bytes for %2 frames of %3 x %4")
                          .arg(length)
                          .arg(frames)
                          .arg(columns)
                          .arg(rows);
        return true;
    }
    const qint64 needed = bits / 8 + (bits % 8 != 0);
    if (length >= needed)
        return false;
    if (reason)
        *reason = QStringLiteral("Pixel data too short: %1 of %2 bytes").arg(length).arg(needed);
    return true;
}

QString ZeDicom::frameProblem(int frame)
{
    ZeDicomLocker lock(dcmtkLock());
    DcmDataset* data = dataset();
    if (!data)
        return QStringLiteral("No dataset");
    QString shortage;
    if (unusablePixelData(&shortage))
        return shortage;
    const int frames = numberOfFrames();
    if (frames >= 2)
        fillEmptyOffsetTable(data, transferSyntaxCode(), frames);
    return compressedFrameProblem(data, transferSyntaxCode(), frames < 2 ? 0 : frame, qMax(frames, 1));
}

DicomImage* ZeDicom::dicomImageForFrame(int frame, bool correctAspect)
{
    ZeDicomLocker lock(dcmtkLock());
    const QString medium = sourcePath().isEmpty() ? fileName() : sourcePath();
    if (!pixelReadError().isEmpty()) {
        m_lastFrameError = pixelReadError() + QStringLiteral(" FILE: ") + medium;
        return nullptr;
    }
    m_lastFrameError = frameProblem(frame);
    if (!m_lastFrameError.isEmpty())
        return nullptr;
    DcmDataset* data = dataset();
    const int frames = numberOfFrames();
    DicomImage* image = frames < 2 ? createSingleFrameImage(data, 0, correctAspect)
                                   : createMultiFrameImage(data, frame, correctAspect);
    if (!image) {
        // DCMTK reads the pixels only now and tells a read error of the
        // medium from damaged data no better than "Invalid DICOM image": the
        // file says, once.
        if (!m_readChecked) {
            m_readChecked = true;
            const OFCondition readable = ZeDicomNesting::checkReadable(fileName());
            if (readable.bad()) {
                m_readFailure = dicomText(readable.text()) + QStringLiteral(" FILE: ") + medium;
            } else {
                // A file that opened for the load and no longer opens: the
                // drive went (ENOTCONN), or the file did.
                const ZeRegularFile probe(fileName());
                if (!probe.isOpen() && probe.openError() != 0)
                    m_readFailure = qt_error_string(probe.openError()) + QStringLiteral(" FILE: ") + medium;
            }
        }
        if (!m_readFailure.isEmpty())
            m_lastFrameError = m_readFailure;
    }
    return image;
}

// --- Video stream ---------------------------------------------------------------

bool ZeDicom::loadVideoData(QByteArray* out)
{
    if (!out)
        return false;
    ZeDicomLocker lock(dcmtkLock());
    DcmDataset* data = dataset();
    if (!data)
        return false;
    const E_TransferSyntax syntax = data->getOriginalXfer();
    if (!DcmXfer(syntax).isEncapsulated())
        return false;
    DcmElement* element = nullptr;
    if (data->findAndGetElement(DCM_PixelData, element, OFFalse).bad() || !element)
        return false;
    auto* pixelData = dynamic_cast<DcmPixelData*>(element);
    if (!pixelData)
        return false;
    DcmPixelSequence* sequence = nullptr;
    if (pixelData->getEncapsulatedRepresentation(syntax, nullptr, sequence).bad() || !sequence)
        return false;
    QByteArray stream;
    const unsigned long count = sequence->card();
    for (unsigned long i = 1; i < count; ++i) {
        DcmPixelItem* item = nullptr;
        if (sequence->getItem(item, i).bad() || !item)
            return false;
        if (item->loadAllDataIntoMemory().bad())
            return false;
        Uint8* bytes = nullptr;
        const Uint32 length = item->getLength();
        if (length == 0)
            continue;
        if (item->getUint8Array(bytes).bad() || !bytes)
            return false;
        stream.append(reinterpret_cast<const char*>(bytes), int(length));
    }
    if (stream.isEmpty())
        return false;
    *out = stream;
    return true;
}
