/*
 * Keeps the settings of the JPEG 2000 decoder and a bounded list of pixel sequences whose frames
 * it refuses. The settings are fixed at construction, while the list changes during decoding
 * through const methods, which is why it and its mutex are mutable. Each access to the list takes
 * the mutex.
 */
#include "DJPEG2KCodecParameter.h"

DJPEG2KCodecParameter::DJPEG2KCodecParameter(J2K_UIDCreation uidCreation,
                                             J2K_PlanarConfiguration planarConfiguration,
                                             OFBool ignoreOffsetTable)
    : DcmCodecParameter(), uidCreation_(uidCreation), planarConfiguration_(planarConfiguration),
      ignoreOffsetTable_(ignoreOffsetTable), fragmentSize_(0), createOffsetTable_(OFTrue),
      convertToSC_(OFFalse)
{
}

// The mutex cannot be copied, so it and the list are left out here and start fresh.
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

namespace {
// Enough for every damaged object of a medium; the oldest goes first.
const size_t kMaxRefusedObjects = 256;
} // namespace

void DJPEG2KCodecParameter::rememberRefusal(const J2K_RefusedObject& refused) const
{
    std::lock_guard<std::mutex> lock(refusedMutex_);
    for (auto it = refused_.begin(); it != refused_.end(); ++it) {
        // One entry per address: the old one goes before the size check, so renewing it in a full
        // list evicts no other object.
        if (it->sequence == refused.sequence) {
            refused_.erase(it);
            break;
        }
    }
    if (refused_.size() >= kMaxRefusedObjects)
        refused_.pop_front();
    refused_.push_back(refused);
}

bool DJPEG2KCodecParameter::findRefusal(const void* sequence, J2K_RefusedObject& refused) const
{
    std::lock_guard<std::mutex> lock(refusedMutex_);
    for (const J2K_RefusedObject& entry : refused_) {
        if (entry.sequence == sequence) {
            // Copied out under the lock, since another thread may drop the entry right afterwards.
            refused = entry;
            return true;
        }
    }
    return false;
}

void DJPEG2KCodecParameter::forgetRefusal(const void* sequence) const
{
    std::lock_guard<std::mutex> lock(refusedMutex_);
    for (auto it = refused_.begin(); it != refused_.end(); ++it) {
        if (it->sequence == sequence) {
            refused_.erase(it);
            return;
        }
    }
}
