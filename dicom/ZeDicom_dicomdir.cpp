// The DICOMDIR reader of ZeDicom: directory records into the node tree.
#include "ZeDicom.h"

#include "ZeDicomDirNode.h"
#include "ZeDicomItemTexts.h"
#include "ZeDicomLocker.h"
#include "ZeDicomNesting.h"
#include "ZeDicomTexts.h"
#include "ZeMediaPath.h"
#include "ZePath.h"
#include "ZeSetup.h"
#include "ZeTempFolders.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>

#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcerror.h"
#include "dcmtk/dcmdata/dcdicdir.h"
#include "dcmtk/dcmdata/dcdirrec.h"
#include "dcmtk/dcmdata/dcfilefo.h"

namespace {

const QString InvalidDicomDir = QStringLiteral("DICOMDIR is not valid");

// The character set of the file at `path`: its SpecificCharacterSet, read
// from the first elements of its dataset only. Empty when it names none.
// `readable` tells whether the file could be read at all.
QByteArray fileCharacterSet(const QString& path, bool* readable)
{
    *readable = false;
    // Read on the GUI thread while the splash shows: a deflated file is
    // bounded as a document.
    if (path.isEmpty() || ZeDicomNesting::checkFile(path, ZeDicomNesting::Use::Document).bad())
        return QByteArray();
    try {
        DcmFileFormat file;
        // Nothing past (0008,0005) is parsed.
        const OFCondition status = file.loadFileUntilTag(OFFilename(toDcmtkPath(path).constData()), EXS_Unknown,
                                                         EGL_noChange, 256, ERM_autoDetect, DcmTagKey(0x0008, 0x0006));
        DcmDataset* dataset = file.getDataset();
        *readable = status.good() || (dataset && dataset->card() > 0);
        return *readable ? zeCharacterSetOf(dataset) : QByteArray();
    } catch (const std::exception&) {
        return QByteArray();
    }
}

// Which character set decodes the texts of a record: its own
// SpecificCharacterSet, else the DICOMDIR's; when neither names one, that
// of the first file referenced at or below the record (other toolkits write
// DICOMDIRs that leave the set out, while their files name it).
class RecordSets
{
public:
    RecordSets(const QByteArray& directorySet, ZeMediaPath* media) : m_directorySet(directorySet), m_media(media) {}

    QByteArray setOf(DcmDirectoryRecord* record)
    {
        const QByteArray own = zeCharacterSetOf(record);
        if (!own.isEmpty())
            return own;
        if (!m_directorySet.isEmpty())
            return m_directorySet;
        auto it = m_referenced.constFind(record);
        if (it == m_referenced.constEnd()) {
            int attempts = 0;
            it = m_referenced.insert(record, referencedSet(record, &attempts));
        }
        return it.value().trimmed();
    }

private:
    // The set of the first readable file referenced at or below `record`
    // (a blank when that file names none, which ends the search); a damaged
    // disc is not searched through: a few unreadable files end it.
    QByteArray referencedSet(DcmDirectoryRecord* record, int* attempts)
    {
        const char* fileId = nullptr;
        if (record->findAndGetString(DCM_ReferencedFileID, fileId, OFFalse).good() && fileId && *fileId) {
            ++*attempts;
            bool readable = false;
            const QByteArray set = fileSet(m_media->resolve(dicomText(fileId)), &readable);
            if (readable)
                return set.isEmpty() ? QByteArray(" ") : set;
        }
        for (DcmDirectoryRecord* sub = record->nextSub(nullptr); sub && *attempts < MaximumAttempts;
             sub = record->nextSub(sub)) {
            const QByteArray set = referencedSet(sub, attempts);
            if (!set.isEmpty())
                return set;
        }
        return QByteArray();
    }

    // fileCharacterSet, each file read once: the patient, study and series
    // records of a branch all lead to its first image.
    QByteArray fileSet(const QString& path, bool* readable)
    {
        auto it = m_files.constFind(path);
        if (it == m_files.constEnd()) {
            bool read = false;
            const QByteArray set = fileCharacterSet(path, &read);
            it = m_files.insert(path, qMakePair(read, set));
        }
        *readable = it.value().first;
        return it.value().second;
    }

    static constexpr int MaximumAttempts = 4;
    QByteArray m_directorySet;
    ZeMediaPath* m_media;
    QHash<DcmDirectoryRecord*, QByteArray> m_referenced;
    QHash<QString, QPair<bool, QByteArray>> m_files;
};

// A record's attribute as text; false when it is absent, cannot be read or is
// empty, so that the field it feeds stays empty. Texts of the VRs a
// character set applies to are decoded by the record's set (RecordSets).
bool recordText(DcmDirectoryRecord* record, const DcmTagKey& tag, QString* text, RecordSets* sets = nullptr)
{
    const char* value = nullptr;
    Uint32 length = 0;
    if (record->findAndGetString(tag, value, length, OFFalse).bad() || !value || length == 0)
        return false;
    const DcmEVR vr = DcmTag(tag).getEVR();
    if (sets && zeCharacterSetApplies(vr) && needsCharacterSet(value, int(length)))
        *text = zeValueText(vr, value, int(length), sets->setOf(record));
    else
        *text = dicomText(value, int(length));
    return !text->isEmpty();
}

QString recordText(DcmDirectoryRecord* record, const DcmTagKey& tag, RecordSets* sets = nullptr)
{
    QString text;
    recordText(record, tag, &text, sets);
    return text;
}

bool isDescribedType(const QString& type)
{
    static const QStringList types = {QStringLiteral("IMAGE"),     QStringLiteral("SR DOCUMENT"),
                                      QStringLiteral("ENCAP DOC"), QStringLiteral("KEY OBJECT DOC"),
                                      QStringLiteral("WAVEFORM"),  QStringLiteral("PRESENTATION"),
                                      QStringLiteral("RAW DATA")};
    return types.contains(type);
}

bool isStructuredReportClass(const QString& sopClass)
{
    static const QStringList classes = {
        QStringLiteral("1.2.840.10008.5.1.4.1.1.88.11"), QStringLiteral("1.2.840.10008.5.1.4.1.1.88.22"),
        QStringLiteral("1.2.840.10008.5.1.4.1.1.88.33"), QStringLiteral("1.2.840.10008.5.1.4.1.1.88.50"),
        QStringLiteral("1.2.840.10008.5.1.4.1.1.88.65"), QStringLiteral("1.2.840.10008.5.1.4.1.1.88.69")};
    return classes.contains(sopClass);
}

// Where the PDF form of a report goes. Reports with the same file name in
// different folders (ST1/SE1/IM1, ST2/SE1/IM1) get different names.
QString reportPdfPath(const QString& filePath)
{
    const QByteArray digest = QCryptographicHash::hash(filePath.toUtf8(), QCryptographicHash::Sha1).toHex();
    return ZeTempFolders::folder() + QLatin1Char('/') + QFileInfo(filePath).completeBaseName() +
           QLatin1Char('_') + QString::fromLatin1(digest.left(12)) + QStringLiteral(".pdf");
}

// The description of a report record: its content date and its title (the
// document title of an encapsulated document, else the meaning of its
// concept name), or else the series description.
QString reportDescription(DcmDirectoryRecord* record, const QString& seriesDescription, RecordSets* sets)
{
    QStringList parts;
    QString date;
    if (recordText(record, DCM_ContentDate, &date))
        parts << dateText(date);
    QString title;
    if (!recordText(record, DCM_DocumentTitle, &title, sets)) {
        DcmItem* concept = nullptr;
        if (record->findAndGetSequenceItem(DCM_ConceptNameCodeSequence, concept, 0).good() && concept) {
            // The code item may name a set of its own.
            QByteArray set = zeCharacterSetOf(concept);
            DcmElement* meaning = nullptr;
            char* value = nullptr;
            if (concept->findAndGetElement(DCM_CodeMeaning, meaning, OFFalse).good() && meaning &&
                meaning->getString(value).good() && value) {
                const int length = int(meaning->getLength());
                if (set.isEmpty() && needsCharacterSet(value, length))
                    set = sets->setOf(record);
                title = zeValueText(EVR_LO, value, length, set);
            }
        }
    }
    title = title.simplified();
    if (!title.isEmpty())
        parts << title;
    if (parts.isEmpty())
        return seriesDescription.simplified();
    return parts.join(QLatin1Char(' '));
}

// The content date and title of the structured report at `path`, read from
// its file, for a record that names neither (another toolkit's IMAGE
// record). Empty when the file says neither or cannot be read. Read on the
// GUI thread while the splash shows, as the character sets are: bounded as
// a document, and nothing from its content tree on is parsed.
QString fileReportDescription(const QString& path)
{
    if (path.isEmpty() || ZeDicomNesting::checkFile(path, ZeDicomNesting::Use::Document).bad())
        return QString();
    try {
        DcmFileFormat file;
        file.loadFileUntilTag(OFFilename(toDcmtkPath(path).constData()), EXS_Unknown, EGL_noChange, 4096,
                              ERM_autoDetect, DCM_ContentSequence);
        DcmDataset* dataset = file.getDataset();
        if (!dataset)
            return QString();
        const QByteArray set = zeCharacterSetOf(dataset);
        QStringList parts;
        const char* date = nullptr;
        if (dataset->findAndGetString(DCM_ContentDate, date).good() && date && *date)
            parts << dateText(dicomText(date));
        DcmItem* concept = nullptr;
        DcmElement* meaning = nullptr;
        char* value = nullptr;
        if (dataset->findAndGetSequenceItem(DCM_ConceptNameCodeSequence, concept, 0).good() && concept &&
            concept->findAndGetElement(DCM_CodeMeaning, meaning, OFFalse).good() && meaning &&
            meaning->getString(value).good() && value) {
            const QString title = zeValueText(EVR_LO, value, int(meaning->getLength()), set).simplified();
            if (!title.isEmpty())
                parts << title;
        }
        return parts.join(QLatin1Char(' '));
    } catch (const std::exception&) {
        return QString();
    }
}

struct PatientTexts
{
    QString name, id, birthDate, sex;
};

struct StudyTexts
{
    QString dateTime, uid, description, accessionNumber;
    int index = 0;
};

struct SeriesTexts
{
    QString modality, uid, description;
    int index = 0;
};

void deleteTree(QList<QList<QList<ZeDicomDirNode*>*>*>& patients)
{
    for (QList<QList<ZeDicomDirNode*>*>* patient : patients) {
        for (QList<ZeDicomDirNode*>* series : *patient) {
            qDeleteAll(*series);
            delete series;
        }
        delete patient;
    }
    patients.clear();
}

} // namespace

QList<QList<QList<ZeDicomDirNode*>*>*> ZeDicom::readDicomDir(const QString& folder, QString* error)
{
    // Settings first: no setup read while the file's lock is held.
    const QMap<QString, int> general = m_setup ? m_setup->generalOptions() : QMap<QString, int>();
    const bool hideRawData = zeSetupValue(general, QStringLiteral("hide_raw_data"), 0) == 1;
    const QString unnamedStudy = tr("Unnamed Study");
    // Touch the temporary folders before reading, so that the report paths are known.
    ZeTempFolders::folder();

    ZeDicomLocker lock(&m_lock);
    m_reports.clear();
    m_presentationReferences.clear();

    QList<QList<QList<ZeDicomDirNode*>*>*> result;
    ZeMediaPath media(folder);

    // DCMTK parses recursively and throws on some damaged values: a file
    // that nests too deeply is not handed to it, and a throw counts as a
    // damaged DICOMDIR.
    m_status = ZeDicomNesting::checkFile(m_fileName, ZeDicomNesting::Use::Directory);
    // Why the check refused the file (too deep, too large once inflated, a
    // read error of the medium) goes with the message.
    const QString refusal = m_status.bad() ? dicomText(m_status.text()) : QString();
    if (m_status.good()) {
        try {
            // Nothing below marks the DICOMDIR modified, so its destructor never
            // writes it back.
            DcmDicomDir dicomDir(OFFilename(toDcmtkPath(m_fileName).constData()), nullptr);
            m_status = dicomDir.error();
            // A tree that DCMTK could only partly build (record offsets it
            // refused) counts as damaged: nothing of it is shown.
            DcmDirectoryRecord& root = dicomDir.getRootRecord();
            DcmDirectoryRecord* firstPatient = m_status.good() ? root.nextSub(nullptr) : nullptr;

            OFString directorySetText;
            dicomDir.getDirFileFormat().getDataset()->findAndGetOFStringArray(DCM_SpecificCharacterSet,
                                                                              directorySetText, OFFalse);
            const QByteArray directorySet = QByteArray(directorySetText.c_str()).trimmed();
            RecordSets sets(directorySet, &media);

            int studyCounter = 0;
            for (DcmDirectoryRecord* patientRecord = firstPatient; patientRecord;
                 patientRecord = root.nextSub(patientRecord)) {
                PatientTexts patient;
                patient.name =
                    recordText(patientRecord, DCM_PatientName, &sets).replace(QLatin1Char('^'), QLatin1Char(' '));
                patient.id = recordText(patientRecord, DCM_PatientID, &sets);
                QString birthDate;
                if (recordText(patientRecord, DCM_PatientBirthDate, &birthDate))
                    patient.birthDate = dateText(birthDate);
                patient.sex = recordText(patientRecord, DCM_PatientSex);
                int seriesCounter = -1;
                QList<QList<ZeDicomDirNode*>*>* patientList = nullptr;

                for (DcmDirectoryRecord* studyRecord = patientRecord->nextSub(nullptr); studyRecord;
                     studyRecord = patientRecord->nextSub(studyRecord)) {
                    StudyTexts study;
                    QString date, time;
                    if (recordText(studyRecord, DCM_StudyDate, &date))
                        study.dateTime = dateText(date) + QLatin1Char(' ');
                    if (recordText(studyRecord, DCM_StudyTime, &time))
                        study.dateTime += timeText(time);
                    else
                        study.dateTime.clear();
                    study.uid = recordText(studyRecord, DCM_StudyInstanceUID);
                    study.description = recordText(studyRecord, DCM_StudyDescription, &sets);
                    if (study.description.isEmpty())
                        study.description = unnamedStudy;
                    study.accessionNumber = recordText(studyRecord, DCM_AccessionNumber, &sets);
                    study.index = ++studyCounter;

                    for (DcmDirectoryRecord* seriesRecord = studyRecord->nextSub(nullptr); seriesRecord;
                         seriesRecord = studyRecord->nextSub(seriesRecord)) {
                        SeriesTexts series;
                        series.modality = recordText(seriesRecord, DCM_Modality);
                        series.uid = recordText(seriesRecord, DCM_SeriesInstanceUID);
                        series.description = recordText(seriesRecord, DCM_SeriesDescription, &sets);
                        series.index = ++seriesCounter;
                        int entryCounter = -1;
                        bool firstArmed = true;
                        QList<ZeDicomDirNode*>* seriesList = nullptr;

                        for (DcmDirectoryRecord* entry = seriesRecord->nextSub(nullptr); entry;
                             entry = seriesRecord->nextSub(entry)) {
                            auto* node = new ZeDicomDirNode;
                            QString type = recordText(entry, DCM_DirectoryRecordType);
                            const QString recordType = type;
                            bool isReport = type == QLatin1String("SR DOCUMENT");
                            if (isDescribedType(type)) {
                                if (type == QLatin1String("ENCAP DOC")) {
                                    node->setEncapsulatedDocument(true);
                                    type = QStringLiteral("SR DOCUMENT");
                                    isReport = true;
                                }
                                node->setReferencedSopInstanceUid(
                                    recordText(entry, DCM_ReferencedSOPInstanceUIDInFile));
                                const QString sopClass = recordText(entry, DCM_ReferencedSOPClassUIDInFile);
                                node->setReferencedSopClassUid(sopClass);
                                if (sopClass == QLatin1String("1.2.840.10008.5.1.4.1.1.13.1.2"))
                                    node->setXRay3DCraniofacial(true);
                                if (sopClass == QLatin1String("1.2.840.10008.5.1.4.1.1.11.1"))
                                    type = QStringLiteral("PRESENTATION");
                                if (type != QLatin1String("SR DOCUMENT") &&
                                    isStructuredReportClass(sopClass)) {
                                    type = QStringLiteral("SR DOCUMENT");
                                    isReport = true;
                                }
                                // An encapsulated PDF that another toolkit lists
                                // as an image is the report it holds.
                                if (type != QLatin1String("SR DOCUMENT") &&
                                    sopClass == QLatin1String("1.2.840.10008.5.1.4.1.1.104.1")) {
                                    node->setEncapsulatedDocument(true);
                                    type = QStringLiteral("SR DOCUMENT");
                                    isReport = true;
                                }
                                QString fileId;
                                if (recordText(entry, DCM_ReferencedFileID, &fileId)) {
                                    node->setFilePath(media.resolve(fileId));
                                    node->setReferencedFileId(fileId);
                                }
                                node->setSeriesIndex(qint16(series.index));
                                node->setStudyIndex(study.index);
                                node->setModality(series.modality);
                                node->setStudyDescription(study.description);
                                node->setSeriesInstanceUid(series.uid);
                                node->setStudyDateTime(study.dateTime);
                                node->setStudyInstanceUid(study.uid);
                                node->setPatientName(patient.name);
                                node->setPatientId(patient.id);
                                node->setPatientBirthDate(patient.birthDate);
                                node->setPatientSex(patient.sex);
                                node->setAccessionNumber(study.accessionNumber);
                                if (firstArmed) {
                                    node->setFirstOfSeries(true);
                                    firstArmed = false;
                                }
                            }
                            node->setDirectoryRecordType(type);
                            ++entryCounter;
                            node->setImageNumber(quint16(entryCounter));
                            node->setOriginalNumber(entryCounter);

                            if (isReport) {
                                ZeReportEntry report;
                                report.sourcePath = node->filePath();
                                report.pdfPath = reportPdfPath(node->filePath());
                                report.patientName = patient.name;
                                report.patientId = patient.id;
                                report.encapsulated = node->encapsulatedDocument();
                                report.description = reportDescription(entry, QString(), &sets);
                                // A record of another type names no content date
                                // or title: the report's file does.
                                if (report.description.isEmpty() && !report.encapsulated &&
                                    recordType != QLatin1String("SR DOCUMENT"))
                                    report.description = fileReportDescription(node->filePath());
                                if (report.description.isEmpty())
                                    report.description = series.description.simplified();
                                m_reports.append(report);
                            }
                            if (type == QLatin1String("PRESENTATION")) {
                                const char* uid = nullptr;
                                if (entry->findAndGetString(DCM_ReferencedSOPInstanceUID, uid, OFTrue)
                                        .good() &&
                                    uid && *uid)
                                    addPresentationReference(node, dicomText(uid));
                            }
                            const bool dropped = type == QLatin1String("PRESENTATION") ||
                                                 type == QLatin1String("RT STRUCTURE SET") ||
                                                 (type == QLatin1String("RAW DATA") && hideRawData);
                            if (dropped) {
                                delete node;
                                continue;
                            }
                            if (!seriesList)
                                seriesList = new QList<ZeDicomDirNode*>;
                            seriesList->append(node);
                        }
                        if (seriesList) {
                            if (!patientList)
                                patientList = new QList<QList<ZeDicomDirNode*>*>;
                            patientList->append(seriesList);
                        }
                    }
                }
                if (patientList)
                    result.append(patientList);
            }
        } catch (const std::exception&) {
            m_status = EC_CorruptedData;
            deleteTree(result);
        }
    }

    if (result.isEmpty()) {
        deleteTree(result);
        m_reports.clear();
        m_presentationReferences.clear();
        const QString text = refusal.isEmpty() ? InvalidDicomDir : InvalidDicomDir + QStringLiteral(": ") + refusal;
        if (error)
            *error = text;
        throw text;
    }

    // Presentation states: the last one naming an image wins.
    QHash<QString, QString> statePaths;
    for (const ZePresentationReference& reference : qAsConst(m_presentationReferences))
        statePaths.insert(reference.referencedSopInstanceUid, reference.gspsFilePath);
    if (!statePaths.isEmpty()) {
        for (QList<QList<ZeDicomDirNode*>*>* patient : qAsConst(result))
            for (QList<ZeDicomDirNode*>* series : qAsConst(*patient))
                for (ZeDicomDirNode* node : qAsConst(*series)) {
                    auto it = statePaths.constFind(node->referencedSopInstanceUid());
                    if (it != statePaths.constEnd() && !node->referencedSopInstanceUid().isEmpty())
                        node->setPresentationStatePath(it.value());
                }
    }

    // Key-object series first, structured reports last.
    for (QList<QList<ZeDicomDirNode*>*>* patient : qAsConst(result)) {
        for (int position = patient->size() - 1; position >= 0; --position) {
            if (patient->at(position)->first()->directoryRecordType() == QLatin1String("KEY OBJECT DOC"))
                patient->move(position, 0);
            if (patient->at(position)->first()->directoryRecordType() == QLatin1String("SR DOCUMENT"))
                patient->move(position, patient->size() - 1);
        }
    }
    return result;
}
