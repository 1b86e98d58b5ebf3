// The zoom keys and the box's turn, fit and flip commands through the real
// window: the records they leave, where the picture shows in the viewport,
// and the same state after the window is resized.
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeGridItem.h"
#include "ZeResources.h"
#include "ZeScene.h"
#include "ZeView.h"
#include "ZeWindowTestKit.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

int countChanges(ZeGridBoxItem* box, tag_CHANGES::Mode mode)
{
    int n = 0;
    for (const tag_CHANGES* change : box->listOfChanges())
        n += change->mode == mode ? 1 : 0;
    return n;
}

// Where the bright block of `image` shows in the box's viewport: 0 top left,
// 1 top right, 2 bottom right, 3 bottom left.
int blockCorner(ZeGridBoxItem* box, const QImage& viewport, ZeDicomImage* image)
{
    const QPointF centre = image->mapToScene(image->boundingRect().center());
    const double q = image->displaySize().width() * 3.0 / 8.0;
    const QPointF offsets[4] = {{-q, -q}, {q, -q}, {q, q}, {-q, q}};
    int best = -1;
    int bestGrey = -1;
    for (int i = 0; i < 4; ++i) {
        const QPoint p = box->view()->mapFromScene(centre + offsets[i]);
        if (!viewport.rect().contains(p))
            return -1;
        const int grey = qGray(viewport.pixel(p));
        if (grey > bestGrey) {
            bestGrey = grey;
            best = i;
        }
    }
    return best;
}

// QKeySequence's binding of `key` on this platform, as a key and modifiers.
void binding(QKeySequence::StandardKey key, Qt::Key* k, Qt::KeyboardModifiers* modifiers)
{
    const QKeySequence sequence = QKeySequence::keyBindings(key).value(0);
    const int combined = sequence[0];
    *k = Qt::Key(combined & ~int(Qt::KeyboardModifierMask));
    *modifiers = Qt::KeyboardModifiers(combined & int(Qt::KeyboardModifierMask));
}

} // namespace

class TestWindowZoom : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString medium; // one CT series of 6 block images, 64 x 64

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        medium = work.path() + "/medium";
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN),
                        {"series", "--out-dir", medium + "/SE1", "--count", "6", "--rows", "64", "--cols", "64",
                         "--pattern", "block", "--set", "WindowCenter=0", "--set", "WindowWidth=60000",
                         "--patient", "ZOOM^KEYS", "--patient-id", "Z1", "--study-uid", "1.2.826.0.9.14.1"}));
        QVERIFY(makeDicomDir(medium));
    }

    void zoomKeysTurnAndFitInSeries()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        ScriptedWindow window(900, 700);
        QVERIFY(openOnScreen(window, medium + "/DICOMDIR"));
        ZeGridBoxItem* box = currentBoxShowingGrid(window, 2, 2);
        QVERIFY(box);

        // What "Apply to Series", the Rotate menu and Zoom "Fit" will do.
        QAction series;
        series.setData(1);
        window.changeApplyTo(&series);
        QCOMPARE(window.applyTo(), 1);
        box->rotatePlusNinety();
        QCOMPARE(countChanges(box, tag_CHANGES::Rotate), 6);
        box->zoomAdaptionToSeries();
        QTRY_VERIFY_WITH_TIMEOUT(pageShown(box, 4), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage(), 30000);
        // What the context menu's "Flip Image Horizontal" will do.
        box->addHorizontalFlip(true);
        QCOMPARE(countChanges(box, tag_CHANGES::HorizontalFlip), 6);
        ZeDicomImage* current = box->currentImage();
        const double fitted = current->displaySize().width();

        // The platform's zoom keys on the window reach the current box.
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        binding(QKeySequence::ZoomIn, &key, &modifiers);
        QTest::keyClick(&window, key, modifiers);
        QCOMPARE(countChanges(box, tag_CHANGES::Zoom), 6);
        const double zoomedIn = box->getChanges(current, tag_CHANGES::Zoom)->zoomFactor;
        QVERIFY(std::fabs(zoomedIn * 64.0 - int(fitted * 5.5)) <= 1.0);
        for (ZeDicomImage* image : box->getCurrentViewDicomImages(true))
            QVERIFY(std::fabs(image->displaySize().width() - zoomedIn * 64.0) <= 1.0);
        binding(QKeySequence::ZoomOut, &key, &modifiers);
        QTest::keyClick(&window, key, modifiers);
        QCOMPARE(countChanges(box, tag_CHANGES::Zoom), 6);
        const double ratio = box->getChanges(current, tag_CHANGES::Zoom)->zoomFactor;
        QVERIFY(std::fabs(ratio * 64.0 - fitted) <= 1.0);

        auto checkPage = [&](const char* when) {
            const QImage shot = box->view()->viewport()->grab().toImage();
            const QList<ZeDicomImage*> images = box->getCurrentViewDicomImages(false);
            QCOMPARE(images.size(), 4);
            for (ZeDicomImage* image : images) {
                QVERIFY2(box->getChanges(image, tag_CHANGES::Rotate), when);
                QCOMPARE(box->getChanges(image, tag_CHANGES::Rotate)->rotation, 90.0);
                QCOMPARE(image->rotationAngle(), 90.0);
                QVERIFY2(image->horizontalFlip() && !image->verticalFlip(), when);
                QVERIFY2(std::fabs(image->displaySize().width() - ratio * 64.0) <= 1.0, when);
                // Mirrored left to right, then turned clockwise: the
                // top-left block shows bottom right.
                QCOMPARE(blockCorner(box, shot.convertToFormat(QImage::Format_RGB32), image), 2);
            }
        };
        checkPage("after the commands");

        // A new window size lays every box out again; the images come back
        // with the same turn and size.
        const double cellBefore = box->currentLayouts().first().cellWidth;
        QSignalSpy relaid(box, &ZeGridBoxItem::layoutChanged);
        QSignalSpy firstRelaid(box, &ZeGridBoxItem::firstLayoutChanged);
        window.resize(1100, 850);
        QTRY_VERIFY_WITH_TIMEOUT(relaid.count() + firstRelaid.count() >= 1, 10000);
        QVERIFY(box->currentLayouts().first().cellWidth > cellBefore);
        QTRY_VERIFY_WITH_TIMEOUT(pageShown(box, 4), 30000);
        checkPage("after the resize");
        QCOMPARE(countChanges(box, tag_CHANGES::Rotate), 6);
        QCOMPARE(countChanges(box, tag_CHANGES::Zoom), 6);
        QCOMPARE(countChanges(box, tag_CHANGES::HorizontalFlip), 6);
    }

    // Zoomed in with the keys and panned with the mouse far across the cell,
    // "Fit" (its key) shows the whole image in the middle of its cell again.
    void fitAfterAZoomAndAPan()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        ScriptedWindow window(900, 700);
        QVERIFY(openOnScreen(window, medium + "/DICOMDIR", WindowShown::Active));
        ZeGridBoxItem* box = currentBoxShowingGrid(window, 1, 1);
        QVERIFY(box && waitForSettledPage(box));
        QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
        QTRY_COMPARE(window.currentUserLevel(), int(ZeWindow::Advanced));
        QVERIFY(waitForSettledPage(box));
        const double fitted = box->currentImage()->displaySize().width();
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        binding(QKeySequence::ZoomIn, &key, &modifiers);
        QTest::keyClick(&window, key, modifiers);
        QTest::keyClick(&window, key, modifiers);
        QVERIFY(waitForSettledPage(box));
        QVERIFY(box->currentImage()->displaySize().width() > 20 * fitted);

        // The default tool moves the image: a drag across the viewport.
        QCOMPARE(window.currentAction(), int(ZeWindow::Move));
        QWidget* viewport = box->view()->viewport();
        const QPoint from(viewport->width() / 8, viewport->height() / 2);
        const QPoint to(viewport->width() * 7 / 8, viewport->height() / 2);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= 10; ++i) {
            const QPoint at = from + (to - from) * i / 10;
            QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
        QCOMPARE(countChanges(box, tag_CHANGES::Move), 1);

        QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(pageShown(box, 1), 30000);
        QVERIFY(waitForSettledPage(box));
        ZeDicomImage* image = box->currentImage();
        QVERIFY(std::fabs(image->displaySize().width() - fitted) <= 1.0);
        QCOMPARE(countChanges(box, tag_CHANGES::Move), 0);
        ZeGridItem* cell = box->getGridItem(image);
        QVERIFY(cell);
        const QPointF offset =
            image->mapToScene(image->boundingRect().center()) - cell->mapToScene(cell->boundingRect().center());
        QVERIFY2(std::fabs(offset.x()) <= 1.0 && std::fabs(offset.y()) <= 1.0,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
        // On screen: the bright block in its corner, not a black cell.
        const QImage shot = box->view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(blockCorner(box, shot, image), 0);
        QVERIFY(qGray(shot.pixel(box->view()->mapFromScene(image->mapToScene(QPointF(8, 8))))) > 128);
    }
};

QTEST_MAIN(TestWindowZoom)
#include "tst_window_zoom.moc"
