// Layout, current element and navigation of a box: scroll range, show mode,
// single-cell view, cine step, annotation point size, the row and series
// steps with the wheel and the scroll bar, and linked boxes.
#include "ZeFakeHost.h"
#include "ZeGridItem.h"
#include "ZeScrollBar.h"
#include "ZeView.h"
#include "ZeViewerTestNodes.h"

#include <QAction>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {

// The fields are filled by position, so the order here has to match the member order of
// tag_BUFFER_ELEMENT; the last two are left at zero. Tests use this to name a node as an element
// without asking a box for it.
tag_BUFFER_ELEMENT elementOf(const ZeDicomDirNode* node)
{
    return {node->referencedSopInstanceUid(),
            node->frameNumber(),
            node->originalNumber(),
            node->directoryRecordType(),
            0,
            0};
}

// The box is told the node by its instance UID, frame number and record type, not by pointer. The
// fourth argument stays false here; scrollToCurrentElement() calls updateLayout() itself to pass
// true. With force set, showMode() expects still and cine display to swap.
void moveTo(ZeGridBoxItem* box, const ZeDicomDirNode* node, bool force = false)
{
    box->updateLayout(node->referencedSopInstanceUid(), node->frameNumber(), node->directoryRecordType(),
                      false, force);
}

// A series whose nodes lie at the given slice locations (NaN: none).
QList<ZeDicomDirNode*>* slicedSeries(const QString& prefix, const QList<double>& locations)
{
    // One node per entry, so position i in the locations is also the node's position in the
    // series.
    auto* series = plainSeries(prefix, locations.size());
    for (int i = 0; i < locations.size(); ++i) {
        ZeDicomDirNode* node = series->at(i);
        // NaN marks a missing location because every ordinary number, 0 included, is a usable one.
        // It compares unequal even to itself, hence the qIsNaN() test.
        node->setInformationLoaded(true);
        if (qIsNaN(locations.at(i)))
            node->setNoSliceLocation(true);
        else
            node->setSliceLocation(locations.at(i));
    }
    return series;
}

// A shown box over series of the given sizes (the listed ones structured
// reports), each laid out in rows x cols cells filling the view.
ZeGridBoxItem* navigationBox(FakeHost* host, const QList<int>& sizes, const QList<int>& reports, int rows, int cols)
{
    // The box is shown and the event loop runs for a moment before the viewport is measured below,
    // since a widget's size is only settled once it has been laid out. Cell sizes taken earlier
    // could miss the real view.
    ZeGridBoxItem* box = makeBox(host, 0);
    box->resize(420, 320);
    box->show();
    QTest::qWait(60);
    QList<QList<ZeDicomDirNode*>*> lists;
    for (int s = 0; s < sizes.size(); ++s) {
        auto* series = plainSeries(QStringLiteral("9.%1.").arg(s), sizes.at(s));
        for (ZeDicomDirNode* node : *series) {
            // The series index stored in each node equals the position of its list in the box,
            // which is what the "series:position" strings of the tests count by.
            node->setSeriesIndex(qint16(s));
            if (reports.contains(s))
                node->setDirectoryRecordType(QStringLiteral("SR DOCUMENT"));
        }
        lists << series;
    }
    box->setSeriesList(lists, true);
    const QSize v = box->view()->viewport()->size();
    const double t = box->gridThickness();
    // Every series gets the same layout. n columns need n + 1 grid lines, so those are taken off
    // before dividing: a view 406 wide with lines of 2 and two columns gives (406 - 6) / 2 = 200
    // per cell. Rows work the same way.
    box->setGridLayouts(QVector<ZeGridLayout>(
        sizes.size(), {rows, cols, (v.width() - (cols + 1) * t) / cols, (v.height() - (rows + 1) * t) / rows}));
    return box;
}

// The box shows the page that starts at image `position` of series `series`.
void startAt(ZeGridBoxItem* box, int series, int position)
{
    // The move has to come first, because scrollToCurrentElement() scrolls to whatever element is
    // current. In a 2x2 layout, position should be even for the page to start exactly at that
    // image.
    moveTo(box, box->seriesList().at(series)->at(position));
    box->resetView(0);
    box->scrollToCurrentElement();
}

// "series:position" of the box's current element.
QString shown(const ZeGridBoxItem* box)
{
    // The index is that of the current element, which after a wheel step is the first cell of the
    // page: "0:6" is the page starting at image 6 of the first series.
    return QStringLiteral("%1:%2").arg(box->currentSeries()).arg(box->currentElement().iIndex);
}

// d, u: a wheel turn down or up as the view sends it; R, L: next and previous
// series; j: a jump to page row 3.
void step(ZeGridBoxItem* box, QChar c)
{
    // One character per action lets a data row spell a whole walk as a string, such as "RLdd",
    // with one expected position for each character.
    switch (c.toLatin1()) {
    case 'd': box->filterScrollEvent(-120); break;
    case 'u': box->filterScrollEvent(120); break;
    case 'R': box->getNextSeriesId(); break;
    case 'L': box->getPreviousSeriesId(); break;
    case 'j': box->jumpToImage(3); break;
    default: QFAIL("unknown step");
    }
}

void sendWheel(QWidget* target, int delta, bool* accepted = nullptr)
{
    // The pointer is put in the middle of the target, in local and in global coordinates. A delta
    // of 120 is one notch of a common wheel, negative when turned towards the user.
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(at, QPointF(target->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent() delivers at once instead of queueing, so the caller can check the box on the
    // next line. The value handed back is the result of that delivery.
    const bool result = QCoreApplication::sendEvent(target, &wheel);
    if (accepted)
        *accepted = result;
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first, whose rows QFETCH then reads by column name. Tests share no state: each builds its own
// host and boxes. The host is declared before the scoped boxes, so those are destroyed while the
// host they were given still exists.
class TstBoxLayout : public QObject
{
    Q_OBJECT

private slots:
    void scrollPositions_data();
    void scrollPositions();
    void scrollToCurrentElement();
    void showMode_data();
    void showMode();
    void singleCellView();
    void cineStep();
    void annotationPointSize_data();
    void annotationPointSize();
    void findSyncNode_data();
    void findSyncNode();
    void linkedBoxFollowsWithoutRecursion();
    void linkedBoxFollowsBySliceLocation();
    void navigation_data();
    void navigation();
    void busyBoxRefusesSteps_data();
    void busyBoxRefusesSteps();
    void oneWheelStepIsOneRow();
    void scrollBarDragJumps();
};

void TstBoxLayout::scrollPositions_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    // The view moves by one row of cells, so positions = image rows - visible rows + 1. For 13
    // images in 2x2 there are 7 image rows, the last half filled, giving 7 - 2 + 1 = 6. For 10 in
    // 2x3 there are 4, giving 3. When all images fit, one position is left.
    QTest::addColumn<int>("positions");
    QTest::newRow("13 in 2x2") << 13 << 2 << 2 << 6;
    QTest::newRow("12 in 2x2") << 12 << 2 << 2 << 5;
    QTest::newRow("4 in 2x2") << 4 << 2 << 2 << 1;
    QTest::newRow("10 in 2x3") << 10 << 2 << 3 << 3;
}

void TstBoxLayout::scrollPositions()
{
    QFETCH(int, count);
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, positions);
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(
        shownBox(&host, 0, plainSeries(QStringLiteral("7.1."), count), rows, cols));
    const ZeDicomDirNode* last = box->seriesList().first()->last();
    moveTo(box.data(), last);
    // The bar's height split into one page per scroll position.
    ZeScrollBar* bar = box->scrollBar();
    // The division is whole and the step never falls below 1. Positions count from 0, so the
    // maximum is (positions - 1) steps: six positions end at 5 * step. With a single position the
    // range is empty and the bar is disabled.
    const int step = qMax(1, bar->viewHeight() / positions);
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), positions > 1 ? (positions - 1) * step : 0);
    QCOMPARE(bar->isEnabled(), positions > 1);
    if (positions > 1)
        QCOMPARE(bar->pageStep(), step);
    QCOMPARE(box->currentElement().sSOP, last->referencedSopInstanceUid());
    // An element the box does not hold: one page, the current element kept.
    box->updateLayout(QStringLiteral("unknown"), 0, QStringLiteral("IMAGE"), false, false);
    QCOMPARE(bar->value(), 0);
    QVERIFY(!bar->isEnabled());
    QCOMPARE(box->currentElement().sSOP, last->referencedSopInstanceUid());
}

void TstBoxLayout::scrollToCurrentElement()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, plainSeries(QStringLiteral("7.2."), 20), 2, 2));
    moveTo(box.data(), box->seriesList().first()->first());
    box->setGridLayouts({{2, 2, 100, 100}});
    // Two columns put image 5 in row 5 / 2 = 2. Setting the element alone is followed by an
    // explicit scroll, and the bar value is then that row times the page step.
    tag_BUFFER_ELEMENT element = elementOf(box->seriesList().first()->at(5));
    box->setCurrentElement(element);
    box->scrollToCurrentElement();
    // Image 5 lies in page row 2 (from 0).
    const int step = box->scrollBar()->pageStep();
    QVERIFY(step > 0);
    QCOMPARE(box->scrollBar()->value(), 2 * step);
    // moveTo scrolls to the element the box was on before the move.
    const ZeDicomDirNode* nine = box->seriesList().first()->at(9);
    // Image 9 lies in row 4, yet the bar is expected at row 2, the row of image 5. That tells the
    // scroll to the old element apart from the change to the new one, which is also complete when
    // the call returns.
    box->updateLayout(nine->referencedSopInstanceUid(), 0, QStringLiteral("IMAGE"), true, false);
    QCOMPARE(box->scrollBar()->value(), 2 * box->scrollBar()->pageStep());
    QCOMPARE(box->currentElement().iIndex, 9);
}

void TstBoxLayout::showMode_data()
{
    QTest::addColumn<bool>("multiFrame");
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("force");
    QTest::addColumn<int>("mode");
    // Without force, single images show still and frames run as cine; force swaps the two. Video
    // is expected to stay video even when forced, so it must win over both other choices.
    QTest::newRow("single images") << false << false << false << int(ZeGridBoxItem::Still);
    QTest::newRow("single images, forced") << false << false << true << int(ZeGridBoxItem::Cine);
    QTest::newRow("frames") << true << false << false << int(ZeGridBoxItem::Cine);
    QTest::newRow("frames, forced") << true << false << true << int(ZeGridBoxItem::Still);
    QTest::newRow("video") << false << true << true << int(ZeGridBoxItem::Video);
}

void TstBoxLayout::showMode()
{
    QFETCH(bool, multiFrame);
    QFETCH(bool, video);
    QFETCH(bool, force);
    QFETCH(int, mode);
    FakeHost host;
    auto* series = plainSeries(QStringLiteral("7.3."), 4);
    // The flags are set on every node before the box receives the series, so whichever node the
    // box consults gives the same answer.
    for (ZeDicomDirNode* node : *series) {
        node->setMultiFrame(multiFrame);
        node->setMpegVideo(video);
    }
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, series, 2, 2));
    moveTo(box.data(), series->first(), force);
    QCOMPARE(int(box->currentMode()), mode);
}

void TstBoxLayout::singleCellView()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, plainSeries(QStringLiteral("7.4."), 6), 2, 3));
    const QVector<ZeGridLayout> grid = box->currentLayouts();
    ZeGridItem* cell = box->allGridItems().at(4);
    // The element is copied before the switch to one cell. After setSingleGrid() the test no
    // longer uses the old cell pointer and looks the cell up again by its element.
    const tag_BUFFER_ELEMENT element = cell->element();
    box->setSingleGrid(cell);
    const QSize v = box->view()->viewport()->size();
    const ZeGridLayout single = box->currentLayouts().first();
    QCOMPARE(single.rows, 1);
    QCOMPARE(single.cols, 1);
    // One column has a grid line on either side, so two thicknesses come off the width, and
    // likewise off the height. This is the (n + 1) rule of navigationBox() with n = 1.
    QCOMPARE(single.cellWidth, v.width() - 2 * box->gridThickness());
    QCOMPARE(single.cellHeight, v.height() - 2 * box->gridThickness());
    // The earlier layout must be kept when the single cell replaces it; here that means three
    // columns are still remembered.
    QCOMPARE(box->previousLayouts().first().cols, grid.first().cols);
    QCOMPARE(box->currentElement().sSOP, element.sSOP);
    // The view shows the cell of the element.
    ZeGridItem* shown = nullptr;
    for (ZeGridItem* candidate : box->getCurrentViewGridItems(ZeGridBoxItem::Still, true)) {
        if (candidate->element() == element)
            shown = candidate;
    }
    QVERIFY(shown);
    // The viewport centre is mapped into scene coordinates because the cell's rectangle is given
    // there. Having the cell in the list is not enough: the view must also have scrolled to it.
    const QPointF centre = box->view()->mapToScene(box->view()->viewport()->rect().center());
    QVERIFY(shown->sceneBoundingRect().contains(centre));
}

void TstBoxLayout::cineStep()
{
    FakeHost host;
    auto* series = plainSeries(QStringLiteral("7.5."), 5);
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, series, 1, 1));
    box->setCurrentMode(ZeGridBoxItem::Cine);
    const tag_BUFFER_ELEMENT before = box->currentElement();
    // With five images the valid steps are 0 to 4. The values tried are one below the range, the
    // count itself and one beyond it, and each must leave the current element alone rather than
    // wrap or clamp.
    for (int n : {-1, 5, 6}) {
        box->playCineLoop(n);
        QCOMPARE(box->currentElement().sSOP, before.sSOP);
    }
    box->playCineLoop(2);
    QCOMPARE(box->currentElement().sSOP, QStringLiteral("7.5.2"));
    QCOMPARE(box->currentElement().iIndex, 2);
    // For separate images the frame number stays 0 whatever the step; only nodes marked as
    // multi-frame take it from the step, as the second half checks.
    QCOMPARE(box->currentElement().iFrameNumber, 0);
    // Frames of one object: the frame number follows the step.
    for (ZeDicomDirNode* node : *series)
        node->setMultiFrame(true);
    box->playCineLoop(3);
    QCOMPARE(box->currentElement().iFrameNumber, 3);
}

void TstBoxLayout::annotationPointSize_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    // The value 0 stands for "no size set by the box". The test then compares with the point size
    // a plain Arial font has on the machine running it, so no fixed number is assumed.
    QTest::addColumn<int>("pointSize"); // 0: the font keeps its size
    QTest::newRow("cells of 200 and more") << 1 << 2 << 3;
    QTest::newRow("cells under 50") << 8 << 12 << 0;
}

void TstBoxLayout::annotationPointSize()
{
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, pointSize);
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, plainSeries(QStringLiteral("7.6."), 2), rows, cols));
    const ZeGridItem* cell = box->allGridItems().first();
    const int expected = pointSize ? pointSize : QFont(QStringLiteral("Arial")).pointSize();
    QCOMPARE(cell->annotationFont().pointSize(), expected);
}

void TstBoxLayout::findSyncNode_data()
{
    const double none = qQNaN();
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<double>>("locations"); // of the box's series
    QTest::addColumn<double>("source");           // slice location of the other box's node
    QTest::addColumn<int>("index");               // image index of that node
    QTest::addColumn<int>("target");              // -1: none
    // Mode 1 matches by slice location. For 12 the differences are 12, 2, 8 and 18, so image 1
    // wins, although the source index is 0. The indexes in these rows mostly differ from the
    // target, so a match by position would show up.
    QTest::newRow("slice: nearest location") << 1 << QList<double>{0, 10, 20, 30} << 12.0 << 0 << 1;
    // 15 is 5 away from both 10 and 20. Keeping the first means a later node replaces the best one
    // only when it is strictly nearer.
    QTest::newRow("slice: equally near, the first") << 1 << QList<double>{0, 10, 20, 30} << 15.0 << 3 << 1;
    QTest::newRow("slice: nodes without location skipped") << 1 << QList<double>{none, 10, none, 30} << 2.0 << 0 << 1;
    QTest::newRow("slice: reference without location") << 1 << QList<double>{0, 10, 20, 30} << none << 2 << -1;
    QTest::newRow("slice: no location anywhere") << 1 << QList<double>{none, none, none} << 12.0 << 1 << -1;
    // The search accepts only differences below 32976. Here they are 32976, 32977 and 40000, so
    // nothing matches, the exact limit included; in the next row 32975.5 is just inside it.
    QTest::newRow("slice: every difference 32976 or more")
        << 1 << QList<double>{-32976, 32977, 40000} << 0.0 << 1 << -1;
    QTest::newRow("slice: just under 32976") << 1 << QList<double>{40000, 32975.5} << 0.0 << 0 << 1;
    // Mode 0 matches by image index and ignores locations. An index at or past the count gives the
    // last node, so 3 and 7 both give 2 in a series of three, but a negative index gives none.
    // Modes other than 0 and 1 find nothing here.
    QTest::newRow("position: same index") << 0 << QList<double>{0, 10, 20, 30} << 12.0 << 2 << 2;
    QTest::newRow("position: index equal to the count, last") << 0 << QList<double>{0, 10, 20} << none << 3 << 2;
    QTest::newRow("position: index past the end, last") << 0 << QList<double>{0, 10, 20} << none << 7 << 2;
    QTest::newRow("position: negative index, none") << 0 << QList<double>{0, 10, 20} << none << -1 << -1;
    QTest::newRow("other mode, none") << 2 << QList<double>{0, 10, 20} << 10.0 << 1 << -1;
}

void TstBoxLayout::findSyncNode()
{
    QFETCH(int, mode);
    QFETCH(QList<double>, locations);
    QFETCH(double, source);
    QFETCH(int, index);
    QFETCH(int, target);
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(makeBox(&host, 0));
    // Checked while the box still has no series, so a null node must be turned down without any
    // list to search.
    QVERIFY(!box->findSyncNode(nullptr, mode));
    box->setSeriesList({slicedSeries(QStringLiteral("7.7."), locations)}, true);
    // This node belongs to the test and not to the box. It stands for the current node of the
    // other box, so a result can never be the node itself.
    QScopedPointer<ZeDicomDirNode> node(plainNode(QStringLiteral("other"), index));
    if (qIsNaN(source))
        node->setNoSliceLocation(true);
    else
        node->setSliceLocation(source);
    ZeDicomDirNode* found = box->findSyncNode(node.data(), mode);
    if (target < 0)
        QVERIFY(!found);
    else
        QCOMPARE(found, box->seriesList().first()->at(target));
}

void TstBoxLayout::linkedBoxFollowsWithoutRecursion()
{
    FakeHost host;
    const double none = qQNaN();
    QList<double> unplaced;
    // With no slice location on any node, a match by location is impossible and the boxes can only
    // follow each other by image index.
    for (int i = 0; i < 20; ++i)
        unplaced << none;
    ZeGridBoxItem* a = shownBox(&host, 0, slicedSeries(QStringLiteral("7.8."), unplaced), 2, 2);
    ZeGridBoxItem* b = shownBox(&host, 1, slicedSeries(QStringLiteral("7.9."), unplaced), 2, 2);
    host.boxes << a << b;
    // Each box linked with the other.
    QAction toB;
    // The action's data carries the number of the box to link with. The numbers match both the
    // second argument of shownBox() and the order in host.boxes, so 1 leads to b and 0 to a.
    toB.setData(1);
    a->linkBoxWith(&toB);
    QAction toA;
    toA.setData(0);
    b->linkBoxWith(&toA);
    QCOMPARE(a->linkedBox().data(), b);
    QCOMPARE(b->linkedBox().data(), a);
    moveTo(a, a->seriesList().first()->first());
    moveTo(b, b->seriesList().first()->first());

    // The spies are made after the setup moves, so they count only the signals caused by the sync.
    QSignalSpy bLayout(b, &ZeGridBoxItem::layoutChanged);
    QSignalSpy aLayout(a, &ZeGridBoxItem::layoutChanged);
    a->setCurrentElement(elementOf(a->seriesList().first()->at(9)));
    a->syncLinkedBoxes();
    // Box b goes to the page that shows its image 9, starting at image 8.
    QCOMPARE(b->currentElement().iIndex, 8);
    // The two elements differ on purpose: currentElement() is the first cell of the page and
    // viewElement() the matched image. Image 9 is in row 9 / 2 = 4, which starts at image 8 and
    // puts the bar at 4 page steps.
    QCOMPARE(b->viewElement().iIndex, 9);
    QCOMPARE(b->scrollBar()->value(), 4 * b->scrollBar()->pageStep());
    // The links form a circle, so b moving could move a, which could move b again. One signal from
    // b and none from a show that the sync stops after one hop, and both syncing flags must be
    // down again afterwards.
    QCOMPARE(bLayout.count(), 1);
    QVERIFY(!b->isSyncing());
    // Box a is not brought back in by the box it moved.
    QCOMPARE(a->currentElement().iIndex, 9);
    QCOMPARE(aLayout.count(), 0);
    QVERIFY(!a->isSyncing());
    delete a;
    delete b;
}

void TstBoxLayout::linkedBoxFollowsBySliceLocation()
{
    FakeHost host;
    QList<double> ascending;
    QList<double> descending;
    // The two series run in opposite directions, so equal index and equal location name different
    // images: a has 5 * 9 = 45 at image 9, b has 95 - 5 * 10 = 45 at image 10.
    for (int i = 0; i < 20; ++i) {
        ascending << 5.0 * i;
        descending << 95.0 - 5.0 * i;
    }
    ZeGridBoxItem* a = shownBox(&host, 0, slicedSeries(QStringLiteral("7.10."), ascending), 2, 2);
    ZeGridBoxItem* b = shownBox(&host, 1, slicedSeries(QStringLiteral("7.11."), descending), 2, 2);
    host.boxes << a << b;
    QAction toB;
    toB.setData(1);
    // Only a is linked here; b has no link back, so this test is about the choice of image alone.
    a->linkBoxWith(&toB);
    moveTo(a, a->seriesList().first()->first());
    moveTo(b, b->seriesList().first()->first());
    // Image 9 of a lies at 45, image 10 of b too (by index b would show 9).
    a->setCurrentElement(elementOf(a->seriesList().first()->at(9)));
    a->syncLinkedBoxes();
    QCOMPARE(b->viewElement().iIndex, 10);
    const int first = b->currentElement().iIndex;
    // The page holds four cells, so image 10 is on it when the first index is between 7 and 10.
    // The exact page start is left open.
    QVERIFY2(first <= 10 && 10 < first + 4, qPrintable(QString::number(first)));
    delete a;
    delete b;
}

void TstBoxLayout::navigation_data()
{
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QList<int>>("reports");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("expected"); // after each step
    // A wheel step moves one row, two images. Ten images fill 5 rows, so the last page starts at
    // row 5 - 2 = 3, image 6; the next step down leaves the series and opens the following one at
    // its first image.
    QTest::newRow("2x2 over 10: rows, then the next series")
        << QList<int>{10, 6} << QList<int>{} << "0:0" << "dddd" << QStringList{"0:2", "0:4", "0:6", "1:0"};
    // Going back opens the previous series on its last page, not its first. Nine images also need
    // 5 rows, so the next case ends at 6 as well, and 7 images need 4 rows and end at 4.
    QTest::newRow("back from the first page, 10 images: last page at 6")
        << QList<int>{10, 6} << QList<int>{} << "1:0" << "uu" << QStringList{"0:6", "0:4"};
    QTest::newRow("back from the first page, 9 images: last page at 6")
        << QList<int>{9, 6} << QList<int>{} << "1:0" << "u" << QStringList{"0:6"};
    QTest::newRow("back from the first series wraps to the last")
        << QList<int>{4, 7} << QList<int>{} << "0:0" << "u" << QStringList{"1:4"};
    // From series 1 the step passes the report at 2 and lands on 3, then wraps to 0; going back
    // wraps to 3 again. Four images fit on one page, so its last page is also 0.
    QTest::newRow("next series wraps and skips reports")
        << QList<int>{4, 4, 4, 4} << QList<int>{2} << "1:0" << "RRL" << QStringList{"3:0", "0:0", "3:0"};
    QTest::newRow("previous series skips reports")
        << QList<int>{6, 4, 4} << QList<int>{1} << "2:0" << "L" << QStringList{"0:2"};
    QTest::newRow("a jump to a page row") << QList<int>{10} << QList<int>{} << "0:0" << "j" << QStringList{"0:6"};
    // With nowhere else to go, R and L leave the page alone. The wheel still moves within the
    // series, from 4 to 6, and then stops at the last page instead of wrapping to the top.
    QTest::newRow("one series ignores the series steps")
        << QList<int>{10} << QList<int>{} << "0:4" << "RLdd" << QStringList{"0:4", "0:4", "0:6", "0:6"};
    // The search for a series that is not a report must end after one round; without that limit it
    // would go round forever here.
    QTest::newRow("every other series a report: one pass, no move")
        << QList<int>{4, 4, 4} << QList<int>{1, 2} << "0:0" << "RLdu" << QStringList{"0:0", "0:0", "0:0", "0:0"};
}

void TstBoxLayout::navigation()
{
    QFETCH(QList<int>, sizes);
    QFETCH(QList<int>, reports);
    QFETCH(QString, start);
    QFETCH(QString, steps);
    QFETCH(QStringList, expected);
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(navigationBox(&host, sizes, reports, 2, 2));
    startAt(box.data(), start.section(':', 0, 0).toInt(), start.section(':', 1, 1).toInt());
    QCOMPARE(shown(box.data()), start);
    for (int i = 0; i < steps.size(); ++i) {
        // A new spy for every step starts at zero, so signals from earlier steps or from startAt()
        // cannot hide a missing one.
        QSignalSpy layout(box.data(), &ZeGridBoxItem::layoutChanged);
        const QString before = shown(box.data());
        step(box.data(), steps.at(i));
        QCOMPARE(shown(box.data()), expected.at(i));
        // Each move asks for the new page once; a refused step asks nothing.
        QCOMPARE(layout.isEmpty(), before == expected.at(i));
        // The bar shows the page row of the first cell.
        const ZeScrollBar* bar = box->scrollBar();
        // The layouts here have two columns, so the row is the index divided by 2: a page starting
        // at image 6 is row 3. After a change of series the page step may differ, which is why it
        // is read again each time.
        const int row = box->currentElement().iIndex / 2;
        QCOMPARE(bar->value(), row * bar->pageStep());
        // The first cell of the page is in view and selected.
        const tag_BUFFER_ELEMENT e = box->currentElement();
        const QRectF page = box->getCurrentViewGeometry(e.sSOP, e.iFrameNumber, e.sType);
        const QRectF visible = box->view()->mapToScene(box->view()->viewport()->rect()).boundingRect();
        // The test point lies 4 units inside the cell, because a corner exactly on the edge of the
        // visible area could fail through rounding.
        QVERIFY(visible.contains(page.topLeft() + QPointF(4, 4)));
        QVERIFY(!box->selectionCell().isNull());
    }
}

void TstBoxLayout::busyBoxRefusesSteps_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QStringList>("expected"); // after d, j and R from 0:2
    QTest::newRow("loadingNewPatient") << "loadingNewPatient" << QStringList{"0:2", "0:2", "0:2"};
    // These two flags hold back the wheel and the jump but still let the box change series. The
    // other refusing flags stop all three, while plain loading of still images stops none: 2 goes
    // to 4, the jump to row 3 gives 6, then the next series opens.
    QTest::newRow("loadingSeriesOnBox") << "loadingSeriesOnBox" << QStringList{"0:2", "0:2", "1:0"};
    QTest::newRow("loadingOtherBox") << "loadingOtherBox" << QStringList{"0:2", "0:2", "1:0"};
    QTest::newRow("askingInformation") << "askingInformation" << QStringList{"0:2", "0:2", "0:2"};
    QTest::newRow("loadingSeriesForPrint") << "loadingSeriesForPrint" << QStringList{"0:2", "0:2", "0:2"};
    QTest::newRow("loading still images moves") << "loading" << QStringList{"0:4", "0:6", "1:0"};
}

void TstBoxLayout::busyBoxRefusesSteps()
{
    QFETCH(QString, flag);
    QFETCH(QStringList, expected);
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(navigationBox(&host, {10, 6}, {}, 2, 2));
    startAt(box.data(), 0, 2);
    const QMap<QString, std::function<void(bool)>> setters{
        {"loadingNewPatient", [&](bool on) { box->setLoadingNewPatient(on); }},
        {"loadingSeriesOnBox", [&](bool on) { box->setLoadingSeriesOnBox(on); }},
        {"loadingOtherBox", [&](bool on) { box->setLoadingOtherBox(on); }},
        {"askingInformation", [&](bool on) { box->setAskingInformation(on); }},
        {"loadingSeriesForPrint", [&](bool on) { box->setLoadingSeriesForPrint(on); }},
        {"loading", [&](bool on) { box->setLoading(on); }},
    };
    // value() returns an empty std::function for an unknown key, and calling that throws, so a
    // misspelt flag is caught here first.
    QVERIFY(setters.contains(flag));
    setters.value(flag)(true);
    const QString steps = QStringLiteral("djR");
    for (int i = 0; i < steps.size(); ++i) {
        step(box.data(), steps.at(i));
        QCOMPARE(shown(box.data()), expected.at(i));
    }
    setters.value(flag)(false);
}

void TstBoxLayout::oneWheelStepIsOneRow()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(navigationBox(&host, {10, 6}, {}, 2, 2));
    startAt(box.data(), 0, 0);
    ZeScrollBar* bar = box->scrollBar();
    // The page step can be kept for the whole walk because the box stays in the first series with
    // the same layout.
    const int page = bar->pageStep();
    // Over the view: the view's scroll request alone moves the box.
    sendWheel(box->view()->viewport(), -120);
    QCOMPARE(shown(box.data()), QStringLiteral("0:2"));
    QCOMPARE(bar->value(), page);
    // Over the scroll bar: the box's filter takes it, the bar does not scroll.
    bool accepted = false;
    // If both the filter and the bar reacted to one event, the box would end two rows on, or the
    // bar would leave the box's row. Checking both position and value rules that out.
    sendWheel(bar, -120, &accepted);
    QVERIFY(accepted);
    QCOMPARE(shown(box.data()), QStringLiteral("0:4"));
    QCOMPARE(bar->value(), 2 * page);
    sendWheel(bar, 120);
    QCOMPARE(shown(box.data()), QStringLiteral("0:2"));
    QCOMPARE(bar->value(), page);

    // A box without series swallows the wheel and stays as it is.
    QScopedPointer<ZeGridBoxItem> empty(makeBox(&host, 1));
    QSignalSpy layout(empty.data(), &ZeGridBoxItem::layoutChanged);
    accepted = false;
    sendWheel(empty->scrollBar(), -120, &accepted);
    QVERIFY(accepted);
    sendWheel(empty->view()->viewport(), 120);
    // The steps are also called directly, since buttons or keys could reach them without a wheel
    // event; none may touch a series list that is empty or announce a layout.
    empty->getNextImagesId();
    empty->getPreviousSeriesId();
    empty->jumpToImage(2);
    QVERIFY(layout.isEmpty());
}

void TstBoxLayout::scrollBarDragJumps()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(navigationBox(&host, {10, 6}, {}, 2, 2));
    startAt(box.data(), 0, 0);
    ZeScrollBar* bar = box->scrollBar();
    const int page = bar->pageStep();
    // Ten images in 2x2 give four positions, 0 to 3, so the bar ends at three page steps.
    QCOMPARE(bar->maximum(), 3 * page);
    // A drag released just past page row 2 snaps there and shows it.
    bar->setLastValue();
    // A quarter page past row 2 is nearer to row 2 than to row 3, so the release must settle on 2
    // * page and the page must start at image 4.
    bar->setSliderPosition(2 * page + page / 4);
    bar->moveSlider();
    QCOMPARE(bar->value(), 2 * page);
    QCOMPARE(shown(box.data()), QStringLiteral("0:4"));
    // While the box asks for information the page stays, and so does the bar.
    box->setAskingInformation(true);
    bar->setLastValue();
    bar->setSliderPosition(3 * page);
    // The slider was already placed at row 3 when the move is refused, so the bar has to be put
    // back to row 2 or it would no longer match the page shown.
    bar->moveSlider();
    QCOMPARE(shown(box.data()), QStringLiteral("0:4"));
    QCOMPARE(bar->value(), 2 * page);
    box->setAskingInformation(false);
    // A node of another series of the box (a report link): its series and page.
    box->jumpToImage(box->seriesList().at(1)->at(3));
    QCOMPARE(shown(box.data()), QStringLiteral("1:3"));
    // A node the box does not hold changes nothing.
    QScopedPointer<ZeDicomDirNode> stranger(plainNode(QStringLiteral("elsewhere"), 1));
    box->jumpToImage(stranger.data());
    QCOMPARE(shown(box.data()), QStringLiteral("1:3"));
}

// The macro supplies main() with an application object, which the widgets need. Because the
// Q_OBJECT class is defined in a source file, its generated moc code has to be included after it.
QTEST_MAIN(TstBoxLayout)
#include "tst_box_layout.moc"
