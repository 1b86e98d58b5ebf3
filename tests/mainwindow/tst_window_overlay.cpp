// The cell overlay through the real window: the annotation lines, fixed
// texts, rulers and colour bar of a shown CT, the overlay in the viewport
// and after switching it off and on, and the spinner of cells that wait.
#include "ZeAnnotationText.h"
#include "ZeCacheHandler.h"
#include "ZeColorTable.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeGridItem.h"
#include "ZeProgressIndicatorItem.h"
#include "ZeResources.h"
#include "ZeRuleBase.h"
#include "ZeRules.h"
#include "ZeView.h"
#include "ZeWindowTestKit.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

namespace {

ZeAnnotationText* textAt(const ZeGridItem* cell, int position, int line)
{
    for (QGraphicsItem* child : cell->childItems()) {
        auto* text = dynamic_cast<ZeAnnotationText*>(child);
        if (text && text->position() == position && text->line() == line)
            return text;
    }
    return nullptr;
}

// Pixels of the annotation colour (yellow) in the top-left corner of `cell`.
int yellowPixels(ZeGridBoxItem* box, ZeGridItem* cell)
{
    const QImage shot = box->view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint origin = box->view()->mapFromScene(cell->mapToScene(QPointF(0, 0)));
    int n = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 120; ++x) {
            const QPoint p = origin + QPoint(x, y);
            if (!shot.rect().contains(p))
                continue;
            const QRgb c = shot.pixel(p);
            n += qRed(c) > 150 && qGreen(c) > 150 && qBlue(c) < 90 ? 1 : 0;
        }
    }
    return n;
}

// What the box's overlay toggle does to its cells.
void showAnnotations(ZeGridBoxItem* box, bool on)
{
    for (ZeGridItem* cell : box->allGridItems()) {
        cell->setAnnotationMode(on);
        if (cell->dicomImage())
            cell->resetImage(0, 0, cell->dicomImage()->localizerImage());
    }
}

} // namespace

class TestWindowOverlay : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString medium; // one CT series of 12 slices, 512 x 512 at 0.5 mm

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        medium = work.path() + "/medium";
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN),
                        {"series", "--out-dir", medium + "/SE1", "--count", "12", "--rows", "512", "--cols", "512",
                         "--pixel-spacing", "0.5\\0.5", "--patient", "DOE^JOHN", "--patient-id", "P1",
                         "--study-date", "20240315", "--set", "AccessionNumber=", "--study-uid",
                         "1.2.826.0.9.18.1", "--jobs", "2"}));
        QVERIFY(makeDicomDir(medium));
    }

    void overlayOfAShownCell()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\nannotationColor=12\n");
        ScriptedWindow window(1000, 800);
        QVERIFY(openOnScreen(window, medium + "/DICOMDIR"));
        ZeGridBoxItem* box = currentBoxShowingGrid(window, 2, 2);
        QVERIFY(box);

        // The box may lay its page out again while events run: every check
        // looks its cell up anew.
        auto shownImage = [box]() { return box->getCurrentViewDicomImages(false).value(0); };
        auto shownCell = [shownImage]() {
            ZeDicomImage* image = shownImage();
            return image ? dynamic_cast<ZeGridItem*>(image->parentItem()) : nullptr;
        };
        ZeGridItem* cell = shownCell();
        ZeDicomImage* image = shownImage();
        QVERIFY(cell);
        QCOMPARE(textAt(cell, 0, 1)->toPlainText(), QStringLiteral("DOE JOHN"));
        QCOMPARE(textAt(cell, 2, 3)->toPlainText(), QStringLiteral("15/03/2024"));
        for (QGraphicsItem* child : cell->childItems()) {
            if (auto* text = dynamic_cast<ZeAnnotationText*>(child))
                QVERIFY(!text->toPlainText().contains(QLatin1String("Acc:")));
        }
        QVERIFY(textAt(cell, 7, 9)->toPlainText().startsWith(QLatin1String("WC: ")));
        QCOMPARE(textAt(cell, 7, 10)->toPlainText(), QStringLiteral("1/12"));
        for (ZeRules* ruler : {image->firstRuler().data(), image->secondRuler().data()}) {
            QVERIFY(ruler);
            QCOMPARE(ruler->parentItem(), cell);
            int ticks = 0;
            for (QGraphicsItem* line : ruler->childItems())
                ticks += dynamic_cast<ZeRuleInternalLine*>(line) ? 1 : 0;
            QCOMPARE(ticks, 11);
        }
        int bars = 0;
        for (QGraphicsItem* child : cell->childItems())
            bars += dynamic_cast<ZeColorTable*>(child) ? 1 : 0;
        // Monochrome images are shown through the grey table.
        QVERIFY(image->hasColorTable());
        QCOMPARE(bars, 1);

        // The viewport shows the overlay; switched off it is gone, and back.
        QTRY_VERIFY_WITH_TIMEOUT(shownCell() && yellowPixels(box, shownCell()) > 20, 5000);
        showAnnotations(box, false);
        QVERIFY(shownCell());
        QCOMPARE(yellowPixels(box, shownCell()), 0);
        showAnnotations(box, true);
        QTRY_VERIFY_WITH_TIMEOUT(shownCell() && yellowPixels(box, shownCell()) > 20, 5000);

        // Pending relayouts of the page come first.
        QTest::qWait(1000);
        QTRY_VERIFY_WITH_TIMEOUT(pageShown(box, 4), 30000);
        // The worker waits at a gate while the box turns to a page not loaded yet.
        ZeCacheHandler* worker = window.worker();
        QVERIFY(worker);
        QSemaphore gate;
        QSemaphore atGate;
        QMetaObject::invokeMethod(
            worker,
            [&]() {
                atGate.release();
                gate.acquire();
            },
            Qt::QueuedConnection);
        QVERIFY(atGate.tryAcquire(1, 20000));
        box->jumpToImage(4); // the fifth row of two: images 9 and 10
        // Cells are looked up anew each time: a relayout replaces them.
        auto waiting = [box]() {
            QList<ZeGridItem*> cells;
            for (ZeGridItem* c : box->getCurrentViewGridItems(ZeGridBoxItem::Still, true)) {
                if (!c->dicomImage())
                    cells << c;
            }
            return cells;
        };
        QVERIFY(!waiting().isEmpty());
        for (ZeGridItem* c : waiting()) {
            QVERIFY(c->progressIndicator() && c->progressIndicator()->isWaiting());
            QVERIFY(!c->progressIndicator()->isAnimated());
        }
        auto allSpin = [&]() {
            const QList<ZeGridItem*> cells = waiting();
            for (ZeGridItem* c : cells) {
                ZeProgressIndicatorItem* spinner = c->progressIndicator();
                if (!spinner || !spinner->isAnimated() || !spinner->isVisible())
                    return false;
            }
            return !cells.isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(allSpin(), 5000);
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(pageShown(box, 4), 30000);
        for (ZeGridItem* c : box->getCurrentViewGridItems(ZeGridBoxItem::Still, true)) {
            QVERIFY(c->dicomImage());
            QVERIFY(!c->progressIndicator() || !c->progressIndicator()->isVisible());
        }
    }
};

QTEST_MAIN(TestWindowOverlay)
#include "tst_window_overlay.moc"
