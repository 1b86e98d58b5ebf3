// The previews dock: a panel of thumbnails per box, painted as the images
// arrive, the clicks that load a series, the check mark that follows the
// box's navigation, and the study label over the scroll area.
#include "ZeWindow.h"
#include "ZeUtilities.h"

#include "ZeButtonGroup.h"
#include "ZeCoreController.h"
#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeDockWidget.h"
#include "ZeGridBoxItem.h"
#include "ZePreview.h"
#include "ZePreviewWidgets.h"
#include "ZeScrollBar.h"
#include "ZeToolButton.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPixmap>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Directory record types as they stand in the nodes. A series is classed by the record type of its
// first node.
const QString keyObjectRecord = QStringLiteral("KEY OBJECT DOC");
const QString srRecord = QStringLiteral("SR DOCUMENT");
// The only SOP class whose miniatures drawPreviewImage() may mirror.
const QString craniofacialClass = QStringLiteral("1.2.840.10008.5.1.4.1.1.13.1.2");
// A panel's study labels are as wide as the window times this factor.
constexpr double StudyLabelScale = 0.06;
// The container's fixed width. With miniatures and labels of at most 120 pixels it leaves 40 for
// the margins and the vertical scroll bar.
constexpr int MiniaturesWidth = 160;
constexpr int StudyLabelMaximumWidth = 120;
// In logical pixels: refreshPreviewButton() multiplies it by the screen's pixel ratio.
constexpr int MiniatureSide = 120;

// Node, image and button are matched through these three values, so both overloads fill exactly
// the same fields. A null node gives a default element.
tag_BUFFER_ELEMENT elementOf(const ZeDicomDirNode* node)
{
    tag_BUFFER_ELEMENT e;
    if (node) {
        e.sSOP = node->referencedSopInstanceUid();
        e.iFrameNumber = node->frameNumber();
        e.sType = node->directoryRecordType();
    }
    return e;
}

// Copies three fields out of the image's fuller element and leaves the rest at their defaults, so
// that the result is built like one made from a node.
tag_BUFFER_ELEMENT elementOf(ZeDicomImage* image)
{
    tag_BUFFER_ELEMENT e;
    if (image) {
        const tag_BUFFER_ELEMENT full = image->element();
        e.sSOP = full.sSOP;
        e.iFrameNumber = full.iFrameNumber;
        e.sType = full.sType;
    }
    return e;
}

// A null or empty series, or one whose first node is null, counts as not SR. Callers therefore
// test for those cases themselves.
bool isSrSeries(const QList<ZeDicomDirNode*>* series)
{
    return series && !series->isEmpty() && series->first() && series->first()->directoryRecordType() == srRecord;
}

// The box's display-mode button: the bar button whose menu holds the box's "CINE" entry.
QToolButton* displayModeButtonOf(ZeGridBoxItem* box)
{
    QAction* cine = box->displayModeAction(ZeGridBoxItem::Cine);
    if (!cine)
        return nullptr;
    // The button has no name to search for, so it is recognised by its menu: the one that contains
    // the box's own Cine action. Null when no button of the box has such a menu.
    for (QToolButton* button : box->findChildren<QToolButton*>()) {
        if (button->menu() && button->menu()->actions().contains(cine))
            return button;
    }
    return nullptr;
}

// A bar button does not take over the text of a menu entry that is checked from code, so the text
// and tool tip are copied by hand after the mode changes.
void showEntryOnButton(ZeGridBoxItem* box, QAction* entry)
{
    QToolButton* button = displayModeButtonOf(box);
    if (!button || !entry)
        return;
    button->setText(entry->text());
    button->setToolTip(entry->toolTip());
}

} // namespace

// ---- Dock -------------------------------------------------------------------------------

void ZeWindow::createMiniaturesDock()
{
    // Container and dock are made only when missing, so a later call keeps the existing ones and
    // just refreshes the action.
    if (!miniaturesContainer)
        miniaturesContainer = createMiniaturesArea();
    if (!miniaturesDock) {
        auto* dock = new ZeDockWidget(tr("Miniatures"), this);
        dock->setObjectName(QStringLiteral("Miniatures"));
        connect(dock, &QDockWidget::visibilityChanged, this, &ZeWindow::showPreviewsBox);
        // Layout mode 3 gets a dock that can be closed, moved and floated, at the left or right
        // side only. Modes 1 and 2 keep Qt's default features, and any other mode gets a fixed
        // dock without them.
        if (layoutModeValue == 3) {
            dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
            dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                              QDockWidget::DockWidgetFloatable);
        } else if (layoutModeValue != 1 && layoutModeValue != 2) {
            dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
        }
        dock->setWidget(miniaturesContainer);
        addDockWidget(Qt::LeftDockWidgetArea, dock, Qt::Horizontal);
        // Floating and hidden from the start in layout mode 3.
        if (layoutModeValue == 3) {
            dock->setFloating(true);
            dock->hide();
        }
        miniaturesDock = dock;
    }
    if (miniaturesDock) {
        // The dock owns this action and returns the same one each time. The unique connection
        // keeps a repeated call from running the slot twice for one click.
        miniaturesAction = miniaturesDock->toggleViewAction();
        if (layoutModeValue == 3)
            connect(miniaturesAction.data(), &QAction::triggered, this, &ZeWindow::miniaturesDockActionTriggered,
                    Qt::UniqueConnection);
        miniaturesAction->setIcon(QIcon(QStringLiteral(":/resources/study_50.png")));
    }
}

QWidget* ZeWindow::createMiniaturesArea()
{
    // Builds the column that the dock shows: the study label on top and the scroll area below it.
    // Label and area are members and are reused if they already exist.
    auto* container = new QWidget;
    container->setFixedWidth(MiniaturesWidth);
    if (!currentStudyLabel) {
        currentStudyLabel = new ZePreviewStudyLabel(this, tr("current study"));
        currentStudyLabel->setWordWrap(true);
    }
    if (!miniaturesArea) {
        miniaturesArea = new ZeScrollArea;
        connect(miniaturesArea.data(), &ZeScrollArea::scrollAreaMoved, this,
                qOverload<>(&ZeWindow::updateCurrentStudyLabel));
    }
    // Narrow side margins: the scroll area takes the whole width, so that it
    // keeps room for the miniatures and for its vertical scroll bar beside
    // them (a patient with several studies needs it).
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(currentStudyLabel, 0, Qt::AlignHCenter);
    layout->addWidget(miniaturesArea, 0);
    container->setLayout(layout);
    // The rest of the class moves the area and the header through signals. centerScrollArea
    // carries a position inside the panel and previewChanged carries the button. Scrolling by hand
    // goes through the overload without arguments, which looks for the topmost miniature itself.
    connect(this, &ZeWindow::centerScrollArea, miniaturesArea.data(), &ZeScrollArea::centerOnClick);
    connect(this, &ZeWindow::previewChanged, this, qOverload<QAbstractButton*>(&ZeWindow::updateCurrentStudyLabel));
    return container;
}

ZeScrollArea* ZeWindow::miniaturesScrollArea() const
{
    return miniaturesArea;
}

ZePreviewStudyLabel* ZeWindow::currentStudyLabelWidget() const
{
    return currentStudyLabel;
}

void ZeWindow::showPreviewsBox(bool shown)
{
    // Follows the dock's visibilityChanged signal, so the flag also changes when the dock is
    // hidden by something other than its menu entry.
    previewsDockShown = shown;
}

void ZeWindow::miniaturesDockActionTriggered(bool checked)
{
    // Places the floating dock when the user has just switched it on. Switching it off, or a
    // layout without OpenGL, needs no placing.
    if (!layoutIsOpenGL() || !checked || !miniaturesDock)
        return;
    ZeGridBoxItem* first = gridBoxList.value(0);
    if (!first)
        return;
    // Half the window's width is both the border between the two sides and the dock's position on
    // the right side.
    const int x = int(width() * 0.5);
    const int top = first->mapToGlobal(QPoint(0, 0)).y();
    const int statusTop = statusBar() ? statusBar()->mapToGlobal(QPoint(0, 0)).y() : top;
    // Nine tenths of the room between the top of the first box and the status bar. With the box at
    // 100 and the bar at 1000 this gives 810 pixels.
    const int h = int((statusTop - top) * 0.9);
    const int mouseX = mapFromGlobal(QCursor::pos()).x();
    ZeDockWidget* dock = miniaturesDock;
    // The first time, the dock gets its height and goes to the side the mouse is on. Later calls
    // keep a height the user has chosen, unless it is greater than the room allows.
    if (!dock->isPlaced()) {
        dock->setPlaced(true);
        dock->resize(dock->width(), h);
        dock->move(mouseX <= x ? 0 : x, top);
        return;
    }
    if (dock->height() > h)
        dock->resize(dock->width(), h);
    // Moves the dock only when the mouse is on the other side. In a window 1600 wide the border is
    // 800: a dock at 0 with the mouse at 1200 goes to 800, and with the mouse at 500 it stays.
    if (dock->x() <= x && mouseX > x)
        dock->move(x, top);
    else if (dock->x() >= x && mouseX <= x)
        dock->move(0, top);
}

// ---- Lookups ------------------------------------------------------------------------------

ZeButtonGroup* ZeWindow::getButtonGroup(int boxNumber) const
{
    // The entries are guarded pointers and turn null when a group is deleted elsewhere, so each is
    // tested before use. The search goes by box number and not by list position, because a rebuilt
    // group is appended at the end.
    for (const QPointer<ZeButtonGroup>& group : previewButtonGroups) {
        if (group && group->boxNumber() == boxNumber)
            return group;
    }
    return nullptr;
}

// The counterpart of getButtonGroup() for the panel. Null until createPreviewsWidget() has run for
// that box.
ZePreviewWidget* ZeWindow::getPreviewsWidget(int boxNumber) const
{
    for (const QPointer<ZePreviewWidget>& panel : previewPanels) {
        if (panel && panel->boxNumber() == boxNumber)
            return panel;
    }
    return nullptr;
}

QList<ZePreviewWidget*> ZeWindow::previewPanelList() const
{
    QList<ZePreviewWidget*> list;
    for (const QPointer<ZePreviewWidget>& panel : previewPanels) {
        if (panel)
            list.append(panel);
    }
    return list;
}

QList<ZeButtonGroup*> ZeWindow::previewGroupList() const
{
    QList<ZeButtonGroup*> list;
    for (const QPointer<ZeButtonGroup>& group : previewButtonGroups) {
        if (group)
            list.append(group);
    }
    return list;
}

ZePreview* ZeWindow::getCheckedPreviewButton(ZeGridBoxItem* box) const
{
    // Without a box the current index is taken as the box number. The result is null when the box
    // has no group or nothing in it is checked.
    ZeButtonGroup* group = getButtonGroup(box ? box->boxNumber() : currentBoxIndex);
    return group ? qobject_cast<ZePreview*>(group->checkedButton()) : nullptr;
}

// Gives a default element, not an error, when no miniature is checked.
tag_BUFFER_ELEMENT ZeWindow::getCheckedPreview(ZeGridBoxItem* box) const
{
    ZePreview* preview = getCheckedPreviewButton(box);
    return preview ? preview->element() : tag_BUFFER_ELEMENT();
}

QPointer<ZePreview> ZeWindow::checkKeyObjectPreview(const ZeDicomDirNode* node) const
{
    if (!node)
        return {};
    // Searches the miniatures of all boxes and accepts any record type, not just key objects.
    // createPreviewsWidget() uses it to learn whether a series already has a miniature somewhere.
    const tag_BUFFER_ELEMENT wanted = elementOf(node);
    for (const QPointer<ZePreview>& preview : previewWidgets) {
        if (preview && sameElement(preview->element(), wanted))
            return preview;
    }
    return {};
}

// The size of the first series, over all patients, that contains the image. An image found in none
// of them gives 0, and the caption then says so.
int ZeWindow::getSeriesImageCount(ZeDicomImage* image) const
{
    if (!image)
        return 0;
    const tag_BUFFER_ELEMENT wanted = elementOf(image);
    for (const PatientSeries* patient : fullPatientList) {
        if (!patient)
            continue;
        for (const SeriesList* series : *patient) {
            if (!series)
                continue;
            for (const ZeDicomDirNode* node : *series) {
                if (node && sameElement(elementOf(node), wanted))
                    return series->size();
            }
        }
    }
    return 0;
}

void ZeWindow::removeDeadPreviews()
{
    // Runs from the end, so that removing an entry does not shift those still to be looked at.
    for (int i = previewWidgets.size() - 1; i >= 0; --i) {
        if (!previewWidgets.at(i))
            previewWidgets.removeAt(i);
    }
}

// ---- Texts --------------------------------------------------------------------------------

QString ZeWindow::previewText(ZeDicomImage* image, int count, const QFont&, int width)
{
    if (!image)
        return QString();
    // Builds the text in two forms. A width of -1 means a menu entry, with each part on its own
    // line. Any other width means a button, where key-object mark and modality share the first
    // line. The exact width is not used beyond that choice.
    const QString keyObject = image->directoryRecordType() == keyObjectRecord ? QStringLiteral("KEY OBJECT")
                                                                              : QString();
    const QString modality = image->modality();
    ZeDicom* dicom = image->dicom();
    // The caption is a button's and a menu entry's text.
    const QString series =
        buttonText(dicom ? dicom->stringValue(QStringLiteral("SeriesDescription")) : QString());
    QStringList lines;
    if (width == -1) {
        if (dicom)
            lines << keyObject << series << modality << QString::number(count) + QStringLiteral(" img");
        else
            lines << keyObject << QString::number(count) + QStringLiteral("  img");
    } else {
        lines << keyObject + QLatin1Char(' ') + modality;
        if (dicom)
            lines << series;
        lines << QString::number(count) + QStringLiteral(" img");
    }
    // Drops empty parts, so that no blank line appears. For 24 CT images described as "Head", the
    // menu form is "Head", "CT", "24 img". The button form is " CT", "Head", "24 img", where the
    // first line keeps the space that follows the missing key-object mark.
    lines.removeAll(QString());
    return lines.join(QLatin1Char('\n'));
}

// ---- Panels -------------------------------------------------------------------------------

void ZeWindow::createPreviewsToolbox(bool all)
{
    // The current box is left for last. Outside layout mode 1 each new panel is put into the
    // scroll area as it is made, so the last one made is the one that stays visible.
    ZeGridBoxItem* current = getCurrentBox();
    if (all) {
        for (ZeGridBoxItem* box : gridBoxList) {
            if (box && box != current)
                createPreviewsWidget(box);
        }
    }
    if (current)
        createPreviewsWidget(current);
    // Rebuilding a panel deletes the old miniatures and leaves null entries in previewWidgets,
    // which are cleared once all the boxes are done.
    removeDeadPreviews();
}

void ZeWindow::createPreviewsToolbox(ZeGridBoxItem* box)
{
    if (!box)
        return;
    createPreviewsWidget(box);
    removeDeadPreviews();
}

// Despite its name it makes one miniature, for the series that starts with first. If a miniature
// for the same element exists already, that one is returned. The new one is not entered in
// previewWidgets here, which is left to the caller.
QPointer<ZePreview> ZeWindow::createPreviewsOfStudy(ZeDicomDirNode* first, int count)
{
    if (!first)
        return {};
    // Must come before the loop, which uses the pointers without testing them for null.
    removeDeadPreviews();
    const tag_BUFFER_ELEMENT wanted = elementOf(first);
    for (const QPointer<ZePreview>& preview : previewWidgets) {
        if (sameElement(preview->element(), wanted))
            return preview;
    }
    if (first->directoryRecordType() == srRecord)
        return {};
    // A transparent picture holds the place at the final icon size until refreshPreviewToolbox()
    // brings the real one, so the panel's height can be worked out at once.
    QPixmap blank(100, 100);
    blank.fill(Qt::transparent);
    const QSize iconSize = blank.size().isValid() ? blank.size() : QSize(100, 100);
    QPointer<ZePreview> preview = new ZePreview(previewCaption(first, count), QIcon(blank), iconSize, this);
    preview->setImageCount(count);
    preview->setStudyIndex(first->studyIndex());
    preview->setStudyDescription(first->studyDescription());
    preview->setElement(first->referencedSopInstanceUid(), first->frameNumber(), first->directoryRecordType());
    preview->updateStyleSheet();
    return preview;
}

void ZeWindow::createPreviewsWidget(ZeGridBoxItem* box)
{
    // Builds a complete new set of miniatures for one box and only then removes the old group and
    // panel. In that order the old miniatures are still there to be cloned.
    if (!box)
        return;
    removeDeadPreviews();
    const int number = box->boxNumber();
    auto* group = new ZeButtonGroup(number, this);
    connect(group, qOverload<QAbstractButton*>(&QButtonGroup::buttonClicked), this, &ZeWindow::buttonGroupClicked);

    QList<ZePreview*> all;
    QList<ZePreview*> remaining;
    const ZeGridBoxItem::SeriesLists lists = box->seriesList();
    for (int i = 0; i < lists.size(); ++i) {
        const SeriesList* series = lists.at(i);
        if (!series || series->isEmpty() || !series->first() || isSrSeries(series))
            continue;
        ZeDicomDirNode* first = series->first();
        QPointer<ZePreview> button;
        // A widget can sit in one panel only, so a miniature that is already shown is cloned.
        // Taking the original would pull it out of the panel of another box.
        if (QPointer<ZePreview> shown = checkKeyObjectPreview(first))
            button = shown->clone();
        else
            button = createPreviewsOfStudy(first, series->size());
        if (!button)
            continue;
        if (!previewWidgets.contains(button))
            previewWidgets.append(button);
        all.append(button);
        remaining.append(button);
        // The first series starts out checked, and the signal puts its study into the header.
        // lastPreview is set only if it is empty, so rebuilding a second box does not change which
        // click counts as a repeat.
        if (i == 0) {
            button->setChecked(true);
            emit previewChanged(button);
            if (!lastPreview)
                lastPreview = button;
        } else {
            button->setChecked(false);
        }
        // The id is the position in the box's series list, not in the panel. With CT, SR and MR
        // the SR series is skipped and the buttons get the ids 0 and 2.
        group->addButton(button, i);
    }

    // Takes out the box's earlier group, and dead entries on the way, so that getButtonGroup()
    // finds the new one. Deleting a QButtonGroup does not delete its buttons; they go with the old
    // panel below.
    for (int i = previewButtonGroups.size() - 1; i >= 0; --i) {
        ZeButtonGroup* old = previewButtonGroups.at(i);
        if (!old) {
            previewButtonGroups.removeAt(i);
        } else if (old->boxNumber() == number) {
            previewButtonGroups.removeAt(i);
            delete old;
        }
    }
    previewButtonGroups.append(group);

    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(4);
    // The scroll area stretches the panel to its height: the room left over
    // goes below the last miniature, so that each study label stays on its
    // miniatures.
    layout->addStretch(1);
    // Adds up the height that the layout needs, starting with room for the margins. It becomes the
    // panel's minimum, so the scroll area scrolls instead of squeezing the miniatures.
    int height = 6;
    // A study's label is never wider than its miniatures.
    const int labelWidth = qMin(int(width() * StudyLabelScale), StudyLabelMaximumWidth);
    // Groups the miniatures by study and keeps their order, working backwards because each
    // insertion goes to the top. For A1, B1, A2 the first pass inserts A2, then A1 above it, then
    // label A. The next pass inserts B1 and label B. From the top the panel reads: label B, B1,
    // label A, A1, A2.
    for (int a = all.size() - 1; a >= 0 && !remaining.isEmpty(); --a) {
        ZePreview* anchor = all.at(a);
        // Already placed together with a later miniature of the same study.
        if (!remaining.contains(anchor))
            continue;
        const int study = anchor->studyIndex();
        for (int r = remaining.size() - 1; r >= 0; --r) {
            ZePreview* button = remaining.at(r);
            if (button->studyIndex() != study)
                continue;
            layout->insertWidget(0, button, 0, Qt::AlignHCenter);
            height += button->sizeHint().height() + 4;
            // Removing at the current position is harmless in a loop that runs downwards.
            remaining.removeAt(r);
        }
        auto* label = new ZePreviewStudyLabel(this, anchor->studyDescription(), labelWidth, true);
        QFont font = label->font();
        font.setPixelSize(12);
        label->setFont(font);
        label->setMaximumHeight(14);
        // Elided to its width, the label may grow to show more, never wider
        // than the miniatures: the panel keeps to the scroll area's width.
        label->setMaximumWidth(StudyLabelMaximumWidth);
        layout->insertWidget(0, label, 0, Qt::AlignHCenter);
        height += 4;
    }

    auto* panel = new ZePreviewWidget(number);
    panel->setLayout(layout);
    panel->setMinimumHeight(height + 2);
    // The old panel is the parent of its miniatures and labels, so deleting it deletes them too.
    // Their entries in previewWidgets become null, and createPreviewsToolbox() removes these
    // afterwards.
    for (int i = previewPanels.size() - 1; i >= 0; --i) {
        ZePreviewWidget* old = previewPanels.at(i);
        if (!old) {
            previewPanels.removeAt(i);
        } else if (old->boxNumber() == number) {
            previewPanels.removeAt(i);
            delete old;
        }
    }
    previewPanels.append(panel);

    // In layout mode 1 a panel of another box stays out of the scroll area until that box becomes
    // current and changeCurrentPreviewButtons() places it.
    if (!(layoutModeValue == 1 && box != getCurrentBox()))
        placePanel(panel);
}

// The panel becomes the scroll area's widget; the panel it held is kept, hidden.
void ZeWindow::placePanel(ZePreviewWidget* panel)
{
    if (!miniaturesArea || !panel)
        return;
    if (miniaturesArea->widget() == panel)
        return;
    // takeWidget() must come before setWidget(), because QScrollArea deletes the widget it holds
    // when it gets a new one. The old panel stays reachable through previewPanels and can be
    // placed again.
    if (QWidget* old = miniaturesArea->takeWidget()) {
        old->setParent(nullptr);
        old->hide();
    }
    miniaturesArea->setWidget(panel);
    if (layoutIsOpenGL())
        miniaturesArea->resize(panel->width(), miniaturesArea->height());
    miniaturesArea->update();
    panel->show();
}

// ---- What the loader is asked for, and what it delivers ---------------------------------

QList<tag_BUFFER_ELEMENT> ZeWindow::getPreviews(bool firstTime)
{
    // The first request covers all boxes. Later ones ask only for what the current box still
    // lacks.
    if (!firstTime)
        return getPreviewsOfBox(getCurrentBox());
    QList<tag_BUFFER_ELEMENT> list;
    for (ZeGridBoxItem* box : gridBoxList) {
        if (box)
            list += getPreviewsOfBox(box);
    }
    return list;
}

QList<tag_BUFFER_ELEMENT> ZeWindow::getPreviewsOfBox(ZeGridBoxItem* box)
{
    // Returns the elements whose picture has not arrived yet. For miniatures that do have one, it
    // brings the caption up to date when their series has grown.
    if (!box || previewButtonGroups.isEmpty())
        return {};
    ZeButtonGroup* group = getButtonGroup(box->boxNumber());
    if (!group)
        return {};
    QList<tag_BUFFER_ELEMENT> list;
    const ZeGridBoxItem::SeriesLists lists = box->seriesList();
    for (QAbstractButton* button : group->buttons()) {
        auto* preview = qobject_cast<ZePreview*>(button);
        if (!preview)
            continue;
        const tag_BUFFER_ELEMENT e = preview->element();
        if (!preview->iconLoaded()) {
            // Only the three identifying fields go into the request; whatever else the button's
            // element holds is left out.
            tag_BUFFER_ELEMENT wanted;
            wanted.sSOP = e.sSOP;
            wanted.iFrameNumber = e.iFrameNumber;
            wanted.sType = e.sType;
            list.append(wanted);
            continue;
        }
        for (const SeriesList* series : lists) {
            if (!series)
                continue;
            for (const ZeDicomDirNode* node : *series) {
                // Skips a miniature whose count is already right. If it says 40 and the series now
                // holds 60, text and count are set once, and from then on the counts are equal and
                // the remaining nodes pass by.
                if (!node || !sameElement(elementOf(node), e) || series->size() == preview->imageCount())
                    continue;
                preview->setText(previewCaption(node, series->size()));
                preview->setImageCount(series->size());
                preview->update();
            }
        }
    }
    // The box's miniatures are loading while some still wait for their picture.
    box->setLoadingPreviews(!list.isEmpty());
    return list;
}

void ZeWindow::refreshPreviewToolbox(const QList<ZeDicomImage*>& images)
{
    // Takes the delivered images and gives each to every miniature that waits for it, in whatever
    // box. The same text and picture then go to the window's series entries and to the series menu
    // of each box.
    ZeGridBoxItem* current = getCurrentBox();
    if (!current)
        return;
    bool refreshed = false;
    for (ZeDicomImage* image : images) {
        if (!image)
            continue;
        // The reference keeps the image in use while it is rendered and handed round. It is
        // matched by the release() after the inner loop, so a way out added in between would have
        // to release it as well.
        image->addRef();
        const tag_BUFFER_ELEMENT wanted = elementOf(image);
        removeDeadPreviews();
        // Works on a copy of the list, so a change to previewWidgets during the updates does not
        // disturb the loop. The guarded pointers still show when a miniature has gone.
        const QList<QPointer<ZePreview>> previews = previewWidgets;
        for (const QPointer<ZePreview>& preview : previews) {
            if (!preview || preview->iconLoaded() || !sameElement(preview->element(), wanted))
                continue;
            const int count = getSeriesImageCount(image);
            // Marks the miniature as loaded, so a second image with the same element does not
            // render it again.
            refreshPreviewButton(current, preview, image, count);
            // The button got its own form of the text just above; this is the menu form. It is
            // kept on the miniature so that createPreviewsBarListMenuActions() can use it when the
            // entries are made anew.
            const QString text = previewText(image, count, preview->font(), -1);
            preview->setSeriesEntryText(text);
            const QImage picture = image->displayImage();
            const tag_BUFFER_ELEMENT element = preview->element();
            refreshPreviewIcon(element, picture, text, count, image->isMpegVideo());
            for (ZeGridBoxItem* box : gridBoxList) {
                if (box)
                    box->refreshPreviewInSeriesMenu(element, picture, text, count);
            }
            refreshed = true;
        }
        image->release();
    }
    // The current box is asked for again because it may have changed during the updates. One
    // miniature that was refreshed is enough to end the first loading.
    if (refreshed && current == getCurrentBox() && current->loadingFirstTime())
        current->setLoadingFirstTime(false);
}

// A rendered image owns its pixels: its scaled copy becomes the icon.
void ZeWindow::refreshPreviewButton(ZeGridBoxItem*, QPointer<ZePreview> preview, ZeDicomImage* image, int count)
{
    if (!preview || !image)
        return;
    // The text is made for the button and is refreshed even when the icon is already there,
    // because the count may have changed.
    const QString text = previewText(image, count, preview->font(), preview->width());
    if (!preview->iconLoaded()) {
        // A structured report has no picture. It gets an empty icon and still counts as loaded, so
        // getPreviewsOfBox() stops asking for it.
        if (image->isStructuredReport()) {
            preview->setIcon(QIcon());
        } else {
            QImage picture = image->renderImage(true, true);
            // A frame that cannot be made renders nothing more after its
            // placeholder: the placeholder is the icon.
            if (picture.isNull())
                picture = image->displayImage();
            // As many pixels as the screen shows of it (twice the side at 200 %).
            const int side = qRound(MiniatureSide * qMax<qreal>(1.0, preview->devicePixelRatioF()));
            if (!picture.isNull())
                picture = picture.scaled(side, side, Qt::KeepAspectRatio, Qt::FastTransformation);
            // Mirroring comes after scaling, so it has only the miniature's few pixels to turn.
            drawPreviewImage(image, &picture);
            preview->setIcon(QIcon(QPixmap::fromImage(picture)));
        }
        // Set even if no picture could be made; otherwise the same element would be requested
        // again each time and the box would go on counting as loading.
        preview->setIconLoaded(true);
    }
    preview->setText(text);
    preview->setImageCount(count);
    preview->update();
}

void ZeWindow::drawPreviewImage(ZeDicomImage* image, QImage* picture) const
{
    // Mirroring is tied to this setting: with any value but 1 the picture stays as rendered.
    if (hanging3dcf != 1 || !image)
        return;
    drawPreviewImage(image->sopClassUid(), image->bottomOrientation(), image->leftOrientation(),
                     image->rightOrientation(), picture);
}

// Turns the picture in place, working from the orientation letters at its edges. A null picture or
// another SOP class leaves it unchanged.
void ZeWindow::drawPreviewImage(const QString& sopClassUid, const QString& bottom, const QString& left,
                                const QString& right, QImage* picture)
{
    if (!picture || picture->isNull() || sopClassUid != craniofacialClass)
        return;
    // H or A at the bottom edge means that the picture is upside down for this purpose. An empty
    // orientation never causes a turn.
    const bool vertical = !bottom.isEmpty() && (bottom.contains(QLatin1Char('H')) || bottom.contains(QLatin1Char('A')));
    // Needs both sides: no R at the left, and R or A at the right. With H at the bottom, L at the
    // left and R at the right, both turns apply. With F, R and L neither does.
    const bool horizontal = !left.isEmpty() && !left.contains(QLatin1Char('R')) && !right.isEmpty() &&
                            (right.contains(QLatin1Char('R')) || right.contains(QLatin1Char('A')));
    if (vertical || horizontal)
        *picture = picture->mirrored(horizontal, vertical);
}

// Brings the entries made by createPreviewsBarListMenuActions() up to date for one element.
// Entries for other series are passed over.
void ZeWindow::refreshPreviewIcon(const tag_BUFFER_ELEMENT& element, const QImage& picture, const QString& text,
                                  int count, bool video)
{
    for (const QPointer<ZePreviewsBarListMenuAction>& entry : seriesEntries) {
        if (!entry || !sameElement(entry->element(), element))
            continue;
        // A video gets the style's computer icon in place of a frame. Without a picture the entry
        // keeps the icon it has, and count and text are still renewed.
        if (video)
            entry->setIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
        else if (!picture.isNull())
            entry->setIcon(QIcon(QPixmap::fromImage(
                picture.scaled(int(width() * 0.2), height(), Qt::KeepAspectRatio, Qt::SmoothTransformation))));
        entry->setImageCount(count);
        entry->setText(text);
    }
}

// ---- Series entries -----------------------------------------------------------------------

void ZeWindow::createPreviewsBarListMenuActions()
{
    // The new entries are collected in a local list and replace the old ones only at the end, so
    // seriesEntries does not hold a half-built set in between.
    QList<QPointer<ZePreviewsBarListMenuAction>> entries;
    const ZeGridBoxItem* first = gridBoxList.value(0);
    // The patient of the first box decides. The window's own index is used only while there is no
    // box, and an index out of range leaves the list empty.
    const int patient = first ? first->patientIndex() : currentPatientIndex;
    if (patient >= 0 && patient < fullPatientList.size() && fullPatientList.at(patient)) {
        for (const SeriesList* series : *fullPatientList.at(patient)) {
            if (!series || series->isEmpty() || !series->first() || isSrSeries(series))
                continue;
            const ZeDicomDirNode* node = series->first();
            auto* entry = new ZePreviewsBarListMenuAction(this);
            const tag_BUFFER_ELEMENT element = elementOf(node);
            entry->setElement(element);
            // The element is stored a second time as the action's data, so code that has only a
            // QAction can still read it.
            entry->setData(QVariant::fromValue(element));
            QPointer<ZePreview> shown;
            // An entry made after the images have arrived would miss refreshPreviewIcon(), so it
            // takes text, count and icon from the miniature of the same series.
            for (const QPointer<ZePreview>& preview : previewWidgets) {
                if (preview && sameElement(preview->element(), element)) {
                    shown = preview;
                    break;
                }
            }
            if (shown) {
                // The menus' form of the text, as the entries were given it
                // when the image arrived; the caption until then.
                const QString text = shown->seriesEntryText();
                entry->setText(text.isEmpty() ? previewCaption(node, series->size()) : text);
                entry->setImageCount(shown->imageCount());
                entry->setIcon(shown->icon());
            } else {
                entry->setText(previewCaption(node, series->size()));
                entry->setImageCount(series->size());
            }
            entries.append(entry);
        }
    }
    // The old actions belong to the window and would live as long as it does, so they are deleted
    // here.
    for (const QPointer<ZePreviewsBarListMenuAction>& old : seriesEntries)
        delete old.data();
    seriesEntries = entries;
}

// ---- Study label and the other boxes' menus ----------------------------------------------

void ZeWindow::updateCurrentStudyLabel(QAbstractButton* button)
{
    // previewChanged may carry a null button, as after a click that names no miniature. The header
    // then keeps the study it shows.
    auto* preview = qobject_cast<ZePreview*>(button);
    if (!preview || !currentStudyLabel)
        return;
    currentStudyLabel->setText(preview->studyDescription());
    currentStudyLabel->show();
}

void ZeWindow::updateCurrentStudyLabel()
{
    if (!currentStudyLabel)
        return;
    // Finds the miniature that is highest on the screen. An empty visible region sorts out those
    // scrolled away and those in hidden panels. With visible ones at 120, 260 and 400, the study
    // of the one at 120 is named.
    ZePreview* top = nullptr;
    int topY = 0;
    for (const QPointer<ZePreview>& preview : previewWidgets) {
        if (!preview || preview->visibleRegion().isEmpty())
            continue;
        const int y = preview->mapToGlobal(QPoint(0, 0)).y();
        if (!top || y < topY) {
            top = preview;
            topY = y;
        }
    }
    // With nothing visible, for instance while the dock is closed, the header is left as it was.
    if (!top)
        return;
    currentStudyLabel->setText(top->studyDescription());
    currentStudyLabel->show();
}

void ZeWindow::updatePreviewChanged(QAbstractButton* button)
{
    auto* preview = qobject_cast<ZePreview*>(button);
    auto* group = preview ? qobject_cast<ZeButtonGroup*>(preview->group()) : nullptr;
    if (!group)
        return;
    // Here the group's box number is used directly as an index into gridBoxList, so the range is
    // checked before the box is read.
    const int number = group->boxNumber();
    if (number < 0 || number >= gridBoxList.size() || !gridBoxList.at(number))
        return;
    ZeGridBoxItem* box = gridBoxList.at(number);
    const int patient = box->patientIndex();
    if (patient < 0 || patient >= fullPatientList.size() || !fullPatientList.at(patient))
        return;
    // Confirms that the miniature belongs to the patient its box shows. If it does not, the other
    // boxes' menus are left alone.
    bool found = false;
    for (const SeriesList* series : *fullPatientList.at(patient)) {
        // A null series is replaced by an empty list, so the loop simply has nothing to do.
        for (const ZeDicomDirNode* node : series ? *series : SeriesList()) {
            if (node && sameElement(elementOf(node), preview->element())) {
                found = true;
                break;
            }
        }
        if (found)
            break;
    }
    if (!found)
        return;
    for (ZeGridBoxItem* other : gridBoxList) {
        if (other && other != box)
            other->updatePreviewsMenu(number);
    }
}

// ---- Clicks and check marks --------------------------------------------------------------

void ZeWindow::buttonGroupClicked(QAbstractButton* button)
{
    // Loads the clicked series into its box. The steps are: find the box the click belongs to,
    // move the check mark, choose Cine or Still for the series, lay out the page, and tell the
    // rest of the window.
    ZeGridBoxItem* box = getCurrentBox();
    if (!box)
        return;
    // The visible panel may belong to a box other than the current one. In that case its box is
    // made current first, since everything below works on the current box.
    ZePreviewWidget* shownPanel = nullptr;
    for (const QPointer<ZePreviewWidget>& panel : previewPanels) {
        if (panel && panel->isVisible()) {
            shownPanel = panel;
            break;
        }
    }
    if (shownPanel && shownPanel->boxNumber() != -1 && shownPanel->boxNumber() != box->boxNumber()) {
        const int number = shownPanel->boxNumber();
        for (int i = 0; i < gridBoxList.size(); ++i) {
            if (gridBoxList.at(i) && gridBoxList.at(i)->boxNumber() == number) {
                currentBoxIndex = i;
                emit currentBoxChanged();
                break;
            }
        }
        // Read again, because the index has just changed and the slots of currentBoxChanged have
        // run.
        box = getCurrentBox();
        if (!box)
            return;
    }
    if (box->currentMode() == ZeGridBoxItem::Cine)
        box->stopCine();

    ZeButtonGroup* group = getButtonGroup(box->boxNumber());
    if (!group)
        return;
    for (QAbstractButton* other : group->buttons()) {
        if (other != button && other->isChecked()) {
            // An exclusive QButtonGroup does not let its checked button be unchecked, so the rule
            // is lifted for that one step and put back at once.
            group->setExclusive(false);
            other->setChecked(false);
            group->setExclusive(true);
        }
    }

    QPointer<ZePreview> preview = qobject_cast<ZePreview*>(button);
    // While the box is in Cine mode, a click on the miniature used last, or on the only series,
    // restarts the sequence. The layout is then not built again.
    const bool cineRestart = box->currentMode() == ZeGridBoxItem::Cine &&
                             (button == lastPreview.data() || box->seriesList().size() == 1);
    if (cineRestart) {
        emit resetCineScene();
    } else {
        lastPreview = preview;
        if (preview) {
            if (box->scrollBar())
                box->scrollBar()->setSliderValid(false);
            tag_BUFFER_ELEMENT e = preview->element();
            int series = 0;
            int index = 0;
            // Translates the element into series and image position within this box. If the box
            // does not know it, the box falls back to the first image of its first series.
            if (!box->findElementPosition(e.sSOP, e.iFrameNumber, e.sType, &series, &index)) {
                // An element of no series of the box: its first image.
                series = 0;
                index = 0;
                const SeriesList* first = box->seriesList().value(0);
                if (first && !first->isEmpty())
                    e = elementOf(first->first());
            }
            // The series must be set before the mode and the layout, which then act on the new
            // series and not on the one being left.
            box->setCurrentSeries(series);
            if (layoutModeValue != 1)
                box->updateBoxIdentity();

            // value() returns null for a position out of range. A missing node is then treated
            // like a single image and leads to Still mode.
            const ZeGridBoxItem::SeriesLists lists = box->seriesList();
            const SeriesList* shown = lists.value(series);
            const ZeDicomDirNode* node = shown ? shown->value(index) : nullptr;
            const bool calibrating = measureButton && calibrateAction && measureButton->currentAction() == calibrateAction;
            // A multi-frame object plays as a sequence: Cine mode, the subtraction mask controls
            // enabled and the scroll bar entry taken away. The other branch reverses this for
            // single images.
            if (node && node->multiFrame()) {
                // The mode is set on the box first. The menu entry and its button are only brought
                // in line with it, since checking an action from code does not trigger it.
                box->setCurrentMode(ZeGridBoxItem::Cine);
                if (calibrating)
                    changeMeasureType(distanceAction);
                enableSubMask(true);
                if (QAction* cine = box->displayModeAction(ZeGridBoxItem::Cine)) {
                    cine->setChecked(true);
                    showEntryOnButton(box, cine);
                }
                if (scrollBarAction) {
                    scrollBarAction->setVisible(false);
                    scrollBarAction->setEnabled(false);
                    scrollBarAction->setChecked(false);
                }
            } else {
                box->setCurrentMode(ZeGridBoxItem::Still);
                enableSubMask(false);
                if (QAction* still = box->displayModeAction(ZeGridBoxItem::Still)) {
                    if (calibrating)
                        changeMeasureType(distanceAction);
                    // The saved grid comes back only when the box returns from another mode. If
                    // Still was already checked, the grid the user has now is kept.
                    if (!still->isChecked()) {
                        box->setGridLayouts(box->savedLayouts());
                        still->setChecked(true);
                    }
                    showEntryOnButton(box, still);
                }
                if (layoutModeValue != 3)
                    enableHideOrShowScrollBar(true);
            }
            if (box->loadingFirstTime())
                box->setLoadingFirstTime(false);
            // Layout first, then the view's reset, then the page's geometry. Read any earlier, the
            // geometry would describe the page before the change, and centerOn() would aim at the
            // wrong place.
            box->updateLayout(e.sSOP, e.iFrameNumber, e.sType, false, false);
            box->resetView(1);
            const QRectF page = box->getCurrentViewGeometry(e.sSOP, e.iFrameNumber, e.sType);
            box->centerOn(page.center());
            emit box->layoutChanged();
        }
    }
    // Also sent after a Cine restart, so header and scroll position follow every click that gets
    // this far.
    emit previewChanged(preview);
    if (preview)
        emit centerScrollArea(preview->pos());
}

// Moves the check mark by step buttons and wraps round at both ends. It loads nothing:
// setChecked() does not emit the buttonClicked signal that buttonGroupClicked() listens to.
void ZeWindow::changePreviewChecked(int step)
{
    ZeButtonGroup* group = getButtonGroup(currentBoxIndex);
    if (!group)
        return;
    const QList<QAbstractButton*> buttons = group->buttons();
    // Gives -1 when nothing is checked. There is then no place to start from and the call ends.
    const int checked = buttons.indexOf(group->checkedButton());
    if (checked < 0 || buttons.isEmpty())
        return;
    // Adding the size keeps the sum from going negative for a step of -1. With 5 buttons, 4 and +1
    // give 10 % 5 = 0, and 0 and -1 give 4 % 5 = 4.
    const int next = (checked + step + buttons.size()) % buttons.size();
    QAbstractButton* target = buttons.at(next);
    target->setChecked(true);
    auto* preview = qobject_cast<ZePreview*>(target);
    // Remembered as if it had been clicked, so that a real click on it in Cine mode counts as a
    // repeat.
    lastPreview = preview;
    emit previewChanged(target);
    emit centerScrollArea(target->pos());
}

void ZeWindow::changePreviewCheckedDown()
{
    changePreviewChecked(1);
}

void ZeWindow::changePreviewCheckedUp()
{
    changePreviewChecked(-1);
}

void ZeWindow::centerPreview(const tag_BUFFER_ELEMENT& element)
{
    // The same series can have a miniature in several panels. Only a visible one has a position
    // that makes sense to the scroll area.
    for (const QPointer<ZePreview>& preview : previewWidgets) {
        if (preview && preview->isVisible() && sameElement(preview->element(), element))
            emit centerScrollArea(preview->pos());
    }
}

void ZeWindow::centerPreview(ZeDicomDirNode* node)
{
    if (node)
        centerPreview(elementOf(node));
}

// Lets the check mark follow the navigation in a box. Like changePreviewChecked() it does not load
// the series, so it can be called from navigation without starting another layout. An element
// without a miniature in the box changes nothing.
void ZeWindow::checkPreview(const tag_BUFFER_ELEMENT& element, ZeGridBoxItem* box)
{
    ZeButtonGroup* group = getButtonGroup(box ? box->boxNumber() : currentBoxIndex);
    if (!group)
        return;
    for (QAbstractButton* button : group->buttons()) {
        auto* preview = qobject_cast<ZePreview*>(button);
        if (!preview || !sameElement(preview->element(), element))
            continue;
        // The group is exclusive, so this also unchecks the miniature that was checked before.
        preview->setChecked(true);
        lastPreview = preview;
        emit previewChanged(preview);
        return;
    }
}

void ZeWindow::checkPreview(ZeDicomDirNode* node, ZeGridBoxItem* box)
{
    if (node)
        checkPreview(elementOf(node), box);
}

// ---- The current box changed ---------------------------------------------------------------

void ZeWindow::changeCurrentPreviewButtons()
{
    // Brings dock, menus and buttons in line with the box that has just become current. The dock
    // part also works without a box, by the index alone; the rest needs one.
    ZeGridBoxItem* box = getCurrentBox();
    const int number = box ? box->boxNumber() : currentBoxIndex;
    ZePreviewWidget* panel = getPreviewsWidget(number);
    ZeButtonGroup* group = getButtonGroup(number);
    // A panel without miniatures is not placed, so the dock keeps the last one that had some.
    if (panel && group && !group->buttons().isEmpty()) {
        placePanel(panel);
        // The header names a study of the panel now shown: that of its
        // checked miniature, else of its first.
        QAbstractButton* named = group->checkedButton();
        updateCurrentStudyLabel(named ? named : group->buttons().first());
    }
    updateActions();
    updatePatientDialogFromSeriesChanged();
    if (!box)
        return;
    // While another box or the patient is still loading, the commands for navigating and opening
    // are all disabled together. They come back when this method runs again after the loading has
    // ended.
    const bool free = !box->loadingOtherBox() && !patientLoading();
    for (QAction* action : {homeAction.data(), nextImageAction.data(), previousImageAction.data(),
                            nextSeriesAction.data(), previousSeriesAction.data(), openAction.data(),
                            openFromFileAction.data()}) {
        if (action)
            action->setEnabled(free);
    }
    for (QToolButton* button : {static_cast<QToolButton*>(openButton.data()), static_cast<QToolButton*>(openFromFileButton.data()),
                                static_cast<QToolButton*>(userOpenButton.data()),
                                static_cast<QToolButton*>(userOpenFromFileButton.data()),
                                static_cast<QToolButton*>(secondOpenButton.data()),
                                static_cast<QToolButton*>(secondOpenFromFileButton.data()),
                                static_cast<QToolButton*>(previousButton.data()),
                                static_cast<QToolButton*>(homeButton.data()),
                                static_cast<QToolButton*>(nextButton.data())}) {
        if (button)
            button->setEnabled(free);
    }
    // Grid buttons are off during Cine. A box without series leaves them as they are.
    if (!box->seriesList().isEmpty())
        enableGridButtons(box->currentMode() != ZeGridBoxItem::Cine);
    // Each box has its own localizer state, so the two check boxes and the menu action are set
    // from the box that is now current.
    const bool localizer = box->localizerShown();
    checkLocalizerCheckBox(localizer);
    checkLocalizerExtCheckBox(localizer);
    if (showLocalizerAction)
        showLocalizerAction->setChecked(localizer);
    syncScrollBarEntry(box);
    updateMenus(box->currentImage(), currentBoxIndex);
    // In layout mode 1 the controller is told as well, after the window's own controls are up to
    // date.
    if (layoutModeValue == 1 && coreController)
        coreController->boxLayoutChanged();
}

void ZeWindow::hideStudy()
{
    // The Advanced level works with the tool button and the other levels with the action, so only
    // the one in use is unchecked.
    if (userLevel == Advanced) {
        if (studyButton)
            studyButton->setChecked(false);
    } else if (studyAction) {
        studyAction->setChecked(false);
    }
}

// ---- Key-object box and study boxes (layout mode 1) -------------------------------------------
// One of the key-object box, the study boxes and the reports dock stays
// visible; the central widget hides only when the reports alone are shown.

void ZeWindow::keyObjectBt(bool check)
{
    // Passes on a real change only. That ends the round trip in which showKeyObjectBox() sets the
    // button and the button sets the action.
    if (keyObjectAction && keyObjectAction->isChecked() != check)
        keyObjectAction->setChecked(check);
}

void ZeWindow::studyBt(bool check)
{
    // Stops the same round trip between the study button and its action.
    if (studyAction && studyAction->isChecked() != check)
        studyAction->setChecked(check);
}

void ZeWindow::showKeyObjectBox(bool check)
{
    const bool reportsShown = reportsDock && reportsDock->isVisible();
    const bool studyShown = studyAction && studyAction->isChecked();
    // The wish is remembered in the flag even when there is no panel or no box to apply it to.
    auto showPanel = [this](bool on) {
        if (keyObjectPanel && !gridBoxList.isEmpty())
            keyObjectPanel->setVisible(on);
        keyObjectPanelShown = on;
    };
    if (check) {
        if (centralWidget())
            centralWidget()->show();
        if (buttonKeyObjectTool)
            buttonKeyObjectTool->setChecked(true);
        showPanel(true);
        return;
    }
    // Hiding is refused when neither the study boxes nor the reports would remain. The action is
    // checked again to match the panel, which has not been touched.
    if (!studyShown && !reportsShown) {
        if (keyObjectAction)
            keyObjectAction->setChecked(true);
        return;
    }
    showPanel(false);
    if (buttonKeyObjectTool)
        buttonKeyObjectTool->setChecked(false);
    // With the study boxes off too, the central widget would be an empty area beside the reports,
    // so it is hidden. Showing either part brings it back.
    if (!studyShown && reportsShown && centralWidget())
        centralWidget()->hide();
}

void ZeWindow::showStudyBox(bool check)
{
    const bool reportsShown = reportsDock && reportsDock->isVisible();
    if (check) {
        if (studyButton)
            studyButton->setChecked(true);
        if (centralWidget())
            centralWidget()->show();
        // The study boxes sit in the row splitters, so showing or hiding those rows covers all the
        // boxes at once.
        for (QSplitter* row : rowSplitters) {
            if (row)
                row->show();
        }
        return;
    }
    const bool keyObjectShown = keyObjectBox && keyObjectBox->isVisible();
    // Hiding needs something else to look at: the key-object box itself, or the reports dock. The
    // dock counts only if a key-object box exists or the layout mode is 2. In mode 2 without that
    // box, visible reports are therefore enough.
    const bool mayGoOn = keyObjectShown || ((keyObjectBox || layoutModeValue == 2) && reportsShown);
    if (!mayGoOn) {
        // Refused: the action goes back to checked and the rows stay visible.
        if (studyAction)
            studyAction->setChecked(true);
        return;
    }
    for (QSplitter* row : rowSplitters) {
        if (row)
            row->hide();
    }
    if (studyButton)
        studyButton->setChecked(false);
    // The reports are now the only part shown, so the central widget makes room for them.
    if (!keyObjectShown && reportsShown && centralWidget())
        centralWidget()->hide();
}
