// A box's series lists and series menu (reloads, sorting, the refresh after a
// series expansion, the enabled state of the series entries across boxes) and
// its remaining state (letting go of images, emptying cells, the "Original
// WL/WW" text, measure colours).
#include "ZeDicom.h"
#include "ZeFakeHost.h"
#include "ZeGridItem.h"
#include "ZeScene.h"
#include "ZeView.h"
#include "ZeViewerTestNodes.h"

#include <QActionGroup>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

namespace {

using Lists = QList<QList<ZeDicomDirNode*>*>;

// Numbering starts at 1 and is padded to four digits, so ("block", 4) asks for block/IM0001 to
// block/IM0004. Each image comes with one reference that belongs to the test, which gives it back
// through dropDelivered.
QList<ZeDicomImage*> deliveredSeries(const QString& folder, int count)
{
    QList<ZeDicomImage*> images;
    for (int k = 1; k <= count; ++k)
        images << deliveredImage(QStringLiteral("%1/IM%2").arg(folder).arg(k, 4, 10, QLatin1Char('0')));
    return images;
}

// Plain series whose nodes carry their series index, as the reader sets it.
Lists indexedSeries(const QStringList& prefixes, int count)
{
    // The position of a prefix becomes the series index: {"a", "k", "c"} gives nodes with index 0,
    // 1 and 2. The caller owns the lists and frees them with deleteSeriesLists.
    Lists lists;
    for (int s = 0; s < prefixes.size(); ++s) {
        auto* series = plainSeries(prefixes.at(s), count);
        for (ZeDicomDirNode* node : *series)
            node->setSeriesIndex(qint16(s));
        lists << series;
    }
    return lists;
}

// Identifies an image by values instead of by node pointer, so the result stays usable after the
// node is freed and also fits a clone of the node.
tag_BUFFER_ELEMENT elementOf(const ZeDicomDirNode* node)
{
    tag_BUFFER_ELEMENT e;
    e.sSOP = node->referencedSopInstanceUid();
    e.iFrameNumber = node->frameNumber();
    e.iIndex = node->originalNumber();
    e.sType = node->directoryRecordType();
    return e;
}

// The record an expansion hands to refreshSeriesList. kind is one of the tag_ESPANSION values as
// an int, and the series index is taken from the node itself.
tag_ESPANSION expansionOf(const ZeDicomDirNode* node, int kind)
{
    tag_ESPANSION record;
    record.bEspanded = true;
    record.element = elementOf(node);
    record.iSeriesIndex = node->seriesIndex();
    record.iKind = kind;
    return record;
}

// An empty series adds an empty string rather than being skipped, so the length of the result is
// also the number of series in the box.
QStringList firstUids(const ZeGridBoxItem* box)
{
    QStringList uids;
    for (const QList<ZeDicomDirNode*>* series : box->seriesList())
        uids << (series->isEmpty() ? QString() : series->first()->referencedSopInstanceUid());
    return uids;
}

// The series entries the box's menu will hold: "All series", then one
// checkable entry per series carrying the element of its first image.
QActionGroup* seriesEntries(ZeGridBoxItem* box, const Lists& lists, int checked)
{
    // The group is a child of the box and the actions are children of the group, so deleting the
    // box frees the whole menu. An action created with a group as its parent joins that group by
    // itself.
    auto* group = new QActionGroup(box);
    group->setExclusive(true);
    auto* all = new QAction(QStringLiteral("All series"), group);
    all->setCheckable(true);
    // The plain number -1 tells this entry apart from the series entries, whose data is an
    // element.
    all->setData(-1);
    for (const QList<ZeDicomDirNode*>* series : lists) {
        auto* entry = new QAction(series->first()->referencedSopInstanceUid(), group);
        entry->setCheckable(true);
        entry->setData(QVariant::fromValue(elementOf(series->first())));
    }
    // The index counts the "All series" entry, so series s sits at s + 1: 1 checks the first
    // series and 0 would check all of them.
    group->actions().at(checked)->setChecked(true);
    box->setActionsMenu(group);
    return group;
}

// The states come in the order the actions were added: "All series" first, then the series.
QList<bool> enabledStates(const ZeGridBoxItem* box)
{
    QList<bool> states;
    for (QAction* entry : box->actionsMenu()->actions())
        states << entry->isEnabled();
    return states;
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to get its rows. Every test builds its own FakeHost and boxes, so none depends on what
// another left behind.
class TstBoxSeries : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests, so that the pointer type is known to the meta-object system when
    // it travels as a signal or queued argument.
    void initTestCase() { qRegisterMetaType<ZeDicomImage*>(); }

    // Lists and menus
    void keepOnlyRedisplaysAndSortShowsFirstNode();
    void reloadTakesTheChosenSeries_data();
    void reloadTakesTheChosenSeries();
    void refreshKeepsOrReplacesThePage_data();
    void refreshKeepsOrReplacesThePage();
    void twoBoxesRefreshedTwice();
    void seriesEntriesAcrossBoxes();
    // State
    void detachKeepsImagesAndTexts();
    void removeChildItemsOutsideThePage_data();
    void removeChildItemsOutsideThePage();
    void originalWindowLevelText();
    void randomMeasureColor();
    void annotationStyleResets();
};

// With keep set, reloadAll must ignore the series number 3 it is given: the lists and the number
// -1 stay, and only the first layout is announced again. Sorting then reorders the nodes inside
// those same lists.
void TstBoxSeries::keepOnlyRedisplaysAndSortShowsFirstNode()
{
    FakeHost host;
    // The window's list differs from the box's: keep must not look at it.
    host.patientSeries = {indexedSeries({QStringLiteral("w")}, 2)};
    auto* series = plainSeries(QStringLiteral("n"), 4);
    for (int k = 0; k < series->size(); ++k)
        series->at(k)->setImageNumber(quint16(k + 1));
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, series, 2, 2));
    box->setPatientIndex(0);
    box->setSeriesNumber(-1);
    const Lists before = box->seriesList();
    QSignalSpy first(box.data(), &ZeGridBoxItem::firstLayoutChanged);

    box->reloadAll(0, 3, true);
    // This compares the pointers to the series, so it proves that the same list objects are still
    // in place, not merely equal copies.
    QCOMPARE(box->seriesList(), before);
    QCOMPARE(box->seriesNumber(), -1);
    QCOMPARE(box->currentElement().sSOP, QStringLiteral("n0"));
    QCOMPARE(box->currentImage(), nullptr);
    QCOMPARE(first.count(), 1);

    // Image numbers descending: the former last node comes first.
    box->setSortMode(6);
    box->sortImages();
    // Still equal although the order has changed, because the sort works inside each list and the
    // comparison sees only the list pointers.
    QCOMPARE(box->seriesList(), before);
    // The image numbers run from 1 for n0 to 4 for n3, so in descending order n3 leads.
    QCOMPARE(box->currentElement().sSOP, QStringLiteral("n3"));
    QCOMPARE(box->currentElement().iIndex, 0);
    QCOMPARE(host.indicatorStops, 1);
    QCOMPARE(first.count(), 2);
    // The box frees the "n" series it was given; the window's lists remain the test's to free.
    box.reset();
    for (auto& lists : host.patientSeries)
        deleteSeriesLists(lists);
}

// The series number is an index into the window's three lists, with -1 for all of them. 3 is one
// past the last index and must leave the box empty.
void TstBoxSeries::reloadTakesTheChosenSeries_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("boxNumber");
    QTest::addColumn<int>("seriesNumber");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("mode 0, all") << 0 << 0 << -1 << QStringList{"a0", "k0", "c0"};
    QTest::newRow("mode 0, series 2") << 0 << 0 << 2 << QStringList{"c0"};
    QTest::newRow("mode 1, box 1, series 2") << 1 << 1 << 2 << QStringList{"c0"};
    QTest::newRow("mode 1, box 0, the key object") << 1 << 0 << 1 << QStringList{"k0"};
    QTest::newRow("out of range") << 0 << 0 << 3 << QStringList{};
}

// Without keep, the box drops its old series and takes copies of the window's. For example, series
// 2 of {a, k, c} leaves one list in the box, starting with c0.
void TstBoxSeries::reloadTakesTheChosenSeries()
{
    QFETCH(int, mode);
    QFETCH(int, boxNumber);
    QFETCH(int, seriesNumber);
    QFETCH(QStringList, shown);
    FakeHost host;
    host.mode = mode;
    Lists window = indexedSeries({QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("c")}, 3);
    window.at(1)->first()->setDirectoryRecordType(QStringLiteral("KEY OBJECT DOC"));
    host.patientSeries = {window};
    // The box held other nodes before: they are freed (sanitizer build).
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, boxNumber, plainSeries(QStringLiteral("old"), 5), 2, 2));
    box->reloadAll(0, seriesNumber, false);
    QCOMPARE(firstUids(box.data()), shown);
    QCOMPARE(box->patientIndex(), 0);
    // The number asked for is stored even when it is out of range, while the current series is 0
    // in each row.
    QCOMPARE(box->seriesNumber(), seriesNumber);
    QCOMPARE(box->currentSeries(), 0);
    // value(0) gives an empty string for an empty list, so the out-of-range row expects an element
    // without a UID.
    QCOMPARE(box->currentElement().sSOP, shown.value(0));
    if (!shown.isEmpty()) {
        QCOMPARE(box->currentLayouts().size(), shown.size());
        // The box's nodes are its own, not the window's.
        QVERIFY(!window.at(0)->contains(box->seriesList().first()->first()));
        // contains compares node pointers, so a copy carrying the same UID passes and a shared
        // node fails.
        QVERIFY(!window.at(2)->contains(box->seriesList().first()->first()));
    }
    // Box and window are freed separately; a node held by both would be deleted twice here.
    box.reset();
    deleteSeriesLists(window);
}

// The page survives when a series other than the current one expands, except for a localizer. An
// expansion of a series the box does not hold, or one that arrives while closing, changes nothing
// at all.
void TstBoxSeries::refreshKeepsOrReplacesThePage_data()
{
    QTest::addColumn<int>("expandedSeries"); // -1: a series the box does not hold
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("closing");
    QTest::addColumn<bool>("pageKept");
    QTest::addColumn<bool>("listsKept");
    QTest::newRow("other series, multi-frame") << 1 << int(tag_ESPANSION::MultiFrame) << false << true << false;
    QTest::newRow("other series, key object") << 1 << int(tag_ESPANSION::KeyObject) << false << true << false;
    QTest::newRow("other series, localizer") << 1 << int(tag_ESPANSION::Localizer) << false << false << false;
    QTest::newRow("current series") << 0 << int(tag_ESPANSION::MultiFrame) << false << false << false;
    QTest::newRow("not held") << -1 << int(tag_ESPANSION::MultiFrame) << false << true << true;
    QTest::newRow("while closing") << 0 << int(tag_ESPANSION::MultiFrame) << true << true << true;
}

// Shows the four images of "block", reports an expansion and checks three things: the list
// pointers, the images in the cells and the signal for a new current layout.
void TstBoxSeries::refreshKeepsOrReplacesThePage()
{
    QFETCH(int, expandedSeries);
    QFETCH(int, kind);
    QFETCH(bool, closing);
    QFETCH(bool, pageKept);
    QFETCH(bool, listsKept);
    FakeHost host;
    Lists lists{viewerSeries(QStringLiteral("block"), 4, 0), viewerSeries(QStringLiteral("xa"), 3, 1)};
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, lists.at(0), 2, 2));
    // The new lists include the one the box already shows, and its nodes are still used below, so
    // it must survive this call.
    box->setSeriesList(lists, false);
    box->initLayout();
    box->resetView(1);
    const QList<ZeDicomImage*> images = deliveredSeries(QStringLiteral("block"), 4);
    box->manageImages(images);
    for (ZeDicomImage* image : images)
        QCOMPARE(image->refCount(), 2);
    const Lists before = box->seriesList();
    // Read before the refresh, because a refresh that replaces the lists frees this node.
    const QString firstUid = lists.at(0)->first()->referencedSopInstanceUid();
    box->setClose(closing);
    QSignalSpy current(box.data(), &ZeGridBoxItem::currentLayoutChanged);

    // A node in none of the box's lists. The test owns it and deletes it at the end, whichever row
    // runs.
    ZeDicomDirNode* stranger = viewerNode(QStringLiteral("other/IM0001"), 0, 7);
    const ZeDicomDirNode* named = expandedSeries < 0 ? stranger : lists.at(expandedSeries)->first();
    // The clones are handed over for good: the test keeps no pointer to them and frees nothing,
    // even in the rows where the box stays with its old lists.
    box->refreshSeriesList(cloneSeriesListsUnloaded(lists), expansionOf(named, kind));

    QCOMPARE(box->seriesList() == before, listsKept);
    QCOMPARE(firstUids(box.data()).size(), 2);
    for (ZeDicomImage* image : images) {
        ZeGridItem* cell = box->getGridItem(image);
        QCOMPARE(cell && cell->dicomImage() == image, pageKept);
        // Two references mean the test's and the box's. A replaced page gives up its own, which
        // leaves 1.
        QCOMPARE(image->refCount(), pageKept ? 2 : 1);
    }
    QCOMPARE(current.count(), pageKept || closing ? 0 : 1);
    if (!pageKept)
        QCOMPARE(box->currentElement().sSOP, firstUid);
    // The box owns the lists it kept and has freed those it replaced.
    box.reset();
    delete stranger;
    dropDelivered(images);
}

void TstBoxSeries::twoBoxesRefreshedTwice()
{
    // Each box owns what it is served; two rounds of refreshes over two boxes
    // showing images leave no node or image behind (sanitizer build).
    FakeHost host;
    // The study stays the test's. The boxes receive clones, so it can be cloned again for each
    // refresh and is freed once at the end.
    Lists study{viewerSeries(QStringLiteral("block"), 4, 0), viewerSeries(QStringLiteral("xa"), 3, 1)};
    QScopedPointer<ZeGridBoxItem> a(shownBox(&host, 0, cloneSeriesListsUnloaded({study.at(0)}).first(), 2, 2));
    QScopedPointer<ZeGridBoxItem> b(shownBox(&host, 1, cloneSeriesListsUnloaded({study.at(0)}).first(), 2, 2));
    host.boxes = {a.data(), b.data()};
    const QList<ZeDicomImage*> images = deliveredSeries(QStringLiteral("block"), 4);
    // Round 0 names the first node of "block", the series on show; round 1 names the first node of
    // "xa".
    for (int round = 0; round < 2; ++round) {
        for (ZeGridBoxItem* box : host.boxes) {
            box->manageImages(images);
            box->refreshSeriesList(cloneSeriesListsUnloaded(study),
                                   expansionOf(study.at(round)->first(), tag_ESPANSION::MultiFrame));
            QCOMPARE(firstUids(box).size(), 2);
        }
    }
    // Two rounds over two boxes: each refresh asks the host for the preview menu once.
    QCOMPARE(host.calls.count(QStringLiteral("createPreviewsBarListMenuActions")), 4);
    a.reset();
    b.reset();
    for (ZeDicomImage* image : images)
        QCOMPARE(image->refCount(), 1);
    dropDelivered(images);
    deleteSeriesLists(study);
}

// The states are listed as all, A, B, C. A series shown in one box is to be disabled in the
// others, while the "All series" entry stays enabled.
void TstBoxSeries::seriesEntriesAcrossBoxes()
{
    FakeHost host;
    host.mainBoxes = 1;
    Lists lists = indexedSeries({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, 1);
    QScopedPointer<ZeGridBoxItem> a(makeBox(&host, 0));
    QScopedPointer<ZeGridBoxItem> b(makeBox(&host, 1));
    seriesEntries(a.data(), lists, 1); // shows A
    seriesEntries(b.data(), lists, 2); // shows B
    host.boxes = {a.data(), b.data()};

    // Another box's checked entry disables the same series here, not the own one.
    a->refreshSeriesMenu(host.boxes);
    // Only B is disabled, since b shows it. A stays enabled because it is a's own checked entry.
    QCOMPARE(enabledStates(a.data()), (QList<bool>{true, true, false, true}));

    // Both shown series are disabled in both boxes; the all-series entry
    // stays offered in every box, the main box too, however many boxes there are.
    for (ZeGridBoxItem* box : host.boxes)
        box->updateCurrentMenuActions();
    QCOMPARE(enabledStates(a.data()), (QList<bool>{true, false, false, true}));
    QCOMPARE(enabledStates(b.data()), (QList<bool>{true, false, false, true}));

    QScopedPointer<ZeGridBoxItem> c(makeBox(&host, 2));
    seriesEntries(c.data(), lists, 3);
    host.boxes << c.data();
    for (ZeGridBoxItem* box : host.boxes)
        box->updateCurrentMenuActions();
    // c shows C, so now all three series are taken and only the first entry is left enabled.
    QCOMPARE(enabledStates(a.data()), (QList<bool>{true, false, false, false}));
    QCOMPARE(enabledStates(c.data()), (QList<bool>{true, false, false, false}));

    // Copying from itself changes nothing; from another box takes its states.
    b->actionsMenu()->actions().at(0)->setEnabled(false);
    // b is box 1 itself, so the first entry, just disabled by hand, must stay disabled.
    b->updatePreviewsMenu(1);
    QCOMPARE(enabledStates(b.data()), (QList<bool>{false, false, false, false}));
    // The first entry of c was enabled until now, so its change to false shows that the states
    // came from b.
    c->updatePreviewsMenu(1);
    QCOMPARE(enabledStates(c.data()), (QList<bool>{false, false, false, false}));
    c.reset();
    a.reset();
    b.reset();
    // The menus hold copies of the elements, not the nodes, so the lists are still the test's to
    // free.
    deleteSeriesLists(lists);
}

// After detachImages the scene can be cleared without taking the image or its texts along, and the
// image belongs to the worker thread.
void TstBoxSeries::detachKeepsImagesAndTexts()
{
    FakeHost host;
    QThread worker;
    worker.start();
    host.worker = &worker;
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, viewerSeries(QStringLiteral("block"), 1), 1, 1));
    ZeDicomImage* image = deliveredImage(QStringLiteral("block/IM0001"));
    box->manageImages({image});
    ZeGridItem* cell = box->getGridItem(image);
    QVERIFY(cell);
    QCOMPARE(image->refCount(), 2);
    // The overlay hangs the image's texts in its cell.
    QPointer<ZeAnnotationText> zoom = image->zoomText();
    QPointer<ZeAnnotationText> level = image->windowLevelText();
    zoom->setParentItem(cell);
    // As children of the cell, the texts would be deleted with it by the clear below unless
    // detachImages takes them out first.
    level->setParentItem(cell);

    box->detachImages();
    box->scene()->clear();
    // A QPointer turns null when its object is deleted, so this proves that the text outlived the
    // scene's items.
    QVERIFY(zoom);
    QVERIFY(level);
    QCOMPARE(zoom->scene(), nullptr);
    QCOMPARE(image->scene(), nullptr);
    QCOMPARE(image->refCount(), 1);
    QCOMPARE(image->thread(), &worker);
    QCOMPARE(box->currentImage(), nullptr);

    // The texts go in this thread, the image in the worker's, as an eviction frees it.
    box.reset();
    delete zoom.data();
    delete level.data();
    QObject context;
    // The lambda runs in the thread of its context object. The blocking call needs that thread to
    // be another one with a running event loop, or it would never return.
    context.moveToThread(&worker);
    QMetaObject::invokeMethod(
        &context, [image]() { dropDelivered({image}); }, Qt::BlockingQueuedConnection);
    // Destroying a QThread that is still running aborts the program, so the loop is ended and
    // awaited before worker goes out of scope.
    worker.quit();
    worker.wait();
}

void TstBoxSeries::removeChildItemsOutsideThePage_data()
{
    QTest::addColumn<bool>("onlyImages");
    QTest::newRow("whole cells") << false;
    QTest::newRow("only the images") << true;
}

// Cells outside the given list lose their image and the box's reference to it. The flag decides
// whether other items drawn in those cells go as well.
void TstBoxSeries::removeChildItemsOutsideThePage()
{
    QFETCH(bool, onlyImages);
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, viewerSeries(QStringLiteral("block"), 12), 2, 2));
    const QList<ZeDicomImage*> images = deliveredSeries(QStringLiteral("block"), 12);
    box->manageImages(images);
    QList<ZeGridItem*> cells;
    for (ZeDicomImage* image : images)
        cells << box->getGridItem(image);
    QVERIFY(!cells.contains(nullptr));
    // The page with the row the view is about to show.
    const QList<ZeGridItem*> page = box->getCurrentViewGridItems(ZeGridBoxItem::Still, false);
    // The page must hold the four cells of the 2 x 2 grid but not all twelve, or one of the two
    // outcomes would go untested.
    QVERIFY(page.size() >= 4 && page.size() < images.size());
    // Something drawn around the image of a cell of another page.
    QVERIFY(!page.contains(cells.last()));
    QPointer<QGraphicsObject> mark = new ZeAnnotationText(0, cells.last());

    box->removeChildItems(page, onlyImages);
    for (int k = 0; k < images.size(); ++k) {
        const bool onPage = page.contains(cells.at(k));
        QCOMPARE(images.at(k)->refCount(), onPage ? 2 : 1);
        // The cells off the page are emptied, not deleted, in both modes: they are still asked for
        // their image here.
        QCOMPARE(cells.at(k)->dicomImage() == images.at(k), onPage);
    }
    // The mark hangs in the last cell, which is off the page. It survives when only images are
    // removed and is deleted otherwise.
    QCOMPARE(!mark.isNull(), onlyImages);
    // With every cell in the list nothing changes.
    box->removeChildItems(box->allGridItems(), false);
    // The emptied cells stay at one reference and the page at two, just as after the first call.
    for (int k = 0; k < images.size(); ++k)
        QCOMPARE(images.at(k)->refCount(), page.contains(cells.at(k)) ? 2 : 1);
    box.reset();
    dropDelivered(images);
}

void TstBoxSeries::originalWindowLevelText()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(makeBox(&host, 0));
    auto* dicom = new ZeDicom(QStringLiteral(ZE_FIXTURES_DIR "/display/ct.dcm"));
    dicom->load();
    auto* image = new ZeDicomImage(dicom);
    image->setFrame(0);
    // This is the test's own reference, given back by dropDelivered after the box is gone.
    image->addRef();
    // Without the entry the presets menu fills, nothing to write.
    box->setOriginalWindowLevel(image);
    auto* entry = new QAction(box.data());
    entry->setVisible(false);
    box->setOriginalWindowLevelAction(entry);
    // Without an image the text is left as it was, here empty.
    box->setOriginalWindowLevel(nullptr);
    QVERIFY(entry->text().isEmpty());
    box->setOriginalWindowLevel(image);
    QCOMPARE(entry->text(), QStringLiteral("Original WL/WW   L: 40 W: 400"));
    // The entry was hidden above, so writing the text must also show it.
    QVERIFY(entry->isVisible());
    box.reset();
    dropDelivered({image});
}

void TstBoxSeries::randomMeasureColor()
{
    FakeHost host;
    host.setupMeasureColor = Qt::magenta;
    QScopedPointer<ZeGridBoxItem> box(makeBox(&host, 0)); // random off, green
    // Random is already off, so nothing changes and the host's magenta is not taken over.
    box->setRandomMisureColor(false);
    QCOMPARE(box->measureColor(), QColor(Qt::green));
    box->setRandomMisureColor(true);
    QVERIFY(box->randomMeasureColor());
    QCOMPARE(box->measureColor(), QColor(Qt::green));
    // Going from on to off is what fetches the colour from the host's setup, so green gives way to
    // magenta.
    box->setRandomMisureColor(false);
    QVERIFY(!box->randomMeasureColor());
    QCOMPARE(box->measureColor(), QColor(Qt::magenta));
}

void TstBoxSeries::annotationStyleResets()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, plainSeries(QStringLiteral("p"), 2), 1, 2));
    QList<ZeGridItem*> cells = box->allGridItems();
    QCOMPARE(cells.size(), 2);
    // The cells' colour is the default: the colour reset leaves them alone.
    cells.first()->setAnnotationStyle(cells.first()->annotationFont(), Qt::red);
    box->resetDefaultAnnotationColor();
    QCOMPARE(cells.first()->annotationColor(), QColor(Qt::red));
    // The font reset restyles every cell with the default family, sized to the cells.
    box->resetDefaultAnnotationFont();
    // The font reset brings back the default colour too, so the red set above turns white again.
    for (ZeGridItem* cell : cells) {
        // family() returns the name asked for, not the font the system substitutes, so this holds
        // where Arial is not installed.
        QCOMPARE(cell->annotationFont().family(), QFont(QStringLiteral("Arial")).family());
        QCOMPARE(cell->annotationColor(), QColor(Qt::white));
    }
}

// Supplies main() for the test. The moc output is included below because the Q_OBJECT class is
// defined in a source file and not in a header.
QTEST_MAIN(TstBoxSeries)
#include "tst_box_series.moc"
