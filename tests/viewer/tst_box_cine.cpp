// Cine playback of a box: the time line, the cine bar's buttons, slider and
// frames-per-second dialog, the bar states of the show modes and the switch
// between 2D and cine; the video bar's clock.
#include "ZeCineButtons.h"
#include "ZeFakeHost.h"
#include "ZePlayCineBar.h"
#include "ZeScrollBar.h"
#include "ZeSelectionCell.h"
#include "ZeTimeLabel.h"
#include "ZeTimer.h"
#include "ZeViewerTestNodes.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <memory>
#include <set>

namespace {

// The frames of one multi-frame object, as the series analysis expands it.
QList<ZeDicomDirNode*>* cineSeries(int frames, double frameTime, const QString& uid = QStringLiteral("9.7.1"))
{
    // The tests hand this list on to a box and do not free it themselves, so build a new one for
    // each box instead of sharing it.
    auto* series = new QList<ZeDicomDirNode*>;
    for (int k = 0; k < frames; ++k) {
        ZeDicomDirNode* node = plainNode(uid, k, QStringLiteral("XA"));
        // All nodes carry the same UID, so the frame number k is what tells two of them apart.
        // Checks on the position therefore compare iFrameNumber; the UID alone would match on any
        // frame.
        node->setMultiFrame(true);
        node->setImageNumber(quint16(k));
        node->setFrameTime(frameTime);
        series->append(node);
    }
    return series;
}

// A shown box in cine mode over `series`.
ZeGridBoxItem* cineBox(FakeHost* host, QList<ZeDicomDirNode*>* series)
{
    // Box number 0 with a grid of one row and one column, the layout a cine loop plays in.
    ZeGridBoxItem* box = shownBox(host, 0, series, 1, 1);
    const ZeDicomDirNode* first = series->first();
    // Passing the identity of the first multi-frame node is what brings the box into cine mode;
    // timeLine() checks that mode right after calling this helper.
    box->updateLayout(first->referencedSopInstanceUid(), first->frameNumber(), first->directoryRecordType(),
                      false, false);
    box->resetView(1);
    // No image is delivered to this box, so play and stop are released by hand. A disabled button
    // ignores click(), and playPauseStop() would then never start the loop.
    box->enablePlayCinebar(true);
    return box;
}

// QIcon has no comparison of its own, so both icons are drawn at 16 x 16 and compared pixel by
// pixel. The expected icon comes from the button's own style, which keeps the check independent of
// the platform theme. A null button gives false.
bool showsIcon(QAbstractButton* button, QStyle::StandardPixmap icon)
{
    return button &&
           button->icon().pixmap(16, 16).toImage() == button->style()->standardIcon(icon).pixmap(16, 16).toImage();
}

// Lives at namespace level because a Qt message handler is a plain function and cannot capture a
// local list. timeLine() clears it before each start, so texts from an earlier row do not count.
QStringList timeLineWarnings;

// While this is installed, other messages are dropped without being printed, so keep the stretch
// of code it covers as short as possible.
void recordTimeLineWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg && text.contains(QStringLiteral("QTimeLine")))
        timeLineWarnings << text;
}

} // namespace

// In the tests that build a box, the FakeHost is declared before it. Locals are destroyed in
// reverse order, so the box goes first and the host it points to is still there. Keep that order
// in new tests.
class TstBoxCine : public QObject
{
    Q_OBJECT

private slots:
    void timeLine_data();
    void timeLine();
    void noFiniteFrameTime();
    void playPauseStop();
    void backward_data();
    void backward();
    void barButtons();
    void slider();
    void frameRateDialog();
    void frameRateOfTheFile_data();
    void frameRateOfTheFile();
    void everyPositionShown();
    void barStates_data();
    void barStates();
    void modeSwitches();
    void videoNode();
    void timeLabel();
    void timeLabelPositions_data();
    void timeLabelPositions();
    void timeLabelTicks();
    void rowStepsMoveTheSlider();
    void boxNumberReachesTimer();
};

// The duration is the frame count times the frame time, cut to whole milliseconds. The interval is
// half the frame time, held between 1 and 40 ms: 40 ms gives 20, 10 ms gives 5.
void TstBoxCine::timeLine_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<double>("frameTime"); // < 0: startCineTimer() without argument
    QTest::addColumn<int>("duration");
    QTest::addColumn<int>("interval");
    // Each frame stands for its frame time: n frame times a loop.
    QTest::newRow("11 frames at 40 ms") << 11 << 40.0 << 440 << 20;
    // The negative value is only a marker for the call without an argument. That call plays at 10
    // ms a frame, so 11 frames last 110 ms and the interval is 5.
    QTest::newRow("without argument: 10 ms") << 11 << -1.0 << 110 << 5;
    QTest::newRow("100 frames at 10 ms") << 100 << 10.0 << 1000 << 5;
    // Half of 500 ms would be 250, which the upper limit brings down to 40. The duration is not
    // limited: 3 x 500 = 1500.
    QTest::newRow("slow loop: interval held at 40") << 3 << 500.0 << 1500 << 40;
    // 5 x 1.5 is 7.5 and is cut to 7. Half the frame time is 0.75, below the lower limit, so the
    // interval becomes 1.
    QTest::newRow("fast loop: interval held at 1") << 5 << 1.5 << 7 << 1;
    QTest::newRow("one image") << 1 << 40.0 << 40 << 20;
    // Below a millisecond: the time line keeps its duration, without a warning.
    QTest::newRow("one image under 1 ms") << 1 << 0.5 << 1000 << 1;
}

// Starts the loop with one frame count and frame time per row, then reads the settings back from
// the time line. It does not wait for playback, so the result does not depend on the machine's
// speed.
void TstBoxCine::timeLine()
{
    QFETCH(int, frames);
    QFETCH(double, frameTime);
    QFETCH(int, duration);
    QFETCH(int, interval);
    FakeHost host;
    // The nodes hold 40 ms in every row. A duration of 1000 for 100 frames at 10 ms thus shows
    // that the argument of startCineTimer() decides, as the nodes' own time would give 4000.
    std::unique_ptr<ZeGridBoxItem> box(cineBox(&host, cineSeries(frames, 40)));
    QCOMPARE(box->currentMode(), ZeGridBoxItem::Cine);
    timeLineWarnings.clear();
    // Only the start itself runs under the recording handler. The previous one is put back before
    // the checks, so that a failing check is reported in the normal way.
    QtMessageHandler previous = qInstallMessageHandler(recordTimeLineWarnings);
    frameTime < 0 ? box->startCineTimer() : box->startCineTimer(frameTime);
    qInstallMessageHandler(previous);
    // QTimeLine warns when it is given a duration of 0 or less. The row with 0.5 ms would come to
    // 0 after the cut, so this check catches a start that passes it on.
    QVERIFY2(timeLineWarnings.isEmpty(), qPrintable(timeLineWarnings.join('\n')));
    ZeTimer* timer = box->cineTimer();
    QVERIFY(timer);
    QVERIFY(box->cineRunning());
    QCOMPARE(timer->state(), QTimeLine::Running);
    QCOMPARE(timer->duration(), duration);
    QCOMPARE(timer->startFrame(), 0);
    // The range ends one past the last frame number: 11 frames are numbered 0 to 10 while the time
    // line ends at 11. Code that turns a time line frame into a position has to expect that extra
    // value.
    QCOMPARE(timer->endFrame(), frames);
    // For QTimeLine a loop count of 0 means to repeat until stopped.
    QCOMPARE(timer->loopCount(), 0);
    QCOMPARE(timer->updateInterval(), interval);
    // As a child of the box the timer is deleted together with it, so nobody else may delete it.
    QCOMPARE(timer->parent(), box.get());
    // No frame is drawn while the loop runs.
    QVERIFY(!box->selectionCell());
}

// A rate of 0 (the dialog allows it), or a frame time that is no number,
// does not start the loop.
void TstBoxCine::noFiniteFrameTime()
{
    FakeHost host;
    std::unique_ptr<ZeGridBoxItem> box(cineBox(&host, cineSeries(11, 40)));
    // The play button takes its frame time from this rate, and 1000 / 0 gives no finite time.
    box->frameTimeButton()->setFrameRate(0.0);
    box->cineBarPressed(2);
    QVERIFY(!box->cineRunning());
    // The time line object exists although no loop was started, so cineTimer() can be used here
    // without a null check.
    QCOMPARE(box->cineTimer()->state(), QTimeLine::NotRunning);
    // A refused start has to leave the bar as it was: the play icon stays and the rate can still
    // be changed, which is the user's way out of a rate of 0.
    QVERIFY(showsIcon(box->cineButton(2), QStyle::SP_MediaPlay));
    QVERIFY(box->frameTimeButton()->isEnabled());
    // Zero, negative, infinite and not a number are tried one by one because they need different
    // tests: infinity is greater than 0, and a comparison with NaN is false whichever way it is
    // written.
    for (double frameTime : {0.0, -5.0, qInf(), qQNaN()}) {
        box->startCineTimer(frameTime);
        QVERIFY(!box->cineRunning());
    }
}

// One button both plays and pauses, so three clicks lead through running, paused and running again
// before the stop button ends the loop.
void TstBoxCine::playPauseStop()
{
    FakeHost host;
    QList<ZeDicomDirNode*>* series = cineSeries(11, 40);
    std::unique_ptr<ZeGridBoxItem> box(cineBox(&host, series));
    QPointer<ZePlayCineToolButton> play = box->cineButton(2);
    const struct {
        QTimeLine::State state;
        QStyle::StandardPixmap icon;
        bool rateEnabled;
    } steps[] = {{QTimeLine::Running, QStyle::SP_MediaPause, false},
                 {QTimeLine::Paused, QStyle::SP_MediaPlay, false},
                 {QTimeLine::Running, QStyle::SP_MediaPause, true}};
    for (const auto& step : steps) {
        play->click();
        QCOMPARE(box->cineTimer()->state(), step.state);
        QVERIFY(showsIcon(play, step.icon));
        QCOMPARE(box->frameTimeButton()->isEnabled(), step.rateEnabled);
        // cineRunning() stays true during the pause. It tells that a loop has been started, not
        // that frames are moving; use the timer's state for that.
        QVERIFY(box->cineRunning());
    }
    // The rate button is enabled at this point, so it is switched off by hand. Otherwise the check
    // after the stop would pass even if the stop did nothing to it.
    box->frameTimeButton()->setEnabled(false);
    // The loop has to be well away from frame 0 first, or the return to the first frame could not
    // be told from never having moved.
    QTRY_VERIFY(box->currentElement().iFrameNumber > 2);
    box->cineButton(3)->click();
    QVERIFY(!box->cineRunning());
    QCOMPARE(box->cineTimer()->state(), QTimeLine::NotRunning);
    QVERIFY(showsIcon(play, QStyle::SP_MediaPlay));
    // Stopping also rewinds: the current element and the slider both go back to the first frame,
    // unlike a pause.
    QCOMPARE(box->currentElement().iFrameNumber, 0);
    QCOMPARE(box->currentElement().sSOP, series->first()->referencedSopInstanceUid());
    QCOMPARE(box->playCineSlider()->value(), 0);
    QVERIFY(box->frameTimeButton()->isEnabled());
    // Stop again: nothing runs, nothing changes.
    box->stopCine();
    QVERIFY(!box->cineRunning());
}

void TstBoxCine::backward_data()
{
    QTest::addColumn<bool>("running");
    QTest::newRow("while running: at once") << true;
    QTest::newRow("while stopped: at the next start") << false;
}

// Ticking the box must work in either order. A running loop turns round at once; a stopped one
// remembers the choice and uses it when it starts.
void TstBoxCine::backward()
{
    QFETCH(bool, running);
    FakeHost host;
    std::unique_ptr<ZeGridBoxItem> box(cineBox(&host, cineSeries(11, 40)));
    if (running)
        box->cineBarPressed(2);
    box->backwardCheckBox()->setChecked(true);
    QVERIFY(box->cineBackward());
    // Ticking the box neither starts a stopped loop nor stops a running one.
    QCOMPARE(box->cineTimer()->state() == QTimeLine::Running, running);
    if (running) {
        QCOMPARE(box->cineTimer()->direction(), QTimeLine::Backward);
        // Button 2 would pause a running loop, so it is stopped first. The press below is then a
        // real new start in both rows.
        box->cineBarPressed(3);
    }
    // The direction has to survive the stop, since the box is still ticked when the loop starts
    // again.
    box->cineBarPressed(2);
    QCOMPARE(box->cineTimer()->direction(), QTimeLine::Backward);
    // Back to forward while it runs.
    box->backwardCheckBox()->setChecked(false);
    QCOMPARE(box->cineTimer()->direction(), QTimeLine::Forward);
}

// The button ids follow the bar: 0 first frame, 1 previous, 2 play or pause, 3 stop, 4 next, 5
// last. Other ids are ignored.
void TstBoxCine::barButtons()
{
    FakeHost host;
    // A box without series: no button does anything.
    std::unique_ptr<ZeGridBoxItem> empty(makeBox(&host, 1));
    // Runs through the six real ids and one past them. Each handler has to cope with a box that
    // has no list of nodes before it looks for a first or last frame.
    for (int id = 0; id <= 6; ++id)
        empty->cineBarPressed(id);
    QVERIFY(!empty->cineRunning());
    QCOMPARE(empty->cineTimer()->state(), QTimeLine::NotRunning);

    QList<ZeDicomDirNode*>* series = cineSeries(11, 40);
    std::unique_ptr<ZeGridBoxItem> box(cineBox(&host, series));
    const tag_BUFFER_ELEMENT before = box->currentElement();
    // One id just past the last button, one negative and one far out: none may move the box or
    // start the loop.
    for (int id : {6, -1, 100})
        box->cineBarPressed(id);
    QVERIFY(sameElement(box->currentElement(), before));
    QVERIFY(!box->cineRunning());

    QSignalSpy layouts(box.get(), &ZeGridBoxItem::layoutChanged);
    box->cineBarPressed(5);
    QCOMPARE(box->currentElement().iFrameNumber, 10);
    // The slider goes to its maximum and not to a multiple of its step: 99 divided by the 10 gaps
    // between 11 frames leaves a remainder, so the last frame is placed at the end by rule.
    QCOMPARE(box->playCineSlider()->value(), box->playCineSlider()->maximum());
    box->cineBarPressed(0);
    QCOMPARE(box->currentElement().iFrameNumber, 0);
    QCOMPARE(box->playCineSlider()->value(), 0);
    // Two jumps, two signals: each jump announces the new layout once, and neither of them reports
    // it twice.
    QCOMPARE(layouts.count(), 2);

    // While frames are missing, play and stop wait; the others step.
    box->setCineBarWaiting();
    for (int id = 0; id < 6; ++id)
        QCOMPARE(box->cineButton(id)->isEnabled(), id != 2 && id != 3);
    // Releases what setCineBarWaiting() had locked, so the two calls undo each other.
    box->enablePlayCinebar(true);
    for (int id = 0; id < 6; ++id)
        QVERIFY(box->cineButton(id)->isEnabled());
}

// First tests the bar alone, made without a box, and then the wheel over the slider of a real box.
void TstBoxCine::slider()
{
    ZePlayCineBar bar(nullptr, nullptr);
    QSignalSpy moved(&bar, &ZePlayCineBar::playMoved);
    // Ten positions leave nine gaps on a scale of 0 to 99, so one step is 99 / 9 = 11 and position
    // k sits at 11 k.
    bar.updateStep(10);
    QCOMPARE(bar.pageStep(), 11);
    QCOMPARE(bar.maximum(), 99);
    // A release snaps to the nearest position. 60 / 11 is 5.45, which gives step 5 at 55; 61 / 11
    // is 5.55, which gives step 6 at 66.
    const struct {
        int at;
        int snapped;
        int step;
    } releases[] = {{60, 55, 5}, {61, 66, 6}};
    for (const auto& release : releases) {
        bar.setValue(release.at);
        bar.moveSlider();
        QCOMPARE(bar.value(), release.snapped);
        QCOMPARE(moved.takeLast().at(0).toInt(), release.step);
    }
    // A release on the step already shown emits nothing.
    bar.moveSlider();
    // The spy is empty only if each release above emitted once and setValue() emitted nothing,
    // because takeLast() removed a single entry each time.
    QVERIFY(moved.isEmpty());
    bar.goToStep(9);
    QCOMPARE(bar.value(), 99);
    // Steps outside 0 to 9 are ignored and not limited to the nearest end: step -1 would otherwise
    // bring the slider to 0.
    bar.goToStep(10);
    QCOMPARE(bar.value(), 99);
    bar.goToStep(-1);
    QCOMPARE(bar.value(), 99);
    // A slider action reports the step it goes to.
    bar.setValue(33);
    // The value 33 is step 3, so adding a single step has to report 4. The page step further down
    // goes the other way and reports 2.
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(moved.takeLast().at(0).toInt(), 4);
    bar.setValue(33);
    bar.triggerAction(QAbstractSlider::SliderPageStepSub);
    QCOMPARE(moved.takeLast().at(0).toInt(), 2);
    bar.scrollEvent(-120);
    // The bar remembers where it stood. After a wheel step that memory has to match the value
    // shown, or the next release would be compared with an old position.
    QCOMPARE(bar.lastPosition(), bar.value());

    // A single image leaves no gap, and 99 / 0 must not be calculated. The range then shrinks to 0
    // and the step is held at 1.
    bar.updateStep(1);
    QCOMPARE(bar.maximum(), 0);
    QCOMPARE(bar.pageStep(), 1);

    // The wheel over the slider steps the box through its event filter.
    FakeHost host;
    std::unique_ptr<ZeGridBoxItem> box(cineBox(&host, cineSeries(11, 40)));
    QWidget* boxSlider = box->playCineSlider();
    const int before = box->currentElement().iFrameNumber;
    // An angle of 120 is one notch of a common mouse wheel; the negative sign, towards the user,
    // means the next frame.
    QWheelEvent wheel(QPointF(5, 5), boxSlider->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // The event goes to the slider, not to the box, so the frame can only move if the box watches
    // its slider. sendEvent() returns after handling, which is why no wait is needed.
    QCoreApplication::sendEvent(boxSlider, &wheel);
    QCOMPARE(box->currentElement().iFrameNumber, before + 1);
}

// The rate is kept on the button and read at the start of a loop, so a changed rate and the
// running time line may differ for a while.
void TstBoxCine::frameRateDialog()
{
    FakeHost host;
    std::unique_ptr<ZeGridBoxItem> box(cineBox(&host, cineSeries(11, 40)));
    // The first rate comes from the nodes: 1000 / 40 ms = 25 frames per second.
    QCOMPARE(box->frameTimeButton()->frameRate(), 25.0);
    box->changeFrameTime();
    QCOMPARE(host.numberQuestions, QStringList{"Set frames per second: Frames per second"});
    // The last number is the rate now on the button, so the dialog follows the current setting.
    QCOMPARE(host.numberBounds.first(), (QList<double>{0.0, 10000.0, 4.0, 25.0}));
    QCOMPARE(box->frameTimeButton()->frameRate(), 25.0); // cancelled
    box->cineBarPressed(2);
    host.typedNumbers = {12.5};
    box->changeFrameTime();
    QCOMPARE(box->frameTimeButton()->frameRate(), 12.5);
    QCOMPARE(box->frameTimeButton()->text(), QStringLiteral("12.5 fps"));
    // The running loop keeps its pace until the next start.
    QCOMPARE(box->cineTimer()->duration(), 440);
    // Stop and play again are both needed, as button 2 alone would only pause the loop and keep
    // its old duration.
    box->cineBarPressed(3);
    box->cineBarPressed(2);
    // 12.5 frames per second are 80 ms a frame, and 11 x 80 = 880.
    QCOMPARE(box->cineTimer()->duration(), 880);
}

// A frame time above 0 gives 1000 / time as the rate. Otherwise the rate falls back to 10 frames
// per second, that is 100 ms a frame; do not mix this up with the 10 ms of startCineTimer()
// without an argument.
void TstBoxCine::frameRateOfTheFile_data()
{
    QTest::addColumn<double>("frameTime");
    QTest::addColumn<double>("rate");
    QTest::newRow("40 ms") << 40.0 << 25.0;
    QTest::newRow("FrameTime 0 or not a number: 10 fps") << 0.0 << 10.0;
    QTest::newRow("negative: 10 fps") << -5.0 << 10.0;
}

void TstBoxCine::frameRateOfTheFile()
{
    QFETCH(double, frameTime);
    QFETCH(double, rate);
    FakeHost host;
    std::unique_ptr<ZeGridBoxItem> box(cineBox(&host, cineSeries(4, frameTime)));
    QCOMPARE(box->frameTimeButton()->frameRate(), rate);
    QCOMPARE(box->playCineSlider()->maximum(), 99);
    // Four images leave three gaps, 99 / 3 = 33. A useless frame time must not disturb the slider,
    // whose steps depend on the number of images alone.
    QCOMPARE(box->playCineSlider()->pageStep(), 33);
}

// 100 frames at 10 ms: with the update interval at half the frame time every
// position is shown over two loops; Qt's 40 ms updates pass most of them over.
void TstBoxCine::everyPositionShown()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("a 10 ms pace is not kept under the sanitizers");
#endif
    FakeHost host;
    std::unique_ptr<ZeGridBoxItem> box(cineBox(&host, cineSeries(100, 10)));
    for (bool rule : {true, false}) {
        ZeGridBoxItem::setCineIntervalRule(rule);
        // A set counts a position once however many loops pass over it, so its size is the number
        // of different frames shown.
        std::set<int> shown;
        // Reads the box's current element instead of the signal's frame number, because the test
        // is about what the box shows and not about what the time line counts.
        QMetaObject::Connection c = connect(box->cineTimer(), &QTimeLine::frameChanged, box.get(), [&]() {
            shown.insert(box->currentElement().iFrameNumber);
        });
        box->startCineTimer(10.0);
        // Two loops of 990 ms on a quiet machine; a loaded one delays the
        // timer's updates, so a few more loops are allowed.
        if (rule)
            QTRY_COMPARE_WITH_TIMEOUT(int(shown.size()), 100, 6 * 990);
        else
            QTest::qWait(2 * 990 + 100);
        box->stopCine();
        // The slot writes into a set that lives for one pass of the loop, so it has to be
        // disconnected before that set goes away.
        disconnect(c);
        // The wait of 2080 ms at one update per 40 ms allows about 52 updates, so fewer than 60 of
        // the 100 positions can have been shown.
        if (!rule)
            QVERIFY2(shown.size() < 60, qPrintable(QString::number(shown.size())));
    }
    // The rule is a static setting shared by the boxes of the whole program, so it is put back for
    // the tests that follow.
    ZeGridBoxItem::setCineIntervalRule(true);
}

void TstBoxCine::barStates_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<bool>("openGL");
    // subtraction shown, box scroll bar shown, "Scrollbar" checked, enabled,
    // grid choosers enabled, information bar shown, cine bar shown, video bar
    // shown, localizer frames shown, display-mode button shown
    QTest::addColumn<QList<bool>>("expected");
    using L = QList<bool>;
    // Read against the list above, the first row says: no subtraction, the scroll bar shown and
    // ticked, the grid choosers usable and the information bar shown. The full screen row below
    // differs by losing the scroll bar and the information bar.
    QTest::newRow("2D") << 0 << false << false << L{false, true, true, true, true, true, false, false, true, true};
    QTest::newRow("2D full screen") << 0 << true << false
                                    << L{false, false, false, true, true, false, false, false, true, true};
    QTest::newRow("2D OpenGL") << 0 << false << true
                               << L{false, false, false, false, true, true, false, false, true, true};
    // Cine is the one mode that shows the subtraction entry. It also locks the grid choosers,
    // since a cine box plays in a single cell.
    QTest::newRow("cine") << 1 << false << false << L{true, false, false, true, false, true, true, false, true, true};
    QTest::newRow("cine full screen") << 1 << true << false
                                      << L{true, false, false, true, false, true, false, false, true, true};
    QTest::newRow("cine OpenGL") << 1 << false << true
                                 << L{true, false, false, false, false, true, true, false, true, true};
    // Video hides the localizer frames, the information bar and the display-mode button, and
    // leaves the grid choosers usable.
    QTest::newRow("video") << 2 << false << false
                           << L{false, false, false, true, true, false, false, true, false, false};
    QTest::newRow("video OpenGL") << 2 << false << true
                                  << L{false, false, false, false, true, false, false, true, false, false};
}

void TstBoxCine::barStates()
{
    QFETCH(int, mode);
    QFETCH(bool, fullScreen);
    QFETCH(bool, openGL);
    QFETCH(QList<bool>, expected);
    FakeHost host;
    host.user = 1;
    host.mode = openGL ? 3 : 0;
    host.openGL = openGL;
    // The actions and widgets lent to the host are declared before the box, so they outlive it and
    // it never holds a dangling pointer to them.
    QAction subtraction(QStringLiteral("Subtraction"));
    QAction scrollBar(QStringLiteral("Scrollbar"));
    scrollBar.setCheckable(true);
    // The window's "Scrollbar" starts as the window set it.
    scrollBar.setChecked(!openGL);
    scrollBar.setEnabled(!openGL);
    QWidget chooser;
    QWidget localizerFrame;
    host.subtraction = &subtraction;
    host.scrollBarToggle = &scrollBar;
    host.gridChoosers = {&chooser};
    host.localizerFrameWidgets = {&localizerFrame};
    std::unique_ptr<ZeGridBoxItem> box(cineBox(&host, cineSeries(4, 40)));
    // Full screen is switched on only after the box is built, so that the call under test is the
    // one that has to react to it.
    host.fullScreen = fullScreen;
    // The box comes out of cineBox() in cine mode in each row. The calls for 2D and video
    // therefore have to hide the cine bar themselves and cannot rely on a fresh box.
    if (mode == 0)
        box->showDisplayBars();
    else if (mode == 1)
        box->showCineBars();
    else
        box->showVideoBars();
    QCOMPARE(subtraction.isVisible(), expected[0]);
    QCOMPARE(subtraction.isEnabled(), expected[0]);
    // isHidden() reports the bar's own flag. isVisible() would also be false when a parent is not
    // shown, which says nothing about the choice made for the bar.
    QCOMPARE(!box->scrollBar()->isHidden(), expected[1]);
    QCOMPARE(scrollBar.isChecked(), expected[2]);
    QCOMPARE(scrollBar.isEnabled(), expected[3]);
    QCOMPARE(chooser.isEnabled(), expected[4]);
    QCOMPARE(!box->informationBar()->isHidden(), expected[5]);
    QCOMPARE(!box->cineBar()->isHidden(), expected[6]);
    QCOMPARE(!box->playVideoBar()->isHidden(), expected[7]);
    QCOMPARE(box->playVideoBar()->isEnabled(), mode == 2);
    QCOMPARE(!localizerFrame.isHidden(), expected[8]);
    QCOMPARE(!box->displayModeButton()->isHidden(), expected[9]);
    if (mode == 1) {
        // showCineBars() shows the bar locked, although cineBox() had called
        // enablePlayCinebar(true) before. Showing the bar and releasing it are separate steps.
        QVERIFY(!box->cineBar()->isEnabled());
        // The trailing spaces belong to the text: both labels are padded to six characters.
        QCOMPARE(box->displayModeButton()->text(), QStringLiteral("CINE  "));
        QVERIFY(box->displayModeAction(ZeGridBoxItem::Cine)->isChecked());
    } else if (mode == 0) {
        QCOMPARE(box->displayModeButton()->text(), QStringLiteral("2D    "));
        QVERIFY(box->displayModeAction(ZeGridBoxItem::Still)->isChecked());
    }
    // The video buttons do nothing.
    if (mode == 2) {
        QSignalSpy layouts(box.get(), &ZeGridBoxItem::layoutChanged);
        for (int id = 1; id <= 3; ++id)
            box->videoButton(id)->click();
        QVERIFY(layouts.isEmpty());
        // showVideoBars() changes the bars only. The mode is still cine, because no video node has
        // been laid out.
        QCOMPARE(box->currentMode(), ZeGridBoxItem::Cine);
    }
}

void TstBoxCine::modeSwitches()
{
    FakeHost host;
    host.user = 1;
    QList<ZeDicomDirNode*>* series = cineSeries(6, 40);
    std::unique_ptr<ZeGridBoxItem> box(cineBox(&host, series));
    const ZeGridLayout grid{2, 3, 120.0, 100.0};
    // These are the layouts that a switch to 2D brings back, so they must be set before the first
    // switch.
    box->setSavedLayouts({grid});
    const QVector<ZeGridLayout> cineLayouts = box->currentLayouts();

    // Cine to cine changes nothing.
    box->cineBarPressed(2);
    box->switchToShowMode(box->displayModeAction(ZeGridBoxItem::Cine));
    QVERIFY(box->cineRunning());
    QCOMPARE(box->currentLayouts().first().rows, cineLayouts.first().rows);

    // 2D: the saved layouts come back, the running loop stops.
    box->switchToShowMode(box->displayModeAction(ZeGridBoxItem::Still));
    QVERIFY(!box->cineRunning());
    QCOMPARE(box->currentMode(), ZeGridBoxItem::Still);
    QCOMPARE(box->currentLayouts().first().rows, 2);
    QCOMPARE(box->currentLayouts().first().cols, 3);
    QCOMPARE(box->displayModeButton()->text(), QStringLiteral("2D    "));
    QVERIFY(box->cineBar()->isHidden());

    // 2D to 2D changes nothing.
    box->setGridLayouts({{1, 2, 50.0, 50.0}});
    // The grid now differs from the saved one, 2 columns against 3. If the call restored the saved
    // layout, the next check would see 3.
    box->switchToDisplayMode();
    QCOMPARE(box->currentLayouts().first().cols, 2);
    // Puts the 2 x 3 grid back, as the check on previousLayouts() after the return to cine expects
    // its 3 columns.
    box->setGridLayouts({grid});

    // Back to cine: one cell filling the view, the 2D layout kept as previous.
    box->switchToShowMode(box->displayModeAction(ZeGridBoxItem::Cine));
    QCOMPARE(box->currentMode(), ZeGridBoxItem::Cine);
    const ZeGridLayout one = box->currentLayouts().first();
    QCOMPARE(one.rows, 1);
    QCOMPARE(one.cols, 1);
    // The cell size is taken from the view, whose size varies with the platform, so only its sign
    // can be checked.
    QVERIFY(one.cellWidth > 0 && one.cellHeight > 0);
    QCOMPARE(box->previousLayouts().first().cols, 3);
    QCOMPARE(box->currentElement().iFrameNumber, 0);
    QVERIFY(!box->cineBar()->isHidden());

    // Entries of other menus are ignored.
    QAction other(QStringLiteral("other"));
    box->switchToShowMode(&other);
    box->switchToShowMode(nullptr);
    QCOMPARE(box->currentMode(), ZeGridBoxItem::Cine);
}

// An MPEG-2 node (here without any stream) shows the video bar; its buttons
// do nothing.
void TstBoxCine::videoNode()
{
    FakeHost host;
    host.user = 1;
    QList<ZeDicomDirNode*>* series = plainSeries(QStringLiteral("V"), 1, QStringLiteral("XA"));
    // The flag on the node alone decides for video. updateLayout() is called as for any other
    // node, and the box picks the mode from it.
    series->first()->setMpegVideo(true);
    std::unique_ptr<ZeGridBoxItem> box(shownBox(&host, 0, series, 1, 1));
    const ZeDicomDirNode* node = series->first();
    box->updateLayout(node->referencedSopInstanceUid(), 0, node->directoryRecordType(), false, false);
    QCOMPARE(box->currentMode(), ZeGridBoxItem::Video);
    QVERIFY(box->playVideoBar()->isVisible());
    // A box that never showed a cine loop has no cine bar.
    QVERIFY(!box->cineBar());
    QVERIFY(box->displayModeButton()->isHidden());
    const tag_BUFFER_ELEMENT before = box->currentElement();
    for (int id = 1; id <= 3; ++id) {
        QVERIFY(box->videoButton(id)->isEnabled());
        box->videoButton(id)->click();
    }
    QVERIFY(sameElement(box->currentElement(), before));
    QCOMPARE(box->currentMode(), ZeGridBoxItem::Video);
    // No stream was ever opened, so stopping has to manage without one; afterwards button 1 offers
    // to play again.
    box->stopVideo();
    QVERIFY(showsIcon(box->videoButton(1), QStyle::SP_MediaPlay));
    QVERIFY(box->videoButton(3)->autoRepeat());
}

// The clock has two inputs: updateText() adds one second and shows whole seconds, while
// updateTimer() shows a given position with milliseconds.
void TstBoxCine::timeLabel()
{
    FakeHost host;
    std::unique_ptr<ZeGridBoxItem> box(makeBox(&host, 0));
    QPointer<ZeTimeLabel> label = box->timeLabel();
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("00:00:00.000"));
    label->updateText();
    QCOMPARE(label->text(), QStringLiteral("00:00:01"));
    // With the tick above this makes 65 ticks, shown as one minute and five seconds.
    for (int k = 0; k < 64; ++k)
        label->updateText();
    QCOMPARE(label->text(), QStringLiteral("00:01:05"));
    // 3723004 ms are 3600000 + 120000 + 3000 + 4: one hour, two minutes, three seconds and four
    // milliseconds.
    label->updateTimer(3723004);
    QCOMPARE(label->text(), QStringLiteral("01:02:03.004"));
    label->stop();
    QCOMPARE(label->text(), QStringLiteral("00:00:00.000"));
    QCOMPARE(label->elapsedSeconds(), 0);
}

// A position shows as hours, minutes, seconds and milliseconds within one day.
void TstBoxCine::timeLabelPositions_data()
{
    // A day has 86400000 ms and the position is taken within it: 86401500 leaves 1500, shown as
    // 1.5 seconds.
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("shown");
    QTest::newRow("start") << 0 << "00:00:00.000";
    QTest::newRow("under a second") << 999 << "00:00:00.999";
    QTest::newRow("last of a day") << 86399999 << "23:59:59.999";
    QTest::newRow("one day wraps") << 86400000 << "00:00:00.000";
    QTest::newRow("past a day") << 86401500 << "00:00:01.500";
    // The remainder of a negative number is negative in C++, so -1 has to be brought back into the
    // day, where it is the last millisecond.
    QTest::newRow("before the start") << -1 << "23:59:59.999";
}

void TstBoxCine::timeLabelPositions()
{
    QFETCH(int, ms);
    QFETCH(QString, shown);
    FakeHost host;
    std::unique_ptr<ZeGridBoxItem> box(makeBox(&host, 0));
    QPointer<ZeTimeLabel> label = box->timeLabel();
    QVERIFY(label);
    label->updateTimer(ms);
    QCOMPARE(label->text(), shown);
    // A position does not count as elapsed time.
    QCOMPARE(label->elapsedSeconds(), 0);
}

// While a video plays the clock ticks once a second; a pause keeps the time
// shown and counting goes on from there; a whole day of ticks wraps.
void TstBoxCine::timeLabelTicks()
{
    FakeHost host;
    std::unique_ptr<ZeGridBoxItem> box(makeBox(&host, 0));
    QPointer<ZeTimeLabel> label = box->timeLabel();
    QVERIFY(label);
    label->start();
    QCOMPARE(label->text(), QStringLiteral("00:00:00.000"));
    // The first tick is due after about 1000 ms; the longer limit leaves room for a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("00:00:01"), 2500);
    label->pause();
    // The count is read after the pause and not assumed to be 1, since another tick may have come
    // in before it.
    const qint64 paused = label->elapsedSeconds();
    // Longer than one tick, so a timer that kept running would have changed the count by now.
    QTest::qWait(1300);
    QCOMPARE(label->elapsedSeconds(), paused);
    label->start();
    QTRY_COMPARE_WITH_TIMEOUT(label->elapsedSeconds(), paused + 1, 2500);
    label->stop();
    QCOMPARE(label->text(), QStringLiteral("00:00:00.000"));
    QTest::qWait(1300);
    QCOMPARE(label->elapsedSeconds(), 0);

    // A day of 86400 ticks is fed in directly instead of waited for. The text has to start again
    // at zero, and the next tick shows 1.
    for (int k = 0; k < 24 * 60 * 60; ++k)
        label->updateText();
    QCOMPARE(label->text(), QStringLiteral("00:00:00"));
    label->updateText();
    QCOMPARE(label->text(), QStringLiteral("00:00:01"));
}

// The cine bar's previous and next buttons and the wheel step one frame, and
// the position slider steps with them; at either end nothing moves.
void TstBoxCine::rowStepsMoveTheSlider()
{
    FakeHost host;
    std::unique_ptr<ZeGridBoxItem> box(cineBox(&host, cineSeries(11, 40)));
    QPointer<ZePlayCineBar> slider = box->playCineSlider();
    QVERIFY(slider && slider->isVisible());
    const int step = slider->pageStep();
    QVERIFY(step > 0);
    // Reads the frame and the slider together, so a check fails when one of them moves without the
    // other.
    const auto at = [&]() { return qMakePair(box->currentElement().iFrameNumber, slider->value()); };
    QCOMPARE(at(), qMakePair(0, 0));

    for (int k = 1; k <= 3; ++k) {
        box->cineBarPressed(4);
        QCOMPARE(at(), qMakePair(k, k * step));
    }
    box->cineBarPressed(1);
    QCOMPARE(at(), qMakePair(2, 2 * step));
    // The wheel takes the same path as the buttons: -120 steps forward like button 4, and 120
    // steps back like button 1.
    box->filterScrollEvent(-120);
    QCOMPARE(at(), qMakePair(3, 3 * step));
    box->filterScrollEvent(120);
    QCOMPARE(at(), qMakePair(2, 2 * step));

    box->cineBarPressed(5);
    QCOMPARE(at(), qMakePair(10, slider->maximum()));
    // A next step on the last frame must neither wrap round to the first nor push the slider.
    box->cineBarPressed(4);
    QCOMPARE(at(), qMakePair(10, slider->maximum()));
    box->cineBarPressed(0);
    box->cineBarPressed(1);
    QCOMPARE(at(), qMakePair(0, 0));
    // A cine box never leaves its series by a row step.
    QVERIFY(host.previewMoves.isEmpty());
}

void TstBoxCine::boxNumberReachesTimer()
{
    FakeHost host;
    std::unique_ptr<ZeGridBoxItem> box(makeBox(&host, 0));
    // The box was made with number 0, so finding 3 in the timer shows that setBoxNumber() passes
    // the new number on.
    box->setBoxNumber(3);
    QCOMPARE(box->cineTimer()->boxNumber(), 3);
    // The video bar waits hidden from the start; the cine bar is made when
    // the box first shows a cine loop.
    QVERIFY(!box->cineBar());
    QVERIFY(box->playVideoBar()->isHidden());
}

// QTEST_MAIN supplies main() with an application object, which the widgets need. The .moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TstBoxCine)
#include "tst_box_cine.moc"
