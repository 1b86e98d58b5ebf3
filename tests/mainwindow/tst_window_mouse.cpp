// The box's mouse handling through the real window at the advanced level:
// mouse events on the box view's viewport select a cell, drag window/level
// with the right button, open the context menu, zoom by dragging and toggle
// the single-cell view.
#include "ZeAnnotationText.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeGridItem.h"
#include "ZeResources.h"
#include "ZeScene.h"
#include "ZeSelectionCell.h"
#include "ZeView.h"
#include "ZeWindowTestKit.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

namespace {

int countChanges(ZeGridBoxItem* box, tag_CHANGES::Mode mode)
{
    int n = 0;
    for (const tag_CHANGES* change : box->listOfChanges())
        n += change->mode == mode ? 1 : 0;
    return n;
}

// The viewport point over the centre of cell `index` of the page.
QPoint cellPoint(ZeGridBoxItem* box, int index)
{
    const QList<ZeGridItem*> cells = box->getCurrentViewGridItems(ZeGridBoxItem::Still, false);
    return box->view()->mapFromScene(cells.at(index)->sceneBoundingRect().center());
}

ZeDicomImage* cellImage(ZeGridBoxItem* box, int index)
{
    return box->getCurrentViewGridItems(ZeGridBoxItem::Still, false).at(index)->dicomImage();
}

double windowCentre(ZeDicomImage* image)
{
    double c = 0.0, w = 0.0;
    image->window(&c, &w);
    return c;
}

// A move with the button held (QTest::mouseMove sends none).
void dragTo(QWidget* viewport, QPoint to, Qt::MouseButton button)
{
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, button, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

} // namespace

class TestWindowMouse : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString medium; // one CT series of 4 block images, 64 x 64

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        medium = work.path() + "/medium";
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN),
                        {"series", "--out-dir", medium + "/SE1", "--count", "4", "--rows", "64", "--cols", "64",
                         "--pattern", "block", "--patient", "MOUSE^TOOLS", "--patient-id", "M1", "--study-uid",
                         "1.2.826.0.9.31.1"}));
        QVERIFY(makeDicomDir(medium));
    }

    void mouseOnTheBox()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\n");
        ScriptedWindow window(900, 700);
        QVERIFY(openOnScreen(window, medium + "/DICOMDIR"));
        ZeGridBoxItem* box = currentBoxShowingGrid(window, 2, 2);
        QVERIFY(box);
        QCOMPARE(window.currentUserLevel(), int(ZeWindow::Advanced));
        window.setAction(ZeWindow::Move);
        QWidget* viewport = box->view()->viewport();

        // A left press on the second cell makes its image current and frames it.
        const QPoint second = cellPoint(box, 1);
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, second);
        QCOMPARE(box->currentImage(), cellImage(box, 1));
        QVERIFY(box->selectionCell());
        QVERIFY(box->selectionCell()->sceneBoundingRect().contains(box->view()->mapToScene(second)));

        // A right click without a move: the menu at the screen position, nothing else.
        const int changes = box->listOfChanges().size();
        QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, second);
        QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, second);
        QCOMPARE(window.menusRun.size(), 1);
        QVERIFY(window.menusRun.first().first);
        QCOMPARE(window.menusRun.first().second, viewport->mapToGlobal(second));
        QCOMPARE(box->listOfChanges().size(), changes);
        QCOMPARE(window.currentAction(), int(ZeWindow::Move));

        // A right drag: a window/level drag with one record, then "Cursor" again.
        ZeDicomImage* image = box->currentImage();
        const int windowRecords = countChanges(box, tag_CHANGES::WindowLevel);
        const double before = windowCentre(image);
        const QString textBefore = image->windowLevelText() ? image->windowLevelText()->toPlainText() : QString();
        QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, second);
        dragTo(viewport, second + QPoint(-10, 10), Qt::RightButton);
        QCOMPARE(window.currentAction(), int(ZeWindow::WindowLevel));
        dragTo(viewport, second + QPoint(-30, 40), Qt::RightButton);
        QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, second + QPoint(-30, 40));
        QVERIFY(windowCentre(image) != before);
        if (image->windowLevelText())
            QVERIFY(image->windowLevelText()->toPlainText() != textBefore);
        QCOMPARE(countChanges(box, tag_CHANGES::WindowLevel), windowRecords + 1);
        QCOMPARE(window.currentAction(), int(ZeWindow::Move));
        QCOMPARE(window.menusRun.size(), 1);

        // A downward drag with the zoom tool zooms in.
        window.setAction(ZeWindow::ZoomDrag);
        const double width = image->displaySize().width();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, second);
        dragTo(viewport, second + QPoint(0, 5), Qt::LeftButton);
        dragTo(viewport, second + QPoint(0, 12), Qt::LeftButton);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, second + QPoint(0, 12));
        QVERIFY(image->displaySize().width() > width);
        QVERIFY(box->getChanges(image, tag_CHANGES::Zoom));

        // A double click with "Cursor" shows the cell alone, a second one the grid.
        window.setAction(ZeWindow::Move);
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, second);
        QTRY_VERIFY(box->singleCellView());
        QCOMPARE(box->currentLayouts().first().rows, 1);
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage(), 30000);
        const QPoint centre = viewport->rect().center();
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, centre);
        QTRY_VERIFY(!box->singleCellView());
        QCOMPARE(box->currentLayouts().first().rows, 2);
        QCOMPARE(box->currentLayouts().first().cols, 2);
    }
};

QTEST_MAIN(TestWindowMouse)
#include "tst_window_mouse.moc"
