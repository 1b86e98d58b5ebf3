// Layout, current element and navigation of a box: scroll range, show mode,
// single-cell view, cine step, annotation point size and linked boxes.
#include "ZeFakeHost.h"
#include "ZeGridItem.h"
#include "ZeView.h"
#include "ZeViewerTestNodes.h"

#include <QAction>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

tag_BUFFER_ELEMENT elementOf(const ZeDicomDirNode* node)
{
    return {node->referencedSopInstanceUid(),
            node->frameNumber(),
            node->originalNumber(),
            node->directoryRecordType(),
            0,
            0};
}

void moveTo(ZeGridBoxItem* box, const ZeDicomDirNode* node, bool force = false)
{
    box->updateLayout(node->referencedSopInstanceUid(), node->frameNumber(), node->directoryRecordType(),
                      false, force);
}

// A series whose nodes lie at the given slice locations (NaN: none).
QList<ZeDicomDirNode*>* slicedSeries(const QString& prefix, const QList<double>& locations)
{
    auto* series = plainSeries(prefix, locations.size());
    for (int i = 0; i < locations.size(); ++i) {
        ZeDicomDirNode* node = series->at(i);
        node->setInformationLoaded(true);
        if (qIsNaN(locations.at(i)))
            node->setNoSliceLocation(true);
        else
            node->setSliceLocation(locations.at(i));
    }
    return series;
}

} // namespace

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
    void syncTarget_data();
    void syncTarget();
    void linkedBoxFollowsWithoutRecursion();
};

void TstBoxLayout::scrollPositions_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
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
    QCOMPARE(box->scrollBar()->minimum(), 1);
    QCOMPARE(box->scrollBar()->maximum(), positions);
    QCOMPARE(box->currentElement().sSOP, last->referencedSopInstanceUid());
    // An element the box does not hold: one page, the current element kept.
    box->updateLayout(QStringLiteral("unknown"), 0, QStringLiteral("IMAGE"), false, false);
    QCOMPARE(box->scrollBar()->maximum(), 1);
    QCOMPARE(box->currentElement().sSOP, last->referencedSopInstanceUid());
}

void TstBoxLayout::scrollToCurrentElement()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, plainSeries(QStringLiteral("7.2."), 20), 2, 2));
    moveTo(box.data(), box->seriesList().first()->first());
    box->setGridLayouts({{2, 2, 100, 100}});
    tag_BUFFER_ELEMENT element = elementOf(box->seriesList().first()->at(5));
    box->setCurrentElement(element);
    box->scrollToCurrentElement();
    QCOMPARE(box->scrollBar()->value(), 3);
    // moveTo scrolls to the element the box was on before the move.
    const ZeDicomDirNode* nine = box->seriesList().first()->at(9);
    box->updateLayout(nine->referencedSopInstanceUid(), 0, QStringLiteral("IMAGE"), true, false);
    QCOMPARE(box->scrollBar()->value(), 3);
    QCOMPARE(box->currentElement().iIndex, 9);
}

void TstBoxLayout::showMode_data()
{
    QTest::addColumn<bool>("multiFrame");
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("force");
    QTest::addColumn<int>("mode");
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
    const tag_BUFFER_ELEMENT element = cell->element();
    box->setSingleGrid(cell);
    const QSize v = box->view()->viewport()->size();
    const ZeGridLayout single = box->currentLayouts().first();
    QCOMPARE(single.rows, 1);
    QCOMPARE(single.cols, 1);
    QCOMPARE(single.cellWidth, v.width() - 2 * box->gridThickness());
    QCOMPARE(single.cellHeight, v.height() - 2 * box->gridThickness());
    QCOMPARE(box->previousLayouts().first().cols, grid.first().cols);
    QCOMPARE(box->currentElement().sSOP, element.sSOP);
    // The view shows the cell of the element.
    ZeGridItem* shown = nullptr;
    for (ZeGridItem* candidate : box->getCurrentViewGridItems(ZeGridBoxItem::Still, true)) {
        if (candidate->element() == element)
            shown = candidate;
    }
    QVERIFY(shown);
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
    for (int n : {-1, 5, 6}) {
        box->playCineLoop(n);
        QCOMPARE(box->currentElement().sSOP, before.sSOP);
    }
    box->playCineLoop(2);
    QCOMPARE(box->currentElement().sSOP, QStringLiteral("7.5.2"));
    QCOMPARE(box->currentElement().iIndex, 2);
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

void TstBoxLayout::syncTarget_data()
{
    const double none = qQNaN();
    QTest::addColumn<QList<double>>("locations"); // of the box's series
    QTest::addColumn<double>("source");           // slice location of the other box's node
    QTest::addColumn<int>("index");               // image index of that node
    QTest::addColumn<int>("target");              // -1: none
    QTest::newRow("nearest location") << QList<double>{0, 10, 20, 30} << 12.0 << 0 << 1;
    QTest::newRow("equally near: the first") << QList<double>{0, 10, 20, 30} << 15.0 << 3 << 1;
    QTest::newRow("nodes without location skipped") << QList<double>{none, 10, none, 30} << 2.0 << 0 << 1;
    QTest::newRow("no location: same index") << QList<double>{0, 10, 20, 30} << none << 2 << 2;
    QTest::newRow("no location anywhere") << QList<double>{none, none, none} << 12.0 << 1 << 1;
    QTest::newRow("index past the end: last") << QList<double>{0, 10, 20} << none << 7 << 2;
    QTest::newRow("negative index: none") << QList<double>{0, 10, 20} << none << -1 << -1;
}

void TstBoxLayout::syncTarget()
{
    QFETCH(QList<double>, locations);
    QFETCH(double, source);
    QFETCH(int, index);
    QFETCH(int, target);
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(makeBox(&host, 0));
    box->setSeriesList({slicedSeries(QStringLiteral("7.7."), locations)}, true);
    QScopedPointer<ZeDicomDirNode> node(plainNode(QStringLiteral("other"), index));
    if (qIsNaN(source))
        node->setNoSliceLocation(true);
    else
        node->setSliceLocation(source);
    ZeDicomDirNode* found = box->syncTarget(node.data());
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
    for (int i = 0; i < 20; ++i)
        unplaced << none;
    ZeGridBoxItem* a = shownBox(&host, 0, slicedSeries(QStringLiteral("7.8."), unplaced), 2, 2);
    ZeGridBoxItem* b = shownBox(&host, 1, slicedSeries(QStringLiteral("7.9."), unplaced), 2, 2);
    host.boxes << a << b;
    // Each box linked with the other.
    QAction toB;
    toB.setData(1);
    a->linkBoxWith(&toB);
    QAction toA;
    toA.setData(0);
    b->linkBoxWith(&toA);
    QCOMPARE(a->linkedBox().data(), b);
    QCOMPARE(b->linkedBox().data(), a);
    moveTo(a, a->seriesList().first()->first());
    moveTo(b, b->seriesList().first()->first());

    QSignalSpy bLayout(b, &ZeGridBoxItem::layoutChanged);
    QSignalSpy aLayout(a, &ZeGridBoxItem::layoutChanged);
    a->setCurrentElement(elementOf(a->seriesList().first()->at(9)));
    a->syncLinkedBoxes();
    // Box b goes to the page that shows its image 9, starting at image 8.
    QCOMPARE(b->currentElement().iIndex, 8);
    QCOMPARE(b->viewElement().iIndex, 9);
    QCOMPARE(b->scrollBar()->value(), 5);
    QCOMPARE(bLayout.count(), 1);
    QVERIFY(!b->isSyncing());
    // Box a is not brought back in by the box it moved.
    QCOMPARE(a->currentElement().iIndex, 9);
    QCOMPARE(aLayout.count(), 0);
    QVERIFY(!a->isSyncing());
    delete a;
    delete b;
}

QTEST_MAIN(TstBoxLayout)
#include "tst_box_layout.moc"
