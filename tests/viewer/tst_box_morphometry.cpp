// Vertebral morphometry in a box: the chooser after the tenth point stores
// the outline with its vertebra and label, or drops it; the stored outline
// comes back with its vertebra; the report of an outline without pixel
// spacing never clears it of fracture; the help window is made once.
#include "ZeFakeHost.h"
#include "ZeViewerTestNodes.h"

#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeGridItem.h"
#include "ZeMeasure.h"
#include "ZeMeasureItems.h"
#include "ZeMeasureRecord.h"
#include "ZeMeasureRegion.h"
#include "ZeMorphometryDialog.h"
#include "ZeResources.h"
#include "ZeScene.h"
#include "ZeSceneText.h"
#include "ZeToolContext.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGraphicsSceneMouseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace {

// Body 1 of the spine fixture spans rows 46 to 73 (28 rows at 0.2 mm, so
// 5.6 mm) and columns 56 to 103. The ten points: anterior, middle and
// posterior heights of body 1, then the posterior heights of bodies 0 and 2.
QPolygonF tenPoints()
{
    return QPolygonF(QVector<QPointF>{{57, 46}, {57, 74}, {80, 46}, {80, 74}, {102, 46}, {102, 74},
                                      {102, 10}, {102, 38}, {102, 82}, {102, 110}});
}

QList<ZeMeasure*> groupsIn(ZeMeasureRegion* region)
{
    QList<ZeMeasure*> groups;
    for (QGraphicsItem* item : region->childItems())
        if (auto* group = dynamic_cast<ZeMeasure*>(item))
            groups << group;
    return groups;
}

template <class T> T* itemOf(ZeMeasure* group)
{
    for (QGraphicsItem* item : group->childItems())
        if (auto* t = dynamic_cast<T*>(item))
            return t;
    return nullptr;
}

QStringList messagesOf(ZeGridBoxItem* box)
{
    QStringList texts;
    for (QMessageBox* message : box->findChildren<QMessageBox*>())
        if (message->windowTitle() == QLatin1String("Vertebral morphometry"))
            texts << message->text();
    return texts;
}

// The red discs of a picture: groups of pixels whose 5 x 5 neighbourhood is
// red all over (the red lines between them are thinner).
int pointDiscs(const QImage& picture)
{
    auto red = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height())
            return false;
        const QRgb c = picture.pixel(x, y);
        return qRed(c) > 150 && qGreen(c) < 80 && qBlue(c) < 80;
    };
    QVector<bool> core(picture.width() * picture.height(), false);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            bool all = true;
            for (int dy = -2; dy <= 2 && all; ++dy)
                for (int dx = -2; dx <= 2 && all; ++dx)
                    all = red(x + dx, y + dy);
            core[y * picture.width() + x] = all;
        }
    int groups = 0;
    for (int start = 0; start < core.size(); ++start) {
        if (!core[start])
            continue;
        ++groups;
        QVector<int> stack{start};
        core[start] = false;
        while (!stack.isEmpty()) {
            const int i = stack.takeLast();
            const int x = i % picture.width(), y = i / picture.width();
            for (const QPoint& d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                const int nx = x + d.x(), ny = y + d.y();
                if (nx < 0 || ny < 0 || nx >= picture.width() || ny >= picture.height())
                    continue;
                const int j = ny * picture.width() + nx;
                if (core[j]) {
                    core[j] = false;
                    stack << j;
                }
            }
        }
    }
    return groups;
}

} // namespace

class TestBoxMorphometry : public QObject
{
    Q_OBJECT

    // A shown box of 1x2 cells over the spine fixtures (with and without
    // spacing), both delivered.
    struct Shown
    {
        FakeHost host;
        ZeGridBoxItem* box = nullptr;
        QList<ZeDicomImage*> images;
        Shown()
        {
            host.user = 1;
            host.action = 3;
            box = shownBox(&host, 0, viewerSeries(QStringLiteral("spine"), 2), 1, 2, QSizeF(), false);
            images << deliveredImage(QStringLiteral("spine/IM0001")) << deliveredImage(QStringLiteral("spine/IM0002"));
            box->manageImages(images);
        }
        ~Shown()
        {
            qDeleteAll(box->findChildren<QMessageBox*>());
            delete box;
            dropDelivered(images);
        }
        ZeDicomImage* shown(int index) const { return box->allGridItems().at(index)->dicomImage(); }
        // Makes image `index` current and places the ten points in its
        // first region, as the outline tool leaves them at the tenth point.
        ZeMeasureRegion* placeOutline(int index)
        {
            ZeDicomImage* image = shown(index);
            box->itemSelection(image->sceneBoundingRect().center());
            ZeMeasureRegion* region = image->measureRegion(1);
            ZeToolContext* context = box->toolContext();
            auto* group = new ZeMeasure(true, box, nullptr);
            group->measureType = ZeMeasure::Morphometry;
            auto* outline = new ZeMeasureMorphometry(Qt::green, Qt::red);
            outline->setPolygon(tenPoints());
            group->addToGroup(outline);
            group->setParentItem(region);
            context->currentMeasure = group;
            context->measureStartRegion = region;
            box->openVertebraChooser();
            return region;
        }
    };

private slots:
    void initTestCase()
    {
        ZeResources::init();
        qRegisterMetaType<ZeDicomImage*>();
    }

    void vertebraNames()
    {
        QCOMPARE(ZeMorphometryDialog::vertebraName(0), QStringLiteral("T4"));
        QCOMPARE(ZeMorphometryDialog::vertebraName(8), QStringLiteral("T12"));
        QCOMPARE(ZeMorphometryDialog::vertebraName(9), QStringLiteral("L1"));
        QCOMPARE(ZeMorphometryDialog::vertebraName(13), QStringLiteral("L5"));
        QVERIFY(ZeMorphometryDialog::vertebraName(-1).isEmpty());
        QVERIFY(ZeMorphometryDialog::vertebraName(14).isEmpty());
        ZeMorphometryDialog dialog;
        QCOMPARE(dialog.comboBox()->count(), 14);
        QCOMPARE(dialog.comboBox()->itemText(9), QStringLiteral("L1"));
        dialog.handleSelectionChanged(14); // out of range: ignored
        QCOMPARE(dialog.chosenVertebra(), 0);
    }

    // "L1" on the chooser: the outline keeps vertebra 9, one type-4 record
    // with the region, the points and the label, and the report in mm.
    void chosenVertebraIsStored()
    {
        Shown s;
        ZeMeasureRegion* region = s.placeOutline(0);
        QPointer<ZeMorphometryDialog> dialog = s.box->morphometryDialog();
        QVERIFY(dialog && dialog->isVisible());
        dialog->comboBox()->setCurrentIndex(9);
        dialog->buttonBox()->button(QDialogButtonBox::Ok)->click();
        QTRY_COMPARE(s.box->listOfMeasures().size(), 1);

        const ZeMeasureRecord* record = s.box->listOfMeasures().first();
        QCOMPARE(record->measureType, int(ZeMeasure::Morphometry));
        QCOMPARE(record->vertebra, 9);
        QCOMPARE(record->regionId, region->id);
        QCOMPARE(record->sopInstanceUid, s.images.at(0)->sopInstanceUid());
        QVERIFY(record->polygonTemplate);
        QCOMPARE(record->polygonTemplate->points, tenPoints());
        QVERIFY(record->labelTemplate);
        QCOMPARE(record->labelTemplate->text, QStringLiteral("L1"));

        const QList<ZeMeasure*> groups = groupsIn(region);
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups.first()->id, record->measureId);
        QCOMPARE(itemOf<ZeMeasureMorphometry>(groups.first())->vertebra(), 9);
        ZeSceneText* label = itemOf<ZeSceneText>(groups.first());
        QVERIFY(label);
        QCOMPARE(label->toPlainText(), QStringLiteral("L1"));
        QCOMPARE(record->liveLabel.data(), label);
        QVERIFY(!s.box->toolContext()->currentMeasure);

        const QStringList messages = messagesOf(s.box);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(QStringLiteral("Ha = 5.6000 mm")), qPrintable(messages.first()));
        QVERIFY(messages.first().contains(QStringLiteral("No fracture suspect found")));
        QTRY_VERIFY(!dialog);
    }

    // Cancel and the window frame both drop the points and store nothing.
    void rejectedChooserDropsTheOutline_data()
    {
        QTest::addColumn<bool>("byFrame");
        QTest::newRow("Cancel") << false;
        QTest::newRow("window frame") << true;
    }
    void rejectedChooserDropsTheOutline()
    {
        QFETCH(bool, byFrame);
        Shown s;
        ZeMeasureRegion* region = s.placeOutline(0);
        QPointer<ZeMorphometryDialog> dialog = s.box->morphometryDialog();
        if (byFrame)
            dialog->close();
        else
            dialog->buttonBox()->button(QDialogButtonBox::Cancel)->click();
        QTRY_VERIFY(groupsIn(region).isEmpty());
        QVERIFY(s.box->listOfMeasures().isEmpty());
        QVERIFY(!s.box->toolContext()->currentMeasure);
        QVERIFY(messagesOf(s.box).isEmpty());
        QTRY_VERIFY(!dialog);
    }

    // A new image object of the same file gets the outline back with its vertebra.
    void restoredOutlineKeepsItsVertebra()
    {
        Shown s;
        s.placeOutline(0);
        s.box->morphometryDialog()->comboBox()->setCurrentIndex(12);
        s.box->morphometryDialog()->vertebraAccepted();
        QTRY_COMPARE(s.box->listOfMeasures().size(), 1);

        ZeDicomImage* again = deliveredImage(QStringLiteral("spine/IM0001"));
        s.box->applyMeasures(again);
        const QList<ZeMeasure*> groups = groupsIn(again->measureRegion(1));
        QCOMPARE(groups.size(), 1);
        ZeMeasureMorphometry* outline = itemOf<ZeMeasureMorphometry>(groups.first());
        QVERIFY(outline);
        QCOMPARE(outline->vertebra(), 12);
        QCOMPARE(outline->polygon(), tenPoints());
        QCOMPARE(itemOf<ZeSceneText>(groups.first())->toPlainText(), QStringLiteral("L4"));
        dropDelivered({again});
    }

    // Without a usable spacing the outline is still stored and labelled, and
    // the report says it cannot be assessed, never that no fracture is found:
    // on the image without spacing, and on one whose spacing went after the
    // points were placed.
    void withoutSpacingNotAssessable_data()
    {
        QTest::addColumn<bool>("removeLater");
        QTest::newRow("image without spacing") << false;
        QTest::newRow("spacing removed after the points") << true;
    }
    void withoutSpacingNotAssessable()
    {
        QFETCH(bool, removeLater);
        Shown s;
        s.placeOutline(removeLater ? 0 : 1);
        if (removeLater)
            s.shown(0)->setManualCalibration(0.0, 0.0);
        s.box->morphometryDialog()->comboBox()->setCurrentIndex(9);
        s.box->morphometryDialog()->vertebraAccepted();
        QTRY_COMPARE(s.box->listOfMeasures().size(), 1);
        QCOMPARE(s.box->listOfMeasures().first()->labelTemplate->text, QStringLiteral("L1"));
        const QStringList messages = messagesOf(s.box);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().endsWith(QStringLiteral("Not assessable: no usable pixel spacing")),
                 qPrintable(messages.first()));
        QVERIFY(!messages.first().contains(QStringLiteral("No fracture suspect found")));
    }

    // A right press with the select tool on a selected stored outline shows its report again.
    void rightClickShowsTheReport()
    {
        Shown s;
        ZeMeasureRegion* region = s.placeOutline(0);
        s.box->morphometryDialog()->vertebraAccepted();
        QTRY_COMPARE(s.box->listOfMeasures().size(), 1);
        qDeleteAll(s.box->findChildren<QMessageBox*>());
        ZeMeasure* group = groupsIn(region).first();
        s.host.action = 18;
        group->setSelected(true);
        QVERIFY(!s.box->scene()->selectedItems().isEmpty());
        // Inside the outline (its first side runs down column 57).
        const QPointF inside = itemOf<ZeMeasureMorphometry>(group)->mapToScene(QPointF(60, 60));
        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        press.setScenePos(inside);
        press.setButton(Qt::RightButton);
        press.setButtons(Qt::RightButton);
        QApplication::sendEvent(s.box->scene().data(), &press);
        const QStringList messages = messagesOf(s.box);
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().contains(QStringLiteral("Ha = 5.6000 mm")));
        QVERIFY(!s.box->rightPressPending());
    }

    // The help window is made once and shown again while it lives.
    void helpWindowIsOneInstance()
    {
        Shown s;
        s.box->showMorphometryHelp(QPoint(40, 50));
        QPointer<ZeMorphometryHelp> help = s.box->morphometryHelp();
        QVERIFY(help && help->isVisible());
        QCOMPARE(help->windowTitle(), QStringLiteral("This tool is not clinically validated"));
        s.box->showMorphometryHelp(QPoint(60, 70));
        QCOMPARE(s.box->morphometryHelp().data(), help.data());
        QCOMPARE(s.box->findChildren<ZeMorphometryHelp*>().size(), 1);
        // It shows the guide: a picture of the vertebra with its ten points
        // (filled discs, told from the lines between them by their width).
        QLabel* picture = help->findChild<QLabel*>();
        QVERIFY(picture);
        const QImage guide = picture->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY2(guide.width() >= 300 && guide.height() >= 300,
                 qPrintable(QStringLiteral("%1 x %2").arg(guide.width()).arg(guide.height())));
        QCOMPARE(pointDiscs(guide), 10);
        help->buttonBox()->button(QDialogButtonBox::Ok)->click();
        QTRY_VERIFY(!help);
        s.box->showMorphometryHelp(QPoint(40, 50));
        QVERIFY(s.box->morphometryHelp());
    }
};

QTEST_MAIN(TestBoxMorphometry)
#include "tst_box_morphometry.moc"
