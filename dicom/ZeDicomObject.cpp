/*
 * Reads a DICOM file through DCMTK, keeps the parsed content and writes it back on request. load()
 * reads the whole file, falls back to the headers alone when the medium fails, then caches the
 * modality; setFileFormat() swaps in content made elsewhere. Both raise the content generation
 * and, like saveAs(), hold m_lock, which the plain getters do not take.
 */
#include "ZeDicomObject.h"

#include "ZeDicomLocker.h"
#include "ZeDicomNesting.h"
#include "ZeDicomPrefixLoad.h"
#include "ZeDicomTexts.h"
#include "ZePath.h"

#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcerror.h"
#include "dcmtk/dcmdata/dcfilefo.h"

#include <exception>

ZeDicomObject::ZeDicomObject(const QString& path, QObject* parent)
    : QObject(parent), m_fileFormat(new DcmFileFormat), m_fileName(path), m_status(EC_Normal)
{
}

ZeDicomObject::ZeDicomObject(QObject* parent) : ZeDicomObject(QString(), parent) {}

ZeDicomObject::~ZeDicomObject()
{
    delete m_fileFormat;
}

bool ZeDicomObject::load(QString* error)
{
    ZeDicomLocker lock(&m_lock);
    m_status = ZeDicomNesting::loadFile(*m_fileFormat, m_fileName);
    // The pre-scan inflated a deflated dataset just before DCMTK, on this thread.
    m_inflatedSize = qint64(ZeDicomNesting::lastScanCounts().inflatedBytes);
    // Raised before the status is tested, so a failed load also marks derived data as stale.
    ++m_contentGeneration;
    m_pixelReadError.clear();
    // A DCMTK code is unique only within its module, so both are compared.
    if (m_status.bad() && m_status.module() == OFM_dcmdata && m_status.code() == ZeDicomNesting::ReadErrorCode) {
        // The medium fails in the pixels of a file read whole: its headers
        // make the object, and its frames give the read error as their reason.
        const QString readError = dicomText(m_status.text());
        // If this fails too, m_status still holds the first read error, which is thrown below.
        if (ZeDicomPrefixLoad::loadBeforePixelData(*m_fileFormat, m_fileName).good()) {
            m_pixelReadError = readError;
            m_status = EC_Normal;
        }
    }
    if (m_status.bad()) {
        const QString text = dicomText(m_status.text()) + " FILE: " + m_fileName;
        if (error)
            *error = text;
        throw text;
    }
    // Both pointers belong to m_fileFormat and die with it.
    m_dataset = m_fileFormat->getDataset();
    m_metaInfo = m_fileFormat->getMetaInfo();
    m_modality.clear();
    const char* value = nullptr;
    // OFFalse keeps the search out of nested sequences. A dataset without Modality makes load()
    // throw although the content is already replaced; a null value becomes an empty string in
    // dicomText().
    m_status = m_dataset->findAndGetString(DCM_Modality, value, OFFalse);
    if (m_status.bad()) {
        const QString text = dicomText(m_status.text());
        if (error)
            *error = text;
        throw text;
    }
    m_modality = dicomText(value);
    return true;
}

bool ZeDicomObject::saveAs(const QString& path)
{
    ZeDicomLocker lock(&m_lock);
    if (!m_fileFormat)
        return false;
    try {
        return m_fileFormat->saveFile(toDcmtkPath(path).constData()).good();
    } catch (const std::exception&) {
        return false;
    }
}

void ZeDicomObject::setFileName(const QString& path)
{
    m_fileName = path;
}

void ZeDicomObject::setSourcePath(const QString& path)
{
    m_sourcePath = path;
}

void ZeDicomObject::setFileFormat(DcmFileFormat* fileFormat)
{
    ZeDicomLocker lock(&m_lock);
    // Without this test, passing the current object would delete it and keep a dangling pointer.
    if (fileFormat == m_fileFormat)
        return;
    delete m_fileFormat;
    // Null becomes an empty file format, so the pointer can be dereferenced below.
    m_fileFormat = fileFormat ? fileFormat : new DcmFileFormat;
    m_dataset = m_fileFormat->getDataset();
    m_metaInfo = m_fileFormat->getMetaInfo();
    ++m_contentGeneration;
}

QString ZeDicomObject::fileName() const
{
    return m_fileName;
}

QString ZeDicomObject::sourcePath() const
{
    return m_sourcePath;
}

QString ZeDicomObject::modality() const
{
    return m_modality;
}

DcmDataset* ZeDicomObject::dataset() const
{
    return m_dataset;
}

DcmFileFormat* ZeDicomObject::fileFormat() const
{
    return m_fileFormat;
}

DcmMetaInfo* ZeDicomObject::metaInfo() const
{
    return m_metaInfo;
}

QRecursiveMutex* ZeDicomObject::dcmtkLock() const
{
    return &m_lock;
}
