#pragma once

#include "ZeBufferElement.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTime>

// What the viewer knows about one DICOMDIR entry (an image, a report, a
// key-object document, a frame of a multi-frame object...) before and while it
// is loaded. Nodes have no Qt parent; whoever drops a series list deletes them.
//
// The QString setters of the descriptive texts refuse an empty text (they
// return false and keep the old value); those of localCopyPath, videoFilePath,
// filePath and directoryRecordType accept any text.
class ZeNode : public QObject
{
public:
    explicit ZeNode(QObject* parent = nullptr);

    // Gives every field its initial value.
    virtual void clear();

    quint16 imageNumber() const;
    void setImageNumber(quint16 value);
    qint16 seriesIndex() const;
    void setSeriesIndex(qint16 value);
    int studyIndex() const;
    void setStudyIndex(int value);
    QString localCopyPath() const;
    bool setLocalCopyPath(const QString& value);
    QString videoFilePath() const;
    bool setVideoFilePath(const QString& value);
    QString filePath() const;
    bool setFilePath(const QString& value);
    // The ReferencedFileID as the DICOMDIR gives it, for messages about a
    // file whose reference was refused (no filePath then).
    QString referencedFileId() const;
    void setReferencedFileId(const QString& value);
    QString referencedSopInstanceUid() const;
    bool setReferencedSopInstanceUid(const QString& value);
    QString directoryRecordType() const;
    bool setDirectoryRecordType(const QString& value);
    QString presentationStatePath() const;
    bool setPresentationStatePath(const QString& value);
    QString studyInstanceUid() const;
    bool setStudyInstanceUid(const QString& value);
    QString patientName() const;
    bool setPatientName(const QString& value);
    QString patientId() const;
    bool setPatientId(const QString& value);
    QString patientBirthDate() const;
    bool setPatientBirthDate(const QString& value);
    QString patientSex() const;
    bool setPatientSex(const QString& value);
    QString studyDescription() const;
    bool setStudyDescription(const QString& value);
    QString seriesInstanceUid() const;
    bool setSeriesInstanceUid(const QString& value);
    QString studyDateTime() const;
    bool setStudyDateTime(const QString& value);
    QString modality() const;
    bool setModality(const QString& value);
    QString accessionNumber() const;
    bool setAccessionNumber(const QString& value);
    QTime acquisitionTime() const;
    void setAcquisitionTime(QTime value);
    QTime contentTime() const;
    void setContentTime(QTime value);
    QTime seriesTime() const;
    void setSeriesTime(QTime value);
    bool multiFrame() const;
    void setMultiFrame(bool value);
    bool localizer() const;
    void setLocalizer(bool value);
    bool mpegVideo() const;
    void setMpegVideo(bool value);
    bool firstOfSeries() const;
    void setFirstOfSeries(bool value);
    bool expanded() const;
    void setExpanded(bool value);
    bool missing() const;
    void setMissing(bool value);
    bool encapsulatedDocument() const;
    void setEncapsulatedDocument(bool value);
    bool expansionReported() const;
    void setExpansionReported(bool value);
    bool keyObjectReference() const;
    void setKeyObjectReference(bool value);
    bool xRay3DCraniofacial() const;
    void setXRay3DCraniofacial(bool value);
    double frameTime() const;
    void setFrameTime(double value);
    double sliceLocation() const;
    void setSliceLocation(double value);
    int originalNumber() const;
    void setOriginalNumber(int value);
    int numberOfFrames() const;
    void setNumberOfFrames(int value);
    QString laterality() const;
    bool setLaterality(const QString& value);
    QString referencedSopClassUid() const;
    bool setReferencedSopClassUid(const QString& value);
    qint64 memoryCost() const;
    void setMemoryCost(qint64 value);
    bool noSliceLocation() const;
    void setNoSliceLocation(bool value);
    qint64 pixelDataSize() const;
    void setPixelDataSize(qint64 value);
    bool isInformationLoaded() const;
    void setInformationLoaded(bool value);

    // imageNumber for a frame of a multi-frame object, else 0.
    int frameNumber() const;
    bool isMammography() const;
    // Position of the first element naming this node's image, or -1.
    int indexInBufferList(const QList<tag_BUFFER_ELEMENT>& list) const;

protected:
    struct Fields
    {
        quint16 imageNumber{0};
        qint16 seriesIndex{0};
        int studyIndex{-1};
        QString localCopyPath;
        QString videoFilePath;
        QString filePath;
        QString referencedFileId;
        QString referencedSopInstanceUid;
        QString directoryRecordType;
        QString presentationStatePath;
        QString studyInstanceUid;
        QString patientName;
        QString patientId;
        QString patientBirthDate;
        QString patientSex;
        QString studyDescription;
        QString seriesInstanceUid;
        QString studyDateTime;
        QString modality;
        QString accessionNumber;
        QTime acquisitionTime;
        QTime contentTime;
        QTime seriesTime;
        bool multiFrame{false};
        bool localizer{false};
        bool mpegVideo{false};
        bool firstOfSeries{false};
        bool expanded{false};
        bool missing{false};
        bool encapsulatedDocument{false};
        bool expansionReported{false};
        bool keyObjectReference{false};
        bool xRay3DCraniofacial{false};
        double frameTime{0.0};
        double sliceLocation{0.0};
        int originalNumber{0};
        int numberOfFrames{1};
        QString laterality;
        QString referencedSopClassUid;
        qint64 memoryCost{0};
        bool noSliceLocation{false};
        qint64 pixelDataSize{0};
        bool informationLoaded{false};
    };
    Fields m_node;
};
