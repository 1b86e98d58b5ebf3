/*
 * Examines one directory node at a time and reshapes the shared series lists to fit what its
 * dataset holds. analyseNode is the entry: it opens the node and then replaces a key-object
 * document by its images, pairs a mammography series, splits a multi-frame object, or marks video
 * and localizers. The lists are changed in place, and an inner list that runs empty is deleted, so
 * a pointer to one must not be kept across a call. All changes go into one record, where a later
 * one overwrites an earlier one. The callback runs at most once for a node until its reported flag
 * is cleared.
 */
#include "ZeSeriesAnalyser.h"

#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomLocker.h"
#include "ZeDicomTexts.h"
#include "ZeMemoryBudget.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcelem.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcpixel.h"
#include "dcmtk/dcmdata/dcpixseq.h"
#include "dcmtk/dcmdata/dcpxitem.h"
#include "dcmtk/dcmdata/dcstack.h"

#include <algorithm>
#include <climits>

namespace {

const QString KeyObjectType = QStringLiteral("KEY OBJECT DOC");
const QString StructuredReportType = QStringLiteral("SR DOCUMENT");

// Image numbers are 16-bit: a NumberOfFrames beyond that is not trusted further.
constexpr int MaxFrames = 65535;

} // namespace

ZeSeriesAnalyser::ZeSeriesAnalyser(QList<QList<ZeDicomDirNode*>*>* lists, tag_ESPANSION* record, Opener opener,
                                   Notifier examined)
    : m_lists(lists), m_record(record), m_open(std::move(opener)), m_examined(std::move(examined))
{
}

bool ZeSeriesAnalyser::isStructuredReport(const ZeDicomDirNode* node)
{
    return node && node->directoryRecordType() == StructuredReportType;
}

// Searches list by list for the pointer itself and gives the first place found. The outputs are
// left untouched when the node is in no list, so callers must test the result. The const_cast only
// matches the list's element type; the node is not changed.
bool ZeSeriesAnalyser::nodePosition(const ZeDicomDirNode* node, int* series, int* position) const
{
    for (int s = 0; s < m_lists->size(); ++s) {
        const int p = m_lists->at(s)->indexOf(const_cast<ZeDicomDirNode*>(node));
        if (p >= 0) {
            if (series)
                *series = s;
            if (position)
                *position = p;
            return true;
        }
    }
    return false;
}

int ZeSeriesAnalyser::nextSeriesIndex(const QList<ZeDicomDirNode*>* extra) const
{
    // Starting at -1 makes the first index 0 when there are no nodes. Gaps are not filled: indices
    // 0, 1 and 4 give 5. `extra` is for nodes that are not in the lists at the moment of the call.
    int highest = -1;
    for (const QList<ZeDicomDirNode*>* series : *m_lists) {
        for (const ZeDicomDirNode* node : *series)
            highest = qMax(highest, int(node->seriesIndex()));
    }
    if (extra) {
        for (const ZeDicomDirNode* node : *extra)
            highest = qMax(highest, int(node->seriesIndex()));
    }
    return highest + 1;
}

QString ZeSeriesAnalyser::filePathOfSop(const QString& uid) const
{
    for (const QList<ZeDicomDirNode*>* series : *m_lists) {
        for (const ZeDicomDirNode* node : *series) {
            // Nodes without a path are passed over, so a key-object node that has just taken on
            // this UID cannot answer for itself.
            if (node->referencedSopInstanceUid() == uid && !node->filePath().isEmpty())
                return node->filePath();
        }
    }
    return QString();
}

// Takes the identity from the node as it is now, so the node must have its new series index before
// this is called. previousElement is left alone.
void ZeSeriesAnalyser::setRecord(ZeDicomDirNode* node, int kind)
{
    m_record->bEspanded = true;
    m_record->element.sSOP = node->referencedSopInstanceUid();
    m_record->element.iFrameNumber = node->frameNumber();
    m_record->element.iIndex = node->originalNumber();
    m_record->element.sType = node->directoryRecordType();
    m_record->iSeriesIndex = node->seriesIndex();
    m_record->iKind = kind;
}

void ZeSeriesAnalyser::reportOnce(ZeDicomDirNode* node)
{
    if (node->expansionReported())
        return;
    // Set before the callback runs, so that a call coming back for the same node finds it already
    // reported.
    node->setExpansionReported(true);
    if (m_examined)
        m_examined();
}

QStringList ZeSeriesAnalyser::referencedUids(ZeDicom* dicom)
{
    QStringList found;
    if (!dicom)
        return found;
    {
        ZeDicomLocker lock(dicom->dcmtkLock());
        DcmDataset* dataset = dicom->dataset();
        if (!dataset)
            return found;
        DcmStack stack;
        // OFTrue makes the walk enter sequences, so references nested at any depth are found. The
        // lock is held for the whole walk, because the stack points into the dataset.
        while (dataset->nextObject(stack, OFTrue).good()) {
            DcmObject* object = stack.top();
            if (!object || object->getTag() != DCM_ReferencedSOPInstanceUID)
                continue;
            OFString value;
            if (static_cast<DcmElement*>(object)->getOFStringArray(value).good()) {
                const QString uid = dicomText(value.c_str()).trimmed();
                if (!uid.isEmpty() && !found.contains(uid))
                    found.append(uid);
            }
        }
    }
    // The order of first appearance is turned round: references A, B, A, C are collected as A, B,
    // C and returned as C, B, A.
    std::reverse(found.begin(), found.end());
    return found;
}

// A missing or blank value means a single image and gives 1, while text that is no whole number
// gives 0. Neither is above 1, so analyseNode expands nothing in both cases.
int ZeSeriesAnalyser::numberOfFrames(ZeDicom* dicom)
{
    QString text;
    if (!dicom || !dicom->readString("NumberOfFrames", &text) || text.trimmed().isEmpty())
        return 1;
    bool ok = false;
    const int frames = text.trimmed().toInt(&ok, 10);
    return ok ? qMin(frames, MaxFrames) : 0;
}

// Gives an upper limit for the frame count, drawn from the size of the pixel data. INT_MAX means
// that no limit could be found; analyseNode takes the smaller of the two counts, so NumberOfFrames
// then stands alone.
int ZeSeriesAnalyser::framesInPixelData(ZeDicom* dicom)
{
    if (!dicom)
        return INT_MAX;
    ZeDicomLocker lock(dicom->dcmtkLock());
    DcmDataset* data = dicom->dataset();
    DcmElement* element = nullptr;
    if (!data || data->findAndGetElement(DCM_PixelData, element, OFFalse).bad() || !element)
        return INT_MAX;
    auto* pixelData = dynamic_cast<DcmPixelData*>(element);
    const E_TransferSyntax syntax = data->getOriginalXfer();
    if (DcmXfer(syntax).isEncapsulated()) {
        DcmPixelSequence* sequence = nullptr;
        if (!pixelData || pixelData->getEncapsulatedRepresentation(syntax, nullptr, sequence).bad() ||
            !sequence || sequence->card() < 1)
            return INT_MAX;
        // Item 0 of the sequence is the offset table, with 4 bytes per frame: a length of 40 means
        // 10 frames. When it is empty, the remaining items are counted; a frame may span several
        // of them, so this can be too high but still serves as a limit.
        DcmPixelItem* table = nullptr;
        if (sequence->getItem(table, 0).good() && table && table->getLength() >= 4)
            return int(qMin<quint64>(table->getLength() / 4, INT_MAX));
        return int(qMin<quint64>(sequence->card() - 1, INT_MAX));
    }
    const quint64 frameBits = ZeDicom::nativeFrameBits(data);
    if (frameBits == 0)
        return INT_MAX;
    // An incomplete last frame is not counted. With 4194304 bits per frame, 5242880 bytes are
    // 41943040 bits and give 10 frames. The product is taken in 64 bits, since length times 8 can
    // exceed 32.
    const quint64 frames = quint64(element->getLength()) * 8 / frameBits;
    return int(qMin<quint64>(frames, INT_MAX));
}

int ZeSeriesAnalyser::frameTime(ZeDicom* dicom)
{
    QString text;
    if (!dicom || !dicom->readString("FrameTime", &text) || text.trimmed().isEmpty())
        return 40;
    bool ok = false;
    const double ms = text.trimmed().toDouble(&ok);
    // Written as !(ms >= 0) so that NaN is refused along with negative values. The upper bound
    // keeps the cast to int in range. A valid 33.37 becomes 33, and a missing value has already
    // given 40.
    if (!ok || !(ms >= 0) || ms > 1e9)
        return 0;
    return int(ms);
}

// The text by which arrangeMammography matches a left image with a right one: the code value of
// the view or, without one, its meaning. An empty key means the view is unknown, and such an image
// gets no partner.
QString ZeSeriesAnalyser::viewKey(ZeDicom* dicom)
{
    if (!dicom)
        return QString();
    QString key = dicom->itemValue(QStringLiteral("ViewCodeSequence"), QStringLiteral("CodeValue")).trimmed();
    if (key.isEmpty())
        key = dicom->itemValue(QStringLiteral("ViewCodeSequence"), QStringLiteral("CodeMeaning")).trimmed();
    return key;
}

bool ZeSeriesAnalyser::isMpeg2(ZeDicom* dicom)
{
    // Transfer-syntax code 15: MPEG-2 main profile at main level.
    return dicom && dicom->transferSyntaxCode() == 15;
}

void ZeSeriesAnalyser::analyseNode(ZeDicomDirNode* node, QString& sop)
{
    if (!node || !m_open(node) || !node->dicom())
        return;
    ZeDicom* dicom = node->dicom();
    // The images made from a document keep its record type, so the reference flag is what stops
    // them from being expanded again.
    if (node->directoryRecordType() == KeyObjectType && !node->keyObjectReference()) {
        expandKeyObject(node, sop);
        return;
    }
    // A NumberOfFrames beyond what the pixel data holds would only add placeholders.
    const int frames = qMin(numberOfFrames(dicom), framesInPixelData(dicom));
    // The arranged flag ends this branch for a node: when it is examined again, it goes on to the
    // checks below.
    if (node->isMammography() && !node->mammographyArranged() && frames <= 1) {
        arrangeMammography(node);
        return;
    }
    // Video must be marked before the frame count is acted on, because the mark keeps the object
    // whole.
    if (isMpeg2(dicom))
        markMpegVideo(node);
    if (frames > 1 && !node->mpegVideo() && !node->multiFrame()) {
        expandMultiFrame(node, frames, frameTime(dicom));
        // The split moves nodes between lists, so numbers that no longer match positions are set
        // anew.
        renumberNodes();
    }
    if (!node->localizer())
        checkLocalizer(node);
    node->setExpanded(true);
    reportOnce(node);
}

// Puts a new list, with one node per referenced image, in the place of the document node. The
// document's own node is reused for the first image, so pointers to it stay valid, and fresh nodes
// are made for the others. If other nodes share the document's series, they stay in their list,
// which moves one place back.
void ZeSeriesAnalyser::expandKeyObject(ZeDicomDirNode* node, QString& sop)
{
    int s = 0;
    int p = 0;
    if (!nodePosition(node, &s, &p))
        return;
    // Saved now because the loop below overwrites the node's UID.
    tag_BUFFER_ELEMENT previous;
    previous.sSOP = node->referencedSopInstanceUid();
    previous.iFrameNumber = node->frameNumber();
    previous.sType = node->directoryRecordType();

    const QStringList uids = referencedUids(node->dicom());
    if (uids.isEmpty()) {
        // A document that references nothing stays as it is.
        node->setExpanded(true);
        reportOnce(node);
        return;
    }

    const QString patientName = node->patientName();
    const QString patientId = node->patientId();
    const qint16 seriesIndex = node->seriesIndex();
    const int studyIndex = node->studyIndex();
    auto* expanded = new QList<ZeDicomDirNode*>;
    for (int k = 0; k < uids.size(); ++k) {
        ZeDicomDirNode* target = node;
        if (k == 0) {
            // The pointer is kept before the node lets go of it, as the reference count is tested
            // only afterwards. A document that is still held elsewhere is not deleted.
            ZeDicom* document = node->dicom();
            node->setFilePath(QString());
            node->setLocalCopyPath(QString());
            node->setDicom(nullptr);
            // Nothing else holds the document once its node stands for an image.
            if (document && document->refCount() == 0)
                delete document;
            // The caller's UID has to follow, since the node it passed in now stands for this
            // image.
            sop = uids.at(0);
        } else {
            target = new ZeDicomDirNode;
        }
        target->setDirectoryRecordType(KeyObjectType);
        target->setReferencedSopInstanceUid(uids.at(k));
        target->setPatientName(patientName);
        target->setPatientId(patientId);
        target->setImageNumber(quint16(k));
        target->setOriginalNumber(k);
        target->setSeriesIndex(seriesIndex);
        target->setStudyIndex(studyIndex);
        target->setLocalizer(false);
        target->setKeyObjectReference(true);
        target->setImage(nullptr);
        // The image can only be loaded if some node in the lists knows its file. Without one the
        // node is still added, marked as missing, so that the positions match the order of the
        // references.
        const QString path = filePathOfSop(uids.at(k));
        if (!path.isEmpty()) {
            target->setFilePath(path);
            m_open(target);
        } else {
            target->setMissing(true);
        }
        target->setExpanded(true);
        target->setExpansionReported(true);
        expanded->append(target);
    }

    QList<ZeDicomDirNode*>* series = m_lists->at(s);
    series->removeAt(p);
    if (series->isEmpty()) {
        // Whether the old list is deleted or stays with its other nodes, s remains the place for
        // the new one.
        m_lists->removeAt(s);
        delete series;
    }
    m_lists->insert(s, expanded);

    m_record->bEspanded = true;
    m_record->element.sSOP = uids.at(0);
    m_record->element.iFrameNumber = 0;
    m_record->element.iIndex = 0;
    m_record->element.sType = KeyObjectType;
    m_record->previousElement = previous;
    m_record->iSeriesIndex = seriesIndex;
    m_record->iKind = tag_ESPANSION::KeyObject;
}

// Makes the node the first frame and adds a new node for each further one, all sharing one
// dataset. The frames form a list of their own under a fresh series index, and what is left of the
// old series is split into examined and unexamined nodes. If M is taken from [A, M, B], where only
// A was examined, the lists become [M and its frames], [A], [B].
void ZeSeriesAnalyser::expandMultiFrame(ZeDicomDirNode* node, int frames, double frameTimeMs)
{
    int s = 0;
    int p = 0;
    if (!nodePosition(node, &s, &p))
        return;
    // Keeps the highest frame number, 65534 at most, within the 16 bits of the image number.
    frames = qBound(1, frames, MaxFrames);
    ZeDicom* dicom = node->dicom();
    const int newIndex = nextSeriesIndex();

    node->setMultiFrame(true);
    node->setImageNumber(0);
    node->setOriginalNumber(0);
    node->setFrameTime(frameTimeMs);
    node->setSeriesIndex(qint16(newIndex));
    node->setFirstOfSeries(true);
    node->setNumberOfFrames(frames);
    auto* frameList = new QList<ZeDicomDirNode*>{node};

    qint64 pixelBytes = 0;
    // Worked out once, because the frames share the same dataset.
    const qint64 cost = ZeMemoryBudget::memoryCostOf(dicom, &pixelBytes);
    for (int k = 1; k < frames; ++k) {
        auto* frame = new ZeDicomDirNode;
        frame->setDicom(dicom);
        frame->setLocalCopyPath(node->localCopyPath());
        frame->setFilePath(node->filePath());
        frame->setReferencedFileId(node->referencedFileId());
        frame->setReferencedSopInstanceUid(node->referencedSopInstanceUid());
        frame->setDirectoryRecordType(node->directoryRecordType());
        frame->setMultiFrame(true);
        frame->setImageNumber(quint16(k));
        frame->setOriginalNumber(k);
        frame->setFrameTime(frameTimeMs);
        frame->setAccessionNumber(node->accessionNumber());
        frame->setAcquisitionTime(node->acquisitionTime());
        frame->setPatientBirthDate(node->patientBirthDate());
        frame->setPatientId(node->patientId());
        frame->setPatientSex(node->patientSex());
        frame->setPatientName(node->patientName());
        frame->setStudyInstanceUid(node->studyInstanceUid());
        frame->setSeriesTime(node->seriesTime());
        frame->setSeriesIndex(qint16(newIndex));
        frame->setStudyIndex(node->studyIndex());
        frame->setStudyDescription(node->studyDescription());
        frame->setSeriesInstanceUid(node->seriesInstanceUid());
        frame->setStudyDateTime(node->studyDateTime());
        frame->setModality(node->modality());
        frame->setReferencedSopClassUid(node->referencedSopClassUid());
        frame->setXRay3DCraniofacial(node->xRay3DCraniofacial());
        frame->setExpanded(true);
        frame->setExpansionReported(true);
        frame->setFirstOfSeries(false);
        frame->setNumberOfFrames(frames);
        frame->setMemoryCost(cost);
        frame->setPixelDataSize(pixelBytes);
        frame->setMammographyArranged(node->mammographyArranged());
        frameList->append(frame);
    }

    QList<ZeDicomDirNode*>* series = m_lists->at(s);
    series->removeAt(p);
    if (series->isEmpty()) {
        m_lists->removeAt(s);
        delete series;
    } else {
        auto* examined = new QList<ZeDicomDirNode*>;
        // takeAt closes the gap, so i moves on only when the node stays.
        for (int i = 0; i < series->size();) {
            if (series->at(i)->expanded())
                examined->append(series->takeAt(i));
            else
                ++i;
        }
        if (!examined->isEmpty()) {
            // The frame list is not among the lists yet and has to be passed in. If the highest
            // index was 4, the frames hold 5; without them the search could give 5 a second time.
            const qint16 examinedIndex = qint16(nextSeriesIndex(frameList));
            for (ZeDicomDirNode* moved : *examined)
                moved->setSeriesIndex(examinedIndex);
        }
        if (series->isEmpty()) {
            m_lists->removeAt(s);
            delete series;
        }
        if (examined->isEmpty())
            delete examined;
        else
            m_lists->insert(s, examined);
    }
    // Inserted last, so that the frames come before both remainders of the old series.
    m_lists->insert(s, frameList);

    setRecord(node, tag_ESPANSION::MultiFrame);
    m_record->element.iFrameNumber = 0;
    m_record->element.iIndex = 0;
}

// Sets both numbers of each node to its position in its own list. A series numbered 0, 1, 2 that
// lost its middle node becomes 0, 1.
void ZeSeriesAnalyser::renumberNodes()
{
    for (QList<ZeDicomDirNode*>* series : *m_lists) {
        for (int i = 0; i < series->size(); ++i) {
            series->at(i)->setImageNumber(quint16(i));
            series->at(i)->setOriginalNumber(i);
        }
    }
}

void ZeSeriesAnalyser::markMpegVideo(ZeDicomDirNode* node)
{
    node->setMpegVideo(true);
    setRecord(node, tag_ESPANSION::MpegVideo);
}

// Looks for the localizer words in the image type and the series description, ignoring case. The
// image type speaks for this image alone, so only the node is marked; a matching description
// covers the whole series. When both match, the image type decides.
void ZeSeriesAnalyser::checkLocalizer(ZeDicomDirNode* node)
{
    ZeDicom* dicom = node->dicom();
    if (!dicom)
        return;
    QString imageType;
    QString description;
    const bool byType = dicom->readString("ImageType", &imageType) &&
                        imageType.contains(QLatin1String("LOCALIZER"), Qt::CaseInsensitive);
    const bool byDescription = dicom->readString("SeriesDescription", &description) &&
                               (description.contains(QLatin1String("scout"), Qt::CaseInsensitive) ||
                                description.contains(QLatin1String("LOCALIZER"), Qt::CaseInsensitive));
    int s = 0;
    if (!(byType || byDescription) || !nodePosition(node, &s, nullptr))
        return;
    if (byType) {
        node->setLocalizer(true);
    } else {
        for (ZeDicomDirNode* member : *m_lists->at(s))
            member->setLocalizer(true);
    }
    m_record->reset();
    setRecord(node, tag_ESPANSION::Localizer);
}

// Opens the whole series, sorts its members by side and puts left and right images of the same
// view next to each other. The order changes only when both sides have equally many images and at
// least one pair is found. The nodes stay in the same list; only their positions change.
void ZeSeriesAnalyser::arrangeMammography(ZeDicomDirNode* node)
{
    int s = 0;
    if (!nodePosition(node, &s, nullptr))
        return;
    QList<ZeDicomDirNode*>* series = m_lists->at(s);
    for (ZeDicomDirNode* other : *series) {
        if (other == node || isStructuredReport(other))
            continue;
        m_open(other);
        // The other images count as arranged but not as examined, so that each still gets its own
        // localizer and frame checks without the series being sorted again.
        other->setMammographyArranged(true);
        other->setExpanded(false);
        other->setExpansionReported(false);
    }
    for (ZeDicomDirNode* member : *series) {
        if (!member->dicom())
            continue;
        // Laterality is read first and ImageLaterality only when it is blank. If both are blank,
        // the node keeps the side it already had.
        QString laterality = member->dicom()->stringValue("Laterality").trimmed();
        if (laterality.isEmpty())
            laterality = member->dicom()->stringValue("ImageLaterality").trimmed();
        if (!laterality.isEmpty())
            member->setLaterality(laterality);
    }

    QList<ZeDicomDirNode*> left;
    QList<ZeDicomDirNode*> right;
    QList<ZeDicomDirNode*> others;
    QList<ZeDicomDirNode*> reports;
    for (ZeDicomDirNode* member : *series) {
        if (isStructuredReport(member)) {
            reports.append(member);
        } else if (member->laterality() == QLatin1String("L")) {
            left.append(member);
        } else if (member->laterality() == QLatin1String("R")) {
            right.append(member);
        } else {
            // Any side other than exactly L or R lands here, an empty one included. The examined
            // node can be among them; both ways out set its expanded flag again.
            others.append(member);
            member->setMammographyArranged(true);
            member->setExpanded(false);
            member->setExpansionReported(false);
        }
    }

    auto finishUnchanged = [&]() {
        node->setExpanded(true);
        node->setMammographyArranged(true);
        reportOnce(node);
    };
    // Two left images and one right one, for example, leave the order as it was.
    if (left.size() != right.size() || left.isEmpty()) {
        finishUnchanged();
        return;
    }

    QList<ZeDicomDirNode*> arranged;
    QList<ZeDicomDirNode*> paired;
    // A working copy from which each matched image is removed, so that no right image is paired
    // twice.
    QList<ZeDicomDirNode*> remainingRight = right;
    for (ZeDicomDirNode* l : left) {
        const QString key = l->dicom() ? viewKey(l->dicom()) : QString();
        if (key.isEmpty())
            continue;
        for (int i = 0; i < remainingRight.size(); ++i) {
            ZeDicomDirNode* r = remainingRight.at(i);
            if (!r->dicom() || viewKey(r->dicom()) != key)
                continue;
            remainingRight.removeAt(i);
            // View mode 2 puts the right image first; other modes put the left one first.
            if (l->mammographyViewMode() == 2)
                arranged << r << l;
            else
                arranged << l << r;
            paired << l << r;
            break;
        }
    }
    if (arranged.isEmpty()) {
        finishUnchanged();
        return;
    }

    // Images without a partner follow the pairs, in their old order.
    QList<ZeDicomDirNode*> unpaired;
    // With left images of views A and B and right ones of B and C, the pair for B comes first,
    // then left A and right C.
    for (ZeDicomDirNode* member : *series) {
        if ((left.contains(member) || right.contains(member)) && !paired.contains(member))
            unpaired.append(member);
    }
    *series = arranged + unpaired + others + reports;
    node->setExpanded(true);
    reportOnce(node);
    setRecord(node, tag_ESPANSION::Mammography);
}

// Fills in only the sort values that the node still lacks, so values set earlier win over the
// dataset. A node without a dataset is left unchanged.
void ZeSeriesAnalyser::readSortKeys(ZeDicomDirNode* node)
{
    ZeDicom* dicom = node ? node->dicom() : nullptr;
    if (!dicom)
        return;
    if (!node->seriesTime().isValid())
        node->setSeriesTime(timeFromText(dicom->stringValue("SeriesTime").trimmed()));
    if (!node->acquisitionTime().isValid())
        node->setAcquisitionTime(timeFromText(dicom->stringValue("AcquisitionTime").trimmed()));
    if (!node->contentTime().isValid())
        node->setContentTime(timeFromText(dicom->stringValue("ContentTime").trimmed()));
    // 0.0 doubles as "not set", so a real location of 0 is read again on each call, with the same
    // result. The flag below tells a missing location from a true 0; text that is no number gives
    // 0.0 without the flag.
    if (node->sliceLocation() == 0.0) {
        const QString text = dicom->stringValue("SliceLocation").trimmed();
        if (!text.isEmpty()) {
            node->setSliceLocation(text.toDouble());
        } else {
            node->setSliceLocation(0.0);
            node->setNoSliceLocation(true);
        }
    }
}
