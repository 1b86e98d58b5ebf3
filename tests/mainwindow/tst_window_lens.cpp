// The lens, its settings and vertebral morphometry through the real window,
// on a generated lateral spine-like DX at 0.2 mm per pixel.
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeGridItem.h"
#include "ZeLensSettings.h"
#include "ZeLensTool.h"
#include "ZeLente.h"
#include "ZeMeasure.h"
#include "ZeMeasureItems.h"
#include "ZeMeasureRecord.h"
#include "ZeMeasureRegion.h"
#include "ZeMorphometryDialog.h"
#include "ZeResources.h"
#include "ZeScene.h"
#include "ZeSceneText.h"
#include "ZeToolContext.h"
#include "ZeView.h"
#include "ZeWindowTestKit.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The lens dialog's seam: the values it opened with are noted, then the
// test's values are typed and accepted (or it is cancelled).
class LensWindow : public ScriptedWindow
{
public:
    using ScriptedWindow::ScriptedWindow;
    QList<QVector<double>> opened;
    QVector<double> typed; // diameter, zoom level, border; empty: cancel

protected:
    int execDialog(QDialog* dialog) override
    {
        auto* lens = qobject_cast<ZeLensSettings*>(dialog);
        if (!lens)
            return ScriptedWindow::execDialog(dialog);
        opened << QVector<double>{lens->diameter(), lens->zoomLevel(), lens->glassBorder()};
        if (typed.isEmpty())
            return QDialog::Rejected;
        lens->setDiameter(typed[0]);
        lens->setZoomLevel(typed[1]);
        lens->setGlassBorder(typed[2]);
        return QDialog::Accepted;
    }
};

void dragTo(QWidget* viewport, QPoint to)
{
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

QList<ZeLente*> lensesIn(ZeGridBoxItem* box)
{
    QList<ZeLente*> found;
    for (QGraphicsItem* item : box->scene()->items())
        if (auto* lens = dynamic_cast<ZeLente*>(item))
            found << lens;
    return found;
}

} // namespace

class TestWindowLens : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString medium; // one DX series of 2 spine-like images, 200 x 160 at 0.2 mm

    ZeGridBoxItem* openOn(LensWindow& window)
    {
        QString error;
        if (!window.init(medium + "/DICOMDIR", error, ZeWindow::SourceCommandLine))
            return nullptr;
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            return nullptr;
        window.openPatient();
        return window.getCurrentBox();
    }

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        medium = work.path() + "/medium";
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN),
                        {"series", "--out-dir", medium + "/SE1", "--count", "2", "--modality", "DX", "--rows",
                         "200", "--cols", "160", "--pattern", "spine", "--pixel-spacing", "0.2\\0.2",
                         "--patient", "LENS^SPINE", "--patient-id", "L1", "--study-uid", "1.2.826.0.9.33.1"}));
        QVERIFY(makeDicomDir(medium));
    }

    // Ctrl+L, then a press on a cell: a lens of a third of the larger cell
    // side over the square around the press; leaving the cell removes it,
    // the release brings the lens cursor back. Then the settings dialog.
    void lensAndItsSettings()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\n");
        LensWindow window(900, 700);
        ZeGridBoxItem* box = openOn(window);
        QVERIFY(box);
        window.changeGridOnBox(box, 1, 2);
        // Both cells filled on the page that stays after the window's resizes.
        QVERIFY(waitForSettledPage(box));
        QTRY_VERIFY_WITH_TIMEOUT(pageSettled(box) && box->getCurrentViewDicomImages(false).size() == 2, 30000);
        // The shortcut reaches the active window only: a box or dialog shown
        // while the page filled may have taken the activation.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier);
        QTRY_COMPARE(window.currentAction(), int(ZeWindow::Lens));

        QWidget* viewport = box->view()->viewport();
        ZeGridItem* cell = box->getCurrentViewGridItems(ZeGridBoxItem::Still, false).at(0);
        ZeDicomImage* image = cell->dicomImage();
        // On the middle of vertebral body 1 (rows 46 to 73, columns 56 to 103).
        const QPoint at = box->view()->mapFromScene(image->mapToScene(QPointF(80, 60)));
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(box->currentImage(), image);
        const QList<ZeLente*> lenses = lensesIn(box);
        QCOMPARE(lenses.size(), 1);
        const QSizeF cellSize = box->currentCellSize();
        const int side = int(std::max(cellSize.width(), cellSize.height()) / 3);
        QVERIFY(side > 0);
        QCOMPARE(lenses.first()->boundingRect().size(), QSizeF(side, side));
        const QImage picture = lenses.first()->picture();
        const QColor middle = picture.pixelColor(side / 2, side / 2);
        QVERIFY2(middle.red() > 150, qPrintable(middle.name())); // the bright body, magnified
        const QRect square = dynamic_cast<ZeLensTool*>(box->mouseTool(ZeWindow::Lens))->lensSourceRect();
        QCOMPARE(square.size(), QSize(90, 90));
        const QPointF pressed = image->mapFromScene(box->view()->mapToScene(at));
        const QPointF squareCentre = QRectF(square).center();
        QVERIFY2(qAbs(squareCentre.x() - pressed.x()) <= 1 && qAbs(squareCentre.y() - pressed.y()) <= 1,
                 qPrintable(QStringLiteral("%1,%2 for %3,%4")
                                .arg(squareCentre.x())
                                .arg(squareCentre.y())
                                .arg(pressed.x())
                                .arg(pressed.y())));

        // Onto the second cell: out of the current one.
        ZeGridItem* second = box->getCurrentViewGridItems(ZeGridBoxItem::Still, false).at(1);
        const QPoint out = box->view()->mapFromScene(second->sceneBoundingRect().center());
        dragTo(viewport, out);
        QVERIFY(lensesIn(box).isEmpty());
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, out);
        QCOMPARE(box->view()->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(box->view()->cursor().hotSpot(), QPoint(12, 12));

        // The settings: a diameter of 0 opens as a third of the larger side
        // of 300 x 240 cells; accepted values are the lens's from then on,
        // and the same dialog opens with them again.
        QCOMPARE(window.lensValues().pixelSize, 0.0);
        box->setGridLayouts({{1, 2, 300, 240}});
        window.typed = {150, 45, 7};
        window.changeLensSettings();
        QCOMPARE(window.opened.size(), 1);
        QCOMPARE(window.opened.first(), (QVector<double>{100, 90, 3}));
        QCOMPARE(window.lensValues().pixelSize, 150.0);
        QCOMPARE(window.lensValues().imagePixelSize, 45.0);
        QCOMPARE(window.lensValues().border, 7);
        QPointer<ZeLensSettings> dialog = window.lensSettingsDialog();
        window.typed.clear();
        window.changeLensSettings();
        QCOMPARE(window.lensSettingsDialog(), dialog);
        QCOMPARE(window.opened.last(), (QVector<double>{150, 45, 7}));
        QCOMPARE(window.lensValues().pixelSize, 150.0);

        // The next lens takes the new side.
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(lensesIn(box).size(), 1);
        QCOMPARE(lensesIn(box).first()->boundingRect().size(), QSizeF(150, 150));
        QCOMPARE(lensesIn(box).first()->borderWidth(), 7);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(lensesIn(box).isEmpty());
    }

    // Ten points on the lateral image, then "L1" on the chooser: the label,
    // one type-4 record with vertebra 9, and the report with the heights in mm.
    void morphometry()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\n");
        LensWindow window(900, 700);
        ZeGridBoxItem* box = openOn(window);
        QVERIFY(box);
        QVERIFY(waitForSettledPage(box));
        window.setAction(ZeWindow::Morphometry);
        ZeDicomImage* image = box->currentImage();
        ZeMeasureRegion* region = image->measureRegion(1);
        QVERIFY(region);

        // The outline as the tool leaves it at the tenth point: body 1's
        // anterior, middle and posterior heights (28 rows, 5.6 mm), then
        // the posterior heights of bodies 0 and 2.
        ZeToolContext* context = box->toolContext();
        auto* group = new ZeMeasure(true, box, nullptr);
        group->measureType = ZeMeasure::Morphometry;
        auto* outline = new ZeMeasureMorphometry(Qt::green, Qt::red);
        outline->setPolygon(QPolygonF(QVector<QPointF>{{57, 46}, {57, 74}, {80, 46}, {80, 74}, {102, 46},
                                                       {102, 74}, {102, 10}, {102, 38}, {102, 82}, {102, 110}}));
        group->addToGroup(outline);
        group->setParentItem(region);
        context->currentMeasure = group;
        context->measureStartRegion = region;
        box->openVertebraChooser();

        QPointer<ZeMorphometryDialog> chooser = box->morphometryDialog();
        QVERIFY(chooser && chooser->isVisible());
        chooser->comboBox()->setCurrentIndex(chooser->comboBox()->findText("L1"));
        chooser->buttonBox()->button(QDialogButtonBox::Ok)->click();
        QTRY_COMPARE(box->listOfMeasures().size(), 1);
        const ZeMeasureRecord* record = box->listOfMeasures().first();
        QCOMPARE(record->measureType, 4);
        QCOMPARE(record->vertebra, 9);
        QCOMPARE(record->labelTemplate->text, QStringLiteral("L1"));
        QCOMPARE(record->liveLabel->toPlainText(), QStringLiteral("L1"));
        QCOMPARE(outline->vertebra(), 9);

        QStringList reports;
        for (QMessageBox* message : box->findChildren<QMessageBox*>())
            if (message->windowTitle() == QLatin1String("Vertebral morphometry"))
                reports << message->text();
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports.first().contains("Ha = 5.6000 mm") && reports.first().contains("Hm = 5.6000 mm") &&
                     reports.first().contains("Hp = 5.6000 mm"),
                 qPrintable(reports.first()));
        QTRY_VERIFY(!chooser);
    }
};

QTEST_MAIN(TestWindowLens)
#include "tst_window_lens.moc"
