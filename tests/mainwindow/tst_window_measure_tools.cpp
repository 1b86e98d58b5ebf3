// The "Distance" tool through the window as the program builds it,
// offscreen: picked from the Measures menu and drawn with the mouse on the
// box's viewport, it shows and stores the calibrated length, also on an
// enhanced object calibrated by its functional groups only.
#include "ZeDicom.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeMeasure.h"
#include "ZeMeasureRecord.h"
#include "ZeResources.h"
#include "ZeSceneText.h"
#include "ZeToolContext.h"
#include "ZeView.h"
#include "ZeWindowTestKit.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

QAction* entry(const QObject* window, const QString& source)
{
    const QString text = QCoreApplication::translate("ZeWindow", source.toLatin1().constData());
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->text() == text && !action->menu())
            return action;
    }
    return nullptr;
}

// A move without a button held (the viewport tracks the mouse).
void hover(QWidget* viewport, QPoint to)
{
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

} // namespace

class TstWindowMeasureTools : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString medium;
    QString enhancedMedium; // an enhanced MR whose spacing is only in its shared functional groups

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
        enhancedMedium = work.path() + "/enhanced";
        QDir().mkpath(enhancedMedium + "/SE1");
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN),
                        {"image", "--modality", "MR", "--enhanced", "--frames", "2", "--rows", "256", "--cols", "256",
                         "--pixel-spacing", "0.7\\0.7", "--patient", "TOOLS^ENHANCED", "--patient-id", "TW2", "--out",
                         enhancedMedium + "/SE1/IM1"}));
        QVERIFY(makeDicomDir(enhancedMedium));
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

        QAction* distance = entry(&window, QStringLiteral("Distance"));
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
};

QTEST_MAIN(TstWindowMeasureTools)
#include "tst_window_measure_tools.moc"
