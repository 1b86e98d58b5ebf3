#pragma once

#include "DJPEG2KCodecParameter.h"

class DJPEG2KDecoder;

/// Adds the JPEG 2000 decoder to DCMTK's process-wide codec list and removes it.
/// Callers register and clean up from one thread at a time.
class DJPEG2KDecoderRegistration
{
public:
    static void registerCodecs(J2K_UIDCreation uidCreation = EJ2KUC_default,
                               J2K_PlanarConfiguration planarConfiguration = EJ2KPC_restore,
                               OFBool ignoreOffsetTable = OFFalse);
    static void cleanup();

private:
    static OFBool registered_;
    static DJPEG2KCodecParameter* cp_;
    static DJPEG2KDecoder* decoder_;
};
