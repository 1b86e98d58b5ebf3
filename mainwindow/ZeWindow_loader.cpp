// The window's side of the loader: the series copies it hands out, the cache
// worker on its thread, the controller between the boxes and the worker, and
// the series lists that come back expanded.
#include "ZeWindow.h"

#include "ZeExportWizard.h"

#include "ZeBaseThread.h"
#include "ZeCacheHandler.h"
#include "ZeCoreController.h"
#include "ZeDicomDirNode.h"
#include "ZeGridBoxItem.h"
#include "ZeLoadingProgressBar.h"
#include "ZePatientDialog.h"

#include <QThread>

// Hands series to the cache worker and takes the expanded lists back. createCacheHandler builds
// the worker, wires it to the window, has createCoreController set a controller between it and the
// grid boxes, and only then moves it to its thread and starts it. These objects are kept in window
// members, and postStopToWorker reaches the worker through a signal. The series helpers work on
// lists of owned nodes: clones for a new owner, mammography images gathered in one series, and
// descriptions filed under a patient while the received nodes are freed.
ZeWindow::PatientSeries ZeWindow::clearPatientSeries(const PatientSeries& series)
{
    PatientSeries copy;
    copy.reserve(series.size());
    for (const SeriesList* list : series) {
        auto* nodes = new SeriesList;
        nodes->reserve(list->size());
        for (const ZeDicomDirNode* node : *list)
            nodes->append(node->clone());
        copy.append(nodes);
    }
    return copy;
}

namespace {
bool isSrDocument(const ZeDicomDirNode* node)
{
    return node->directoryRecordType().compare(QLatin1String("SR DOCUMENT"), Qt::CaseInsensitive) == 0;
}
} // namespace

void ZeWindow::arrangeSrSeries(PatientSeries* series)
{
    if (!series)
        return;
    auto* combined = new SeriesList;
    QList<int> used;
    int counter = 0;
    for (int s = 0; s < series->size(); ++s) {
        SeriesList* list = series->at(s);
        // An empty series has no first node to read.
        if (list->isEmpty() || !list->first()->isMammography())
            continue;
        bool gave = false;
        for (const ZeDicomDirNode* node : *list) {
            if (isSrDocument(node))
                continue;
            ZeDicomDirNode* clone = node->clone();
            clone->setSeriesIndex(0);
            // The counter runs on across the source series: when the first gives 4 images they
            // take 0 to 3, and the next series starts at 4.
            clone->setImageNumber(quint16(counter));
            clone->setOriginalNumber(counter);
            if (hangingMgType == 0 || hangingMgType == 2) {
                clone->setMammographyArranged(false);
                clone->setMammographyViewMode(hangingMgType == 0 ? 1 : 2);
            }
            combined->append(clone);
            ++counter;
            gave = true;
        }
        // A mammography series of SR documents alone gives no clone, so it stays in the list.
        if (gave)
            used.append(s);
    }
    // The series that gave clones go, with their own nodes.
    for (int i = used.size() - 1; i >= 0; --i) {
        // Taken from the back, so the smaller indexes still in `used` stay valid: with 0 and 2,
        // index 2 goes first and 0 still names the same series.
        SeriesList* list = series->takeAt(used.at(i));
        qDeleteAll(*list);
        delete list;
    }
    if (combined->isEmpty())
        delete combined;
    else
        series->append(combined);

    // Walking backwards visits each index once, because a moved series lands behind the positions
    // still to come. The moved ones end up reversed: SR1, X, SR2 becomes X, SR2, SR1.
    for (int s = series->size() - 1; s >= 0; --s) {
        SeriesList* list = series->at(s);
        if (!list->isEmpty() && isSrDocument(list->first()))
            series->append(series->takeAt(s));
    }
}

void ZeWindow::createCacheHandler(const PatientSeries& series)
{
    auto* thread = new ZeBaseThread;
    loaderThread = thread;
    auto* worker = new ZeCacheHandler(series, nullptr, loaderProbe());
    cacheHandler = worker;
    worker->setDicomSetup(setupReaderForWindow());
    worker->setZoomLimit(smoothingRatio);
    worker->setTenBitOutput(openGlOption);
    worker->setApplyPresentationStates(hangingGsps);

    connect(this, &ZeWindow::startCacheHandler, worker, &ZeCacheHandler::doWork);
    connect(worker, &ZeCacheHandler::closeParentThread, thread, &QThread::quit);
    if (!looseFilesFolder.isEmpty()) {
        // Given to one worker only: the next one gets no folder unless it is set again.
        worker->setLooseFilesFolder(looseFilesFolder);
        looseFilesFolder.clear();
    }
    connect(this, &ZeWindow::stopCacheHandler, worker, &ZeCacheHandler::stopThread);
    connect(thread, &QThread::finished, this, &ZeWindow::threadClosed);
    connect(worker, &ZeCacheHandler::fatalError, this, &ZeWindow::handleError);
    if (loadingBar)
        connect(worker, &ZeCacheHandler::nodeEspanded, loadingBar.data(), &ZeLoadingProgressBar::progress);

    // Needs cacheHandler set above, and runs before the thread starts, so the plain calls on the
    // worker cannot meet it at work.
    createCoreController();

    worker->moveToThread(thread);
    thread->start(QThread::InheritPriority);
    // Sent after moveToThread, so doWork is queued to the worker's thread; sent before it, the
    // slot would run here and block the window.
    emit startCacheHandler();
}

void ZeWindow::createCoreController()
{
    // Deleting the old controller also drops its connections, so a result from the worker does not
    // reach two controllers.
    delete coreController.data();
    auto* controller = new ZeCoreController(this, nullptr);
    coreController = controller;
    ZeCacheHandler* worker = cacheHandler;
    if (worker) {
        connect(controller, &ZeCoreController::requestImagesToThread, worker, &ZeCacheHandler::loadCache);
        connect(worker, &ZeCacheHandler::listIsLoad, controller, &ZeCoreController::getImagesFromThread);
        connect(worker, &ZeCacheHandler::espandSeries, controller, &ZeCoreController::seriesEspanded);
        connect(worker, &ZeCacheHandler::listOfDicomLoad, controller, &ZeCoreController::listOfDicomLoad);
        connect(controller, &ZeCoreController::askDicomInformation, worker, &ZeCacheHandler::loadDicomList);
        // The controller counts every request as the worker's pending work
        // before posting it, so that a background copy gives way at once.
        controller->setWorker(worker);
    }
    for (ZeGridBoxItem* box : gridBoxList) {
        if (box)
            controller->addBoxToControl(box);
    }
}

void ZeWindow::postStopToWorker()
{
    // Counted before it is posted, like every request.
    if (cacheHandler)
        cacheHandler->notePendingWork();
    emit stopCacheHandler();
}

ZeCacheHandler* ZeWindow::worker() const
{
    return cacheHandler;
}

ZeCoreController* ZeWindow::controller() const
{
    return coreController;
}

QThread* ZeWindow::cacheThread() const
{
    return loaderThread;
}

void ZeWindow::updateListOfSeries(const QList<QList<ZeDicomDirNode*>*>& lists, int patientIndex)
{
    // Counted first, while the received nodes still exist; they are freed further down.
    updateLoadingBar(lists);
    auto* entry = new PatientSeries;
    for (const SeriesList* list : lists) {
        if (list->isEmpty())
            continue;
        auto* nodes = new SeriesList;
        for (const ZeDicomDirNode* node : *list)
            nodes->append(node->cloneDescription());
        entry->append(nodes);
    }
    if (patientIndex >= 0 && patientIndex < fullPatientList.size()) {
        PatientSeries* old = fullPatientList.at(patientIndex);
        // The slot gets the new entry before the old one is freed, so the list never holds a dead
        // pointer.
        fullPatientList[patientIndex] = entry;
        deleteSeries(*old);
        delete old;
    } else {
        deleteSeries(*entry);
        delete entry;
    }
    // The window owns what it was given.
    PatientSeries received = lists;
    // Only the list of pointers was copied: the caller's list still names the freed nodes and must
    // not be used after this call.
    deleteSeries(received);
    // The next use builds the dialog over the new series; a dialog the user
    // has open stays, and its choice is taken when it closes.
    if (!patientDialogRunning)
        delete patientDialog.data();
}

void ZeWindow::updateLoadingBar(const PatientSeries& series)
{
    if (!loadingBar)
        return;
    int total = 0;
    int done = 0;
    for (const SeriesList* list : series) {
        for (const ZeDicomDirNode* node : *list) {
            ++total;
            if (node->expansionReported())
                ++done;
        }
    }
    // A bar over 30 nodes of which 12 are already reported restarts at 12 of 30, not at 0.
    loadingBar->restart();
    loadingBar->setStepCount(total);
    loadingBar->setStep(done);
}

void ZeWindow::enableFromEspansionDone()
{
    expansionDone = true;
    if (exportWizard)
        exportWizard->setEspanded(true);
}
