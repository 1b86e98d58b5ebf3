// Rendering of the image object: output formats against DCMTK's own output,
// the default window, the display image and its bounds, enlarged display
// copies, placeholders and buffer lifetime.
#include "FramesTestSupport.h"

#include "ZeCodecs.h"
#include "ZeDicom.h"
#include "ZeDicomImage.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmimgle/dcmimage.h"

#include <cmath>
#include <QGraphicsRectItem>
#include <QPainter>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QScopedPointer>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace frames;

namespace {

// The item as the cache worker builds it.
ZeDicomImage* makeItem(const QString& file, bool tenBit)
{
    auto* item = new ZeDicomImage(load(file));
    item->setTenBitMode(tenBit);
    item->setFrame(0);
    return item;
}

// Black corners and some white text pixels in between.
void checkPlaceholder(const QImage& image)
{
    QCOMPARE(image.size(), QSize(400, 400));
    for (const QPoint& corner : {QPoint(0, 0), QPoint(399, 0), QPoint(0, 399), QPoint(399, 399)})
        QCOMPARE(image.pixel(corner), qRgb(0, 0, 0));
    int white = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            white += qGray(image.pixel(x, y)) > 200;
    QVERIFY(white > 20);
}

} // namespace

class tst_Rendering : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { codecs = new ZeCodecScope; }
    void cleanupTestCase() { delete codecs; }
    void tenBitMonochrome();
    void formats_data();
    void formats();
    void defaultWindowLeavesTheUserWindow();
    void displayImageSetsBoundsOnce();
    void enlargedDisplayCopies();
    void placeholders();
    void renderedCopyOutlivesItsItem();
    void undecodableFrameGetsAPlaceholder();
    void viewPaintsKeptCopy_data();
    void viewPaintsKeptCopy();
    void reductionAveragesFineLines();

private:
    ZeCodecScope* codecs = nullptr;
};

void tst_Rendering::tenBitMonochrome()
{
    QScopedPointer<ZeDicomImage> item(makeItem("gradient12.dcm", true));
    const QImage image = item->renderImage(true, false);
    QCOMPARE(image.format(), QImage::Format_RGB30);
    QCOMPARE(image.bytesPerLine(), 4 * image.width());
    QCOMPARE(item->colorTable(), item->greyTable());

    // Every word is DCMTK's 10-bit sample in each channel.
    QScopedPointer<ZeDicom> dicom(load("gradient12.dcm"));
    std::unique_ptr<DicomImage> reference(dicom->dicomImageForFrame(0));
    const QByteArray samples = outputData(reference.get(), 10);
    const auto* v = reinterpret_cast<const quint16*>(samples.constData());
    bool seen1023 = false, seen512 = false;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const quint16 sample = v[y * image.width() + x];
            QCOMPARE(line[x], quint32(sample) * 1049601u);
            if (sample == 1023) {
                QCOMPARE(line[x], 0x3fffffffu);
                seen1023 = true;
            }
            if (sample == 512) {
                QCOMPARE(line[x], (1u << 9) | (1u << 19) | (1u << 29));
                seen512 = true;
            }
        }
    }
    QVERIFY(seen1023 && seen512);

    // The same image in 8-bit mode: 256 greys over DCMTK's 8-bit output.
    QScopedPointer<ZeDicomImage> eight(makeItem("gradient12.dcm", false));
    const QImage grey = eight->renderImage(true, false);
    QCOMPARE(grey.format(), QImage::Format_Indexed8);
    QCOMPARE(grey.colorCount(), 256);
    QCOMPARE(grey.color(255), qRgba(255, 255, 255, 255));
    const QByteArray bytes = outputData(reference.get(), 8);
    for (int y = 0; y < grey.height(); ++y)
        QVERIFY(memcmp(grey.constScanLine(y), bytes.constData() + y * grey.width(), size_t(grey.width())) ==
                0);
}

void tst_Rendering::formats_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("tenBit");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("bytesPerPixel");
    QTest::newRow("MONOCHROME1 8-bit") << "mono1.dcm" << false << int(QImage::Format_Indexed8) << 1;
    QTest::newRow("MONOCHROME1 8-bit, 10-bit mode")
        << "mono1.dcm" << true << int(QImage::Format_Indexed8) << 1;
    QTest::newRow("RGB") << "rgb.dcm" << false << int(QImage::Format_RGB888) << 3;
    QTest::newRow("RGB, 10-bit mode") << "rgb.dcm" << true << int(QImage::Format_RGB888) << 3;
    QTest::newRow("JPEG baseline") << "jpeg_baseline.dcm" << false << int(QImage::Format_Indexed8) << 1;
}

void tst_Rendering::formats()
{
    QFETCH(QString, file);
    QFETCH(bool, tenBit);
    QFETCH(int, format);
    QFETCH(int, bytesPerPixel);
    QScopedPointer<ZeDicomImage> item(makeItem(file, tenBit));
    const QImage image = item->renderImage(true, false);
    QCOMPARE(int(image.format()), format);
    QCOMPARE(image.bytesPerLine(), bytesPerPixel * image.width());

    QScopedPointer<ZeDicom> dicom(load(file));
    std::unique_ptr<DicomImage> reference(dicom->dicomImageForFrame(0));
    const QByteArray bytes = outputData(reference.get(), 8);
    QCOMPARE(qsizetype(bytes.size()), image.sizeInBytes());
    QVERIFY(memcmp(image.constBits(), bytes.constData(), size_t(bytes.size())) == 0);
}

void tst_Rendering::defaultWindowLeavesTheUserWindow()
{
    QScopedPointer<ZeDicomImage> item(makeItem("ct16.dcm", false));
    const QImage atDefault = item->renderImage(true, false);
    const QImage user = item->setWindow(100, 1000, false);
    QVERIFY(!user.isNull());
    QVERIFY(user != atDefault);

    QCOMPARE(item->renderImage(true, false), atDefault);
    double center = 0, width = 0;
    QVERIFY(item->dicomImage()->getWindow(center, width));
    QCOMPARE(center, 100.0);
    QCOMPARE(width, 1000.0);
    QCOMPARE(item->renderImage(false, false), user);

    // A new DCMTK image gets the user's window back.
    item->removeDicomImage();
    QCOMPARE(item->renderImage(false, false), user);
    // plainGrey: the grey table whatever the current colour table.
    QCOMPARE(item->renderImage(true, true).colorTable(), item->greyTable());
}

void tst_Rendering::displayImageSetsBoundsOnce()
{
    QScopedPointer<ZeDicomImage> item(makeItem("mono8_512.dcm", false));
    QVERIFY(!item->setDisplayImage(QImage()));
    QCOMPARE(item->boundingRect(), QRectF());
    QVERIFY(item->setDisplayImage(item->renderImage(true, false)));
    QCOMPARE(item->boundingRect(), QRectF(0, 0, 512, 512));
    QCOMPARE(item->displaySize(), QSizeF(512, 512));
    QVERIFY(item->noteRegion());
    QVERIFY(!item->setDisplayImage(QImage()));
    QCOMPARE(item->displayImage().size(), QSize(512, 512));
    QImage big(1500, 1500, QImage::Format_RGB888);
    big.fill(Qt::gray);
    QVERIFY(item->setDisplayImage(big));
    QCOMPARE(item->boundingRect(), QRectF(0, 0, 512, 512));
}

void tst_Rendering::enlargedDisplayCopies()
{
    QScopedPointer<ZeDicomImage> item(makeItem("mono8_512.dcm", false));
    QVERIFY(item->setDisplayImage(item->renderImage(true, false)));
    const struct
    {
        double zoom;
        QSize size;
    } steps[] = {{2.0, {512, 512}}, {3.0, {1536, 1536}}, {8.0, {3000, 3000}}, {1.0, {3000, 3000}}};
    for (const auto& step : steps) {
        item->setTransform(QTransform::fromScale(step.zoom, step.zoom));
        item->updateDisplayImage();
        QCOMPARE(item->displayImage().size(), step.size);
        QCOMPARE(item->boundingRect(), QRectF(0, 0, 512, 512));
    }
}

void tst_Rendering::placeholders()
{
    ZeDicomImage raw(nullptr, false, true, false);
    const QImage rawImage = raw.renderImage(true, false);
    checkPlaceholder(rawImage);
    ZeDicomImage missing(nullptr, true, false, false);
    checkPlaceholder(missing.renderImage(true, false));
    QVERIFY(rawImage != missing.renderImage(true, false));

    // Their bounds are set when their frame would be made.
    ZeDicomImage rawWithFile(load("ct16.dcm"), false, true, false);
    rawWithFile.setFrame(0);
    QVERIFY(!rawWithFile.hasDicomImage());
    QCOMPARE(rawWithFile.boundingRect(), QRectF(0, 0, 400, 400));
}

void tst_Rendering::renderedCopyOutlivesItsItem()
{
    auto* item = makeItem("ct16.dcm", false);
    QImage copy = item->renderImage(true, false);
    QImage shallow = copy; // shares DCMTK's buffer
    const QImage deep = copy.copy();
    QVERIFY(item->setDisplayImage(copy));
    delete item;
    QCOMPARE(shallow, deep);
    QCOMPARE(copy.pixel(64, 64), deep.pixel(64, 64));
}

void tst_Rendering::undecodableFrameGetsAPlaceholder()
{
    for (const char* file : {"short_pixels.dcm", "ybr_rct_90.dcm"}) {
        QScopedPointer<ZeDicomImage> item(makeItem(file, false));
        const QImage image = item->renderImage(true, false);
        checkPlaceholder(image);
        QVERIFY(item->setDisplayImage(image));
        QCOMPARE(item->boundingRect(), QRectF(0, 0, 400, 400));
        QVERIFY(!item->noteRegion());
        // A later failed render keeps what is shown.
        QVERIFY(item->renderImage(true, false).isNull());
        QCOMPARE(item->displayImage(), image);
    }
}

void tst_Rendering::viewPaintsKeptCopy_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<bool>("flipped");
    // Reductions of both kinds (to a half and beyond), fractional positions
    // whose edge pixels blend with the background, whole pixels, zooms in.
    QTest::newRow("8-bit, 0.37 at a fraction") << "mono8_512.dcm" << 0.3713 << QPointF(10.3, 7.71) << false;
    QTest::newRow("8-bit, 0.5 at whole pixels") << "mono8_512.dcm" << 0.5 << QPointF(12, 9) << false;
    QTest::newRow("8-bit, 1.73, partly outside") << "mono8_512.dcm" << 1.73 << QPointF(-40.6, -11.25) << false;
    QTest::newRow("8-bit, 3.1 enlarged copy") << "mono8_512.dcm" << 3.1 << QPointF(-500.5, -300.2) << false;
    QTest::newRow("16-bit CT, 0.8, flipped") << "ct16.dcm" << 0.8123 << QPointF(3.5, 2.25) << true;
    QTest::newRow("MONOCHROME1, 1.0 at a fraction") << "mono1.dcm" << 1.0 << QPointF(5.5, 5.5) << false;
    QTest::newRow("RGB, 0.61") << "rgb.dcm" << 0.61 << QPointF(2.2, 3.3) << false;
}

namespace {

// The largest difference of one colour channel between two pictures of one
// size, leaving out the pixels where `skip` is not black.
int largestDifference(const QImage& a, const QImage& b, const QImage& skip)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (skip.pixel(x, y) != qRgb(0, 0, 0))
                continue;
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = qMax(largest, qMax(qAbs(qRed(p) - qRed(q)),
                                         qMax(qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q)))));
        }
    }
    return largest;
}

} // namespace

// A view paints an image at 1:1 and enlarged from the kept scaled copy
// exactly as it painted the image before it kept one; a reduction is the
// picture's area average over the whole device pixels it covers. The copy is
// made once per picture and scale.
void tst_Rendering::viewPaintsKeptCopy()
{
    QFETCH(QString, file);
    QFETCH(double, zoom);
    QFETCH(QPointF, position);
    QFETCH(bool, flipped);
    QGraphicsScene scene;
    scene.setBackgroundBrush(Qt::black); // the box view's
    // The view lies at an offset in its window, as a box's below the tool bars.
    QWidget window;
    window.resize(360, 340);
    QGraphicsView view(&scene, &window);
    const QPoint viewAt(17, 43);
    view.move(viewAt);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(320, 280);
    view.setSceneRect(0, 0, 320, 280);
    ZeDicomImage* item = makeItem(file, false);
    QVERIFY(item->setDisplayImage(item->renderImage(true, false)));
    if (flipped) {
        item->setHorizontalFlip(true);
        item->invert();
    }
    scene.addItem(item);
    item->setPos(position);
    item->setTransform(QTransform::fromScale(zoom, zoom));
    item->updateDisplayImage();
    auto* marker = scene.addRect(QRectF(0, 0, 6, 6), Qt::NoPen, QBrush(Qt::yellow));
    marker->setPos(200, 200);
    marker->setZValue(1);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const auto grab = [&](bool cached) {
        ZeDicomImage::setPaintCacheEnabled(cached);
        // What the window shows, through its backing store.
        view.viewport()->repaint();
        const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ZeDicomImage::setPaintCacheEnabled(true);
        return image;
    };
    // A reduction as it should show: Qt's area average of the picture (its
    // colours) over the nearest whole pixels, under what the view draws over
    // it (the image's own texts, the marker), which stays out of the comparison.
    // (A reduction in device pixels: on a screen at 200 % a zoom of 0.8 enlarges.)
    const bool reduced = zoom * window.devicePixelRatioF() < 1.0;
    const auto expected = [&]() {
        const QImage picture = item->displayImage();
        QImage black(picture.size(), QImage::Format_RGB32);
        black.fill(Qt::black);
        item->setDisplayImage(black);
        const QImage marks = grab(false);
        item->setDisplayImage(picture);
        // In the device pixels of the window (twice the view's on a screen at 200 %).
        const qreal ratio = window.devicePixelRatioF();
        const QRectF logical = QRectF(position, item->boundingRect().size() * zoom).translated(viewAt);
        const QRectF mapped(logical.topLeft() * ratio, logical.size() * ratio);
        const QRect pixels(QPoint(qRound(mapped.left()), qRound(mapped.top())),
                           QPoint(qRound(mapped.right()) - 1, qRound(mapped.bottom()) - 1));
        QImage want = marks;
        want.setDevicePixelRatio(1);
        QPainter painter(&want);
        painter.drawImage(pixels.topLeft(), picture.convertToFormat(QImage::Format_RGB32)
                                                .scaled(pixels.size(), Qt::IgnoreAspectRatio,
                                                        Qt::SmoothTransformation));
        painter.end();
        return qMakePair(want, marks);
    };
    // The kept copy shows what the picture drawn directly shows: pixel for
    // pixel, except at 150 %, where the widget itself lies at half device
    // pixels and Qt's own filter differs by a level here and there between
    // the whole picture and its parts.
    const auto asDrawnDirectly = [&](const QImage& kept, const QImage& direct) {
        const qreal ratio = window.devicePixelRatioF();
        if (ratio == std::floor(ratio))
            return kept == direct;
        QImage nothingSkipped(direct.size(), QImage::Format_RGB32);
        nothingSkipped.fill(Qt::black);
        return kept.size() == direct.size() && largestDifference(kept, direct, nothingSkipped) <= 1;
    };
    const QImage direct = grab(false);
    const long builds = ZeDicomImage::paintCacheBuilds(); // the view's first paint made a copy
    if (reduced) {
        const auto want = expected();
        const int difference = largestDifference(grab(true), want.first, want.second);
        QVERIFY2(difference <= 2, qPrintable(QStringLiteral("%1 levels from the area average").arg(difference)));
    } else {
        QVERIFY(asDrawnDirectly(grab(true), direct));
    }
    const QImage again = grab(true);
    QCOMPARE(grab(true), again);
    QCOMPARE(ZeDicomImage::paintCacheBuilds(), builds); // the same picture at the same scale

    // A window change is a new picture: a new copy, shown as drawn directly
    // (or averaged, reduced).
    if (item->isMonochrome()) {
        QVERIFY(item->setDisplayImage(item->setWindow(90, 140, false)));
        const QImage windowed = grab(false);
        QVERIFY(windowed != direct);
        if (reduced) {
            const auto want = expected();
            QVERIFY(largestDifference(grab(true), want.first, want.second) <= 2);
            QVERIFY(grab(true) != again);
        } else {
            QVERIFY(asDrawnDirectly(grab(true), windowed));
        }
        QCOMPARE(ZeDicomImage::paintCacheBuilds(), builds + 1);
    }
    // Leaving the scene drops the copy; the item is the test's again.
    scene.removeItem(item);
    delete item;
}

// Lines two pixels wide, reduced to a quarter, average to their mean grey
// instead of aliasing into bands, and a flat picture stays exactly flat.
void tst_Rendering::reductionAveragesFineLines()
{
    QVector<QRgb> grey(256);
    for (int i = 0; i < 256; ++i)
        grey[i] = qRgb(i, i, i);

    QGraphicsScene scene;
    scene.setBackgroundBrush(Qt::black);
    QGraphicsView view(&scene);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(300, 300);
    view.setSceneRect(0, 0, 300, 300);
    ZeDicomImage* item = makeItem("mono8_512.dcm", false);
    QVERIFY(item->setDisplayImage(item->renderImage(true, false)));
    scene.addItem(item);
    item->setTransform(QTransform::fromScale(150.0 / 512.0, 150.0 / 512.0)); // the picture into 150
    item->setPos(0.3, 0.3);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The item's bounds stay the file's 512 x 512; the pictures are larger:
    // 600 x 600, and 1200 x 1200, a picture large enough to be averaged in
    // two halves at once (the lower half's rows must be as the upper's).
    const QRect inner(10, 10, 130, 130);
    for (const int size : {600, 1200}) {
        QImage stripes(size, size, QImage::Format_Indexed8);
        stripes.setColorTable(grey);
        for (int y = 0; y < size; ++y) {
            uchar* line = stripes.scanLine(y);
            for (int x = 0; x < size; ++x)
                line[x] = ((x / 2) % 2) ? 200 : 0;
        }
        QImage flat(size, size, QImage::Format_Indexed8);
        flat.setColorTable(grey);
        flat.fill(77);
        // Each row its own level: every device row shows the average of its own source rows.
        QImage rows(size, size, QImage::Format_Indexed8);
        rows.setColorTable(grey);
        for (int y = 0; y < size; ++y)
            memset(rows.scanLine(y), y * 200 / size, size_t(size));
        for (const bool cached : {false, true}) {
            ZeDicomImage::setPaintCacheEnabled(cached);
            QVERIFY(item->setDisplayImage(stripes));
            view.viewport()->repaint();
            const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
            int low = 255, high = 0;
            for (int y = inner.top(); y <= inner.bottom(); ++y) {
                for (int x = inner.left(); x <= inner.right(); ++x) {
                    low = qMin(low, qRed(shown.pixel(x, y)));
                    high = qMax(high, qRed(shown.pixel(x, y)));
                }
            }
            if (cached) {
                QVERIFY2(low == 100 && high == 100,
                         qPrintable(QStringLiteral("%1: %2..%3").arg(size).arg(low).arg(high)));
            } else {
                QVERIFY(!(low >= 95 && high <= 105)); // a bilinear fetch samples the lines it falls on
            }
            QVERIFY(item->setDisplayImage(flat));
            view.viewport()->repaint();
            const QImage even = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
            if (cached) {
                for (int y = inner.top(); y <= inner.bottom(); ++y) {
                    for (int x = inner.left(); x <= inner.right(); ++x)
                        QCOMPARE(even.pixel(x, y), qRgb(77, 77, 77));
                }
                QVERIFY(item->setDisplayImage(rows));
                view.viewport()->repaint();
                const QImage graded = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
                const int step = size / 150;
                for (int y = inner.top(); y <= inner.bottom(); ++y) {
                    int sum = 0;
                    for (int k = 0; k < step; ++k)
                        sum += (y * step + k) * 200 / size;
                    const int expected = (sum + step / 2) / step;
                    for (const int x : {inner.left(), inner.center().x(), inner.right()})
                        QVERIFY2(qAbs(qRed(graded.pixel(x, y)) - expected) <= 1,
                                 qPrintable(QStringLiteral("%1: row %2 shows %3, not %4")
                                                .arg(size)
                                                .arg(y)
                                                .arg(qRed(graded.pixel(x, y)))
                                                .arg(expected)));
                }
            }
        }
    }
    ZeDicomImage::setPaintCacheEnabled(true);
    scene.removeItem(item);
    delete item;
}

QTEST_MAIN(tst_Rendering)
#include "tst_rendering.moc"
