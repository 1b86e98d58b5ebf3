// The screenshot analysis of the end-to-end test, on screens painted here from
// the reference renderings of the end-to-end media: frames are found where the
// images were drawn and nowhere else, and each picture matches its own
// patient's reference and no other.
#include "ZeScreenAnalysis.h"
#include "ZeTestHome.h"

#include <QFont>
#include <QPainter>
#include <QTest>

using namespace ZeScreenAnalysis;

namespace {

QImage reference(int patient)
{
    return QImage(QStringLiteral(ZE_FIXTURES_DIR "/e2e/ref/PAT%1.pgm").arg(patient));
}

// A screen like the viewer's: light grey window, a black box with cells, a
// picture fitted into each cell with texts in the cell's corners.
struct Screen
{
    QImage image{1920, 1080, QImage::Format_RGB32};
    QList<QRect> drawn;

    Screen() { image.fill(QColor(239, 239, 239)); }

    void box(const QRect& area)
    {
        QPainter p(&image);
        p.fillRect(area, Qt::black);
    }

    void picture(const QImage& source, const QRect& cell, Qt::TransformationMode mode, bool texts = true)
    {
        const int side = std::min(cell.width(), cell.height());
        const QRect target(cell.left() + (cell.width() - side) / 2, cell.top() + (cell.height() - side) / 2,
                           side, side);
        QPainter p(&image);
        p.drawImage(target.topLeft(), source.scaled(target.size(), Qt::IgnoreAspectRatio, mode));
        if (texts) {
            p.setPen(Qt::white);
            p.setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
            p.drawText(cell.adjusted(4, 4, -4, -4), Qt::AlignLeft | Qt::AlignTop,
                       QStringLiteral("BETA^TWO\nE2E002"));
            p.drawText(cell.adjusted(4, 4, -4, -4), Qt::AlignRight | Qt::AlignBottom,
                       QStringLiteral("W 4096 L 2048\nIm: 1/6"));
        }
        drawn.append(target);
    }
};

bool near(const QRect& a, const QRect& b, int tolerance)
{
    return std::abs(a.left() - b.left()) <= tolerance && std::abs(a.top() - b.top()) <= tolerance &&
           std::abs(a.right() - b.right()) <= tolerance && std::abs(a.bottom() - b.bottom()) <= tolerance;
}

// An image of the generator's block pattern as the navigation media hold it:
// 128 x 128, ground 59, bright corner block and the number's bar code at 242.
QImage blockImage(int number)
{
    QImage image(128, 128, QImage::Format_RGB32);
    image.fill(QColor(59, 59, 59));
    QPainter p(&image);
    const QColor bright(242, 242, 242);
    p.fillRect(0, 0, 32, 32, bright);
    for (int bit = 0; bit < 12; ++bit)
        if (number >> bit & 1)
            p.fillRect((2 + bit) * 8, 56, 8, 16, bright);
    return image;
}

} // namespace

class TestScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        for (int p = 1; p <= 3; ++p) {
            const QImage ref = reference(p);
            QVERIFY2(!ref.isNull(),
                     qPrintable(QStringLiteral("no reference rendering of patient %1").arg(p)));
            QCOMPARE(ref.size(), QSize(256, 256));
            // dcmj2pnm turns the border at the largest stored value into white.
            QCOMPARE(qGray(ref.pixel(0, 0)), 255);
            QCOMPARE(qGray(ref.pixel(255, 128)), 255);
            QVERIFY(qGray(ref.pixel(128, 128)) < 200);
        }
    }

    void findsFramesAndMatchesTheirPatient_data()
    {
        QTest::addColumn<int>("cellWidth");
        QTest::addColumn<int>("cellHeight");
        QTest::addColumn<bool>("smooth");
        // A 2x2 grid of wide cells, a 3x2 grid of narrow cells, one big cell
        // (image scaled up about four times) and small cells (scaled down).
        QTest::newRow("2x2 smooth") << 780 << 440 << true;
        QTest::newRow("2x2 nearest") << 780 << 440 << false;
        QTest::newRow("3x2 smooth") << 300 << 440 << true;
        QTest::newRow("one cell") << 1500 << 880 << true;
        QTest::newRow("small cells") << 250 << 210 << true;
    }

    void findsFramesAndMatchesTheirPatient()
    {
        QFETCH(int, cellWidth);
        QFETCH(int, cellHeight);
        QFETCH(bool, smooth);
        const Qt::TransformationMode mode = smooth ? Qt::SmoothTransformation : Qt::FastTransformation;
        const QRect area(100, 80, 1600, 900);
        Screen screen;
        screen.box(area);
        const int columns = std::max(1, (area.width() - 8) / (cellWidth + 8));
        const int rows = std::max(1, (area.height() - 8) / (cellHeight + 8));
        int count = 0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                // The last cell stays empty, like a cell without an element.
                if (r == rows - 1 && c == columns - 1 && rows * columns > 1)
                    continue;
                const QRect cell(area.left() + 8 + c * (cellWidth + 8), area.top() + 8 + r * (cellHeight + 8),
                                 cellWidth, cellHeight);
                screen.picture(reference(2), cell, mode);
                ++count;
            }
        // A coloured selection frame around the first cell and a white button
        // outside the box are no images.
        {
            QPainter p(&screen.image);
            p.setPen(QPen(Qt::yellow, 2));
            p.drawRect(area.left() + 7, area.top() + 7, cellWidth + 2, cellHeight + 2);
            p.fillRect(QRect(1750, 100, 120, 40), Qt::white);
            p.setPen(Qt::white);
            p.drawRect(QRect(1750, 200, 120, 40)); // a one-pixel outline around grey
        }

        const QList<QRect> frames = findFramedImages(screen.image);
        if (frames.size() != count) {
            for (const QRect& f : frames)
                qInfo("found %d,%d %dx%d", f.x(), f.y(), f.width(), f.height());
            screen.image.save(
                QStringLiteral(ZE_BINARY_DIR "/tests/e2e-screen-%1.png").arg(QTest::currentDataTag()));
        }
        QCOMPARE(frames.size(), count);
        for (int i = 0; i < count; ++i) {
            QVERIFY2(near(frames[i], screen.drawn[i], 1),
                     qPrintable(QStringLiteral("frame %1: found %2,%3 %4x%5")
                                    .arg(i)
                                    .arg(frames[i].x())
                                    .arg(frames[i].y())
                                    .arg(frames[i].width())
                                    .arg(frames[i].height())));
            QVERIFY(stdDevInside(screen.image, frames[i]) > 10);
            const Match own = compare(screen.image, frames[i], reference(2));
            QVERIFY(own.valid);
            QVERIFY2(own.correlation >= 0.95, qPrintable(QString::number(own.correlation)));
            QVERIFY(std::abs(own.screenMean - own.referenceMean) <= 4);
            for (int other : {1, 3}) {
                const Match m = compare(screen.image, frames[i], reference(other));
                QVERIFY2(m.correlation < 0.5,
                         qPrintable(QStringLiteral("patient %1: %2").arg(other).arg(m.correlation)));
            }
        }
    }

    // A frame around an even grey is found, and its inside tells that it is blank.
    void blankFrameIsFoundAndFlat()
    {
        Screen screen;
        screen.box(QRect(0, 0, 1920, 1080));
        QPainter p(&screen.image);
        p.fillRect(QRect(300, 200, 400, 400), Qt::white);
        p.fillRect(QRect(304, 204, 392, 392), QColor(90, 90, 90));
        p.end();
        const QList<QRect> frames = findFramedImages(screen.image);
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames.first(), QRect(300, 200, 400, 400));
        QVERIFY(stdDevInside(screen.image, frames.first()) < 1);
        QVERIFY(std::abs(meanInside(screen.image, frames.first()) - 90) < 1);
    }

    // Two frames side by side with a gap of one black column stay two.
    void neighboursStaySeparate()
    {
        Screen screen;
        screen.box(QRect(0, 0, 1920, 1080));
        screen.picture(reference(1), QRect(100, 100, 500, 500), Qt::SmoothTransformation, false);
        screen.picture(reference(3), QRect(602, 100, 500, 500), Qt::SmoothTransformation, false);
        const QList<QRect> frames = findFramedImages(screen.image);
        QCOMPARE(frames.size(), 2);
        QVERIFY(compare(screen.image, frames[0], reference(1)).correlation > 0.95);
        QVERIFY(compare(screen.image, frames[1], reference(3)).correlation > 0.95);
        QVERIFY(compare(screen.image, frames[1], reference(1)).correlation < 0.5);
    }

    // Block images scaled into the cells of a box, with texts over their
    // corners: each is found where it was drawn and its number read back.
    void readsBarCodesOfBlockImages_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("smooth");
        QTest::newRow("2x2 cells, smooth") << 440 << true;
        QTest::newRow("2x2 cells, nearest") << 440 << false;
        QTest::newRow("small cells") << 150 << true;
        QTest::newRow("one cell") << 880 << true;
    }

    void readsBarCodesOfBlockImages()
    {
        QFETCH(int, side);
        QFETCH(bool, smooth);
        const Qt::TransformationMode mode = smooth ? Qt::SmoothTransformation : Qt::FastTransformation;
        Screen screen;
        screen.box(QRect(100, 80, 1600, 900));
        const QList<int> numbers{1, 2, 4095, 101, 0x555, 0xAAA};
        QList<QRect> drawn;
        const int columns = std::max(1, std::min(3, 1500 / (side + 20)));
        const int rows = std::max(1, std::min(2, 880 / (side + 20)));
        for (int i = 0; i < rows * columns; ++i) {
            const QRect cell(110 + (i % columns) * (side + 20), 90 + (i / columns) * (side + 20), side, side);
            QPainter p(&screen.image);
            p.drawImage(cell.topLeft(), blockImage(numbers[i]).scaled(cell.size(), Qt::IgnoreAspectRatio, mode));
            p.setPen(Qt::white);
            p.setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
            p.drawText(cell.adjusted(4, 4, -4, -4), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("Im: 3/10"));
            drawn.append(cell);
        }
        // A blue selection frame of about the ground's grey level joins the
        // first two images; they stay apart.
        if (columns > 1) {
            QPainter p(&screen.image);
            p.fillRect(QRect(drawn[0].right() + 1, drawn[0].top(), 20, side), QColor(0, 0, 255));
        }
        // A grey button of the ground's level outside the box is no image.
        QPainter(&screen.image).fillRect(QRect(1750, 100, 120, 40), QColor(59, 59, 59));

        const QList<QRect> found = findBlockImages(screen.image, 59);
        QCOMPARE(found.size(), drawn.size());
        for (int i = 0; i < found.size(); ++i) {
            QVERIFY2(near(found[i], drawn[i], 1),
                     qPrintable(QStringLiteral("image %1: found %2,%3 %4x%5")
                                    .arg(i)
                                    .arg(found[i].x())
                                    .arg(found[i].y())
                                    .arg(found[i].width())
                                    .arg(found[i].height())));
            QCOMPARE(readBarCode(screen.image, found[i]), numbers[i]);
        }
        // A frame without the bright corner holds no code.
        QCOMPARE(readBarCode(screen.image, QRect(1750, 100, 120, 120)), -1);
    }

    // A scroll bar and a bar of buttons painted in the style's greys: the
    // handle on any page, and the buttons apart from each other and from the
    // text of the bar.
    void findsScrollBarHandleAndButtons()
    {
        for (int page = 0; page < 4; ++page) {
            Screen screen;
            QPainter p(&screen.image);
            p.fillRect(QRect(1880, 300, 30, 480), QColor(230, 230, 230));           // groove
            p.fillRect(QRect(1880, 300, 30, 14), QColor(247, 247, 247));            // arrows
            p.fillRect(QRect(1880, 767, 30, 14), QColor(247, 247, 247));
            p.fillRect(QRect(1880, 314, 30, 1), QColor(194, 194, 194));             // their borders
            p.fillRect(QRect(1880, 766, 30, 1), QColor(194, 194, 194));
            p.fillRect(QRect(1881, 315 + page * 113, 28, 112), QColor(247, 247, 247)); // handle
            p.end();
            QCOMPARE(findScrollBarHandle(screen.image, QRect(1800, 0, 120, 1080)),
                     QRect(1881, 315 + page * 113, 28, 112));
            QVERIFY(findScrollBarHandle(screen.image, QRect(0, 0, 1800, 1080)).isNull());
        }

        Screen screen;
        QPainter p(&screen.image);
        p.setPen(QColor(184, 184, 184));
        p.setBrush(QColor(250, 250, 250));
        p.drawRect(QRect(4, 4, 44, 22));
        p.drawRect(QRect(63, 4, 68, 22));
        p.drawRect(QRect(576, 4, 434, 22));
        p.setPen(Qt::black);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        p.drawText(QRect(63, 4, 68, 22), Qt::AlignCenter, QStringLiteral("SERIES"));
        p.end();
        const QList<QRect> buttons = findButtonsInBand(screen.image, QRect(0, 0, 1920, 30));
        QCOMPARE(buttons.size(), 3);
        QCOMPARE(buttons[0], QRect(4, 4, 45, 23));
        QCOMPARE(buttons[1], QRect(63, 4, 69, 23));
        QCOMPARE(buttons[2], QRect(576, 4, 435, 23));
    }

    void nothingOnAnEmptyScreen()
    {
        Screen screen;
        QVERIFY(findFramedImages(screen.image).isEmpty());
        screen.box(QRect(100, 100, 800, 600));
        QVERIFY(findFramedImages(screen.image).isEmpty());
        QVERIFY(!compare(screen.image, QRect(), reference(1)).valid);
        QVERIFY(findBlockImages(screen.image, 59).isEmpty());
    }
};

QTEST_MAIN(TestScreen)
#include "tst_e2e_screen.moc"
