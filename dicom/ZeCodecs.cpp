#include "ZeCodecs.h"

#include <QMutex>
#include <QMutexLocker>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dccodec.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcitem.h"
#include "dcmtk/dcmdata/dcrledrg.h"
#include "dcmtk/dcmjpeg/djcparam.h"
#include "dcmtk/dcmjpeg/djdecbas.h"
#include "dcmtk/dcmjpeg/djdecext.h"
#include "dcmtk/dcmjpeg/djdeclol.h"
#include "dcmtk/dcmjpeg/djdecode.h"
#include "dcmtk/dcmjpeg/djdecsv1.h"

#include <atomic>

#ifdef ZE_HAVE_DJPEG2K
#include "DJPEG2KDecoderRegistration.h"
#endif

namespace {
QMutex codecMutex;
int codecUsers = 0;
std::atomic<long> jpegDecodeCount{0};

// DCMTK's JPEG decoders answer the question of the decoded colour model,
// which its image asks before every frame it reads, by decoding the first
// frame: each frame of a JPEG file was decoded twice. A grey image decodes
// to the colour model it states (the decoder converts colour spaces only),
// so that answer needs no decoding; colour images still ask the decoder.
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
        return Decoder::determineDecompressedColorModel(fromParam, fromPixSeq, cp, dataset, model);
    }

    OFCondition decode(const DcmRepresentationParameter* fromRepParam, DcmPixelSequence* pixSeq,
                       DcmPolymorphOBOW& uncompressedPixelData, const DcmCodecParameter* cp,
                       const DcmStack& objStack, OFBool& removeOldRep) const override
    {
        ++jpegDecodeCount;
        return Decoder::decode(fromRepParam, pixSeq, uncompressedPixelData, cp, objStack, removeOldRep);
    }

    OFCondition decodeFrame(const DcmRepresentationParameter* fromParam, DcmPixelSequence* fromPixSeq,
                            const DcmCodecParameter* cp, DcmItem* dataset, Uint32 frameNo,
                            Uint32& startFragment, void* buffer, Uint32 bufSize,
                            OFString& decompressedColorModel) const override
    {
        ++jpegDecodeCount;
        return Decoder::decodeFrame(fromParam, fromPixSeq, cp, dataset, frameNo, startFragment, buffer, bufSize,
                                    decompressedColorModel);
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

int ZeCodecs::users()
{
    QMutexLocker lock(&codecMutex);
    return codecUsers;
}

long ZeCodecs::jpegDecodes()
{
    return jpegDecodeCount.load();
}
