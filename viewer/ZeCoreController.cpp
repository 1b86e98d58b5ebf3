/*
 * Turns what the previews and boxes need into requests for the cache worker and hands the worker's
 * answers back to whoever waits for them. An answer enters through getImagesFromThread, is offered
 * to the export, then to the print, and is otherwise shown; after a display answer a new request
 * is built, so loading goes on in rounds until nothing is left to ask for. Export, print and
 * information requests share m_requestBox, the box that asked last. Steps that call a box or the
 * window may run an event loop in which this object is deleted, so a QPointer to it is tested
 * before members are used again. Once closing is set, answers are released and requests are
 * dropped.
 */
#include "ZeCoreController.h"

#include "ZeBoxHost.h"
#include "ZeCacheHandler.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeSeriesListCopies.h"

#include <QCoreApplication>

namespace {

// A linear search, which stays affordable because the merged lists it is used on stop growing just
// past RequestBound.
bool containsElement(const QList<tag_BUFFER_ELEMENT>& list, const tag_BUFFER_ELEMENT& element)
{
    for (const tag_BUFFER_ELEMENT& e : list) {
        if (sameElement(e, element))
            return true;
    }
    return false;
}

// All three fields must agree: frames of one multi-frame object share the SOP instance UID and
// differ in the frame number. A null image matches nothing.
bool imageIs(const ZeDicomImage* image, const tag_BUFFER_ELEMENT& element)
{
    return image && image->sopInstanceUid() == element.sSOP && image->frameNumber() == element.iFrameNumber &&
           image->directoryRecordType() == element.sType;
}

} // namespace

ZeCoreController::ZeCoreController(ZeBoxHost* window, QObject* parent) : QObject(parent), window(window)
{
    // Queued connections between threads can carry only argument types known to Qt's meta-object
    // system, so registration comes before any request or answer travels.
    registerLoaderMetaTypes();
}

ZeCoreController::~ZeCoreController()
{
    // Answers still parked here will not reach handleAnswer, so their deliveries are ended now, or
    // the images would keep counting as on the way.
    for (const WaitingAnswer& answer : qAsConst(m_waitingAnswers))
        endDeliveries(answer.images, nullptr);
}

void ZeCoreController::setClosing(bool value)
{
    // The flag is set before the events run: an answer delivered by processEvents is then released
    // by handleAnswer instead of being shown, and requests from the boxes are ignored.
    closing = value;
    if (value && QCoreApplication::instance())
        QCoreApplication::processEvents();
}

QList<ZeGridBoxItem*> ZeCoreController::registeredBoxes() const
{
    QList<ZeGridBoxItem*> list;
    // The entries are QPointers, so a box destroyed without being removed reads as null and is
    // skipped. Callers get a list of their own and may loop over it while boxes are added or
    // removed.
    for (const QPointer<ZeGridBoxItem>& box : boxes) {
        if (box)
            list.append(box);
    }
    return list;
}

bool ZeCoreController::isRegistered(ZeGridBoxItem* box) const
{
    return box && registeredBoxes().contains(box);
}

void ZeCoreController::addBoxToControl(ZeGridBoxItem* box)
{
    // Refusing a second registration keeps one set of connections per box; a duplicate would make
    // each of its signals post two requests. It also lets removeBoxToControl stop at the first
    // match.
    if (!box || isRegistered(box))
        return;
    boxes.append(box);
    connectBox(box);
}

void ZeCoreController::removeBoxToControl(ZeGridBoxItem* box)
{
    for (int i = 0; i < boxes.size(); ++i) {
        if (boxes.at(i) == box) {
            boxes.removeAt(i);
            disconnect(box, nullptr, this, nullptr);
            return;
        }
    }
}

void ZeCoreController::connectBox(ZeGridBoxItem* box)
{
    // With direct connections the slot runs inside the box's emit, so the request is posted before
    // the box continues, and sender() still names that box for senderBox.
    connect(box, &ZeGridBoxItem::signalToController, this, &ZeCoreController::boxLayoutChanged,
            Qt::DirectConnection);
    connect(box, &ZeGridBoxItem::firstSignalToController, this, &ZeCoreController::boxFirstLayoutChanged,
            Qt::DirectConnection);
    connect(box, &ZeGridBoxItem::currentSignalToController, this, &ZeCoreController::boxCurrentLayoutChanged,
            Qt::DirectConnection);
    connect(box, &ZeGridBoxItem::askDicomInformation, this,
            &ZeCoreController::receiveRequestForDicomInformation, Qt::DirectConnection);
    connect(box, &ZeGridBoxItem::requestImagesForExport, this,
            &ZeCoreController::requestImagesToThreadForExport, Qt::DirectConnection);
    connect(box, &ZeGridBoxItem::requestImagesForPrint, this,
            &ZeCoreController::requestImagesToThreadForPrint, Qt::DirectConnection);
}

ZeGridBoxItem* ZeCoreController::senderBox() const
{
    // Null when the slot was called as a plain function or by an object that is not a grid box;
    // the print and export requests are then dropped.
    return qobject_cast<ZeGridBoxItem*>(sender());
}

// ---- Sources of elements ---------------------------------------------------

QList<tag_BUFFER_ELEMENT> ZeCoreController::windowPreviews(bool firstTime)
{
    if (!window || window->isLowMemory())
        return {};
    return window->getPreviews(firstTime);
}

QList<tag_BUFFER_ELEMENT> ZeCoreController::collectMissingLocalizers()
{
    QList<tag_BUFFER_ELEMENT> list;
    // Under low memory the localizers are left out, as the previews are in windowPreviews, so a
    // merged request shrinks to the images of the boxes.
    if (window && window->isLowMemory())
        return list;
    for (ZeGridBoxItem* box : registeredBoxes())
        list += box->getMissingLocalizers();
    return list;
}

QList<tag_BUFFER_ELEMENT> ZeCoreController::collectBoxImages()
{
    QList<tag_BUFFER_ELEMENT> list;
    for (ZeGridBoxItem* box : registeredBoxes())
        list += box->getImages();
    return list;
}

void ZeCoreController::requestLayoutImages()
{
    if (closing)
        return;
    QList<tag_BUFFER_ELEMENT> list;
    // Previews come first and so have first claim on the bound. With 480 previews the list still
    // takes 21 more elements, at sizes 480 to 500, localizers before box images; the rest waits
    // for a later round.
    for (const tag_BUFFER_ELEMENT& e : windowPreviews(false)) {
        if (list.size() <= RequestBound)
            list.append(e);
    }
    for (const QList<tag_BUFFER_ELEMENT>& source : {collectMissingLocalizers(), collectBoxImages()}) {
        for (const tag_BUFFER_ELEMENT& e : source) {
            if (list.size() <= RequestBound && !containsElement(list, e))
                list.append(e);
        }
    }
    if (!list.isEmpty())
        postImageRequest(list, true);
}

void ZeCoreController::fillPreviews(bool firstTime)
{
    if (closing)
        return;
    // Previews, when there are any, go out alone for a quick first display. The layout images
    // follow once their answer is handled, because handleAnswer ends with requestLayoutImages.
    const QList<tag_BUFFER_ELEMENT> previews = windowPreviews(firstTime);
    if (!previews.isEmpty())
        postImageRequest(previews, true);
    else
        requestLayoutImages();
}

void ZeCoreController::boxLayoutChanged()
{
    if (!closing)
        requestLayoutImages();
}

void ZeCoreController::boxFirstLayoutChanged()
{
    fillPreviews(false);
}

void ZeCoreController::boxCurrentLayoutChanged()
{
    if (closing)
        return;
    // Like requestLayoutImages but without the previews. The localizers are taken whole; the bound
    // and the duplicate test apply to the box images added after them.
    QList<tag_BUFFER_ELEMENT> list = collectMissingLocalizers();
    for (const tag_BUFFER_ELEMENT& e : collectBoxImages()) {
        if (list.size() <= RequestBound && !containsElement(list, e))
            list.append(e);
    }
    if (!list.isEmpty())
        postImageRequest(list, true);
}

// ---- Answers -----------------------------------------------------------------

void ZeCoreController::endDeliveries(const QList<ZeDicomImage*>& images, QThread* worker)
{
    // Static and free of member access, so it can still run after the controller was deleted in
    // the middle of an answer. Null entries are skipped.
    for (ZeDicomImage* image : images) {
        if (image)
            image->deliveryDone(worker);
    }
}

void ZeCoreController::releaseImages(const QList<ZeDicomImage*>& images)
{
    endDeliveries(images, window ? window->cacheThread() : nullptr);
}

void ZeCoreController::getImagesFromThread(QList<ZeDicomImage*> images, bool bFull,
                                           ZeThread::StopMode stopMode)
{
    // A message box shown for an answer (a low-memory report, a print or
    // export warning) runs an event loop of its own, which delivers the
    // worker's next answers: they wait until this one is handled.
    if (m_handlingAnswer) {
        // The low-memory flag is stored as it stands on arrival, since it will have been cleared
        // by the time this answer gets its turn.
        m_waitingAnswers.append({images, bFull, stopMode, m_lowMemoryReport});
        return;
    }
    m_handlingAnswer = true;
    // False means this object is gone, so m_handlingAnswer must not be reset here.
    if (!handleAnswer(images, bFull, stopMode))
        return;
    // The handling flag stays set during the loop, so answers arriving meanwhile join the end of
    // the list and the order of arrival is kept.
    while (!m_waitingAnswers.isEmpty()) {
        const WaitingAnswer next = m_waitingAnswers.takeFirst();
        // Example: while the message for a refused answer is open, a second refusal and a full
        // answer arrive. The refusal is released without another message; the full answer is
        // handled as usual.
        if (next.mode == ZeThread::ListIncomplete && next.duringLowMemoryReport) {
            // Sent before the boxes fell back: one report for one shortage.
            releaseImages(next.images);
            continue;
        }
        if (!handleAnswer(next.images, next.full, next.mode))
            return;
    }
    m_handlingAnswer = false;
}

bool ZeCoreController::handleAnswer(QList<ZeDicomImage*> images, bool bFull, ZeThread::StopMode stopMode)
{
    if (closing) {
        releaseImages(images);
        return true;
    }
    QPointer<ZeCoreController> self(this);
    // The routes see the list with its null entries, because routePrint compares it with the queue
    // by count and position. Nulls are removed only for the display path.
    if (routeExport(images, bFull, stopMode) || routePrint(images, bFull, stopMode)) {
        if (!self) {
            // The window pointer is a member and can no longer be read, so the deliveries end
            // without naming the worker's thread.
            endDeliveries(images, nullptr);
            return false;
        }
        releaseImages(images);
        return true;
    }
    images.removeAll(nullptr);
    // A mismatch answer is still a display answer: only a refusal for lack of
    // memory lowers what the boxes hold.
    if (stopMode == ZeThread::ListIncomplete) {
        if (!handleLowMemory()) {
            endDeliveries(images, nullptr);
            return false;
        }
    } else {
        if (window)
            window->refreshPreviewToolbox(images);
        for (ZeGridBoxItem* box : registeredBoxes()) {
            box->manageLocalizers(images);
            box->manageImages(images);
        }
    }
    // Released only after the previews and boxes had their chance to take the images; an image
    // nobody holds may leave for the worker's thread here.
    releaseImages(images);
    // Starts the next round. It ends by itself when nothing is collected, or at once if the
    // low-memory handling has set closing.
    requestLayoutImages();
    return true;
}

// The routes leave the images' deliveries to the caller, and return at once
// when the controller was deleted inside a step (a message box's event loop).
bool ZeCoreController::routeExport(const QList<ZeDicomImage*>& images, bool bFull,
                                   ZeThread::StopMode stopMode)
{
    // The worker skips an element it does not hold: the empty answer to the
    // one element asked ends the export as a stop does.
    if (!m_exportQueue.isEmpty() && images.isEmpty() && stopMode == ZeThread::ListMismatch) {
        endExportAsStopped();
        return true;
    }
    // Export elements are requested singly, so an answer of any other size belongs to another
    // route.
    if (m_exportQueue.isEmpty() || images.size() != 1)
        return false;
    QPointer<ZeCoreController> self(this);
    if (bFull) {
        // A full display answer may also hold one image; it counts for the export only if it is
        // the element at the head of the queue.
        if (!imageIs(images.first(), m_exportQueue.first()))
            return false;
        // Removed before the box is called: a stop during manageExport empties the queue, and
        // there would be no first element left to remove.
        m_exportQueue.removeFirst();
        if (m_requestBox)
            m_requestBox->manageExport(images, bFull, stopMode);
        if (!self)
            return true;
        if (m_exportQueue.isEmpty()) {
            // The queue is empty after the last element but also after a stop inside manageExport;
            // exportStopped tells the two apart, so a stopped export is not reported as done.
            if (m_requestBox && !exportStopped)
                m_requestBox->exportDone();
            if (self)
                requestLayoutImages();
        } else {
            postImageRequest({m_exportQueue.first()}, false);
        }
        return true;
    }
    // A partial answer is left to the display path. Any other mode without the full flag ends the
    // export, and the box learns why from stopMode.
    if (stopMode == ZeThread::ListPartial)
        return false;
    m_exportQueue.clear();
    if (m_requestBox)
        m_requestBox->manageExport(images, false, stopMode);
    if (self)
        requestLayoutImages();
    return true;
}

// Whether every image of the answer is an element of `queue`, in its order,
// with gaps allowed.
static bool answerWithinQueue(const QList<ZeDicomImage*>& images, const QList<tag_BUFFER_ELEMENT>& queue)
{
    int next = 0;
    for (ZeDicomImage* image : images) {
        if (!image)
            return false;
        // For a queue A, B, C, D the answer A, C passes: A matches at 0, B is skipped, C matches
        // at 2. The answer C, A fails, because the search for A starts at 3 and runs off the end.
        while (next < queue.size() && !(image->sopInstanceUid() == queue.at(next).sSOP &&
                                        image->frameNumber() == queue.at(next).iFrameNumber &&
                                        image->directoryRecordType() == queue.at(next).sType))
            ++next;
        if (next == queue.size())
            return false;
        ++next;
    }
    return true;
}

bool ZeCoreController::routePrint(const QList<ZeDicomImage*>& images, bool bFull, ZeThread::StopMode stopMode)
{
    // Elements the worker does not hold are skipped: the images that came
    // are printed and the others counted as not loadable.
    if (!m_printQueue.isEmpty() && stopMode == ZeThread::ListMismatch && images.size() < m_printQueue.size() &&
        answerWithinQueue(images, m_printQueue)) {
        // With 10 elements asked and 8 images received, 2 are reported missing and the box prints
        // the 8 as a complete answer. An empty answer also comes here and counts the whole queue
        // as missing.
        const int missing = m_printQueue.size() - images.size();
        m_printQueue.clear();
        QPointer<ZeCoreController> self(this);
        if (m_requestBox)
            m_requestBox->managePrint(images, true, ZeThread::ListComplete);
        if (self && window)
            window->showMessage(QStringLiteral("WARNING"),
                                tr("Images of the series that could not be loaded for printing: %1").arg(missing));
        if (self)
            requestLayoutImages();
        return true;
    }
    if (m_printQueue.isEmpty() || images.size() != m_printQueue.size())
        return false;
    // Only the answer to the print request itself: a display answer of the
    // same size is not printed.
    for (int i = 0; i < images.size(); ++i) {
        // A null entry is accepted in its place; the images that are present must match the queue
        // position by position.
        if (images.at(i) && !imageIs(images.at(i), m_printQueue.at(i)))
            return false;
    }
    // Emptied before the box is called, so that a print requested from inside managePrint keeps
    // the queue it sets.
    m_printQueue.clear();
    QPointer<ZeCoreController> self(this);
    if (m_requestBox)
        m_requestBox->managePrint(images, bFull, stopMode);
    if (self)
        requestLayoutImages();
    return true;
}

bool ZeCoreController::handleLowMemory()
{
    if (!window)
        return true;
    QPointer<ZeCoreController> self(this);
    // The spinner would cover the buttons of the messages below.
    window->stopProgressIndicator();
    // Each message below runs an event loop: the answers it delivers wait,
    // and those refused for memory belong to this report.
    m_lowMemoryReport = true;
    const int mainBoxes = window->numberOfMainBoxes();
    // Weak pointers, because a box can be destroyed while a message is open or another box is
    // being closed.
    QList<QPointer<ZeGridBoxItem>> grid;
    for (ZeGridBoxItem* box : window->gridBoxes())
        grid.append(box);
    // First stage: give up the boxes beyond the main ones and try again. The main boxes are asked
    // to reduce what they hold only if memory runs short when no extra box is left.
    if (grid.size() > mainBoxes) {
        window->showErrorClosingBox();
        if (!self)
            return false;
        for (const QPointer<ZeGridBoxItem>& box : grid) {
            // With one main box, the box numbered 0 stays and those numbered 1 and up are closed.
            if (box && box->boxNumber() > mainBoxes - 1)
                box->closeBox();
            if (!self)
                return false;
        }
        m_lowMemoryReport = false;
        return true;
    }
    bool shortage = false;
    QList<QPointer<ZeGridBoxItem>> registered;
    for (ZeGridBoxItem* box : registeredBoxes())
        registered.append(box);
    for (const QPointer<ZeGridBoxItem>& box : registered) {
        if (!box || box->seriesList().isEmpty())
            continue;
        if (!box->manageLowMemory())
            shortage = true;
        if (!self)
            return false;
    }
    m_lowMemoryReport = false;
    // One message for the whole shortage, however many boxes could not help.
    if (shortage) {
        // Set before the message opens: answers arriving during it are parked and later released,
        // and no new request is built.
        closing = true;
        window->showErrorMissingMemory();
        if (!self)
            return false;
    }
    return true;
}

void ZeCoreController::seriesEspanded(QList<QList<ZeDicomDirNode*>*> lists, tag_ESPANSION espansion)
{
    // Every receiver gets lists of its own; the signal's lists are freed here.
    if (!closing) {
        const QList<ZeGridBoxItem*> registered = registeredBoxes();
        // An index of -1 tells the window that no box is registered to take a patient from.
        if (window)
            window->updateListOfSeries(cloneSeriesListsUnloaded(lists),
                                       registered.isEmpty() ? -1 : registered.first()->patientIndex());
        for (ZeGridBoxItem* box : registered)
            box->refreshSeriesList(cloneSeriesListsUnloaded(lists), espansion);
    }
    deleteSeriesLists(lists);
}

void ZeCoreController::listOfDicomLoad(QList<QList<ZeDicomDirNode*>*> lists)
{
    if (closing) {
        deleteSeriesLists(lists);
        return;
    }
    // Undoes the mark that receiveRequestForDicomInformation set on the registered boxes,
    // whichever of them asked.
    for (ZeGridBoxItem* box : registeredBoxes())
        box->setAskingInformation(false);
    // The lists go to the box that asked; if it no longer exists they are freed here.
    if (m_requestBox)
        m_requestBox->listOfDicomLoad(lists);
    else
        deleteSeriesLists(lists);
}

// ---- Requests of the boxes -----------------------------------------------------

void ZeCoreController::receiveRequestForDicomInformation(QList<tag_BUFFER_ELEMENT> list)
{
    if (closing)
        return;
    if (ZeGridBoxItem* box = senderBox())
        m_requestBox = box;
    // Without a sending box the previous m_requestBox is kept, and the request goes on only if
    // that box is still registered.
    if (!isRegistered(m_requestBox))
        return;
    for (ZeGridBoxItem* box : registeredBoxes())
        box->setAskingInformation(true);
    postInformationRequest(list);
}

void ZeCoreController::requestImagesToThreadForPrint(QList<tag_BUFFER_ELEMENT> list)
{
    if (closing)
        return;
    ZeGridBoxItem* box = senderBox();
    if (!box)
        return;
    m_requestBox = box;
    m_printQueue = list;
    // The whole print request goes out at once.
    if (!m_printQueue.isEmpty())
        postImageRequest(m_printQueue, false);
}

void ZeCoreController::requestImagesToThreadForExport(QList<tag_BUFFER_ELEMENT> list)
{
    if (closing)
        return;
    ZeGridBoxItem* box = senderBox();
    if (!box || list.isEmpty())
        return;
    m_exportQueue = list;
    m_requestBox = box;
    exportStopped = false;
    // Only the head is posted; routeExport posts the next element when this one has arrived. For
    // three elements that makes three requests, one after the other.
    postImageRequest({m_exportQueue.first()}, false);
}

void ZeCoreController::stopExport()
{
    if (closing)
        return;
    endExportAsStopped();
}

void ZeCoreController::endExportAsStopped()
{
    // With the queue empty, an answer still on its way no longer matches the export and is handled
    // as a display answer.
    m_exportQueue.clear();
    exportStopped = true;
    if (m_requestBox) {
        m_requestBox->setReloadOnResize(true);
        // The export directory is read for the report before resetExportDir is called on the box.
        if (window)
            window->exportNotComplete(m_requestBox->exportDir(), QString());
        m_requestBox->resetExportDir();
    }
    requestLayoutImages();
}

// ---- Posting to the worker -----------------------------------------------------

void ZeCoreController::setWorker(ZeCacheHandler* worker)
{
    // Held by a QPointer: once the worker is destroyed, requests are still emitted but no longer
    // counted.
    m_worker = worker;
}

ZeCacheHandler* ZeCoreController::worker() const
{
    return m_worker;
}

void ZeCoreController::postImageRequest(const QList<tag_BUFFER_ELEMENT>& list, bool activeTimer)
{
    // Counted before it is posted: the worker's slot may run at once.
    if (m_worker)
        m_worker->notePendingWork();
    emit requestImagesToThread(list, activeTimer);
}

void ZeCoreController::postInformationRequest(const QList<tag_BUFFER_ELEMENT>& list)
{
    if (m_worker)
        m_worker->notePendingWork();
    emit askDicomInformation(list);
}
