// Cine playback through the real window: an 11-frame object opens in cine,
// plays through its frames and around, backward, stops on frame 0 (its bar
// code in the viewport), and "2D    " shows its frames as a grid.
#include "ZeCineButtons.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZePlayCineBar.h"
#include "ZeResources.h"
#include "ZeSelectionCell.h"
#include "ZeTimer.h"
#include "ZeView.h"
#include "ZeWindowTestKit.h"

#include <QAction>
#include <QPair>
#include <QCheckBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <set>

namespace {

// The number the generator's block pattern writes across the middle rows of
// `image` as it shows in the box's viewport: twelve cells 1/16 wide from 1/8
// of the width, bit 0 leftmost, bright for 1.
int barCode(ZeGridBoxItem* box, const QImage& viewport, ZeDicomImage* image)
{
    const QRectF bounds = image->boundingRect();
    int value = 0;
    for (int bit = 0; bit < 12; ++bit) {
        const QPointF local(bounds.left() + bounds.width() * (1.0 / 8 + (bit + 0.5) / 16),
                            bounds.top() + bounds.height() / 2);
        const QPoint p = box->view()->mapFromScene(image->mapToScene(local));
        if (!viewport.rect().contains(p))
            return -1;
        if (qGray(viewport.pixel(p)) > 128)
            value |= 1 << bit;
    }
    return value;
}

ZeGridItem* cellOfIndex(ZeGridBoxItem* box, int index)
{
    for (ZeGridItem* cell : box->allGridItems())
        if (cell->seriesIndex() == index)
            return cell;
    return nullptr;
}

// The window shown on `dicomDir` and its current box, once the box shows
// its object in cine with the play button and the cine bar enabled; null,
// with what did not come as a warning, otherwise.
ZeGridBoxItem* openInCine(ZeWindow& window, const QString& dicomDir)
{
    if (!openOnScreen(window, dicomDir))
        return nullptr;
    if (!QTest::qWaitFor([&window] { return window.getCurrentBox() != nullptr; }, 30000)) {
        qWarning("the window has no current box");
        return nullptr;
    }
    QPointer<ZeGridBoxItem> box = window.getCurrentBox();
    if (!QTest::qWaitFor([&box] { return !box || box->currentMode() == ZeGridBoxItem::Cine; }, 30000) || !box) {
        qWarning("the box did not open in cine");
        return nullptr;
    }
    const auto playable = [&box] {
        return !box || (box->cineButton(2)->isEnabled() && box->cineBar()->isEnabled());
    };
    if (!QTest::qWaitFor(playable, 30000) || !box) {
        qWarning("the play button and the cine bar stayed disabled");
        return nullptr;
    }
    return box;
}

} // namespace

class TestWindowCine : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString medium; // one XA object of 11 frames at FrameTime 40, 64 x 64
    QString echo;   // one US object of 10 frames at FrameTime 76, 64 x 64

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        medium = work.path() + "/medium";
        QVERIFY(QDir().mkpath(medium + "/SE1"));
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN),
                        {"image", "--out", medium + "/SE1/IM0001", "--modality", "XA", "--frames", "11",
                         "--frame-time", "40", "--rows", "64", "--cols", "64", "--pattern", "block",
                         "--patient", "CINE^LOOP", "--patient-id", "C1", "--study-uid", "1.2.826.0.9.31.1"}));
        QVERIFY(makeDicomDir(medium));
        echo = work.path() + "/echo";
        QVERIFY(QDir().mkpath(echo + "/SE1"));
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN),
                        {"image", "--out", echo + "/SE1/IM0001", "--modality", "US", "--frames", "10",
                         "--frame-time", "76", "--rows", "64", "--cols", "64", "--pattern", "block", "--patient",
                         "CINE^ECHO", "--patient-id", "C2", "--study-uid", "1.2.826.0.9.31.2"}));
        QVERIFY(makeDicomDir(echo));
    }

    // Played with the bar's button, a loop of 10 frames at 76 ms gives each
    // frame 76 ms and lasts 760 ms: the time line, driven millisecond by
    // millisecond over two loops, shows every frame for its frame time, in
    // order, the cell showing the frame the box names.
    void framesStandForTheirFrameTime()
    {
        WithOwnSetup<ScriptedWindow> window("[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\n", 900, 700);
        ZeGridBoxItem* box = openInCine(window, echo + "/DICOMDIR");
        QVERIFY(box);
        QVERIFY(std::fabs(box->frameTimeButton()->frameRate() - 1000.0 / 76.0) < 1e-9);
        QTest::mouseClick(box->cineButton(2), Qt::LeftButton);
        QVERIFY(box->cineRunning());
        ZeTimer* timer = box->cineTimer();
        QVERIFY(timer);
        // The clock is the test's: the loop waits while the test moves it.
        timer->setPaused(true);
        QCOMPARE(timer->duration(), 760);
        QList<int> shown; // the frame at each millisecond
        for (int loop = 0; loop < 2; ++loop) {
            for (int t = 0; t < timer->duration(); ++t) {
                timer->setCurrentTime(t);
                shown << box->currentElement().iFrameNumber;
            }
        }
        // Runs of one frame: 10 a loop, each 76 ms, in order.
        QList<QPair<int, int>> runs;
        for (int frame : qAsConst(shown)) {
            if (runs.isEmpty() || runs.last().first != frame)
                runs.append({frame, 0});
            ++runs.last().second;
        }
        QCOMPARE(runs.size(), 20);
        for (int i = 0; i < runs.size(); ++i) {
            QCOMPARE(runs.at(i).first, i % 10);
            QCOMPARE(runs.at(i).second, 76);
        }
        // The view shows the frame the box names (its bar code is its number from 1).
        timer->setCurrentTime(5 * 76 + 10);
        QCOMPARE(box->currentElement().iFrameNumber, 5);
        ZeDicomImage* centred =
            box->imageUnderPoint(box->view()->mapToScene(box->view()->viewport()->rect().center()));
        QVERIFY(centred);
        QCOMPARE(centred->frameNumber(), 5);
        QCOMPARE(barCode(box, box->view()->viewport()->grab().toImage(), centred), 6);
        QTest::mouseClick(box->cineButton(3), Qt::LeftButton);
        QVERIFY(!box->cineRunning());
    }

    void playsStopsAndShowsTheGrid()
    {
        WithOwnSetup<ScriptedWindow> window("[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\n", 900, 700);
        // The object opens in cine with its bar; play waits for every frame.
        ZeGridBoxItem* box = openInCine(window, medium + "/DICOMDIR");
        QVERIFY(box);
        QTRY_VERIFY_WITH_TIMEOUT(box->cineBar()->isVisible(), 30000);
        QCOMPARE(box->frameTimeButton()->frameRate(), 25.0);

        // The reload of the box let its time line go: play makes a new one.
        QTest::mouseClick(box->cineButton(2), Qt::LeftButton);
        QVERIFY(box->cineRunning());
        QVERIFY(box->cineTimer());
        QCOMPARE(box->cineTimer()->boxNumber(), box->boxNumber());
        QList<int> positions;
        connect(box->cineTimer(), &QTimeLine::frameChanged, box,
                [&]() { positions << box->currentElement().iFrameNumber; });
        QVERIFY(!box->frameTimeButton()->isEnabled());
        // Every frame, then around again.
        auto wrapped = [&]() {
            const int zero = positions.indexOf(0, 1);
            return std::set<int>(positions.begin(), positions.end()).size() == 11 && zero > 0 &&
                   positions.indexOf(1, zero) > zero;
        };
        QTRY_VERIFY_WITH_TIMEOUT(wrapped(), 10000);

        // Backward runs the frames down from where the loop is.
        box->backwardCheckBox()->click();
        QCOMPARE(box->cineTimer()->direction(), QTimeLine::Backward);
        positions.clear();
        QTRY_VERIFY_WITH_TIMEOUT(positions.size() >= 12, 10000);
        int down = 0;
        for (int i = 1; i < positions.size(); ++i)
            down += (positions.at(i) == (positions.at(i - 1) + 10) % 11) ? 1 : 0;
        QVERIFY2(down >= positions.size() - 3, qPrintable(QString::number(down)));

        // Stop: frame 0, the slider's first step, its bar code on view.
        QTest::mouseClick(box->cineButton(3), Qt::LeftButton);
        QVERIFY(!box->cineRunning());
        QVERIFY(box->frameTimeButton()->isEnabled());
        QCOMPARE(box->currentElement().iFrameNumber, 0);
        QCOMPARE(box->playCineSlider()->value(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage() && box->currentImage()->frameNumber() == 0, 10000);
        QTest::qWait(50);
        const QImage shot = box->view()->viewport()->grab().toImage();
        QCOMPARE(barCode(box, shot, box->currentImage()), 1);

        // "2D    " from the display-mode menu: the frames as a grid.
        box->displayModeAction(ZeGridBoxItem::Still)->trigger();
        QCOMPARE(box->currentMode(), ZeGridBoxItem::Still);
        QVERIFY(box->cineBar()->isHidden());
        QCOMPARE(box->displayModeButton()->text(), QStringLiteral("2D    "));
        window.changeGridOnBox(box, 2, 2);
        QCOMPARE(box->currentLayouts().value(box->currentSeries()).cols, 2);
        // The page is rebuilt as its images arrive: the cell is looked up each time.
        ZeGridItem* second = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((second = cellOfIndex(box, 1)) && second->dicomImage(), 30000);
        QSignalSpy selected(box, &ZeGridBoxItem::imageSelectedChanged);
        QVERIFY(box->itemSelection(second->sceneBoundingRect().center()));
        QVERIFY(!selected.isEmpty());
        QCOMPARE(selected.last().at(0).value<ZeDicomImage*>(), second->dicomImage());
        QCOMPARE(box->getGridItem(box->selectionCell().data()), second);

        // Down frames a cell of the next row.
        QTest::keyClick(&window, Qt::Key_Down);
        QTRY_VERIFY_WITH_TIMEOUT(box->selectionCell() && box->getGridItem(box->selectionCell().data()) &&
                                     box->getGridItem(box->selectionCell().data())->seriesIndex() / 2 == 1,
                                 10000);

        // The window's stop reaches a playing box only.
        box->displayModeAction(ZeGridBoxItem::Cine)->trigger();
        QCOMPARE(box->currentMode(), ZeGridBoxItem::Cine);
        QTRY_VERIFY_WITH_TIMEOUT(box->cineButton(2)->isEnabled(), 30000);
        QTest::mouseClick(box->cineButton(2), Qt::LeftButton);
        QVERIFY(box->cineRunning());
        window.stopCine();
        QVERIFY(!box->cineRunning());
        QVERIFY(box->frameTimeButton()->isEnabled());
    }
};

QTEST_MAIN(TestWindowCine)
#include "tst_window_cine.moc"
