/*
 * Builds DICOM image files in memory with DCMTK and saves them, one file per write() call, from a
 * single request held by the writer. The constructor completes the study, series and frame of
 * reference UIDs, so files written by one object belong together. write() fills a fresh dataset
 * group by group: identity, image, modality or functional groups, and pixels, then the free edits,
 * then the save. Later steps may replace what earlier ones put, so their order matters. Classic
 * images carry geometry and display values at the top level, enhanced ones in functional group
 * sequences. Geometry is computed from a frame number counted across the whole series.
 */
#include "ZeGenWriter.h"

#include "ZeGenGeometry.h"
#include "ZeGenPixels.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcitem.h"
#include "dcmtk/dcmdata/dcpath.h"
#include "dcmtk/dcmdata/dcpixel.h"
#include "dcmtk/dcmdata/dcsequen.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmdata/dcvrobow.h"
#include "dcmtk/dcmdata/dcvrss.h"
#include "dcmtk/dcmdata/dcvrus.h"
#include "dcmtk/dcmdata/dcxfer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <cstdio>
#include <vector>

namespace {

// Formats a number for a decimal string with six significant digits, so 0.48828125 becomes
// "0.488281". The result stays within the 16 characters DICOM allows for such a value.
std::string num(double v)
{
    char buf[64];
    // Magnitudes under 1e-9 are written as plain 0, which keeps rounding residue of direction and
    // position sums from appearing as "-0" or "1e-17".
    std::snprintf(buf, sizeof buf, "%.6g", std::fabs(v) < 1e-9 ? 0.0 : v);
    return buf;
}

// Joins n numbers with the backslash that separates values in DICOM. The count is free: spacings
// pass 2, positions 3 and orientations 6. The array must hold at least n values.
std::string triple(const double* v, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += (i ? "\\" : "") + num(v[i]);
    return s;
}

// Sets an element from text. DCMTK replaces an element that is already there, so the last call for
// a tag wins; functionalGroups() relies on this for ImageType. An empty string still creates the
// element, with no value, as attributes that must be present but may be empty need.
void put(DcmItem* item, const DcmTagKey& tag, const std::string& value)
{
    item->putAndInsertString(tag, value.c_str());
}

// Appends an item to a sequence, creating the sequence at first use. Two calls with the same tag
// give two items, which the dimension and per-frame loops depend on. The parent owns the item, so
// callers must not delete it.
DcmItem* newItem(DcmItem* parent, const DcmTagKey& sequence)
{
    DcmItem* item = nullptr;
    // Item number -2 asks DCMTK for a new item at the end; 0 would return the first existing item
    // instead.
    parent->findOrCreateSequenceItem(sequence, item, -2);
    return item;
}

// Adds one coded entry as a new item: the code, the scheme that defines it and its readable
// meaning. The three belong together, since a code has no meaning without its scheme.
void code(DcmItem* parent, const DcmTagKey& sequence, const char* value, const char* scheme,
          const char* meaning)
{
    DcmItem* item = newItem(parent, sequence);
    put(item, DCM_CodeValue, value);
    put(item, DCM_CodingSchemeDesignator, scheme);
    put(item, DCM_CodeMeaning, meaning);
}

// Patient orientation letters of a direction, strongest component first (L\\F ...).
std::string letters(const double* v)
{
    // Indexed by axis in LPS coordinates: positive x, y, z point to left, posterior and head, the
    // negative directions to right, anterior and foot.
    const char* pos = "LPH";
    const char* neg = "RAF";
    int order[3] = {0, 1, 2};
    // Sorts axis indices, not the components themselves, so that the sign and the letter can still
    // be looked up afterwards.
    std::sort(order, order + 3, [v](int a, int b) { return std::fabs(v[a]) > std::fabs(v[b]); });
    std::string out;
    // Components of 0.1 or less are dropped, about 6 degrees of tilt for a unit vector. For
    // example (0, 0.5, -0.87) is visited as z, y, x and gives "FP".
    for (int i : order)
        if (std::fabs(v[i]) > 0.1)
            out += v[i] > 0 ? pos[i] : neg[i];
    return out;
}

// The row direction comes first, then the column direction, as PatientOrientation expects. Rows
// along +x and columns along +y give L and P on the two sides of the backslash.
std::string patientOrientation(const ZeGenGeometry& g)
{
    return letters(g.rowDir) + "\\" + letters(g.colDir);
}

} // namespace

// Works on its own copy of the request, because missing UIDs are filled in here. Doing it once,
// not per file, is what keeps a series in one study, one series and one frame of reference. The
// SOP instance UID is left alone, as it must differ between files.
ZeGenWriter::ZeGenWriter(const ZeGenRequest& request) : m_request(request)
{
    if (m_request.studyUid.empty())
        m_request.studyUid = newUid();
    if (m_request.seriesUid.empty())
        m_request.seriesUid = newUid();
    if (m_request.frameOfReferenceUid.empty())
        m_request.frameOfReferenceUid = newUid();
}

// Each call gives a new UID under DCMTK's instance root, so two runs with equal requests still
// differ wherever a UID was not given. The buffer has room for the 64 characters of the longest
// UID and the terminator.
std::string ZeGenWriter::newUid()
{
    char buf[100];
    dcmGenerateUniqueIdentifier(buf, SITE_INSTANCE_UID_ROOT);
    return buf;
}

// Chooses the storage class in order of precedence: an explicit UID, then the enhanced flag, then
// the modality, and secondary capture for whatever is left. pixelModule() asks again to decide on
// rescale attributes, so both places see the same class.
std::string ZeGenWriter::sopClassUid() const
{
    const ZeGenRequest& s = m_request;
    if (!s.sopClass.empty())
        return s.sopClass;
    const std::string& m = s.modality;
    // The enhanced flag knows two classes here: CT, and MR for any other modality.
    if (s.enhanced)
        return m == "CT" ? UID_EnhancedCTImageStorage : UID_EnhancedMRImageStorage;
    const bool multi = s.frames > 1;
    if (m == "CT")
        return UID_CTImageStorage;
    if (m == "MR")
        return UID_MRImageStorage;
    if (m == "US")
        return multi ? UID_UltrasoundMultiframeImageStorage : UID_UltrasoundImageStorage;
    if (m == "XA")
        return UID_XRayAngiographicImageStorage;
    if (m == "CR")
        return UID_ComputedRadiographyImageStorage;
    if (m == "DX")
        return UID_DigitalXRayImageStorageForPresentation;
    if (m == "PT")
        return UID_PositronEmissionTomographyImageStorage;
    // Multi-frame secondary capture is split by pixel type: three samples give true colour, one
    // sample gives the byte class at 8 bits allocated and the word class otherwise.
    if (multi) {
        if (s.samples == 3)
            return UID_MultiframeTrueColorSecondaryCaptureImageStorage;
        return s.bitsAllocated == 8 ? UID_MultiframeGrayscaleByteSecondaryCaptureImageStorage
                                    : UID_MultiframeGrayscaleWordSecondaryCaptureImageStorage;
    }
    return UID_SecondaryCaptureImageStorage;
}

// Picks the window in rescaled units: the requested one, a fixed head window for the CT phantom,
// or one over the full range of values. Used by both the classic and the enhanced path, so they
// display alike.
void ZeGenWriter::defaultWindow(double& center, double& width) const
{
    const ZeGenRequest& s = m_request;
    if (s.haveWindow) {
        center = s.windowCenter;
        width = s.windowWidth;
        return;
    }
    // Centre 40 and width 100 show about -10 to 90 HU, where brain tissue lies; a window over the
    // full CT range would leave it almost uniformly grey.
    if (s.modality == "CT" && s.pattern == "phantom") {
        center = 40;
        width = 100;
        return;
    }
    ZeGenPixels px(s);
    // The limits are stored values, so they pass through the rescale first. With 0 to 4095, slope
    // 1 and intercept 0 the centre is 2047.5 and the width 4096; the added 1 counts both ends and
    // keeps a constant range from giving width 0.
    const double lo = px.minValue() * s.slope + s.intercept;
    const double hi = px.maxValue() * s.slope + s.intercept;
    center = (lo + hi) / 2;
    width = hi - lo + 1;
}

// Writes what is the same for all files of this writer. The series date and time are taken from
// the study, and the equipment fields after the institution are fixed.
void ZeGenWriter::patientStudySeries(DcmDataset* ds) const
{
    const ZeGenRequest& s = m_request;
    // An empty set leaves the attribute out, which in DICOM means the default ASCII repertoire.
    // The texts are written byte for byte, so they must already be in the named set.
    if (!s.charset.empty())
        put(ds, DCM_SpecificCharacterSet, s.charset);
    put(ds, DCM_PatientName, s.patientName);
    put(ds, DCM_PatientID, s.patientId);
    put(ds, DCM_PatientBirthDate, s.birthDate);
    put(ds, DCM_PatientSex, s.sex);

    put(ds, DCM_StudyInstanceUID, s.studyUid);
    put(ds, DCM_StudyDate, s.studyDate);
    put(ds, DCM_StudyTime, s.studyTime);
    put(ds, DCM_ReferringPhysicianName, s.referringPhysician);
    put(ds, DCM_StudyID, s.studyId);
    put(ds, DCM_AccessionNumber, s.accession);
    put(ds, DCM_StudyDescription, s.studyDescription);

    // "SC" is the request's own word for secondary capture and no DICOM modality, so the file says
    // "OT". The request keeps "SC", and later tests compare against that.
    put(ds, DCM_Modality, s.modality == "SC" ? "OT" : s.modality);
    put(ds, DCM_SeriesInstanceUID, s.seriesUid);
    put(ds, DCM_SeriesNumber, std::to_string(s.seriesNumber));
    put(ds, DCM_SeriesDate, s.studyDate);
    put(ds, DCM_SeriesTime, s.studyTime);
    put(ds, DCM_SeriesDescription, s.seriesDescription);
    put(ds, DCM_BodyPartExamined, s.bodyPart);
    // Head first, supine: CT and MR images need a patient position alongside their plane
    // attributes.
    if (s.modality == "CT" || s.modality == "MR")
        put(ds, DCM_PatientPosition, "HFS");

    put(ds, DCM_Manufacturer, s.manufacturer);
    put(ds, DCM_InstitutionName, s.institution);
    put(ds, DCM_StationName, "ZEGEN01");
    put(ds, DCM_ManufacturerModelName, "zegen");
    put(ds, DCM_DeviceSerialNumber, "0001");
    put(ds, DCM_SoftwareVersions, "zegen 1.0");
}

// Places one slice in the patient. The values pass through num(), so a position of -124.7558594 is
// stored as -124.756.
void ZeGenWriter::planeModule(DcmItem* item, const ZeGenGeometry& g) const
{
    // PixelSpacing holds the distance between rows first, then between columns. Swapping them
    // would go unnoticed with square pixels and distort others.
    const double spacing[2] = {g.rowSpacing, g.colSpacing};
    double orient[6];
    // The six cosines are the row direction followed by the column direction, matching how the
    // origin and the pixels are laid out.
    for (int i = 0; i < 3; ++i) {
        orient[i] = g.rowDir[i];
        orient[i + 3] = g.colDir[i];
    }
    put(item, DCM_PixelSpacing, triple(spacing, 2));
    put(item, DCM_ImageOrientationPatient, triple(orient, 6));
    put(item, DCM_ImagePositionPatient, triple(g.origin, 3));
    put(item, DCM_SliceThickness, num(m_request.thickness));
    put(item, DCM_SliceLocation, num(g.location()));
}

// Writes the attributes of one instance. It must run before modalityModule() and
// functionalGroups(), which replace PatientOrientation and ImageType with their own values.
void ZeGenWriter::imageModules(DcmDataset* ds, const ZeGenGeometry& first, int instance) const
{
    const ZeGenRequest& s = m_request;
    put(ds, DCM_SOPClassUID, sopClassUid());
    // A requested instance UID is used when a single file is made. With a count of 20 it is
    // ignored and each file gets a new one, since files sharing it would be taken for the same
    // instance.
    put(ds, DCM_SOPInstanceUID, s.sopUid.empty() || s.count > 1 ? newUid() : s.sopUid);
    put(ds, DCM_InstanceCreationDate, s.studyDate);
    put(ds, DCM_InstanceCreationTime, s.studyTime);
    put(ds, DCM_ImageType, s.imageType);
    put(ds, DCM_InstanceNumber, std::to_string(instance));
    put(ds, DCM_ContentDate, s.studyDate);
    put(ds, DCM_ContentTime, s.studyTime);
    // Enhanced CT and MR carry one combined AcquisitionDateTime instead, written by
    // functionalGroups().
    if (!s.enhanced) {
        put(ds, DCM_AcquisitionDate, s.studyDate);
        put(ds, DCM_AcquisitionTime, s.studyTime);
        put(ds, DCM_AcquisitionNumber, "1");
    }
    put(ds, DCM_BurnedInAnnotation, "NO");
    put(ds, DCM_LossyImageCompression, "00");

    // Enhanced images need the shared frame of reference even when the plane attributes are turned
    // off, as their frames always get positions. The reference indicator must be present but may
    // be empty.
    if (s.geometry || s.enhanced) {
        put(ds, DCM_FrameOfReferenceUID, s.frameOfReferenceUid);
        put(ds, DCM_PositionReferenceIndicator, "");
    }
    // Classic images get either a plane or an empty PatientOrientation; for CR and DX
    // modalityModule() then fills the latter. Enhanced images get neither here, because their
    // plane belongs in the functional groups.
    if (s.geometry && !s.enhanced)
        planeModule(ds, first);
    else if (!s.enhanced)
        put(ds, DCM_PatientOrientation, "");
    (void)first;
}

// Adds the acquisition attributes of a classic image. They are mainly fixed, plausible settings;
// field of view, slice spacing, orientation and series position come from the request or its
// geometry. A modality without a branch, such as US, gets nothing. The index counts files from 0.
void ZeGenWriter::modalityModule(DcmDataset* ds, const ZeGenGeometry& first, int index, int total) const
{
    const ZeGenRequest& s = m_request;
    const std::string& m = s.modality;
    if (m == "CT") {
        put(ds, DCM_KVP, "120");
        put(ds, DCM_ConvolutionKernel, "STANDARD");
        put(ds, DCM_ReconstructionDiameter, num(s.fov));
        put(ds, DCM_XRayTubeCurrent, "200");
        put(ds, DCM_ExposureTime, "1000");
    } else if (m == "MR") {
        put(ds, DCM_ScanningSequence, "SE");
        put(ds, DCM_SequenceVariant, "NONE");
        put(ds, DCM_ScanOptions, "");
        put(ds, DCM_MRAcquisitionType, "2D");
        put(ds, DCM_RepetitionTime, "500");
        put(ds, DCM_EchoTime, "20");
        put(ds, DCM_EchoTrainLength, "1");
        put(ds, DCM_ImagedNucleus, "1H");
        put(ds, DCM_MagneticFieldStrength, "1.5");
        put(ds, DCM_SpacingBetweenSlices, num(s.spacing));
        put(ds, DCM_SequenceName, "SE2D");
    } else if (m == "XA") {
        put(ds, DCM_PixelIntensityRelationship, "LIN");
        put(ds, DCM_KVP, "80");
        put(ds, DCM_RadiationSetting, "GR");
        put(ds, DCM_XRayTubeCurrent, "10");
        put(ds, DCM_ExposureTime, "100");
        put(ds, DCM_Exposure, "1");
        // The motion is stated for a run of frames; for a single image the attribute is present
        // but empty.
        put(ds, DCM_PositionerMotion, s.frames > 1 ? "STATIC" : "");
        put(ds, DCM_PositionerPrimaryAngle, "0");
        put(ds, DCM_PositionerSecondaryAngle, "0");
        put(ds, DCM_DistanceSourceToDetector, "1000");
        put(ds, DCM_DistanceSourceToPatient, "750");
    } else if (m == "CR" || m == "DX") {
        put(ds, DCM_ViewPosition, "AP");
        put(ds, DCM_KVP, "70");
        // Replaces the empty value imageModules() may have put, so a projection image always tells
        // which way its rows and columns point.
        put(ds, DCM_PatientOrientation, patientOrientation(first));
        if (m == "DX") {
            const double spacing[2] = {first.rowSpacing, first.colSpacing};
            put(ds, DCM_PresentationIntentType, "FOR PRESENTATION");
            put(ds, DCM_PixelIntensityRelationship, "LOG");
            put(ds, DCM_PixelIntensityRelationshipSign, "1");
            put(ds, DCM_ImageLaterality, "U");
            code(ds, DCM_AnatomicRegionSequence, "69536005", "SCT", "Head");
            // The spacing is given a second time as measured at the detector, where projection
            // images state it, before any magnification is considered.
            put(ds, DCM_ImagerPixelSpacing, triple(spacing, 2));
            put(ds, DCM_DetectorType, "DIRECT");
            put(ds, DCM_PositionerType, "");
            // An empty sequence says that no context is recorded, while a missing one would break
            // the rule that the attribute be present. The PT sequences below follow the same
            // pattern.
            ds->insertEmptyElement(DCM_AcquisitionContextSequence);
        }
    } else if (m == "PT") {
        put(ds, DCM_Units, "BQML");
        put(ds, DCM_CountsSource, "EMISSION");
        put(ds, DCM_SeriesType, "STATIC\\IMAGE");
        put(ds, DCM_DecayCorrection, "START");
        put(ds, DCM_CorrectedImage, "DECY\\ATTN");
        put(ds, DCM_DecayFactor, "1");
        // The slice count is that of the series and ImageIndex starts at 1, so the file with index
        // 0 of 20 gets image 1 of 20.
        put(ds, DCM_NumberOfSlices, std::to_string(total));
        put(ds, DCM_ImageIndex, std::to_string(index + 1));
        put(ds, DCM_FrameReferenceTime, "0");
        put(ds, DCM_ActualFrameDuration, "600000");
        put(ds, DCM_CollimatorType, "NONE");
        ds->insertEmptyElement(DCM_RadiopharmaceuticalInformationSequence);
        ds->insertEmptyElement(DCM_PatientOrientationCodeSequence);
        ds->insertEmptyElement(DCM_PatientGantryRelationshipCodeSequence);
    } else if (m == "SC" || m == "OT") {
        put(ds, DCM_ConversionType, "WSD");
    }
}

// Declares the frame count and, for classic images, the cine timing. A classic single frame gets
// none of these, but an enhanced image needs NumberOfFrames even when it is 1.
void ZeGenWriter::multiFrameModule(DcmDataset* ds) const
{
    const ZeGenRequest& s = m_request;
    const bool multi = s.frames > 1 || s.enhanced;
    if (!multi)
        return;
    put(ds, DCM_NumberOfFrames, std::to_string(s.frames));
    if (s.enhanced)
        return;
    // The pointer names the attribute that tells successive frames apart, so FrameTime must be
    // written with it.
    ds->putAndInsertTagKey(DCM_FrameIncrementPointer, DCM_FrameTime);
    put(ds, DCM_FrameTime, num(s.frameTime));
    // Milliseconds per frame become whole frames per second: 40 gives 25, and 33 gives 30 after
    // rounding. The lower limit of 1 ms avoids a division by zero and caps the rate at 1000;
    // FrameTime itself keeps the requested value.
    put(ds, DCM_CineRate, std::to_string(static_cast<int>(std::lround(1000.0 / std::max(1.0, s.frameTime)))));
    put(ds, DCM_RecommendedDisplayFrameRate,
        std::to_string(static_cast<int>(std::lround(1000.0 / std::max(1.0, s.frameTime)))));
}

// Writes the enhanced structure: one shared item with what holds for all frames, then one item per
// frame in pixel order. Index and total count files, while geometry counts frames over all of
// them: with 10 frames per file and 3 files, file 1 covers frames 10 to 19 of 30.
void ZeGenWriter::functionalGroups(DcmDataset* ds, int index, int total) const
{
    const ZeGenRequest& s = m_request;
    const bool ct = s.modality == "CT";
    // XA is neither, so it gets the common groups without the CT or MR ones.
    const bool mr = !ct && s.modality != "XA";
    double center, width;
    defaultWindow(center, width);
    // Spacing and orientation of the shared item are read from this first frame, which holds as
    // long as the frames of a file are parallel and equally sampled.
    const ZeGenGeometry first(s, index * s.frames, total * s.frames);

    // Dimensions: stack and position in the stack.
    const std::string dimUid = newUid();
    // One UID ties the organization to both index items below; with different UIDs the dimensions
    // would point to nothing. It is new for each file.
    DcmItem* org = newItem(ds, DCM_DimensionOrganizationSequence);
    put(org, DCM_DimensionOrganizationUID, dimUid);
    // The order here fixes the order of the numbers in each frame's DimensionIndexValues: stack
    // first, position second. Change both together.
    const DcmTagKey pointers[2] = {DCM_StackID, DCM_InStackPositionNumber};
    for (const DcmTagKey& p : pointers) {
        DcmItem* dim = newItem(ds, DCM_DimensionIndexSequence);
        put(dim, DCM_DimensionOrganizationUID, dimUid);
        dim->putAndInsertTagKey(DCM_DimensionIndexPointer, p);
        // Both indexed attributes live inside the frame content group, so a reader must be told to
        // look there and not at the top level.
        dim->putAndInsertTagKey(DCM_FunctionalGroupPointer, DCM_FrameContentSequence);
    }
    ds->insertEmptyElement(DCM_AcquisitionContextSequence);

    // A group may be shared or per frame, not both, so what is put here must not be repeated in
    // the loop over the frames.
    DcmItem* shared = newItem(ds, DCM_SharedFunctionalGroupsSequence);
    DcmItem* measures = newItem(shared, DCM_PixelMeasuresSequence);
    const double spacing[2] = {first.rowSpacing, first.colSpacing};
    put(measures, DCM_PixelSpacing, triple(spacing, 2));
    put(measures, DCM_SliceThickness, num(s.thickness));
    put(measures, DCM_SpacingBetweenSlices, num(s.spacing));
    double orient[6];
    for (int i = 0; i < 3; ++i) {
        orient[i] = first.rowDir[i];
        orient[i + 3] = first.colDir[i];
    }
    put(newItem(shared, DCM_PlaneOrientationSequence), DCM_ImageOrientationPatient, triple(orient, 6));
    // Window and rescale sit in the shared groups for enhanced images; pixelModule() skips its
    // top-level versions for them.
    DcmItem* voi = newItem(shared, DCM_FrameVOILUTSequence);
    put(voi, DCM_WindowCenter, num(center));
    put(voi, DCM_WindowWidth, num(width));
    DcmItem* pvt = newItem(shared, DCM_PixelValueTransformationSequence);
    put(pvt, DCM_RescaleIntercept, num(s.intercept));
    put(pvt, DCM_RescaleSlope, num(s.slope));
    // "US" here means unspecified units, since MR intensities have no physical scale.
    put(pvt, DCM_RescaleType, ct ? "HU" : "US");
    DcmItem* anatomy = newItem(shared, DCM_FrameAnatomySequence);
    code(anatomy, DCM_AnatomicRegionSequence, "69536005", "SCT", "Head");
    put(anatomy, DCM_FrameLaterality, "U");
    // The groups an enhanced CT image is expected to have, with fixed values for a spiral scan.
    // The reconstruction repeats the field of view and spacing of the request, so it agrees with
    // the pixel measures above.
    if (ct) {
        DcmItem* type = newItem(shared, DCM_CTImageFrameTypeSequence);
        put(type, DCM_FrameType, "ORIGINAL\\PRIMARY\\VOLUME\\NONE");
        put(type, DCM_PixelPresentation, "MONOCHROME");
        put(type, DCM_VolumetricProperties, "VOLUME");
        put(type, DCM_VolumeBasedCalculationTechnique, "NONE");
        DcmItem* acq = newItem(shared, DCM_CTAcquisitionTypeSequence);
        put(acq, DCM_AcquisitionType, "SPIRAL");
        put(acq, DCM_ConstantVolumeFlag, "NO");
        put(acq, DCM_FluoroscopyFlag, "NO");
        DcmItem* details = newItem(shared, DCM_CTAcquisitionDetailsSequence);
        put(details, DCM_DataCollectionDiameter, "500");
        put(details, DCM_GantryDetectorTilt, "0");
        put(details, DCM_TableHeight, "150");
        put(details, DCM_RotationDirection, "CW");
        put(details, DCM_RevolutionTime, "1");
        put(details, DCM_SingleCollimationWidth, "0.75");
        put(details, DCM_TotalCollimationWidth, "12");
        DcmItem* table = newItem(shared, DCM_CTTableDynamicsSequence);
        put(table, DCM_TableSpeed, "20");
        put(table, DCM_TableFeedPerRotation, "20");
        put(table, DCM_SpiralPitchFactor, "1");
        DcmItem* geometry = newItem(shared, DCM_CTGeometrySequence);
        put(geometry, DCM_DistanceSourceToDetector, "1000");
        put(geometry, DCM_DistanceSourceToDataCollectionCenter, "550");
        DcmItem* recon = newItem(shared, DCM_CTReconstructionSequence);
        put(recon, DCM_ReconstructionAlgorithm, "FILTER_BACK_PROJ");
        put(recon, DCM_ConvolutionKernel, "STANDARD");
        put(recon, DCM_ConvolutionKernelGroup, "BRAIN");
        put(recon, DCM_ReconstructionDiameter, num(s.fov));
        put(recon, DCM_ReconstructionPixelSpacing, triple(spacing, 2));
        put(recon, DCM_ReconstructionAngle, "360");
        put(recon, DCM_ImageFilter, "NONE");
        DcmItem* exposure = newItem(shared, DCM_CTExposureSequence);
        put(exposure, DCM_ExposureTimeInms, "1000");
        put(exposure, DCM_XRayTubeCurrentInmA, "200");
        put(exposure, DCM_ExposureInmAs, "200");
        put(exposure, DCM_ExposureModulationType, "NONE");
        DcmItem* xray = newItem(shared, DCM_CTXRayDetailsSequence);
        put(xray, DCM_KVP, "120");
        put(xray, DCM_FocalSpots, "0.7");
        put(xray, DCM_FilterType, "FLAT");
        put(xray, DCM_FilterMaterial, "ALUMINUM");
        // All frames of the file share this one event, as they stand for a single exposure.
        put(newItem(shared, DCM_IrradiationEventIdentificationSequence), DCM_IrradiationEventUID, newUid());
    } else if (mr) {
        DcmItem* type = newItem(shared, DCM_MRImageFrameTypeSequence);
        put(type, DCM_FrameType, "ORIGINAL\\PRIMARY\\VOLUME\\NONE");
        put(type, DCM_PixelPresentation, "MONOCHROME");
        put(type, DCM_VolumetricProperties, "VOLUME");
        put(type, DCM_VolumeBasedCalculationTechnique, "NONE");
        put(type, DCM_ComplexImageComponent, "MAGNITUDE");
        put(type, DCM_AcquisitionContrast, "T2");
        // The absorption rate and operating mode items below are nested in this timing item, not
        // placed beside it in the shared group.
        DcmItem* timing = newItem(shared, DCM_MRTimingAndRelatedParametersSequence);
        put(timing, DCM_RepetitionTime, "500");
        put(timing, DCM_FlipAngle, "90");
        put(timing, DCM_EchoTrainLength, "1");
        put(timing, DCM_RFEchoTrainLength, "1");
        put(timing, DCM_GradientEchoTrainLength, "0");
        DcmItem* sar = newItem(timing, DCM_SpecificAbsorptionRateSequence);
        put(sar, DCM_SpecificAbsorptionRateDefinition, "IEC_WHOLE_BODY");
        put(sar, DCM_SpecificAbsorptionRateValue, "0.5");
        DcmItem* mode = newItem(timing, DCM_OperatingModeSequence);
        put(mode, DCM_OperatingModeType, "STATIC FIELD");
        put(mode, DCM_OperatingMode, "IEC_NORMAL");
        put(timing, DCM_GradientOutputType, "DB_DT");
        put(timing, DCM_GradientOutput, "1");
        DcmItem* modifier = newItem(shared, DCM_MRModifierSequence);
        put(modifier, DCM_InversionRecovery, "NO");
        put(modifier, DCM_FlowCompensation, "NONE");
        put(modifier, DCM_T2Preparation, "NO");
        put(modifier, DCM_SpectrallySelectedExcitation, "NONE");
        put(modifier, DCM_SpatialPresaturation, "NONE");
        put(modifier, DCM_PartialFourier, "NO");
        put(modifier, DCM_ParallelAcquisition, "NO");
        DcmItem* imaging = newItem(shared, DCM_MRImagingModifierSequence);
        put(imaging, DCM_MagnetizationTransfer, "NONE");
        put(imaging, DCM_BloodSignalNulling, "NO");
        put(imaging, DCM_Tagging, "NONE");
        put(imaging, DCM_TransmitterFrequency, "63.9");
        put(imaging, DCM_PixelBandwidth, "130");
        DcmItem* receive = newItem(shared, DCM_MRReceiveCoilSequence);
        put(receive, DCM_ReceiveCoilName, "HEAD");
        put(receive, DCM_ReceiveCoilType, "VOLUME");
        put(receive, DCM_QuadratureReceiveCoil, "YES");
        put(receive, DCM_ReceiveCoilManufacturerName, s.manufacturer);
        DcmItem* transmit = newItem(shared, DCM_MRTransmitCoilSequence);
        put(transmit, DCM_TransmitCoilName, "BODY");
        put(transmit, DCM_TransmitCoilType, "BODY");
        put(transmit, DCM_TransmitCoilManufacturerName, s.manufacturer);
        put(newItem(shared, DCM_MREchoSequence), DCM_EffectiveEchoTime, "20");
        DcmItem* fov = newItem(shared, DCM_MRFOVGeometrySequence);
        put(fov, DCM_InPlanePhaseEncodingDirection, "ROW");
        put(fov, DCM_MRAcquisitionFrequencyEncodingSteps, std::to_string(s.cols));
        put(fov, DCM_MRAcquisitionPhaseEncodingStepsInPlane, std::to_string(s.rows));
        put(fov, DCM_PercentSampling, "100");
        put(fov, DCM_PercentPhaseFieldOfView, "100");
        put(newItem(shared, DCM_MRAveragesSequence), DCM_NumberOfAverages, "1");
    }

    // Item f describes frame f of the pixel data. pixelModule() computes its geometry from the
    // same frame number, and the two formulas must stay equal or positions and pixels drift apart.
    for (int f = 0; f < s.frames; ++f) {
        const ZeGenGeometry g(s, index * s.frames + f, total * s.frames);
        DcmItem* frame = newItem(ds, DCM_PerFrameFunctionalGroupsSequence);
        DcmItem* content = newItem(frame, DCM_FrameContentSequence);
        put(content, DCM_StackID, "1");
        put(content, DCM_InStackPositionNumber, std::to_string(f + 1));
        // The index values repeat the stack and position written above as numbers, in the order of
        // the dimension pointers. Frame f = 4 gets stack 1, position 5. Positions start again at 1
        // in each file.
        const Uint32 dims[2] = {1, static_cast<Uint32>(f + 1)};
        content->putAndInsertUint32Array(DCM_DimensionIndexValues, dims, 2);
        // A date and a time joined without a separator form a DICOM date-time: 20190305 and 101530
        // give 20190305101530.
        put(content, DCM_FrameAcquisitionDateTime, s.studyDate + s.studyTime);
        put(content, DCM_FrameReferenceDateTime, s.studyDate + s.studyTime);
        put(content, DCM_FrameAcquisitionDuration, "100");
        put(content, DCM_FrameAcquisitionNumber, std::to_string(f + 1));
        put(newItem(frame, DCM_PlanePositionSequence), DCM_ImagePositionPatient, triple(g.origin, 3));
        if (ct) {
            DcmItem* position = newItem(frame, DCM_CTPositionSequence);
            // The table moves against the slice location, so a slice at 25 mm has the table at
            // -25.
            put(position, DCM_TablePosition, num(-g.location()));
            const double centre[3] = {0, 0, g.location()};
            put(position, DCM_ReconstructionTargetCenterPatient, triple(centre, 3));
            put(position, DCM_DataCollectionCenterPatient, triple(centre, 3));
        }
    }

    // Enhanced image modules.
    put(ds, DCM_PresentationLUTShape, "IDENTITY");
    // Repeats at the top level what the shared frame type group says, as a summary of the whole
    // image; the two must agree.
    put(ds, DCM_ContentQualification, "PRODUCT");
    put(ds, DCM_PixelPresentation, "MONOCHROME");
    put(ds, DCM_VolumetricProperties, "VOLUME");
    put(ds, DCM_VolumeBasedCalculationTechnique, "NONE");
    if (ct) {
        // Replaces the type written by imageModules(), so the requested image type has no effect
        // on enhanced CT and MR. It can still be changed through the edits, which run later.
        put(ds, DCM_ImageType, "ORIGINAL\\PRIMARY\\VOLUME\\NONE");
        put(ds, DCM_AcquisitionDateTime, s.studyDate + s.studyTime);
        put(ds, DCM_AcquisitionDuration, "1");
    } else if (mr) {
        put(ds, DCM_ImageType, "ORIGINAL\\PRIMARY\\VOLUME\\NONE");
        put(ds, DCM_ComplexImageComponent, "MAGNITUDE");
        put(ds, DCM_AcquisitionContrast, "T2");
        put(ds, DCM_ResonantNucleus, "1H");
        put(ds, DCM_KSpaceFiltering, "NONE");
        put(ds, DCM_MagneticFieldStrength, "1.5");
        put(ds, DCM_AcquisitionDateTime, s.studyDate + s.studyTime);
        put(ds, DCM_AcquisitionDuration, "60");
        put(ds, DCM_PulseSequenceName, "SE2D");
        put(ds, DCM_MRAcquisitionType, "2D");
        put(ds, DCM_EchoPulseSequence, "SPIN");
        put(ds, DCM_MultipleSpinEcho, "NO");
        put(ds, DCM_MultiPlanarExcitation, "NO");
        put(ds, DCM_PhaseContrast, "NO");
        put(ds, DCM_TimeOfFlightContrast, "NO");
        put(ds, DCM_SteadyStatePulseSequence, "NONE");
        put(ds, DCM_EchoPlanarPulseSequence, "NO");
        put(ds, DCM_SaturationRecovery, "NO");
        put(ds, DCM_SpectrallySelectedSuppression, "NONE");
        put(ds, DCM_OversamplingPhase, "NONE");
        put(ds, DCM_GeometryOfKSpaceTraversal, "RECTILINEAR");
        put(ds, DCM_SegmentedKSpaceTraversal, "SINGLE");
        put(ds, DCM_RectilinearPhaseEncodeReordering, "LINEAR");
        put(ds, DCM_NumberOfKSpaceTrajectories, "1");
        put(ds, DCM_ApplicableSafetyStandardAgency, "IEC");
    }
}

// Describes the pixel layout, adds the display attributes of classic images and renders all frames
// into PixelData. The layout fields must already be completed: negative defaults would turn into
// large unsigned numbers here.
void ZeGenWriter::pixelModule(DcmDataset* ds, int index, int total) const
{
    const ZeGenRequest& s = m_request;
    ds->putAndInsertUint16(DCM_SamplesPerPixel, static_cast<Uint16>(s.samples));
    put(ds, DCM_PhotometricInterpretation, s.photometric);
    if (s.samples == 3)
        ds->putAndInsertUint16(DCM_PlanarConfiguration, static_cast<Uint16>(s.planar));
    ds->putAndInsertUint16(DCM_Rows, static_cast<Uint16>(s.rows));
    ds->putAndInsertUint16(DCM_Columns, static_cast<Uint16>(s.cols));
    ds->putAndInsertUint16(DCM_BitsAllocated, static_cast<Uint16>(s.bitsAllocated));
    ds->putAndInsertUint16(DCM_BitsStored, static_cast<Uint16>(s.bitsStored));
    // Stored bits are aligned to the low end of the cell, so 12 stored bits in 16 have their high
    // bit at 11.
    ds->putAndInsertUint16(DCM_HighBit, static_cast<Uint16>(s.bitsStored - 1));
    ds->putAndInsertUint16(DCM_PixelRepresentation, static_cast<Uint16>(s.pixelRepresentation));

    // Colour has no rescale or window, and enhanced images already hold theirs in the shared
    // functional groups.
    if (s.samples == 1 && !s.enhanced) {
        const std::string sop = sopClassUid();
        // These two classes require a rescale even when none was asked for. Testing the class and
        // not the modality also covers a class given explicitly.
        const bool multiFrameSc = sop == UID_MultiframeGrayscaleByteSecondaryCaptureImageStorage ||
                                  sop == UID_MultiframeGrayscaleWordSecondaryCaptureImageStorage;
        // Other modalities, such as MR, get a rescale when the request has one; otherwise their
        // stored values are shown as they are.
        const bool rescaled =
            s.modality == "CT" || s.modality == "PT" || s.modality == "DX" || s.haveRescale || multiFrameSc;
        if (rescaled) {
            put(ds, DCM_RescaleIntercept, num(s.intercept));
            put(ds, DCM_RescaleSlope, num(s.slope));
            if (multiFrameSc)
                put(ds, DCM_RescaleType, "US");
            else if (s.modality != "CT" && s.modality != "PT")
                put(ds, DCM_RescaleType, "US");
        }
        // The table takes the place of the window, so a viewer has one transformation to apply.
        // Without a requested window, just CT, MR and DX get a default one.
        if (s.voiLut) {
            voiLutSequence(ds);
        } else if (s.haveWindow || s.modality == "CT" || s.modality == "MR" || s.modality == "DX") {
            double center, width;
            defaultWindow(center, width);
            put(ds, DCM_WindowCenter, num(center));
            put(ds, DCM_WindowWidth, num(width));
        }
    }
    // Palette images map values through their colour tables. The other single-sample images, apart
    // from CT, MR, PT and enhanced ones, state a shape instead: INVERSE for MONOCHROME1, where the
    // lowest value is white, else IDENTITY.
    if (s.photometric == "PALETTE COLOR")
        paletteTables(ds);
    else if (s.samples == 1 && s.modality != "CT" && s.modality != "MR" && s.modality != "PT" && !s.enhanced)
        put(ds, DCM_PresentationLUTShape, s.photometric == "MONOCHROME1" ? "INVERSE" : "IDENTITY");

    const ZeGenPixels pixels(s);
    const size_t frameBytes = pixels.frameBytes();
    // The spare byte keeps the buffer non-empty, so its pointer is valid even for zero frame
    // bytes. It is not written to the file.
    std::vector<uint8_t> data(frameBytes * s.frames + 1, 0);
    for (int f = 0; f < s.frames; ++f) {
        // Uses the series-wide frame number for the geometry and the file's own number f for the
        // pixel source, then renders straight into that frame's part of the buffer.
        const ZeGenGeometry g(s, index * s.frames + f, total * s.frames);
        pixels.fill(g, f, data.data() + f * frameBytes);
    }
    const size_t total8 = frameBytes * s.frames;
    // 16-bit cells are handed over as words in the machine's byte order, so that DCMTK can swap
    // them for a big endian file. The count is then in words, half the bytes.
    if (s.bitsAllocated == 16)
        ds->putAndInsertUint16Array(DCM_PixelData, reinterpret_cast<const Uint16*>(data.data()),
                                    static_cast<unsigned long>(total8 / 2));
    else
        ds->putAndInsertUint8Array(DCM_PixelData, data.data(), static_cast<unsigned long>(total8));
}

void ZeGenWriter::paletteTables(DcmDataset* ds) const
{
    // 256 entries of 16 bits, first mapped value 0: a red-yellow-blue ramp.
    const Uint16 descriptor[3] = {256, 0, 16};
    std::vector<Uint16> red(256), green(256), blue(256);
    for (int i = 0; i < 256; ++i) {
        // Multiplying by 257 repeats a byte in both halves of the word, so 255 becomes 65535 and
        // full brightness is reached. Entry 128 has red 65535 (capped), green 64 * 257 = 16448 and
        // blue 127 * 257 = 32639.
        red[i] = static_cast<Uint16>(std::min(255, 2 * i) * 257);
        green[i] = static_cast<Uint16>(((i * i) / 255) * 257);
        blue[i] = static_cast<Uint16>((255 - i) * 257);
    }
    // All three channels share one descriptor, so their tables must keep the same length and first
    // value.
    ds->putAndInsertUint16Array(DCM_RedPaletteColorLookupTableDescriptor, descriptor, 3);
    ds->putAndInsertUint16Array(DCM_GreenPaletteColorLookupTableDescriptor, descriptor, 3);
    ds->putAndInsertUint16Array(DCM_BluePaletteColorLookupTableDescriptor, descriptor, 3);
    ds->putAndInsertUint16Array(DCM_RedPaletteColorLookupTableData, red.data(), 256);
    ds->putAndInsertUint16Array(DCM_GreenPaletteColorLookupTableData, green.data(), 256);
    ds->putAndInsertUint16Array(DCM_BluePaletteColorLookupTableData, blue.data(), 256);
}

void ZeGenWriter::voiLutSequence(DcmDataset* ds) const
{
    // One table over the whole stored range (after rescale), 16-bit entries,
    // a square-root curve so that it differs from any linear window.
    const ZeGenRequest& s = m_request;
    const ZeGenPixels pixels(s);
    // The table is indexed by rescaled values, so its limits pass through slope and intercept
    // first. Stored 0 to 4095 with intercept -1024 gives -1024 to 3071, hence 4096 entries.
    const long first = std::lround(pixels.minValue() * s.slope + s.intercept);
    const long last = std::lround(pixels.maxValue() * s.slope + s.intercept);
    // At least two entries keep count - 1 from being zero in the curve below. At most 65535 fit
    // the 16-bit count of the descriptor; input beyond the last entry takes that entry's value.
    const long count = std::min<long>(65535, std::max<long>(2, last - first + 1));
    std::vector<Uint16> data(static_cast<size_t>(count));
    // The position is scaled to 0..1 before the root, so the first entry is 0 and the last 65535,
    // while a quarter of the way in the output is already about half.
    for (long i = 0; i < count; ++i)
        data[size_t(i)] =
            static_cast<Uint16>(std::lround(std::sqrt(double(i) / double(count - 1)) * 65535.0));
    DcmItem* item = nullptr;
    ds->findOrCreateSequenceItem(DCM_VOILUTSequence, item, -2);
    DcmElement* descriptor = nullptr;
    // The first mapped value is signed for signed data (VR SS), else US.
    if (first < 0) {
        // The value representation is set by hand, because LUTDescriptor may be signed or
        // unsigned. The third value is the number of bits per entry.
        descriptor = new DcmSignedShort(DcmTag(DCM_LUTDescriptor, EVR_SS));
        const Sint16 values[3] = {static_cast<Sint16>(count == 65536 ? 0 : count), static_cast<Sint16>(first),
                                  16};
        descriptor->putSint16Array(values, 3);
    } else {
        descriptor = new DcmUnsignedShort(DcmTag(DCM_LUTDescriptor, EVR_US));
        const Uint16 values[3] = {static_cast<Uint16>(count), static_cast<Uint16>(first), 16};
        descriptor->putUint16Array(values, 3);
    }
    // The item takes ownership of the element, so it must not be deleted here. The same holds for
    // the table data below.
    item->insert(descriptor, OFTrue);
    item->putAndInsertString(DCM_LUTExplanation, "SQRT");
    // OW is chosen explicitly because it has a 32-bit length in explicit syntaxes. A full table
    // takes 131070 bytes, more than the 16-bit length of a US element can state.
    DcmElement* lut = new DcmOtherByteOtherWord(DcmTag(DCM_LUTData, EVR_OW));
    lut->putUint16Array(data.data(), static_cast<unsigned long>(count));
    item->insert(lut, OFTrue);
}

// Applies the request's edits to the finished dataset. Deletions come first, so a path that is
// both deleted and set ends up with the new value. The first failure stops the run with a message
// naming the path.
bool ZeGenWriter::applyEdits(DcmDataset* ds, std::string& error) const
{
    for (const std::string& path : m_request.deletes) {
        DcmPathProcessor proc;
        Uint32 deleted = 0;
        const OFCondition c = proc.findOrDeletePath(ds, path.c_str(), deleted);
        // A path that is not there counts as deleted, so one list of deletions can serve different
        // kinds of images.
        if (c.bad() && c != EC_TagNotFound) {
            error = "cannot delete " + path + ": " + c.text();
            return false;
        }
    }
    for (const auto& kv : m_request.sets) {
        DcmPathProcessor proc;
        // Creates missing parts of the path, so an edit can add an element as well as change one.
        OFCondition c = proc.findOrCreatePath(ds, kv.first.c_str(), OFTrue);
        if (c.good()) {
            OFList<DcmPath*> results;
            proc.getResults(results);
            // A path with a wildcard item number can match several elements, and each of them
            // receives the value.
            for (DcmPath* p : results) {
                DcmObject* leaf = p->back()->m_obj;
                // Text can be put into plain elements only; a path that ends at a sequence or an
                // item is refused.
                if (leaf == nullptr || !leaf->isLeaf()) {
                    c = EC_IllegalCall;
                    break;
                }
                c = static_cast<DcmElement*>(leaf)->putString(kv.second.c_str());
                if (c.bad())
                    break;
            }
        }
        if (c.bad()) {
            error = "cannot set " + kv.first + ": " + c.text();
            return false;
        }
    }
    return true;
}

// Makes one file of a series. Index counts from 0 and total is the number of files. Nothing is
// stored in the writer, so calls do not depend on each other. On false, error tells what failed;
// on true it is left untouched.
bool ZeGenWriter::write(const std::string& path, int index, int total, std::string& error) const
{
    const ZeGenRequest& s = m_request;
    DcmFileFormat file;
    DcmDataset* ds = file.getDataset();
    // The geometry of the file's first frame stands for the whole file in a classic multi-frame
    // image.
    const ZeGenGeometry first(s, index * s.frames, total * s.frames);

    patientStudySeries(ds);
    // The request gives the number of the first file: starting at 1, index 3 becomes instance 4.
    imageModules(ds, first, s.instanceNumber + index);
    if (!s.enhanced)
        modalityModule(ds, first, index, total);
    multiFrameModule(ds);
    if (s.enhanced)
        functionalGroups(ds, index, total);
    pixelModule(ds, index, total);
    // The edits come after the pixels, so they can override anything above, and before saving, so
    // the file header picks up edited class and instance UIDs.
    if (!applyEdits(ds, error))
        return false;

    // Explicit little endian is the default, also for a name that matches none of the tests.
    E_TransferSyntax xfer = EXS_LittleEndianExplicit;
    if (s.transferSyntax == "big")
        xfer = EXS_BigEndianExplicit;
    else if (s.transferSyntax == "implicit")
        xfer = EXS_LittleEndianImplicit;
    else if (s.transferSyntax == "deflated")
        xfer = EXS_DeflatedLittleEndianExplicit;
    // Sequences are written with explicit lengths and group lengths are recalculated. DCMTK adds
    // no padding of its own, which leaves trailing bytes to the step below.
    const OFCondition c = file.saveFile(path.c_str(), xfer, EET_ExplicitLength, EGL_recalcGL, EPD_noChange);
    if (c.bad()) {
        error = "cannot write " + path + ": " + c.text();
        return false;
    }
    // The zeros are appended to the closed file, since they lie outside the dataset. If this
    // fails, the saved image stays on disk although the call returns false.
    if (s.trailingZeros > 0) {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        const std::vector<char> zeros(std::size_t(s.trailingZeros), '\0');
        // The flush brings a write error to light here; otherwise it would surface in the
        // destructor and be lost.
        if (!out.write(zeros.data(), std::streamsize(zeros.size())) || !out.flush()) {
            error = "cannot write " + path + ": padding";
            return false;
        }
    }
    return true;
}
