// The window's mouse tools and image commands: the tool each menu entry sets
// with its cursor and calibration question, the commands that reach the
// current box at the apply-to level, the calibration dialog, the localizer
// controls kept in step and the right-click menu's lifetime.
#include "ZeDicom.h"
#include "ZeDicomImage.h"
#include "ZeLocalizerButton.h"
#include "ZeLocalizerCheckBox.h"
#include "ZeLocalizerDialog.h"
#include "ZeRecordingBox.h"
#include "ZeToolBar.h"
#include "ZeResources.h"
#include "ZeView.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QSignalSpy>
#include <QToolButton>
#include <QGridLayout>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// An image object over `path` as the worker builds it (null dicom: a file
// missing from the medium), with the test's reference.
ZeDicomImage* imageOf(const QString& path, bool load = true, bool mpeg = false)
{
    // With `load` false the object is never loaded, so the image has nothing read from the file.
    // The "empty" row of toolChoice and the last case of calibrateEntry rely on this to get an
    // image with no measurement regions, although the file itself exists.
    auto* dicom = new ZeDicom(path);
    if (load)
        dicom->load();
    auto* image = new ZeDicomImage(dicom, false, false, mpeg);
    // This reference pairs with the release in drop(). The tests create the image themselves, so
    // it must be counted here before a box gets it.
    image->addRef();
    image->setDirectoryRecordType(QStringLiteral("IMAGE"));
    image->setFrame(0);
    // An image that was not loaded, or that stands for a video, gets no rendered picture. A test
    // that uses displayImage(), as rightClickMenuByImage does for its subtraction, therefore needs
    // the default arguments.
    if (load && !mpeg)
        image->setDisplayImage(image->renderImage(true, false));
    return image;
}

// Gives the test's reference back and deletes the image, as the worker does.
void drop(ZeDicomImage* image)
{
    // The reference goes back before the delete, matching the addRef at creation. The caller must
    // first take the image out of its box with setCurrentImage(nullptr), otherwise the box would
    // be left pointing at a deleted image.
    image->release();
    delete image;
}

// A menu entry as the window's menus make them: a text and its data.
struct Entry
{
    // Held by value, so the action dies with the Entry. The Entry must stay in scope for as long
    // as the window may look at the action.
    QAction action;
    Entry(const char* text, int data) : action(QString::fromLatin1(text))
    {
        action.setData(data);
        // A QAction that is not checkable never counts as checked. zoomCommandsByApplyTo reads the
        // checked state after the window has handled the entry, so the entry has to be able to
        // take it.
        action.setCheckable(true);
    }
};

// The cursor a view shows: a shape, or the pixmap's file and hot spot.
QString cursorOf(const QCursor& cursor)
{
    // Standard shapes compare by their number. Only pixmap cursors go on to the comparison with
    // the resource files, and that comparison needs the resources registered by initTestCase.
    if (cursor.shape() != Qt::BitmapCursor)
        return QStringLiteral("shape %1").arg(int(cursor.shape()));
    static const char* files[] = {"misura", "cursore_dis", "winlevel", "cursoreZoom", "ruotaCursore", "view"};
    for (const char* file : files) {
        const QImage picture(QStringLiteral(":/resources/%1.png").arg(QLatin1String(file)));
        // Both pictures are brought to the same format because QImage equality also depends on
        // format. After that, equal means equal pixels. The result joins file and hot spot, for
        // example "winlevel 5,0", so one string comparison covers both.
        if (cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32) ==
            picture.convertToFormat(QImage::Format_ARGB32))
            return QStringLiteral("%1 %2,%3").arg(QLatin1String(file)).arg(cursor.hotSpot().x()).arg(cursor.hotSpot().y());
    }
    // No expected value has this text, so an unrecognised picture makes the caller's comparison
    // fail with a readable message.
    return QStringLiteral("unknown pixmap");
}

// The window's entry with this text (the first one made).
QAction* entryOf(QWidget* window, const QString& text)
{
    // The search is recursive, so entries owned by menus and bars below the window are found too.
    // A text that does not occur gives null, which callers check before use.
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Builds the same text as cursorOf does for a standard shape, so data rows can state a shape and a
// pixmap cursor in one string column.
QString shape(Qt::CursorShape s)
{
    return QStringLiteral("shape %1").arg(int(s));
}

} // namespace

// Test object whose private slots Qt Test runs in turn. A slot ending in _data supplies the rows
// for the slot of the same name. The image files are made once and shared, while each test builds
// its own window and image objects, so no tool, level or calibration carries over from one row to
// the next.
class TestWindowCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString sc;  // no spacing at all
    QString ct;  // PixelSpacing
    // Serves rightClickMenuByImage, which needs an image that accepts a subtraction.
    QString xa;
    // Layout mode 0: the window starts with one box.
    QScopedPointer<TestSetup> setup;

private slots:
    void initTestCase()
    {
        // Must come before the first access to a ":/resources/" path. toolChoice_data already
        // measures a cursor picture while it builds its rows, and cursorOf compares against these
        // files.
        ZeResources::init();
        QVERIFY(work.isValid());
        // The setup lies inside the temporary directory, so that directory is checked first. It is
        // also in place before any test constructs a window, because the layout mode decides how
        // many boxes a window starts with.
        setup.reset(new TestSetup(work.path() + "/setup", "[LAYOUT]\nlayoutMode=0\n"));
        sc = work.path() + "/sc.dcm";
        ct = work.path() + "/ct.dcm";
        xa = work.path() + "/xa.dcm";
        for (const auto& made : {qMakePair(sc, QStringLiteral("SC")), qMakePair(ct, QStringLiteral("CT")),
                                 qMakePair(xa, QStringLiteral("XA"))}) {
            // Each file is 32 by 32 and differs from the others only in path and modality. The
            // tests depend on what the generator writes for each modality, above all whether a
            // pixel spacing is present.
            QVERIFY(runTool(QStringLiteral(ZE_ZEGEN), {"image", "--out", made.first, "--modality", made.second,
                                                       "--rows", "32", "--cols", "32"}));
        }
    }

    // Ends the setup while the temporary directory it uses still exists.
    void cleanupTestCase() { setup.reset(); }

    void toolChoice_data();
    void toolChoice();
    void nothingWithoutImage();
    void zoomCommandsByApplyTo_data();
    void zoomCommandsByApplyTo();
    void commandsReachCurrentBox();
    void sorting();
    void returnToLastAction_data();
    void returnToLastAction();
    void calibration_data();
    void calibration();
    void toolButtons();
    void windowLevelKey();
    void returnThroughEntries_data();
    void returnThroughEntries();
    void localizerControlsInStep();
    void rightClickMenuLifetime();
    void rightClickMenuByImage();
    void entriesByImage_data();
    void entriesByImage();
    void calibrateEntry();
};

// One row per measure entry and image state: whether the question comes,
// the tool, the cursor and the tool to go back to.
void TestWindowCommands::toolChoice_data()
{
    // The column names and types must match the QFETCH lines in toolChoice, and each row must give
    // its values in this order.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("data");
    QTest::addColumn<QString>("image"); // ct, sc, recorded, empty
    // The reply the window gives if it asks about calibration. In rows where no question is
    // expected it has no effect.
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("cursor");
    QTest::addColumn<QStringList>("armed"); // the box's tool calls after the reset

    // The expected hot spot is the middle of the picture, computed from the file with integer
    // division. A picture of another size needs no change here, whereas the distance cursor is
    // expected at 0,0.
    const QSize measureSize = QPixmap(QStringLiteral(":/resources/misura.png")).size();
    const QString misura =
        QStringLiteral("misura %1,%2").arg(measureSize.width() / 2).arg(measureSize.height() / 2);
    const QString distance = QStringLiteral("cursore_dis 0,0");
    QTest::newRow("Distance, calibrated") << "Distance" << 0 << "ct" << true << false << 0 << distance
                                          << QStringList{"initDistanceBool"};
    QTest::newRow("Distance, recorded calibration")
        << "Distance" << 0 << "recorded" << true << false << 0 << distance << QStringList{"initDistanceBool"};
    // Yes turns the request for a distance into a calibration: the tool becomes 22 instead of 0
    // and the cursor is the measure one. initCalibrationBool is expected twice on this path,
    // against once when "Calibrate" is chosen directly.
    QTest::newRow("Distance, no spacing, Yes") << "Distance" << 0 << "sc" << true << true << 22 << misura
                                               << QStringList{"initCalibrationBool", "initCalibrationBool"};
    // No does not cancel the entry. The distance tool is set just as for a calibrated image, so
    // only the answer separates this row from the one before.
    QTest::newRow("Distance, no spacing, No") << "Distance" << 0 << "sc" << false << true << 0 << distance
                                              << QStringList{"initDistanceBool"};
    QTest::newRow("Ellisse, no spacing, No") << "Ellisse" << 1 << "sc" << false << true << 1 << misura
                                             << QStringList{"initEllipseBool"};
    // The image is not loaded and has no regions at all. That differs from a region without
    // spacing: no question comes, and the tool is still set.
    QTest::newRow("Area, no regions") << "Area" << 2 << "empty" << true << false << 2 << misura << QStringList{};
    // Entry data and tool numbers are two separate numberings. Here data 3 gives tool 4, while
    // "Morphometry" with data 20 gives tool 3, so neither value can stand in for the other.
    QTest::newRow("Circle") << "Circle" << 3 << "ct" << true << false << 4 << misura
                            << QStringList{"initDistanceBool"};
    QTest::newRow("Angle") << "Angle" << 4 << "ct" << true << false << 5 << misura << QStringList{"initAngleBool"};
    QTest::newRow("Angle between line") << "Angle between line" << 19 << "ct" << true << false << 6 << misura
                                        << QStringList{"initAngleBool"};
    QTest::newRow("Morphometry") << "Morphometry" << 20 << "ct" << true << false << 3 << misura
                                 << QStringList{"showMorphometryHelp"};
    // This row and those after it use the image without spacing on purpose. The same image makes
    // "Distance" ask, so a missing question here is due to the entry and not to the image.
    QTest::newRow("Arrow never asks") << "Arrow" << 5 << "sc" << true << false << 7 << shape(Qt::CrossCursor)
                                      << QStringList{"initArrowBool"};
    QTest::newRow("Text never asks") << "Text" << 6 << "sc" << true << false << 9
                                     << shape(Qt::PointingHandCursor) << QStringList{};
    QTest::newRow("Value never asks") << "Value" << 9 << "sc" << true << false << 8 << misura << QStringList{};
    QTest::newRow("Calibrate never asks") << "Calibrate" << 7 << "sc" << true << false << 22 << misura
                                          << QStringList{"initCalibrationBool"};
    QTest::newRow("Remove all measures never asks")
        << "Remove all measures" << 8 << "sc" << true << false << 20 << shape(Qt::OpenHandCursor) << QStringList{};
}

// Sends one menu entry through changeMeasureType and checks what it leaves behind: question,
// current and last tool, cursor on both boxes, and the calls recorded by the current box. The box
// must be the recording one, since `calls` is the only view of what the window asked of it.
void TestWindowCommands::toolChoice()
{
    QFETCH(QString, text);
    QFETCH(int, data);
    QFETCH(QString, image);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(int, action);
    QFETCH(QString, cursor);
    QFETCH(QStringList, armed);

    RecordingWindow window;
    RecordingBox* box = window.useRecordingBox();
    QVERIFY(box);
    window.show();
    // The window has to be laid out on screen, because the morphometry row compares a global
    // position of the box area.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A second box that is not the current one. It shows that a change of tool sets the cursor on
    // the other boxes as well.
    ZeGridBoxItem* other = window.gridBoxes().value(0);
    QVERIFY(other && other != box);
    // Every image state other than "ct" uses the file without spacing. "recorded" adds its spacing
    // below, and "empty" leaves the file unloaded.
    ZeDicomImage* picture = imageOf(image == "ct" ? ct : sc, image != "empty");
    if (image == "empty")
        QVERIFY(picture->measurementRegions().isEmpty());
    box->setCurrentImage(picture);
    if (image == "recorded") {
        // Records a spacing of 0.7 and then sets the same image again, which is when the box can
        // apply it. The regions must read 0.7 in both directions afterwards, and "Distance" must
        // not ask although the file itself has no spacing.
        box->keepSpacing = true;
        box->addPixelSpacingToList(false, 0.7);
        box->setCurrentImage(picture);
    }
    // The recording starts afresh here, so that the first call in the list is the first one the
    // entry causes. The check on resetMeasureBool depends on that.
    box->calls.clear();
    window.changeCursor(QCursor(Qt::OpenHandCursor));
    window.yes = answer;

    const QByteArray utf8 = text.toUtf8();
    Entry entry(utf8.constData(), data);
    // Called by name, which also needs the method to be known to the meta-object with exactly this
    // argument type. Window and test share a thread, so the call is direct and its effects can be
    // checked on the next line.
    QMetaObject::invokeMethod(&window, "changeMeasureType", Q_ARG(QAction*, &entry.action));

    // The recorded list shows whether the window asked at all. Its text is compared only in rows
    // that expect a question, since first() needs a list that is not empty.
    QCOMPARE(!window.questions.isEmpty(), asked);
    if (asked)
        QCOMPARE(window.questions.first(),
                 QStringLiteral(": The image is not calibrated. To perform a measure you need to calibrate the "
                                "image. Continue?"));
    QCOMPARE(window.currentAction(), action);
    // Every change of tool keeps the old one to go back to.
    QCOMPARE(window.lastAction(), 20);
    QCOMPARE(cursorOf(box->view()->cursor()), cursor);
    QCOMPARE(cursorOf(other->view()->cursor()), cursor);
    QCOMPARE(box->calls.value(0), QStringLiteral("resetMeasureBool"));
    QStringList tools;
    // The first call is the reset already checked. Of the rest, only those that start a tool or
    // its help are kept, so other calls such as the highlighting do not disturb the comparison
    // with the row.
    for (const QString& call : box->calls.mid(1)) {
        if (call.startsWith("init") || call == "showMorphometryHelp")
            tools << call;
    }
    QCOMPARE(tools, armed);
    // "Remove all measures" is left out because it starts no measuring and leaves the hand tool
    // current.
    if (data != 8)
        QVERIFY(box->calls.contains("setMeasureRegionsHighlighted(1)"));
    if (image == "recorded") {
        QCOMPARE(picture->measurementRegions().first().physicalDeltaX, 0.7);
        QCOMPARE(picture->measurementRegions().first().physicalDeltaY, 0.7);
    }
    if (data == 20)
    {
        // The top left of the display area of boxes, on screen.
        QWidget* area = window.gridLayoutOfBoxes()->parentWidget();
        // An area at 0,0 of its parent could hide a mix-up between its own and its parent's
        // coordinates, so the test insists on an offset first.
        QVERIFY(area && area->pos() != QPoint(0, 0));
        QCOMPARE(box->morphometryHelpAt, QList<QPoint>{area->mapToGlobal(QPoint(0, 0))});
    }
    // Nothing has been drawn on the image, so removing all measures has to report that there are
    // none.
    if (data == 8)
        QCOMPARE(window.messages, QStringList{": No measures"});
    box->setCurrentImage(nullptr);
    drop(picture);
}

// Without a current image, or with a dead DICOM object, no entry changes anything.
void TestWindowCommands::nothingWithoutImage()
{
    RecordingWindow window;
    RecordingBox* box = window.useRecordingBox();
    QVERIFY(box);
    box->calls.clear();
    const Qt::CursorShape before = box->view()->cursor().shape();
    Entry distance("Distance", 0);
    window.changeMeasureType(&distance.action);
    ZeDicomImage* orphan = imageOf(sc);
    // The image lives on while its DICOM object is gone. Together with the call above, which had
    // no image at all, this covers two separate reasons for the entry to do nothing.
    delete orphan->dicom().data();
    box->setCurrentImage(orphan);
    window.changeMeasureType(&distance.action);
    QCOMPARE(window.currentAction(), 20);
    QVERIFY(window.questions.isEmpty());
    QVERIFY(box->calls.isEmpty());
    QCOMPARE(box->view()->cursor().shape(), before);

    // An entry with an unknown value changes nothing either.
    ZeDicomImage* picture = imageOf(ct);
    // With a usable image in the box, the missing image can no longer be what stops the commands.
    // Only the value 42, or the null action in the last call, is left as the reason.
    box->setCurrentImage(picture);
    Entry unknown("Unknown", 42);
    window.changeMeasureType(&unknown.action);
    window.changeSelectType(&unknown.action);
    window.changeZoomType(&unknown.action);
    window.rotateChoice(&unknown.action);
    window.changeApplyTo(&unknown.action);
    window.changeMeasureType(nullptr);
    // A new window starts with tool 20 and level 0, so these values mean that nothing was touched.
    QCOMPARE(window.currentAction(), 20);
    QCOMPARE(window.applyTo(), 0);
    QVERIFY(box->calls.isEmpty());
    box->setCurrentImage(nullptr);
    drop(orphan);
    drop(picture);
}

void TestWindowCommands::zoomCommandsByApplyTo_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("data");
    QTest::addColumn<QString>("call");
    const char* levels[] = {"Image", "Series", "View"};
    for (int level = 0; level < 3; ++level) {
        // The level name completes the expected call. Level 1 with data 1, for instance, gives
        // "zoomAdaptionToSeries", and with data 2 "zoomNormalToSeries".
        QTest::addRow("Fit, Apply to %s", levels[level]) << level << 1 << QStringLiteral("zoomAdaptionTo") + levels[level];
        QTest::addRow("Normal, Apply to %s", levels[level]) << level << 2 << QStringLiteral("zoomNormalTo") + levels[level];
    }
}

// "Fit" and "Normal" reach the current box by the apply-to level and change no tool.
void TestWindowCommands::zoomCommandsByApplyTo()
{
    QFETCH(int, level);
    QFETCH(int, data);
    QFETCH(QString, call);
    RecordingWindow window;
    RecordingBox* box = window.useRecordingBox();
    QVERIFY(box);
    ZeDicomImage* picture = imageOf(ct);
    box->setCurrentImage(picture);
    Entry apply("Apply", level);
    // The level is set through its own entry, as a user would do it, and not directly. The window
    // also has to check the entry it was given.
    window.changeApplyTo(&apply.action);
    QCOMPARE(window.applyTo(), level);
    QVERIFY(apply.action.isChecked());
    box->calls.clear();
    Entry entry("Zoom entry", data);
    window.changeZoomType(&entry.action);
    // The whole list is compared, so exactly one zoom call may follow the reset. A second call at
    // another level would fail the row.
    QCOMPARE(box->calls, (QStringList{"resetMeasureBool", call}));
    QCOMPARE(window.currentAction(), 20);

    // Without a current image the fit is not asked for.
    box->setCurrentImage(nullptr);
    box->calls.clear();
    window.changeZoomType(&entry.action);
    // The tools in use are still ended; only the zoom itself depends on a current image.
    QCOMPARE(box->calls, QStringList{"resetMeasureBool"});
    drop(picture);
}

// The image commands reach the current box only, with their values.
void TestWindowCommands::commandsReachCurrentBox()
{
    RecordingWindow window;
    RecordingBox* box = window.useRecordingBox();
    QVERIFY(box);
    box->calls.clear();
    Entry lut("Hot", 0);
    window.changeColorLut(&lut.action);
    window.GSPSImage(true);
    window.VOILutImage(false);
    window.addSubmaskImage(true);
    window.horizontalFlippedImage(true);
    window.verticalFlippedImage(false);
    window.enableLocalizer(true);
    window.localizerSlot();
    window.displayInfoDialog();
    // With a localizer given, the window first has the box remove invalid ones and then makes this
    // one active. The call without arguments does only the removal. The expected list below fixes
    // both the calls and their order.
    window.changeActiveLocalizer(QStringLiteral("1.2.3"), 2, QStringLiteral("IMAGE"));
    window.changeActiveLocalizer();
    // One list for all commands above, in the order they were given. The recorder writes booleans
    // as 1 and 0, so each text also proves that the value arrived unchanged.
    QCOMPARE(box->calls, (QStringList{"changeColorLut(0)", "applGSPS(1)", "applVOILut(0)", "addSubmaskImage(1)",
                                      "addHorizontalFlip(1)", "addVerticalFlip(0)", "enableLocalizer(1)",
                                      "chooseLocalizer", "showDump", "removeInvalidLocalizers(1.2.3,2,IMAGE)",
                                      "changeActiveLocalizer(1.2.3,2,IMAGE)", "removeInvalidLocalizers()"}));

    // Rotation: every box drops its tool steps first; "Rotate manually" arms
    // the rotate tool with its cursor.
    const QList<QPair<int, QString>> turns{{0, "rotatePlusNinety"}, {1, "rotateMinusNinety"}, {3, "rotateReset"}};
    for (const auto& turn : turns) {
        box->calls.clear();
        Entry entry("Rotate entry", turn.first);
        window.rotateChoice(&entry.action);
        QCOMPARE(box->calls, (QStringList{"resetMeasureBool", turn.second}));
    }
    Entry manually("Rotate manually", 2);
    window.rotateChoice(&manually.action);
    QCOMPARE(window.currentAction(), 14);
    QCOMPARE(cursorOf(box->view()->cursor()), QStringLiteral("ruotaCursore 12,12"));

    // "Reset" of the Cursor menu resets the positions and keeps the tool.
    box->calls.clear();
    Entry reset("Reset", 3);
    window.changeSelectType(&reset.action);
    // Tool 14 comes from the manual rotation above and must still be current. The list is searched
    // rather than compared in full, so further calls next to moveReset are allowed.
    QCOMPARE(window.currentAction(), 14);
    QVERIFY(box->calls.contains("moveReset"));
}

// Sorting waits for the medium's analysis, maps entry 5 to mode 6 and asks
// for the missing information first when the box needs it.
void TestWindowCommands::sorting()
{
    RecordingWindow window;
    RecordingBox* box = window.useRecordingBox();
    QVERIFY(box);
    Entry decreasing("Sort by Number - Decreasing", 5);
    window.sortChoice(&decreasing.action);
    // Nothing may be sorted yet, since enableFromEspansionDone has not been called. The same entry
    // is sent again afterwards, so only that call makes the difference.
    QVERIFY(box->calls.filter("sort").isEmpty());
    window.enableFromEspansionDone();
    box->calls.clear();
    window.sortChoice(&decreasing.action);
    QCOMPARE(box->calls, QStringList{"sortImages(6)"});
    QCOMPARE(window.progressText(), QStringLiteral("Loading sorted images..."));
    // From here on the box reports missing information, so the window must ask for it and pass on
    // the mode, 3 for this entry, instead of sorting. The flag stays set for the unknown entry,
    // which must neither sort nor ask.
    box->informationNeeded = true;
    box->calls.clear();
    Entry time("Sort by Acquisition Time", 3);
    window.sortChoice(&time.action);
    QCOMPARE(box->calls, QStringList{"askInformation(3)"});
    box->calls.clear();
    Entry unknown("Unknown", 9);
    window.sortChoice(&unknown.action);
    QVERIFY(box->calls.isEmpty());
}

void TestWindowCommands::returnToLastAction_data()
{
    // Both columns are needed because the last tool and the expected current one differ: in each
    // row the window stays on tool 10.
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("action");
    QTest::newRow("19: nothing to go back to") << 19 << 10;
    QTest::newRow("unused 16") << 16 << 10;
    QTest::newRow("a transient fit") << 12 << 10;
}

// Values that name no tool to go back to change nothing.
void TestWindowCommands::returnToLastAction()
{
    QFETCH(int, last);
    QFETCH(int, action);
    RecordingWindow window;
    RecordingBox* box = window.useRecordingBox();
    QVERIFY(box);
    window.setAction(10);
    // Set after the current tool, so the value under test stands whatever setAction does to the
    // last tool.
    window.setLastAction(last);
    box->calls.clear();
    window.returnToLastAction();
    QCOMPARE(window.currentAction(), action);
    QCOMPARE(window.lastAction(), last);
    QVERIFY(box->calls.isEmpty());
}

void TestWindowCommands::calibration_data()
{
    // Start and end of the drawn line are in image pixels, while the typed lengths are in
    // centimetres. The expected spacing is in millimetres per pixel.
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<QList<double>>("typed");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("mpeg");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("numberQuestions");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<double>("spacing"); // 0: nothing recorded
    // Whether the spacing goes to the whole series. For a video this is expected to be true
    // although no question about it is asked.
    QTest::addColumn<bool>("series");

    const QString confirm5 = QStringLiteral(": You selected a value equal to 5 cm. Continue?");
    const QString all = QStringLiteral(": Apply to all series?");
    const QPointF o(10, 20);
    const QPointF h(110, 20);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 5 cm are 50 mm, and the line from 10,20 to 110,20 is 100 pixels long, which gives 50 / 100 =
    // 0.5.
    QTest::newRow("5 cm over 100 px, all series") << o << h << QList<double>{5} << QList<bool>{true, true} << false
                                                  << true << 1 << QStringList{confirm5, all} << 0.5 << true;
    QTest::newRow("current image only") << o << h << QList<double>{5} << QList<bool>{true, false} << false << true
                                        << 1 << QStringList{confirm5, all} << 0.5 << false;
    // The first answer refuses 3 cm, so a number is asked for a second time. The next two confirm
    // 2 cm and the whole series. The line is vertical and 40 pixels long: 20 / 40 = 0.5.
    QTest::newRow("No asks again")
        << o << QPointF(10, 60) << QList<double>{3, 2} << QList<bool>{false, true, true} << false << true << 2
        << QStringList{": You selected a value equal to 3 cm. Continue?",
                       ": You selected a value equal to 2 cm. Continue?", all}
        << 0.5 << true;
    // The line is 30 across and 40 down, so its length is 50 pixels, and 100 mm / 50 = 2.0. Using
    // only one of the two directions would give another value.
    QTest::newRow("diagonal") << QPointF(0, 0) << QPointF(30, 40) << QList<double>{10} << QList<bool>{true, true}
                              << false << true << 1
                              << QStringList{": You selected a value equal to 10 cm. Continue?", all} << 2.0 << true;
    QTest::newRow("MPEG video: no series question")
        << o << h << QList<double>{5} << QList<bool>{true} << true << true << 1 << QStringList{confirm5} << 0.5
        << true;
    // An empty list of typed numbers stands for a dialog that was cancelled. The number question
    // is still counted once, but no confirmation may follow.
    QTest::newRow("cancelled") << o << h << QList<double>{} << QList<bool>{} << false << false << 1
                               << QStringList{} << 0.0 << false;
    QTest::newRow("0 cm") << o << h << QList<double>{0} << QList<bool>{} << false << false << 1 << QStringList{}
                          << 0.0 << false;
    // A line without a usable length is refused before any number is asked for, hence 0 number
    // questions here and in the NaN row, although a number is ready to be typed.
    QTest::newRow("zero-length line") << o << o << QList<double>{5} << QList<bool>{} << false << false << 0
                                      << QStringList{} << 0.0 << false;
    QTest::newRow("NaN coordinates") << QPointF(nan, 0) << h << QList<double>{5} << QList<bool>{} << false << false
                                     << 0 << QStringList{} << 0.0 << false;
}

// Calibrates the same image twice: first with a fixed line, then with the row's values. The first
// pass leaves a known spacing and the series flag set, so a refused second pass can be shown to
// keep the spacing and clear the flag.
void TestWindowCommands::calibration()
{
    QFETCH(QPointF, start);
    QFETCH(QPointF, end);
    QFETCH(QList<double>, typed);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, mpeg);
    QFETCH(bool, result);
    QFETCH(int, numberQuestions);
    QFETCH(QStringList, questions);
    QFETCH(double, spacing);
    QFETCH(bool, series);

    RecordingWindow window;
    RecordingBox* box = window.useRecordingBox();
    QVERIFY(box);
    ZeDicomImage* picture = imageOf(sc, true, mpeg);
    box->setCurrentImage(picture);
    // A calibration of an earlier line went to the whole series.
    window.typedNumbers = {1};
    window.yesAnswers = {true, true};
    // 1 cm over 10 pixels gives 10 / 10 = 1.0, the value that refused rows must still find on the
    // image at the end.
    QVERIFY(window.getCalibration(picture, QPointF(0, 0), QPointF(10, 0)));
    QVERIFY(window.calibrationAppliedToSeries());
    // Forgets what the first calibration recorded, so the counts below belong to the row alone.
    box->spacings.clear();
    window.questions.clear();
    window.numberQuestions.clear();

    window.typedNumbers = typed;
    window.yesAnswers = answers;
    QCOMPARE(window.getCalibration(picture, start, end), result);
    QCOMPARE(window.numberQuestions.size(), numberQuestions);
    for (const QString& question : window.numberQuestions)
        QCOMPARE(question, QStringLiteral("Image calibration: CM:"));
    QCOMPARE(window.questions, questions);
    // The flag was true after the first pass. A refused or image-only calibration must therefore
    // actively set it back to false.
    QCOMPARE(window.calibrationAppliedToSeries(), result && series);
    if (spacing > 0) {
        QCOMPARE(box->spacings.size(), 1);
        QCOMPARE(box->spacings.first().first, series);
        // The spacing comes out of a division, so it is compared with a small tolerance and not
        // for equality.
        QVERIFY(std::abs(box->spacings.first().second - spacing) < 1e-9);
        QVERIFY(std::abs(picture->measurementRegions().first().physicalDeltaX - spacing) < 1e-9);
        QVERIFY(std::abs(picture->measurementRegions().first().physicalDeltaY - spacing) < 1e-9);
        QVERIFY(window.messages.isEmpty());
    } else {
        QVERIFY(box->spacings.isEmpty());
        QCOMPARE(window.messages, QStringList{"WARNING: Pixel spacing values not valid"});
        // The earlier calibration stays on the image.
        QCOMPARE(picture->measurementRegions().first().physicalDeltaX, 1.0);
    }
    box->setCurrentImage(nullptr);
    drop(picture);
}

// The advanced bar's tool buttons: the clicked button becomes the checked
// one; WL/WW and rotate keep the tool to go back to; the apply button cycles.
void TestWindowCommands::toolButtons()
{
    RecordingWindow window;
    RecordingBox* box = window.useRecordingBox();
    QVERIFY(box);
    ZeDicomImage* picture = imageOf(ct);
    box->setCurrentImage(picture);
    window.addAdvancedMenu();
    QVERIFY(window.advancedToolbar());
    auto* group = window.advancedToolbar()->findChild<QButtonGroup*>();
    QVERIFY(group);
    // A value that none of the clicks would leave by itself. It shows that the first two buttons
    // do not overwrite the tool to go back to.
    window.setLastAction(21);

    // One click and the state expected after it: the button's id in the group, the current tool,
    // the tool to go back to and the cursor.
    struct Click
    {
        int id;
        int action;
        int last;
        QString cursor;
    };
    // The clicks build on each other, so their order matters. Buttons 3 and 5 leave 21 as the last
    // tool. Button 4 then stores the rotation, 14, button 2 stores the distance, 0, and button 1
    // stores the zoom, 11.
    const QList<Click> clicks{{3, 10, 21, "winlevel 5,0"},
                              {5, 14, 21, "ruotaCursore 12,12"},
                              {4, 0, 14, "cursore_dis 0,0"},
                              {2, 11, 0, "cursoreZoom 12,12"},
                              {1, 20, 11, shape(Qt::OpenHandCursor)}};
    for (const Click& click : clicks) {
        QAbstractButton* button = group->button(click.id);
        QVERIFY(button);
        box->calls.clear();
        // A real click goes through the button group and its connections, so the checked state and
        // the tool are tested together.
        button->click();
        QCOMPARE(box->calls.value(0), QStringLiteral("resetMeasureBool"));
        QCOMPARE(window.currentAction(), click.action);
        QCOMPARE(window.lastAction(), click.last);
        QCOMPARE(cursorOf(box->view()->cursor()), click.cursor);
        QCOMPARE(group->checkedButton(), button);
    }

    // Image, series, view and image again, whatever the entry's checked state was.
    QAbstractButton* apply = group->button(6);
    QVERIFY(apply);
    // A new window is at level 0, so the first click gives 1. The fourth click shows the step from
    // view back to image and on to series.
    for (int level : {1, 2, 0, 1}) {
        apply->click();
        QCOMPARE(window.applyTo(), level);
    }
    QCOMPARE(window.currentAction(), 20);

    // An unknown button only ends the tools in use.
    QToolButton stranger;
    stranger.setCheckable(true);
    window.toolbarButtonGroupClicked(&stranger);
    QCOMPARE(window.currentAction(), 20);
    box->setCurrentImage(nullptr);
    drop(picture);
}

// Ctrl+W before the advanced bar exists only unhighlights the measure
// regions; afterwards it arms WL/WW with its button checked, at both levels.
void TestWindowCommands::windowLevelKey()
{
    RecordingWindow window;
    RecordingBox* box = window.useRecordingBox();
    QVERIFY(box);
    box->calls.clear();
    window.activateWindowLevelAction();
    QCOMPARE(window.currentAction(), 20);
    QCOMPARE(box->calls, QStringList{"setMeasureRegionsHighlighted(0)"});

    // One call switches to the advanced level and the next one back, so the level is 0 again
    // afterwards. The bar may or may not remain after that, and the condition below adds it again
    // only if it is gone.
    window.addAdvancedMenu();
    window.addAdvancedMenu();
    QCOMPARE(window.currentUserLevel(), 0);
    if (!window.advancedToolbar())
        window.addAdvancedMenu();
    QVERIFY(window.advancedToolbar());
    auto* group = window.advancedToolbar()->findChild<QButtonGroup*>();
    QVERIFY(group);
    window.activateWindowLevelAction();
    QCOMPARE(window.currentAction(), 10);
    // Id 3 is the same WL/WW button that toolButtons clicks. The key has to check it without a
    // click.
    QCOMPARE(group->checkedId(), 3);
    QCOMPARE(cursorOf(box->view()->cursor()), QStringLiteral("winlevel 5,0"));
}

void TestWindowCommands::returnThroughEntries_data()
{
    // The two columns hold the same number in every row: going back has to end on exactly the tool
    // that was stored.
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("action");
    QTest::newRow("distance") << 0 << 0;
    QTest::newRow("morphometry") << 3 << 3;
    QTest::newRow("text") << 9 << 9;
    QTest::newRow("zoom") << 11 << 11;
    QTest::newRow("free rotation") << 14 << 14;
    QTest::newRow("select") << 18 << 18;
    QTest::newRow("hand") << 20 << 20;
    QTest::newRow("lens") << 21 << 21;
    QTest::newRow("calibration") << 22 << 22;
}

// A box going back to the last tool reaches it through the tool's own entry.
void TestWindowCommands::returnThroughEntries()
{
    QFETCH(int, last);
    QFETCH(int, action);
    RecordingWindow window;
    RecordingBox* box = window.useRecordingBox();
    QVERIFY(box);
    ZeDicomImage* picture = imageOf(ct);
    // The measure entries do nothing without an image. This one has a pixel spacing, so the
    // distance row cannot be diverted by the calibration question.
    box->setCurrentImage(picture);
    window.setAction(10);
    window.setLastAction(last);
    window.returnToLastAction();
    QCOMPARE(window.currentAction(), action);
    box->setCurrentImage(nullptr);
    drop(picture);
}

// The localizer controls follow the box and never toggle when already right.
void TestWindowCommands::localizerControlsInStep()
{
    RecordingWindow window;
    RecordingBox* box = window.useRecordingBox();
    QVERIFY(box);
    window.addAdvancedMenu();
    QAction* show = entryOf(&window, QStringLiteral("Show localizer"));
    QVERIFY(show);
    // The check box's QObject part is not its first base: found as a QCheckBox.
    QCheckBox* check = nullptr;
    for (QCheckBox* each : window.findChildren<QCheckBox*>()) {
        if (dynamic_cast<ZeLocalizerCheckBox*>(each))
            check = each;
    }
    QVERIFY(check);
    QSignalSpy checkToggles(check, &QCheckBox::toggled);
    QSignalSpy showToggles(show, &QAction::toggled);

    // The start state is read rather than assumed. Repeating that state must not send any toggled
    // signal, which both spies confirm.
    const bool was = check->isChecked();
    window.checkLocalizerCheckBox(was);
    window.checkLocalizerExtCheckBox(was);
    window.checkHideOrShowLocalizer(show->isChecked());
    QCOMPARE(checkToggles.count(), 0);
    QCOMPARE(showToggles.count(), 0);

    // Brings both controls to unchecked, so the next call has something to change. The second call
    // with the same localizer and the one without arguments must then leave the entry alone.
    window.updateLocalizerCheckBoxes(false);
    window.changeActiveLocalizer(QStringLiteral("1.2.9"), 0, QStringLiteral("IMAGE"));
    QVERIFY(check->isChecked());
    QVERIFY(show->isChecked());
    window.changeActiveLocalizer(QStringLiteral("1.2.9"), 0, QStringLiteral("IMAGE"));
    window.changeActiveLocalizer();
    // If the controls started checked, the entry toggles off and then on, which makes 2. If they
    // started unchecked, only the switch to on counts, which makes 1.
    QCOMPARE(showToggles.count(), was ? 2 : 1);
    window.updateLocalizerCheckBoxes(false);
    QVERIFY(!check->isChecked());
    QVERIFY(!show->isChecked());

    // The choice dialog releases the "Choose localizer" buttons.
    for (ZeLocalizerButton* button : window.findChildren<ZeLocalizerButton*>()) {
        button->setCheckable(true);
        button->setChecked(true);
    }
    window.showLocalizerDialog({}, tag_BUFFER_ELEMENT());
    for (ZeLocalizerButton* button : window.findChildren<ZeLocalizerButton*>())
        QVERIFY(!button->isChecked());
    // It opens the choice over the current box's study, which has none here.
    QPointer<ZeLocalizerDialog> dialog = window.currentLocalizerDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isModal());
    QVERIFY(dialog->rows().isEmpty());
    dialog->close();
    QTRY_VERIFY(!dialog);
}

// Every right click deletes the menu of the one before; the window's own
// entries and submenus outlive it.
void TestWindowCommands::rightClickMenuLifetime()
{
    ScriptedWindow window;
    // Guarded pointers turn null when a menu is deleted, so the menus still alive can be counted
    // without touching deleted ones.
    QList<QPointer<QMenu>> menus;
    for (int k = 0; k < 50; ++k)
        menus << window.createRightClickMenu();
    // Carries out pending deleteLater calls at once, as no event loop runs in this test. The count
    // below then holds whether the window deletes its old menu directly or defers it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int alive = 0;
    for (const QPointer<QMenu>& menu : menus)
        alive += menu ? 1 : 0;
    QCOMPARE(alive, 1);
    QVERIFY(menus.last());
    const QList<QAction*> entries = menus.last()->actions();
    QVERIFY(entries.size() > 10);
    // Separators are left out because one made by the menu itself dies with the menu. The other
    // entries must survive.
    QList<QPointer<QAction>> guarded;
    for (QAction* entry : entries) {
        if (!entry->isSeparator())
            guarded << entry;
    }
    // Deletes the menu behind the window's back. Its entries must still exist, and the window must
    // be able to build another menu without tripping over the deleted one.
    delete menus.last().data();
    for (const QPointer<QAction>& entry : guarded)
        QVERIFY(entry);
    QVERIFY(window.createRightClickMenu());
}

// The entries tied to the image follow the current image and keep their
// state without one.
void TestWindowCommands::rightClickMenuByImage()
{
    ScriptedWindow window;
    ZeGridBoxItem* box = window.getCurrentBox();
    QVERIFY(box);
    // Looks an entry up by its text in this window. The entries are fetched once and reused below,
    // because each new menu shows the same action objects in a new state.
    auto entry = [&window](const char* text) {
        QAction* action = entryOf(&window, QString::fromLatin1(text));
        return action;
    };
    QAction* subtraction = entry("Subtraction");
    QAction* voiLut = entry("Apply VOI LUT");
    QAction* flip = entry("Flip Image Horizontal");
    QVERIFY(subtraction && voiLut && flip);

    ZeDicomImage* plain = imageOf(ct);
    box->setCurrentImage(plain);
    QMenu* menu = window.createRightClickMenu();
    QVERIFY(menu && menu->actions().contains(subtraction));
    QVERIFY(!subtraction->isVisible());
    QVERIFY(!voiLut->isVisible());
    QVERIFY(!flip->isChecked());

    ZeDicomImage* angio = imageOf(xa);
    QVERIFY(angio->subtract(angio->displayImage()));
    // The flip is set on the image itself and not through the window, so a checked entry proves
    // that building the menu reads the state from the current image.
    angio->setHorizontalFlip(true);
    box->setCurrentImage(angio);
    window.createRightClickMenu();
    QVERIFY(subtraction->isVisible());
    QVERIFY(subtraction->isChecked());
    QVERIFY(flip->isChecked());

    const QString voiPath = work.path() + "/voi.dcm";
    QVERIFY(runTool(QStringLiteral(ZE_ZEGEN), {"image", "--out", voiPath, "--modality", "CT", "--rows", "32",
                                               "--cols", "32", "--voi-lut"}));
    ZeDicomImage* withVoi = imageOf(voiPath);
    box->setCurrentImage(withVoi);
    // The menu is built only for its effect on the shared entries. Setting the image alone is not
    // what these checks rely on.
    window.createRightClickMenu();
    QVERIFY(voiLut->isVisible());
    QVERIFY(!subtraction->isVisible());

    // Without a current image nothing moves.
    box->setCurrentImage(nullptr);
    window.createRightClickMenu();
    // The state left by the image with the VOI LUT stays: its entry is visible and the flip
    // unchecked.
    QVERIFY(voiLut->isVisible());
    QVERIFY(!flip->isChecked());
    for (ZeDicomImage* image : {plain, angio, withVoi})
        drop(image);
}

void TestWindowCommands::entriesByImage_data()
{
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<bool>("mpeg"); // else a file missing from the medium
    QTest::newRow("simple level, MPEG video") << false << true;
    QTest::newRow("simple level, missing file") << false << false;
    QTest::newRow("advanced level, MPEG video") << true << true;
    QTest::newRow("advanced level, missing file") << true << false;
}

// An image without pixels to measure in the current box hides the image
// tools and makes the select tool current at image level, also at the simple
// level where the select button does not exist; in another box it changes nothing.
void TestWindowCommands::entriesByImage()
{
    // Puts an unmeasurable image first into another box and then into the current one. Only the
    // second step may change the tool, the level and the buttons.
    QFETCH(bool, advanced);
    QFETCH(bool, mpeg);
    RecordingWindow window;
    RecordingBox* box = window.useRecordingBox();
    QVERIFY(box);
    if (advanced)
        window.addAdvancedMenu();
    QCOMPARE(window.currentUserLevel(), advanced ? 1 : 0);
    // The missing file is an image without any DICOM object, so imageOf cannot make it. It takes
    // its reference separately below, so that drop() can release both kinds alike.
    ZeDicomImage* image = mpeg ? imageOf(sc, true, true) : new ZeDicomImage(nullptr, true);
    if (!mpeg)
        image->addRef();
    // Level 1 and tool 10 differ from the values expected at the end, 0 and 20, so the switch is
    // visible. They also have to survive the step with the other box.
    Entry series("Apply to Series", 1);
    window.changeApplyTo(&series.action);
    window.setAction(10);

    // In a box that is not the current one nothing changes.
    ZeGridBoxItem* other = window.gridBoxes().value(0);
    other->setCurrentImage(image);
    QCOMPARE(window.currentAction(), 10);
    QCOMPARE(window.applyTo(), 1);

    box->setCurrentImage(image);
    QCOMPARE(window.currentAction(), 20);
    QCOMPARE(window.applyTo(), 0);
    QCOMPARE(cursorOf(box->view()->cursor()), shape(Qt::OpenHandCursor));
    if (advanced) {
        auto* group = window.advancedToolbar()->findChild<QButtonGroup*>();
        QVERIFY(group);
        QCOMPARE(group->checkedId(), 1);
        // The window is never shown here, so isVisible() would be false for every button.
        // isVisibleTo() tells whether the button would appear once its bar does.
        QVERIFY(!group->button(3)->isVisibleTo(window.advancedToolbar()));
        QVERIFY(!group->button(4)->isVisibleTo(window.advancedToolbar()));
    }
    other->setCurrentImage(nullptr);
    box->setCurrentImage(nullptr);
    drop(image);
}

// "Calibrate" is offered only for an image without a spacing of its own
// (or calibrated by hand); without calibration regions, never.
void TestWindowCommands::calibrateEntry()
{
    RecordingWindow window;
    RecordingBox* box = window.useRecordingBox();
    QVERIFY(box);
    window.addAdvancedMenu();
    QAction* calibrate = entryOf(&window, QStringLiteral("Calibrate"));
    QVERIFY(calibrate);

    // An ultrasound region with delta x -1 and delta y 0.3 (in cm: -0.1, 0.03).
    const QString us = work.path() + "/us.dcm";
    // The region is handed to the generator piece by piece. Each entry below becomes two
    // arguments, "--set" and a path such as "SequenceOfUltrasoundRegions[0].PhysicalDeltaY=0.03".
    QStringList args{"image", "--out", us, "--modality", "US", "--rows", "32", "--cols", "32"};
    const char* region[] = {"RegionLocationMinX0=0",  "RegionLocationMinY0=0",     "RegionLocationMaxX1=31",
                            "RegionLocationMaxY1=31", "PhysicalDeltaX=-0.1",       "PhysicalDeltaY=0.03",
                            "PhysicalUnitsXDirection=3", "PhysicalUnitsYDirection=3", "RegionFlags=1",
                            "RegionDataType=1",       "RegionSpatialFormat=1"};
    for (const char* value : region)
        args << "--set" << QStringLiteral("SequenceOfUltrasoundRegions[0].") + QLatin1String(value);
    QVERIFY(runTool(QStringLiteral(ZE_ZEGEN), args));

    // A file, whether it is loaded, and whether "Calibrate" should be enabled for it. The last
    // case repeats the first file unloaded, so the lack of regions alone turns the answer from yes
    // to no.
    struct Case
    {
        QString path;
        bool load;
        bool offered;
    };
    const QList<Case> cases{{sc, true, true}, {ct, true, false}, {us, true, false}, {sc, false, false}};
    for (const Case& c : cases) {
        ZeDicomImage* image = imageOf(c.path, c.load);
        if (c.path == us) {
            // The file gives centimetres and the image millimetres, so -0.1 becomes -1.0 with its
            // sign kept. value(0) yields a default region if the list is empty, so the comparison
            // fails instead of reading past the end.
            QCOMPARE(image->measurementRegions().value(0).physicalDeltaX, -1.0);
            QCOMPARE(image->measurementRegions().value(0).physicalDeltaY, 0.3);
        }
        box->setCurrentImage(image);
        QVERIFY2(calibrate->isEnabled() == c.offered, qPrintable(c.path));
        if (c.path == us) {
            // Calibrated by hand, the image may be calibrated again.
            box->setCurrentImage(nullptr);
            // The image is out of the box while its calibration changes. Setting it again makes
            // the window work out the entry's state from the new calibration.
            image->setManualCalibration(0.4, 0.4);
            box->setCurrentImage(image);
            QVERIFY(image->calibratedManually());
            QVERIFY(calibrate->isEnabled());
        }
        box->setCurrentImage(nullptr);
        drop(image);
    }
}

// Supplies main() with an application object, which the widgets need, and runs the slots. The moc
// file is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestWindowCommands)
#include "tst_window_commands.moc"
