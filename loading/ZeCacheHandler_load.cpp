// The cache worker's loading of one node: its DICOM object, its image within
// the memory budget, eviction, and the MPEG-2 stream of video objects.
#include "ZeCacheHandler.h"

#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeMemoryBudget.h"
#include "ZeSeriesListCopies.h"
#include "ZeSystemProbe.h"

#include <QDir>
#include <QFile>
#include <QMetaMethod>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <malloc.h>

namespace {

bool matches(const ZeDicomDirNode* node, const QString& sop, int frame, const QString& type)
{
    return node->referencedSopInstanceUid() == sop && node->frameNumber() == frame &&
           node->directoryRecordType() == type;
}

} // namespace

void ZeCacheHandler::processNode(ZeDicomDirNode* node, const QString& sop, int frame)
{
    m_gaveWay = false;
    if (m_preload && node->localCopyPath().isEmpty())
        copyToTemp(node);
    if (m_copier->interrupted()) {
        m_copier->clearInterrupted(); // the request that interrupted the copy comes first
        m_gaveWay = true;
        return;
    }
    ZeDicomImage* image = node->image();
    if (!image) {
        loadImage(node, sop, frame);
        return;
    }
    if (!sop.isEmpty() && sop == node->referencedSopInstanceUid() && frame == node->frameNumber() && !m_preload)
        m_answer.append(image);
}

bool ZeCacheHandler::openDicom(ZeDicomDirNode* node)
{
    ZeDicom* dicom = node->dicom();
    if (!dicom) {
        // A file that could not be read is not read again: on a scratched
        // disc every attempt costs the drive's retries.
        if (m_unreadable.contains(node))
            return false;
        stopPreloadTimer();
        const QString path = node->localCopyPath().isEmpty() ? node->filePath() : node->localCopyPath();
        dicom = new ZeDicom(path);
        if (m_dicomSetup)
            dicom->setSetup(m_dicomSetup);
        try {
            dicom->load();
        } catch (const QString& message) {
            delete dicom;
            // The message names the file on the medium, also when the worker
            // read the background copy of it.
            QString text = message;
            const QString readSuffix = QStringLiteral(" FILE: ") + path;
            if (text.endsWith(readSuffix))
                text.chop(readSuffix.size());
            // A reference the medium refused has no path: its name as the
            // DICOMDIR writes it says which one.
            const QString name = node->filePath().isEmpty() ? node->referencedFileId() : node->filePath();
            // The file costs its own node, never the session: the node keeps
            // no DICOM object and its image is the placeholder with this
            // reason (loadUnreadable).
            m_unreadable.insert(node, text + QStringLiteral(" FILE: ") + name);
            // As far as it can be analysed, the node is: the loading bar counts it.
            if (!node->expansionReported()) {
                node->setExpansionReported(true);
                emit nodeEspanded();
            }
            // The background pass still comes after the last request.
            if (!m_preload)
                startPreloadTimer();
            return false;
        }
        m_unreadable.remove(node);
        dicom->setSourcePath(node->filePath());
        if (!m_preload)
            startPreloadTimer();
        qint64 pixelBytes = 0;
        node->setDicom(dicom);
        node->setMemoryCost(ZeMemoryBudget::memoryCostOf(dicom, &pixelBytes));
        node->setPixelDataSize(pixelBytes);
    }
    if (node->multiFrame()) {
        int s = 0;
        if (m_analyser->nodePosition(node, &s, nullptr)) {
            for (ZeDicomDirNode* frame : *m_seriesLists.at(s)) {
                if (frame->dicom() == dicom)
                    continue;
                qint64 pixelBytes = 0;
                frame->setDicom(dicom);
                frame->setMemoryCost(ZeMemoryBudget::memoryCostOf(dicom, &pixelBytes));
                frame->setPixelDataSize(pixelBytes);
            }
        }
    }
    return true;
}

qint64 ZeCacheHandler::readAvailableMemory()
{
    return ZeMemoryBudget::readAvailableMemory(m_probe, ZeMemoryBudget::ReadAttempts, m_timings.memoryRetryMs);
}

bool ZeCacheHandler::isMemoryAvailable(qint64 cost)
{
    const qint64 workingSet = qMax<qint64>(0, m_probe->processWorkingSet());
    return ZeMemoryBudget::admits(cost, m_budget, workingSet, readAvailableMemory());
}

void ZeCacheHandler::reportExpansion()
{
    QList<QList<ZeDicomDirNode*>*> lists = cloneSeriesListsUnloaded(m_seriesLists);
    moveSeriesListsToThread(lists, m_requester ? m_requester->thread() : nullptr);
    const tag_ESPANSION record = m_espansion;
    m_espansion.reset();
    // The expanded nodes are gone and new ones may take their addresses.
    m_passedOver.clear();
    if (!m_unreadable.isEmpty()) {
        QSet<ZeDicomDirNode*> present;
        for (const QList<ZeDicomDirNode*>* series : qAsConst(m_seriesLists))
            for (ZeDicomDirNode* node : *series)
                present.insert(node);
        for (auto it = m_unreadable.begin(); it != m_unreadable.end();)
            it = present.contains(it.key()) ? std::next(it) : m_unreadable.erase(it);
    }
    ++m_expansionsReported;
    if (isSignalConnected(QMetaMethod::fromSignal(&ZeCacheHandler::espandSeries)))
        emit espandSeries(lists, record);
    else
        deleteSeriesLists(lists);
}

void ZeCacheHandler::loadImage(ZeDicomDirNode* node, QString sop, int frame)
{
    if (!node->expanded())
        m_analyser->analyseNode(node, sop);
    if (!node->dicom() && !node->missing() && !openDicom(node)) {
        // Its placeholder when a box asks for it: the background pass only
        // notes the reason (a vanished drive would otherwise cost a picture
        // per file of the medium).
        if (m_preload) {
            if (m_espansion.bEspanded)
                reportExpansion();
            return;
        }
        loadUnreadable(node, sop, frame);
        return;
    }
    m_analyser->readSortKeys(node);

    // An image the budget refuses may only say so because its file lies: a
    // header that asks for more than the whole budget, or for more than its
    // pixel data holds, is a damaged file. Its frame gets the placeholder
    // with the reason, at the cost of the placeholder; the memory of the
    // program is not in question.
    QString damage;
    const bool fits = isMemoryAvailable(node->memoryCost());
    if (!fits)
        damage = damageOf(node);
    if (damage.isEmpty() && !fits) {
        if (m_preload) {
            // Ahead of need, never at the price of an eviction; but what the
            // analysis found goes out now, or the series would wait for an
            // image that the budget may never admit.
            if (m_espansion.bEspanded)
                reportExpansion();
            dropRefusedDicom(node);
            return;
        }
        stopPreloadTimer();
        m_busy = true;
        bool admitted = false;
        while (freeMemory()) {
            malloc_trim(0); // give the freed pages back, so the resident size shows it
            QThread::msleep(static_cast<unsigned long>(m_timings.passSleepMs));
            if (isMemoryAvailable(node->memoryCost())) {
                admitted = true;
                break;
            }
        }
        m_busy = false;
        if (!m_preload)
            startPreloadTimer();
        if (admitted) {
            loadImage(node, sop, frame);
        } else {
            m_bFull = false;
            m_refusedForMemory = true;
            m_answer.append(nullptr);
            if (m_espansion.bEspanded)
                reportExpansion();
            dropRefusedDicom(node);
        }
        return;
    }

    const QString type = node->directoryRecordType();
    auto* image = new ZeDicomImage(node->dicom(), node->missing(), type == QLatin1String("RAW DATA"),
                                   node->mpegVideo(), nullptr);
    image->setTenBitMode(m_tenBitOutput);
    image->setPresentationStateEnabled(m_applyPresentationStates);
    image->setZoomLimit(m_zoomLimit);
    image->takeWorkerReference(); // held while the node holds the image
    if (!node->presentationStatePath().isEmpty())
        image->setPresentationStatePath(node->presentationStatePath());
    setImageIdentity(image, node, sop);

    stopPreloadTimer();
    m_busy = true;
    if (damage.isEmpty())
        image->setFrame(m_currentFrame);
    else
        image->setUndecodableFrame(m_currentFrame, damage);
    m_busy = false;
    if (!m_preload)
        startPreloadTimer();

    node->setImage(image);
    if (ZeSeriesAnalyser::isStructuredReport(node)) {
        image->setStructuredReport(true);
    } else if (image->isMpegVideo()) {
        extractVideo(node);
    } else {
        image->setDisplayImage(image->renderImage(true, false));
        image->removeDicomImage();
    }
    if (!damage.isEmpty())
        node->setMemoryCost(qMax<qint64>(1, image->displayImage().sizeInBytes()));
    finishImage(node, image, sop, frame);
}

void ZeCacheHandler::setImageIdentity(ZeDicomImage* image, ZeDicomDirNode* node, const QString& sop)
{
    // The image answers for its record, whichever road built it: a box's
    // request names the record's UID, and the background pass (no UID)
    // builds what a box asks for later. A file whose own SOP Instance UID
    // differs from its record's (a medium re-identified or put together by
    // hand) would otherwise never match the request.
    const QString record = node->referencedSopInstanceUid();
    const QString uid = !sop.isEmpty() ? sop : record;
    if (!uid.isEmpty() && image->sopInstanceUid() != uid)
        image->setSopInstanceUid(uid);
    if (image->isNotOnMedium())
        image->setSopInstanceUid(record);
}

void ZeCacheHandler::loadUnreadable(ZeDicomDirNode* node, const QString& sop, int frame)
{
    // The placeholder with the reason stands for the file: in its cell, as
    // its series' miniature, and in what export and print report. It costs
    // its picture, not a DICOM object.
    auto* image = new ZeDicomImage(nullptr, false, false, false, nullptr);
    image->setTenBitMode(m_tenBitOutput);
    image->setZoomLimit(m_zoomLimit);
    image->takeWorkerReference(); // held while the node holds the image
    setImageIdentity(image, node, sop);
    const QString file = node->filePath().isEmpty() ? node->referencedFileId() : node->filePath();
    image->setUnreadableFile(m_currentFrame, m_unreadable.value(node), file);
    node->setImage(image);
    image->setDisplayImage(image->renderImage(true, false));
    node->setMemoryCost(qMax<qint64>(1, image->displayImage().sizeInBytes()));
    finishImage(node, image, sop, frame);
}

void ZeCacheHandler::finishImage(ZeDicomDirNode* node, ZeDicomImage* image, const QString& sop, int frame)
{
    image->setImageNumber(node->imageNumber());
    image->setOriginalNumber(node->originalNumber());
    image->setDirectoryRecordType(node->directoryRecordType());
    node->setLoadNumber(++m_loadCounter);
    if (node->multiFrame())
        image->setMultiFrame(true);
    m_heldBytes.fetchAndAddOrdered(node->memoryCost());
    m_heldImages.fetchAndAddOrdered(1);

    if (m_espansion.bEspanded) {
        reportExpansion();
        if (!m_preload) {
            // The requester asks again with the changed series.
            m_answer.clear();
            m_queue.clear();
            m_mismatch = false;
            m_refusedForMemory = false;
        }
        return;
    }
    if (!sop.isEmpty() && image->sopInstanceUid() == sop && (!node->multiFrame() || node->imageNumber() == frame) &&
        !m_preload)
        m_answer.append(image);
}

QString ZeCacheHandler::damageOf(ZeDicomDirNode* node)
{
    ZeDicom* dicom = node->dicom();
    if (!dicom || node->missing() || node->mpegVideo() || ZeSeriesAnalyser::isStructuredReport(node) ||
        node->directoryRecordType() == QLatin1String("RAW DATA"))
        return QString();
    const qint64 cost = node->memoryCost();
    if (m_budget > 0 && cost > m_budget) {
        const qint64 mib = 1024 * 1024;
        return tr("%1 x %2 pixels need %3 MB, more than the %4 MB available for images")
            .arg(dicom->uint16Value("Columns"))
            .arg(dicom->uint16Value("Rows"))
            .arg((cost + mib - 1) / mib)
            .arg(m_budget / mib);
    }
    return dicom->frameProblem(node->multiFrame() ? m_currentFrame : 0);
}

void ZeCacheHandler::dropRefusedDicom(ZeDicomDirNode* node)
{
    // A refused image keeps nothing of its file: the parsed data set is not
    // counted by the budget, and the next attempt reads the file again (its
    // analysis and sort keys stay with the node). The DICOM object of a
    // multi-frame object is shared by its frames and stays.
    ZeDicom* dicom = node->dicom();
    if (!dicom || node->image() || node->multiFrame() || dicom->refCount() != 0)
        return;
    node->setDicom(nullptr);
    delete dicom;
}

void ZeCacheHandler::deleteImage(ZeDicomDirNode* node)
{
    ZeDicomImage* image = node->image();
    if (!image)
        return;
    m_heldBytes.fetchAndAddOrdered(-node->memoryCost());
    m_heldImages.fetchAndAddOrdered(-1);
    node->setImage(nullptr);
    delete image;
}

bool ZeCacheHandler::isInRequest(ZeDicomDirNode* node) const
{
    for (const tag_BUFFER_ELEMENT& element : m_request) {
        if (matches(node, element.sSOP, element.iFrameNumber, element.sType))
            return true;
    }
    ZeDicomImage* image = node->image();
    return image && image->ownerThread() != QThread::currentThread();
}

bool ZeCacheHandler::isInAnswer(ZeDicomDirNode* node) const
{
    for (const ZeDicomImage* image : m_answer) {
        if (image && matches(node, image->sopInstanceUid(), image->frameNumber(), image->directoryRecordType()))
            return true;
    }
    ZeDicomImage* image = node->image();
    return image && image->ownerThread() != QThread::currentThread() && image->scene();
}

bool ZeCacheHandler::freeMemory()
{
    ZeDicomDirNode* candidate = nullptr;
    int candidateSeries = -1;
    for (int s = 0; s < m_seriesLists.size(); ++s) {
        for (ZeDicomDirNode* node : *m_seriesLists.at(s)) {
            if (node->loadNumber() != 0 && node->evictable() && !isInRequest(node) && !isInAnswer(node)) {
                candidate = node;
                candidateSeries = s;
            }
        }
    }
    if (!candidate)
        return false;
    ZeDicomImage* image = candidate->image();
    if (image) {
        if (image->release()) {
            // Somebody else still holds it: never chosen again.
            candidate->setEvictable(false);
            image->addRef();
            return true;
        }
        deleteImage(candidate);
        m_evictions.fetchAndAddOrdered(1);
        if (candidate->multiFrame()) {
            if (!candidate->dicom()) {
                for (ZeDicomDirNode* frame : *m_seriesLists.at(candidateSeries))
                    frame->setExpanded(false);
            }
        } else {
            candidate->setExpanded(false);
        }
    }
    candidate->setLoadNumber(0);
    return true;
}

bool ZeCacheHandler::extractVideo(ZeDicomDirNode* node)
{
    if (!node->videoFilePath().isEmpty())
        return false;
    ZeDicomImage* image = node->image();
    if (!image || !QDir().mkpath(m_tempFolder)) {
        node->setVideoFilePath(QString());
        return false;
    }
    if (image->videoData().isEmpty())
        image->loadVideoData();
    const QByteArray data = image->videoData();
    const QString name = ZeMediumCopier::freeNumberedName(m_tempFolder, QStringLiteral(".mpeg"));
    QFile file(name);
    if (name.isEmpty() || data.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        node->setVideoFilePath(QString());
        return false;
    }
    const bool written = file.write(data) == data.size() && file.flush();
    file.close();
    if (!written) {
        QFile::remove(name);
        node->setVideoFilePath(QString());
        return false;
    }
    node->setVideoFilePath(name);
    return true;
}
