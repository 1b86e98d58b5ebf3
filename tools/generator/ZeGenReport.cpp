/*
 * Builds a DICOM structured report that points at existing images, either a basic text report or a
 * key object selection. Options come from parse; both public writers go through write, which
 * differs only by its keyObjects switch. There the images are loaded first, the DCMTK document
 * tree is filled, and the result is turned into a dataset that is then adjusted and saved. The
 * first referenced image supplies the study, the character set and the patient data, so the order
 * of the references matters.
 */
#include "ZeGenReport.h"
#include "ZeDicomEncode.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmsr/dsrdoc.h"

#include <cstdlib>
#include <memory>

// Fields that no option names keep the value the caller put in o. A repeated single option
// overwrites the earlier one, while --ref and --text accumulate in the order given.
bool ZeGenReport::parse(const std::vector<std::string>& args, Options& o, std::string& error)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--completed") {
            o.completed = true;
            continue;
        }
        if (a == "--partial") {
            o.completed = false;
            continue;
        }
        if (a == "--verified") {
            o.verified = true;
            continue;
        }
        if (a == "--encode") {
            o.encode = true;
            continue;
        }
        // Flags have been dealt with above, so whatever gets here needs a value. An unknown name
        // in last place is therefore reported as a missing value.
        if (i + 1 >= args.size()) {
            error = "missing value after " + a;
            return false;
        }
        // The next argument is taken whatever it looks like: "--title --verified" sets the title
        // to "--verified".
        const std::string& v = args[++i];
        if (a == "--out")
            o.out = v;
        else if (a == "--ref")
            o.refs.push_back(v);
        else if (a == "--title")
            o.title = v;
        else if (a == "--text")
            o.texts.push_back(v);
        else if (a == "--concept")
            o.concept = v;
        else if (a == "--series-uid")
            o.seriesUid = v;
        else if (a == "--series-description")
            o.seriesDescription = v;
        else if (a == "--series-number")
            o.seriesNumber = std::atoi(v.c_str());
        else if (a == "--instance")
            o.instanceNumber = std::atoi(v.c_str());
        else {
            error = "unknown option " + a;
            return false;
        }
    }
    if (o.out.empty() || o.refs.empty()) {
        error = "needs --out FILE and at least one --ref IMAGE";
        return false;
    }
    return true;
}

bool ZeGenReport::writeTextReport(const Options& options, std::string& error)
{
    return write(options, false, error);
}

bool ZeGenReport::writeKeyObjects(const Options& options, std::string& error)
{
    return write(options, true, error);
}

bool ZeGenReport::write(const Options& o, bool keyObjects, std::string& error)
{
    // The files stay loaded until the end, because their datasets are read again for the evidence
    // list and for the copied attributes.
    std::vector<std::unique_ptr<DcmFileFormat>> refs;
    for (const std::string& path : o.refs) {
        auto f = std::make_unique<DcmFileFormat>();
        const OFCondition c = f->loadFile(path.c_str());
        if (c.bad()) {
            error = "cannot read " + path + ": " + c.text();
            return false;
        }
        refs.push_back(std::move(f));
    }
    // Needs at least one reference, which parse ensures; other callers must see to it themselves.
    DcmDataset* first = refs.front()->getDataset();
    OFString studyUid;
    first->findAndGetOFString(DCM_StudyInstanceUID, studyUid);
    // The report's texts in the character set it takes from the image.
    OFString characterSet;
    // The array form fetches all values of the attribute, joined by backslashes; the plain one
    // would return just the first and lose any code extensions.
    first->findAndGetOFStringArray(DCM_SpecificCharacterSet, characterSet);
    // Without --encode the bytes pass through unchanged, so they must already be in the image's
    // character set.
    auto coded = [&](const std::string& text, std::string& out) {
        if (!o.encode) {
            out = text;
            return true;
        }
        return zeDicomEncode(text, characterSet.c_str(), out, error);
    };
    std::string title, concept, seriesDescription;
    std::vector<std::string> texts(o.texts.size());
    // Texts are converted before the document is begun, so a failure here leaves no output file.
    if (!coded(o.title, title) || !coded(o.concept, concept) || !coded(o.seriesDescription, seriesDescription))
        return false;
    for (size_t i = 0; i < o.texts.size(); ++i) {
        if (!coded(o.texts[i], texts[i]))
            return false;
    }

    DSRDocument doc(keyObjects ? DSRTypes::DT_KeyObjectSelectionDocument : DSRTypes::DT_BasicTextSR);
    doc.createNewSeriesInStudy(studyUid);
    doc.setSeriesNumber(std::to_string(o.seriesNumber).c_str());
    doc.setInstanceNumber(std::to_string(o.instanceNumber).c_str());
    doc.setManufacturer("Zelvano Phantom Works");
    // The value check is off because the text may use a character set the document does not know
    // yet; that attribute is only put into the dataset after doc.write.
    if (!seriesDescription.empty())
        doc.setSeriesDescription(seriesDescription.c_str(), OFFalse);
    // Completion has to come before verification, as DCMTK verifies only completed documents. With
    // --partial, --verified has no effect.
    if (!keyObjects) {
        if (o.completed)
            doc.completeDocument();
        if (o.verified && o.completed)
            doc.verifyDocument("VERIFIER^VERA", "Phantom Hospital");
    }

    DSRDocumentTree& tree = doc.getTree();
    tree.addContentItem(DSRTypes::RT_isRoot, DSRTypes::VT_Container);
    // A key object selection has a fixed title. For a text report, --concept replaces only the
    // meaning shown to the reader; the code 11528-7 stays the same.
    if (keyObjects)
        tree.getCurrentContentItem().setConceptName(DSRCodedEntryValue("113000", "DCM", "Of Interest"));
    else
        tree.getCurrentContentItem().setConceptName(
            DSRCodedEntryValue("11528-7", "LN", concept.empty() ? "Radiology Report" : concept.c_str(),
                               DSRTypes::CVT_auto, OFExplicitBool(OFFalse)),
            OFFalse);
    // The first item goes below the root container, and each later one after its predecessor, so
    // all end up as siblings. The mode must change right after the first insertion, or items would
    // nest inside each other.
    DSRTypes::E_AddMode mode = DSRTypes::AM_belowCurrent;
    // The title option becomes the text of the History item here; a key object selection does not
    // use it.
    if (!keyObjects) {
        tree.addContentItem(DSRTypes::RT_contains, DSRTypes::VT_Text, mode);
        mode = DSRTypes::AM_afterCurrent;
        tree.getCurrentContentItem().setConceptName(DSRCodedEntryValue("121060", "DCM", "History"));
        tree.getCurrentContentItem().setStringValue(title.c_str(), OFFalse);
    }
    for (const std::string& text : texts) {
        tree.addContentItem(DSRTypes::RT_contains, DSRTypes::VT_Text, mode);
        mode = DSRTypes::AM_afterCurrent;
        if (keyObjects)
            tree.getCurrentContentItem().setConceptName(
                DSRCodedEntryValue("113012", "DCM", "Key Object Description"));
        else
            tree.getCurrentContentItem().setConceptName(DSRCodedEntryValue("121071", "DCM", "Finding"));
        tree.getCurrentContentItem().setStringValue(text.c_str(), OFFalse);
    }
    for (const auto& f : refs) {
        DcmDataset* ds = f->getDataset();
        OFString sopClass, sopInstance;
        ds->findAndGetOFString(DCM_SOPClassUID, sopClass);
        ds->findAndGetOFString(DCM_SOPInstanceUID, sopInstance);
        tree.addContentItem(DSRTypes::RT_contains, DSRTypes::VT_Image, mode);
        mode = DSRTypes::AM_afterCurrent;
        if (!keyObjects)
            tree.getCurrentContentItem().setConceptName(
                DSRCodedEntryValue("121233", "DCM", "Source image for image processing operation"));
        tree.getCurrentContentItem().setImageReference(DSRImageReferenceValue(sopClass, sopInstance));
        // Images referenced in the tree must also be listed in the evidence sequence, which takes
        // the study, series and instance identifiers from the image's dataset.
        doc.getCurrentRequestedProcedureEvidence().addItem(*ds);
    }

    DcmFileFormat out;
    DcmDataset* ds = out.getDataset();
    OFCondition c = doc.write(*ds);
    if (c.bad()) {
        error = std::string("cannot build the report: ") + c.text();
        return false;
    }
    // Patient and study as in the referenced images.
    const DcmTagKey copied[] = {DCM_SpecificCharacterSet,
                                DCM_PatientName,
                                DCM_PatientID,
                                DCM_PatientBirthDate,
                                DCM_PatientSex,
                                DCM_StudyDate,
                                DCM_StudyTime,
                                DCM_StudyID,
                                DCM_AccessionNumber,
                                DCM_ReferringPhysicianName,
                                DCM_StudyDescription};
    // Done after doc.write so that the image's values replace those from the document. The
    // character set has to come along, since the texts are encoded in it. Attributes the first
    // image lacks are left as they are.
    for (const DcmTagKey& tag : copied) {
        OFString value;
        if (first->findAndGetOFStringArray(tag, value).good())
            ds->putAndInsertOFStringArray(tag, value);
    }
    // Overrides the series UID generated above, which allows several reports to be placed in one
    // series.
    if (!o.seriesUid.empty())
        ds->putAndInsertString(DCM_SeriesInstanceUID, o.seriesUid.c_str());
    OFString date;
    // Content and series dates follow the study date, so the report does not depend on the day it
    // was generated.
    if (first->findAndGetOFString(DCM_StudyDate, date).good()) {
        ds->putAndInsertOFStringArray(DCM_ContentDate, date);
        ds->putAndInsertOFStringArray(DCM_SeriesDate, date);
    }
    // The report is saved as explicit little endian whatever the transfer syntax of the images.
    c = out.saveFile(o.out.c_str(), EXS_LittleEndianExplicit);
    if (c.bad()) {
        error = "cannot write " + o.out + ": " + c.text();
        return false;
    }
    return true;
}
