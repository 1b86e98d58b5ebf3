#pragma once

#include "ZeReferenceCounting.h"

#include <QObject>
#include <QRecursiveMutex>
#include <QString>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/ofstd/ofcond.h"

class DcmDataset;
class DcmFileFormat;
class DcmMetaInfo;

// One DICOM file held through DCMTK. Owns its DcmFileFormat, knows the file it
// reads and the file on the medium that it stands for, and remembers the
// outcome of the last DCMTK call.
//
// All frames of a multi-frame object share one object, and DCMTK datasets are
// not thread-safe: whoever touches dataset(), fileFormat() or metaInfo() holds
// a ZeDicomLocker on dcmtkLock() while doing so.
class ZeDicomObject : public QObject, public ZeReferenceCounting
{
public:
    explicit ZeDicomObject(const QString& path, QObject* parent = nullptr);
    explicit ZeDicomObject(QObject* parent = nullptr);
    ~ZeDicomObject() override;

    // Reads fileName(). Never returns false: a failure throws its text as a
    // QString, and *error holds the same text.
    bool load(QString* error = nullptr);
    // Writes the file as it is held (its own transfer syntax and meta
    // header) to `path`; false when it cannot be written.
    bool saveAs(const QString& path);

    void setFileName(const QString& path);
    void setSourcePath(const QString& path);
    // Takes ownership of fileFormat and replaces the loaded content with it.
    void setFileFormat(DcmFileFormat* fileFormat);

    QString fileName() const;
    QString sourcePath() const;
    QString modality() const;

    DcmDataset* dataset() const;
    DcmFileFormat* fileFormat() const;
    DcmMetaInfo* metaInfo() const;

    // The bytes a deflated dataset inflated to in the last load() (0 for
    // one that is not deflated): DCMTK holds every one of its values in
    // memory, as it cannot read them again from a deflated stream later.
    qint64 inflatedSize() const { return m_inflatedSize; }

    QRecursiveMutex* dcmtkLock() const;
    // Changes whenever load() or setFileFormat() replaces the content, so
    // that what was derived from the dataset can tell it is stale.
    quint64 contentGeneration() const { return m_contentGeneration; }
    // The read error of the medium in the pixel data of a file loaded
    // without them (only its headers could be read); empty otherwise.
    QString pixelReadError() const { return m_pixelReadError; }

protected:
    DcmFileFormat* m_fileFormat = nullptr;
    DcmDataset* m_dataset = nullptr;
    DcmMetaInfo* m_metaInfo = nullptr;
    QString m_fileName;
    QString m_sourcePath;
    QString m_modality;
    OFCondition m_status;
    mutable QRecursiveMutex m_lock;
    quint64 m_contentGeneration = 0;
    qint64 m_inflatedSize = 0;
    QString m_pixelReadError;
};
