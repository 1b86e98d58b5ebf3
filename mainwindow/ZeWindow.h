#pragma once

#include <QColor>
#include <QDir>
#include <QFont>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPen>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "ZeBoxHost.h"
#include "ZeDialogs.h"
#include "ZePreviewsBarListMenuAction.h"

class ZeLoadingProgressBar;
class QAbstractButton;
class QAction;
class QCloseEvent;
class QDockWidget;
class QGridLayout;
class QKeyEvent;
class QLabel;
class QMoveEvent;
class QSplitter;
class QThread;
class QTimer;
class ZeCacheHandler;
class ZeCoreController;
class ZeDicom;
class ZeDicomDirNode;
class ZeGridBoxItem;
class ZePatientDialog;
class ZeSetup;
class ZeSplashScreen;
class ZeWindowsDialog;

// The application's single main window. It opens the DICOMDIR of the medium (or
// of loose files the user picks), keeps the patient tree read from it, starts
// the cache worker and its controller for the chosen patient, and shows the
// patient's series in a grid of boxes. The boxes and the controller reach the
// window through ZeBoxHost.
//
// Ownership: the window owns fullPatientList (every list and node), the
// DICOMDIR reader, the controller and, once its thread has ended, the worker.
// Every box, the worker and fullPatientList hold separate copies of the
// series nodes; no node is ever shared between two of them.
class ZeWindow : public QMainWindow, public ZeDialogs, public ZeBoxHost
{
    Q_OBJECT

public:
    // Where the DICOMDIR comes from: a folder found by the medium search, a path
    // given on the command line, or the user's choice in a file dialog.
    enum Source { SourceMedium = 0, SourceCommandLine = 1, SourceAskUser = 2 };

    using SeriesList = QList<ZeDicomDirNode*>;
    using PatientSeries = QList<SeriesList*>;
    using PatientList = QList<PatientSeries*>;

    ZeWindow(int width, int height, ZeSplashScreen* splash);
    ~ZeWindow() override;

    // The setup reader the windows of this process read (null: the process-wide
    // ZeSetup::instance()). Not owned.
    static void setSetupReader(ZeSetup* setup);

    // ---- Opening -------------------------------------------------------------
    // Reads the DICOMDIR of the source; false with the error text set (left empty
    // when the user cancelled the file dialog).
    bool init(QString path, QString& error, Source source);

    // Finds "DICOMDIR" (else "dicomdir") in the folder, copies it into the first
    // temporary folder and prepares a reader on the copy (on the original when the
    // copy failed). Null when the folder holds none.
    ZeDicom* getDicomDir(QString folder, QString* dicomDirPath);

    // Reads the DICOMDIR file at path into the patient list; on failure the
    // window keeps what it had.
    bool checkDicomDir(const QString& path);

    // Writes a DICOMDIR for the loose DICOM files of the folder; false (with the
    // writer's text in error) when the folder does not exist or holds no DICOM file.
    bool createDicomDir(const QDir& folder, QString& error);

    // Chooses the patient and starts viewing it; emits enableSplashScreen() when done.
    void openPatient();

    // New lists holding clones of every node of `series`, in the same order.
    static PatientSeries clearPatientSeries(const PatientSeries& series);
    // Gathers the mammography series into one combined series and moves the
    // structured-report series to the end (setup HANGING_PROTOCOL "MG" 1).
    void arrangeSrSeries(PatientSeries* series);

    // A copy of the list of patients of the DICOMDIR (the window keeps ownership).
    PatientList patients() const { return fullPatientList; }
    QString dicomDirFilePath() const { return dicomDirPath; }
    QString looseFilesFolderPath() const { return looseFilesFolder; }
    int currentPatient() const { return currentPatientIndex; }
    // True once a fatal error has closed (or is closing) the window.
    bool closedOnError() const { return closingOnError; }
    bool isClosing() const { return closing; }
    // True when a fatal error has closed a main window of this process.
    static bool lastRunFailed();

    // ---- Loader ----------------------------------------------------------------
    ZeCacheHandler* worker() const;
    ZeCoreController* controller() const;
    bool isExpansionDone() const { return expansionDone; }

    // ---- Boxes -----------------------------------------------------------------
    ZeGridBoxItem* getCurrentBox() const;
    int currentBoxIndexValue() const { return currentBoxIndex; }
    int gridRows() const { return rows; }
    int gridColumns() const { return columns; }
    int gridBoxCount() const { return boxCount; }
    void setGrid(int rowCount, int columnCount, int count);
    QSplitter* centralSplitterWidget() const;
    QSplitter* mainBoxSplitterWidget() const;
    QList<QSplitter*> rowSplitterList() const { return rowSplitters; }
    QGridLayout* gridLayoutOfBoxes() const { return gridLayout; }
    QWidget* keyObjectPanelWidget() const { return keyObjectPanel; }
    QAction* keyObjectToggle() const;
    QAction* boxLayoutEntry(const QString& name) const;
    QString progressText() const { return progressIndicatorText; }

    // Rows and columns left after one box closes; sets the box count.
    void getNewGrid(int* rowCount, int* columnCount);
    void rebuildGrid();
    void changeBoxCount(int rowCount, int columnCount);

    // ---- Settings read from the setup file ---------------------------------------
    int layoutModeSetting() const { return layoutModeValue; }
    bool openGlEnabled() const { return openGlOption; }
    int expertLevel() const { return expert; }
    QColor measureColor() const override { return misureColor; }
    QColor selectedMeasureColor() const { return selectedMisureColor; }
    double gridThicknessSetting() const { return gridThickness; }
    int measurePrecisionSetting() const { return measurePrecision; }
    int measureFontSizeSetting() const { return measureFontSize; }
    double smoothingRatioSetting() const { return smoothingRatio; }
    bool askBeforeQuitSetting() const { return askBeforeQuit; }

    // ---- ZeDialogs ---------------------------------------------------------------
    int windowScreenNumber() const override { return screenNumber; }
    bool layoutIsOpenGL() const override { return layoutModeValue == 3 && openGlOption; }
    int currentBoxNumber() const override;

    // ---- ZeBoxHost ---------------------------------------------------------------
    int currentAction() const override { return currentActionValue; }
    int applyTo() const override { return applyToValue; }
    int layoutMode() const override { return layoutModeValue; }
    bool mammographyHanging() const override { return hangingMg == 1; }
    int windowWidth() const override { return screenWidth; }
    int mammographyHangingType() const override { return hangingMgType; }
    bool craniofacialHanging() const override { return hanging3dcf == 1; }
    int currentUserLevel() const override { return userLevel; }
    bool mainWindowVisible() const override { return isVisible(); }
    int multiframeAnnotationLevel() const override { return multiframeLevelAnnotations; }
    void showProgressDialog(int boxNumber, int count, bool stopController, const QString& text) override;
    void linkedBox(QAction* action) override;
    void updateMenus(ZeDicomImage* image, int boxNumber) override;
    void checkCurrentBoxNumber();
    QList<QList<ZeDicomDirNode*>*> clonePatientSeries(int patientIndex) const override;
    QVector<QRgb> colorLutTable(const QString& name) const override;
    int originalColorLutIndex() const override { return -2; }
    QString originalColorLutText() const override;
    bool hasRightClickMenu() const override;
    QAction* processingAction(ProcessingEntry entry) const override;
    void setAction(int action) override { currentActionValue = action; }
    void setLastAction(int action) override { lastActionValue = action; }
    int lastAction() const override { return lastActionValue; }
    bool askYesNo(const QString& title, const QString& text) override;
    bool askWindowLevel(int* level, int* width) override;
    void createPreviewsBarListMenuActions() override;
    QList<QPointer<ZePreviewsBarListMenuAction>> previewsBarListMenuActions(bool keyObjects) const override;
    // The text of a series entry before its preview arrives.
    static QString previewCaption(const ZeDicomDirNode* node, int count);
    void createPreviewsToolbox(bool all) override;
    void createPreviewsToolbox(ZeGridBoxItem* box) override;
    void checkPreview(const tag_BUFFER_ELEMENT& element, ZeGridBoxItem* box) override;
    void checkPreview(ZeDicomDirNode* node, ZeGridBoxItem* box) override;
    void centerPreview(const tag_BUFFER_ELEMENT& element) override;
    void centerPreview(ZeDicomDirNode* node) override;
    tag_BUFFER_ELEMENT getCheckedPreview(ZeGridBoxItem* box) const override;
    void updateLocalizerCheckBoxes(bool on) override;

    // The colour tables by name (the colour-table file's entries).
    QMap<QString, QVector<QRgb>> colorLuts;
    // The series entries of the shown patient (owned by the window).
    QList<QPointer<ZePreviewsBarListMenuAction>> seriesEntries;
    bool boxesInOneColumn() const override { return columns == 1; }

public slots:
    // Switches between the simple (0) and the advanced (1) user level.
    void addAdvancedMenu();
    // The grid menu's choice: rows x cols cells in the current box.
    void sceneGridChanged(int rowCount, int columnCount);

public slots:
    // The apply-to choice: the entry's data (0 image, 1 series, 2 view).
    void changeApplyTo(QAction* action);

    // Navigation of the current box: next and previous row, series, and the
    // window's own scroll requests (negative: down).
    void scrollDownEvent();
    void scrollUpEvent();
    void keyRightEvent();
    void keyLeftEvent();
    void filterScrollEvent(int delta);

public:
    void enableOrDisableWidgetsForLoading(bool on, int boxNumber) override;
    void enableOrDisableWidgetsForLoadingFirstTime(bool on, int boxNumber) override;
    void enableOrDisableWidgetsForLoadingOtherBox(bool on, int boxNumber) override;
    void enableOrDisableWidgetsForLoadingNewPatient(bool on, int boxNumber) override;
    void enableOrDisableWidgetsForLoadingPreviews(bool on, int boxNumber) override;
    void enableOrDisableWidgetsForRefreshing(bool on, int boxNumber) override;
    void enableOrDisableWidgetsForAskingInformation(bool on, int boxNumber) override;
    void enableOrDisableWidgetsForLoadingSeriesForPrint(bool on, int boxNumber) override;
    void stopProgressIndicator() override;
    void showStatusMessage(const QString& text) override;
    void showMessage(const QString& title, const QString& text) override;
    QList<tag_BUFFER_ELEMENT> getPreviews(bool firstTime) override;
    void refreshPreviewToolbox(const QList<ZeDicomImage*>& images) override;
    void updateListOfSeries(const QList<QList<ZeDicomDirNode*>*>& lists, int patientIndex) override;
    void showErrorClosingBox() override;
    void showErrorMissingMemory() override;
    bool isLowMemory() const override { return lowMemory; }
    void setLowMemory(bool on) override;
    QList<ZeGridBoxItem*> gridBoxes() const override { return gridBoxList; }
    int numberOfMainBoxes() const override { return layoutModeValue == 1 ? 2 : 1; }
    void changeGridOnBox(ZeGridBoxItem* box, int rowCount, int columnCount) override;
    int seriesPositionOf(const tag_BUFFER_ELEMENT& element) const override;
    void addSeriesOnPrinter(const QList<ZeDicomImage*>& images) override;
    void addImageOnMovie(const QList<ZeDicomImage*>& images, const QString& exportDir) override;
    void exportNotComplete(const QString& folder, const QString& errorText) override;
    void exportDone(const QString& exportDir) override;
    QThread* cacheThread() const override;

protected:
    // The platform's zoom keys reach the current box; every other key goes on.
    void keyPressEvent(QKeyEvent* event) override;

signals:
    void enableSplashScreen();
    void currentBoxChanged();
    void previewChanged(QAbstractButton* button);
    void startCacheHandler();
    void stopCacheHandler();

public slots:
    void showWindow();
    void handleError(QString error);
    void threadClosed();
    void adjustFromResize(int screen);
    void adaptCentralSplitter();
    void changeBoxChoice(QAction* entry);
    // rows x cols cells in `box` (null: the current box).
    void changeGridOnBox(int rowCount, int columnCount, ZeGridBoxItem* box = nullptr);
    void closeGridBox();
    void enableFromEspansionDone();
    void showErrorListNotEspanded();
    void showProgressIndicator(int boxNumber, const QString& text) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

    // Seams for the user's answers: the files picked in the open dialog, the
    // fatal error box, other message boxes and the exit question. Tests
    // override them; the program shows real dialogs.
    virtual QStringList askForFiles();
    virtual void showErrorBox(const QString& text);
    virtual bool confirmExit();
    // Runs the study-selection dialog; [patient, series] when accepted, else empty.
    virtual QVariantList runPatientDialog(ZePatientDialog* dialog);

    // The sender of a box signal as a box widget's number (-1: not a box widget).
    // Tests call the box slots with an explicit sender through these.
    void checkCurrentBoxNumberFrom(QObject* sender) override;
    void closeGridBoxFrom(QObject* sender);

private slots:
    void moveTimerFired();

private:
    // Construction and settings (read in this order).
    void loadToolbarSettings();
    void loadButtonSettings();
    void loadMagnifyingGlassSettings();
    void loadHangingProtocolSettings();
    void loadPrintSettings();
    void loadMeasureSettings();
    void loadExportSettings();
    void loadOpenGLSettings();
    void loadLayoutSettings();
    void loadCoordinateSettings();
    void loadReportSettings();
    void loadPrivateDbSettings();
    void readSetupSections();
    void loadColorLuts();
    void registerMetaTypes();
    void setNullMembers();
    void setStyleFont();
    void deriveSelectedMeasureColor();
    void createReportsDock();
    void createMiniaturesDock();
    void createPrintPreviewDock();
    void createActions();
    void createMenus();
    void createUserToolbar();
    void createLoadingProgressBar();
    void setIcon();
    void resizeDesktop(int screen);
    void doAdjustToolbars();
    bool checkActivePrintJob();
    void writeSettings();
    void updateStep(const QString& text);
    static void deletePatients(PatientList& list);
    static void deleteSeries(PatientSeries& series);
    void stopWorkerNow();

    // Opening a patient.
    void setPatient(int patientIndex, int seriesIndex);
    void startPatient(int patientIndex);
    void initBoxes();
    void initBox(ZeGridBoxItem* box);
    void initKeyObjectBox(PatientSeries& series, int patient, int seriesIndex);

public:
    // The study-selection dialog over the current patient list, mirroring the boxes.
    void createPatientDialog();
    ZePatientDialog* studyDialog() const;

private:
    void orderSeriesByDefault();
    void updatePatientDialog();
    void updateLoadingBar(const PatientSeries& series);
    void getReportFolder(int patientIndex);
    void updateReportViewer();

    // Loader.
    void createCacheHandler(const PatientSeries& series);
    void createCoreController();
    void postStopToWorker();

    // Central widget and boxes.
    QWidget* createCentralWidget();
    QWidget* createDisplayArea();
    QGridLayout* createGridBoxes();
    ZeGridBoxItem* createGridBox(int number, const PatientSeries& series);
    void initLayoutVisibility();
    void stopCine();
    void deleteGridBox(int number);
    void renumberBoxes();

    // ---- State ------------------------------------------------------------------
    PatientList fullPatientList;
    QPointer<ZeDicom> dicomDir;
    QString dicomDirPath;
    QString looseFilesFolder;
    QPointer<ZeSplashScreen> splash;
    QPointer<ZePatientDialog> patientDialog;
    QPointer<ZeCacheHandler> cacheHandler;
    QPointer<QThread> loaderThread;
    QPointer<ZeCoreController> coreController;

    // Docks, actions and tool bars of later steps; each is checked before use.
    QPointer<QDockWidget> reportsDock;
    QPointer<QDockWidget> miniaturesDock;
    QPointer<QDockWidget> printPreviewDock;
    QPointer<ZeLoadingProgressBar> loadingBar;
    QPointer<QAction> keyObjectAction;
    QPointer<QAbstractButton> buttonKeyObjectTool;
    QPointer<QAction> statusBarAction;
    QPointer<QAction> lastBoxLayoutEntry;
    QList<QPointer<QAction>> boxLayoutEntries; // "1x1", "1x2", "2x1", "1x3", "3x1", "2x2"
    QPointer<QTimer> moveTimer;
    QPointer<QLabel> progressIndicator;
    QString progressIndicatorText;
    QList<QPointer<QThread>> printThreads;
    QPointer<ZeWindowsDialog> windowsDialog; // made on first use, kept

    // Boxes and their arrangement.
    QList<ZeGridBoxItem*> gridBoxList;
    int currentBoxIndex = 0;
    int rows = 1;
    int columns = 1;
    int boxCount = 1;
    QPointer<ZeGridBoxItem> mainBox;
    QPointer<ZeGridBoxItem> keyObjectBox;
    QPointer<QSplitter> mainBoxSplitter;
    QList<QSplitter*> rowSplitters;
    QPointer<QSplitter> centralSplitter;
    QPointer<QWidget> keyObjectPanel;
    QPointer<QWidget> gridWidget;
    QGridLayout* gridLayout = nullptr;
    bool keyObjectPanelShown = true;

    // State flags.
    int currentPatientIndex = -1;
    int currentActionValue = 20;
    int lastActionValue = 20;
    int applyToValue = 0;
    int userLevel = 0;
    bool closing = false;
    bool closingOnError = false;
    bool destroying = false;
    bool expansionDone = false;
    bool lowMemory = false;
    bool memoryErrorShown = false;
    bool reopenWithStartPatient = false;
    bool reopenWithOpenPatient = false;
    bool fullScreenOn = false;
    int screenWidth = 0;
    int screenHeight = 0;
    int screenNumber = 0;

    // Setup values.
    int expert = 0;
    int showTextOnToolbarIcons = 1;
    bool askBeforeQuit = true;
    int buttonBox = 1;
    int buttonInverse = 1;
    int buttonExport = 1;
    int buttonKeyObject = 1;
    int lensBorder = 3;
    double lensImagePixelSize = 90.0;
    double lensPixelSize = 0.0;
    int hangingMg = 0;
    int hangingMgType = 0;
    int hanging3dcf = 0;
    bool hangingGsps = false;
    int printRows = 2;
    int printColumns = 2;
    int printOrientation = 0;
    bool printAnnotations = true;
    bool printLocalizer = true;
    int measureFontSize = 10;
    int showLineResizer = 0;
    bool splineLine = false;
    int measurePrecision = 2;
    int exportMeasure = 1;
    int exportAnnotation = 0;
    qint64 exportBitrate = 4000000;
    bool openGlOption = false;
    bool showLocalizer = true;
    int layoutModeValue = 0;
    bool fixedGeometry = false;
    bool showColorTable = true;
    int pdfViewerMinWidth = 30;
    int randomColor = 0;
    double gridThickness = 4.0;
    QColor selectionColor;
    QColor gridBackgroundColor;
    QColor annotationColor;
    QColor misureColor;
    QColor selectedMisureColor;
    QPen rulesPen;
    QFont annotationFont;
    int multiframeLevelAnnotations = 100;
    int fixedLeft = 0;
    int fixedTop = 0;
    int fixedRight = 1024;
    int fixedBottom = 768;
    int reportOrder = 0;
    double smoothingRatio = 2.5;
};
