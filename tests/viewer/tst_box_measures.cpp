// The box's stored measures: restore on new image objects, the print-preview
// picture, the lookups of the tools, removal and the records dropped when
// their spacing is no longer in force.
#include "ZeFakeHost.h"
#include "ZeViewerTestNodes.h"

#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeMeasure.h"
#include "ZeMeasureItems.h"
#include "ZeMeasureRecord.h"
#include "ZeMeasureRegion.h"
#include "ZeScene.h"
#include "ZeSceneText.h"
#include "ZeTextItem.h"
#include "ZeToolContext.h"

#include <QThread>
#include <QtTest>

namespace {

// Loads one of the display test pictures, picks the frame and renders it, so the image already has
// its display picture when a test uses it. The reference taken at the end is the caller's to give
// back: through Images in the tests that own a box, by release() and delete in the thread test.
ZeDicomImage* displayImage(const QString& name, int frame = 0)
{
    auto* dicom = new ZeDicom(QStringLiteral(ZE_FIXTURES_DIR "/display/") + name);
    dicom->load();
    auto* image = new ZeDicomImage(dicom);
    image->setDirectoryRecordType(QStringLiteral("IMAGE"));
    image->setFrame(frame);
    image->setDisplayImage(image->renderImage(true, false));
    image->addRef();
    return image;
}

// Keeps the images of a test and hands them to dropDelivered() when the scope ends. Locals go in
// reverse order of declaration, so its place relative to the box decides which of the two goes
// first; the tests that deliver images to a shown box declare it before the box.
struct Images
{
    QList<ZeDicomImage*> list;
    ~Images() { dropDelivered(list); }
    // Returns its argument, so that an image can be made, registered for the clean-up and named in
    // one expression.
    ZeDicomImage* add(ZeDicomImage* image)
    {
        list << image;
        return image;
    }
};

// Builds a record that matches this image by instance UID, frame number and record type. The
// templates stay at their defaults, and the caller fills in those its measure type needs. Region 1
// is the default; the tests pass -1 for the kinds that hang below the note region.
ZeMeasureRecord* recordFor(ZeDicomImage* image, int type, int regionId = 1)
{
    auto* record = new ZeMeasureRecord;
    record->sopInstanceUid = image->sopInstanceUid();
    record->frameNumber = image->frameNumber();
    record->directoryRecordType = image->directoryRecordType();
    record->measureType = type;
    // The temporary measure exists only to supply an id and is gone at the end of the statement.
    // The removal test relies on two records getting different ids.
    record->measureId = ZeMeasure().id;
    record->regionId = regionId;
    return record;
}

// The colours are fixed because the tests that use this look at geometry and counts; the print
// test searches for a colour and builds its own template.
ZeLineTemplate lineTemplate(const QLineF& line)
{
    return ZeLineTemplate{line, Qt::yellow, Qt::red, false};
}

// The 10 points given here are not what a restored label must show: restoreKinds() expects the
// box's measureFontSize() on the label.
ZeLabelTemplate labelTemplate(const QString& text, QPointF at)
{
    ZeLabelTemplate t;
    t.text = text;
    t.position = at;
    t.font = QFont(QStringLiteral("TimesNewRoman"), 10);
    t.color = Qt::yellow;
    t.textColor = Qt::yellow;
    t.extraColor = Qt::black;
    t.selectedColor = Qt::red;
    return t;
}

// The measure groups below the image's regions and note region.
QList<ZeMeasure*> groupsOf(ZeDicomImage* image)
{
    // Looks exactly two levels down: a group counts only as a direct child of a region that is
    // itself a direct child of the image. A group left elsewhere in the scene shows up in
    // measureItemsInScene() but not here.
    QList<ZeMeasure*> groups;
    for (QGraphicsItem* child : image->childItems()) {
        if (!dynamic_cast<ZeMeasureRegion*>(child) && !dynamic_cast<ZeNoteRegion*>(child))
            continue;
        for (QGraphicsItem* item : child->childItems())
            if (auto* group = dynamic_cast<ZeMeasure*>(item))
                groups << group;
    }
    return groups;
}

// Collects the direct children of a group by dynamic_cast, so an item of a class derived from T
// counts as well. The order is that of childItems().
template <class T> QList<T*> itemsOf(ZeMeasure* group)
{
    QList<T*> found;
    for (QGraphicsItem* item : group->childItems())
        if (auto* t = dynamic_cast<T*>(item))
            found << t;
    return found;
}

// Counts the groups of the whole scene whatever they hang from, so a group that lost its image but
// stayed in the scene is still found.
int measureItemsInScene(ZeGridBoxItem* box)
{
    int n = 0;
    for (QGraphicsItem* item : box->scene()->items())
        n += dynamic_cast<ZeMeasure*>(item) ? 1 : 0;
    return n;
}

} // namespace

// The slots share no members. Each builds what it needs, so one can be run alone or moved without
// touching the others.
class TstBoxMeasures : public QObject
{
    Q_OBJECT

private slots:
    // Registers the pointer type with Qt's meta-object system, which queued connections need to
    // carry it as an argument.
    void initTestCase() { qRegisterMetaType<ZeDicomImage*>(); }
    void restoreKinds();
    void restoreMatchesTheFrame();
    void eachCopyGetsItsOwnItems();
    void badRecordsAreSkipped();
    void restoreTwiceLeaksNothing();
    void printPicture();
    void regionLookups();
    void fontSizeRule();
    void removeAll();
    void removeSelected();
    void staleRecordsDropped();
    void calibrationCheckDropsStale();
    void regionsFollowTheirImage();
};

// Restores one record of each of seven kinds onto a single image and checks the items built for
// each. The groups are looked up by measure type, which works only while no kind occurs twice; a
// second record of a kind would replace the first in the hash.
void TstBoxMeasures::restoreKinds()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(makeBox(&host, 0));
    Images images;
    ZeDicomImage* image = images.add(displayImage(QStringLiteral("ct-spacing.dcm")));
    // The records with region id 1 need this region. Without it they would be skipped, as
    // badRecordsAreSkipped() shows, and the counts below would fail for a reason hard to see.
    QVERIFY(image->measureRegion(1));

    ZeMeasureRecord* arrow = recordFor(image, ZeMeasure::Arrow, -1);
    arrow->firstLineTemplate = lineTemplate(QLineF(5, 5, 30, 30));
    ZeMeasureRecord* between = recordFor(image, ZeMeasure::AngleBetweenLines);
    between->firstLineTemplate = lineTemplate(QLineF(0, 0, 20, 0));
    between->secondLineTemplate = lineTemplate(QLineF(0, 10, 20, 20));
    between->labelTemplate = labelTemplate(QStringLiteral("30.00°"), QPointF(25, 5));
    ZeMeasureRecord* circle = recordFor(image, ZeMeasure::Circle);
    circle->firstLineTemplate = lineTemplate(QLineF(20.4, 30.6, 31.0, 30.6)); // 10.6 long
    circle->labelTemplate = labelTemplate(QStringLiteral("A = 1 mm2"), QPointF(40, 30));
    ZeMeasureRecord* angle = recordFor(image, ZeMeasure::Angle);
    angle->firstLineTemplate = lineTemplate(QLineF(10, 10, 30, 10));
    angle->secondLineTemplate = lineTemplate(QLineF(10, 10, 10, 30));
    ZeMeasureRecord* ellipse = recordFor(image, ZeMeasure::Ellipse);
    ellipse->firstLineTemplate = lineTemplate(QLineF(10, 10, 30, 30));
    ellipse->ellipseWidth = 8;
    ZeMeasureRecord* text = recordFor(image, ZeMeasure::Text, -1);
    text->textTemplate = ZeTextTemplate{QPointF(3, 4), QFont(), QStringLiteral("note"), Qt::yellow, Qt::red, Qt::yellow, QPointF()};
    ZeMeasureRecord* outline = recordFor(image, ZeMeasure::Morphometry);
    outline->polygonTemplate = ZeMisurePolygon(true, QPolygonF(QVector<QPointF>{QPointF(1, 1), QPointF(1, 9)}), Qt::blue, Qt::red);
    outline->vertebra = 9;
    box->measureRecords << arrow << between << circle << angle << ellipse << text << outline;

    box->applyMeasures(image);
    QVERIFY(image->measuresApplied());
    const QList<ZeMeasure*> groups = groupsOf(image);
    QCOMPARE(groups.size(), 7);
    QHash<int, ZeMeasure*> byType;
    for (ZeMeasure* group : groups)
        byType.insert(group->measureType, group);

    // The arrow: below the note region, head at its start, no label.
    ZeMeasure* a = byType.value(ZeMeasure::Arrow);
    QCOMPARE(a->id, arrow->measureId);
    QCOMPARE(a->parentItem(), static_cast<QGraphicsItem*>(image->noteRegion().data()));
    QCOMPARE(itemsOf<ZeMeasureArrowLine>(a).size(), 1);
    QCOMPARE(itemsOf<ZeMeasureArrowLine>(a).first()->arrowEnd(), 0);
    QVERIFY(itemsOf<ZeSceneText>(a).isEmpty());
    QVERIFY(arrow->liveLabel.isNull());

    // The angle between lines: two heads at the end points, and its label.
    ZeMeasure* b = byType.value(ZeMeasure::AngleBetweenLines);
    QCOMPARE(b->parentItem(), static_cast<QGraphicsItem*>(image->measureRegion(1)));
    const QList<ZeMeasureArrowLine*> heads = itemsOf<ZeMeasureArrowLine>(b);
    QCOMPARE(heads.size(), 2);
    QCOMPARE(heads[0]->arrowEnd(), 1);
    QCOMPARE(heads[1]->arrowEnd(), 1);
    QCOMPARE(itemsOf<ZeSceneText>(b).size(), 1);
    // The record keeps a pointer to the label item built for it, while the arrow, which has no
    // label, leaves its pointer null.
    QCOMPARE(between->liveLabel.data(), itemsOf<ZeSceneText>(b).first());
    QCOMPARE(itemsOf<ZeSceneText>(b).first()->toPlainText(), QStringLiteral("30.00°"));
    QCOMPARE(itemsOf<ZeSceneText>(b).first()->font().pointSize(), box->measureFontSize());

    // The circle of a 10.6 radius: diameter int(21.2) around the rounded centre.
    ZeMeasure* c = byType.value(ZeMeasure::Circle);
    const QList<ZeMeasureEllipse*> rings = itemsOf<ZeMeasureEllipse>(c);
    QCOMPARE(rings.size(), 1);
    QCOMPARE(rings.first()->rect().size(), QSizeF(21, 21));
    // The centre (20.4, 30.6) rounds to (20, 31). A square with the odd side 21 has its middle at
    // a half when its corner lies on whole pixels, hence the tolerance of 0.5.
    QVERIFY(qAbs(rings.first()->rect().center().x() - 20) <= 0.5);
    QVERIFY(qAbs(rings.first()->rect().center().y() - 31) <= 0.5);
    QCOMPARE(itemsOf<ZeMeasureLine>(c).size(), 1);

    // The angle: both arms and the arc from the first arm to the second.
    ZeMeasure* g = byType.value(ZeMeasure::Angle);
    QCOMPARE(itemsOf<ZeMeasureLine>(g).size(), 2);
    QCOMPARE(itemsOf<ZeMeasureEllipse>(g).size(), 1);
    // Qt counts span angles in sixteenths of a degree, counter-clockwise. The first arm points
    // right, at 0 degrees; the second goes from (10, 10) to (10, 30), which is down on a y axis
    // that grows downwards, at 270 degrees. The arc therefore spans 270 degrees and not the 90 on
    // the other side.
    QCOMPARE(itemsOf<ZeMeasureEllipse>(g).first()->spanAngle(), 16 * 270);

    // The ellipse lies on its axis; the axis line is not shown.
    ZeMeasure* e = byType.value(ZeMeasure::Ellipse);
    QVERIFY(itemsOf<ZeMeasureLine>(e).isEmpty());
    ZeMeasureEllipse* shape = itemsOf<ZeMeasureEllipse>(e).first();
    // Takes the middle of the rectangle's right edge, 4 being half of the ellipse width of 8, and
    // maps it through the item's own position and rotation. It has to land on the end of the axis
    // at (30, 30), which checks length, angle and placement at once; the small tolerance is for
    // the rotation's rounding.
    const QPointF far = shape->mapToParent(shape->rect().topLeft() + QPointF(shape->rect().width(), 4));
    QVERIFY(QLineF(far, QPointF(30, 30)).length() < 1e-6);

    // The free text and the outline.
    ZeMeasure* t = byType.value(ZeMeasure::Text);
    QCOMPARE(t->parentItem(), static_cast<QGraphicsItem*>(image->noteRegion().data()));
    QCOMPARE(itemsOf<ZeTextItem>(t).first()->toPlainText(), QStringLiteral("note"));
    QCOMPARE(itemsOf<ZeTextItem>(t).first()->pos(), QPointF(3, 4));
    ZeMeasure* m = byType.value(ZeMeasure::Morphometry);
    QCOMPARE(itemsOf<ZeMeasureMorphometry>(m).first()->vertebra(), 9);
    QCOMPARE(itemsOf<ZeMeasureMorphometry>(m).first()->polygon().size(), 2);
}

// Both images come from the same file, so their instance UID is the same and only the frame number
// tells them apart. The wrong frame is tried first, so a match by UID alone would put the group on
// it and fail the test.
void TstBoxMeasures::restoreMatchesTheFrame()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(makeBox(&host, 0));
    Images images;
    ZeDicomImage* third = images.add(displayImage(QStringLiteral("mf.dcm"), 2));
    ZeDicomImage* fourth = images.add(displayImage(QStringLiteral("mf.dcm"), 3));
    QVERIFY(third->frameNumber() != fourth->frameNumber());
    ZeMeasureRecord* record = recordFor(third, ZeMeasure::Distance);
    record->firstLineTemplate = lineTemplate(QLineF(1, 1, 5, 5));
    box->measureRecords << record;
    box->applyMeasures(fourth);
    QVERIFY(groupsOf(fourth).isEmpty());
    QVERIFY(fourth->measuresApplied()); // no match still marks it
    box->applyMeasures(third);
    QCOMPARE(groupsOf(third).size(), 1);
}

void TstBoxMeasures::eachCopyGetsItsOwnItems()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(makeBox(&host, 0));
    Images images;
    ZeDicomImage* image = images.add(displayImage(QStringLiteral("ct-spacing.dcm")));
    ZeDicomImage* copy = images.add(image->clone(false));
    // displayImage() takes a reference for its caller, but the clone is made directly and is given
    // one here, so that Images can drop both in the same way.
    copy->addRef();
    ZeMeasureRecord* record = recordFor(image, ZeMeasure::Distance);
    record->firstLineTemplate = lineTemplate(QLineF(1, 1, 5, 5));
    record->labelTemplate = labelTemplate(QStringLiteral("2.00 mm"), QPointF(6, 6));
    box->measureRecords << record;
    box->applyMeasures(image);
    box->applyMeasures(copy);
    QCOMPARE(groupsOf(image).size(), 1);
    QCOMPARE(groupsOf(copy).size(), 1);
    QVERIFY(groupsOf(image).first() != groupsOf(copy).first());
    // The groups are separate items but both carry the id of the one record they were built from.
    QCOMPARE(groupsOf(image).first()->id, groupsOf(copy).first()->id);
    // A record has room for one label pointer, so after two restores it points to the label of the
    // image restored last.
    QCOMPARE(record->liveLabel.data(), itemsOf<ZeSceneText>(groupsOf(copy).first()).first());
}

void TstBoxMeasures::badRecordsAreSkipped()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(makeBox(&host, 0));
    Images images;
    ZeDicomImage* image = images.add(displayImage(QStringLiteral("ct-spacing.dcm")));
    ZeMeasureRecord* lost = recordFor(image, ZeMeasure::Distance, 5); // no region 5 on this image
    lost->firstLineTemplate = lineTemplate(QLineF(1, 1, 5, 5));
    // No measure is built for type 10, although the record has a usable line and an existing
    // region.
    ZeMeasureRecord* unknown = recordFor(image, 10);
    unknown->firstLineTemplate = lineTemplate(QLineF(1, 1, 5, 5));
    ZeMeasureRecord* bare = recordFor(image, ZeMeasure::Angle); // no lines
    // The good record comes last on purpose: it is restored only if the loop goes on after each of
    // the three skipped ones.
    ZeMeasureRecord* good = recordFor(image, ZeMeasure::Distance);
    good->firstLineTemplate = lineTemplate(QLineF(1, 1, 5, 5));
    box->measureRecords << lost << unknown << bare << good;
    box->applyMeasures(image);
    const QList<ZeMeasure*> groups = groupsOf(image);
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups.first()->id, good->measureId);
    QCOMPARE(box->measureRecords.size(), 4); // kept for an image that has the region
}

void TstBoxMeasures::restoreTwiceLeaksNothing()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(makeBox(&host, 0));
    Images images;
    ZeDicomImage* image = images.add(displayImage(QStringLiteral("ct-spacing.dcm")));
    for (int i = 0; i < 200; ++i) {
        // Cycles through seven measure types, so 200 records cover each of them at least 28 times.
        const int type = QList<int>{0, 8, 4, 6, 7, 11, 5}.at(i % 7);
        ZeMeasureRecord* record = recordFor(image, type, ZeMeasure::hangsBelowNoteRegion(type) ? -1 : 1);
        // Each record gets all the templates, whatever its type, so one loop body serves all
        // kinds. The start of the line moves with i, but y runs from 2 to 30, so the line never
        // shrinks to a point, not even at i = 20 where both x are 20.
        record->firstLineTemplate = lineTemplate(QLineF(i % 40, 2, 20, 30));
        record->secondLineTemplate = lineTemplate(QLineF(1, 2, 3, 4));
        record->polygonTemplate = ZeMisurePolygon(false, QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(9, 0), QPointF(0, 9)}),
                                                  Qt::yellow, Qt::red);
        record->pointTemplate = ZePointTemplate{QRectF(2, 2, 3, 3), Qt::yellow, Qt::red};
        record->textTemplate = ZeTextTemplate{QPointF(1, 1), QFont(), QStringLiteral("t"), Qt::yellow, Qt::red, Qt::yellow, QPointF()};
        record->labelTemplate = labelTemplate(QString::number(i), QPointF(3, 3));
        box->measureRecords << record;
    }
    box->applyMeasures(image);
    QCOMPARE(groupsOf(image).size(), 200);
    // Removing the regions takes their groups along and must also allow a new restore. The second
    // pass has to give 200 again: 400 would mean that the old groups stayed, 0 that the image
    // still counted as done.
    image->removeMeasureRegions();
    box->applyMeasures(image);
    QCOMPARE(groupsOf(image).size(), 200);
    const QImage picture = box->getImageForPrint(image);
    QVERIFY(!picture.isNull());
}

void TstBoxMeasures::printPicture()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(makeBox(&host, 0));
    Images images;
    ZeDicomImage* image = images.add(displayImage(QStringLiteral("ct-512x256.dcm")));
    QCOMPARE(image->boundingRect().size(), QSizeF(512, 256));
    // Taken while the box has no records, so it must equal the display picture merely scaled down.
    // 512x256 fitted into 100x100 is divided by 5.12, which gives 100x50.
    const QImage plain = box->getImageForPrint(image);
    QCOMPARE(plain.size(), QSize(100, 50));
    QCOMPARE(plain, image->displayImage().convertToFormat(QImage::Format_ARGB32).scaled(
                        100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    // A value probe below the note region, which the test moves: the probe
    // is drawn where the note region puts it.
    image->noteRegion()->setPos(200, 100);
    // The probe exists only as a record: this test never calls applyMeasures(), so the print
    // picture has to draw it from the template and the position of its region.
    ZeMeasureRecord* probe = recordFor(image, ZeMeasure::Value, -1);
    probe->pointTemplate = ZePointTemplate{QRectF(10, 10, 40, 40), Qt::red, Qt::red};
    box->measureRecords << probe;
    const QImage drawn = box->getImageForPrint(image);
    QCOMPARE(drawn.size(), QSize(100, 50));
    // The probe's centre (30, 30) plus the region's offset (200, 100) is (230, 130) on the image.
    // Divided by 5.12 and rounded, that is pixel (45, 25) of the print picture.
    const QColor there = drawn.pixelColor(qRound(230 / 5.12), qRound(130 / 5.12));
    QVERIFY2(there.red() > 200 && there.green() < 80, qPrintable(there.name()));
    // Pixel (6, 6) is where the probe would lie if the offset of the note region were ignored.
    const QColor unmapped = drawn.pixelColor(qRound(30 / 5.12), qRound(30 / 5.12));
    QVERIFY(!(unmapped.red() > 200 && unmapped.green() < 80));

    // A distance goes through its measure region.
    ZeMeasureRegion* region = image->measureRegion(1);
    QVERIFY(region);
    region->setPos(0, 150);
    ZeMeasureRecord* distance = recordFor(image, ZeMeasure::Distance);
    distance->firstLineTemplate = ZeLineTemplate{QLineF(0, 20, 511, 20), Qt::blue, Qt::red, false};
    box->measureRecords << distance;
    const QImage lined = box->getImageForPrint(image);
    // The thin line fades in the reduction: the bluest row is where it lies.
    int bluest = -1;
    int best = 0;
    for (int y = 0; y < lined.height(); ++y) {
        // Column 60 is about x = 307 on the image, well inside the line from 0 to 511 and clear of
        // the probe, which covers roughly columns 41 to 49.
        const QColor c = lined.pixelColor(60, y);
        // Blue minus red is 0 on a grey pixel, so only a bluish one can win. If no row does,
        // bluest stays at -1 and the check below fails.
        if (c.blue() - c.red() > best) {
            best = c.blue() - c.red();
            bluest = y;
        }
    }
    // The line lies at y = 20 in a region moved down by 150, so at 170 on the image and at about
    // 33.2 in the print picture. Row 33 or 34 passes; row 4, where it would be without the offset,
    // does not.
    QVERIFY2(qAbs(bluest - 170 / 5.12) <= 1.0, qPrintable(QString::number(bluest)));
}

// The two regions overlap between 50 and 110. At (60, 60) both contain the point and the one with
// the higher z value must be returned; (20, 20) is only in the lower one and (140, 140) only in
// the upper one.
void TstBoxMeasures::regionLookups()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, plainSeries(QStringLiteral("1.9."), 1), 1, 1));
    auto* lower = new ZeMeasureRegion(QRectF(10, 10, 100, 100), Qt::yellow);
    auto* upper = new ZeMeasureRegion(QRectF(50, 50, 100, 100), Qt::yellow);
    lower->setZValue(1000);
    upper->setZValue(1001);
    box->scene()->addItem(lower);
    box->scene()->addItem(upper);
    QCOMPARE(box->measureRegionAt(QPointF(20, 20)), lower);
    QCOMPARE(box->measureRegionAt(QPointF(60, 60)), upper);
    QCOMPARE(box->measureRegionAt(QPointF(500, 500)), static_cast<ZeMeasureRegion*>(nullptr));
    QVERIFY(box->isInMeasureRegion(QPointF(140, 140)));
    QVERIFY(!box->isInMeasureRegion(QPointF(5, 5)));
    // Deleting a graphics item also takes it out of its scene, so the box's scene no longer holds
    // these regions when the box is destroyed.
    delete lower;
    delete upper;
}

void TstBoxMeasures::fontSizeRule()
{
    FakeHost host;
    for (int size : {0, -3, 14}) {
        ZeGridBoxItem box(0, {}, false, false, false, false, Qt::black, QFont(), Qt::white, QPen(), size, 2, false,
                          false, Qt::green, Qt::blue, Qt::blue, 4.0, false, &host);
        QCOMPARE(box.measureFontSize(), size > 0 ? size : 20);
        // Asked a second time because the answer must not depend on an earlier call: 0 and -3 give
        // 20 both times, and 14 stays 14.
        QCOMPARE(box.measureFontSize(), size > 0 ? size : 20);
    }
}

void TstBoxMeasures::removeAll()
{
    FakeHost host;
    auto* series = viewerSeries(QStringLiteral("block"), 3);
    // The box gives its references back before the images go.
    Images images;
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, series, 1, 3));
    // Records first: the delivery restores them.
    QList<ZeDicomImage*> delivered;
    for (int k = 0; k < 3; ++k)
        delivered << images.add(deliveredImage(QStringLiteral("block/IM%1").arg(k + 1, 4, 10, QLatin1Char('0'))));
    for (ZeDicomImage* image : delivered) {
        ZeMeasureRecord* record = recordFor(image, ZeMeasure::Distance);
        record->firstLineTemplate = lineTemplate(QLineF(1, 1, 30, 30));
        record->labelTemplate = labelTemplate(QStringLiteral("1 mm"), QPointF(31, 31));
        ZeMeasureRecord* note = recordFor(image, ZeMeasure::Text, -1);
        note->textTemplate = ZeTextTemplate{QPointF(1, 1), QFont(), QStringLiteral("t"), Qt::yellow, Qt::red, Qt::yellow, QPointF()};
        box->measureRecords << record << note;
    }
    box->manageImages(delivered);
    QCOMPARE(box->getCurrentViewDicomImages(true).size(), 3);
    // Three images with a distance and a text each make six groups.
    QCOMPARE(measureItemsInScene(box.data()), 6);
    // A group without a record (a drawing in progress) goes as well.
    ZeDicomImage* shown = box->getCurrentViewDicomImages(true).first();
    // This group hangs from the region but has no record, so a removal that only walked the
    // records would leave it in the scene.
    auto* loose = new ZeMeasure(false, box.data(), shown->measureRegion(1));
    loose->addToGroup(new ZeMeasureLine(false, Qt::green, Qt::red));

    box->removeAllMeasureOnView();
    QVERIFY(box->measureRecords.isEmpty());
    QCOMPARE(measureItemsInScene(box.data()), 0);
    // A second call on a view that is already empty must change nothing, and the images stay on
    // the page.
    box->removeAllMeasureOnView();
    QVERIFY(box->measureRecords.isEmpty());
    QCOMPARE(measureItemsInScene(box.data()), 0);
    QCOMPARE(box->getCurrentViewDicomImages(true).size(), 3);
}

void TstBoxMeasures::removeSelected()
{
    FakeHost host;
    auto* series = viewerSeries(QStringLiteral("block"), 1);
    // The box gives its references back before the images go.
    Images images;
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, series, 1, 1));
    ZeDicomImage* image = images.add(deliveredImage(QStringLiteral("block/IM0001")));
    for (int k = 0; k < 2; ++k) {
        ZeMeasureRecord* record = recordFor(image, ZeMeasure::Distance);
        record->firstLineTemplate = lineTemplate(QLineF(1, 1 + k, 30, 30));
        box->measureRecords << record;
    }
    box->manageImages({image});
    QCOMPARE(measureItemsInScene(box.data()), 2);
    box->removeSelectedItem(); // nothing selected
    QCOMPARE(measureItemsInScene(box.data()), 2);
    QCOMPARE(box->measureRecords.size(), 2);

    ZeDicomImage* shown = box->getCurrentViewDicomImages(true).first();
    ZeMeasure* picked = groupsOf(shown).first();
    host.action = 20;
    // Whether a group accepts selection depends on the host's current action: 20 refuses it, 18
    // lets it through.
    picked->setSelected(true); // refused under "Cursor"
    QVERIFY(!picked->isSelected());
    host.action = 18;
    picked->setSelected(true);
    // The id is copied before the removal, because the group must not be read once it has been
    // removed.
    const QString id = picked->id;
    box->removeSelectedItem();
    QCOMPARE(measureItemsInScene(box.data()), 1);
    QCOMPARE(box->measureRecords.size(), 1);
    QVERIFY(box->measureRecords.first()->measureId != id);
}

void TstBoxMeasures::staleRecordsDropped()
{
    FakeHost host;
    auto* series = viewerSeries(QStringLiteral("block"), 1);
    // The box gives its references back before the images go.
    Images images;
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, series, 1, 1));
    ZeDicomImage* image = images.add(deliveredImage(QStringLiteral("block/IM0001")));
    box->manageImages({image});
    ZeDicomImage* shown = box->getCurrentViewDicomImages(true).first();
    const ZeCalibrationRegion region = shown->measurementRegions().value(0);

    // Made with another spacing than the region's: dropped; an arrow keeps.
    ZeMeasureRecord* old = recordFor(shown, ZeMeasure::Distance);
    old->firstLineTemplate = lineTemplate(QLineF(1, 1, 30, 30));
    old->spacingX = old->spacingY = 0.123;
    ZeMeasureRecord* current = recordFor(shown, ZeMeasure::Area);
    current->polygonTemplate = ZeMisurePolygon(false, QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(9, 0), QPointF(0, 9)}),
                                               Qt::yellow, Qt::red);
    current->spacingX = region.physicalDeltaX;
    current->spacingY = region.physicalDeltaY;
    ZeMeasureRecord* arrow = recordFor(shown, ZeMeasure::Arrow, -1);
    arrow->firstLineTemplate = lineTemplate(QLineF(1, 1, 30, 30));
    box->measureRecords << old << current << arrow;
    // A drawing in progress on the image: its items go with the rebuild.
    auto* loose = new ZeMeasure(false, box.data(), shown->measureRegion(1));
    loose->addToGroup(new ZeMeasureLine(false, Qt::green, Qt::red));

    // The images were delivered before the records were added, so the groups counted afterwards
    // come from the rebuild done here: one for the area and one for the arrow. The loose group has
    // no record and cannot come back.
    box->dropMeasures({shown->element()}, true);
    QCOMPARE(box->measureRecords.size(), 2);
    QCOMPARE(groupsOf(shown).size(), box->measureRecords.size());

    // Without onlyStale every record of the element goes.
    box->dropMeasures({shown->element()}, false);
    QVERIFY(box->measureRecords.isEmpty());
    QVERIFY(groupsOf(shown).isEmpty());
}

// The check gives the image the box's recorded calibration and drops only
// the records computed with the spacing the image had; reading the spacing
// in force changes nothing.
void TstBoxMeasures::calibrationCheckDropsStale()
{
    FakeHost host;
    auto* series = viewerSeries(QStringLiteral("block"), 1);
    Images images;
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, series, 1, 1));
    ZeDicomImage* image = images.add(deliveredImage(QStringLiteral("block/IM0001")));
    box->manageImages({image});
    ZeDicomImage* shown = box->getCurrentViewDicomImages(true).first();
    QCOMPARE(shown->measurementRegions().size(), 1);
    const double own = shown->measurementRegions().first().physicalDeltaX;
    // The rest of the test tells the old spacing from the new one by value, so the image's own
    // spacing must not happen to be 0.5.
    QVERIFY(own > 0.0 && !qFuzzyCompare(own, 0.5));

    // A calibration recorded with the image's own spacing, then placed again.
    box->setCurrentImage(shown);
    box->addPixelSpacingToList(false, own);
    box->manageImages({image});
    // Fetched again after the second delivery, since the page may now show another object than the
    // one held before.
    shown = box->getCurrentViewDicomImages(true).first();
    box->setCurrentImage(shown);

    ZeMeasureRecord* old = recordFor(shown, ZeMeasure::Distance);
    old->firstLineTemplate = lineTemplate(QLineF(1, 1, 30, 30));
    old->spacingX = old->spacingY = own;
    ZeMeasureRecord* arrow = recordFor(shown, ZeMeasure::Arrow, -1);
    arrow->firstLineTemplate = lineTemplate(QLineF(1, 1, 30, 30));
    box->measureRecords << old << arrow;
    // The recorded calibration, the image and the distance all have the same spacing at this
    // point, so nothing is stale and both records stay.
    box->dropMeasures({shown->element()}, true);
    QCOMPARE(box->measureRecords.size(), 2);
    QCOMPARE(groupsOf(shown).size(), 2);

    // The record now holds 0.5, which the shown image has not got yet.
    tag_CHANGES* recorded = nullptr;
    for (tag_CHANGES* change : box->listOfChanges()) {
        if (change->mode == tag_CHANGES::Calibration)
            recorded = change;
    }
    QVERIFY(recorded);
    // Changing the recorded calibration in place makes the box and the shown image disagree: the
    // record says 0.5 while the image's region still has its own value. This is the state that
    // checkCalibration() has to resolve.
    recorded->pixelSpacingX = recorded->pixelSpacingY = 0.5;
    double x = 0.0;
    double y = 0.0;
    QVERIFY(box->measureSpacing(shown, nullptr, &x, &y));
    QCOMPARE(x, 0.5);
    QCOMPARE(y, 0.5);
    QCOMPARE(shown->measurementRegions().first().physicalDeltaX, own); // read only
    QCOMPARE(box->measureRecords.size(), 2);

    // A record made with 0.5 stays; the distance made with the old spacing goes.
    ZeMeasureRecord* fresh = recordFor(shown, ZeMeasure::Area);
    fresh->polygonTemplate = ZeMisurePolygon(
        false, QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(9, 0), QPointF(0, 9)}), Qt::yellow, Qt::red);
    fresh->spacingX = fresh->spacingY = 0.5;
    box->measureRecords << fresh;
    // Before the check there are three records: the distance with the image's own spacing, the
    // arrow with none and the area with 0.5. The check gives the image 0.5 and drops the distance,
    // which leaves two records and two groups, and the tool context takes over the new spacing.
    QVERIFY(box->checkCalibration());
    QCOMPARE(shown->measurementRegions().first().physicalDeltaX, 0.5);
    QCOMPARE(box->measureRecords.size(), 2);
    QVERIFY(box->measureRecords.contains(arrow) && box->measureRecords.contains(fresh));
    QCOMPARE(groupsOf(shown).size(), 2);
    QCOMPARE(box->toolContext()->measureSpacingX, 0.5);

    // A second check finds nothing to give and drops nothing.
    QVERIFY(box->checkCalibration());
    QCOMPARE(box->measureRecords.size(), 2);
    QCOMPARE(groupsOf(shown).size(), 2);
}

void TstBoxMeasures::regionsFollowTheirImage()
{
    // The image is built in a worker thread, as the cache worker does, and
    // handed over to the GUI thread and back.
    QThread worker;
    worker.start();
    QObject context;
    // The calls below run in the thread their context object lives in, so moving it to the worker
    // makes the lambdas run there. The worker must already be started, since a blocking queued
    // call waits until that thread's event loop has run it.
    context.moveToThread(&worker);
    ZeDicomImage* image = nullptr;
    // Taken here because inside the lambda the current thread is the worker.
    QThread* gui = QThread::currentThread();
    QMetaObject::invokeMethod(
        &context,
        [&] {
            image = displayImage(QStringLiteral("us.dcm"));
            // Qt lets an object be moved only from the thread it lives in, so the hand-over to the
            // GUI thread happens in the worker. Capturing locals by reference is sound because the
            // caller blocks until the lambda is done.
            image->moveToThreadLocked(gui);
        },
        Qt::BlockingQueuedConnection);
    QVERIFY(image);
    auto regionThreads = [&] {
        QList<QThread*> threads;
        for (QGraphicsItem* child : image->childItems()) {
            if (auto* region = dynamic_cast<ZeMeasureRegion*>(child))
                threads << region->thread();
            if (auto* note = dynamic_cast<ZeNoteRegion*>(child))
                threads << note->thread();
        }
        return threads;
    };
    // One measure region and the note region are the least to expect. Without this check an empty
    // list would let the loops below pass without comparing anything.
    QVERIFY(regionThreads().size() >= 2);
    for (QThread* thread : regionThreads())
        QCOMPARE(thread, gui);
    image->moveToThreadLocked(&worker);
    for (QThread* thread : regionThreads())
        QCOMPARE(thread, &worker);
    QMetaObject::invokeMethod(
        &context,
        [&] {
            // The image lives in the worker again, so it is deleted there. No Images object holds
            // it, so the reference from displayImage() is given back by hand first.
            image->release();
            delete image;
        },
        Qt::BlockingQueuedConnection);
    // quit() ends the worker's event loop and wait() returns once the thread has finished. Both
    // are needed before the function ends, because Qt aborts the program when a QThread is
    // destroyed while still running.
    worker.quit();
    worker.wait();
}

QTEST_MAIN(TstBoxMeasures)
#include "tst_box_measures.moc"
