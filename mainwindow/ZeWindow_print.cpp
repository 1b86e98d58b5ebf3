// The window's print queue: adding images, series and zones to the pages,
// the print preview dock and its menu, page setup, and the print command
// that hands the queue to a print job.
#include "ZeWindow.h"

#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeGridItem.h"
#include "ZeLocalizer.h"
#include "ZeLocalizerImage.h"
#include "ZePageSetup.h"
#include "ZePrintPageThread.h"
#include "ZePrintPreview.h"
#include "ZePrintPreviewWidget.h"
#include "ZePrintSnapshot.h"
#include "ZeSelectionCell.h"
#include "ZeToolButton.h"
#include "ZeView.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QGraphicsRectItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// The two-point QRect constructor counts both corners as inside, so (2,3) and (5,7) give 4 by 5
// pixels. The corners may come in either order. Without overlap the result is empty, and the
// caller has to test for that.
QRect clippedRect(const QPoint& a, const QPoint& b, const QRect& bounds)
{
    return QRect(a, b).normalized().intersected(bounds);
}

} // namespace

// ---- The queue ----------------------------------------------------------------------

QList<tag_CHANGES*> ZeWindow::allBoxChanges() const
{
    // The lists of the boxes are joined in grid order. The entries are pointers, not copies, and
    // an empty slot in the grid is skipped.
    QList<tag_CHANGES*> changes;
    for (ZeGridBoxItem* box : gridBoxList) {
        if (box)
            changes += box->listOfChanges();
    }
    return changes;
}

// Counts images rather than pages, because clearing the queue leaves one blank page behind. A
// non-empty page list therefore does not mean there is something to print.
bool ZeWindow::queueHoldsImage() const
{
    for (const ZePrintPreview* page : printPages) {
        if (page->imageCount() > 0)
            return true;
    }
    return false;
}

void ZeWindow::updatePrintQueueActions()
{
    // A hold on the print commands keeps these entries disabled even with images in the queue.
    // They look at the whole queue, while the entries further down look only at the page on show.
    const bool queued = !printCommandsHeld && queueHoldsImage();
    if (printAction)
        printAction->setEnabled(queued && printAction->isVisible());
    if (printClearJobAction)
        printClearJobAction->setEnabled(queued && printClearJobAction->isVisible());
    if (dockPrintAction)
        dockPrintAction->setEnabled(queued);
    // The dock's and the preview menu's entries follow the page on show,
    // whatever filled or emptied the queue.
    const bool filled = !printPages.isEmpty() && currentPrintPage >= 0 && currentPrintPage < printPages.size() &&
                        !printPages.at(currentPrintPage)->isEmpty();
    // The dock and menu actions are created by separate methods and may not exist yet when the
    // queue changes, so a null action is passed over.
    auto enable = [](QAction* action, bool on) {
        if (action)
            action->setEnabled(on);
    };
    // The test of filled has to come first: it proves that currentPrintPage is a valid index,
    // which is -1 after the job was cleared.
    enable(menuDeleteImageAction, filled && printPages.at(currentPrintPage)->selectedImage() != -1);
    enable(menuClearQueueAction, filled);
    enable(dockClearQueueAction, filled);
    enable(menuDeletePageAction, filled);
    enable(menuClearJobAction, filled);
}

// Makes sure the last page has room, so a caller can add its cell to printPages.last() right
// afterwards. When the last page still has room nothing happens, and makeCurrent then has no
// effect on the page on show.
void ZeWindow::createPrintPreview(bool makeCurrent)
{
    if (!printPages.isEmpty() && !printPages.last()->isFull())
        return;
    // The short side follows the window's width and the long side is 1.41 times that, close to the
    // A4 ratio. With w at 300, a portrait page is 300 by 423 and a landscape page 423 by 300.
    const double w = width() * pageScale;
    const bool portrait = printOrientation == 0;
    auto* page = new ZePrintPreview(printRows, printColumns, portrait ? w : w * 1.41, portrait ? w * 1.41 : w,
                                    printAnnotations, printLocalizer, this);
    // The page stays hidden as a child of the window until createPrintPreviewContainer() puts it
    // into a layout and shows it.
    page->hide();
    printPages.append(page);
    if (makeCurrent)
        currentPrintPage = printPages.size() - 1;
}

// The localizer picture over the image's cell, rendered at the image's fit size.
void ZeWindow::renderLocalizerOf(ZeGridBoxItem* box, ZeDicomImage* image, ZePrintCell* cell)
{
    // The box's current image is represented by the selection cell if there is one, any other
    // image by its own grid item. The localizer is looked up by that item. The casts give both
    // branches one common pointer type.
    QGraphicsItem* over = image == box->currentImage() && box->selectionCell()
                              ? static_cast<QGraphicsItem*>(box->selectionCell().data())
                              : static_cast<QGraphicsItem*>(box->getGridItem(image));
    const QPointer<ZeLocalizerImage> localizer = box->getLocalizerImage(over);
    if (!localizer)
        return;
    // An image without a usable display size falls back to the size of the cell's picture, so the
    // caller must have set cell->picture before this call.
    QSizeF fit = image->displaySize();
    if (fit.width() <= 0 || fit.height() <= 0)
        fit = cell->picture.size();
    cell->localizerPicture = localizer->renderImage(fit.width(), fit.height());
    // The reference goes into the print values as well as the picture, which is why callers run
    // this before takePrintValues().
    cell->localizerReference.sSOP = localizer->sopInstanceUid();
    cell->localizerReference.iFrameNumber = localizer->frameNumber();
    cell->localizerReference.sType = localizer->directoryRecordType();
}

void ZeWindow::addImageOnPrinter(ZeDicomImage* im)
{
    // Queues one image of the current box: the given one, or the one shown when im is null. The
    // cell is filled first, then its print values are taken, and only then does it join the last
    // page.
    ZeGridBoxItem* box = getCurrentBox();
    if (!box)
        return;
    // The frame on screen, also while a cine loop shows it.
    ZeDicomImage* image = im ? im : box->shownImage();
    if (!image || image->isNotOnMedium())
        return;
    if (image->isUndecodable()) {
        warnNotPrinted({failedImageText(image)});
        return;
    }
    // A video frame is accepted only while the queue holds no image. A blank page does not count
    // against it.
    if (image->isMpegVideo() && queueHoldsImage()) {
        showMessage(QStringLiteral("WARNING"), tr("It is possible to print only one image at time with MPEG-2."));
        return;
    }
    // The reference belongs to the cell from here on. It is taken after the last early return, so
    // the refusals above have nothing to give back.
    image->addRef();
    createPrintPreview(true);
    ZePrintCell cell;
    cell.image = image;
    cell.lines = ZeGridBoxItem::getAnnotations(image, getSeriesImageCount(image), box->annotationFont(),
                                               box->annotationColor(), box->listOfChanges());
    cell.picture = box->getImageForPrint(image);
    renderLocalizerOf(box, image, &cell);
    // Reads the lines and the localizer reference from the cell, so it has to follow the steps
    // that fill them.
    takePrintValues(&cell, printSnapshotContext());
    printPages.last()->addCell(cell, allBoxChanges());
    addPrintPreviewPage(currentPrintPage);
}

void ZeWindow::getImagesForPrintSlot(bool size)
{
    // Answering no still queues the image on show. Answering yes only asks the box to load its
    // series, and only when size is true; nothing is added to a page here.
    if (!askYesNo(QString(), tr("Add all images of current series") + QStringLiteral("?"))) {
        addImageOnPrinter();
        return;
    }
    ZeGridBoxItem* box = getCurrentBox();
    if (size && box)
        box->loadingImagesForPrint();
}

// The images of a series print request, each with one reference the box took.
void ZeWindow::addSeriesOnPrinter(const QList<ZeDicomImage*>& images)
{
    ZeGridBoxItem* box = getCurrentBox();
    // The references were taken on behalf of this call, so with no box to print from each one is
    // released before leaving.
    if (!box) {
        for (ZeDicomImage* image : images) {
            if (image)
                image->release();
        }
        return;
    }
    QList<QPointer<ZeLocalizer>> localizers = box->localizers();
    const QString study = box->currentStudyInstanceUid();
    // The preview is rebuilt once after the loop, not for each image, and not at all if every
    // image was skipped.
    bool added = false;
    QStringList undecodable;
    // Gathering the context walks all boxes, so one is built and shared by the whole series.
    const ZePrintSnapshotContext context = printSnapshotContext();
    for (ZeDicomImage* image : images) {
        if (!image)
            continue;
        // The box's reference goes back with an image that is not printed.
        if (image->isNotOnMedium() || image->isUndecodable()) {
            if (image->isUndecodable())
                undecodable << failedImageText(image);
            image->release();
            continue;
        }
        // Called for each image because the previous one may have filled the last page. If a page
        // takes four images, five images on an empty queue end on a second page, and that page
        // becomes the current one.
        createPrintPreview(true);
        ZePrintCell cell;
        cell.image = image;
        // The image total given to the annotations is the length of this request, where a single
        // added image uses getSeriesImageCount().
        cell.lines = ZeGridBoxItem::getAnnotations(image, images.size(), box->annotationFont(),
                                                   box->annotationColor(), box->listOfChanges());
        cell.picture = box->getImageForPrint(image);
        if (box->localizerShown() && !localizers.isEmpty()) {
            // The localizer is sought in three steps: the active one for this study, then the one
            // the image itself refers to, and last the first in the list, which is enabled through
            // its own image before the active one is looked up again.
            QPointer<ZeLocalizer> localizer = findActiveLocalizer(localizers, study);
            if (!localizer && !image->localizerReferenceUid().isEmpty())
                localizer = findLocalizer(localizers, image->localizerReferenceUid(), study);
            if (!localizer && localizers.first() && localizers.first()->image) {
                ZeDicomImage* first = localizers.first()->image;
                ZeGridBoxItem::enableImageLocalizer(localizers, study, first->sopInstanceUid(),
                                                    first->frameNumber(), first->directoryRecordType());
                localizer = findActiveLocalizer(localizers, study);
            }
            if (localizer) {
                // This item exists only to draw the small picture and supply the reference. Both
                // are read out before it is deleted, so nothing in the cell points to it.
                QPointer<ZeLocalizerImage> item = box->createLocalizerImage(localizer, image);
                if (item) {
                    cell.localizerPicture = item->renderImage(50, 50);
                    cell.localizerReference.sSOP = item->sopInstanceUid();
                    cell.localizerReference.iFrameNumber = item->frameNumber();
                    cell.localizerReference.sType = item->directoryRecordType();
                    delete item.data();
                }
            }
        }
        takePrintValues(&cell, context);
        printPages.last()->addCell(cell, allBoxChanges());
        added = true;
    }
    if (added)
        addPrintPreviewPage(currentPrintPage);
    // Images that failed are collected during the loop and named in one message, after the
    // printable ones are already in the preview.
    if (!undecodable.isEmpty())
        warnNotPrinted(undecodable);
}

void ZeWindow::warnNotPrinted(const QStringList& images)
{
    // The caller supplies finished texts, one per image, and each gets its own line below the
    // heading.
    showMessage(QStringLiteral("WARNING"), tr("Images that cannot be decoded are not printed:") + QLatin1Char('\n') +
                                               images.join(QLatin1Char('\n')));
}

void ZeWindow::addZoneOnPrinter()
{
    ZeGridBoxItem* box = getCurrentBox();
    if (!box)
        return;
    // Queues the part of the image under the dragged band. The whole image is rendered first and
    // the part is then cut from that picture, while the zone itself is kept in image coordinates
    // for the print values.
    QGraphicsRectItem* band = box->printZoneBand();
    ZeDicomImage* image = box->getImageAt(box->selectionCell().data());
    if (!band || !image || image->isNotOnMedium())
        return;
    if (image->isUndecodable()) {
        warnNotPrinted({failedImageText(image)});
        return;
    }
    // The dragged rectangle in the image's own coordinates, its first corner
    // the top-left one whatever the image's flips and turns.
    const QRectF dragged = band->rect();
    QPolygonF corners;
    // All four corners are mapped, since on a turned image the band's top-left corner need not be
    // the top-left one of the area. The bounding rectangle around them holds for any angle.
    for (const QPointF& p : {dragged.topLeft(), dragged.topRight(), dragged.bottomLeft(), dragged.bottomRight()})
        corners << image->mapFromScene(band->mapToScene(p));
    const QRectF mapped = corners.boundingRect();
    // The corners are rounded to whole pixels once, and both the cut picture and the stored zone
    // are derived from these same two points.
    const QPoint first = mapped.topLeft().toPoint();
    const QPoint second = mapped.bottomRight().toPoint();

    // As with a whole image, the reference is taken only after the checks that can refuse the
    // zone.
    image->addRef();
    createPrintPreview(true);
    ZePrintCell cell;
    cell.image = image;
    cell.lines = ZeGridBoxItem::getAnnotations(image, getSeriesImageCount(image), box->annotationFont(),
                                               box->annotationColor(), box->listOfChanges());
    const QImage rendered = box->getImageForPrint(image);
    const QRectF bounds = image->boundingRect();
    QSizeF fit = image->displaySize();
    if (fit.width() <= 0 || fit.height() <= 0)
        fit = bounds.size();
    QImage cut = rendered;
    // Without a rendered picture or with a size of zero there is nothing to scale by, so the
    // divisions below are skipped and the picture stays uncut.
    if (!rendered.isNull() && bounds.width() > 0 && bounds.height() > 0 && fit.width() > 0 && fit.height() > 0) {
        // Maps an image point to the rendered picture by way of the fit size. With bounds of 512,
        // a fit of 256 and a picture 1024 wide, x = 100 becomes 50 and then 200. Rounding in
        // between snaps to whole fit pixels: x = 101 becomes 50.5, then 51, then 204, not 202.
        auto scale = [&](QPoint p) {
            const QPointF local = QPointF(p) - bounds.topLeft();
            const QPoint fitted(qRound(local.x() * fit.width() / bounds.width()),
                                qRound(local.y() * fit.height() / bounds.height()));
            return QPoint(qRound(fitted.x() * rendered.width() / fit.width()),
                          qRound(fitted.y() * rendered.height() / fit.height()));
        };
        // Clipping keeps the copy inside the picture, because QImage::copy() would otherwise pad
        // the outside with blank pixels. If nothing is left after clipping, the full picture is
        // used.
        const QRect area = clippedRect(scale(first), scale(second), rendered.rect());
        if (!area.isEmpty())
            cut = rendered.copy(area);
    }
    cell.picture = cut;
    ZePrintZone zone;
    zone.element = image->element();
    // The second corner lies inside the zone, hence the added 1: from x = 100 to x = 149 the zone
    // is 50 wide.
    zone.zone = QRectF(first.x(), first.y(), second.x() - first.x() + 1, second.y() - first.y() + 1);
    // Must be set before takePrintValues(), which passes the zone on to the snapshot.
    cell.zone = zone;
    // The cell's picture is the cut by now, so an image without a display size gets its localizer
    // rendered at the size of the cut.
    renderLocalizerOf(box, image, &cell);
    takePrintValues(&cell, printSnapshotContext());
    printPages.last()->addCell(cell, allBoxChanges());
    addPrintPreviewPage(currentPrintPage);
    updatePrintPreviewMenu();
}

void ZeWindow::updatePrinter(const ZePrintCell& cell)
{
    // Places an existing cell on the pages again. It takes no new reference and no new print
    // values, because the cell brings both along, and it leaves showing the page to the caller.
    createPrintPreview(true);
    printPages.last()->addCell(cell, allBoxChanges());
    // Set explicitly because createPrintPreview() changes the current page only when it makes a
    // new one.
    currentPrintPage = printPages.size() - 1;
}

void ZeWindow::setPrintOption(int rowCount, int cols, QPrinter::Orientation orientation, bool printAnnotation,
                              bool printLoc, bool force)
{
    // Unchanged settings leave the pages alone unless force is set, which is how packing the
    // images rebuilds them under the same settings.
    if (!force && rowCount == printRows && cols == printColumns && int(orientation) == printOrientation &&
        printAnnotation == printAnnotations && printLoc == printLocalizer)
        return;
    // A row or column count of zero or less keeps the previous value.
    if (rowCount > 0)
        printRows = rowCount;
    if (cols > 0)
        printColumns = cols;
    // The stored 0 or 1 equals the values of QPrinter::Portrait and QPrinter::Landscape, so other
    // methods can cast it straight back to an orientation.
    printOrientation = orientation == QPrinter::Landscape ? 1 : 0;
    printAnnotations = printAnnotation;
    printLocalizer = printLoc;
    // The new settings must already be stored when the cells are placed again, as new pages read
    // them. The pages leave the preview widget here, before they are emptied and deleted.
    removePrintPreviewPages();
    // The cells move to the new pages with their references, lines,
    // localizers and zones; the old pages keep nothing to release.
    QList<ZePrintCell> cells;
    for (ZePrintPreview* page : printPages) {
        cells += page->takeCells();
        page->deleteLater();
    }
    // With the list empty, the first cell placed below starts a fresh page in the new layout
    // instead of landing on an old one.
    printPages.clear();
    for (const ZePrintCell& cell : cells)
        updatePrinter(cell);
    // If the old pages held no cells, no new page was made and there is nothing to show. Otherwise
    // the last page is shown, since updatePrinter() makes it current each time.
    if (!printPages.isEmpty())
        addPrintPreviewPage(currentPrintPage);
}

void ZeWindow::compactPrintPreviewImages()
{
    // Placing all cells again from the first page closes the gaps that deleted images left on
    // earlier pages. A single page is not rebuilt.
    if (printPages.size() > 1 && !printPages.first()->isEmpty())
        setPrintOption(printRows, printColumns, QPrinter::Orientation(printOrientation), printAnnotations,
                       printLocalizer, true);
}

void ZeWindow::removePrintPreviewSelected()
{
    if (printPages.isEmpty() || currentPrintPage < 0 || currentPrintPage >= printPages.size())
        return;
    ZePrintPreview* page = printPages.at(currentPrintPage);
    // A selection of -1 means that no image on the page is selected.
    if (page->selectedImage() == -1)
        return;
    page->removeImage(page->selectedImage());
    // A page that lost its last image goes too, so deleting images one by one does not leave blank
    // pages between filled ones.
    if (page->isEmpty())
        removePrintPreviewCurrentPage();
    updatePrintPreviewMenu();
}

void ZeWindow::removePrintPreviewCurrentPage()
{
    const int c = currentPrintPage;
    if (c < 0 || c >= printPages.size())
        return;
    // The only page is not simply removed: clearing the queue replaces it with a blank one, so the
    // dock still has a page to show.
    if (c == 0 && printPages.size() <= 1) {
        removePrintPreviewQueue();
        return;
    }
    // Has to run while the page is still in the list, since only listed pages are moved out of the
    // preview container.
    removePrintPreviewPages();
    printPages.takeAt(c)->deleteLater();
    // The page before the deleted one is shown next. After deleting index 2 of three pages that is
    // index 1; after deleting index 0 the following page has moved up to 0.
    currentPrintPage = c > 0 ? c - 1 : 0;
    addPrintPreviewPage(currentPrintPage);
}

void ZeWindow::removePrintPreviewQueue()
{
    removePrintPreviewPages();
    for (ZePrintPreview* page : printPages)
        page->deleteLater();
    printPages.clear();
    // The dock stays open on a new blank page that uses the current page settings.
    createPrintPreview(true);
    addPrintPreviewPage(currentPrintPage);
}

void ZeWindow::cancelPrintPreview()
{
    // Unlike clearing the queue, this asks first, hides the dock and leaves no page at all.
    if (!askYesNo(QString(), tr("Are you sure you want to delete this job") + QStringLiteral("?")))
        return;
    if (!printPages.isEmpty()) {
        if (printPreviewDock)
            printPreviewDock->hide();
        removePrintPreviewPages();
        for (ZePrintPreview* page : printPages)
            page->deleteLater();
        printPages.clear();
        // No page is current until the next one is created, which sets the index to 0.
        currentPrintPage = -1;
    }
    if (menuClearJobAction)
        menuClearJobAction->setEnabled(false);
    updatePrintQueueActions();
}

void ZeWindow::deletePrintPages()
{
    if (printPreviewDock)
        printPreviewDock->hide();
    // Moves the pages back under the window, so they are no longer children of the preview
    // container when they are deleted.
    removePrintPreviewPages();
    QList<ZePrintPreview*> pages = printPages;
    // The queue is emptied before the pages are destroyed, so printPages does not hold pointers to
    // deleted pages in the meantime.
    printPages.clear();
    // Pages already taken out of the queue ("Clear job", "Clear queue") wait
    // for their deferred deletion as children of the window; they go now too,
    // so their image references return while the loader still takes them.
    for (ZePrintPreview* page : findChildren<ZePrintPreview*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!pages.contains(page))
            pages << page;
    }
    // Deleting an object that already waits for deleteLater() is allowed; Qt drops the pending
    // event with it.
    qDeleteAll(pages);
    currentPrintPage = -1;
    updatePrintQueueActions();
}

void ZeWindow::goBeginningPrintPreview()
{
    if (printPages.isEmpty() || currentPrintPage == 0)
        return;
    currentPrintPage = 0;
    // Turning a page rebuilds the whole container, and the page number label with it.
    addPrintPreviewPage(currentPrintPage);
}

void ZeWindow::goEndPrintPreview()
{
    // Also covers the last page being on show already, which avoids a needless rebuild.
    if (printPages.isEmpty() || currentPrintPage + 1 >= printPages.size())
        return;
    currentPrintPage = printPages.size() - 1;
    addPrintPreviewPage(currentPrintPage);
}

void ZeWindow::goNextPrintPreview()
{
    if (printPages.isEmpty() || currentPrintPage + 1 >= printPages.size())
        return;
    ++currentPrintPage;
    addPrintPreviewPage(currentPrintPage);
}

void ZeWindow::goPreviousPrintPreview()
{
    if (printPages.isEmpty() || currentPrintPage <= 0)
        return;
    --currentPrintPage;
    addPrintPreviewPage(currentPrintPage);
}

// ---- The dock ------------------------------------------------------------------------

void ZeWindow::createPrintPreviewDock()
{
    if (!printPreviewWidget)
        printPreviewWidget = new ZePrintPreviewWidget;
    // The dock, its toggle action and the connection are made only once, so a repeated call only
    // makes sure the toolbar actions exist and hides the dock again.
    if (!printPreviewDock) {
        auto* dock = new ZeDockWidget(tr("Print Preview"), this);
        if (layoutIsOpenGL()) {
            dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
            dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                              QDockWidget::DockWidgetFloatable);
            dock->setFloating(true);
        }
        dock->setWidget(printPreviewWidget);
        addDockWidget(Qt::LeftDockWidgetArea, dock);
        if (dock->layout()) {
            dock->layout()->setContentsMargins(0, 0, 0, 0);
            dock->layout()->setSpacing(0);
        }
        printPreviewDock = dock;
        // The dock's own toggle action serves as the menu entry. It must exist before
        // createPrintMenu() runs, because that method connects it only if it is already there.
        printPreviewDockAction = dock->toggleViewAction();
        if (layoutIsOpenGL())
            connect(printPreviewDockAction.data(), &QAction::triggered, this,
                    &ZeWindow::printPreviewDockActionTriggered);
    }
    createPrintPreviewDockToolbar();
    // The dock starts hidden and is opened by addPrintPreviewPage() or by its toggle action.
    printPreviewDock->hide();
}

void ZeWindow::createPrintPreviewDockToolbar()
{
    // Returns true only when it has just created the action. The connections depend on that:
    // connecting twice would run the slot twice for one click.
    auto make = [this](QPointer<QAction>& action, const QString& text, const QString& icon) {
        if (action)
            return false;
        action = new QAction(QIcon(icon), text, this);
        return true;
    };
    if (make(dockClearQueueAction, tr("Clear queue"), QStringLiteral(":/resources/document_delete_24.png")))
        connect(dockClearQueueAction.data(), &QAction::triggered, this, &ZeWindow::removePrintPreviewQueue);
    if (make(dockPageSetupAction, tr("Page setup"), QStringLiteral(":/resources/printer_preferences_24.png")))
        connect(dockPageSetupAction.data(), &QAction::triggered, this, &ZeWindow::setupPrintPage);
    if (make(dockPrintAction, tr("Print"), QStringLiteral(":/resources/printer_24.png"))) {
        dockPrintAction->setStatusTip(tr("Print images"));
        connect(dockPrintAction.data(), &QAction::triggered, this, &ZeWindow::print);
    }
}

QMenu* ZeWindow::createPrintPreviewMenu()
{
    auto* menu = new QMenu(this);
    // The action is kept in a member as well as in the menu, so that updatePrintQueueActions() can
    // enable or disable it whenever the queue changes.
    menuClearQueueAction =
        menu->addAction(QIcon(QStringLiteral(":/resources/document_delete_16.png")), tr("Clear queue"));
    connect(menuClearQueueAction.data(), &QAction::triggered, this, &ZeWindow::removePrintPreviewQueue);
    menu->addSeparator();
    menuDeletePageAction = menu->addAction(tr("Delete page"));
    connect(menuDeletePageAction.data(), &QAction::triggered, this, &ZeWindow::removePrintPreviewCurrentPage);
    menuPageSetupAction =
        menu->addAction(QIcon(QStringLiteral(":/resources/printer_preferences_16.png")), tr("Page setup"));
    connect(menuPageSetupAction.data(), &QAction::triggered, this, &ZeWindow::setupPrintPage);
    menu->addSeparator();
    menuDeleteImageAction = menu->addAction(tr("Delete image"));
    connect(menuDeleteImageAction.data(), &QAction::triggered, this, &ZeWindow::removePrintPreviewSelected);
    menu->addSeparator();
    menuPackImagesAction = menu->addAction(tr("Pack images"));
    connect(menuPackImagesAction.data(), &QAction::triggered, this, &ZeWindow::compactPrintPreviewImages);
    menu->addSeparator();
    menuClearJobAction = menu->addAction(tr("Clear job"));
    connect(menuClearJobAction.data(), &QAction::triggered, this, &ZeWindow::cancelPrintPreview);
    return menu;
}

QMenu* ZeWindow::createPrintMenu()
{
    auto* group = new QActionGroup(this);
    // The group only collects the triggered signals for printChoice(). Left exclusive, it would
    // treat checkable entries as alternatives to each other.
    group->setExclusive(false);
    connect(group, &QActionGroup::triggered, this, &ZeWindow::printChoice);
    auto* menu = new QMenu(this);
    auto entry = [&](const QString& text, const char* shortcut, const char* icon, int data, const QString& tip) {
        QAction* action = newAction(text, shortcut, icon, tip);
        // This number selects the case in printChoice(), so the two must be changed together.
        action->setData(data);
        group->addAction(action);
        menu->addAction(action);
        return action;
    };
    const bool queued = queueHoldsImage();
    printAddImageAction = entry(tr("Add image"), QT_TR_NOOP("F8"), ":/resources/printer_add.png", 0,
                                tr("Add selected image to print page"));
    printAction = entry(tr("Print"), QT_TR_NOOP("Ctrl+P"), ":/resources/printer_16.png", 1, tr("Print images"));
    printAction->setEnabled(queued);
    menu->addSeparator();
    printAddRectAction = entry(tr("Add Rect"), nullptr, ":/resources/selection_16.png", 2,
                               tr("Select a rectangle to add to print page"));
    printAddRectAction->setIconText(tr("Add Rect"));
    menu->addSeparator();
    printPageSetupAction = entry(tr("Page Setup"), QT_TR_NOOP("Ctrl+S"), ":/resources/printer_preferences_16.png",
                                 3, tr("Edit page setup"));
    menu->addSeparator();
    printClearJobAction = entry(tr("Clear job"), nullptr, nullptr, 5, tr("Delete all pages"));
    printClearJobAction->setEnabled(queued);
    if (printPreviewDockAction)
        connect(printPreviewDockAction.data(), &QAction::triggered, this, &ZeWindow::showPrintPreviewBox);
    return menu;
}

QWidget* ZeWindow::createPrintPreviewContainer(int index)
{
    auto* container = new ZePrintPreviewContainer(this);

    auto* navigation = new QWidget;
    auto* navigationLayout = new QHBoxLayout(navigation);
    // Builds one navigation button. It reacts to pressed, so the page turns when the mouse button
    // goes down, not when it is released.
    auto button = [&](const char* icon, void (ZeWindow::*slot)()) {
        auto* b = new ZePrintPreviewToolButton;
        b->setIcon(QIcon(QString::fromLatin1(icon)));
        connect(b, &QToolButton::pressed, this, slot);
        navigationLayout->addWidget(b);
    };
    button(":/resources/print_beginning.png", &ZeWindow::goBeginningPrintPreview);
    button(":/resources/print_previous.png", &ZeWindow::goPreviousPrintPreview);
    // Noted before a page is created further down, because the label text depends on whether the
    // queue was empty on entry.
    const bool wasEmpty = printPages.isEmpty();
    auto* label = new QLabel;
    navigationLayout->addWidget(label);
    // Each container has its own label, and the member follows the newest one.
    printPageNumberLabel = label;
    button(":/resources/print_next.png", &ZeWindow::goNextPrintPreview);
    button(":/resources/print_end.png", &ZeWindow::goEndPrintPreview);

    auto* bar = new QToolBar;
    // An expanding spacer on either side of the buttons keeps them centred in the toolbar.
    auto spacer = [] {
        auto* w = new QWidget;
        auto* l = new QVBoxLayout(w);
        l->setSpacing(2);
        l->setContentsMargins(2, 2, 2, 2);
        w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return w;
    };
    bar->addWidget(spacer());
    auto* buttons = new QWidget;
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setSpacing(2);
    buttonsLayout->setContentsMargins(2, 2, 2, 2);
    for (QAction* action : {dockClearQueueAction.data(), dockPageSetupAction.data(), dockPrintAction.data()}) {
        auto* b = new ZePrintPreviewToolButton;
        b->setDefaultAction(action);
        buttonsLayout->addWidget(b);
    }
    bar->addWidget(buttons);
    bar->addWidget(spacer());
    printPreviewToolBar = bar;

    // An empty queue gets a blank page here, and the index is then brought into range, so the
    // lookup of the page below cannot go past the list.
    if (wasEmpty)
        createPrintPreview(true);
    if (currentPrintPage < 0 || currentPrintPage >= printPages.size())
        currentPrintPage = 0;
    // Pages are counted from 1 for the user: index 1 of three pages reads 2/3. On an empty queue
    // the index may be -1, which would read 0/1, hence the fixed text.
    label->setText(wasEmpty ? QStringLiteral("1/1")
                            : QStringLiteral("%1/%2").arg(index + 1).arg(printPages.size()));

    auto* layout = new QVBoxLayout(container);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addSpacing(4);
    ZePrintPreview* page = printPages.at(currentPrintPage);
    // The layout makes the page a child of the container. It has to be taken out again before the
    // container is deleted, or it would be deleted along with it.
    layout->addWidget(page);
    page->show();
    layout->addSpacing(6);
    layout->addWidget(navigation, 0, Qt::AlignHCenter);
    return container;
}

void ZeWindow::addPrintPreviewPage(int index)
{
    // Without a preview widget nothing is shown, but cells that were added before this call stay
    // in the queue.
    if (!printPreviewWidget)
        return;
    // Besides freeing the pages this installs a new, bare preview widget, so the layout created
    // below does not meet an existing one.
    removePrintPreviewPages();
    QWidget* container = createPrintPreviewContainer(index);
    auto* layout = new QVBoxLayout(printPreviewWidget);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(container);
    if (printPreviewDock)
        printPreviewDock->setVisible(true);
    updatePrintQueueActions();
}

void ZeWindow::removePrintPreviewPages()
{
    if (!printPreviewWidget)
        return;
    for (ZePrintPreview* page : printPages) {
        page->hide();
        // Handing the pages back to the window keeps them alive when the old preview widget and
        // its container are deleted.
        page->setParent(this);
    }
    updatePrintPreviewPages();
}

void ZeWindow::updatePrintPreviewPages()
{
    // Deletion is deferred because this can run from a button inside that very widget, for
    // instance while turning a page.
    if (printPreviewWidget)
        printPreviewWidget->deleteLater();
    printPreviewWidget = new ZePrintPreviewWidget;
    if (printPreviewDock)
        printPreviewDock->setWidget(printPreviewWidget);
}

QWidget* ZeWindow::printPreviewContent() const
{
    return printPreviewWidget;
}

QLabel* ZeWindow::printPageLabel() const
{
    return printPageNumberLabel;
}

QMenu* ZeWindow::printMenuWidget() const
{
    return printMenu;
}

QMenu* ZeWindow::printPreviewMenuWidget() const
{
    return printPreviewMenu;
}

void ZeWindow::showPrintPreviewBox(bool show)
{
    // Only an empty queue needs work here: a blank page is created so that the opened dock is not
    // bare. Existing pages are already in the dock.
    if (show && printPages.isEmpty())
        addPrintPreviewPage(currentPrintPage);
}

void ZeWindow::showPrintPreviewMenu(QPointF position)
{
    // The entries are brought up to date right before the menu opens, since the selected image may
    // have changed since the last update.
    updatePrintPreviewMenu();
    if (printPreviewMenu)
        execMenu(printPreviewMenu, position.toPoint());
}

void ZeWindow::updatePrintPreviewMenu()
{
    updatePrintQueueActions();
}

// The result can be null, because some of these actions are held in guarded pointers that stay
// empty until the action is created.
QAction* ZeWindow::printEntry(PrintEntry entry) const
{
    switch (entry) {
    case PrintEntry::AddImage: return printAddImageAction;
    case PrintEntry::Print: return printAction;
    case PrintEntry::AddRect: return printAddRectAction;
    case PrintEntry::PageSetup: return printPageSetupAction;
    case PrintEntry::ClearJob: return printClearJobAction;
    case PrintEntry::DockPrint: return dockPrintAction;
    case PrintEntry::DockClearQueue: return dockClearQueueAction;
    case PrintEntry::MenuClearQueue: return menuClearQueueAction;
    case PrintEntry::MenuDeletePage: return menuDeletePageAction;
    case PrintEntry::MenuPageSetup: return menuPageSetupAction;
    case PrintEntry::MenuDeleteImage: return menuDeleteImageAction;
    case PrintEntry::MenuPackImages: return menuPackImagesAction;
    case PrintEntry::MenuClearJob: return menuClearJobAction;
    }
    return nullptr;
}

void ZeWindow::printPreviewDockActionTriggered(bool checked)
{
    // Only opening the dock in the OpenGL layout places it; closing it changes nothing here.
    if (!layoutIsOpenGL() || !checked || !printPreviewDock)
        return;
    ZeGridBoxItem* first = gridBoxList.value(0);
    const int top = first ? first->mapToGlobal(first->pos()).y() : mapToGlobal(QPoint(0, 0)).y();
    const int statusY = statusBar() ? statusBar()->pos().y() : height();
    const int cursorX = mapFromGlobal(QCursor::pos()).x();
    const ZePrintDockPlacement place = zePlacePrintDock(width(), top, statusY, cursorX, printPreviewDock->x(),
                                                        printPreviewDock->height(), printPreviewDock->isPlaced());
    // The placed flag is stored on the dock and passed in again at the next opening, so the
    // placement can take the earlier one into account.
    printPreviewDock->setPlaced(place.placed);
    if (place.resize)
        printPreviewDock->resize(printPreviewDock->width(), place.height);
    if (place.move)
        printPreviewDock->move(place.position);
}

// ---- Commands ------------------------------------------------------------------------

void ZeWindow::printChoice(QAction* action)
{
    // Every command of the print menu needs a valid current box, even those that do not use the
    // box themselves.
    if (!action || currentBoxIndex < 0 || currentBoxIndex >= gridBoxList.size())
        return;
    ZeGridBoxItem* box = gridBoxList.at(currentBoxIndex);
    if (!box)
        return;
    switch (action->data().toInt()) {
    case 0:
        // The value decides how much is queued: 1 offers the whole series, 2 takes all images of
        // the current view, and any other value takes the shown image.
        if (applyToValue == 1) {
            getImagesForPrintSlot(true);
        } else if (applyToValue == 2) {
            QList<ZeDicomImage*> images = box->getCurrentViewDicomImages(false);
            // Images are queued by their original number, and a stable sort keeps those with equal
            // numbers in view order.
            std::stable_sort(images.begin(), images.end(), [](ZeDicomImage* a, ZeDicomImage* b) {
                return a->originalNumber() < b->originalNumber();
            });
            // One warning for the view's images that cannot be decoded.
            QStringList undecodable;
            for (ZeDicomImage* image : images) {
                // Sorted out here because addImageOnPrinter() would show a separate warning for
                // each such image.
                if (image->isUndecodable())
                    undecodable << failedImageText(image);
                else
                    addImageOnPrinter(image);
            }
            if (!undecodable.isEmpty())
                warnNotPrinted(undecodable);
        } else {
            addImageOnPrinter();
        }
        break;
    case 1:
        print();
        break;
    case 2:
        if (box->view())
            box->setLastCursor(box->view()->cursor());
        changeCursor(QCursor(Qt::ArrowCursor));
        // Adding a rectangle prints nothing yet. It switches the mouse action to zone selection,
        // and the previous action has to be saved before it is overwritten.
        lastActionValue = currentActionValue;
        currentActionValue = PrintZone;
        break;
    case 3:
        setupPrintPage();
        break;
    case 5:
        cancelPrintPreview();
        break;
    default:
        break;
    }
    updatePrintPreviewMenu();
}

ZePrintSnapshotContext ZeWindow::printSnapshotContext() const
{
    ZePrintSnapshotContext context;
    // Changes, measures and localizers are gathered from all boxes of the grid, not just from the
    // one whose image is being queued.
    for (ZeGridBoxItem* box : gridBoxList) {
        if (!box)
            continue;
        for (const tag_CHANGES* change : box->listOfChanges())
            context.changes << change;
        for (const ZeMeasureRecord* record : box->listOfMeasures())
            context.records << record;
        context.localizers += box->localizers();
    }
    context.craniofacial = hanging3dcf == 1;
    return context;
}

void ZeWindow::takePrintValues(ZePrintCell* cell, const ZePrintSnapshotContext& context)
{
    std::optional<QRectF> zone;
    if (cell->zone)
        zone = cell->zone->zone;
    // The values are constant and shared, so copies of the cell made while pages are rebuilt keep
    // pointing to the same snapshot.
    cell->printed = std::make_shared<const ZePrintJobCell>(
        zeSnapshotPrintCell(cell->image, cell->lines, zone, cell->localizerReference, context));
}

ZePrintJobData ZeWindow::printJobData() const
{
    // Taken only for cells queued without their print values.
    std::optional<ZePrintSnapshotContext> context;
    ZePrintJobData data;
    data.rows = printRows;
    data.columns = printColumns;
    data.printAnnotations = printAnnotations;
    data.printLocalizer = printLocalizer;
    data.showLineResizer = showLineResizer != 0;
    for (const ZePrintPreview* page : printPages) {
        for (const ZePrintCell& cell : page->cells()) {
            // Each cell prints as it was when it was queued: its picture,
            // turn, flips, window and frame with the lines of that moment.
            if (cell.printed) {
                // Copied by value, so the job data no longer depends on the cell once the pages
                // are deleted.
                data.cells << *cell.printed;
                continue;
            }
            // Built for the first cell that needs it and then reused for the rest.
            if (!context)
                context = printSnapshotContext();
            std::optional<QRectF> zone;
            if (cell.zone)
                zone = cell.zone->zone;
            data.cells << zeSnapshotPrintCell(cell.image, cell.lines, zone, cell.localizerReference, *context);
        }
    }
    return data;
}

// True only when the user accepts. The dialog writes the chosen settings into the printer that was
// passed in.
bool ZeWindow::runPrintDialog(QPrinter* printer)
{
    QPrintDialog dialog(printer, this);
    return dialog.exec() == QDialog::Accepted;
}

void ZeWindow::print()
{
    if (!queueHoldsImage())
        return;
    // The job paints from the values and pictures its cells took when they
    // were queued; the queue goes to the job only when the dialog is accepted. A cancelled dialog leaves it
    // as it was.
    ZePrintJobData data = printJobData();
    // The printer is owned here until the dialog is answered: a cancel deletes it, an accept
    // passes it to the job.
    auto* printer = new QPrinter(QPrinter::HighResolution);
    printer->setPageSize(QPageSize(QPageSize::A4));
    // The page setup's orientation is preset before the dialog opens, so the dialog starts from
    // it.
    printer->setPageOrientation(QPageLayout::Orientation(printOrientation));
    if (!runPrintDialog(printer)) {
        delete printer;
        updatePrintQueueActions();
        return;
    }
    if (printPreviewDock)
        printPreviewDock->hide();
    removePrintPreviewPages();
    deletePrintPages();
    // The data is moved into the job, so the local copy must not be used after this line.
    auto* job = new ZePrintPageThread(printer, std::move(data), this);
    addPrintJob(job);
    job->start(QThread::InheritPriority);
    updatePrintQueueActions();
}

void ZeWindow::setupPrintPage()
{
    // One page setup window is kept and shown again. The current settings are passed only when it
    // is created.
    if (pageSetup) {
        pageSetup->show();
        return;
    }
    pageSetup = new ZePageSetup(printRows, printColumns, QPrinter::Orientation(printOrientation), printAnnotations,
                                printLocalizer, this);
}
