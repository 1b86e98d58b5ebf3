// Pictures drawn for export: the canvas of the image's own pixels (or of a
// placeholder), measures in image pixels, and the annotation texts laid out
// at their positions in a font that follows the canvas.
#include "PrintRecords.h"
#include "ZeExportRendering.h"
#include "ZeSizeNear.h"

#include <QFontMetrics>
#include <QPainter>
#include <QtTest>

namespace {

QString exportFixture(const QString& name)
{
    return QStringLiteral(ZE_FIXTURES_DIR "/export/") + name;
}

// An image as the worker delivers it; a placeholder when raw or not on the medium.
ZeDicomImage* exportImage(const QString& name, bool notOnMedium = false, bool raw = false)
{
    if (!notOnMedium && !raw)
        return deliveredImageFile(exportFixture(name));
    auto* dicom = new ZeDicom(exportFixture(name));
    dicom->load();
    auto* image = new ZeDicomImage(dicom, notOnMedium, raw);
    image->setDirectoryRecordType(QStringLiteral("IMAGE"));
    image->setFrame(0);
    image->setDisplayImage(raw ? image->rawDataPlaceholder() : image->noImageOnMediumPlaceholder());
    image->addRef();
    return image;
}

tag_Annotation annotation(const QString& text, int position, int line, QColor color)
{
    tag_Annotation a;
    a.text = text;
    a.position = position;
    a.line = line;
    a.color = color;
    a.font = QFont(QStringLiteral("DejaVu Sans"), 10);
    return a;
}

QImage blackCanvas(int width, int height)
{
    QImage canvas(width, height, QImage::Format_ARGB32);
    canvas.fill(Qt::black);
    return canvas;
}

} // namespace

class TstExportRendering : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(exportFixture(QStringLiteral("mr/IM0001"))), "export fixtures missing");
    }

    void canvasFollowsTheImage_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("notOnMedium");
        QTest::addColumn<bool>("raw");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("fontPixels");
        QTest::addColumn<bool>("overlays");

        QTest::newRow("512 MR") << "mr/IM0001" << false << false << QSize(512, 512) << 12 << true;
        QTest::newRow("100 x 30 SC") << "sc/IM0001" << false << false << QSize(100, 30) << 1 << true;
        QTest::newRow("RAW DATA") << "raw/RAW1" << false << true << QSize(400, 400) << 10 << true;
        QTest::newRow("not on the medium") << "mr/IM0001" << true << false << QSize(400, 400) << 10 << false;
    }

    // The canvas has the image's pixels or the placeholder's 400 x 400; the
    // measures and texts come only for an image on the medium.
    void canvasFollowsTheImage()
    {
        QFETCH(QString, file);
        QFETCH(bool, notOnMedium);
        QFETCH(bool, raw);
        QFETCH(QSize, size);
        QFETCH(int, fontPixels);
        QFETCH(bool, overlays);

        ImageHolder images;
        ZeDicomImage* image = images.add(exportImage(file, notOnMedium, raw));
        ZeExportPicture picture = zeExportPictureOf(image);
        QCOMPARE(picture.size, size);
        QCOMPARE(zeExportAnnotationPixelSize(picture.size), fontPixels);

        // A magenta arrow across the middle (through the note region, which
        // placeholders have too) and a yellow text in the top left.
        ZeMeasureRecord distance = recordOf(image, ZeMeasure::Arrow);
        const double y = size.height() / 2.0;
        distance.firstLineTemplate = lineOf(QLineF(5, y, size.width() - 5, y), Qt::magenta);
        picture.measures = zeMeasureShapes(image, {&distance});
        QVERIFY(!picture.measures.isEmpty());
        picture.withMeasures = true;
        picture.annotations = {annotation(QStringLiteral("WWWW"), 0, 0, Qt::yellow)};
        picture.withAnnotations = true;
        picture.annotationFont = QFont(QStringLiteral("DejaVu Sans"), 10);
        const QImage out = zeRenderExportPicture(picture);
        QCOMPARE(out.size(), size);
        QCOMPARE(out.format(), QImage::Format_ARGB32);
        const QRect line = boxOf(out, isMagenta);
        const QRect text = boxOf(out, isYellow, QRect(0, 0, size.width() / 2, std::max(4, fontPixels * 2)));
        if (overlays) {
            QVERIFY(!line.isEmpty());
            QVERIFY(std::abs(line.center().y() - y) <= 1);
            // A pixel size of 1 leaves nothing readable to look for.
            if (fontPixels > 1)
                QVERIFY(!text.isEmpty());
        } else {
            QVERIFY(line.isEmpty());
            QVERIFY(text.isEmpty());
        }
    }

    // The display picture fills the canvas whatever its own size.
    void displayPictureIsScaledOver()
    {
        ZeExportPicture picture;
        picture.size = QSize(64, 32);
        QImage small(8, 8, QImage::Format_RGB32);
        small.fill(Qt::cyan);
        picture.display = small;
        const QImage out = zeRenderExportPicture(picture);
        QCOMPARE(boxOf(out, isCyan), QRect(0, 0, 64, 32));
        // The ten-bit display keeps its format.
        picture.display = small.convertToFormat(QImage::Format_RGB30);
        QCOMPARE(zeRenderExportPicture(picture).format(), QImage::Format_RGB30);
    }

    void blackTextsArePaintedWhite()
    {
        QImage canvas = blackCanvas(200, 200);
        QPainter painter(&canvas);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        painter.setFont(font);
        zePaintExportAnnotations(&painter, {annotation(QStringLiteral("BLACK"), 0, 0, Qt::black)}, 200, 200, 14);
        painter.end();
        QVERIFY(!boxOf(canvas, isBright, QRect(0, 0, 100, 20)).isEmpty());
    }

    // Long texts are cut to half the width: top right on its left side, top
    // left on its right side; each position lies where its row says.
    void textsAreElidedAndPlaced()
    {
        QImage canvas = blackCanvas(200, 200);
        QPainter painter(&canvas);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        painter.setFont(font);
        const QString longText = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        zePaintExportAnnotations(&painter,
                                 {annotation(longText, 2, 0, Qt::yellow), annotation(longText, 5, 1, Qt::cyan),
                                  annotation(QStringLiteral("M"), 9, 0, Qt::magenta)},
                                 200, 200, 14);
        painter.end();
        const QRect right = boxOf(canvas, isYellow);
        QVERIFY2(right.width() <= 100 && right.right() >= 195 && right.top() < 16,
                 qPrintable(QStringLiteral("%1 %2").arg(right.width()).arg(right.right())));
        const QRect left = boxOf(canvas, isCyan);
        // Bottom left, second line: y = 200 - 2 - 2 * 14.
        QVERIFY(left.width() <= 100 && left.left() <= 4);
        QVERIFY(left.top() >= 170 - 1 && left.bottom() <= 184 + 1);
        // A position outside 0..7 paints nothing.
        QVERIFY(boxOf(canvas, isMagenta).isEmpty());

        QFontMetrics metrics(font);
        const QString elided = metrics.elidedText(longText, Qt::ElideLeft, 100);
        QVERIFY(elided.startsWith(QChar(0x2026)));
    }

    // The right-hand texts of an exported 512 x 512 MR end 2 pixels before
    // the right edge, like the left-hand ones start 2 pixels in, and keep
    // every letter: each is as wide as the text drawn on its own in the
    // export's font (12 pixels: 512 / 40), and so is the left-hand one.
    void rightHandTextsWhole_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::newRow("top right MR") << 2 << QStringLiteral("MR");
        QTest::newRow("top right Hospital") << 2 << QStringLiteral("Hospital");
        QTest::newRow("centre right Hospital") << 4 << QStringLiteral("Hospital");
        QTest::newRow("bottom right MR") << 7 << QStringLiteral("MR");
    }

    void rightHandTextsWhole()
    {
        QFETCH(int, position);
        QFETCH(QString, text);
        ImageHolder images;
        ZeDicomImage* image = images.add(exportImage(QStringLiteral("mr/IM0001")));
        ZeExportPicture picture = zeExportPictureOf(image);
        QCOMPARE(picture.size, QSize(512, 512));
        picture.display = QImage(picture.size, QImage::Format_RGB32);
        picture.display.fill(Qt::black);
        picture.withAnnotations = true;
        picture.annotationFont = QFont(QStringLiteral("DejaVu Sans"), 10);
        const int left = position == 2 ? 0 : position == 4 ? 3 : 5;
        picture.annotations = {annotation(text, position, 0, Qt::yellow), annotation(text, left, 0, Qt::cyan)};
        const QImage out = zeRenderExportPicture(picture);
        const QRect right = boxOf(out, isYellow);
        const QRect leftHand = boxOf(out, isCyan);
        QImage alone(512, 60, QImage::Format_RGB32);
        alone.fill(Qt::black);
        {
            QPainter painter(&alone);
            QFont font = picture.annotationFont;
            font.setPixelSize(512 / 40);
            painter.setFont(font);
            painter.setPen(Qt::yellow);
            painter.drawText(QPointF(20, 30), text);
        }
        const QRect reference = boxOf(alone, isYellow);
        QVERIFY(!right.isEmpty() && !leftHand.isEmpty() && !reference.isEmpty());
        QVERIFY2(leftHand.left() >= 2, qPrintable(QString::number(leftHand.left())));
        QVERIFY2(right.right() <= 512 - 3, qPrintable(QString::number(right.right())));
        QVERIFY2(right.right() >= 512 - 8, qPrintable(QString::number(right.right())));
        // Antialiased edges may differ by a pixel; a lost letter is many.
        for (const QRect& drawn : {right, leftHand})
            QVERIFY2(zeSizeNear(drawn.size(), reference.size(), 1, 1),
                     qPrintable(zeSizeAgainst(drawn.size(), reference.size())));
    }

    // Measures of the kinds through the note region and the angle between
    // lines reach the canvas in the image's pixels.
    void measuresOfTheNoteRegion()
    {
        ImageHolder images;
        ZeDicomImage* image = images.add(exportImage(QStringLiteral("mr/IM0001")));
        ZeMeasureRecord angle = recordOf(image, ZeMeasure::AngleBetweenLines);
        angle.firstLineTemplate = lineOf(QLineF(40, 40, 40, 200), Qt::magenta);
        angle.secondLineTemplate = lineOf(QLineF(300, 40, 300, 200), Qt::magenta);
        ZeMeasureRecord text = recordOf(image, ZeMeasure::Text);
        ZeTextTemplate note;
        note.text = QStringLiteral("NOTE");
        note.position = QPointF(380, 400);
        note.font = QFont(QStringLiteral("DejaVu Sans"), 20);
        note.color = Qt::yellow;
        note.textColor = Qt::yellow;
        text.textTemplate = note;
        ZeExportPicture picture = zeExportPictureOf(image);
        picture.measures = zeMeasureShapes(image, {&angle, &text});
        picture.withMeasures = true;
        const QImage out = zeRenderExportPicture(picture);
        // Both lines with their heads at the second ends (heads widen the bottom).
        QVERIFY(!boxOf(out, isMagenta, QRect(20, 190, 40, 12)).isEmpty());
        QVERIFY(boxOf(out, isMagenta, QRect(20, 190, 40, 12)).width() > 6);
        QVERIFY(boxOf(out, isMagenta, QRect(280, 190, 40, 12)).width() > 6);
        const QRect noteBox = boxOf(out, isYellow);
        QVERIFY(!noteBox.isEmpty());
        QVERIFY(noteBox.left() >= 378 && noteBox.top() >= 398);
    }
};

QTEST_MAIN(TstExportRendering)
#include "tst_export_rendering.moc"
