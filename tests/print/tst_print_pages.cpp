// Printed pages: the layout of rows x columns cells over pages, the bands of
// the annotation lines, zones, rotations and the localizer pictures, read
// back from the PDF with pdfinfo, pdftoppm and pdftotext.
#include "PrintTestSupport.h"
#include "ZeLocalizer.h"
#include "ZePrintMeasures.h"
#include "ZePrintPainter.h"
#include "ZePrintSnapshot.h"

#include <QPrinter>
#include <QtTest>

namespace {

constexpr int kDpi = 100;

// The cells of a page of `rows` x `columns` at kDpi without margins.
struct Layout
{
    Layout(int rows, int columns, QSizeF page = QSizeF(827, 1169)) : W(page.width()), H(page.height())
    {
        mx = 0.03 * W;
        my = 0.03 * H;
        cw = (W - ((columns - 1) * 0.02 * W + 2 * mx)) / columns;
        ch = (H - ((rows - 1) * 0.02 * H + 2 * my)) / rows;
    }
    QRectF cell(int row, int column) const
    {
        return QRectF(mx + column * (cw + 0.02 * W), my + row * (ch + 0.02 * H), cw, ch);
    }
    double W, H, mx = 0, my = 0, cw = 0, ch = 0;
};

QImage solid(QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

tag_Annotation lineAt(int position, int line, const QString& text)
{
    tag_Annotation a;
    a.text = text;
    a.color = Qt::black;
    a.font = QFont(QStringLiteral("DejaVu Sans"));
    a.position = position;
    a.line = line;
    return a;
}

ZePrintJobCell pictureCell(const QImage& picture, QList<tag_Annotation> lines = {})
{
    ZePrintJobCell cell;
    cell.picture = picture;
    cell.columns = picture.width();
    cell.rows = picture.height();
    cell.lines = lines;
    return cell;
}

ZePrintJobData job(int rows, int columns)
{
    ZePrintJobData data;
    data.rows = rows;
    data.columns = columns;
    return data;
}

QRgb at(const QImage& page, QPointF p)
{
    return page.pixel(p.toPoint());
}

bool near(QRgb c, QColor expected)
{
    return std::abs(qRed(c) - expected.red()) < 40 && std::abs(qGreen(c) - expected.green()) < 40 &&
           std::abs(qBlue(c) - expected.blue()) < 40;
}

// Where the picture of the only cell of a 1 x 1 page is printed, found by
// its pixels (non-white).
QRect printedPicture(const QImage& page, const Layout& layout)
{
    return boxOf(page, [](QRgb c) { return qGray(c) < 240; }, layout.cell(0, 0).toRect());
}

} // namespace

class TstPrintPages : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString pdf(const QString& name) { return m_dir.filePath(name + QStringLiteral(".pdf")); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFile::exists(printFixture(QStringLiteral("ct/IM0001"))), "print fixtures missing");
    }

    // 2 x 2 and five images: two pages, the fifth alone top-left on the second.
    void pagesAndOrder()
    {
        const QList<QColor> colours = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta};
        ZePrintJobData data = job(2, 2);
        for (int i = 0; i < colours.size(); ++i)
            data.cells << pictureCell(solid(QSize(100, 100), colours[i]),
                                      {lineAt(0, 1, QStringLiteral("CELL%1").arg(i + 1))});
        // The printer the job gets, as a PDF printer without margins.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf(QStringLiteral("order")));
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        QVERIFY(paintPrintJob(data, &printer));
        const QString file = pdf(QStringLiteral("order"));
        QCOMPARE(pdfPages(file), 2);

        const Layout layout(2, 2);
        const QImage first = pdfPage(file, 1, kDpi);
        const QImage second = pdfPage(file, 2, kDpi);
        QVERIFY(!first.isNull() && !second.isNull());
        for (int i = 0; i < 4; ++i)
            QVERIFY2(near(at(first, layout.cell(i / 2, i % 2).center()), colours[i]), qPrintable(QString::number(i)));
        QVERIFY(near(at(second, layout.cell(0, 0).center()), colours[4]));
        for (int i = 1; i < 4; ++i)
            QVERIFY(near(at(second, layout.cell(i / 2, i % 2).center()), Qt::white));
        const QString text = pdfText(file, 2);
        QVERIFY2(text.contains(QStringLiteral("CELL5")) && !text.contains(QStringLiteral("CELL1")), qPrintable(text));
    }

    // Lines only at positions 1 and 6 leave bands of one pixel: the picture
    // takes the cell's height and the lines overlap it; a corner line makes
    // a band of its own.
    void lineBands()
    {
        // Written at 600 dpi, where the font of a line is a few pixels high
        // once read back at 100.
        const Layout layout(1, 1);
        ZePrintJobData middle = job(1, 1);
        middle.cells << pictureCell(solid(QSize(50, 400), Qt::blue),
                                    {lineAt(1, 1, QStringLiteral("TOPMIDDLE")), lineAt(6, 1, QStringLiteral("LOW"))});
        QVERIFY(printToPdf(middle, pdf(QStringLiteral("bands1")), 600));
        const QImage page = pdfPage(pdf(QStringLiteral("bands1")), 1, kDpi);
        const QRect blue = boxOf(page, [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 100; });
        QVERIFY(!blue.isEmpty());
        QVERIFY2(std::abs(blue.top() - layout.my) <= 2, qPrintable(QString::number(blue.top())));
        QVERIFY2(std::abs(blue.bottom() - (layout.my + layout.ch)) <= 2, qPrintable(QString::number(blue.bottom())));
        const QString text = pdfText(pdf(QStringLiteral("bands1")));
        QVERIFY(text.contains(QStringLiteral("TOPMIDDLE")) && text.contains(QStringLiteral("LOW")));

        ZePrintJobData corner = job(1, 1);
        corner.cells << pictureCell(solid(QSize(50, 400), Qt::blue), {lineAt(0, 1, QStringLiteral("CORNER"))});
        QVERIFY(printToPdf(corner, pdf(QStringLiteral("bands2")), 600));
        const QRect lower = boxOf(pdfPage(pdf(QStringLiteral("bands2")), 1, kDpi),
                                  [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 100; });
        QVERIFY2(lower.top() > blue.top() + 8, qPrintable(QString::number(lower.top())));
    }

    // Black lines over a black picture are printed on a white rim (the
    // letters' outline, stroked), and the text layer holds each line once.
    void linesOverThePictureHaveARim()
    {
        ZePrintJobData data = job(1, 1);
        data.cells << pictureCell(solid(QSize(400, 400), Qt::black),
                                  {lineAt(3, 1, QStringLiteral("LEFTSIDE")), lineAt(4, 1, QStringLiteral("RIGHTSIDE"))});
        QVERIFY(printToPdf(data, pdf(QStringLiteral("rim")), 600));
        const QImage page = pdfPage(pdf(QStringLiteral("rim")), 1, 200);
        const QRect picture = boxOf(page, [](QRgb c) { return qGray(c) < 60; });
        QVERIFY(picture.width() > 100);
        // White inside the black picture, away from its edges: the rim.
        int rim = 0;
        for (int y = picture.top() + 4; y <= picture.bottom() - 4; ++y)
            for (int x = picture.left() + 4; x <= picture.right() - 4; ++x)
                rim += qGray(page.pixel(x, y)) > 200 ? 1 : 0;
        QVERIFY2(rim > 100, qPrintable(QString::number(rim)));
        const QString text = pdfText(pdf(QStringLiteral("rim")));
        QCOMPARE(text.count(QStringLiteral("LEFTSIDE")), 1);
        QCOMPARE(text.count(QStringLiteral("RIGHTSIDE")), 1);
    }

    // Two cells with two zones of one image print the first zone, then the
    // second; a third cell of the image prints it whole.
    void zones()
    {
        ImageHolder images;
        ZeDicomImage* image = images.add(printImage(QStringLiteral("ct/IM0001")));
        QCOMPARE(image->displayImage().size(), QSize(256, 256));
        const ZePrintSnapshotContext context;
        ZePrintJobData data = job(1, 3);
        data.cells << zeSnapshotPrintCell(image, {}, QRectF(0, 0, 64, 64), {}, context)
                   << zeSnapshotPrintCell(image, {}, QRectF(128, 128, 128, 128), {}, context)
                   << zeSnapshotPrintCell(image, {}, std::nullopt, {}, context);
        // Both corners of a zone belong to the cut-out; the canvas ends it.
        QCOMPARE(data.cells[0].picture.size(), QSize(65, 65));
        QCOMPARE(data.cells[1].picture.size(), QSize(128, 128));
        QCOMPARE(data.cells[2].picture.size(), QSize(256, 256));
        QVERIFY(!data.cells[2].zone);

        QVERIFY(printToPdf(data, pdf(QStringLiteral("zones")), kDpi));
        const QImage page = pdfPage(pdf(QStringLiteral("zones")), 1, kDpi);
        const Layout layout(1, 3);
        QVERIFY(isBright(at(page, layout.cell(0, 0).center())));  // the bright block
        QVERIFY(!isBright(at(page, layout.cell(0, 1).center()))); // the dark ground
        const QRect whole = boxOf(page, [](QRgb c) { return qGray(c) < 240; }, layout.cell(0, 2).toRect());
        QVERIFY(isBright(at(page, whole.topLeft() + QPointF(whole.width() / 8.0, whole.height() / 8.0))));
        QVERIFY(!isBright(at(page, whole.topLeft() + QPointF(whole.width() * 7 / 8.0, whole.height() * 7 / 8.0))));
    }

    // A zone on a RAW DATA record is cut like any other, in the size its
    // picture is shown at; its measures keep the 720 x 576 frame.
    void rawDataZone()
    {
        auto* dicom = new ZeDicom(printFixture(QStringLiteral("raw/RAW1")));
        dicom->load();
        auto* image = new ZeDicomImage(dicom, false, true, false);
        image->setDirectoryRecordType(QStringLiteral("RAW DATA"));
        image->setDisplayImage(image->renderImage(true, false));
        image->addRef();
        ImageHolder images;
        images.add(image);
        const QSize shown = image->boundingRect().size().toSize();
        QVERIFY(!shown.isEmpty());
        const ZePrintJobCell cell =
            zeSnapshotPrintCell(image, {}, QRectF(0, 0, shown.width() / 2, shown.height() / 2), {}, {});
        QVERIFY(cell.rawData);
        QCOMPARE(cell.columns, shown.width());
        QCOMPARE(cell.picture.size(), QSize(shown.width() / 2 + 1, shown.height() / 2 + 1));
        const ZePaperMeasureFrame frame = zePaperMeasureFrame(cell, QSizeF(300, 300), QPointF(), 1000, 1000, false);
        QCOMPARE(frame.sx, 300.0 / 720);
        QCOMPARE(frame.fx, 720.0 / (shown.width() / 2));
        QCOMPARE(frame.fy, 576.0 / (shown.height() / 2));
    }

    // Of two recorded rotations the later turns the printed picture; other
    // images' turns and other kinds of change do nothing.
    void rotations_data()
    {
        QTest::addColumn<QList<double>>("turns");
        QTest::addColumn<double>("expected");
        QTest::addColumn<QPointF>("bright"); // the block's corner, as fractions of the picture
        QTest::newRow("none") << QList<double>() << -1.0 << QPointF(0.125, 0.125);
        QTest::newRow("90 then 180") << QList<double>{90, 180} << 180.0 << QPointF(0.875, 0.875);
        QTest::newRow("180 then 90") << QList<double>{180, 90} << 90.0 << QPointF(0.875, 0.125);
    }
    void rotations()
    {
        QFETCH(QList<double>, turns);
        QFETCH(double, expected);
        QFETCH(QPointF, bright);
        ImageHolder images;
        ZeDicomImage* image = images.add(printImage(QStringLiteral("ct/IM0001")));
        ZeDicomImage* other = images.add(printImage(QStringLiteral("ct/IM0002")));
        QList<tag_CHANGES> changes;
        for (double turn : turns) {
            tag_CHANGES change;
            static_cast<tag_BUFFER_ELEMENT&>(change) = image->element();
            change.mode = tag_CHANGES::Rotate;
            change.rotation = turn;
            changes << change;
        }
        tag_CHANGES elsewhere;
        static_cast<tag_BUFFER_ELEMENT&>(elsewhere) = other->element();
        elsewhere.mode = tag_CHANGES::Rotate;
        elsewhere.rotation = 270;
        tag_CHANGES zoom;
        static_cast<tag_BUFFER_ELEMENT&>(zoom) = image->element();
        zoom.mode = tag_CHANGES::Zoom;
        zoom.rotation = 45;
        changes << elsewhere << zoom;
        ZePrintSnapshotContext context;
        for (const tag_CHANGES& change : changes)
            context.changes << &change;

        ZePrintJobData data = job(1, 1);
        data.cells << zeSnapshotPrintCell(image, {}, std::nullopt, {}, context);
        QCOMPARE(data.cells[0].rotation.value_or(-1.0), expected);
        QVERIFY(printToPdf(data, pdf(QStringLiteral("turn")), kDpi));
        const QImage page = pdfPage(pdf(QStringLiteral("turn")), 1, kDpi);
        const QRect shown = printedPicture(page, Layout(1, 1));
        const QPointF probe(shown.left() + bright.x() * shown.width(), shown.top() + bright.y() * shown.height());
        QVERIFY2(isBright(at(page, probe)), qPrintable(QStringLiteral("%1,%2").arg(probe.x()).arg(probe.y())));
        const QPointF opposite(shown.left() + (1 - bright.x()) * shown.width(),
                               shown.top() + (1 - bright.y()) * shown.height());
        QVERIFY(!isBright(at(page, opposite)));
    }

    // The localizer picture of an X-Ray 3D craniofacial image whose letters
    // below are "H" is mirrored top to bottom only with "3DCF" 1.
    void craniofacialLocalizer_data()
    {
        QTest::addColumn<bool>("craniofacial");
        QTest::addColumn<int>("code");
        QTest::newRow("3DCF 0") << false << 0;
        QTest::newRow("3DCF 1") << true << 2;
    }
    void craniofacialLocalizer()
    {
        QFETCH(bool, craniofacial);
        QFETCH(int, code);
        ImageHolder images;
        ZeDicomImage* slice = images.add(printImage(QStringLiteral("ct/IM0001")));
        ZeDicomImage* scout = images.add(printImage(QStringLiteral("cf/IM0001")));
        QVERIFY2(scout->bottomOrientation().contains(QLatin1Char('H')), qPrintable(scout->bottomOrientation()));
        scout->addRef();
        QScopedPointer<ZeLocalizer> localizer(new ZeLocalizer(scout));
        ZePrintSnapshotContext context;
        context.localizers << localizer.data();
        context.craniofacial = craniofacial;
        ZePrintJobData data = job(1, 1);
        data.cells << zeSnapshotPrintCell(slice, {}, std::nullopt, scout->element(), context);
        QVERIFY(data.cells[0].localizer);
        QCOMPARE(data.cells[0].localizer->mirrorCode, code);

        QVERIFY(printToPdf(data, pdf(QStringLiteral("cf")), kDpi));
        const QImage page = pdfPage(pdf(QStringLiteral("cf")), 1, kDpi);
        const QRect shown = printedPicture(page, Layout(1, 1));
        // The thumbnail: a fifth of the printed picture in its bottom-left corner.
        const double side = shown.width() / 5.0;
        const QPointF corner(shown.left(), shown.bottom() - side);
        const QPointF top = corner + QPointF(side / 8, side / 8);
        const QPointF bottom = corner + QPointF(side / 8, side * 7 / 8);
        QCOMPARE(isBright(at(page, top)), code == 0);
        QCOMPARE(isBright(at(page, bottom)), code == 2);
    }

    // The localizer picture is at most a fifth of the printed picture, sits
    // in its bottom-left corner and has a grey frame; a printed image without
    // plane geometry gets none.
    void localizerPlace_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::newRow("wide") << QSize(100, 50);
        QTest::newRow("tall") << QSize(50, 100);
    }
    void localizerPlace()
    {
        QFETCH(QSize, source);
        ZePrintJobCell cell = pictureCell(solid(QSize(200, 200), Qt::black));
        ZePrintJobLocalizer localizer;
        localizer.picture = solid(source, Qt::blue);
        localizer.sourceWidth = source.width();
        localizer.sourceHeight = source.height();
        cell.localizer = localizer; // corners all at (0, 0): the outline is a dot
        ZePrintJobData data = job(1, 1);
        data.cells << cell;
        QVERIFY(printToPdf(data, pdf(QStringLiteral("place")), kDpi));
        const QImage page = pdfPage(pdf(QStringLiteral("place")), 1, kDpi);
        const QRect shown = printedPicture(page, Layout(1, 1));
        const QRect thumb = boxOf(page, [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 100; }, shown);
        const double fifth = shown.width() / 5.0;
        QVERIFY2(thumb.width() <= fifth + 3 && thumb.height() <= fifth + 3,
                 qPrintable(QStringLiteral("%1x%2 of %3").arg(thumb.width()).arg(thumb.height()).arg(shown.width())));
        QVERIFY(std::max(thumb.width(), thumb.height()) >= fifth - 3);
        QVERIFY(std::abs(thumb.left() - shown.left()) <= 2);
        QVERIFY(std::abs(thumb.bottom() - shown.bottom()) <= 2);
        const QRgb frame = page.pixel(thumb.right() + 1, thumb.center().y());
        QVERIFY2(std::abs(qRed(frame) - qBlue(frame)) < 30 && qGray(frame) > 80 && qGray(frame) < 200,
                 qPrintable(QColor(frame).name()));

        // No plane geometry: the projection is refused, no picture.
        ImageHolder images;
        ZeDicomImage* capture = images.add(printImage(QStringLiteral("sc/IM0001")));
        ZeDicomImage* scout = images.add(printImage(QStringLiteral("scout/IM0001")));
        scout->addRef();
        QScopedPointer<ZeLocalizer> live(new ZeLocalizer(scout));
        ZePrintSnapshotContext context;
        context.localizers << live.data() << nullptr;
        QVERIFY(!zeSnapshotPrintCell(capture, {}, std::nullopt, scout->element(), context).localizer);
        ZeDicomImage* slice = images.add(printImage(QStringLiteral("ct/IM0001")));
        QVERIFY(zeSnapshotPrintCell(slice, {}, std::nullopt, scout->element(), context).localizer);
        tag_BUFFER_ELEMENT gone = scout->element();
        gone.iFrameNumber = 3;
        QVERIFY(!zeSnapshotPrintCell(slice, {}, std::nullopt, gone, context).localizer);
    }

    // A printer that cannot begin gives no page and no crash.
    void failingPrinter()
    {
        const QString missing = m_dir.filePath(QStringLiteral("no/such/folder/out.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(missing);
        ZePrintJobData data = job(2, 2);
        data.cells << pictureCell(solid(QSize(10, 10), Qt::red));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
        QVERIFY(!paintPrintJob(data, &printer));
        QVERIFY(!QFile::exists(missing));
        QVERIFY(!paintPrintJob(data, nullptr));
    }
};

QTEST_MAIN(TstPrintPages)
#include "tst_print_pages.moc"
