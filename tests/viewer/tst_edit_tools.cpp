// The editing tools of a box driven by scene mouse events: calibration by a
// reference line, the Select tool's rubber band and drags, rotation by mouse,
// the print zone, free texts and the measure font commands.
#include "ZeFakeHost.h"
#include "ZeViewerTestNodes.h"

#include "ZeCalibrationTool.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeMeasure.h"
#include "ZeMeasureItems.h"
#include "ZeMeasureRecord.h"
#include "ZeMeasureRegion.h"
#include "ZeNoteRegion.h"
#include "ZeRotateTool.h"
#include "ZeRubberBand.h"
#include "ZeScene.h"
#include "ZeSceneText.h"
#include "ZeSelectTool.h"
#include "ZeTextItem.h"
#include "ZeTextTool.h"
#include "ZeUtilities.h"
#include "ZeView.h"

#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QtTest>

#include <cmath>

namespace {

// The tests put these numbers into host.action to choose the tool that receives the mouse events.
// The same number passed to mouseTool() gives the tool object whose state is checked, so both uses
// have to agree.
constexpr int TextAction = 9;
constexpr int RotateAction = 14;
constexpr int SelectAction = 18;
constexpr int PrintZoneAction = 19;
constexpr int CalibrationAction = 22;

// Builds one mouse event and delivers it to the scene. A null lastScenePos stands for no earlier
// position and is replaced by scenePos. QPointF counts (0, 0) as null, so a move that starts
// exactly at the scene origin is sent with its target as last position.
void send(ZeGridBoxItem* box, QEvent::Type type, QPointF scenePos, QPointF lastScenePos = QPointF())
{
    // As the view sends it, so that the scene finds the items under the
    // mouse (and gives the keyboard focus) as it does for a click.
    QWidget* viewport = box->view()->viewport();
    // The event can live on the stack because sendEvent() delivers it synchronously and takes no
    // ownership. The tools have reacted when send() returns, which lets the tests check their
    // state on the next line.
    QGraphicsSceneMouseEvent event(type);
    event.setWidget(viewport);
    event.setScenePos(scenePos);
    event.setLastScenePos(lastScenePos.isNull() ? scenePos : lastScenePos);
    event.setScreenPos(viewport->mapToGlobal(box->view()->mapFromScene(scenePos)));
    // button() names the button that caused the event, so a move has none. buttons() is the state
    // after the event: left is down for a press and a move, and nothing is down after a release.
    event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    QApplication::sendEvent(box->scene().data(), &event);
}
void press(ZeGridBoxItem* box, QPointF p) { send(box, QEvent::GraphicsSceneMousePress, p); }
// The arguments run from, to, while send() takes the new position first and the last one second,
// hence the swap.
void moveTo(ZeGridBoxItem* box, QPointF from, QPointF to) { send(box, QEvent::GraphicsSceneMouseMove, to, from); }
void release(ZeGridBoxItem* box, QPointF p) { send(box, QEvent::GraphicsSceneMouseRelease, p); }

// Makes the directory node of one file. The UIDs and the modality are read from the file itself,
// so the node agrees with the image that fileImage() loads from the same path. The local ZeDicom
// is needed just for reading and ends with the function; the node is allocated for the caller.
ZeDicomDirNode* fileNode(const QString& path, int position)
{
    auto* node = new ZeDicomDirNode;
    node->setFilePath(path);
    node->setDirectoryRecordType(QStringLiteral("IMAGE"));
    node->setOriginalNumber(position);
    ZeDicom dicom(path);
    dicom.load();
    node->setReferencedSopInstanceUid(dicom.stringValue("SOPInstanceUID"));
    node->setReferencedSopClassUid(dicom.stringValue("SOPClassUID"));
    node->setModality(dicom.stringValue("Modality"));
    node->setStudyInstanceUid(dicom.stringValue("StudyInstanceUID"));
    return node;
}

// Loads a file as a rendered image of frame 0, as it is handed to manageImages(). The image is
// returned with one reference taken by addRef(); the tests pass their list of images to
// dropDelivered() after the box is gone.
ZeDicomImage* fileImage(const QString& path)
{
    auto* dicom = new ZeDicom(path);
    dicom->load();
    auto* image = new ZeDicomImage(dicom);
    image->setDirectoryRecordType(QStringLiteral("IMAGE"));
    image->setFrame(0);
    image->setDisplayImage(image->renderImage(true, false));
    image->addRef();
    return image;
}

// The macro is joined to the text by the concatenation of adjacent literals, so the build has to
// define it as a quoted string literal.
QString displayFixture(const QString& name)
{
    return QStringLiteral(ZE_FIXTURES_DIR "/display/") + name;
}

// Looks at the direct children of the image and keeps the order of childItems(), which is the
// stacking order. Callers take value(0), which is null when the image has no region, so a test
// that depends on the region should verify it before use.
QList<ZeMeasureRegion*> regionsOf(ZeDicomImage* image)
{
    QList<ZeMeasureRegion*> regions;
    for (QGraphicsItem* child : image->childItems())
        if (auto* region = dynamic_cast<ZeMeasureRegion*>(child))
            regions << region;
    return regions;
}

// The measure groups below the image's regions and note region.
QList<ZeMeasure*> groupsOf(ZeDicomImage* image)
{
    QList<ZeMeasure*> groups;
    for (QGraphicsItem* child : image->childItems()) {
        // A measure group hangs two levels down: image, then region or note region, then group.
        // Other children are skipped, so a group attached directly to the image would not be
        // counted.
        if (!dynamic_cast<ZeMeasureRegion*>(child) && !dynamic_cast<ZeNoteRegion*>(child))
            continue;
        for (QGraphicsItem* item : child->childItems())
            if (auto* group = dynamic_cast<ZeMeasure*>(item))
                groups << group;
    }
    return groups;
}

// Finds the direct children that are a T or derived from it. The group must not be null, as it is
// dereferenced at once; with no match the list is empty and value(0) on it gives null.
template <class T> QList<T*> itemsOf(const QGraphicsItem* group)
{
    QList<T*> found;
    for (QGraphicsItem* item : group->childItems())
        if (auto* t = dynamic_cast<T*>(item))
            found << t;
    return found;
}

// Counts over the whole scene, at whatever depth, and includes classes derived from T. For a
// general type such as QGraphicsRectItem the number therefore includes items that belong to the
// box, and a test has to compare it with an earlier count.
template <class T> int sceneCount(ZeGridBoxItem* box)
{
    int n = 0;
    for (QGraphicsItem* item : box->scene()->items())
        n += dynamic_cast<T*>(item) ? 1 : 0;
    return n;
}

// Fills in what ties a record to its place: the image by SOP instance UID, frame and record type,
// and the region by its id. The tests pass -1 as region id for arrows and free texts, which do not
// belong to a measure region. Geometry and label are left to the caller.
ZeMeasureRecord* recordOn(ZeDicomImage* image, int type, int regionId)
{
    auto* record = new ZeMeasureRecord;
    record->sopInstanceUid = image->sopInstanceUid();
    record->frameNumber = image->frameNumber();
    record->directoryRecordType = image->directoryRecordType();
    record->measureType = type;
    // The id is taken from a temporary group that is gone at the end of the statement, so the
    // record gets an id made the same way as that of a real group.
    record->measureId = ZeMeasure().id;
    record->regionId = regionId;
    return record;
}

ZeLabelTemplate labelAt(const QString& text, QPointF at)
{
    ZeLabelTemplate t;
    t.text = text;
    t.position = at;
    t.font = QFont(QStringLiteral("TimesNewRoman"), 12);
    t.color = t.textColor = Qt::yellow;
    t.extraColor = Qt::black;
    t.selectedColor = Qt::red;
    return t;
}

// A distance record of `line` (region coordinates) with its label.
ZeMeasureRecord* distanceOn(ZeDicomImage* image, int regionId, const QLineF& line)
{
    ZeMeasureRecord* record = recordOn(image, ZeMeasure::Distance, regionId);
    record->firstLineTemplate = ZeLineTemplate{line, Qt::yellow, Qt::red, false};
    // The label starts at the middle of the line: a line from (20, 60) to (60, 60) puts it at (40,
    // 60). Its text is a fixed string that is not measured from the line, so tests built on this
    // record can check position, font and presence but not the reading.
    record->labelTemplate = labelAt(QStringLiteral("1.00 mm"), line.center());
    return record;
}

// A scene point on an item that is drawn at screen size (its centre).
QPointF sceneCentreOf(ZeGridBoxItem* box, const QGraphicsItem* item)
{
    // Mapping through the item's own scene transform would miss an item that ignores the zoom.
    // deviceTransform() takes this into account and gives viewport pixels, which the view maps
    // back to the scene. The point is rounded to a whole pixel on the way, so it can lie slightly
    // off the exact centre.
    const QTransform device = item->deviceTransform(box->view()->viewportTransform());
    return box->view()->mapToScene(device.map(item->boundingRect().center()).toPoint());
}

// A host that records the calibration as the window does: the line passed
// stands for 5 cm.
class CalibratingHost : public FakeHost
{
public:
    // Set by the test after the box exists, since the box itself is built with the host. It has to
    // be set before the reference line is finished, because getCalibration() uses it without a
    // check.
    ZeGridBoxItem* box = nullptr;
    bool getCalibration(ZeDicomImage* image, QPointF start, QPointF end) override
    {
        // The base version is called so that it records the line for the test; its answer is
        // dropped, and this host accepts whatever calibrationAccepted says.
        FakeHost::getCalibration(image, start, end);
        // 5 cm are 50 mm, so a line of 100 px gives 50 / 100 = 0.5 mm per pixel, used for both
        // directions. The two points must differ, as the length is the divisor.
        const double spacing = 50.0 / QLineF(start, end).length();
        image->setManualCalibration(spacing, spacing);
        // The spacing goes onto the image object and also into the box's list, with the choice
        // between series and image passed along. The test then has the page built again and reads
        // the spacing from the image shown after that.
        box->addPixelSpacingToList(calibrationToSeries, spacing);
        return true;
    }
};

// Presses, moves and releases of the calibration tool for the line a-b in
// `region` (pixel coordinates): first click, move, second click.
void drawReferenceLine(ZeGridBoxItem* box, ZeMeasureRegion* region, QPointF a, QPointF b)
{
    // The points are mapped to the scene before the first press, so both ends refer to the same
    // view state even if the tool changes something on the way.
    const QPointF p = region->mapToScene(a);
    const QPointF q = region->mapToScene(b);
    press(box, p);
    release(box, p);
    moveTo(box, p, q);
    press(box, q);
    release(box, q);
}

} // namespace

// Qt Test runs initTestCase() first, then the other slots; a slot with a matching _data() slot
// runs once per row. Each test makes its own host and, apart from textFontZeroGivesTwenty(), a
// Shown. The host is declared first, so it is destroyed last and outlives the box that points to
// it.
class TstEditTools : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString ctSeries; // two CT images of 128 x 128 at 0.3 mm

    // A shown box of `cols` cells over the CT series (or `nodes`), its images delivered.
    struct Shown
    {
        FakeHost* host;
        ZeGridBoxItem* box = nullptr;
        QList<ZeDicomImage*> images;
        // Works in two steps: the box is built from directory nodes alone, then the loaded images
        // are delivered through manageImages(). The nodes are numbered by their index in files,
        // and the list of nodes is passed on to shownBox() and not freed here. The host is
        // borrowed and must outlive this object.
        Shown(FakeHost* h, const QStringList& files, int cols)
            : host(h)
        {
            host->user = 1;
            auto* series = new QList<ZeDicomDirNode*>;
            for (int k = 0; k < files.size(); ++k)
                series->append(fileNode(files.at(k), k));
            box = shownBox(host, 0, series, 1, cols, QSizeF(), false);
            for (const QString& file : files)
                images << fileImage(file);
            box->manageImages(images);
        }
        ~Shown()
        {
            // The box goes first, while the images delivered to it still exist, and the test gives
            // up its images after that. The reverse order could leave the box with images that are
            // gone.
            delete box;
            dropDelivered(images);
        }
        // The image the box shows for the test's image k.
        ZeDicomImage* shown(int k) const
        {
            // Matched by SOP instance UID and not by pointer, as the box may show another object
            // than the one delivered. The result is null when the image is not on the current
            // page, and it should be fetched again after manageImages().
            for (ZeDicomImage* image : box->getCurrentViewDicomImages(true))
                if (image->sopInstanceUid() == images.at(k)->sopInstanceUid())
                    return image;
            return nullptr;
        }
        // Makes the test's image k current (a press on its cell with "Cursor").
        void makeCurrent(int k)
        {
            // The chosen action is saved and put back, so that this click goes to the cursor and
            // does not start the tool under test. The image must be on the shown page, since the
            // cell is looked up from it.
            const int action = host->action;
            host->action = 20;
            press(box, box->getGridItem(shown(k))->sceneBoundingRect().center());
            release(box, box->getGridItem(shown(k))->sceneBoundingRect().center());
            host->action = action;
        }
    };

    // In series order, so index 0 here is image 0 of Shown. Tests that need a single image take
    // mid(0, 1).
    QStringList ctFiles() const { return {ctSeries + "/IM0001", ctSeries + "/IM0002"}; }

private slots:
    void initTestCase()
    {
        // Registers the pointer type with Qt's meta-object system, which needs it to carry such an
        // argument through a queued connection.
        qRegisterMetaType<ZeDicomImage*>();
        QVERIFY(work.isValid());
        ctSeries = work.path() + "/ct";
        QProcess zegen;
        zegen.setProcessChannelMode(QProcess::ForwardedChannels);
        // Writes the series into the temporary directory, which is removed together with the test
        // object. The pixel spacing holds two values parted by a backslash, as DICOM writes
        // multiple values, and the backslash is doubled for C++.
        zegen.start(QStringLiteral(ZE_ZEGEN),
                    {"series", "--out-dir", ctSeries, "--count", "2", "--rows", "128", "--cols", "128", "--modality",
                     "CT", "--pixel-spacing", "0.3\\0.3"});
        // The exit code is read only after the process has finished within two minutes; a
        // generator that does not start makes waitForFinished() return false. A failure here keeps
        // Qt Test from running the test functions, which could not work without the files.
        QVERIFY(zegen.waitForFinished(120000) && zegen.exitCode() == 0);
    }

    // Calibrating 5 cm over a 100 px line gives 0.5 mm/px: 40 px read 20.00 mm.
    void calibratedDistance()
    {
        CalibratingHost host;
        Shown s(&host, ctFiles(), 1);
        host.box = s.box;
        host.action = CalibrationAction;
        host.calibrationToSeries = true;
        s.box->initCalibrationBool();
        ZeDicomImage* image = s.shown(0);
        QVERIFY(image && s.box->currentImage() == image);
        ZeMeasureRegion* region = regionsOf(image).value(0);
        QVERIFY(region);
        drawReferenceLine(s.box, region, QPointF(10, 10), QPointF(110, 10));
        QCOMPARE(host.calibrationLines.size(), 1);
        // The points have gone through scene coordinates and back, so the length is compared with
        // a tolerance. From x = 10 to x = 110 it is 100 px.
        QVERIFY(std::fabs(QLineF(host.calibrationLines[0].first, host.calibrationLines[0].second).length() - 100) < 1e-6);

        // The page is built again; the images come back with the new spacing.
        s.box->manageImages(s.images);
        image = s.shown(0);
        QVERIFY(image);
        double sx = 0, sy = 0;
        QVERIFY(s.box->measureSpacing(image, regionsOf(image).value(0), &sx, &sy));
        QCOMPARE(sx, 0.5);
        QCOMPARE(sy, 0.5);
        // From x = 10 to x = 50 there are 40 px, and 40 * 0.5 = 20 mm. With the 0.3 mm of the
        // files the result would be 12 mm, so the test tells the new spacing from the old one. The
        // expected text also requires a precision of two decimals.
        const double d = measureDistance(QPointF(10, 10), QPointF(50, 10), sx, sy, nullptr, nullptr, 1.0);
        QCOMPARE(QStringLiteral("%1 mm").arg(d, 0, 'f', s.box->measurePrecision()), QStringLiteral("20.00 mm"));
    }

    // After the question: "Yes" drops the series' records, "No" the image's,
    // a cancel nothing; the reference line goes in every case, and the
    // dropped measures leave the screen at once.
    void calibrationScope_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("toSeries");
        QTest::addColumn<int>("leftOnFirst");
        QTest::addColumn<int>("leftOnSecond");
        // The last two columns are the measures left on the first and the second image. The first
        // image is the calibrated one, so "No" removes its measure and keeps that of its
        // neighbour.
        QTest::newRow("Yes") << true << true << 0 << 0;
        QTest::newRow("No") << true << false << 0 << 1;
        QTest::newRow("Cancel") << false << false << 1 << 1;
    }
    void calibrationScope()
    {
        QFETCH(bool, accepted);
        QFETCH(bool, toSeries);
        QFETCH(int, leftOnFirst);
        QFETCH(int, leftOnSecond);
        FakeHost host;
        Shown s(&host, ctFiles(), 2);
        host.calibrationAccepted = accepted;
        host.calibrationToSeries = toSeries;
        ZeDicomImage* first = s.shown(0);
        ZeDicomImage* second = s.shown(1);
        QVERIFY(first && second);
        s.makeCurrent(0);
        QCOMPARE(s.box->currentImage(), first);
        // The record on the second image uses this id as well. The check that the second image
        // gets its group shows that the id fits there too.
        const int id = regionsOf(first).value(0)->id;
        // A record of another series stays whatever the answer.
        ZeMeasureRecord* elsewhere = distanceOn(first, id, QLineF(1, 1, 5, 5));
        // The UID matches neither image, so no group is drawn for this record. It is the extra 1
        // in the number of records checked after the calibration.
        elsewhere->sopInstanceUid = QStringLiteral("1.2.3.other");
        s.box->measureRecords << distanceOn(first, id, QLineF(20, 20, 60, 20))
                              << distanceOn(second, id, QLineF(20, 30, 60, 30)) << elsewhere;
        s.box->applyMeasures(first);
        s.box->applyMeasures(second);
        QCOMPARE(groupsOf(first).size(), 1);
        QCOMPARE(groupsOf(second).size(), 1);

        host.action = CalibrationAction;
        s.box->initCalibrationBool();
        auto* tool = dynamic_cast<ZeCalibrationTool*>(s.box->mouseTool(CalibrationAction));
        QVERIFY(tool);
        ZeMeasureRegion* region = regionsOf(first).value(0);
        const QPointF a = region->mapToScene(QPointF(10, 10));
        const QPointF b = region->mapToScene(QPointF(110, 10));
        // The first press alone creates the line, the move stretches it and the second click ends
        // it. Here no release is sent between the two presses, unlike in drawReferenceLine(), so
        // the tool has to work both ways.
        press(s.box, a);
        QVERIFY(tool->line());
        QCOMPARE(tool->line()->color, QColor(Qt::blue));
        moveTo(s.box, a, b);
        QVERIFY(std::fabs(tool->line()->line().length() - 100) < 1e-6);
        press(s.box, b);
        release(s.box, b);

        QCOMPARE(host.calls.count(QStringLiteral("getCalibration")), 1);
        QVERIFY(!tool->line());
        // The line is gone but the tool stays armed, whatever the answer was.
        QVERIFY(tool->armed());
        // Each remaining distance has one line, which makes 0 for "Yes", 1 for "No" and 2 for
        // "Cancel". The records number one more in each case: 1, 2 and 3.
        QCOMPARE(sceneCount<ZeMeasureLine>(s.box), leftOnFirst + leftOnSecond);
        QCOMPARE(groupsOf(first).size(), leftOnFirst);
        QCOMPARE(groupsOf(second).size(), leftOnSecond);
        QCOMPARE(s.box->measureRecords.size(), leftOnFirst + leftOnSecond + 1);
        QVERIFY(s.box->measureRecords.contains(elsewhere));
        for (ZeMeasure* group : groupsOf(first) + groupsOf(second))
            QVERIFY(findMeasureRecord(group, s.box->measureRecords));
    }

    // Several calibrated areas: the release refuses, asks nothing and deletes
    // nothing; a release outside every region leaves the line.
    void calibrationRefusedOnSeveralAreas()
    {
        FakeHost host;
        Shown s(&host, {displayFixture("us.dcm")}, 1);
        ZeDicomImage* image = s.shown(0);
        QVERIFY(image && s.box->currentImage() == image);
        // A precondition on the fixture: with a single region the refusal would not be reached and
        // the test would check something else.
        QVERIFY(image->measurementRegions().size() > 1);
        ZeMeasureRegion* region = regionsOf(image).value(0);
        QVERIFY(region);
        ZeMeasureRecord* record = distanceOn(image, region->id, QLineF(2, 2, 8, 2));
        s.box->measureRecords << record;
        s.box->applyMeasures(image);

        host.action = CalibrationAction;
        s.box->initCalibrationBool();
        auto* tool = dynamic_cast<ZeCalibrationTool*>(s.box->mouseTool(CalibrationAction));
        // The points are taken relative to the region's own rectangle, since a calibrated area
        // need not start at the origin. Both lie at the same height, 18 px apart.
        const QPointF a = region->mapToScene(region->rect().topLeft() + QPointF(2, 5));
        const QPointF b = region->mapToScene(region->rect().topLeft() + QPointF(20, 5));
        press(s.box, a);
        moveTo(s.box, a, b);
        press(s.box, b);
        release(s.box, QPointF(-50, -50)); // outside every region: the line stays
        QVERIFY(tool->line());
        release(s.box, b);
        QVERIFY(!tool->line());
        // The whole list is compared, so this also shows that the earlier release outside the
        // regions gave no message and that the refusal is reported once.
        QCOMPARE(host.messages,
                 QStringList{"WARNING: This image has several calibrated areas and cannot be calibrated by hand."});
        QVERIFY(!host.calls.contains(QStringLiteral("getCalibration")));
        QCOMPARE(s.box->measureRecords, QList<ZeMeasureRecord*>{record});
        QCOMPARE(groupsOf(image).size(), 1);
    }

    // Rubber bands, rightwards and leftwards, select what they cross; a band
    // over nothing clears the selection and hides "Remove selected measures".
    void selectBand_data()
    {
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<bool>("selects");
        // The measure runs from (20, 30) to (35, 30). The band between (15, 15) and (40, 40)
        // encloses it, in either direction, while the one from (80, 80) to (110, 110) does not
        // touch it.
        QTest::newRow("rightwards") << QPointF(15, 15) << QPointF(40, 40) << true;
        QTest::newRow("leftwards and up") << QPointF(40, 40) << QPointF(15, 15) << true;
        QTest::newRow("over nothing") << QPointF(80, 80) << QPointF(110, 110) << false;
    }
    void selectBand()
    {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(bool, selects);
        FakeHost host;
        Shown s(&host, ctFiles().mid(0, 1), 1);
        ZeDicomImage* image = s.shown(0);
        ZeMeasureRegion* region = regionsOf(image).value(0);
        s.box->measureRecords << distanceOn(image, region->id, QLineF(20, 30, 35, 30));
        s.box->applyMeasures(image);
        ZeMeasure* group = groupsOf(image).value(0);
        QVERIFY(group);
        host.action = SelectAction;
        auto* tool = dynamic_cast<ZeSelectTool*>(s.box->mouseTool(SelectAction));
        const QPointF a = region->mapToScene(from);
        const QPointF b = region->mapToScene(to);
        // The scene may hold rectangles of its own, so the test compares with this count after the
        // release and does not expect zero.
        const int rectangles = sceneCount<QGraphicsRectItem>(s.box);
        press(s.box, a);
        QVERIFY(tool->selecting() && tool->band());
        moveTo(s.box, a, b);
        // The band's first corner stays at the press point in both directions. For the drag
        // leftwards and up this means that the rectangle is not normalised while it is drawn: its
        // width and height are negative.
        QCOMPARE(tool->band()->rect().topLeft(), a);
        release(s.box, b);
        QVERIFY(!tool->band());
        QCOMPARE(sceneCount<QGraphicsRectItem>(s.box), rectangles);
        QCOMPARE(group->isSelected(), selects);
        // One entry in the list means that the host is told once for the whole gesture, with false
        // when the band selected nothing.
        QCOMPARE(host.removeSelectedShown, QList<bool>{selects});
    }

    // A selected label is dragged; outside every region it freezes. The
    // group is rebuilt with the same id, selected, and its record's label
    // template stands at the drop point, as a restore shows.
    void selectDragsLabel()
    {
        FakeHost host;
        Shown s(&host, ctFiles().mid(0, 1), 1);
        ZeDicomImage* image = s.shown(0);
        ZeMeasureRegion* region = regionsOf(image).value(0);
        ZeMeasureRecord* record = distanceOn(image, region->id, QLineF(20, 60, 60, 60));
        s.box->measureRecords << record;
        s.box->applyMeasures(image);
        host.action = SelectAction;
        ZeMeasure* old = groupsOf(image).value(0);
        old->setSelected(true);
        ZeSceneText* label = itemsOf<ZeSceneText>(old).value(0);
        QVERIFY(label);
        // Position and id are copied before the drag, because the release replaces the group and
        // the old pointer is not to be used after it.
        const QPointF before = label->pos();
        const QString id = old->id;

        const QPointF grip = sceneCentreOf(s.box, label);
        press(s.box, grip);
        auto* tool = dynamic_cast<ZeSelectTool*>(s.box->mouseTool(SelectAction));
        QVERIFY(tool->dragging());
        // The difference of two mapped points is a pure displacement: the region's offset cancels
        // out and the zoom stays in. Moving the mouse by it shifts the label by (10, 5) in region
        // coordinates at whatever scale the view has.
        const QPointF step = region->mapToScene(QPointF(10, 5)) - region->mapToScene(QPointF(0, 0));
        moveTo(s.box, grip, grip + step);
        QVERIFY(std::fabs(label->pos().x() - before.x() - 10) < 1e-6);
        QVERIFY(std::fabs(label->pos().y() - before.y() - 5) < 1e-6);
        // Outside every region the label does not follow.
        moveTo(s.box, grip + step, QPointF(-40, -40));
        QVERIFY(std::fabs(label->pos().x() - before.x() - 10) < 1e-6);
        release(s.box, grip + step);
        QVERIFY(!tool->dragging());

        const QList<ZeMeasure*> groups = groupsOf(image);
        QCOMPARE(groups.size(), 1);
        ZeMeasure* rebuilt = groups.first();
        QCOMPARE(rebuilt->id, id);
        QCOMPARE(rebuilt->measureType, int(ZeMeasure::Distance));
        QCOMPARE(rebuilt->parentItem(), static_cast<QGraphicsItem*>(region));
        QVERIFY(rebuilt->isSelected());
        // The group is new but the label is the same object, moved over to it, and the record's
        // live pointer still leads to it.
        QCOMPARE(itemsOf<ZeSceneText>(rebuilt).value(0), label);
        QCOMPARE(record->liveLabel.data(), label);
        QVERIFY(QLineF(record->labelTemplate->position, before + QPointF(10, 5)).length() < 1e-6);

        // The restore puts the label at the drop point.
        image->removeMeasureRegions();
        // What is drawn now comes from the record alone. The group and its label are looked up
        // again, as the pointers from before the removal no longer count.
        s.box->applyMeasures(image);
        ZeSceneText* restored = itemsOf<ZeSceneText>(groupsOf(image).value(0)).value(0);
        QVERIFY(restored);
        QVERIFY(QLineF(restored->pos(), before + QPointF(10, 5)).length() < 1e-6);
    }

    // An arrow (head at its start) is dragged; the heads of an angle between
    // lines (head at the end) stay.
    void selectDragsArrows_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("moves");
        QTest::newRow("arrow, end 0") << int(ZeMeasure::Arrow) << true;
        QTest::newRow("angle between lines, end 1") << int(ZeMeasure::AngleBetweenLines) << false;
    }
    void selectDragsArrows()
    {
        QFETCH(int, type);
        QFETCH(bool, moves);
        FakeHost host;
        Shown s(&host, ctFiles().mid(0, 1), 1);
        ZeDicomImage* image = s.shown(0);
        ZeMeasureRegion* region = regionsOf(image).value(0);
        const bool note = type == ZeMeasure::Arrow;
        // An arrow hangs from the note region and is marked by -1; the angle belongs to a measure
        // region and needs its id, a second line and a label.
        ZeMeasureRecord* record = recordOn(image, type, note ? -1 : region->id);
        const QLineF line(20, 40, 100, 40);
        record->firstLineTemplate = ZeLineTemplate{line, Qt::yellow, Qt::red, false};
        if (!note) {
            record->secondLineTemplate = ZeLineTemplate{QLineF(20, 90, 100, 90), Qt::yellow, Qt::red, false};
            record->labelTemplate = labelAt(QStringLiteral("0.00° (0.00°)"), QPointF(5, 110));
        }
        s.box->measureRecords << record;
        s.box->applyMeasures(image);
        host.action = SelectAction;
        ZeMeasure* group = groupsOf(image).value(0);
        group->setSelected(true);
        QGraphicsItem* hanger = group->parentItem();
        // (60, 40) is the middle of the first line, which runs from x = 20 to x = 100 at y = 40.
        // The second line and the angle's label lie well below, so the press hits the first line
        // in both rows.
        const QPointF grip = hanger->mapToScene(QPointF(60, 40));
        const QPointF step = hanger->mapToScene(QPointF(12, 8)) - hanger->mapToScene(QPointF(0, 0));
        press(s.box, grip);
        moveTo(s.box, grip, grip + step);
        release(s.box, grip + step);
        ZeMeasureArrowLine* arrow = itemsOf<ZeMeasureArrowLine>(groupsOf(image).value(0)).value(0);
        QVERIFY(arrow);
        // For the arrow the line from (20, 40) to (100, 40) is expected at (32, 48) to (112, 48);
        // for the angle it stays where it was.
        const QLineF expected = moves ? line.translated(12, 8) : line;
        QVERIFY(QLineF(record->firstLineTemplate->line.p1(), expected.p1()).length() < 1e-6);
        QVERIFY(QLineF(record->firstLineTemplate->line.p2(), expected.p2()).length() < 1e-6);
        // The record holds the moved coordinates, while the item on screen keeps its line and
        // carries the displacement in its pos(). An item that was not dragged stays at (0, 0).
        QCOMPARE(arrow->pos() != QPointF(0, 0), moves);
    }

    // A quarter turn clockwise at image level: one record of about 90 degrees.
    void rotateQuarterTurn()
    {
        FakeHost host;
        Shown s(&host, ctFiles().mid(0, 1), 1);
        ZeDicomImage* image = s.shown(0);
        host.action = RotateAction;
        host.apply = 0;
        const QPointF centre = image->mapToScene(image->boundingRect().center());
        // Scene y grows downwards, so (0, -40) is above the centre. Going from there to the point
        // on the right is a clockwise quarter turn, which counts as +90.
        const QPointF up = centre + QPointF(0, -40);
        const QPointF right = centre + QPointF(40, 0);
        press(s.box, up);
        moveTo(s.box, up, right);
        auto* tool = dynamic_cast<ZeRotateTool*>(s.box->mouseTool(RotateAction));
        QVERIFY(std::fabs(tool->step() - 90) < 1e-6);
        release(s.box, right);
        QVERIFY(!tool->rotating());
        const tag_CHANGES* change = s.box->getChanges(image, tag_CHANGES::Rotate);
        QVERIFY(change);
        QVERIFY(std::fabs(change->rotation - 90) < 1e-6);
        int rotations = 0;
        for (const tag_CHANGES* c : s.box->listOfChanges())
            rotations += c->mode == tag_CHANGES::Rotate ? 1 : 0;
        QCOMPARE(rotations, 1);
        // Adding 360 before the remainder brings equivalent angles together: -270 gives 90, and so
        // does 90 itself, as 450 modulo 360.
        QVERIFY(std::fabs(std::fmod(image->rotation() + 360.0, 360.0) - 90) < 1e-6);
    }

    // One zone: the window adds it while the band exists, then the tool used
    // before comes back.
    void printZone()
    {
        FakeHost host;
        Shown s(&host, ctFiles().mid(0, 1), 1);
        host.action = PrintZoneAction;
        host.lastActionValue = 20;
        const QPointF a = s.shown(0)->mapToScene(QPointF(5, 5));
        const QPointF b = s.shown(0)->mapToScene(QPointF(60, 40));
        press(s.box, a);
        moveTo(s.box, a, b);
        QVERIFY(s.box->printZoneBand());
        QCOMPARE(s.box->printZoneBand()->rect(), QRectF(a, b));
        release(s.box, b);
        QCOMPARE(host.calls.count(QStringLiteral("addZoneOnPrinter")), 1);
        QCOMPARE(host.calls.count(QStringLiteral("returnToLastAction")), 1);
        // The value was 20 before the press. Finding the print zone here shows that the return has
        // made the tool just left the last one.
        QCOMPARE(host.lastActionValue, PrintZoneAction);
        QVERIFY(!s.box->printZoneBand());
        // A release without a zone adds nothing.
        release(s.box, b);
        QCOMPARE(host.calls.count(QStringLiteral("addZoneOnPrinter")), 1);
    }

    // Presses of the Text tool go create, nothing, create; the focus leaving
    // a text stores it (with content) or drops it (empty).
    void textPresses()
    {
        FakeHost host;
        Shown s(&host, ctFiles().mid(0, 1), 1);
        ZeDicomImage* image = s.shown(0);
        // A scene handles keyboard focus for its items while it is active, which normally follows
        // from the activation of the view's window. The event is sent by hand, so the test does
        // not depend on the window system activating the test window.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(s.box->scene().data(), &activate);
        host.action = TextAction;
        auto* tool = dynamic_cast<ZeTextTool*>(s.box->mouseTool(TextAction));
        const QPointF first = image->mapToScene(QPointF(20, 20));
        const QPointF empty = image->mapToScene(QPointF(90, 100));

        // An empty text leaves nothing.
        press(s.box, first);
        // A QPointer turns null when the item is destroyed, which lets the test see the deletion
        // without touching a dangling pointer.
        QPointer<ZeTextItem> edited = tool->currentTextItem();
        QVERIFY(edited);
        QCOMPARE(s.box->editedTextItem(), edited.data());
        QCOMPARE(edited->parentItem(), static_cast<QGraphicsItem*>(image->noteRegion().data()));
        QCOMPARE(s.box->scene()->focusItem(), static_cast<QGraphicsItem*>(edited.data()));
        QVERIFY(edited->textInteractionFlags() & Qt::TextEditable);
        release(s.box, first);
        press(s.box, empty); // ends the editing, creates nothing
        QVERIFY(!tool->editing());
        QVERIFY(!s.box->editedTextItem());
        // The item may be deleted later from the event loop, so this polls until the pointer is
        // null. The checks that follow then see the final state.
        QTRY_VERIFY(!edited);
        QVERIFY(groupsOf(image).isEmpty());
        QVERIFY(s.box->measureRecords.isEmpty());
        QCOMPARE(sceneCount<ZeTextItem>(s.box), 0);

        // The third press opens a new text; with content it is stored.
        release(s.box, empty);
        press(s.box, first);
        edited = tool->currentTextItem();
        QVERIFY(edited && tool->editing());
        edited->textCursor().insertText(QStringLiteral("Note"));
        release(s.box, first);
        press(s.box, empty);
        QTRY_VERIFY(!edited);
        const QList<ZeMeasure*> groups = groupsOf(image);
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups.first()->measureType, int(ZeMeasure::Text));
        QCOMPARE(groups.first()->parentItem(), static_cast<QGraphicsItem*>(image->noteRegion().data()));
        QCOMPARE(itemsOf<ZeTextItem>(groups.first()).size(), 1);
        QCOMPARE(itemsOf<ZeTextItem>(groups.first()).first()->toPlainText(), QStringLiteral("Note"));
        QCOMPARE(s.box->measureRecords.size(), 1);
        const ZeMeasureRecord* record = s.box->measureRecords.first();
        QCOMPARE(record->measureType, int(ZeMeasure::Text));
        QCOMPARE(record->measureId, groups.first()->id);
        QCOMPARE(record->textTemplate->text, QStringLiteral("Note"));
        QCOMPARE(record->textTemplate->position, itemsOf<ZeTextItem>(groups.first()).first()->pos());
    }

    // Pasted markup is stored as its plain text only; the keys that type a
    // character are the text's while it is edited.
    void textKeepsPlainText()
    {
        FakeHost host;
        Shown s(&host, ctFiles().mid(0, 1), 1);
        ZeDicomImage* image = s.shown(0);
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(s.box->scene().data(), &activate);
        host.action = TextAction;
        auto* tool = dynamic_cast<ZeTextTool*>(s.box->mouseTool(TextAction));
        const QPointF at = image->mapToScene(QPointF(20, 20));
        press(s.box, at);
        ZeTextItem* edited = tool->currentTextItem();
        QVERIFY(edited);
        // Sets the markup directly in the document, so the test depends on what is stored at the
        // end and not on a filter at the time of pasting.
        edited->setHtml(QStringLiteral("<b>bold</b> <a href=\"http://x\">link</a><img src=\"file:///nonexistent/secret.png\">"));

        // Qt sends ShortcutOverride before it triggers a shortcut; a receiver that accepts it gets
        // the key as ordinary input. Shift+T has to be accepted, or typing a capital T could run a
        // command.
        QKeyEvent capital(QEvent::ShortcutOverride, Qt::Key_T, Qt::ShiftModifier, QStringLiteral("T"));
        // A new event starts out accepted, so it is ignored first. Otherwise isAccepted() would be
        // true even if nobody handled it.
        capital.ignore();
        QApplication::sendEvent(s.box->scene().data(), &capital);
        QVERIFY(capital.isAccepted());
        // Ctrl+W carries a control character as its text, so a test for non-empty text would
        // wrongly take it for typing. It has to stay unaccepted and remain a shortcut.
        QKeyEvent control(QEvent::ShortcutOverride, Qt::Key_W, Qt::ControlModifier, QStringLiteral("\x17"));
        control.ignore();
        QApplication::sendEvent(s.box->scene().data(), &control);
        QVERIFY(!control.isAccepted());

        release(s.box, at);
        // Taking the focus away ends the editing and stores the text, here without the second
        // press that textPresses() uses.
        s.box->scene()->clearFocus();
        QCOMPARE(s.box->measureRecords.size(), 1);
        const QString stored = s.box->measureRecords.first()->textTemplate->text;
        // Only the beginning is compared, because an image in a text document leaves a placeholder
        // character in the plain text after the words.
        QVERIFY(stored.startsWith(QStringLiteral("bold link")));
        QVERIFY(!stored.contains(QStringLiteral("<")) && !stored.contains(QStringLiteral("file:")));
        ZeTextItem* shown = itemsOf<ZeTextItem>(groupsOf(image).value(0)).value(0);
        QVERIFY(shown);
        QVERIFY(!shown->toHtml().contains(QStringLiteral("img")));
        QVERIFY(!shown->toHtml().contains(QStringLiteral("href")));
    }

    // A measure font size of 0 gives 20 points and keeps 20.
    void textFontZeroGivesTwenty()
    {
        FakeHost host;
        host.user = 1;
        auto* series = new QList<ZeDicomDirNode*>{fileNode(ctFiles().first(), 0)};
        // Shown has no parameter for the font size, so the box is constructed directly and the
        // steps up to the delivery of the images are done here by hand.
        QScopedPointer<ZeGridBoxItem> box(new ZeGridBoxItem(
            0, {}, false, false, false, false, QColor(Qt::black), QFont(QStringLiteral("Arial")), QColor(Qt::white),
            QPen(Qt::green), 0, 2, false, false, QColor(Qt::green), QColor(Qt::blue), QColor(Qt::blue), 4.0, false,
            &host));
        box->resize(420, 320);
        box->show();
        // Lets the event loop run so that the window is laid out; the viewport size read below
        // decides the size of the cell.
        QTest::qWait(50);
        box->setSeriesList({series}, true);
        const QSize v = box->view()->viewport()->size();
        box->setGridLayouts({{1, 1, v.width() - 8.0, v.height() - 8.0}});
        box->resetView(1);
        QList<ZeDicomImage*> images{fileImage(ctFiles().first())};
        box->manageImages(images);
        host.action = TextAction;
        ZeDicomImage* image = box->getCurrentViewDicomImages(true).value(0);
        QVERIFY(image);
        press(box.data(), image->mapToScene(QPointF(10, 10)));
        auto* tool = dynamic_cast<ZeTextTool*>(box->mouseTool(TextAction));
        QVERIFY(tool->currentTextItem());
        QCOMPARE(tool->currentTextItem()->font().pointSize(), 20);
        QCOMPARE(box->measureFontSize(), 20);
        // The box has to go before its images, as in the destructor of Shown. Left to the scoped
        // pointer it would be destroyed at the end of the function, after dropDelivered().
        box.reset();
        dropDelivered(images);
    }

    // The font commands step the texts of the current image's measures and
    // their records; 390 points do not grow, 11 do not shrink.
    void fontCommands_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("larger");
        QTest::addColumn<int>("expected");
        // A step is 10 points. The rows show the limits from both sides: 30 and 10 are reached,
        // while 400 and 1, the next steps from 390 and 11, are refused and the size stays as it
        // is.
        QTest::newRow("20 grows") << 20 << true << 30;
        QTest::newRow("20 shrinks") << 20 << false << 10;
        QTest::newRow("390 stays") << 390 << true << 390;
        QTest::newRow("11 stays") << 11 << false << 11;
    }
    void fontCommands()
    {
        QFETCH(int, size);
        QFETCH(bool, larger);
        QFETCH(int, expected);
        FakeHost host;
        Shown s(&host, ctFiles().mid(0, 1), 1);
        ZeDicomImage* image = s.shown(0);
        ZeMeasureRegion* region = regionsOf(image).value(0);
        ZeMeasureRecord* distance = distanceOn(image, region->id, QLineF(20, 30, 60, 30));
        ZeMeasureRecord* text = recordOn(image, ZeMeasure::Text, -1);
        text->textTemplate = ZeTextTemplate{QPointF(10, 10), QFont(), QStringLiteral("note"), Qt::yellow, Qt::red,
                                            Qt::yellow, QPointF()};
        s.box->measureRecords << distance << text;
        s.box->applyMeasures(image);
        ZeTextItem* note = nullptr;
        ZeSceneText* label = nullptr;
        // The order of the groups is not assumed: the first text item and the first label found
        // are kept, whichever group comes first.
        for (ZeMeasure* group : groupsOf(image)) {
            note = note ? note : itemsOf<ZeTextItem>(group).value(0);
            label = label ? label : itemsOf<ZeSceneText>(group).value(0);
        }
        QVERIFY(note && label);
        // The size is set on the items and not in the records, whose label template still has 12
        // points. The checks on the templates therefore show that the command writes the fonts
        // back, even when the size itself does not change.
        for (ZeResizableItem* item : {static_cast<ZeResizableItem*>(note), static_cast<ZeResizableItem*>(label)}) {
            QFont font = item->font();
            font.setPointSize(size);
            item->setFont(font);
        }
        // Cleared so that the last check can show that the command ties the record to its label
        // again.
        distance->liveLabel = nullptr;
        if (larger)
            s.box->increaseMeasureFontSize();
        else
            s.box->decreaseMeasureFontSize();
        QCOMPARE(note->font().pointSize(), expected);
        QCOMPARE(label->font().pointSize(), expected);
        QCOMPARE(text->textTemplate->font.pointSize(), expected);
        QCOMPARE(distance->labelTemplate->font.pointSize(), expected);
        QCOMPARE(text->textTemplate->position, note->pos());
        QCOMPARE(distance->labelTemplate->position, label->pos());
        QCOMPARE(distance->liveLabel.data(), label);
    }
};

// Provides main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TstEditTools)
#include "tst_edit_tools.moc"
