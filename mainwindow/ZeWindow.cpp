#include "ZeWindow.h"

#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZePatientDialog.h"
#include "ZeSplashScreen.h"
#include "ZeTempFolders.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QWindow>

namespace {
bool fatalErrorSeen = false;
}

bool ZeWindow::lastRunFailed()
{
    return fatalErrorSeen;
}

ZeWindow::ZeWindow(int width, int height, ZeSplashScreen* splashScreen)
    : QMainWindow(nullptr), splash(splashScreen), windowWidth(width), windowHeight(height)
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screenNumber = QGuiApplication::screens().indexOf(screen);
    resize(width, height);
    setCentralWidget(new QWidget(this));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("ZELVANO"));
    setContextMenuPolicy(Qt::PreventContextMenu);
}

ZeWindow::~ZeWindow()
{
    removeDirectoryRecursively(ZeTempFolders::folder());
    removeDirectoryRecursively(ZeTempFolders::tmpFolder());
    delete patientDialog;
    deletePatients(fullPatientList);
    delete dicomDir;
}

void ZeWindow::deletePatients(PatientList& list)
{
    for (PatientSeries* patient : list) {
        for (SeriesList* series : *patient) {
            qDeleteAll(*series);
            delete series;
        }
        delete patient;
    }
    list.clear();
}

void ZeWindow::updateStep(const QString& text)
{
    if (splash)
        splash->updateStep(text);
}

void ZeWindow::showWindow()
{
    show();
    // The outer frame fills the screen size the window was given.
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    const int w = windowWidth - (frame.width() - client.width());
    const int h = windowHeight - (frame.height() - client.height());
    if (w > 0 && h > 0) {
        resize(w, h);
        setMaximumWidth(w);
        setMinimumWidth(w);
        setMaximumHeight(h);
    }
    move(0, 0);
    update();
    raise();
}

void ZeWindow::showErrorBox(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, tr("Error"), text, QMessageBox::Close);
    box.exec();
}

void ZeWindow::handleError(QString error)
{
    // One box per run: further fatal texts that arrive while the window is
    // already closing for an error are dropped.
    if (closingOnError)
        return;
    closingOnError = true;
    fatalErrorSeen = true;
    if (!error.isEmpty())
        showErrorBox(error);
    closing = true;
    close();
}

void ZeWindow::writeSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("MainWindow"));
    settings.setValue(QStringLiteral("screenNumber"), screenNumber);
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.endGroup();
}

void ZeWindow::closeEvent(QCloseEvent* event)
{
    writeSettings();
    event->accept();
}
