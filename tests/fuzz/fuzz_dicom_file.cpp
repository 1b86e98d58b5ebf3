// The DICOM file road: load, the attribute readers and value texts, frame
// access of the first and the last frame, the image object and its rendering.
#include "ZeFuzzSupport.h"

#include "ZeDicom.h"
#include "ZeDicomImage.h"
#include "ZeDicomTexts.h"

// libFuzzer calls this once, before the first input, so the Qt application and the decoders are
// ready when the inputs arrive.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::writeInput(QStringLiteral("input.dcm"), data, size);
    // This returns for a refused file as well as an accepted one, so load() below also meets files
    // the pre-scan turned down.
    fuzz::requireBoundedNesting(path, ZeDicomNesting::Use::Image);
    auto* dicom = new ZeDicom(path);
    try {
        dicom->load();
    } catch (const QString&) {
        // No ZeDicomImage owns the file yet at this point, so it has to be deleted by hand.
        delete dicom;
        return 0;
    }
    for (const char* keyword : {"PatientName", "StudyDescription", "Modality", "SOPClassUID"})
        dicom->stringValue(keyword);
    dateText(dicom->stringValue("StudyDate"));
    timeText(dicom->stringValue("StudyTime"));
    timeFromText(dicom->stringValue("SeriesTime"));
    dateTimeText(dicom->stringValue("AcquisitionDateTime"));
    float value = 0.0f;
    dicom->readFloat("WindowCenter", &value);
    dicom->uint16Value("Rows");
    dicom->itemValue(QStringLiteral("ReferencedImageSequence"), QStringLiteral("ReferencedSOPInstanceUID"));
    dicom->frameStringValue("PerFrameFunctionalGroupsSequence.PlanePositionSequence.ImagePositionPatient", 0);

    // A count of 0 or less becomes 1, so frames - 1 below is at least 0.
    const int frames = qMax(1, dicom->numberOfFrames());
    ZeDicomImage item(dicom); // owns the file from here on
    for (int frame : {0, frames - 1}) {
        item.setFrame(frame);
        item.setDisplayImage(item.renderImage(true, false));
        if (item.isMonochrome()) {
            item.setWindow(40.0, 400.0, true);
            item.setVoiLut(true, 0);
        }
        item.renderImage(false, true);
        // With one frame both entries of the list are 0, and a second round would only repeat the
        // first.
        if (frames == 1)
            break;
    }
    return 0;
}
