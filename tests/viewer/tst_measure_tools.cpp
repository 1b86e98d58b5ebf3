// The drawing tools of a box, driven by scene mouse events (and through the
// view's viewport, as the user's mouse arrives) over generated images of
// known pixel spacing: the calibrated values they show and store,
// their steps, what a change of tool leaves behind, and records that stay
// readable once their image, box and scene are gone.
#include "ZeFakeHost.h"
#include "ZeViewerTestNodes.h"

#include "ZeAngleTools.h"
#include "ZeDicomImage.h"
#include "ZeDistanceTools.h"
#include "ZeGridBoxItem.h"
#include "ZeGridItem.h"
#include "ZeMeasure.h"
#include "ZeMeasureItems.h"
#include "ZeMeasureRecord.h"
#include "ZeMeasureRegion.h"
#include "ZeNoteRegion.h"
#include "ZeNoteTools.h"
#include "ZeOutlineTools.h"
#include "ZeScene.h"
#include "ZeSceneText.h"
#include "ZeToolContext.h"
#include "ZeUtilities.h"
#include "ZeView.h"
#include "ZeWorkerImage.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QTextDocument>
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace {

QString displayFixture(const QString& name)
{
    return QStringLiteral(ZE_FIXTURES_DIR "/display/") + name;
}

ZeDicomDirNode* displayNode(const QString& name, int position)
{
    auto* node = new ZeDicomDirNode;
    node->setFilePath(displayFixture(name));
    node->setDirectoryRecordType(QStringLiteral("IMAGE"));
    node->setSeriesIndex(0);
    node->setStudyIndex(0);
    node->setOriginalNumber(position);
    ZeDicom dicom(displayFixture(name));
    dicom.load();
    node->setReferencedSopInstanceUid(dicom.stringValue("SOPInstanceUID"));
    node->setReferencedSopClassUid(dicom.stringValue("SOPClassUID"));
    node->setModality(dicom.stringValue("Modality"));
    node->setStudyInstanceUid(dicom.stringValue("StudyInstanceUID"));
    return node;
}

ZeDicomImage* displayImage(const QString& name)
{
    auto* dicom = new ZeDicom(displayFixture(name));
    dicom->load();
    auto* image = new ZeDicomImage(dicom);
    image->setDirectoryRecordType(QStringLiteral("IMAGE"));
    image->setFrame(0);
    image->setDisplayImage(image->renderImage(true, false));
    image->addRef();
    return image;
}

// A box that counts the vertebra choosers it is asked to open.
class ChooserBox : public ZeGridBoxItem
{
public:
    using ZeGridBoxItem::ZeGridBoxItem;
    int choosers = 0;
    void openVertebraChooser() override { ++choosers; }
};

// A shown box of one row over the given files, one image per cell, every
// image delivered; advanced user level, the tool of `action` armed.
struct Board
{
    FakeHost host;
    ChooserBox* box = nullptr;
    QList<ZeDicomImage*> images;

    // `worker`: the images are built as the cache worker builds them.
    Board(const QStringList& files, int action, int precision = 2, bool spline = false, bool worker = false)
    {
        host.user = 1;
        host.action = action;
        auto* series = new QList<ZeDicomDirNode*>;
        for (int i = 0; i < files.size(); ++i)
            series->append(displayNode(files.at(i), i));
        box = new ChooserBox(0, {}, false, false, false, false, QColor(Qt::black), QFont(QStringLiteral("Arial")),
                             QColor(Qt::white), QPen(Qt::green), 10, precision, spline, false, QColor(Qt::green),
                             QColor(Qt::blue), QColor(Qt::blue), 4.0, false, &host);
        box->resize(420 * files.size(), 420);
        box->show();
        QTest::qWait(50);
        box->setSeriesList({series}, true);
        const QSize v = box->view()->viewport()->size();
        const double s = box->gridThickness();
        const int cols = files.size();
        box->setGridLayouts({{1, cols, (v.width() - (cols + 1) * s) / cols, v.height() - 2 * s}});
        box->resetView(1);
        for (const QString& file : files)
            images << (worker ? zeWorkerImage(displayFixture(file)) : displayImage(file));
        box->manageImages(images);
        box->initDistanceBool();
        box->initAngleBool();
        box->initEllipseBool();
        box->initArrowBool();
    }
    ~Board()
    {
        delete box;
        dropDelivered(images);
    }

    ZeDicomImage* image(int i = 0) const { return images.at(i); }
    ZeToolContext* context() const { return box->toolContext(); }
    // The scene point over pixel `p` of image `i`.
    QPointF at(QPointF p, int i = 0) const { return image(i)->mapToScene(p); }

    void send(QEvent::Type type, QPointF scenePos, QPointF last)
    {
        QGraphicsSceneMouseEvent event(type);
        event.setScenePos(scenePos);
        event.setLastScenePos(last);
        event.setScreenPos(QPoint(300, 200));
        event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
        event.setButtons(type == QEvent::GraphicsSceneMousePress ? Qt::LeftButton : Qt::NoButton);
        QApplication::sendEvent(box->scene().data(), &event);
    }
    // As the user's mouse arrives: an event on the view's viewport at the
    // viewport pixel over `scenePos`, which the view maps through its own
    // transform (zoom, pan) to the scene.
    QPoint viewportPixel(QPointF scenePos) const { return box->view()->mapFromScene(scenePos); }
    void sendToViewport(QEvent::Type type, QPoint pos)
    {
        QWidget* viewport = box->view()->viewport();
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, QPointF(pos), QPointF(viewport->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    void pointAt(QPoint pos) { sendToViewport(QEvent::MouseMove, pos); }
    void clickAt(QPoint pos)
    {
        sendToViewport(QEvent::MouseMove, pos);
        sendToViewport(QEvent::MouseButtonPress, pos);
        sendToViewport(QEvent::MouseButtonRelease, pos);
    }
    void press(QPointF p, int i = 0) { send(QEvent::GraphicsSceneMousePress, at(p, i), at(p, i)); }
    void release(QPointF p, int i = 0) { send(QEvent::GraphicsSceneMouseRelease, at(p, i), at(p, i)); }
    void click(QPointF p, int i = 0)
    {
        press(p, i);
        release(p, i);
    }
    void move(QPointF from, QPointF to, int i = 0) { send(QEvent::GraphicsSceneMouseMove, at(to, i), at(from, i)); }
    void moveScene(QPointF to) { send(QEvent::GraphicsSceneMouseMove, to, to); }
    // A click at `from`, a move to `to` and a click there.
    void twoClicks(QPointF from, QPointF to)
    {
        click(from);
        move(from, to);
        click(to);
    }
    void doubleClick(QPointF p, int i = 0)
    {
        QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMouseDoubleClick);
        event.setScenePos(at(p, i));
        event.setButton(Qt::LeftButton);
        event.setButtons(Qt::LeftButton);
        QApplication::sendEvent(box->scene().data(), &event);
    }

    QString label() const
    {
        ZeSceneText* text = context()->currentLabel;
        return text ? text->toPlainText() : QString();
    }
    QList<ZeMeasureRecord*> records() const { return box->listOfMeasures(); }
    int groupsInScene() const
    {
        int n = 0;
        for (QGraphicsItem* item : box->scene()->items())
            n += dynamic_cast<ZeMeasure*>(item) ? 1 : 0;
        return n;
    }
    template <class T> T* tool(int action) const { return dynamic_cast<T*>(box->mouseTool(action)); }
};

QPolygonF points(std::initializer_list<QPointF> list)
{
    return QPolygonF(QVector<QPointF>(list));
}

bool near(QPointF a, QPointF b, double eps = 0.01)
{
    return std::fabs(a.x() - b.x()) < eps && std::fabs(a.y() - b.y()) < eps;
}

// Where a label stands on screen against its shape: the box of its first
// line, or of all its lines (the text item's document margin in), in
// viewport pixels, less the shape's anchor (a line's midpoint, a circle's
// centre).
QRectF labelOnScreen(Board& b, ZeSceneText* label, QPointF anchor, bool allLines)
{
    const QTransform viewport = b.box->view()->viewportTransform();
    const QFontMetricsF metrics(label->font());
    const QSizeF glyphs = allLines ? metrics.boundingRect(QRectF(), 0, label->toPlainText()).size()
                                   : metrics.boundingRect(label->toPlainText().section(QLatin1Char('\n'), 0, 0)).size();
    const double margin = label->document()->documentMargin();
    const QRectF box = label->deviceTransform(viewport).mapRect(QRectF(QPointF(margin, margin), glyphs));
    return box.translated(-viewport.map(anchor));
}

} // namespace

class TstMeasureTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<ZeDicomImage*>(); }
    void calibratedValues_data();
    void calibratedValues();
    void precision();
    void circleValues();
    void ellipseValues();
    void areaValue();
    void angleValue();
    void distanceSteps();
    void angleTools();
    void circleOnFlippedImage();
    void areaSteps();
    void morphometrySteps();
    void arrowSteps();
    void physicalMeasures_data();
    void physicalMeasures();
    void probeOnNonSquarePixels();
    void measuresOnUnequalSpacing_data();
    void measuresOnUnequalSpacing();
    void labelsKeepTheirPlaceOnScreen_data();
    void labelsKeepTheirPlaceOnScreen();
    void labelComesBackWhereItStood();
    void valueProbe_data();
    void valueProbe();
    void valueProbeCrossesImages();
    void probeAndDistanceThroughTheViewport();
    void switchingToolsDropsTheDrawing_data();
    void switchingToolsDropsTheDrawing();
    void recordsAreValues();
};

// ---- Calibrated values on generated images of known spacing ----------------------------------

void TstMeasureTools::calibratedValues_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QString>("label");

    QTest::newRow("CT 0.5") << "ct-measure.dcm" << QPointF(10, 10) << QPointF(110, 10) << 1.0 << "50.00 mm";
    QTest::newRow("CT 0.5 at zoom 3") << "ct-measure.dcm" << QPointF(10, 10) << QPointF(110, 10) << 3.0 << "50.00 mm";
    QTest::newRow("X 0.25, horizontal") << "ct-spacing-big.dcm" << QPointF(20, 20) << QPointF(100, 20) << 1.0
                                        << "20.00 mm";
    // Rows of 0.5 mm shown twice over: 80 display rows are 40 of the file's.
    QTest::newRow("Y 0.5, vertical") << "ct-spacing-big.dcm" << QPointF(20, 20) << QPointF(20, 100) << 1.0
                                     << "20.00 mm";
    QTest::newRow("spacing 1") << "ct-unit.dcm" << QPointF(0, 0) << QPointF(30, 40) << 1.0 << "50.00 mm";
    QTest::newRow("DX ImagerPixelSpacing 0.143") << "dx-imager.dcm" << QPointF(10, 30) << QPointF(710, 30) << 1.0
                                                 << "100.10 mm";
    QTest::newRow("US region 0.01 cm") << "us-wide.dcm" << QPointF(10, 40) << QPointF(260, 40) << 1.0 << "25.00 mm";
}

void TstMeasureTools::calibratedValues()
{
    QFETCH(QString, file);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(double, zoom);
    QFETCH(QString, label);

    Board b({file}, 0);
    if (zoom != 1.0)
        b.image()->setScale(b.image()->scale() * zoom);
    b.twoClicks(from, to);
    QCOMPARE(b.host.questions.size(), 0);
    QCOMPARE(b.label(), label);
    QCOMPARE(b.records().size(), 1);
    const ZeMeasureRecord* record = b.records().first();
    QCOMPARE(record->measureType, ZeMeasure::Distance);
    QVERIFY(record->firstLineTemplate && record->labelTemplate);
    QCOMPARE(record->labelTemplate->text, label);
    QVERIFY(near(record->firstLineTemplate->line.p1(), from));
    QVERIFY(near(record->firstLineTemplate->line.p2(), to));
    QVERIFY(record->spacingX > 0 && record->spacingY > 0);
    QVERIFY(record->regionId >= 0);
    // The label stands at the integer midpoint of the two points (as the
    // pointer reached them, within a hair of the pixels).
    QVERIFY(near(record->labelTemplate->position, integerMidPoint(from, to), 1.01));
}

void TstMeasureTools::precision()
{
    for (int digits : {1, 4}) {
        Board b({"ct-measure.dcm"}, 0, digits);
        b.twoClicks(QPointF(10, 10), QPointF(110, 10));
        QCOMPARE(b.label(), digits == 1 ? QStringLiteral("50.0 mm") : QStringLiteral("50.0000 mm"));
    }
}

void TstMeasureTools::circleValues()
{
    Board b({"ct-unit.dcm"}, 4, 2, true);
    b.twoClicks(QPointF(60, 60), QPointF(65, 60));
    QCOMPARE(b.label(), QStringLiteral("R: 5.00 mm\nP: 31.42 mm\nA: 78.54 mm2"));
    QCOMPARE(b.records().size(), 1);
    const ZeMeasureRecord* record = b.records().first();
    QCOMPARE(record->measureType, ZeMeasure::Circle);
    QCOMPARE(record->firstLineTemplate->line, QLineF(60, 60, 65, 60));
    QVERIFY(record->labelTemplate->hasConnector);
    QCOMPARE(record->labelTemplate->connectorStart, QPointF(60, 60));
    // The circle: 10 x 10 around the centre, in the stored group.
    ZeMeasureEllipse* circle = nullptr;
    for (QGraphicsItem* item : b.box->scene()->items())
        if (auto* e = dynamic_cast<ZeMeasureEllipse*>(item))
            circle = e;
    QVERIFY(circle);
    QCOMPARE(circle->rect().size(), QSizeF(10, 10));
    QVERIFY(std::fabs(circle->rect().center().x() - 60) <= 1 && std::fabs(circle->rect().center().y() - 60) <= 1);
}

void TstMeasureTools::ellipseValues()
{
    Board b({"ct-unit.dcm"}, 1);
    // The points lie a hair past the pixels: the ellipse's rectangle is taken
    // on the integer grid, and the pointer never lands exactly on a pixel.
    const QPointF start(20.000001, 60.000001);
    const QPointF end(60.000002, 60.000001);
    // The axis phase: a 20 mm axis gives a = 10 and P 40.61.
    b.click(start);
    b.move(start, QPointF(40.000002, 60.000001));
    QCOMPARE(b.label(), QStringLiteral("P = 40.61 mm"));
    // A 40 px axis: the ellipse starts 20 high (b 10); right widens, left narrows.
    b.move(QPointF(40.000002, 60.000001), end);
    b.click(end);
    ZeEllipseTool* tool = b.tool<ZeEllipseTool>(1);
    QVERIFY(tool->ellipse());
    QCOMPARE(tool->ellipse()->rect(), QRectF(20, 50, 40, 20));
    b.move(end, end + QPointF(1, 0));
    QCOMPARE(tool->ellipse()->rect(), QRectF(20, 45, 40, 30));
    b.move(end + QPointF(1, 0), end);
    QCOMPARE(tool->ellipse()->rect(), QRectF(20, 50, 40, 20));
    // The label gives the ellipse shown after the step.
    QCOMPARE(b.label(), QStringLiteral("P = 96.88 mm\nA = 628.32 mm2"));
    // A purely vertical move narrows it.
    b.move(end, end + QPointF(0, 10));
    QCOMPARE(tool->ellipse()->rect().height(), 10.0);
    b.move(end + QPointF(0, 10), end + QPointF(1, 10));
    b.click(end + QPointF(1, 10));
    QCOMPARE(b.records().size(), 1);
    const ZeMeasureRecord* record = b.records().first();
    QCOMPARE(record->measureType, ZeMeasure::Ellipse);
    QCOMPARE(record->ellipseWidth, 20.0);
    QVERIFY(near(record->firstLineTemplate->line.p1(), start, 1e-4));
    QVERIFY(near(record->firstLineTemplate->line.p2(), end, 1e-4));
    QCOMPARE(record->labelTemplate->text, QStringLiteral("P = 96.88 mm\nA = 628.32 mm2"));
    QCOMPARE(record->spacingX, 1.0);
    QVERIFY(tool->ellipseArmed());
}

void TstMeasureTools::areaValue()
{
    Board b({"ct-measure.dcm"}, 2);
    const QList<QPointF> corners{{50, 50}, {150, 50}, {150, 100}, {50, 100}};
    for (const QPointF& p : corners) {
        b.move(p, p);
        b.click(p);
    }
    b.doubleClick(corners.last());
    QCOMPARE(b.records().size(), 1);
    const ZeMeasureRecord* record = b.records().first();
    QCOMPARE(record->measureType, ZeMeasure::Area);
    QVERIFY(record->labelTemplate);
    QCOMPARE(record->labelTemplate->text, QStringLiteral("A: 1250.00 mm2"));
    QCOMPARE(record->polygonTemplate->points, QPolygonF(QVector<QPointF>(corners.begin(), corners.end())));
    QCOMPARE(record->spacingX, 0.5);
    QVERIFY(b.context()->vertexList.isEmpty());
    QVERIFY(!b.tool<ZeAreaTool>(2)->polygon());
}

void TstMeasureTools::angleValue()
{
    Board b({"ct-measure.dcm"}, 5);
    b.click(QPointF(100, 100));
    b.move(QPointF(100, 100), QPointF(180, 100));
    b.click(QPointF(180, 100));
    b.move(QPointF(180, 100), QPointF(100, 20));
    ZeMeasureEllipse* arc = b.tool<ZeAngleTool>(5)->arc();
    QVERIFY(arc);
    QCOMPARE(arc->startAngle(), 0);
    QCOMPARE(arc->spanAngle(), 90 * 16);
    b.click(QPointF(100, 20));
    QCOMPARE(b.label(), QStringLiteral("90.00\u00B0"));
    QCOMPARE(b.records().size(), 1);
    const ZeMeasureRecord* record = b.records().first();
    QVERIFY(near(record->labelTemplate->position, QPointF(156.57, 43.43)));
    QCOMPARE(record->firstLineTemplate->line, QLineF(100, 100, 180, 100));
    QCOMPARE(record->secondLineTemplate->line, QLineF(100, 100, 100, 20));
    QCOMPARE(record->spacingX, -1.0);
}

// ---- Tool steps ----------------------------------------------------------------------------

void TstMeasureTools::distanceSteps()
{
    Board b({"us-two.dcm"}, 0, 2, true);
    // The release after the first click stores nothing.
    b.click(QPointF(5, 10));
    QVERIFY(b.records().isEmpty());
    b.move(QPointF(5, 10), QPointF(25, 10));
    // A second click in the other region neither ends nor stores.
    b.move(QPointF(25, 10), QPointF(60, 10));
    b.click(QPointF(60, 10));
    QVERIFY(b.records().isEmpty());
    QVERIFY(b.tool<ZeDistanceTool>(0)->started());
    // The line followed the pointer only inside the start region.
    auto* line = dynamic_cast<ZeMeasureLine*>(b.context()->firstItem);
    QVERIFY(line);
    QCOMPARE(line->line(), QLineF(5, 10, 25, 10));
    QCOMPARE(b.label(), QStringLiteral("2.00 mm"));
    b.click(QPointF(25, 10));
    QCOMPARE(b.records().size(), 1);
    // One group with the line, the label and its connector.
    ZeMeasure* group = nullptr;
    for (QGraphicsItem* item : b.box->scene()->items())
        if (auto* g = dynamic_cast<ZeMeasure*>(item))
            group = g;
    QVERIFY(group);
    QCOMPARE(group->id, b.records().first()->measureId);
    QCOMPARE(group->childItems().size(), 3);
    QVERIFY(b.tool<ZeDistanceTool>(0)->armed());
    QVERIFY(!b.context()->firstItem && !b.context()->currentMeasure);

    // In the region without spacing: a warning, and nothing starts.
    b.click(QPointF(60, 10));
    QCOMPARE(b.host.messages.size(), 1);
    QVERIFY(!b.context()->currentMeasure);
    QCOMPARE(b.records().size(), 1);
}

void TstMeasureTools::angleTools()
{
    {
        // Drawn clockwise: above 180.
        Board b({"ct-measure.dcm"}, 5);
        b.click(QPointF(100, 100));
        b.move(QPointF(100, 100), QPointF(180, 100));
        b.click(QPointF(180, 100));
        b.move(QPointF(180, 100), QPointF(100, 180));
        b.click(QPointF(100, 180));
        QCOMPARE(b.label(), QStringLiteral("270.00\u00B0"));
        QCOMPARE(b.records().size(), 1);
        QCOMPARE(b.tool<ZeAngleTool>(5)->step(), ZeAngleStep::Armed);
    }
    struct Case
    {
        QLineF second;
        QString label;
    };
    for (const Case& c : {Case{QLineF(50, 100, 50, 40), QStringLiteral("90.00\u00B0 (270.00\u00B0)")},
                          Case{QLineF(20, 60, 80, 60), QStringLiteral("0.00\u00B0 (0.00\u00B0)")}}) {
        Board b({"ct-measure.dcm"}, 6);
        const QLineF first(20, 20, 80, 20);
        b.click(first.p1());
        b.move(first.p1(), first.p2());
        b.click(first.p2());
        b.move(first.p2(), c.second.p1());
        b.click(c.second.p1());
        b.move(c.second.p1(), c.second.p2());
        b.press(c.second.p2());
        QCOMPARE(b.tool<ZeLineAngleTool>(6)->step(), ZeAngleStep::Done);
        // The release outside the start region keeps it waiting.
        b.send(QEvent::GraphicsSceneMouseRelease, QPointF(-5, -5), QPointF(-5, -5));
        QVERIFY(b.records().isEmpty());
        b.release(c.second.p2());
        QCOMPARE(b.label(), c.label);
        QCOMPARE(b.records().size(), 1);
        const ZeMeasureRecord* record = b.records().first();
        QCOMPARE(record->measureType, ZeMeasure::AngleBetweenLines);
        QCOMPARE(record->firstLineTemplate->line, first);
        QCOMPARE(record->secondLineTemplate->line, c.second);
        // The shown group keeps the arrow lines that were drawn.
        int arrows = 0;
        for (QGraphicsItem* item : b.box->scene()->items())
            arrows += dynamic_cast<ZeMeasureArrowLine*>(item) ? 1 : 0;
        QCOMPARE(arrows, 2);
    }
}

// A circle drawn on a flipped image has its label centred on it on screen,
// as on the unflipped one.
void TstMeasureTools::circleOnFlippedImage()
{
    for (bool flipped : {false, true}) {
        Board b({"ct-unit.dcm"}, 4);
        if (flipped)
            b.image()->setHorizontalFlip(true);
        b.twoClicks(QPointF(60, 60), QPointF(70, 60));
        QCOMPARE(b.records().size(), 1);
        const ZeMeasureRecord* record = b.records().first();
        ZeSceneText* label = record->liveLabel;
        QVERIFY(label && label->parentItem());
        const QPointF centre = label->parentItem()->mapToScene(QPointF(record->firstLineTemplate->line.p1().toPoint()));
        const QRectF shown = labelOnScreen(b, label, centre, false);
        QVERIFY2(std::fabs(shown.center().x()) <= 1.5 && std::fabs(shown.center().y()) <= 1.5,
                 qPrintable(QStringLiteral("%1 %2").arg(shown.center().x()).arg(shown.center().y())));
        // The record keeps the centre and the offset in the label's own size.
        QVERIFY(near(record->labelTemplate->position, QPointF(record->firstLineTemplate->line.p1().toPoint())));
        QVERIFY(record->labelTemplate->relativeOffset.x() < -0.2 && record->labelTemplate->relativeOffset.y() < 0);
    }
}

void TstMeasureTools::areaSteps()
{
    Board b({"us-two.dcm"}, 2);
    b.click(QPointF(5, 5));
    b.click(QPointF(35, 5));
    // A vertex in the other region is refused (with its warning).
    b.click(QPointF(60, 20));
    QCOMPARE(b.context()->vertexList.size(), 2);
    b.move(QPointF(35, 5), QPointF(35, 35));
    QCOMPARE(b.tool<ZeAreaTool>(2)->polygon()->polygon().size(), 3);
    // A double click outside the start region leaves the polygon open.
    b.doubleClick(QPointF(60, 20));
    QVERIFY(b.records().isEmpty());
    QVERIFY(b.tool<ZeAreaTool>(2)->polygon());
    b.click(QPointF(35, 35));
    b.doubleClick(QPointF(35, 35));
    QCOMPARE(b.records().size(), 1);
    // 30 x 30 px / 2 at 0.1 mm per pixel.
    QCOMPARE(b.records().first()->labelTemplate->text, QStringLiteral("A: 4.50 mm2"));

    // The calibration question can come on any vertex.
    Board c({"ct-unit.dcm"}, 2);
    c.host.yes = false;
    c.click(QPointF(10, 10));
    QCOMPARE(c.context()->vertexList.size(), 1);
    c.image()->setManualCalibration(-1, -1);
    c.click(QPointF(40, 10));
    QCOMPARE(c.host.questions.size(), 1);
    QCOMPARE(c.context()->vertexList.size(), 1);
}

void TstMeasureTools::morphometrySteps()
{
    Board b({"ct-measure.dcm"}, 3);
    for (int k = 0; k < 3; ++k)
        b.click(QPointF(50 + 10 * k, 50));
    // The rubber band follows inside the region and freezes outside it.
    b.move(QPointF(70, 50), QPointF(90, 60));
    const QPolygonF band = b.context()->morphometryItem->polygon();
    QCOMPARE(band.size(), 4);
    QCOMPARE(band.last(), QPointF(90, 60));
    b.moveScene(QPointF(-20, -20));
    QCOMPARE(b.context()->morphometryItem->polygon(), band);
    for (int k = 3; k < 10; ++k)
        b.click(QPointF(50 + 10 * k, 80));
    QCOMPARE(b.context()->vertexList.size(), 10);
    QCOMPARE(b.box->choosers, 1);
    // An eleventh press adds nothing and opens no second chooser.
    b.click(QPointF(200, 200));
    QCOMPARE(b.context()->vertexList.size(), 10);
    QCOMPARE(b.box->choosers, 1);
    QVERIFY(b.records().isEmpty());
    QCOMPARE(b.context()->currentMeasure->measureType, ZeMeasure::Morphometry);
}

void TstMeasureTools::arrowSteps()
{
    Board b({"ct-measure.dcm"}, 7);
    b.click(QPointF(30, 30));
    ZeMeasureArrowLine* arrow = b.tool<ZeArrowTool>(7)->arrow();
    QVERIFY(arrow);
    QCOMPARE(arrow->arrowEnd(), 0); // the head at the first click
    QVERIFY(b.records().isEmpty());
    b.move(QPointF(30, 30), QPointF(90, 70));
    QCOMPARE(arrow->line(), QLineF(30, 30, 90, 70));
    b.click(QPointF(90, 70));
    QCOMPARE(b.records().size(), 1);
    const ZeMeasureRecord* record = b.records().first();
    QCOMPARE(record->measureType, ZeMeasure::Arrow);
    QCOMPARE(record->regionId, -1);
    QVERIFY(!record->labelTemplate);
    QCOMPARE(record->firstLineTemplate->line, QLineF(30, 30, 90, 70));
    QVERIFY(dynamic_cast<ZeNoteRegion*>(arrow->parentItem()->parentItem()));
}

// Images whose rows and columns are spaced differently are shown with their
// aspect corrected (more rows than the file): every measure drawn on them
// is physical. ct-aspect: 400 x 200 at 0.8/0.4 mm, 400 x 400 display pixels of
// 0.4 mm; cr-aspect: 600 x 300 with ImagerPixelSpacing 0.2/0.1 only, 600 x 600
// display pixels of 0.1 mm.
void TstMeasureTools::physicalMeasures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("action"); // 0 distance, 2 area, 4 circle
    QTest::addColumn<QPolygonF>("points");
    QTest::addColumn<QString>("label");
    const QString ct = QStringLiteral("ct-aspect.dcm");
    const QString cr = QStringLiteral("cr-aspect.dcm");
    QTest::newRow("CT vertical 250 px") << ct << 0 << points({{20, 50}, {20, 300}}) << "100.00 mm";
    QTest::newRow("CT horizontal 250 px") << ct << 0 << points({{50, 20}, {300, 20}}) << "100.00 mm";
    QTest::newRow("CT diagonal 240 x 320 px") << ct << 0 << points({{50, 50}, {290, 370}}) << "160.00 mm";
    QTest::newRow("CT square of 100 px") << ct << 2 << points({{50, 50}, {150, 50}, {150, 150}, {50, 150}})
                                         << "A: 1600.00 mm2";
    QTest::newRow("CT circle, vertical radius 50 px")
        << ct << 4 << points({{200, 200}, {200, 250}}) << "R: 20.00 mm\nP: 125.66 mm\nA: 1256.64 mm2";
    QTest::newRow("CR vertical 500 px") << cr << 0 << points({{30, 30}, {30, 530}}) << "50.00 mm";
    QTest::newRow("CR rectangle 200 x 300 px") << cr << 2
                                               << points({{100, 100}, {300, 100}, {300, 400}, {100, 400}})
                                               << "A: 600.00 mm2";
}

void TstMeasureTools::physicalMeasures()
{
    QFETCH(QString, file);
    QFETCH(int, action);
    QFETCH(QPolygonF, points);
    QFETCH(QString, label);
    Board b({file}, action);
    QVERIFY(b.image()->displayRowsPerRow() > 1.9);
    if (action == 2) {
        for (const QPointF& p : points) {
            b.move(p, p);
            b.click(p);
        }
        b.doubleClick(points.last());
    } else {
        b.twoClicks(points.at(0), points.at(1));
    }
    QCOMPARE(b.host.questions.size(), 0);
    QCOMPARE(b.records().size(), 1);
    QCOMPARE(b.records().first()->labelTemplate->text, label);
}

// The value of pixel (column, row) as the file gives it: stored value,
// slope and intercept.
qint64 fileValue(const QString& name, int column, int row)
{
    DcmFileFormat file;
    if (file.loadFile(displayFixture(name).toLocal8Bit().constData()).bad())
        return std::numeric_limits<qint64>::min();
    DcmDataset* data = file.getDataset();
    const Uint16* pixels = nullptr;
    Uint16 columns = 0, pixelRepresentation = 0;
    Float64 slope = 1.0, intercept = 0.0;
    if (data->findAndGetUint16Array(DCM_PixelData, pixels).bad() || !pixels ||
        data->findAndGetUint16(DCM_Columns, columns).bad())
        return std::numeric_limits<qint64>::min();
    data->findAndGetUint16(DCM_PixelRepresentation, pixelRepresentation);
    data->findAndGetFloat64(DCM_RescaleSlope, slope);
    data->findAndGetFloat64(DCM_RescaleIntercept, intercept);
    const Uint16 raw = pixels[row * columns + column];
    const double stored = pixelRepresentation ? double(Sint16(raw)) : double(raw);
    return qRound64(stored * slope + intercept);
}

// The three samples of pixel (column, row) of an 8-bit colour file.
QString fileColour(const QString& name, int column, int row)
{
    DcmFileFormat file;
    if (file.loadFile(displayFixture(name).toLocal8Bit().constData()).bad())
        return QString();
    DcmDataset* data = file.getDataset();
    const Uint8* pixels = nullptr;
    unsigned long count = 0;
    Uint16 columns = 0, planar = 0;
    if (data->findAndGetUint8Array(DCM_PixelData, pixels, &count).bad() || !pixels ||
        data->findAndGetUint16(DCM_Columns, columns).bad())
        return QString();
    data->findAndGetUint16(DCM_PlanarConfiguration, planar);
    const unsigned long i = static_cast<unsigned long>(row) * columns + column;
    const unsigned long plane = count / 3;
    auto sample = [&](int k) { return planar ? pixels[k * plane + i] : pixels[3 * i + k]; };
    return QStringLiteral("R:%1 G:%2 B:%3").arg(sample(0)).arg(sample(1)).arg(sample(2));
}

// The probe on images the worker built and a cell shows, the pointer
// moved over marker pixels of known values: it names the file's column and
// row of the pixel that contains the pointer (near each of its corners) and
// gives that stored pixel's value, whether the aspect correction stretched
// the rows (2 : 1, 4 : 3) or added columns (rows closer than columns), and
// on a flipped picture. On screen no stored row is lost: two rows of
// different values stay two rows of different greys.
void TstMeasureTools::probeOnNonSquarePixels()
{
    struct Probe
    {
        const char* file;
        int column;
        int row;
        const char* value; // what the file holds there (grey in HU, or "R:.. G:.. B:..")
    };
    const Probe probes[] = {{"ct.dcm", 12, 9, nullptr},
                            {"ct.dcm", 63, 47, nullptr},
                            // 400 x 200 at 0.8\0.4: shown with twice its rows.
                            {"ct-aspect.dcm", 123, 100, nullptr},
                            {"ct-aspect.dcm", 399, 199, nullptr},
                            // 100 x 200 at 0.5\1.0: shown with twice its columns.
                            {"ct-rows-fine.dcm", 40, 100, "700"},
                            {"ct-rows-fine.dcm", 40, 99, "1500"},
                            {"ct-rows-fine.dcm", 41, 101, "300"},
                            {"ct-rows-fine.dcm", 99, 199, "1200"},
                            {"ct-rows-fine.dcm", 0, 0, "-1000"},
                            // 200 x 100 at 1.0\0.5: shown with twice its rows.
                            {"ct-rows-coarse.dcm", 100, 40, "700"},
                            {"ct-rows-coarse.dcm", 100, 41, "1500"},
                            {"ct-rows-coarse.dcm", 101, 39, "300"},
                            {"ct-rows-coarse.dcm", 199, 99, "1200"},
                            // A colour ultrasound of 4 : 3 pixels, and one not corrected.
                            {"us-aspect.dcm", 10, 20, "R:144 G:152 B:152"},
                            {"us-aspect.dcm", 11, 20, "R:10 G:200 B:30"},
                            {"us-aspect.dcm", 10, 21, "R:250 G:0 B:90"},
                            {"us-aspect.dcm", 79, 59, "R:1 G:2 B:3"},
                            {"us-unequal.dcm", 10, 20, "R:144 G:152 B:152"}};
    // One box per file; its probes unflipped, then flipped.
    QStringList files;
    for (const Probe& probe : probes) {
        if (!files.contains(QString::fromLatin1(probe.file)))
            files << QString::fromLatin1(probe.file);
    }
    for (const QString& file : qAsConst(files)) {
        Board b({file}, 8, 2, false, true);
        ZeDicomImage* image = b.image();
        // Every stored row and column is on screen.
        QVERIFY(image->displayRowsPerRow() >= 1.0 && image->displayColumnsPerColumn() >= 1.0);
        const bool colour = !image->isMonochrome();
        for (bool flipped : {false, true}) {
            if (flipped)
                b.box->addHorizontalFlip(true);
            for (const Probe& probe : probes) {
                if (file != QLatin1String(probe.file))
                    continue;
                QString value = colour ? fileColour(file, probe.column, probe.row)
                                       : QString::number(fileValue(file, probe.column, probe.row));
                if (probe.value)
                    QCOMPARE(value, QString::fromLatin1(probe.value)); // the fixture's marker
                const QString expected = QStringLiteral("X: %1 px Y: %2 px\nValue: %3%4")
                                             .arg(probe.column)
                                             .arg(probe.row)
                                             .arg(value, colour ? QString() : QStringLiteral(" HU"));
                for (const QPointF& corner :
                     {QPointF(0.1, 0.1), QPointF(0.9, 0.1), QPointF(0.1, 0.9), QPointF(0.9, 0.9)}) {
                    // The note region's coordinates are the stored picture's,
                    // mirrored with the shown one.
                    const QPointF at = image->toDisplayPixel(QPointF(probe.column, probe.row) + corner);
                    b.moveScene(image->noteRegion()->mapToScene(at));
                    QVERIFY2(b.label() == expected,
                             qPrintable(QStringLiteral("%1%2 at %3,%4: \"%5\", not \"%6\"")
                                            .arg(file, flipped ? " flipped" : "")
                                            .arg(at.x())
                                            .arg(at.y())
                                            .arg(b.label(), expected)));
                }
            }
        }
    }
    // Rows 99 and 100 of the fine-row CT (1500 and 700 HU) stay apart on screen.
    Board b({QStringLiteral("ct-rows-fine.dcm")}, 8, 2, false, true);
    ZeDicomImage* image = b.image();
    QCOMPARE(image->boundingRect().size(), QSizeF(200, 200));
    auto grey = [image](int row) {
        return qGray(image->displayPixelAt(image->toDisplayPixel(QPointF(40.5, row + 0.5)).toPoint()));
    };
    QVERIFY2(grey(99) > grey(100) + 40, qPrintable(QStringLiteral("%1 %2").arg(grey(99)).arg(grey(100))));

    // The brightest marker found on the shown picture by its grey alone
    // (1500 HU, white in the window 0\3000; every other value is darker),
    // not placed by the image's own conversions: the probe there names the
    // file's column 40 and row 99 and their stored value.
    QPoint white(-1, -1);
    const QRectF shown = image->boundingRect();
    for (int y = 0; y < int(shown.height()) && white.x() < 0; ++y) {
        for (int x = 0; x < int(shown.width()) && white.x() < 0; ++x) {
            if (qGray(image->displayPixelAt(QPoint(x, y))) >= 250)
                white = QPoint(x, y);
        }
    }
    QVERIFY(white.x() >= 0);
    b.moveScene(image->mapToScene(QPointF(white) + QPointF(0.5, 0.5)));
    QCOMPARE(b.label(), QStringLiteral("X: 40 px Y: 99 px\nValue: %1 HU")
                            .arg(fileValue(QStringLiteral("ct-rows-fine.dcm"), 40, 99)));
    QCOMPARE(fileValue(QStringLiteral("ct-rows-fine.dcm"), 40, 99), 1500);
}

// Pixels 0.2 mm across and 0.3 mm down: angles, circles and ellipses give
// the body's values, the shapes drawn on screen scaled by the two spacings
// of a screen pixel. An ultrasound region's spacing is not corrected on
// screen: 45 degrees there are atan(15 / 10) = 56.31 in the body, a circle
// of 50 pixels an ellipse of 10 by 15 mm. An enhanced image's spacing in its
// shared functional groups is (its 200 rows are shown as 299): the same
// shapes are near what they look, 45 degrees atan(10.033 / 10) = 45.10, the
// circle an ellipse of 10 by 10.033 mm.
void TstMeasureTools::measuresOnUnequalSpacing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSizeF>("shown");
    QTest::addColumn<int>("action");
    QTest::addColumn<QPolygonF>("points");
    QTest::addColumn<QString>("label");
    const QPolygonF angle = points({{100, 150}, {150, 150}, {150, 100}});
    const QPolygonF between = points({{50, 150}, {100, 150}, {50, 150}, {100, 100}});
    const QPolygonF circle = points({{100, 100}, {150, 100}});
    const QString us = QStringLiteral("us-unequal.dcm");
    const QString mr = QStringLiteral("mr-groups.dcm");
    QTest::newRow("US region, angle")
        << us << QSizeF(200, 200) << 5 << angle << QStringLiteral("56.31\u00B0");
    QTest::newRow("US region, angle between lines")
        << us << QSizeF(200, 200) << 6 << between << QStringLiteral("56.31\u00B0 (303.69\u00B0)");
    // P by Ramanujan for semi-axes 10 and 15, A = 10 x 15 x 3.14159.
    QTest::newRow("US region, circle")
        << us << QSizeF(200, 200) << 4 << circle << QStringLiteral("R: 10.00 mm\nP: 79.33 mm\nA: 471.24 mm2");
    // A vertical axis of 50 pixels (15 mm, a = 7.5) widened to 35 pixels
    // across (b = 17.5 x 0.2 = 3.5 mm); the points a hair past the pixels, as
    // the ellipse's rectangle is taken on the integer grid.
    QTest::newRow("US region, ellipse on a vertical axis")
        << us << QSizeF(200, 200) << 1 << points({{100.000001, 50.000001}, {100.000001, 100.000002}})
        << QStringLiteral("P = 35.71 mm\nA = 82.47 mm2");
    // 50 screen rows are 50 x 200 / 299 stored rows of 0.3 mm.
    QTest::newRow("functional groups, angle")
        << mr << QSizeF(200, 299) << 5 << angle << QStringLiteral("45.10\u00B0");
    QTest::newRow("functional groups, angle between lines")
        << mr << QSizeF(200, 299) << 6 << between << QStringLiteral("45.10\u00B0 (314.90\u00B0)");
    QTest::newRow("functional groups, circle")
        << mr << QSizeF(200, 299) << 4 << circle << QStringLiteral("R: 10.00 mm\nP: 62.94 mm\nA: 315.21 mm2");
}

void TstMeasureTools::measuresOnUnequalSpacing()
{
    QFETCH(QString, file);
    QFETCH(QSizeF, shown);
    QFETCH(int, action);
    QFETCH(QPolygonF, points);
    QFETCH(QString, label);
    Board b({file}, action, 2, false, true);
    QCOMPARE(b.image()->boundingRect().size(), shown);
    if (action == 1) {
        b.click(points.at(0));
        b.move(points.at(0), points.at(1));
        b.click(points.at(1));
        b.move(points.at(1), points.at(1) + QPointF(1, 0)); // one step wider
        b.click(points.at(1) + QPointF(1, 0));
    } else {
        for (int k = 0; k < points.size(); ++k) {
            if (k > 0)
                b.move(points.at(k - 1), points.at(k));
            b.click(points.at(k));
        }
    }
    QCOMPARE(b.host.questions.size(), 0);
    QCOMPARE(b.records().size(), 1);
    QCOMPARE(b.records().first()->labelTemplate->text, label);
}

// A label keeps its place beside its shape on screen, at any zoom and
// through the flips, which mirror it about the shape: a distance's label
// sets off from the line's midpoint (to the other side after a flip), a
// circle's stays centred on the circle across, an area's and a vertebra's
// on their outline both ways. The zoom is the box's zoom key, the flips its
// menu's.
void TstMeasureTools::labelsKeepTheirPlaceOnScreen_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("horizontal");
    for (bool horizontal : {true, false}) {
        const char* flip = horizontal ? "horizontal flip" : "vertical flip";
        QTest::addRow("distance, %s", flip) << 0 << horizontal;
        QTest::addRow("circle, %s", flip) << 4 << horizontal;
        QTest::addRow("area, %s", flip) << 2 << horizontal;
        QTest::addRow("vertebra, %s", flip) << 3 << horizontal;
    }
}

void TstMeasureTools::labelsKeepTheirPlaceOnScreen()
{
    QFETCH(int, action);
    QFETCH(bool, horizontal);
    Board b({action == 3 ? "ct-measure.dcm" : "ct-unit.dcm"}, action, 2, false, true);
    if (action == 2) {
        for (const QPointF& p : {QPointF(40, 40), QPointF(80, 40), QPointF(80, 70)})
            b.click(p);
        b.doubleClick(QPointF(80, 70));
    } else if (action == 3) {
        // The ten points of a vertebra, then its name from the chooser.
        for (int k = 0; k < 10; ++k)
            b.click(QPointF(100 + 10 * k, k % 2 ? 140 : 100));
        QCOMPARE(b.box->choosers, 1);
        b.box->vertebraSelected(ZeMorphometryDialog::L1);
    } else {
        b.twoClicks(QPointF(60, 60), QPointF(70, 60));
    }
    QCOMPARE(b.records().size(), 1);
    ZeSceneText* label = b.records().first()->liveLabel;
    QVERIFY(label && label->parentItem());
    QGraphicsItem* shape = nullptr;
    for (QGraphicsItem* item : label->parentItem()->childItems()) {
        if (!shape && (action <= 1 || action == 4 ? dynamic_cast<ZeMeasureLine*>(item) != nullptr
                                                  : dynamic_cast<QGraphicsPolygonItem*>(item) != nullptr))
            shape = item;
    }
    QVERIFY(shape);
    auto anchor = [&]() {
        if (auto* line = dynamic_cast<ZeMeasureLine*>(shape)) {
            const QLineF l = line->line();
            return line->mapToScene(action == 0 ? l.center() : l.p1());
        }
        return shape->mapToScene(shape->boundingRect().center());
    };
    auto flip = [&](bool on) {
        if (horizontal)
            b.box->addHorizontalFlip(on);
        else
            b.box->addVerticalFlip(on);
    };
    // The mirror acts across the flip's axis on the box of the lines it moves.
    const bool all = !horizontal;
    const QRectF first = labelOnScreen(b, label, anchor(), all);
    for (int zoom = 0; zoom < 2; ++zoom) {
        if (zoom == 1)
            b.box->zoomIn();
        const QRectF shown = labelOnScreen(b, label, anchor(), all);
        flip(true);
        const QRectF flipped = labelOnScreen(b, label, anchor(), all);
        flip(false);
        const QRectF back = labelOnScreen(b, label, anchor(), all);
        const QString where = QStringLiteral("zoom %1: %2,%3 %4,%5 %6,%7 (%8 x %9)")
                                  .arg(b.image()->displayedZoom())
                                  .arg(shown.left())
                                  .arg(shown.top())
                                  .arg(flipped.left())
                                  .arg(flipped.top())
                                  .arg(back.left())
                                  .arg(back.top())
                                  .arg(shown.width())
                                  .arg(shown.height());
        // The same place at every zoom, and again after the second flip.
        QVERIFY2(near(shown.topLeft(), first.topLeft(), 1.5) && near(back.topLeft(), shown.topLeft(), 0.5),
                 qPrintable(where));
        if (horizontal)
            QVERIFY2(std::fabs(flipped.right() + shown.left()) <= 1.5 && std::fabs(flipped.top() - shown.top()) <= 1.5,
                     qPrintable(where));
        else
            QVERIFY2(std::fabs(flipped.bottom() + shown.top()) <= 1.5 &&
                         std::fabs(flipped.left() - shown.left()) <= 1.5,
                     qPrintable(where));
        // A circle's label is centred on it across; an area's and a
        // vertebra's on the middle of their outline.
        if (action == 4 && horizontal)
            QVERIFY2(std::fabs(shown.center().x()) <= 1.5 && std::fabs(flipped.center().x()) <= 1.5,
                     qPrintable(where));
        if (action == 2 || action == 3)
            QVERIFY2(near(shown.center(), QPointF(), 1.5) && near(flipped.center(), QPointF(), 1.5),
                     qPrintable(where));
    }
}

// A distance drawn on a flipped image, and the image built anew by the
// worker (as after the cache let the first one go) and delivered to its
// cell: the flip comes back, and the label with it on the side of the line
// where it stood, at the same place on screen.
void TstMeasureTools::labelComesBackWhereItStood()
{
    Board b({"ct-unit.dcm"}, 0, 2, false, true);
    b.box->addHorizontalFlip(true);
    QVERIFY(b.image()->horizontalFlip());
    b.twoClicks(QPointF(60, 60), QPointF(70, 60));
    QCOMPARE(b.records().size(), 1);
    const ZeMeasureRecord* record = b.records().first();
    auto placed = [&]() {
        ZeSceneText* label = record->liveLabel;
        const ZeMeasureLine* line = nullptr;
        for (QGraphicsItem* item :
             label && label->parentItem() ? label->parentItem()->childItems() : QList<QGraphicsItem*>())
            line = line ? line : dynamic_cast<ZeMeasureLine*>(item);
        return line ? labelOnScreen(b, label, line->mapToScene(line->line().center()), false) : QRectF();
    };
    const QRectF drawn = placed();
    QVERIFY(drawn.isValid());
    // As drawn: from the line's midpoint to the right.
    QVERIFY2(drawn.left() >= 0.0, qPrintable(QStringLiteral("%1").arg(drawn.left())));

    ZeDicomImage* fresh = zeWorkerImage(displayFixture(QStringLiteral("ct-unit.dcm")));
    b.images << fresh;
    // The page built again, its cell waiting for the worker's answer.
    b.box->resetView(1);
    b.box->manageImages({fresh});
    QCOMPARE(b.box->currentImage(), fresh);
    QVERIFY(fresh->horizontalFlip());
    QVERIFY(record->liveLabel && record->liveLabel->scene());
    const QRectF again = placed();
    QVERIFY2(near(again.topLeft(), drawn.topLeft(), 1.5),
             qPrintable(QStringLiteral("drawn at %1,%2, again at %3,%4")
                            .arg(drawn.left())
                            .arg(drawn.top())
                            .arg(again.left())
                            .arg(again.top())));
}

void TstMeasureTools::valueProbe_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("unit"); // "HU", "" or "RGB"
    QTest::newRow("CT") << "ct.dcm" << "HU";
    QTest::newRow("slope 2.5") << "slope.dcm" << "HU";
    QTest::newRow("MR") << "mr-coronal.dcm" << "";
    QTest::newRow("modality ct") << "ct-lowercase.dcm" << "";
    QTest::newRow("RGB") << "rgb.dcm" << "RGB";
}

void TstMeasureTools::valueProbe()
{
    QFETCH(QString, file);
    QFETCH(QString, unit);
    Board b({file}, 8);
    ZeDicomImage* image = b.image();
    // Pixel (12, 9), off its corner so that rounding and truncation agree,
    // pointed at through the viewport: within a viewport pixel of (12.3, 9.3).
    const QPointF p(12.3, 9.3);
    const QTransform t = image->sceneTransform();
    const double viewportPixel = 1.0 / std::sqrt(t.m11() * t.m11() + t.m12() * t.m12());
    QVERIFY2(viewportPixel < 0.25, qPrintable(QString::number(viewportPixel)));
    b.pointAt(b.viewportPixel(b.at(p)));
    QString second;
    if (unit == QLatin1String("RGB")) {
        // The file's samples, not the shown picture's.
        second = QStringLiteral("Value: ") + fileColour(file, 12, 9);
    } else {
        second = QStringLiteral("Value: %1").arg(image->pixelValue(p));
        if (!unit.isEmpty())
            second += QStringLiteral(" HU");
    }
    QCOMPARE(b.label(), QStringLiteral("X: 12 px Y: 9 px\n") + second);
    QVERIFY(b.context()->currentLabel->isVisible());
    // One record per release, the point centred on it.
    b.clickAt(b.viewportPixel(b.at(p)));
    b.clickAt(b.viewportPixel(b.at(QPointF(20, 20))));
    QCOMPARE(b.records().size(), 2);
    const ZeMeasureRecord* record = b.records().first();
    QCOMPARE(record->measureType, ZeMeasure::Value);
    QCOMPARE(record->regionId, -1);
    QVERIFY(near(record->pointTemplate->rect.topLeft(), QPointF(10.3, 7.3), viewportPixel));
    QCOMPARE(record->pointTemplate->rect.size(), QSizeF(4, 4));
    QCOMPARE(record->labelTemplate->text, QStringLiteral("X: 12 px Y: 9 px\n") + second);
    QVERIFY(image->measuresApplied());
}

void TstMeasureTools::valueProbeCrossesImages()
{
    Board b({"ct.dcm", "mr-coronal.dcm"}, 8);
    b.move(QPointF(5, 5), QPointF(5, 5), 0);
    ZeMeasure* first = b.context()->currentMeasure;
    QVERIFY(first);
    QCOMPARE(first->parentItem(), static_cast<QGraphicsItem*>(b.image(0)->noteRegion().data()));
    b.move(QPointF(5, 5), QPointF(6, 6), 1);
    QCOMPARE(b.groupsInScene(), 1);
    QCOMPARE(b.context()->currentMeasure->parentItem(), static_cast<QGraphicsItem*>(b.image(1)->noteRegion().data()));
    // Off every image the probe goes.
    b.moveScene(QPointF(-10, -10));
    QCOMPARE(b.groupsInScene(), 0);
    QVERIFY(!b.context()->currentMeasure);
    QVERIFY(b.records().isEmpty());
}

// The probe and a distance as the user's mouse gives them, through the
// view's viewport, on an image zoomed in and flipped with the box's
// commands: the probe names the file's column and row under the pointer and
// their stored value; the distance's ends are the file pixels pointed at and
// its length is theirs at the file's spacing (within what one viewport pixel
// spans).
void TstMeasureTools::probeAndDistanceThroughTheViewport()
{
    const QRect viewport(QPoint(0, 0), QSize(420, 420));
    {
        Board b({"ct.dcm"}, 8, 2, false, true);
        ZeDicomImage* image = b.image();
        b.box->zoomIn();
        b.box->addHorizontalFlip(true);
        QVERIFY(image->horizontalFlip());
        for (const QPoint& pixel : {QPoint(30, 22), QPoint(36, 27), QPoint(27, 25)}) {
            const QPointF centre = image->toDisplayPixel(QPointF(pixel) + QPointF(0.5, 0.5));
            const QPoint pos = b.viewportPixel(image->noteRegion()->mapToScene(centre));
            QVERIFY(viewport.contains(pos));
            b.pointAt(pos);
            QCOMPARE(b.label(), QStringLiteral("X: %1 px Y: %2 px\nValue: %3 HU")
                                    .arg(pixel.x())
                                    .arg(pixel.y())
                                    .arg(fileValue(QStringLiteral("ct.dcm"), pixel.x(), pixel.y())));
        }
    }
    {
        // 512 x 512 at 0.5 mm, zoomed in until a file pixel spans several
        // viewport pixels; the two ends lie on one side of the centre, so
        // that a flip left out puts them elsewhere.
        Board b({"ct-measure.dcm"}, 0);
        ZeDicomImage* image = b.image();
        b.box->addHorizontalFlip(true);
        auto scaleOf = [image]() {
            const QTransform t = image->sceneTransform();
            return std::sqrt(t.m11() * t.m11() + t.m12() * t.m12());
        };
        for (int i = 0; i < 8 && scaleOf() < 3.0; ++i)
            b.box->zoomIn();
        const double scale = scaleOf();
        QVERIFY2(scale >= 3.0, qPrintable(QString::number(scale)));
        // The file's pixels; a record keeps them in the stored picture's
        // coordinates, the note region's, mirrored with the shown picture.
        const QPointF from = image->toDisplayPixel(QPointF(236.5, 250.5));
        const QPointF to = image->toDisplayPixel(QPointF(266.5, 290.5)); // 30 x 40 pixels: 25 mm
        QList<QPoint> ends;
        for (const QPointF& p : {from, to}) {
            ends << b.viewportPixel(image->noteRegion()->mapToScene(p));
            QVERIFY(viewport.contains(ends.last()));
        }
        // Shown, the left end is the file's right one.
        QVERIFY(ends.at(0).x() > ends.at(1).x());
        b.clickAt(ends.at(0));
        b.pointAt(ends.at(1));
        b.clickAt(ends.at(1));
        QCOMPARE(b.records().size(), 1);
        const ZeMeasureRecord* record = b.records().first();
        QCOMPARE(record->measureType, ZeMeasure::Distance);
        // One viewport pixel is 1 / scale of a file pixel.
        const double pixelEps = 1.0 / scale;
        const QLineF line = record->firstLineTemplate->line;
        QVERIFY2(near(line.p1(), from, pixelEps), qPrintable(QStringLiteral("%1,%2").arg(line.x1()).arg(line.y1())));
        QVERIFY2(near(line.p2(), to, pixelEps), qPrintable(QStringLiteral("%1,%2").arg(line.x2()).arg(line.y2())));
        const QString label = b.label().isEmpty() ? record->labelTemplate->text : b.label();
        QVERIFY2(label.endsWith(QLatin1String(" mm")), qPrintable(label));
        const double mm = label.chopped(3).toDouble();
        QVERIFY2(std::fabs(mm - 25.0) <= 2 * 0.5 * pixelEps + 0.005, qPrintable(label));
    }
}

// Picking another tool mid-drawing drops what was drawn; the next measure starts fresh.
void TstMeasureTools::switchingToolsDropsTheDrawing_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("clicks"); // clicks that leave the measure half drawn
    QTest::addColumn<int>("total");  // clicks of a whole measure
    for (int action : {0, 4})
        QTest::newRow(qPrintable(QStringLiteral("action %1").arg(action))) << action << 1 << 2;
    QTest::newRow("ellipse") << 1 << 2 << 3;
    QTest::newRow("angle") << 5 << 2 << 3;
    QTest::newRow("angle between lines") << 6 << 3 << 4;
    QTest::newRow("arrow") << 7 << 1 << 2;
    QTest::newRow("area") << 2 << 2 << 0;
    QTest::newRow("morphometry") << 3 << 4 << 0;
}

void TstMeasureTools::switchingToolsDropsTheDrawing()
{
    QFETCH(int, action);
    QFETCH(int, clicks);
    QFETCH(int, total);
    Board b({"ct-measure.dcm"}, action);
    const QList<QPointF> points{{20, 20}, {80, 20}, {60, 60}, {90, 100}};
    auto draw = [&](int n) {
        for (int k = 0; k < n; ++k) {
            if (k > 0)
                b.move(points.at(k - 1), points.at(k));
            b.click(points.at(k));
        }
    };
    draw(clicks);
    QCOMPARE(b.groupsInScene(), 1);
    b.box->resetMeasureBool();
    QCOMPARE(b.groupsInScene(), 0);
    QVERIFY(!b.context()->currentMeasure);
    QVERIFY(b.context()->vertexList.isEmpty());
    QVERIFY(b.records().isEmpty());
    if (total == 0) {
        draw(3);
        QCOMPARE(b.context()->vertexList.size(), 3);
        if (action == 2) {
            b.doubleClick(points.at(2));
            QCOMPARE(b.records().size(), 1);
            QVERIFY(b.context()->vertexList.isEmpty());
        }
        return;
    }
    draw(total);
    QCOMPARE(b.records().size(), 1);
    QCOMPARE(b.groupsInScene(), 1);
}

// ---- Records are values ----------------------------------------------------------------------

void TstMeasureTools::recordsAreValues()
{
    QList<ZeMeasureRecord*> clones;
    {
        Board b({"ct-measure.dcm"}, 0, 2, true);
        b.twoClicks(QPointF(10, 10), QPointF(110, 10));
        b.host.action = 4;
        b.twoClicks(QPointF(200, 200), QPointF(210, 200));
        b.host.action = 5;
        b.click(QPointF(100, 300));
        b.move(QPointF(100, 300), QPointF(180, 300));
        b.click(QPointF(180, 300));
        b.move(QPointF(180, 300), QPointF(100, 220));
        b.click(QPointF(100, 220));
        b.host.action = 7;
        b.twoClicks(QPointF(300, 30), QPointF(350, 60));
        b.host.action = 8;
        b.move(QPointF(400, 400), QPointF(400, 400));
        b.click(QPointF(400, 400));
        b.host.action = 2;
        for (const QPointF& p : {QPointF(300, 300), QPointF(400, 300), QPointF(400, 350)})
            b.click(p);
        b.doubleClick(QPointF(400, 350));
        b.host.action = 1;
        b.click(QPointF(20, 450));
        b.move(QPointF(20, 450), QPointF(60, 450));
        b.click(QPointF(60, 450));
        b.move(QPointF(60, 450), QPointF(61, 450));
        b.click(QPointF(61, 450));
        QCOMPARE(b.records().size(), 7);
        for (const ZeMeasureRecord* record : b.records())
            clones << cloneMeasureRecord(*record);
    } // the box, its scene and the image are gone
    QSet<QString> ids;
    QSet<int> kinds;
    for (const ZeMeasureRecord* clone : clones) {
        QVERIFY(!clone->liveLabel);
        ids << clone->measureId;
        kinds << clone->measureType;
        if (clone->labelTemplate)
            QVERIFY(!clone->labelTemplate->text.isEmpty());
    }
    QCOMPARE(ids.size(), 7);
    QCOMPARE(kinds, (QSet<int>{ZeMeasure::Distance, ZeMeasure::Circle, ZeMeasure::Angle, ZeMeasure::Arrow,
                                ZeMeasure::Value, ZeMeasure::Area, ZeMeasure::Ellipse}));

    // Restored on a new image object of the same file, every kind shows.
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(makeBox(&host, 0));
    ZeDicomImage* image = displayImage(QStringLiteral("ct-measure.dcm"));
    box->measureRecords = clones;
    box->applyMeasures(image);
    QSet<int> shown;
    for (QGraphicsItem* child : image->childItems())
        for (QGraphicsItem* item : child->childItems())
            if (auto* group = dynamic_cast<ZeMeasure*>(item))
                shown << group->measureType;
    QCOMPARE(shown, kinds);
    box.reset();
    dropDelivered({image});
}

QTEST_MAIN(TstMeasureTools)
#include "tst_measure_tools.moc"
