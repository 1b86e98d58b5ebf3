#pragma once

#include "ZeBaseItem.h"
#include "ZeBoxObject.h"
#include "ZeBufferElement.h"
#include "ZeChanges.h"
#include "ZeGridItem.h"
#include "ZeGridLayout.h"
#include "ZeLoaderRecords.h"
#include "ZeMorphometryDialog.h"
#include "ZeTextItem.h"
#include "ZeWindowPresetFile.h"

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QFrame>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QPen>
#include <QPointer>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTimer>
#include <QToolButton>
#include <QVector>

#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QGraphicsItem;
class QGraphicsSceneMouseEvent;
class QMenu;
class QThread;
class ZeDumpWidget;
class ZeScrollBar;
class QToolButton;
class QMouseEvent;
class ZeBoxHost;
class ZeDicomDirNode;
class ZeDicomImage;
class ZeGrid;
class ZeLocalizer;
class ZeLocalizerImage;
class ZeScene;
class ZeView;
struct ZeMeasureRecord;
class ZeMeasureRegion;
class ZeMouseTool;
class ZeToolContext;

class ZeSelectionCell;
class ZeBoxIdentityFrame;
class ZeInformationMenu;
class ZeMenu;
class ZeSeriesDescriptionButton;
class QLabel;
class QButtonGroup;
class QCheckBox;
class ZeFrameTimeButton;
class ZePlayCineBar;
class ZePlayCineToolButton;
class ZeTimeLabel;
class ZeTimer;

// One box of the viewer grid: the series of one study shown in a grid of
// image cells on the box's own scene and view, with a vertical scroll bar.
// The box owns its series lists and nodes, its layouts, its recorded changes
// and its measurement records; the images of its cells are reference-counted
// and never deleted by the box.
class ZeGridBoxItem : public QFrame, public ZeBoxObject, public ZeGridItem::Owner
{
    Q_OBJECT
    friend class ZeToolContext;

public:
    enum Mode { Still = 0, Cine = 1, Video = 2 };
    Q_ENUM(Mode)

    using SeriesLists = QList<QList<ZeDicomDirNode*>*>;

    ZeGridBoxItem(int boxNumber, SeriesLists seriesList, bool annotations, bool localizerLines, bool rules,
                  bool colorTable, QColor gridBackground, QFont annotationFont, QColor annotationColor,
                  QPen rulesPen, int measureFontSize, int measurePrecision, bool splineLine,
                  bool randomMeasureColor, QColor measureColor, QColor selectionColor,
                  QColor selectedMeasureColor, double gridThickness, bool openGL, ZeBoxHost* window,
                  QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ZeGridBoxItem() override;

    // ---- Box identity and state ------------------------------------------
    void setBoxNumber(int number) override;
    int patientIndex() const { return m_patientIndex; }
    void setPatientIndex(int index) { m_patientIndex = index; }
    int seriesNumber() const { return m_seriesNumber; }
    void setSeriesNumber(int number) { m_seriesNumber = number; }
    int currentSeries() const { return m_currentSeries; }
    QString currentStudyInstanceUid() const { return m_currentStudyUid; }
    tag_BUFFER_ELEMENT currentElement() const { return m_currentElement; }
    void setCurrentElement(const tag_BUFFER_ELEMENT& element) { m_currentElement = element; }
    Mode currentMode() const { return m_currentMode; }
    void setCurrentMode(ZeGridBoxItem::Mode mode) { m_currentMode = mode; }
    ZeDicomImage* currentImage() const { return m_currentImage; }
    // The image the user sees as the current one: in cine the frame on
    // screen (the loop and its bar move the view, not the selection), null
    // while that frame waits for its image; otherwise the current image.
    ZeDicomImage* shownImage();
    // Makes `image` (not owned) the selected image and announces it.
    void setCurrentImage(ZeDicomImage* image);
    bool lowMemory() const { return m_lowMemory; }
    bool singleCellView() const { return m_singleCellView; }
    bool isSyncing() const { return m_syncing; }
    bool loadingFirstTime() const { return m_loadingFirstTime; }
    void setLoadingFirstTimeFlag(bool on) { m_loadingFirstTime = on; }
    int sortMode() const { return m_sortMode; }
    void setSortMode(int mode) { m_sortMode = mode; }
    bool reloadOnResize() const { return m_reloadOnResize; }
    void setReloadOnResize(bool on) { m_reloadOnResize = on; }
    bool isAskingInformationFlag() const { return m_askingInformation; }
    bool isClosing() const { return m_closing; }
    double gridThickness() const { return m_gridThickness; }
    bool openGLOption() const { return m_openGL; }
    // Bits per colour that the OpenGL viewport was granted (0 without one).
    int viewportColorBits() const { return m_viewportBits; }
    ZeBoxHost* window() const { return m_window; }
    QPointer<ZeGridBoxItem> linkedBox() const { return m_linkedBox; }
    QPointer<ZeGridBoxItem> linkingBox() const { return m_linkingBox; }
    void setLinkingBox(ZeGridBoxItem* box) { m_linkingBox = box; }
    // Folder beside which "config/grid.ini" is looked for (empty: the program's).
    // The presets menu is read again from the new folder.
    void setPresetFolder(const QString& executableFolder);
    ZeTextItem* editedTextItem() const { return m_editedTextItem; }
    void setEditedTextItem(ZeTextItem* item) { m_editedTextItem = item; }

    // Accessors of the children (guarded).
    QPointer<ZeScene> scene() const { return m_scene; }
    QPointer<ZeView> view() const { return m_view; }
    QPointer<ZeScrollBar> scrollBar() const { return m_scrollBar; }
    QPointer<QFrame> cineBar() const { return m_cineBar; }
    QPointer<QFrame> playVideoBar() const { return m_videoBar; }
    QPointer<QFrame> informationBar() const { return m_informationBar; }
    QPointer<QFrame> playCineBar() const { return m_cineBar; }
    QPointer<ZeBaseItem> baseItem() const { return m_baseItem; }
    QPointer<QWidget> boxIdentityLabel() const { return m_boxIdentityLabel; }
    QList<tag_CHANGES*> listOfChanges() const { return m_changes; }
    QList<ZeMeasureRecord*> listOfMeasures() const { return measureRecords; }
    QList<QPointer<ZeLocalizer>> localizers() const { return m_localizers; }
    QString exportDir() const { return m_exportDir; }
    void setExportDir(const QString& folder) { m_exportDir = folder; }
    QCursor lastCursor() const { return m_lastCursor; }
    void setLastCursor(const QCursor& cursor) { m_lastCursor = cursor; }
    tag_BUFFER_ELEMENT viewElement() const { return m_viewElement; }
    QPointer<ZeSelectionCell> selectionCell() const { return m_selectionCell; }
    QPointer<QToolButton> linkButton() const { return m_linkButton; }
    QPointer<QMenu> linkMenu() const { return m_linkMenu; }
    QPointer<QMenu> linkWithMenu() const { return m_linkWithMenu; }
    void setNaturalSizeList(const QList<tag_BUFFER_ELEMENT>& list) { m_naturalSizeList = list; }
    // Keys of the localizer images the loader delivered to the box.
    QList<tag_BUFFER_ELEMENT> localizerKeys() const { return m_localizerElements; }

    // ---- What the cells ask of their box -------------------------------------
    QThread* cacheThread() const override;
    int multiframeLevelAnnotations() const override;
    // The window's mouse tool, which gates the selection of measurements.
    int currentAction() const override;
    ZeAnnotationText* takeSpareText() override;
    bool keepSpareText(ZeAnnotationText* text) override;

    // ---- Stored measures -------------------------------------------------------
    // The measure font size; 0 or less becomes 20 (and is kept).
    int measureFontSize();
    int measurePrecision() const { return m_measurePrecision; }
    bool splineLabels() const { return m_splineLine; }
    // The image's display picture with its stored measures drawn in, fitted to 100 x 100.
    QImage getImageForPrint(ZeDicomImage* image);
    // The image of the last cell that contains the scene point, or null.
    ZeDicomImage* imageUnderPoint(QPointF scenePos);
    // The topmost calibrated region under the scene point, or null.
    ZeMeasureRegion* measureRegionAt(QPointF scenePos);
    bool isInMeasureRegion(QPointF scenePos);
    // Takes the item out of the box's scene without deleting it.
    void removeFromScene(QGraphicsItem* item);
    // Deletes the records of `elements` (with onlyStale, only the distances,
    // ellipses, areas and circles whose spacing is no longer their region's),
    // then rebuilds the measures of every shown image of them.
    void dropMeasures(const QList<tag_BUFFER_ELEMENT>& elements, bool onlyStale);

    // ---- Annotation texts for print and export --------------------------------
    // The annotation lines of `image` as records: the template lines of its
    // modality expanded, the bottom-right column of fixed texts (the window of
    // the last change recorded for the image in `changes`, or its default one)
    // and the orientation letters. White texts become black.
    static QList<tag_Annotation> getAnnotations(ZeDicomImage* image, int seriesImageCount, QFont font,
                                                QColor colour, const QList<tag_CHANGES*>& changes);
    static void expandAnnotations(QList<tag_Annotation>& list, ZeDicomImage* image, int seriesImageCount,
                                  QFont font, QColor colour);
    static QStringList expandAnnotationPlaceholders(QString& text, ZeDicomImage* image, int seriesImageCount);
    static void addFixedAnnotations(QList<tag_Annotation>& list, ZeDicomImage* image, int seriesImageCount,
                                    QFont font, QColor colour, const QList<tag_CHANGES*>& changes);
    static void addOrientationAnnotations(QList<tag_Annotation>& list, ZeDicomImage* image);

    // ---- Layout arrays -----------------------------------------------------
    QVector<ZeGridLayout> computedLayouts() const { return m_computedLayouts; }
    QVector<ZeGridLayout> currentLayouts() const { return m_currentLayouts; }
    QVector<ZeGridLayout> savedLayouts() const { return m_savedLayouts; }
    QVector<ZeGridLayout> previousLayouts() const { return m_previousLayouts; }
    QVector<ZeGridLayout> gridLayoutCopy() const { return m_currentLayouts; }
    void setGridLayouts(QVector<ZeGridLayout> layouts)
    {
        m_currentLayouts = layouts;
        m_laidOutSize = QSize(); // made by the caller, for a size of its own
    }
    void setPreviousLayouts(QVector<ZeGridLayout> layouts) { m_previousLayouts = layouts; }
    void setSavedLayouts(QVector<ZeGridLayout> layouts) { m_savedLayouts = layouts; }

    // ---- Cell layouts ------------------------------------------------------
    void initLayout();
    void initCellLayouts(double width, double height);
    void checkForPageFirstElement(QString& sSOP, int& index, int& iFrameNumber, QString& sType);
    void resizeLayouts(double width, double height);

    // ---- Scene and page ----------------------------------------------------
    QPointer<ZeScene> createScene(int seriesCount, int rows, int cols);
    QPointer<ZeBaseItem> buildPage(int setCurrent);
    QPointer<ZeBaseItem> createScene(ZeScene* scene, const QList<ZeDicomDirNode*>& nodes, int rows, int cols,
                                     bool addToScene);
    QPointer<ZeBaseItem> createBaseItem(ZeScene* scene, int nodeCount, int rows, int cols, bool addToScene);
    void createGridItems(const QList<ZeDicomDirNode*>& nodes, int rows, int cols, ZeBaseItem* base);
    QWidget* initOpenGLViewport();
    static bool openGLContextAvailable();
    QPointer<ZeView> createView(QWidget* viewport);
    QPointer<ZeScrollBar> createScrollBar();
    void setBaseItem(ZeBaseItem* base) { m_baseItem = base; }
    void centerOn(QPointF point);
    // Takes every image out of the scene; the images `kept` (when given) are
    // those the box goes on holding, with its reference, to place again; the
    // rest are given back.
    void detachImages(QList<ZeDicomImage*>* kept = nullptr);
    // Places the images kept by detachImages in the cells of their elements
    // on the new page, and gives back those that have no cell there.
    void placeAgain(const QList<ZeDicomImage*>& kept);
    void resetView(int setCurrent);
    void removeChildItems(QList<ZeGridItem*> keep, bool onlyImages);
    void removeSceneItem(QGraphicsItem* item);
    void cleanChildItems();
    // Shows `image` in `cell` and takes the box's reference on the item
    // placed (a copy when the image is shown elsewhere); returns that item.
    ZeDicomImage* placeImage(ZeDicomImage* image, ZeGridItem* cell);
    static int rowsNeeded(int count, int rows, int cols);

    // ---- Lookups -----------------------------------------------------------
    QList<ZeDicomImage*> getCurrentViewDicomImages(bool all);
    QList<ZeGridItem*> getCurrentViewGridItems(ZeGridBoxItem::Mode mode, bool considerLowMemory);
    QList<ZeGridItem*> allGridItems() const;
    QRectF getCurrentViewGeometry(QString sopInstanceUid, int frameNumber, QString recordType);
    QRectF getCurrentViewGeometry(ZeDicomImage* image);
    ZeGridItem* getGridItem(ZeDicomImage* image);
    ZeGridItem* getGridItem(ZeDicomDirNode* node);
    ZeGridItem* getGridItem(ZeSelectionCell* selection);
    ZeDicomImage* getImageAt(QGraphicsItem* item);
    bool getGridModeMismatch();
    QSizeF sceneSize(int count, int rows, int cols);
    void clearUnmeasuredRegions(ZeDicomImage* image);
    bool findElementPosition(const QString& sSOP, int iFrameNumber, const QString& sType, int* series,
                             int* index) const;
    ZeDicomDirNode* findNodeOfElement(const tag_BUFFER_ELEMENT& element) const;
    bool hasLocalizer(ZeDicomImage* image) const override;
    bool isLocalizer(ZeDicomImage* image) const;

    // ---- Series lists ------------------------------------------------------
    SeriesLists seriesList() const { return m_seriesList; }
    void setSeriesList(SeriesLists lists, bool deleteOld);
    bool decideLocalizerLines();
    void assignSeriesList(SeriesLists* series);
    void setCurrentSeries(int n);
    void updateCurrentElement(QString sSOP, int iFrameNumber, QString sType);
    void updateLayout(QString sSOP, int iFrameNumber, QString sType, bool moveTo, bool force);
    void setViewElement(tag_BUFFER_ELEMENT element) { m_viewElement = element; }
    // ---- Selection frame of the current image ------------------------------
    // Frames the cell under `scenePos` and makes its image current; false
    // when no cell with an image is there (the current image is then cleared).
    bool itemSelection(QPointF scenePos);
    // Frames the first cell made for the element (with the series index: the
    // element's index in the series too) and makes its image current; false
    // when no cell shows it.
    bool itemSelection(const QString& sopInstanceUid, int frameNumber, const QString& recordType);
    bool itemSelection(const QString& sopInstanceUid, int frameNumber, int seriesIndex, const QString& recordType);
    // Frames the first cell made for the element; the cell, or null.
    ZeGridItem* drawSelection(const QString& sopInstanceUid, int frameNumber, const QString& recordType);
    ZeGridItem* drawSelection(const QString& sopInstanceUid, int frameNumber, int seriesIndex,
                              const QString& recordType);
    // A new frame item of `rectangle`'s size at `position` (the caller gives
    // it its parent).
    QPointer<ZeSelectionCell> drawSelectionCell(QRectF rectangle, QPointF position);
    void setSelectedElement();
    virtual bool needInformation() const;
    void resetBox();
    void resetExportDir() { m_exportDir.clear(); }
    void setSelectionCell(QPointer<ZeSelectionCell> cell) { m_selectionCell = cell; }
    void setGridThickness(double thickness);
    void scrollToCurrentElement();
    void ensureSeriesMenu();
    void deleteLayoutArrays();


    // ---- Recorded display changes: lookups ---------------------------------------
    // The first record of kind `mode` naming the node's or the image's identity.
    bool hasChanges(ZeDicomDirNode* node, tag_CHANGES::Mode mode) const;
    bool hasChanges(ZeDicomImage* image, tag_CHANGES::Mode mode) const;
    tag_CHANGES* getChanges(ZeDicomDirNode* node, tag_CHANGES::Mode mode) const;
    tag_CHANGES* getChanges(ZeDicomImage* image, tag_CHANGES::Mode mode) const;
    double temporaryZoomFactor() const { return m_temporaryZoomFactor; }
    double temporaryRotation() const { return m_temporaryRotation; }

    // ---- Recorded display changes: removal, scene replay, resets ----------------------
    void removeChanges(ZeDicomDirNode* node, tag_CHANGES::Mode mode);
    void removeChanges(ZeDicomImage* image, tag_CHANGES::Mode mode);
    void removeChanges(tag_BUFFER_ELEMENT element, tag_CHANGES::Mode mode);
    // Every recorded display change and measurement record goes (Home).
    void forgetRecordedChanges();
    // Set by the window/level tool's press; recordWindowLevelChange writes it down.
    void setWindowLevelPending(bool on) { m_windowLevelPending = on; }
    bool windowLevelPending() const { return m_windowLevelPending; }
    void recordWindowLevelChange();
    void resetAllWindowLevel();
    void resetAllColorLut();
    void updateProcessingActions();

    // ---- Rotation, zoom and pan -------------------------------------------------
    // Start of a zoom step (the zoom tool's press, the zoom keys).
    void startZoom();
    bool zoomPending() const { return m_zoomPending; }
    void recordZoomChange();
    // Turns the current image by `step` and records it at the apply-to level.
    void rotateCurrentImage(double step);
    // Fit (false) or natural size (true) for scope 0 image, 1 series, 2 view.
    void resizeToCells(int scope, bool naturalSize);

    // ---- Series lists and series menu ------------------------------------------
    // Builds the series menu (null until the box's menus exist).
    QMenu* createPreviewsMenu();
    QPointer<QMenu> seriesMenu() const { return m_seriesMenu; }
    // Index of the box's series that holds the expanded node (-1: none).
    int seriesIndexOfExpansion(const tag_ESPANSION& record) const;
    void refreshSeriesMenu(QList<ZeGridBoxItem*> boxes);
    void updateCurrentMenuActions();
    void updatePreviewsMenu(int index);
    void refreshPreviewInSeriesMenu(const tag_BUFFER_ELEMENT& element, const QImage& preview,
                                    const QString& text, int number);
    void updateFirstGridBox();
    // Back alone in the grid: the box that gave up "All series" when the
    // grid was split (updateFirstGridBox) shows every series again.
    void restoreAllSeries();
    virtual void sortImages();
    void resetFlags();
    void resetViewState();
    // The window's tools brought in line with the box after a reload.
    void initWindowTools();
    // The series menu's checkable entries (entry 0: all series).
    QPointer<QActionGroup> actionsMenu() const { return m_seriesActions; }
    void setActionsMenu(QActionGroup* entries) { m_seriesActions = entries; }

    // ---- Current image and box state ---------------------------------------------
    void setOriginalWindowLevel(ZeDicomImage* image);
    // The "Original WL/WW" entry of the presets menu.
    void setOriginalWindowLevelAction(QAction* action) { m_originalWindowLevelAction = action; }
    QPointer<QAction> originalWindowLevelAction() const { return m_originalWindowLevelAction; }
    virtual void showDump();
    virtual void showMorphometryHelp(QPoint position);
    void showMorphometryMessage(QString text);
    void resetDefaultAnnotationColor();
    void resetDefaultAnnotationFont();
    void setRandomMisureColor(bool random);
    bool randomMeasureColor() const { return m_randomMeasureColor; }
    QColor measureColor() const { return m_measureColor; }
    virtual void setMeasureRegionsHighlighted(bool on);
    void resetShowLocalizer();
    void resetFirstAngleItem();
    void removeSelections();
    QList<tag_BUFFER_ELEMENT> selectionList() const { return m_selectionList; }
    // Bar widgets; each setter deletes the widget it held when it is still alive.
    void setScene(ZeScene* scene);
    void setView(ZeView* view);
    void setScrollBar(ZeScrollBar* bar);
    void setCineBar(QFrame* bar);
    void setPlayVideoBar(QFrame* bar);
    void setSeriesMenu(QMenu* menu);
    void setLinkMenu(QMenu* menu);

    // ---- Later steps (declared; their items build the bodies) ---------------
    void startCineTimer(double frameTime);
    void updatePlayCineBar();
    void stopCine();
    void stopCineTimer();
    void resetCineScene();
    void updateLinkButton();
    void updateLinkMenu();
    void resetLink();
    void syncBoxTo(ZeGridBoxItem* box, ZeDicomDirNode* node);
    // The node of this box's current series that corresponds to `reference`,
    // shown in another box: by position (mode 0) or by the nearest slice
    // location (mode 1); null for any other mode or when nothing corresponds.
    ZeDicomDirNode* findSyncNode(ZeDicomDirNode* reference, int syncMode) const;
    void updateBoxIdentity();
    virtual void resetMeasureBool();
    virtual void initDistanceBool();
    virtual void initArrowBool();
    virtual void initAngleBool();
    virtual void initCalibrationBool();
    virtual void initEllipseBool();
    void setSingleGrid(ZeGridItem* cell);
    void setSingleGridWithAnimation(ZeGridItem* cell);
    void addLocalizerLines(ZeDicomImage* image);
    void applyMeasures(ZeDicomImage* image);
    // A new record of `image` (its SOP instance, frame and record type) with
    // `measureType` and `regionId` (-1 for the kinds that hang below the note
    // region) and empty templates; not stored yet. Null without an image.
    ZeMeasureRecord* newMeasureRecord(const ZeDicomImage* image, int measureType, int regionId) const;
    void arrangeMammographyOrientation(ZeDicomImage* image);
    void arrangeCraniofacialOrientation(ZeDicomImage* image);
    bool allCineCellsLoaded();
    void setCineBarWaiting();
    void switchToDisplayMode();
    void switchToCineMode();
    void showCineBars();
    void showDisplayBars();
    void showVideoBars();
    QRectF pageTopOfImage(ZeDicomImage* image);
    QList<tag_BUFFER_ELEMENT> naturalSizeList() const { return m_naturalSizeList; }
    void loadingImagesForPrint();
    void loadingImagesForExport();
    void loadingExamsForExport();
    void requestExport(const QList<tag_BUFFER_ELEMENT>& list);
    void recordHorizontalFlip(ZeDicomImage* image, bool on);
    void recordVerticalFlip(ZeDicomImage* image, bool on);
    void recordFlip(ZeDicomImage* image, tag_CHANGES::Mode mode, bool on);
    void enablePlayCinebar(bool on);
    void updateBarButtons();

    // ---- Cine and video bars ---------------------------------------------------------
    // The cine time line (duration 1000 ms, the box as parent, its frames to
    // playCineLoop); it replaces the box's previous one.
    ZeTimer* createTimer();
    QFrame* createPlayCineBar();
    QFrame* createPlayVideoBar();
    void startCineTimer();
    void stopVideo();
    bool checkForNodeOnCine(ZeDicomDirNode* node);
    bool cineRunning() const { return m_cineRunning; }
    bool cineBackward() const { return m_cineBackward != 0; }
    QPointer<ZeTimer> cineTimer() const { return m_cineTimer; }
    // Cine buttons by id: 0 first, 1 previous, 2 play/pause, 3 stop, 4 next, 5 last.
    QPointer<ZePlayCineToolButton> cineButton(int id) const;
    QPointer<ZePlayCineToolButton> stopButton() const { return cineButton(3); }
    QPointer<ZePlayCineBar> playCineSlider() const { return m_cineSlider; }
    QPointer<ZeFrameTimeButton> frameTimeButton() const { return m_frameTimeButton; }
    QPointer<QCheckBox> backwardCheckBox() const { return m_backwardCheckBox; }
    // Video buttons by id: 1 play, 2 stop, 3 seek forward.
    QPointer<ZePlayCineToolButton> videoButton(int id) const;
    QPointer<ZeTimeLabel> timeLabel() const { return m_timeLabel; }
    // Loading progress: the busy timer runs while cells of the view wait.
    bool progressTimerActive() const { return m_progressTimer.isActive(); }
    // Without the update-interval rule the time line keeps Qt's 40 ms
    // (benchmark comparison only).
    static void setCineIntervalRule(bool on);

    // ---- Top bar and its menus ---------------------------------------------------
    QPointer<QFrame> createInformationBar();
    QPointer<ZeMenu> createDisplayModeMenu();
    QPointer<ZeMenu> createDefaultWindowsMenu();
    QPointer<ZeMenu> defaultWindowsMenu() const { return m_defaultWindowsMenu; }
    // Re-applies the style hooks of the bar's elements (a new screen font).
    void computeStyleSheet();
    // Entry n of the series menu shown and enabled (true) or hidden and disabled.
    void changeSeriesMenuAction(int n, bool on);
    // The bar's buttons for the window's simple (false) or advanced (true) level.
    void showAdvancedBar(bool advanced);
    QPointer<QAction> allSeriesAction() const { return m_allSeriesAction; }
    // The all-series entry checked and disabled while the box shows all
    // series, unchecked and offered otherwise.
    void updateAllSeriesEntry();
    bool showsAllSeries() const;
    QPointer<QAction> displayModeAction(Mode mode) const { return mode == Cine ? m_cineAction : m_stillAction; }
    QPointer<QToolButton> displayModeButton() const { return m_displayModeButton; }
    QPointer<QToolButton> previewsButton() const { return m_previewsButton; }
    QPointer<QToolButton> fullScreenButton() const { return m_fullScreenButton; }
    QPointer<QToolButton> dumpButton() const { return m_dumpButton; }
    // The open DICOM dump dialog of the box (null when none).
    QPointer<ZeDumpWidget> dumpWidget() const { return m_dumpWidget; }
    QPointer<QToolButton> defaultWindowsButton() const { return m_defaultWindowsButton; }
    QPointer<QToolButton> closeButton() const { return m_closeButton; }
    QPointer<ZeSeriesDescriptionButton> seriesDescriptionButton() const { return m_seriesDescriptionButton; }
    QPointer<ZeInformationMenu> informationMenu() const { return m_informationMenu; }
    QPointer<QLabel> boxNumberLabel() const { return m_boxNumberLabel; }
    QPointer<ZeBoxIdentityFrame> boxIdentityFrame() const { return m_boxIdentityFrame; }
    QList<ZeWindowPreset> windowPresets() const { return m_windowPresets; }

    // Measurement records, owned by the box.
    QList<ZeMeasureRecord*> measureRecords;

signals:
    void firstLayoutChanged();
    void signalToController();
    void firstSignalToController();
    void currentSignalToController();
    void currentLayoutChanged();
    void layoutChanged();
    void imageSelectedChanged(ZeDicomImage* image, int boxNumber);
    void isLoadingImages(bool on, int boxNumber);
    void isLoadingFirstTime(bool on, int boxNumber);
    void isLoadingImagesOnOtherBox(bool on, int boxNumber);
    void isLoadingNewPatient(bool on, int boxNumber);
    void isLoadingPreviews(bool on, int boxNumber);
    void isRefreshing(bool on, int boxNumber);
    void isLoadingSeriesOnBox(bool on, int boxNumber);
    void isLoadingSeriesForPrint(bool on, int boxNumber);
    void isAskingInformation(bool on, int boxNumber);
    void askDicomInformation(QList<tag_BUFFER_ELEMENT> list);
    void start(QList<tag_BUFFER_ELEMENT> list);
    void scrollDownEvent();
    void scrollUpEvent();
    void scrollBarDown(int pages);
    void scrollBarUp(int pages);
    void changeScenePreviewPrevious();
    void requestImagesForExport(QList<tag_BUFFER_ELEMENT> list);
    void requestImagesForPrint(QList<tag_BUFFER_ELEMENT> list);
    void gridBoxItemPressed();
    void closeMySelf();

public slots:
    // Loader protocol (virtual, so that a test box can record the calls).
    virtual void layoutIsChanged();
    virtual void firstLayoutIsChanged();
    virtual void currentLayoutIsChanged();
    virtual QList<tag_BUFFER_ELEMENT> getImages();
    virtual bool allCellsFilled();
    virtual void askInformation();
    virtual void listOfDicomLoad(QList<QList<ZeDicomDirNode*>*> lists);
    virtual void linkBoxWith(QAction* action);
    virtual void loadSeriesOnBox(QAction* action);
    virtual void syncDisplayTogglesWithWindow();
    virtual void exportDone();
    virtual void checkCurrentSeriesActions(QList<ZeDicomDirNode*> nodes);

    // Answers of the loader, through the controller.
    virtual void manageImages(QList<ZeDicomImage*> list);
    virtual void manageLocalizers(QList<ZeDicomImage*> list);
    virtual void manageExport(QList<ZeDicomImage*> list, bool isFullList, ZeThread::StopMode stopMode);
    virtual void managePrint(QList<ZeDicomImage*> list, bool isFullList, ZeThread::StopMode stopMode);
    virtual bool manageLowMemory();
    virtual void refreshSeriesList(QList<QList<ZeDicomDirNode*>*> lists, tag_ESPANSION record);
    virtual void requestImages(QList<tag_BUFFER_ELEMENT> list);
    virtual void setAskingInformation(bool on);
    virtual QList<tag_BUFFER_ELEMENT> getMissingLocalizers();
    virtual void reloadAll(int patientIndex, int seriesNumber, bool keep);
    virtual void closeBox();


    // Display commands of the window (virtual, so that a test box can record
    // the window's calls).
    virtual void changeDefaultWindowsValue(QAction* action);
    virtual void changeDefaultWindowsValue(int level, int width);
    virtual void addWindowsManually();
    virtual void changeColorLut(QAction* action);
    virtual void addHorizontalFlip(bool flip);
    virtual void addVerticalFlip(bool flip);
    virtual void addPixelSpacingToList(bool series, double pixelSpacing);
    virtual void addSubmaskImage(bool apply);
    virtual void applVOILut(bool on);
    virtual void applGSPS(bool on);
    virtual void applyZoomFactor(double factor);
    // The window's display toggles for this box: annotations, colour bar,
    // localizer lines and rules (their overlays come with their items).
    virtual void enableAnnotation(bool on);
    virtual void enableColorTable(bool on);
    virtual void enableLocalizer(bool on);
    virtual void enableRules(bool on);
    bool localizerShown() const { return m_localizerShown; }
    bool annotationsShown() const { return m_annotationsShown; }
    bool rulesShown() const { return m_rulesShown; }
    bool colorTableShown() const { return m_colorTableShown; }
    // The scroll bar shown and enabled, or hidden and disabled.
    void enableScrollBar(bool on);

    // Appearance: the window's colours, font, pen and cursor; the box keeps
    // each for the cells it makes later and gives it to those it has.
    void changeAnnotationColor(QColor color);
    void changeAnnotationFont(QFont font);
    void changeGridColor(QColor color);
    void changeMisureColor(QColor color);
    void changeRulesPen(QPen pen);
    void changeSelectionColor(QColor color);
    void changeCursor(QCursor cursor);
    QColor annotationColor() const { return m_annotationColor; }
    QFont annotationFont() const { return m_annotationFont; }
    bool annotationFontChanged() const { return m_annotationFontChanged; }
    QColor gridColor() const { return m_gridColor; }
    QPen rulesPen() const { return m_rulesPen; }
    QColor selectionColor() const { return m_selectionColor; }

    // Rotation, zoom and pan commands.
    virtual void rotateMinusNinety();
    virtual void rotatePlusNinety();
    virtual void rotateReset();
    virtual void zoomIn();
    virtual void zoomOut();
    virtual void zoomAdaptionToImage();
    virtual void zoomAdaptionToSeries();
    virtual void zoomAdaptionToView();
    virtual void zoomNormalToImage();
    virtual void zoomNormalToSeries();
    virtual void zoomNormalToView();
    virtual void moveReset();

    // Measure and localizer commands of the window; the measurement tools and
    // the localizers give them their bodies.
    virtual void chooseLocalizer();
    // The vertebra choice after the tenth point of a morphometry outline.
    virtual void openVertebraChooser();
    virtual void removeAllMeasureOnView();
    virtual void removeSelectedItem();
    virtual void removeInvalidLocalizers();
    // Editing tools: the edited text has lost the keyboard focus (it is
    // stored and leaves the scene); the texts of the current image's
    // measures grow or shrink by one step, their records with them.
    void editorLostFocus(ZeTextItem* item);
    void increaseMeasureFontSize();
    void decreaseMeasureFontSize();
    virtual void removeInvalidLocalizers(QString sopInstanceUid, int frameNumber, QString recordType);
    virtual void changeActiveLocalizer(QString sopInstanceUid, int frameNumber, QString recordType);

    // Replay of the recorded changes onto an image, and its steps.
    void applyChanges(ZeDicomImage* image, tag_CHANGES::Mode mode = tag_CHANGES::All, bool paint = true);
    void applyLuminosity(ZeDicomImage* image, tag_CHANGES* change, bool paint);
    void applyColorLutTable(ZeDicomImage* image, tag_CHANGES* change, bool paint);
    void applyZoom(ZeDicomImage* image, tag_CHANGES* change);
    void applyTemporaryZoom(ZeDicomImage* image);
    void applyMovement(ZeDicomImage* image, tag_CHANGES* change, bool paint);
    void applyCalibration(ZeDicomImage* image, tag_CHANGES* change, bool paint);
    // Re-places the image in its cell and replays its records once more.
    void replaceInCell(ZeDicomImage* image);
    // Replays `mode` onto the scene's images (all, or the visible ones),
    // skipping those with the identity of `element`.
    void updateScene(bool all, tag_BUFFER_ELEMENT* element = nullptr, tag_CHANGES::Mode mode = tag_CHANGES::All);

    bool hasLocalizers() const;

    // ---- Localizer lines ---------------------------------------------------------
    // The picture of `localizer` with the plane of `image`; null when the
    // projection refuses or nothing can be rendered.
    QPointer<ZeLocalizerImage> createLocalizerImage(QPointer<ZeLocalizer> localizer, ZeDicomImage* image);
    void showLocalizerOnImage(QPointer<ZeLocalizer> localizer, ZeDicomImage* image);
    void redrawLocalizerLines(QPointer<ZeLocalizer> localizer, int corner);
    bool isLocalizerNode(QString sopInstanceUid, int frameNumber, QString recordType) const;
    // The topmost localizer picture over the scene rectangle of `item`.
    QPointer<ZeLocalizerImage> getLocalizerImage(QGraphicsItem* item);
    // Mirror code of the picture of `localizer` (1 left-right, 2 top-bottom).
    int localizerFlips(ZeDicomImage* localizer) const;
    static void enableCurrentStudyLocalizers(QList<QPointer<ZeLocalizer>> list, QString studyInstanceUid);
    static void enableImageLocalizer(QList<QPointer<ZeLocalizer>> list, QString studyInstanceUid,
                                     QString sopInstanceUid, int frameNumber, QString recordType);
    void deleteLocalizers();
    // Switches to the next localizer of the study (a press on a picture).
    void localizerChanged();

    // Loading states.
    void setLoading(bool on);
    void setLoadingFirstTime(bool on);
    void setLoadingOtherBox(bool on);
    void setLoadingNewPatient(bool on);
    void setLoadingPreviews(bool on);
    void setRefreshing(bool on);
    void setLoadingSeriesOnBox(bool on);
    void setLoadingSeriesForPrint(bool on);
    void endLoadingStates();
    // Cells on screen (not the margins loaded ahead) still without their image.
    bool shownCellsWait();
    bool loadingNewPatient() const { return m_loadingNewPatient; }
    bool loadingOtherBox() const { return m_loadingOtherBox; }
    bool loadingSeriesOnBox() const { return m_loadingSeriesOnBox; }
    bool loadingSeriesForPrint() const { return m_loadingSeriesForPrint; }
    void showProgressIndicator();

    // Frame and scene.
    void setClose(bool close) { m_closing = close; }
    void aboutToClose();
    void resizeScene();
    // The view's size settled: the cells are laid out again unless they
    // already are for this size.
    void viewResized();
    void updateSeriesDescriptionButton(ZeDicomImage* image, int boxNumber);
    void imageSelection(tag_BUFFER_ELEMENT element, bool selected);
    void filterScrollEvent(int delta);
    void jumpToImage(int row);
    void jumpToImage(ZeDicomDirNode* node);
    void getNextImagesId();
    void getPreviousImagesId();
    void getNextSeriesId();
    void getPreviousSeriesId();
    void switchToShowMode(QAction* action);
    void switchToBackwardCineLoop(bool backward);
    void playCineLoop(int position);
    void syncLinkedBoxes();
    void cineBarPressed(int id);
    void changeFrameTime();
    void videoBarPressed(int id);
    void jumpToImageOnCine(int position);

    // Mouse handlers of the scene's signals.
    void mousePressEventHandler(QGraphicsSceneMouseEvent* event);
    void mouseMoveEventHandler(QGraphicsSceneMouseEvent* event);
    void mouseReleaseEventHandler(QGraphicsSceneMouseEvent* event);
    void mouseDoubleClickEventHandler(QPointF position);

public:
    // ---- Mouse tools ------------------------------------------------------------
    // The context every tool works on (owned by the box).
    ZeToolContext* toolContext();
    // The tool of window action `action`; null for the actions without one
    // (12, 13, 15 to 17, negative and above 22).
    ZeMouseTool* mouseTool(int action);
    // Puts `tool` in the place of action `action`'s tool; false (and the tool
    // dropped) for an action that has no tool.
    bool setMouseTool(int action, std::unique_ptr<ZeMouseTool> tool);
    static constexpr int LastToolAction = 22;
    static bool actionHasTool(int action);
    // The colour of new measure items: with random measure colours, the next
    // colour of `image`'s cell becomes the box's measure colour first.
    QColor misureColor(ZeDicomImage* image);
    // The selected colour of new measure items.
    QColor selectedMisureColor() const { return m_selectedMeasureColor; }
    QPointer<QMenu> rightClickMenu() const { return m_rightClickMenu; }
    bool rightPressPending() const { return m_rightPressPending; }
    void setZoomPending(bool on) { m_zoomPending = on; }
    // The spacing in force for a measure in `region` of `image` (null: the
    // image's first record); false when it is not usable (not finite or not
    // above 0). On a one-record image a recorded calibration wins. It only
    // reads: `checkCalibration` gives the image the recorded calibration.
    bool measureSpacing(ZeDicomImage* image, const ZeMeasureRegion* region, double* sx, double* sy);
    // Whether a measure may start in `region` of the current image: asks to
    // calibrate a one-record image without spacing, refuses a region without
    // spacing of a several-record image.
    bool checkCalibration(ZeMeasureRegion* region = nullptr);

    // Handlers of the mouse tools by their names (each one forwards to the
    // tool of its action; those without an event pass none).
    void distancePress(QGraphicsSceneMouseEvent* event);
    void distanceMove(QGraphicsSceneMouseEvent* event);
    void distanceRelease(QGraphicsSceneMouseEvent* event);
    void ellipsePress(QGraphicsSceneMouseEvent* event);
    void ellipseMove(QGraphicsSceneMouseEvent* event);
    void ellipseRelease(QGraphicsSceneMouseEvent* event);
    void areaPress(QGraphicsSceneMouseEvent* event);
    void areaMove(QGraphicsSceneMouseEvent* event);
    void morphometryPress(QGraphicsSceneMouseEvent* event);
    void morphometryMove(QGraphicsSceneMouseEvent* event);
    void circlePress(QGraphicsSceneMouseEvent* event);
    void circleMove(QGraphicsSceneMouseEvent* event);
    void circleRelease(QGraphicsSceneMouseEvent* event);
    void anglePress(QGraphicsSceneMouseEvent* event);
    void angleMove(QGraphicsSceneMouseEvent* event);
    void angleRelease(QGraphicsSceneMouseEvent* event);
    void lineAnglePress(QGraphicsSceneMouseEvent* event);
    void lineAngleMove(QGraphicsSceneMouseEvent* event);
    void lineAngleRelease(QGraphicsSceneMouseEvent* event);
    void arrowPress(QGraphicsSceneMouseEvent* event);
    void arrowMove(QGraphicsSceneMouseEvent* event);
    void arrowRelease();
    void valueMove(QGraphicsSceneMouseEvent* event);
    void valueRelease(QGraphicsSceneMouseEvent* event);
    void textPress(QGraphicsSceneMouseEvent* event);
    void windowLevelPress();
    void windowLevelMove(QGraphicsSceneMouseEvent* event);
    void zoomPress();
    void zoomMove(QGraphicsSceneMouseEvent* event);
    void startRotate();
    void rotateByMouse(QGraphicsSceneMouseEvent* event);
    void recordRotateChange();
    void selectPress(QGraphicsSceneMouseEvent* event);
    void selectMove(QGraphicsSceneMouseEvent* event);
    void selectRelease();
    void printZonePress(QGraphicsSceneMouseEvent* event);
    void printZoneMove(QGraphicsSceneMouseEvent* event);
    void printZoneRelease();
    void moveImagePress();
    void moveImageMove(QGraphicsSceneMouseEvent* event);
    void moveImageRelease();
    void lensPress(QGraphicsSceneMouseEvent* event);
    void lensMove(QGraphicsSceneMouseEvent* event);
    void lensRelease();
    void calibrationPress(QGraphicsSceneMouseEvent* event);
    void calibrationMove(QGraphicsSceneMouseEvent* event);
    void calibrationRelease(QGraphicsSceneMouseEvent* event);

    // ---- Editing tools: free texts, measure font size, print zone ----------------
    // Turns the edited text into a stored text annotation of `image` (a
    // type-7 group below its note region and a record); an empty text leaves nothing.
    void storeTextAnnotation(ZeTextItem* item, ZeDicomImage* image);
    // The print zone being drawn, in scene coordinates (null while none).
    QGraphicsRectItem* printZoneBand();

    // ---- Vertebral morphometry, lens and move image ---------------------------------
    // The open vertebra chooser (null when none).
    QPointer<ZeMorphometryDialog> morphometryDialog() const { return m_morphometryDialog; }
    // The morphometry help window while it lives.
    QPointer<ZeMorphometryHelp> morphometryHelp() const { return m_morphometryHelp; }
    // With the select tool, a right press on a selected morphometry outline in
    // a measure region shows its report; false when nothing was shown.
    bool showMorphometryReportAt(QPointF scenePos);
    // The move of the current image by `offset` from its centred position in
    // cells of `cellSize`, recorded at the window's apply-to level and
    // replayed onto the other images it reaches.
    void recordImageMove(QPointF offset, QSizeF cellSize);
    // The current series' cell size in its layout (empty when none).
    QSizeF currentCellSize() const;

public slots:
    // Finishes the morphometry outline being placed with its vertebra.
    void vertebraSelected(ZeMorphometryDialog::Vertebra vertebra);
    // The chooser was rejected: the outline being placed is dropped.
    void abandonMorphometryOutline();

private:
    QPointer<ZeMorphometryDialog> m_morphometryDialog;
    QPointer<ZeMorphometryHelp> m_morphometryHelp;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Every image of the scene placed again in its cell, its records replayed.
    void replaceAllImages();
    // The cells that are children of the base item.
    QList<ZeGridItem*> containerCells() const;
    // Shared bodies: the overlay toggles' re-placing, the bars of the play modes.
    // `image` placed again in `cell`, its records replayed.
    void replaceImage(ZeGridItem* cell, ZeDicomImage* image, int userLevel);
    // One overlay toggle: the state kept in *shown, given to `cells` through
    // `giveMode`, and every image placed again; nothing when it is unchanged.
    void setOverlayToggle(bool* shown, bool on, const QList<ZeGridItem*>& cells, void (ZeGridItem::*giveMode)(bool));
    // The bars of cine (a multi-frame object) or of video.
    void showPlayBars(bool video);
    // The display-mode button shows `mode`'s entry, checked.
    void showModeOnButton(QAction* mode);
    // Puts the selection frame around `cell` (built, rebuilt or moved).
    void frameCell(ZeGridItem* cell);
    // `image` becomes current (announced on change) and the presets menu's
    // "Original WL/WW" entry shows its window.
    void makeCurrent(ZeDicomImage* image);
    // The cells of the visible page that wait for their image start spinning.
    void startIndicatorsInEmptyCells();
    void connectWindow();
    void emitLayoutChange();
    void setScrollPositions(int positions);
    void moveSliderTo(int position);
    int seriesSizeOf(const tag_BUFFER_ELEMENT& element) const;
    // The next (+1) or previous (-1) series that is not a structured report,
    // after at most one pass over the series; -1 when there is none.
    int neighbourSeries(int direction) const;
    void showRowTarget(const ZeDicomDirNode* target, bool forward);
    // Loading progress: the 1000 ms timer runs while cells of the view wait.
    void followLoadingProgress();
    void refreshIdentityOfSingleBox();
    QMenu* createLinkMenu();
    QToolButton* createLinkButton();
    QMenu* createLinkWithMenu();
    tag_BUFFER_ELEMENT nodeElement(const ZeDicomDirNode* node) const;
    QList<ZeDicomDirNode*> currentNodes() const;
    // Writes one record like `values` for each image or node that the
    // window's apply-to level reaches, then replays them onto the scene
    // (at image level only with replayImageLevel).
    void recordForApplyTo(const tag_CHANGES& values, bool replayImageLevel);
    // The flip commands by apply-to level (HorizontalFlip or VerticalFlip).
    void addFlip(tag_CHANGES::Mode mode, bool flip);
    // The images a reset at the apply-to level concerns; false for a level
    // that reaches none.
    bool imagesOfLevel(int level, QList<ZeDicomImage*>* images);
    QList<QAction*> seriesEntries() const;
    void rebuildPreviewsAfterRefresh();

    QPointer<ZeGridBoxItem> m_linkedBox;
    QPointer<ZeGridBoxItem> m_linkingBox;
    QPointer<ZeScene> m_scene;
    QPointer<ZeView> m_view;
    QPointer<ZeScrollBar> m_scrollBar;
    QPointer<QFrame> m_cineBar;
    QPointer<QFrame> m_videoBar;
    QPointer<QFrame> m_informationBar;
    QPointer<ZeTimer> m_cineTimer;
    QPointer<QWidget> m_boxIdentityLabel;
    QPointer<ZeBaseItem> m_baseItem;
    // The cells of the page, in stacking order, as allGridItems last found
    // them under m_cellsBase (the page's base item: a page's cells stay
    // with it from its making to its end).
    mutable QVector<QPointer<ZeGridItem>> m_cells;
    // Overlay texts of emptied cells, for the cells that show images next
    // (GUI thread, in no scene; the box deletes them).
    QVector<ZeAnnotationText*> m_spareTexts;
    mutable QPointer<ZeBaseItem> m_cellsBase;
    ZeGrid* m_grid = nullptr; // child item of the base item
    QPointer<ZeSelectionCell> m_selectionCell;
    QPointer<QToolButton> m_linkButton;
    QPointer<QMenu> m_linkMenu;
    QPointer<QMenu> m_linkWithMenu;
    QPointer<QMenu> m_seriesMenu;
    tag_BUFFER_ELEMENT m_currentElement;
    tag_BUFFER_ELEMENT m_viewElement;
    int m_currentSeries = 0;
    QString m_currentStudyUid;
    int m_patientIndex = -1;
    int m_seriesNumber = -2;
    bool m_allSeriesBeforeSplit = false; // updateFirstGridBox chose the series shown
    Mode m_currentMode = Still;
    QList<QPointer<ZeLocalizer>> m_localizers;
    QString m_exportDir;
    QVector<ZeGridLayout> m_computedLayouts;
    // The viewport size the cell layouts were last made for.
    QSize m_laidOutSize;
    QVector<ZeGridLayout> m_currentLayouts;
    QVector<ZeGridLayout> m_savedLayouts;
    QVector<ZeGridLayout> m_previousLayouts;
    SeriesLists m_seriesList;
    bool m_colorTableShown;
    bool m_annotationsShown;
    bool m_localizerShown;
    bool m_initialLocalizerShown;
    bool m_rulesShown;
    QColor m_gridColor;
    int m_measureFontSize;
    int m_measurePrecision;
    bool m_splineLine;
    bool m_randomMeasureColor;
    QColor m_measureColor;
    QColor m_selectionColor;
    QColor m_selectedMeasureColor;
    double m_gridThickness;
    QColor m_annotationColor;
    QPen m_rulesPen;
    QFont m_annotationFont;
    bool m_annotationFontChanged = false;
    ZeBoxHost* m_window;
    ZeDicomImage* m_currentImage = nullptr;
    QList<tag_CHANGES*> m_changes;
    QPointer<ZeTextItem> m_editedTextItem;
    QCursor m_lastCursor;
    QTimer m_progressTimer;
    bool m_closing = false;
    bool m_openGL;
    int m_viewportBits = 0;
    bool m_lowMemory = false;
    bool m_singleCellView = false;
    bool m_syncing = false;
    bool m_loadingOtherBox = false;
    bool m_loadingSeriesOnBox = false;
    bool m_loadingImages = false;
    bool m_loadingPreviews = false;
    bool m_refreshing = false;
    bool m_loadingFirstTime = false;
    bool m_loadingNewPatient = false;
    bool m_loadingSeriesForPrint = false;
    bool m_askingInformation = false;
    bool m_reloadOnResize = false;
    int m_sortMode = 0;
    QString m_presetFolder;
    QList<tag_BUFFER_ELEMENT> m_localizerElements;
    // Localizer lines: the alive localizer whose image has the key, and a new
    // localizer on `image` (the box's reference is already taken).
    QPointer<ZeLocalizer> localizerWithKey(const QString& sop, int frame, const QString& type) const;
    ZeLocalizer* appendLocalizer(ZeDicomImage* image, bool ownsImage);
    QSizeF localizerCellSize(ZeDicomImage* image);
    QList<tag_BUFFER_ELEMENT> m_naturalSizeList;
    // Recorded changes and the steps of a zoom or turn in progress.
    double m_temporaryZoomFactor = 1.0;
    double m_temporaryRotation = 0.0;
    bool m_zoomPending = false;
    bool m_gridWasVisible = false;
    bool m_windowLevelPending = false;
    int m_colorLutReplayDepth = 0;
    // Box state.
    QPointer<QAction> m_originalWindowLevelAction;
    QPointer<QActionGroup> m_seriesActions;
    QColor m_defaultAnnotationColor;
    QFont m_defaultAnnotationFont;
    QList<tag_BUFFER_ELEMENT> m_selectionList;
    // Mouse tools: one per window action (null where an action has none),
    // all working on the one context; made on first use.
    void ensureMouseTools();
    std::shared_ptr<ZeToolContext> m_toolContext;
    std::vector<std::shared_ptr<ZeMouseTool>> m_mouseTools;
    // The right button went down at the advanced level and has not moved yet.
    bool m_rightPressPending = false;
    QPointer<QMenu> m_rightClickMenu;
    void toggleSingleCellView();
    // Top bar.
    QWidget* ownerWindow() const;
    QToolButton* createBarButton(const QString& text, bool withParent);
    void updateDisplayModeButton();
    void applyIdentityRule();
    QPointer<QAction> m_stillAction;
    QPointer<QAction> m_cineAction;
    QPointer<ZeMenu> m_displayModeMenu;
    QPointer<QToolButton> m_displayModeButton;
    QPointer<QToolButton> m_fullScreenButton;
    QPointer<QToolButton> m_dumpButton;
    QPointer<ZeDumpWidget> m_dumpWidget;
    QPointer<QToolButton> m_previewsButton;
    QPointer<ZeSeriesDescriptionButton> m_seriesDescriptionButton;
    QPointer<ZeInformationMenu> m_informationMenu;
    QPointer<QToolButton> m_defaultWindowsButton;
    QPointer<ZeMenu> m_defaultWindowsMenu;
    QList<ZeWindowPreset> m_windowPresets;
    QPointer<QLabel> m_boxNumberLabel;
    QPointer<ZeBoxIdentityFrame> m_boxIdentityFrame;
    QPointer<QToolButton> m_closeButton;
    QPointer<QAction> m_allSeriesAction;
    QPointer<QActionGroup> m_linkActions;
    // Cine and video bars.
    void frameCineCell(const tag_BUFFER_ELEMENT& element);
    // The style hooks of the cine and video bars (a new screen font).
    void updateCineBarStyles();
    void setCineButtonIcon(int id, int standardIcon);
    QPointer<ZePlayCineToolButton> m_cineButtons[6];
    QPointer<ZePlayCineBar> m_cineSlider;
    QPointer<ZeFrameTimeButton> m_frameTimeButton;
    QPointer<QCheckBox> m_backwardCheckBox;
    QPointer<QButtonGroup> m_cineButtonGroup;
    QPointer<ZePlayCineToolButton> m_videoButtons[3];
    QPointer<QButtonGroup> m_videoButtonGroup;
    QPointer<ZeTimeLabel> m_timeLabel;
    bool m_cineRunning = false;
    int m_cineBackward = 0;
};
