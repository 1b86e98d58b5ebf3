/*
 * Keeps the facts about one directory entry in a single Fields value that plain getters and
 * setters read and write. Setters that return bool report whether the text was taken; nothing is
 * cross-checked or signalled. Three queries combine fields: frameNumber() turns the image number
 * into a frame, isMammography() tests modality and SOP class, and indexInBufferList() matches the
 * node against buffered images, so those fields must be set before the queries give a meaningful
 * answer. The class takes no lock.
 */
#include "ZeNode.h"

ZeNode::ZeNode(QObject* parent) : QObject(parent)
{
    // Qualified because a virtual call in a constructor would not reach a subclass's override
    // anyway; a subclass must initialise its own state itself.
    ZeNode::clear();
}

void ZeNode::clear()
{
    // Assigning a fresh Fields applies its member initialisers, so a field added there is reset
    // here without further code. The study index goes back to -1 and the frame count to 1, not 0.
    m_node = Fields();
}

int ZeNode::frameNumber() const
{
    // Image 5 of an ordinary series gives 0, while frame 5 of a multi-frame object gives 5.
    return m_node.multiFrame ? m_node.imageNumber : 0;
}

bool ZeNode::isMammography() const
{
    // The UIDs are Digital Mammography X-Ray Image Storage, for presentation and for processing.
    // Modality and class must both match, so "MG" with a secondary capture class gives false.
    return m_node.modality == QLatin1String("MG") &&
           (m_node.referencedSopClassUid == QLatin1String("1.2.840.10008.5.1.4.1.1.1.2") ||
            m_node.referencedSopClassUid == QLatin1String("1.2.840.10008.5.1.4.1.1.1.2.1"));
}

int ZeNode::indexInBufferList(const QList<tag_BUFFER_ELEMENT>& list) const
{
    const int frame = frameNumber();
    for (int i = 0; i < list.size(); ++i) {
        const tag_BUFFER_ELEMENT& element = list.at(i);
        // All three must match, because the frames of one object share a SOP instance UID: for
        // frame 3, an element with the same UID but frame 2 is passed over. A single-frame node
        // matches only elements whose frame number is 0.
        if (element.iFrameNumber == frame && element.sSOP == m_node.referencedSopInstanceUid &&
            element.sType == m_node.directoryRecordType)
            return i;
    }
    return -1;
}

quint16 ZeNode::imageNumber() const
{
    return m_node.imageNumber;
}

void ZeNode::setImageNumber(quint16 value)
{
    // Also moves frameNumber() when the node is multi-frame. The parameter holds 0 to 65535; a
    // larger int passed in wraps, 70000 becoming 4464.
    m_node.imageNumber = value;
}

qint16 ZeNode::seriesIndex() const
{
    return m_node.seriesIndex;
}

void ZeNode::setSeriesIndex(qint16 value)
{
    m_node.seriesIndex = value;
}

int ZeNode::studyIndex() const
{
    return m_node.studyIndex;
}

void ZeNode::setStudyIndex(int value)
{
    m_node.studyIndex = value;
}

QString ZeNode::localCopyPath() const
{
    return m_node.localCopyPath;
}

bool ZeNode::setLocalCopyPath(const QString& value)
{
    // An empty text is stored too, so the path can be taken back, and the result is true in every
    // case.
    m_node.localCopyPath = value;
    return true;
}

QString ZeNode::videoFilePath() const
{
    return m_node.videoFilePath;
}

bool ZeNode::setVideoFilePath(const QString& value)
{
    m_node.videoFilePath = value;
    return true;
}

QString ZeNode::filePath() const
{
    return m_node.filePath;
}

bool ZeNode::setFilePath(const QString& value)
{
    m_node.filePath = value;
    return true;
}

QString ZeNode::referencedFileId() const
{
    return m_node.referencedFileId;
}

void ZeNode::setReferencedFileId(const QString& value)
{
    m_node.referencedFileId = value;
}

QString ZeNode::referencedSopInstanceUid() const
{
    return m_node.referencedSopInstanceUid;
}

bool ZeNode::setReferencedSopInstanceUid(const QString& value)
{
    // Refusing an empty UID keeps the identity that indexInBufferList() compares; within this
    // class only clear() empties it.
    if (value.isEmpty())
        return false;
    m_node.referencedSopInstanceUid = value;
    return true;
}

QString ZeNode::directoryRecordType() const
{
    return m_node.directoryRecordType;
}

bool ZeNode::setDirectoryRecordType(const QString& value)
{
    // indexInBufferList() compares this text exactly, so it must be spelled as in the buffer
    // elements' sType.
    m_node.directoryRecordType = value;
    return true;
}

QString ZeNode::presentationStatePath() const
{
    return m_node.presentationStatePath;
}

bool ZeNode::setPresentationStatePath(const QString& value)
{
    if (value.isEmpty())
        return false;
    m_node.presentationStatePath = value;
    return true;
}

QString ZeNode::studyInstanceUid() const
{
    return m_node.studyInstanceUid;
}

bool ZeNode::setStudyInstanceUid(const QString& value)
{
    if (value.isEmpty())
        return false;
    m_node.studyInstanceUid = value;
    return true;
}

QString ZeNode::patientName() const
{
    return m_node.patientName;
}

bool ZeNode::setPatientName(const QString& value)
{
    // An empty name from a later source cannot wipe one already held; the false result lets the
    // caller notice.
    if (value.isEmpty())
        return false;
    m_node.patientName = value;
    return true;
}

QString ZeNode::patientId() const
{
    return m_node.patientId;
}

bool ZeNode::setPatientId(const QString& value)
{
    if (value.isEmpty())
        return false;
    m_node.patientId = value;
    return true;
}

QString ZeNode::patientBirthDate() const
{
    return m_node.patientBirthDate;
}

bool ZeNode::setPatientBirthDate(const QString& value)
{
    if (value.isEmpty())
        return false;
    m_node.patientBirthDate = value;
    return true;
}

QString ZeNode::patientSex() const
{
    return m_node.patientSex;
}

bool ZeNode::setPatientSex(const QString& value)
{
    if (value.isEmpty())
        return false;
    m_node.patientSex = value;
    return true;
}

QString ZeNode::studyDescription() const
{
    return m_node.studyDescription;
}

bool ZeNode::setStudyDescription(const QString& value)
{
    if (value.isEmpty())
        return false;
    m_node.studyDescription = value;
    return true;
}

QString ZeNode::seriesInstanceUid() const
{
    return m_node.seriesInstanceUid;
}

bool ZeNode::setSeriesInstanceUid(const QString& value)
{
    if (value.isEmpty())
        return false;
    m_node.seriesInstanceUid = value;
    return true;
}

QString ZeNode::studyDateTime() const
{
    return m_node.studyDateTime;
}

bool ZeNode::setStudyDateTime(const QString& value)
{
    if (value.isEmpty())
        return false;
    m_node.studyDateTime = value;
    return true;
}

QString ZeNode::modality() const
{
    return m_node.modality;
}

bool ZeNode::setModality(const QString& value)
{
    // isMammography() looks for exactly "MG"; nothing is trimmed or case-folded here.
    if (value.isEmpty())
        return false;
    m_node.modality = value;
    return true;
}

QString ZeNode::accessionNumber() const
{
    return m_node.accessionNumber;
}

bool ZeNode::setAccessionNumber(const QString& value)
{
    if (value.isEmpty())
        return false;
    m_node.accessionNumber = value;
    return true;
}

QTime ZeNode::acquisitionTime() const
{
    return m_node.acquisitionTime;
}

void ZeNode::setAcquisitionTime(QTime value)
{
    // A QTime never set is null, which is distinct from midnight; isNull() tells them apart.
    m_node.acquisitionTime = value;
}

QTime ZeNode::contentTime() const
{
    return m_node.contentTime;
}

void ZeNode::setContentTime(QTime value)
{
    m_node.contentTime = value;
}

QTime ZeNode::seriesTime() const
{
    return m_node.seriesTime;
}

void ZeNode::setSeriesTime(QTime value)
{
    m_node.seriesTime = value;
}

bool ZeNode::multiFrame() const
{
    return m_node.multiFrame;
}

void ZeNode::setMultiFrame(bool value)
{
    // Decides whether frameNumber() reports the image number or 0, so changing it also changes
    // which buffer elements match.
    m_node.multiFrame = value;
}

bool ZeNode::localizer() const
{
    return m_node.localizer;
}

void ZeNode::setLocalizer(bool value)
{
    m_node.localizer = value;
}

bool ZeNode::mpegVideo() const
{
    return m_node.mpegVideo;
}

void ZeNode::setMpegVideo(bool value)
{
    m_node.mpegVideo = value;
}

bool ZeNode::firstOfSeries() const
{
    return m_node.firstOfSeries;
}

void ZeNode::setFirstOfSeries(bool value)
{
    m_node.firstOfSeries = value;
}

bool ZeNode::expanded() const
{
    return m_node.expanded;
}

void ZeNode::setExpanded(bool value)
{
    m_node.expanded = value;
}

bool ZeNode::missing() const
{
    return m_node.missing;
}

void ZeNode::setMissing(bool value)
{
    m_node.missing = value;
}

bool ZeNode::encapsulatedDocument() const
{
    return m_node.encapsulatedDocument;
}

void ZeNode::setEncapsulatedDocument(bool value)
{
    m_node.encapsulatedDocument = value;
}

bool ZeNode::expansionReported() const
{
    return m_node.expansionReported;
}

void ZeNode::setExpansionReported(bool value)
{
    m_node.expansionReported = value;
}

bool ZeNode::keyObjectReference() const
{
    return m_node.keyObjectReference;
}

void ZeNode::setKeyObjectReference(bool value)
{
    m_node.keyObjectReference = value;
}

bool ZeNode::xRay3DCraniofacial() const
{
    return m_node.xRay3DCraniofacial;
}

void ZeNode::setXRay3DCraniofacial(bool value)
{
    m_node.xRay3DCraniofacial = value;
}

double ZeNode::frameTime() const
{
    return m_node.frameTime;
}

void ZeNode::setFrameTime(double value)
{
    m_node.frameTime = value;
}

double ZeNode::sliceLocation() const
{
    return m_node.sliceLocation;
}

void ZeNode::setSliceLocation(double value)
{
    // Leaves noSliceLocation alone: a location of 0.0 may be real or just the initial value, and
    // the flag has its own setter.
    m_node.sliceLocation = value;
}

int ZeNode::originalNumber() const
{
    return m_node.originalNumber;
}

void ZeNode::setOriginalNumber(int value)
{
    m_node.originalNumber = value;
}

int ZeNode::numberOfFrames() const
{
    return m_node.numberOfFrames;
}

void ZeNode::setNumberOfFrames(int value)
{
    // Stored unchecked; an entry that never gets a count reads as one frame.
    m_node.numberOfFrames = value;
}

QString ZeNode::laterality() const
{
    return m_node.laterality;
}

bool ZeNode::setLaterality(const QString& value)
{
    if (value.isEmpty())
        return false;
    m_node.laterality = value;
    return true;
}

QString ZeNode::referencedSopClassUid() const
{
    return m_node.referencedSopClassUid;
}

bool ZeNode::setReferencedSopClassUid(const QString& value)
{
    if (value.isEmpty())
        return false;
    // One of the two inputs of isMammography(), which is false until this is set.
    m_node.referencedSopClassUid = value;
    return true;
}

qint64 ZeNode::memoryCost() const
{
    return m_node.memoryCost;
}

void ZeNode::setMemoryCost(qint64 value)
{
    m_node.memoryCost = value;
}

bool ZeNode::noSliceLocation() const
{
    return m_node.noSliceLocation;
}

void ZeNode::setNoSliceLocation(bool value)
{
    m_node.noSliceLocation = value;
}

qint64 ZeNode::pixelDataSize() const
{
    return m_node.pixelDataSize;
}

void ZeNode::setPixelDataSize(qint64 value)
{
    m_node.pixelDataSize = value;
}

bool ZeNode::isInformationLoaded() const
{
    return m_node.informationLoaded;
}

void ZeNode::setInformationLoaded(bool value)
{
    // Records the flag only; no loading starts here, and clear() sets it back to false.
    m_node.informationLoaded = value;
}
