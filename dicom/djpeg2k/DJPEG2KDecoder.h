#pragma once

#include "DJPEG2KDecoderBase.h"

/// The JPEG 2000 decoder registered in DCMTK's codec list.
class DJPEG2KDecoder : public DJPEG2KDecoderBase
{
public:
    DJPEG2KDecoder();
    ~DJPEG2KDecoder() override;
};
