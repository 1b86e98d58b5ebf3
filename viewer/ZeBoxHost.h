#pragma once

#include "ZeBufferElement.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVector>

class QAbstractButton;
class QAction;
class QMenu;
class QWidget;
class QObject;
class QWidget;
class QThread;
class ZeDicomDirNode;
class ZeDicomImage;
class ZeGridBoxItem;
class ZeLocalizer;
class ZePreviewsBarListMenuAction;

// What a grid box and the controller of image requests ask of the main
// window. The main window implements it; tests use a small fake. Every
// operation runs in the GUI thread.
class ZeBoxHost
{
public:
    virtual ~ZeBoxHost() = default;

    // Mouse tool and apply-to choice of the window (ZeWindow::Action values;
    // 9 is the text-annotation tool).
    static constexpr int TextTool = 9;
    virtual int currentAction() const = 0;
    virtual int applyTo() const = 0;

    // Layout mode of the window's boxes (0 to 3) and whether it is mode 3
    // with the OpenGL option; setup "HANGING_PROTOCOL" "MG" is on.
    virtual int layoutMode() const = 0;
    virtual bool layoutIsOpenGL() const = 0;
    virtual bool mammographyHanging() const = 0;
    virtual int windowWidth() const = 0;
    // Setup "HANGING_PROTOCOL": "MG_type" (0 hangs mammography images by
    // their laterality) and whether "3DCF" is 1.
    virtual int mammographyHangingType() const = 0;
    virtual bool craniofacialHanging() const = 0;
    // ZeWindow::User of the window (0 simple, 1 advanced).
    virtual int currentUserLevel() const = 0;
    // Whether the main window is shown.
    virtual bool mainWindowVisible() const = 0;
    // Size of the window's grid area, the widget that holds the boxes
    // (the DICOM dump's reference size); empty when unknown.
    virtual QSize gridAreaSize() const { return QSize(); }
    // Setup "LAYOUT" "multiframeLevelAnnotations" as the window read it.
    virtual int multiframeAnnotationLevel() const = 0;

    // Box state reported to the window.
    // A reloaded box asks the window to hide its "REPORT" button when the
    // patient has no reports.
    virtual void hideReportButtonWithoutReports() {}
    virtual void updateMenus(ZeDicomImage* image, int boxNumber) = 0;
    // Makes the box of `sender` (a box widget or the box itself) the current box.
    virtual void checkCurrentBoxNumberFrom(QObject* sender) = 0;
    // The box's "Expand/Contract this box" (its bar's button and double
    // click, layout modes 1 and 2): expands it over the window or contracts it.
    virtual void showBoxFullFor(ZeGridBoxItem* /*box*/) {}
    virtual void enableOrDisableWidgetsForLoading(bool on, int boxNumber) = 0;
    virtual void enableOrDisableWidgetsForLoadingFirstTime(bool on, int boxNumber) = 0;
    virtual void enableOrDisableWidgetsForLoadingOtherBox(bool on, int boxNumber) = 0;
    virtual void enableOrDisableWidgetsForLoadingNewPatient(bool on, int boxNumber) = 0;
    virtual void enableOrDisableWidgetsForLoadingPreviews(bool on, int boxNumber) = 0;
    virtual void enableOrDisableWidgetsForRefreshing(bool on, int boxNumber) = 0;
    virtual void enableOrDisableWidgetsForAskingInformation(bool on, int boxNumber) = 0;
    virtual void enableOrDisableWidgetsForLoadingSeriesForPrint(bool on, int boxNumber) = 0;
    virtual void stopProgressIndicator() = 0;
    // The busy indicator of box `boxNumber` (-1: the window's own) with a text.
    virtual void showProgressIndicator(int boxNumber, const QString& text) = 0;
    // The progress dialog ("Abort") over `count` elements of box `boxNumber`;
    // with stopController the abort also stops the controller's export.
    virtual void showProgressDialog(int boxNumber, int count, bool stopController, const QString& text) = 0;
    virtual void showStatusMessage(const QString& text) = 0;
    // A modal message box ("Error", "ERROR", "WARNING", "EXPORT").
    virtual void showMessage(const QString& title, const QString& text) = 0;

    // Previews dock.
    virtual QList<tag_BUFFER_ELEMENT> getPreviews(bool firstTime) = 0;
    virtual void refreshPreviewToolbox(const QList<ZeDicomImage*>& images) = 0;
    // The window owns `lists` (fresh copies) from this call on.
    virtual void updateListOfSeries(const QList<QList<ZeDicomDirNode*>*>& lists, int patientIndex) = 0;

    // Memory shortage.
    virtual void showErrorClosingBox() = 0;
    virtual void showErrorMissingMemory() = 0;
    virtual bool isLowMemory() const = 0;
    virtual void setLowMemory(bool on) = 0;

    // Boxes of the window's grid, in box-number order, and how many of them
    // are main boxes.
    virtual QList<ZeGridBoxItem*> gridBoxes() const = 0;
    virtual int numberOfMainBoxes() const = 0;
    // Lays `box` out with rows x cols (the window's change of grid).
    virtual void changeGridOnBox(ZeGridBoxItem* box, int rows, int cols) = 0;
    // An entry of a box's "Link with" submenu was chosen (its data: the box number).
    virtual void linkedBox(QAction* action) = 0;
    // Position of the series holding `element` among the patient's series (-1: none).
    virtual int seriesPositionOf(const tag_BUFFER_ELEMENT& element) const = 0;

    // Print and export.
    virtual void addSeriesOnPrinter(const QList<ZeDicomImage*>& images) = 0;
    // The print-zone tool has marked a rectangle for the print preview.
    virtual void addZoneOnPrinter() = 0;
    virtual void addImageOnMovie(const QList<ZeDicomImage*>& images, const QString& exportDir) = 0;
    virtual void exportNotComplete(const QString& folder, const QString& errorText) = 0;
    virtual void exportDone(const QString& exportDir) = 0;
    // An export ended without exportDone (no memory for the list): a video
    // being written is finished, or removed when it holds no frame.
    virtual void finishVideoExport() = 0;

    // The cache worker's thread (null when none): images a box lets go of
    // return to it.
    virtual QThread* cacheThread() const = 0;

    // ---- Display changes and series bookkeeping ------------------------------------
    // Fresh clones of the series of patient `patientIndex` of the window's list
    // (empty when out of range); the caller owns the lists and nodes.
    virtual QList<QList<ZeDicomDirNode*>*> clonePatientSeries(int patientIndex) const = 0;
    // The colour table the window keeps under `name` (empty when unknown).
    virtual QVector<QRgb> colorLutTable(const QString& name) const = 0;
    // Data and text of the "Original" entry of the colour-table menu.
    virtual int originalColorLutIndex() const = 0;
    virtual QString originalColorLutText() const = 0;
    // The processing entries of the right-click menu over an image.
    enum class ProcessingEntry { Subtraction, ColorLut, FlipHorizontal, FlipVertical, VoiLut, Gsps };
    // Whether the window has built its right-click menu; the entry (null when
    // the window has none).
    virtual bool hasRightClickMenu() const = 0;
    virtual QAction* processingAction(ProcessingEntry entry) const = 0;
    // The window's mouse tool and the tool it goes back to.
    virtual void setAction(int action) = 0;
    virtual void setLastAction(int action) = 0;
    virtual int lastAction() const = 0;
    // Colour of new measure items (the setup's measure colour).
    virtual QColor measureColor() const = 0;
    // Setup "MEASURE" "show_line_resizer": measure lines and outlines draw their handle dots.
    virtual bool lineResizerShown() const = 0;

    // ---- Questions ----------------------------------------------------------------
    // A "Yes"/"No" question; true for "Yes".
    virtual bool askYesNo(const QString& title, const QString& text) = 0;
    // The window's window/level dialog, filled with *level and *width; false
    // when cancelled, else the two values typed.
    virtual bool askWindowLevel(int* level, int* width) = 0;

    // ---- Previews and localizer controls of the window ------------------------------
    virtual void createPreviewsBarListMenuActions() = 0;
    // The window's series entries a box's series menu copies; in layout mode 1
    // only the key-object ones (true) or only the others (false).
    virtual QList<QPointer<ZePreviewsBarListMenuAction>> previewsBarListMenuActions(bool keyObjects) const = 0;
    virtual void createPreviewsToolbox(bool all) = 0;
    virtual void createPreviewsToolbox(ZeGridBoxItem* box) = 0;
    virtual void checkPreview(const tag_BUFFER_ELEMENT& element, ZeGridBoxItem* box) = 0;
    virtual void checkPreview(ZeDicomDirNode* node, ZeGridBoxItem* box) = 0;
    virtual void centerPreview(const tag_BUFFER_ELEMENT& element) = 0;
    virtual void centerPreview(ZeDicomDirNode* node) = 0;
    // The element of the checked preview of `box`'s previews (null: the current box's).
    virtual tag_BUFFER_ELEMENT getCheckedPreview(ZeGridBoxItem* box) const = 0;
    virtual void updateLocalizerCheckBoxes(bool on) = 0;

    // ---- Mouse tools of the window (the box's mouse handling) -------------------------
    // Makes the tool the window goes back to (lastAction) current again.
    virtual void returnToLastAction() = 0;
    // The context menu over the current image (owned by the window, replaced
    // at the next call; null without a current box). The box shows it.
    virtual QMenu* createRightClickMenu() = 0;
    // The real length of a line drawn with the calibration tool (image-item
    // units) asked of the user; true when a spacing was accepted and recorded.
    virtual bool getCalibration(ZeDicomImage* image, QPointF start, QPointF end) = 0;
    // Whether the spacing of the last accepted calibration went to the whole
    // series (true) or to the image alone.
    virtual bool calibrationAppliedToSeries() const = 0;
    // The localizer choice dialog over the box's localizers (ZeLocalizer
    // objects) with `current` the key of the active one.
    virtual void showLocalizerDialog(const QList<QPointer<ZeLocalizer>>& localizers,
                                     const tag_BUFFER_ELEMENT& current) = 0;
    // Runs `menu` modally at the screen position `screenPos` (QMenu::exec).
    virtual void execMenu(QMenu* menu, const QPoint& screenPos) = 0;
    // Makes "Calibrate" the current tool, as choosing it on the measure tool
    // button does.
    virtual void chooseCalibrationTool() = 0;
    // Scene units a window/level or zoom drag waits for on the window's
    // screen (ZeSetup::screenDragThreshold; -1: none).
    virtual int dragThreshold() const = 0;

    // ---- Select tool --------------------------------------------------------------
    // The window's "Remove selected measures" shown and enabled (true) or
    // hidden and disabled, after a rubber band selected measures or none.
    virtual void showRemoveSelectedMeasures(bool on) = 0;

    // ---- Window entries that follow a box's show mode (cine and video bars) ----------
    // Null (or left out of the list) while the window does not have them.
    virtual QPointer<QAction> subtractionEntry() const = 0;
    virtual QPointer<QAction> scrollBarEntry() const = 0;
    // The grid chooser buttons of the tool bars and the localizer frames.
    virtual QList<QPointer<QWidget>> gridChooserButtons() const = 0;
    virtual QList<QPointer<QWidget>> localizerFrames() const = 0;
    // Whether the window shows its boxes full screen.
    virtual bool fullScreenShown() const = 0;
    // A number typed by the user into *value (shown first), within minimum to
    // maximum with `decimals` decimals; false when cancelled.
    virtual bool askNumber(const QString& title, const QString& label, double* value, double minimum,
                           double maximum, int decimals) = 0;

    // ---- Display toggles and the window's tools after a reload ------------------------
    // The window's "Show localizer" check and its two localizer check boxes
    // take `on` (each only when it differs).
    virtual void checkHideOrShowLocalizer(bool on) = 0;
    virtual void checkLocalizerCheckBox(bool on) = 0;
    virtual void checkLocalizerExtCheckBox(bool on) = 0;
    // Entries of the window's menus a box reads or sets.
    enum class WindowEntry { ShowAnnotations, ShowRules, ColorLutBar, SortByNumberIncreasing, Toolbar, ApplyToImage };
    // Widgets of the window's tool bars a box sets: the simple and the
    // advanced tool bar, the localizer check boxes and buttons, the "Cursor"
    // tool button, the simple bar's "REPORT" button and the advanced bar's
    // one or two "REPORT" buttons.
    enum class WindowWidget {
        UserToolBar,
        AdvancedToolBar,
        LocalizerCheckBox,
        LocalizerExtCheckBox,
        LocalizerButton,
        SecondLocalizerButton,
        CursorButton,
        UserReportButton,
        ReportButton,
        SecondReportButton
    };
    // Null while the window does not have it (the simple level has none of
    // the advanced bar's widgets).
    virtual QPointer<QAction> windowEntry(WindowEntry entry) const = 0;
    virtual QPointer<QWidget> windowWidget(WindowWidget widget) const = 0;
    // The window's tool choice by its tool button, and its apply-to choice.
    virtual void toolbarButtonGroupClicked(QAbstractButton* button) = 0;
    virtual void changeApplyTo(QAction* action) = 0;

    // ---- Series moves and the previews' check mark ------------------------------------
    // A box moved to its next (down) or previous (up) series: the previews'
    // check mark follows it, once per move.
    virtual void changePreviewCheckedDown() = 0;
    virtual void changePreviewCheckedUp() = 0;

    // ---- Magnifying lens ---------------------------------------------------------------
    // The window's lens settings: the width of the glass border, the side of
    // the magnified image square and the side of the lens (0: a third of the
    // larger cell side).
    struct LensValues
    {
        int border = 3;
        double imagePixelSize = 90.0;
        double pixelSize = 0.0;
    };
    virtual LensValues lensValues() const = 0;

    // ---- Localizer lines -----------------------------------------------------------
    // Keys (referenced SOP instance UID, frame number, record type) of the
    // nodes flagged as localizer among the series of patient `patientIndex`
    // of the window's list, in series and node order.
    virtual QList<tag_BUFFER_ELEMENT> patientLocalizerKeys(int patientIndex) const = 0;
};
