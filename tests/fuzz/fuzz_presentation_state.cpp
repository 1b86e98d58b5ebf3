// A presentation state applied to an image: the input is the state's file,
// applied to frame 1 and frame 3 of a multi-frame image.
#include "ZeFuzzSupport.h"

#include "ZeDicom.h"
#include "ZeDicomImage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString state = fuzz::writeInput(QStringLiteral("state.dcm"), data, size);
    fuzz::requireBoundedNesting(state, ZeDicomNesting::Use::Document);
    auto* dicom = new ZeDicom(QStringLiteral(ZE_FIXTURES_DIR "/display/mf.dcm"));
    try {
        dicom->load();
    } catch (const QString&) {
        delete dicom;
        return 0;
    }
    ZeDicomImage item(dicom);
    item.setPresentationStateEnabled(true);
    item.setPresentationStatePath(state);
    for (int frame : {0, 2}) {
        item.setFrame(frame);
        item.setDisplayImage(item.renderImage(true, false));
        item.renderImage(false, false);
    }
    item.applyPresentationState(false);
    item.renderImage(false, false);
    return 0;
}
