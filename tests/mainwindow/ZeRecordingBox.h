/*
 * Lets tests check which commands a window sends to its current box, in what order and with which
 * arguments. RecordingWindow overrides the factory newGridBox, so a rebuilt grid receives
 * RecordingBox objects, and the window's virtual calls on them end up as text in calls. A test
 * first calls useRecordingBox, then triggers the window and compares the list.
 */
#pragma once

// A grid box that records the window's commands instead of carrying them out,
// and a scripted window whose new boxes are such boxes.

#include "ZeGridBoxItem.h"
#include "ZeWindowTestKit.h"

#include <QAction>
#include <QStringList>

// Only the virtual methods overridden here are recorded; everything else still behaves as in
// ZeGridBoxItem. A command added to the base class needs an override here before tests can see it.
class RecordingBox : public ZeGridBoxItem
{
    Q_OBJECT

public:
    using ZeGridBoxItem::ZeGridBoxItem;

    // Entries are in call order and are not cleared by the box. A flag is written as 1 or 0, so
    // applGSPS(true) becomes "applGSPS(1)".
    QStringList calls;
    // Set by a test to choose the answer of needInformation, which is itself not recorded.
    bool informationNeeded = false;
    QList<QPoint> morphometryHelpAt;
    QList<QPair<bool, double>> spacings; // addPixelSpacingToList(series, spacing)
    // The records of addPixelSpacingToList are also kept by the box itself.
    bool keepSpacing = false;

    void resetMeasureBool() override { calls << "resetMeasureBool"; }
    void initDistanceBool() override { calls << "initDistanceBool"; }
    void initArrowBool() override { calls << "initArrowBool"; }
    void initAngleBool() override { calls << "initAngleBool"; }
    void initCalibrationBool() override { calls << "initCalibrationBool"; }
    void initEllipseBool() override { calls << "initEllipseBool"; }
    void setMeasureRegionsHighlighted(bool on) override
    {
        calls << QStringLiteral("setMeasureRegionsHighlighted(%1)").arg(on);
    }
    void showMorphometryHelp(QPoint at) override
    {
        // The position goes into a list of its own, in step with these entries, so it can be
        // compared as a QPoint.
        calls << "showMorphometryHelp";
        morphometryHelpAt << at;
    }
    void showDump() override { calls << "showDump"; }
    // The mode is read at the moment of the call, so the entry also shows whether the window set
    // it before asking for the sort.
    void sortImages() override { calls << QStringLiteral("sortImages(%1)").arg(sortMode()); }
    bool needInformation() const override { return informationNeeded; }
    void askInformation() override { calls << QStringLiteral("askInformation(%1)").arg(sortMode()); }
    void moveReset() override { calls << "moveReset"; }
    void zoomAdaptionToImage() override { calls << "zoomAdaptionToImage"; }
    void zoomAdaptionToSeries() override { calls << "zoomAdaptionToSeries"; }
    void zoomAdaptionToView() override { calls << "zoomAdaptionToView"; }
    void zoomNormalToImage() override { calls << "zoomNormalToImage"; }
    void zoomNormalToSeries() override { calls << "zoomNormalToSeries"; }
    void zoomNormalToView() override { calls << "zoomNormalToView"; }
    void rotatePlusNinety() override { calls << "rotatePlusNinety"; }
    void rotateMinusNinety() override { calls << "rotateMinusNinety"; }
    void rotateReset() override { calls << "rotateReset"; }
    void changeColorLut(QAction* action) override
    {
        // A null action is written as -99 instead of being dereferenced, so the call still leaves
        // an entry.
        calls << QStringLiteral("changeColorLut(%1)").arg(action ? action->data().toInt() : -99);
    }
    void applGSPS(bool on) override { calls << QStringLiteral("applGSPS(%1)").arg(on); }
    void applVOILut(bool on) override { calls << QStringLiteral("applVOILut(%1)").arg(on); }
    void addSubmaskImage(bool on) override { calls << QStringLiteral("addSubmaskImage(%1)").arg(on); }
    void addHorizontalFlip(bool on) override { calls << QStringLiteral("addHorizontalFlip(%1)").arg(on); }
    void addVerticalFlip(bool on) override { calls << QStringLiteral("addVerticalFlip(%1)").arg(on); }
    void addPixelSpacingToList(bool series, double spacing) override
    {
        calls << "addPixelSpacingToList";
        // The spacing is kept as a number and not put into the text, where formatting could round
        // it.
        spacings.append({series, spacing});
        if (keepSpacing)
            ZeGridBoxItem::addPixelSpacingToList(series, spacing);
    }
    void enableLocalizer(bool on) override { calls << QStringLiteral("enableLocalizer(%1)").arg(on); }
    void chooseLocalizer() override { calls << "chooseLocalizer"; }
    void removeAllMeasureOnView() override { calls << "removeAllMeasureOnView"; }
    void removeSelectedItem() override { calls << "removeSelectedItem"; }
    // The brackets keep this entry apart from that of the overload with arguments below.
    void removeInvalidLocalizers() override { calls << "removeInvalidLocalizers()"; }
    void removeInvalidLocalizers(QString sop, int frame, QString type) override
    {
        // For SOP "1.2", frame 3 and type "IMAGE" the entry reads
        // "removeInvalidLocalizers(1.2,3,IMAGE)".
        calls << QStringLiteral("removeInvalidLocalizers(%1,%2,%3)").arg(sop).arg(frame).arg(type);
    }
    void changeActiveLocalizer(QString sop, int frame, QString type) override
    {
        calls << QStringLiteral("changeActiveLocalizer(%1,%2,%3)").arg(sop).arg(frame).arg(type);
    }
};

// A scripted window whose boxes made after its construction record the
// commands: box 0 is an ordinary box, box 1 (after useRecordingBox) records.
class RecordingWindow : public ScriptedWindow
{
public:
    using ScriptedWindow::ScriptedWindow;

    // Lays the window out with a second box, a recording one, and makes it current.
    RecordingBox* useRecordingBox()
    {
        // The grid has to be rebuilt after the layout is set, as that is when newGridBox is asked
        // for the second box.
        setGrid(1, 2, 2);
        rebuildGrid();
        // The result is null if there is no second box or if it is an ordinary one, so callers
        // must check it before use.
        auto* box = qobject_cast<RecordingBox*>(gridBoxes().value(1));
        if (box)
            checkCurrentBoxNumberFrom(box);
        return box;
    }

protected:
    // While the base class constructor runs, a virtual call cannot reach this override yet. That
    // is why box 0 is ordinary and only later boxes record.
    ZeGridBoxItem* newGridBox(int number, const PatientSeries& series) override
    {
        // RecordingBox inherits its constructors, so this argument list must follow that of
        // ZeGridBoxItem whenever it changes. Number and series come from the caller; the display
        // settings are fixed.
        return new RecordingBox(number, series, true, true, true, true, QColor(Qt::black),
                                QFont(QStringLiteral("Arial")), QColor(Qt::white), QPen(Qt::green), 10, 2, false,
                                false, QColor(Qt::green), QColor(Qt::blue), QColor(Qt::blue), 4.0, false, this);
    }
};
