/*
 * Serves image and list requests on a worker thread and loads images in the background between
 * them. A request fills the queue; doWork takes one element per pass and arms the next pass
 * through a zero timer, so the event loop can run other slots in between. Once the queue is empty,
 * nextElement sends the result: the collected images or a copy of the series lists. The preload
 * timer switches passes to background loading. Stopping runs cleanup once, moves the object to the
 * requester's or stopper's thread and emits closeParentThread.
 */
#include "ZeCacheHandler.h"

#include "ZeCodecs.h"
#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeMemoryBudget.h"
#include "ZeSeriesListCopies.h"
#include "ZeSysUtils.h"
#include "ZeSystemProbe.h"
#include "ZeTempFolders.h"

#include <QMetaMethod>
#include <QSet>
#include <QThread>
#include <QTimer>

namespace {

// One probe per process, made on first use, for handlers that are given none.
ZeSystemProbe* machineProbe()
{
    static ZeSystemProbe probe;
    return &probe;
}

} // namespace

// Takes over seriesLists, which the destructor hands to deleteSeriesLists. A null probe selects
// the shared one, an empty tempFolder the one from ZeTempFolders.
ZeCacheHandler::ZeCacheHandler(QList<QList<ZeDicomDirNode*>*> seriesLists, QObject* parent, ZeSystemProbe* probe,
                               const Timings& timings, const QString& tempFolder)
    : QObject(parent), m_timings(timings), m_probe(probe ? probe : machineProbe()),
      m_seriesLists(std::move(seriesLists))
{
    registerLoaderMetaTypes();
    m_espansion.reset();
    // Balanced by the release in cleanup, which m_cleanedUp keeps from running twice.
    ZeCodecs::acquire();

    for (QList<ZeDicomDirNode*>* series : m_seriesLists) {
        for (ZeDicomDirNode* node : *series) {
            node->setDicom(nullptr);
            node->setImage(nullptr);
        }
    }

    m_preloadTimer = new QTimer(this);
    connect(m_preloadTimer, &QTimer::timeout, this, qOverload<>(&ZeCacheHandler::setPreLoad));
    // Stopping on the first timeout makes the timer fire once per start.
    connect(m_preloadTimer, &QTimer::timeout, m_preloadTimer, &QTimer::stop);
    m_loadTimer = new QTimer(this);
    m_loadTimer->setSingleShot(true);
    connect(m_loadTimer, &QTimer::timeout, this, &ZeCacheHandler::loadTimeFinished);

    m_budget = ZeMemoryBudget::budgetFor(
        ZeMemoryBudget::readAvailableMemory(m_probe, ZeMemoryBudget::ReadAttempts, m_timings.memoryRetryMs));
    m_tempFolder = tempFolder.isEmpty() ? ZeTempFolders::folder() : tempFolder;
    const qint64 freeSpace = ZeSysUtils(m_probe).freeDiskSpace(m_tempFolder);
    m_copier.reset(new ZeMediumCopier(m_tempFolder, freeSpace, &m_pendingWork, &m_handledWork));
    m_analyser.reset(new ZeSeriesAnalyser(
        &m_seriesLists, &m_espansion, [this](ZeDicomDirNode* node) { return openDicom(node); },
        [this]() { emit nodeEspanded(); }));
}

ZeCacheHandler::~ZeCacheHandler()
{
    // cleanup has to come first: it drops the worker's own references, and only then does a count
    // of 0 mean that nobody holds an image.
    if (!m_cleanedUp)
        cleanup();
    freeUnreferencedImages();
    // DICOM objects that no image holds (analysed or refused nodes) go with the worker.
    QSet<ZeDicom*> unused;
    // Several nodes may share one DICOM object; collecting them in a set keeps it from being
    // deleted twice.
    for (QList<ZeDicomDirNode*>* series : m_seriesLists) {
        for (ZeDicomDirNode* node : *series) {
            if (node->dicom() && node->dicom()->refCount() == 0)
                unused.insert(node->dicom());
            node->setDicom(nullptr);
            node->setImage(nullptr);
        }
    }
    qDeleteAll(unused);
    deleteSeriesLists(m_seriesLists);
}

// Counts a call posted to this worker; loadCache, loadDicomList and stopThread count it as taken
// through noteWorkTaken, even when they then ignore it.
void ZeCacheHandler::notePendingWork()
{
    if (m_beforeCount)
        m_beforeCount();
    m_pendingWork.fetchAndAddOrdered(1);
}

void ZeCacheHandler::noteWorkTaken()
{
    // Never clamped to the posted count: a slot that runs before its poster
    // counted is one ahead for a moment, and the counts meet when it counts.
    m_handledWork.fetchAndAddOrdered(1);
}

// Schedules at most one pass: m_passArmed blocks a second until doWork clears it.
void ZeCacheHandler::armPass()
{
    if (m_passArmed || m_cleanedUp)
        return;
    // A collected answer or a mismatch counts as work even with an empty queue, because one more
    // pass must send the result.
    const bool work = m_stop || m_preload || !m_queue.empty() || m_informationPending || !m_answer.isEmpty() ||
                      m_mismatch;
    if (!work)
        return; // idle: the next request or timer arms the next pass
    m_passArmed = true;
    QTimer::singleShot(0, this, &ZeCacheHandler::doWork);
}

void ZeCacheHandler::startPreloadTimer()
{
    if (m_preloadTimer)
        m_preloadTimer->start(m_timings.preloadMs);
}

void ZeCacheHandler::stopPreloadTimer()
{
    if (m_preloadTimer && m_preloadTimer->isActive())
        m_preloadTimer->stop();
}

void ZeCacheHandler::doWork()
{
    // Cleared first, so that armPass at the end can schedule the next pass.
    m_passArmed = false;
    if (m_cleanedUp)
        return;
    m_passes.fetchAndAddOrdered(1);
    if (m_stop) {
        cleanup();
        // An object can only be pushed away from the thread it lives in, so it moves itself before
        // announcing that the thread may close.
        if (QThread* target = returnThread())
            moveToThread(target);
        emit closeParentThread();
        return;
    }
    if (m_preload) {
        {
            // Nobody waits for these images: their decodes may use every processor.
            ZeBackgroundDecodeScope background;
            preloadStep();
        }
        QThread::msleep(static_cast<unsigned long>(m_timings.passSleepMs));
    } else if (takeRequest()) {
        // nextElement clears m_informationPending only when the queue has run out, so the flag
        // still tells which kind of request this element belongs to.
        if (m_informationPending) {
            if (ZeDicomDirNode* node = findNode(m_currentSop, m_currentFrame, m_currentType))
                serveInformationRequest(node);
        } else {
            serveRequest();
        }
    }
    armPass();
}

// Replaces the queue; elements of an earlier request that were not served yet are dropped.
void ZeCacheHandler::fillRing(const QList<tag_BUFFER_ELEMENT>& list)
{
    m_queue.clear();
    for (const tag_BUFFER_ELEMENT& element : list) {
        tag_BUFFER_ELEMENT slot;
        slot.sSOP = element.sSOP;
        slot.iFrameNumber = element.iFrameNumber;
        slot.sType = element.sType;
        m_queue.push_back(slot);
    }
}

// A new image request replaces an unfinished one together with its collected answer, but is
// ignored while a list request is under way.
void ZeCacheHandler::loadCache(QList<tag_BUFFER_ELEMENT> list, bool activeTimer)
{
    noteWorkTaken();
    if (m_informationPending || m_cleanedUp)
        return;
    // sender() is valid only during the slot, so the requester is kept for the answer sent in a
    // later pass.
    m_requester = sender();
    // isAnswerComplete compares against this copy, since the queue is used up while serving.
    m_request = list;
    if (activeTimer)
        m_loadTimer->start(m_timings.loadMs);
    else
        m_loadTimer->stop();
    m_answer.clear(); // the images stay with their nodes
    m_mismatch = false;
    m_refusedForMemory = false;
    fillRing(list);
    m_preload = false;
    armPass();
}

void ZeCacheHandler::loadDicomList(QList<tag_BUFFER_ELEMENT> list)
{
    noteWorkTaken();
    if (m_cleanedUp)
        return;
    m_loadTimer->stop();
    m_requester = sender();
    m_informationPending = true;
    fillRing(list);
    m_preload = false;
    armPass();
}

// Hands out the front of the queue and returns true. On an empty queue it finishes the request
// instead, clears the answer state and returns false: a list request gets cloned lists, an image
// request its images with the fitting stop mode, and with nothing collected and no mismatch
// nothing is sent.
bool ZeCacheHandler::nextElement(tag_BUFFER_ELEMENT* element)
{
    if (!m_queue.empty()) {
        *element = m_queue.front();
        m_queue.pop_front();
        return true;
    }
    *element = tag_BUFFER_ELEMENT();
    if (m_informationPending) {
        m_informationPending = false;
        QThread* target = m_requester ? m_requester->thread() : nullptr;
        QList<QList<ZeDicomDirNode*>*> lists = cloneSeriesListsForThread(m_seriesLists, target);
        if (m_loadTimer->isActive())
            m_loadTimer->stop();
        // Without a connected receiver nobody would take over the copies, so they are deleted
        // here.
        if (isSignalConnected(QMetaMethod::fromSignal(&ZeCacheHandler::listOfDicomLoad)))
            emit listOfDicomLoad(lists);
        else
            deleteSeriesLists(lists);
    } else if (!m_answer.isEmpty() || m_mismatch) {
        if (m_loadTimer->isActive())
            m_loadTimer->stop();
        if (isAnswerComplete()) {
            m_bFull = true;
            sendAnswer(m_bFull, ZeThread::ListComplete);
        } else {
            // Only an image refused for memory makes an answer incomplete;
            // any other difference from the request is a mismatch.
            sendAnswer(false, m_refusedForMemory ? ZeThread::ListIncomplete : ZeThread::ListMismatch);
        }
    }
    m_answer.clear();
    m_mismatch = false;
    m_refusedForMemory = false;
    return false;
}

bool ZeCacheHandler::takeRequest()
{
    tag_BUFFER_ELEMENT element;
    // An element with an empty sSOP is dropped and ends this pass; those behind it wait for the
    // next one.
    if (!nextElement(&element) || element.sSOP.isEmpty())
        return false;
    // Each element taken restarts the countdown to background loading.
    startPreloadTimer();
    m_currentSop = element.sSOP;
    m_currentType = element.sType;
    m_currentFrame = element.iFrameNumber;
    m_preload = false;
    return true;
}

void ZeCacheHandler::serveRequest()
{
    ZeDicomDirNode* node = findNode(m_currentSop, m_currentFrame, m_currentType);
    if (node)
        processNode(node, m_currentSop, m_currentFrame);
    else
        m_mismatch = true; // skipped; the rest of the request is served
}

// Returns the first node in list order that matches UID and record type. The frame is compared for
// multi-frame nodes only, so a single-frame node matches whatever frame was asked for. A hit also
// sets m_preloadSeries and m_preloadNode to its place; a miss leaves them.
ZeDicomDirNode* ZeCacheHandler::findNode(const QString& sop, int frame, const QString& type)
{
    for (int s = 0; s < m_seriesLists.size(); ++s) {
        const QList<ZeDicomDirNode*>* series = m_seriesLists.at(s);
        for (int p = 0; p < series->size(); ++p) {
            ZeDicomDirNode* node = series->at(p);
            if (node->referencedSopInstanceUid() != sop || node->directoryRecordType() != type)
                continue;
            if (node->multiFrame() && int(node->imageNumber()) != frame)
                continue;
            m_preloadSeries = s;
            m_preloadNode = p;
            return node;
        }
    }
    return nullptr;
}

// Compares position by position, so the right images in another order do not count as complete.
bool ZeCacheHandler::isAnswerComplete() const
{
    if (m_answer.size() != m_request.size())
        return false;
    for (int i = 0; i < m_answer.size(); ++i) {
        const ZeDicomImage* image = m_answer.at(i);
        const tag_BUFFER_ELEMENT& element = m_request.at(i);
        if (!image || image->sopInstanceUid() != element.sSOP || image->frameNumber() != element.iFrameNumber ||
            image->directoryRecordType() != element.sType)
            return false;
    }
    return true;
}

void ZeCacheHandler::sendAnswer(bool full, ZeThread::StopMode mode)
{
    QThread* target = m_requester ? m_requester->thread() : nullptr;
    for (ZeDicomImage* image : qAsConst(m_answer)) {
        // Moved, counted as on its way and given the delivery reference,
        // which the requester ends with deliveryDone.
        if (image)
            image->sendToThread(target);
    }
    // The member is emptied before the emit, so a slot that calls back into the handler does not
    // find the sent images there.
    const QList<ZeDicomImage*> answer = m_answer;
    m_answer.clear();
    emit listIsLoad(answer, full, mode);
}

void ZeCacheHandler::serveInformationRequest(ZeDicomDirNode* node)
{
    if (!node->dicom())
        loadInformation(node);
}

void ZeCacheHandler::loadInformation(ZeDicomDirNode* node)
{
    if (!node->expanded()) {
        // A local copy goes in, so analyseNode cannot change m_currentSop through its argument.
        QString sop = m_currentSop;
        m_analyser->analyseNode(node, sop);
    }
    m_analyser->readSortKeys(node);
}

// When the time is up and images are at hand, the rest of the queue is dropped and they go out as
// ListPartial. With none collected the timer starts again, unless background loading is on, so no
// empty partial answer is sent.
void ZeCacheHandler::loadTimeFinished()
{
    if (m_cleanedUp)
        return;
    if (!m_answer.isEmpty()) {
        m_queue.clear();
        sendAnswer(false, ZeThread::ListPartial);
        m_mismatch = false;
        m_refusedForMemory = false;
        if (m_loadTimer)
            m_loadTimer->stop();
    } else if (!m_preload && m_loadTimer) {
        m_loadTimer->start(m_timings.loadMs);
    }
}

void ZeCacheHandler::setPreLoad(bool bPreLoad)
{
    const bool was = m_preload;
    // While m_busy is set, a call switches background loading off whatever its argument.
    m_preload = m_busy ? false : bPreLoad;
    if (m_preload && !was)
        m_passedOver.clear(); // a new background pass looks at every node again
    armPass();
}

void ZeCacheHandler::setPreLoad()
{
    setPreLoad(true);
}

void ZeCacheHandler::timerStart(int msec)
{
    if (m_preloadTimer)
        m_preloadTimer->start(msec);
}

void ZeCacheHandler::timerStop()
{
    if (m_preloadTimer)
        m_preloadTimer->stop();
}

// The last requester's thread comes first and the stopper's is the fallback; on null, callers
// leave the object where it is.
QThread* ZeCacheHandler::returnThread() const
{
    if (m_requester)
        return m_requester->thread();
    return m_stopper ? m_stopper->thread() : nullptr;
}

// Only sets a flag and keeps the first stopper; the next pass does the cleanup, so a step in
// progress is finished first.
void ZeCacheHandler::stopThread()
{
    noteWorkTaken();
    if (!m_stopper)
        m_stopper = sender();
    m_stop = true;
    armPass();
}

void ZeCacheHandler::stopAndFree(QList<tag_BUFFER_ELEMENT>, qlonglong)
{
    stopThread();
}

// Stops at once instead of in the next pass. It must run on the worker's own thread, because it
// deletes the timers and calls moveToThread.
void ZeCacheHandler::cleanAndClose()
{
    if (m_cleanedUp)
        return;
    m_stop = true;
    if (!m_stopper)
        m_stopper = sender();
    cleanup();
    if (QThread* target = returnThread())
        moveToThread(target);
    emit closeParentThread();
}

void ZeCacheHandler::cleanup()
{
    if (m_cleanedUp)
        return;
    // Set before anything is torn down: later requests, passes and timer slots test it and return.
    m_cleanedUp = true;
    // Running timers must be stopped on their own thread, so they go before the object moves. The
    // null pointers are what startPreloadTimer, timerStart and their counterparts check.
    delete m_preloadTimer;
    m_preloadTimer = nullptr;
    delete m_loadTimer;
    m_loadTimer = nullptr;
    QThread* target = returnThread();
    for (QList<ZeDicomDirNode*>* series : m_seriesLists) {
        for (ZeDicomDirNode* node : *series) {
            ZeDicomImage* image = node->image();
            if (!image)
                continue;
            // Drop the worker's own reference; what nobody holds goes to the
            // requester's thread, which deletes it after this thread ended.
            if (!image->dropWorkerReference() && target)
                image->moveToThreadLocked(target);
        }
    }
    ZeCodecs::release();
}

// Relies on cleanup having dropped the worker's references; images with a count other than 0 are
// left alone.
void ZeCacheHandler::freeUnreferencedImages()
{
    for (QList<ZeDicomDirNode*>* series : m_seriesLists) {
        for (ZeDicomDirNode* node : *series) {
            ZeDicomImage* image = node->image();
            if (!image || image->refCount() != 0)
                continue;
            deleteImage(node);
            // Cleared so that the destructor's scan for unused DICOM objects does not come across
            // this one afterwards.
            node->setDicom(nullptr);
        }
    }
}
