#include "ZeBaseThread.h"
#include "ZeCacheHandler.h"
#include "ZeLoadingTestNodes.h"
#include "ZeSetup.h"
#include "ZeSystemProbe.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

constexpr qint64 MiB = 1024 * 1024;
const qint64 CtCost = 64 * 64 * 3; // 16-bit uncompressed: pixel bytes + rows x columns

// The machine of the tests: memory and disk as the test sets them; the
// working set may follow what the worker holds.
class FakeProbe : public ZeSystemProbe
{
public:
    qint64 available = 100 * MiB;
    qint64 baseWorkingSet = 0;
    qint64 disk = 0;
    ZeCacheHandler* worker = nullptr; // when set: working set = base + held images
    // The worker asks for the working set once an image, before it builds
    // it: with gateAt set, the ask of that image (counted from 0) waits on
    // the worker's thread until the test opens the gate.
    int gateAt = -1;
    QAtomicInt admissions{0};
    QSemaphore atGate;
    QSemaphore gate;

    qint64 availablePhysicalMemory() override { return available; }
    qint64 processWorkingSet() override
    {
        if (admissions.fetchAndAddOrdered(1) == gateAt) {
            atGate.release();
            gate.acquire();
        }
        return baseWorkingSet + (worker ? worker->heldImageBytes() : 0);
    }
    qint64 processPeakWorkingSet() override { return processWorkingSet(); }
    qint64 freeDiskSpace(const QString&) override { return disk; }
};

struct Answer
{
    QList<ZeDicomImage*> images;
    bool full = false;
    ZeThread::StopMode mode = ZeThread::ListComplete;
};

// Plays the controller: sends requests, receives and owns the answers.
class Requester : public QObject
{
    Q_OBJECT

public:
    QList<Answer> answers;
    QList<tag_ESPANSION> expansions;
    QStringList events; // "answer", "information", "expansion" in arrival order
    QStringList errors;
    int informationNodes = 0;
    bool closed = false;

signals:
    void startCacheHandler();
    void stopCacheHandler();
    void requestImagesToThread(QList<tag_BUFFER_ELEMENT> list, bool activeTimer);
    void askDicomInformation(QList<tag_BUFFER_ELEMENT> list);

public slots:
    void getImagesFromThread(QList<ZeDicomImage*> images, bool full, ZeThread::StopMode mode)
    {
        QVERIFY(QThread::currentThread() == thread());
        for (ZeDicomImage* image : images)
            QVERIFY(!image || image->ownerThread() == thread());
        answers.append({images, full, mode});
        events << QStringLiteral("answer");
    }
    void seriesEspanded(QList<QList<ZeDicomDirNode*>*> lists, tag_ESPANSION record)
    {
        for (auto* series : lists) {
            for (ZeDicomDirNode* node : *series) {
                QVERIFY(node->thread() == thread());
                QVERIFY(!node->dicom() && !node->image());
            }
        }
        deleteSeriesLists(lists);
        expansions.append(record);
        events << QStringLiteral("expansion");
    }
    void listOfDicomLoad(QList<QList<ZeDicomDirNode*>*> lists)
    {
        informationNodes = 0;
        for (auto* series : lists)
            informationNodes += series->size();
        deleteSeriesLists(lists);
        events << QStringLiteral("information");
    }
    void handleError(QString message) { errors << message; }
    void threadClosed() { closed = true; }
};

// One worker on its own thread over the given series lists.
struct Harness
{
    FakeProbe probe;
    Requester requester;
    QTemporaryDir temp;
    ZeBaseThread* thread = new ZeBaseThread;
    ZeCacheHandler* worker = nullptr;

    explicit Harness(QList<QList<ZeDicomDirNode*>*> lists, ZeCacheTimings timings = slow(), bool followHeld = false,
                     qint64 available = 100 * MiB, qint64 disk = 0)
    {
        probe.available = available;
        probe.disk = disk;
        if (followHeld)
            probe.baseWorkingSet = 75 * MiB - CtCost * 7 / 2;
        worker = new ZeCacheHandler(lists, nullptr, &probe, timings, temp.path() + QStringLiteral("/ZELVANO"));
        if (followHeld)
            probe.worker = worker;
        QObject::connect(&requester, &Requester::startCacheHandler, worker, &ZeCacheHandler::doWork);
        QObject::connect(&requester, &Requester::stopCacheHandler, worker, &ZeCacheHandler::stopThread);
        QObject::connect(&requester, &Requester::requestImagesToThread, worker, &ZeCacheHandler::loadCache);
        QObject::connect(&requester, &Requester::askDicomInformation, worker, &ZeCacheHandler::loadDicomList);
        QObject::connect(worker, &ZeCacheHandler::listIsLoad, &requester, &Requester::getImagesFromThread);
        QObject::connect(worker, &ZeCacheHandler::espandSeries, &requester, &Requester::seriesEspanded);
        QObject::connect(worker, &ZeCacheHandler::listOfDicomLoad, &requester, &Requester::listOfDicomLoad);
        QObject::connect(worker, &ZeCacheHandler::fatalError, &requester, &Requester::handleError);
        QObject::connect(worker, &ZeCacheHandler::closeParentThread, thread, &QThread::quit);
        QObject::connect(thread, &QThread::finished, &requester, &Requester::threadClosed);
        worker->moveToThread(thread);
        thread->start();
    }
    ~Harness()
    {
        if (!requester.closed)
            stop();
        // Whatever the test still holds is let go before the images are freed.
        for (ZeDicomImage* image : qAsConst(held))
            image->release();
        worker->freeUnreferencedImages();
        delete worker;
        delete thread;
    }
    static ZeCacheTimings slow()
    {
        ZeCacheTimings t;
        t.preloadMs = 600000;
        t.loadMs = 600000;
        t.passSleepMs = 1;
        t.memoryRetryMs = 0;
        return t;
    }
    void start() { emit requester.startCacheHandler(); }
    void request(const QList<tag_BUFFER_ELEMENT>& list, bool timer = false)
    {
        worker->notePendingWork(); // counted before it is posted, as the controller does
        emit requester.requestImagesToThread(list, timer);
    }
    bool waitAnswers(int n, int ms = 20000)
    {
        return QTest::qWaitFor([&]() { return requester.answers.size() >= n; }, ms);
    }
    void ask(const QList<tag_BUFFER_ELEMENT>& list)
    {
        worker->notePendingWork();
        emit requester.askDicomInformation(list);
    }
    void postStop()
    {
        worker->notePendingWork();
        emit requester.stopCacheHandler();
    }
    void stop()
    {
        postStop();
        QVERIFY(QTest::qWaitFor([&]() { return requester.closed; }, 20000));
        thread->wait();
        QCOMPARE(worker->thread(), requester.thread());
    }
    // The delivery references the test keeps, as boxes keep the images of their cells.
    QSet<ZeDicomImage*> held;
    void keep(ZeDicomImage* image) { held.insert(image); }
    // A cleared cell: the reference goes and the image returns to the worker's thread.
    void letGo(ZeDicomImage* image)
    {
        image->release();
        image->moveToThreadLocked(thread);
        held.remove(image);
    }
};

tag_BUFFER_ELEMENT element(const QString& sop, const QString& type = QStringLiteral("IMAGE"), int frame = 0)
{
    tag_BUFFER_ELEMENT e;
    e.sSOP = sop;
    e.sType = type;
    e.iFrameNumber = frame;
    return e;
}

// One series of CT nodes over the fixture slices; node k stands for "IMk".
QList<QList<ZeDicomDirNode*>*> ctSeries(int count, QList<tag_BUFFER_ELEMENT>* elements)
{
    auto* series = new QList<ZeDicomDirNode*>;
    for (int k = 1; k <= count; ++k) {
        ZeDicomDirNode* node = fixtureNode(QStringLiteral("ct/IM%1").arg((k - 1) % 8 + 1, 4, 10, QLatin1Char('0')), 0);
        // Beyond the eight slices, nodes of their own over the same files.
        if (k > 8)
            node->setReferencedSopInstanceUid(QStringLiteral("1.2.826.0.1.3680043.2.1143.6.99.%1").arg(k));
        series->append(node);
        if (elements)
            elements->append(element(node->referencedSopInstanceUid()));
    }
    return {series};
}

void compareAnswer(const Answer& answer, const QList<tag_BUFFER_ELEMENT>& expected)
{
    QCOMPARE(answer.images.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QVERIFY(answer.images.at(i));
        QCOMPARE(answer.images.at(i)->sopInstanceUid(), expected.at(i).sSOP);
    }
}

} // namespace

class TstCacheWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerLoaderMetaTypes(); }
    void completeAnswers();
    void unknownElementIsSkipped();
    void secondRequestReplacesTheFirst();
    void sixHundredElements();
    void informationRequestComesFirst();
    void stopSendsNothingAndFreesUnheld();
    void memoryBudget();
    void partialAnswer();
    void failedMemoryReadingsGiveNoBudget();
    void expansionsAndSpecialObjects();
    void unloadableFile();
    void hostileFiles_data();
    void hostileFiles();
    void damagedImagesGetTheirPlaceholder_data();
    void damagedImagesGetTheirPlaceholder();
    void backgroundCopy();
    void expansionWithoutRoomIsReported();
    void backgroundPassFinishesTheSeries();
    void badSeriesEndsThePass_data();
    void badSeriesEndsThePass();
    void framesOfOtherSystemsAreShown_data();
    void framesOfOtherSystemsAreShown();
};

void TstCacheWorker::completeAnswers()
{
    QList<tag_BUFFER_ELEMENT> all;
    Harness h(ctSeries(3, &all));
    h.request(all);
    h.start();
    QVERIFY(h.waitAnswers(1));
    const Answer first = h.requester.answers.at(0);
    QCOMPARE(first.mode, ZeThread::ListComplete);
    QVERIFY(first.full);
    compareAnswer(first, all);
    for (ZeDicomImage* image : first.images) {
        QCOMPARE(image->refCount(), 2); // the worker's and the delivery reference
        QVERIFY(!image->displayImage().isNull());
        h.letGo(image);
    }
    // Already built: the same images again, in the order asked for.
    QList<tag_BUFFER_ELEMENT> reversed{all.at(2), all.at(1), all.at(0)};
    h.request(reversed);
    QVERIFY(h.waitAnswers(2));
    QCOMPARE(h.requester.answers.at(1).mode, ZeThread::ListComplete);
    QCOMPARE(h.requester.answers.at(1).images,
             (QList<ZeDicomImage*>{first.images.at(2), first.images.at(1), first.images.at(0)}));
    for (ZeDicomImage* image : h.requester.answers.at(1).images)
        h.letGo(image);
}

void TstCacheWorker::unknownElementIsSkipped()
{
    QList<tag_BUFFER_ELEMENT> all;
    Harness h(ctSeries(2, &all));
    h.request({all.at(0), element(QStringLiteral("1.2.3.404")), element(QString()), all.at(1)});
    h.start();
    QVERIFY(h.waitAnswers(1));
    const Answer answer = h.requester.answers.at(0);
    QCOMPARE(answer.mode, ZeThread::ListMismatch);
    QVERIFY(!answer.full);
    compareAnswer(answer, {all.at(0), all.at(1)});
    for (ZeDicomImage* image : answer.images)
        h.letGo(image);
    // A request of unknown elements only still gets its answer.
    h.request({element(QStringLiteral("1.2.3.405"))});
    QVERIFY(h.waitAnswers(2));
    QCOMPARE(h.requester.answers.at(1).mode, ZeThread::ListMismatch);
    QVERIFY(h.requester.answers.at(1).images.isEmpty());
}

void TstCacheWorker::secondRequestReplacesTheFirst()
{
    QList<tag_BUFFER_ELEMENT> all;
    Harness h(ctSeries(40, &all));
    // The worker waits before its third image while the second request is
    // posted (started first, it has one pass at a time in its queue).
    h.probe.gateAt = 2;
    h.start();
    h.request(all.mid(0, 38));
    QVERIFY(h.probe.atGate.tryAcquire(1, 20000));
    h.request(all.mid(38, 2));
    h.probe.gate.release();
    QVERIFY(h.waitAnswers(1));
    const Answer answer = h.requester.answers.at(0);
    QCOMPARE(answer.mode, ZeThread::ListComplete);
    compareAnswer(answer, all.mid(38, 2));
    // Of the first request, the three images begun before the second came
    // were built; nothing after them.
    QCOMPARE(h.worker->heldImages(), 5);
    const qint64 held = h.worker->heldImageBytes();
    QCOMPARE(held, 5 * CtCost);
    for (ZeDicomImage* image : answer.images)
        h.letGo(image);
    // What the first request had built stayed on its node: asked again, it is
    // not built again. The first request never gets an answer of its own:
    // it would have come before this one.
    h.request(all.mid(0, 1));
    QVERIFY(h.waitAnswers(2));
    QCOMPARE(h.requester.answers.size(), 2);
    QCOMPARE(h.requester.answers.at(1).mode, ZeThread::ListComplete);
    compareAnswer(h.requester.answers.at(1), all.mid(0, 1));
    QCOMPARE(h.worker->heldImageBytes(), held);
    h.letGo(h.requester.answers.at(1).images.at(0));
}

void TstCacheWorker::sixHundredElements()
{
    QList<tag_BUFFER_ELEMENT> all;
    Harness h(ctSeries(600, &all), Harness::slow(), false, qint64(4096) * MiB);
    h.request(all);
    h.start();
    QVERIFY(h.waitAnswers(1, 120000));
    QCOMPARE(h.requester.answers.at(0).mode, ZeThread::ListComplete);
    compareAnswer(h.requester.answers.at(0), all);
    for (ZeDicomImage* image : h.requester.answers.at(0).images)
        h.letGo(image);
}

void TstCacheWorker::informationRequestComesFirst()
{
    QList<tag_BUFFER_ELEMENT> all;
    Harness h(ctSeries(3, &all));
    h.ask(all);
    h.request(all.mid(0, 1)); // ignored while the information request is pending
    h.start();
    QVERIFY(QTest::qWaitFor([&]() { return h.requester.events.contains("information"); }, 20000));
    QCOMPARE(h.requester.informationNodes, 3);
    // The worker takes its requests in order: had the ignored request been
    // served, its answer (the first image) would come before this one.
    h.request(all.mid(1, 1));
    QVERIFY(h.waitAnswers(1));
    QCOMPARE(h.requester.events, (QStringList{"information", "answer"}));
    compareAnswer(h.requester.answers.at(0), all.mid(1, 1));
    QCOMPARE(h.worker->heldImages(), 1); // the first image was never built
    h.letGo(h.requester.answers.at(0).images.at(0));
}

void TstCacheWorker::stopSendsNothingAndFreesUnheld()
{
    QList<tag_BUFFER_ELEMENT> all;
    Harness h(ctSeries(8, &all));
    h.request(all.mid(0, 2));
    h.start();
    QVERIFY(h.waitAnswers(1));
    QPointer<ZeDicomImage> kept = h.requester.answers.at(0).images.at(0);
    QPointer<ZeDicomImage> dropped = h.requester.answers.at(0).images.at(1);
    h.keep(kept);
    dropped->release();

    h.request(all.mid(2, 6));
    h.postStop();
    h.stop();
    QCOMPARE(h.requester.answers.size(), 1);

    h.worker->freeUnreferencedImages();
    QVERIFY(!dropped);
    QVERIFY(kept);
    QCOMPARE(kept->refCount(), 1);
}

// Three images fit: 100 MiB available (budget 75 MiB) and a working set of
// 75 MiB - 3.5 x cost + what the worker holds.
void TstCacheWorker::memoryBudget()
{
    QList<tag_BUFFER_ELEMENT> a;
    Harness h(ctSeries(8, &a), Harness::slow(), true);
    QCOMPARE(h.worker->memoryBudget(), 75 * MiB);
    auto ask = [&](const QList<tag_BUFFER_ELEMENT>& list) {
        const int before = h.requester.answers.size();
        h.request(list);
        if (before == 0)
            h.start();
        return h.waitAnswers(before + 1) ? h.requester.answers.last() : Answer();
    };

    Answer answer = ask(a.mid(0, 3));
    QCOMPARE(answer.mode, ZeThread::ListComplete);
    QPointer<ZeDicomImage> a1 = answer.images.at(0);
    QPointer<ZeDicomImage> a2 = answer.images.at(1);
    QPointer<ZeDicomImage> a3 = answer.images.at(2);
    h.keep(a1);
    h.letGo(a2);
    h.letGo(a3);

    // The last built goes first; A1, in the test's thread, never.
    answer = ask({a.at(3)});
    QCOMPARE(answer.mode, ZeThread::ListComplete);
    QVERIFY(!a3 && a2 && a1);
    QPointer<ZeDicomImage> a4 = answer.images.at(0);
    h.keep(a4);
    answer = ask({a.at(4)});
    QCOMPARE(answer.mode, ZeThread::ListComplete);
    QVERIFY(!a2 && a1);
    QPointer<ZeDicomImage> a5 = answer.images.at(0);
    h.keep(a5);
    QCOMPARE(h.worker->evictions(), 2);

    // Everything held: no room, a null entry.
    answer = ask({a.at(5), a.at(6)});
    QCOMPARE(answer.mode, ZeThread::ListIncomplete);
    QVERIFY(!answer.full);
    QCOMPARE(answer.images.size(), 2);
    QVERIFY(!answer.images.at(0) && !answer.images.at(1));

    // Back in the worker's thread but still referenced: never deleted, and
    // never chosen again even after its reference is gone.
    a1->moveToThreadLocked(h.thread);
    answer = ask({a.at(5)});
    QCOMPARE(answer.mode, ZeThread::ListIncomplete);
    QVERIFY(a1);
    a1->release();
    h.held.remove(a1);
    answer = ask({a.at(5)});
    QCOMPARE(answer.mode, ZeThread::ListIncomplete);
    QVERIFY(a1);
    QCOMPARE(h.worker->evictions(), 2);

    // An unknown element.
    answer = ask({a.at(3), element(QStringLiteral("1.2.3.404"))});
    QCOMPARE(answer.mode, ZeThread::ListMismatch);
    for (ZeDicomImage* image : answer.images)
        image->release();
}

void TstCacheWorker::partialAnswer()
{
    QList<tag_BUFFER_ELEMENT> all;
    ZeCacheTimings timings = Harness::slow();
    timings.loadMs = 1;
    Harness h(ctSeries(40, &all), timings);
    h.request(all, true);
    h.start();
    QVERIFY(h.waitAnswers(1));
    const Answer answer = h.requester.answers.at(0);
    QCOMPARE(answer.mode, ZeThread::ListPartial);
    QVERIFY(!answer.full);
    QVERIFY(!answer.images.isEmpty());
    QVERIFY(answer.images.size() < all.size());
    compareAnswer(answer, all.mid(0, answer.images.size())); // the prefix built so far
    for (ZeDicomImage* image : answer.images)
        h.letGo(image);
}

void TstCacheWorker::failedMemoryReadingsGiveNoBudget()
{
    QList<tag_BUFFER_ELEMENT> all;
    Harness h(ctSeries(2, &all), Harness::slow(), false, 0);
    QCOMPARE(h.worker->memoryBudget(), qint64(0));
    h.request(all.mid(0, 1));
    h.start();
    QVERIFY(h.waitAnswers(1));
    QCOMPARE(h.requester.answers.at(0).mode, ZeThread::ListIncomplete);
    QCOMPARE(h.requester.answers.at(0).images, QList<ZeDicomImage*>{nullptr});
}

void TstCacheWorker::expansionsAndSpecialObjects()
{
    auto* series = new QList<ZeDicomDirNode*>{fixtureNode("mf/MF3", 0), fixtureNode("mpeg/MPEG1", 1),
                                              fixtureNode("sr/SR1", 2, QStringLiteral("SR DOCUMENT"))};
    auto* koSeries = new QList<ZeDicomDirNode*>{fixtureNode("ko/A", 3), fixtureNode("ko/B", 3), fixtureNode("ko/C", 3)};
    auto* ko = new QList<ZeDicomDirNode*>{fixtureNode("ko/KO1", 4, QStringLiteral("KEY OBJECT DOC"))};
    const tag_BUFFER_ELEMENT mf = element(series->at(0)->referencedSopInstanceUid());
    const tag_BUFFER_ELEMENT mpeg = element(series->at(1)->referencedSopInstanceUid());
    const tag_BUFFER_ELEMENT sr = element(series->at(2)->referencedSopInstanceUid(), "SR DOCUMENT");
    const tag_BUFFER_ELEMENT document = element(ko->at(0)->referencedSopInstanceUid(), "KEY OBJECT DOC");
    Harness h({series, koSeries, ko});
    QFile old(h.temp.path() + QStringLiteral("/ZELVANO/1.mpeg"));
    QDir().mkpath(h.temp.path() + QStringLiteral("/ZELVANO"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();

    // The multi-frame object: reported, no answer; then its frames are asked for.
    h.request({mf});
    h.start();
    QVERIFY(QTest::qWaitFor([&]() { return h.requester.expansions.size() == 1; }, 20000));
    QCOMPARE(h.requester.expansions.at(0).iKind, int(tag_ESPANSION::MultiFrame));
    h.request({element(mf.sSOP, "IMAGE", 0), element(mf.sSOP, "IMAGE", 2)});
    QVERIFY(h.waitAnswers(1));
    QCOMPARE(h.requester.answers.at(0).mode, ZeThread::ListComplete);
    QCOMPARE(h.requester.answers.at(0).images.at(1)->frameNumber(), 2);

    // MPEG-2: marked as video, then its stream is written to the next free name.
    h.request({mpeg});
    QVERIFY(QTest::qWaitFor([&]() { return h.requester.expansions.size() == 2; }, 20000));
    QCOMPARE(h.requester.expansions.at(1).iKind, int(tag_ESPANSION::MpegVideo));
    QFile video(h.temp.path() + QStringLiteral("/ZELVANO/2.mpeg"));
    QVERIFY(video.open(QIODevice::ReadOnly));
    QCOMPARE(video.size(), qint64(1000));

    // A structured report gets an image object without pixels.
    h.request({sr});
    QVERIFY(h.waitAnswers(2));
    ZeDicomImage* report = h.requester.answers.at(1).images.at(0);
    QVERIFY(report->isStructuredReport());
    QVERIFY(report->displayImage().isNull());

    // A key object: C is built, the expansion reported, the request dropped.
    h.request({document, sr});
    QVERIFY(QTest::qWaitFor([&]() { return h.requester.expansions.size() == 3; }, 20000));
    // The worker takes its requests in order: an answer to the dropped request
    // would come before the answer to the next one.
    h.request({sr});
    QVERIFY(h.waitAnswers(3));
    QCOMPARE(h.requester.answers.size(), 3);
    QCOMPARE(h.requester.answers.at(2).images, QList<ZeDicomImage*>{report});
    const tag_ESPANSION record = h.requester.expansions.at(2);
    QCOMPARE(record.iKind, int(tag_ESPANSION::KeyObject));
    QCOMPARE(record.previousElement.sSOP, document.sSOP);
    QCOMPARE(record.element.sSOP, QStringLiteral("1.2.826.0.1.3680043.2.1143.6.3.3"));

    for (const Answer& answer : h.requester.answers) {
        for (ZeDicomImage* image : answer.images)
            h.letGo(image);
    }
}

namespace {

// The answer's one image when it is the placeholder of a file that could
// not be read, answering for `asked`; null otherwise.
ZeDicomImage* unreadablePlaceholder(const Answer& answer, const tag_BUFFER_ELEMENT& asked)
{
    if (answer.mode != ZeThread::ListComplete || answer.images.size() != 1 || !answer.images.first())
        return nullptr;
    ZeDicomImage* image = answer.images.first();
    const bool placeholder = image->isUndecodable() && !image->dicom() && !image->frameError().isEmpty() &&
                             image->displayImage() == image->undecodablePlaceholder() &&
                             image->sopInstanceUid() == asked.sSOP;
    return placeholder ? image : nullptr;
}

} // namespace

void TstCacheWorker::unloadableFile()
{
    QList<tag_BUFFER_ELEMENT> all;
    QList<QList<ZeDicomDirNode*>*> lists = ctSeries(1, &all);
    lists.first()->append(fixtureNode("bad/TRUNC", 0));
    // The worker reads the background copy of the file; the message still
    // names the file on the medium.
    QTemporaryDir copies;
    const QString copy = copies.path() + QStringLiteral("/1");
    QVERIFY(QFile::copy(fixture("bad/TRUNC"), copy));
    QVERIFY(lists.first()->last()->setLocalCopyPath(copy));
    const tag_BUFFER_ELEMENT bad = element(lists.first()->last()->referencedSopInstanceUid());
    Harness h(lists);
    h.request({bad});
    h.start();
    // The file costs its own cell: its placeholder with the reason, which
    // names the file on the medium.
    QVERIFY(h.waitAnswers(1));
    ZeDicomImage* placeholder = unreadablePlaceholder(h.requester.answers.first(), bad);
    QVERIFY(placeholder);
    QVERIFY2(placeholder->frameError().endsWith(QStringLiteral(" FILE: ") + fixture("bad/TRUNC")),
             qPrintable(placeholder->frameError()));
    QVERIFY(!placeholder->frameError().contains(copy));
    QCOMPARE(placeholder->unreadableFile(), fixture("bad/TRUNC"));
    // The worker goes on; asked again, the file is not read again.
    h.request(all + QList<tag_BUFFER_ELEMENT>{bad});
    QVERIFY(QTest::qWaitFor([&]() {
        return h.requester.answers.size() > 1 && h.requester.answers.last().mode == ZeThread::ListComplete;
    }, 20000));
    QCOMPARE(h.requester.answers.last().images.last(), placeholder);
    QVERIFY(h.requester.errors.isEmpty());
    placeholder->release(); // delivered twice
    h.letGo(placeholder);
    h.letGo(h.requester.answers.last().images.at(0));
}

// Files a hostile medium may carry in place of an image: each ends in its
// message from the worker thread, soon, and the worker serves the next request.
void TstCacheWorker::hostileFiles_data()
{
    QTest::addColumn<QString>("path");        // the node's file ("" for a refused reference)
    QTest::addColumn<QString>("reference");   // the ReferencedFileID of the DICOMDIR
    QTest::addColumn<QString>("message");
    const QString damaged = QStringLiteral(ZE_FIXTURES_DIR "/damaged/");
    const QString tooDeep = QStringLiteral("Sequences nested too deeply FILE: ");
    QTest::newRow("deflated, 20,000 levels")
        << damaged + "deflated_nested.dcm" << "DEFL" << tooDeep + damaged + "deflated_nested.dcm";
    QTest::newRow("JPIP deflated, 20,000 levels")
        << damaged + "jpip_deflated_nested.dcm" << "JPIP" << tooDeep + damaged + "jpip_deflated_nested.dcm";
    QTest::newRow("FIFO") << "fifo"
                          << "FIFO"
                          << "Not a regular file FILE: fifo";
    QTest::newRow("parent reference") << ""
                                      << "..\\..\\etc\\passwd"
                                      << "Invalid filename FILE: ..\\..\\etc\\passwd";
    QTest::newRow("absolute reference") << ""
                                        << "\\etc\\passwd"
                                        << "Invalid filename FILE: \\etc\\passwd";
}

void TstCacheWorker::hostileFiles()
{
    QFETCH(QString, path);
    QFETCH(QString, reference);
    QFETCH(QString, message);
    QTemporaryDir dir;
    if (path == QLatin1String("fifo")) {
        path = dir.filePath(QStringLiteral("FIFO"));
        message.replace(QStringLiteral("FILE: fifo"), QStringLiteral("FILE: ") + path);
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    QList<tag_BUFFER_ELEMENT> all;
    QList<QList<ZeDicomDirNode*>*> lists = ctSeries(1, &all);
    auto* node = new ZeDicomDirNode;
    node->setFilePath(path);
    node->setReferencedFileId(reference);
    node->setDirectoryRecordType(QStringLiteral("IMAGE"));
    node->setReferencedSopInstanceUid(QStringLiteral("9.9.9.40"));
    node->setModality(QStringLiteral("CT"));
    node->setSeriesIndex(0);
    node->setStudyIndex(0);
    lists.first()->append(node);
    Harness h(lists);
    const tag_BUFFER_ELEMENT hostile = element(QStringLiteral("9.9.9.40"));
    h.request({hostile});
    h.start();
    // An open that blocked on the FIFO would never come back: the
    // placeholder's arrival is the proof.
    QVERIFY(h.waitAnswers(1));
    ZeDicomImage* placeholder = unreadablePlaceholder(h.requester.answers.first(), hostile);
    QVERIFY(placeholder);
    QCOMPARE(placeholder->frameError(), message);
    QVERIFY(h.requester.errors.isEmpty());
    h.letGo(placeholder);
    // The worker goes on.
    h.request(all);
    QVERIFY(QTest::qWaitFor([&]() {
        return h.requester.answers.size() == 2 && h.requester.answers.last().mode == ZeThread::ListComplete;
    }, 20000));
    h.letGo(h.requester.answers.last().images.at(0));
}

// Damaged and lying images through the worker's thread: each request gets a
// complete answer whose image is the frame's picture or its placeholder with
// the reason, no error and no memory refusal (the program's memory is not
// short when a file lies about its size), and the worker serves the next
// request.
void TstCacheWorker::damagedImagesGetTheirPlaceholder_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("frame");
    QTest::addColumn<bool>("placeholder");
    QTest::addColumn<QString>("reason"); // what the placeholder's reason contains
    const QString made = QStringLiteral(ZE_FIXTURES_DIR "/damaged/");
    const QString shared = QStringLiteral(ZE_DAMAGED_DIR "/");
    const QString budget = QStringLiteral("more than the 75 MB available for images");
    QTest::newRow("JPEG 2000 claiming 65535 x 65535")
        << made + "j2k_huge.dcm" << 0 << true << budget;
    QTest::newRow("native, 65535 x 65535 x 3 and 2^31-1 frames")
        << made + "native_overflow.dcm" << 0 << true << "65535 x 65535 pixels need";
    QTest::newRow("JPEG 2000 claiming 2^31-1 frames, frame 1") << made + "j2k_frames_max.dcm" << 0 << false << "";
    QTest::newRow("JPEG 2000 claiming 2^31-1 frames, frame 2")
        << made + "j2k_frames_max.dcm" << 1 << true << "";
    QTest::newRow("JPEG 2000 cut short") << made + "j2k_cut.dcm" << 0 << true << "";
    QTest::newRow("collected: JPEG 2000 claiming 65535 x 65535")
        << shared + "j2k-huge-attributes.dcm" << 0 << true << "65535 x 65535 pixels need";
    QTest::newRow("collected: native claiming 2^31-1 frames")
        << shared + "native-frames-overflow.dcm" << 0 << true << "65535 x 65535 pixels need";
    QTest::newRow("collected: JPEG 2000 cut short") << shared + "j2k-truncated-message.dcm" << 0 << true << "";
    QTest::newRow("collected: JPEG rows twice the stream's") << shared + "jpeg-baseline-rows-double.dcm" << 0 << true
                                                             << "";
    QTest::newRow("collected: JPEG with a zeroed scan") << shared + "jpeg-baseline-zeroed-scan.dcm" << 0 << false
                                                        << "";
    QTest::newRow("collected: RLE header far past its fragment")
        << shared + "rle-2frame-far-offset.dcm" << 0 << true << "RLE header of frame 1 not valid";
}

void TstCacheWorker::damagedImagesGetTheirPlaceholder()
{
    QFETCH(QString, file);
    QFETCH(int, frame);
    QFETCH(bool, placeholder);
    QFETCH(QString, reason);
    QVERIFY2(QFileInfo::exists(file), qPrintable(file));

    QList<tag_BUFFER_ELEMENT> all;
    QList<QList<ZeDicomDirNode*>*> lists = ctSeries(2, &all);
    ZeDicomDirNode* node = fixtureNode(file, 0);
    const QString sop = node->referencedSopInstanceUid();
    lists.first()->append(node);
    // Room for the series and much more: what a file asks beyond the whole
    // budget is its own fault.
    Harness h(lists);
    QCOMPARE(h.worker->memoryBudget(), 75 * MiB);
    const tag_BUFFER_ELEMENT wanted = element(sop, QStringLiteral("IMAGE"), frame);
    auto imageOf = [&]() -> ZeDicomImage* {
        for (const Answer& answer : qAsConst(h.requester.answers))
            for (ZeDicomImage* image : answer.images)
                if (image && image->sopInstanceUid() == sop && image->frameNumber() == frame)
                    return image;
        return nullptr;
    };
    h.request({wanted});
    h.start();
    // A multi-frame object is expanded first; its frame is then asked for.
    QVERIFY(QTest::qWaitFor([&]() { return imageOf() || !h.requester.expansions.isEmpty(); }, 60000));
    if (!imageOf()) {
        h.request({wanted});
        QVERIFY(QTest::qWaitFor([&]() { return imageOf() != nullptr; }, 60000));
    }
    QVERIFY2(h.requester.errors.isEmpty(), qPrintable(h.requester.errors.join('\n')));
    const Answer answer = h.requester.answers.last();
    QCOMPARE(answer.mode, ZeThread::ListComplete);
    QVERIFY(answer.full);
    ZeDicomImage* image = imageOf();
    QVERIFY(answer.images.contains(image));
    QCOMPARE(image->isPlaceholder(), placeholder);
    const QImage shown = image->displayImage();
    QVERIFY(!shown.isNull());
    if (placeholder) {
        QCOMPARE(shown, image->undecodablePlaceholder());
        QVERIFY(!image->frameError().isEmpty());
        QVERIFY2(image->frameError().contains(reason), qPrintable(image->frameError()));
    } else {
        QVERIFY(shown != image->undecodablePlaceholder());
    }
    // Charged at what it holds: the series still fits beside it.
    QVERIFY(h.worker->heldImageBytes() < h.worker->memoryBudget());
    h.keep(image);
    const int before = h.requester.answers.size();
    h.request(all);
    QVERIFY(h.waitAnswers(before + 1));
    QCOMPARE(h.requester.answers.last().mode, ZeThread::ListComplete);
    for (ZeDicomImage* delivered : h.requester.answers.last().images) {
        QVERIFY(delivered && !delivered->isPlaceholder());
        h.letGo(delivered);
    }
}

void TstCacheWorker::expansionWithoutRoomIsReported()
{
    // The background pass analyses a multi-frame object it has no room to
    // build an image for: its frames are still reported to the requester.
    ZeCacheTimings timings = Harness::slow();
    timings.preloadMs = 10;
    QList<tag_BUFFER_ELEMENT> ct;
    QList<QList<ZeDicomDirNode*>*> lists = ctSeries(1, &ct);
    lists.append(new QList<ZeDicomDirNode*>{fixtureNode("mf/MF3", 1)});
    Harness h(lists, timings, false, 0);
    QCOMPARE(h.worker->memoryBudget(), 0);
    // A request that finds no room either; the background pass follows it.
    h.request(ct);
    h.start();
    QVERIFY(h.waitAnswers(1));
    QCOMPARE(h.requester.answers.at(0).mode, ZeThread::ListIncomplete);
    QVERIFY(QTest::qWaitFor([&]() { return h.requester.expansions.size() == 1; }, 20000));
    QCOMPARE(h.requester.expansions.at(0).iKind, int(tag_ESPANSION::MultiFrame));
}

void TstCacheWorker::backgroundCopy()
{
    ZeCacheTimings timings = Harness::slow();
    timings.preloadMs = 10;
    QList<tag_BUFFER_ELEMENT> all;
    QList<QList<ZeDicomDirNode*>*> lists = ctSeries(3, &all);
    QStringList sources;
    for (ZeDicomDirNode* node : *lists.first())
        sources << node->filePath();
    Harness h(lists, timings, false, 100 * MiB, qint64(1) << 40);
    const QString folder = h.temp.path() + QStringLiteral("/ZELVANO");
    h.start(); // idle from the start: the medium is copied, one file per pass
    // Nothing is posted to the worker meanwhile, so no copy gives way.
    auto copied = [&]() {
        for (int k = 1; k <= 3; ++k) {
            if (QFileInfo(folder + QLatin1Char('/') + QString::number(k)).size() != QFileInfo(sources.at(k - 1)).size())
                return false;
        }
        return true;
    };
    QVERIFY(QTest::qWaitFor(copied, 20000));
    // Once the pass over everything has ended, every copy is whole and every
    // image built ahead of need.
    QVERIFY(QTest::qWaitFor([&]() { return h.worker->finishedBackgroundPasses() > 0; }, 20000));
    QCOMPARE(h.worker->heldImages(), 3);
    for (int k = 1; k <= 3; ++k) {
        QFile copy(folder + QLatin1Char('/') + QString::number(k));
        QFile source(sources.at(k - 1));
        QVERIFY(copy.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), source.readAll());
    }
    h.request(all);
    QVERIFY(h.waitAnswers(1));
    QCOMPARE(h.requester.answers.at(0).mode, ZeThread::ListComplete);
    for (ZeDicomImage* image : h.requester.answers.at(0).images)
        h.letGo(image);

    // Without disk space nothing is copied.
    Harness none(ctSeries(3, nullptr), timings);
    none.start();
    QVERIFY(QTest::qWaitFor([&]() { return none.worker->finishedBackgroundPasses() > 0; }, 20000));
    QCOMPARE(none.worker->heldImages(), 3);
    QVERIFY(!QFileInfo::exists(none.temp.path() + QStringLiteral("/ZELVANO/1")));
}

// Waits until the worker has ended a background pass over everything; true
// when it then rests: at most two passes more (one the last request had
// already scheduled may still run on a loaded machine), then none. Counted,
// not timed: a slow machine makes fewer passes, never more.
bool endsIdle(Harness& h)
{
    if (!QTest::qWaitFor([&]() { return h.worker->finishedBackgroundPasses() > 0; }, 30000))
        return false;
    const int atEnd = h.worker->passes();
    int passes = atEnd;
    for (;;) {
        QTest::qWait(300);
        const int now = h.worker->passes();
        if (now - atEnd > 2) {
            qWarning("%d passes after the background pass ended", now - atEnd);
            return false;
        }
        if (now == passes)
            return true;
        passes = now;
    }
}

void TstCacheWorker::backgroundPassFinishesTheSeries()
{
    ZeCacheTimings timings = Harness::slow();
    timings.preloadMs = 30;
    QList<tag_BUFFER_ELEMENT> all;
    QList<QList<ZeDicomDirNode*>*> lists = ctSeries(40, &all);
    Harness h(lists, timings, false, 100 * MiB, qint64(1) << 40);
    QSignalSpy examined(h.worker, &ZeCacheHandler::nodeEspanded);
    // A few request/answer cycles, then requests stop.
    for (int k = 0; k < 3; ++k) {
        h.request({all.at(k * 7)});
        QVERIFY(h.waitAnswers(k + 1));
        h.letGo(h.requester.answers.last().images.at(0));
    }
    // Every file is copied and every image built, and then the worker rests.
    const QString folder = h.temp.path() + QStringLiteral("/ZELVANO");
    QTRY_COMPARE_WITH_TIMEOUT(QDir(folder).entryList(QDir::Files).size(), 40, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(h.worker->heldImages(), 40, 30000);
    QVERIFY(endsIdle(h));
    QCOMPARE(h.worker->unhandledWork(), 0);
    QCOMPARE(examined.size(), 40); // the loading bar's count reaches its end
}

void TstCacheWorker::badSeriesEndsThePass_data()
{
    QTest::addColumn<bool>("unreadable");
    QTest::newRow("unreadable files") << true;
    QTest::newRow("refused for memory") << false;
}

void TstCacheWorker::badSeriesEndsThePass()
{
    QFETCH(bool, unreadable);
    ZeCacheTimings timings = Harness::slow();
    timings.preloadMs = 30;
    QList<tag_BUFFER_ELEMENT> all;
    QList<QList<ZeDicomDirNode*>*> lists;
    QTemporaryDir medium;
    if (unreadable) {
        auto* series = new QList<ZeDicomDirNode*>;
        for (int k = 0; k < 6; ++k) {
            auto* node = new ZeDicomDirNode;
            const QString path = medium.path() + QStringLiteral("/BAD%1").arg(k);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(300 + k, char('x' + k)));
            node->setFilePath(k == 5 ? path + QStringLiteral("-missing") : path);
            node->setDirectoryRecordType(QStringLiteral("IMAGE"));
            node->setReferencedSopInstanceUid(QStringLiteral("1.2.3.%1").arg(k));
            series->append(node);
            all.append(element(node->referencedSopInstanceUid()));
        }
        lists.append(series);
    } else {
        lists = ctSeries(6, &all);
    }
    // Refused: 10 MiB available is below the 50 MiB every image needs free.
    Harness h(lists, timings, false, unreadable ? 100 * MiB : 10 * MiB, qint64(1) << 40);
    QSignalSpy examined(h.worker, &ZeCacheHandler::nodeEspanded);
    h.request({all.at(2)});
    QVERIFY(h.waitAnswers(1));
    // After the last request the background pass ends, no file is tried
    // over and over, and the loading bar counts every node. The requested
    // unreadable file has its placeholder; the pass builds none.
    QVERIFY(endsIdle(h));
    QCOMPARE(h.worker->heldImages(), unreadable ? 1 : 0);
    QCOMPARE(examined.size(), 6);
    QVERIFY(h.requester.errors.isEmpty());
    if (unreadable) {
        ZeDicomImage* placeholder = unreadablePlaceholder(h.requester.answers.at(0), all.at(2));
        QVERIFY(placeholder);
        h.letGo(placeholder);
    } else {
        QCOMPARE(h.requester.answers.at(0).mode, ZeThread::ListIncomplete);
    }
}


namespace {

QString framesFixture(const QString& name)
{
    return QStringLiteral(ZE_FIXTURES_DIR "/frames/") + name;
}

// DCMTK's own rendering of a frame (counted from 0) as a PNM image.
QImage dcmtkRendering(const QString& file, int frame, const QStringList& options, const QString& out)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral("dcmj2pnm"),
               options + QStringList{"+F", QString::number(frame + 1), "+op", file, out});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0) {
        qWarning("dcmj2pnm: %s", tool.readAll().constData());
        return QImage();
    }
    return QImage(out);
}

// The largest difference of one channel; -1 when the sizes differ.
int largestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < 3 * x.width(); ++i)
            worst = qMax(worst, qAbs(int(p[i]) - int(q[i])));
    }
    return worst;
}

} // namespace

// Files of other systems through the worker: colour JPEG 2000 (YBR_RCT and
// YBR_ICT, single- and multi-frame) read with the setup the medium ships, and
// a JPEG with two fragments a frame and no offsets. Each display image equals
// DCMTK's rendering of the same picture stored uncompressed (the lossy ones
// within a small difference). With the colour key at 0 YBR_ICT is left as
// stored, and the frame shows the placeholder saying so.
void TstCacheWorker::framesOfOtherSystemsAreShown_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("frame");
    QTest::addColumn<QString>("reference"); // uncompressed, rendered by dcmj2pnm; empty: the placeholder
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<int>("colourKey"); // -1: the shipped setup
    QTest::newRow("YBR_RCT, JPEG 2000 lossless") << "ybr_rct_90.dcm" << 0 << "rgb.dcm" << QStringList() << 0 << -1;
    QTest::newRow("YBR_RCT, JPEG 2000") << "ybr_rct_91.dcm" << 0 << "rgb.dcm" << QStringList() << 0 << -1;
    QTest::newRow("YBR_ICT, JPEG 2000") << "ybr_ict_91.dcm" << 0 << "rgb.dcm" << QStringList() << 4 << -1;
    QTest::newRow("YBR_RCT multi-frame, frame 1")
        << "mf_ybr_rct_90.dcm" << 0 << "mf_rgb.dcm" << QStringList() << 0 << -1;
    QTest::newRow("YBR_RCT multi-frame, frame 2")
        << "mf_ybr_rct_90.dcm" << 1 << "mf_rgb.dcm" << QStringList() << 0 << -1;
    QTest::newRow("YBR_ICT multi-frame, frame 2")
        << "mf_ybr_ict_91.dcm" << 1 << "mf_rgb.dcm" << QStringList() << 6 << -1;
    QTest::newRow("JPEG, two fragments a frame, no offsets, frame 1")
        << "mf2_jpeg_2frag.dcm" << 0 << "mf2_jpeg.ref.dcm" << QStringList{"+Wm"} << 0 << -1;
    QTest::newRow("JPEG, two fragments a frame, no offsets, frame 2")
        << "mf2_jpeg_2frag.dcm" << 1 << "mf2_jpeg.ref.dcm" << QStringList{"+Wm"} << 0 << -1;
    QTest::newRow("YBR_ICT, colour key 0") << "ybr_ict_91.dcm" << 0 << "" << QStringList() << 0 << 0;
    QTest::newRow("YBR_ICT multi-frame, colour key 0")
        << "mf_ybr_ict_91.dcm" << 1 << "" << QStringList() << 0 << 0;
}

void TstCacheWorker::framesOfOtherSystemsAreShown()
{
    QFETCH(QString, file);
    QFETCH(int, frame);
    QFETCH(QString, reference);
    QFETCH(QStringList, options);
    QFETCH(int, tolerance);
    QFETCH(int, colourKey);

    // The medium's own setup file, or one of the test's with the key given.
    QTemporaryDir root;
    std::unique_ptr<ZeSetup> setup;
    if (colourKey < 0) {
        setup.reset(new ZeSetup(QStringLiteral(ZE_APP_DIR "/bin")));
        QCOMPARE(setup->generalOptions().value(QStringLiteral("convert_JPEG2000_YBR_ICT_to_RGB"), -1), 1);
    } else {
        QVERIFY(QDir().mkpath(root.path() + "/bin") && QDir().mkpath(root.path() + "/config"));
        QFile ini(root.path() + "/config/setup.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[GENERAL_OPTIONS]\nconvert_JPEG2000_YBR_ICT_to_RGB=" + QByteArray::number(colourKey) + "\n");
        ini.close();
        setup.reset(new ZeSetup(root.path() + "/bin"));
    }

    ZeDicomDirNode* node = fixtureNode(framesFixture(file), 0);
    const bool multiFrame = file.startsWith(QLatin1String("mf"));
    const tag_BUFFER_ELEMENT wanted = element(node->referencedSopInstanceUid(), QStringLiteral("IMAGE"), frame);

    Harness h({new QList<ZeDicomDirNode*>{node}});
    h.worker->setDicomSetup(setup.get());
    if (multiFrame) {
        // Expanded first, then the frame is asked for.
        h.request({element(wanted.sSOP)});
        h.start();
        QVERIFY(QTest::qWaitFor([&]() { return h.requester.expansions.size() == 1; }, 20000));
        h.request({wanted});
    } else {
        h.request({wanted});
        h.start();
    }
    QVERIFY(QTest::qWaitFor([&]() {
        return !h.requester.answers.isEmpty() && !h.requester.answers.last().images.isEmpty();
    }, 20000));
    ZeDicomImage* image = h.requester.answers.last().images.first();
    QVERIFY(image);
    QCOMPARE(image->frameNumber(), frame);
    const QImage shown = image->displayImage();
    QVERIFY(!shown.isNull());
    if (reference.isEmpty()) {
        // The placeholder names the colour model left as stored.
        QCOMPARE(shown, image->undecodablePlaceholder());
        QVERIFY(image->dicom());
        QVERIFY2(image->dicom()->lastFrameError().contains(QLatin1String("YBR_ICT")),
                 qPrintable(image->dicom()->lastFrameError()));
    } else {
        const QImage expected =
            dcmtkRendering(framesFixture(reference), frame, options, root.path() + QStringLiteral("/ref.pnm"));
        QVERIFY(!expected.isNull());
        const int difference = largestDifference(shown, expected);
        qInfo("%s frame %d: largest difference %d (%dx%d shown, %dx%d expected) %s", qPrintable(file), frame + 1,
              difference, shown.width(), shown.height(), expected.width(), expected.height(),
              qPrintable(image->dicom() ? image->dicom()->lastFrameError() : QString()));
        QVERIFY2(difference >= 0 && difference <= tolerance, qPrintable(QString::number(difference)));
    }
    for (const Answer& answer : h.requester.answers) {
        for (ZeDicomImage* delivered : answer.images)
            if (delivered)
                h.letGo(delivered);
    }
}

QTEST_MAIN(TstCacheWorker)
#include "tst_cache_worker.moc"
