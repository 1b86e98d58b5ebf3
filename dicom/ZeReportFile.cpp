/*
 * Reads a report's DICOM file in two ways. A ZeReportFile loads its file once, on construction,
 * then looks up texts by keyword or writes out the embedded PDF; if loading failed, these give an
 * empty text or false. readStructuredReport() does not use that loaded file: it loads the entry's
 * own source path, parses it with DCMTK's DSRDocument and flattens the content tree into lines.
 */
#include "ZeReportFile.h"

#include "ZeDicomItemTexts.h"
#include "ZeDicomTexts.h"
#include "ZeKeywordTags.h"
#include "nesting/ZeDicomNesting.h"

#include <QFile>
#include <QSharedPointer>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmsr/dsrdoc.h>

namespace {

// SOP class UID of Encapsulated PDF Storage.
const char* const EncapsulatedPdfClass = "1.2.840.10008.5.1.4.1.1.104.1";

// A value of the report's dataset, decoded by the dataset's character set.
QString datasetText(DcmItem* ds, const DcmTagKey& key)
{
    return zeItemText(ds, key, zeCharacterSetOf(ds)).trimmed();
}

} // namespace

ZeReportFile::ZeReportFile(const QString& path) : m_file(std::make_unique<DcmFileFormat>())
{
    // A failed load is only remembered here; each query checks the flag before touching the
    // dataset.
    m_loaded = ZeDicomNesting::loadFile(*m_file, path, ZeDicomNesting::Use::Document).good();
}

ZeReportFile::~ZeReportFile() = default;

QString ZeReportFile::text(const char* keyword) const
{
    DcmDataset* ds = m_loaded ? m_file->getDataset() : nullptr;
    DcmTag tag;
    if (!ds || ZeKeywordTags::find(keyword, tag).bad())
        return QString();
    return datasetText(ds, tag);
}

bool ZeReportFile::writeEncapsulatedPdf(const QString& path) const
{
    DcmDataset* ds = m_loaded ? m_file->getDataset() : nullptr;
    // Other classes can encapsulate documents that are not PDF, so the class is checked before the
    // bytes are used.
    if (!ds || datasetText(ds, DCM_SOPClassUID) != QLatin1String(EncapsulatedPdfClass))
        return false;
    DcmElement* element = nullptr;
    if (ds->findAndGetElement(DCM_EncapsulatedDocument, element).bad() || !element)
        return false;
    // The element keeps ownership of this buffer, which stays valid while m_file does; it must not
    // be freed here.
    Uint8* data = nullptr;
    if (element->getUint8Array(data).bad() || !data)
        return false;
    Uint32 length = element->getLength();
    if (length == 0)
        return false;
    // The stored length, when given, says where the document ends; else the
    // value may carry one NUL that pads it to an even length.
    Uint32 documentLength = 0;
    // A stored length of 0 or beyond the value is disregarded, so the write stays inside the
    // buffer. For a value of 1000 bytes, a stored 999 writes 999; a stored 2000 falls through to
    // the NUL test, which drops at most one byte.
    if (ds->findAndGetUint32(DCM_EncapsulatedDocumentLength, documentLength).good() && documentLength > 0 &&
        documentLength <= length)
        length = documentLength;
    else if (data[length - 1] == 0)
        --length;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const qint64 written = out.write(reinterpret_cast<const char*>(data), qint64(length));
    out.close();
    if (written != qint64(length)) {
        // A short write, as on a full disk, must not leave a truncated PDF behind.
        out.remove();
        return false;
    }
    return true;
}

bool ZeReportFile::readStructuredReport(ZeReportEntry& entry, QString* reason)
{
    DcmFileFormat file;
    DSRDocument doc;
    // For an encapsulated entry whose file was read but does not parse as a structured report, the
    // reason is left untouched; other failures store DCMTK's condition text in it.
    const auto fail = [&](const OFCondition& condition, bool fileRead) {
        if (reason && (!fileRead || !entry.encapsulated))
            *reason = QString::fromLatin1(condition.text());
        return false;
    };
    try {
        const OFCondition loaded = ZeDicomNesting::loadFile(file, entry.sourcePath, ZeDicomNesting::Use::Document);
        if (loaded.bad())
            return fail(loaded, false);
        DcmDataset* ds = file.getDataset();
        if (!ds)
            return fail(EC_CorruptedData, false);
        // These flags let a report with some faulty content items still be read, instead of
        // failing as a whole.
        const OFCondition read =
            doc.read(*ds, DSRTypes::RF_skipInvalidContentItems | DSRTypes::RF_acceptInvalidContentItemValue);
        if (read.bad())
            return fail(read, true);
        const QString name = datasetText(ds, DCM_PatientName);
        // DICOM separates name components with "^", so "A^B" becomes "A B". An empty name keeps
        // what the entry already had.
        if (!name.isEmpty())
            entry.patientName = QString(name).replace('^', ' ');
        const size_t observers = doc.getNumberOfVerifyingObservers();
        // With no verifying observer, the content date and time stand in; one of them is enough to
        // add a line.
        if (observers == 0) {
            const QString date = datasetText(ds, DCM_ContentDate);
            const QString time = datasetText(ds, DCM_ContentTime);
            if (!date.isEmpty() || !time.isEmpty())
                entry.verificationDateTimes << dateText(date) + " " + timeText(time);
        } else {
            // DCMTK numbers the observers from 1, hence the inclusive upper bound.
            for (size_t i = 1; i <= observers; ++i) {
                OFString dateTime, observerName, organization;
                if (doc.getVerifyingObserver(i, dateTime, observerName, organization).good())
                    entry.verificationDateTimes << dateTimeText(dicomText(dateTime.c_str()).trimmed());
            }
        }
        // The tree's texts are the dataset's bytes: decoded by its character set.
        const QByteArray set = zeCharacterSetOf(ds);
        auto text = [&set](const OFString& value, DcmEVR vr) {
            return zeValueText(vr, value.c_str(), int(value.length()), set);
        };
        auto lines = QSharedPointer<QList<ZeReportContentLine>>::create();
        DSRDocumentTree& tree = doc.getTree();
        // gotoRoot() gives 0 for an empty tree, which leaves an empty list rather than a null one.
        // iterate(true) descends into children before moving to siblings, so lines come in
        // document order: 1, 1.1, 1.1.1, 1.2.
        if (tree.gotoRoot() > 0) {
            do {
                const DSRContentItem& item = tree.getCurrentContentItem();
                const DSRTypes::E_ValueType type = item.getValueType();
                // In a do-while loop, continue still evaluates the condition, so the cursor moves
                // on.
                if (type == DSRTypes::VT_invalid)
                    continue;
                ZeReportContentLine line;
                OFString position;
                tree.getPosition(position, '.');
                line.position = QString::fromLatin1(position.c_str());
                line.level = int(tree.getLevel());
                line.valueType = int(type);
                const QString concept = text(item.getConceptName().getCodeMeaning(), EVR_LO);
                switch (type) {
                case DSRTypes::VT_Container:
                    line.label = QStringLiteral("Container");
                    line.value = concept;
                    break;
                case DSRTypes::VT_Code:
                    line.label = concept;
                    // Shows the code's readable meaning, not the code value itself.
                    line.value = text(item.getCodeValue().getCodeMeaning(), EVR_LO);
                    break;
                case DSRTypes::VT_Text:
                    line.label = concept;
                    line.value = text(item.getStringValue(), EVR_UT);
                    break;
                case DSRTypes::VT_Num:
                    line.label = concept;
                    line.value = dicomText(item.getNumericValue().getNumericValue().c_str());
                    break;
                default:
                    // Other value types keep an empty value; their concept name and position still
                    // give a line.
                    line.label = concept;
                    break;
                }
                lines->append(line);
            } while (tree.iterate(true) > 0);
        }
        // Assigned only after the whole walk, so an exception during it leaves the entry's earlier
        // list in place.
        entry.contentLines = lines;
    } catch (...) {
        // No exception leaves this method; passing false makes the reason be stored for
        // encapsulated entries too.
        return fail(EC_CorruptedData, false);
    }
    return true;
}
