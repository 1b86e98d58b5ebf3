// The values the window shows, read as a user reads them with a patient
// open: the probe's colour on a palette image against DCMTK's rendering and
// its label just below the pointer at every zoom; an ellipse stored without
// a widening move with its area; an enhanced image whose spacing is in its
// per-frame groups at its physical proportions; the window text of a colour
// JPEG 2000 image whatever its colour model.
#include "ZeAnnotationText.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeGridItem.h"
#include "ZeMeasure.h"
#include "ZeMeasureItems.h"
#include "ZeMeasureRecord.h"
#include "ZeResources.h"
#include "ZeSceneText.h"
#include "ZeToolContext.h"
#include "ZeView.h"
#include "ZeWindowTestKit.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmimgle/dcmimage.h"

#include <QApplication>
#include <QFile>
#include <QKeySequence>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <vector>

namespace {

// A mouse move over the viewport with `buttons` held (none: the viewport
// tracks the mouse).
void moveTo(QWidget* viewport, QPoint to, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

void zoomIn(QWidget* window)
{
    const int key = QKeySequence::keyBindings(QKeySequence::ZoomIn).value(0)[0];
    QTest::keyClick(window, Qt::Key(key & ~int(Qt::KeyboardModifierMask)),
                    Qt::KeyboardModifiers(key & int(Qt::KeyboardModifierMask)));
}

// The viewport point over the middle of the stored pixel (column, row).
QPoint overPixel(ZeGridBoxItem* box, ZeDicomImage* image, int column, int row)
{
    const QPointF shown = image->toDisplayPixel(QPointF(column + 0.5, row + 0.5));
    return box->view()->mapFromScene(image->mapToScene(shown));
}

QString labelText(ZeGridBoxItem* box)
{
    const ZeSceneText* label = box->toolContext()->currentLabel;
    return label && label->isVisible() ? label->toPlainText() : QString();
}

// The window opened on `dicomDir` at the advanced level, its current box
// showing one settled image.
bool openAdvanced(ScriptedWindow& window, const QString& dicomDir, QPointer<ZeGridBoxItem>* box)
{
    if (!openOnScreen(window, dicomDir, WindowShown::Active))
        return false;
    if (!QTest::qWaitFor([&]() { return window.getCurrentBox() && window.getCurrentBox()->currentImage(); },
                         30000))
        return false;
    QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
    if (!QTest::qWaitFor([&]() { return window.currentUserLevel() == int(ZeWindow::Advanced); }, 10000))
        return false;
    *box = currentBoxShowingGrid(window, 1, 1);
    return *box && waitForSettledPage(*box);
}

} // namespace

class TstWindowValues : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString palette;  // a palette-colour image of 64 x 64, 16-bit table entries
    QString ct;       // a CT of 128 x 128 at 0.5 mm
    QString enhanced;  // enhanced MR of 200 rows of 0.5 mm by 100 columns of 1 mm
    QString colourJ2k; // colour JPEG 2000: endoscopy reversible, ultrasound irreversible

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        palette = work.path() + "/palette";
        QDir().mkpath(palette + "/SE1");
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN),
                        {"image", "--modality", "OT", "--photometric", "PALETTE COLOR", "--rows", "64", "--cols",
                         "64", "--pattern", "gradient", "--patient", "PALETTE^PROBE", "--patient-id", "V1", "--out",
                         palette + "/SE1/IM1"}));
        QVERIFY(makeDicomDir(palette));
        ct = work.path() + "/ct";
        QVERIFY(makeSeriesMedium(ct, "SE1", 1,
                                 {"--modality", "CT", "--rows", "128", "--cols", "128", "--pixel-spacing",
                                  "0.5\\0.5", "--patient", "ELLIPSE^AREA", "--patient-id", "V2"}));

        // A square of 25 x 25 mm in the corner (the block pattern's quarter:
        // 25 columns of 1 mm, 50 rows of 0.5 mm), the spacing in the frames'
        // own groups or in the shared ones; a medium each.
        enhanced = work.path() + "/enhanced";
        const QStringList common{"image", "--modality", "MR", "--enhanced", "--frames", "2", "--rows", "200",
                                 "--cols", "100", "--pixel-spacing", "0.5\\1.0", "--pattern", "block",
                                 "--patient", "GROUPS^SPACING", "--patient-id", "V3"};
        QDir().mkpath(enhanced + "/FRAMES/SE1");
        QDir().mkpath(enhanced + "/SHARED/SE1");
        QStringList perFrame = common;
        perFrame << "--out" << enhanced + "/FRAMES/SE1/IM1"
                 << "--delete" << "SharedFunctionalGroupsSequence[0].PixelMeasuresSequence";
        for (int f = 0; f < 2; ++f)
            perFrame << "--set"
                     << QStringLiteral("PerFrameFunctionalGroupsSequence[%1].PixelMeasuresSequence[0].PixelSpacing="
                                       "0.5\\1.0")
                            .arg(f);
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN), perFrame));
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN), common + QStringList{"--out", enhanced + "/SHARED/SE1/IM1"}));
        QVERIFY(makeDicomDir(enhanced + "/FRAMES"));
        QVERIFY(makeDicomDir(enhanced + "/SHARED"));

        colourJ2k = work.path() + "/j2k";
        for (const char* model : {"RCT", "ICT"}) {
            const QString folder = colourJ2k + "/" + model;
            QDir().mkpath(folder + "/SE1");
            const QString source = QStringLiteral(ZE_FIXTURES_DIR "/frames/ybr_%1.dcm")
                                       .arg(QLatin1String(model) == QLatin1String("RCT") ? "rct_90" : "ict_91");
            QVERIFY2(QFile::copy(source, folder + "/SE1/IM1"), qPrintable(source));
            // The lossless one an endoscopy image, as other systems write them.
            if (QLatin1String(model) == QLatin1String("RCT"))
                QVERIFY(runTool("dcmodify", {"-nb", "-m", "Modality=ES", folder + "/SE1/IM1"}));
            // Compressed files: the DICOMDIR of a general purpose DVD.
            QVERIFY(runTool("dcmmkdir", {"-Nxc", "+id", folder, "+r", "+D", folder + "/DICOMDIR"}));
        }
    }

    // The probe on a palette image, through the viewport at three zooms:
    // its colour is DCMTK's 8-bit rendering of the pixel (the tables hold
    // 16-bit entries), and its label's corner stands 4 screen pixels below
    // the pointer.
    void probeOnAPaletteImage()
    {
        DcmFileFormat file;
        QVERIFY(file.loadFile((palette + "/SE1/IM1").toLocal8Bit().constData()).good());
        DicomImage reference(file.getDataset(), file.getDataset()->getOriginalXfer());
        QCOMPARE(reference.getStatus(), EIS_Normal);
        std::vector<Uint8> rgb(64 * 64 * 3);
        QVERIFY(reference.getOutputData(rgb.data(), rgb.size(), 8, 0, 0));
        const Uint16* red = nullptr;
        QVERIFY(file.getDataset()->findAndGetUint16Array(DCM_RedPaletteColorLookupTableData, red).good() && red);

        WithOwnSetup<ScriptedWindow> window("[LAYOUT]\nlayoutMode=0\n", 1200, 800);
        QPointer<ZeGridBoxItem> box;
        QVERIFY(openAdvanced(window, palette + "/DICOMDIR", &box));
        QAction* value = windowCommand(&window, QStringLiteral("Value"));
        QVERIFY(value);
        value->trigger();
        QCOMPARE(window.currentAction(), int(ZeWindow::PointValue));
        QWidget* viewport = box->view()->viewport();

        int deepEntries = 0;
        for (int zoom = 0; zoom < 3; ++zoom) {
            if (zoom > 0) {
                zoomIn(&window);
                QVERIFY(waitForSettledPage(box));
            }
            ZeDicomImage* image = box->currentImage();
            // Pixels about the one under the middle of the viewport.
            const QPointF middle = image->toDicomPixel(
                image->mapFromScene(box->view()->mapToScene(viewport->rect().center())));
            const QPoint centre(qBound(4, int(middle.x()), 59), qBound(4, int(middle.y()), 59));
            int probed = 0;
            for (const QPoint& pixel : {centre, centre + QPoint(2, 1), centre + QPoint(-3, 2)}) {
                const QPoint at = overPixel(box, image, pixel.x(), pixel.y());
                // At the last zoom one stored pixel is some 275 screen pixels wide.
                if (!viewport->rect().contains(at))
                    continue;
                ++probed;
                moveTo(viewport, at);
                const int i = (pixel.y() * 64 + pixel.x()) * 3;
                const QString expected = QStringLiteral("X: %1 px Y: %2 px\nValue: R:%3 G:%4 B:%5")
                                             .arg(pixel.x())
                                             .arg(pixel.y())
                                             .arg(rgb[i])
                                             .arg(rgb[i + 1])
                                             .arg(rgb[i + 2]);
                QCOMPARE(labelText(box), expected);
                const Uint8* index = nullptr;
                QVERIFY(file.getDataset()->findAndGetUint8Array(DCM_PixelData, index).good() && index);
                deepEntries += red[index[pixel.y() * 64 + pixel.x()]] > 255 ? 1 : 0;
                // The label's corner on screen, from the pointer.
                const ZeSceneText* label = box->toolContext()->currentLabel;
                const QPointF corner = label->deviceTransform(box->view()->viewportTransform()).map(QPointF(0, 0));
                QVERIFY2(std::fabs(corner.x() - at.x()) <= 1.0 && std::fabs(corner.y() - (at.y() + 4)) <= 1.0,
                         qPrintable(QStringLiteral("zoom %1: label at %2,%3, pointer at %4,%5")
                                        .arg(image->displayedZoom())
                                        .arg(corner.x())
                                        .arg(corner.y())
                                        .arg(at.x())
                                        .arg(at.y())));
            }
            QVERIFY(probed == 3 || (zoom == 2 && probed >= 1));
        }
        // The probed entries are beyond 8 bits.
        QVERIFY(deepEntries > 0);
    }

    // An ellipse whose axis is drawn with one drag and which is stored with
    // the next two clicks, without a widening move: its label is that of the
    // ellipse shown, perimeter and area, on screen and in the record.
    void ellipseWithoutWideningHasItsArea()
    {
        WithOwnSetup<ScriptedWindow> window("[LAYOUT]\nlayoutMode=0\n", 1200, 800);
        QPointer<ZeGridBoxItem> box;
        QVERIFY(openAdvanced(window, ct + "/DICOMDIR", &box));
        QAction* ellipse = windowCommand(&window, QStringLiteral("Ellisse"));
        QVERIFY(ellipse);
        ellipse->trigger();
        QWidget* viewport = box->view()->viewport();
        ZeDicomImage* image = box->currentImage();
        const QPoint a = overPixel(box, image, 30, 60);
        const QPoint b = overPixel(box, image, 70, 60);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, a);
        moveTo(viewport, (a + b) / 2, Qt::LeftButton);
        moveTo(viewport, b, Qt::LeftButton);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, b);
        QVERIFY(labelText(box).startsWith(QStringLiteral("P = ")));
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, b);
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, b);
        QTRY_COMPARE(box->listOfMeasures().size(), 1);
        const ZeMeasureRecord* record = box->listOfMeasures().first();
        QCOMPARE(record->measureType, ZeMeasure::Ellipse);
        // The shown ellipse: the axis, and half its length across.
        const double length = record->firstLineTemplate->line.length();
        QVERIFY(std::fabs(length - 40.0) < 1.0);
        QCOMPARE(record->ellipseWidth, std::floor(std::floor(length) / 2));
        const double major = length * 0.5 / 2;
        const double minor = record->ellipseWidth * 0.5 / 2;
        const double perimeter =
            (3 * (major + minor) - std::sqrt((3 * major + minor) * (major + 3 * minor))) * 3.14159;
        const QString expected = QStringLiteral("P = %1 mm\nA = %2 mm2")
                                     .arg(perimeter, 0, 'f', 2)
                                     .arg(major * 3.14159265 * minor, 0, 'f', 2);
        QCOMPARE(record->labelTemplate->text, expected);
        QCOMPARE(labelText(box), expected);
    }

    // The bright square of an enhanced image is square on screen whether its
    // spacing is in the frames' own groups or in the shared ones.
    void enhancedSpacingPerFrame_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("spacing per frame") << "FRAMES";
        QTest::newRow("spacing shared") << "SHARED";
    }

    void enhancedSpacingPerFrame()
    {
        QFETCH(QString, folder);
        WithOwnSetup<ScriptedWindow> window("[LAYOUT]\nlayoutMode=0\n", 1200, 800);
        QPointer<ZeGridBoxItem> box;
        QVERIFY(openAdvanced(window, enhanced + "/" + folder + "/DICOMDIR", &box));
        ZeDicomImage* image = box->currentImage();
        QCOMPARE(image->boundingRect().size(), QSizeF(200, 200));
        const QImage shot = box->view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The block's run of bright pixels across and down, through a point
        // inside it.
        const QPoint inside = box->view()->mapFromScene(image->mapToScene(QPointF(10, 10)));
        QVERIFY(shot.rect().contains(inside));
        const int bright = qGray(shot.pixel(inside));
        const int dark = qGray(shot.pixel(box->view()->mapFromScene(image->mapToScene(QPointF(150, 150)))));
        QVERIFY2(bright > dark + 100, qPrintable(QStringLiteral("%1 %2").arg(bright).arg(dark)));
        const int middle = (bright + dark) / 2;
        auto run = [&](QPoint step) {
            int n = 0;
            for (QPoint p = inside; shot.rect().contains(p) && qGray(shot.pixel(p)) > middle; p += step)
                ++n;
            for (QPoint p = inside - step; shot.rect().contains(p) && qGray(shot.pixel(p)) > middle; p -= step)
                ++n;
            return n;
        };
        const int across = run(QPoint(1, 0));
        const int down = run(QPoint(0, 1));
        QVERIFY2(across > 20 && std::abs(across - down) <= 2,
                 qPrintable(QStringLiteral("%1 x %2 screen pixels").arg(across).arg(down)));
    }

    // Colour JPEG 2000 says the window it is shown with, 0 to 255, whether
    // its colour transform is reversible (an endoscopy image) or not (an
    // ultrasound).
    void colourJpeg2000WindowText_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("endoscopy, YBR_RCT, lossless") << "RCT";
        QTest::newRow("ultrasound, YBR_ICT, lossy") << "ICT";
    }

    void colourJpeg2000WindowText()
    {
        QFETCH(QString, folder);
        WithOwnSetup<ScriptedWindow> window("[LAYOUT]\nlayoutMode=0\n[GENERAL_OPTIONS]\nconvert_JPEG2000_YBR_ICT_to_RGB=1\n",
                                            1200, 800);
        QPointer<ZeGridBoxItem> box;
        QVERIFY(openAdvanced(window, colourJ2k + "/" + folder + "/DICOMDIR", &box));
        ZeDicomImage* image = box->currentImage();
        QVERIFY(!image->isPlaceholder());
        QVERIFY(!image->isMonochrome());
        QVERIFY(image->windowLevelText());
        QCOMPARE(image->windowLevelText()->toPlainText(), QStringLiteral("WC: 127 WW: 255"));
    }
};

QTEST_MAIN(TstWindowValues)
#include "tst_window_values.moc"
