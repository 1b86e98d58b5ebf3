// The View entries of the real window reaching the current box: "Show
// rules" places the images again without their rulers, "Show localizer"
// without a localizer warns once and leaves the controls unchecked; the
// busy indicator is centred on the box's view; "Measurement grid" (Shift+G)
// lays the grid over the current image and follows it.
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeGridItem.h"
#include "ZeProgressIndicator.h"
#include "ZeResources.h"
#include "ZeRuleGrid.h"
#include "ZeRuleGridLine.h"
#include "ZeRules.h"
#include "ZeSelectionCell.h"
#include "ZeSpinner.h"
#include "ZeView.h"
#include "ZeWindowTestKit.h"

#include <QAbstractButton>
#include <QAction>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Drives a real window with key presses and mouse clicks, then checks what reached the box and its
// images. The setup generates one four-image series with its DICOMDIR, and both tests open that
// medium in a window of their own. Small helpers read the outcome from the graphics items, so a
// menu entry that changes its check mark without changing the scene still fails. Each test waits
// for its page to fill before it keeps image pointers or sends keys.
QAction* entry(const QObject* window, const QString& text)
{
    for (QAction* action : window->findChildren<QAction*>()) {
        // The match is exact, including any mnemonic ampersand. An action that opens a submenu is
        // passed over even if its text fits, since triggering it would toggle nothing.
        if (action->text() == text && !action->menu())
            return action;
    }
    return nullptr;
}

int rulersShown(ZeGridBoxItem* box)
{
    int n = 0;
    for (ZeDicomImage* image : box->getCurrentViewDicomImages(true)) {
        // A ruler that exists but has been taken out of the scene counts as not shown, so an image
        // adds 0, 1 or 2.
        for (ZeRules* ruler : {image->firstRuler().data(), image->secondRuler().data()})
            n += ruler && ruler->scene() ? 1 : 0;
    }
    return n;
}

// The lines of an image's measurement grid that are shown.
int gridLinesShown(ZeDicomImage* image)
{
    int n = 0;
    for (QGraphicsItem* child : image->childItems()) {
        // An image without a grid and one whose lines are all hidden both give 0; isVisible() is
        // also false for a line whose parent is hidden.
        if (auto* grid = dynamic_cast<ZeRuleGrid*>(child)) {
            for (QGraphicsItem* line : grid->childItems())
                n += dynamic_cast<ZeRuleGridLine*>(line) && line->isVisible() ? 1 : 0;
        }
    }
    return n;
}

// Sends the click to the viewport, where a graphics view receives its mouse events, at the cell's
// centre converted from scene coordinates. The cell must not be null.
void clickCell(ZeGridBoxItem* box, ZeGridItem* cell)
{
    const QPoint at = box->view()->mapFromScene(cell->sceneBoundingRect().center());
    QTest::mouseClick(box->view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

class TestWindowToggles : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString medium;

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        medium = work.path() + "/medium";
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN),
                        {"series", "--out-dir", medium + "/SE1", "--count", "4", "--rows", "128", "--cols", "128",
                         "--pixel-spacing", "0.5\\0.5", "--patient", "DOE^JANE", "--patient-id", "P7",
                         "--study-uid", "1.2.826.0.9.31.1", "--jobs", "2"}));
        QVERIFY(makeDicomDir(medium));
    }

    void viewEntriesReachTheBox()
    {
        QTemporaryDir root;
        // Declared before the window so that the window is destroyed first, then the setup, then
        // its folder.
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\n");
        ScriptedWindow window(1000, 800);
        QVERIFY(openOnScreen(window, medium + "/DICOMDIR", WindowShown::Active));
        ZeGridBoxItem* box = window.getCurrentBox();
        QVERIFY(box);
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage(), 30000);
        window.changeGridOnBox(box, 2, 2);
        QTRY_COMPARE_WITH_TIMEOUT(box->getCurrentViewDicomImages(false).size(), 4, 30000);
        // The count may reach four and change again while events are still pending, so it is
        // checked once more after half a second of event processing.
        QTest::qWait(500);
        QTRY_COMPARE_WITH_TIMEOUT(box->getCurrentViewDicomImages(false).size(), 4, 30000);
        // The current image is framed by the ring in the gap around its cell.
        QVERIFY(box->selectionCell());
        ZeGridItem* framed = box->getGridItem(box->selectionCell().data());
        QVERIFY(framed);
        QCOMPARE(framed->dicomImage(), box->currentImage());

        // Shift+R: the rulers go, every image placed again.
        QAction* rules = entry(&window, QStringLiteral("Show rules"));
        QVERIFY(rules);
        QVERIFY(rules->isChecked());
        // Without rulers at the start, the count of 0 after the key would prove nothing.
        QVERIFY(rulersShown(box) > 0);
        for (ZeDicomImage* image : box->getCurrentViewDicomImages(true)) {
            image->rotateBy(17); // turned by hand: a re-placed image comes back unturned
            image->setRotationAngle(17);
        }
        QTest::keyClick(&window, Qt::Key_R, Qt::ShiftModifier);
        QVERIFY(!rules->isChecked());
        QVERIFY(!box->rulesShown());
        QCOMPARE(rulersShown(box), 0);
        // The list is fetched again because placing the images may have replaced the objects
        // turned above.
        for (ZeDicomImage* image : box->getCurrentViewDicomImages(true))
            QCOMPARE(image->rotation(), 0.0);

        // Shift+L: no localizer on the medium, one warning, controls unchecked.
        QAction* localizer = entry(&window, QStringLiteral("Show localizer"));
        QVERIFY(localizer);
        // Emptied so that the comparison sees only what this key causes; comparing the whole list
        // makes a second warning fail too.
        window.messages.clear();
        QTest::keyClick(&window, Qt::Key_L, Qt::ShiftModifier);
        QCOMPARE(window.messages, QStringList{QStringLiteral("WARNING: No image set as localizer")});
        QVERIFY(!box->localizerShown());
        QVERIFY(!localizer->isChecked());
        for (auto w : {ZeBoxHost::WindowWidget::LocalizerCheckBox, ZeBoxHost::WindowWidget::LocalizerExtCheckBox}) {
            // A control this window does not have is skipped, not reported as a failure.
            if (auto* check = qobject_cast<QAbstractButton*>(window.windowWidget(w).data()))
                QVERIFY(!check->isChecked());
        }

        // The busy indicator stands over the middle of the box's view.
        window.stopProgressIndicator();
        window.showProgressIndicator(box->boxNumber(), QStringLiteral("Loading images..."));
        // A guarded pointer, so that the check after the stop can see the indicator already
        // deleted, not just hidden.
        QPointer<ZeProgressIndicator> indicator = window.shownProgressIndicator();
        QVERIFY(indicator);
        QCOMPARE(window.progressText(), QStringLiteral("Loading images..."));
        QVERIFY(indicator->spinner() && indicator->spinner()->isAnimated());
        const QPoint viewCentre = box->view()->mapToGlobal(box->view()->rect().center());
        const QPoint centre = indicator->pos() + QPoint(indicator->width() / 2, indicator->height() / 2);
        // The tolerance covers integer rounding: a view 800 wide has its rect centre at 399, while
        // an indicator 200 wide placed at 300 gives 300 + 100 = 400. One pixel off on both axes
        // adds up to 2.
        QVERIFY2((centre - viewCentre).manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2 vs %3,%4")
                                                                              .arg(centre.x())
                                                                              .arg(centre.y())
                                                                              .arg(viewCentre.x())
                                                                              .arg(viewCentre.y())));
        window.stopProgressIndicator();
        QVERIFY(indicator.isNull());
        QVERIFY(window.progressText().isEmpty());
    }

    void measurementGridByItsEntry()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\n");
        ScriptedWindow window(1000, 800);
        QVERIFY(openOnScreen(window, medium + "/DICOMDIR", WindowShown::Active));
        ZeGridBoxItem* box = window.getCurrentBox();
        QVERIFY(box);
        window.changeGridOnBox(box, 1, 2);
        QTRY_COMPARE_WITH_TIMEOUT(box->getCurrentViewDicomImages(false).size(), 2, 30000);
        QVERIFY(waitForSettledPage(box));
        QAction* grid = entry(&window, QStringLiteral("Measurement grid"));
        QVERIFY(grid && grid->isVisible() && grid->isEnabled() && !grid->isChecked());
        const QList<ZeDicomImage*> images = box->getCurrentViewDicomImages(false);
        ZeDicomImage* first = box->currentImage();
        QVERIFY(first);
        // The current image may be either of the two, so the other is picked by comparison, not by
        // position.
        ZeDicomImage* second = images.at(0) == first ? images.at(1) : images.at(0);

        // 0.5 mm pixels: a line every 20 mm shown, over a cell of a few
        // centimetres several of them, only on the current image.
        QTest::keyClick(&window, Qt::Key_G, Qt::ShiftModifier);
        QVERIFY(grid->isChecked());
        QVERIFY(first->isRuleGridVisible() && first->hasRuleGrid());
        QVERIFY(gridLinesShown(first) >= 2);
        QCOMPARE(gridLinesShown(second), 0);

        // The entry follows the current image.
        clickCell(box, dynamic_cast<ZeGridItem*>(second->parentItem()));
        QTRY_COMPARE(box->currentImage(), second);
        // Not retried: the entry must already be updated once the current image has changed.
        QVERIFY(!grid->isChecked());
        clickCell(box, dynamic_cast<ZeGridItem*>(first->parentItem()));
        QTRY_COMPARE(box->currentImage(), first);
        // Checked again without another key press, so the first image kept its grid while the
        // second was current.
        QVERIFY(grid->isChecked());
        QTest::keyClick(&window, Qt::Key_G, Qt::ShiftModifier);
        QVERIFY(!grid->isChecked());
        // The grid must be gone from the image, not merely invisible.
        QVERIFY(!first->hasRuleGrid());
        QCOMPARE(gridLinesShown(first), 0);
    }
};

// Supplies a main() with the QApplication that widgets need.
QTEST_MAIN(TestWindowToggles)
#include "tst_window_toggles.moc"
