#include "DJPEG2KCodecParameter.h"

DJPEG2KCodecParameter::DJPEG2KCodecParameter(J2K_UIDCreation uidCreation,
                                             J2K_PlanarConfiguration planarConfiguration,
                                             OFBool ignoreOffsetTable)
    : DcmCodecParameter(), uidCreation_(uidCreation), planarConfiguration_(planarConfiguration),
      ignoreOffsetTable_(ignoreOffsetTable), fragmentSize_(0), createOffsetTable_(OFTrue),
      convertToSC_(OFFalse)
{
}

DJPEG2KCodecParameter::DJPEG2KCodecParameter(const DJPEG2KCodecParameter& other)
    : DcmCodecParameter(other), uidCreation_(other.uidCreation_),
      planarConfiguration_(other.planarConfiguration_), ignoreOffsetTable_(other.ignoreOffsetTable_),
      fragmentSize_(other.fragmentSize_), createOffsetTable_(other.createOffsetTable_),
      convertToSC_(other.convertToSC_)
{
}

DJPEG2KCodecParameter::~DJPEG2KCodecParameter() = default;

DcmCodecParameter* DJPEG2KCodecParameter::clone() const
{
    return new DJPEG2KCodecParameter(*this);
}

const char* DJPEG2KCodecParameter::className() const
{
    return "DJPEG2KCodecParameter";
}
