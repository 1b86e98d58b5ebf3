// The grid box: construction, view and scene, cell layouts, lookups and the
// box side of the loader protocol.
#include "ZeBaseItem.h"
#include "ZeCoreController.h"
#include "ZeDicom.h"
#include "ZeFakeHost.h"
#include "ZeGridItem.h"
#include "ZePreviewsBarListMenuAction.h"
#include "ZeScene.h"
#include "ZeScrollBar.h"
#include "ZeTextItem.h"
#include "ZeView.h"
#include "ZeViewerTestNodes.h"

#include <QAction>
#include <QGraphicsSceneMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A widget that records the events its children pass up.
class Parent : public QWidget
{
public:
    // Keys in arrival order. The text-tool test reads this list to tell a swallowed key from one
    // passed up to the parent.
    QList<int> keys;

protected:
    // Only records and does not call the base class. A QKeyEvent starts out accepted, so a key
    // that gets here climbs no further up the widget tree.
    void keyPressEvent(QKeyEvent* event) override { keys << event->key(); }
};

// An item that records whether mouse moves or hover reach it.
class Probe : public QGraphicsRectItem
{
public:
    // Hover delivery is off by default for graphics items. Without switching it on, the hover
    // checks would pass whatever the scene did.
    Probe() : QGraphicsRectItem(0, 0, 100, 100) { setAcceptHoverEvents(true); }
    int moves = 0;
    int hovers = 0;

protected:
    // The base class ignores a press on an item that is neither movable nor selectable. Accepting
    // it makes the probe the mouse grabber, the state in which a scene would normally send it
    // every drag move.
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override { event->accept(); }
    void mouseMoveEvent(QGraphicsSceneMouseEvent*) override { moves += 1; }
    // The counter is a weighted sum, not a number of events: a move adds 2 and an enter adds 3.
    // Tests may only compare it with zero or with an earlier reading.
    void hoverMoveEvent(QGraphicsSceneHoverEvent*) override { hovers += 2; }
    void hoverEnterEvent(QGraphicsSceneHoverEvent*) override { hovers += 3; }
};

// Republishes the protected wheelEvent so that a test can call it directly and then read the
// accepted flag exactly as the handler left it.
class WheelView : public ZeView
{
public:
    using ZeView::wheelEvent;
    using ZeView::ZeView;
};

// Delivers a mouse event straight to the scene with no view in between. Only the scene position is
// filled in, so code that reads the item or screen position would see the default (0, 0).
// sendEvent is synchronous, so the event may live on the stack and its effects can be checked as
// soon as this returns.
void sendSceneMouse(QGraphicsScene* scene, QEvent::Type type, QPointF pos)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(pos);
    event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    event.setButtons(type == QEvent::GraphicsSceneMouseMove ? Qt::LeftButton : Qt::LeftButton);
    QCoreApplication::sendEvent(scene, &event);
}

// Builds the kind of action linkBoxWith expects: the number of the target box as data, and
// checkable so that a test can see the mark being cleared. The caller owns the action.
QAction* numberAction(int n)
{
    auto* action = new QAction;
    action->setCheckable(true);
    action->setData(n);
    return action;
}

// Reduces a list of wanted elements to their indices, keeping the order, so that a comparison
// checks both which images are asked for and in what sequence.
QList<int> indicesOf(const QList<tag_BUFFER_ELEMENT>& list)
{
    QList<int> out;
    for (const tag_BUFFER_ELEMENT& e : list)
        out << e.iIndex;
    return out;
}

} // namespace

// Runs through Qt Test, which calls the private slots in declaration order and repeats a test for
// each row of its _data slot. The class has no fields: each test builds its own host, boxes or
// scene, so tests can be reordered or run alone.
class TstGridBox : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. The registration lets QSignalSpy store the image pointer that
    // cleanUpAnnouncesNoImage reads back from a signal argument.
    void initTestCase() { qRegisterMetaType<ZeDicomImage*>(); }
    // Construction
    void initialState();
    void loadingSeriesReachesAskingInformation();
    void closeRequestByLayoutMode_data();
    void closeRequestByLayoutMode();
    void destroyingKeepsSharedImagesAlive();
    void cleanUpAnnouncesNoImage();
    void refreshSplitsKeyObjectsByLayoutMode_data();
    void refreshSplitsKeyObjectsByLayoutMode();
    // View and scene
    void doubleClickBounds_data();
    void doubleClickBounds();
    void moveNeverReachesItems();
    void resizeBurstGivesOneSignal();
    void textToolKeys();
    void wheelIsPassedOn();
    void emptyBox();
    // Layouts and lookups
    void cellLayouts_data();
    void cellLayouts();
    void pageFirstElement_data();
    void pageFirstElement();
    void sceneSizeAndGeometry();
    void visibleCells();
    // Loader protocol
    void cineWishesStopAt21();
    void lowMemoryAsksForVisibleCellsOnly();
    void scrollByOneRow();
    void linkAndUnlink();
    void linkWaitsForInformationOfBothBoxes();
    void notASeriesEntryIsIgnored();
    void informationAnswerOwnership();
    void resizeAsksAgainOnlyAfterDelivery();
    void printAndExportAnswers();
};

// Pins the values that mean "nothing chosen yet". The series number starts at -2, not -1; later
// tests rely on -2 to show that a box was left untouched.
void TstGridBox::initialState()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(makeBox(&host, 3));
    QCOMPARE(box->patientIndex(), -1);
    QCOMPARE(box->seriesNumber(), -2);
    QCOMPARE(box->currentElement().iFrameNumber, -1);
    QCOMPARE(box->currentElement().iIndex, -1);
    QCOMPARE(box->sortMode(), 0);
    QCOMPARE(box->objectName(), QStringLiteral("box"));
    QVERIFY(box->seriesList().isEmpty());
    QVERIFY(box->getImages().isEmpty());
    QVERIFY(box->getMissingLocalizers().isEmpty());
    QSignalSpy asks(box.data(), &ZeGridBoxItem::askDicomInformation);
    // With no series in the box there is nothing to ask about, so the request must end without a
    // signal.
    box->askInformation();
    QCOMPARE(asks.count(), 0);
}

// The host logs each report as a pair of flag and box number, so the 2 in every expected entry is
// the number given to makeBox.
void TstGridBox::loadingSeriesReachesAskingInformation()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(makeBox(&host, 2));
    box->setLoadingSeriesOnBox(true);
    box->setAskingInformation(true);
    box->setAskingInformation(true); // no change, no signal
    using Call = QPair<bool, int>;
    // Three calls leave two entries: the loading flag reaches the host through the same report as
    // the asking flag, and the repeated call adds none.
    QCOMPARE(host.askingInformation, (QList<Call>{{true, 2}, {true, 2}}));
    box->setAskingInformation(false);
    QCOMPARE(host.askingInformation.last(), Call(false, 2));
}

// A close request has three outcomes: the box emits closeMySelf, it merely hides, or nothing
// happens. In mode 1 boxes 0 and 1 are hidden while box 2 closes; in mode 3 the OpenGL setting
// decides between closing and doing nothing.
void TstGridBox::closeRequestByLayoutMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("openGL");
    QTest::addColumn<int>("box");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("mode 0 box 0") << 0 << false << 0 << true << false;
    QTest::newRow("mode 1 box 0") << 1 << false << 0 << false << true;
    QTest::newRow("mode 1 box 1") << 1 << false << 1 << false << true;
    QTest::newRow("mode 1 box 2") << 1 << false << 2 << true << false;
    QTest::newRow("mode 2 box 1") << 2 << false << 1 << true << false;
    QTest::newRow("mode 3 with OpenGL") << 3 << true << 1 << true << false;
    QTest::newRow("mode 3 without OpenGL") << 3 << false << 1 << false << false;
}

void TstGridBox::closeRequestByLayoutMode()
{
    QFETCH(int, mode);
    QFETCH(bool, openGL);
    QFETCH(int, box);
    QFETCH(bool, closes);
    QFETCH(bool, hidden);
    FakeHost host;
    host.mode = mode;
    host.openGL = openGL;
    QScopedPointer<ZeGridBoxItem> b(makeBox(&host, box));
    // A widget that was not shown yet already counts as hidden, so without this call the rows that
    // expect hidden to be false would fail.
    b->show();
    QSignalSpy close(b.data(), &ZeGridBoxItem::closeMySelf);
    b->aboutToClose();
    QCOMPARE(close.count(), closes ? 1 : 0);
    QCOMPARE(b->isHidden(), hidden);
}

// Follows the reference count of an image that the box shares with another holder. The box is a
// plain pointer because deleting it halfway through is the step under test.
void TstGridBox::destroyingKeepsSharedImagesAlive()
{
    FakeHost host;
    ZeGridBoxItem* box = shownBox(&host, 0, viewerSeries(QStringLiteral("ct"), 2), 1, 2);
    auto* dicom = new ZeDicom(viewerFixture(QStringLiteral("ct/IM0001")));
    dicom->load();
    // QPointer turns null when the image is destroyed, so the check after the box is deleted does
    // not touch freed memory.
    QPointer<ZeDicomImage> image = new ZeDicomImage(dicom);
    image->setDirectoryRecordType(QStringLiteral("IMAGE"));
    image->addRef(); // somebody else's reference
    box->manageImages({image.data()});
    // A failed QVERIFY leaves the test function, which protects the next line from dereferencing a
    // null grid item.
    QVERIFY(box->getGridItem(image.data()));
    QCOMPARE(box->getGridItem(image.data())->dicomImage(), image.data());
    // One reference is the test's own addRef, the other was taken by the box when it placed the
    // image in a cell.
    QCOMPARE(image->refCount(), 2);
    delete box;
    QVERIFY(image);
    QCOMPARE(image->refCount(), 1);
    // A QGraphicsScene deletes the items it still contains when it is destroyed. The box must
    // therefore take the image out of its scene first, or the other holder would be left with a
    // dangling pointer.
    QVERIFY(!image->scene());
    // Gives back the test's own reference. The delete goes through the QPointer, so it would act
    // on null, which is harmless, had the image already gone.
    image->release();
    delete image.data();
}

void TstGridBox::cleanUpAnnouncesNoImage()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(makeBox(&host, 1));
    auto* dicom = new ZeDicom(viewerFixture(QStringLiteral("ct/IM0001")));
    dicom->load();
    QScopedPointer<ZeDicomImage> image(new ZeDicomImage(dicom));
    box->setCurrentImage(image.data());
    // Created after setCurrentImage so that only the signal caused by the clean-up is counted.
    QSignalSpy selected(box.data(), &ZeGridBoxItem::imageSelectedChanged);
    box->cleanChildItems();
    QCOMPARE(selected.count(), 1);
    // The null image tells listeners to let go of the old one; the second argument is the number
    // of the box that sends it.
    QCOMPARE(selected.first().at(0).value<ZeDicomImage*>(), nullptr);
    QCOMPARE(selected.first().at(1).toInt(), 1);
    QCOMPARE(host.menus, 2);
}

// Builds six rows: for each of the two paths, one in mode 0, where both boxes keep all four
// series, and two in mode 1, where box 0 keeps the key objects and box 1 the rest. Mode 1 runs in
// both serving orders to show that the split depends on the box number and not on who is served
// first.
void TstGridBox::refreshSplitsKeyObjectsByLayoutMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("reload");      // reloadAll, else refreshSeriesList
    QTest::addColumn<bool>("secondFirst"); // box 1 is served before box 0
    QTest::addColumn<QStringList>("box0"); // first UIDs of the series kept
    QTest::addColumn<QStringList>("box1");
    const QStringList all{"ko0", "ct0", "kb0", "mr0"};
    const QStringList keyObjects{"ko0", "kb0"};
    const QStringList study{"ct0", "mr0"};
    for (const bool reload : {false, true}) {
        const char* path = reload ? "reload" : "refresh";
        QTest::newRow(qPrintable(QStringLiteral("mode 0, %1: all in both").arg(path)))
            << 0 << reload << false << all << all;
        for (const bool secondFirst : {false, true})
            QTest::newRow(qPrintable(QStringLiteral("mode 1, %1, box %2 first").arg(path).arg(secondFirst ? 1 : 0)))
                << 1 << reload << secondFirst << keyObjects << study;
    }
}

// Serves one study to two boxes, either by a full reload or by refreshing a list they already
// hold, and compares the first UID of each series kept. The series order is compared as well.
void TstGridBox::refreshSplitsKeyObjectsByLayoutMode()
{
    QFETCH(int, mode);
    QFETCH(bool, reload);
    QFETCH(bool, secondFirst);
    QFETCH(QStringList, box0);
    QFETCH(QStringList, box1);
    FakeHost host;
    host.mode = mode;
    host.mainBoxes = mode == 1 ? 2 : 1;
    // Two key-object documents between the series of the study.
    QList<QList<ZeDicomDirNode*>*> studyLists{plainSeries(QStringLiteral("ko"), 1), plainSeries(QStringLiteral("ct"), 2),
                                              plainSeries(QStringLiteral("kb"), 1), plainSeries(QStringLiteral("mr"), 1)};
    // Numbers every node with the position of its series in the study, from 0 for "ko" to 3 for
    // "mr".
    for (int s = 0; s < studyLists.size(); ++s) {
        for (ZeDicomDirNode* node : *studyLists.at(s))
            node->setSeriesIndex(qint16(s));
    }
    studyLists.at(0)->first()->setDirectoryRecordType(QStringLiteral("KEY OBJECT DOC"));
    studyLists.at(2)->first()->setDirectoryRecordType(QStringLiteral("KEY OBJECT DOC"));
    // The reload path passes no list to the box, so this is where its series come from. The host
    // holds the same pointers as studyLists, which stay the property of the test.
    host.patientSeries = {studyLists};

    QScopedPointer<ZeGridBoxItem> first(makeBox(&host, 0));
    QScopedPointer<ZeGridBoxItem> second(makeBox(&host, 1));
    host.boxes = {first.data(), second.data()};
    QList<ZeGridBoxItem*> order{first.data(), second.data()};
    if (secondFirst)
        std::swap(order[0], order[1]);
    // The key-object document became its images: box 0 finds it by the
    // document, box 1 by the image.
    tag_ESPANSION expansion;
    expansion.iKind = tag_ESPANSION::KeyObject;
    expansion.element.sSOP = QStringLiteral("ct0");
    expansion.element.sType = QStringLiteral("IMAGE");
    expansion.element.iFrameNumber = 0;
    expansion.previousElement.sSOP = QStringLiteral("ko0");
    expansion.previousElement.sType = QStringLiteral("KEY OBJECT DOC");
    expansion.previousElement.iFrameNumber = 0;
    for (ZeGridBoxItem* box : order) {
        // Each box is served its own copy; what it does not keep is freed
        // (checked by the sanitizer build).
        if (reload) {
            box->reloadAll(0, -1, false);
        } else {
            // Two separate clones are needed, because the box takes over the list it is given in
            // each of the two calls.
            box->setSeriesList(cloneSeriesListsUnloaded(studyLists), true);
            box->refreshSeriesList(cloneSeriesListsUnloaded(studyLists), expansion);
        }
    }
    auto kept = [](ZeGridBoxItem* box) {
        QStringList uids;
        for (const QList<ZeDicomDirNode*>* series : box->seriesList())
            uids << series->first()->referencedSopInstanceUid();
        return uids;
    };
    QCOMPARE(kept(first.data()), box0);
    QCOMPARE(kept(second.data()), box1);
    // A refresh leaves the series number at its initial -2, while the reload called with -1 ends
    // at -1.
    QCOMPARE(first->seriesNumber(), reload ? -1 : -2);
    // Both boxes are destroyed before the study lists are freed, so nothing that still refers to
    // the study outlives it in a box.
    first.reset();
    second.reset();
    deleteSeriesLists(studyLists);
}

// The edges belong to the scene: both (0, 0) and (200, 100) count in a 200 by 100 scene. The
// half-pixel rows guard against converting to int, since -0.5 would become 0, and 200.5 would
// become 200, and both would wrongly pass.
void TstGridBox::doubleClickBounds_data()
{
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<bool>("emitted");
    QTest::newRow("inside") << QPointF(50, 40) << true;
    QTest::newRow("negative x") << QPointF(-1, 40) << false;
    QTest::newRow("negative y") << QPointF(10, -0.5) << false;
    QTest::newRow("beyond width") << QPointF(200.5, 10) << false;
    QTest::newRow("beyond height") << QPointF(10, 100.5) << false;
    QTest::newRow("far corner") << QPointF(200, 100) << true;
    QTest::newRow("origin") << QPointF(0, 0) << true;
}

void TstGridBox::doubleClickBounds()
{
    QFETCH(QPointF, pos);
    QFETCH(bool, emitted);
    ZeScene scene(QRectF(0, 0, 200, 100));
    QSignalSpy spy(&scene, &ZeScene::doubleSelectItem);
    sendSceneMouse(&scene, QEvent::GraphicsSceneMouseDoubleClick, pos);
    QCOMPARE(spy.count(), emitted ? 1 : 0);
}

// Checks that the scene reports moves through its own signal while keeping them from the items,
// with and without a button held.
void TstGridBox::moveNeverReachesItems()
{
    ZeScene scene(QRectF(0, 0, 200, 200));
    auto* probe = new Probe;
    scene.addItem(probe);
    QSignalSpy moved(&scene, &ZeScene::mouseMoved);
    QSignalSpy pressed(&scene, &ZeScene::mousePressed);
    // Neither hovering nor dragging reaches the item (the press itself runs
    // the normal scene handling, which makes the item the mouse grabber).
    sendSceneMouse(&scene, QEvent::GraphicsSceneMouseMove, QPointF(40, 40));
    QCOMPARE(probe->hovers, 0);
    sendSceneMouse(&scene, QEvent::GraphicsSceneMousePress, QPointF(50, 50));
    // Confirms that the drag part means something: without a grabber the probe would receive no
    // moves in any scene.
    QCOMPARE(scene.mouseGrabberItem(), probe);
    // The normal press handling may itself send hover events to the item, so the drag is measured
    // against this reading instead of zero.
    const int hoversAfterPress = probe->hovers;
    sendSceneMouse(&scene, QEvent::GraphicsSceneMouseMove, QPointF(60, 60));
    sendSceneMouse(&scene, QEvent::GraphicsSceneMouseMove, QPointF(70, 70));
    QCOMPARE(pressed.count(), 1);
    // One move before the press and two during the drag; all three are signalled although the
    // probe saw none of them.
    QCOMPARE(moved.count(), 3);
    QCOMPARE(probe->moves, 0);
    QCOMPARE(probe->hovers, hoversAfterPress);
}

// The view reports a resize only after a quiet period, so that a window being dragged does not
// trigger a new layout at each step.
void TstGridBox::resizeBurstGivesOneSignal()
{
    ZeScene scene(QRectF(0, 0, 100, 100));
    ZeView view(&scene, nullptr, nullptr, nullptr);
    view.show();
    // Waits out the signal belonging to the first show, so that the spy created next counts only
    // the resizes made here.
    QTest::qWait(150);
    QSignalSpy resized(&view, &ZeView::resizeView);
    view.resize(300, 200);
    QCoreApplication::processEvents();
    view.resize(320, 220);
    QCoreApplication::processEvents();
    // Both resize events have been delivered by now, yet the signal must still be pending.
    QCOMPARE(resized.count(), 0);
    QTRY_COMPARE(resized.count(), 1);
    // Waits again after the first signal, because a late second one for the other resize would
    // otherwise go unnoticed.
    QTest::qWait(150);
    QCOMPARE(resized.count(), 1);
}

// Sends keys to the view in three situations and watches both possible destinations: the scene
// through an event filter, and the parent widget through its key list.
void TstGridBox::textToolKeys()
{
    FakeHost host;
    Parent parent;
    ZeGridBoxItem* box = makeBox(&host, 0);
    // The parent receives the keys that the box passes up and also owns the box from here on,
    // which is why the box is not deleted by hand. The host is declared earlier and so outlives
    // both.
    box->setParent(&parent);
    ZeView* view = box->view();
    ZeTextItem text;
    QList<int> sceneKeys;
    struct Filter : QObject
    {
        QList<int>* keys;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress)
                *keys << static_cast<QKeyEvent*>(e)->key();
            // Returning false only observes the key; true would stop it before the scene handled
            // it.
            return false;
        }
    } filter;
    filter.keys = &sceneKeys;
    box->scene()->installEventFilter(&filter);

    host.action = ZeBoxHost::TextTool;
    box->setEditedTextItem(&text);
    QTest::keyClick(view, Qt::Key_PageDown);
    QTest::keyClick(view, Qt::Key_A);
    // PageDown is swallowed; the letter goes through the view to the scene.
    QCOMPARE(sceneKeys, QList<int>{Qt::Key_A});
    QVERIFY(!parent.keys.contains(Qt::Key_PageDown));

    box->setEditedTextItem(nullptr); // nothing typed: every key is swallowed
    QTest::keyClick(view, Qt::Key_B);
    // Still the single entry from the letter A, so the new key did not reach the scene.
    QCOMPARE(sceneKeys.size(), 1);
    QVERIFY(!parent.keys.contains(Qt::Key_B));

    host.action = 0; // another tool: the keys go to the parents
    QTest::keyClick(view, Qt::Key_C);
    QVERIFY(parent.keys.contains(Qt::Key_C));
    QCOMPARE(sceneKeys.size(), 1);
}

// The scene is 2000 high in a view of 100, so the scroll bar has room to move and an unchanged
// value really shows that the view did not scroll.
void TstGridBox::wheelIsPassedOn()
{
    ZeScene scene(QRectF(0, 0, 100, 2000));
    WheelView view(&scene, nullptr, nullptr, nullptr);
    view.resize(100, 100);
    view.show();
    QSignalSpy scrolled(&view, &ZeView::scrollEvent);
    const int before = view.verticalScrollBar()->value();
    // An angle delta of -120 is one notch of a common mouse wheel, turned down; the same number is
    // expected back in the signal.
    QWheelEvent wheel(QPointF(50, 50), view.mapToGlobal(QPoint(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Accepted beforehand, so that the final check can only succeed if the handler itself calls
    // ignore.
    wheel.accept();
    view.wheelEvent(&wheel);
    QCOMPARE(scrolled.count(), 1);
    QCOMPARE(scrolled.first().first().toInt(), -120);
    QCOMPARE(view.verticalScrollBar()->value(), before);
    // Ignored, so that the parent widgets receive it too.
    QVERIFY(!wheel.isAccepted());
}

// A box without series still has a complete view: a disabled scroll bar and a scene holding just
// the base item, which covers the whole scene rectangle.
void TstGridBox::emptyBox()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(makeBox(&host, 0));
    box->resize(400, 300);
    box->show();
    // Leaves time for the events that follow showing, including the delayed resize signal of the
    // view, before geometry is read.
    QTest::qWait(120);
    QVERIFY(box->scrollBar());
    QVERIFY(!box->scrollBar()->isEnabled());
    QCOMPARE(box->scrollBar()->objectName(), QStringLiteral("menuScrollArea"));
    const QList<QGraphicsItem*> items = box->scene()->items();
    QCOMPARE(items.size(), 1);
    auto* base = dynamic_cast<ZeBaseItem*>(items.first());
    QVERIFY(base);
    QCOMPARE(base->rect(), box->scene()->sceneRect());
    QCOMPARE(base, box->baseItem().data());
}

// Series of n nodes of a modality, with the grid.ini text and the view size.
void TstGridBox::cellLayouts_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("modality");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("multiFrame");
    QTest::addColumn<bool>("mg");
    QTest::addColumn<bool>("openGL");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<double>("cellWidth");
    QTest::addColumn<double>("cellHeight");
    const QString ct22 =
        QStringLiteral("[CT]\nrows=2\ncols=2\n[MG]\nrows=3\ncols=3\n[DEFAULT]\nrows=3\ncols=3\n");
    // View size and grid line thickness; the test sets no thickness, so 4 is what a new box uses.
    // With n cells in a direction there are n + 1 lines, so a cell measures (size - (n + 1) * t) /
    // n. One column gives 600 - 8 = 592, two give (600 - 12) / 2 = 294, and six rows give (400 -
    // 28) / 6 = 62.
    const double W = 600, H = 400, t = 4;
    QTest::newRow("one image") << ct22 << "CT" << 1 << false << false << false << 1 << 1 << W - 2 * t
                               << H - 2 * t;
    QTest::newRow("multi-frame") << ct22 << "CT" << 5 << true << false << false << 1 << 1 << W - 2 * t
                                 << H - 2 * t;
    QTest::newRow("3 images, 2x2") << ct22 << "CT" << 3 << false << false << false << 2 << 2
                                   << (W - 3 * t) / 2 << (H - 3 * t) / 2;
    // Two images do not leave an empty second row: the 2x2 preset shrinks to one row, and each
    // cell gets the full height of 392.
    QTest::newRow("2 images, 2x2") << ct22 << "CT" << 2 << false << false << false << 1 << 2
                                   << (W - 3 * t) / 2 << H - 2 * t;
    // Three images in a 4x2 preset need one column only. The four rows stay, each (400 - 20) / 4 =
    // 95 high.
    QTest::newRow("3 images, 4x2") << QStringLiteral("[CT]\nrows=4\ncols=2\n") << "CT" << 3 << false << false
                                   << false << 4 << 1 << W - 2 * t << (H - 5 * t) / 4;
    // XA has no section of its own, so the [DEFAULT] one applies.
    QTest::newRow("unknown modality")
        << ct22 << "XA" << 12 << false << false << false << 3 << 3 << (W - 4 * t) / 3 << (H - 4 * t) / 3;
    // With the host's mg flag set, a pair of cells side by side replaces the 3x3 of the [MG]
    // section; the next row shows the preset returning when the flag is off.
    QTest::newRow("MG hanging on") << ct22 << "MG" << 4 << false << true << false << 1 << 2 << (W - 3 * t) / 2
                                   << H - 2 * t;
    QTest::newRow("MG hanging off") << ct22 << "MG" << 4 << false << false << false << 3 << 3
                                    << (W - 4 * t) / 3 << (H - 4 * t) / 3;
    // Here a single image still gets two columns, unlike the first row, where one image fills the
    // view.
    QTest::newRow("layout 3 with OpenGL")
        << ct22 << "CT" << 1 << false << false << true << 1 << 2 << (W - 3 * t) / 2 << H - 2 * t;
    // A zero from the settings file must not reach the cell size formula as a divisor; the box
    // falls back to one cell.
    QTest::newRow("0x0 preset") << QStringLiteral("[CT]\nrows=0\ncols=0\n") << "CT" << 5 << false << false
                                << false << 1 << 1 << W - 2 * t << H - 2 * t;
    // What the grid menu cannot offer, a box does not lay out either.
    QTest::newRow("huge preset") << QStringLiteral("[CT]\nrows=1000000\ncols=2147483647\n") << "CT" << 40
                                 << false << false << false << 6 << 6 << (W - 7 * t) / 6 << (H - 7 * t) / 6;
}

void TstGridBox::cellLayouts()
{
    QFETCH(QString, grid);
    QFETCH(QString, modality);
    QFETCH(int, count);
    QFETCH(bool, multiFrame);
    QFETCH(bool, mg);
    QFETCH(bool, openGL);
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(double, cellWidth);
    QFETCH(double, cellHeight);

    QTemporaryDir temp;
    FakeHost host;
    host.mg = mg;
    // The OpenGL flag also selects layout mode 3, so these rows exercise the two settings
    // together.
    host.mode = openGL ? 3 : 0;
    host.openGL = openGL;
    QScopedPointer<ZeGridBoxItem> box(makeBox(&host, 0));
    box->setPresetFolder(presetFolder(temp.path(), grid));
    auto* series = plainSeries(QStringLiteral("9.3."), count, modality);
    for (ZeDicomDirNode* node : *series) {
        node->setMultiFrame(multiFrame);
        // The DICOM storage class of digital mammography images for presentation, so that the
        // nodes are marked as mammography by class as well as by modality.
        if (modality == QLatin1String("MG"))
            node->setReferencedSopClassUid(QStringLiteral("1.2.840.10008.5.1.4.1.1.1.2"));
    }
    box->setSeriesList({series}, true);
    box->initCellLayouts(600, 400);
    QCOMPARE(box->computedLayouts().size(), 1);
    const ZeGridLayout layout = box->computedLayouts().first();
    QCOMPARE(layout.rows, rows);
    QCOMPARE(layout.cols, cols);
    // QCOMPARE compares doubles with a relative tolerance, so sizes such as 584 / 3 need not match
    // to the last bit.
    QCOMPARE(layout.cellWidth, cellWidth);
    QCOMPARE(layout.cellHeight, cellHeight);
}

// The expected values follow min(row of the image, total rows - rows per page) * cols. Image 9 of
// 10 in 2x3 is in row 3 of 4 rows, the last page starts at row 2, so the first element is 6. Image
// 4 is in row 1, which may start a page, giving 3. Four images in 2x2 fit one page, so the result
// is 0.
void TstGridBox::pageFirstElement_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("image");
    QTest::addColumn<int>("first");
    QTest::newRow("last image of 10 in 2x3") << 10 << 2 << 3 << 9 << 6;
    QTest::newRow("row start") << 10 << 2 << 3 << 4 << 3;
    QTest::newRow("first row") << 10 << 2 << 3 << 1 << 0;
    QTest::newRow("full last page") << 12 << 2 << 3 << 11 << 6;
    QTest::newRow("whole series on one page") << 4 << 2 << 2 << 3 << 0;
}

// Passes an image index in and gets the first element of its page back through the same reference,
// together with its UID, frame and type.
void TstGridBox::pageFirstElement()
{
    QFETCH(int, count);
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, image);
    QFETCH(int, first);
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(makeBox(&host, 0));
    box->setSeriesList({plainSeries(QStringLiteral("9.4."), count)}, true);
    box->setGridLayouts({{rows, cols, 100, 80}});
    QString sop;
    QString type;
    // An impossible frame number, like the empty strings above, shows that the call really fills
    // in the outputs.
    int frame = -5;
    int index = image;
    box->checkForPageFirstElement(sop, index, frame, type);
    QCOMPARE(index, first);
    QCOMPARE(sop, QStringLiteral("9.4.%1").arg(first));
    QCOMPARE(type, QStringLiteral("IMAGE"));
    QCOMPARE(frame, 0);
    // The page holds the image that came in.
    QVERIFY(image >= index && image < index + rows * cols);
}

// Checks the scene size arithmetic with a line thickness of 2, and the empty rectangle returned
// for an element the box does not hold.
void TstGridBox::sceneSizeAndGeometry()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(makeBox(&host, 0));
    box->setGridThickness(2);
    box->setGridLayouts({{2, 3, 100, 80}});
    // Three columns take 3 * 100 + 4 * 2 = 308. Ten images need four rows, and 4 * 80 + 5 * 2 =
    // 330.
    QCOMPARE(box->sceneSize(10, 2, 3), QSizeF(308, 330));
    QCOMPARE(box->sceneSize(6, 2, 3), QSizeF(308, 2 * 80 + 3 * 2));
    QCOMPARE(box->getCurrentViewGeometry(QStringLiteral("none"), 0, QStringLiteral("IMAGE")),
             QRectF(0, 0, 0, 0));
}

// Compares what a box asks for on the first load with what it asks for afterwards, then checks the
// page rectangle and the cut-off at the lower edge.
void TstGridBox::visibleCells()
{
    FakeHost host;
    // 2x2 cells fill the view; the scene holds 5 rows.
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, plainSeries(QStringLiteral("9.5."), 10), 2, 2));
    QCOMPARE(box->allGridItems().size(), 10);
    // During a first load only the cells in view are wanted, so that the visible page is not held
    // up by its neighbours.
    box->setLoadingFirstTimeFlag(true);
    QCOMPARE(indicesOf(box->getImages()), (QList<int>{0, 1, 2, 3}));
    box->setLoadingFirstTimeFlag(false);
    // Half a view below: the third row too, not the fourth.
    QCOMPARE(indicesOf(box->getImages()), (QList<int>{0, 1, 2, 3, 4, 5}));
    // Element 2 opens the second row, so its page starts one cell plus one line down and spans two
    // cells and three lines in each direction.
    const QRectF page = box->getCurrentViewGeometry(QStringLiteral("9.5.2"), 0, QStringLiteral("IMAGE"));
    const double s = box->gridThickness();
    const ZeGridLayout l = box->currentLayouts().first();
    QCOMPARE(page, QRectF(0, l.cellHeight + s, 3 * s + 2 * l.cellWidth, 3 * s + 2 * l.cellHeight));
    // A centre one pixel below the viewport does not count.
    box->view()->verticalScrollBar()->setValue(box->view()->verticalScrollBar()->value() + 1);
    // QRect::bottomRight lies one pixel inside the real edge, which is why the check below allows
    // one more.
    const qreal bottom = box->view()->mapToScene(box->view()->viewport()->rect().bottomRight()).y();
    box->setLoadingFirstTimeFlag(true);
    for (ZeGridItem* cell : box->getCurrentViewGridItems(ZeGridBoxItem::Still, true))
        QVERIFY(cell->mapToScene(cell->boundingRect().center()).y() <= bottom + 1);
}

// The series has 100 images, so it is the limit of the request and not the end of the series that
// stops the list at 21.
void TstGridBox::cineWishesStopAt21()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, plainSeries(QStringLiteral("9.6."), 100), 2, 2));
    box->setCurrentMode(ZeGridBoxItem::Cine);
    QCOMPARE(box->getImages().size(), 21);
}

void TstGridBox::lowMemoryAsksForVisibleCellsOnly()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, plainSeries(QStringLiteral("9.7."), 10), 2, 2));
    // Cine mode keeps its page and asks for the visible cells only.
    box->setCurrentMode(ZeGridBoxItem::Cine);
    // Created after the switch to cine mode, so that only signals caused by the memory shortage
    // are counted.
    QSignalSpy layout(box.data(), &ZeGridBoxItem::layoutChanged);
    QVERIFY(box->manageLowMemory());
    QVERIFY(host.low);
    QCOMPARE(layout.count(), 1);
    QCOMPARE(indicesOf(box->getImages()), (QList<int>{0, 1, 2, 3}));
    // The box has already cut down its request, so a second call has nothing left to change and
    // answers false.
    QVERIFY(!box->manageLowMemory());
    // Still mode falls back to the single-cell view of one image.
    QScopedPointer<ZeGridBoxItem> still(shownBox(&host, 1, plainSeries(QStringLiteral("9.7.1."), 10), 2, 2));
    // The host was put into the low state by the first box, yet this box still answers true: the
    // result depends on what the box itself has already given up.
    QVERIFY(still->manageLowMemory());
    QCOMPARE(indicesOf(still->getImages()), QList<int>{0});
}

// With two rows in view, half a view equals one row, so the request covers the visible rows plus
// one above and one below.
void TstGridBox::scrollByOneRow()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, plainSeries(QStringLiteral("9.8."), 20), 2, 2));
    const ZeGridLayout l = box->currentLayouts().first();
    QScrollBar* bar = box->view()->verticalScrollBar();
    bar->setValue(bar->value() + int(l.cellHeight + box->gridThickness()));
    // Rows 2 and 3 visible, row 1 and row 4 within half a view.
    QCOMPARE(indicesOf(box->getImages()), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    bar->setValue(bar->value() + int(l.cellHeight + box->gridThickness()));
    // Rows 3 and 4 are in view now, images 4 to 7. One row on each side gives 2 to 9, so images 0
    // and 1 drop out of the request.
    QCOMPARE(indicesOf(box->getImages()), (QList<int>{2, 3, 4, 5, 6, 7, 8, 9}));
}

// Choosing a box links it, and choosing the same box again removes the link on both sides.
void TstGridBox::linkAndUnlink()
{
    FakeHost host;
    QList<ZeGridBoxItem*> boxes;
    for (int n = 0; n < 3; ++n) {
        boxes << makeBox(&host, n);
        auto* series = plainSeries(QStringLiteral("9.9.%1.").arg(n), 2);
        // Marks the information as present, so that the link takes effect at once; the next test
        // covers the case where it has to be fetched first.
        for (ZeDicomDirNode* node : *series)
            node->setInformationLoaded(true);
        boxes.last()->setSeriesList({series}, true);
        boxes.last()->setGridLayouts({{1, 2, 100, 100}});
        host.boxes << boxes.last();
    }
    QScopedPointer<QAction> two(numberAction(2));
    QScopedPointer<QAction> past(numberAction(3));
    boxes.at(1)->linkBoxWith(past.data()); // past the end: ignored
    QVERIFY(!boxes.at(1)->linkedBox());
    // Sets the check mark by hand, as a click in a menu would, so that its removal on unlinking
    // can be observed.
    two->setChecked(true);
    boxes.at(1)->linkBoxWith(two.data());
    QCOMPARE(boxes.at(1)->linkedBox().data(), boxes.at(2));
    QCOMPARE(boxes.at(2)->linkingBox().data(), boxes.at(1));
    // The rows and columns are those of the linked boxes, 1 by 2, reported once.
    QCOMPARE(host.grids, (QList<QPair<int, int>>{{1, 2}}));
    boxes.at(1)->linkBoxWith(two.data());
    QVERIFY(!boxes.at(1)->linkedBox());
    QVERIFY(!boxes.at(2)->linkingBox());
    QVERIFY(!two->isChecked());
    // The boxes are plain pointers and are deleted here, while the host they were built with is
    // still alive.
    qDeleteAll(boxes);
}

// Plays the worker by hand to check the sequence: ask for box 0, receive, ask for box 1, receive,
// and only then apply the grid.
void TstGridBox::linkWaitsForInformationOfBothBoxes()
{
    FakeHost host;
    ZeCoreController controller(&host);
    QList<ZeGridBoxItem*> boxes;
    for (int n = 0; n < 2; ++n) {
        boxes << makeBox(&host, n);
        // The boxes get 3 and 4 images and grids of 1x3 and 2x3, so the size of a request and the
        // final grid both show which box they came from.
        boxes.last()->setSeriesList({plainSeries(QStringLiteral("9.10.%1.").arg(n), 3 + n)}, true);
        boxes.last()->setGridLayouts({{1 + n, 3, 100, 100}});
        host.boxes << boxes.last();
        controller.addBoxToControl(boxes.last());
    }
    QSignalSpy asks(&controller, &ZeCoreController::askDicomInformation);
    QScopedPointer<QAction> one(numberAction(1));
    boxes.at(0)->linkBoxWith(one.data());
    // Both boxes lack information, but requests go out one at a time, starting with the box that
    // asked for the link.
    QCOMPARE(asks.count(), 1);
    QCOMPARE(asks.at(0).first().value<QList<tag_BUFFER_ELEMENT>>().size(), 3);
    QCOMPARE(controller.requestBox(), boxes.at(0));
    // The grid must not change while information is still missing.
    QVERIFY(host.grids.isEmpty());

    // The worker answers with the nodes and their information.
    auto answer = [&](ZeGridBoxItem* box) {
        // Sends fresh clones, not the box's own nodes, because the receiver takes over what is
        // delivered.
        controller.listOfDicomLoad(cloneSeriesListsUnloaded(box->seriesList()));
    };
    answer(boxes.at(0));
    QVERIFY(!boxes.at(0)->needInformation());
    // The answer for box 0 is itself what triggers the request for box 1.
    QCOMPARE(asks.count(), 2);
    QCOMPARE(asks.at(1).first().value<QList<tag_BUFFER_ELEMENT>>().size(), 4);
    QCOMPARE(controller.requestBox(), boxes.at(1));
    answer(boxes.at(1));
    QVERIFY(!boxes.at(1)->needInformation());
    QCOMPARE(asks.count(), 2);
    // Box 0 takes the grid of the box it is linked with.
    QCOMPARE(host.gridBoxesChanged, QList<ZeGridBoxItem*>{boxes.at(0)});
    QCOMPARE(host.grids, (QList<QPair<int, int>>{{2, 3}}));
    // Deleted before the controller and the host go out of scope, since both still know these
    // boxes.
    qDeleteAll(boxes);
}

// An action loads a series only if it is of the previews menu class. The data alone is not enough,
// and a null action must be tolerated.
void TstGridBox::notASeriesEntryIsIgnored()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(makeBox(&host, 0));
    QSignalSpy reload(box.data(), &ZeGridBoxItem::firstLayoutChanged);
    QAction plain;
    plain.setData(3);
    box->loadSeriesOnBox(&plain);
    box->loadSeriesOnBox(nullptr);
    QCOMPARE(reload.count(), 0);
    // Still the initial value, so the rejected actions left no trace in the box.
    QCOMPARE(box->seriesNumber(), -2);
    // A plain action carrying an element is no series entry either.
    const tag_BUFFER_ELEMENT element{QStringLiteral("1"), 0, 0, QStringLiteral("IMAGE"), 0, 0};
    QAction carrier;
    carrier.setData(QVariant::fromValue(element));
    box->loadSeriesOnBox(&carrier);
    QCOMPARE(reload.count(), 0);
    ZePreviewsBarListMenuAction entry;
    entry.setElement(element);
    box->loadSeriesOnBox(&entry);
    QCOMPARE(reload.count(), 1);
    QCOMPARE(box->seriesNumber(), 0);
}

// Matches delivered nodes to those of the box by identity, using each delivered node once. Matched
// nodes replace the old ones in the list; the test frees none of the nodes itself, since ownership
// passes with the call.
void TstGridBox::informationAnswerOwnership()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(makeBox(&host, 0));
    // Two nodes of one identity, and one of another.
    auto* series =
        new QList<ZeDicomDirNode*>{plainNode(QStringLiteral("A"), 0), plainNode(QStringLiteral("A"), 1),
                                   plainNode(QStringLiteral("B"), 2)};
    box->setSeriesList({series}, true);
    // Remembered before the delivery, because the list is changed by it and this node must be
    // found again by address.
    ZeDicomDirNode* oldSecond = series->at(1);
    // One delivered A, one delivered B, and nodes that match nothing.
    ZeDicomDirNode* deliveredA = plainNode(QStringLiteral("A"), 0);
    ZeDicomDirNode* deliveredB = plainNode(QStringLiteral("B"), 2);
    QList<QList<ZeDicomDirNode*>*> delivered{
        new QList<ZeDicomDirNode*>{deliveredA, plainNode(QStringLiteral("X"), 5)},
        new QList<ZeDicomDirNode*>{plainNode(QStringLiteral("Y"), 6), deliveredB}};
    box->listOfDicomLoad(delivered);
    const QList<ZeDicomDirNode*> nodes = *box->seriesList().first();
    // Replacement goes one for one: the unmatched X and Y are not added, so the series keeps its
    // length.
    QCOMPARE(nodes.size(), 3);
    QVERIFY(nodes.contains(deliveredA));
    QVERIFY(nodes.contains(deliveredB));
    QVERIFY(nodes.contains(oldSecond)); // the second A found nothing left to take
    QVERIFY(deliveredA->isInformationLoaded());
    QVERIFY(!oldSecond->isInformationLoaded());
    // One node without information is enough for the whole box to keep asking.
    QVERIFY(box->needInformation());
}

// A resize leads to a new request only when reloading on resize is enabled; the first-load flag
// then decides which of the two signals is sent.
void TstGridBox::resizeAsksAgainOnlyAfterDelivery()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, plainSeries(QStringLiteral("9.11."), 6), 2, 2));
    QSignalSpy layout(box.data(), &ZeGridBoxItem::layoutChanged);
    QSignalSpy first(box.data(), &ZeGridBoxItem::firstLayoutChanged);
    box->resizeScene();
    QCOMPARE(layout.count() + first.count(), 0);
    box->setReloadOnResize(true);
    box->resizeScene();
    QCOMPARE(layout.count(), 1);
    box->setLoadingFirstTimeFlag(true);
    box->resizeScene();
    // The reload setting was not renewed after the previous resize, so it stays in force. During a
    // first load the request goes out as firstLayoutChanged, and the layoutChanged count stays at
    // 1.
    QCOMPARE(first.count(), 1);
    QCOMPARE(layout.count(), 1);
    QCOMPARE(box->allGridItems().size(), 6);
}

// Four answers produce two messages: a partial list is silent because more will follow, while an
// incomplete one means the memory ran out.
void TstGridBox::printAndExportAnswers()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(makeBox(&host, 0));
    host.boxes << box.data();
    box->setLoadingSeriesForPrint(true);
    box->managePrint({}, false, ZeThread::ListPartial);
    box->managePrint({}, false, ZeThread::ListIncomplete);
    box->manageExport({}, false, ZeThread::ListPartial);
    box->manageExport({}, false, ZeThread::ListIncomplete);
    QCOMPARE(host.messages,
             (QStringList{QStringLiteral("WARNING: The memory is not available to print the series"),
                          QStringLiteral("WARNING: The memory is not available to export the series")}));
    // With only empty lists delivered, no print or export may have been passed on to the host.
    QVERIFY(host.calls.isEmpty());
    // The refused list ends the export: a video being written is finished;
    // a partial list is not an end.
    QCOMPARE(host.videoExportsFinished, 1);
    box->setExportDir(QStringLiteral("/tmp/export"));
    // Reports the folder to the host and then clears it, so that a later export does not inherit
    // the old target.
    box->exportDone();
    QCOMPARE(host.exportsDone, QStringList{QStringLiteral("/tmp/export")});
    QVERIFY(box->exportDir().isEmpty());
}

// Creates the QApplication that the widgets need and runs the test object. The moc include after
// it is required because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TstGridBox)
#include "tst_gridbox.moc"
