/*
 * Supplies only construction and destruction; the decoding is inherited from DJPEG2KDecoderBase.
 */
#include "DJPEG2KDecoder.h"

DJPEG2KDecoder::DJPEG2KDecoder() = default;

DJPEG2KDecoder::~DJPEG2KDecoder() = default;
