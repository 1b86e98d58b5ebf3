// A right-button window/level drag over large frames in a 1 x 1 box of the
// real window: each step paints the new window from the image's reduced copy
// (the frame is not rendered), within one grey level of the picture the view
// paints once the drag ends, and that picture is DCMTK's rendering of the
// frame through the final window, pixel for pixel.
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeResources.h"
#include "ZeView.h"
#include "ZeWindowTestKit.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmimgle/dcmimage.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>

namespace {

// A move with the button held (QTest::mouseMove sends none).
void dragTo(QWidget* viewport, QPoint to)
{
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::RightButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

// The largest difference of any channel between two pictures of one size,
// and how many pixels differ at all.
int largestDifference(const QImage& a, const QImage& b, int* differing)
{
    int largest = 0;
    *differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int d = std::max({std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                                    std::abs(qBlue(p[x]) - qBlue(q[x]))});
            largest = std::max(largest, d);
            *differing += d > 0 ? 1 : 0;
        }
    }
    return largest;
}

QImage grab(QWidget* viewport)
{
    return viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestWindowLevelDrag : public QObject
{
    Q_OBJECT

    QTemporaryDir work;

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
    }

    void dragPaintsTheWindowFromTheReducedCopy_data()
    {
        QTest::addColumn<QStringList>("image");
        QTest::addColumn<bool>("flip");
        const QStringList dx = {"--modality", "DX", "--rows", "2500", "--cols", "2000", "--bits", "16", "--unsigned"};
        // DCMTK's unsigned 16-bit values after the modality step; the window
        // over the phantom's soft tissue.
        QTest::newRow("DX 2000x2500 16-bit")
            << (dx + QStringList{"--pattern", "phantom", "--noise", "300", "--window", "30000\\8000"}) << false;
        // Sharp edges and noise across the window's upper border: pixels
        // whose values lie on both sides of it.
        QTest::newRow("DX checker, flipped")
            << (dx + QStringList{"--pattern", "checker", "--checker-size", "7", "--noise", "2000", "--window",
                                 "64000\\4000"})
            << true;
        // Inverse output, from white to black.
        QTest::newRow("CR MONOCHROME1 12-bit")
            << QStringList{"--modality", "CR", "--rows", "1500", "--cols", "1200", "--bits", "12", "--unsigned",
                           "--photometric", "MONOCHROME1", "--pattern", "bars", "--noise", "40", "--window",
                           "2000\\3000"}
            << false;
        QTest::newRow("DX INVERSE shape")
            << (dx + QStringList{"--pattern", "spine", "--noise", "1000", "--window", "52000\\4000", "--set",
                                 "PresentationLUTShape=INVERSE"})
            << false;
        // Signed values after a rescale (signed 16-bit modality values).
        QTest::newRow("CT 1024 signed, rescaled")
            << QStringList{"--modality", "CT", "--rows", "1024", "--cols", "1024", "--pattern", "phantom",
                           "--rescale", "1\\-1024", "--window", "40\\3000"}
            << false;
    }

    void dragPaintsTheWindowFromTheReducedCopy()
    {
        QFETCH(QStringList, image);
        QFETCH(bool, flip);
        const QString medium = work.path() + "/" + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
        QVERIFY(QDir().mkpath(medium + "/SE1"));
        const QString file = medium + "/SE1/IM0001";
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN), QStringList{"image", "--out", file} + image));
        QVERIFY(makeDicomDir(medium));

        WithOwnSetup<ScriptedWindow> window("[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\n", 1280, 1024);
        QVERIFY(openOnScreen(window, medium + "/DICOMDIR"));
        ZeGridBoxItem* box = currentBoxShowingGrid(window, 1, 1);
        QVERIFY(box);
        window.setAction(ZeWindow::Move);
        ZeDicomImage* item = box->currentImage();
        QVERIFY(item);
        if (flip) {
            QAction* command = windowCommand(&window, "Flip Image Horizontal");
            QVERIFY(command);
            command->trigger();
            QVERIFY(item->horizontalFlip());
        }
        QWidget* viewport = box->view()->viewport();
        const QImage before = grab(viewport);
        const QPoint start = viewport->rect().center();
        QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, start);
        // Narrower and darker, then wider and brighter: both borders move
        // over the frame's values.
        const QList<QPoint> steps = {start + QPoint(-40, 20), start + QPoint(-80, 50), start + QPoint(30, -60)};
        QImage duringDrag;
        for (const QPoint& to : steps) {
            const long previews = ZeDicomImage::windowPreviews();
            dragTo(viewport, to);
            QVERIFY(item->windowPreviewPending());
            duringDrag = grab(viewport);
            QVERIFY2(ZeDicomImage::windowPreviews() > previews, "the step was not painted from the reduced copy");
        }
        QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, steps.last());
        QVERIFY(!item->windowPreviewPending());
        const QImage atRest = grab(viewport);

        int differing = 0;
        largestDifference(before, atRest, &differing);
        QVERIFY2(differing > atRest.width() * atRest.height() / 20, "the drag did not change the picture");
        const int largest = largestDifference(duringDrag, atRest, &differing);
        QVERIFY2(largest <= 1, qPrintable(QString("%1 levels apart at %2 pixels").arg(largest).arg(differing)));

        // At rest the display image is DCMTK's rendering through the final
        // window, as the frame's own DCMTK image gives it.
        double center = 0.0, width = 0.0;
        item->window(&center, &width);
        DicomImage reference(file.toLocal8Bit().constData());
        QCOMPARE(int(reference.getStatus()), int(EIS_Normal));
        QVERIFY(reference.setWindow(center, width));
        const int w = int(reference.getWidth()), h = int(reference.getHeight());
        std::unique_ptr<uchar[]> expected(new uchar[size_t(w) * size_t(h)]);
        QVERIFY(reference.getOutputData(expected.get(), size_t(w) * size_t(h), 8));
        QImage shown = item->displayImage();
        QCOMPARE(shown.format(), QImage::Format_Indexed8);
        QCOMPARE(shown.size(), QSize(w, h));
        if (flip)
            shown = shown.mirrored(true, false);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            wrong += std::memcmp(shown.constScanLine(y), expected.get() + size_t(y) * size_t(w), size_t(w)) != 0;
        QCOMPARE(wrong, 0);
    }
};

QTEST_MAIN(TestWindowLevelDrag)
#include "tst_window_level_drag.moc"
