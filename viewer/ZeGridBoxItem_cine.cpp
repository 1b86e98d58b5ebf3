// Cine and video playback of a box: the cine time line, the cine and video
// bars with their buttons, the switch between 2D and cine, and the states of
// the bars and of the window's entries in each show mode.
#include "ZeGridBoxItem.h"

#include "ZeBoxHost.h"
#include "ZeCineButtons.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeGridItem.h"
#include "ZePlayCineBar.h"
#include "ZeScene.h"
#include "ZeScrollBar.h"
#include "ZeSelectionCell.h"
#include "ZeTimeLabel.h"
#include "ZeTimer.h"
#include "ZeUtilities.h"
#include "ZeView.h"

#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QStyle>

#include <climits>
#include <cmath>

namespace {

// One flag for the boxes of the whole program, not one per box. startCineTimer reads it to choose
// between an update interval fitted to the frame time and a fixed 40 ms.
bool s_cineIntervalRule = true;

// These numbers are at once button ids in the cine group, slots in m_cineButtons and places in the
// icon table of createPlayCineBar. Reordering that table means changing them too.
constexpr int PlayId = 2;
constexpr int StopId = 3;

// A null widget is passed over, so callers can hand in a bar that has not been built yet.
void setVisibleAndEnabled(QWidget* widget, bool visible, bool enabled)
{
    if (!widget)
        return;
    widget->setVisible(visible);
    widget->setEnabled(enabled);
}

} // namespace

// Takes effect at the next startCineTimer; a loop already running keeps the interval it started
// with.
void ZeGridBoxItem::setCineIntervalRule(bool on)
{
    s_cineIntervalRule = on;
}

// Gives null both for an id outside 0 to 5 and for a button that has been deleted, so callers must
// test the result before use.
QPointer<ZePlayCineToolButton> ZeGridBoxItem::cineButton(int id) const
{
    if (id < 0 || id > 5)
        return nullptr;
    return m_cineButtons[id];
}

// Video ids start at 1 because the group in createPlayVideoBar numbers them so, while the array
// starts at 0: id 3 is slot 2.
QPointer<ZePlayCineToolButton> ZeGridBoxItem::videoButton(int id) const
{
    if (id < 1 || id > 3)
        return nullptr;
    return m_videoButtons[id - 1];
}

void ZeGridBoxItem::setCineButtonIcon(int id, int standardIcon)
{
    if (ZePlayCineToolButton* button = cineButton(id))
        button->setIcon(style()->standardIcon(QStyle::StandardPixmap(standardIcon)));
}

// The cine steps frame their cell through the box's one selection by element.
void ZeGridBoxItem::frameCineCell(const tag_BUFFER_ELEMENT& element)
{
    itemSelection(element.sSOP, element.iFrameNumber, element.sType);
}

void ZeGridBoxItem::updateCineBarStyles()
{
    if (m_frameTimeButton)
        m_frameTimeButton->updateStyleSheet();
    for (const QPointer<ZePlayCineToolButton>& button : m_cineButtons)
        if (button)
            button->updateStyleSheet();
    for (const QPointer<ZePlayCineToolButton>& button : m_videoButtons)
        if (button)
            button->updateStyleSheet();
    if (m_timeLabel)
        m_timeLabel->updateFont();
}

// ---- Construction of the timer and the bars ------------------------------------------------

ZeTimer* ZeGridBoxItem::createTimer()
{
    // An existing time line is stopped and deleted first, so that two of them never drive
    // playCineLoop together. The running flag goes down with it, because the loop it described is
    // gone.
    if (m_cineTimer) {
        m_cineTimer->stop();
        delete m_cineTimer.data();
        m_cineRunning = false;
    }
    // The 1000 ms is only a starting duration. startCineTimer replaces it, unless the loop it
    // works out is shorter than 1 ms.
    auto* timer = new ZeTimer(1000, this);
    timer->setBoxNumber(boxNumber());
    connect(timer, &QTimeLine::frameChanged, this, &ZeGridBoxItem::playCineLoop);
    m_cineTimer = timer;
    return timer;
}

QFrame* ZeGridBoxItem::createPlayCineBar()
{
    auto* bar = new QFrame(this);
    bar->setFrameShape(QFrame::Box);
    bar->setFrameShadow(QFrame::Sunken);
    bar->setLineWidth(2);

    // The new group belongs to the new bar. Deleting the old group also ends its connection to
    // cineBarPressed.
    delete m_cineButtonGroup.data();
    auto* group = new QButtonGroup(bar);
    m_cineButtonGroup = group;
    connect(group, &QButtonGroup::idClicked, this, &ZeGridBoxItem::cineBarPressed);

    static const QStyle::StandardPixmap icons[6] = {QStyle::SP_MediaSkipBackward, QStyle::SP_MediaSeekBackward,
                                                    QStyle::SP_MediaPlay,         QStyle::SP_MediaStop,
                                                    QStyle::SP_MediaSeekForward,  QStyle::SP_MediaSkipForward};
    auto* buttons = new QWidget;
    auto* buttonLayout = new QHBoxLayout(buttons);
    // The loop counter serves as icon index, group id and array slot, which keeps cineBarPressed,
    // cineButton and the icons in step.
    for (int id = 0; id < 6; ++id) {
        // A rebuilt bar's buttons replace the old ones.
        delete m_cineButtons[id].data();
        auto* button = new ZePlayCineToolButton;
        button->setIcon(style()->standardIcon(icons[id]));
        button->setIconSize(QSize(16, 16));
        group->addButton(button, id);
        buttonLayout->addWidget(button);
        m_cineButtons[id] = button;
    }

    auto* sliderArea = new QWidget;
    auto* sliderLayout = new QHBoxLayout(sliderArea);
    delete m_cineSlider.data();
    m_cineSlider = new ZePlayCineBar(this, this);
    sliderLayout->addWidget(m_cineSlider);

    auto* rateArea = new QWidget;
    auto* rateLayout = new QVBoxLayout(rateArea);
    // A rebuilt bar keeps the rate the user chose.
    const double rate = m_frameTimeButton ? m_frameTimeButton->frameRate() : -1.0;
    delete m_frameTimeButton.data();
    m_frameTimeButton = new ZeFrameTimeButton(ownerWindow(), nullptr);
    // The -1 stands for no earlier button. In that case, and for a kept rate of 0, the new button
    // stays at its own starting rate.
    if (rate > 0.0)
        m_frameTimeButton->setFrameRate(rate);
    connect(m_frameTimeButton.data(), &QPushButton::pressed, this, &ZeGridBoxItem::changeFrameTime);
    delete m_backwardCheckBox.data();
    m_backwardCheckBox = new QCheckBox(tr("Backward"));
    // The state is restored before the signal is connected, so building the bar does not call
    // switchToBackwardCineLoop.
    m_backwardCheckBox->setChecked(m_cineBackward != 0);
    connect(m_backwardCheckBox.data(), &QCheckBox::toggled, this, &ZeGridBoxItem::switchToBackwardCineLoop);
    rateLayout->addWidget(m_frameTimeButton);
    rateLayout->addWidget(m_backwardCheckBox);

    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Adding the three areas to the bar's layout makes the bar their parent, so the parentless
    // widgets created above are deleted with it.
    layout->addWidget(buttons);
    layout->addWidget(sliderArea);
    layout->addWidget(rateArea);
    return bar;
}

QFrame* ZeGridBoxItem::createPlayVideoBar()
{
    auto* bar = new QFrame(this);
    bar->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    bar->setLineWidth(1);
    bar->setMidLineWidth(1);

    delete m_videoButtonGroup.data();
    auto* group = new QButtonGroup(bar);
    m_videoButtonGroup = group;
    connect(group, &QButtonGroup::idClicked, this, &ZeGridBoxItem::videoBarPressed);

    auto* inner = new QFrame;
    inner->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    inner->setLineWidth(1);
    inner->setMidLineWidth(1);
    auto* innerLayout = new QHBoxLayout(inner);
    innerLayout->setContentsMargins(4, 4, 4, 4);
    innerLayout->setSpacing(8);
    static const QStyle::StandardPixmap icons[3] = {QStyle::SP_MediaPlay, QStyle::SP_MediaStop,
                                                    QStyle::SP_MediaSeekForward};
    // Ids run from 1 to 3, so both the icon table and the button array are read at id - 1.
    for (int id = 1; id <= 3; ++id) {
        delete m_videoButtons[id - 1].data();
        auto* button = new ZePlayCineToolButton;
        button->setIcon(style()->standardIcon(icons[id - 1]));
        button->setIconSize(QSize(16, 16));
        if (id == 3) {
            // While held down, this button repeats its click, after the initial delay, every 40
            // ms, about 25 times a second.
            button->setAutoRepeat(true);
            button->setAutoRepeatInterval(40);
        }
        group->addButton(button, id);
        innerLayout->addWidget(button);
        m_videoButtons[id - 1] = button;
    }
    delete m_timeLabel.data();
    m_timeLabel = new ZeTimeLabel(this);
    innerLayout->addWidget(m_timeLabel);

    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Equal stretches on both sides keep the inner frame centred at any bar width.
    layout->addStretch(1);
    layout->addWidget(inner);
    layout->addStretch(1);
    return bar;
}

// ---- Cine bar buttons and dialog -------------------------------------------------------------

void ZeGridBoxItem::cineBarPressed(int id)
{
    if (m_seriesList.isEmpty() || id < 0 || id > 5)
        return;
    const QList<ZeDicomDirNode*> nodes = currentNodes();
    switch (id) {
    // First and last share one path: the slider moves, the view centres on the node's page, and
    // the node becomes the current element before layoutChanged is emitted. The time line is left
    // as it is.
    case 0:
    case 5: {
        if (nodes.isEmpty())
            return;
        if (m_cineSlider)
            id == 0 ? m_cineSlider->firstStep() : m_cineSlider->lastStep();
        const ZeDicomDirNode* node = id == 0 ? nodes.first() : nodes.last();
        centerOn(getCurrentViewGeometry(node->referencedSopInstanceUid(), node->frameNumber(),
                                        node->directoryRecordType())
                     .center());
        m_currentElement = nodeElement(node);
        emit layoutChanged();
        return;
    }
    case 1:
        getPreviousImagesId();
        return;
    case 4:
        getNextImagesId();
        return;
    // stopCine returns at once when no loop runs, so the rate button is enabled here and not left
    // to it.
    case StopId:
        stopCine();
        if (m_frameTimeButton)
            m_frameTimeButton->setEnabled(true);
        return;
    // Ids 0, 1, 3, 4 and 5 have returned above, so only play goes on to the time line below.
    default:
        break;
    }

    if (!m_cineTimer)
        createTimer();
    // Play is a three-way switch: it pauses a running loop, resumes a paused one and starts a
    // stopped one. Pausing leaves m_cineRunning true, so stop still works and rewinds from a
    // pause.
    switch (m_cineTimer->state()) {
    case QTimeLine::Running:
        m_cineTimer->setPaused(true);
        setCineButtonIcon(PlayId, QStyle::SP_MediaPlay);
        // startCineTimer deleted the selection frame; a paused loop shows it again on the current
        // element.
        frameCineCell(m_currentElement);
        break;
    case QTimeLine::Paused:
        m_cineTimer->setPaused(false);
        setCineButtonIcon(PlayId, QStyle::SP_MediaPause);
        if (m_frameTimeButton)
            m_frameTimeButton->setEnabled(true);
        break;
    case QTimeLine::NotRunning: {
        // Without a rate button the loop plays at 10 frames a second, a frame time of 100 ms.
        const double rate = m_frameTimeButton ? m_frameTimeButton->frameRate() : 10.0;
        // A rate of 0 (the dialog allows it) has no finite frame time: play
        // does not start.
        if (!std::isfinite(rate) || rate <= 0.0)
            return;
        // Turns frames per second into milliseconds per frame: a rate of 25 gives 40 ms.
        startCineTimer(1000.0 / rate);
        // startCineTimer can refuse and returns nothing, so the running flag tells whether the
        // icon may turn to pause.
        if (!m_cineRunning)
            return;
        setCineButtonIcon(PlayId, QStyle::SP_MediaPause);
        if (m_frameTimeButton)
            m_frameTimeButton->setEnabled(false);
        break;
    }
    }
}

// Only stores the rate. cineBarPressed reads it when a stopped loop starts, so a paused loop that
// is resumed goes on at its old speed. A cancelled dialog leaves the rate unchanged.
void ZeGridBoxItem::changeFrameTime()
{
    if (!m_frameTimeButton)
        return;
    double rate = m_frameTimeButton->frameRate();
    if (m_window && m_window->askNumber(tr("Set frames per second"), tr("Frames per second"), &rate, 0.0, 10000.0, 4))
        m_frameTimeButton->setFrameRate(rate);
}

void ZeGridBoxItem::videoBarPressed(int) {}

void ZeGridBoxItem::stopVideo()
{
    // videoButton gives null while the video bar has not been built, so this can run before the
    // bar exists.
    if (ZePlayCineToolButton* play = videoButton(1))
        play->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    if (ZePlayCineToolButton* seek = videoButton(3))
        seek->setEnabled(true);
}

// ---- Time line -------------------------------------------------------------------------------

void ZeGridBoxItem::startCineTimer()
{
    // The value is a frame time in milliseconds, not a rate: 10 ms is 100 frames a second.
    startCineTimer(10.0);
}

void ZeGridBoxItem::startCineTimer(double frameTime)
{
    // An unusable frame time leaves everything as it was, m_cineRunning included; cineBarPressed
    // relies on that.
    if (m_seriesList.isEmpty() || !std::isfinite(frameTime) || frameTime <= 0.0)
        return;
    if (!m_cineTimer)
        createTimer();
    const int n = currentNodes().size();
    // A loop count of 0 means endless for QTimeLine, so the loop ends only when it is stopped.
    m_cineTimer->setLoopCount(0);
    // QTimeLine eases in and out by default, which would show the first and last frames longer
    // than those in the middle. Linear gives each frame the same time.
    m_cineTimer->setEasingCurve(QEasingCurve::Linear);
    // Each of the n frames stands for its frame time: the loop lasts n frame
    // times, and frame k is shown from k to k + 1 frame times (the range's
    // end, n, is only touched as the loop turns). A duration below 1 ms,
    // which the time line refuses, keeps the duration it has.
    const double duration = std::floor(double(qMax(0, n)) * frameTime);
    // For example, 30 frames of 40 ms make a loop of 1200 ms. The cap at INT_MAX keeps the
    // conversion to int defined for very long series or frame times.
    if (duration >= 1.0)
        m_cineTimer->setDuration(int(qMin(duration, double(INT_MAX))));
    m_cineTimer->setFrameRange(0, n);
    // The direction must be set before start(), which begins at the end of the range when running
    // backward.
    m_cineTimer->setDirection(m_cineBackward ? QTimeLine::Backward : QTimeLine::Forward);
    // Qt updates a time line every 40 ms: faster loops would pass frames over.
    m_cineTimer->setUpdateInterval(s_cineIntervalRule ? ZeTimer::updateIntervalFor(frameTime) : 40);
    m_cineTimer->start();
    m_cineRunning = true;
    // No frame while the loop runs.
    if (m_selectionCell) {
        ZeSelectionCell* frame = m_selectionCell.data();
        // The frame is taken off the scene before it is deleted, and only if it is on this box's
        // scene, since removeItem expects an item of its own scene.
        if (m_scene && frame->scene() == m_scene)
            m_scene->removeItem(frame);
        delete frame;
    }
}

// Halts the loop where it is and frames the current element again. Unlike stopCine it does not
// rewind.
void ZeGridBoxItem::stopCineTimer()
{
    if (m_cineTimer)
        m_cineTimer->stop();
    m_cineRunning = false;
    frameCineCell(m_currentElement);
}

void ZeGridBoxItem::stopCine()
{
    // With no loop running nothing moves, so the mode switches can call this without losing the
    // user's place.
    if (!m_cineRunning)
        return;
    stopCineTimer();
    setCineButtonIcon(PlayId, QStyle::SP_MediaPlay);
    if (m_cineSlider)
        m_cineSlider->firstStep();
    const QList<ZeDicomDirNode*> nodes = currentNodes();
    if (nodes.isEmpty())
        return;
    const ZeDicomDirNode* first = nodes.first();
    centerOn(getCurrentViewGeometry(first->referencedSopInstanceUid(), first->frameNumber(),
                                    first->directoryRecordType())
                 .center());
    // stopCineTimer has framed the element the loop stopped on; the frame must follow to the first
    // node once that is current.
    m_currentElement = nodeElement(first);
    frameCineCell(m_currentElement);
}

void ZeGridBoxItem::switchToBackwardCineLoop(bool backward)
{
    const int value = backward ? 1 : 0;
    // toggleDirection flips the time line instead of setting it, so a repeated value must stop
    // here or the time line and m_cineBackward would disagree. Without a time line the stored
    // value is enough, as startCineTimer applies it.
    if (value == m_cineBackward)
        return;
    m_cineBackward = value;
    if (m_cineTimer)
        m_cineTimer->toggleDirection();
}

// ---- Slider and bar refresh ------------------------------------------------------------------

void ZeGridBoxItem::jumpToImageOnCine(int position)
{
    if (m_seriesList.isEmpty())
        return;
    const QList<ZeDicomDirNode*> nodes = currentNodes();
    // A position counts rows of the grid, so it is multiplied by the columns: with 3 columns,
    // position 4 is node 12, which is refused if the series has only 12 nodes. The 64-bit product
    // cannot overflow, and a missing layout counts as one column.
    const int cols = qMax(1, m_currentLayouts.value(m_currentSeries).cols);
    const qint64 at = qint64(position) * cols;
    if (position < 0 || at >= nodes.size())
        return;
    ZeDicomDirNode* target = nodes.at(int(at));
    const QRectF page = getCurrentViewGeometry(target->referencedSopInstanceUid(), target->frameNumber(),
                                               target->directoryRecordType());
    // This call is more than a test: on success it has already made the node current and centred
    // the view, so only the frame remains to be drawn.
    if (checkForNodeOnCine(target)) {
        centerOn(page.center());
        frameCineCell(m_currentElement);
        return;
    }
    centerOn(page.center());
    m_currentElement = nodeElement(target);
    frameCineCell(m_currentElement);
    // Reached only when the target's cell has no image yet. In low memory, child items of the view
    // are removed before layoutChanged is emitted.
    if (m_lowMemory) {
        removeChildItems(getCurrentViewGridItems(m_currentMode, true), false);
        emit layoutChanged();
    }
}

// On success the node becomes the current element and the view moves to it. Without a cell, or
// with a cell that has no image, it returns false and changes nothing.
bool ZeGridBoxItem::checkForNodeOnCine(ZeDicomDirNode* node)
{
    ZeGridItem* cell = node ? getGridItem(node) : nullptr;
    if (!cell || !cell->dicomImage())
        return false;
    m_currentElement = nodeElement(node);
    centerOn(getCurrentViewGeometry(node->referencedSopInstanceUid(), node->frameNumber(),
                                    node->directoryRecordType())
                 .center());
    return true;
}

void ZeGridBoxItem::updatePlayCineBar()
{
    if (!m_cineBar) {
        setCineBar(createPlayCineBar());
        if (auto* box = qobject_cast<QBoxLayout*>(layout()))
            box->insertWidget(1, m_cineBar);
    }
    const QList<ZeDicomDirNode*> nodes = currentNodes();
    if (m_cineSlider)
        m_cineSlider->updateStep(nodes.size());
    // The bar is left disabled after each refresh; enablePlayCinebar switches it on.
    m_cineBar->setEnabled(false);
    if (nodes.isEmpty() || !m_frameTimeButton)
        return;
    const double frameTime = nodes.first()->frameTime();
    // The first node's frame time stands for the whole series: 40 ms becomes 25 frames a second
    // and replaces the rate on the button. A zero or non-finite time keeps the rate shown.
    if (std::isfinite(frameTime) && frameTime > 0.0)
        m_frameTimeButton->setFrameRate(1000.0 / frameTime);
}

void ZeGridBoxItem::enablePlayCinebar(bool on)
{
    if (!m_cineBar)
        return;
    m_cineBar->setEnabled(on);
    // Enabling the bar alone is not enough: Qt keeps a child disabled that was disabled by itself,
    // as setCineBarWaiting does with play and stop.
    for (const QPointer<ZePlayCineToolButton>& button : m_cineButtons) {
        if (button)
            button->setEnabled(on);
    }
}

// Every frame is not there yet: play and stop wait for them.
void ZeGridBoxItem::setCineBarWaiting()
{
    for (int id = 0; id < 6; ++id) {
        if (m_cineButtons[id])
            m_cineButtons[id]->setEnabled(id != PlayId && id != StopId);
    }
}

// ---- Switching between 2D and cine -------------------------------------------------------

void ZeGridBoxItem::switchToShowMode(QAction* action)
{
    if (!action)
        return;
    const bool still = action == m_stillAction.data();
    // An action that is neither of the box's two modes is ignored, before the button takes over
    // its text.
    if (!still && action != m_cineAction.data())
        return;
    if (m_displayModeButton) {
        m_displayModeButton->setText(action->text());
        m_displayModeButton->setToolTip(action->statusTip());
    }
    if (still)
        switchToDisplayMode();
    else
        switchToCineMode();
}

void ZeGridBoxItem::switchToCineMode()
{
    if (m_currentMode == Cine)
        return;
    // The loop is stopped first because stopCine centres the view by the layouts that are replaced
    // further down.
    stopCine();
    const QList<ZeDicomDirNode*> nodes = currentNodes();
    const bool multiFrame = !nodes.isEmpty() && nodes.first()->multiFrame();
    if (!nodes.isEmpty())
        emit scrollBarDown(scrollPositionCount(nodes.size(), 1, 1));
    m_previousLayouts = m_currentLayouts;
    QSizeF viewSize = size();
    if (m_view)
        viewSize = m_view->viewport()->size();
    // The grid line is taken off on both sides: a view 800 wide with a thickness of 2 leaves a
    // cell of 796.
    const double s = m_gridThickness;
    for (int i = 0; i < m_seriesList.size() && i < m_currentLayouts.size(); ++i) {
        const QList<ZeDicomDirNode*>* series = m_seriesList.at(i);
        if (!series || series->isEmpty())
            continue;
        const ZeDicomDirNode* first = series->first();
        // A series whose first node has no position keeps its layout; the others become a single
        // cell filling the view.
        if (!findElementPosition(first->referencedSopInstanceUid(), first->frameNumber(),
                                 first->directoryRecordType(), nullptr, nullptr))
            continue;
        m_currentLayouts[i] = {1, 1, viewSize.width() - 2 * s, viewSize.height() - 2 * s};
    }
    if (nodes.isEmpty())
        return;
    const ZeDicomDirNode* first = nodes.first();
    const QString sop = first->referencedSopInstanceUid();
    const QString type = first->directoryRecordType();
    updateLayout(sop, first->frameNumber(), type, false, !multiFrame);
    resetView(0);
    centerOn(getCurrentViewGeometry(sop, first->frameNumber(), type).center());
    frameCineCell(nodeElement(first));
    // The cells of the loop ask for their images.
    emit layoutChanged();
}

void ZeGridBoxItem::switchToDisplayMode()
{
    if (m_currentMode == Still)
        return;
    resetMeasureBool();
    stopCine();
    // Brings back the saved grid in place of the single cells of cine. With nothing saved, the
    // current layouts stay.
    if (!m_savedLayouts.isEmpty())
        m_currentLayouts = m_savedLayouts;
    m_previousLayouts = m_currentLayouts;
    const QList<ZeDicomDirNode*> nodes = currentNodes();
    if (nodes.isEmpty())
        return;
    const bool multiFrame = nodes.first()->multiFrame();
    QString sop;
    QString type;
    int frame = 0;
    if (m_currentImage) {
        // Copying the current element keeps its other fields, such as iIndex; the three that name
        // the image are then taken from the image on view, so the grid opens at that image.
        tag_BUFFER_ELEMENT element = m_currentElement;
        element.sSOP = m_currentImage->sopInstanceUid();
        element.iFrameNumber = m_currentImage->frameNumber();
        element.sType = m_currentImage->directoryRecordType();
        m_viewElement = element;
        sop = element.sSOP;
        type = element.sType;
        frame = element.iFrameNumber;
        int index = element.iIndex;
        checkForPageFirstElement(sop, index, frame, type);
        updateLayout(m_currentElement.sSOP, m_currentElement.iFrameNumber, m_currentElement.sType, true,
                     multiFrame);
    } else {
        // With no current image the view falls back to the start of the series.
        const ZeDicomDirNode* first = nodes.first();
        sop = first->referencedSopInstanceUid();
        type = first->directoryRecordType();
        frame = first->frameNumber();
        updateLayout(sop, frame, type, false, multiFrame);
    }
    resetView(0);
    centerOn(getCurrentViewGeometry(sop, frame, type).center());
    emit layoutChanged();
}

// ---- Bar states of the show modes ------------------------------------------------------------

void ZeGridBoxItem::showDisplayBars()
{
    const bool openGLLayout = m_window && m_window->layoutIsOpenGL();
    const bool fullScreen = m_window && m_window->fullScreenShown();
    if (m_window) {
        if (QAction* subtraction = m_window->subtractionEntry()) {
            subtraction->setVisible(false);
            subtraction->setEnabled(false);
        }
        // In full screen the entry is left alone, so hiding the bar there does not change its
        // check mark.
        if (QAction* scroll = m_window->scrollBarEntry(); scroll && !fullScreen) {
            scroll->setEnabled(!openGLLayout);
            scroll->setChecked(!openGLLayout);
        }
        for (const QPointer<QWidget>& button : m_window->gridChooserButtons())
            if (button)
                button->setEnabled(true);
        for (const QPointer<QWidget>& frame : m_window->localizerFrames())
            if (frame)
                frame->setVisible(true);
    }
    setVisibleAndEnabled(m_scrollBar, !openGLLayout && !fullScreen, true);
    if (m_informationBar)
        m_informationBar->setVisible(!fullScreen);
    setVisibleAndEnabled(m_cineBar, false, false);
    setVisibleAndEnabled(m_videoBar, false, false);
    showModeOnButton(m_stillAction);
}

void ZeGridBoxItem::showModeOnButton(QAction* mode)
{
    if (m_displayModeButton && mode) {
        // The button is made visible for user level 1 only; at other levels its visibility is not
        // touched.
        if (m_window && m_window->currentUserLevel() == 1)
            m_displayModeButton->setVisible(true);
        m_displayModeButton->setEnabled(true);
        m_displayModeButton->setText(mode->text());
        m_displayModeButton->setToolTip(mode->statusTip());
        m_displayModeButton->setChecked(true);
    }
    // setChecked emits toggled but not triggered, so marking the mode does not count as the user
    // choosing it.
    if (mode)
        mode->setChecked(true);
}

void ZeGridBoxItem::showCineBars()
{
    showPlayBars(false);
}

void ZeGridBoxItem::showVideoBars()
{
    showPlayBars(true);
}

// Cine keeps the subtraction entry and the localizer frames; video has
// neither, and leaves the grid choosers enabled.
void ZeGridBoxItem::showPlayBars(bool video)
{
    const bool openGLLayout = m_window && m_window->layoutIsOpenGL();
    const bool fullScreen = m_window && m_window->fullScreenShown();
    if (m_window) {
        if (QAction* subtraction = m_window->subtractionEntry()) {
            subtraction->setVisible(!video);
            subtraction->setEnabled(!video);
        }
        if (QAction* scroll = m_window->scrollBarEntry()) {
            // As in showDisplayBars, full screen leaves the check mark untouched.
            if (!fullScreen)
                scroll->setChecked(false);
            scroll->setVisible(true);
            scroll->setEnabled(!openGLLayout);
        }
        for (const QPointer<QWidget>& button : m_window->gridChooserButtons())
            if (button)
                button->setEnabled(video);
        for (const QPointer<QWidget>& frame : m_window->localizerFrames())
            if (frame)
                frame->setVisible(!video);
    }
    setVisibleAndEnabled(m_scrollBar, false, false);
    if (!video) {
        // This must come before the visibility is set, since it builds the bar on first use. It
        // also leaves the bar disabled, so the bar appears greyed until enablePlayCinebar is
        // called.
        updatePlayCineBar();
        if (m_cineBar)
            m_cineBar->setVisible(!fullScreen);
        setVisibleAndEnabled(m_videoBar, false, false);
        showModeOnButton(m_cineAction);
        return;
    }
    if (m_informationBar)
        m_informationBar->hide();
    setVisibleAndEnabled(m_cineBar, false, false);
    if (!m_videoBar) {
        // Built on the first switch to video and placed at index 1 of the layout, like the cine
        // bar; hiding one whenever the other is shown keeps the two from appearing together.
        setPlayVideoBar(createPlayVideoBar());
        if (auto* box = qobject_cast<QBoxLayout*>(layout()))
            box->insertWidget(1, m_videoBar);
    }
    // Unlike the cine bar, the video bar is shown in full screen too.
    setVisibleAndEnabled(m_videoBar, true, true);
    // Video hides the mode button; showModeOnButton enables it again on the return to 2D or cine.
    setVisibleAndEnabled(m_displayModeButton, false, false);
}
