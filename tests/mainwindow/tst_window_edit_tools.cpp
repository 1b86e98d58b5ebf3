// The calibration and text tools in the window as the program builds it,
// offscreen, at the advanced level, with mouse and keys on the box's view:
// "Calibrate" answered "Yes", "No" or cancelled, its refusal on an image of
// several calibrated areas, and a text typed with the letters of the
// window's shortcuts.
#include "ZeDicomDirNode.h"
#include "ZeDicom.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeMeasure.h"
#include "ZeMeasureRecord.h"
#include "ZeMeasureRegion.h"
#include "ZeResources.h"
#include "ZeScene.h"
#include "ZeSceneText.h"
#include "ZeTextItem.h"
#include "ZeView.h"
#include "ZeWindowTestKit.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// Reads the scene, not the box's records: what it returns is drawn on the view, while
// listOfMeasures() tells what is stored. The tests check both, since a record can go while its
// drawing stays.
QStringList measureIdsIn(ZeGridBoxItem* box)
{
    QStringList ids;
    for (QGraphicsItem* item : box->scene()->items())
        if (auto* group = dynamic_cast<ZeMeasure*>(item))
            ids << group->id;
    return ids;
}

// Gives null when the image has no region among its children, so a caller checks the result before
// using its id. On an image of several regions, measureRegionAt() picks one by position instead.
ZeMeasureRegion* firstRegion(ZeDicomImage* image)
{
    for (QGraphicsItem* child : image->childItems())
        if (auto* region = dynamic_cast<ZeMeasureRegion*>(child))
            return region;
    return nullptr;
}

// A distance record of the node's image with its label.
ZeMeasureRecord* distanceRecord(const QString& sop, int regionId, const QLineF& line)
{
    // The caller puts the record into the box's measureRecords; the helper keeps no pointer to it.
    auto* record = new ZeMeasureRecord;
    record->sopInstanceUid = sop;
    record->frameNumber = 0;
    record->directoryRecordType = QStringLiteral("IMAGE");
    record->measureType = ZeMeasure::Distance;
    // A temporary measure is made just to take its id. The tests tell records apart by this id, in
    // the scene as in the list.
    record->measureId = ZeMeasure().id;
    record->regionId = regionId;
    record->firstLineTemplate = ZeLineTemplate{line, Qt::green, Qt::red, false};
    ZeLabelTemplate label;
    // The text is fixed, not worked out from the line, and no test here reads it.
    label.text = QStringLiteral("10.00 mm");
    label.position = line.center();
    label.font = QFont(QStringLiteral("TimesNewRoman"), 12);
    label.color = label.textColor = Qt::green;
    label.selectedColor = Qt::red;
    record->labelTemplate = label;
    return record;
}

// Goes from the item's coordinates over the scene's to the viewport's. The result is in whole
// pixels, so a click can land slightly beside the point asked for; checks of a drawn length need a
// tolerance.
QPoint onViewport(ZeGridBoxItem* box, const QGraphicsItem* item, QPointF point)
{
    return box->view()->mapFromScene(item->mapToScene(point));
}

// The two clicks of a reference line from a to b (item coordinates).
void drawLine(ZeGridBoxItem* box, const QGraphicsItem* item, QPointF a, QPointF b)
{
    QWidget* viewport = box->view()->viewport();
    // Both ends are mapped before the first press, so they come from the same state of the view
    // even if the first click changes it.
    const QPoint p = onViewport(box, item, a);
    const QPoint q = onViewport(box, item, b);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, p);
    // The pointer moves with no button held: the line is made of two separate clicks, not of a
    // drag.
    QTest::mouseMove(viewport, q);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, q);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, q);
}

} // namespace

// The media are written once and shared; each test, and each row of a test, has its own window and
// its own setup folder, so no measure or tool chosen in one window carries over to the next.
class TstWindowEditTools : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    // Folder with a DICOMDIR and one CT series: two images of 128 x 128 pixels at 0.3 mm.
    QString ctMedium;
    QString usMedium;

    // The window over `medium` at the advanced level, its first image current.
    bool open(ScriptedWindow& window, const QString& medium)
    {
        QString error;
        // A failure is logged here and returned as false; the tests wrap the call in QVERIFY, so
        // they stop before touching a box that was never filled.
        if (!window.init(medium + "/DICOMDIR", error, ZeWindow::SourceCommandLine)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        window.show();
        QApplication::setActiveWindow(&window);
        window.openPatient();
        // The tools act on an image whose file is read, which on a busy
        // machine can come after the cell shows the image.
        if (!QTest::qWaitFor(
                [&] {
                    // The box and its image are asked for anew at each poll, as either can still
                    // be null while the patient opens.
                    ZeGridBoxItem* box = window.getCurrentBox();
                    return box && box->currentImage() && box->currentImage()->dicom();
                },
                30000))
            return false;
        // Ctrl+A switches between the levels. The setups here do not ask for the expert level;
        // with "expert=1" the same key would leave the advanced level and the wait below would
        // time out.
        QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
        return QTest::qWaitFor([&] { return window.currentUserLevel() == int(ZeWindow::Advanced); }, 5000);
    }

private slots:
    // A failed QVERIFY here keeps Qt Test from running the tests at all, so they can rely on both
    // media being complete.
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        ctMedium = work.path() + "/ct";
        // Two images, so that a calibration of one can be told from that of the series, and 128
        // columns, so that the reference line from x = 10 to x = 110 fits.
        QVERIFY(makeSeries(ctMedium, "SE1", 2,
                           {"--modality", "CT", "--series-number", "1", "--patient", "EDIT^TOOLS", "--patient-id", "ET1",
                            "--rows", "128", "--cols", "128", "--pixel-spacing", "0.3\\0.3"}));
        QVERIFY(makeDicomDir(ctMedium));
        // An ultrasound image of two calibrated areas side by side.
        usMedium = work.path() + "/us";
        QDir().mkpath(usMedium + "/US");
        QStringList us{"image", "--modality", "US", "--rows", "60", "--cols", "80", "--patient", "EDIT^US",
                       "--patient-id", "ET2", "--out", usMedium + "/US/IM0001"};
        // Appends to the argument list `us` by reference, so every call has to come before the
        // tool runs. The limits are inclusive: the last of 60 rows is 59.
        auto region = [&](int i, int minX, int maxX, const QString& delta) {
            const QString p = QStringLiteral("SequenceOfUltrasoundRegions[%1].").arg(i);
            for (const QString& value :
                 {QStringLiteral("RegionSpatialFormat=1"), QStringLiteral("RegionDataType=1"),
                  QStringLiteral("RegionFlags=0"), QStringLiteral("RegionLocationMinX0=%1").arg(minX),
                  QStringLiteral("RegionLocationMinY0=0"), QStringLiteral("RegionLocationMaxX1=%1").arg(maxX),
                  QStringLiteral("RegionLocationMaxY1=59"), QStringLiteral("PhysicalUnitsXDirection=3"),
                  QStringLiteral("PhysicalUnitsYDirection=3"), QStringLiteral("PhysicalDeltaX=") + delta,
                  QStringLiteral("PhysicalDeltaY=") + delta})
                us << "--set" << p + value;
        };
        // Columns 0 to 39 and 40 to 79 share out the 80 columns with no gap or overlap, each half
        // with its own pixel size.
        region(0, 0, 39, QStringLiteral("0.01"));
        region(1, 40, 79, QStringLiteral("0.03"));
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN), us));
        QVERIFY(makeDicomDir(usMedium));
    }

    // "Calibrate", 100 px answered 5 cm: "Yes" gives the series 0.5 mm/px and
    // drops its records, "No" only the image's; a cancel changes nothing. The
    // dropped measures leave the screen at once.
    void calibrate_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("toSeries");
        // The row names are the answers to "Apply to all series"; the value itself is confirmed in
        // both of the first two rows. In the third, toSeries is not used, as the test returns
        // before reading it.
        QTest::newRow("Yes") << true << true;
        QTest::newRow("No") << true << false;
        QTest::newRow("Cancel") << false << false;
    }
    // Plants one record for each of the two images, plays the tool's clicks and answers, then
    // compares the drawing, the records and the spacing with what the row expects.
    void calibrate()
    {
        QFETCH(bool, accept);
        QFETCH(bool, toSeries);
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        ScriptedWindow window(1600, 800);
        QVERIFY(open(window, ctMedium));
        ZeGridBoxItem* box = window.getCurrentBox();
        QVERIFY(waitForSettledPage(box));
        ZeDicomImage* image = box->currentImage();
        ZeMeasureRegion* region = firstRegion(image);
        QVERIFY(region);
        const QString sop = image->sopInstanceUid();
        const QList<QList<ZeDicomDirNode*>*> lists = box->seriesList();
        QVERIFY(!lists.isEmpty() && lists.first()->size() == 2);
        QString otherSop;
        // The image on screen is not assumed to be the first of the series: the other one is
        // whichever node has a different UID.
        for (const ZeDicomDirNode* node : *lists.first())
            if (node->referencedSopInstanceUid() != sop)
                otherSop = node->referencedSopInstanceUid();
        QVERIFY(!otherSop.isEmpty());
        // The second record borrows the region id of the shown image. It is followed only through
        // the list of records, as its image is not the one on screen.
        ZeMeasureRecord* own = distanceRecord(sop, region->id, QLineF(20, 60, 60, 60));
        ZeMeasureRecord* other = distanceRecord(otherSop, region->id, QLineF(20, 70, 60, 70));
        // The ids are copied because the calibration may remove the records; the two pointers are
        // not used once it has run.
        const QString ownId = own->measureId;
        const QString otherId = other->measureId;
        box->measureRecords << own << other;
        box->applyMeasures(image);
        // Without this check, the later one that the measure has left the screen would also pass
        // if it had never been drawn.
        QVERIFY(measureIdsIn(box).contains(ownId));

        QAction* calibrate = windowCommand(&window, QStringLiteral("Calibrate"));
        QVERIFY(calibrate);
        calibrate->trigger();
        QCOMPARE(window.currentAction(), int(ZeWindow::Calibration));
        if (accept) {
            // The answers must be queued before the line is drawn, since the questions come up
            // during its second click. For a cancel nothing is queued.
            window.typedNumbers = {5.0};
            window.yesAnswers = {true, toSeries}; // the value confirmed, then "Apply to all series"
        }
        // The line is 100 px long, so 5 cm make 50 mm / 100 px = 0.5 mm per pixel, clearly apart
        // from the 0.3 of the file.
        drawLine(box, region, QPointF(10, 10), QPointF(110, 10));
        // Holds for a cancel too: the length is asked for once, and the row differs only in the
        // answer.
        QCOMPARE(window.numberQuestions.size(), 1);

        auto recordIds = [&] {
            QStringList ids;
            for (const ZeMeasureRecord* record : box->listOfMeasures())
                ids << record->measureId;
            return ids;
        };
        if (!accept) {
            // The whole list is compared, so a second message would fail as well.
            QCOMPARE(window.messages, QStringList{"WARNING: " + QCoreApplication::translate("ZeWindow", "Pixel spacing values not valid")});
            QCOMPARE(recordIds(), (QStringList{ownId, otherId}));
            QVERIFY(measureIdsIn(box).contains(ownId));
            QVERIFY(!box->getChanges(image, tag_CHANGES::Calibration));
            double sx = 0, sy = 0;
            QVERIFY(box->measureSpacing(image, region, &sx, &sy));
            QVERIFY(std::fabs(sx - 0.3) < 1e-9);
            // Only the reference line went.
            int lines = 0;
            for (QGraphicsItem* item : box->scene()->items())
                lines += dynamic_cast<ZeMeasure*>(item) ? 1 : 0;
            // The one measure left is the one found by ownId above; a further ZeMeasure in the
            // scene would make the count 2.
            QCOMPARE(lines, 1);
            return;
        }
        // At once: the current image's measure is off the screen and its record gone.
        QVERIFY(!measureIdsIn(box).contains(ownId));
        // Checked without waiting, before the image is asked for again: "Yes" leaves no record,
        // "No" leaves that of the other image.
        QCOMPARE(recordIds(), toSeries ? QStringList() : QStringList{otherId});

        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage(), 30000);
        // Image and region are fetched again instead of using the pointers from before the
        // calibration, as the box may have replaced the image since.
        ZeDicomImage* shown = box->currentImage();
        QCOMPARE(shown->sopInstanceUid(), sop);
        double sx = 0, sy = 0;
        QVERIFY(box->measureSpacing(shown, firstRegion(shown), &sx, &sy));
        // The tolerance takes up the rounding of the clicks to whole viewport pixels: 50 mm over
        // 99 px give 0.505 and pass, over 97 px they give 0.515 and fail.
        QVERIFY2(std::fabs(sx - 0.5) < 0.01 && std::fabs(sy - 0.5) < 0.01, qPrintable(QString::number(sx)));
        // Asked a second time because an image shown anew could bring a dropped measure back.
        QVERIFY(!measureIdsIn(box).contains(ownId));
        // With "No" the other image keeps its own spacing and its measure.
        ZeDicomDirNode* otherNode = nullptr;
        for (ZeDicomDirNode* node : *box->seriesList().first())
            if (node->referencedSopInstanceUid() == otherSop)
                otherNode = node;
        QVERIFY(otherNode);
        // The other image is not shown, so its node is asked: it holds a calibration after "Yes"
        // and none after "No".
        QCOMPARE(box->hasChanges(otherNode, tag_CHANGES::Calibration), toSeries);
    }

    // On an image of two calibrated areas "Calibrate" refuses at the release,
    // asks nothing and deletes nothing.
    void calibrateRefusedOnTwoAreas()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        ScriptedWindow window(1600, 800);
        QVERIFY(open(window, usMedium));
        ZeGridBoxItem* box = window.getCurrentBox();
        QVERIFY(waitForSettledPage(box));
        ZeDicomImage* image = box->currentImage();
        QCOMPARE(image->measurementRegions().size(), 2);
        // The point (10, 30) lies in the left area, columns 0 to 39, as does the record's line
        // from x = 5 to x = 25.
        ZeMeasureRegion* region = box->measureRegionAt(image->mapToScene(QPointF(10, 30)));
        QVERIFY(region);
        ZeMeasureRecord* record = distanceRecord(image->sopInstanceUid(), region->id, QLineF(5, 20, 25, 20));
        box->measureRecords << record;
        box->applyMeasures(image);
        const QStringList before = measureIdsIn(box);
        // One drawn measure to start with, so that comparing the ids afterwards can show a loss.
        QCOMPARE(before.size(), 1);

        QAction* calibrate = windowCommand(&window, QStringLiteral("Calibrate"));
        QVERIFY(calibrate);
        calibrate->trigger();
        QCOMPARE(window.currentAction(), int(ZeWindow::Calibration));
        // The line runs from x = 5 to x = 30 and stays inside the left area. The refusal therefore
        // depends on the image having two areas, not on a line that crosses their border.
        drawLine(box, image, QPointF(5, 30), QPointF(30, 30));
        QCOMPARE(window.messages,
                 QStringList{"WARNING: " + QCoreApplication::translate("ZeCalibrationTool",
                                                                       "This image has several calibrated areas and "
                                                                       "cannot be calibrated by hand.")});
        QVERIFY(window.numberQuestions.isEmpty());
        QVERIFY(window.questions.isEmpty());
        // Compares pointers: the very same record must still be in the list, not an equal copy.
        QCOMPARE(box->listOfMeasures(), QList<ZeMeasureRecord*>{record});
        QCOMPARE(measureIdsIn(box), before);
    }

    // While a text is edited, Shift+T and Shift+A type capitals into it; the
    // tool bar and the annotations stay shown.
    void textTakesShortcutLetters()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        ScriptedWindow window(1600, 800);
        QVERIFY(open(window, ctMedium));
        ZeGridBoxItem* box = window.getCurrentBox();
        QVERIFY(waitForSettledPage(box));
        ZeDicomImage* image = box->currentImage();
        ZeBoxHost& host = window;
        QAction* toolbar = host.windowEntry(ZeBoxHost::WindowEntry::Toolbar);
        QAction* annotations = host.windowEntry(ZeBoxHost::WindowEntry::ShowAnnotations);
        QVERIFY(toolbar && annotations);
        // Both entries must be on at the start, or finding them on after the typing would prove
        // nothing.
        QVERIFY(toolbar->isChecked() && annotations->isChecked());

        QAction* text = windowCommand(&window, QStringLiteral("Text"));
        QVERIFY(text);
        text->trigger();
        QCOMPARE(window.currentAction(), int(ZeWindow::TextLabel));
        ZeView* view = box->view();
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        const QPoint at = onViewport(box, image, QPointF(30, 30));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        ZeTextItem* edited = box->editedTextItem();
        QVERIFY(edited);
        // The scene hands key events to its focus item, so typing waits until the new text has the
        // focus; the cast gives both sides of the comparison one type.
        QTRY_COMPARE(box->scene()->focusItem(), static_cast<QGraphicsItem*>(edited));
        QTest::keyClick(view, 'T', Qt::ShiftModifier);
        QTest::keyClick(view, 'A', Qt::ShiftModifier);
        QTest::keyClick(view, 'x');
        // A letter taken by a shortcut would be missing here: without the T the text would read
        // "Ax". The small x shows that the editor still takes keys after the two capitals.
        QCOMPARE(edited->toPlainText(), QStringLiteral("TAx"));
        QVERIFY(toolbar->isChecked());
        QVERIFY(annotations->isChecked());
        // Asks the box itself, besides the state of the menu entry.
        QVERIFY(box->annotationsShown());

        // A click elsewhere ends the text; it is stored.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onViewport(box, image, QPointF(90, 100)));
        // No record was planted in this test, so the one that appears is the typed text. The count
        // is waited for before first() is called, which needs a list that is not empty.
        QTRY_COMPARE(box->listOfMeasures().size(), 1);
        QCOMPARE(box->listOfMeasures().first()->textTemplate->text, QStringLiteral("TAx"));
    }
};

// The test class is declared in this source file, so its moc output is included below; without it
// the class would lack its meta-object and the program would not link.
QTEST_MAIN(TstWindowEditTools)
#include "tst_window_edit_tools.moc"
