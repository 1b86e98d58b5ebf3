// Mouse dispatch of a box, driven by scene mouse events sent to the box's
// scene: the gates, the tool table, the user levels, the right button, the
// window/level and zoom drags with and without a drag threshold, the double
// click that shows one cell alone, and the calibration check of a measure.
#include "ZeFakeHost.h"
#include "ZeGridItem.h"
#include "ZeMeasureRegion.h"
#include "ZeMouseTool.h"
#include "ZeScene.h"
#include "ZeSelectionCell.h"
#include "ZeToolContext.h"
#include "ZeView.h"
#include "ZeViewerTestNodes.h"

#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// Records every call it receives, in order.
class RecordingTool : public ZeMouseTool
{
public:
    RecordingTool(ZeToolContext* context, int action, QStringList* log) : ZeMouseTool(context), m_action(action), m_log(log) {}
    void press(QGraphicsSceneMouseEvent*) override { note("press"); }
    void move(QGraphicsSceneMouseEvent*) override { note("move"); }
    void release(QGraphicsSceneMouseEvent*) override { note("release"); }
    void doubleClick(QPointF) override { note("doubleClick"); }
    void arm() override { note("arm"); }
    void reset() override { note("reset"); }

private:
    void note(const char* what) { m_log->append(QStringLiteral("%1 %2").arg(m_action).arg(QLatin1String(what))); }
    int m_action;
    QStringList* m_log;
};

// One scene mouse event sent to the box's scene.
void send(ZeGridBoxItem* box, QEvent::Type type, QPointF scenePos, Qt::MouseButton button, QPointF lastScenePos = QPointF(),
          QPoint screenPos = QPoint(300, 200))
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(scenePos);
    event.setLastScenePos(lastScenePos.isNull() ? scenePos : lastScenePos);
    event.setScreenPos(screenPos);
    event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : button);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
    if (type == QEvent::GraphicsSceneMouseMove)
        event.setButtons(button);
    QApplication::sendEvent(box->scene().data(), &event);
}

void press(ZeGridBoxItem* box, QPointF p, Qt::MouseButton b = Qt::LeftButton)
{
    send(box, QEvent::GraphicsSceneMousePress, p, b);
}
void moveTo(ZeGridBoxItem* box, QPointF from, QPointF to, Qt::MouseButton b = Qt::LeftButton)
{
    send(box, QEvent::GraphicsSceneMouseMove, to, b, from);
}
void release(ZeGridBoxItem* box, QPointF p, Qt::MouseButton b = Qt::LeftButton)
{
    send(box, QEvent::GraphicsSceneMouseRelease, p, b);
}

// The scene centre of the box's cell `index` on the page.
QPointF cellCentre(ZeGridBoxItem* box, int index)
{
    return box->allGridItems().at(index)->sceneBoundingRect().center();
}

// The images the box asks for, delivered.
void deliver(ZeGridBoxItem* box, const QList<ZeDicomImage*>& images)
{
    box->manageImages(images);
}

QString displayFixture(const QString& name)
{
    return QStringLiteral(ZE_FIXTURES_DIR "/display/") + name;
}

ZeDicomImage* fileImage(const QString& path, bool notOnMedium = false)
{
    ZeDicom* dicom = nullptr;
    if (!notOnMedium) {
        dicom = new ZeDicom(path);
        dicom->load();
    }
    auto* image = new ZeDicomImage(dicom, notOnMedium);
    image->addRef();
    image->setDirectoryRecordType(QStringLiteral("IMAGE"));
    image->setFrame(0);
    if (!notOnMedium)
        image->setDisplayImage(image->renderImage(true, false));
    return image;
}

double windowCentre(ZeDicomImage* image)
{
    double c = 0.0, w = 0.0;
    image->window(&c, &w);
    return c;
}

int countChanges(ZeGridBoxItem* box, tag_CHANGES::Mode mode)
{
    int n = 0;
    for (const tag_CHANGES* change : box->listOfChanges())
        n += change->mode == mode ? 1 : 0;
    return n;
}

} // namespace

class TestBoxMouse : public QObject
{
    Q_OBJECT

private:
    // A shown box of 2x2 cells over the 8 CT images, the first page delivered.
    struct Shown
    {
        FakeHost host;
        ZeGridBoxItem* box = nullptr;
        QList<ZeDicomImage*> images;
        Shown(int user = 1, int action = 20)
        {
            host.user = user;
            host.action = action;
            box = shownBox(&host, 0, viewerSeries(QStringLiteral("ct"), 8), 2, 2, QSizeF(), false);
            for (int k = 1; k <= 4; ++k)
                images << deliveredImage(QStringLiteral("ct/IM%1").arg(k, 4, 10, QLatin1Char('0')));
            deliver(box, images);
        }
        ~Shown()
        {
            delete box;
            dropDelivered(images);
        }
        ZeDicomImage* imageOfCell(int index) const { return box->allGridItems().at(index)->dicomImage(); }
    };

private slots:
    // Every action with a tool reaches its own tool; 12, 13, 16 and 23 have none.
    void dispatchTable()
    {
        Shown s;
        QStringList log;
        for (int action = 0; action <= 23; ++action) {
            const bool placed = s.box->setMouseTool(
                action, std::make_unique<RecordingTool>(s.box->toolContext(), action, &log));
            QCOMPARE(placed, ZeGridBoxItem::actionHasTool(action));
        }
        const QPointF p = cellCentre(s.box, 1);
        for (int action = 0; action <= 23; ++action) {
            log.clear();
            s.host.action = action;
            press(s.box, p);
            moveTo(s.box, p, p + QPointF(3, 3));
            release(s.box, p + QPointF(3, 3));
            s.box->resetMeasureBool();
            if (ZeGridBoxItem::actionHasTool(action)) {
                const QString a = QString::number(action);
                QCOMPARE(log, QStringList({a + " press", a + " move", a + " release", a + " reset"}));
            } else {
                QVERIFY2(log.isEmpty(), qPrintable(log.join(',')));
            }
        }
        for (int action : {12, 13, 16, 23})
            QVERIFY(!s.box->mouseTool(action));
        // The initialisers arm their families.
        log.clear();
        s.box->initDistanceBool();
        s.box->initAngleBool();
        s.box->initEllipseBool();
        s.box->initArrowBool();
        s.box->initCalibrationBool();
        QCOMPARE(log, QStringList({"0 arm", "4 arm", "5 arm", "6 arm", "1 arm", "7 arm", "22 arm"}));
        // The handlers by name reach the tool of their action.
        log.clear();
        s.box->arrowRelease();
        s.box->lineAnglePress(nullptr);
        s.box->moveImagePress();
        QCOMPARE(log, QStringList({"7 release", "6 press", "20 press"}));
    }

    // The loading flags block press, move and release; a press outside the
    // scene's positive quadrant clears the current image; a press selects
    // the cell under the point.
    void gates()
    {
        Shown s;
        QStringList log;
        s.box->setMouseTool(20, std::make_unique<RecordingTool>(s.box->toolContext(), 20, &log));
        const QPointF p = cellCentre(s.box, 1);
        for (int flag = 0; flag < 2; ++flag) {
            flag == 0 ? s.box->setLoading(true) : s.box->setLoadingNewPatient(true);
            press(s.box, p);
            moveTo(s.box, p, p + QPointF(5, 0));
            release(s.box, p);
            QVERIFY(log.isEmpty());
            flag == 0 ? s.box->setLoading(false) : s.box->setLoadingNewPatient(false);
        }
        press(s.box, p);
        QCOMPARE(s.box->currentImage(), s.imageOfCell(1));
        QVERIFY(s.box->selectionCell());
        QVERIFY(s.box->selectionCell()->sceneBoundingRect().contains(p));
        QCOMPARE(log, QStringList({"20 press"}));

        QSignalSpy selected(s.box, &ZeGridBoxItem::imageSelectedChanged);
        press(s.box, QPointF(-4, 10));
        QVERIFY(!s.box->currentImage());
        QCOMPARE(selected.count(), 1);
        QVERIFY(!selected.at(0).at(0).value<ZeDicomImage*>());
        QCOMPARE(log.size(), 1);
        // Without a cell under the point nothing runs.
        press(s.box, QPointF(s.box->scene()->sceneRect().width() + 50, 5));
        QCOMPARE(log.size(), 1);
    }

    // At the simple level a press shows the closed hand, a release the open
    // hand, and no tool runs.
    void simpleLevel()
    {
        Shown s(0, 0);
        QStringList log;
        s.box->setMouseTool(0, std::make_unique<RecordingTool>(s.box->toolContext(), 0, &log));
        const QPointF p = cellCentre(s.box, 0);
        press(s.box, p);
        QCOMPARE(s.box->view()->cursor().shape(), Qt::ClosedHandCursor);
        QCOMPARE(s.box->currentImage(), s.imageOfCell(0));
        release(s.box, p);
        QCOMPARE(s.box->view()->cursor().shape(), Qt::OpenHandCursor);
        QVERIFY(log.isEmpty());
        // A move reaches the tool whatever the level (it draws only after its press).
        moveTo(s.box, p, p + QPointF(2, 2));
        QCOMPARE(log, QStringList({"0 move"}));
    }

    // A right click without a move runs the window's menu at the screen
    // position and changes nothing; a right drag is a window/level drag that
    // records one change and gives the tool back.
    void rightButton()
    {
        Shown s(1, 20);
        QMenu menu;
        s.host.rightClickMenuToShow = &menu;
        const QPointF p = cellCentre(s.box, 2);
        ZeDicomImage* image = s.imageOfCell(2);
        const double before = windowCentre(image);
        press(s.box, p, Qt::RightButton);
        QVERIFY(s.box->rightPressPending());
        send(s.box, QEvent::GraphicsSceneMouseRelease, p, Qt::RightButton, QPointF(), QPoint(321, 123));
        QCOMPARE(s.host.menusRun.size(), 1);
        QCOMPARE(s.host.menusRun.first().first.data(), &menu);
        QCOMPARE(s.host.menusRun.first().second, QPoint(321, 123));
        QVERIFY(s.host.calls.contains("createRightClickMenu"));
        QCOMPARE(s.host.action, 20);
        QVERIFY(s.host.actionsSet.isEmpty());
        QCOMPARE(windowCentre(image), before);
        QCOMPARE(s.box->listOfChanges().size(), 0);
        // The box keeps the menu: a second click shows it again without a new one.
        press(s.box, p, Qt::RightButton);
        release(s.box, p, Qt::RightButton);
        QCOMPARE(s.host.calls.count("createRightClickMenu"), 1);
        QCOMPARE(s.host.menusRun.size(), 2);

        press(s.box, p, Qt::RightButton);
        // Leftwards widens the window, downwards lowers its centre.
        moveTo(s.box, p, p + QPointF(-20, 10), Qt::RightButton);
        QCOMPARE(s.host.actionsSet, QList<int>({10}));
        QCOMPARE(s.host.lastActionValue, 20);
        moveTo(s.box, p + QPointF(-20, 10), p + QPointF(-40, 30), Qt::RightButton);
        QVERIFY(windowCentre(image) != before);
        release(s.box, p + QPointF(-40, 30), Qt::RightButton);
        QCOMPARE(countChanges(s.box, tag_CHANGES::WindowLevel), 1);
        QVERIFY(s.host.calls.contains("returnToLastAction"));
        QCOMPARE(s.host.menusRun.size(), 2);
    }

    // With a drag threshold of 50 a window/level or zoom drag waits until the
    // pointer is 50 units from its start; without one it acts at once.
    void dragThreshold_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("threshold");
        QTest::newRow("window/level, 50") << 10 << 50;
        QTest::newRow("window/level, none") << 10 << -1;
        QTest::newRow("zoom, 50") << 11 << 50;
        QTest::newRow("zoom, none") << 11 << -1;
    }
    void dragThreshold()
    {
        QFETCH(int, action);
        QFETCH(int, threshold);
        Shown s(1, action);
        s.host.threshold = threshold;
        const QPointF p = cellCentre(s.box, 0);
        ZeDicomImage* image = s.imageOfCell(0);
        auto shown = [&] { return qMakePair(windowCentre(image), image->displaySize().width()); };
        const auto start = shown();
        press(s.box, p);
        QCOMPARE(s.box->currentImage(), image);
        moveTo(s.box, p, p + QPointF(-20, 20));
        moveTo(s.box, p + QPointF(-20, 20), p + QPointF(-49, 49.9));
        const auto within = shown();
        QCOMPARE(within == start, threshold == 50);
        moveTo(s.box, p + QPointF(-49, 49.9), p + QPointF(-49, 60));
        QVERIFY(shown() != within);
        release(s.box, p + QPointF(-49, 60));
        QCOMPARE(countChanges(s.box, action == 10 ? tag_CHANGES::WindowLevel : tag_CHANGES::Zoom), 1);
    }

    // Down zooms in, sideways out by 0.9; a placeholder has no window by mouse.
    void zoomAndPlaceholder()
    {
        {
            Shown s(1, 11);
            const QPointF p = cellCentre(s.box, 0);
            ZeDicomImage* image = s.imageOfCell(0);
            const double w0 = image->displaySize().width();
            press(s.box, p);
            moveTo(s.box, p, p + QPointF(0, 10));
            const double w1 = image->displaySize().width();
            QVERIFY(w1 > w0);
            moveTo(s.box, p + QPointF(0, 10), p + QPointF(30, 10));
            QVERIFY(std::fabs(image->displaySize().width() / w1 - 0.9) < 0.02);
            release(s.box, p);
            QVERIFY(!s.box->zoomPending());
        }
        FakeHost host;
        host.user = 1;
        host.action = 10;
        ZeGridBoxItem* box = shownBox(&host, 0, viewerSeries(QStringLiteral("ct"), 1), 1, 1, QSizeF(), false);
        ZeDicomImage* missing = fileImage(viewerFixture("ct/IM0001"), true);
        missing->setSopInstanceUid(box->allGridItems().first()->sopInstanceUid());
        box->manageImages({missing});
        const QPointF p = cellCentre(box, 0);
        press(box, p);
        QCOMPARE(box->currentImage(), box->allGridItems().first()->dicomImage());
        QVERIFY(!box->windowLevelPending());
        press(box, p, Qt::RightButton);
        moveTo(box, p, p + QPointF(30, 30), Qt::RightButton);
        QVERIFY(!box->windowLevelPending());
        release(box, p, Qt::RightButton);
        QCOMPARE(countChanges(box, tag_CHANGES::WindowLevel), 0);
        delete box;
        dropDelivered({missing});
    }

    // A double click with "Select" or "Cursor" shows the framed cell alone
    // and the next one the grid; refused during a print load, for a new
    // patient, in cine (except area and morphometry) and in the OpenGL layout.
    void doubleClick()
    {
        Shown s(1, 18);
        QStringList log;
        s.box->setMouseTool(2, std::make_unique<RecordingTool>(s.box->toolContext(), 2, &log));
        // The page delivered again (the fake window has no controller) and a cell framed.
        auto frame = [&s](int index) {
            deliver(s.box, s.images);
            const QPointF p = cellCentre(s.box, index);
            press(s.box, p);
            return p;
        };
        QPointF p = frame(1);
        QVERIFY(s.box->selectionCell());
        const tag_BUFFER_ELEMENT framed = s.box->allGridItems().at(1)->element();
        s.box->mouseDoubleClickEventHandler(p);
        QVERIFY(s.box->singleCellView());
        QCOMPARE(s.box->currentLayouts().first().rows, 1);
        QCOMPARE(s.box->currentLayouts().first().cols, 1);
        QCOMPARE(s.box->currentElement().sSOP, framed.sSOP);

        p = frame(0);
        QVERIFY(s.box->selectionCell());
        s.box->setLoadingSeriesForPrint(true);
        s.box->mouseDoubleClickEventHandler(p);
        QVERIFY(s.box->singleCellView());
        s.box->setLoadingSeriesForPrint(false);

        s.host.action = 20;
        s.box->mouseDoubleClickEventHandler(p);
        QVERIFY(!s.box->singleCellView());
        QCOMPARE(s.box->currentLayouts().first().rows, 2);
        QCOMPARE(s.box->currentLayouts().first().cols, 2);

        p = frame(1);
        QVERIFY(s.box->selectionCell());
        s.box->setLoadingNewPatient(true);
        s.box->mouseDoubleClickEventHandler(p);
        QVERIFY(!s.box->singleCellView());
        s.box->setLoadingNewPatient(false);

        s.box->setCurrentMode(ZeGridBoxItem::Cine);
        s.box->mouseDoubleClickEventHandler(p);
        QVERIFY(!s.box->singleCellView());
        s.host.action = 2;
        s.box->mouseDoubleClickEventHandler(p);
        QCOMPARE(log, QStringList({"2 doubleClick"}));
        s.box->setCurrentMode(ZeGridBoxItem::Still);

        s.host.mode = 3;
        s.host.openGL = true;
        for (int action : {18, 20}) {
            s.host.action = action;
            s.box->mouseDoubleClickEventHandler(p);
            QVERIFY(!s.box->singleCellView());
        }
        // The same click outside the OpenGL layout does show the cell alone.
        s.host.openGL = false;
        s.box->mouseDoubleClickEventHandler(p);
        QVERIFY(s.box->singleCellView());
    }

    // The calibration check, region by region.
    void calibration_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<double>("recorded"); // 0: no recorded calibration
        QTest::addColumn<int>("regionId");    // 0: no region given
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<double>("spacing"); // in force after a true answer

        QTest::newRow("-1/-1 without record asks") << "gray8.dcm" << 0.0 << 0 << false << true << false << 0.0;
        QTest::newRow("-1/-1 with a recorded 0.5") << "gray8.dcm" << 0.5 << 0 << true << false << false << 0.5;
        QTest::newRow("calibrated, a recorded 0.4 wins") << "ct-spacing.dcm" << 0.4 << 0 << true << false << false << 0.4;
        QTest::newRow("0.3/-1 asks") << "ct-negative.dcm" << 0.0 << 0 << false << true << false << 0.0;
        QTest::newRow("0\\0 asks") << "ct-zero.dcm" << 0.0 << 0 << false << true << false << 0.0;
        QTest::newRow("ultrasound, region without spacing") << "us-two.dcm" << 0.0 << 2 << false << false << true << 0.0;
        QTest::newRow("ultrasound, calibrated region") << "us-two.dcm" << 0.0 << 1 << true << false << false << 0.1;
        QTest::newRow("ultrasound, no region: the first") << "us-two.dcm" << 0.0 << 0 << true << false << false << 0.1;
        QTest::newRow("lone region id 2, manual 0.5") << "us-seconds-first.dcm" << 0.5 << 2 << true << false << false << 0.5;
        QTest::newRow("lone region id 2, its own") << "us-seconds-first.dcm" << 0.0 << 2 << true << false << false << 0.1;
    }
    void calibration()
    {
        QFETCH(QString, file);
        QFETCH(double, recorded);
        QFETCH(int, regionId);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, warned);
        QFETCH(double, spacing);
        for (bool yes : {true, false}) {
            FakeHost host;
            host.user = 1;
            host.yes = yes;
            ZeGridBoxItem* box = makeBox(&host, 0, false, false);
            ZeDicomImage* image = fileImage(displayFixture(file));
            QVERIFY(image->dicom());
            box->setCurrentImage(image);
            if (recorded > 0.0) {
                // The command records the spacing and rebuilds the page.
                box->addPixelSpacingToList(false, recorded);
                box->setCurrentImage(image);
            }
            ZeMeasureRegion region(QRectF(0, 0, 10, 10), Qt::green);
            region.id = regionId;
            QCOMPARE(box->checkCalibration(regionId ? &region : nullptr), answer);
            QCOMPARE(host.questions.size(), asked ? 1 : 0);
            QCOMPARE(host.messages.size(), warned ? 1 : 0);
            if (warned)
                QVERIFY(host.messages.first().contains("no pixel spacing"));
            // "Yes" chooses "Calibrate"; the measure does not start either way.
            QCOMPARE(host.calls.contains("chooseCalibrationTool"), asked && yes);
            if (answer) {
                QVERIFY(std::fabs(box->toolContext()->measureSpacingX - spacing) < 1e-9);
                QVERIFY(std::fabs(box->toolContext()->measureSpacingY - spacing) < 1e-9);
                if (recorded > 0.0) // the image got the recorded spacing
                    QCOMPARE(image->measurementRegions().first().physicalDeltaX, recorded);
            }
            delete box;
            dropDelivered({image});
        }
    }

    // Not a number and infinity are no spacing.
    void spacingNotFinite()
    {
        FakeHost host;
        ZeGridBoxItem* box = makeBox(&host, 0, false, false);
        ZeDicomImage* image = fileImage(displayFixture("ct-spacing.dcm"));
        double x = 0, y = 0;
        QVERIFY(box->measureSpacing(image, nullptr, &x, &y));
        // Rows 0.5 mm apart are shown twice over: a display pixel is 0.25 mm high.
        QCOMPARE(x, 0.25);
        QCOMPARE(y, 0.25);
        for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -0.5}) {
            image->setManualCalibration(bad, 0.5);
            QVERIFY(!box->measureSpacing(image, nullptr, &x, &y));
        }
        QVERIFY(!box->measureSpacing(nullptr, nullptr, &x, &y));
        delete box;
        dropDelivered({image});
    }
};

QTEST_MAIN(TestBoxMouse)
#include "tst_box_mouse.moc"
