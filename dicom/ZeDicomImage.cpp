// The image object: construction, destruction, reference counting, threads,
// the on-demand DCMTK image, cloning, video data, identity and frame selection.
#include "ZeDicomImage.h"

#include "ZeMeasureRegion.h"

#include "ZeDicom.h"
#include "ZeFileLock.h"
#include "ZeGridItem.h"
#include "ZeMeasureRegion.h"
#include "ZeProcessors.h"
#include "ZeSetup.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcsequen.h"
#include "dcmtk/dcmimgle/dcmimage.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_1_1>
#include <QReadLocker>
#include <QThread>
#include <QWriteLocker>

#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace {

const int kReleaseDelayMs = 3000;

// Entry i is the opaque grey of level i, so index 128 maps to (128, 128, 128) with alpha 255, and
// the 256 entries cover every value an 8-bit index can take.
QVector<QRgb> makeGreyTable()
{
    QVector<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = qRgba(i, i, i, 255);
    return table;
}

} // namespace

// --- Construction and destruction ------------------------------------------------

ZeDicomImage::ZeDicomImage(ZeDicom* dicom, bool notOnMedium, bool rawData, bool mpegVideo,
                           QGraphicsItem* parent)
    : QGraphicsObject(parent), m_dicomObject(dicom), m_mpegVideo(mpegVideo), m_rawData(rawData),
      m_notOnMedium(notOnMedium)
{
    // This reference is the item's own, apart from those that addRef() passes on. The destructor
    // gives it back and deletes the ZeDicom when no other holder is left.
    if (dicom)
        dicom->addRef();

    if (m_dicomObject) {
        QString uid;
        if (dicom->readString("SOPInstanceUID", &uid) && !uid.isEmpty())
            m_sopInstanceUid = uid;

        QString photometric;
        dicom->readString("PhotometricInterpretation", &photometric);
        // Colour JPEG 2000: the decoder undoes the irreversible (YBR_ICT) or the
        // reversible (YBR_RCT) colour transform, so its samples are RGB.
        const int code = photometric == QLatin1String("YBR_ICT") || photometric == QLatin1String("YBR_RCT")
                             ? dicom->transferSyntaxCode()
                             : 0;
        // The code is asked for only with the two YBR values; any other photometric text gets 0,
        // which matches neither branch. YBR_ICT passes with 12 alone and YBR_RCT with 11 or 12, so
        // YBR_ICT with 11 keeps its stored text.
        const bool jpeg2000Colour = (photometric == QLatin1String("YBR_ICT") && code == 12) ||
                                    (photometric == QLatin1String("YBR_RCT") && (code == 11 || code == 12));
        if (jpeg2000Colour) {
            // The setup is read outside the file's lock.
            ZeSetup* setup = dicom->setup();
            const QMap<QString, int> options = setup ? setup->generalOptions() : QMap<QString, int>();
            if (zeSetupValue(options, QStringLiteral("convert_JPEG2000_YBR_ICT_to_RGB"), 0) == 1)
                dicom->setStringValue("PhotometricInterpretation", "RGB");
        }
        if (ZeDicom::isMonochromePhotometric(photometric))
            m_greyTable = makeGreyTable();

        // A video never gets a DCMTK image to ask for its size, so setVideoBounds() relies on
        // these two values.
        m_pixelColumns = dicom->uint16Value("Columns");
        m_pixelRows = dicom->uint16Value("Rows");
    }

    setAcceptedMouseButtons(Qt::LeftButton);
    setFlag(QGraphicsItem::ItemIsFocusable, true);
    setFlag(QGraphicsItem::ItemIsSelectable, false);
    setFlag(QGraphicsItem::ItemIsMovable, false);

    if (m_dicomObject) {
        m_modality = dicom->stringValue("Modality");
        m_sopClassUid = dicom->stringValue("SOPClassUID");
        m_studyInstanceUid = dicom->stringValue("StudyInstanceUID");
    }
    readLocalizerReference(QString());
    readPixelSpacing();
    startReleaseTimer();
    // The modality flags and m_dicomObject must be set by now, because the answer depends on them.
    // buildDicomImage() later uses this flag to choose between the stored table and the numeric
    // window.
    m_voiLutApplied = prefersStoredVoiLut();
}

ZeDicomImage::~ZeDicomImage()
{
    // A texture can only be deleted while its context is current; otherwise
    // it goes with the context.
    if (m_glTexture && m_glFunctions && m_glContext && QOpenGLContext::currentContext() == m_glContext)
        m_glFunctions->glDeleteTextures(1, &m_glTexture);
    m_glTexture = 0;
    delete m_glFunctions;
    m_glFunctions = nullptr;

    {
        // The DCMTK images go first, in a scope of their own, so that the lock is given up before
        // the release below can delete the ZeDicom it was made for.
        ZeFileLock lock(m_dicomObject.data());
        delete m_dicomImage;
        m_dicomImage = nullptr;
        delete m_storedImage;
        m_storedImage = nullptr;
    }

    if (m_dicomObject) {
        ZeDicom* dicom = m_dicomObject.data();
        // A false result means that this was the last reference, and only then is the object
        // deleted here. A ZeDicom that others still hold lives on.
        if (!dicom->release()) {
            m_dicomObject.clear();
            delete dicom;
        }
    }

    // The rulers and overlay texts belong to the GUI thread; the cache worker
    // deletes evicted images in its own, and there they go with deleteLater.
    const QList<QPointer<QObject>> overlay = {m_firstRuler.data(),
                                              m_secondRuler.data(),
                                              m_windowLevelText.data(),
                                              m_windowMaxText.data(),
                                              m_windowMinText.data(),
                                              m_windowCenterText.data(),
                                              m_zoomText.data(),
                                              m_rotationText.data(),
                                              m_leftOrientationText.data(),
                                              m_rightOrientationText.data(),
                                              m_bottomOrientationText.data(),
                                              m_topOrientationText.data(),
                                              m_horizontalFlipItem.data(),
                                              m_verticalFlipItem.data(),
                                              m_calibrationTextItem.data(),
                                              m_calibrationPsXItem.data(),
                                              m_calibrationPsYItem.data(),
                                              m_voiLutTextItem.data(),
                                              m_gspsTextItem.data()};
    // The list holds guarded pointers, so an object that disappears while an earlier entry is
    // being deleted reads as null here and is skipped instead of being deleted twice.
    for (const QPointer<QObject>& guarded : overlay) {
        QObject* object = guarded.data();
        if (!object)
            continue;
        if (object->thread() == QThread::currentThread()) {
            delete object;
            continue;
        }
        if (auto* item = dynamic_cast<QGraphicsItem*>(object)) {
            // QGraphicsItem's destructor deletes its child items in the running thread. Detaching
            // the text first keeps it alive until its own thread's event loop handles the
            // deleteLater.
            if (item->parentItem() == this)
                item->setParentItem(nullptr);
        }
        object->deleteLater();
    }
    delete m_noteRegion.data();
    // Clones point to the same picture with the ownership flag off, so it is deleted once, by the
    // item that received it through setLocalizerImage().
    if (m_ownsLocalizerImage && m_localizerImage) {
        if (m_localizerImage->thread() == QThread::currentThread())
            delete m_localizerImage.data();
        else
            m_localizerImage->deleteLater();
    }
    delete m_releaseTimer.data();
    m_currentColorTable.clear();
    m_greyTable.clear();
    m_videoData.clear();
}

// --- Reference counting ------------------------------------------------------------

void ZeDicomImage::addRef()
{
    // Both counts change under one mutex, so another thread's addRef() or release() on this item
    // cannot fall between them.
    QMutexLocker lock(&m_referenceMutex);
    if (m_dicomObject)
        m_dicomObject->addRef();
    ZeReferenceCounting::addRef();
}

// Returns whether the item is still referenced; it deletes nothing, so acting on false is up to
// the caller. The result of the ZeDicom's release can be ignored because the constructor's
// reference remains. After two addRef() calls the item accounts for three references on the
// ZeDicom, and two releases bring that back to one.
bool ZeDicomImage::release()
{
    QMutexLocker lock(&m_referenceMutex);
    if (m_dicomObject)
        m_dicomObject->release();
    return ZeReferenceCounting::release();
}

// --- Threads -------------------------------------------------------------------

QThread* ZeDicomImage::ownerThread()
{
    // Askers can share the read lock, but they wait while a move holds the write lock, so the
    // answer is the thread before or after a move and never one in between.
    QReadLocker lock(&m_threadLock);
    return QObject::thread();
}

// For callers that do not hold m_threadLock yet: the lock is not recursive, so taking it again in
// the same thread would block forever. Methods that already hold it call moveWithRegions()
// directly.
void ZeDicomImage::moveToThreadLocked(QThread* target)
{
    QWriteLocker lock(&m_threadLock);
    moveWithRegions(target);
}

void ZeDicomImage::moveWithRegions(QThread* target)
{
    if (!target || QObject::thread() == target)
        return;
    // The measure and note regions are QObjects without a QObject parent:
    // they go with the image, or they would stay behind in the old thread.
    const QList<QGraphicsItem*> children = childItems();
    // A region is moved only when it lives in the item's present thread, since Qt lets an object
    // be pushed only from the thread it lives in.
    for (QGraphicsItem* child : children) {
        QObject* region = dynamic_cast<ZeMeasureRegion*>(child);
        if (!region)
            region = dynamic_cast<ZeNoteRegion*>(child);
        if (region && region->thread() == QObject::thread())
            region->moveToThread(target);
    }
    // The item moves last because the loop compares each region with the item's old thread.
    // QObject children such as the release timer go along with this call.
    QObject::moveToThread(target);
}

// The flag and the reference change under one write lock, so returnWhenUnheld() cannot see one
// without the other. The lock order is m_threadLock first, then m_referenceMutex inside addRef();
// keep to it to avoid a deadlock.
void ZeDicomImage::takeWorkerReference()
{
    QWriteLocker lock(&m_threadLock);
    m_workerReference = true;
    addRef();
}

// With the flag cleared, later releases no longer send the item back to the worker's thread. False
// means that nobody holds the item any more.
bool ZeDicomImage::dropWorkerReference()
{
    QWriteLocker lock(&m_threadLock);
    m_workerReference = false;
    return release();
}

// The move, the delivery count and the reference belong to one locked step. An item held only by
// the worker goes from one reference and no delivery to two references and one delivery, which
// keeps returnWhenUnheld() from pulling it back on the way.
void ZeDicomImage::sendToThread(QThread* target)
{
    QWriteLocker lock(&m_threadLock);
    moveWithRegions(target);
    ++m_deliveries;
    addRef();
}

// With the worker's reference and one delivery the counts are 2 and 1. deliveryDone() takes them
// to 1 and 0 and the item goes back. If the requester has meanwhile called addRef(), the count
// stays at 2 and the item remains until releaseToWorker() drops that reference.
void ZeDicomImage::returnWhenUnheld(QThread* worker)
{
    // Only the owner moves the item; only the worker's reference is left.
    if (m_deliveries == 0 && m_workerReference && refCount() == 1 && worker &&
        QObject::thread() == QThread::currentThread())
        moveWithRegions(worker);
}

bool ZeDicomImage::deliveryDone(QThread* worker)
{
    QWriteLocker lock(&m_threadLock);
    if (m_deliveries > 0)
        --m_deliveries;
    // The release has to come before the return check, which looks at the references that are
    // left. The result still counts the worker's own reference, so true does not mean that the
    // requester's side holds the item.
    const bool held = release();
    returnWhenUnheld(worker);
    return held;
}

// Unlike deliveryDone() this leaves m_deliveries alone, so while another answer is on its way the
// item stays in the requester's thread even if only the worker's reference and that delivery's
// remain.
bool ZeDicomImage::releaseToWorker(QThread* worker)
{
    QWriteLocker lock(&m_threadLock);
    const bool held = release();
    returnWhenUnheld(worker);
    return held;
}

int ZeDicomImage::deliveriesOnTheirWay()
{
    QReadLocker lock(&m_threadLock);
    return m_deliveries;
}

// --- The DCMTK image -----------------------------------------------------------

void ZeDicomImage::startReleaseTimer()
{
    if (!m_dicomObject || m_releaseTimer)
        return;
    // As a QObject child the timer follows the item through every thread move, so its timeout, and
    // with it removeDicomImage(), runs in the thread that owns the item.
    m_releaseTimer = new QTimer(this);
    m_releaseTimer->setSingleShot(true);
    connect(m_releaseTimer.data(), &QTimer::timeout, this, &ZeDicomImage::removeDicomImage);
}

void ZeDicomImage::buildDicomImage()
{
    if (m_dicomImage)
        return;
    m_dicomImage = createDicomImage();
    // m_monochrome is set by setFrame(), so nothing is restored before a frame has been chosen or
    // for a colour frame.
    if (m_dicomImage && m_monochrome) {
        // A new DCMTK image starts with the file's first window: put the
        // user's choice back.
        ZeFileLock lock(m_dicomObject.data());
        // An applied VOI table wins over the numeric window. A width below 1, such as the initial
        // 0, means that no usable window is known, and DCMTK's own start window is left in place.
        if (m_voiLutApplied && m_dicomImage->getVoiLutCount() > 0)
            m_dicomImage->setVoiLut(0, ELM_IgnoreValue);
        else if (m_windowWidth >= 1.0)
            m_dicomImage->setWindow(m_windowCenter, m_windowWidth);
    }
}

void ZeDicomImage::prepareDicomImages(const QList<ZeDicomImage*>& items)
{
    // Only items whose DCMTK image comes from their file: videos and
    // placeholders set their bounds instead, which is the GUI's business.
    QVector<ZeDicomImage*> missing;
    // The duplicate check matters for the threads below: an item listed twice would otherwise be
    // built by two of them at the same time.
    for (ZeDicomImage* item : items) {
        if (item && !item->m_dicomImage && item->m_dicomObject && !item->m_undecodable && !item->m_mpegVideo &&
            !item->m_rawData && !item->m_notOnMedium && item->thread() == QThread::currentThread() &&
            !missing.contains(item))
            missing.append(item);
    }
    static const int processors = zeUsableProcessors();
    // The calling thread works too, hence the minus one: 4 processors and 10 missing images give 3
    // helpers. One missing image gives 0 and none gives -1, and then the final loop does whatever
    // there is to do.
    const int helpers = std::min(processors, int(missing.size())) - 1;
    if (helpers > 0) {
        // Each item is built by one thread while this one waits for all: the
        // items are not used elsewhere meanwhile, and each file has its lock.
        std::atomic<int> next{0};
        // An item whose build throws (memory) is left without: it is built
        // again on demand, in its own thread, as before.
        const auto work = [&missing, &next] {
            // The atomic increment hands each index to exactly one thread, and a thread stops once
            // its index reaches the end of the list, so quick and slow frames balance out.
            for (int i = next++; i < missing.size(); i = next++) {
                // An exception that left a std::thread's function would end the whole program.
                try {
                    missing.at(i)->buildDicomImage();
                } catch (...) {
                }
            }
        };
        std::vector<std::thread> threads;
        // If a thread cannot be started, the ones already running must still be joined: destroying
        // a joinable std::thread also ends the program.
        try {
            for (int i = 0; i < helpers; ++i)
                threads.emplace_back(work);
        } catch (const std::system_error&) {
            // Fewer helpers: the rest is built here.
        }
        work();
        // The helpers use local variables of this function by reference, so it may not go on to
        // its end before all of them have finished.
        for (std::thread& thread : threads)
            thread.join();
    }
    // The timer of each new DCMTK image starts here, in the owner thread.
    for (ZeDicomImage* item : missing)
        item->dicomImage();
}

// The item keeps ownership of the returned image. The pointer holds only until the release timer
// fires or the frame changes, so callers should fetch it again instead of storing it.
DicomImage* ZeDicomImage::dicomImage()
{
    buildDicomImage();
    if (m_releaseTimer) {
        // A QTimer can be started only in its own thread; from elsewhere the start is queued to
        // that thread's event loop.
        if (m_releaseTimer->thread() == QThread::currentThread())
            m_releaseTimer->start(kReleaseDelayMs);
        else
            QMetaObject::invokeMethod(m_releaseTimer.data(), "start", Qt::QueuedConnection,
                                      Q_ARG(int, kReleaseDelayMs));
    }
    return m_dicomImage;
}

DicomImage* ZeDicomImage::createDicomImage()
{
    // Videos and placeholders have no DCMTK image, but this request is what gives them their
    // bounds.
    if (m_mpegVideo) {
        setVideoBounds();
        return nullptr;
    }
    if (m_rawData || m_notOnMedium) {
        setPlaceholderBounds();
        return nullptr;
    }
    if (!m_dicomObject || m_undecodable)
        return nullptr;
    // One lock over both calls, so that the reason is this frame's.
    ZeFileLock lock(m_dicomObject.data());
    DicomImage* image = m_dicomObject->dicomImageForFrame(m_frameNumber);
    // The failure is remembered, so later requests return null at once instead of decoding the
    // same frame again. setFrame() clears the mark. A successful image is not stored here but
    // belongs to the caller.
    if (!image) {
        m_undecodable = true;
        m_frameError = m_dicomObject->lastFrameError();
    }
    return image;
}

void ZeDicomImage::removeDicomImage()
{
    if (!m_dicomImage && !m_storedImage)
        return;
    ZeFileLock lock(m_dicomObject.data());
    delete m_dicomImage;
    m_dicomImage = nullptr;
    delete m_storedImage;
    m_storedImage = nullptr;
}

void ZeDicomImage::setUserSelection(bool selected)
{
    m_userSelection = selected;
}

void ZeDicomImage::setPlaceholderBounds()
{
    // This is reached again on each request for the missing image; once the bounds are set, the
    // display size must not be reset.
    if (m_boundingRectangle.width() != 0.0 || m_boundingRectangle.height() != 0.0)
        return;
    // The scene has to be told before the bounding rectangle changes, or its item index would keep
    // the old area.
    prepareGeometryChange();
    m_boundingRectangle = QRectF(0, 0, 400, 400);
    m_displaySize = QSizeF(400, 400);
    update();
}

void ZeDicomImage::setVideoBounds()
{
    if (m_boundingRectangle.width() != 0.0 || m_boundingRectangle.height() != 0.0)
        return;
    prepareGeometryChange();
    m_boundingRectangle = QRectF(0, 0, m_pixelColumns, m_pixelRows);
    m_displaySize = QSizeF(m_pixelColumns, m_pixelRows);
    loadVideoData();
    createNoteRegion();
    createMeasureRegions();
    update();
}

// --- Clone -----------------------------------------------------------------------

ZeDicomImage* ZeDicomImage::clone(bool copyDicomImage)
{
    // A pending drag step leaves the display image behind the window. Rendering it first makes the
    // picture and the window values copied below agree.
    settleWindowPreview();
    ZeDicom* copy = nullptr;
    if (m_dicomObject) {
        DcmFileFormat* fileFormat = nullptr;
        {
            ZeFileLock lock(m_dicomObject.data());
            // The dataset is copied in full under the source's lock, so the clone has its own
            // ZeDicom and file lock and does not depend on the source's object.
            if (m_dicomObject->fileFormat())
                fileFormat = new DcmFileFormat(*m_dicomObject->fileFormat());
        }
        copy = new ZeDicom();
        copy->setSetup(m_dicomObject->setup());
        copy->setFileFormat(fileFormat);
        copy->setFileName(m_dicomObject->fileName());
        copy->setModality(m_dicomObject->modality());
    }

    auto* item = new ZeDicomImage(copy, m_notOnMedium, m_rawData, m_mpegVideo, nullptr);
    // The frame is set directly, since setFrame() would decode at once and reset the window. The
    // fields it would fill are copied one by one below.
    item->m_frameNumber = m_frameNumber;
    if (copyDicomImage && m_dicomImage && copy) {
        ZeFileLock lock(m_dicomObject.data());
        // Duplicating the DCMTK image saves decoding the frame again. Without it the clone builds
        // its own on first demand.
        item->m_dicomImage = m_dicomImage->createDicomImage(0, 0);
    }
    if (!m_sopInstanceUid.isEmpty())
        item->m_sopInstanceUid = m_sopInstanceUid;
    item->m_multiFrame = m_multiFrame;
    if (!m_videoData.isNull())
        item->loadVideoData();
    item->m_structuredReport = m_structuredReport;
    item->m_imageNumber = m_imageNumber;
    item->m_originalNumber = m_originalNumber;
    item->readLocalizerReference(m_localizerReferenceUid);
    item->m_localizerImage = m_localizerImage;
    item->m_ownsLocalizerImage = false;
    if (!m_directoryRecordType.isEmpty())
        item->m_directoryRecordType = m_directoryRecordType;
    item->m_modality = m_modality;
    item->m_sopClassUid = m_sopClassUid;
    item->m_studyInstanceUid = m_studyInstanceUid;
    item->m_defaultWindowWidth = m_defaultWindowWidth;
    item->m_defaultWindowCenter = m_defaultWindowCenter;
    item->m_inverted = m_inverted;
    item->m_annotationValues = m_annotationValues;
    item->m_undecodable = m_undecodable;
    item->m_frameError = m_frameError;
    item->m_unreadableFile = m_unreadableFile;

    // The copy's regions and marks are made with its first picture, so it
    // starts from the unmirrored picture and takes the flips after it: they
    // mirror the regions and marks with the picture, as on the source.
    item->setDisplayImage(m_displayImage.mirrored(m_horizontalFlip, m_verticalFlip));
    item->setHorizontalFlip(m_horizontalFlip);
    item->setVerticalFlip(m_verticalFlip);

    item->m_tenBitMode = m_tenBitMode;
    item->m_presentationStateEnabled = m_presentationStateEnabled;
    item->m_stateHasWindow = m_stateHasWindow;
    item->m_stateWindowCenter = m_stateWindowCenter;
    item->m_stateWindowWidth = m_stateWindowWidth;
    item->m_colorTableIndex = m_colorTableIndex;
    // buildDicomImage() needs this flag and the window values below to restore the window once the
    // clone's DCMTK image has been dropped and is built again.
    item->m_monochrome = m_monochrome;
    item->m_columns = m_columns;
    item->m_rows = m_rows;
    item->m_windowCenter = m_windowCenter;
    item->m_windowWidth = m_windowWidth;
    item->m_imageOrientation = m_imageOrientation;
    item->m_imagePosition = m_imagePosition;
    if (item->m_dicomImage)
        item->dicomImage(); // restarts the release timer of the copied image
    return item;
}

// --- Video data ---------------------------------------------------------------------

bool ZeDicomImage::loadVideoData()
{
    if (!m_dicomObject)
        return false;
    QByteArray stream;
    // A failed read returns before the assignment, so a stream loaded earlier is kept.
    if (!m_dicomObject->loadVideoData(&stream))
        return false;
    m_videoData = stream;
    return true;
}

// --- Identity ------------------------------------------------------------------------

tag_BUFFER_ELEMENT ZeDicomImage::element() const
{
    tag_BUFFER_ELEMENT element;
    element.sSOP = m_sopInstanceUid;
    element.iFrameNumber = m_frameNumber;
    element.iIndex = m_imageNumber;
    element.sType = m_directoryRecordType;
    return element;
}

int ZeDicomImage::indexInBufferList(const QList<tag_BUFFER_ELEMENT>& list) const
{
    for (int i = 0; i < list.size(); ++i) {
        const tag_BUFFER_ELEMENT& e = list.at(i);
        // Frames of one multi-frame object share the UID, so the frame number and record type must
        // match too. The image number in iIndex plays no part, and the first match wins.
        if (e.sSOP == m_sopInstanceUid && e.iFrameNumber == m_frameNumber && e.sType == m_directoryRecordType)
            return i;
    }
    return -1;
}

bool ZeDicomImage::isInBufferList(const QList<tag_BUFFER_ELEMENT>& list) const
{
    return indexInBufferList(list) >= 0;
}

int indexOfImage(const QList<ZeDicomImage*>& images, const tag_BUFFER_ELEMENT& element)
{
    for (int i = 0; i < images.size(); ++i) {
        const ZeDicomImage* image = images.at(i);
        // Null entries are skipped but still count as positions, so the result is an index into
        // the list as it was passed.
        if (image && image->sopInstanceUid() == element.sSOP &&
            image->frameNumber() == element.iFrameNumber && image->directoryRecordType() == element.sType)
            return i;
    }
    return -1;
}

int indexOfGridItem(const QList<ZeGridItem*>& cells, const tag_BUFFER_ELEMENT& element)
{
    for (int i = 0; i < cells.size(); ++i) {
        const ZeGridItem* cell = cells.at(i);
        if (cell && cell->sopInstanceUid() == element.sSOP && cell->frameNumber() == element.iFrameNumber &&
            cell->directoryRecordType() == element.sType)
            return i;
    }
    return -1;
}

// Each pass moves the smallest remaining number to the front by swapping neighbours: 3, 1, 2
// becomes 1, 3, 2 and then 1, 2, 3. Only a strictly greater number is swapped, so equal ones keep
// their order. The entries must not be null.
void sortImagesByOriginalNumber(QList<ZeDicomImage*>& images)
{
    const int n = images.size();
    for (int i = 1; i < n; ++i) {
        for (int j = n - 1; j >= i; --j) {
            if (images.at(j - 1)->originalNumber() > images.at(j)->originalNumber())
                images.swapItemsAt(j - 1, j);
        }
    }
}

// --- Setters and queries of the loader, frame selection ---------------------------

void ZeDicomImage::setSopInstanceUid(const QString& uid)
{
    if (!uid.isEmpty())
        m_sopInstanceUid = uid;
}

void ZeDicomImage::setDirectoryRecordType(const QString& type)
{
    if (!type.isEmpty())
        m_directoryRecordType = type;
}

void ZeDicomImage::setFrame(int frame)
{
    const bool otherFrame = frame != m_frameNumber;
    m_frameNumber = frame;
    readOrientation();
    // Spacing read from the functional groups holds for one frame only, so it is read anew for
    // another frame. A manual calibration is kept.
    if (otherFrame && m_spacingFromGroups && !m_calibratedManually) {
        m_spacingFromGroups = false;
        m_measurementRegions.clear();
        readPixelSpacing();
    }

    {
        ZeFileLock lock(m_dicomObject.data());
        delete m_dicomImage;
        m_dicomImage = nullptr;
        delete m_storedImage;
        m_storedImage = nullptr;
    }
    // The previous frame's failure must be forgotten first, or createDicomImage() would return
    // null without trying the new frame.
    m_undecodable = false;
    m_frameError.clear();
    m_dicomImage = createDicomImage();
    if (m_dicomImage && m_releaseTimer && m_releaseTimer->thread() == QThread::currentThread())
        m_releaseTimer->start(kReleaseDelayMs);
    // After a failed build the size, the monochrome flag and the window values keep what the
    // previous frame left in them.
    if (!m_dicomImage)
        return;

    ZeFileLock lock(m_dicomObject.data());
    m_monochrome = m_dicomImage->isMonochrome() != 0;
    m_columns = int(m_dicomImage->getWidth());
    m_rows = int(m_dicomImage->getHeight());
    if (m_mpegVideo || m_rawData || m_notOnMedium)
        return;
    if (m_monochrome) {
        double center = 0.0, width = 0.0;
        // Without a window of width 1 or more the earlier defaults stay, and they become the
        // current window below. A frame with center 40 and width 400 sets both the default and the
        // current window to these values.
        if (m_dicomImage->getWindow(center, width) && width >= 1.0) {
            m_defaultWindowCenter = center;
            m_defaultWindowWidth = width;
        }
        m_windowCenter = m_defaultWindowCenter;
        m_windowWidth = m_defaultWindowWidth;
    } else if (m_modality == QLatin1String("US")) {
        m_defaultWindowCenter = 127.0;
        m_defaultWindowWidth = 255.0;
    } else {
        m_defaultWindowCenter = 0.0;
        m_defaultWindowWidth = 0.0;
    }
}

void ZeDicomImage::setUndecodableFrame(int frame, const QString& reason)
{
    m_frameNumber = frame;
    readOrientation();
    {
        ZeFileLock lock(m_dicomObject.data());
        delete m_dicomImage;
        m_dicomImage = nullptr;
    }
    // Set by hand, this mark makes createDicomImage() return null without calling the decoder
    // until setFrame() is called.
    m_undecodable = true;
    m_frameError = reason;
}

void ZeDicomImage::setUnreadableFile(int frame, const QString& reason, const QString& file)
{
    setUndecodableFrame(frame, reason);
    m_unreadableFile = file;
}

void ZeDicomImage::setLocalizerImage(QPointer<ZeLocalizerImage> image)
{
    // The item that is given the picture owns it; a clone only links to it.
    m_localizerImage = image;
    // Passing a null pointer also ends the ownership, so the destructor has nothing to delete.
    m_ownsLocalizerImage = !image.isNull();
}

void ZeDicomImage::window(double* center, double* width) const
{
    if (center)
        *center = m_windowCenter;
    if (width)
        *width = m_windowWidth;
}

bool ZeDicomImage::isTransformed() const
{
    // Flips count in any format, whereas inversion does not count while the display image is
    // Indexed8.
    return m_horizontalFlip || m_verticalFlip ||
           (m_inverted && m_displayImage.format() != QImage::Format_Indexed8);
}

bool ZeDicomImage::cachedAnnotationValue(const QString& keyword, QString* text) const
{
    const auto it = m_annotationValues.constFind(keyword);
    // The return value separates a keyword that was never cached from one cached with an empty
    // text.
    if (it == m_annotationValues.constEnd())
        return false;
    if (text)
        *text = it.value();
    return true;
}

void ZeDicomImage::cacheAnnotationValue(const QString& keyword, const QString& text)
{
    m_annotationValues.insert(keyword, text);
}

QStringList ZeDicomImage::patientOrientation() const
{
    // The list is empty or has exactly two entries, row first. If only one value is known, the
    // other entry is an empty string.
    if (m_patientOrientationRow.isEmpty() && m_patientOrientationColumn.isEmpty())
        return QStringList();
    return QStringList{m_patientOrientationRow, m_patientOrientationColumn};
}

// --- Depth and VOI choices needed by construction and rendering -----------------

int ZeDicomImage::bitsStored()
{
    // This check stands before the cache, so switching the presentation state on or off takes
    // effect at once and never overwrites the stored depth. In the cache, -1 means not read yet.
    if (m_presentationStateEnabled && m_presentationStateApplies)
        return 8;
    if (m_bitsStoredCache >= 0)
        return m_bitsStoredCache;
    if (!m_dicomObject)
        return -1;
    m_bitsStoredCache = m_dicomObject->uint16Value("BitsStored");
    return m_bitsStoredCache;
}

bool ZeDicomImage::prefersStoredVoiLut()
{
    if (!m_dicomObject || m_rawData || m_notOnMedium || m_mpegVideo)
        return false;
    // A stored window DCMTK takes comes first; one it refuses counts as absent.
    if (m_dicomObject->storedInitialWindow(nullptr, nullptr))
        return false;
    ZeFileLock lock(m_dicomObject.data());
    // An existing DCMTK image answers directly from its own table count, which spares the dataset
    // search below.
    if (m_dicomImage)
        return m_dicomImage->isMonochrome() && m_dicomImage->getVoiLutCount() > 0;
    // Without a DCMTK image, count the stored tables the way DCMTK does: the
    // items of the top-level VOI LUT Sequence of a monochrome dataset.
    DcmDataset* data = m_dicomObject->dataset();
    if (!data || !m_dicomObject->isMonochrome())
        return false;
    DcmSequenceOfItems* sequence = nullptr;
    if (data->findAndGetSequence(DCM_VOILUTSequence, sequence, OFFalse).bad() || !sequence)
        return false;
    return sequence->card() > 0;
}

bool ZeDicomImage::usesVoiLut()
{
    return prefersStoredVoiLut();
}

bool ZeDicomImage::isMammography() const
{
    // The modality alone is not enough: the SOP class must also be one of the two Digital
    // Mammography X-Ray classes, for presentation or for processing. Any other MG object gives
    // false.
    return m_modality == QLatin1String("MG") && !m_sopClassUid.isEmpty() &&
           (m_sopClassUid == QLatin1String("1.2.840.10008.5.1.4.1.1.1.2") ||
            m_sopClassUid == QLatin1String("1.2.840.10008.5.1.4.1.1.1.2.1"));
}

ZeGridItem* ZeDicomImage::cell() const
{
    // Gives null both without a parent and when the parent is not a grid cell, as in a preview, so
    // callers must check the result.
    return dynamic_cast<ZeGridItem*>(parentItem());
}
