/*
 * Builds one box of the viewer, tears it down again and keeps its state. The constructor makes
 * scene, view, scroll bar and bars, then wires the box's signals to its own slots and to the host
 * window. The setters store a new state first and then emit a signal with the box number, through
 * which the host follows loading, selection and presses. The series lists, taken over from a
 * caller, are the shared data that the node lookups search by SOP instance, frame number and
 * record type. A small pool lends overlay texts to cells and takes them back.
 */
#include "ZeGridBoxItem.h"

#include "ZeAnnotationText.h"
#include "ZeBaseItem.h"
#include "ZeBoxHost.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeGridItem.h"
#include "ZeMeasureRecord.h"
#include "ZeScene.h"
#include "ZeScrollBar.h"
#include "ZeSelectionCell.h"
#include "ZeSeriesListCopies.h"
#include "ZeTimer.h"
#include "ZeView.h"

#include <QEvent>
#include <QLabel>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTime>
#include <QVBoxLayout>

#include <cstdlib>

// The current layouts are still empty when the scene is made, so value(0) yields a default
// ZeGridLayout rather than failing. With no series at all the scene gets a 1 x 1 page for one
// series.
ZeGridBoxItem::ZeGridBoxItem(int boxNumber, SeriesLists seriesList, bool annotations, bool localizerLines,
                             bool rules, bool colorTable, QColor gridBackground, QFont annotationFont,
                             QColor annotationColor, QPen rulesPen, int measureFontSize, int measurePrecision,
                             bool splineLine, bool randomMeasureColor, QColor measureColor,
                             QColor selectionColor, QColor selectedMeasureColor, double gridThickness,
                             bool openGL, ZeBoxHost* window, QWidget* parent, Qt::WindowFlags flags)
    : QFrame(parent, flags), ZeBoxObject(boxNumber), m_seriesList(seriesList), m_colorTableShown(colorTable),
      m_annotationsShown(annotations), m_localizerShown(localizerLines),
      m_initialLocalizerShown(localizerLines), m_rulesShown(rules), m_gridColor(gridBackground),
      m_measureFontSize(measureFontSize), m_measurePrecision(measurePrecision), m_splineLine(splineLine),
      m_randomMeasureColor(randomMeasureColor), m_measureColor(measureColor),
      m_selectionColor(selectionColor), m_selectedMeasureColor(selectedMeasureColor),
      m_gridThickness(gridThickness), m_annotationColor(annotationColor), m_rulesPen(rulesPen),
      m_annotationFont(annotationFont), m_window(window), m_openGL(openGL)
{
    // These copies keep the construction values, while m_annotationColor and m_annotationFont can
    // change later.
    m_defaultAnnotationColor = annotationColor;
    m_defaultAnnotationFont = annotationFont;
    setObjectName(QStringLiteral("box"));
    // sizePolicy() returns a copy, so it has to be set back after the change. Equal stretch
    // factors of 1 let neighbouring boxes share the room evenly.
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalStretch(1);
    policy.setVerticalStretch(1);
    setSizePolicy(policy);
    // The seed is the millisecond part of the time, 0 to 999, and std::rand's state belongs to the
    // whole program, so each new box restarts the sequence for everyone.
    std::srand(unsigned(QTime::currentTime().msec()));

    // Until an element is chosen, frame and index are -1 and the view element equals the current
    // one.
    m_currentElement.iFrameNumber = -1;
    m_currentElement.iIndex = -1;
    m_viewElement = m_currentElement;
    m_progressTimer.setInterval(1000);

    // Scene, view and scroll bar; the bars of later steps hang in the same layout.
    if (m_seriesList.isEmpty())
        createScene(1, 1, 1);
    else
        createScene(m_seriesList.size(), m_currentLayouts.value(0).rows, m_currentLayouts.value(0).cols);
    // The viewport is made first because the view is built around it.
    createView(initOpenGLViewport());
    createScrollBar();

    // From top to bottom: information bar, video bar, then the view with its scroll bar on the
    // right. The widgets made without a parent get the box as theirs when the layout is set.
    auto* layout = new QVBoxLayout;
    layout->setSpacing(2);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* viewArea = new QWidget(this);
    auto* viewLayout = new QHBoxLayout(viewArea);
    viewLayout->setSpacing(2);
    viewLayout->setContentsMargins(2, 2, 2, 2);
    viewLayout->addWidget(m_view);
    if (m_scrollBar)
        viewLayout->addWidget(m_scrollBar);
    layout->addWidget(createInformationBar());
    // The video bar waits, hidden, under the top bar for its show mode; the
    // cine bar, with its frame-time button, is made the first time the box
    // shows a cine loop.
    createTimer();
    setPlayVideoBar(createPlayVideoBar());
    // An explicit hide() lasts when the box itself is shown, so the bar appears only once
    // something shows it.
    m_videoBar->hide();
    layout->addWidget(m_videoBar);
    layout->addWidget(viewArea);
    setLayout(layout);

    // The timer is only wired here, not started; once running it ticks every 1000 ms.
    connect(&m_progressTimer, &QTimer::timeout, this, &ZeGridBoxItem::showProgressIndicator);
    // Slots run in the order of connection, so the description button is updated before the host's
    // menus, which connectWindow() attaches last.
    connect(this, &ZeGridBoxItem::imageSelectedChanged, this, &ZeGridBoxItem::updateSeriesDescriptionButton);
    connect(this, &ZeGridBoxItem::layoutChanged, this, &ZeGridBoxItem::layoutIsChanged);
    connect(this, &ZeGridBoxItem::currentLayoutChanged, this, &ZeGridBoxItem::currentLayoutIsChanged);
    connect(this, &ZeGridBoxItem::firstLayoutChanged, this, &ZeGridBoxItem::firstLayoutIsChanged);
    connectWindow();
}

// The window is not a QObject here: its slots are reached through the host.
void ZeGridBoxItem::connectWindow()
{
    // A box without a host works alone: its signals simply have no outside receiver.
    if (!m_window)
        return;
    // The lambdas hold the bare host pointer. Their context object is the box, so the connections
    // end with the box but not with the host, which must therefore outlive every signal the box
    // emits.
    ZeBoxHost* w = m_window;
    connect(this, &ZeGridBoxItem::imageSelectedChanged, this,
            [w](ZeDicomImage* image, int n) { w->updateMenus(image, n); });
    connect(this, &ZeGridBoxItem::gridBoxItemPressed, this, [w, this]() { w->checkCurrentBoxNumberFrom(this); });
    connect(this, &ZeGridBoxItem::isLoadingImages, this,
            [w](bool on, int n) { w->enableOrDisableWidgetsForLoading(on, n); });
    connect(this, &ZeGridBoxItem::isLoadingFirstTime, this,
            [w](bool on, int n) { w->enableOrDisableWidgetsForLoadingFirstTime(on, n); });
    connect(this, &ZeGridBoxItem::isLoadingImagesOnOtherBox, this,
            [w](bool on, int n) { w->enableOrDisableWidgetsForLoadingOtherBox(on, n); });
    connect(this, &ZeGridBoxItem::isLoadingNewPatient, this,
            [w](bool on, int n) { w->enableOrDisableWidgetsForLoadingNewPatient(on, n); });
    connect(this, &ZeGridBoxItem::isLoadingPreviews, this,
            [w](bool on, int n) { w->enableOrDisableWidgetsForLoadingPreviews(on, n); });
    connect(this, &ZeGridBoxItem::isRefreshing, this,
            [w](bool on, int n) { w->enableOrDisableWidgetsForRefreshing(on, n); });
    // This shares its host slot with isAskingInformation below, so the host cannot tell the two
    // waits apart.
    connect(this, &ZeGridBoxItem::isLoadingSeriesOnBox, this,
            [w](bool on, int n) { w->enableOrDisableWidgetsForAskingInformation(on, n); });
    connect(this, &ZeGridBoxItem::isLoadingSeriesForPrint, this,
            [w](bool on, int n) { w->enableOrDisableWidgetsForLoadingSeriesForPrint(on, n); });
    connect(this, &ZeGridBoxItem::isAskingInformation, this,
            [w](bool on, int n) { w->enableOrDisableWidgetsForAskingInformation(on, n); });
}

// Guarded pointers read null once their widget is gone, and deleting null does nothing, so
// children that were destroyed earlier cause no second delete. The order matters: cells and scene
// go first, then the series lists, changes and measurement records they may still refer to.
ZeGridBoxItem::~ZeGridBoxItem()
{
    // The images go back to their reference counts before the scene goes.
    blockSignals(true);
    cleanChildItems();
    blockSignals(false);
    delete m_scene.data();
    // Spare texts lie in no scene, so deleting the scene does not free them.
    qDeleteAll(m_spareTexts);
    m_spareTexts.clear();
    delete m_view.data();
    delete m_scrollBar.data();
    delete m_cineBar.data();
    delete m_videoBar.data();
    delete m_informationBar.data();
    delete m_cineTimer.data();
    deleteSeriesLists(m_seriesList);
    qDeleteAll(m_changes);
    m_changes.clear();
    qDeleteAll(measureRecords);
    measureRecords.clear();
}

// Passes the number on to the scroll bar, the cine timer and every descendant widget that is a
// ZeBoxObject. Numbers count from 0 but the label counts from 1: box 0 shows "1".
void ZeGridBoxItem::setBoxNumber(int number)
{
    ZeBoxObject::setBoxNumber(number);
    if (m_scrollBar)
        m_scrollBar->setBoxNumber(number);
    if (m_cineTimer)
        m_cineTimer->setBoxNumber(number);
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (auto* object = dynamic_cast<ZeBoxObject*>(child))
            object->setBoxNumber(number);
    }
    if (m_boxNumberLabel)
        m_boxNumberLabel->setText(QString::number(number + 1));
}

void ZeGridBoxItem::mousePressEvent(QMouseEvent* event)
{
    // The press is announced before the default handling, so the host can already have made this
    // box the current one.
    emit gridBoxItemPressed();
    QFrame::mousePressEvent(event);
}

// What closing means depends on the host's layout mode; without a host it counts as mode 0. Modes
// 0 and 2, and mode 3 with OpenGL, ask for the box to be closed. In mode 1 boxes 0 and 1 are only
// hidden, so they can be shown again, while box 2 and above close. In other cases nothing happens.
void ZeGridBoxItem::aboutToClose()
{
    const int mode = m_window ? m_window->layoutMode() : 0;
    const bool openGL = m_window && m_window->layoutIsOpenGL();
    if (mode == 0 || mode == 2 || (mode == 3 && openGL)) {
        emit closeMySelf();
    } else if (mode == 1) {
        if (boxNumber() == 0 || boxNumber() == 1)
            hide();
        else
            emit closeMySelf();
    }
}

void ZeGridBoxItem::closeBox()
{
    emit closeMySelf();
}

// Null is accepted and clears the selection. The pointer is stored before the signal goes out, so
// receivers that ask currentImage() get the new image; choosing the same image again emits
// nothing.
void ZeGridBoxItem::setCurrentImage(ZeDicomImage* image)
{
    if (m_currentImage == image)
        return;
    m_currentImage = image;
    emit imageSelectedChanged(image, boxNumber());
}

// ---- Loading states --------------------------------------------------------

// Each loading flag announces itself only when it changes.
void ZeGridBoxItem::setLoading(bool on)
{
    if (m_loadingImages == on)
        return;
    // The flag changes before the signal, so a receiver that calls back with the same value
    // returns at the check above instead of looping.
    m_loadingImages = on;
    emit isLoadingImages(on, boxNumber());
}

void ZeGridBoxItem::setLoadingFirstTime(bool on)
{
    m_loadingFirstTime = on;
}

void ZeGridBoxItem::setLoadingOtherBox(bool on)
{
    if (m_loadingOtherBox == on)
        return;
    m_loadingOtherBox = on;
    emit isLoadingImagesOnOtherBox(on, boxNumber());
}

void ZeGridBoxItem::setLoadingNewPatient(bool on)
{
    if (m_loadingNewPatient == on)
        return;
    m_loadingNewPatient = on;
    // The first page waits for the worker's first look at the series before
    // its images are even asked for: its cells spin from the start.
    if (on)
        startIndicatorsInEmptyCells();
    emit isLoadingNewPatient(on, boxNumber());
}

void ZeGridBoxItem::setLoadingPreviews(bool on)
{
    if (m_loadingPreviews == on)
        return;
    m_loadingPreviews = on;
    emit isLoadingPreviews(on, boxNumber());
}

void ZeGridBoxItem::setRefreshing(bool on)
{
    if (m_refreshing == on)
        return;
    m_refreshing = on;
    emit isRefreshing(on, boxNumber());
}

void ZeGridBoxItem::setLoadingSeriesOnBox(bool on)
{
    if (m_loadingSeriesOnBox == on)
        return;
    m_loadingSeriesOnBox = on;
    emit isLoadingSeriesOnBox(on, boxNumber());
}

void ZeGridBoxItem::setLoadingSeriesForPrint(bool on)
{
    if (m_loadingSeriesForPrint == on)
        return;
    m_loadingSeriesForPrint = on;
    emit isLoadingSeriesForPrint(on, boxNumber());
}

// The waits of the box end together, once every cell of its page has its
// image (or the page needs none): a new patient, a series loaded on the box,
// a page that another box made it show, a slow load. The window's commands
// come back with them, in the state its current image asks for.
void ZeGridBoxItem::endLoadingStates()
{
    // Previews, refreshing, printing and asking for information are not counted here; those waits
    // end through their own setters.
    const bool waited = m_loadingImages || m_loadingNewPatient || m_loadingSeriesOnBox || m_loadingOtherBox;
    if (!waited)
        return;
    // Each setter signals only if its flag was on. The menus are updated last, after the host has
    // handled these signals, so that the state for the current image is the one that stays.
    setLoading(false);
    setLoadingNewPatient(false);
    setLoadingSeriesOnBox(false);
    setLoadingOtherBox(false);
    if (m_window && m_currentImage)
        m_window->updateMenus(m_currentImage, boxNumber());
}

void ZeGridBoxItem::setAskingInformation(bool on)
{
    if (m_askingInformation == on)
        return;
    m_askingInformation = on;
    emit isAskingInformation(on, boxNumber());
}

// ---- Series lists and current element -------------------------------------

// The box's part of a patient's series: all of them, except in layout mode 1,
// where box 0 shows the key-object documents (in their order) and the other
// boxes the rest. The box takes what it keeps; the rest is deleted.
void ZeGridBoxItem::assignSeriesList(SeriesLists* series)
{
    if (!series)
        return;
    // The copy holds the same inner list pointers. Clearing the caller's list moves their
    // ownership here, so no list has two owners.
    SeriesLists kept = *series;
    series->clear();
    if (m_window && m_window->layoutMode() == 1) {
        const bool keyObjectBox = boxNumber() == 0;
        SeriesLists dropped;
        // Going backwards keeps the indexes still to be visited valid when takeAt() removes an
        // entry, and the kept series stay in order.
        for (int i = kept.size() - 1; i >= 0; --i) {
            QList<ZeDicomDirNode*>* list = kept.at(i);
            // The first node decides for the whole series. An empty series counts as not a key
            // object, so box 0 drops it and the other boxes keep it.
            const bool keyObject =
                !list->isEmpty() && list->first()->directoryRecordType() == QLatin1String("KEY OBJECT DOC");
            if (keyObject != keyObjectBox)
                dropped.append(kept.takeAt(i));
        }
        deleteSeriesLists(dropped);
    }
    setSeriesList(kept, true);
}

// The index comes from the node's original number, not from its present place in the list. The
// node must not be null.
tag_BUFFER_ELEMENT ZeGridBoxItem::nodeElement(const ZeDicomDirNode* node) const
{
    tag_BUFFER_ELEMENT e;
    e.sSOP = node->referencedSopInstanceUid();
    e.iFrameNumber = node->frameNumber();
    e.iIndex = node->originalNumber();
    e.sType = node->directoryRecordType();
    e.iReserved1 = node->reserved1();
    e.iReserved2 = node->reserved2();
    return e;
}

// Returns a copy of the list, but the nodes in it still belong to the box. A series index out of
// range, such as -1, gives an empty list.
QList<ZeDicomDirNode*> ZeGridBoxItem::currentNodes() const
{
    if (m_currentSeries < 0 || m_currentSeries >= m_seriesList.size())
        return {};
    return *m_seriesList.at(m_currentSeries);
}

// Finds the first node that matches in all three keys, series by series. Either output may be
// null, and both are left untouched when nothing matches.
bool ZeGridBoxItem::findElementPosition(const QString& sSOP, int iFrameNumber, const QString& sType,
                                        int* series, int* index) const
{
    for (int s = 0; s < m_seriesList.size(); ++s) {
        const QList<ZeDicomDirNode*>& nodes = *m_seriesList.at(s);
        for (int i = 0; i < nodes.size(); ++i) {
            const ZeDicomDirNode* node = nodes.at(i);
            if (node->referencedSopInstanceUid() == sSOP && node->frameNumber() == iFrameNumber &&
                node->directoryRecordType() == sType) {
                if (series)
                    *series = s;
                if (index)
                    *index = i;
                return true;
            }
        }
    }
    return false;
}

// Only SOP instance, frame and type are compared; the element's own index and reserved fields play
// no part, so it is found even after its series was reordered.
ZeDicomDirNode* ZeGridBoxItem::findNodeOfElement(const tag_BUFFER_ELEMENT& element) const
{
    int s = 0;
    int i = 0;
    if (!findElementPosition(element.sSOP, element.iFrameNumber, element.sType, &s, &i))
        return nullptr;
    return m_seriesList.at(s)->at(i);
}

// One node without its information is enough for true; a box without series needs none.
bool ZeGridBoxItem::needInformation() const
{
    for (const auto* series : m_seriesList) {
        for (const ZeDicomDirNode* node : *series) {
            if (!node->isInformationLoaded())
                return true;
        }
    }
    return false;
}




// Without a host the level is 100.
int ZeGridBoxItem::multiframeLevelAnnotations() const
{
    return m_window ? m_window->multiframeAnnotationLevel() : 100;
}



// ---- Spare overlay texts -----------------------------------------------------------------

namespace {
// About a 4 x 4 page with its margin rows: every cell's overlay at most.
const int kMaxSpareTexts = 1200;
} // namespace

// Ownership passes to the caller. The text comes back hidden, as keepSpareText() left it, and null
// means that the pool is empty and the caller has to make its own.
ZeAnnotationText* ZeGridBoxItem::takeSpareText()
{
    if (m_spareTexts.isEmpty())
        return nullptr;
    return m_spareTexts.takeLast();
}

// True means that the box now owns the text; on false it stays with the caller, who must dispose
// of it. With 1199 texts kept one more is accepted, and the next is refused. A text living in
// another thread is refused too, since the box hides and deletes its texts in its own thread. Hand
// over a text only once: duplicates are not checked, and the destructor deletes every entry.
bool ZeGridBoxItem::keepSpareText(ZeAnnotationText* text)
{
    if (!text || m_spareTexts.size() >= kMaxSpareTexts || text->thread() != thread())
        return false;
    text->hide();
    m_spareTexts.append(text);
    return true;
}
