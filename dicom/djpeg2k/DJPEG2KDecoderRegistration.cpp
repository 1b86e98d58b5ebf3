/*
 * Keeps one decoder and its codec parameter in static pointers for as long as they are in DCMTK's
 * codec list, with registered_ making a repeated registration or cleanup do nothing.
 */
#include "DJPEG2KDecoderRegistration.h"

#include "DJPEG2KDecoder.h"

OFBool DJPEG2KDecoderRegistration::registered_ = OFFalse;
DJPEG2KCodecParameter* DJPEG2KDecoderRegistration::cp_ = nullptr;
DJPEG2KDecoder* DJPEG2KDecoderRegistration::decoder_ = nullptr;

void DJPEG2KDecoderRegistration::registerCodecs(J2K_UIDCreation uidCreation,
                                                J2K_PlanarConfiguration planarConfiguration,
                                                OFBool ignoreOffsetTable)
{
    if (registered_)
        return;
    cp_ = new DJPEG2KCodecParameter(uidCreation, planarConfiguration, ignoreOffsetTable);
    decoder_ = new DJPEG2KDecoder();
    if (DcmCodecList::registerCodec(decoder_, nullptr, cp_).good()) {
        registered_ = OFTrue;
        return;
    }
    // After a refused registration both pointers are null again and registered_ is still false, so
    // a later call starts afresh.
    delete decoder_;
    delete cp_;
    decoder_ = nullptr;
    cp_ = nullptr;
}

void DJPEG2KDecoderRegistration::cleanup()
{
    if (!registered_)
        return;
    // The list refers to the decoder by pointer, so it is taken out before being deleted.
    DcmCodecList::deregisterCodec(decoder_);
    delete decoder_;
    delete cp_;
    decoder_ = nullptr;
    cp_ = nullptr;
    registered_ = OFFalse;
}
