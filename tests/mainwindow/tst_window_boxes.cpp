// The arrangement of the main window's boxes: the flat grid and the splitters
// of layout mode 1, equal splitter sizes, the cell grid of one box, closing a
// box and box layouts chosen before the medium is analysed.
#include "ZeDicomDirNode.h"
#include "ZeGridBoxItem.h"
#include "ZeResources.h"
#include "ZeView.h"
#include "ZeWindowTestKit.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QImage>
#include <QScreen>
#include <QWheelEvent>
#include <QMenu>
#include <QToolButton>
#include <QPointer>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

// Mode 0 puts the boxes into one QGridLayout without a central splitter; mode 1 puts box 0 into a
// main splitter and the others into row splitters. The tests below pick the arrangement with this
// text, which must reach TestSetup before the window is made.
QByteArray modeIni(int mode)
{
    return QByteArray("[LAYOUT]\nlayoutMode=") + QByteArray::number(mode) + "\n";
}

// Returns a list holding one series of count image nodes, so two results joined with + make a box
// with two series. The prefix keeps the instance UIDs of such series apart. Lists and nodes come
// from plain new, and no pointer to them is kept here.
QList<QList<ZeDicomDirNode*>*> plainLists(int count, const QString& prefix = QStringLiteral("1.2.3."))
{
    auto* series = new QList<ZeDicomDirNode*>;
    for (int k = 0; k < count; ++k) {
        auto* node = new ZeDicomDirNode;
        node->setDirectoryRecordType(QStringLiteral("IMAGE"));
        node->setReferencedSopInstanceUid(prefix + QString::number(k + 1));
        node->setOriginalNumber(k);
        node->setModality(QStringLiteral("CT"));
        series->append(node);
    }
    return {series};
}

} // namespace

// Each test makes its own window. Where a TestSetup is used it is declared before the window, so
// the settings are in place when the window is constructed and outlive it.
class TestWindowBoxes : public QObject
{
    Q_OBJECT

    QTemporaryDir root;

private slots:
    // Qt Test runs this before the first test, and a failure here skips the tests. The other tests
    // build their settings and media below root, so an unusable directory has to stop the run at
    // once.
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(root.isValid());
    }

    // Three boxes in a 2 x 2 grid fill it row by row: box i sits in row i / 2 and column i % 2, so
    // box 2 lands at (1, 0). The box number must equal the position in the list.
    void flatGridPositions()
    {
        TestSetup setup(root.path() + "/m0", modeIni(0));
        ScriptedWindow window;
        window.setGrid(2, 2, 3);
        window.rebuildGrid();
        const QList<ZeGridBoxItem*> boxes = window.gridBoxes();
        QCOMPARE(boxes.size(), 3);
        QGridLayout* layout = window.gridLayoutOfBoxes();
        QVERIFY(layout);
        QCOMPARE(layout->itemAtPosition(0, 0)->widget(), boxes.at(0));
        QCOMPARE(layout->itemAtPosition(0, 1)->widget(), boxes.at(1));
        QCOMPARE(layout->itemAtPosition(1, 0)->widget(), boxes.at(2));
        // itemAtPosition() returns an item for each cell the item spans, so a null here also rules
        // out a third box stretched over both columns of the last row.
        QVERIFY(!layout->itemAtPosition(1, 1));
        for (int i = 0; i < boxes.size(); ++i)
            QCOMPARE(boxes.at(i)->boxNumber(), i);
        QVERIFY(!window.centralSplitterWidget());
    }

    // Rows are filled from the first one on, cols boxes at a time, and a row gets a splitter only
    // if a box falls into it. Three boxes in two columns give {2, 1}; three boxes in three columns
    // give {3}, although the grid has two rows.
    void splitterRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("rowSizes"); // boxes in each row splitter

        QTest::newRow("1x2, 2 boxes") << 1 << 2 << 2 << QList<int>{2};
        QTest::newRow("2x2, 3 boxes") << 2 << 2 << 3 << QList<int>{2, 1};
        QTest::newRow("3x1, 2 boxes: no empty row") << 3 << 1 << 2 << QList<int>{1, 1};
        QTest::newRow("2x3, 3 boxes: no empty row") << 2 << 3 << 3 << QList<int>{3};
    }

    void splitterRows()
    {
        QFETCH(int, rows);
        QFETCH(int, cols);
        QFETCH(int, count);
        QFETCH(QList<int>, rowSizes);

        TestSetup setup(root.path() + "/m1", modeIni(1));
        ScriptedWindow window;
        window.setGrid(rows, cols, count);
        window.rebuildGrid();
        const QList<ZeGridBoxItem*> boxes = window.gridBoxes();
        // In mode 1 the count covers only the boxes in the rows. The main box comes on top at
        // index 0, so a count of 3 gives 4 boxes.
        QCOMPARE(boxes.size(), count + 1);
        QSplitter* central = window.centralSplitterWidget();
        QVERIFY(central);
        // The central splitter holds the main box's splitter first and one splitter per used row
        // after it: 1 + 2 = 3 widgets for the row sizes {2, 1}.
        QCOMPARE(central->count(), 1 + rowSizes.size());
        QCOMPARE(central->widget(0), window.mainBoxSplitterWidget());
        QCOMPARE(window.mainBoxSplitterWidget()->widget(0), boxes.at(0));
        // Runs on across the rows and starts at 1 because box 0 is the main box. With {2, 1}, row
        // 0 must hold boxes 1 and 2, and row 1 box 3.
        int next = 1;
        const QList<QSplitter*> splitters = window.rowSplitterList();
        QCOMPARE(splitters.size(), rowSizes.size());
        for (int r = 0; r < rowSizes.size(); ++r) {
            QCOMPARE(splitters.at(r)->count(), rowSizes.at(r));
            for (int c = 0; c < rowSizes.at(r); ++c)
                QCOMPARE(splitters.at(r)->widget(c), boxes.at(next++));
        }
        window.adaptCentralSplitter(); // no row without widgets to divide by
    }

    // The expected widths are the 900 pixels of the row splitter divided by the number of boxes:
    // 450 for two, 300 for three.
    void adaptCentralSplitter_data()
    {
        QTest::addColumn<int>("cols");
        QTest::addColumn<QList<int>>("widths");

        QTest::newRow("two boxes") << 2 << QList<int>{450, 450};
        QTest::newRow("three boxes") << 3 << QList<int>{300, 300, 300};
    }

    void adaptCentralSplitter()
    {
        QFETCH(int, cols);
        QFETCH(QList<int>, widths);

        TestSetup setup(root.path() + "/m1", modeIni(1));
        ScriptedWindow window;
        window.setGrid(1, cols, cols);
        window.rebuildGrid();
        window.centralWidget()->resize(900, 601);
        // Splitters without handles, as large as the sizes asked of them, keep those sizes.
        window.centralSplitterWidget()->setHandleWidth(0);
        window.centralSplitterWidget()->resize(900, 600);
        // A handle takes its width out of the space shared by the boxes. With visible handles
        // three boxes could not get exactly 300 of the 900 pixels each.
        window.rowSplitterList().first()->setHandleWidth(0);
        window.rowSplitterList().first()->resize(900, 300);
        // One box gets nearly the whole row: {800, 50} or {800, 50, 50}. For two boxes the sum is
        // 850, and QSplitter spreads the remaining pixels itself, so the resulting sizes are not
        // known exactly.
        QList<int> uneven{800};
        while (uneven.size() < cols)
            uneven.append(50);
        window.rowSplitterList().first()->setSizes(uneven);
        window.centralSplitterWidget()->setSizes({100, 500});
        // Makes sure the row really starts uneven. Otherwise the comparison below would pass even
        // if adaptCentralSplitter() did nothing.
        QVERIFY(window.rowSplitterList().first()->sizes() != widths);
        window.adaptCentralSplitter();
        QCOMPARE(window.rowSplitterList().first()->sizes(), widths);
        // The heights are evened out too: the main box and the single row share 600 pixels, so
        // {100, 500} becomes {300, 300}.
        QCOMPARE(window.centralSplitterWidget()->sizes(), (QList<int>{300, 300}));
    }

    // Checks that a new cell grid replaces the layouts of the box, keeps the old ones as previous
    // layouts and chooses the first image on the page. The box needs its series, initLayout() and
    // resetView() first, since without them it has no layouts to change.
    void changeGridOnBox()
    {
        TestSetup setup(root.path() + "/m0", modeIni(0));
        ScriptedWindow window;
        ZeGridBoxItem* box = window.getCurrentBox();
        QVERIFY(box);
        box->setSeriesList(plainLists(10), true);
        box->initLayout();
        box->resetView(1);
        QVERIFY(!box->currentLayouts().isEmpty());
        // The cell sizes checked below follow from this view size, so it has to be set before the
        // grid changes.
        box->view()->resize(800, 600);
        QSignalSpy layoutChanged(box, &ZeGridBoxItem::layoutChanged);
        const QVector<ZeGridLayout> before = box->currentLayouts();

        window.changeGridOnBox(2, 3);
        const QVector<ZeGridLayout> after = box->currentLayouts();
        QCOMPARE(after.size(), before.size());
        for (const ZeGridLayout& layout : after) {
            QCOMPARE(layout.rows, 2);
            QCOMPARE(layout.cols, 3);
            // Three columns share 784 of the view's 800 pixels, about 261.33 each, and two rows
            // share 588 of its 600, which is 294 each. The width is compared with a tolerance
            // because a third has no exact binary value; 294 has one.
            QVERIFY(qAbs(layout.cellWidth - 784.0 / 3) < 1e-9);
            QCOMPARE(layout.cellHeight, 294.0);
        }
        // The layouts in use before the change must still be available as the previous ones.
        QCOMPARE(box->previousLayouts().first().rows, before.first().rows);
        QCOMPARE(box->previousLayouts().first().cols, before.first().cols);
        // The signal may come more than once for one change, so only its presence is required.
        QVERIFY(layoutChanged.count() >= 1);
        QCOMPARE(box->currentElement().iIndex, 0);

        // The image the zoom tools last applied to stays in view.
        tag_BUFFER_ELEMENT zoomed = box->currentElement();
        // UID and index must name the same node: plainLists() gives index 7 the UID ending in 8.
        zoomed.sSOP = QStringLiteral("1.2.3.8");
        zoomed.iIndex = 7;
        box->setViewElement(zoomed);
        window.changeGridOnBox(2, 3);
        const int first = box->currentElement().iIndex;
        // A 2 x 3 page shows six images from first on, so image 7 is in view when first lies
        // between 2 and 7. A page starting at 0 would end at image 5 and fail.
        QVERIFY2(first <= 7 && 7 < first + 6, qPrintable(QString::number(first)));

        // A box without series is left alone.
        ScriptedWindow empty;
        // Without series the box may have no layouts at all, or some that were there before. Both
        // are accepted as long as the two rows asked for did not arrive.
        ZeGridBoxItem* bare = empty.getCurrentBox();
        empty.changeGridOnBox(2, 3);
        QVERIFY(bare->currentLayouts().isEmpty() || bare->currentLayouts().first().rows != 2);
    }

    // Wheel steps through a page of 2 x 2 and of 4 x 4 cells (the images
    // enlarged and reduced), down and back up: each time the view shows,
    // through the window's backing store, what painting the whole view again
    // shows. A step scrolls the pixels of the rows that stay and paints only
    // what it changes; a stale image, text or selection frame would differ.
    void wheelStepsShowWhatTheViewPaints_data()
    {
        QTest::addColumn<int>("side");
        QTest::newRow("2 x 2") << 2;
        QTest::newRow("4 x 4") << 4;
    }

    void wheelStepsShowWhatTheViewPaints()
    {
        QFETCH(int, side);
        // Each data row writes its own medium and settings directory, so the second run does not
        // mix its files with those of the first.
        const QString medium = root.path() + "/steps" + QString::number(side);
        // Forty images leave room to scroll. At one row a step, four steps take a 4 x 4 page from
        // images 0-15 to 16-31, still short of the end.
        QVERIFY(makeSeries(medium, "CT", 40,
                           {"--modality", "CT", "--pattern", "block", "--rows", "300", "--cols", "300"}));
        QVERIFY(makeDicomDir(medium));
        TestSetup setup(root.path() + "/s" + QString::number(side), modeIni(0));
        ScriptedWindow window(1280, 1024);
        QVERIFY(openOnScreen(window, medium + "/DICOMDIR"));
        QPointer<ZeGridBoxItem> box = currentBoxShowingGrid(window, side, side);
        QVERIFY(box);
        QVERIFY(waitForSettledPage(box));
        QWidget* viewport = box->view()->viewport();
        // The grab covers the whole window, so the viewport's place is translated into window
        // coordinates and cut out of it. Changes elsewhere in the window then do not disturb the
        // comparison.
        const QRect area(viewport->mapTo(&window, QPoint(0, 0)), viewport->size());
        const auto shown = [&]() {
            return QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage().copy(area);
        };
        // Sends one wheel notch (120 units, negative for down) to the centre of the viewport.
        // sendEvent() delivers it before returning, so the index can be checked at once; the
        // images of the new page may come later and are waited for. An index that stayed put would
        // make the picture comparison prove nothing.
        const auto step = [&](int delta) {
            const int before = box->currentElement().iIndex;
            const QPoint centre = viewport->rect().center();
            QWheelEvent wheel(QPointF(centre), QPointF(viewport->mapToGlobal(centre)), QPoint(),
                              QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &wheel);
            QVERIFY(box->currentElement().iIndex != before);
            QTRY_VERIFY_WITH_TIMEOUT(pageShown(box, side * side), 30000);
        };
        // The screen once the paints the step posted are done: the same on
        // three grabs in a row (a region the step left stale stays so, and
        // the repaint below shows it).
        const auto settled = [&]() {
            QImage last = shown();
            int same = 0;
            QElapsedTimer clock;
            clock.start();
            // Counts comparisons in a row that found no difference; a changed grab sets the count
            // back to 0. After ten seconds the last grab is returned even if the picture is still
            // changing, and the comparison in the caller decides.
            while (same < 3 && clock.elapsed() < 10000) {
                // Delivers paints already posted; the short wait after it lets timers and later
                // events run before the next grab.
                QCoreApplication::sendPostedEvents();
                QTest::qWait(20);
                const QImage now = shown();
                same = now == last ? same + 1 : 0;
                last = now;
            }
            return last;
        };
        // Counted in steps from the start, the view goes through 1, 2, 3, 4, 3, 2, 3. This covers
        // scrolling both ways and both changes of direction.
        for (int delta : {-120, -120, -120, -120, 120, 120, -120}) {
            step(delta);
            const QImage stepped = settled();
            // Two null images compare equal, so a failed grab would otherwise pass as a match.
            QVERIFY(!stepped.isNull());
            // repaint() paints at once instead of posting a paint, so the next grab already shows
            // the full picture. The stepped picture must be taken before this call, which would
            // wipe out whatever the step left stale.
            viewport->repaint();
            QCOMPARE(stepped, shown());
        }
    }

    // The window's navigation slots step the current box only.
    void navigationSlots()
    {
        TestSetup setup(root.path() + "/m0", modeIni(0));
        ScriptedWindow window;
        window.setGrid(1, 2, 2);
        window.rebuildGrid();
        const QList<ZeGridBoxItem*> boxes = window.gridBoxes();
        QCOMPARE(boxes.size(), 2);
        for (int b = 0; b < 2; ++b) {
            ZeGridBoxItem* box = boxes.at(b);
            const QString prefix = QStringLiteral("1.2.%1.").arg(b);
            // Each box gets a series of ten and one of four images. Box number and series number
            // are both part of the prefix, so no UID occurs twice in the window.
            box->setSeriesList(plainLists(10, prefix + "1.") + plainLists(4, prefix + "2."), true);
            box->initLayout();
            box->resetView(1);
            box->view()->resize(800, 600);
            // The box is passed explicitly because the current box stays the first one during this
            // loop.
            window.changeGridOnBox(2, 2, box);
        }
        // Gives the position as series:first image, so "1:0" is the start of the second series.
        const auto at = [](const ZeGridBoxItem* box) {
            return QStringLiteral("%1:%2").arg(box->currentSeries()).arg(box->currentElement().iIndex);
        };
        QCOMPARE(at(boxes.at(0)), QStringLiteral("0:0"));
        window.scrollDownEvent();
        QCOMPARE(at(boxes.at(0)), QStringLiteral("0:2"));
        // A negative delta moves down by one row, like scrollDownEvent(): two images on a 2 x 2
        // page, from 2 to 4.
        window.filterScrollEvent(-120);
        QCOMPARE(at(boxes.at(0)), QStringLiteral("0:4"));
        // A delta of 0 must not move the page. The check after scrollUpEvent() covers both calls:
        // 4 less one row is 2, and a step taken here would show as another number.
        window.filterScrollEvent(0);
        window.scrollUpEvent();
        QCOMPARE(at(boxes.at(0)), QStringLiteral("0:2"));
        window.filterScrollEvent(120);
        QCOMPARE(at(boxes.at(0)), QStringLiteral("0:0"));
        window.keyRightEvent();
        QCOMPARE(at(boxes.at(0)), QStringLiteral("1:0"));
        window.keyLeftEvent();
        // Going left from the start of a series leads to the last page of the one before, not to
        // its first. Ten images on a page of four end with images 6 to 9, hence 0:6.
        QCOMPARE(at(boxes.at(0)), QStringLiteral("0:6"));
        QCOMPARE(at(boxes.at(1)), QStringLiteral("0:0"));

        // Another current box takes the steps.
        emit boxes.at(1)->gridBoxItemPressed();
        // Pressing the second box made it current, so only its position changes and the first box
        // stays at 0:6.
        window.keyRightEvent();
        QCOMPARE(at(boxes.at(1)), QStringLiteral("1:0"));
        QCOMPARE(at(boxes.at(0)), QStringLiteral("0:6"));

        // A current box without series: nothing moves, nothing is asked for.
        ScriptedWindow empty;
        ZeGridBoxItem* bare = empty.getCurrentBox();
        QVERIFY(bare);
        QSignalSpy layout(bare, &ZeGridBoxItem::layoutChanged);
        empty.scrollDownEvent();
        empty.scrollUpEvent();
        empty.keyRightEvent();
        empty.keyLeftEvent();
        empty.filterScrollEvent(-120);
        QVERIFY(layout.isEmpty());
    }

    // The expected entries hold two flags per remaining box, as closeBox() gives each box two
    // actions: two flags for one box left, four for two. The current index stays 0 when box 0
    // goes, and falls from 2 to 1 when the last of three goes.
    void closeBox_data()
    {
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("closed");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("newCols");
        QTest::addColumn<QList<bool>>("entries"); // enabled series entries of the boxes left

        QTest::newRow("box 0 of 2") << 2 << 0 << 0 << 1 << QList<bool>{true, true};
        // More boxes than main boxes: every entry is offered again, box 0's
        // all-series entry too.
        QTest::newRow("box 2 of 3") << 3 << 2 << 1 << 2 << QList<bool>{true, true, true, true};
    }

    void closeBox()
    {
        QFETCH(int, cols);
        QFETCH(int, closed);
        QFETCH(int, current);
        QFETCH(int, newCols);
        QFETCH(QList<bool>, entries);

        TestSetup setup(root.path() + "/m0", modeIni(0));
        ScriptedWindow window;
        window.setGrid(1, cols, cols);
        window.rebuildGrid();
        QList<ZeGridBoxItem*> before = window.gridBoxes();
        QCOMPARE(before.size(), cols);
        // Series entries left disabled by an earlier state of the window.
        for (ZeGridBoxItem* box : before) {
            // An action whose parent is an action group joins that group by itself, so no
            // addAction() is needed. The actions start disabled so that an enabled one afterwards
            // can only come from the closing.
            auto* group = new QActionGroup(box);
            for (int k = 0; k < 2; ++k) {
                auto* entry = new QAction(group);
                entry->setCheckable(true);
                entry->setEnabled(false);
            }
            box->setActionsMenu(group);
        }
        // The box to be closed is made current first, so that closing it forces the window to
        // choose another current index.
        window.checkCurrentBoxNumberFrom(before.at(closed));
        QCOMPARE(window.currentBoxIndexValue(), closed);
        QPointer<ZeGridBoxItem> gone = before.at(closed);

        window.closeGridBoxFrom(before.at(closed));
        // Removing the box from this copy gives the expected result: the others keep their order,
        // and below they must be numbered from 0 without a gap.
        before.removeAt(closed);
        QCOMPARE(window.gridBoxes(), before);
        for (int i = 0; i < before.size(); ++i)
            QCOMPARE(before.at(i)->boxNumber(), i);
        QList<bool> enabled;
        for (ZeGridBoxItem* box : before) {
            for (QAction* entry : box->actionsMenu()->actions())
                enabled << entry->isEnabled();
        }
        QCOMPARE(enabled, entries);
        QCOMPARE(window.currentBoxIndexValue(), current);
        QCOMPARE(window.gridRows(), 1);
        QCOMPARE(window.gridColumns(), newCols);
        QCOMPARE(window.gridBoxCount(), newCols);
        // The pointer turns null when the box is deleted. That may wait for the event loop, so it
        // is polled rather than checked once.
        QTRY_VERIFY(gone.isNull());
        QGridLayout* layout = window.gridLayoutOfBoxes();
        // The remaining boxes move up in the layout: when box 0 of 2 goes, the other one moves
        // from column 1 to column 0.
        for (int i = 0; i < before.size(); ++i)
            QCOMPARE(layout->itemAtPosition(0, i)->widget(), before.at(i));

        // A close that no box widget sent does nothing.
        window.closeGridBoxFrom(&window);
        QCOMPARE(window.gridBoxes(), before);
    }

    void currentBox()
    {
        TestSetup setup(root.path() + "/m0", modeIni(0));
        ScriptedWindow window;
        window.setGrid(1, 2, 2);
        window.rebuildGrid();
        // Created after rebuildGrid(), so signals sent while the boxes are built do not count.
        QSignalSpy changed(&window, &ZeWindow::currentBoxChanged);
        emit window.gridBoxes().at(1)->gridBoxItemPressed();
        QCOMPARE(window.currentBoxIndexValue(), 1);
        QCOMPARE(window.currentBoxNumber(), 1);
        QCOMPARE(changed.count(), 1);
        emit window.gridBoxes().at(1)->gridBoxItemPressed(); // already current
        QCOMPARE(changed.count(), 1);
    }

    // A box layout chosen too early is refused: the check mark returns to the layout in use, a
    // message is given and the number of boxes stays the same.
    void layoutChoiceBeforeExpansion()
    {
        TestSetup setup(root.path() + "/m0", modeIni(0));
        ScriptedWindow window;
        QAction* one = window.boxLayoutEntry("1x1");
        QAction* threeByOne = window.boxLayoutEntry("3x1");
        QVERIFY(one && threeByOne);
        // Sets the check marks as a user's choice would leave them before the window's handler
        // runs. The refusal then has something to put back.
        threeByOne->setChecked(true);
        one->setChecked(false);
        window.changeBoxChoice(threeByOne);
        QVERIFY(!threeByOne->isChecked());
        QVERIFY(one->isChecked());
        QCOMPARE(window.messages.size(), 1);
        QVERIFY(window.messages.first().startsWith(
            "WARNING: It is possible to use this feature once the CD content is analyzed."));
        QCOMPARE(window.gridBoxes().size(), 1);

        // Once analysed, the choice takes effect.
        window.enableFromEspansionDone();
        window.changeBoxChoice(window.boxLayoutEntry("1x2"));
        QCOMPARE(window.gridBoxes().size(), 2);
    }

    void changeBoxCount()
    {
        TestSetup setup(root.path() + "/m0", modeIni(0));
        ScriptedWindow window;
        const QStringList names{"1x1", "1x2", "2x1", "1x3", "3x1", "2x2"};
        // Lists the checked entries in the fixed order of names, so two states can be compared as
        // plain lists.
        auto checked = [&]() {
            QStringList on;
            for (const QString& name : names)
                if (window.boxLayoutEntry(name)->isChecked())
                    on << name;
            return on;
        };
        const QStringList before = checked();
        // No layout entry is named 2x3, so the check marks must stay as they are; 2x2 has an entry
        // and gets its mark.
        window.changeBoxCount(2, 3);
        QCOMPARE(checked(), before);
        window.changeBoxCount(2, 2);
        QVERIFY(checked().contains("2x2"));
    }

    // The grid after one box goes: the count drops by one, and a row or column the rest can do
    // without is dropped. From 2x2 with 3 boxes, 2 fit into one row, giving 1x2; from 2x3 with 5,
    // 4 fit into 2x2. From 2x2 with 4, 3 still need both rows and columns. A 5x5 grid keeps even
    // its count.
    void newGrid_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected"); // rows x cols (count)

        QTest::newRow("1x2") << 1 << 2 << 2 << "1x1 (1)";
        QTest::newRow("2x2 of 4") << 2 << 2 << 4 << "2x2 (3)";
        QTest::newRow("2x2 of 3") << 2 << 2 << 3 << "1x2 (2)";
        QTest::newRow("2x3 of 5") << 2 << 3 << 5 << "2x2 (4)";
        QTest::newRow("4x2 of 7") << 4 << 2 << 7 << "3x2 (6)";
        QTest::newRow("5x5 unchanged") << 5 << 5 << 25 << "5x5 (25)";
    }

    void newGrid()
    {
        QFETCH(int, rows);
        QFETCH(int, cols);
        QFETCH(int, count);
        QFETCH(QString, expected);

        ScriptedWindow window;
        window.setGrid(rows, cols, count);
        int r = rows;
        int c = cols;
        // Rows and columns are passed by pointer and changed in place, while the new count is kept
        // in the window. No boxes are built here; only the numbers are worked out.
        window.getNewGrid(&r, &c);
        QCOMPARE(QString("%1x%2 (%3)").arg(r).arg(c).arg(window.gridBoxCount()), expected);
    }

    // The bars' link buttons and the "Link with" entries of three boxes with series.
    void linksOfThreeBoxes()
    {
        TestSetup setup(root.path() + "/m0", modeIni(0));
        ScriptedWindow window;
        window.setGrid(1, 3, 3);
        window.rebuildGrid();
        const QList<ZeGridBoxItem*> boxes = window.gridBoxes();
        QCOMPARE(boxes.size(), 3);
        for (ZeGridBoxItem* box : boxes)
            box->setSeriesList(plainLists(2), true);
        // Each call switches the user level: this one to 1, the one near the end of the test back
        // to 0.
        window.addAdvancedMenu();
        QCOMPARE(window.currentUserLevel(), 1);
        // The window has not been shown yet, so isVisible() would be false for any button.
        // isHidden() tells whether the button itself was hidden.
        for (ZeGridBoxItem* box : boxes)
            QVERIFY(box->linkMenu() && !box->linkButton()->isHidden());

        // The series menu of each box holds "Link with" beside its series,
        // with one entry per other box; with box 0 current, box 2's entry
        // "Box 2" links box 2 with box 1, which its "Sync with" menu then says.
        window.checkCurrentBoxNumberFrom(boxes.at(0));
        // Laid out on its series, a box has its series menu.
        boxes.at(2)->ensureSeriesMenu();
        QVERIFY(boxes.at(2)->seriesMenu());
        QMenu* linkWith = nullptr;
        for (QAction* action : boxes.at(2)->seriesMenu()->actions()) {
            if (action->menu() && action->text() == QLatin1String("Link with"))
                linkWith = action->menu();
        }
        QVERIFY(linkWith);
        QCOMPARE(linkWith, boxes.at(2)->linkWithMenu().data());
        QStringList entries;
        for (QAction* action : linkWith->actions())
            entries << action->text();
        // The names count from 1 and the list from 0, so "Box 2" stands for boxes.at(1). The third
        // box does not offer itself.
        QCOMPARE(entries, (QStringList{"Box 1", "Box 2"}));
        // As a user: the box's "SERIES" button opens the menu, Up goes round
        // to "Link with", Right opens it on "Box 1", Down and Return take
        // "Box 2".
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QToolButton* seriesButton = boxes.at(2)->previewsButton();
        QVERIFY(seriesButton && seriesButton->menu() == boxes.at(2)->seriesMenu());
        QStringList steps;
        int polls = 0;
        // Opening a button's menu runs its own event loop until the menu closes, so the keys
        // cannot simply follow the click. This function runs from a timer inside that loop, looks
        // at which popup is open, sends the next key and sets the timer again.
        std::function<void()> step = [&]() {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // Stops after 500 polls, about ten seconds at 20 ms each. Closing the popup lets the
            // click return, so the test fails instead of hanging.
            if (++polls > 500) {
                if (popup)
                    popup->close();
                return;
            }
            if (popup == boxes.at(2)->seriesMenu() && steps.size() < 20) {
                if (popup->activeAction() != linkWith->menuAction()) {
                    steps << "Up";
                    QTest::keyClick(popup, Qt::Key_Up);
                } else {
                    steps << "Right";
                    QTest::keyClick(popup, Qt::Key_Right);
                }
            } else if (popup == linkWith && popup->activeAction() == linkWith->actions().at(0)) {
                // Noted before the keys go out. The check after the click looks for "Return" as
                // the last step, which shows that the submenu was reached, and no further poll is
                // set from here.
                steps << "Down"
                      << "Return";
                QTest::keyClick(popup, Qt::Key_Down);
                QTest::keyClick(popup, Qt::Key_Return);
                return;
            } else if (steps.size() >= 20 || (!popup && !steps.isEmpty())) {
                if (popup)
                    popup->close();
                return;
            }
            QTimer::singleShot(20, step);
        };
        // Must be set before the click, which may not return while the menu is open.
        QTimer::singleShot(0, step);
        QTest::mouseClick(seriesButton, Qt::LeftButton);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QVERIFY2(steps.endsWith("Return"), qPrintable(steps.join(' ')));
        QCOMPARE(boxes.at(2)->linkedBox().data(), boxes.at(1));
        QVERIFY(boxes.at(0)->linkedBox().isNull());
        // Linking replaces the "Link with" menu. The old pointer serves only for comparing
        // addresses here and must not be followed any more.
        QTRY_VERIFY(boxes.at(2)->linkWithMenu() && boxes.at(2)->linkWithMenu() != linkWith);
        QVERIFY(boxes.at(2)->linkWithMenu()->actions().at(1)->isChecked());
        bool syncChecked = false;
        // An action's data holds the index of the box it stands for, so the checked action with
        // data 1 means a link to boxes.at(1).
        for (QAction* action : boxes.at(2)->linkMenu()->actions())
            syncChecked = syncChecked || (action->data().toInt() == 1 && action->isChecked());
        QVERIFY(syncChecked);
        // Linked with "Box 1" instead, the third box leaves the second one,
        // which offers "Box 3" in its menu again.
        QPointer<QMenu> relink = boxes.at(2)->linkWithMenu();
        QVERIFY(relink);
        relink->actions().at(0)->trigger();
        QCOMPARE(boxes.at(2)->linkedBox().data(), boxes.at(0));
        // A link is known at both ends: linkedBox() on the box that links, linkingBox() on its
        // target. Changing the target has to set the new one and clear the old one.
        QCOMPARE(boxes.at(0)->linkingBox().data(), boxes.at(2));
        QVERIFY(boxes.at(1)->linkingBox().isNull());
        boxes.at(1)->ensureSeriesMenu();
        QTRY_VERIFY(boxes.at(1)->linkWithMenu());
        entries.clear();
        for (QAction* action : boxes.at(1)->linkWithMenu()->actions())
            entries << action->text();
        QCOMPARE(entries, (QStringList{"Box 1", "Box 3"}));
        // An entry that belongs to no box of the window is ignored.
        QAction loose;
        // The number 1 would be a valid box index. The action is ignored because it sits in no
        // box's menu, not because of its data.
        loose.setData(1);
        window.linkedBox(&loose);
        QVERIFY(boxes.at(0)->linkedBox().isNull());

        // Back at the simple level, closing a box shows no "Sync with" anywhere.
        window.addAdvancedMenu();
        QCOMPARE(window.currentUserLevel(), 0);
        QPointer<ZeGridBoxItem> left = boxes.at(1);
        window.closeGridBoxFrom(boxes.at(2));
        QVERIFY(left);
        // Asks the window for its boxes again, because the list taken at the start still contains
        // the closed one.
        for (ZeGridBoxItem* box : window.gridBoxes()) {
            QVERIFY(box->linkButton());
            QVERIFY(box->linkButton()->isHidden());
            QVERIFY(box->previewsButton()->isHidden());
        }
    }

    // The grid menu's choice reaches the current box after every box dropped
    // its tool steps.
    void sceneGridChanged()
    {
        TestSetup setup(root.path() + "/m0", modeIni(0));
        ScriptedWindow window;
        ZeGridBoxItem* box = window.getCurrentBox();
        QVERIFY(box);
        box->setSeriesList(plainLists(6), true);
        box->initLayout();
        box->resetView(1);
        box->view()->resize(800, 600);
        // Calls the slot by its name at run time, so the compiler does not notice a renamed slot
        // or changed parameters; only the checks below would. On the same thread the call is
        // finished when this line returns.
        QMetaObject::invokeMethod(&window, "sceneGridChanged", Q_ARG(int, 2), Q_ARG(int, 3));
        // value(0) gives a default layout if the box has none, so a missing layout fails the
        // comparison instead of reading past the end.
        QCOMPARE(box->currentLayouts().value(0).rows, 2);
        QCOMPARE(box->currentLayouts().value(0).cols, 3);
    }
};

QTEST_MAIN(TestWindowBoxes)
#include "tst_window_boxes.moc"
