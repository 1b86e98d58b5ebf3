// Stored measures in the window as the program builds it, offscreen: a
// restored measure is selected by a click only with "Select", and "Remove
// all measures" leaves no record and no item once confirmed.
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeMeasure.h"
#include "ZeMeasureRecord.h"
#include "ZeMeasureRegion.h"
#include "ZeResources.h"
#include "ZeScene.h"
#include "ZeSceneText.h"
#include "ZeView.h"
#include "ZeWindowTestKit.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

namespace {

QList<ZeMeasure*> measuresIn(ZeGridBoxItem* box)
{
    QList<ZeMeasure*> found;
    for (QGraphicsItem* item : box->scene()->items())
        if (auto* group = dynamic_cast<ZeMeasure*>(item))
            found << group;
    return found;
}

} // namespace

class TstWindowMeasures : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString medium;

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        medium = work.path() + "/medium";
        QVERIFY(makeSeries(medium, "SE1", 2,
                           {"--modality", "CT", "--series-number", "1", "--patient", "MEASURE^WINDOW", "--patient-id",
                            "MW1", "--pixel-spacing", "0.5\\0.5"}));
        QVERIFY(makeDicomDir(medium));
    }

    void selectAndRemove()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        ScriptedWindow window(1600, 800);
        QVERIFY(openOnScreen(window, medium + "/DICOMDIR", WindowShown::Shown));
        QTRY_VERIFY_WITH_TIMEOUT(window.getCurrentBox() && window.getCurrentBox()->currentImage(), 30000);
        QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
        QTRY_COMPARE(window.currentUserLevel(), int(ZeWindow::Advanced));
        ZeGridBoxItem* box = window.getCurrentBox();
        // The window's layout and the advanced tool bar resize the view, and
        // each resize builds the page again: the measure goes on the image
        // of the page that stays.
        QVERIFY(waitForSettledPage(box));
        ZeDicomImage* image = box->currentImage();
        ZeMeasureRegion* region = image->measureRegion(1);
        QVERIFY(region);

        // A distance of the test's own, restored on the shown image.
        auto* record = new ZeMeasureRecord;
        record->sopInstanceUid = image->sopInstanceUid();
        record->frameNumber = image->frameNumber();
        record->directoryRecordType = image->directoryRecordType();
        record->measureType = ZeMeasure::Distance;
        record->measureId = ZeMeasure().id;
        record->regionId = 1;
        const QRectF area = region->rect();
        record->firstLineTemplate =
            ZeLineTemplate{QLineF(area.center() - QPointF(4, 0), area.center() + QPointF(4, 0)), Qt::green, Qt::red, false};
        ZeLabelTemplate label;
        label.text = QStringLiteral("10.00 mm");
        label.position = area.center() + QPointF(-3, 2);
        label.font = QFont(QStringLiteral("TimesNewRoman"), 12);
        label.color = label.textColor = Qt::green;
        label.selectedColor = Qt::red;
        record->labelTemplate = label;
        box->measureRecords << record;
        box->applyMeasures(image);
        QTRY_COMPARE(measuresIn(box).size(), 1);
        ZeMeasure* group = measuresIn(box).first();
        QVERIFY(record->liveLabel);

        // A click on its label: refused with "Cursor", taken with "Select".
        QWidget* viewport = box->view()->viewport();
        // The label is drawn at screen size: its extent is in device pixels.
        const QPoint onLabel = record->liveLabel->deviceTransform(box->view()->viewportTransform())
                                   .map(record->liveLabel->boundingRect().center())
                                   .toPoint();
        QVERIFY(viewport->rect().contains(onLabel));
        window.setAction(ZeWindow::Move); // "Cursor"
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, onLabel);
        QVERIFY(!group->isSelected());
        window.setAction(ZeWindow::Select);
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, onLabel);
        QTRY_VERIFY(group->isSelected());
        QCOMPARE(record->liveLabel->defaultTextColor(), QColor(Qt::red));

        // "Remove all measures", confirmed.
        window.yes = true;
        QAction* removeAll = windowCommand(&window, QStringLiteral("Remove all measures"));
        QVERIFY(removeAll);
        removeAll->trigger();
        QCOMPARE(window.questions.size(), 1);
        QVERIFY(box->listOfMeasures().isEmpty());
        QVERIFY(measuresIn(box).isEmpty());
    }
};

QTEST_MAIN(TstWindowMeasures)
#include "tst_window_measures.moc"
