// The main window's side of the reports: gathering the patient's reports, the
// Reports dock with its panel or the Reports dialog, report full screen, and
// the links of a report that bring an image into a box.
#include "ZeWindow.h"

#include "ZeButtonGroup.h"
#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeDockWidget.h"
#include "ZeGridBoxItem.h"
#include "ZeBarButton.h"
#include "ZeGridItem.h"
#include "ZePdfInternalViewer.h"
#include "ZePdfViewer.h"
#include "ZePlayCineBar.h"
#include "ZeScrollBar.h"
#include "ZeSelectionCell.h"
#include "ZeToolButton.h"
#include "ZeUtilities.h"

#include <QAbstractButton>
#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QStatusBar>
#include <QTimer>
#include <QUrlQuery>

// Builds the dock on the first call and leaves it hidden; updateReportViewer later fills it with a
// panel and shows it. An existing dock is kept, and only its action is fetched again.
void ZeWindow::createReportsDock()
{
    // Layout mode 0 shows the reports in a dialog of their own.
    if (!reportsOnMainWindow())
        return;
    if (!reportsDock) {
        auto* dock = new ZeDockWidget(tr("Reports"), this);
        dock->setObjectName(QStringLiteral("Reports"));
        connect(dock, &QDockWidget::visibilityChanged, this, &ZeWindow::showReportBox);
        if (layoutIsOpenGL()) {
            dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
            dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                              QDockWidget::DockWidgetFloatable);
            dock->setFloating(true);
        }
        addDockWidget(Qt::LeftDockWidgetArea, dock);
        reportsDock = dock;
    }
    if (reportsDock) {
        reportsAction = reportsDock->toggleViewAction();
        // triggered comes from a user's choice or from trigger(), not from the dock being shown by
        // code, so updateReportViewer can show the dock without moving it.
        if (layoutIsOpenGL())
            connect(reportsAction.data(), &QAction::triggered, this, &ZeWindow::pdfViewerDockActionTriggered);
        reportsDock->hide();
    }
}

ZePdfInternalViewer* ZeWindow::reportPanel() const
{
    return reportViewer;
}

ZePdfViewer* ZeWindow::reportsDialog() const
{
    return reportDialog;
}

QDockWidget* ZeWindow::reportsDockWidget() const
{
    return reportsDock;
}

QAction* ZeWindow::reportsToggle() const
{
    return reportsAction;
}

void ZeWindow::resetReports()
{
    // The dialog was built from the old list, so it goes along with it; the next showReport builds
    // one from the new list. The panel in the dock stays until updateReportViewer replaces it.
    reportList.clear();
    delete reportDialog.data();
}

// The patient start's form: the medium's DICOMDIR (the file beside which the
// report folders lie) and its reader.
void ZeWindow::getReportFolder(int patientIndex)
{
    getReportFolder(dicomDir, dicomDirPath, patientIndex);
}

namespace {

// The PDFs of one report folder, inserted at the front of `list`; how many.
int takeFolderPdfs(const QString& path, bool reversed, QList<ZeReportEntry>& list)
{
    QDir dir(path);
    // A missing or unreadable folder counts as one without reports: the caller sees 0.
    if (!dir.exists() || !dir.isReadable())
        return 0;
    QDir::SortFlags order = QDir::Name;
    if (reversed)
        order |= QDir::Reversed;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden, order);
    int taken = 0;
    for (const QFileInfo& file : files) {
        if (file.suffix() != QLatin1String("pdf"))
            continue;
        ZeReportEntry entry;
        entry.sourcePath = file.absoluteFilePath();
        entry.prepared = true;
        entry.pdfFile = true;
        // Prepending turns the listing round: files 1, 2, 3 end as 3, 2, 1, all of them ahead of
        // the entries already in the list.
        list.prepend(entry);
        ++taken;
    }
    return taken;
}

// folder + upper, or folder + lower when the first does not exist.
QString folderEitherCase(const QString& folder, const QString& upper, const QString& lower)
{
    const QString first = folder + upper;
    return QFileInfo(first).isDir() ? first : folder + lower;
}

} // namespace

// Collects the reader's entries that match the patient by name and id, then the PDFs found beside
// the DICOMDIR. It adds to reportList without clearing it, so resetReports has to run before
// another patient's reports are gathered, or they would mix.
void ZeWindow::getReportFolder(ZeDicom* reader, const QString& dicomDirFilePath, int patientIndex)
{
    const QList<ZeReportEntry> candidates = reader ? reader->reports() : QList<ZeReportEntry>();
    QString name;
    QString id;
    if (patientIndex >= 0 && patientIndex < fullPatientList.size() && fullPatientList.at(patientIndex)) {
        const PatientSeries& series = *fullPatientList.at(patientIndex);
        // The patient is identified by the first node of the first series. Each pointer on the way
        // may be null; when one is, name and id stay empty and only entries with both empty match.
        if (!series.isEmpty() && series.first() && !series.first()->isEmpty() && series.first()->first()) {
            name = series.first()->first()->patientName();
            id = series.first()->first()->patientId();
        }
    }
    for (const ZeReportEntry& entry : candidates) {
        if (entry.patientName == name && entry.patientId == id)
            reportList << entry;
    }
    if (dicomDirFilePath.isEmpty())
        return;
    // Files whose names sort by character code; the order-1 listing is reversed,
    // and each is put at the front, so order 0 ends descending and 1 ascending.
    const QString folder = QFileInfo(dicomDirFilePath).absolutePath();
    const bool reversed = reportOrder == 1;
    // The second folder name is tried only when the first gave no PDF; the two are never merged.
    if (takeFolderPdfs(folderEitherCase(folder, QStringLiteral("/REPORT"), QStringLiteral("/report")), reversed,
                       reportList) > 0)
        return;
    takeFolderPdfs(folderEitherCase(folder, QStringLiteral("/REPORTS"), QStringLiteral("/reports")), reversed,
                   reportList);
}

// Brings buttons, docks and toggles in line with reportList and, where the reports live in the
// main window, replaces the panel by a new one. Call it once the list is complete: the panel is
// handed the list here, at its construction.
void ZeWindow::updateReportViewer()
{
    const QList<QPointer<ZeToolButton>> buttons{userReportButton, reportButton, secondReportButton};
    if (reportList.isEmpty()) {
        for (const QPointer<ZeToolButton>& button : buttons) {
            if (button) {
                button->setEnabled(false);
                button->hide();
            }
        }
        if (reportsAction) {
            reportsAction->setEnabled(false);
            reportsAction->setVisible(false);
        }
    } else {
        for (const QPointer<ZeToolButton>& button : buttons) {
            // isHidden() is true only for a button hidden explicitly. One that is merely invisible
            // because its parent is not shown does not count, and its enabled and checked states
            // are left alone.
            if (button && button->isHidden()) {
                button->setEnabled(true);
                button->show();
                if (reportsOnMainWindow())
                    button->setChecked(layoutModeOneOrTwo());
            }
        }
        if (reportsAction && !reportsAction->isVisible()) {
            reportsAction->setEnabled(true);
            reportsAction->setVisible(true);
        }
    }
    if (!reportsOnMainWindow())
        return;

    if (reportsDock)
        reportsDock->hide();
    if (reportViewer) {
        reportViewer->hide();
        reportViewer->setParent(nullptr);
        delete reportViewer.data();
    }
    if (!reportList.isEmpty()) {
        reportViewer = new ZePdfInternalViewer(reportList, QString());
        connect(reportViewer.data(), &ZePdfInternalViewer::hidded, this, &ZeWindow::showReport);
        connect(reportViewer.data(), &ZePdfInternalViewer::showReportFullScreen, this,
                &ZeWindow::showReportFullScreen);
        connect(reportViewer.data(), &ZePdfInternalViewer::linkClicked, this, &ZeWindow::imageLinkOnReportClicked);
        // Each patient's panel takes the same share of the window as the
        // first one's: the dock keeps one width from patient to patient.
        if (isVisible())
            applyReportPanelMinimumWidth();
        if (reportsDock) {
            reportsDock->setWidget(reportViewer);
            reportViewer->show();
            if (layoutModeOneOrTwo())
                reportsDock->show();
        }
        // With reports the miniatures share the window only in layout mode 2; without reports, in
        // the branch below, they show in each layout but the OpenGL one.
        if (miniaturesDock)
            miniaturesDock->setVisible(layoutModeValue == 2);
        if (studyAction) {
            studyAction->setEnabled(true);
            studyAction->setVisible(true);
            studyAction->setChecked(true);
        }
        if (studyButton)
            studyButton->show();
    } else {
        if (miniaturesDock)
            miniaturesDock->setVisible(!layoutIsOpenGL());
        if (keyObjectPanelShown) {
            if (studyAction) {
                studyAction->setEnabled(true);
                studyAction->setVisible(true);
                studyAction->setChecked(true);
            }
            if (studyButton)
                studyButton->show();
        } else {
            if (studyAction) {
                studyAction->setEnabled(false);
                studyAction->setVisible(false);
                studyAction->setChecked(false);
            }
            if (studyButton)
                studyButton->hide();
        }
    }
}

// True when the one patient's nodes are all SR documents. Null series and nodes are passed over,
// so a patient without a single node also gives true; no patient, several patients or an empty
// report list give false.
bool ZeWindow::onlySrDocuments() const
{
    if (fullPatientList.size() != 1 || reportList.isEmpty() || !fullPatientList.first())
        return false;
    for (const SeriesList* series : qAsConst(*fullPatientList.first())) {
        if (!series)
            continue;
        for (const ZeDicomDirNode* node : *series) {
            if (node && node->directoryRecordType() != QLatin1String("SR DOCUMENT"))
                return false;
        }
    }
    return true;
}

void ZeWindow::showWindowReportSteps()
{
    if (!layoutModeOneOrTwo())
        return;
    applyReportPanelMinimumWidth();
    if (onlySrDocuments()) {
        // The study box gives way to the reports.
        QTimer::singleShot(0, this, [this]() {
            // At the Advanced level the tool button is used, otherwise the menu entry, which also
            // stands in when there is no button. This runs after the calling code has finished, so
            // the pointers are tested here and not before.
            if (userLevel == Advanced && studyButton)
                studyButton->setChecked(false);
            else if (studyAction)
                studyAction->setChecked(false);
        });
    }
}

void ZeWindow::applyReportPanelMinimumWidth()
{
    if (!reportViewer || !layoutModeOneOrTwo())
        return;
    // A configured share outside 10 to 40 percent falls back to 40. In a window 1200 wide, 25
    // gives 300, while 5 is replaced by 40 and gives 480.
    const int percent = (pdfViewerMinWidth < 10 || pdfViewerMinWidth > 40) ? 40 : pdfViewerMinWidth;
    // The product comes first: percent / 100 in integers would be 0.
    reportViewer->setMinimumWidth(width() * percent / 100);
}

// In the main window this is a toggle: a visible dock is hidden and a hidden one shown. The
// panel's hidded signal arrives here too. In the dialog layout it only shows.
void ZeWindow::showReport()
{
    if (reportList.isEmpty())
        return;
    if (reportsOnMainWindow()) {
        if (reportsDock)
            reportsDock->setVisible(reportsDock->isHidden());
        return;
    }
    if (reportDialog)
        reportDialog->show();
    else
        reportDialog = new ZePdfViewer(reportList, QString(), this);
}

void ZeWindow::showReportBox(bool visible)
{
    reportsDockShown = visible;
    if (visible)
        return;
    const bool study = studyAction && studyAction->isChecked();
    const bool keyObjects = keyObjectAction && keyObjectAction->isChecked();
    // The window is never left without anything to show.
    if ((layoutModeValue == 1 && !study && !keyObjects) || (layoutModeValue == 2 && !study)) {
        // The dock is still in the middle of hiding when this slot runs. trigger() flips its
        // toggle back on, so it waits for the event loop.
        QTimer::singleShot(0, this, [this]() {
            if (reportsAction)
                reportsAction->trigger();
        });
    }
}

void ZeWindow::showReportFullScreen()
{
    if (!reportViewer)
        return;
    reportViewer->m_fullScreen = !reportViewer->m_fullScreen;
    reportFullScreen(reportViewer->m_fullScreen);
}

// Only enabled toggles are touched. Leaving checks both again whatever they were before; the print
// preview and miniatures docks are not brought back here.
void ZeWindow::reportFullScreen(bool on)
{
    if (on) {
        if (keyObjectAction && keyObjectAction->isEnabled())
            keyObjectAction->setChecked(false);
        if (studyAction && studyAction->isEnabled())
            studyAction->setChecked(false);
        if (printPreviewDock && printPreviewDock->isVisible())
            printPreviewDock->hide();
        if (miniaturesDock && miniaturesDock->isVisible())
            miniaturesDock->hide();
    } else {
        if (keyObjectAction && keyObjectAction->isEnabled())
            keyObjectAction->setChecked(true);
        if (studyAction && studyAction->isEnabled())
            studyAction->setChecked(true);
    }
}

// Positions the dock when the user opens it, on the half where the cursor is. Closing it, with
// checked false, moves nothing.
void ZeWindow::pdfViewerDockActionTriggered(bool checked)
{
    if (!checked || !miniaturesDock || !reportsDock)
        return;
    auto* dock = qobject_cast<ZeDockWidget*>(reportsDock.data());
    const int half = int(width() * 0.5);
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    int top = 0;
    if (!gridBoxList.isEmpty() && gridBoxList.first())
        top = gridBoxList.first()->mapToGlobal(gridBoxList.first()->pos()).y();
    const int limit = int((statusBar()->pos().y() - top) * 0.9);
    // First opening: the dock gets its height and side once. With a window 1600 wide, half is 800:
    // a cursor at x 500 puts it at 0, one at 900 puts it at 800.
    if (dock && !dock->isPlaced()) {
        dock->setPlaced(true);
        dock->resize(dock->width(), limit);
        dock->move(cursor.x() <= half ? 0 : half, top);
        return;
    }
    if (reportsDock->height() > limit)
        reportsDock->resize(reportsDock->width(), limit);
    // Later the dock moves only when it lies on the other half from the cursor, so a place the
    // user chose on the same side survives. The cursor tests exclude each other, so at most one
    // move happens.
    if (reportsDock->x() <= half && cursor.x() > half)
        reportsDock->move(half, top);
    if (reportsDock->x() >= half && cursor.x() <= half)
        reportsDock->move(0, top);
}

// ---- Report links -------------------------------------------------------------

void ZeWindow::imageLinkOnReportClicked(const QUrl& link)
{
    const QString scheme = link.scheme();
    if (scheme.compare(QLatin1String("dcimage"), Qt::CaseInsensitive) == 0) {
        // The view hands "dcimage" targets over as an opaque URL ("dcimage:UID").
        QString uid = link.host(QUrl::FullyDecoded);
        // An opaque URL has no host, so the uid is read from the path; brackets around it are cut
        // off, so [1.2.3] becomes 1.2.3. Such a link names no frame, and frame 0, the first, is
        // used.
        if (uid.isEmpty())
            uid = link.path(QUrl::FullyDecoded);
        if (uid.startsWith(QLatin1Char('[')) && uid.endsWith(QLatin1Char(']')))
            uid = uid.mid(1, uid.size() - 2);
        showLinkImage(uid, 0, QStringLiteral("IMAGE"));
        return;
    }
    if (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 &&
        scheme.compare(QLatin1String("zedicom"), Qt::CaseInsensitive) != 0) {
        showMessage(tr("Link not valid"), tr("The schema %1 is not valid").arg(scheme));
        return;
    }
    // Such a link is never opened in a browser.
    const QList<QPair<QString, QString>> items = QUrlQuery(link).queryItems(QUrl::PrettyDecoded);
    if (items.isEmpty()) {
        showMessage(tr("Link not valid"), tr("No parameters on link"));
        return;
    }
    parseLink(items);
}

void ZeWindow::parseLink(const QList<QPair<QString, QString>>& items)
{
    QString uid;
    int frame = -1;
    for (const QPair<QString, QString>& item : items) {
        const QString& key = item.first;
        if (key.compare(QLatin1String("SOPInstanceUID"), Qt::CaseInsensitive) == 0) {
            // SOPInstanceUID and epath fill the same variable, so a link naming both is refused
            // like one that repeats a key.
            if (!uid.isEmpty()) {
                showMessage(tr("Link not valid"), tr("Too many SOP Instance UID"));
                return;
            }
            uid = item.second;
        } else if (key.compare(QLatin1String("frameNumber"), Qt::CaseInsensitive) == 0) {
            if (frame != -1) {
                showMessage(tr("Link not valid"), tr("Too many frameNumber"));
                return;
            }
            // Links count frames from 1, nodes from 0: 3 becomes 2. Text that is no number reads
            // as 0, becomes -1 and ends as the first frame, just as when no frame is given.
            frame = item.second.toInt() - 1;
        } else if (key.compare(QLatin1String("epath"), Qt::CaseInsensitive) == 0) {
            if (!uid.isEmpty()) {
                showMessage(tr("Link not valid"), tr("Too many SOP Instance UID"));
                return;
            }
            const QStringList parts = item.second.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            // Empty parts are dropped, so a leading slash makes no difference: /A/B/C/1.2.3 gives
            // four parts, of which the last is the uid.
            if (parts.size() != 4) {
                showMessage(tr("Link not valid"), tr("Wrong arguments"));
                return;
            }
            uid = parts.at(3);
        }
    }
    showLinkImage(uid, frame < 0 ? 0 : frame, QStringLiteral("IMAGE"));
}

// Checks that the current patient has the image, then reduces the window to its main boxes and
// leaves the rest to completeShowLinkImage. When the image is not found, a message is all that
// happens.
void ZeWindow::showLinkImage(const QString& uid, int frame, const QString& type)
{
    int found = -1;
    if (currentPatientIndex >= 0 && currentPatientIndex < fullPatientList.size() &&
        fullPatientList.at(currentPatientIndex)) {
        const PatientSeries& series = *fullPatientList.at(currentPatientIndex);
        for (int s = 0; s < series.size(); ++s) {
            if (!series.at(s))
                continue;
            for (const ZeDicomDirNode* node : *series.at(s)) {
                if (node && node->referencedSopInstanceUid() == uid && node->frameNumber() == frame &&
                    node->directoryRecordType() == type)
                    found = s;
            }
        }
    }
    if (found < 0) {
        const QString text = tr("The linked image does not exist");
        if (expansionDone)
            showMessage(tr("Link not valid"), text);
        else
            showMessage(tr("Link not valid"),
                        QStringLiteral("%1 %2").arg(
                            text, tr("or is not loaded yet. Wait until the CD content is analyzed.")));
        return;
    }
    // fullScreen() toggles, so it is called only while full screen is on; otherwise it would ask
    // to enter it.
    if (fullScreenOn)
        fullScreen();
    stopCine();
    if (QAction* one = boxLayoutEntry(QStringLiteral("1x1")))
        one->setChecked(true);
    if (keyObjectAction && keyObjectAction->isEnabled())
        keyObjectAction->setChecked(false);
    if (studyAction && studyAction->isEnabled())
        studyAction->setChecked(true);
    if (printPreviewDock && printPreviewDock->isVisible())
        printPreviewDock->hide();
    if (miniaturesDock && miniaturesDock->isVisible())
        miniaturesDock->hide();
    if (gridBoxList.size() > numberOfMainBoxes())
        sceneBoxChanged(1, 1);
    // The second half runs from the event loop, after this call has returned, and finds its target
    // in these members. A second link handled before then replaces the first.
    pendingLinkUid = uid;
    pendingLinkFrame = frame;
    pendingLinkType = type;
    QTimer::singleShot(0, this, &ZeWindow::completeShowLinkImage);
}

namespace {

// The last node of the box's own lists that is that image, and its series.
ZeDicomDirNode* lastMatchOnBox(const ZeGridBoxItem* box, const QString& uid, int frame, const QString& type,
                               int* seriesIndex)
{
    // The index is written only on a match, so a caller's -1 survives a failed search. With
    // several matches, node and index both come from the last one.
    ZeDicomDirNode* target = nullptr;
    const ZeGridBoxItem::SeriesLists lists = box->seriesList();
    for (int s = 0; s < lists.size(); ++s) {
        if (!lists.at(s))
            continue;
        for (ZeDicomDirNode* node : *lists.at(s)) {
            if (node && node->referencedSopInstanceUid() == uid && node->frameNumber() == frame &&
                node->directoryRecordType() == type) {
                target = node;
                *seriesIndex = s;
            }
        }
    }
    return target;
}

} // namespace

void ZeWindow::completeShowLinkImage()
{
    // Comes first: it loads all series into the box again, so the image can be found there, and in
    // layout mode 1 it sets currentBoxIndex to 1, which the next line reads.
    resetDefaultSeries();
    ZeButtonGroup* group = getButtonGroup(currentBoxIndex);
    if (!group)
        return;
    // In layout mode 1 the key object box holds position 0 and the images are shown at 1.
    ZeGridBoxItem* box = gridBoxList.value(layoutModeValue == 1 ? 1 : 0);
    if (!box)
        return;
    changeGridOnBox(box, 1, 1);
    int series = -1;
    if (!lastMatchOnBox(box, pendingLinkUid, pendingLinkFrame, pendingLinkType, &series))
        return;
    // The series' own preview (a series without one, an SR, has no button):
    // clicked as the user would, it shows that series in the box.
    QAbstractButton* preview = group->button(series);
    if (!preview)
        return;
    preview->click();
    // The click lays the box out again: its node is looked up afresh.
    ZeDicomDirNode* target = lastMatchOnBox(box, pendingLinkUid, pendingLinkFrame, pendingLinkType, &series);
    if (!target)
        return;
    box->jumpToImage(target);

    // The position control follows the selected cell.
    ZeGridItem* cell = box->selectionCell() ? box->getGridItem(box->selectionCell().data()) : nullptr;
    // The cell's index counts from 0. goToStep takes it as it is, while the scroll bar below is
    // given k + 1: the fifth image, with k 4, goes to 5.
    const int k = cell ? cell->seriesIndex() : 0;
    if (box->currentMode() == ZeGridBoxItem::Cine) {
        if (QPointer<ZePlayCineBar> bar = box->playCineSlider())
            bar->goToStep(k);
        return;
    }
    if (QPointer<ZeScrollBar> bar = box->scrollBar()) {
        bar->setEnabled(false);
        bar->setSliderValid(false);
        const int s = box->currentSeries();
        const int count = (s >= 0 && s < box->seriesList().size() && box->seriesList().at(s))
                              ? box->seriesList().at(s)->size()
                              : 0;
        bar->setSliderScrollDown(scrollPositionCount(count, 1, 1));
        bar->moveSliderTo(k + 1);
    }
}

// Only hides. Unlike updateReportViewer it leaves the action, the dock and the panel as they are,
// and it does nothing when there are reports.
void ZeWindow::hideReportButtonWithoutReports()
{
    if (!reportList.isEmpty())
        return;
    for (const QPointer<ZeToolButton>& button : {userReportButton, reportButton, secondReportButton}) {
        if (button) {
            button->setEnabled(false);
            button->hide();
        }
    }
}
