#pragma once

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dccodec.h"

#include <deque>
#include <mutex>

/// When a whole-dataset decode gives the object a new SOP Instance UID.
enum J2K_UIDCreation {
    EJ2KUC_default = 0, ///< keep the UID
    EJ2KUC_always = 1,  ///< always create a new UID
    EJ2KUC_never = 2    ///< never create a new UID
};

/// Layout of decoded three-sample frames.
enum J2K_PlanarConfiguration {
    EJ2KPC_restore = 0,      ///< as PlanarConfiguration says; automatic when it is absent or invalid
    EJ2KPC_auto = 1,         ///< by plane for hardcopy colour and YBR_FULL ultrasound, else by pixel
    EJ2KPC_colorByPixel = 2, ///< always R1G1B1 R2G2B2 ...
    EJ2KPC_colorByPlane = 3  ///< always R1R2... G1G2... B1B2...
};

/// An object whose frames the decoder refuses without decoding them: one of its
/// code-streams did not fit the dataset. The pixel sequence alone could be a new object
/// at a freed address, so the refused fragment is kept as a fingerprint too.
struct J2K_RefusedObject
{
    const void* sequence = nullptr; ///< the pixel sequence
    unsigned long item = 0;         ///< index of the refused frame's first fragment
    Uint64 fingerprint = 0;         ///< of that fragment's length and first bytes
    OFCondition reason;             ///< what the refused frame gave
};

/// Codec parameters of the JPEG 2000 decoder.
class DJPEG2KCodecParameter : public DcmCodecParameter
{
public:
    DJPEG2KCodecParameter(J2K_UIDCreation uidCreation = EJ2KUC_default,
                          J2K_PlanarConfiguration planarConfiguration = EJ2KPC_restore,
                          OFBool ignoreOffsetTable = OFFalse);
    DJPEG2KCodecParameter(const DJPEG2KCodecParameter& other);
    ~DJPEG2KCodecParameter() override;

    DcmCodecParameter* clone() const override;
    const char* className() const override;

    J2K_UIDCreation getUIDCreation() const { return uidCreation_; }
    J2K_PlanarConfiguration getPlanarConfiguration() const { return planarConfiguration_; }
    OFBool ignoreOffsetTable() const { return ignoreOffsetTable_; }

    // Compression settings; the decoder never reads them.
    Uint32 getFragmentSize() const { return fragmentSize_; }
    OFBool getCreateOffsetTable() const { return createOffsetTable_; }
    OFBool getConvertToSC() const { return convertToSC_; }

    /// Refused objects, shared by every thread that decodes with this parameter.
    /// A copy starts with none.
    void rememberRefusal(const J2K_RefusedObject& refused) const;
    bool findRefusal(const void* sequence, J2K_RefusedObject& refused) const;
    void forgetRefusal(const void* sequence) const;

private:
    DJPEG2KCodecParameter& operator=(const DJPEG2KCodecParameter&) = delete;

    J2K_UIDCreation uidCreation_;
    J2K_PlanarConfiguration planarConfiguration_;
    OFBool ignoreOffsetTable_;
    Uint32 fragmentSize_;
    OFBool createOffsetTable_;
    OFBool convertToSC_;

    mutable std::mutex refusedMutex_;
    mutable std::deque<J2K_RefusedObject> refused_;
};
