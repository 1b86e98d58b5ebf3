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

    void nothingOnAnEmptyScreen()
    {
        Screen screen;
        QVERIFY(findFramedImages(screen.image).isEmpty());
        screen.box(QRect(100, 100, 800, 600));
        QVERIFY(findFramedImages(screen.image).isEmpty());
        QVERIFY(!compare(screen.image, QRect(), reference(1)).valid);
    }
};

QTEST_MAIN(TestScreen)
#include "tst_e2e_screen.moc"
