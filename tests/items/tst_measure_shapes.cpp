// The measure shapes of an image's records and their drawing into exported
// pictures: which records are kept (the image's own, their region alive, the
// arrows, texts and values through the note region), the flips the regions
// carry, and the export rules on a canvas of the image's pixels.
#include "PrintRecords.h"
#include "ZeMeasureItems.h"
#include "ZeMeasureShapes.h"

#include <QPainter>
#include <QtTest>

#include <cmath>

namespace {

// The image's display picture with the shapes of `records` drawn the export way.
QImage exported(ZeDicomImage* image, const QList<const ZeMeasureRecord*>& records)
{
    QImage canvas(image->columns(), image->rows(), QImage::Format_ARGB32);
    QPainter painter(&canvas);
    painter.drawImage(canvas.rect(), image->displayImage());
    const ZeMeasureShapes shapes = zeMeasureShapes(image, records);
    zePaintExportMeasures(&painter, shapes, shapes.imageBounds);
    painter.end();
    return canvas;
}

} // namespace

class TstMeasureShapes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(printFixture(QStringLiteral("ct/IM0001"))), "print fixtures missing");
    }

    // Records of another image or of a region the image does not have are
    // left out; arrows, text annotations and values need only the note region.
    void keptRecords()
    {
        ImageHolder images;
        ZeDicomImage* image = images.add(printImage(QStringLiteral("ct/IM0001")));
        ZeMeasureRecord distance = recordOf(image, ZeMeasure::Distance);
        distance.firstLineTemplate = lineOf(QLineF(10, 10, 50, 10), Qt::yellow);
        ZeMeasureRecord lost = distance;
        lost.regionId = 5;
        ZeMeasureRecord otherFrame = distance;
        otherFrame.frameNumber = 1;
        ZeMeasureRecord otherType = distance;
        otherType.directoryRecordType = QStringLiteral("PRESENTATION");
        ZeMeasureRecord text = recordOf(image, ZeMeasure::Text);
        text.regionId = 5; // never read for the kinds below the note region
        ZeTextTemplate note;
        note.text = QStringLiteral("NOTE");
        note.position = QPointF(30, 40);
        text.textTemplate = note;
        ZeMeasureRecord value = recordOf(image, ZeMeasure::Value);
        value.regionId = 7;
        value.pointTemplate = ZePointTemplate{QRectF(20, 20, 4, 4), Qt::cyan, Qt::red};
        ZeMeasureRecord arrow = recordOf(image, ZeMeasure::Arrow);
        arrow.firstLineTemplate = lineOf(QLineF(1, 2, 3, 4), Qt::magenta);

        const ZeMeasureShapes shapes =
            zeMeasureShapes(image, {&distance, &lost, &otherFrame, &otherType, &text, &value, &arrow, nullptr});
        QCOMPARE(shapes.shapes.size(), 4);
        QCOMPARE(shapes.imageBounds, QRectF(0, 0, 256, 256));
        QCOMPARE(shapes.shapes[0].measureType, int(ZeMeasure::Distance));
        QCOMPARE(shapes.shapes[0].regionId, 1);
        QCOMPARE(shapes.shapes[1].measureType, int(ZeMeasure::Text));
        QCOMPARE(shapes.shapes[1].regionId, -1);
        QCOMPARE(shapes.shapes[1].value->position, QPointF(30, 40));
        QCOMPARE(shapes.shapes[2].regionId, -1);
        QCOMPARE(shapes.shapes[3].firstLine->line, QLineF(1, 2, 3, 4));
        QVERIFY(zeMeasureShapes(nullptr, {&distance}).isEmpty());
    }

    // A flipped image carries its flips in its regions: the shapes come out
    // where the flipped picture shows them, texts at their mirrored anchor.
    void flippedImage()
    {
        ImageHolder images;
        ZeDicomImage* image = images.add(printImage(QStringLiteral("ct/IM0001")));
        ZeMeasureRecord distance = recordOf(image, ZeMeasure::Distance);
        distance.firstLineTemplate = lineOf(QLineF(20, 30, 80, 30), Qt::yellow);
        distance.labelTemplate = labelOf(QStringLiteral("D"), QPointF(20, 40), Qt::yellow);
        ZeMeasureRecord text = recordOf(image, ZeMeasure::Text);
        ZeTextTemplate note;
        note.position = QPointF(10, 200);
        text.textTemplate = note;
        image->setHorizontalFlip(true);
        image->setVerticalFlip(true);
        const ZeMeasureShapes shapes = zeMeasureShapes(image, {&distance, &text});
        QCOMPARE(shapes.shapes.size(), 2);
        QCOMPARE(shapes.shapes[0].firstLine->line, QLineF(236, 226, 176, 226));
        QCOMPARE(shapes.shapes[0].label->position, QPointF(236, 216));
        QCOMPARE(shapes.shapes[1].value->position, QPointF(246, 56));
    }

    // An arrow pointing down has its tip at its end, and 20-pixel sides
    // 60 degrees apart with the base above the tip.
    void exportArrowHead()
    {
        const QLineF arrow(128, 200, 128, 60); // the head at the first end
        const QPolygonF head = zeArrowHead(arrow, false, 20);
        QCOMPARE(head.size(), 3);
        QCOMPARE(head[0], arrow.p1());
        for (int i = 1; i < 3; ++i) {
            QVERIFY(std::abs(QLineF(head[0], head[i]).length() - 20) < 0.1);
            QVERIFY(head[i].y() < head[0].y());
        }
        QVERIFY(std::abs(QLineF(head[0], head[1]).angleTo(QLineF(head[0], head[2])) - 60) < 0.5 ||
                std::abs(QLineF(head[0], head[2]).angleTo(QLineF(head[0], head[1])) - 60) < 0.5);

        ImageHolder images;
        ZeDicomImage* image = images.add(printImage(QStringLiteral("ct/IM0001")));
        ZeMeasureRecord record = recordOf(image, ZeMeasure::Arrow);
        record.firstLineTemplate = lineOf(arrow, Qt::magenta);
        record.labelTemplate = labelOf(QStringLiteral("IGNORED"), QPointF(150, 100), Qt::magenta);
        const QImage picture = exported(image, {&record});
        const QRect drawn = boxOf(picture, isMagenta, QRect(100, 150, 57, 60));
        QVERIFY2(std::abs(drawn.width() - 20) <= 2 && std::abs(drawn.bottom() - 200) <= 1,
                 qPrintable(QStringLiteral("%1 %2").arg(drawn.width()).arg(drawn.bottom())));
        // Nothing but the arrow: no label.
        QVERIFY(boxOf(picture, isMagenta, QRect(140, 90, 100, 40)).isEmpty());
    }

    // The same kinds as on paper, by the export's rules: width-1 lines, the
    // arc of radius 80 counter-clockwise from the first arm, the ellipse
    // without its axis, values as filled dots whatever the handles, the
    // label's frame only with a shown connector.
    void exportKinds_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("distance") << int(ZeMeasure::Distance);
        QTest::newRow("clockwise angle") << int(ZeMeasure::Angle);
        QTest::newRow("ellipse") << int(ZeMeasure::Ellipse);
        QTest::newRow("circle") << int(ZeMeasure::Circle);
        QTest::newRow("value") << int(ZeMeasure::Value);
        QTest::newRow("text annotation") << int(ZeMeasure::Text);
        QTest::newRow("angle between lines") << int(ZeMeasure::AngleBetweenLines);
    }
    void exportKinds()
    {
        QFETCH(int, type);
        ImageHolder images;
        ZeDicomImage* image = images.add(printImage(QStringLiteral("ct/IM0001")));
        ZeMeasureRecord record = recordOf(image, type);
        const QColor yellow = Qt::yellow;
        switch (type) {
        case ZeMeasure::Distance: {
            record.firstLineTemplate = lineOf(QLineF(64, 100, 192, 100), yellow);
            ZeLabelTemplate label = labelOf(QStringLiteral("12 mm"), QPointF(100, 160), Qt::cyan);
            label.hasConnector = label.connectorShown = true;
            label.connectorStart = QPointF(128, 100);
            label.connectorColor = Qt::cyan;
            record.labelTemplate = label;
            break;
        }
        case ZeMeasure::Angle:
            record.firstLineTemplate = lineOf(QLineF(128, 128, 200, 128), yellow);
            record.secondLineTemplate = lineOf(QLineF(128, 128, 128, 200), yellow);
            break;
        case ZeMeasure::Ellipse:
            record.firstLineTemplate = lineOf(QLineF(64, 128, 192, 128), yellow);
            record.ellipseWidth = 40;
            break;
        case ZeMeasure::Circle:
            record.firstLineTemplate = lineOf(QLineF(128, 128, 178, 128), yellow);
            break;
        case ZeMeasure::Value:
            record.pointTemplate = ZePointTemplate{QRectF(96, 96, 6, 6), Qt::cyan, Qt::red};
            break;
        case ZeMeasure::Text: {
            ZeTextTemplate note;
            note.text = QStringLiteral("XXXX");
            note.font = QFont(QStringLiteral("DejaVu Sans"), 20, QFont::Black);
            note.position = QPointF(150, 150);
            note.textColor = Qt::cyan;
            record.textTemplate = note;
            break;
        }
        case ZeMeasure::AngleBetweenLines:
            record.firstLineTemplate = lineOf(QLineF(40, 200, 120, 200), yellow);
            record.secondLineTemplate = lineOf(QLineF(40, 240, 120, 240), yellow);
            break;
        }
        const QImage picture = exported(image, {&record});
        switch (type) {
        case ZeMeasure::Distance: {
            const QRect line = boxOf(picture, isYellow, QRect(0, 90, 256, 20));
            QCOMPARE(line.left(), 64);
            QVERIFY(line.right() >= 191 && line.right() <= 192);
            QVERIFY(line.height() <= 2); // a width-1 pen
            // The shown connector: a framed label and the dot at the anchor.
            QVERIFY(anyNear(picture, QPointF(128, 100), 1, isCyan));
            QVERIFY(anyNear(picture, QPointF(100, 170), 1, isCyan)); // the frame's left side
            break;
        }
        case ZeMeasure::Angle:
            QVERIFY(anyNear(picture, QPointF(128, 48), 1, isYellow));  // north of the centre, radius 80
            QVERIFY(anyNear(picture, QPointF(48, 128), 1, isYellow));  // west
            QVERIFY(!anyNear(picture, QPointF(128 + 56.6, 128 + 56.6), 2, isYellow));
            break;
        case ZeMeasure::Ellipse:
            QVERIFY(anyNear(picture, QPointF(128, 108), 1, isYellow));
            QVERIFY(anyNear(picture, QPointF(128, 148), 1, isYellow));
            QVERIFY(!anyNear(picture, QPointF(128, 128), 2, isYellow)); // no axis
            break;
        case ZeMeasure::Circle:
            QVERIFY(anyNear(picture, QPointF(128, 78), 1, isYellow));
            QVERIFY(anyNear(picture, QPointF(153, 128), 1, isYellow)); // the radius line
            break;
        case ZeMeasure::Value:
            QVERIFY(anyNear(picture, QPointF(99, 99), 0, isCyan));
            break;
        case ZeMeasure::Text:
            QVERIFY(!boxOf(picture, isCyan, QRect(150, 150, 80, 40)).isEmpty());
            break;
        case ZeMeasure::AngleBetweenLines: {
            // Both heads at the second ends, 20 pixels long.
            for (int y : {200, 240}) {
                const QRect head = boxOf(picture, isYellow, QRect(105, y - 14, 25, 29));
                QVERIFY2(head.right() <= 121 && std::abs(head.height() - 20) <= 2,
                         qPrintable(QStringLiteral("%1 %2").arg(head.right()).arg(head.height())));
            }
            break;
        }
        }
    }
};

QTEST_MAIN(TstMeasureShapes)
#include "tst_measure_shapes.moc"
