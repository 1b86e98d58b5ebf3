// The cell overlay through the real window: the annotation lines, fixed
// texts, rulers and colour bar of a shown CT, the overlay in the viewport
// and after switching it off and on, and the spinner of cells that wait.
#include "ZeAnnotationFixedText.h"
#include "ZeAnnotationText.h"
#include "ZeButtonGroup.h"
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

#include <QAction>
#include <QAbstractButton>
#include <QFontMetrics>
#include <QKeySequence>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <cmath>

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

QAction* actionWithText(const QObject* window, const QString& text)
{
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->text() == text && !action->menu())
            return action;
    }
    return nullptr;
}

// Where a text's letters stand in its cell: inside the text item's
// document margin, as wide and high as the font measures them.
QRectF placeOf(const QGraphicsTextItem* text)
{
    const double margin = text->document()->documentMargin();
    const QRect r = QFontMetrics(text->font()).boundingRect(text->toPlainText());
    return QRectF(text->pos() + QPointF(margin, margin), QSizeF(r.right() - r.left() + 1, r.bottom() - r.top() + 1));
}

// The letters at the left, right, top and bottom edge of the cell that
// shows `image`, as the reader sees them: each a visible child of the cell,
// inside it and at its own edge; "-" for a letter that is missing and "?"
// before one that stands elsewhere.
QString shownLetters(ZeDicomImage* image)
{
    auto* cell = image ? dynamic_cast<ZeGridItem*>(image->parentItem()) : nullptr;
    if (!cell)
        return QStringLiteral("no cell");
    const QRectF r = cell->boundingRect();
    const QPointer<ZeAnnotationFixedText> markers[] = {image->leftOrientationText(), image->rightOrientationText(),
                                                       image->topOrientationText(), image->bottomOrientationText()};
    QStringList out;
    for (int edge = 0; edge < 4; ++edge) {
        const ZeAnnotationFixedText* marker = markers[edge].data();
        if (!marker || marker->parentItem() != cell || !marker->isVisible() || marker->toPlainText().isEmpty()) {
            out << QStringLiteral("-");
            continue;
        }
        const QRectF at = placeOf(marker);
        const bool middleY = std::abs(at.center().y() - r.center().y()) < r.height() / 4;
        const bool middleX = std::abs(at.center().x() - r.center().x()) < r.width() / 4;
        const bool placed[] = {at.left() < r.left() + r.width() / 4 && middleY,
                               at.right() > r.right() - r.width() / 4 && middleY,
                               at.top() < r.top() + r.height() / 4 && middleX,
                               at.bottom() > r.bottom() - r.height() / 4 && middleX};
        out << (placed[edge] && r.contains(at) ? QString() : QStringLiteral("?")) + marker->toPlainText();
    }
    return out.join(QLatin1Char(' '));
}

// Around the white letters of `area` in `picture`: how many pixels are
// white glyph (and the image's white) and how many are dark pixels that
// touch a white one (the letters' rim; the image itself has none).
struct Rim
{
    int white = 0;
    int dark = 0;
};
Rim rimIn(const QImage& picture, const QRect& area)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    auto grey = [&rgb](int x, int y) { return qGray(rgb.pixel(x, y)); };
    Rim rim;
    const QRect r = area.intersected(rgb.rect().adjusted(1, 1, -1, -1));
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const int g = grey(x, y);
            rim.white += g >= 230 ? 1 : 0;
            if (g > 80)
                continue;
            bool touches = false;
            for (int dy = -1; dy <= 1 && !touches; ++dy)
                for (int dx = -1; dx <= 1 && !touches; ++dx)
                    touches = grey(x + dx, y + dy) >= 200;
            rim.dark += touches ? 1 : 0;
        }
    }
    return rim;
}

} // namespace

class TestWindowOverlay : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString medium; // one CT series of 12 slices, 512 x 512 at 0.5 mm
    QString planes; // <plane>/DICOMDIR: an axial CT, a coronal CT and a sagittal MR
    QString twoSeries; // two CT series of one image each, 128 x 128 at 1 mm
    QString white; // one axial CT of 400 x 400 shown all white by its own window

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
        planes = work.path() + "/planes";
        const QStringList kinds = {"axial", "CT", "coronal", "CT", "sagittal", "MR"};
        for (int i = 0; i < kinds.size(); i += 2) {
            const QString dir = planes + "/" + kinds.at(i);
            QVERIFY(runTool(QStringLiteral(ZE_ZEGEN),
                            {"series", "--out-dir", dir + "/SE1", "--count", "2", "--rows", "128", "--cols", "128",
                             "--modality", kinds.at(i + 1), "--plane", kinds.at(i), "--pixel-spacing", "1\\1",
                             "--patient", "PLANE^" + kinds.at(i).toUpper(), "--patient-id", "P" + QString::number(i),
                             "--study-uid", "1.2.826.0.9.18.2." + QString::number(i), "--jobs", "2"}));
            QVERIFY(makeDicomDir(dir));
        }
        twoSeries = work.path() + "/two";
        for (int k = 1; k <= 2; ++k)
            QVERIFY(makeSeries(twoSeries, QStringLiteral("SE%1").arg(k), 1,
                               {"--modality", "CT", "--rows", "128", "--cols", "128", "--pixel-spacing", "1\\1",
                                "--patient", "RULER^TICKS", "--patient-id", "RT1", "--study-uid", "1.2.826.0.9.18.3",
                                "--series-number", QString::number(k), "--series-uid",
                                "1.2.826.0.9.18.3." + QString::number(k)}));
        QVERIFY(makeDicomDir(twoSeries));
        white = work.path() + "/white";
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN),
                        {"series", "--out-dir", white + "/SE1", "--count", "1", "--rows", "400", "--cols", "400",
                         "--plane", "axial", "--pattern", "constant", "--value", "1000", "--set",
                         "WindowCenter=100", "--set", "WindowWidth=50", "--patient", "WHITE^BONE", "--patient-id",
                         "W1", "--study-uid", "1.2.826.0.9.18.4"}));
        QVERIFY(makeDicomDir(white));
    }

    // White letters over a white image: the top letter and the patient's
    // name stand on a dark rim in the cell (zoomed in, the image covers the
    // whole cell) and in the exported picture.
    void lettersReadOverWhite()
    {
        WithOwnSetup<ScriptedWindow> window("[LAYOUT]\nlayoutMode=0\n", 1000, 800);
        QPointer<ZeGridBoxItem> box = openSettled(window, white + "/DICOMDIR", WindowShown::Active);
        QVERIFY(box);
        const int zoomIn = QKeySequence::keyBindings(QKeySequence::ZoomIn).value(0)[0];
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(&window, Qt::Key(zoomIn & ~int(Qt::KeyboardModifierMask)),
                            Qt::KeyboardModifiers(zoomIn & int(Qt::KeyboardModifierMask)));
        ZeDicomImage* image = box->currentImage();
        QVERIFY(image && image->topOrientationText());
        auto* cell = dynamic_cast<ZeGridItem*>(image->parentItem());
        QVERIFY(cell);
        ZeAnnotationText* name = textAt(cell, 0, 1);
        QVERIFY(name);
        QCOMPARE(name->toPlainText(), QStringLiteral("WHITE BONE"));
        QCOMPARE(image->topOrientationText()->toPlainText(), QStringLiteral("A"));
        const QImage shot = box->view()->viewport()->grab().toImage();
        for (const QGraphicsTextItem* text : {static_cast<QGraphicsTextItem*>(image->topOrientationText().data()),
                                              static_cast<QGraphicsTextItem*>(name)}) {
            const QRect area = box->view()
                                   ->mapFromScene(cell->mapToScene(placeOf(text)))
                                   .boundingRect()
                                   .adjusted(-2, -2, 2, 2);
            const Rim rim = rimIn(shot, area);
            // The image is white under the letters: most of the area is.
            QVERIFY2(rim.white > area.width() * area.height() / 3,
                     qPrintable(text->toPlainText() + QStringLiteral(": %1 white").arg(rim.white)));
            QVERIFY2(rim.dark >= 6 * text->toPlainText().size(),
                     qPrintable(text->toPlainText() + QStringLiteral(": %1 dark rim pixels").arg(rim.dark)));
        }

        // The export: 400 x 400, texts of 10 pixels.
        const QImage exported = window.getImageForExport(image, false, true);
        QCOMPARE(exported.size(), QSize(400, 400));
        const Rim corner = rimIn(exported, QRect(0, 0, 120, 30));
        const Rim top = rimIn(exported, QRect(180, 0, 40, 30));
        QVERIFY2(corner.dark >= 30 && top.dark >= 6,
                 qPrintable(QStringLiteral("export: %1 dark pixels at the name, %2 at the top letter")
                                .arg(corner.dark)
                                .arg(top.dark)));
    }

    // The ticks of both rulers of the shown image are 6 viewport pixels long
    // (the first, middle and last) or 4, at the fitted zoom, zoomed in and
    // zoomed out with the zoom keys, and after another series and back to
    // the zoomed image.
    void rulerTicksKeepTheirLengthOnScreen()
    {
        WithOwnSetup<ScriptedWindow> window("[LAYOUT]\nlayoutMode=0\n", 1000, 800);
        QPointer<ZeGridBoxItem> box = openSettled(window, twoSeries + "/DICOMDIR", WindowShown::Active);
        QVERIFY(box);
        auto tickLengths = [&box]() {
            QStringList wrong;
            ZeDicomImage* image = box ? box->currentImage() : nullptr;
            if (!image || !image->firstRuler() || !image->secondRuler())
                return QStringLiteral("no rulers");
            const QTransform viewport = box->view()->viewportTransform();
            for (ZeRules* ruler : {image->firstRuler().data(), image->secondRuler().data()}) {
                QList<QLineF> ticks;
                for (QGraphicsItem* child : ruler->childItems()) {
                    if (auto* tick = dynamic_cast<ZeRuleInternalLine*>(child))
                        ticks << QLineF(viewport.map(tick->mapToScene(tick->line().p1())),
                                        viewport.map(tick->mapToScene(tick->line().p2())));
                }
                const int n = (ticks.size() - 1) / 2;
                if (ticks.size() != 11)
                    wrong << QStringLiteral("%1 ticks").arg(ticks.size());
                for (int i = 0; i < ticks.size(); ++i) {
                    const double expected = (i == 0 || i == n || i == 2 * n) ? 6.0 : 4.0;
                    if (std::fabs(ticks.at(i).length() - expected) > 0.01)
                        wrong << QStringLiteral("tick %1: %2 px").arg(i).arg(ticks.at(i).length());
                }
            }
            return wrong.join(QStringLiteral(", "));
        };
        auto press = [&window](QKeySequence::StandardKey standard) {
            const int combined = QKeySequence::keyBindings(standard).value(0)[0];
            QTest::keyClick(&window, Qt::Key(combined & ~int(Qt::KeyboardModifierMask)),
                            Qt::KeyboardModifiers(combined & int(Qt::KeyboardModifierMask)));
        };
        QList<double> zooms;
        // Fitted, one step in, two steps out (below the fit).
        for (const QList<QKeySequence::StandardKey>& keys :
             QList<QList<QKeySequence::StandardKey>>{{}, {QKeySequence::ZoomIn}, {QKeySequence::ZoomOut, QKeySequence::ZoomOut}}) {
            for (QKeySequence::StandardKey k : keys)
                press(k);
            QVERIFY(box && box->currentImage());
            zooms << box->currentImage()->displayedZoom();
            QVERIFY2(tickLengths().isEmpty(),
                     qPrintable(QStringLiteral("zoom %1: %2").arg(zooms.last()).arg(tickLengths())));
        }
        QVERIFY2(zooms.at(1) > zooms.at(0) * 5 && zooms.at(2) < zooms.at(0) / 5,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(zooms.at(0)).arg(zooms.at(1)).arg(zooms.at(2))));
        press(QKeySequence::ZoomIn);
        press(QKeySequence::ZoomIn);
        const double zoomedIn = box->currentImage()->displayedZoom();
        QVERIFY(zoomedIn > zooms.at(0) * 4);
        // The other series through its miniature, and back.
        QTRY_VERIFY_WITH_TIMEOUT(window.getButtonGroup(0) && window.getButtonGroup(0)->buttons().size() == 2, 30000);
        for (int series : {1, 0}) {
            QAbstractButton* miniature = window.getButtonGroup(0)->button(series);
            QVERIFY(miniature);
            QTest::mouseClick(miniature, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(box && box->currentImage() && box->currentSeries() == series, 30000);
            QVERIFY(waitForSettledPage(box));
        }
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage()->firstRuler(), 30000);
        QVERIFY(std::fabs(box->currentImage()->displayedZoom() - zoomedIn) < 0.01);
        QVERIFY2(tickLengths().isEmpty(), qPrintable(tickLengths()));
    }

    // The letters at the four edges of images the loader built, from the
    // first display on, after +90, after each flip and after a layout
    // change; "Angle: 90" shows in its place at once after the turn.
    void orientationLettersAndAngle_data()
    {
        QTest::addColumn<QString>("plane");
        QTest::addColumn<QString>("shown");   // left right top bottom
        QTest::addColumn<QString>("turned");  // after +90
        QTest::addColumn<QString>("mirrored"); // after the horizontal flip
        QTest::addColumn<QString>("flipped"); // after the vertical flip
        QTest::newRow("axial CT") << "axial" << "R L A P" << "P A R L" << "L R A P" << "R L P A";
        QTest::newRow("coronal CT") << "coronal" << "R L H F" << "F H R L" << "L R H F" << "R L F H";
        QTest::newRow("sagittal MR") << "sagittal" << "A P H F" << "F H A P" << "P A H F" << "A P F H";
    }

    void orientationLettersAndAngle()
    {
        QFETCH(QString, plane);
        QFETCH(QString, shown);
        QFETCH(QString, turned);
        QFETCH(QString, mirrored);
        QFETCH(QString, flipped);
        WithOwnSetup<ScriptedWindow> window("[LAYOUT]\nlayoutMode=0\n", 1000, 800);
        QPointer<ZeGridBoxItem> box = openSettled(window, planes + "/" + plane + "/DICOMDIR");
        QVERIFY(box);
        auto current = [&box]() { return box ? box->currentImage() : nullptr; };
        QCOMPARE(shownLetters(current()), shown);

        QAction* plus = actionWithText(&window, QStringLiteral("+90") + QChar(0x00B0));
        QAction* minus = actionWithText(&window, QStringLiteral("-90") + QChar(0x00B0));
        QAction* mirror = actionWithText(&window, QStringLiteral("Flip Image Horizontal"));
        QAction* flip = actionWithText(&window, QStringLiteral("Flip Image Vertical"));
        QVERIFY(plus && minus && mirror && flip);
        plus->trigger();
        QCOMPARE(shownLetters(current()), turned);
        ZeAnnotationText* angle = current()->rotationText().data();
        QVERIFY(angle);
        QCOMPARE(angle->toPlainText(), QStringLiteral("Angle: 90"));
        auto* cell = dynamic_cast<ZeGridItem*>(current()->parentItem());
        QVERIFY(cell && angle->parentItem() == cell && angle->isVisible());
        // On its line, above the window text and inside the cell's clip.
        QVERIFY(cell->boundingRect().contains(placeOf(angle)));
        QVERIFY(placeOf(angle).bottom() <= placeOf(current()->windowLevelText().data()).top() + 1);

        minus->trigger();
        QCOMPARE(shownLetters(current()), shown);
        QCOMPARE(angle->toPlainText(), QStringLiteral("Angle: 0"));
        mirror->trigger();
        QCOMPARE(shownLetters(current()), mirrored);
        mirror->trigger();
        QCOMPARE(shownLetters(current()), shown);
        flip->trigger();
        QCOMPARE(shownLetters(current()), flipped);

        // Laid out again, the flipped image keeps its letters at its edges.
        window.changeGridOnBox(box, 1, 2);
        QVERIFY(QTest::qWaitFor([&]() { return !box || pageShown(box, 2); }, 30000) && box);
        QVERIFY(waitForSettledPage(box));
        QCOMPARE(shownLetters(current()), flipped);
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
