// The viewer's entry point: prepares the process, shows the splash screen, finds
// the DICOMDIR and hands over to the main window.
#include "ZeDicomDictionary.h"
#include "ZeDicomLog.h"
#include "ZeExecutablePath.h"
#include "ZeMediumRuntime.h"
#include "ZeNativeSetup.h"
#include "ZeResources.h"
#include "ZeSingleApplication.h"
#include "ZeSplashScreen.h"
#include "ZeStartup.h"
#include "ZeProcessLimits.h"
#include "ZeScreens.h"
#include "ZeWindow.h"

#include <QMessageBox>
#include <QScreen>
#include <QPointer>
#include <QTranslator>

#include <cstdio>

int main(int argc, char** argv)
{
    ZeScreens::preferXcbUnderWayland();
    ZeStartup::applyEnvironment(ZeNativeSetup::instance()->environmentSettings());
    ZeStartup::avoidGlIntegration(zeExecutableFolder());
    ZeMediumRuntime::ignoreHostPlugins(zeExecutableFolder());
    zeRaiseStreamLimit(2048);
    // DCMTK's own log stays off the terminal unless the environment asks for it.
    ZeDicomLog::configureFromEnvironment();
    ZeStartup::enableHighDpiScaling();

    ZeSingleApplication app(argc, argv);
    if (app.isRunning() && (app.sendMessage(QStringLiteral("SHOW"), 5000) || !app.takeOverFromEndingInstance(5000)))
        return 0;
    QCoreApplication::setApplicationName(QStringLiteral("Zelvano"));
    ZeResources::init();

    QTranslator translator;
    ZeStartup::loadTranslation(translator, QLocale());
    app.installTranslator(&translator);
    QTranslator qtTranslator;
    if (ZeStartup::loadQtTranslation(qtTranslator, QLocale()))
        app.installTranslator(&qtTranslator);

    // On a self-contained medium every library and plugin it carries must
    // load from it: whatever does not is named on the terminal and in an
    // Error box, and the run goes on with what the host gave instead.
    const QStringList runtimeProblems = ZeMediumRuntime::problems(QCoreApplication::applicationDirPath());
    if (!runtimeProblems.isEmpty()) {
        for (const QString& problem : runtimeProblems)
            std::fprintf(stderr, "zelvano: %s\n", problem.toLocal8Bit().constData());
        QMessageBox box(QMessageBox::Critical, QCoreApplication::translate("ZeWindow", "Error"),
                        runtimeProblems.join(QLatin1Char('\n')), QMessageBox::Close);
        box.exec();
    }

    // The primary screen without its task bars.
    const auto availableArea = []() {
        const QRect area = ZeScreens::availableGeometry(ZeScreens::primary());
        return area.isEmpty() ? QRect(0, 0, 1024, 768) : area;
    };
    const QRect available = availableArea();
    QPointer<ZeSplashScreen> splash = new ZeSplashScreen(available.width(), available.height());
    QCoreApplication::processEvents();

    const QString executableFolder = QCoreApplication::applicationDirPath();
    ZeDicomDictionary::ensureLoaded(executableFolder + QStringLiteral("/../res/dicom.dic"));

    QString path;
    const auto source = ZeStartup::chooseSource(QCoreApplication::arguments(), executableFolder, &path);

    const QRect screen = availableArea();
    auto* window = new ZeWindow(screen.width(), screen.height(), splash.data());
    app.setActivationWindow(window, true);
    // The window deletes itself when it closes; the run ends with it, also
    // when it closes before it was ever shown (a fatal error at start).
    QObject::connect(window, &QObject::destroyed, &app, &QCoreApplication::quit);
    if (splash) {
        QObject::connect(window, SIGNAL(enableSplashScreen()), splash.data(), SIGNAL(closeSplashScreen()));
        QObject::connect(splash.data(), SIGNAL(closed()), window, SLOT(showWindow()));
    }
    QCoreApplication::processEvents();

    QString error;
    if (!window->init(path, error, static_cast<ZeWindow::Source>(source))) {
        window->handleError(error);
        return 1;
    }
    window->openPatient();
    const int code = app.exec();
    // A run that a fatal error ended reports it, whatever the event loop returned.
    return ZeWindow::lastRunFailed() ? 1 : code;
}
