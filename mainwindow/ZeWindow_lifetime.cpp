// Showing, moving and closing the main window: the close sequence through the
// loader's shutdown, fatal errors and the messages that end a run.
#include "ZeWindow.h"

#include "ZeCacheHandler.h"
#include "ZeCoreController.h"
#include "ZeGridBoxItem.h"
#include "ZeSetup.h"
#include "ZeView.h"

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

void ZeWindow::showWindow()
{
    show();
    // The outer frame fills the screen size the window was given.
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    const int w = screenWidth - (frame.width() - client.width());
    const int h = screenHeight - (frame.height() - client.height());
    if (w > 0 && h > 0) {
        resize(w, h);
        setMaximumWidth(w);
        setMinimumWidth(w);
        setMaximumHeight(h);
    }
    move(0, 0);
    update();
    doAdjustToolbars();
}

void ZeWindow::adjustFromResize(int screen)
{
    // The outer frame fills the stored screen size: the client area is that
    // size less what the decorations add.
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    resize(screenWidth - (frame.width() - client.width()), screenHeight - (frame.height() - client.height()));
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screen > 0 && screen < screens.size())
        move(screens.at(screen)->geometry().topLeft());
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
    for (ZeGridBoxItem* box : gridBoxList) {
        if (box && box->view() && box->view()->viewport())
            box->view()->viewport()->update();
    }
}

void ZeWindow::moveTimerFired()
{
    if (moveTimer)
        moveTimer->stop();
    QScreen* current = windowHandle() ? windowHandle()->screen() : nullptr;
    const int screen = current ? QGuiApplication::screens().indexOf(current) : -1;
    if (screen >= 0 && screen != screenNumber) {
        screenNumber = screen;
        resizeDesktop(screen);
    }
}

void ZeWindow::resizeDesktop(int screen)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screen < 0 || screen >= screens.size())
        return;
    const QRect area = screens.at(screen)->geometry();
    resize(area.size());
    screenWidth = area.width();
    screenHeight = area.height();
    computeStyleSheet();
    adjustFromResize(screen);
}

void ZeWindow::writeSettings()
{
    QSettings settings(QStringLiteral("Zelvano"), QStringLiteral("Zelvano"));
    settings.beginGroup(QStringLiteral("MainWindow"));
    settings.setValue(QStringLiteral("screenNumber"), screenNumber);
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.endGroup();
}

bool ZeWindow::checkActivePrintJob()
{
    // Print jobs come with printing; none runs before.
    return true;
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
    box.exec();
    return box.clickedButton() == yes;
}

void ZeWindow::closeEvent(QCloseEvent* event)
{
    if (isVisible() && !closing && askBeforeQuit && !confirmExit()) {
        event->ignore();
        return;
    }
    if (!checkActivePrintJob()) {
        event->ignore();
        return;
    }
    if (printPreviewDock)
        printPreviewDock->hide();
    stopCine();
    stopProgressIndicator();

    // The worker is back in this thread once it stopped (or its thread is gone).
    if (!cacheHandler || cacheHandler->thread() == thread() || !loaderThread || loaderThread->isFinished()) {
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
    showProgressIndicator(-1, tr("Cleaning before closing") + QStringLiteral("..."));
    event->ignore();
}

void ZeWindow::threadClosed()
{
    if (QThread* ended = qobject_cast<QThread*>(sender()))
        ended->deleteLater();
    if (cacheHandler)
        cacheHandler->freeUnreferencedImages();
    // Changing patient or medium comes later; an ended loader means the window closes.
    stopProgressIndicator();
    if (!destroying)
        close();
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
    if (!error.isEmpty())
        showErrorBox(error);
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
    if (on && !lowMemory)
        showStatusMessage(
            tr("The memory size is not enough to display multiple views. Single image view was enabled"));
    lowMemory = on;
}

void ZeWindow::showMessage(const QString& title, const QString& text)
{
    QMessageBox::Icon icon = QMessageBox::Warning;
    QWidget* parent = nullptr;
    if (title == QLatin1String("ERROR") || title == QLatin1String("Error")) {
        icon = QMessageBox::Critical;
        parent = this;
    } else if (title == QLatin1String("EXPORT")) {
        icon = QMessageBox::Information;
    }
    // On the heap: a box with the window as parent goes with the window.
    QPointer<QMessageBox> box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent);
    box->exec();
    delete box.data();
}

void ZeWindow::showStatusMessage(const QString& text)
{
    statusBar()->showMessage(text);
}

void ZeWindow::showProgressIndicator(int boxNumber, const QString& text)
{
    if (boxNumber >= gridBoxList.size() || boxNumber < -1)
        return;
    if (progressIndicator)
        return; // the first spinner keeps its text
    progressIndicatorText = text;
    auto* label = new QLabel(text);
    statusBar()->addWidget(label);
    progressIndicator = label;
}

void ZeWindow::stopProgressIndicator()
{
    delete progressIndicator.data();
    progressIndicatorText.clear();
}
