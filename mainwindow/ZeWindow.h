#pragma once

#include <QColor>
#include <QProcess>
#include <QDateTime>
#include <QImage>
#include <QDir>
#include <QFont>
#include <QKeySequence>
#include <QList>
#include <QMargins>
#include <QMainWindow>
#include <QMap>
#include <QPen>
#include <QPair>
#include <QPointer>
#include <QPrinter>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include "ZeBoxHost.h"
#include "ZeDialogs.h"
#include "ZeDockWidget.h"
#include "ZePreviewsBarListMenuAction.h"
#include "ZePrintPreview.h"
#include "ZeReportEntry.h"
#include "export/QVideoEncoder.h"

class ZeLensSettings;
class ZeExportWizard;
class ZePacsSettings;
struct tag_Annotation;
class ZePdfHelpView;
class ZeReleaseNoteWidget;
class ZeLoadingProgressBar;
class ZeProgressDialog;
class ZeProgressIndicator;
class ZeSystemProbe;
class QMessageBox;
class QAbstractButton;
class QAction;
class QActionGroup;
class QButtonGroup;
class QCursor;
class QMenu;
class QPointF;
class QToolButton;
class ZeDicomImage;
class ZeGridButton;
class ZeListButton;
class ZeLocalizerButton;
class ZeLocalizerCheckBox;
class ZeLocalizerFrame;
class ZeLocalizerDialog;
class ZeToolBar;
class ZeToolButton;
class QCloseEvent;
class QDockWidget;
class QGridLayout;
class QKeyEvent;
class QLabel;
class QMoveEvent;
class QShowEvent;
class QSplitter;
class QThread;
class QTimer;
class ZeCacheHandler;
class ZeCoreController;
class ZeDicom;
class QPainter;
class ZeDicomDirNode;
class ZeGridBoxItem;
class ZePatientDialog;
class ZeSetup;
class ZeSplashScreen;
class ZeWindowsDialog;
class ZePdfInternalViewer;
class ZePdfViewer;
class ZePreviewWidget;
class ZeButtonGroup;
class QDialog;
class ZeColorDialog;
class ZeFontDialog;
class ZeMeasure;
class ZePreview;
class ZePreviewStudyLabel;
class ZeScrollArea;
class ZePrintPreview;
class ZePrintPreviewWidget;
class ZePageSetup;
class QToolBar;
struct ZePrintJobData;
struct ZePrintSnapshotContext;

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

    // The mouse tool every box reads (15 to 17 are not used).
    enum Action {
        Distance = 0,
        Ellipse,
        Area,
        Morphometry,
        Circle,
        Angle,
        AngleBetweenLines,
        Arrow,
        PointValue,
        TextLabel,
        WindowLevel,
        ZoomDrag,
        FitInProgress,
        NormalInProgress,
        FreeRotation,
        Select = 18,
        PrintZone,
        Move,
        Lens,
        Calibration
    };
    // The user level: the simple or the advanced tool bar.
    enum User { Simple = 0, Advanced = 1 };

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
    // window keeps what it had, and *reason receives the reader's text.
    bool checkDicomDir(const QString& path, QString* reason = nullptr);

    // Writes a DICOMDIR for the loose DICOM files of the folder; false (with the
    // writer's text in error) when the folder does not exist or holds no DICOM file.
    bool createDicomDir(const QDir& folder, QString& error);
    // Says which of the chosen loose files were left out, and why ("WARNING").
    void reportLeftOutFiles();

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
    // The busy indicator and the export progress dialog shown (null: none).
    QPointer<ZeProgressIndicator> shownProgressIndicator() const { return progressIndicator; }
    QPointer<ZeProgressDialog> shownProgressDialog() const { return progressDialog; }

    // Rows and columns left after one box closes; sets the box count.
    void getNewGrid(int* rowCount, int* columnCount);
    // Builds the grid widget again over the boxes; false without a central widget.
    bool rebuildGrid();
    void changeBoxCount(int rowCount, int columnCount);
    // rows x cols boxes: surplus boxes leave the controller and are deleted.
    void sceneBoxChanged(int rowCount, int columnCount);
    void sceneBoxChanged(const QString& scale);
    // Expands `box` over the window or contracts it again (layout modes 1 and 2).
    void showBoxFullFor(ZeGridBoxItem* box) override;
    bool isBoxExpanded(const ZeGridBoxItem* box) const;
    void resetDefaultSeries();
    void updateFirstGridBox();

    // ---- Changing patient, study or medium -------------------------------------------
    // Takes the viewer down and asks the loader to stop; the next patient (the
    // main box's, or the one openPatient chooses) starts once its thread ended.
    void resetAll(bool openPatientAfterwards);
    bool pseudoFullScreen() const { return fullScreenOn; }
    // Print jobs: those the window still answers for, and every job not yet
    // ended (guarded). A job leaves both only through deletePrintPageThread.
    void addPrintJob(QThread* job);
    QList<QPointer<QThread>> printJobs() const { return printThreads; }
    QList<QPointer<QThread>> runningPrintJobs;
    // Reads the stored screen and geometry (or the fixed rectangle).
    bool readSettings();
    // The frame the window manager adds around the client area (0 without one).
    virtual QMargins windowFrameMargins() const;
    // The frame the window manager says it will add, asked before the window
    // is first mapped (0 without one, or when it does not say).
    virtual QMargins frameMarginsBeforeMap();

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
    int pdfViewerMinWidthSetting() const { return pdfViewerMinWidth; }
    qint64 exportBitrateSetting() const { return exportBitrate; }
    QColor selectionColorSetting() const { return selectionColor; }
    QColor annotationColorSetting() const { return annotationColor; }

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
    QSize gridAreaSize() const override { return gridWidget ? gridWidget->size() : QSize(); }
    int multiframeAnnotationLevel() const override { return multiframeLevelAnnotations; }
    void showProgressDialog(int boxNumber, int count, bool stopController, const QString& text) override;
    void linkedBox(QAction* action) override;
    void updateMenus(ZeDicomImage* image, int boxNumber) override;
    void hideReportButtonWithoutReports() override;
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
    bool lineResizerShown() const override { return showLineResizer != 0; }
    bool askYesNo(const QString& title, const QString& text) override;
    bool askWindowLevel(int* level, int* width) override;
    void createPreviewsBarListMenuActions() override;
    QList<QPointer<ZePreviewsBarListMenuAction>> previewsBarListMenuActions(bool keyObjects) const override;
    // The text of a series entry before its preview arrives.
    static QString previewCaption(const ZeDicomDirNode* node, int count);

    // ---- Previews dock ---------------------------------------------------------------
    // The text of a preview (width given) or of a series entry (width -1) once
    // its image arrived.
    static QString previewText(ZeDicomImage* image, int count, const QFont& font, int width = -1);
    // The node count of the series of the shown patients that holds the image,
    // 0 when none does.
    int getSeriesImageCount(ZeDicomImage* image) const;
    ZeButtonGroup* getButtonGroup(int boxNumber) const;
    ZePreviewWidget* getPreviewsWidget(int boxNumber) const;
    // The checked preview in the group of `box` (the current box when null).
    ZePreview* getCheckedPreviewButton(ZeGridBoxItem* box) const;
    // The first living preview, over all panels, that stands for the node.
    QPointer<ZePreview> checkKeyObjectPreview(const ZeDicomDirNode* node) const;
    QList<tag_BUFFER_ELEMENT> getPreviewsOfBox(ZeGridBoxItem* box);
    QList<QPointer<ZePreview>> previewButtons() const { return previewWidgets; }
    QList<ZePreviewWidget*> previewPanelList() const;
    QList<ZeButtonGroup*> previewGroupList() const;
    QPointer<ZePreview> lastClickedPreview() const { return lastPreview; }
    ZeScrollArea* miniaturesScrollArea() const;
    ZePreviewStudyLabel* currentStudyLabelWidget() const;
    ZeDockWidget* miniaturesDockWidget() const { return miniaturesDock; }
    QAction* miniaturesToggle() const { return miniaturesAction; }
    // Mirrors the miniature of an X-Ray 3D craniofacial image as the hanging
    // protocol orders.
    void drawPreviewImage(ZeDicomImage* image, QImage* picture) const;
    static void drawPreviewImage(const QString& sopClassUid, const QString& bottom, const QString& left,
                                 const QString& right, QImage* picture);

    // ---- Appearance --------------------------------------------------------------------
    // The application style sheet for the window's screen; the window's own
    // widgets restyled.
    void computeStyleSheet();
    static QString styleSheetFor(int fontSize);
    // Adds 1 to counter k for every measure of kind k (0 to 7).
    static void countMeasures(const QList<ZeMeasure*>& measures, int& c0, int& c1, int& c2, int& c3, int& c4,
                              int& c5, int& c6, int& c7);
    // The About box's rich text.
    static QString aboutText();
    void createPreviewsToolbox(bool all) override;
    void createPreviewsToolbox(ZeGridBoxItem* box) override;
    void checkPreview(const tag_BUFFER_ELEMENT& element, ZeGridBoxItem* box) override;
    void checkPreview(ZeDicomDirNode* node, ZeGridBoxItem* box) override;
    void centerPreview(const tag_BUFFER_ELEMENT& element) override;
    void centerPreview(ZeDicomDirNode* node) override;
    tag_BUFFER_ELEMENT getCheckedPreview(ZeGridBoxItem* box) const override;
    void updateLocalizerCheckBoxes(bool on) override;

    // ---- Actions, menus and tool bars ------------------------------------------------
    // A shortcut from its source string: the translated text in the native
    // format, else (logged once) the source string in the portable format.
    QKeySequence shortcutFor(const char* source) const;
    // Appends to the action's shortcuts the keys it does not have yet.
    static void addShortcuts(QAction* action, const QList<QKeySequence>& keys);
    // "Scrollbar" checked as the box shows its scroll bar (not in full screen).
    void syncScrollBarEntry(ZeGridBoxItem* box);
    bool layoutModeOneOrTwo() const { return layoutModeValue == 1 || layoutModeValue == 2; }
    // Whether the reports are shown inside the main window (modes 1, 2, OpenGL).
    bool reportsOnMainWindow() const { return layoutModeOneOrTwo() || layoutIsOpenGL(); }
    // Whether the guide, help and release-notes files exist.
    bool hasGuide() const;
    bool hasHelp() const;
    bool hasReleaseNote() const;
    // The folder of the guide, help and release notes: the application folder
    // + "/../res" unless another was set (an empty text restores it).
    static QString resourceFolder();
    static void setResourceFolder(const QString& folder);
    // The release notes of the user's language ("release:releaseNotes_<lang>.txt").
    static QString releaseNotePath();
    QAction* GSPSAction() const;
    QPointer<ZeGridButton> changeGridButton() const;
    QPointer<ZeGridButton> secondChangeGridButton() const;
    QPointer<ZeToolBar> userToolbar() const;
    QPointer<ZeToolBar> advancedToolbar() const;
    // The colour LUT menu over `tables` ("Original", "B/W Inverse", then the
    // named tables in the order of their names); the window keeps it.
    QMenu* createColorLutMenu(const QMap<QString, QVector<QRgb>>& tables);
    // Brings the entries in line with the user level.
    void updateMenuActions();
    // The start state of the entries before another study is shown.
    void resetMenus();
    // The context menu over the current image (null without a current box);
    // the menu of the previous call is deleted.
    QMenu* createRightClickMenu() override;
    // The calibration dialog for a line drawn over `image`; true when a
    // spacing was accepted and recorded.
    bool getCalibration(ZeDicomImage* image, QPointF start, QPointF end) override;
    // The box's menu seam, the calibrate choice and the screen's drag threshold.
    void execMenu(QMenu* menu, const QPoint& screenPos) override;
    void chooseCalibrationTool() override;
    int dragThreshold() const override;
    // Whether the last recorded calibration went to the whole series.
    bool calibrationAppliedToSeries() const override;
    // Select tool: "Remove selected measures" follows the rubber band's selection.
    void showRemoveSelectedMeasures(bool on) override;
    void sortImages(QAction* action, ZeGridBoxItem* box);
    void enableMouseMode(bool on);
    // The localizer choice dialog over `localizers` (ZeLocalizer objects).
    void showLocalizerDialog(const QList<QPointer<ZeLocalizer>>& localizers,
                             const tag_BUFFER_ELEMENT& element) override;

    // The colour tables by name (the colour-table file's entries).
    QMap<QString, QVector<QRgb>> colorLuts;
    // The tables of a colour-table file: empty when it is missing or malformed.
    static QMap<QString, QVector<QRgb>> readColorLutFile(const QString& path);
    // The series entries of the shown patient (owned by the window).
    QList<QPointer<ZePreviewsBarListMenuAction>> seriesEntries;
    bool boxesInOneColumn() const override { return columns == 1; }
    // The menu entries and tool-bar widgets a box reads or sets (null while missing).
    QPointer<QAction> windowEntry(WindowEntry entry) const override;
    QPointer<QWidget> windowWidget(WindowWidget widget) const override;

    // ---- Reports ------------------------------------------------------------------
    // Whether every node of the only patient is a structured report (with reports found).
    bool onlySrDocuments() const;
    const QList<ZeReportEntry>& reportEntries() const { return reportList; }
    ZePdfInternalViewer* reportPanel() const;
    ZePdfViewer* reportsDialog() const;
    QDockWidget* reportsDockWidget() const;
    QAction* reportsToggle() const;
    // Appends the patient's reports found in the DICOMDIR reader's records
    // (null allowed) and in the report folders beside dicomDirFilePath.
    void getReportFolder(ZeDicom* reader, const QString& dicomDirFilePath, int patientIndex);
    // The patient start's steps: the reports of the medium's DICOMDIR, then
    // the buttons, docks and panel brought in line with them.
    void getReportFolder(int patientIndex);
    void updateReportViewer();
    // The link road: the query items of a "zedicom" or "http" link.
    void parseLink(const QList<QPair<QString, QString>>& items);
    virtual void showLinkImage(const QString& uid, int frame, const QString& type);
    void reportFullScreen(bool on);
    // Empties the report list and deletes the Reports dialog (another patient or study).
    void resetReports();

public slots:
    void showReportBox(bool visible);
    void showReportFullScreen();
    void pdfViewerDockActionTriggered(bool checked);
    void imageLinkOnReportClicked(const QUrl& link);
    void completeShowLinkImage();

public slots:
    // Switches between the simple (0) and the advanced (1) user level.
    void addAdvancedMenu();
    // The grid menu's choice: rows x cols cells in the current box.
    void sceneGridChanged(int rowCount, int columnCount);

public slots:
    // The apply-to choice: the entry's data (0 image, 1 series, 2 view).
    void changeApplyTo(QAction* action) override;

    // Display toggles of the View menu.
    void hideOrShowToolbar(bool show);
    void hideOrShowStatusBar(bool show);
    void hideOrShowScrollBar(bool show);
    void hideOrShowLocalizer(bool show);
    void hideOrShowAnnotation(bool show);
    void hideOrShowRules(bool show);
    // The measurement grid over the current image of the current box.
    void showGrid(bool show);
    void hideOrShowColorTable(bool show);
    // "Flip Image Horizontal" follows the current image.
    void updateActions();
    // The menus and buttons follow the current box.
    void changeCurrentPreviewButtons();

    // Mouse tools and image commands.
    void changeCursor(const QCursor& cursor);
    void changeMeasureType(QAction* action);
    void changeSelectType(QAction* action);
    void changeZoomType(QAction* action);
    void activateWindowLevelAction();
    void changeWindowModality();
    void changeColorLut(QAction* action);
    void GSPSImage(bool add);
    void VOILutImage(bool add);
    void addSubmaskImage(bool add);
    void checkHideOrShowLocalizer(bool on) override;
    void checkLocalizerCheckBox(bool on) override;
    void checkLocalizerExtCheckBox(bool on) override;
    void changeActiveLocalizer(QString sop, int frame, QString type);
    void changeActiveLocalizer();
    void returnToLastAction() override;
    void setSelectModality();
    void setZoomModality();
    void decheckZoom();
    void toolbarButtonGroupClicked(QAbstractButton* button) override;
    void inverse();
    void horizontalFlippedImage(bool add);
    void verticalFlippedImage(bool add);
    void rotateChoice(QAction* action);
    void sortChoice(QAction* action);
    void removeAllMeasureOnView();
    void removeSelectedItem();
    void enableLocalizer(bool on);
    void localizerSlot();
    void enableHideOrShowScrollBar(bool enable);
    void enableSubMask(bool enable);
    void displayInfoDialog();

    // Commands whose items come later: connected now, they do nothing yet.
    void openStudy();
    void openStudyFromFile();
    void showReport();
    void exportImage();
    void showGuide();
    void showHelp();
    void showReleaseNote();
    void fullScreen();
    void showDefault();
    void showKeyObjectBox(bool on);
    void showStudyBox(bool on);
    void keyObjectBt(bool on);
    void studyBt(bool on);
    void changeLensSettings();
    void changeGridThickness();
    void changeGridColor();
    void changeSelectionColor();
    void changeRulesPen();
    void changeAnnotationFont();
    void changeAnnotationColor();
    void resetDefaultAnnotationFont();
    void resetDefaultAnnotationColor();
    void selectRandomMisureColor(bool on);
    void changeMisureColor();
    void about();
    void increaseMeasureFontSize();
    void decreaseMeasureFontSize();
    void showBoxFull();
    void deletePrintPageThread();
    // Cancelling a progress dialog (exports fill it in).
    void progressCanceled();

    // Navigation of the current box: next and previous row, series, and the
    // window's own scroll requests (negative: down).
    void scrollDownEvent();
    void scrollUpEvent();
    void keyRightEvent();
    void keyLeftEvent();
    void filterScrollEvent(int delta);

    // Previews dock.
    void buttonGroupClicked(QAbstractButton* button);
    void changePreviewCheckedDown() override;
    void changePreviewCheckedUp() override;
    void updateCurrentStudyLabel(QAbstractButton* button);
    void updateCurrentStudyLabel();
    void updatePreviewChanged(QAbstractButton* button);
    void showPreviewsBox(bool shown);
    void miniaturesDockActionTriggered(bool checked);
    void hideStudy();
    void createPreviewsToolbox() { createPreviewsToolbox(false); }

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
    void addZoneOnPrinter() override;
    void addImageOnMovie(const QList<ZeDicomImage*>& images, const QString& exportDir) override;
    void exportNotComplete(const QString& folder, const QString& errorText) override;
    void exportDone(const QString& exportDir) override;
    QThread* cacheThread() const override;
    // The entries that follow a box's show mode.
    QPointer<QAction> subtractionEntry() const override { return subtractionAction; }
    QPointer<QAction> scrollBarEntry() const override { return scrollBarAction; }
    QList<QPointer<QWidget>> gridChooserButtons() const override;
    QList<QPointer<QWidget>> localizerFrames() const override;
    bool fullScreenShown() const override { return fullScreenOn; }
    // Stops every box that plays; its frames-per-second button is enabled again.
    void stopCine();

protected:
    // The platform's zoom keys reach the current box; every other key goes on.
    void keyPressEvent(QKeyEvent* event) override;

signals:
    void enableSplashScreen();
    void currentBoxChanged();
    void previewChanged(QAbstractButton* button);
    void centerScrollArea(const QPoint& position);
    void resetCineScene();
    void startCacheHandler();
    void stopCacheHandler();
    // One more image exported (advances the progress dialog).
    void imageExported();
    // The step of the start-up that the splash shows.
    void changeStep(const QString& text);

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
    // A frame that the window manager adds or changes after the window was
    // fitted to the screen fits it again (also from moveEvent).
    void resizeEvent(QResizeEvent* event) override;
    // Every show recomputes the style sheets.
    void showEvent(QShowEvent* event) override;

    // Seams for the user's answers: the files picked in the open dialog, the
    // fatal error box, other message boxes and the exit question. Tests
    // override them; the program shows real dialogs.
    virtual QStringList askForFiles();
    virtual void showErrorBox(const QString& text);
    virtual bool confirmExit();
    // The running-print-job question; true for "Yes".
    virtual bool confirmStopPrintJob();
    // The full-screen notice; true for Ok.
    virtual bool confirmFullScreen();
    // Runs the study-selection dialog; [patient, series] when accepted, else empty.
    virtual QVariantList runPatientDialog(ZePatientDialog* dialog);
    // A number typed by the user into *value (shown first), within minimum to
    // maximum with `decimals` decimals; false when cancelled.
    bool askNumber(const QString& title, const QString& label, double* value, double minimum,
                   double maximum, int decimals) override;
    // The box object of createGridBox (tests make boxes that record the commands).
    virtual ZeGridBoxItem* newGridBox(int number, const PatientSeries& series);
    // What the cache worker asks about memory and disk space (null: the
    // machine's own); tests give the worker a machine of their own.
    virtual ZeSystemProbe* loaderProbe() const { return nullptr; }
    // Runs a dialog of the window modally (the shared colour and font dialogs,
    // the About box); QDialog::Accepted or Rejected.
    virtual int execDialog(QDialog* dialog);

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
    QWidget* createMiniaturesArea();
    void createPreviewsWidget(ZeGridBoxItem* box);
    // The shared colour or font dialog seeded with `seed`: the new value, or
    // an invalid colour (false) when cancelled or unchanged.
    QColor chooseColor(const QColor& seed);
    bool chooseFont(const QFont& seed, QFont* chosen);
    QPointer<ZePreview> createPreviewsOfStudy(ZeDicomDirNode* first, int count);
    void refreshPreviewButton(ZeGridBoxItem* box, QPointer<ZePreview> preview, ZeDicomImage* image, int count);
    void refreshPreviewIcon(const tag_BUFFER_ELEMENT& element, const QImage& picture, const QString& text,
                            int count, bool video);
    void removeDeadPreviews();
    void placePanel(ZePreviewWidget* panel);
    void changePreviewChecked(int step);
    void createPrintPreviewDock();
    void createActions();
    void createMenus();
    void createUserToolbar();
    void createAdvancedToolbar();
    // Menu builders; the window keeps what each returns.
    QMenu* createMeasureMenu();
    QMenu* createApplyToMenu();
    QMenu* createChangeBoxMenu();
    QMenu* createAnnotationsMenu();
    QMenu* createMisureColorsMenu();
    QMenu* createRotateMenu();
    QMenu* createSelectMenu();
    QMenu* createSortMenu();
    QMenu* createZoomMenu();
    // The Print menu and the print preview's context menu.
    QMenu* createPrintMenu();
    QMenu* createPrintPreviewMenu();
    // Helpers of the builders: an action of the window, an entry of a choice
    // menu, and the tool-bar buttons.
    QAction* newAction(const QString& text, const char* shortcut, const char* icon, const QString& statusTip);
    QAction* newMenuEntry(QMenu* menu, QActionGroup* group, const QString& text, int data, const char* icon,
                          const QString& statusTip);
    ZeToolButton* newToolButton(const QString& text, const char* icon);
    ZeListButton* newListButton(QAction* action, QMenu* menu);
    ZeListButton* newApplyButton(const QString& name, int id);
    ZeLocalizerFrame* newLocalizerFrame(ZeLocalizerButton* button, ZeLocalizerCheckBox* checkBox);
    void connectReportButton(ZeToolButton* button);
    void enableGridButtons(bool on);
    void createLoadingProgressBar();
    void setIcon();
    void resizeDesktop(int screen);
    void doAdjustToolbars();
    bool checkActivePrintJob();
    bool printJobsRunning() const;
    // Runs the study dialog; the series lists that arrive meanwhile leave it alone.
    QVariantList runStudyDialog();
    static ZeSetup* setupReaderForWindow();
    void keyPressHelper();
    // The loading slots' parts: the box they name (-1: the current one, null
    // for a number past the boxes) and the groups of commands they switch.
    enum class BoxRule { Existing, Visible, VisibleEmpty };
    ZeGridBoxItem* loadingBox(int boxNumber) const;
    void enableNavigation(bool on);
    void enableOpening(bool on);
    // A box still waits for the first images of the patient: opening another
    // study or medium waits as navigation does.
    bool patientLoading() const;
    static QStringList leftOutFiles(const QStringList& files, const QMap<QString, QString>& origins,
                                    const QMap<QString, QString>& failures, const QString& writerError);
    void enableImageCommands(bool on, ZeGridBoxItem* box);
    void enablePrintCommands(bool on);
    void enableBoxItself(bool on, ZeGridBoxItem* box, BoxRule rule);
    bool hasPatientReports() const { return !reportList.isEmpty(); }
    void writeSettings();
    void updateStep(const QString& text);
    static void deletePatients(PatientList& list);
    static void deleteSeries(PatientSeries& series);
    void stopWorkerNow();

    // Opening a patient.
    void setPatient(int patientIndex, int seriesIndex);
    void startPatient(int patientIndex);
    void initBoxes();
    // Runs the layouts of a window never shown yet at its own size.
    void layOutUnshown();
    void initBox(ZeGridBoxItem* box);
    void initKeyObjectBox(PatientSeries& series, int patient, int seriesIndex);

public:
    // The study-selection dialog over the current patient list, mirroring the boxes.
    void createPatientDialog();
    ZePatientDialog* studyDialog() const;
    // The living study dialog follows the current box: its patient rows
    // expanded, its series rows selected and enabled as the box's previews.
    void updatePatientDialogFromSeriesChanged();
    // The window/level entry dialog the window keeps (the boxes use it).
    void setWindowsDialog(ZeWindowsDialog* dialog);

private:
    void orderSeriesByDefault();
    void updatePatientDialog();
    void updateLoadingBar(const PatientSeries& series);

    // Loader.
    void createCacheHandler(const PatientSeries& series);
    void createCoreController();
    void postStopToWorker();

    // Central widget and boxes.
    QWidget* createCentralWidget();
    QWidget* createDisplayArea();
    QGridLayout* createGridBoxes();
    ZeGridBoxItem* createGridBox(int number, const PatientSeries& series);

    // Mouse tools: the old tool kept to go back to, then the new one; every
    // box's tool steps ended; an action shown on a list button of the bar.
    void switchAction(int action);
    void resetMeasureTools();
    void showActionOnButton(ZeListButton* button, QAction* action);
    bool lastCalibrationSeries = false;
    void initLayoutVisibility();
public:
    // ---- Magnifying lens ------------------------------------------------------------
    LensValues lensValues() const override { return {lensBorder, lensImagePixelSize, lensPixelSize}; }
    // The lens settings dialog once made by changeLensSettings (null before).
    QPointer<ZeLensSettings> lensSettingsDialog() const { return lensDialog; }

private:
    QPointer<ZeLensSettings> lensDialog;

public:
    void deleteGridBox(int number);

private:
    void renumberBoxes();

    // ---- State ------------------------------------------------------------------
    PatientList fullPatientList;
    QPointer<ZeDicom> dicomDir;
    QString dicomDirPath;
    QString looseFilesFolder;
    // The chosen loose files that are not in their DICOMDIR, with the reason,
    // until the window has named them.
    QStringList looseFilesLeftOut;
    bool readingLooseFiles = false; // the loose files are being read off the GUI thread
    bool closeAfterReading = false; // a close came meanwhile
    QPointer<ZeSplashScreen> splash;
    QPointer<ZePatientDialog> patientDialog;
    QPointer<ZeCacheHandler> cacheHandler;
    QPointer<QThread> loaderThread;
    QPointer<ZeCoreController> coreController;

    // Docks, actions and tool bars of later steps; each is checked before use.
    QPointer<QDockWidget> reportsDock;
    QPointer<ZeDockWidget> miniaturesDock;
    // The previews dock: its content (the study label over the scroll area),
    // the panel, group and previews of every box, the series entries' source.
    QPointer<QWidget> miniaturesContainer;
    QPointer<ZeScrollArea> miniaturesArea;
    QPointer<ZePreviewStudyLabel> currentStudyLabel;
    QPointer<QAction> miniaturesAction;
    QList<QPointer<ZePreview>> previewWidgets;
    QList<QPointer<ZePreviewWidget>> previewPanels;
    QList<QPointer<ZeButtonGroup>> previewButtonGroups;
    QPointer<ZePreview> lastPreview;
    bool previewsDockShown = false;
    // The shared appearance dialogs, made on first use.
    QPointer<ZeColorDialog> colorDialog;
    QPointer<ZeFontDialog> fontDialog;
    QPointer<ZeDockWidget> printPreviewDock;
    QPointer<ZeLoadingProgressBar> loadingBar;
    QPointer<QAction> keyObjectAction;
    QPointer<QAbstractButton> buttonKeyObjectTool;
    QPointer<QAction> statusBarAction;
    QPointer<QAction> lastBoxLayoutEntry;
    QList<QPointer<QAction>> boxLayoutEntries; // "1x1", "1x2", "2x1", "1x3", "3x1", "2x2"
    QPointer<QActionGroup> boxLayoutGroup;

    // Actions of the window, in the order they are made.
    QPointer<QAction> openAction;
    QPointer<QAction> openFromFileAction;
    QPointer<QAction> exitAction;
    QPointer<QAction> reportsAction;
    QPointer<QAction> studyAction;
    QPointer<QAction> exportAction;
    QPointer<QAction> lensSettingsAction;
    QPointer<QAction> infoAction;
    QPointer<QAction> gridThicknessAction;
    QPointer<QAction> backgroundColorAction;
    QPointer<QAction> selectionColorAction;
    QPointer<QAction> rulesColorAction;
    QPointer<QAction> colorLutAction;
    QPointer<QAction> guideAction;
    QPointer<QAction> fullScreenAction;
    QPointer<QAction> helpAction;
    QPointer<QAction> releaseNotesAction;
    QPointer<QAction> aboutAction;
    QPointer<QAction> advancedMenuAction;
    QPointer<QAction> toolbarAction;
    QPointer<QAction> scrollBarAction;
    QPointer<QAction> showLocalizerAction;
    QPointer<QAction> showAnnotationsAction;
    QPointer<QAction> showRulesAction;
    QPointer<QAction> measurementGridAction;
    QPointer<QAction> colorLutBarAction;
    QPointer<QAction> homeAction;
    QPointer<QAction> nextImageAction;
    QPointer<QAction> previousImageAction;
    QPointer<QAction> nextSeriesAction;
    QPointer<QAction> previousSeriesAction;
    QPointer<QAction> removeSelectedAction;
    QPointer<QAction> subtractionAction;
    QPointer<QAction> windowLevelAction;
    QPointer<QAction> flipHorizontalAction;
    QPointer<QAction> flipVerticalAction;
    QPointer<QAction> voiLutAction;
    QPointer<QAction> gspsAction;
    // Print entries of the print menu and dock (null until printing comes).
    QPointer<QAction> printAddImageAction;
    QPointer<QAction> printAction;
    QPointer<QAction> printAddRectAction;
    QPointer<QAction> printPageSetupAction;
    QPointer<QAction> printClearJobAction;
    QPointer<QAction> printPreviewDockAction;

    // Menus the builders return, and the menu bar's own.
    QPointer<QMenu> measureMenu;
    QPointer<QMenu> applyToMenu;
    QPointer<QMenu> changeBoxMenu;
    QPointer<QMenu> colorLutMenu;
    QPointer<QMenu> annotationsMenu;
    QPointer<QMenu> misureColorsMenu;
    QPointer<QMenu> rotateMenu;
    QPointer<QMenu> selectMenu;
    QPointer<QMenu> sortMenu;
    QPointer<QMenu> zoomMenu;
    QPointer<QMenu> printMenu;
    QPointer<QMenu> printPreviewMenu;
    QPointer<QMenu> fileMenu;
    QPointer<QMenu> viewMenu;
    QPointer<QMenu> toolsMenu;
    QPointer<QMenu> helpMenu;
    QPointer<QMenu> rightClickMenu;

    // Entries of the menus and their groups.
    QPointer<QActionGroup> measureGroup;
    QPointer<QAction> distanceAction;
    QPointer<QAction> ellipseAction;
    QPointer<QAction> areaAction;
    QPointer<QAction> circleAction;
    QPointer<QAction> angleAction;
    QPointer<QAction> angleBetweenLinesAction;
    QPointer<QAction> morphometryAction;
    QPointer<QAction> arrowAction;
    QPointer<QAction> valueAction;
    QPointer<QAction> textAction;
    QPointer<QAction> calibrateAction;
    QPointer<QAction> removeAllMeasuresAction;
    QPointer<QActionGroup> applyToGroup;
    QPointer<QAction> applyToImageAction;
    QPointer<QAction> applyToSeriesAction;
    QPointer<QAction> applyToViewAction;
    QPointer<QActionGroup> colorLutGroup;
    QPointer<QAction> originalColorLutAction;
    QPointer<QAction> inverseColorLutAction;
    QPointer<QAction> annotationsFontAction;
    QPointer<QAction> annotationsColorAction;
    QPointer<QAction> resetFontAction;
    QPointer<QAction> resetColorAction;
    QPointer<QAction> automaticColorAction;
    QPointer<QAction> measureColorAction;
    QPointer<QActionGroup> rotateGroup;
    QPointer<QAction> rotatePlusAction;
    QPointer<QAction> rotateMinusAction;
    QPointer<QAction> rotateManuallyAction;
    QPointer<QAction> rotateResetAction;
    QPointer<QActionGroup> selectGroup;
    QPointer<QAction> cursorAction;
    QPointer<QAction> selectAction;
    QPointer<QAction> lensAction;
    QPointer<QAction> moveResetAction;
    QPointer<QActionGroup> sortGroup;
    QList<QPointer<QAction>> sortActions; // in menu order
    QPointer<QActionGroup> zoomGroup;
    QPointer<QAction> zoomAction;
    QPointer<QAction> fitAction;
    QPointer<QAction> normalAction;

    // The two tool bars and their buttons.
    QPointer<ZeToolBar> userToolBar;
    QPointer<ZeToolBar> advancedToolBar;
    QPointer<ZeToolButton> userOpenButton;
    QPointer<ZeToolButton> userOpenFromFileButton;
    QPointer<ZeToolButton> userReportButton;
    QPointer<ZeToolButton> userMiniaturesButton;
    QPointer<ZeToolButton> previousButton;
    QPointer<ZeToolButton> homeButton;
    QPointer<ZeToolButton> nextButton;
    QPointer<ZeToolButton> advancedMenuButton;
    QPointer<ZeToolButton> userExitButton;
    QPointer<QButtonGroup> toolButtonGroup;
    QPointer<ZeListButton> selectButton;
    QPointer<ZeListButton> zoomButton;
    QPointer<ZeToolButton> windowLevelButton;
    QPointer<ZeListButton> measureButton;
    QPointer<ZeListButton> rotateButton;
    QPointer<ZeToolButton> printOptionButton;
    QPointer<ZeToolButton> studyButton;
    QPointer<ZeToolButton> miniaturesButton;
    QPointer<ZeToolButton> openButton;
    QPointer<ZeToolButton> openFromFileButton;
    QPointer<ZeListButton> applyButton;
    QPointer<ZeToolButton> exitButton;
    QPointer<ZeToolButton> reportButton;
    QPointer<ZeGridButton> changeGridButtons[2];
    QPointer<ZeToolButton> boxButton;
    QPointer<ZeToolButton> inverseButton;
    QPointer<ZeToolButton> exportButton;
    QPointer<ZeLocalizerButton> localizerButton;
    QPointer<ZeLocalizerCheckBox> localizerCheckBox;
    QPointer<ZeLocalizerFrame> localizerFrame;
    QPointer<ZeToolButton> simpleMenuButton;
    // The second set of the OpenGL layout.
    QPointer<ZeToolButton> secondOpenButton;
    QPointer<ZeToolButton> secondOpenFromFileButton;
    QPointer<ZeToolButton> secondPrintOptionButton;
    QPointer<ZeToolButton> secondReportButton;
    QPointer<ZeToolButton> secondMiniaturesButton;
    QPointer<ZeToolButton> secondBoxButton;
    QPointer<ZeToolButton> secondExportButton;
    QPointer<ZeLocalizerButton> secondLocalizerButton;
    QPointer<ZeLocalizerCheckBox> secondLocalizerCheckBox;
    QPointer<ZeLocalizerFrame> secondLocalizerFrame;
    QPointer<ZeListButton> secondApplyButton;
    QPointer<ZeToolButton> secondExitButton;
    bool showAnnotations = true;
    bool showRules = true;
    QPointer<QTimer> moveTimer;
    QPointer<ZeProgressIndicator> progressIndicator;
    QPointer<ZeProgressDialog> progressDialog;
    QString progressIndicatorText;
    QList<QPointer<QThread>> printThreads;
    bool closeAfterPrintJobs = false;
    bool patientDialogRunning = false;
    QList<QPointer<ZeGridBoxItem>> expandedBoxes;
    // Visibility before full screen: previews, reports and print preview docks.
    bool savedPreviewsDock = false;
    bool savedReportsDock = false;
    bool savedPrintPreviewDock = false;
    int currentPrintPage = -1;
    double pageScale = 0.06;
    int exportResult = -1;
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
    // The guide and help viewers (deleted when closed) and the release notes
    // (hidden when closed).
    QPointer<ZePdfHelpView> guideView;
    QPointer<ZePdfHelpView> helpView;
    QPointer<ZeReleaseNoteWidget> releaseNotesDialog;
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
    // An error box is open: the loading spinner, which lies over the
    // window's centre where the box comes up, is not shown meanwhile.
    bool errorBoxOpen = false;
    // Message boxes of showMessage open now: the spinner stays away meanwhile.
    int messageBoxesOpen = 0;
    // The exit question while it is open: an error that ends the program
    // closes it first, so that one box is open at a time.
    QPointer<QMessageBox> exitQuestion;
    void dismissExitQuestion();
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
    // The frame the outer size was last fitted with (showWindow): the client
    // is the screen size less these margins.
    QMargins fittedFrame;
    // The frame announced before the first map (frameMarginsBeforeMap): it
    // stands for the window's frame until the window manager has put it on.
    QMargins announcedFrame;
    bool frameFitted = false;
    bool refitPending = false;
    void fitFrameToScreen();
    void refitWhenFrameChanged();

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

    // Reports of the patient being viewed, and where they are shown.
    QList<ZeReportEntry> reportList;
    QPointer<ZePdfInternalViewer> reportViewer;
    QPointer<ZePdfViewer> reportDialog;
    bool reportsDockShown = false;
    QString pendingLinkUid;
    int pendingLinkFrame = 0;
    QString pendingLinkType;
    // showWindow's report steps: the panel's minimum width, and the study box
    // hidden when the patient holds only structured reports.
    void showWindowReportSteps();
    // The report panel is never narrower than its share of the window.
    void applyReportPanelMinimumWidth();
    double smoothingRatio = 2.5;

    // ---- Export ---------------------------------------------------------------------
public:
    // The open export wizard (null while none is open).
    QPointer<ZeExportWizard> exportWizardShown() const { return exportWizard; }
    // The export folder name for the current box (the patient of its first
    // series' first node, else "ZELV_EXP"), stamped with exportClock().
    QString exportFolderNameFor(ZeGridBoxItem* box) const;
    bool createExportDir(const QString& parent, QString& path, const QString& name);
    QString createExportFileName(const QString& folder, const QString& extension);
    // The picture of an image for export at its own pixel size, with the
    // current box's measures and its annotation texts when asked.
    QImage getImageForExport(ZeDicomImage* image, bool measures, bool annotations);
    void paintExportAnnotations(QPainter* painter, QList<tag_Annotation> list, double width, double height,
                                double lineHeight);
    // The anonymised in-memory copy of an image's or a node's file (null when
    // there is none, it cannot be read or a replacement cannot be written);
    // the caller deletes it.
    ZeDicom* createDicomFiles(const QMap<QString, QString>& map, ZeDicomImage* image);
    ZeDicom* createDicomFile(const QMap<QString, QString>& map, ZeDicomDirNode* node);
    // Replaces the map's values in `dicom`: false when any of them could not
    // be written.
    static bool anonymizeDataset(const QMap<QString, QString>& map, ZeDicom* dicom);
    // `copy` with the map's values, or null (and `copy` deleted) when one of
    // them could not be written.
    static ZeDicom* anonymizedCopy(const QMap<QString, QString>& map, ZeDicom* copy);
    void exportSuccess(const QString& folder, bool email);
    // `failed` names the images that were not written because they cannot
    // be decoded (one a line, see failedImageText).
    void exportWithErrors(const QString& folder, const QString& file, const QStringList& failed = {});
    void exportError(const QStringList& failed = {});
    void getImagesForExport(bool on, const QString& name);
    void getExamsForExport(bool on, const QString& name);
    void startBoxExport(const QString& name, bool wholeBox);
    ZeGridBoxItem* folderExportBox(const QString& folder);

public slots:
    void exportImage(QString folder, QString format, int target, bool misure, bool annotations, int quality,
                     bool email);
    void exportDicom(QMap<QString, QString> map, QString dir, int mode, bool email);
    void exportVideo(QString folder, QString format, bool misure, bool annotations);
    void exportPacs(ZePacsSettings* node, int target);

protected:
    // Seams of the export: the folder question of the wizard, the clock of
    // the folder names, the picture writer and the file browser.
    virtual QString askForExportFolder(QWidget* parent);
    virtual QDateTime exportClock() const;
    virtual bool writeExportImage(const QImage& picture, const QString& file, const QByteArray& format,
                                  int quality);
    virtual void openExportFolder(const QString& folder);

private:
    // The DICOM export of one node or image: true when the copy was saved.
    bool saveDicomCopy(ZeDicom* copy, const QString& file);
    bool writeExportPicture(ZeDicomImage* image, const QString& file, const QString& format, bool measures,
                            bool annotations, int quality);
    // The line that names an image that cannot be decoded, left out of an
    // export or the print queue: its file on the medium, the frame of a
    // multi-frame object, and DCMTK's reason.
    QString failedImageText(ZeDicomImage* image) const;
    // The same without the reason: the file and the frame.
    QString failedImageName(ZeDicomImage* image) const;
    // The warning of images left out of the print queue.
    void warnNotPrinted(const QStringList& images);
    void exportDicomNodes(const QMap<QString, QString>& map, const QString& folder, ZeGridBoxItem* box, int mode,
                          bool email);
    void exportDicomView(const QMap<QString, QString>& map, const QString& folder, ZeGridBoxItem* box, bool email);

    QPointer<ZeExportWizard> exportWizard;
    QString exportBaseDir;
    QString exportFormat;
    bool exportWithMeasures = false;
    bool exportWithAnnotations = false;
    int exportQuality = 90;
    bool exportToVideo = false;
    bool exportAnyWritten = false;
    // The images of the running series, box or video export left out
    // because they cannot be decoded.
    QStringList exportFailedImages;
    bool exportEmail = false;
    // An export slot is running (its progress dialog lets events through).
    bool exportRunning = false;

    // ---- Localizer lines ------------------------------------------------------------
public:
    QList<tag_BUFFER_ELEMENT> patientLocalizerKeys(int patientIndex) const override;
    // The open localizer choice dialog (null while none is open).
    QPointer<ZeLocalizerDialog> currentLocalizerDialog() const { return localizerDialog; }

private:
    QPointer<ZeLocalizerDialog> localizerDialog;

    // ---- Printing ----------------------------------------------------------------
public:
    // The pages of the print queue (the window owns them) and the one on show.
    QList<ZePrintPreview*> printQueue() const { return printPages; }
    int currentPrintPageIndex() const { return currentPrintPage; }
    int printRowsValue() const { return printRows; }
    int printColumnsValue() const { return printColumns; }
    int printOrientationValue() const { return printOrientation; }
    bool printAnnotationsValue() const { return printAnnotations; }
    bool printLocalizerValue() const { return printLocalizer; }
    ZeDockWidget* printPreviewDockWidget() const { return printPreviewDock; }
    // The dock's content, its page-number label and the preview's menu entries.
    QWidget* printPreviewContent() const;
    QLabel* printPageLabel() const;
    QMenu* printMenuWidget() const;
    QMenu* printPreviewMenuWidget() const;
    QPointer<ZePageSetup> pageSetupDialog() const { return pageSetup; }
    enum class PrintEntry { AddImage, Print, AddRect, PageSetup, ClearJob, DockPrint, DockClearQueue,
                            MenuClearQueue, MenuDeletePage, MenuPageSetup, MenuDeleteImage, MenuPackImages,
                            MenuClearJob };
    QAction* printEntry(PrintEntry entry) const;
    // Makes sure the last page can take an image (a new page when none or full).
    void createPrintPreview(bool makeCurrent);
    // Puts a cell on the last page (the cell's image reference is handed over).
    void updatePrinter(const ZePrintCell& cell);
    // Every page taken out of the dock and deleted at once (another patient,
    // Home, closing).
    void deletePrintPages();
    // The values a print job paints from: those each cell took when it was
    // queued (the boxes' values now for a cell that has none).
    ZePrintJobData printJobData() const;

public slots:
    void addImageOnPrinter(ZeDicomImage* image = nullptr);
    void getImagesForPrintSlot(bool size);
    void compactPrintPreviewImages();
    void removePrintPreviewSelected();
    void removePrintPreviewCurrentPage();
    void removePrintPreviewQueue();
    void cancelPrintPreview();
    void goBeginningPrintPreview();
    void goEndPrintPreview();
    void goNextPrintPreview();
    void goPreviousPrintPreview();
    void addPrintPreviewPage(int index);
    void removePrintPreviewPages();
    void updatePrintPreviewPages();
    void showPrintPreviewBox(bool show);
    void showPrintPreviewMenu(QPointF position);
    void updatePrintPreviewMenu();
    void printChoice(QAction* action);
    void print();
    void printPreviewDockActionTriggered(bool checked);
    void setupPrintPage();
    void setPrintOption(int rows, int cols, QPrinter::Orientation orientation, bool printAnnotation,
                        bool printLocalizer, bool force);

protected:
    // Runs the system print dialog on the printer; true when accepted.
    virtual bool runPrintDialog(QPrinter* printer);

private:
    void createPrintPreviewDockToolbar();
    QWidget* createPrintPreviewContainer(int index);
    QList<tag_CHANGES*> allBoxChanges() const;
    bool queueHoldsImage() const;
    // Print, the dock's Print and Clear job follow the queue: enabled only
    // while it holds an image (and the print commands are not held back).
    void updatePrintQueueActions();
    void renderLocalizerOf(ZeGridBoxItem* box, ZeDicomImage* image, ZePrintCell* cell);
    // What the boxes lend a print snapshot now: their changes, measures and localizers.
    ZePrintSnapshotContext printSnapshotContext() const;
    // The cell's print values as the boxes show its image now, so that the
    // page prints the picture its lines were made for.
    static void takePrintValues(ZePrintCell* cell, const ZePrintSnapshotContext& context);
    QList<ZePrintPreview*> printPages;
    QPointer<ZePrintPreviewWidget> printPreviewWidget;
    QPointer<QToolBar> printPreviewToolBar;
    QPointer<QLabel> printPageNumberLabel;
    QPointer<QAction> dockClearQueueAction;
    QPointer<QAction> dockPageSetupAction;
    QPointer<QAction> dockPrintAction;
    QPointer<QAction> menuClearQueueAction;
    QPointer<QAction> menuDeletePageAction;
    QPointer<QAction> menuPageSetupAction;
    QPointer<QAction> menuDeleteImageAction;
    QPointer<QAction> menuPackImagesAction;
    QPointer<QAction> menuClearJobAction;
    QPointer<ZePageSetup> pageSetup;
    bool printCommandsHeld = false;
    // ---- Sending to a PACS node, video export and mail hand-off ----------------------
public:
    // The DICOM sender the window runs and the data dictionary it is given.
    struct PacsSender
    {
        QString program;
        QString dictionary;
    };
    QPointer<QProcess> pacsSenderProcess() const { return pacsProcess; }
    int pacsObjectsWaiting() const { return pacsSendList.size(); }
    bool videoEncoderOpen() const { return videoEncoder != nullptr; }
    // The sender's read of one medium file (null when there is none or it
    // cannot be read); the caller deletes it.
    ZeDicom* createPacsFiles(ZeDicomImage* image);
    ZeDicom* createPacsFile(ZeDicomDirNode* node);
    // Deletes the objects waiting to be sent.
    void resetPacsProcess();
    void exportPacsSuccess();
    // The sending error; `detail` (the file and the sender's reason) follows
    // the standard text on lines of its own.
    void exportPacsError(const QString& detail = QString());
    bool initVideoEncoder(QString file, AVCodecID codec, int width, int height, int fps);
    void finishVideoExport() override;
    void showMailError(const QString& file, const QString& folder);

protected:
    // Seams: the sender program and its dictionary (by default "storescu"
    // beside the program, else the system's, and the program's "../res/dicom.dic"),
    // and the Ok/Cancel question of the mail error.
    virtual PacsSender pacsSender() const;
    virtual bool askOkCancel(const QString& title, const QString& text);

private slots:
    void exportImageToPacs();
    void exportImageToPacsFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void exportImageToPacsError(QProcess::ProcessError error);

private:
    // Disconnects the sender process from the window and deletes it once
    // control has returned from its signal.
    void releasePacsProcess();
    // The end of a transfer that failed: the list and the node dropped, the
    // error shown with the file being sent and the sender's reason.
    void failPacsTransfer(const QString& reason);
    // The sender's line that says why its run failed (see ZePacsNode::failureLine).
    QString pacsSenderLastLine(bool* refused = nullptr) const;
    void closeProgressDialog();
    // One delivered image as a frame of the running video: true when encoded.
    bool addVideoFrame(ZeDicomImage* image, const QString& exportDir);
    // The mail hand-off of an export folder: packed beside it, then given to
    // the mail client.
    void mailExportFolder(const QString& folder);

    ZePacsSettings* pacsSettings = nullptr;
    QList<ZeDicom*> pacsSendList;
    QPointer<QProcess> pacsProcess;
    QByteArray pacsSenderOutput;
    QVideoEncoder* videoEncoder = nullptr;
    int videoWidth = 0;
    int videoHeight = 0;
    QString videoFile;
    int videoFramesWritten = 0;
};
