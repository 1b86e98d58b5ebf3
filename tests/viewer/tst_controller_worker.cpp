// The controller's merge, bound and replacement rules with a real cache
// worker on its own thread, real boxes and generated CT files.
#include "ZeBaseThread.h"
#include "ZeCacheHandler.h"
#include "ZeCoreController.h"
#include "ZeFakeHost.h"
#include "ZeGridItem.h"
#include "ZeSystemProbe.h"
#include "ZeViewerTestNodes.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

namespace {

constexpr qint64 MiB = 1024 * 1024;

class FakeProbe : public ZeSystemProbe
{
public:
    qint64 disk = 0;
    qint64 availablePhysicalMemory() override { return 200 * MiB; }
    qint64 processWorkingSet() override { return 0; }
    qint64 processPeakWorkingSet() override { return 0; }
    qint64 freeDiskSpace(const QString&) override { return disk; }
};

ZeCacheTimings quickTimings(int preloadMs = 600000)
{
    ZeCacheTimings timings;
    timings.preloadMs = preloadMs;
    timings.loadMs = 600000;
    timings.passSleepMs = 1;
    timings.memoryRetryMs = 0;
    return timings;
}

// A real box that injects localizer elements (dropped once delivered) and
// records every delivery before placing it.
class TestBox : public ZeGridBoxItem
{
public:
    using ZeGridBoxItem::ZeGridBoxItem;
    QList<tag_BUFFER_ELEMENT> injected;
    QList<QStringList> delivered;

    QList<tag_BUFFER_ELEMENT> getMissingLocalizers() override { return injected; }
    void manageImages(QList<ZeDicomImage*> list) override
    {
        QStringList uids;
        for (ZeDicomImage* image : list) {
            uids << image->sopInstanceUid();
            for (int i = 0; i < injected.size(); ++i) {
                if (injected.at(i).sSOP == image->sopInstanceUid())
                    injected.removeAt(i--);
            }
        }
        delivered << uids;
        ZeGridBoxItem::manageImages(list);
    }
};

struct Answer
{
    QStringList uids;
    bool full;
    ZeThread::StopMode mode;
};

tag_BUFFER_ELEMENT elementOf(const ZeDicomDirNode* node)
{
    tag_BUFFER_ELEMENT e;
    e.sSOP = node->referencedSopInstanceUid();
    e.sType = node->directoryRecordType();
    e.iFrameNumber = node->frameNumber();
    e.iIndex = node->originalNumber();
    return e;
}

QStringList uidsOf(const QList<tag_BUFFER_ELEMENT>& list)
{
    QStringList uids;
    for (const tag_BUFFER_ELEMENT& e : list)
        uids << e.sSOP;
    return uids;
}

// Worker, controller, host and two boxes over the given series (each box
// and the worker get copies of their own).
struct Rig
{
    FakeProbe probe;
    FakeHost host;
    QTemporaryDir temp;
    ZeBaseThread* thread = new ZeBaseThread;
    ZeCacheHandler* worker = nullptr;
    ZeCoreController controller{&host};
    QList<TestBox*> boxes;
    QList<Answer> answers;
    QList<QList<tag_BUFFER_ELEMENT>> requests;
    bool closed = false;

    Rig(const QList<QList<ZeDicomDirNode*>*>& lists, const QString& gridIni, int boxCount,
        bool startNow = true, const ZeCacheTimings& timings = quickTimings(), qint64 disk = 0,
        bool seriesPerBox = false)
    {
        probe.disk = disk;
        worker = new ZeCacheHandler(cloneSeriesListsUnloaded(lists), nullptr, &probe, timings,
                                    temp.path() + QStringLiteral("/ZELVANO"));
        host.worker = thread;
        QObject::connect(&controller, &ZeCoreController::requestImagesToThread, worker,
                         &ZeCacheHandler::loadCache);
        controller.setWorker(worker); // requests are counted before they are posted
        QObject::connect(&controller, &ZeCoreController::requestImagesToThread, &controller,
                         [this](QList<tag_BUFFER_ELEMENT> list, bool) { requests << list; });
        QObject::connect(worker, &ZeCacheHandler::listIsLoad, &controller,
                         [this](QList<ZeDicomImage*> images, bool full, ZeThread::StopMode mode) {
                             QStringList uids;
                             for (ZeDicomImage* image : images)
                                 uids << (image ? image->sopInstanceUid() : QString());
                             answers << Answer{uids, full, mode};
                         });
        QObject::connect(worker, &ZeCacheHandler::listIsLoad, &controller,
                         &ZeCoreController::getImagesFromThread);
        QObject::connect(worker, &ZeCacheHandler::closeParentThread, thread, &QThread::quit);
        QObject::connect(thread, &QThread::finished, thread, [this]() { closed = true; });
        worker->moveToThread(thread);
        thread->start();
        // Started idle, the worker builds images ahead of need; a worker that
        // is not started only serves requests.
        if (startNow)
            QMetaObject::invokeMethod(worker, "doWork", Qt::QueuedConnection);

        const QString bin = presetFolder(temp.path() + QStringLiteral("/program"), gridIni);
        for (int n = 0; n < boxCount; ++n) {
            // Without overlays: the requests and deliveries are what counts,
            // and 600 annotated cells would only slow the sanitizer run.
            auto* box = makeBox<TestBox>(&host, n, false, false);
            box->setPresetFolder(bin);
            // The view keeps its height while the bar grows with the first
            // image's description (the box alone on the screen grows instead).
            if (box->view())
                box->view()->setMinimumHeight(480);
            box->resize(640, 480);
            box->show();
            box->setSeriesList(cloneSeriesListsUnloaded(lists), true);
            boxes << box;
            host.boxes << box;
        }
        QTest::qWait(150); // the views' first resize is over
        host.patientSeries = {lists}; // the window's patient list, owned by the test
        for (int n = 0; n < boxes.size(); ++n)
            boxes.at(n)->reloadAll(0, seriesPerBox ? n : 0, false);
        for (TestBox* box : boxes)
            controller.addBoxToControl(box);
    }
    ~Rig()
    {
        controller.setClosing(true);
        worker->notePendingWork();
        QMetaObject::invokeMethod(worker, "stopThread", Qt::QueuedConnection);
        if (!QTest::qWaitFor([this]() { return closed; }, 20000))
            qWarning("the worker did not stop");
        thread->wait();
        // The images the boxes let go of stay in this thread, where they are freed.
        host.worker = nullptr;
        qDeleteAll(boxes);
        worker->freeUnreferencedImages();
        delete worker;
        delete thread;
    }
    bool waitAnswers(int n)
    {
        return QTest::qWaitFor([&]() { return answers.size() >= n; }, 60000);
    }
    int filledCells(ZeGridBoxItem* box) const
    {
        int n = 0;
        for (ZeGridItem* cell : box->allGridItems())
            n += cell->dicomImage() ? 1 : 0;
        return n;
    }
};

const QString grid3x3 = QStringLiteral("[CT]\nrows=3\ncols=3\n[DEFAULT]\nrows=1\ncols=1\n");
const QString grid1x1 = QStringLiteral("[CT]\nrows=1\ncols=1\n[DEFAULT]\nrows=1\ncols=1\n");

// The warnings Qt gives for an object used from a thread that does not own it.
QStringList threadWarnings;
QtMessageHandler previousHandler = nullptr;
void recordThreadWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains(QLatin1String("different thread")) || text.contains(QLatin1String("not the object's thread")) ||
        text.contains(QLatin1String("from another thread")))
        threadWarnings << text;
    if (previousHandler)
        previousHandler(type, context, text);
}

} // namespace

class TstControllerWorker : public QObject
{
    Q_OBJECT

private slots:
    void orderAndDuplicates();
    void boundOfFiveHundred();
    void secondRequestReplacesTheFirst();
    void countsMeetWhicheverThreadRunsFirst();
    void mismatchAnswersReachPrintAndExport();
    void imageGivenBackWhileItsAnswerIsOnItsWay();
};

void TstControllerWorker::orderAndDuplicates()
{
    QList<QList<ZeDicomDirNode*>*> lists{viewerSeries(QStringLiteral("ct"), 8, 0),
                                         viewerSeries(QStringLiteral("other"), 4, 1)};
    const QList<ZeDicomDirNode*> ct = *lists.at(0);
    const QList<ZeDicomDirNode*> other = *lists.at(1);
    {
        Rig rig(lists, grid3x3, 2);
        rig.host.previews = {elementOf(other.at(0)), elementOf(other.at(1))};
        rig.boxes.at(0)->injected = {elementOf(other.at(2)), elementOf(other.at(0))};
        rig.boxes.at(1)->injected = {elementOf(other.at(3))};

        rig.controller.boxLayoutChanged();
        QCOMPARE(rig.requests.size(), 1);
        QStringList expected;
        for (int i : {0, 1, 2, 3})
            expected << other.at(i)->referencedSopInstanceUid();
        for (const ZeDicomDirNode* node : ct)
            expected << node->referencedSopInstanceUid();
        // Previews, localizers, then the images both boxes show, each once.
        QCOMPARE(uidsOf(rig.requests.first()), expected);

        QVERIFY(rig.waitAnswers(1));
        QCOMPARE(rig.answers.first().uids, expected);
        QCOMPARE(rig.answers.first().mode, ZeThread::ListComplete);
        QVERIFY(rig.answers.first().full);
        for (TestBox* box : rig.boxes) {
            // The boxes get the answer through the controller, after the rig saw it.
            QVERIFY(QTest::qWaitFor([box]() { return !box->delivered.isEmpty(); }, 20000));
            QCOMPARE(box->delivered.first(), expected);
            QVERIFY(QTest::qWaitFor([&rig, box]() { return rig.filledCells(box) == 8; }, 20000));
        }
        // Everything was delivered once. On a loaded machine a box may be laid
        // out again after its first answer (a late resize) and ask again for
        // what it shows; such a request still holds each image once and
        // nothing beyond the first request.
        QTest::qWait(200);
        for (int r = 1; r < rig.requests.size(); ++r) {
            const QStringList again = uidsOf(rig.requests.at(r));
            QCOMPARE(QSet<QString>(again.begin(), again.end()).size(), again.size());
            for (const QString& uid : again)
                QVERIFY2(expected.contains(uid), qPrintable(uid));
        }
        QVERIFY(rig.host.previews.isEmpty());
    }
    deleteSeriesLists(lists);
}

void TstControllerWorker::boundOfFiveHundred()
{
    // Sixteen boxes of one 6 x 6 page (the largest grid a box shows), each
    // on a series of its own: 576 images wanted at once.
    constexpr int Boxes = 16;
    constexpr int Page = 36;
    QList<QList<ZeDicomDirNode*>*> lists;
    for (int s = 0; s < Boxes; ++s) {
        auto* series = new QList<ZeDicomDirNode*>;
        for (int k = 0; k < Page; ++k)
            series->append(viewerNode(
                QStringLiteral("big/IM%1").arg(s * Page + k + 1, 4, 10, QLatin1Char('0')), k, s));
        lists << series;
    }
    lists << viewerSeries(QStringLiteral("other"), 1, Boxes);
    {
        Rig rig(lists, QStringLiteral("[CT]\nrows=6\ncols=6\n"), Boxes, true, quickTimings(), 0, true);
        int wanted = 0;
        for (TestBox* box : rig.boxes)
            wanted += box->getImages().size();
        QCOMPARE(wanted, Boxes * Page);
        rig.host.previews = {elementOf(lists.at(Boxes)->first())};

        rig.controller.boxLayoutChanged();
        QCOMPARE(rig.requests.size(), 1);
        QCOMPARE(rig.requests.first().size(), 501);
        QCOMPARE(rig.requests.first().first().sSOP, lists.at(Boxes)->first()->referencedSopInstanceUid());

        QVERIFY(QTest::qWaitFor([&]() {
            int filled = 0;
            for (TestBox* box : rig.boxes)
                filled += rig.filledCells(box);
            return filled == Boxes * Page;
        }, 120000));
        QTest::qWait(200);
        QSet<QString> seen;
        int total = 0;
        for (const Answer& answer : rig.answers) {
            total += answer.uids.size();
            for (const QString& uid : answer.uids)
                seen.insert(uid);
        }
        QCOMPARE(total, Boxes * Page + 1);
        QCOMPARE(seen.size(), Boxes * Page + 1);
        // After the first answer the rest follows; a slow machine may see a
        // layout announcement re-send a request in between, never a duplicate delivery.
        QVERIFY(rig.requests.size() >= 2);
        bool restAskedFor = false;
        for (int i = 1; i < rig.requests.size(); ++i) {
            QVERIFY(rig.requests.at(i).size() <= 501);
            restAskedFor = restAskedFor || rig.requests.at(i).size() == Boxes * Page - 500;
        }
        QVERIFY(restAskedFor);
    }
    deleteSeriesLists(lists);
}

void TstControllerWorker::secondRequestReplacesTheFirst()
{
    QList<QList<ZeDicomDirNode*>*> lists{viewerSeries(QStringLiteral("ct"), 8, 0),
                                         viewerSeries(QStringLiteral("other"), 4, 1)};
    {
        Rig rig(lists, grid3x3, 1, false);
        TestBox* box = rig.boxes.first();
        // The worker's thread waits at a gate while both requests are queued.
        QSemaphore gate;
        QSemaphore atGate;
        QMetaObject::invokeMethod(
            rig.worker,
            [&]() {
                atGate.release();
                gate.acquire();
            },
            Qt::QueuedConnection);
        QVERIFY(atGate.tryAcquire(1, 20000));
        rig.controller.boxLayoutChanged();
        // The reload on the other series asks again by itself.
        box->setCurrentSeries(1);
        box->reloadAll(0, 1, false);
        QCOMPARE(rig.requests.size(), 2);
        QCOMPARE(rig.requests.at(0).size(), 8);
        gate.release();

        QVERIFY(rig.waitAnswers(1));
        QStringList expected;
        for (const ZeDicomDirNode* node : *lists.at(1))
            expected << node->referencedSopInstanceUid();
        QCOMPARE(rig.answers.first().uids, expected);
        QCOMPARE(rig.answers.first().mode, ZeThread::ListComplete);
        QCOMPARE(rig.filledCells(box), 4);
        // Not one image of the first request was built: showing those eight
        // now builds eight more images of the same size.
        const qint64 fourImages = rig.worker->heldImageBytes();
        QVERIFY(fourImages > 0);
        box->setCurrentSeries(0);
        box->reloadAll(0, 0, false);
        QVERIFY(rig.waitAnswers(2));
        QCOMPARE(rig.answers.at(1).uids.size(), 8);
        QCOMPARE(rig.worker->heldImageBytes(), 3 * fourImages);
        // The answer is in; its images reach the cells through the box's queue.
        QTRY_COMPARE_WITH_TIMEOUT(rig.filledCells(box), 8, 20000);
    }
    deleteSeriesLists(lists);
}

void TstControllerWorker::countsMeetWhicheverThreadRunsFirst()
{
    QList<QList<ZeDicomDirNode*>*> lists{viewerSeries(QStringLiteral("ct"), 8, 0)};
    const QList<ZeDicomDirNode*> ct = *lists.at(0);
    {
        // Not started: nothing is copied before the first request; copies allowed.
        Rig rig(lists, grid3x3, 0, false, quickTimings(50), 1000 * MiB);
        ZeCacheHandler* worker = rig.worker;
        // The count waits until the worker's slot has had time to take the
        // request: whichever order the threads run in, the counts must meet.
        std::atomic<bool> delayCount{true};
        worker->setBeforeCountHook([&]() {
            if (!delayCount)
                return;
            const int taken = worker->workTaken();
            QDeadlineTimer deadline(150);
            while (worker->workTaken() == taken && !deadline.hasExpired())
                QThread::msleep(1);
        });
        // Many request/answer cycles on the first four nodes, the first ones
        // with the delayed count.
        for (int cycle = 0; cycle < 40; ++cycle) {
            if (cycle == 6)
                delayCount = false;
            rig.host.previews = {elementOf(ct.at(cycle % 4))};
            const int before = rig.answers.size();
            rig.controller.fillPreviews(false);
            // The answer of this cycle comes (a loaded machine may also see
            // the previous request answered once more before it).
            const QStringList wanted{ct.at(cycle % 4)->referencedSopInstanceUid()};
            QTRY_VERIFY_WITH_TIMEOUT(rig.answers.size() > before && rig.answers.last().uids == wanted, 20000);
        }
        // Requests stopped: nothing is left pending, and the background pass
        // copies every file and builds the four images nobody asked for.
        QTRY_COMPARE_WITH_TIMEOUT(worker->unhandledWork(), 0, 5000);
        const QString copies = rig.temp.path() + QStringLiteral("/ZELVANO");
        QTRY_COMPARE_WITH_TIMEOUT(QDir(copies).entryList(QDir::Files).size(), 8, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(worker->heldImages(), 8, 20000);
    }
    deleteSeriesLists(lists);
}

// A print or export request whose middle element the worker does not hold:
// the worker skips it and answers a mismatch, which still ends the request.
void TstControllerWorker::mismatchAnswersReachPrintAndExport()
{
    QList<QList<ZeDicomDirNode*>*> lists{viewerSeries(QStringLiteral("ct"), 3, 0)};
    const QList<ZeDicomDirNode*> ct = *lists.at(0);
    {
        Rig rig(lists, grid3x3, 1);
        TestBox* box = rig.boxes.first();
        rig.controller.boxLayoutChanged();
        QTRY_VERIFY_WITH_TIMEOUT(rig.filledCells(box) == 3, 30000);
        tag_BUFFER_ELEMENT absent = elementOf(ct.at(1));
        absent.sSOP = QStringLiteral("1.2.3.4.5.6.7.8.9.not.held");
        const QList<tag_BUFFER_ELEMENT> request{elementOf(ct.at(0)), absent, elementOf(ct.at(2))};

        // Print: the two images that came are queued, one warning names the
        // one missing, and the box leaves its loading-for-print state.
        // The state a print request of the box sets: flags, spinner, wait cursor.
        box->setLastCursor(QCursor(Qt::CrossCursor));
        box->view()->setCursor(Qt::WaitCursor);
        box->setLoadingSeriesForPrint(true);
        const int stops = rig.host.indicatorStops;
        rig.host.printedUids.clear();
        rig.host.messages.clear();
        QMetaObject::invokeMethod(box, [box, request]() { emit box->requestImagesForPrint(request); },
                                  Qt::DirectConnection);
        QTRY_VERIFY_WITH_TIMEOUT(rig.controller.printQueue().isEmpty(), 30000);
        QCOMPARE(rig.host.printedUids,
                 QStringList({ct.at(0)->referencedSopInstanceUid(), ct.at(2)->referencedSopInstanceUid()}));
        QCOMPARE(rig.host.messages.size(), 1);
        QVERIFY2(rig.host.messages.first().startsWith(QStringLiteral("WARNING: ")) &&
                     rig.host.messages.first().endsWith(QStringLiteral(": 1")),
                 qPrintable(rig.host.messages.first()));
        QVERIFY(!box->loadingSeriesForPrint());
        QVERIFY(rig.host.indicatorStops > stops);
        QCOMPARE(box->view()->cursor().shape(), Qt::CrossCursor);

        // Export, one element at a time: the first is written, the missing
        // second ends the export as a stop does.
        box->setExportDir(QStringLiteral("/exports/one"));
        rig.host.calls.clear();
        QMetaObject::invokeMethod(box, [box, request]() { emit box->requestImagesForExport(request); },
                                  Qt::DirectConnection);
        QTRY_COMPARE_WITH_TIMEOUT(rig.host.exportsNotComplete.size(), 1, 30000);
        QCOMPARE(rig.host.exportsNotComplete.first(), QStringLiteral("/exports/one|"));
        QCOMPARE(rig.host.calls.count(QStringLiteral("export")), 1);
        QVERIFY(rig.controller.exportQueue().isEmpty());
        QVERIFY(rig.host.exportsDone.isEmpty());
    }
    deleteSeriesLists(lists);
}

// The worker answers with an image that the box's cell shows; before the
// answer is handled the cell lets go of the image, and the answer then
// places it again, undoing and replaying its recorded turn (which rewrites
// its orientation markers). Round after round, on the worker's real thread:
// the image, its markers and texts stay in this thread, and Qt never warns
// of an object used from a thread that does not own it.
void TstControllerWorker::imageGivenBackWhileItsAnswerIsOnItsWay()
{
    QList<QList<ZeDicomDirNode*>*> lists{viewerSeries(QStringLiteral("ct"), 2, 0)};
    const tag_BUFFER_ELEMENT first = elementOf(lists.at(0)->at(0));
    threadWarnings.clear();
    previousHandler = qInstallMessageHandler(recordThreadWarnings);
    {
        // Started idle: the worker only serves requests.
        Rig rig(lists, grid1x1, 1, false);
        TestBox* box = rig.boxes.first();
        rig.controller.boxLayoutChanged();
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage(), 30000);
        QPointer<ZeDicomImage> image = box->currentImage();
        QCOMPARE(image->sopInstanceUid(), first.sSOP);
        box->rotatePlusNinety();
        QCOMPARE(image->rotation(), 90.0);
        QVERIFY(image->leftOrientationText() && image->topOrientationText());
        ZeGridItem* cell = box->getGridItem(image.data());
        QVERIFY(cell);

        std::atomic<int> sent{0};
        QObject::connect(
            rig.worker, &ZeCacheHandler::listIsLoad, rig.worker,
            [&sent](QList<ZeDicomImage*>, bool, ZeThread::StopMode) { ++sent; }, Qt::DirectConnection);
        for (int round = 0; round < 25; ++round) {
            const int before = sent;
            rig.worker->notePendingWork();
            QMetaObject::invokeMethod(rig.worker, "loadCache", Qt::QueuedConnection,
                                      Q_ARG(QList<tag_BUFFER_ELEMENT>, QList<tag_BUFFER_ELEMENT>{first}),
                                      Q_ARG(bool, false));
            // The answer is posted to this thread, and not yet handled.
            QDeadlineTimer deadline(30000);
            while (sent == before && !deadline.hasExpired())
                QThread::yieldCurrentThread();
            QVERIFY(sent > before);
            box->removeChildItems({}, false);
            QVERIFY(!cell->dicomImage());

            QTRY_VERIFY_WITH_TIMEOUT(cell->dicomImage() == image.data(), 30000);
            QCOMPARE(image->thread(), QThread::currentThread());
            QCOMPARE(image->rotation(), 90.0);
            for (QObject* marker : {static_cast<QObject*>(image->leftOrientationText().data()),
                                    static_cast<QObject*>(image->topOrientationText().data())}) {
                QVERIFY(marker);
                QCOMPARE(marker->thread(), QThread::currentThread());
            }
            QVERIFY2(threadWarnings.isEmpty(), qPrintable(threadWarnings.join(QLatin1Char('\n'))));
        }
        // Nobody here holds it any more: it goes back to the worker.
        QTRY_COMPARE_WITH_TIMEOUT(image->deliveriesOnTheirWay(), 0, 30000);
        box->removeChildItems({}, false);
        QCOMPARE(image->thread(), rig.thread);
    }
    qInstallMessageHandler(previousHandler);
    QVERIFY2(threadWarnings.isEmpty(), qPrintable(threadWarnings.join(QLatin1Char('\n'))));
    deleteSeriesLists(lists);
}

QTEST_MAIN(TstControllerWorker)
#include "tst_controller_worker.moc"
