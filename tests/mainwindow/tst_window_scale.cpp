// The real window on a screen at 200 % and 150 % (QT_SCALE_FACTOR, with the
// program's own high-DPI start): the cell shows its picture in the screen's
// device pixels and so does the localizer picture in its corner, the tool
// bar's icons grow with the scale and are drawn from their pictures at twice
// the size, as are the boxes', the panels' and the cursors, the overlay's
// texts keep their lines and stay clear of each other and of the colour bar
// in three languages, exports and prints are those of 100 %, and a distance
// drawn with the mouse measures the image pixels under it.
#include "ZeAnnotationFixedText.h"
#include "ZeAnnotationText.h"
#include "ZeBoxIdentityLabel.h"
#include "ZeColorTable.h"
#include "ZeDicomImage.h"
#include "ZeExportPages.h"
#include "ZeExportWizard.h"
#include "ZeGridBoxItem.h"
#include "ZeGridItem.h"
#include "ZeLente.h"
#include "ZeLocalizerImage.h"
#include "ZeRuleBase.h"
#include "ZeMeasure.h"
#include "ZeMeasureItems.h"
#include "ZeMeasureRecord.h"
#include "ZeResources.h"
#include "ZeScene.h"
#include "ZeSceneText.h"
#include "ZeSizeNear.h"
#include "ZeStartup.h"
#include "ZeToolContext.h"
#include "ZeView.h"
#include "ZeWindowTestKit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The columns and rows of `picture` whose pixels are the folder icon's yellow.
QRect yellowBounds(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_ARGB32);
    QRect bounds;
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = rgb.pixel(x, y);
            if (qAlpha(c) > 128 && qRed(c) > 180 && qGreen(c) > 120 && qBlue(c) < 110)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// A move over the viewport without a button held (the viewport tracks the mouse).
void hover(QWidget* viewport, QPoint to)
{
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

// A line of the two-click tools (distance, calibration) through the
// viewport: a click at `from`, the pointer over to `to`, a click there.
void clickLine(QWidget* viewport, QPoint from, QPoint to)
{
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, from);
    hover(viewport, (from + to) / 2);
    hover(viewport, to);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, to);
}

// A picture of the tree at `device` pixels, from its drawing at 100 % or at
// twice that, smoothed as an icon makes it.
QImage resourceAt(const QString& name, bool twice, const QSize& device)
{
    const QString file =
        QStringLiteral(":/resources/") + (twice ? name + QStringLiteral("@2x.png") : name + ".png");
    const QImage picture(file);
    if (picture.isNull())
        return QImage();
    return picture.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// Whether `shot` shows the opaque pixels of `picture` unchanged somewhere.
bool showsOpaquePixelsOf(const QImage& shot, const QImage& picture)
{
    const QImage screen = shot.convertToFormat(QImage::Format_ARGB32);
    QVector<QPoint> opaque;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(picture.pixel(x, y)) == 255)
                opaque << QPoint(x, y);
        }
    }
    if (opaque.isEmpty())
        return false;
    for (int top = 0; top + picture.height() <= screen.height(); ++top) {
        for (int left = 0; left + picture.width() <= screen.width(); ++left) {
            bool same = true;
            for (const QPoint& p : opaque) {
                if ((screen.pixel(left + p.x(), top + p.y()) & 0xffffff) != (picture.pixel(p) & 0xffffff)) {
                    same = false;
                    break;
                }
            }
            if (same)
                return true;
        }
    }
    return false;
}

// Whether `other` differs from `picture` on a pixel where `picture` is
// opaque, so that the screen cannot show both there.
bool differsWhereOpaque(const QImage& picture, const QImage& other)
{
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(picture.pixel(x, y)) == 255 && other.pixel(x, y) != picture.pixel(x, y))
                return true;
        }
    }
    return false;
}

// The DICOMDIR opened in the window, active on the screen, its current box
// showing its image in one cell and every image of the series read in.
// False, with the reason as a warning, when a step did not come.
bool openInOneCell(ZeWindow& window, const QString& dicomDir)
{
    if (!openOnScreen(window, dicomDir, WindowShown::Active))
        return false;
    if (!currentBoxShowingGrid(window, 1, 1)) {
        qWarning("the box never showed its image in one cell");
        return false;
    }
    if (!QTest::qWaitFor([&window]() { return window.isExpansionDone(); }, 30000)) {
        qWarning("the series was never read in whole");
        return false;
    }
    return true;
}

// Ctrl+A: the window at the advanced level and the page of `box` settled
// again. False, with the reason as a warning, when either did not come.
bool advancedLevel(ZeWindow& window, ZeGridBoxItem* box)
{
    QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
    if (!QTest::qWaitFor([&window]() { return window.currentUserLevel() == int(ZeWindow::Advanced); },
                         5000)) {
        qWarning("Ctrl+A did not give the advanced level");
        return false;
    }
    return waitForSettledPage(box);
}

// Where the run at 100 % keeps the references `name` (a folder of the
// build's tests) that the scaled runs compare with, and whether this run is
// that one.
std::pair<bool, QString> scaleReferences(const char* name)
{
    return {qApp->devicePixelRatio() == 1.0, QStringLiteral(ZE_BINARY_DIR "/tests/") + QLatin1String(name)};
}

// The window of the exports and prints compared across the scales: 1000 x
// 800, the expert bar, no question at the exit, a setup of its own.
class ReferenceWindow : public WithOwnSetup<ScriptedWindow>
{
public:
    ReferenceWindow()
        : WithOwnSetup<ScriptedWindow>("[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\naskBeforeQuit=0\n", 1000,
                                       800)
    {
    }
};

} // namespace

class TestWindowScale : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString checker; // one 1024 x 1024 picture of one-pixel squares, black and white
    QString ct;      // a CT series of 4 slices, 0.7 mm pixels
    QString ruler;   // one CT image of 256 x 256 pixels of 0.5 mm
    QString dark;    // one CT image shown black, a colour table on it
    QString scouted; // two axial CT slices and a coronal scout of one-pixel squares
    QString cine;    // one XA cine of 4 frames of 512 x 384
    QString stills;  // 4 CT images of 256 x 256

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        checker = work.path() + "/checker";
        QVERIFY(makeSeriesMedium(checker, "SE1", 1,
                                 {"--modality", "OT", "--rows", "1024", "--cols", "1024", "--bits", "8",
                                  "--unsigned", "--pattern", "checker", "--checker-size", "1", "--window",
                                  "128\\256", "--patient", "CHECKER^ONE", "--patient-id", "C1"}));
        ct = work.path() + "/ct";
        QVERIFY(
            makeSeriesMedium(ct, "SE1", 4,
                             {"--rows", "256", "--cols", "256", "--pixel-spacing", "0.7\\0.7", "--patient",
                              "SCALE^CT", "--patient-id", "S1", "--study-description", "Scale study"}));
        ruler = work.path() + "/ruler";
        QVERIFY(makeSeriesMedium(ruler, "SE1", 1,
                                 {"--rows", "256", "--cols", "256", "--pixel-spacing", "0.5\\0.5",
                                  "--patient", "SCALE^RULER", "--patient-id", "S2"}));
        dark = work.path() + "/dark";
        QVERIFY(
            makeSeriesMedium(dark, "SE1", 1,
                             {"--rows", "256", "--cols", "256", "--pixel-spacing", "0.7\\0.7", "--pattern",
                              "constant", "--value", "0", "--window", "1000\\100", "--patient", "SCALE^DARK",
                              "--patient-id", "S3", "--study-description", "Scale study"}));
        scouted = work.path() + "/scouted";
        const QStringList study{"--patient", "SCALE^SCOUT", "--patient-id", "S4", "--study-uid", "1.2.826.0.9.77",
                                "--for-uid", "1.2.826.0.9.77.9"};
        QVERIFY(makeSeries(scouted, "AX", 2,
                           study + QStringList{"--rows", "256", "--cols", "256", "--pixel-spacing", "0.5\\0.5",
                                               "--orientation", "1\\0\\0\\0\\1\\0", "--position",
                                               "-64\\-64\\50", "--series-uid", "1.2.826.0.9.77.1",
                                               "--series-number", "1"}));
        // (About as many pixels as the picture has device pixels: its squares
        // then stay squares of one device pixel, mostly.)
        QVERIFY(makeSeries(scouted, "COR", 1,
                           study + QStringList{"--rows", "256", "--cols", "256", "--pixel-spacing", "1\\1",
                                               "--orientation", "1\\0\\0\\0\\0\\-1", "--position",
                                               "-128\\0\\128", "--image-type", "ORIGINAL\\PRIMARY\\LOCALIZER",
                                               "--pattern", "checker", "--checker-size", "1", "--series-uid",
                                               "1.2.826.0.9.77.2", "--series-number", "2"}));
        QVERIFY(makeDicomDir(scouted));
        // Fixed identities: the files are those of the run at 100 % byte for byte.
        cine = work.path() + "/cine";
        QDir().mkpath(cine + "/SE1");
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN),
                        {"image", "--out", cine + "/SE1/IM0001", "--modality", "XA", "--frames", "4",
                         "--rows", "384", "--cols", "512", "--frame-time", "40", "--set",
                         "ImagerPixelSpacing=0.3\\0.3", "--patient", "SCALE^CINE", "--patient-id", "S5",
                         "--study-uid", "1.2.826.0.9.78", "--series-uid", "1.2.826.0.9.78.1", "--sop-uid",
                         "1.2.826.0.9.78.1.1", "--for-uid", "1.2.826.0.9.78.9"}));
        QVERIFY(makeDicomDir(cine));
        stills = work.path() + "/stills";
        QDir().mkpath(stills + "/SE1");
        for (int i = 1; i <= 4; ++i) {
            const QString n = QString::number(i);
            QVERIFY(runTool(QStringLiteral(ZE_ZEGEN),
                            {"image", "--out", stills + "/SE1/IM" + n, "--rows", "256", "--cols", "256",
                             "--instance", n, "--position", "0\\0\\" + QString::number(i * 5),
                             "--patient", "SCALE^STILL", "--patient-id", "S6", "--study-uid",
                             "1.2.826.0.9.79", "--series-uid", "1.2.826.0.9.79.1", "--sop-uid",
                             "1.2.826.0.9.79.1." + n, "--for-uid", "1.2.826.0.9.79.9"}));
        }
        QVERIFY(makeDicomDir(stills));
    }

    // At 50 % on a screen at 200 % each image pixel has a device pixel of
    // its own: the one-pixel squares still alternate black and white, where a
    // picture made for the view's logical pixels would be a flat grey.
    void pictureInDevicePixels()
    {
        const qreal ratio = qApp->devicePixelRatio();
        QCOMPARE(ratio, 2.0);
        WithOwnSetup<ScriptedWindow> window("[LAYOUT]\nlayoutMode=0\n", 1000, 800);
        QPointer<ZeGridBoxItem> box = openSettled(window, checker + "/DICOMDIR");
        QVERIFY(box);
        // 1:1 from the menu, then half of it as the zoom tool's steps make it.
        QAction* normal = windowCommand(&window, "Normal");
        QVERIFY(normal);
        normal->trigger();
        QVERIFY(waitForSettledPage(box));
        box->startZoom();
        box->applyZoomFactor(0.5);
        box->recordZoomChange();
        ZeDicomImage* image = box->currentImage();
        QVERIFY(image);
        QCOMPARE(image->displaySize(), QSizeF(512, 512));
        box->view()->viewport()->repaint();
        const QImage shot = box->view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shot.width(), qRound(box->view()->viewport()->width() * ratio));
        const QRectF shown = box->view()->mapFromScene(image->mapToScene(image->boundingRect())).boundingRect();
        const QPoint centre = (shown.center() * ratio).toPoint();
        int alternating = 0, tried = 0;
        for (int y = centre.y() - 40; y < centre.y() + 40; ++y) {
            for (int x = centre.x() - 40; x < centre.x() + 40; ++x) {
                ++tried;
                const int here = qGray(shot.pixel(x, y));
                const int right = qGray(shot.pixel(x + 1, y));
                const int below = qGray(shot.pixel(x, y + 1));
                alternating += std::abs(here - right) > 200 && std::abs(here - below) > 200 ? 1 : 0;
            }
        }
        QVERIFY2(alternating == tried, qPrintable(QStringLiteral("%1 of %2 device pixels differ from their "
                                                                 "neighbours by a whole square")
                                                      .arg(alternating)
                                                      .arg(tried)));
    }

    // The folder of "Open" on the tool bar is drawn as many device pixels wide
    // as the scale makes of its width at 100 %.
    void toolBarIconsGrowWithTheScale()
    {
        const qreal ratio = qApp->devicePixelRatio();
        WithOwnSetup<ScriptedWindow> window("[LAYOUT]\nlayoutMode=0\n", 1200, 900);
        QPointer<ZeGridBoxItem> box = openSettled(window, ct + "/DICOMDIR");
        QVERIFY(box);
        QToolButton* open = nullptr;
        for (QToolButton* button : window.findChildren<QToolButton*>()) {
            if (button->text() == QLatin1String("Open") && button->isVisible())
                open = button;
        }
        QVERIFY(open);
        // The icon drawn in the device pixels of its size on this screen.
        const QSize device = open->iconSize() * ratio;
        const QRect expected = yellowBounds(QImage(QStringLiteral(":/resources/folder_24.png"))
                                                .scaled(device, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        const QRect onScreen = yellowBounds(open->grab().toImage());
        QVERIFY(!expected.isEmpty() && !onScreen.isEmpty());
        // (Qt's enlargement of the 24-pixel picture blends its edges a little
        // wider than QImage's; an icon left at its own size is half as wide.)
        QVERIFY2(
            zeSizeNear(onScreen.size(), expected.size(), 0.12 * expected.width(), 0.12 * expected.height()),
            qPrintable("the folder in device pixels: " + zeSizeAgainst(onScreen.size(), expected.size())));
    }

    // The tool bar's, the boxes' and the print panel's icons come from their
    // pictures at twice the size: the pixmap of the button's icon is the
    // @2x drawing brought to the icon's device pixels, not the picture at
    // 100 % enlarged; at 200 % the screen shows it pixel for pixel. The key
    // of the key-object box (layout 1), a picture of its own, is its @2x.
    void iconsFromTheirLargerDrawing()
    {
        const qreal ratio = qApp->devicePixelRatio();
        WithOwnSetup<ScriptedWindow> window("[LAYOUT]\nlayoutMode=1\n[TOOLBAR]\nexpert=1\naskBeforeQuit=0\n",
                                            1200, 900);
        QPointer<ZeGridBoxItem> box = openSettled(window, ct + "/DICOMDIR", WindowShown::Active);
        QVERIFY(box);
        // F8 puts the image in the print queue and shows the print panel.
        QTest::keyClick(&window, Qt::Key_F8);
        QAction* print = window.printEntry(ZeWindow::PrintEntry::DockPrint);
        QVERIFY(print);
        QTRY_VERIFY_WITH_TIMEOUT(print->isEnabled(), 30000);
        // The visible tool button with this text, or of this action.
        auto visible = [&window](const QString& text, const QAction* action) -> QToolButton* {
            for (QToolButton* b : window.findChildren<QToolButton*>()) {
                if (b->isVisible() && (action ? b->defaultAction() == action : b->text() == text))
                    return b;
            }
            return nullptr;
        };
        const QList<QPair<QString, QToolButton*>> buttons{
            {"folder_24", visible("Open", nullptr)},    // tool bar, a picture of 24 pixels
            {"inversebw", visible("Inverse", nullptr)}, // tool bar, 32 pixels shown at 24
            {"delete_16", box->closeButton().data()},   // the box's bar
            {"printer_24", visible(QString(), print)}}; // the print panel
        for (const auto& row : buttons) {
            const QString& name = row.first;
            QToolButton* button = row.second;
            QVERIFY2(button && button->isVisible(), qPrintable(name));
            const QSize device = button->iconSize() * ratio;
            const QPixmap pixmap =
                button->icon().pixmap(button->window()->windowHandle(), button->iconSize());
            QCOMPARE(pixmap.size(), device);
            QCOMPARE(pixmap.devicePixelRatio(), ratio);
            const QImage sharp = resourceAt(name, true, device);
            const QImage enlarged = resourceAt(name, false, device);
            QVERIFY2(!sharp.isNull() && sharp != enlarged, qPrintable(name));
            QVERIFY2(pixmap.toImage().convertToFormat(QImage::Format_ARGB32) == sharp,
                     qPrintable(name + " is not its @2x drawing"));
            if (ratio == 2.0) {
                const QImage shot = button->grab().toImage();
                QVERIFY2(showsOpaquePixelsOf(shot, sharp),
                         qPrintable(name + " is not shown pixel for pixel"));
                QVERIFY2(differsWhereOpaque(sharp, enlarged), qPrintable(name));
            }
        }
        // The key box of layout 1 holds a key-object series, which this study
        // has not: the box stays hidden, its label is checked unseen.
        ZeBoxIdentityLabel* key = nullptr;
        for (auto* label : window.findChildren<ZeBoxIdentityLabel*>()) {
            if (label->isMarked())
                key = label;
        }
        QVERIFY(key);
        const QPixmap picture = key->pixmap(Qt::ReturnByValue);
        const QSize single = QImage(QStringLiteral(":/resources/key_16m2.png")).size();
        QCOMPARE(picture.devicePixelRatio(), 2.0);
        QCOMPARE(picture.size(), single * 2);
        QVERIFY(picture.toImage().convertToFormat(QImage::Format_ARGB32) ==
                resourceAt("key_16m2", true, single * 2));
    }

    // The zoom tool's cursor from its menu entry and the window/level drag's
    // from a right press on the cell: pictures in the screen's device pixels
    // from their @2x drawing, their hot spot on the point of the drawing it
    // has at 100 % (the X11 platform reads it in the picture's pixels).
    void cursorsFromTheirLargerDrawing()
    {
        const qreal ratio = qApp->devicePixelRatio();
        WithOwnSetup<ScriptedWindow> window("[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\n", 1000, 800);
        QPointer<ZeGridBoxItem> box = openSettled(window, ct + "/DICOMDIR", WindowShown::Active);
        QVERIFY(box);
        auto check = [ratio](const QCursor& cursor, const QString& name, QPoint hotSpot) {
            const QSize single = QImage(QStringLiteral(":/resources/") + name + ".png").size();
            const QSize device = single * ratio;
            QCOMPARE(cursor.shape(), Qt::BitmapCursor);
            QCOMPARE(cursor.pixmap().size(), device);
            QCOMPARE(cursor.pixmap().devicePixelRatio(), ratio);
            QVERIFY(cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32) ==
                    resourceAt(name, true, device));
            QCOMPARE(cursor.hotSpot(), (QPointF(hotSpot) * ratio).toPoint());
        };
        QAction* zoom = windowCommand(&window, "Zoom");
        QVERIFY(zoom);
        zoom->trigger();
        check(box->view()->cursor(), QStringLiteral("cursoreZoom"), QPoint(12, 12));
        if (QTest::currentTestFailed())
            return;
        ZeDicomImage* image = box->currentImage();
        QVERIFY(image);
        const QPoint at = box->view()->mapFromScene(image->mapToScene(image->boundingRect().center()));
        QTest::mousePress(box->view()->viewport(), Qt::RightButton, Qt::NoModifier, at);
        check(box->view()->cursor(), QStringLiteral("winlevel"), QPoint(5, 0));
        QTest::mouseRelease(box->view()->viewport(), Qt::RightButton, Qt::NoModifier, at);
    }

    // Ctrl+L and a press on the cell: the glass is a third of the cell's
    // larger side in the view's pixels, its picture as many device pixels.
    void lensInDevicePixels()
    {
        const qreal ratio = qApp->devicePixelRatio();
        WithOwnSetup<ScriptedWindow> window("[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\n", 1000, 800);
        QPointer<ZeGridBoxItem> box = openSettled(window, ct + "/DICOMDIR", WindowShown::Active);
        QVERIFY(box);
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier);
        QTRY_COMPARE(window.currentAction(), int(ZeWindow::Lens));
        ZeDicomImage* image = box->currentImage();
        QVERIFY(image);
        const QPoint at = box->view()->mapFromScene(image->mapToScene(image->boundingRect().center()));
        QTest::mousePress(box->view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        ZeLente* lens = nullptr;
        for (QGraphicsItem* item : box->scene()->items()) {
            if (auto* found = dynamic_cast<ZeLente*>(item))
                lens = found;
        }
        QVERIFY(lens);
        const QSizeF cell = box->currentCellSize();
        const int side = int(std::max(cell.width(), cell.height()) / 3);
        QCOMPARE(lens->boundingRect().size(), QSizeF(side, side));
        QCOMPARE(lens->picture().width(), qRound(side * ratio));
        QVERIFY(std::abs(lens->picture().devicePixelRatioF() - ratio) < 0.01);
        QTest::mouseRelease(box->view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // The localizer picture in the slice's cell is a third of the cell in the
    // view's pixels and drawn in the screen's device pixels: the scout's
    // one-pixel squares leave single device pixels unlike both neighbours,
    // which a picture made at the view's size and enlarged never has; its
    // middle line stands on the row of the slice, and the print form keeps
    // the size it has at 100 %.
    void localizerPictureInDevicePixels()
    {
        const qreal ratio = qApp->devicePixelRatio();
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\nlocalizer=1\n");
        ScriptedWindow window(1000, 800);
        QPointer<ZeGridBoxItem> box = openSettled(window, scouted + "/DICOMDIR");
        QVERIFY(box);
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage() && box->currentImage()->localizerImage(), 30000);
        ZeDicomImage* slice = box->currentImage();
        ZeLocalizerImage* picture = slice->localizerImage();
        QCOMPARE(picture->sourceWidth(), 256);
        const QSizeF cell = box->currentCellSize();
        const QSize logical = QSize(256, 256).scaled(QSize(int(cell.width() / 3), int(cell.height() / 3)),
                                                     Qt::KeepAspectRatio);
        QCOMPARE(picture->boundingRect().size().toSize(), logical);
        QCOMPARE(picture->picture().width(), qRound(logical.width() * ratio));
        QCOMPARE(picture->renderImage(50, 50).size(), logical);

        box->view()->viewport()->repaint();
        const QImage shot = box->view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect shown =
            QRectF(QPointF(box->view()->mapFromScene(picture->mapToScene(QPointF(0, 0)))) * ratio,
                   QSizeF(logical) * ratio)
                .toAlignedRect();
        // Inside the grey frame, off the lines.
        int single = 0, tried = 0;
        double yellowRows = 0;
        int yellow = 0;
        QSet<int> yellowRowSet;
        for (int y = shown.top() + 6; y < shown.bottom() - 6; ++y) {
            for (int x = shown.left() + 6; x < shown.right() - 6; ++x) {
                const QRgb c = shot.pixel(x, y);
                if (qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 60) {
                    ++yellow;
                    yellowRows += y;
                    yellowRowSet.insert(y);
                    continue;
                }
                if (qGreen(c) > 200 && qRed(c) < 100)
                    continue;
                ++tried;
                const int here = qGray(c);
                single += std::abs(here - qGray(shot.pixel(x - 1, y))) > 100 &&
                                  std::abs(here - qGray(shot.pixel(x + 1, y))) > 100
                              ? 1
                              : 0;
            }
        }
        QVERIFY(tried > 1000);
        QVERIFY2(single > tried / 4, qPrintable(QStringLiteral("%1 of %2 device pixels stand alone in their row")
                                                     .arg(single)
                                                     .arg(tried)));
        // The slice at z = 50 crosses the scout (1 mm rows from z = 128) on
        // row 78.
        QVERIFY(yellow > 0);
        const double expected = shown.top() + 78.0 / picture->scaleY() * ratio;
        QVERIFY2(std::abs(yellowRows / yellow - expected) <= 1.5 * ratio,
                 qPrintable(QStringLiteral("the middle line at device row %1, not %2")
                                .arg(yellowRows / yellow)
                                .arg(expected)));
        // As wide as one pixel at 100 %, on whole device pixels (no row half
        // yellow over the green outline beneath).
        if (ratio == std::floor(ratio))
            QCOMPARE(yellowRowSet.size(), int(ratio));
    }

    // An exported picture, with its annotations and without, has the same
    // bytes at every scale of the screen: the run at 100 % writes the
    // reference that the scaled runs compare with.
    void exportsAreTheSameAtEveryScale()
    {
        const auto [reference, references] = scaleReferences("scale-exports");
        QTemporaryDir root;
        ReferenceWindow window;
        QVERIFY(openInOneCell(window, ct + "/DICOMDIR"));
        window.exportFolder = root.filePath("out");
        QDir().mkpath(window.exportFolder);
        window.exportNow = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        const QString folder = window.exportFolder + "/S1SCALECT20260102030405";
        const QStringList suffixes{"", "_1"};
        for (int round = 0; round < 2; ++round) {
            QVERIFY(exportCurrentImage(window, QStringLiteral("bmp"), round > 0));
            QTRY_COMPARE(window.messages.size(), round + 1);
            const QString file = folder + suffixes.at(round) + "/1.bmp";
            QFile written(file);
            QVERIFY2(written.open(QIODevice::ReadOnly), qPrintable(window.messages.last()));
            const QByteArray bytes = written.readAll();
            const QString kept = references + QStringLiteral("/%1.bmp").arg(round);
            if (reference) {
                QDir().mkpath(references);
                QFile out(kept);
                QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
                QCOMPARE(out.write(bytes), qint64(bytes.size()));
            } else {
                QFile in(kept);
                QVERIFY2(in.open(QIODevice::ReadOnly), "the run at 100 % wrote no reference");
                const bool same = in.readAll() == bytes;
                if (!same) {
                    // Beside the reference, to be looked at.
                    QFile other(references + QStringLiteral("/%1-at-%2.bmp").arg(round).arg(qApp->devicePixelRatio()));
                    if (other.open(QIODevice::WriteOnly | QIODevice::Truncate))
                        other.write(bytes);
                }
                QVERIFY2(same, qPrintable(QStringLiteral("%1 differs from the export at 100 %")
                                                               .arg(file)));
            }
        }
    }

    // One image with a distance on it, queued with F8 and printed with
    // Ctrl+P with its annotations: the page, rendered, has the same pixels at
    // every scale of the screen. The run at 100 % keeps the reference.
    void printsAreTheSameAtEveryScale()
    {
        const auto [reference, references] = scaleReferences("scale-prints");
        QTemporaryDir root;
        ReferenceWindow window;
        QVERIFY(openInOneCell(window, ct + "/DICOMDIR"));
        // The setup opens the window at the advanced level (Ctrl+A would go
        // back to the simple one, without the print entries).
        QCOMPARE(window.currentUserLevel(), int(ZeWindow::Advanced));
        // A distance across the picture, drawn with the mouse.
        ZeGridBoxItem* box = window.getCurrentBox();
        QVERIFY(waitForSettledPage(box));
        ZeDicomImage* image = box->currentImage();
        QAction* distance = windowCommand(&window, QStringLiteral("Distance"));
        QVERIFY(image && distance);
        distance->trigger();
        clickLine(box->view()->viewport(), box->view()->mapFromScene(image->mapToScene(QPointF(40, 60))),
                  box->view()->mapFromScene(image->mapToScene(QPointF(200, 60))));
        QTRY_COMPARE(box->listOfMeasures().size(), 1);
        window.printFile = root.filePath("page.pdf");
        QTest::keyClick(&window, Qt::Key_F8);
        QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(window.printDialogs, 1);
        QTRY_VERIFY_WITH_TIMEOUT(window.printJobs().isEmpty() && window.runningPrintJobs.isEmpty(), 60000);
        // The paper as a printer's driver rasterises it (the file's own bytes
        // hold its time of making).
        QVERIFY(runTool(QStringLiteral("pdftoppm"),
                        {"-r", "150", "-png", "-singlefile", window.printFile, root.filePath("page")}));
        const QImage page = QImage(root.filePath("page.png")).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!page.isNull());
        // (Not a blank page: the texts and the measure are on it.)
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {window.printFile, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000) && text.exitCode() == 0);
        const QString words = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(words.contains(QStringLiteral("SCALE CT")) && words.contains(QStringLiteral(" mm")),
                 qPrintable(words));
        const QString kept = references + QStringLiteral("/page.png");
        if (reference) {
            QDir().mkpath(references);
            QVERIFY(page.save(kept));
            return;
        }
        const QImage expected = QImage(kept).convertToFormat(QImage::Format_RGB32);
        QVERIFY2(!expected.isNull(), "the run at 100 % wrote no reference");
        QCOMPARE(page.size(), expected.size());
        QRect differing;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.pixel(x, y) != expected.pixel(x, y))
                    differing |= QRect(x, y, 1, 1);
        if (!differing.isEmpty())
            page.save(references + QStringLiteral("/page-at-%1.png").arg(qApp->devicePixelRatio()));
        QVERIFY2(differing.isEmpty(), qPrintable(QStringLiteral("the page differs from the print at 100 % in "
                                                                "%1 x %2 pixels at %3,%4")
                                                     .arg(differing.width())
                                                     .arg(differing.height())
                                                     .arg(differing.x())
                                                     .arg(differing.y())));
    }

    // A distance of 200 image pixels drawn with the mouse at 1:1 reads
    // 100 mm whatever the screen's scale, on pixels of 0.5 mm from the file
    // and on the 0.7 mm CT calibrated by the user to 0.5 mm with a reference
    // line of the same 200 pixels answered 10 cm. Both lines end on the image
    // pixels under the pointer.
    void rulerReadsItsLengthAtEveryScale_data()
    {
        QTest::addColumn<QString>("medium");
        QTest::addColumn<bool>("calibrate");
        QTest::newRow("spacing of the file") << ruler << false;
        QTest::newRow("calibrated by the user") << ct << true;
    }

    void rulerReadsItsLengthAtEveryScale()
    {
        QFETCH(QString, medium);
        QFETCH(bool, calibrate);
        WithOwnSetup<ScriptedWindow> window("[LAYOUT]\nlayoutMode=0\n", 1000, 800);
        QPointer<ZeGridBoxItem> box = openSettled(window, medium + "/DICOMDIR", WindowShown::Active);
        QVERIFY(box);
        QVERIFY(advancedLevel(window, box));
        QAction* normal = windowCommand(&window, "Normal");
        QVERIFY(normal);
        normal->trigger();
        QVERIFY(waitForSettledPage(box));
        ZeDicomImage* image = box->currentImage();
        QVERIFY(image);
        ZeView* view = box->view();
        QWidget* viewport = view->viewport();
        // At 1:1 an image pixel is a pixel of the view (the screen's scale
        // makes it more device pixels, not more of the view's).
        QCOMPARE(image->deviceTransform(view->viewportTransform()).m11(), 1.0);
        const QPoint a = view->mapFromScene(image->mapToScene(QPointF(20.25, 40.25)));
        const QPoint b = a + QPoint(200, 0);
        QVERIFY(viewport->rect().contains(a) && viewport->rect().contains(b));
        // The pixels under the pointer, as the view maps it.
        const QPointF pixelA = image->mapFromScene(view->mapToScene(a));
        const QPointF pixelB = image->mapFromScene(view->mapToScene(b));
        QVERIFY(std::fabs(pixelB.x() - pixelA.x() - 200.0) < 1e-9 && std::fabs(pixelA.x() - 20.5) <= 0.5);

        if (calibrate) {
            QAction* calibration = windowCommand(&window, QStringLiteral("Calibrate"));
            QVERIFY(calibration);
            calibration->trigger();
            QCOMPARE(window.currentAction(), int(ZeWindow::Calibration));
            window.typedNumbers = {10.0};
            window.yesAnswers = {true, false}; // the value confirmed; this image only
            clickLine(viewport, a, b);
            QCOMPARE(window.numberQuestions.size(), 1);
            QVERIFY(waitForSettledPage(box));
            image = box->currentImage();
            QVERIFY(image);
            const ZeCalibrationRegion calibrated = image->ultrasoundRegion(1);
            QVERIFY2(std::fabs(calibrated.physicalDeltaX - 0.5) < 1e-9 &&
                         std::fabs(calibrated.physicalDeltaY - 0.5) < 1e-9,
                     qPrintable(QStringLiteral("calibrated to %1 x %2 mm")
                                    .arg(calibrated.physicalDeltaX)
                                    .arg(calibrated.physicalDeltaY)));
        }

        QAction* distance = windowCommand(&window, QStringLiteral("Distance"));
        QVERIFY(distance);
        distance->trigger();
        QCOMPARE(window.currentAction(), int(ZeWindow::Distance));
        clickLine(viewport, a, b);
        QTRY_COMPARE(box->listOfMeasures().size(), 1);
        const ZeMeasureRecord* record = box->listOfMeasures().first();
        QCOMPARE(record->measureType, ZeMeasure::Distance);
        const QLineF line = record->firstLineTemplate->line;
        QVERIFY2((line.p1() - pixelA).manhattanLength() < 1e-6 && (line.p2() - pixelB).manhattanLength() < 1e-6,
                 qPrintable(QStringLiteral("the line runs %1,%2 - %3,%4, the pointer was over %5,%6 - %7,%8")
                                .arg(line.x1())
                                .arg(line.y1())
                                .arg(line.x2())
                                .arg(line.y2())
                                .arg(pixelA.x())
                                .arg(pixelA.y())
                                .arg(pixelB.x())
                                .arg(pixelB.y())));
        QCOMPARE(record->labelTemplate->text, QStringLiteral("100.00 mm"));
        const ZeSceneText* label = box->toolContext()->currentLabel;
        QVERIFY(label && label->isVisible());
        QCOMPARE(label->toPlainText(), QStringLiteral("100.00 mm"));
    }

    // The corner texts stand on lines one font line apart, in a font whose
    // pixels are its points at 96 dpi (the scale does not enlarge it a second
    // time), and none runs into another or into the colour bar.
    void overlayTextsKeepTheirLines()
    {
        WithOwnSetup<ScriptedWindow> window("[LAYOUT]\nlayoutMode=0\n", 1200, 900);
        QPointer<ZeGridBoxItem> box = openSettled(window, ct + "/DICOMDIR");
        QVERIFY(box);
        ZeDicomImage* image = box->currentImage();
        auto* cell = image ? dynamic_cast<ZeGridItem*>(image->parentItem()) : nullptr;
        QVERIFY(cell);
        QList<ZeAnnotationText*> texts;
        QRectF bar;
        for (QGraphicsItem* child : cell->childItems()) {
            if (auto* text = dynamic_cast<ZeAnnotationText*>(child)) {
                if (text->isVisible() && !text->toPlainText().isEmpty())
                    texts << text;
            } else if (auto* table = dynamic_cast<ZeColorTable*>(child)) {
                bar = table->mapRectToParent(table->boundingRect());
                for (QGraphicsItem* label : table->childItems())
                    bar |= table->mapRectToParent(label->mapRectToParent(label->boundingRect()));
            }
        }
        QVERIFY(texts.size() >= 6);
        QVERIFY(!bar.isEmpty());
        // Where the letters stand: inside each item's document margin.
        auto letters = [](const ZeAnnotationText* text) {
            const QFontMetricsF metrics(text->font());
            const double margin = text->document()->documentMargin();
            const QRectF r = metrics.boundingRect(text->toPlainText());
            return QRectF(text->pos() + QPointF(margin, margin), QSizeF(r.width(), metrics.height()));
        };
        for (const ZeAnnotationText* text : texts) {
            const QFontInfo info(text->font());
            if (text->font().pointSizeF() > 0)
                QVERIFY(std::abs(info.pixelSize() - text->font().pointSizeF() * 96.0 / 72.0) <= 1.0);
            QVERIFY2(!letters(text).intersects(bar), qPrintable(text->toPlainText()));
            for (const ZeAnnotationText* other : texts) {
                if (other != text)
                    QVERIFY2(!letters(text).intersects(letters(other)),
                             qPrintable(text->toPlainText() + " / " + other->toPlainText()));
            }
        }
        // Lines that follow each other in the top-left block stand one line
        // of their font apart.
        int pairs = 0;
        for (const ZeAnnotationText* text : texts) {
            for (const ZeAnnotationText* next : texts) {
                if (text->position() != 0 || next->position() != 0 || text->line() < 1 ||
                    next->line() != text->line() + 1)
                    continue;
                ++pairs;
                const double spacing = QFontMetricsF(text->font()).lineSpacing();
                const double pitch = next->y() - text->y();
                QVERIFY2(std::abs(pitch - spacing) <= 1.5,
                         qPrintable(QStringLiteral("lines %1 and %2: %3 apart, the font's line is %4")
                                        .arg(text->line())
                                        .arg(next->line())
                                        .arg(pitch)
                                        .arg(spacing)));
            }
        }
        QVERIFY(pairs >= 2);
    }

    // In English, Italian and German, on an image turned, flipped and
    // calibrated by hand (the translated angle, flip and calibration marks
    // join the corners): no two corner texts share a pixel of the view and
    // none runs into the colour bar, from the items' geometry and on the
    // view's device pixels, where every lit pixel of text lies inside the
    // letters of one text.
    void overlayTextsStayApartInEachLanguage_data()
    {
        QTest::addColumn<QString>("language");
        for (const char* language : {"en", "it", "de"})
            QTest::newRow(language) << QString::fromLatin1(language);
    }

    void overlayTextsStayApartInEachLanguage()
    {
        QFETCH(QString, language);
        Catalogues catalogues(language);
        QVERIFY(catalogues.loaded);
        const qreal ratio = qApp->devicePixelRatio();
        WithOwnSetup<ScriptedWindow> window("[LAYOUT]\nlayoutMode=0\n", 1280, 1024);
        QPointer<ZeGridBoxItem> box = openSettled(window, dark + "/DICOMDIR", WindowShown::Active);
        QVERIFY(box);
        QVERIFY(advancedLevel(window, box));
        ZeView* view = box->view();
        for (const QString& command : {QStringLiteral("Flip Image Horizontal"), QStringLiteral("+90\u00B0")}) {
            QAction* action = windowCommand(&window, command);
            QVERIFY2(action, qPrintable(command));
            action->trigger();
            QVERIFY(waitForSettledPage(box));
        }
        QAction* calibration = windowCommand(&window, QStringLiteral("Calibrate"));
        QVERIFY(calibration);
        calibration->trigger();
        window.typedNumbers = {10.0};
        window.yesAnswers = {true, false}; // the value confirmed; this image only
        ZeDicomImage* image = box->currentImage();
        QVERIFY(image);
        clickLine(view->viewport(), view->mapFromScene(image->mapToScene(QPointF(20, 40))),
                  view->mapFromScene(image->mapToScene(QPointF(220, 40))));
        QCOMPARE(window.numberQuestions.size(), 1);
        QVERIFY(waitForSettledPage(box));
        image = box->currentImage();
        auto* cell = image ? dynamic_cast<ZeGridItem*>(image->parentItem()) : nullptr;
        QVERIFY(cell);

        // Everything the cell lays over the image, in the view's pixels.
        const QTransform toView = view->viewportTransform();
        QList<QGraphicsItem*> items{cell};
        for (int i = 0; i < items.size(); ++i)
            items += items.at(i)->childItems();
        QList<const ZeAnnotationText*> texts;
        QList<QRectF> letters; // where each text's letters stand
        QRectF bar;            // the colour bar with its labels
        QList<QRectF> lines;   // the rulers
        for (QGraphicsItem* item : items) {
            if (!item->isVisible())
                continue;
            const QRectF shown = item->deviceTransform(toView).mapRect(item->boundingRect());
            if (auto* text = dynamic_cast<ZeAnnotationText*>(item)) {
                if (text->toPlainText().trimmed().isEmpty())
                    continue;
                if (dynamic_cast<ZeColorTable*>(text->parentItem())) {
                    bar |= shown;
                    continue;
                }
                const QFontMetricsF metrics(text->font());
                const double margin = text->document()->documentMargin();
                const QRectF local(margin, margin, metrics.boundingRect(text->toPlainText()).width(),
                                   metrics.height());
                texts << text;
                letters << text->deviceTransform(toView).mapRect(local);
            } else if (dynamic_cast<ZeColorTable*>(item)) {
                bar |= shown;
            } else if (dynamic_cast<ZeRuleBaseLine*>(item) || dynamic_cast<ZeRuleInternalLine*>(item)) {
                lines << shown;
            }
        }
        QVERIFY(!bar.isEmpty());
        // The translated marks are among the texts.
        QStringList shownTexts;
        for (const ZeAnnotationText* text : texts)
            shownTexts << text->toPlainText().trimmed();
        const QString calibrated = QCoreApplication::translate("ZeDicomImage", "Calibrated manually");
        const QString flipped = QCoreApplication::translate("ZeDicomImage", "HF");
        QVERIFY2(shownTexts.contains(calibrated) && shownTexts.contains(flipped) &&
                     !shownTexts.filter(QCoreApplication::translate("ZeDicomImage", "Angle")).isEmpty(),
                 qPrintable(shownTexts.join(QStringLiteral(" | "))));
        for (int i = 0; i < texts.size(); ++i) {
            const QString name = texts.at(i)->toPlainText();
            QVERIFY2(!letters.at(i).intersects(bar), qPrintable(name + QStringLiteral(" / the colour bar")));
            for (int j = i + 1; j < texts.size(); ++j)
                QVERIFY2(!letters.at(i).intersects(letters.at(j)),
                         qPrintable(name + QStringLiteral(" / ") + texts.at(j)->toPlainText()));
        }

        // The pixels: the image is black, so a lit pixel is a text's, a
        // ruler's or the bar's.
        view->viewport()->repaint();
        const QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shot.width(), qRound(view->viewport()->width() * ratio));
        auto inDevice = [ratio](const QRectF& r, double pad) {
            return QRectF(r.topLeft() * ratio, r.size() * ratio).adjusted(-pad, -pad, pad, pad);
        };
        QList<QRectF> aside{inDevice(bar, 2)};
        for (const QRectF& line : lines)
            aside << inDevice(line, 2);
        QVector<int> lit(texts.size(), 0);
        QStringList strays;
        const QRect cellShown = inDevice(cell->deviceTransform(toView).mapRect(cell->boundingRect()), 0).toRect();
        for (int y = cellShown.top(); y <= cellShown.bottom() && y < shot.height(); ++y) {
            for (int x = cellShown.left(); x <= cellShown.right() && x < shot.width(); ++x) {
                const QRgb p = shot.pixel(x, y);
                if (qGray(p) < 100 && qRed(p) < 150)
                    continue;
                const QPointF at(x + 0.5, y + 0.5);
                int owner = -1;
                for (int i = 0; i < texts.size() && owner < 0; ++i)
                    owner = inDevice(letters.at(i), 2).contains(at) ? i : -1;
                if (owner >= 0) {
                    ++lit[owner];
                    continue;
                }
                if (std::none_of(aside.begin(), aside.end(), [&at](const QRectF& r) { return r.contains(at); }) &&
                    strays.size() < 5)
                    strays << QStringLiteral("%1,%2").arg(x).arg(y);
            }
        }
        QVERIFY2(strays.isEmpty(), qPrintable(QStringLiteral("lit pixels outside every text's letters: ") +
                                              strays.join(QStringLiteral(" "))));
        for (int i = 0; i < texts.size(); ++i)
            QVERIFY2(lit.at(i) >= 4 * texts.at(i)->toPlainText().trimmed().size(),
                     qPrintable(texts.at(i)->toPlainText() + QStringLiteral(": %1 lit pixels").arg(lit.at(i))));
    }

    // The cine with a distance drawn on its shown frame, exported through
    // the wizard as a video with its measures and annotations: every frame,
    // as ffmpeg decodes it, has the pixels of the video made at 100 % (the
    // container's own bytes may hold its time of making).
    void videoIsTheSameAtEveryScale()
    {
        QTemporaryDir root;
        TestSetup setup(root.path() + "/setup",
                        "[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\naskBeforeQuit=0\n");
        ScriptedWindow window(1000, 800);
        QVERIFY(openOnScreen(window, cine + "/DICOMDIR", WindowShown::Active));
        QPointer<ZeGridBoxItem> box = window.getCurrentBox();
        QTRY_VERIFY_WITH_TIMEOUT(
            box && box->currentMode() == ZeGridBoxItem::Cine && box->allCineCellsLoaded(), 30000);
        // The setup opens the window at the advanced level (Ctrl+A would go
        // back to the simple one a moment later).
        QCOMPARE(window.currentUserLevel(), int(ZeWindow::Advanced));
        QVERIFY(waitForSettledPage(box));
        ZeDicomImage* image = box->shownImage();
        QAction* distance = windowCommand(&window, QStringLiteral("Distance"));
        QVERIFY(image && distance);
        distance->trigger();
        clickLine(box->view()->viewport(), box->view()->mapFromScene(image->mapToScene(QPointF(60, 100))),
                  box->view()->mapFromScene(image->mapToScene(QPointF(400, 100))));
        QTRY_COMPARE(box->listOfMeasures().size(), 1);

        window.exportFolder = root.filePath("out");
        QDir().mkpath(window.exportFolder);
        QAction* exportCommand = windowCommand(&window, QStringLiteral("Export"));
        QVERIFY(exportCommand);
        exportCommand->trigger();
        QPointer<ZeExportWizard> wizard = window.exportWizardShown();
        QVERIFY(wizard && wizard->nodePage()->videoButton());
        wizard->setField(QStringLiteral("videoNode"), true);
        wizard->next();
        wizard->setField(QStringLiteral("video_misure"), true);
        wizard->setField(QStringLiteral("video_annotations"), true);
        wizard->accept();
        QTRY_VERIFY_WITH_TIMEOUT(!window.messages.isEmpty(), 60000);
        const QString success = QStringLiteral("EXPORT: Succesfull export to ");
        QVERIFY2(window.messages.first().startsWith(success), qPrintable(window.messages.first()));
        const QString video = window.messages.first().mid(success.size()) + "/1.mp4";
        QVERIFY(
            runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-i", video, root.filePath("frame%d.png")}));
        for (int n = 1; n <= 4; ++n) {
            const QImage frame = QImage(root.filePath(QStringLiteral("frame%1.png").arg(n)));
            QCOMPARE(frame.size(), QSize(512, 384));
            QVERIFY(sameAsAtOneHundred(QStringLiteral("video-frame%1.png").arg(n), frame));
        }
        QVERIFY(!QFile::exists(root.filePath("frame5.png")));
    }

    // DICOM copies of the current image and of a view of 2 x 2 images
    // through the wizard: each file has the bytes of the copy made at 100 %
    // (the copies keep the medium's identities and make no date of their own).
    void dicomExportsAreTheSameAtEveryScale()
    {
        QTemporaryDir root;
        TestSetup setup(root.path() + "/setup",
                        "[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\naskBeforeQuit=0\n");
        ScriptedWindow window(1000, 800);
        QVERIFY(openOnScreen(window, stills + "/DICOMDIR", WindowShown::Active));
        QVERIFY(currentBoxShowingGrid(window, 2, 2));
        window.exportFolder = root.filePath("out");
        QDir().mkpath(window.exportFolder);
        window.exportNow = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        const QString folder = window.exportFolder + "/ANONIMOUSANONIMOUS20260102030405";
        const QStringList targets{QStringLiteral("imageTarget"), QStringLiteral("vistaTarget")};
        for (int round = 0; round < targets.size(); ++round) {
            QAction* exportCommand = windowCommand(&window, QStringLiteral("Export"));
            QVERIFY(exportCommand);
            exportCommand->trigger();
            QPointer<ZeExportWizard> wizard = window.exportWizardShown();
            QVERIFY(wizard);
            wizard->setField(QStringLiteral("dicomNode"), true);
            wizard->setField(targets.at(round), true);
            wizard->next();
            wizard->accept();
            QTRY_COMPARE(window.messages.size(), round + 1);
            const QString written = folder + (round ? "_1" : "");
            QVERIFY2(window.messages.last() == "EXPORT: Succesfull export to " + written,
                     qPrintable(window.messages.last()));
            const QStringList files = QDir(written).entryList(QDir::Files, QDir::Name);
            QCOMPARE(files.size(), round ? 4 : 1);
            for (const QString& name : files) {
                QFile file(written + "/" + name);
                QVERIFY(file.open(QIODevice::ReadOnly));
                QVERIFY(
                    sameAsAtOneHundred(QStringLiteral("dicom-%1-%2").arg(round).arg(name), file.readAll()));
            }
        }
    }

private:
    // The run at 100 % keeps `output` as the reference `name`, which a run
    // at another scale compares with: a picture pixel for pixel, anything
    // else byte for byte. What differs is kept beside the reference.
    static bool sameAsAtOneHundred(const QString& name, const QVariant& output)
    {
        const QString kept = QStringLiteral(ZE_BINARY_DIR "/tests/scale-exports/") + name;
        const bool picture = output.type() == QVariant::Image;
        const QImage image = output.value<QImage>().convertToFormat(QImage::Format_RGB32);
        const QByteArray bytes = output.toByteArray();
        if (qApp->devicePixelRatio() == 1.0) {
            QDir().mkpath(QFileInfo(kept).path());
            QFile out(kept);
            return picture ? image.save(kept, "PNG")
                           : out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                                 out.write(bytes) == bytes.size();
        }
        QFile in(kept);
        if (!in.open(QIODevice::ReadOnly)) {
            qWarning("the run at 100 %% wrote no %s", qPrintable(name));
            return false;
        }
        const QString other = kept + QStringLiteral("-at-%1").arg(qApp->devicePixelRatio());
        if (!picture) {
            if (in.readAll() == bytes)
                return true;
            QFile out(other);
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                out.write(bytes);
            qWarning("%s differs from the export at 100 %%", qPrintable(name));
            return false;
        }
        const QImage expected = QImage(kept).convertToFormat(QImage::Format_RGB32);
        QRect differing;
        if (expected.size() != image.size())
            differing = image.rect();
        for (int y = 0; differing != image.rect() && y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != expected.pixel(x, y))
                    differing |= QRect(x, y, 1, 1);
        if (differing.isEmpty())
            return true;
        image.save(other + ".png", "PNG");
        qWarning("%s differs from the export at 100 %% at %d,%d %dx%d", qPrintable(name), differing.x(),
                 differing.y(), differing.width(), differing.height());
        return false;
    }
};

// The program's own start: high-DPI scaling on before the application object.
int main(int argc, char** argv)
{
    ZeStartup::enableHighDpiScaling();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestWindowScale test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_scale.moc"
