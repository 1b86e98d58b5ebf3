// Construction and destruction of the main window, and the setup values it
// reads (each section by its own reader, in a fixed order).
#include "ZeWindow.h"

#include "ZePacsSettings.h"

#include "ZeCacheHandler.h"
#include "ZeCoreController.h"
#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeDockWidget.h"
#include "ZeGridBoxItem.h"
#include "ZeLoaderRecords.h"
#include "ZeLoadingProgressBar.h"
#include "ZePatientDialog.h"
#include "ZePrintPreview.h"
#include "ZeScreens.h"
#include "ZePreviewWidgets.h"
#include "ZeSetup.h"
#include "ZeSplashScreen.h"
#include "ZeTempFolders.h"
#include "ZeUtilities.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QXmlStreamReader>

namespace {
ZeSetup* setupOverride = nullptr;

ZeSetup* setupReader()
{
    return setupOverride ? setupOverride : ZeSetup::instance();
}

// A Qt global colour number of the setup file, or `fallback` when invalid.
QColor setupColor(const QMap<QString, int>& section, const QString& key, int fallback)
{
    int n = zeSetupValue(section, key, fallback);
    if (!isValidGlobalColor(n))
        n = fallback;
    return QColor(Qt::GlobalColor(n));
}
} // namespace

void ZeWindow::setSetupReader(ZeSetup* setup)
{
    setupOverride = setup;
}

ZeSetup* ZeWindow::setupReaderForWindow()
{
    return setupReader();
}

ZeWindow::ZeWindow(int width, int height, ZeSplashScreen* splashScreen)
    : QMainWindow(nullptr), splash(splashScreen), screenWidth(width), screenHeight(height)
{
    readSetupSections();
    loadColorLuts();
    registerMetaTypes();

    reopenWithStartPatient = false;
    reopenWithOpenPatient = false;
    fullScreenOn = false;
    keyObjectPanelShown = true;
    expansionDone = false;
    lowMemory = false;
    closing = false;
    currentActionValue = 20;

    setNullMembers();
    setStyleFont();
    resize(width, height);

    // Docks, actions, menus and tool bars of later steps keep their place here.
    createReportsDock();
    createMiniaturesDock();
    createPrintPreviewDock();
    createActions();
    createMenus();
    createUserToolbar();

    setCentralWidget(createCentralWidget());
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("ZELVANO"));
    changeCursor(QCursor(Qt::OpenHandCursor));
    createLoadingProgressBar();
    setIcon();
    setContextMenuPolicy(Qt::PreventContextMenu);
    connect(this, &ZeWindow::currentBoxChanged, this, &ZeWindow::changeCurrentPreviewButtons);
}

ZeWindow::~ZeWindow()
{
    destroying = true;
    // Print jobs paint from their own values, but a thread object destroyed
    // while it runs ends the program: every job ends its document first. A
    // job left here can no longer reach the window with its end.
    for (const QPointer<QThread>& job : runningPrintJobs) {
        if (job)
            job->wait();
    }
    for (const QPointer<QThread>& job : runningPrintJobs)
        delete job.data();
    runningPrintJobs.clear();
    printThreads.clear();
    deletePrintPages();
    // The docks report their visibility while QMainWindow takes them down,
    // after this part of the window is gone: nothing may reach it then.
    if (miniaturesDock)
        disconnect(miniaturesDock.data(), nullptr, this, nullptr);
    if (reportsDock)
        disconnect(reportsDock.data(), nullptr, this, nullptr);
    // Normally the worker's thread has ended before the window goes (the close
    // sequence waits for it); when the window is destroyed without closing,
    // stop it here so that nothing is deleted under a running thread.
    stopWorkerNow();

    // A sender still running goes with the window; a video is finished.
    if (pacsProcess) {
        disconnect(pacsProcess.data(), nullptr, this, nullptr);
        pacsProcess->kill();
        pacsProcess->waitForFinished(5000);
    }
    resetPacsProcess();
    delete pacsSettings;
    pacsSettings = nullptr;
    finishVideoExport();

    // The boxes give their image references back before the worker frees the
    // images nobody holds; each box deletes its own copies of the series.
    const QList<ZeGridBoxItem*> boxes = gridBoxList;
    gridBoxList.clear();
    for (ZeGridBoxItem* box : boxes) {
        if (coreController)
            coreController->removeBoxToControl(box);
        delete box;
    }
    // Panels out of the previews dock have no parent.
    for (const QPointer<ZePreviewWidget>& panel : previewPanels)
        delete panel.data();
    removeDirectoryRecursively(ZeTempFolders::folder());
    removeDirectoryRecursively(ZeTempFolders::tmpFolder());
    delete cacheHandler.data();
    delete moveTimer.data();
    delete coreController.data();
    delete patientDialog.data();
    deletePatients(fullPatientList);
    delete dicomDir.data();
}

void ZeWindow::stopWorkerNow()
{
    if (!loaderThread)
        return;
    if (!loaderThread->isRunning()) {
        // Ended before its finish reached the window.
        disconnect(loaderThread.data(), &QThread::finished, this, &ZeWindow::threadClosed);
        loaderThread->wait();
        delete loaderThread.data();
        return;
    }
    disconnect(loaderThread.data(), &QThread::finished, this, &ZeWindow::threadClosed);
    if (coreController)
        coreController->setClosing(true);
    postStopToWorker();
    // The worker hands itself back to this thread and then ends its own, which
    // takes queued calls to this thread: let them through while waiting.
    QDeadlineTimer deadline(30000);
    while (loaderThread && loaderThread->isRunning() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        loaderThread->wait(20);
    }
    if (loaderThread && !loaderThread->isRunning())
        delete loaderThread.data();
}

void ZeWindow::deleteSeries(PatientSeries& series)
{
    for (SeriesList* list : series) {
        qDeleteAll(*list);
        delete list;
    }
    series.clear();
}

void ZeWindow::deletePatients(PatientList& list)
{
    for (PatientSeries* patient : list) {
        deleteSeries(*patient);
        delete patient;
    }
    list.clear();
}

void ZeWindow::updateStep(const QString& text)
{
    if (splash)
        splash->updateStep(text);
    emit changeStep(text);
}

// ---- Setup sections ----------------------------------------------------------

void ZeWindow::readSetupSections()
{
    loadToolbarSettings();
    loadButtonSettings();
    loadMagnifyingGlassSettings();
    loadHangingProtocolSettings();
    loadPrintSettings();
    loadMeasureSettings();
    loadExportSettings();
    loadOpenGLSettings();
    loadLayoutSettings();
    loadCoordinateSettings();
    loadReportSettings();
    loadPrivateDbSettings();
}

void ZeWindow::loadToolbarSettings()
{
    const QMap<QString, int> s = setupReader()->toolbarSettings();
    expert = zeSetupValue(s, QStringLiteral("expert"), 0);
    showTextOnToolbarIcons = zeSetupValue(s, QStringLiteral("showTextOnToolbarIcons"), 1);
    askBeforeQuit = zeSetupValue(s, QStringLiteral("askBeforeQuit"), 1) != 0;
}

void ZeWindow::loadButtonSettings()
{
    const QMap<QString, int> s = setupReader()->buttonSettings();
    buttonBox = zeSetupValue(s, QStringLiteral("box"), 1);
    buttonInverse = zeSetupValue(s, QStringLiteral("inverse"), 1);
    buttonExport = zeSetupValue(s, QStringLiteral("export"), 1);
    buttonKeyObject = zeSetupValue(s, QStringLiteral("keyObject"), 1);
}

void ZeWindow::loadMagnifyingGlassSettings()
{
    const QMap<QString, int> s = setupReader()->magnifyingGlassSettings();
    lensBorder = zeSetupValue(s, QStringLiteral("magnifyingGlassBorder"), 3);
    if (lensBorder < 0 || lensBorder > 100)
        lensBorder = 3;
    lensImagePixelSize = zeSetupValue(s, QStringLiteral("magnifyingGlassImagePixelSize"), 0);
    if (lensImagePixelSize <= 0)
        lensImagePixelSize = 90;
    lensPixelSize = zeSetupValue(s, QStringLiteral("magnifyingGlassPixelSize"), 0);
}

void ZeWindow::loadHangingProtocolSettings()
{
    const QMap<QString, int> s = setupReader()->hangingProtocolSettings();
    hangingMg = zeSetupValue(s, QStringLiteral("MG"), 0);
    hangingMgType = zeSetupValue(s, QStringLiteral("MG_type"), 0);
    if (hangingMgType < 0 || hangingMgType > 2)
        hangingMgType = 0;
    hanging3dcf = zeSetupValue(s, QStringLiteral("3DCF"), 0);
    hangingGsps = zeSetupValue(s, QStringLiteral("GSPS"), 0) == 1;
}

void ZeWindow::loadPrintSettings()
{
    const QMap<QString, int> s = setupReader()->printSettings();
    printRows = zeSetupValue(s, QStringLiteral("preview_row"), 2);
    printColumns = zeSetupValue(s, QStringLiteral("preview_col"), 2);
    printOrientation = zeSetupValue(s, QStringLiteral("preview_orientation"), 0);
    printAnnotations = zeSetupValue(s, QStringLiteral("preview_print_annotation"), 1) != 0;
    printLocalizer = zeSetupValue(s, QStringLiteral("preview_print_localizer"), 1) != 0;
}

void ZeWindow::loadMeasureSettings()
{
    const QMap<QString, int> s = setupReader()->measureSettings();
    measureFontSize = zeSetupValue(s, QStringLiteral("measure_font_size"), 10);
    showLineResizer = zeSetupValue(s, QStringLiteral("show_line_resizer"), 0) != 0 ? 1 : 0;
    splineLine = zeSetupValue(s, QStringLiteral("spline_line"), 0) != 0;
    measurePrecision = zeSetupValue(s, QStringLiteral("measure_precision"), 2);
    if (measurePrecision < 1 || measurePrecision > 4)
        measurePrecision = 2;
}

void ZeWindow::loadExportSettings()
{
    const QMap<QString, int> s = setupReader()->exportSettings();
    exportMeasure = zeSetupValue(s, QStringLiteral("measure"), 1);
    if (exportMeasure != 0 && exportMeasure != 1)
        exportMeasure = 1;
    exportAnnotation = zeSetupValue(s, QStringLiteral("annotation"), 0);
    if (exportAnnotation != 0 && exportAnnotation != 1)
        exportAnnotation = 0;
    exportBitrate = zeSetupValue(s, QStringLiteral("bitrate"), 4000000);
    if (exportBitrate < 1000001 || exportBitrate > 10000000)
        exportBitrate = 4000000;
}

void ZeWindow::loadOpenGLSettings()
{
    const QMap<QString, int> s = setupReader()->openglSettings();
    openGlOption = zeSetupValue(s, QStringLiteral("opengl"), 0) == 1;
}

void ZeWindow::loadLayoutSettings()
{
    const QMap<QString, int> s = setupReader()->layoutSettings();
    showLocalizer = zeSetupValue(s, QStringLiteral("localizer"), 1) != 0;

    layoutModeValue = zeSetupValue(s, QStringLiteral("layoutMode"), 0);
    if (layoutModeValue == 3 && !openGlOption)
        layoutModeValue = 2;
    else if (layoutModeValue == 3)
        expert = 1;
    if (layoutModeValue < 0 || layoutModeValue > 3)
        layoutModeValue = 0;

    fixedGeometry = zeSetupValue(s, QStringLiteral("coordinate"), 0) == 1 && openGlOption;
    showColorTable = zeSetupValue(s, QStringLiteral("color_table"), 1) != 0;
    pdfViewerMinWidth = zeSetupValue(s, QStringLiteral("pdfViewerMinWidth"), 40);
    if (pdfViewerMinWidth < 10 || pdfViewerMinWidth > 40)
        pdfViewerMinWidth = 40;
    if (pdfViewerMinWidth > 30)
        pdfViewerMinWidth = 30;
    randomColor = zeSetupValue(s, QStringLiteral("randomColor"), 0);
    gridThickness = zeSetupValue(s, QStringLiteral("gridThickness"), 4);
    if (gridThickness <= 0)
        gridThickness = 4.0;
    selectionColor = setupColor(s, QStringLiteral("selectionColor"), Qt::blue);
    gridBackgroundColor = setupColor(s, QStringLiteral("gridBackgroundColor"), Qt::black);
    annotationColor = setupColor(s, QStringLiteral("annotationColor"), Qt::white);
    misureColor = setupColor(s, QStringLiteral("misureColor"), Qt::green);
    rulesPen = QPen(setupColor(s, QStringLiteral("rulesColor"), Qt::green), 1.0, Qt::SolidLine, Qt::SquareCap,
                    Qt::BevelJoin);
    multiframeLevelAnnotations = zeSetupValue(s, QStringLiteral("multiframeLevelAnnotations"), 100);
    if (multiframeLevelAnnotations < 1)
        multiframeLevelAnnotations = 100;
    rows = 1;
    columns = 1;
    boxCount = 1;
    deriveSelectedMeasureColor();
}

// Selected measures are gray over blue measures, else blue. Set after the
// LAYOUT reader and after the display start values, on every path.
void ZeWindow::deriveSelectedMeasureColor()
{
    selectedMisureColor = misureColor == QColor(Qt::blue) ? QColor(Qt::gray) : QColor(Qt::blue);
}

void ZeWindow::loadCoordinateSettings()
{
    const QMap<QString, int> s = setupReader()->coordinateSettings();
    fixedLeft = zeSetupValue(s, QStringLiteral("left"), 0);
    fixedTop = zeSetupValue(s, QStringLiteral("top"), 0);
    fixedRight = zeSetupValue(s, QStringLiteral("right"), 1024);
    fixedBottom = zeSetupValue(s, QStringLiteral("bottom"), 768);
}

void ZeWindow::loadReportSettings()
{
    const QMap<QString, int> s = setupReader()->reportSettings();
    reportOrder = zeSetupValue(s, QStringLiteral("reportOrder"), 0);
    if (reportOrder != 0 && reportOrder != 1)
        reportOrder = 0;
}

void ZeWindow::loadPrivateDbSettings()
{
    const QMap<QString, double> s = setupReader()->privateDbSettings();
    smoothingRatio = zeSetupValue(s, QStringLiteral("smoothingRatio"), 2.5);
    if (smoothingRatio < 1.0)
        smoothingRatio = 2.5;
}

QMap<QString, QVector<QRgb>> ZeWindow::readColorLutFile(const QString& path)
{
    QMap<QString, QVector<QRgb>> tables;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return tables;
    QXmlStreamReader xml(&file);
    // The root element, then one table per child element and one colour per
    // grandchild; the element names do not matter.
    if (!xml.readNextStartElement())
        return {};
    while (xml.readNextStartElement()) {
        const QString name = xml.attributes().value(QStringLiteral("name")).toString();
        QVector<QRgb> colours;
        while (xml.readNextStartElement()) {
            const QStringList parts =
                xml.readElementText(QXmlStreamReader::IncludeChildElements).split(QLatin1Char(','));
            if (parts.size() != 3)
                continue;
            // A part that is no number counts as 0.
            colours.append(qRgb(parts.at(0).trimmed().toInt(), parts.at(1).trimmed().toInt(),
                                parts.at(2).trimmed().toInt()));
        }
        if (!colours.isEmpty())
            tables.insert(name, colours);
    }
    // A file that does not parse to its end gives no table at all.
    while (!xml.atEnd() && !xml.hasError())
        xml.readNext();
    if (xml.hasError())
        return {};
    return tables;
}

void ZeWindow::loadColorLuts()
{
    QDir::setSearchPaths(QStringLiteral("colorlut"),
                         {setupReader()->executableFolder() + QStringLiteral("/../res")});
    const QString path = QStringLiteral("colorlut:luttable.xml");
    if (QFileInfo::exists(path))
        colorLuts = readColorLutFile(path);
    colorLutMenu = createColorLutMenu(colorLuts);
}

void ZeWindow::registerMetaTypes()
{
    registerLoaderMetaTypes();
    qRegisterMetaType<ZeMorphometryDialog::Vertebra>("ZeMorphometryDialog::Vertebra");
    qRegisterMetaType<QList<ZePrintPreview*>>("QList<ZePrintPreview*>");
}

void ZeWindow::setNullMembers()
{
    gridBoxList.clear();
    rowSplitters.clear();
    printThreads.clear();
    if (!layoutIsOpenGL() && !fixedGeometry) {
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, &ZeWindow::moveTimerFired);
        moveTimer = timer;
    }
}

void ZeWindow::setStyleFont()
{
    currentPatientIndex = 0;
    userLevel = 0;
    lastActionValue = 20;
    applyToValue = 0;
    currentBoxIndex = 0;
    // The screen the window is on, else the primary one.
    int screen = ZeScreens::screenAt(frameGeometry().center());
    if (screen < 0)
        screen = ZeScreens::primary();
    screenNumber = qMax(screen, 0);
    annotationFont = QFont(QStringLiteral("Arial"));
    currentPrintPage = -1;
    pageScale = 0.06;
    exportResult = -1;
    deriveSelectedMeasureColor();
}

// ---- Docks, actions, menus and tool bars ---------------------------------------
// Their items build them; the window checks every pointer they set.


void ZeWindow::createLoadingProgressBar()
{
    loadingBar = new ZeLoadingProgressBar;
    connect(loadingBar.data(), &ZeLoadingProgressBar::listEspanded, this, &ZeWindow::enableFromEspansionDone);
    auto* layout = new QHBoxLayout;
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(6);
    loadingBar->setMaximumWidth(150);
    layout->addWidget(loadingBar.data(), 0);
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* holder = new QWidget;
    holder->setLayout(layout);
    statusBar()->addWidget(holder, 0);
}

void ZeWindow::setIcon()
{
    QDir::setSearchPaths(
        QStringLiteral("icon"),
        {QCoreApplication::applicationDirPath() + QStringLiteral("/../res"), QStringLiteral(":/resources")});
    setWindowIcon(QIcon(QStringLiteral("icon:icon.ico")));
}

QAction* ZeWindow::boxLayoutEntry(const QString& name) const
{
    for (const QPointer<QAction>& entry : boxLayoutEntries) {
        if (entry && entry->text() == name)
            return entry;
    }
    return nullptr;
}
