// The magnifying lens and the move-image tool of a box: the lens side, the
// magnified and turned square, the glass and its ring, the settings dialog's
// ranges, the lens following the pointer inside the current cell, and the
// moves recorded at the apply-to level.
#include "ZeFakeHost.h"
#include "ZeViewerTestNodes.h"

#include "ZeGridItem.h"
#include "ZeLensSettings.h"
#include "ZeLensTool.h"
#include "ZeLente.h"
#include "ZeMoveImageTool.h"
#include "ZeScene.h"
#include "ZeView.h"

#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QtTest>

#include <algorithm>

namespace {

void send(ZeGridBoxItem* box, QEvent::Type type, QPointF scenePos, QPointF lastScenePos = QPointF())
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(scenePos);
    event.setLastScenePos(lastScenePos.isNull() ? scenePos : lastScenePos);
    event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    QApplication::sendEvent(box->scene().data(), &event);
}

QList<ZeLente*> lensesIn(ZeGridBoxItem* box)
{
    QList<ZeLente*> found;
    for (QGraphicsItem* item : box->scene()->items())
        if (auto* lens = dynamic_cast<ZeLente*>(item))
            found << lens;
    return found;
}

// A black picture with a white square of `side` at `at`.
QImage squareOn(QSize size, QRect square, QImage::Format format = QImage::Format_ARGB32)
{
    QImage picture(size, format);
    picture.fill(Qt::black);
    QPainter p(&picture);
    p.fillRect(square, Qt::white);
    return picture;
}

bool white(const QImage& picture, int x, int y)
{
    const QColor c = picture.pixelColor(x, y);
    return c.red() > 200 && c.green() > 200 && c.blue() > 200;
}

// Consecutive white pixels from x0 on row y, up to x1.
int whiteRun(const QImage& picture, int y, int x0, int x1)
{
    int n = 0;
    for (int x = x0; x <= x1; ++x)
        n += white(picture, x, y) ? 1 : 0;
    return n;
}

int countMoves(ZeGridBoxItem* box, QPointF offset)
{
    int n = 0;
    for (const tag_CHANGES* change : box->listOfChanges())
        n += change->mode == tag_CHANGES::Move && qFuzzyCompare(change->panOffset.x() + 1, offset.x() + 1) &&
                     qFuzzyCompare(change->panOffset.y() + 1, offset.y() + 1)
                 ? 1
                 : 0;
    return n;
}

} // namespace

class TestBoxLens : public QObject
{
    Q_OBJECT

    // A shown box over the 12 block images, the first page of `rows` x
    // `cols` cells delivered.
    struct Shown
    {
        FakeHost host;
        ZeGridBoxItem* box = nullptr;
        QList<ZeDicomImage*> images;
        Shown(int action, int rows, int cols, QSizeF cell = QSizeF())
        {
            host.user = 1;
            host.action = action;
            box = shownBox(&host, 0, viewerSeries(QStringLiteral("block"), 12), rows, cols, cell, false);
            for (int k = 1; k <= rows * cols; ++k)
                images << deliveredImage(QStringLiteral("block/IM%1").arg(k, 4, 10, QLatin1Char('0')));
            box->manageImages(images);
        }
        ~Shown()
        {
            delete box;
            dropDelivered(images);
        }
        ZeGridItem* cell(int index) const { return box->allGridItems().at(index); }
        QPointF centreOf(int index) const { return cell(index)->sceneBoundingRect().center(); }
        ZeLensTool* lens() const { return dynamic_cast<ZeLensTool*>(box->mouseTool(21)); }
    };

private slots:
    void initTestCase() { qRegisterMetaType<ZeDicomImage*>(); }

    void toolsOfTheirActions()
    {
        FakeHost host;
        QScopedPointer<ZeGridBoxItem> box(makeBox(&host, 0));
        QVERIFY(dynamic_cast<ZeMoveImageTool*>(box->mouseTool(20)));
        QVERIFY(dynamic_cast<ZeLensTool*>(box->mouseTool(21)));
    }

    void lensSide_data()
    {
        QTest::addColumn<double>("setting");
        QTest::addColumn<QSizeF>("cell");
        QTest::addColumn<int>("side");
        QTest::newRow("automatic, 600x450") << 0.0 << QSizeF(600, 450) << 200;
        QTest::newRow("automatic, 300x700") << 0.0 << QSizeF(300, 700) << 233;
        QTest::newRow("automatic, tiny cell") << 0.0 << QSizeF(2, 2) << 0;
        QTest::newRow("set, truncated") << 150.9 << QSizeF(600, 450) << 150;
        QTest::newRow("set below 0") << -5.0 << QSizeF(600, 450) << -5;
    }
    void lensSide()
    {
        QFETCH(double, setting);
        QFETCH(QSizeF, cell);
        QFETCH(int, side);
        QCOMPARE(ZeLensTool::lensSide(setting, cell), side);
    }

    // A square of 90 shown on a lens of 270 is magnified three times.
    void lensMagnifies()
    {
        const QImage source = squareOn(QSize(200, 200), QRect(95, 95, 10, 10));
        QRect taken;
        const QImage lens = ZeLensTool::composeLens(source, QPointF(100, 100), 90, 270, 0.0, &taken);
        QCOMPARE(taken, QRect(55, 55, 90, 90));
        QCOMPARE(lens.size(), QSize(270, 270));
        QCOMPARE(lens.format(), QImage::Format_ARGB32);
        // The white square, 40 to 50 in the square taken, lies at 120 to 150.
        const int run = whiteRun(lens, 135, 0, 269);
        QVERIFY2(run >= 27 && run <= 33, qPrintable(QString::number(run)));
        QVERIFY(white(lens, 135, 135));
        QVERIFY(!white(lens, 110, 135) && !white(lens, 160, 135));
        // Nothing to show: no square, no side, no picture.
        QVERIFY(ZeLensTool::composeLens(source, QPointF(100, 100), 0, 270, 0.0).isNull());
        QVERIFY(ZeLensTool::composeLens(source, QPointF(100, 100), 90, 0, 0.0).isNull());
        QVERIFY(ZeLensTool::composeLens(QImage(), QPointF(100, 100), 90, 270, 0.0).isNull());
    }

    // On a turned image the lens turns its content as the image is shown;
    // a 10-bit picture keeps its format.
    void lensTurnsAndKeepsRgb30_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("ARGB32") << int(QImage::Format_ARGB32);
        QTest::newRow("RGB30") << int(QImage::Format_RGB30);
    }
    void lensTurnsAndKeepsRgb30()
    {
        QFETCH(int, format);
        // The white square in the top-left quarter of the square taken.
        const QImage source = squareOn(QSize(90, 90), QRect(10, 10, 20, 20), QImage::Format(format));
        const QImage straight = ZeLensTool::composeLens(source, QPointF(45, 45), 90, 90, 0.0);
        const QImage turned = ZeLensTool::composeLens(source, QPointF(45, 45), 90, 90, 90.0);
        QCOMPARE(int(turned.format()), format == QImage::Format_RGB30 ? format : int(QImage::Format_ARGB32));
        QVERIFY(white(straight, 20, 20) && !white(straight, 69, 20));
        // Turned clockwise by 90 degrees: the square is in the top-right quarter.
        QVERIFY(white(turned, 69, 20));
        QVERIFY(!white(turned, 20, 69) && !white(turned, 69, 69));
    }

    // The glass: a circle of 2a with a = (w - w/3)/2, and its ring by the border rule.
    void glassAndRing_data()
    {
        QTest::addColumn<int>("border");
        QTest::addColumn<int>("ring");
        QTest::newRow("0: none") << 0 << 0;
        QTest::newRow("10") << 10 << 10;
        QTest::newRow("20") << 20 << 20;
        QTest::newRow("51: 3") << 51 << 3;
        QTest::newRow("-1: 3") << -1 << 3;
    }
    void glassAndRing()
    {
        QFETCH(int, border);
        QFETCH(int, ring);
        QCOMPARE(ZeLente::glassRadius(100), 33);
        QCOMPARE(ZeLente::glassRadius(90), 30);
        QCOMPARE(ZeLente::ringWidth(border), ring);
        QCOMPARE(ZeLente::ringWidth(50), 50);

        QImage grey(100, 100, QImage::Format_ARGB32);
        grey.fill(QColor(128, 128, 128));
        ZeLente lens(grey, border);
        QCOMPARE(lens.boundingRect(), QRectF(0, 0, 100, 100));
        QImage canvas(100, 100, QImage::Format_ARGB32);
        canvas.fill(Qt::blue);
        QPainter painter(&canvas);
        lens.paint(&painter, nullptr, nullptr);
        painter.end();
        // The circle from 16 to 81 centred at (49, 49) shows the picture; the corners do not.
        QCOMPARE(canvas.pixelColor(49, 49), QColor(128, 128, 128));
        QCOMPARE(canvas.pixelColor(3, 3), QColor(Qt::blue));
        QCOMPARE(canvas.pixelColor(49, 30), QColor(128, 128, 128));
        // The ring across the circle's left edge on the middle row.
        const int run = whiteRun(canvas, 49, 0, 48);
        if (ring == 0)
            QCOMPARE(run, 0);
        else
            QVERIFY2(qAbs(run - ring) <= 1, qPrintable(QStringLiteral("%1 for %2").arg(run).arg(ring)));
    }

    // The dialog clamps what it is given into its ranges.
    void settingsDialogRanges()
    {
        ZeLensSettings dialog(1200, 0, 90.7);
        QCOMPARE(dialog.diameter(), 1000.0);
        QCOMPARE(dialog.zoomLevel(), 1.0);
        QCOMPARE(dialog.glassBorder(), 50.0);
        dialog.setZoomLevel(90.7);
        QCOMPARE(dialog.zoomLevel(), 90.0);
        dialog.setZoomLevel(501);
        QCOMPARE(dialog.zoomLevel(), 500.0);
        dialog.setDiameter(-3);
        QCOMPARE(dialog.diameter(), 0.0);
        dialog.setGlassBorder(51);
        QCOMPARE(dialog.glassBorder(), 50.0);
        dialog.setDiameter(1e300); // no int holds it: the top of the range
        QCOMPARE(dialog.diameter(), 1000.0);
    }

    // Pressed on a cell of 600x450: a lens of 200 centred on the pointer,
    // magnifying the square around it; it follows inside the cell, goes when
    // the pointer leaves it, and the release brings the lens cursor back.
    void lensFollowsThePointer()
    {
        Shown s(21, 1, 1, QSizeF(600, 450));
        s.host.lens = {3, 90.0, 0.0};
        const QPointF at = s.centreOf(0);
        send(s.box, QEvent::GraphicsSceneMousePress, at);
        QCOMPARE(s.box->view()->cursor().shape(), Qt::CrossCursor);
        QList<ZeLente*> lenses = lensesIn(s.box);
        QCOMPARE(lenses.size(), 1);
        ZeLente* lens = lenses.first();
        QCOMPARE(lens, s.lens()->lensItem());
        QCOMPARE(lens->boundingRect().size(), QSizeF(200, 200));
        QCOMPARE(lens->pos(), at - QPointF(100, 100));
        QCOMPARE(lens->borderWidth(), 3);
        // The source is the display picture at the image item's size.
        ZeDicomImage* image = s.cell(0)->dicomImage();
        QCOMPARE(s.lens()->lensSource().size(), image->boundingRect().size().toSize());
        const QPointF inImage = image->mapFromScene(at);
        QCOMPARE(s.lens()->lensSourceRect(), QRect(int(inImage.x() - 45), int(inImage.y() - 45), 90, 90));

        const QPointF next = at + QPointF(20, 10);
        send(s.box, QEvent::GraphicsSceneMouseMove, next, at);
        QCOMPARE(lensesIn(s.box).size(), 1);
        QCOMPARE(lens->pos(), next - QPointF(100, 100));

        // Out of the cell: the lens is gone, the cross stays.
        const QRectF cell = s.cell(0)->sceneBoundingRect();
        send(s.box, QEvent::GraphicsSceneMouseMove, cell.bottomRight() + QPointF(30, 30), next);
        QVERIFY(lensesIn(s.box).isEmpty());
        QVERIFY(!s.lens()->lensActive());
        QCOMPARE(s.box->view()->cursor().shape(), Qt::CrossCursor);
        send(s.box, QEvent::GraphicsSceneMouseMove, next, next);
        QVERIFY(lensesIn(s.box).isEmpty());
        send(s.box, QEvent::GraphicsSceneMouseRelease, next);
        QCOMPARE(s.box->view()->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(s.box->view()->cursor().hotSpot(), QPoint(12, 12));
    }

    // Lens sides of 0 or less and zoom levels below 1 show nothing.
    void noLensForNothingToShow_data()
    {
        QTest::addColumn<double>("pixelSize");
        QTest::addColumn<double>("imagePixelSize");
        QTest::newRow("side below 0") << -20.0 << 90.0;
        QTest::newRow("zoom level 0") << 0.0 << 0.0;
        QTest::newRow("zoom level below 1") << 0.0 << 0.5;
    }
    void noLensForNothingToShow()
    {
        QFETCH(double, pixelSize);
        QFETCH(double, imagePixelSize);
        Shown s(21, 2, 2);
        s.host.lens = {3, imagePixelSize, pixelSize};
        send(s.box, QEvent::GraphicsSceneMousePress, s.centreOf(0));
        QVERIFY(lensesIn(s.box).isEmpty());
        send(s.box, QEvent::GraphicsSceneMouseMove, s.centreOf(0) + QPointF(3, 3), s.centreOf(0));
        send(s.box, QEvent::GraphicsSceneMouseRelease, s.centreOf(0));
        QVERIFY(lensesIn(s.box).isEmpty());
        QCOMPARE(s.box->view()->cursor().shape(), Qt::BitmapCursor);
    }

    // With apply-to series the move goes to every node of the series and is
    // replayed on the other images of the page; back at the centre every
    // node records (0, 0).
    void moveRecordedForTheSeries()
    {
        Shown s(20, 2, 2);
        s.host.apply = 1;
        ZeDicomImage* first = s.cell(0)->dicomImage();
        ZeDicomImage* other = s.cell(1)->dicomImage();
        const QPointF firstAt = first->pos();
        const QPointF otherAt = other->pos();
        const QPointF a = s.centreOf(0);

        send(s.box, QEvent::GraphicsSceneMousePress, a);
        QCOMPARE(s.box->view()->cursor().shape(), Qt::ClosedHandCursor);
        send(s.box, QEvent::GraphicsSceneMouseMove, a + QPointF(15, -10), a);
        QCOMPARE(first->pos(), firstAt + QPointF(15, -10));
        send(s.box, QEvent::GraphicsSceneMouseRelease, a + QPointF(15, -10));
        QCOMPARE(s.box->view()->cursor().shape(), Qt::OpenHandCursor);
        QCOMPARE(countMoves(s.box, QPointF(-15, 10)), 12);
        const QList<tag_CHANGES*> changes = s.box->listOfChanges();
        QCOMPARE(int(std::count_if(changes.cbegin(), changes.cend(),
                                   [](const tag_CHANGES* c) { return c->mode == tag_CHANGES::Move; })),
                 12);
        const tag_CHANGES* record = s.box->listOfChanges().first();
        QCOMPARE(QSizeF(record->cellWidth, record->cellHeight), s.box->currentCellSize());
        QCOMPARE(first->pos(), firstAt + QPointF(15, -10));
        QCOMPARE(other->pos(), otherAt + QPointF(15, -10));

        send(s.box, QEvent::GraphicsSceneMousePress, a);
        send(s.box, QEvent::GraphicsSceneMouseMove, a + QPointF(-15, 10), a);
        send(s.box, QEvent::GraphicsSceneMouseRelease, a + QPointF(-15, 10));
        QCOMPARE(countMoves(s.box, QPointF(0, 0)), 12);
        QCOMPARE(s.box->listOfChanges().size(), 12);
        QCOMPARE(other->pos(), otherAt);
    }

    // At image level only the current image records its move; without a
    // current image neither tool does anything.
    void moveOfOneImage()
    {
        Shown s(20, 2, 2);
        s.host.apply = 0;
        const QPointF a = s.centreOf(2);
        send(s.box, QEvent::GraphicsSceneMousePress, a);
        send(s.box, QEvent::GraphicsSceneMouseMove, a + QPointF(4, 6), a);
        send(s.box, QEvent::GraphicsSceneMouseRelease, a + QPointF(4, 6));
        QCOMPARE(s.box->listOfChanges().size(), 1);
        const tag_CHANGES* record = s.box->listOfChanges().first();
        QCOMPARE(record->sSOP, s.cell(2)->dicomImage()->sopInstanceUid());
        QCOMPARE(record->panOffset, QPointF(-4, -6));

        FakeHost host;
        host.user = 1;
        QScopedPointer<ZeGridBoxItem> empty(makeBox(&host, 0));
        for (int action : {20, 21}) {
            ZeMouseTool* tool = empty->mouseTool(action);
            tool->press(nullptr);
            tool->move(nullptr);
            tool->release(nullptr);
        }
        QVERIFY(empty->listOfChanges().isEmpty());
    }
};

QTEST_MAIN(TestBoxLens)
#include "tst_box_lens.moc"
