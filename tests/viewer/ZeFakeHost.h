#pragma once

// A main window for the box and controller tests: it records what it is told
// and answers with what the test sets.

#include "ZeBoxHost.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZePreviewsBarListMenuAction.h"
#include "ZeSeriesListCopies.h"
#include "ZeView.h"

#include <QAction>
#include <QMap>
#include <QMenu>
#include <QStringList>
#include <QTest>

class FakeHost : public ZeBoxHost
{
public:
    ~FakeHost() override
    {
        for (auto& lists : receivedLists)
            deleteSeriesLists(lists);
    }

    int action = 0;
    int mode = 0;
    bool openGL = false;
    bool mg = false;
    bool low = false;
    int mainBoxes = 4;
    QList<ZeGridBoxItem*> boxes;
    QList<tag_BUFFER_ELEMENT> previews; // dropped once delivered
    QThread* worker = nullptr;
    int mgType = 0;
    bool craniofacial = false;
    int user = 0;
    bool visible = true;
    int linked = 0;
    QStringList progress; // indicator and dialog calls

    QStringList messages;         // "title: text"
    QStringList calls;            // names of the services called
    QStringList printedUids;      // images handed to addSeriesOnPrinter
    QList<QPair<int, int>> grids; // changeGridOnBox rows, cols
    QList<ZeGridBoxItem*> gridBoxesChanged;
    QList<QList<QList<ZeDicomDirNode*>*>> receivedLists;
    QStringList exportsNotComplete;
    QStringList exportsDone;
    int videoExportsFinished = 0;
    int menus = 0;
    int pressed = 0;
    QList<QPair<bool, int>> askingInformation;
    int apply = 0;                              // the window's apply-to level
    int lastActionValue = 20;
    QList<int> actionsSet;                      // every setAction, in order
    QList<QList<QList<ZeDicomDirNode*>*>> patientSeries; // owned by the test
    QMap<QString, QVector<QRgb>> colorLuts;
    bool rightClickMenu = false;
    QMap<int, QAction*> processing;             // by ProcessingEntry, owned by the test
    QStringList questions;                      // "title: text"
    bool yes = true;
    bool windowLevelAccepted = true;
    int typedLevel = 0;
    int typedWidth = 0;
    QList<QPair<int, int>> windowLevelAsked;     // the values the dialog was filled with
    QColor setupMeasureColor = Qt::red;
    bool showLineResizer = false;
    int indicatorStops = 0;
    QList<QPointer<ZePreviewsBarListMenuAction>> seriesMenuEntries; // owned by the test
    int hostWidth = 1000;

    int currentAction() const override { return action; }
    int applyTo() const override { return apply; }
    int layoutMode() const override { return mode; }
    bool layoutIsOpenGL() const override { return mode == 3 && openGL; }
    bool mammographyHanging() const override { return mg; }
    int windowWidth() const override { return hostWidth; }
    int mammographyHangingType() const override { return mgType; }
    bool craniofacialHanging() const override { return craniofacial; }
    int currentUserLevel() const override { return user; }
    bool mainWindowVisible() const override { return visible; }
    int multiframeLevel = 100;
    int multiframeAnnotationLevel() const override { return multiframeLevel; }
    void showProgressIndicator(int boxNumber, const QString& text) override
    {
        progress << QStringLiteral("%1 %2").arg(boxNumber).arg(text);
    }
    void showProgressDialog(int boxNumber, int count, bool stopController, const QString& text) override
    {
        progress << QStringLiteral("%1 %2 %3 %4").arg(boxNumber).arg(count).arg(stopController).arg(text);
    }
    void linkedBox(QAction*) override { ++linked; }
    void updateMenus(ZeDicomImage*, int) override { ++menus; }
    void checkCurrentBoxNumberFrom(QObject*) override { ++pressed; }
    void enableOrDisableWidgetsForLoading(bool, int) override {}
    void enableOrDisableWidgetsForLoadingFirstTime(bool, int) override {}
    void enableOrDisableWidgetsForLoadingOtherBox(bool, int) override {}
    void enableOrDisableWidgetsForLoadingNewPatient(bool, int) override {}
    void enableOrDisableWidgetsForLoadingPreviews(bool, int) override {}
    void enableOrDisableWidgetsForRefreshing(bool, int) override {}
    void enableOrDisableWidgetsForAskingInformation(bool on, int n) override
    {
        askingInformation.append({on, n});
    }
    void enableOrDisableWidgetsForLoadingSeriesForPrint(bool, int) override {}
    void stopProgressIndicator() override { ++indicatorStops; }
    void showStatusMessage(const QString&) override {}
    void showMessage(const QString& title, const QString& text) override { messages << title + ": " + text; }
    QList<tag_BUFFER_ELEMENT> getPreviews(bool) override { return previews; }
    void refreshPreviewToolbox(const QList<ZeDicomImage*>& images) override
    {
        for (ZeDicomImage* image : images) {
            for (int i = 0; i < previews.size(); ++i) {
                if (image && image->sopInstanceUid() == previews.at(i).sSOP) {
                    previews.removeAt(i);
                    break;
                }
            }
        }
    }
    void updateListOfSeries(const QList<QList<ZeDicomDirNode*>*>& lists, int) override
    {
        receivedLists.append(lists);
    }
    void showErrorClosingBox() override { messages << QStringLiteral("WARNING: closing boxes"); }
    void showErrorMissingMemory() override { messages << QStringLiteral("ERROR: missing memory"); }
    bool isLowMemory() const override { return low; }
    void setLowMemory(bool on) override { low = on; }
    QList<ZeGridBoxItem*> gridBoxes() const override { return boxes; }
    int numberOfMainBoxes() const override { return mainBoxes; }
    void changeGridOnBox(ZeGridBoxItem* box, int rows, int cols) override
    {
        gridBoxesChanged.append(box);
        grids.append({rows, cols});
    }
    int seriesPositionOf(const tag_BUFFER_ELEMENT&) const override { return 0; }
    void addSeriesOnPrinter(const QList<ZeDicomImage*>& images) override
    {
        calls << QStringLiteral("print");
        for (ZeDicomImage* image : images)
            if (image) {
                printedUids << image->sopInstanceUid();
                image->release();
            }
    }
    void addZoneOnPrinter() override { calls << QStringLiteral("addZoneOnPrinter"); }
    void addImageOnMovie(const QList<ZeDicomImage*>& images, const QString&) override
    {
        calls << QStringLiteral("export");
        for (ZeDicomImage* image : images)
            if (image)
                image->release();
    }
    void exportNotComplete(const QString& folder, const QString& errorText) override
    {
        exportsNotComplete << folder + "|" + errorText;
    }
    void exportDone(const QString& folder) override { exportsDone << folder; }
    void finishVideoExport() override { ++videoExportsFinished; }
    QThread* cacheThread() const override { return worker; }
    QList<QList<ZeDicomDirNode*>*> clonePatientSeries(int patientIndex) const override
    {
        if (patientIndex < 0 || patientIndex >= patientSeries.size())
            return {};
        QList<QList<ZeDicomDirNode*>*> copy;
        for (const auto* series : patientSeries.at(patientIndex)) {
            auto* nodes = new QList<ZeDicomDirNode*>;
            for (const ZeDicomDirNode* node : *series)
                nodes->append(node->clone());
            copy.append(nodes);
        }
        return copy;
    }
    QVector<QRgb> colorLutTable(const QString& name) const override { return colorLuts.value(name); }
    int originalColorLutIndex() const override { return -2; }
    QString originalColorLutText() const override { return QStringLiteral("Original"); }
    bool hasRightClickMenu() const override { return rightClickMenu; }
    QAction* processingAction(ProcessingEntry entry) const override { return processing.value(int(entry)); }
    void setAction(int a) override
    {
        action = a;
        actionsSet.append(a);
    }
    void setLastAction(int a) override { lastActionValue = a; }
    int lastAction() const override { return lastActionValue; }
    QColor measureColor() const override { return setupMeasureColor; }
    bool lineResizerShown() const override { return showLineResizer; }
    bool askYesNo(const QString& title, const QString& text) override
    {
        questions << title + ": " + text;
        return yes;
    }
    bool askWindowLevel(int* level, int* width) override
    {
        windowLevelAsked.append({*level, *width});
        if (!windowLevelAccepted)
            return false;
        *level = typedLevel;
        *width = typedWidth;
        return true;
    }
    void createPreviewsBarListMenuActions() override { calls << QStringLiteral("createPreviewsBarListMenuActions"); }
    QList<QPointer<ZePreviewsBarListMenuAction>> previewsBarListMenuActions(bool keyObjects) const override
    {
        if (mode != 1)
            return seriesMenuEntries;
        QList<QPointer<ZePreviewsBarListMenuAction>> chosen;
        for (const auto& entry : seriesMenuEntries) {
            if (entry && (entry->element().sType == QLatin1String("KEY OBJECT DOC")) == keyObjects)
                chosen.append(entry);
        }
        return chosen;
    }
    void createPreviewsToolbox(bool all) override
    {
        calls << QStringLiteral("createPreviewsToolbox(%1)").arg(all ? "true" : "false");
    }
    void createPreviewsToolbox(ZeGridBoxItem* box) override
    {
        calls << QStringLiteral("createPreviewsToolbox(box %1)").arg(box ? box->boxNumber() : -1);
    }
    void checkPreview(const tag_BUFFER_ELEMENT& element, ZeGridBoxItem*) override
    {
        calls << QStringLiteral("checkPreview ") + element.sSOP;
    }
    void checkPreview(ZeDicomDirNode* node, ZeGridBoxItem*) override
    {
        calls << QStringLiteral("checkPreview node ") + (node ? node->referencedSopInstanceUid() : QString());
    }
    void centerPreview(const tag_BUFFER_ELEMENT& element) override
    {
        calls << QStringLiteral("centerPreview ") + element.sSOP;
    }
    void centerPreview(ZeDicomDirNode* node) override
    {
        calls << QStringLiteral("centerPreview node ") + (node ? node->referencedSopInstanceUid() : QString());
    }
    tag_BUFFER_ELEMENT getCheckedPreview(ZeGridBoxItem*) const override { return checkedPreview; }
    void updateLocalizerCheckBoxes(bool on) override
    {
        calls << QStringLiteral("updateLocalizerCheckBoxes(%1)").arg(on ? "true" : "false");
    }
    tag_BUFFER_ELEMENT checkedPreview;

    // The mouse-tool services: each call recorded in `calls`; the menu and
    // the calibration answer are the test's.
    QMenu* rightClickMenuToShow = nullptr; // owned by the test
    bool calibrationAccepted = true;
    QList<QPair<QPointF, QPointF>> calibrationLines;
    QList<tag_BUFFER_ELEMENT> localizerDialogs;
    void returnToLastAction() override { calls << QStringLiteral("returnToLastAction"); }
    QMenu* createRightClickMenu() override
    {
        calls << QStringLiteral("createRightClickMenu");
        return rightClickMenuToShow;
    }
    bool getCalibration(ZeDicomImage*, QPointF start, QPointF end) override
    {
        calls << QStringLiteral("getCalibration");
        calibrationLines.append({start, end});
        return calibrationAccepted;
    }
    bool calibrationToSeries = true;
    bool calibrationAppliedToSeries() const override { return calibrationToSeries; }
    void showLocalizerDialog(const QList<QPointer<ZeLocalizer>>&, const tag_BUFFER_ELEMENT& current) override
    {
        calls << QStringLiteral("showLocalizerDialog");
        localizerDialogs.append(current);
    }
    // Menus run through the menu seam (never executed here), with their
    // screen positions; the drag threshold and the handle option the test sets.
    QList<QPair<QPointer<QMenu>, QPoint>> menusRun;
    int threshold = -1;
    void execMenu(QMenu* menu, const QPoint& screenPos) override
    {
        calls << QStringLiteral("execMenu");
        menusRun.append({menu, screenPos});
    }
    void chooseCalibrationTool() override { calls << QStringLiteral("chooseCalibrationTool"); }
    int dragThreshold() const override { return threshold; }

    // Select tool: every "Remove selected measures" state the box set, in order.
    QList<bool> removeSelectedShown;
    void showRemoveSelectedMeasures(bool on) override { removeSelectedShown.append(on); }

    // Window entries that follow the show mode (null unless a test sets them)
    // and the number question ("title: label"; the typed values in order, a
    // cancel once they are used up).
    QPointer<QAction> subtraction;
    QPointer<QAction> scrollBarToggle;
    QList<QPointer<QWidget>> gridChoosers;
    QList<QPointer<QWidget>> localizerFrameWidgets;
    bool fullScreen = false;
    QStringList numberQuestions;
    QList<QList<double>> numberBounds; // minimum, maximum, decimals, value shown
    QList<double> typedNumbers;
    QPointer<QAction> subtractionEntry() const override { return subtraction; }
    QPointer<QAction> scrollBarEntry() const override { return scrollBarToggle; }
    QList<QPointer<QWidget>> gridChooserButtons() const override { return gridChoosers; }
    QList<QPointer<QWidget>> localizerFrames() const override { return localizerFrameWidgets; }
    bool fullScreenShown() const override { return fullScreen; }
    bool askNumber(const QString& title, const QString& label, double* value, double minimum, double maximum,
                   int decimals) override
    {
        numberQuestions << title + ": " + label;
        numberBounds << QList<double>{minimum, maximum, double(decimals), *value};
        if (typedNumbers.isEmpty())
            return false;
        *value = typedNumbers.takeFirst();
        return true;
    }

    // The window's localizer controls: "Show localizer", the check box and
    // the second check box, and every call that set them, in order.
    bool showLocalizerChecked = false;
    bool localizerBoxChecked = false;
    bool localizerExtBoxChecked = false;
    QStringList localizerChecks;
    void checkHideOrShowLocalizer(bool on) override
    {
        localizerChecks << QStringLiteral("action %1").arg(on);
        showLocalizerChecked = on;
    }
    void checkLocalizerCheckBox(bool on) override
    {
        localizerChecks << QStringLiteral("box %1").arg(on);
        localizerBoxChecked = on;
    }
    void checkLocalizerExtCheckBox(bool on) override
    {
        localizerChecks << QStringLiteral("ext %1").arg(on);
        localizerExtBoxChecked = on;
    }
    // The window's entries and tool-bar widgets (owned by the test; missing
    // ones stay null), and the tool and apply-to choices the box made.
    QMap<int, QPointer<QAction>> entries;
    QMap<int, QPointer<QWidget>> widgets;
    QList<QAbstractButton*> toolsClicked;
    QList<QAction*> appliesTo;
    QPointer<QAction> windowEntry(WindowEntry entry) const override { return entries.value(int(entry)); }
    QPointer<QWidget> windowWidget(WindowWidget widget) const override { return widgets.value(int(widget)); }
    void toolbarButtonGroupClicked(QAbstractButton* button) override { toolsClicked.append(button); }
    void changeApplyTo(QAction* action) override { appliesTo.append(action); }

    // Series moves: the previews' check mark moves asked of the window.
    QStringList previewMoves;
    void changePreviewCheckedDown() override { previewMoves << QStringLiteral("down"); }
    void changePreviewCheckedUp() override { previewMoves << QStringLiteral("up"); }
    // The lens settings the tests set.
    LensValues lens;
    LensValues lensValues() const override { return lens; }
    // Localizer lines: the keys of the patient's localizer-flagged nodes.
    QList<tag_BUFFER_ELEMENT> localizerNodeKeys;
    QList<tag_BUFFER_ELEMENT> patientLocalizerKeys(int) const override { return localizerNodeKeys; }
};

// A box with the constructor arguments the window passes by default; without
// overlays, no texts, rulers, colour bar or localizer lie over the pixels.
template <class Box = ZeGridBoxItem> Box* makeBox(FakeHost* host, int number, bool openGL = false, bool overlays = true)
{
    return new Box(number, {}, overlays, overlays, overlays, overlays, QColor(Qt::black),
                   QFont(QStringLiteral("Arial")), QColor(Qt::white), QPen(Qt::green), 10, 2, false, false,
                   QColor(Qt::green), QColor(Qt::blue), QColor(Qt::blue), 4.0, openGL, host);
}

// A shown box over `series` with one layout of rows x cols cells filling its
// view, or of the given cell size.
inline ZeGridBoxItem* shownBox(FakeHost* host, int number, QList<ZeDicomDirNode*>* series, int rows, int cols,
                               QSizeF cell = QSizeF(), bool overlays = true)
{
    ZeGridBoxItem* box = makeBox(host, number, false, overlays);
    // The view keeps its height: the box alone on the screen grows instead
    // when its bar grows (the first image's description), so that the page
    // is laid out once, as in a window whose layout gives the box its height.
    if (box->view())
        box->view()->setMinimumHeight(300);
    box->resize(420, 320);
    box->show();
    // The view's size settles first: a resize still waiting when the images
    // arrive would build the page again later and take them out of it.
    QCoreApplication::processEvents();
    if (!QTest::qWaitFor([box]() { return box->view() && !box->view()->resizePending(); }, 10000))
        qWarning("the view's size never settled");
    box->setSeriesList({series}, true);
    const QSize v = box->view()->viewport()->size();
    const double s = box->gridThickness();
    if (cell.isEmpty())
        cell = QSizeF((v.width() - (cols + 1) * s) / cols, (v.height() - (rows + 1) * s) / rows);
    box->setGridLayouts({{rows, cols, cell.width(), cell.height()}});
    box->resetView(1);
    return box;
}
