// Where the controller sends each answer, and what it asks for, with
// recording boxes and a test window.
#include "ZeCoreController.h"
#include "ZeDicom.h"
#include "ZeFakeHost.h"
#include "ZeViewerTestNodes.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// A real grid box that writes down which entry point the controller chose. Only the display route
// goes on to the base class; the export and print overrides stop at the log and release nothing,
// so in those cases the delivery reference must be given back outside the box.
class RecordingBox : public ZeGridBoxItem
{
public:
    using ZeGridBoxItem::ZeGridBoxItem;
    QStringList log;
    // Returned as the missing localizers on every call. Nothing removes entries here, so the box
    // keeps asking for them even after a delivery.
    QList<tag_BUFFER_ELEMENT> injected;
    // The reply to a low-memory call. With false the box says it cannot give anything up, which
    // oneErrorPerShortage uses to drive the controller to its error.
    bool canLower = true;

    QList<tag_BUFFER_ELEMENT> getMissingLocalizers() override { return injected; }
    void manageImages(QList<ZeDicomImage*> list) override
    {
        // Logged before the base class runs, so the entry keeps its place in the order even if
        // placing the images triggers further calls.
        log << QStringLiteral("images %1").arg(list.size());
        ZeGridBoxItem::manageImages(list);
    }
    void manageExport(QList<ZeDicomImage*> list, bool full, ZeThread::StopMode mode) override
    {
        // A bool passed to arg() prints as 1 or 0, so "export 1 0" means one image in a list that
        // was not full.
        log << QStringLiteral("export %1 %2").arg(list.size()).arg(full);
        Q_UNUSED(mode);
    }
    void managePrint(QList<ZeDicomImage*> list, bool full, ZeThread::StopMode mode) override
    {
        log << QStringLiteral("print %1 %2").arg(list.size()).arg(full);
        Q_UNUSED(mode);
    }
    bool manageLowMemory() override
    {
        log << QStringLiteral("low");
        return canLower;
    }
    void exportDone() override { log << QStringLiteral("done"); }
};

tag_BUFFER_ELEMENT elementOf(ZeDicomImage* image)
{
    return image->element();
}

// Images over the fixture slices, each with the delivery reference the worker adds.
struct Images
{
    // Owned here and freed in the destructor, so any box that may still show one of them has to be
    // deleted before this struct goes out of scope.
    QList<ZeDicomImage*> all;
    explicit Images(int count)
    {
        for (int k = 1; k <= count; ++k) {
            // The number is padded to four digits and starts at 1 while the list starts at 0:
            // all.at(0) comes from ct/IM0001, all.at(3) from ct/IM0004.
            auto* dicom =
                new ZeDicom(viewerFixture(QStringLiteral("ct/IM%1").arg(k, 4, 10, QLatin1Char('0'))));
            dicom->load();
            auto* image = new ZeDicomImage(dicom);
            image->setDirectoryRecordType(QStringLiteral("IMAGE"));
            all << image;
        }
    }
    ~Images() { qDeleteAll(all); }
    // Adds one reference for each index listed, as a delivery would; an index given twice would
    // need two releases. Indexes must lie below the count passed to the constructor.
    QList<ZeDicomImage*> delivered(const QList<int>& which)
    {
        QList<ZeDicomImage*> list;
        for (int i : which) {
            all.at(i)->addRef();
            list << all.at(i);
        }
        return list;
    }
    // Zero is required, so this fails on a delivery reference that was not given back and also on
    // a reference a box still holds for itself.
    bool allReleased() const
    {
        for (ZeDicomImage* image : all) {
            if (image->refCount() != 0)
                return false;
        }
        return true;
    }
};

} // namespace

// Qt Test runs each private slot as a test, except routing_data, which fills the table for
// routing. Each test builds its own host, controller and boxes, so none depends on the order they
// run in.
class TstControllerRouting : public QObject
{
    Q_OBJECT

private slots:
    void routing_data();
    void routing();
    void lowMemoryFlagAsksForNoPreviewsOrLocalizers();
    void previewsAreNotDeduplicated();
    void printRequestGoesOutWhole();
    void surplusBoxesClose();
    void oneErrorPerShortage();
    void closingOnlyReleases();
    void seriesExpansionGivesEveryBoxItsOwnLists();
};

// Queues: "export" (two elements) or "print" (two elements) or none; the
// answer picks images by index; the expected destination is the box log.
void TstControllerRouting::routing_data()
{
    QTest::addColumn<QString>("queue");
    QTest::addColumn<QList<int>>("answer");
    QTest::addColumn<bool>("full");
    // The stop mode travels through the table as an int and is cast back to ZeThread::StopMode in
    // routing().
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("stopFirst");
    QTest::addColumn<QString>("expected");

    QTest::newRow("display") << "" << QList<int>{0, 1} << true << int(ZeThread::ListComplete) << false
                             << "images 2";
    // Image 0 is the head of the export queue, yet the answer is displayed: a partial list does
    // not count as the export's answer.
    QTest::newRow("partial during export")
        << "export" << QList<int>{0} << false << int(ZeThread::ListPartial) << false << "images 1";
    // Image 1 is queued for export too, but second; only the head of the queue makes a single
    // image an export answer.
    QTest::newRow("single image not the export head")
        << "export" << QList<int>{1} << true << int(ZeThread::ListComplete) << false << "images 1";
    QTest::newRow("export head") << "export" << QList<int>{0} << true << int(ZeThread::ListComplete) << false
                                 << "export 1 1";
    // An incomplete answer for the queued head still goes to the export, with full as 0. The last
    // row sends the same answer with nothing queued, and there it means lack of memory.
    QTest::newRow("export cut short")
        << "export" << QList<int>{0} << false << int(ZeThread::ListIncomplete) << false << "export 1 0";
    // The same answer as in the "export head" row; only the stop in between turns it into a
    // display answer.
    QTest::newRow("after stopExport")
        << "export" << QList<int>{0} << true << int(ZeThread::ListComplete) << true << "images 1";
    QTest::newRow("print matches") << "print" << QList<int>{0, 1} << true << int(ZeThread::ListComplete)
                                   << false << "print 2 1";
    // Two elements are queued and two images come, but images 2 and 3 are not the queued 0 and 1,
    // so an equal count is not enough for the print route.
    QTest::newRow("print of the same size that does not match")
        << "print" << QList<int>{2, 3} << true << int(ZeThread::ListComplete) << false << "images 2";
    QTest::newRow("mismatch is a display answer")
        << "" << QList<int>{0, 1} << false << int(ZeThread::ListMismatch) << false << "images 2";
    QTest::newRow("lack of memory") << "" << QList<int>{0} << false << int(ZeThread::ListIncomplete) << false
                                    << "low";
}

void TstControllerRouting::routing()
{
    QFETCH(QString, queue);
    QFETCH(QList<int>, answer);
    QFETCH(bool, full);
    QFETCH(int, mode);
    QFETCH(bool, stopFirst);
    QFETCH(QString, expected);

    FakeHost host;
    Images images(4);
    auto* box = makeBox<RecordingBox>(&host, 0);
    box->setSeriesList({plainSeries(QStringLiteral("9.1."), 1)}, true);
    host.boxes << box;
    ZeCoreController controller(&host);
    controller.addBoxToControl(box);
    box->setExportDir(QStringLiteral("/tmp/out"));

    // Made from images 0 and 1, so the indexes in the answer column decide whether an answer
    // matches the queue.
    const QList<tag_BUFFER_ELEMENT> two{elementOf(images.all.at(0)), elementOf(images.all.at(1))};
    // Emitting the box's signal fills the controller's queue at once, as all of this runs in one
    // thread. It has to happen before the answer is handed over.
    if (queue == QLatin1String("export"))
        emit box->requestImagesForExport(two);
    else if (queue == QLatin1String("print"))
        emit box->requestImagesForPrint(two);
    // The stop falls between request and answer. It must report the unfinished export with its
    // folder, mark the box for a reload on resize and clear the export folder.
    if (stopFirst) {
        controller.stopExport();
        QCOMPARE(host.exportsNotComplete, QStringList{QStringLiteral("/tmp/out|")});
        QVERIFY(box->reloadOnResize());
        QVERIFY(box->exportDir().isEmpty());
    }

    // Called directly in the worker's place, so the routing is finished when the call returns and
    // the log can be read without waiting.
    controller.getImagesFromThread(images.delivered(answer), full, ZeThread::StopMode(mode));
    // value(0) yields an empty string when nothing was logged, so a lost answer shows up as a
    // failed comparison instead of an index out of range.
    QCOMPARE(box->log.value(0), expected);
    if (expected != QLatin1String("low"))
        QVERIFY(!box->log.contains(QStringLiteral("low")));
    // The delivery reference is given back exactly once, wherever it went.
    QVERIFY(images.allReleased());
    // The box goes while the images, controller and host still exist; those locals are destroyed
    // only when the function ends.
    delete box;
}

void TstControllerRouting::lowMemoryFlagAsksForNoPreviewsOrLocalizers()
{
    for (bool low : {false, true}) {
        FakeHost host;
        host.low = low;
        host.previews = {tag_BUFFER_ELEMENT{QStringLiteral("p"), 0, 0, QStringLiteral("IMAGE"), 0, 0}};
        auto* box = makeBox<RecordingBox>(&host, 0);
        // A different name from the preview's, so the removal of duplicates cannot lower the count
        // checked below.
        box->injected = {tag_BUFFER_ELEMENT{QStringLiteral("l"), 0, 0, QStringLiteral("IMAGE"), 0, 0}};
        ZeCoreController controller(&host);
        controller.addBoxToControl(box);
        QSignalSpy requests(&controller, &ZeCoreController::requestImagesToThread);
        controller.boxLayoutChanged();
        if (low) {
            QCOMPARE(requests.count(), 0);
        } else {
            QCOMPARE(requests.count(), 1);
            // One preview plus one localizer. The box was given no series, so it adds no images of
            // its own.
            QCOMPARE(requests.first().first().value<QList<tag_BUFFER_ELEMENT>>().size(), 2);
        }
        delete box;
    }
}

void TstControllerRouting::previewsAreNotDeduplicated()
{
    FakeHost host;
    const tag_BUFFER_ELEMENT p{QStringLiteral("p"), 0, 0, QStringLiteral("IMAGE"), 0, 0};
    host.previews = {p, p};
    auto* box = makeBox<RecordingBox>(&host, 0);
    box->injected = {p, p};
    ZeCoreController controller(&host);
    controller.addBoxToControl(box);
    QSignalSpy requests(&controller, &ZeCoreController::requestImagesToThread);
    controller.boxLayoutChanged();
    QCOMPARE(requests.count(), 1);
    // Both previews stay; the localizers equal to them are dropped.
    QCOMPARE(requests.first().first().value<QList<tag_BUFFER_ELEMENT>>().size(), 2);
    // The second argument is true for this layout request and false for the print request in
    // printRequestGoesOutWhole.
    QCOMPARE(requests.first().at(1).toBool(), true);
    delete box;
}

void TstControllerRouting::printRequestGoesOutWhole()
{
    FakeHost host;
    auto* box = makeBox<RecordingBox>(&host, 0);
    ZeCoreController controller(&host);
    controller.addBoxToControl(box);
    QSignalSpy requests(&controller, &ZeCoreController::requestImagesToThread);
    QList<tag_BUFFER_ELEMENT> list;
    // 600 is more than the 500 box images a layout request may carry (see boundOfFiveHundred in
    // the worker test), so a print request cut by that bound would show here.
    for (int i = 0; i < 600; ++i)
        list << tag_BUFFER_ELEMENT{QString::number(i), 0, i, QStringLiteral("IMAGE"), 0, 0};
    emit box->requestImagesForPrint(list);
    QCOMPARE(requests.count(), 1);
    QCOMPARE(requests.first().first().value<QList<tag_BUFFER_ELEMENT>>().size(), 600);
    QCOMPARE(requests.first().at(1).toBool(), false);
    // The controller has to remember who asked, since the answer itself does not name a box.
    QCOMPARE(controller.requestBox(), box);
    delete box;
}

void TstControllerRouting::surplusBoxesClose()
{
    FakeHost host;
    // Two boxes belong to the layout and three exist, so the one with index 2 is surplus.
    host.mainBoxes = 2;
    QList<RecordingBox*> boxes;
    QList<QSignalSpy*> closes;
    ZeCoreController controller(&host);
    for (int n = 0; n < 3; ++n) {
        boxes << makeBox<RecordingBox>(&host, n);
        host.boxes << boxes.last();
        controller.addBoxToControl(boxes.last());
        closes << new QSignalSpy(boxes.last(), &ZeGridBoxItem::closeMySelf);
    }
    Images images(1);
    // The same kind of answer as the "lack of memory" row, but with a surplus box present: closing
    // that box comes first, and no box is asked to lower its memory use.
    controller.getImagesFromThread(images.delivered({0}), false, ZeThread::ListIncomplete);
    QCOMPARE(host.messages, QStringList{QStringLiteral("WARNING: closing boxes")});
    QCOMPARE(closes.at(0)->count(), 0);
    QCOMPARE(closes.at(1)->count(), 0);
    QCOMPARE(closes.at(2)->count(), 1);
    for (RecordingBox* box : boxes)
        QVERIFY(!box->log.contains(QStringLiteral("low")));
    // The spies are deleted before the boxes they watch.
    qDeleteAll(closes);
    qDeleteAll(boxes);
}

void TstControllerRouting::oneErrorPerShortage()
{
    FakeHost host;
    ZeCoreController controller(&host);
    QList<RecordingBox*> boxes;
    for (int n = 0; n < 2; ++n) {
        boxes << makeBox<RecordingBox>(&host, n);
        // Each box has two nodes to show, so it has images it could ask for and the check for no
        // requests further down means something.
        boxes.last()->setSeriesList({plainSeries(QStringLiteral("9.%1.").arg(n), 2)}, true);
        boxes.last()->canLower = false;
        host.boxes << boxes.last();
        controller.addBoxToControl(boxes.last());
    }
    QSignalSpy requests(&controller, &ZeCoreController::requestImagesToThread);
    Images images(1);
    controller.getImagesFromThread(images.delivered({0}), false, ZeThread::ListIncomplete);
    // The whole list is compared, so a second message, one for each refusing box, would fail the
    // test.
    QCOMPARE(host.messages, QStringList{QStringLiteral("ERROR: missing memory")});
    QVERIFY(controller.isClosing());
    QCOMPARE(requests.count(), 0);
    QVERIFY(images.allReleased());
    qDeleteAll(boxes);
}

void TstControllerRouting::closingOnlyReleases()
{
    FakeHost host;
    auto* box = makeBox<RecordingBox>(&host, 0);
    ZeCoreController controller(&host);
    controller.addBoxToControl(box);
    // Set before the answer arrives: from here on the controller may only give references back,
    // without calling a box, sending a request or passing lists to the host.
    controller.setClosing(true);
    QSignalSpy requests(&controller, &ZeCoreController::requestImagesToThread);
    Images images(2);
    controller.getImagesFromThread(images.delivered({0, 1}), true, ZeThread::ListComplete);
    QVERIFY(images.allReleased());
    QVERIFY(box->log.isEmpty());
    // Lists that still arrive are freed (the sanitizer build checks for leaks).
    controller.seriesEspanded({plainSeries(QStringLiteral("9.9."), 3)}, tag_ESPANSION());
    controller.listOfDicomLoad({plainSeries(QStringLiteral("9.8."), 2)});
    QVERIFY(host.receivedLists.isEmpty());
    QCOMPARE(requests.count(), 0);
    delete box;
}

void TstControllerRouting::seriesExpansionGivesEveryBoxItsOwnLists()
{
    FakeHost host;
    ZeCoreController controller(&host);
    QList<RecordingBox*> boxes;
    for (int n = 0; n < 2; ++n) {
        boxes << makeBox<RecordingBox>(&host, n);
        boxes.last()->setSeriesList({plainSeries(QStringLiteral("9.7."), 2)}, true);
        host.boxes << boxes.last();
        controller.addBoxToControl(boxes.last());
    }
    // The expanded node is one of the series both boxes show.
    tag_ESPANSION expansion;
    expansion.element.sSOP = QStringLiteral("9.7.0");
    expansion.element.sType = QStringLiteral("IMAGE");
    expansion.element.iFrameNumber = 0;
    expansion.iKind = tag_ESPANSION::MultiFrame;
    // The boxes start with 2 nodes; the rounds send 3 and then 4. The growing size proves that the
    // second expansion replaced the result of the first.
    for (int round = 0; round < 2; ++round) {
        QList<QList<ZeDicomDirNode*>*> lists{plainSeries(QStringLiteral("9.7."), 3 + round)};
        // Kept only to compare addresses. The controller takes the lists over in the next call, so
        // this pointer must not be dereferenced afterwards.
        const ZeDicomDirNode* sent = lists.first()->first();
        controller.seriesEspanded(lists, expansion);
        const auto first = boxes.at(0)->seriesList();
        const auto second = boxes.at(1)->seriesList();
        QCOMPARE(first.first()->size(), 3 + round);
        // Both the list and its nodes must differ between the boxes; a shared node would be
        // deleted or changed by one box while the other still uses it.
        QVERIFY(first.first() != second.first());
        QVERIFY(first.first()->first() != second.first()->first());
        QVERIFY(first.first()->first() != sent);
    }
    // One entry for each round: the host is handed the lists once per expansion, not once per box.
    QCOMPARE(host.receivedLists.size(), 2);
    QVERIFY(host.receivedLists.at(0).first() != boxes.at(0)->seriesList().first());
    qDeleteAll(boxes);
}

// The .moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TstControllerRouting)
#include "tst_controller_routing.moc"
