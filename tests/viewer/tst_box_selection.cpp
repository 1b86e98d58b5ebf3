// The selection frame of the current image, the overlay toggles of a box,
// its appearance settings and the window's tools after a reload.
#include "ZeFakeHost.h"
#include "ZeGridItem.h"
#include "ZeResources.h"
#include "ZeScene.h"
#include "ZeScrollBar.h"
#include "ZeSelectionCell.h"
#include "ZeView.h"
#include "ZeViewerTestNodes.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// A shown box over plain nodes (no files) with the given spacing; its base
// item holds no cells until the test adds them.
ZeGridBoxItem* bareBox(FakeHost* host, double thickness)
{
    // The colours passed here (black grid, white annotations, green measures, blue selection) are
    // the starting values that invalidColoursChangeNothing and the ring tests compare against, so
    // changing one means changing those checks. The caller owns the returned box and holds it in a
    // unique_ptr.
    auto* box = new ZeGridBoxItem(0, {}, false, false, false, false, QColor(Qt::black),
                                  QFont(QStringLiteral("Arial")), QColor(Qt::white), QPen(Qt::green), 10, 2, false,
                                  false, QColor(Qt::green), QColor(Qt::blue), QColor(Qt::blue), thickness, false,
                                  host);
    box->resize(420, 320);
    box->show();
    // Runs the event loop for 50 ms so that the show and resize events are handled before a test
    // adds cells at fixed positions.
    QTest::qWait(50);
    return box;
}

// A cell of `size` at `pos` made for element `uid` (frame 0, "IMAGE", index
// `index`) under the box's base item.
ZeGridItem* addCell(ZeGridBoxItem* box, const QString& uid, QPointF pos, QSizeF size, int index = 0)
{
    // The cell's rectangle starts at (0, 0) in its own coordinates and setPos alone places it, so
    // `pos` and `size` can be read straight into the expected ring geometry.
    auto* cell = new ZeGridItem(QRectF(QPointF(0, 0), size), 1, box, false, false, false, false, Qt::black,
                                QFont(), Qt::white, QPen(), box->baseItem().data());
    // The same number goes in as both index arguments; cellUnderTheRing later reads it back as
    // iIndex to tell its two cells apart.
    cell->setElement(uid, 0, index, index, QStringLiteral("IMAGE"));
    cell->setPos(pos);
    return cell;
}

// The images of the cells the box asks for, as the controller delivers them.
void deliver(ZeGridBoxItem* box, const QList<ZeDicomImage*>& images)
{
    const QList<ZeGridItem*> cells = box->getCurrentViewGridItems(ZeGridBoxItem::Still, true);
    QList<ZeDicomImage*> asked;
    // The outer loop runs over the images, so the list keeps their order and not the cells'. An
    // image that matches no cell is left out, and one that matched two cells would be listed
    // twice.
    for (ZeDicomImage* image : images) {
        for (ZeGridItem* cell : cells) {
            // Both the UID and the frame number must agree, because the frames of a multi-frame
            // object share one SOP instance UID.
            if (cell->sopInstanceUid() == image->sopInstanceUid() && cell->frameNumber() == image->frameNumber())
                asked << image;
        }
    }
    box->manageImages(asked);
}

// Holds the delivered images for the length of a test. The tests declare it before the box, so the
// box is destroyed first and the images are dropped only when no box shows them.
struct Delivered
{
    QList<ZeDicomImage*> images;
    Delivered(const QString& folder, int count)
    {
        // File numbers start at 1 and are padded to four digits: folder "block" with k = 3 gives
        // "block/IM0003".
        for (int k = 1; k <= count; ++k)
            images << deliveredImage(QStringLiteral("%1/IM%2").arg(folder).arg(k, 4, 10, QLatin1Char('0')));
    }
    ~Delivered() { dropDelivered(images); }
};

// Images of the scene turned by hand (nothing recorded): a re-placed image
// comes back unturned, or with its recorded turn.
void markAll(ZeGridBoxItem* box)
{
    for (ZeDicomImage* image : box->getCurrentViewDicomImages(true)) {
        // Turns by the difference, so the image ends at 17 degrees whatever its turn was: one
        // standing at 90 is turned by -73.
        image->rotateBy(17 - image->rotation());
        image->setRotationAngle(17);
    }
}

// Counts the images that still stand at the 17 degrees given by markAll. An image placed again
// stands at its recorded turn or at 0, so the count tells how many were left alone: the full count
// means no re-placement, 0 means all were placed again.
int marked(ZeGridBoxItem* box)
{
    int n = 0;
    // qFuzzyCompare works with a relative tolerance, which suits 17 but would not suit a mark at
    // or near 0.
    for (ZeDicomImage* image : box->getCurrentViewDicomImages(true))
        n += qFuzzyCompare(image->rotation(), 17.0) ? 1 : 0;
    return n;
}

} // namespace

// Each test builds its own fake host and box, so none depends on what an earlier one left behind.
// The host is declared before the box and therefore outlives it.
class TstBoxSelection : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy stores signal arguments as QVariant, so the pointer type of imageSelectedChanged
    // has to be known to the meta-type system before the first spy is made.
    void initTestCase() { qRegisterMetaType<ZeDicomImage*>(); }

    // ---- Selection frame ----
    void ringAroundTheCell_data();
    void ringAroundTheCell();
    void repeatedSelection_data();
    void repeatedSelection();
    void laterOverlappingCellWins();
    void smallerCellRebuildsTheRing();
    void pressesOnCellsAndGap();
    void elementWithoutCell();
    void cellUnderTheRing();

    // ---- Overlay toggles ----
    void togglesReplaceImages();
    void localizerWithoutLocalizers();
    void localizerWithoutImages();
    void localizerWarningTranslated_data();
    void localizerWarningTranslated();
    void scrollBarToggle();
    void togglesTakenFromWindowOnReload();

    // ---- Appearance and window tools ----
    void invalidColoursChangeNothing();
    void fontReachesOldAndNewCells();
    void selectionColourRestylesTheRing();
    void windowToolsAfterReload();
    void videoHidesLocalizerTools();
    void simpleLevelTouchesOnlyItsBar();
};

// ---- Selection frame ------------------------------------------------------------------

void TstBoxSelection::ringAroundTheCell_data()
{
    QTest::addColumn<double>("thickness");
    QTest::addColumn<QPointF>("position");
    // The cell stands at (10, 10). With t = 4 the ring stands at 10 - 4 + 1 = 7, with t = 1 at 10
    // - 1 = 9; the extra unit inwards applies to the thicker frame only.
    QTest::newRow("t=4: one unit further in") << 4.0 << QPointF(7, 7);
    QTest::newRow("t=1") << 1.0 << QPointF(9, 9);
}

void TstBoxSelection::ringAroundTheCell()
{
    QFETCH(double, thickness);
    QFETCH(QPointF, position);
    FakeHost host;
    std::unique_ptr<ZeGridBoxItem> box(bareBox(&host, thickness));
    ZeGridItem* cell = addCell(box.get(), "A", QPointF(10, 10), QSizeF(200, 200));
    // drawSelection returns the cell it framed; for an element without a cell the result tests as
    // false, as elementWithoutCell shows.
    QCOMPARE(box->drawSelection("A", 0, "IMAGE"), cell);
    QPointer<ZeSelectionCell> ring = box->selectionCell();
    QVERIFY(ring);
    // The frame adds its thickness on both sides: 208 for t = 4 and 202 for t = 1. With t = 4 the
    // shape checks below therefore probe (2, 104) in the band and (104, 104) in the hole.
    const double outer = 200 + 2 * thickness;
    QCOMPARE(ring->outerRect(), QRectF(0, 0, outer, outer));
    QCOMPARE(ring->pos(), position);
    // Ring and cell share the base item as parent, so their positions are in the same coordinates
    // and can be compared directly.
    QCOMPARE(ring->parentItem(), static_cast<QGraphicsItem*>(box->baseItem().data()));
    QCOMPARE(ring->zValue(), 10000.0);
    QCOMPARE(ring->pen().style(), Qt::DotLine);
    QCOMPARE(ring->brush().style(), Qt::Dense3Pattern);
    QCOMPARE(ring->brush().color(), QColor(Qt::blue));
    // A ring: its band is part of it, the cell's centre is not.
    QVERIFY(ring->shape().contains(QPointF(thickness / 2, outer / 2)));
    QVERIFY(!ring->shape().contains(QPointF(outer / 2, outer / 2)));
}

// With t <= 1 the frame already in place is left alone; with t > 1 its
// position never equals the target, so it is put back at the same place.
// A frame taken out of the scene shows which happened.
void TstBoxSelection::repeatedSelection_data()
{
    QTest::addColumn<double>("thickness");
    QTest::addColumn<bool>("placedAgain");
    QTest::newRow("t=1 untouched") << 1.0 << false;
    QTest::newRow("t=0.5 untouched") << 0.5 << false;
    QTest::newRow("t=4 placed again") << 4.0 << true;
}

void TstBoxSelection::repeatedSelection()
{
    QFETCH(double, thickness);
    QFETCH(bool, placedAgain);
    FakeHost host;
    std::unique_ptr<ZeGridBoxItem> box(bareBox(&host, thickness));
    addCell(box.get(), "A", QPointF(10, 10), QSizeF(200, 200));
    box->drawSelection("A", 0, "IMAGE");
    // A QPointer turns null when the ring is deleted, so it can tell a ring that was kept from one
    // that was rebuilt.
    QPointer<ZeSelectionCell> ring = box->selectionCell();
    const QPointF first = ring->pos();
    // removeItem hands ownership of the ring to the caller. The box still points to it, which lets
    // the second drawSelection either leave it out of the scene or put it back.
    box->scene()->removeItem(ring.data());
    QVERIFY(!ring->scene());
    box->drawSelection("A", 0, "IMAGE");
    QCOMPARE(box->selectionCell(), ring); // the same item, never rebuilt
    QCOMPARE(ring->pos(), first);
    QCOMPARE(ring->scene() == box->scene().data(), placedAgain);
    // A ring left outside the scene is no longer deleted with the scene's items, so the test
    // deletes it while the box still exists.
    if (!placedAgain)
        delete ring.data();
}

// A covers 10 to 210 on both axes and B covers 100 to 300. The point (150, 150) lies in both, and
// B, added later, is the one framed; (50, 50) lies in A alone.
void TstBoxSelection::laterOverlappingCellWins()
{
    FakeHost host;
    std::unique_ptr<ZeGridBoxItem> box(bareBox(&host, 4));
    addCell(box.get(), "A", QPointF(10, 10), QSizeF(200, 200));
    addCell(box.get(), "B", QPointF(100, 100), QSizeF(200, 200));
    QSignalSpy selected(box.get(), &ZeGridBoxItem::imageSelectedChanged);
    // Cells without images: false, and the frame is drawn around the hit.
    QVERIFY(!box->itemSelection(QPointF(150, 150)));
    // B stands at 100, so its ring stands at 100 - 4 + 1 = 97.
    QCOMPARE(box->selectionCell()->pos(), QPointF(97, 97));
    QVERIFY(!box->itemSelection(QPointF(50, 50)));
    QCOMPARE(box->selectionCell()->pos(), QPointF(7, 7));
    QCOMPARE(selected.count(), 0); // no current image to clear
}

void TstBoxSelection::smallerCellRebuildsTheRing()
{
    FakeHost host;
    std::unique_ptr<ZeGridBoxItem> box(bareBox(&host, 4));
    addCell(box.get(), "A", QPointF(10, 10), QSizeF(200, 200));
    addCell(box.get(), "B", QPointF(250, 10), QSizeF(100, 80));
    addCell(box.get(), "C", QPointF(250, 100), QSizeF(100, 80));
    box->drawSelection("A", 0, "IMAGE");
    QPointer<ZeSelectionCell> big = box->selectionCell();
    box->drawSelection("B", 0, "IMAGE");
    // A cell of another size needs another ring: the old item is deleted, not resized, so a
    // pointer kept to it from before the call would dangle.
    QVERIFY(big.isNull());
    QPointer<ZeSelectionCell> small = box->selectionCell();
    QVERIFY(small);
    // 100 + 2 * 4 by 80 + 2 * 4 gives 108 by 88, placed at 250 - 3 and 10 - 3.
    QCOMPARE(small->outerRect(), QRectF(0, 0, 108, 88));
    QCOMPARE(small->pos(), QPointF(247, 7));
    // Same size, new place: the ring moves.
    box->drawSelection("C", 0, "IMAGE");
    // C has B's size, so the ring object survives and only its position changes.
    QCOMPARE(box->selectionCell(), small);
    QCOMPARE(small->pos(), QPointF(247, 97));
}

void TstBoxSelection::pressesOnCellsAndGap()
{
    FakeHost host;
    Delivered delivered(QStringLiteral("block"), 4);
    std::unique_ptr<ZeGridBoxItem> box(shownBox(&host, 0, viewerSeries(QStringLiteral("block"), 4), 2, 2));
    deliver(box.get(), delivered.images);
    const QList<ZeGridItem*> cells = box->allGridItems();
    QCOMPARE(cells.size(), 4);
    ZeGridItem* second = cells.at(1);
    // The spy is made after the delivery, which already makes an image current, so its count
    // starts from zero for the presses below.
    QSignalSpy selected(box.get(), &ZeGridBoxItem::imageSelectedChanged);

    // itemSelection takes scene coordinates, hence the scene rectangle and not the cell's own.
    const QPointF inSecond = second->sceneBoundingRect().center();
    QVERIFY(box->itemSelection(inSecond));
    QCOMPARE(box->currentImage(), second->dicomImage());
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).value<ZeDicomImage*>(), second->dicomImage());
    QVERIFY(box->itemSelection(inSecond));
    QCOMPARE(selected.count(), 1); // the same image: announced once
    // The action may be absent. When it exists only the start of its text is compared, which
    // leaves open what follows the label.
    QVERIFY(box->originalWindowLevelAction().isNull() ||
            box->originalWindowLevelAction()->text().startsWith(QLatin1String("Original WL/WW")));

    // The gap between two cells: the current image is cleared, the frame stays.
    const QPointF ringAt = box->selectionCell()->pos();
    // Two units left of the second cell's edge at its mid height; the test relies on the grid
    // leaving more than that between its columns.
    const QPointF gap(second->sceneBoundingRect().left() - 2, inSecond.y());
    QVERIFY(!box->itemSelection(gap));
    QCOMPARE(box->currentImage(), static_cast<ZeDicomImage*>(nullptr));
    QCOMPARE(selected.count(), 2);
    QCOMPARE(selected.at(1).at(0).value<ZeDicomImage*>(), static_cast<ZeDicomImage*>(nullptr));
    QCOMPARE(box->selectionCell()->pos(), ringAt);
    // The current image is already null, so a second press in the gap announces nothing and the
    // count stays at 2.
    QVERIFY(!box->itemSelection(gap));
    QCOMPARE(selected.count(), 2);

    // By element, with and without the series index.
    const tag_BUFFER_ELEMENT third = cells.at(2)->element();
    // UID, frame and type all match here, but the series index is one too high, and that alone
    // makes the selection fail. The current image stays null as the gap press left it.
    QVERIFY(!box->itemSelection(third.sSOP, third.iFrameNumber, third.iIndex + 1, third.sType));
    QCOMPARE(box->currentImage(), static_cast<ZeDicomImage*>(nullptr));
    QVERIFY(box->itemSelection(third.sSOP, third.iFrameNumber, third.iIndex, third.sType));
    QCOMPARE(box->currentImage(), cells.at(2)->dicomImage());
    // Asks for the cell that belongs to the ring, which confirms that the frame followed the
    // selection by element.
    QCOMPARE(box->getGridItem(box->selectionCell().data()), cells.at(2));
}

// An element without a cell is treated differently from a press in a gap: the current image stays,
// the frame stays and no signal is sent, whereas the gap clears the current image.
void TstBoxSelection::elementWithoutCell()
{
    FakeHost host;
    Delivered delivered(QStringLiteral("block"), 4);
    std::unique_ptr<ZeGridBoxItem> box(shownBox(&host, 0, viewerSeries(QStringLiteral("block"), 4), 2, 2));
    deliver(box.get(), delivered.images);
    ZeDicomImage* current = box->currentImage();
    QVERIFY(current);
    const QPointF ringAt = box->selectionCell()->pos();
    QSignalSpy selected(box.get(), &ZeGridBoxItem::imageSelectedChanged);
    QVERIFY(!box->itemSelection(QStringLiteral("1.2.3.none"), 0, QStringLiteral("IMAGE")));
    QVERIFY(!box->drawSelection(QStringLiteral("1.2.3.none"), 0, QStringLiteral("IMAGE")));
    QCOMPARE(box->currentImage(), current);
    QCOMPARE(box->selectionCell()->pos(), ringAt);
    QCOMPARE(selected.count(), 0);
}

// The cell's centre lies in the ring's hole: the cell under the frame is
// found through the ring's outer rectangle.
void TstBoxSelection::cellUnderTheRing()
{
    FakeHost host;
    std::unique_ptr<ZeGridBoxItem> box(bareBox(&host, 4));
    addCell(box.get(), "A", QPointF(10, 10), QSizeF(200, 200), 0);
    // B starts at 218, so its ring starts at 218 - 3 = 215, clear of A's right edge at 210. The
    // ring's outer rectangle therefore meets only B.
    ZeGridItem* b = addCell(box.get(), "B", QPointF(218, 10), QSizeF(200, 200), 1);
    box->drawSelection("B", 0, "IMAGE");
    QCOMPARE(box->getGridItem(box->selectionCell().data()), b);
    // Takes the view element from the framed cell. B has index 1 and A has index 0, so the checks
    // below can tell which cell was used.
    box->setSelectedElement();
    QCOMPARE(box->viewElement().sSOP, QStringLiteral("B"));
    QCOMPARE(box->viewElement().iIndex, 1);
}

// ---- Overlay toggles ---------------------------------------------------------------------

void TstBoxSelection::togglesReplaceImages()
{
    FakeHost host;
    // Twelve images for a page of four, so that there are images beyond the visible cells to place
    // in the margins.
    Delivered delivered(QStringLiteral("block"), 12);
    std::unique_ptr<ZeGridBoxItem> box(shownBox(&host, 0, viewerSeries(QStringLiteral("block"), 12), 2, 2));
    deliver(box.get(), delivered.images);
    const QList<ZeDicomImage*> all = box->getCurrentViewDicomImages(true);
    // With false only the visible images are listed, with true those in the margins as well; the
    // difference yields an image that is off view.
    const QList<ZeDicomImage*> visible = box->getCurrentViewDicomImages(false);
    QVERIFY2(all.size() > visible.size(), "images of the page's margins are placed too");
    ZeDicomImage* offView = nullptr;
    for (ZeDicomImage* image : all)
        if (!visible.contains(image))
            offView = image;
    QVERIFY(offView);
    // One image with a recorded turn.
    ZeDicomImage* turned = visible.first();
    box->setCurrentImage(turned);
    // rotatePlusNinety acts on the current image and records the turn, so setCurrentImage has to
    // come first. markAll then turns the same image to 17 by hand without touching the record.
    box->rotatePlusNinety();
    markAll(box.get());

    // Already on: nothing happens.
    box->enableAnnotation(true);
    box->enableRules(true);
    box->enableColorTable(true);
    // If an enable call had placed the images again, their marks would be gone; all of them still
    // stand at 17.
    QCOMPARE(marked(box.get()), all.size());

    // Rulers off: every image placed again (off view too), its turn replayed.
    box->enableRules(false);
    QCOMPARE(marked(box.get()), 0);
    // Brings the turn into 0 to 360 before comparing. fmod keeps the sign, so 450 becomes 90
    // directly, while -270 stays -270 and needs the 360 added on the next line.
    const double turn = std::fmod(turned->rotation(), 360.0);
    QCOMPARE(turn < 0 ? turn + 360.0 : turn, 90.0);
    // This image has no recorded turn, so it comes back at 0, which shows that the re-placement
    // reaches images outside the view.
    QCOMPARE(offView->rotation(), 0.0);
    for (ZeGridItem* cell : box->allGridItems())
        QVERIFY(!cell->rulesMode());

    // Pairs a box slot with the cell getter that must follow it, so that one loop body checks both
    // remaining toggles.
    struct Toggle
    {
        void (ZeGridBoxItem::*slot)(bool);
        bool (ZeGridItem::*mode)() const;
    };
    for (const Toggle& t : {Toggle{&ZeGridBoxItem::enableAnnotation, &ZeGridItem::annotationMode},
                            Toggle{&ZeGridBoxItem::enableColorTable, &ZeGridItem::colorTableMode}}) {
        // The previous toggle wiped the marks, so they are set anew; otherwise the count of 0
        // below would hold without any re-placement.
        markAll(box.get());
        (box.get()->*t.slot)(false);
        QCOMPARE(marked(box.get()), 0);
        for (ZeGridItem* cell : box->allGridItems())
            QVERIFY(!(cell->*t.mode)());
    }
}

void TstBoxSelection::localizerWithoutLocalizers()
{
    FakeHost host;
    Delivered delivered(QStringLiteral("block"), 3);
    std::unique_ptr<ZeGridBoxItem> box(shownBox(&host, 0, viewerSeries(QStringLiteral("block"), 3), 1, 3,
                                                QSizeF(), false));
    deliver(box.get(), delivered.images);
    // Three images in one row of three cells, so the count of marks expected further down is 3.
    QCOMPARE(box->getCurrentViewDicomImages(true).size(), 3);
    markAll(box.get());
    box->enableLocalizer(true);
    QCOMPARE(host.messages, QStringList{QStringLiteral("WARNING: No image set as localizer")});
    QVERIFY(!box->localizerShown());
    // The order is part of the check: the three controls are first switched on, then, once no
    // localizer is found, switched off again with the action last.
    QCOMPARE(host.localizerChecks,
             QStringList({"action 1", "box 1", "ext 1", "box 0", "ext 0", "action 0"}));
    // The refused request leaves the images where they are: all three keep their hand-made turn.
    QCOMPARE(marked(box.get()), 3);
    for (ZeGridItem* cell : box->allGridItems())
        QVERIFY(!cell->localizerMode());
    // Asked again: the same single warning each time.
    box->enableLocalizer(true);
    QCOMPARE(host.messages.size(), 2);
}

// Without images on the page there is nothing to warn about. The localizer stays switched on and
// the controls are not switched back, unlike in localizerWithoutLocalizers.
void TstBoxSelection::localizerWithoutImages()
{
    FakeHost host;
    std::unique_ptr<ZeGridBoxItem> box(shownBox(&host, 0, plainSeries(QStringLiteral("1.9."), 4), 2, 2,
                                                QSizeF(), false));
    box->enableLocalizer(true);
    QVERIFY(host.messages.isEmpty());
    QVERIFY(box->localizerShown());
    QCOMPARE(host.localizerChecks, QStringList({"action 1", "box 1", "ext 1"}));
}

void TstBoxSelection::localizerWarningTranslated_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("message");
    QTest::newRow("de") << "de" << "ACHTUNG: Kein Bild als Localizer festgelegt";
    QTest::newRow("it") << "it" << "ATTENZIONE: Nessuna immagine impostata come localizer";
}

void TstBoxSelection::localizerWarningTranslated()
{
    QFETCH(QString, language);
    QFETCH(QString, message);
    // Called before the load, because the translation is read from a path in Qt's resource system.
    ZeResources::init();
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/resources/zeDICOM_") + language));
    // The translator has to be installed before enableLocalizer runs, since that is when the
    // warning text is produced.
    QCoreApplication::installTranslator(&translator);
    FakeHost host;
    Delivered delivered(QStringLiteral("block"), 1);
    std::unique_ptr<ZeGridBoxItem> box(shownBox(&host, 0, viewerSeries(QStringLiteral("block"), 1), 1, 1,
                                                QSizeF(), false));
    deliver(box.get(), delivered.images);
    box->enableLocalizer(true);
    // Taken out before the comparison, because a failing QCOMPARE returns from the test at once,
    // and other tests compare untranslated text.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(host.messages, QStringList{message});
}

void TstBoxSelection::scrollBarToggle()
{
    FakeHost host;
    std::unique_ptr<ZeGridBoxItem> box(shownBox(&host, 0, plainSeries(QStringLiteral("1.9."), 4), 2, 2));
    QPointer<ZeScrollBar> bar = box->scrollBar();
    QVERIFY(bar);
    box->enableScrollBar(false);
    // isHidden reports the bar's own hidden state, so the result does not depend on whether its
    // parent window is on screen.
    QVERIFY(bar->isHidden());
    QVERIFY(!bar->isEnabled());
    box->enableScrollBar(true);
    QVERIFY(!bar->isHidden());
    QVERIFY(bar->isEnabled());
}

void TstBoxSelection::togglesTakenFromWindowOnReload()
{
    FakeHost host;
    // The colour bar action is never put into the host's entries, so the box finds no entry for
    // it. The other three are registered below.
    QAction annotations, rules, colourBar, sortIncreasing;
    for (QAction* a : {&annotations, &rules, &colourBar, &sortIncreasing})
        a->setCheckable(true);
    // Only the rulers are checked. After the sync the annotations must be off and the rulers on,
    // which shows that each toggle follows its own entry.
    rules.setChecked(true);
    host.entries[int(ZeBoxHost::WindowEntry::ShowAnnotations)] = &annotations;
    host.entries[int(ZeBoxHost::WindowEntry::ShowRules)] = &rules;
    host.entries[int(ZeBoxHost::WindowEntry::SortByNumberIncreasing)] = &sortIncreasing;
    std::unique_ptr<ZeGridBoxItem> box(makeBox(&host, 0));
    box->syncDisplayTogglesWithWindow();
    QVERIFY(!box->annotationsShown());
    QVERIFY(box->rulesShown());
    QVERIFY(box->colorTableShown()); // no "Color LUT Bar" entry: kept
    // This entry goes the other way: it started unchecked and the sync checks it, so the call also
    // writes to the window.
    QVERIFY(sortIncreasing.isChecked());
}

// ---- Appearance and window tools -----------------------------------------------------------

void TstBoxSelection::invalidColoursChangeNothing()
{
    FakeHost host;
    std::unique_ptr<ZeGridBoxItem> box(bareBox(&host, 4));
    ZeGridItem* cell = addCell(box.get(), "A", QPointF(10, 10), QSizeF(200, 200));
    box->drawSelection("A", 0, "IMAGE");
    const QColor grid = cell->color();
    // A default-constructed QColor is invalid. Each of the four setters must ignore it, leaving
    // both the box's stored colour and what is already drawn as they were.
    box->changeGridColor(QColor());
    box->changeMisureColor(QColor());
    box->changeSelectionColor(QColor());
    box->changeAnnotationColor(QColor());
    QCOMPARE(cell->color(), grid);
    QCOMPARE(box->gridColor(), QColor(Qt::black));
    QCOMPARE(box->measureColor(), QColor(Qt::green));
    QCOMPARE(box->selectionColor(), QColor(Qt::blue));
    QCOMPARE(box->selectionCell()->brush().color(), QColor(Qt::blue));
    QCOMPARE(box->annotationColor(), QColor(Qt::white));

    // A valid colour, in contrast, is stored and reaches the existing cell at once.
    box->changeGridColor(Qt::darkGray);
    QCOMPARE(cell->color(), QColor(Qt::darkGray));
    // Random colours are switched on first so that the check below can show that choosing a fixed
    // measure colour switches them off.
    box->setRandomMisureColor(true);
    box->changeMisureColor(Qt::yellow);
    QCOMPARE(box->measureColor(), QColor(Qt::yellow));
    QVERIFY(!box->randomMeasureColor());
}

void TstBoxSelection::fontReachesOldAndNewCells()
{
    FakeHost host;
    std::unique_ptr<ZeGridBoxItem> box(shownBox(&host, 0, plainSeries(QStringLiteral("1.9."), 4), 2, 2));
    QFont font(QStringLiteral("Courier"));
    box->changeAnnotationFont(font);
    QVERIFY(box->annotationFontChanged());
    // Only the family name is compared. QFont keeps the requested name even where that font is not
    // installed, so the check does not depend on the machine.
    for (ZeGridItem* cell : box->allGridItems())
        QCOMPARE(cell->annotationFont().family(), font.family());
    box->changeAnnotationColor(Qt::cyan);
    box->resetView(1);
    // The list is fetched again because resetView rebuilds the cells; pointers taken before it
    // must not be used. The new cells have to start with the changed font and colour, not the
    // constructor's.
    const QList<ZeGridItem*> rebuilt = box->allGridItems();
    QCOMPARE(rebuilt.size(), 4);
    for (ZeGridItem* cell : rebuilt) {
        QCOMPARE(cell->annotationFont().family(), font.family());
        QCOMPARE(cell->annotationColor(), QColor(Qt::cyan));
    }
    QPen pen(Qt::magenta, 3);
    box->changeRulesPen(pen);
    for (ZeGridItem* cell : rebuilt)
        QCOMPARE(cell->rulesPen(), pen);
}

void TstBoxSelection::selectionColourRestylesTheRing()
{
    FakeHost host;
    std::unique_ptr<ZeGridBoxItem> box(bareBox(&host, 4));
    addCell(box.get(), "A", QPointF(10, 10), QSizeF(200, 200));
    box->changeSelectionColor(Qt::red); // no ring yet: kept for the first one
    box->drawSelection("A", 0, "IMAGE");
    QCOMPARE(box->selectionCell()->brush().color(), QColor(Qt::red));
    box->changeSelectionColor(Qt::yellow);
    QPointer<ZeSelectionCell> ring = box->selectionCell();
    QCOMPARE(ring->pen().color(), QColor(Qt::yellow));
    // Only the colour changes; the dotted line and the dense fill from the first drawing must
    // survive the restyling.
    QCOMPARE(ring->pen().style(), Qt::DotLine);
    QCOMPARE(ring->brush().color(), QColor(Qt::yellow));
    QCOMPARE(ring->brush().style(), Qt::Dense3Pattern);
}

namespace {

// The window's widgets and entries that initWindowTools sets, owned here.
struct WindowTools
{
    // The widgets are plain members and the host keeps only their addresses. The tests therefore
    // declare this struct before the box, so that the widgets are still alive while the box is
    // being destroyed.
    QWidget userBar, advancedBar;
    QCheckBox localizerBox, localizerExtBox;
    QToolButton localizerButton, secondLocalizerButton, cursor, userReport, report, secondReport;
    QAction toolbar{nullptr}, applyToImage{nullptr};

    explicit WindowTools(FakeHost* host)
    {
        using W = ZeBoxHost::WindowWidget;
        host->widgets[int(W::UserToolBar)] = &userBar;
        host->widgets[int(W::AdvancedToolBar)] = &advancedBar;
        host->widgets[int(W::LocalizerCheckBox)] = &localizerBox;
        host->widgets[int(W::LocalizerExtCheckBox)] = &localizerExtBox;
        host->widgets[int(W::LocalizerButton)] = &localizerButton;
        host->widgets[int(W::SecondLocalizerButton)] = &secondLocalizerButton;
        host->widgets[int(W::CursorButton)] = &cursor;
        host->widgets[int(W::UserReportButton)] = &userReport;
        host->widgets[int(W::ReportButton)] = &report;
        host->widgets[int(W::SecondReportButton)] = &secondReport;
        host->entries[int(ZeBoxHost::WindowEntry::Toolbar)] = &toolbar;
        host->entries[int(ZeBoxHost::WindowEntry::ApplyToImage)] = &applyToImage;
        // Only checkable actions and buttons can take a checked state, and the tests read that
        // state back from the toolbar entry and the cursor button.
        toolbar.setCheckable(true);
        cursor.setCheckable(true);
        // Starts checked, the opposite of the box's localizer state, so that following the box
        // shows as a change to unchecked; at the simple level it must stay checked.
        localizerBox.setChecked(true);
        userReport.setEnabled(false); // the patient has no report
        // Widgets without a parent start hidden; a test shows those whose
        // hiding it looks for.
    }
};

// Gives all three nodes the same kind. Any word other than "multiframe" or "mpeg", such as
// "still", leaves both flags false and yields an ordinary series.
QList<ZeDicomDirNode*>* seriesOfKind(const QString& kind)
{
    QList<ZeDicomDirNode*>* series = plainSeries(QStringLiteral("1.7."), 3);
    for (ZeDicomDirNode* node : *series) {
        node->setMultiFrame(kind == QLatin1String("multiframe"));
        node->setMpegVideo(kind == QLatin1String("mpeg"));
    }
    return series;
}

} // namespace

void TstBoxSelection::windowToolsAfterReload()
{
    FakeHost host;
    // The level has to be above 0, since at level 0 initWindowTools sets little more than the user
    // bar, as simpleLevelTouchesOnlyItsBar shows.
    host.user = 1;
    WindowTools tools(&host);
    tools.report.show();
    tools.secondReport.show();
    std::unique_ptr<ZeGridBoxItem> box(makeBox(&host, 0, false, false));
    box->show();
    QVERIFY(box->displayModeButton());

    // The series must be set before initWindowTools, which picks the display mode from it: Cine
    // for multi-frame nodes here, Still for the ordinary series further down.
    box->setSeriesList({seriesOfKind(QStringLiteral("multiframe"))}, true);
    box->initWindowTools();
    QCOMPARE(box->displayModeButton()->text(), box->displayModeAction(ZeGridBoxItem::Cine)->text());
    QVERIFY(box->displayModeAction(ZeGridBoxItem::Cine)->isChecked());
    QVERIFY(box->displayModeButton()->text().startsWith(QLatin1String("CINE")));
    // The pointer tool, the localizer boxes following the box, the reports
    // hidden, the advanced bar shown and "Apply to Image" chosen.
    QVERIFY(tools.cursor.isChecked());
    // The cursor button is the only tool clicked, and it is clicked once.
    QCOMPARE(host.toolsClicked, QList<QAbstractButton*>{&tools.cursor});
    QVERIFY(!tools.localizerBox.isChecked());
    QVERIFY(!tools.localizerExtBox.isChecked());
    QVERIFY(tools.report.isHidden());
    QVERIFY(tools.secondReport.isHidden());
    // The bar has no parent and so started hidden; not being hidden now means that the call showed
    // it.
    QVERIFY(!tools.advancedBar.isHidden());
    QVERIFY(tools.toolbar.isChecked());
    QCOMPARE(host.appliesTo, QList<QAction*>{&tools.applyToImage});

    box->setSeriesList({seriesOfKind(QStringLiteral("still"))}, true);
    box->initWindowTools();
    QCOMPARE(box->displayModeButton()->text(), box->displayModeAction(ZeGridBoxItem::Still)->text());
    // "Apply to Image" is chosen again on each call, so the second reload adds a second entry.
    QCOMPARE(host.appliesTo.size(), 2);
}

void TstBoxSelection::videoHidesLocalizerTools()
{
    FakeHost host;
    host.user = 1;
    WindowTools tools(&host);
    // The casts give the list one common element type. Both widgets are shown first so that their
    // being hidden afterwards is the work of the call.
    for (QWidget* w : {static_cast<QWidget*>(&tools.localizerBox), static_cast<QWidget*>(&tools.localizerButton)})
        w->show();
    std::unique_ptr<ZeGridBoxItem> box(makeBox(&host, 0, false, false));
    box->show();
    QPointer<QToolButton> previews = box->previewsButton();
    QPointer<QToolButton> link = box->linkButton();
    QVERIFY(previews);
    previews->show();
    // This box may have no link button, so it is shown and checked only where it exists.
    if (link)
        link->show();
    box->setSeriesList({seriesOfKind(QStringLiteral("mpeg"))}, true);
    box->initWindowTools();
    QVERIFY(tools.localizerBox.isHidden());
    QVERIFY(tools.localizerButton.isHidden());
    QVERIFY(previews->isHidden());
    if (link)
        QVERIFY(link->isHidden());
    // A later ordinary series does not bring them back here.
    box->setSeriesList({seriesOfKind(QStringLiteral("still"))}, true);
    box->initWindowTools();
    QVERIFY(tools.localizerBox.isHidden());
    QVERIFY(previews->isHidden());
}

void TstBoxSelection::simpleLevelTouchesOnlyItsBar()
{
    FakeHost host;
    host.user = 0;
    WindowTools tools(&host);
    std::unique_ptr<ZeGridBoxItem> box(makeBox(&host, 0, false, false));
    // A video series is used on purpose: at this level even it must not change the mode button's
    // text.
    box->setSeriesList({seriesOfKind(QStringLiteral("mpeg"))}, true);
    // Read after setSeriesList and before initWindowTools, so a difference at the end could come
    // only from the latter. A box without the button gives an empty text, and the final comparison
    // is skipped.
    const QString modeText = box->displayModeButton() ? box->displayModeButton()->text() : QString();
    box->initWindowTools();
    QVERIFY(tools.toolbar.isChecked());
    // Both bars started hidden: the user bar is shown, while the advanced bar stays as it was.
    QVERIFY(!tools.userBar.isHidden());
    QVERIFY(tools.advancedBar.isHidden());
    QVERIFY(tools.localizerBox.isChecked()); // not made to follow the box
    QVERIFY(!tools.cursor.isChecked());
    QVERIFY(host.toolsClicked.isEmpty());
    QVERIFY(host.appliesTo.isEmpty());
    if (box->displayModeButton())
        QCOMPARE(box->displayModeButton()->text(), modeText);
}

// Supplies main() with an application object and runs the private slots as tests. The .moc include
// after it is needed because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TstBoxSelection)
#include "tst_box_selection.moc"
