// Showing, moving and closing the main window: the close sequence through the
// loader's shutdown, fatal errors and the messages that end a run.
#include "ZeWindow.h"

#include "ZeCacheHandler.h"
#include "ZeCoreController.h"
#include "ZeGridBoxItem.h"
#include "ZeScreens.h"
#include "ZeSetup.h"
#include "ZeSingleApplication.h"
#include "ZeView.h"
#include "ZeX11.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QMessageBox>
#include <QMoveEvent>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QWindow>

namespace {
bool fatalErrorSeen = false;
}

bool ZeWindow::lastRunFailed()
{
    return fatalErrorSeen;
}

QMargins ZeWindow::windowFrameMargins() const
{
    return windowHandle() ? windowHandle()->frameMargins() : QMargins();
}

QMargins ZeWindow::frameMarginsBeforeMap()
{
    // Only an X11 window is asked (winId makes the native window early).
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return QMargins();
    return ZeX11::requestFrameExtents(winId());
}

void ZeWindow::showWindow()
{
    QTimer::singleShot(0, this, &ZeWindow::reportLeftOutFiles);
    // What changed in the hidden window since the patient was opened (the
    // boxes' bars show their buttons and texts once the first images are
    // in) is laid out before the window maps, so that its first paint shows
    // the final page.
    if (!isVisible()) {
        // Sized for its frame before it maps, where the window manager says
        // what frame it will add: the first paint is then the final page,
        // not one laid out for the screen's whole height.
        if (!openGlOption && !frameFitted) {
            announcedFrame = frameMarginsBeforeMap();
            if (!announcedFrame.isNull())
                fitFrameToScreen();
        }
        layOutUnshown();
        for (ZeGridBoxItem* box : qAsConst(gridBoxList)) {
            if (box)
                box->viewResized();
        }
    }
    if (openGlOption) {
        if (readSettings()) {
            if (fixedGeometry || layoutIsOpenGL())
                doAdjustToolbars();
            else
                adjustFromResize(0);
            show();
            return;
        }
        QList<QSize> sizes;
        for (const ZeScreens::Screen& screen : ZeScreens::screens())
            sizes.append(screen.geometry.size());
        const int chosen = ZeScreens::chooseStartScreen(sizes);
        if (chosen >= 0) {
            const QSize size = sizes.at(chosen);
            resize(size);
            screenWidth = size.width();
            screenHeight = size.height();
        }
        screenNumber = qMax(chosen, 0);
        adjustFromResize(screenNumber);
        show();
        return;
    }

    show();
    // A window manager decorates the window only once it is mapped, and may
    // announce its frame later still: the frame is measured from the event
    // loop, and measured again whenever it changes (refitWhenFrameChanged),
    // so that the outer frame fills the screen size the window was given.
    QTimer::singleShot(0, this, &ZeWindow::fitFrameToScreen);
    doAdjustToolbars();
    showWindowReportSteps();
}

void ZeWindow::fitFrameToScreen()
{
    // Until the window manager has put its frame on, the frame it announced
    // stands for it; the fit is made again once the frame is on
    // (refitWhenFrameChanged), to place the frame itself.
    const QMargins known = windowFrameMargins();
    const QMargins frame = known.isNull() ? announcedFrame : known;
    fittedFrame = known;
    frameFitted = true;
    const int w = screenWidth - (frame.left() + frame.right());
    const int h = screenHeight - (frame.top() + frame.bottom());
    if (w > 0 && h > 0) {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setMaximumHeight(QWIDGETSIZE_MAX);
        resize(w, h);
        setMaximumWidth(w);
        setMinimumWidth(w);
        setMaximumHeight(h);
    }
    const QRect area = ZeScreens::geometry(screenNumber);
    QPoint topLeft = screenNumber > 0 && !area.isEmpty() ? area.topLeft() : QPoint(0, 0);
    // Without its frame the window's place is its client's: the client goes
    // where it will stand inside the frame.
    if (known.isNull())
        topLeft += QPoint(frame.left(), frame.top());
    move(topLeft);
    update();
}

void ZeWindow::refitWhenFrameChanged()
{
    if (!frameFitted || refitPending || openGlOption || !isVisible() || windowFrameMargins() == fittedFrame)
        return;
    refitPending = true;
    QTimer::singleShot(0, this, [this]() {
        refitPending = false;
        if (isVisible() && windowFrameMargins() != fittedFrame)
            fitFrameToScreen();
    });
}

void ZeWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    refitWhenFrameChanged();
}

bool ZeWindow::readSettings()
{
    if (fixedGeometry || layoutIsOpenGL()) {
        screenWidth = fixedRight - fixedLeft;
        screenHeight = fixedBottom - fixedTop;
        resize(screenWidth, screenHeight);
        move(fixedLeft, fixedTop);
        return true;
    }
    QSettings settings(QStringLiteral("Zelvano"), QStringLiteral("Zelvano"));
    bool ok = false;
    const int stored = settings.value(QStringLiteral("MainWindow/screenNumber"), -1).toInt(&ok);
    // A screen that is not there (any more) counts as none stored.
    if (!ok || stored < 0 || stored >= ZeScreens::count())
        return false;
    screenNumber = stored;
    const QByteArray geometry = settings.value(QStringLiteral("MainWindow/geometry")).toByteArray();
    if (geometry.isEmpty() || !restoreGeometry(geometry))
        return false;
    screenWidth = this->geometry().width();
    screenHeight = this->geometry().height();
    return true;
}

void ZeWindow::adjustFromResize(int screen)
{
    // The outer frame fills the stored screen size: the client area is that
    // size less what the decorations add.
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    resize(screenWidth - (frame.width() - client.width()), screenHeight - (frame.height() - client.height()));
    const QRect area = ZeScreens::geometry(screen);
    if (screen > 0 && !area.isEmpty())
        move(area.topLeft());
    else
        move(0, 0);
    update();
    doAdjustToolbars();
}

void ZeWindow::doAdjustToolbars()
{
    if (expert == 1 && userLevel != 1)
        addAdvancedMenu();
    // The report panel's share of the width comes with the reports dock.
    if ((layoutModeValue == 1 || layoutModeValue == 2 || layoutIsOpenGL()) && centralWidget())
        centralWidget()->setMinimumWidth(screenWidth / 2);
    raise();
}

void ZeWindow::moveEvent(QMoveEvent* event)
{
    if (moveTimer)
        moveTimer->start(1000);
    QMainWindow::moveEvent(event);
    refitWhenFrameChanged();
    for (ZeGridBoxItem* box : gridBoxList) {
        if (box && box->view() && box->view()->viewport())
            box->view()->viewport()->update();
    }
}

void ZeWindow::moveTimerFired()
{
    if (moveTimer)
        moveTimer->stop();
    const int screen = ZeScreens::screenAt(frameGeometry().center());
    if (screen >= 0 && screen != screenNumber) {
        screenNumber = screen;
        resizeDesktop(screen);
    }
}

void ZeWindow::resizeDesktop(int screen)
{
    const QRect area = ZeScreens::geometry(screen);
    if (area.isEmpty())
        return;
    // The width fixed for the screen before is no bound on this one.
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    setMaximumHeight(QWIDGETSIZE_MAX);
    resize(area.size());
    screenWidth = area.width();
    screenHeight = area.height();
    computeStyleSheet();
    adjustFromResize(screen);
    // Fixed again, frame included, to the new screen (as it was to the first).
    if (!openGlOption && frameFitted)
        fitFrameToScreen();
}

void ZeWindow::writeSettings()
{
    QSettings settings(QStringLiteral("Zelvano"), QStringLiteral("Zelvano"));
    settings.beginGroup(QStringLiteral("MainWindow"));
    settings.setValue(QStringLiteral("screenNumber"), screenNumber);
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.endGroup();
}

bool ZeWindow::confirmExit()
{
    QMessageBox box(QMessageBox::Question, QString(), tr("Do you really want to exit?"));
    QPushButton* yes = box.addButton(tr("Yes"), QMessageBox::YesRole);
    box.addButton(tr("No"), QMessageBox::NoRole);
    const int size = ZeSetup::screenFontSize(screenNumber);
    if (size > 0) {
        QFont font = box.font();
        font.setPixelSize(size);
        box.setFont(font);
    }
    exitQuestion = &box;
    QPointer<ZeWindow> self(this);
    box.exec();
    if (!self)
        return false;
    exitQuestion = nullptr;
    // An error that came up meanwhile closed the question: its box ends the
    // program (closeEvent goes on).
    return !closingOnError && box.clickedButton() == yes;
}

void ZeWindow::dismissExitQuestion()
{
    if (exitQuestion)
        exitQuestion->done(QMessageBox::No);
}

void ZeWindow::closeEvent(QCloseEvent* event)
{
    // The chosen files are being read on a thread of their own (the window
    // paints meanwhile): the window closes once they are read.
    if (readingLooseFiles) {
        closeAfterReading = true;
        event->ignore();
        return;
    }
    // An error that ends the program while the question is open closes the
    // question and ends the window through this close: its own close() is
    // refused while this one is under way.
    if (isVisible() && !closing && !closeAfterPrintJobs && askBeforeQuit && !confirmExit() && !closingOnError) {
        event->ignore();
        return;
    }
    if (!checkActivePrintJob()) {
        event->ignore();
        return;
    }
    // A thread destroyed while it runs ends the program: the jobs finish
    // their documents first, and the last one closes the window again.
    if (printJobsRunning()) {
        closeAfterPrintJobs = true;
        showProgressIndicator(-1, tr("Cleaning before closing") + QStringLiteral("..."));
        event->ignore();
        return;
    }
    deletePrintPages();
    stopCine();
    stopProgressIndicator();
    finishVideoExport();

    // The worker is back in this thread once it stopped (or its thread is gone).
    if (!cacheHandler || cacheHandler->thread() == thread() || !loaderThread || loaderThread->isFinished()) {
        // An ended loader thread whose finish has not reached the window yet
        // goes now: the window will not be there for it.
        if (loaderThread && loaderThread->isFinished()) {
            disconnect(loaderThread.data(), &QThread::finished, this, &ZeWindow::threadClosed);
            loaderThread->wait();
            delete loaderThread.data();
        }
        writeSettings();
        event->accept();
        return;
    }

    // The worker still runs: stop it and close again once its thread has ended.
    if (coreController)
        coreController->setClosing(true);
    for (ZeGridBoxItem* box : gridBoxList) {
        if (box)
            box->resetBox();
    }
    closing = true;
    postStopToWorker();
    // The worker may be in the middle of a slow read of the medium: the
    // window goes from the screen now, its busy indicator with it, and is
    // deleted once the worker ends.
    hide();
    showProgressIndicator(-1, tr("Cleaning before closing") + QStringLiteral("..."));
    if (auto* single = qobject_cast<ZeSingleApplication*>(QCoreApplication::instance()))
        single->stopListening();
    event->ignore();
}

void ZeWindow::showErrorBox(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, tr("Error"), text, QMessageBox::Close);
    box.exec();
}

void ZeWindow::handleError(QString error)
{
    // One box per run: further fatal texts that arrive while the window is
    // already closing for an error are dropped (a medium with many broken
    // files would otherwise stack one modal box per file).
    if (closingOnError)
        return;
    closingOnError = true;
    fatalErrorSeen = true;
    closing = true;
    // The loader may end while the box is open and the window close meanwhile.
    QPointer<ZeWindow> self(this);
    if (!error.isEmpty()) {
        // One box at a time: the exit question goes, the program ends anyway.
        dismissExitQuestion();
        // The spinner would hide the box's Close button: it goes first.
        stopProgressIndicator();
        errorBoxOpen = true;
        showErrorBox(error);
        if (self)
            errorBoxOpen = false;
    }
    if (self)
        close();
}

void ZeWindow::showErrorMissingMemory()
{
    if (closingOnError)
        return;
    closingOnError = true;
    fatalErrorSeen = true;
    closing = true;
    QPointer<ZeWindow> self(this);
    // One box at a time: the exit question goes, the program ends anyway.
    dismissExitQuestion();
    // The spinner would hide the box's OK button: it goes first (also when a
    // test stands in for the box).
    stopProgressIndicator();
    showMessage(QStringLiteral("ERROR"),
                tr("There is not enough memory to load the images. The application will close."));
    if (self)
        close();
}

void ZeWindow::showErrorClosingBox()
{
    showMessage(QStringLiteral("WARNING"),
                tr("The memory is not available to view the study on Multibox Modality"));
}

void ZeWindow::showErrorListNotEspanded()
{
    showMessage(
        QStringLiteral("WARNING"),
        tr("It is possible to use this feature once the CD content is analyzed. Check the progress bar "
           "below on the left side of the status bar."));
}

void ZeWindow::setLowMemory(bool on)
{
    if (on == lowMemory)
        return;
    lowMemory = on;
    if (on)
        showStatusMessage(
            tr("The memory size is not enough to display multiple views. Single image view was enabled"));
    else
        statusBar()->clearMessage();
}

// The titles showMessage is given. They arrive untranslated, since they pick
// the icon and the parent, and are translated for display only.
[[maybe_unused]] static const char* const messageTitles[] = {
    QT_TRANSLATE_NOOP("ZeWindow", "Error"), QT_TRANSLATE_NOOP("ZeWindow", "ERROR"),
    QT_TRANSLATE_NOOP("ZeWindow", "WARNING"), QT_TRANSLATE_NOOP("ZeWindow", "EXPORT")};

void ZeWindow::showMessage(const QString& title, const QString& text)
{
    // Errors and warnings belong to the window (centred over it, never
    // behind it); the message of a finished export stands alone.
    QMessageBox::Icon icon = QMessageBox::Warning;
    QWidget* parent = this;
    if (title == QLatin1String("ERROR") || title == QLatin1String("Error")) {
        icon = QMessageBox::Critical;
    } else if (title == QLatin1String("EXPORT")) {
        icon = QMessageBox::Information;
        parent = nullptr;
    }
    // On the heap: a box with the window as parent goes with the window.
    QPointer<QMessageBox> box =
        new QMessageBox(icon, tr(title.toUtf8().constData()), text, QMessageBox::Ok, parent);
    // The spinner would cover the box's OK button: it goes, and stays away
    // until the box is closed (a box still waiting for images shows it again).
    QPointer<ZeWindow> self(this);
    stopProgressIndicator();
    ++messageBoxesOpen;
    box->exec();
    delete box.data();
    if (self)
        --messageBoxesOpen;
}

void ZeWindow::showStatusMessage(const QString& text)
{
    statusBar()->showMessage(text);
}

