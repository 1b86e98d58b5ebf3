// The "Distance" tool through the window as the program builds it,
// offscreen: picked from the Measures menu and drawn with the mouse on the
// box's viewport, it shows and stores the calibrated length, also on an
// enhanced object calibrated by its functional groups only.
#include "ZeButtonGroup.h"
#include "ZeDicom.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeMeasure.h"
#include "ZeMeasureItems.h"
#include "ZeMeasureRecord.h"
#include "ZeResources.h"
#include "ZeSceneText.h"
#include "ZeSizeNear.h"
#include "ZeToolContext.h"
#include "ZeView.h"
#include "ZeWindowTestKit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

// A move without a button held (the viewport tracks the mouse).
void hover(QWidget* viewport, QPoint to)
{
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

// The current image exported as a bitmap into a new folder, read back (null
// when nothing was written).
QImage exportedBmp(ZeWindow& window, const QString& folder)
{
    QDir().mkpath(folder);
    window.exportImage(folder, QStringLiteral("bmp"), 0, true, false, 90, false);
    QDirIterator files(folder, {QStringLiteral("*.bmp")}, QDir::Files, QDirIterator::Subdirectories);
    return files.hasNext() ? QImage(files.next()).convertToFormat(QImage::Format_RGB32) : QImage();
}

} // namespace

class TstWindowMeasureTools : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString medium;
    QString aspectMedium;
    QString enhancedMedium; // an enhanced MR whose spacing is only in its shared functional groups
    QString twoImages;      // a series of two CT images

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        medium = work.path() + "/medium";
        QVERIFY(makeSeries(medium, "SE1", 1,
                           {"--modality", "CT", "--rows", "256", "--cols", "256", "--series-number", "1", "--patient",
                            "TOOLS^WINDOW", "--patient-id", "TW1", "--pixel-spacing", "0.5\\0.5"}));
        QVERIFY(makeDicomDir(medium));
        // Rows 0.8 mm apart, columns 0.4 mm: shown with twice its rows.
        aspectMedium = work.path() + "/aspect";
        QVERIFY(makeSeries(aspectMedium, "SE1", 1,
                           {"--modality", "CT", "--rows", "200", "--cols", "400", "--series-number", "1", "--patient",
                            "ASPECT^WINDOW", "--patient-id", "AW1", "--pixel-spacing", "0.8\\0.4"}));
        QVERIFY(makeDicomDir(aspectMedium));
        enhancedMedium = work.path() + "/enhanced";
        QDir().mkpath(enhancedMedium + "/SE1");
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN),
                        {"image", "--modality", "MR", "--enhanced", "--frames", "2", "--rows", "256", "--cols", "256",
                         "--pixel-spacing", "0.7\\0.7", "--patient", "TOOLS^ENHANCED", "--patient-id", "TW2", "--out",
                         enhancedMedium + "/SE1/IM1"}));
        QVERIFY(makeDicomDir(enhancedMedium));
        twoImages = work.path() + "/two";
        QVERIFY(
            makeSeries(twoImages, "SE1", 2,
                       {"--modality", "CT", "--rows", "256", "--cols", "256", "--series-number", "1",
                        "--patient", "FLIPPED^LABEL", "--patient-id", "FL1", "--pixel-spacing", "0.5\\0.5"}));
        QVERIFY(
            makeSeries(twoImages, "SE2", 1,
                       {"--modality", "CT", "--rows", "256", "--cols", "256", "--series-number", "2",
                        "--patient", "FLIPPED^LABEL", "--patient-id", "FL1", "--pixel-spacing", "0.5\\0.5"}));
        QVERIFY(makeDicomDir(twoImages));
    }

    void distance_data()
    {
        QTest::addColumn<QString>("dicomDir");
        QTest::addColumn<QString>("length");
        QTest::newRow("CT, PixelSpacing 0.5") << medium + "/DICOMDIR" << "50.00 mm";
        // No spacing at the top level: the frame's Pixel Measures (0.7 mm).
        QTest::newRow("enhanced MR, shared groups 0.7") << enhancedMedium + "/DICOMDIR" << "70.00 mm";
    }

    void distance()
    {
        QFETCH(QString, dicomDir);
        QFETCH(QString, length);
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        ScriptedWindow window(1600, 800);
        QString error;
        QVERIFY2(window.init(dicomDir, error, ZeWindow::SourceCommandLine), qPrintable(error));
        window.show();
        window.openPatient();
        QTRY_VERIFY_WITH_TIMEOUT(window.getCurrentBox() && window.getCurrentBox()->currentImage(), 30000);
        QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
        QTRY_COMPARE(window.currentUserLevel(), int(ZeWindow::Advanced));
        ZeGridBoxItem* box = window.getCurrentBox();
        // The measure entries act on an image whose file is read, on the page
        // left after the resizes of the window's layout and the tool bar.
        QVERIFY(waitForSettledPage(box));
        ZeDicomImage* image = box->currentImage();

        QAction* distance = windowCommand(&window, QStringLiteral("Distance"));
        QVERIFY(distance);
        distance->trigger();
        QCOMPARE(window.currentAction(), int(ZeWindow::Distance));

        QWidget* viewport = box->view()->viewport();
        // The view is brought to a whole number of viewport pixels per image
        // pixel, so that clicks on the viewport's integer grid fall exactly
        // 100 image pixels apart.
        ZeView* view = box->view();
        const double scale = image->deviceTransform(view->viewportTransform()).m11();
        QVERIFY(scale > 0);
        const double whole = std::max(1.0, std::floor(scale));
        view->scale(whole / scale, whole / scale);
        const int step = int(std::lround(image->deviceTransform(view->viewportTransform()).m11()));
        QCOMPARE(step, int(whole));
        const QPoint a = view->mapFromScene(image->mapToScene(QPointF(10.5, 10.5)));
        const QPoint b = a + QPoint(100 * step, 0);
        QVERIFY2(viewport->rect().contains(a) && viewport->rect().contains(b),
                 qPrintable(QStringLiteral("%1,%2 %3,%4 in %5x%6 at %7")
                                .arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y())
                                .arg(viewport->width()).arg(viewport->height()).arg(scale)));
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, a);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, a);
        hover(viewport, (a + b) / 2);
        hover(viewport, b);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, b);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, b);

        QTRY_COMPARE(box->listOfMeasures().size(), 1);
        const ZeMeasureRecord* record = box->listOfMeasures().first();
        QCOMPARE(record->measureType, ZeMeasure::Distance);
        const QLineF line = record->firstLineTemplate->line;
        QVERIFY(std::fabs(line.dx() - 100.0) < 1e-6 && std::fabs(line.dy()) < 1e-6);
        QVERIFY(std::fabs(line.p1().x() - 10.5) < 0.5 && std::fabs(line.p1().y() - 10.5) < 0.5);
        QCOMPARE(record->labelTemplate->text, length);
        QCOMPARE(box->toolContext()->currentLabel->toPlainText(), record->labelTemplate->text);
        QVERIFY(box->toolContext()->currentLabel->isVisible());
        QCOMPARE(window.currentAction(), int(ZeWindow::Distance));
        QCOMPARE(window.questions.size(), 0);
    }

    // A vertical distance on non-square pixels, drawn with the mouse, reads
    // its physical length on screen, on paper and in an exported picture.
    void distanceOnNonSquarePixelsEverywhere()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        ScriptedWindow window(1600, 800);
        QString error;
        QVERIFY2(window.init(aspectMedium + "/DICOMDIR", error, ZeWindow::SourceCommandLine), qPrintable(error));
        window.show();
        window.openPatient();
        QTRY_VERIFY_WITH_TIMEOUT(window.getCurrentBox() && window.getCurrentBox()->currentImage(), 30000);
        QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
        QTRY_COMPARE(window.currentUserLevel(), int(ZeWindow::Advanced));
        ZeGridBoxItem* box = window.getCurrentBox();
        QVERIFY(waitForSettledPage(box));
        ZeDicomImage* image = box->currentImage();
        QCOMPARE(image->boundingRect().size(), QSizeF(400, 400));
        QAction* distance = windowCommand(&window, QStringLiteral("Distance"));
        QVERIFY(distance);
        distance->trigger();

        QWidget* viewport = box->view()->viewport();
        ZeView* view = box->view();
        const double scale = image->deviceTransform(view->viewportTransform()).m11();
        const double whole = std::max(1.0, std::floor(scale));
        view->scale(whole / scale, whole / scale);
        const int step = int(std::lround(image->deviceTransform(view->viewportTransform()).m11()));
        // 100 display rows: 50 of the file's, 40 mm.
        const QPoint a = view->mapFromScene(image->mapToScene(QPointF(100.5, 100.5)));
        const QPoint b = a + QPoint(0, 100 * step);
        QVERIFY(viewport->rect().contains(a) && viewport->rect().contains(b));
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, a);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, a);
        hover(viewport, (a + b) / 2);
        hover(viewport, b);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, b);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, b);
        QTRY_COMPARE(box->listOfMeasures().size(), 1);
        ZeMeasureRecord* record = box->listOfMeasures().first();
        const QString shown = QStringLiteral("40.00 mm");
        QCOMPARE(record->labelTemplate->text, shown);
        QCOMPARE(box->toolContext()->currentLabel->toPlainText(), shown);

        // On paper.
        QTemporaryDir out;
        window.printFile = out.filePath(QStringLiteral("job%1.pdf"));
        window.addImageOnPrinter(image);
        window.print();
        QTRY_VERIFY_WITH_TIMEOUT(window.printJobs().isEmpty() && window.runningPrintJobs.isEmpty(), 60000);
        QCOMPARE(window.printedFiles.size(), 1);
        // The words where the text layer puts them, on one line, and their
        // glyphs on paper in the label's colour (a clipped or hidden glyph
        // keeps its place in the text layer all the same).
        const QString pdf = window.printedFiles.first();
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000) && text.exitCode() == 0);
        const QString html = QString::fromUtf8(text.readAllStandardOutput());
        const QRegularExpressionMatch size =
            QRegularExpression(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\"")).match(html);
        QVERIFY(size.hasMatch());
        QVERIFY(runTool(QStringLiteral("pdftoppm"),
                        {"-r", "150", "-singlefile", "-png", pdf, out.filePath(QStringLiteral("page"))}));
        const QImage page(out.filePath(QStringLiteral("page.png")));
        QVERIFY(!page.isNull());
        const QColor colour = record->labelTemplate->textColor;
        auto isLabelInk = [&colour](QRgb p) {
            return std::abs(qRed(p) - colour.red()) < 70 && std::abs(qGreen(p) - colour.green()) < 70 &&
                   std::abs(qBlue(p) - colour.blue()) < 70;
        };
        QList<QRectF> boxes;
        for (const QString& word : shown.split(QLatin1Char(' '))) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                                                  "yMax=\"([\\d.]+)\">") +
                                   QRegularExpression::escape(word) + QStringLiteral("</word>"))
                    .match(html);
            QVERIFY2(m.hasMatch(), qPrintable(word));
            const double sx = page.width() / size.captured(1).toDouble();
            const double sy = page.height() / size.captured(2).toDouble();
            const QRectF box(QPointF(m.captured(1).toDouble() * sx, m.captured(2).toDouble() * sy),
                             QPointF(m.captured(3).toDouble() * sx, m.captured(4).toDouble() * sy));
            int ink = 0;
            const QRect area = box.toAlignedRect();
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    ink += isLabelInk(page.pixel(x, y)) ? 1 : 0;
            QVERIFY2(ink > box.width() * box.height() / 20, qPrintable(QStringLiteral("%1: %2").arg(word).arg(ink)));
            boxes << box;
        }
        QVERIFY(std::abs(boxes.at(0).top() - boxes.at(1).top()) < 2 && boxes.at(0).right() < boxes.at(1).left());

        // Exported: the label's glyphs as wide and as high as the text drawn
        // on its own in its font, on one line (apart from the distance's line,
        // the column of the label's colour that runs far above and below it).
        const QImage exported = exportedBmp(window, out.filePath(QStringLiteral("exported")));
        QVERIFY(!exported.isNull());
        QImage alone(400, 100, QImage::Format_RGB32);
        alone.fill(Qt::black);
        {
            QPainter painter(&alone);
            painter.setFont(record->labelTemplate->font);
            painter.setPen(colour);
            painter.drawText(QPointF(10, 60), shown);
        }
        auto inkBox = [&](const QImage& picture, int minimumRun) {
            QRect bounds;
            for (int x = 0; x < picture.width(); ++x) {
                int count = 0;
                for (int y = 0; y < picture.height(); ++y)
                    count += isLabelInk(picture.pixel(x, y)) ? 1 : 0;
                if (count == 0 || (minimumRun > 0 && count >= minimumRun))
                    continue;
                for (int y = 0; y < picture.height(); ++y)
                    if (isLabelInk(picture.pixel(x, y)))
                        bounds |= QRect(x, y, 1, 1);
            }
            return bounds;
        };
        const QRect reference = inkBox(alone, 0);
        const QRect label = inkBox(exported, 3 * reference.height());
        QVERIFY(!reference.isEmpty() && !label.isEmpty());
        QVERIFY2(zeSizeNear(label.size(), reference.size(), 3, 2),
                 qPrintable(zeSizeAgainst(label.size(), reference.size())));
    }
    // A distance on a zoomed image flipped by the menu, before or after it
    // is drawn: its label stands beside the line, on the side the flip put
    // it, and keeps that place on screen when the user goes to the next
    // image, to the other series and back; paper and the exported picture
    // put it on the same side of the line as the screen.
    void labelOnAFlippedImageKeepsItsSide_data()
    {
        QTest::addColumn<bool>("flipFirst");
        QTest::newRow("drawn on the flipped image") << true;
        QTest::newRow("flipped after the drawing") << false;
    }

    void labelOnAFlippedImageKeepsItsSide()
    {
        QFETCH(bool, flipFirst);
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        ScriptedWindow window(1600, 800);
        QVERIFY(openOnScreen(window, twoImages + "/DICOMDIR", WindowShown::Active));
        QTRY_VERIFY_WITH_TIMEOUT(window.getCurrentBox() && window.getCurrentBox()->currentImage(), 30000);
        QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
        QTRY_COMPARE(window.currentUserLevel(), int(ZeWindow::Advanced));
        // One image at a time.
        QPointer<ZeGridBoxItem> box = currentBoxShowingGrid(window, 1, 1);
        QVERIFY(box && waitForSettledPage(box));
        QAction* flip = windowCommand(&window, QStringLiteral("Flip Image Horizontal"));
        QVERIFY(flip);
        if (flipFirst)
            flip->trigger();
        const int zoomIn = QKeySequence::keyBindings(QKeySequence::ZoomIn).value(0)[0];
        QTest::keyClick(&window, Qt::Key(zoomIn & ~int(Qt::KeyboardModifierMask)),
                        Qt::KeyboardModifiers(zoomIn & int(Qt::KeyboardModifierMask)));
        QVERIFY(waitForSettledPage(box));
        const double zoom = box->currentImage()->displayedZoom();
        QAction* distance = windowCommand(&window, QStringLiteral("Distance"));
        QVERIFY(distance);
        distance->trigger();
        QVERIFY(waitForSettledPage(box));

        // A vertical line through the middle of the viewport.
        ZeView* view = box->view();
        QWidget* viewport = view->viewport();
        const QPoint middle = viewport->rect().center();
        const QPoint a = middle - QPoint(0, 150);
        const QPoint b = middle + QPoint(0, 150);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, a);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, a);
        hover(viewport, middle);
        hover(viewport, b);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, b);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, b);
        QTRY_COMPARE(box->listOfMeasures().size(), 1);
        ZeMeasureRecord* record = box->listOfMeasures().first();
        QCOMPARE(record->measureType, ZeMeasure::Distance);
        if (!flipFirst)
            flip->trigger();
        QVERIFY(box->currentImage()->horizontalFlip());

        // The label's box on the viewport less the line's midpoint there.
        auto labelBeside = [&]() {
            ZeSceneText* label = record->liveLabel;
            if (!label || !label->parentItem())
                return QRectF();
            const ZeMeasureLine* line = nullptr;
            for (QGraphicsItem* item : label->parentItem()->childItems())
                line = line ? line : dynamic_cast<ZeMeasureLine*>(item);
            if (!line)
                return QRectF();
            const QTransform transform = view->viewportTransform();
            const QPointF anchor = transform.map(line->mapToScene(line->line().center()));
            return label->deviceTransform(transform).mapRect(label->boundingRect()).translated(-anchor);
        };
        const QRectF drawn = labelBeside();
        QVERIFY(drawn.isValid());
        // The label sets off from the line's midpoint: to its right as drawn,
        // to its left once the flip has mirrored it.
        QVERIFY2(flipFirst ? drawn.left() >= -1.0 : drawn.center().x() < 0.0,
                 qPrintable(QStringLiteral("%1,%2 %3 x %4")
                                .arg(drawn.left())
                                .arg(drawn.top())
                                .arg(drawn.width())
                                .arg(drawn.height())));

        // The next image and back, the other series and back.
        QPointer<ZeDicomImage> first = box->currentImage();
        const QString sop = first->sopInstanceUid();
        QTest::keyClick(&window, Qt::Key_Down);
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage() && box->currentImage()->sopInstanceUid() != sop, 30000);
        QVERIFY(waitForSettledPage(box));
        QTest::keyClick(&window, Qt::Key_Up);
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage() && box->currentImage()->sopInstanceUid() == sop, 30000);
        QVERIFY(waitForSettledPage(box));
        QTRY_VERIFY_WITH_TIMEOUT(window.getButtonGroup(0) && window.getButtonGroup(0)->buttons().size() == 2,
                                 30000);
        for (int series : {1, 0}) {
            QAbstractButton* miniature = window.getButtonGroup(0)->button(series);
            QVERIFY(miniature);
            QTest::mouseClick(miniature, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(box && box->currentImage() && box->currentSeries() == series, 30000);
            QVERIFY(waitForSettledPage(box));
        }
        QVERIFY(box->currentImage()->horizontalFlip());
        QVERIFY(std::fabs(box->currentImage()->displayedZoom() - zoom) < 0.01);
        QCOMPARE(box->listOfMeasures().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(labelBeside().isValid(), 30000);
        const QRectF again = labelBeside();
        QVERIFY2(
            std::fabs(again.left() - drawn.left()) <= 1.5 && std::fabs(again.top() - drawn.top()) <= 1.5,
            qPrintable(QStringLiteral("shown at %1,%2 from the line's midpoint, again at %3,%4 (%5 image)")
                           .arg(drawn.left())
                           .arg(drawn.top())
                           .arg(again.left())
                           .arg(again.top())
                           .arg(first == box->currentImage() ? "the same" : "a new")));

        // Paper and the exported picture. The line is the column with the
        // most pixels of its hue; the label's glyphs are the ink of theirs
        // beside it, along the line and as far again above and below.
        const QColor lineColour = record->firstLineTemplate->color;
        struct Side
        {
            int left = 0;
            int right = 0;
            QString text;
        };
        auto side = [&lineColour](const QImage& picture, const QColor& ink) {
            // Of the ink's hue, anti-aliased or not (the picture is grey).
            auto is = [](QRgb p, const QColor& c) {
                const QColor pixel(p);
                const int turn = std::abs(pixel.hue() - c.hue());
                return pixel.hsvSaturation() > 80 && std::min(turn, 360 - turn) < 25;
            };
            int column = -1;
            int most = 0;
            for (int x = 0; x < picture.width(); ++x) {
                int count = 0;
                for (int y = 0; y < picture.height(); ++y)
                    count += is(picture.pixel(x, y), lineColour) ? 1 : 0;
                if (count > most) {
                    most = count;
                    column = x;
                }
            }
            int top = picture.height();
            int bottom = -1;
            for (int y = 0; y < picture.height() && column >= 0; ++y) {
                if (is(picture.pixel(column, y), lineColour)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
            const int reach = std::max(0, bottom - top);
            Side found;
            for (int y = std::max(0, top - reach); y <= std::min(picture.height() - 1, bottom + reach); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    if (std::abs(x - column) > 2 && is(picture.pixel(x, y), ink))
                        ++(x < column ? found.left : found.right);
                }
            }
            found.text = QStringLiteral("line at %1 from %2 to %3 in %4 x %5; ink %6 left, %7 right")
                             .arg(column)
                             .arg(top)
                             .arg(bottom)
                             .arg(picture.width())
                             .arg(picture.height())
                             .arg(found.left)
                             .arg(found.right);
            return found;
        };
        auto onScreensSide = [flipFirst](const Side& found) {
            const int near = flipFirst ? found.right : found.left;
            const int far = flipFirst ? found.left : found.right;
            return near > 20 && far < near / 10;
        };
        QTemporaryDir out;
        window.printFile = out.filePath(QStringLiteral("job%1.pdf"));
        window.addImageOnPrinter(box->currentImage());
        window.print();
        QTRY_VERIFY_WITH_TIMEOUT(window.printJobs().isEmpty() && window.runningPrintJobs.isEmpty(), 60000);
        QCOMPARE(window.printedFiles.size(), 1);
        QVERIFY(runTool(QStringLiteral("pdftoppm"),
                        {"-r", "150", "-singlefile", "-png", window.printedFiles.first(),
                         out.filePath(QStringLiteral("page"))}));
        const QImage page(out.filePath(QStringLiteral("page.png")));
        QVERIFY(!page.isNull());
        // On paper the label is written in the line's colour.
        const Side onPaper = side(page.convertToFormat(QImage::Format_RGB32), lineColour);
        QVERIFY2(onScreensSide(onPaper), qPrintable(QStringLiteral("on paper: ") + onPaper.text));

        const QImage exported = exportedBmp(window, out.filePath(QStringLiteral("exported")));
        QVERIFY(!exported.isNull());
        const Side inExport = side(exported, record->labelTemplate->textColor);
        QVERIFY2(onScreensSide(inExport), qPrintable(QStringLiteral("exported: ") + inExport.text));
    }
};

QTEST_MAIN(TstWindowMeasureTools)
#include "tst_window_measure_tools.moc"
