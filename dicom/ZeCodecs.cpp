#include "ZeCodecs.h"

#include <QMutex>
#include <QMutexLocker>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dccodec.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcitem.h"
#include "dcmtk/dcmdata/dcpixseq.h"
#include "dcmtk/dcmdata/dcrledrg.h"
#include "dcmtk/dcmjpeg/djcparam.h"
#include "dcmtk/dcmjpeg/djdecbas.h"
#include "dcmtk/dcmjpeg/djdecext.h"
#include "dcmtk/dcmjpeg/djdeclol.h"
#include "dcmtk/dcmjpeg/djdecode.h"
#include "dcmtk/dcmjpeg/djdecsv1.h"

#include <atomic>
#include <cstring>
#include <new>

#ifdef ZE_HAVE_DJPEG2K
#include "DJPEG2KDecoderBase.h"
#include "DJPEG2KDecoderRegistration.h"
#endif

namespace {
QMutex codecMutex;
int codecUsers = 0;
std::atomic<long> jpegDecodeCount{0};
thread_local ZeJpegColourMemo* colourMemo = nullptr;

// DCMTK's JPEG decoders answer the question of the decoded colour model,
// which its image asks before every frame it reads, by decoding the first
// frame: each frame of a JPEG file was decoded twice. A grey image decodes
// to the colour model it states (the decoder converts colour spaces only),
// so that answer needs no decoding. A colour image's answer comes from the
// decoder as before, but once a file (ZeJpegColourMemo), and the first frame
// decoded for it is the one the image then reads.
template <class Decoder>
class ZeJpegDecoder : public Decoder
{
public:
    OFCondition determineDecompressedColorModel(const DcmRepresentationParameter* fromParam,
                                                DcmPixelSequence* fromPixSeq, const DcmCodecParameter* cp,
                                                DcmItem* dataset, OFString& model) const override
    {
        Uint16 samples = 0;
        OFString stated;
        if (dataset && dataset->findAndGetUint16(DCM_SamplesPerPixel, samples).good() && samples == 1 &&
            dataset->findAndGetOFString(DCM_PhotometricInterpretation, stated).good() &&
            (stated == "MONOCHROME1" || stated == "MONOCHROME2")) {
            model = stated;
            return EC_Normal;
        }
        ZeJpegColourMemo* memo = colourMemo;
        if (memo && memo->known) {
            model = memo->model.c_str();
            return EC_Normal;
        }
        Uint32 size = 0;
        if (!memo || !dataset || !fromPixSeq || fromPixSeq->getUncompressedFrameSize(dataset, size).bad() ||
            size == 0)
            return Decoder::determineDecompressedColorModel(fromParam, fromPixSeq, cp, dataset, model);
        // As DCMTK's decoder answers: the first frame decoded, from the
        // first fragment after the offset table.
        std::vector<unsigned char> first;
        try {
            first.resize(size);
        } catch (const std::bad_alloc&) {
            return EC_MemoryExhausted;
        }
        Uint32 next = 1;
        OFString decoded;
        ++jpegDecodeCount;
        const OFCondition result =
            Decoder::decodeFrame(fromParam, fromPixSeq, cp, dataset, 0, next, first.data(), size, decoded);
        if (result.bad())
            return result;
        memo->known = true;
        memo->model = decoded.c_str();
        memo->firstFrame = std::move(first);
        memo->firstFrameEnd = next;
        model = decoded;
        return EC_Normal;
    }

    OFCondition decodeFrame(const DcmRepresentationParameter* fromParam, DcmPixelSequence* fromPixSeq,
                            const DcmCodecParameter* cp, DcmItem* dataset, Uint32 frameNo,
                            Uint32& startFragment, void* buffer, Uint32 bufSize,
                            OFString& decompressedColorModel) const override
    {
        if (ZeJpegColourMemo* memo = colourMemo; memo && !memo->firstFrame.empty()) {
            std::vector<unsigned char> first;
            first.swap(memo->firstFrame);
            // The read that follows the question: the first frame, whole.
            if (frameNo == 0 && startFragment <= 1 && buffer && bufSize == first.size()) {
                std::memcpy(buffer, first.data(), first.size());
                startFragment = memo->firstFrameEnd;
                decompressedColorModel = memo->model.c_str();
                return EC_Normal;
            }
        }
        ++jpegDecodeCount;
        return Decoder::decodeFrame(fromParam, fromPixSeq, cp, dataset, frameNo, startFragment, buffer, bufSize,
                                    decompressedColorModel);
    }

    OFCondition decode(const DcmRepresentationParameter* fromRepParam, DcmPixelSequence* pixSeq,
                       DcmPolymorphOBOW& uncompressedPixelData, const DcmCodecParameter* cp,
                       const DcmStack& objStack, OFBool& removeOldRep) const override
    {
        ++jpegDecodeCount;
        return Decoder::decode(fromRepParam, pixSeq, uncompressedPixelData, cp, objStack, removeOldRep);
    }
};

// Registered ahead of DCMTK's own decoders, which then serve only the JPEG
// processes these do not cover (spectral selection, progressive). Same
// parameters as DCMTK's registration below.
struct JpegDecoders
{
    DJCodecParameter parameter{ECC_lossyYCbCr, EDC_photometricInterpretation, EUC_default, EPC_default};
    ZeJpegDecoder<DJDecoderBaseline> baseline;
    ZeJpegDecoder<DJDecoderExtended> extended;
    ZeJpegDecoder<DJDecoderP14SV1> sv1;
    ZeJpegDecoder<DJDecoderLossless> lossless;

    JpegDecoders()
    {
        DcmCodecList::registerCodec(&baseline, nullptr, &parameter);
        DcmCodecList::registerCodec(&extended, nullptr, &parameter);
        DcmCodecList::registerCodec(&sv1, nullptr, &parameter);
        DcmCodecList::registerCodec(&lossless, nullptr, &parameter);
    }
    ~JpegDecoders()
    {
        DcmCodecList::deregisterCodec(&lossless);
        DcmCodecList::deregisterCodec(&sv1);
        DcmCodecList::deregisterCodec(&extended);
        DcmCodecList::deregisterCodec(&baseline);
    }
};
JpegDecoders* jpegDecoders = nullptr;
} // namespace

void ZeCodecs::acquire()
{
    QMutexLocker lock(&codecMutex);
    if (codecUsers++ > 0)
        return;
    DcmRLEDecoderRegistration::registerCodecs();
    jpegDecoders = new JpegDecoders;
    DJDecoderRegistration::registerCodecs(EDC_photometricInterpretation, EUC_default, EPC_default, OFFalse);
#ifdef ZE_HAVE_DJPEG2K
    DJPEG2KDecoderRegistration::registerCodecs();
#endif
}

void ZeCodecs::release()
{
    QMutexLocker lock(&codecMutex);
    if (codecUsers == 0)
        return;
    if (--codecUsers > 0)
        return;
#ifdef ZE_HAVE_DJPEG2K
    DJPEG2KDecoderRegistration::cleanup();
#endif
    DJDecoderRegistration::cleanup();
    delete jpegDecoders;
    jpegDecoders = nullptr;
    DcmRLEDecoderRegistration::cleanup();
}

ZeBackgroundDecodeScope::ZeBackgroundDecodeScope()
{
#ifdef ZE_HAVE_DJPEG2K
    DJPEG2KDecoderBase::setBackgroundDecodes(true);
#endif
}

ZeBackgroundDecodeScope::~ZeBackgroundDecodeScope()
{
#ifdef ZE_HAVE_DJPEG2K
    DJPEG2KDecoderBase::setBackgroundDecodes(false);
#endif
}

int ZeCodecs::users()
{
    QMutexLocker lock(&codecMutex);
    return codecUsers;
}

long ZeCodecs::jpegDecodes()
{
    return jpegDecodeCount.load();
}

ZeJpegColourScope::ZeJpegColourScope(ZeJpegColourMemo* memo) : m_memo(memo), m_outer(colourMemo)
{
    colourMemo = memo;
}

ZeJpegColourScope::~ZeJpegColourScope()
{
    if (m_memo)
        std::vector<unsigned char>().swap(m_memo->firstFrame);
    colourMemo = m_outer;
}
