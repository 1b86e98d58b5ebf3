// What a cell draws around its image: where the overlay texts stand, the
// fixed texts and the high-quality warning, the rulers, the colour bar and
// the progress indicator.
#include "ZeAnnotationFixedText.h"
#include "ZeAnnotationText.h"
#include "ZeColorTable.h"
#include "ZeDicom.h"
#include "ZeDicomImage.h"
#include "ZeGridItem.h"
#include "ZeLocalizerImage.h"
#include "ZeOpenglAnnotation.h"
#include "ZeProgressIndicatorItem.h"
#include "ZeRuleBase.h"
#include "ZeRules.h"
#include "ZeWorkerImage.h"

#include <QGLFormat>
#include <QGraphicsScene>
#include <QPainter>
#include <QSignalSpy>
#include <QTextDocument>
#include <QThread>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// The answers a cell asks of its owner, kept to the minimum: no cache thread, no localizer for any
// image, and a frame level a test can change.
class FakeOwner : public ZeGridItem::Owner
{
public:
    // Public and writable, because manyFramesShowNumberAndTemplateOnly raises it to 200 while a
    // cell of 150 frames is on show. The default of 100 lies above the 4 that makeCell passes as
    // its default count.
    int level = 100;
    QThread* cacheThread() const override { return nullptr; }
    bool hasLocalizer(ZeDicomImage*) const override { return false; }
    int multiframeLevelAnnotations() const override { return level; }
};

QString fixture(const QString& name)
{
    // The macro must be a string literal: it is joined to the slash at compile time. Names are
    // therefore relative and start without a slash.
    return QStringLiteral(ZE_FIXTURES_DIR "/") + name;
}

// Built by a loader thread, as the program builds every image it shows.
ZeDicomImage* loadImage(const QString& name, int frame = 0)
{
    // The frame counts from zero: frame 6 is the one later shown as "7/150". The caller owns the
    // image and deletes it once the cell has let go of it.
    return zeWorkerImage(fixture(name), frame);
}

// Cells are built with this font and the expected sizes are measured with it too, so the
// comparisons hold whatever font the platform puts in its place.
QFont testFont()
{
    return QFont(QStringLiteral("DejaVu Sans"), 10);
}

// Width and height as the overlay measures a text.
QSize measured(const QFont& font, const QString& text)
{
    // QRect's right() and bottom() are the last pixel inside, so one is added: left 2 and right 41
    // make a width of 40.
    const QRect r = QFontMetrics(font).boundingRect(text);
    return QSize(r.right() - r.left() + 1, r.bottom() - r.top() + 1);
}

// Builds a cell at the scene's origin, so cell and scene coordinates agree. The three optional
// flags switch the overlay texts, the rulers and the colour bar; tests turn on just what they look
// at, so that other children do not disturb their counts.
ZeGridItem* makeCell(QGraphicsScene* scene, FakeOwner* owner, const QSizeF& size, bool annotations = true,
                     bool rules = false, bool colorTable = false, int count = 4)
{
    auto* cell = new ZeGridItem(QRectF(QPointF(0, 0), size), count, owner, annotations, false, rules, colorTable,
                                QColor(Qt::black), testFont(), QColor(Qt::yellow), QPen(Qt::green));
    // The scene owns the cell from here and deletes it at its own end, which is why the tests
    // empty their cells but do not delete them.
    scene->addItem(cell);
    return cell;
}

// Collects the direct children that are a T or derive from it, not grandchildren: ticks are found
// by asking the ruler, not the cell. Qt returns children in stacking order, and equal ones in the
// order they were added, which the ruler tests need when they index ticks.
template <class T> QList<T*> childrenOf(const QGraphicsItem* item)
{
    QList<T*> out;
    for (QGraphicsItem* child : item->childItems()) {
        // QGraphicsItem is no QObject, so qobject_cast cannot be used on it.
        if (auto* t = dynamic_cast<T*>(child))
            out << t;
    }
    return out;
}

// Where a text's letters stand in its parent: inside the text item's
// document margin, as wide and high as the overlay measures them.
QRectF glyphs(const QGraphicsTextItem* text)
{
    // QGraphicsTextItem insets its text by the document margin, so pos() is the corner of the item
    // and not of the letters. Comparing whole items instead would report overlaps of empty
    // margins.
    const double margin = text->document()->documentMargin();
    return QRectF(text->pos() + QPointF(margin, margin), QSizeF(measured(text->font(), text->toPlainText())));
}

// Finds a text by its slot: 0 to 2 are the top row from left to right, 3 and 4 the left and right
// centre, 6 the bottom centre and 7 the bottom right. It returns the first match, so it cannot
// reveal a duplicate, and null where the slot is empty, which tests use to prove that a text is
// absent.
ZeAnnotationText* textAt(const ZeGridItem* cell, int position, int line)
{
    for (ZeAnnotationText* text : childrenOf<ZeAnnotationText>(cell)) {
        if (text->position() == position && text->line() == line)
            return text;
    }
    return nullptr;
}

// A localizer picture of 90 x 60.
class SizedLocalizer : public ZeLocalizerImage
{
public:
    // A fixed size makes the expected shift depend on nothing but the scale the cell gives the
    // localizer.
    QRectF boundingRect() const override { return QRectF(0, 0, 90, 60); }
};

// Takes everything out of the cell while the image still lives. It has to come before the image is
// deleted, since the cell stays in the scene and would go on referring to it.
void release(ZeGridItem* cell)
{
    cell->removeItems();
}

// Paints a part of the scene one to one: pixel (x, y) of the result is the scene point
// area.topLeft() + (x, y), so tests can look up pixels by scene coordinates.
QImage render(QGraphicsScene* scene, const QRectF& area)
{
    QImage shot(area.size().toSize(), QImage::Format_RGB32);
    // A new QImage has undefined pixels; without the fill, places the scene leaves unpainted would
    // hold random colours.
    shot.fill(Qt::black);
    QPainter painter(&shot);
    // Source and target have the same size, so the aspect-keeping fit of QGraphicsScene::render
    // scales by 1.
    scene->render(&painter, QRectF(QPointF(0, 0), area.size()), area);
    return shot;
}

} // namespace

// Qt Test runs each private slot as a test of its own and takes a slot ending in _data as the row
// source of its namesake. A new test has to be declared here to run. The tests share no state:
// each builds its own scene, owner, cells and images.
class TstOverlay : public QObject
{
    Q_OBJECT

private slots:
    void linesStandInTheirSlots();
    void localizerPushesTopLeftOnly();
    void longLinesAreElided_data();
    void longLinesAreElided();
    void manyFramesShowNumberAndTemplateOnly();
    void videoGetsNoNumberNorWarning();
    void indicatorsFollowTheirCondition();
    void rebuildsKeepOneWarning();
    void removeKeepsPersistentTexts();
    void orientationLetters_data();
    void orientationLetters();
    void rightLetterClearsTheColourBar();
    void warningPredicate_data();
    void warningPredicate();
    void rulersOnCalibratedImage();
    void narrowImageShortensBothRulers();
    void rulersMeasureNonSquarePixels();
    void noRulersWithoutUsableSpacing_data();
    void noRulersWithoutUsableSpacing();
    void hugeSpacingGivesTinyRuler();
    void rulersDieWithTheirImage();
    void rulerLineBoundsFollowLineAndPen();
    void colourBar_data();
    void colourBar();
    void colourBarTexts();
    void zeroSizeCell();
    void spinnerWaitsHalfASecond();
    void spinnerGeometry();
};

// Asks annotationPosition for single slots first, then checks that setImage really put the texts
// of the layout there.
void TstOverlay::linesStandInTheirSlots()
{
    QGraphicsScene scene;
    FakeOwner owner;
    ZeGridItem* cell = makeCell(&scene, &owner, QSizeF(600, 400));
    ZeDicomImage* image = loadImage(QStringLiteral("overlay/ct512.dcm"));
    // setImage returns the image the cell shows, which is a copy if another cell already shows
    // this one. The reference taken here is given back by image->release() at the end of the test.
    cell->setImage(image, nullptr, 0, 0, false)->addRef();
    const QFont font = testFont();
    const QSize t = measured(font, QStringLiteral("kV: 120"));
    // Bottom right, line 3 of 3: its last pixel row is 5 above the lower edge.
    const QPoint p = cell->annotationPosition(7, 3, QFontMetrics(font).boundingRect(QStringLiteral("kV: 120")), 3,
                                              nullptr);
    // The last line of a bottom column ends 5 pixels above the edge, and right-hand texts end 10
    // pixels before theirs. A text of 40 x 12 in this 600 x 400 cell would stand at (550, 383).
    QCOMPARE(p.y() + t.height(), 400 - 5);
    QCOMPARE(p.x(), 600 - (t.width() + 10));
    QCOMPARE(cell->annotationPosition(0, 1, QFontMetrics(font).boundingRect(QStringLiteral("x")), 0, nullptr),
             QPoint(0, 0));
    // The CT layout as placed: the patient name on top-left line 1 at the top edge.
    ZeAnnotationText* name = textAt(cell, 0, 1);
    // QVERIFY leaves the test on failure, so a missing text is reported here instead of being
    // dereferenced below.
    QVERIFY(name);
    QCOMPARE(name->toPlainText(), QStringLiteral("DOE JOHN"));
    QCOMPARE(name->pos(), QPointF(0, 0));
    QCOMPARE(name->font(), font);
    QCOMPARE(name->defaultTextColor(), QColor(Qt::yellow));
    // Markup stays literal text.
    ZeAnnotationText* description = textAt(cell, 2, 2);
    QVERIFY(description);
    // Had the text been set as HTML, toPlainText() would have dropped the tags and resolved the
    // ampersand.
    QCOMPARE(description->toPlainText(), QStringLiteral("<b>Head</b> & neck"));
    // The window text stands on line 9 of the bottom-right column of ten.
    ZeAnnotationText* window = image->windowLevelText();
    QCOMPARE(window->parentItem(), cell);
    QCOMPARE(window->line(), 9);
    const QSize w = measured(font, window->toPlainText());
    QCOMPARE(int(window->y()) + w.height(), 400 - (w.height() * 1 + 5));
    release(cell);
    image->release();
    delete image;
}

// Compares positions with and without a localizer, first with the localizer at place 0 and then at
// place 3. No image is needed, since annotationPosition takes the measured rectangle directly.
void TstOverlay::localizerPushesTopLeftOnly()
{
    QGraphicsScene scene;
    // Declared after the scene, so it is destroyed first and takes itself out of the scene; the
    // other order would have the scene delete an object on the stack.
    ZeGridItem cell(QRectF(0, 0, 600, 400));
    scene.addItem(&cell);
    auto* localizer = new SizedLocalizer();
    const QRect r = QFontMetrics(testFont()).boundingRect(QStringLiteral("DOE JOHN"));
    cell.addLocalizerImage(0, localizer);
    // addLocalizerImage may scale the picture, so the width is read after it. The check that it is
    // above zero keeps the comparison below from passing with no shift at all.
    const int width = int(localizer->boundingRect().width() * localizer->scale());
    QVERIFY(width > 0);
    QCOMPARE(cell.annotationPosition(0, 1, r, 0, localizer).x(), width);
    QCOMPARE(cell.annotationPosition(5, 1, r, 1, localizer).x(), 0);
    // At place 3 the localizer must move nothing, so each of the eight positions has to agree with
    // the answer for no localizer.
    cell.addLocalizerImage(3, localizer);
    for (int position = 0; position < 8; ++position)
        QCOMPARE(cell.annotationPosition(position, 1, r, 1, localizer),
                 cell.annotationPosition(position, 1, r, 1, nullptr));
    // Removal leaves the localizer to the test, which deletes it afterwards; the cell must have
    // let go of it first.
    cell.removeLocalizerImage();
    delete localizer;
}

// A cut text keeps the end that lies at its edge of the cell: the start on the left, the end on
// the right, and both ends in the centre, where the middle is left out.
void TstOverlay::longLinesAreElided_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("keepsStart");
    QTest::addColumn<bool>("keepsEnd");
    QTest::newRow("top left") << 0 << true << false;
    QTest::newRow("top centre") << 1 << true << true;
    QTest::newRow("top right") << 2 << false << true;
    QTest::newRow("centre left") << 3 << true << false;
    QTest::newRow("centre right") << 4 << false << true;
    QTest::newRow("bottom right") << 7 << false << true;
}

// Adds a line too long for its slot and reads from the words that survive on which side it was
// cut.
void TstOverlay::longLinesAreElided()
{
    QFETCH(int, position);
    QFETCH(bool, keepsStart);
    QFETCH(bool, keepsEnd);
    QGraphicsScene scene;
    FakeOwner owner;
    ZeGridItem* cell = makeCell(&scene, &owner, QSizeF(300, 300));
    ZeDicomImage* image = loadImage(QStringLiteral("overlay/ct512.dcm"));
    cell->setImage(image, nullptr, 0, 0, false)->addRef();
    tag_Annotation entry;
    // The part between the @ signs is replaced by the image's value. The literal words around it
    // mark the two ends, so that the lost one can be recognised.
    entry.templateText = QStringLiteral("Start @InstitutionName@ End");
    entry.position = position;
    // A line number well above those of the regular layout, so that textAt finds this entry and
    // not a text that setImage placed.
    entry.line = 20;
    QList<tag_Annotation> list{entry};
    cell->addAnnotationTexts(list, image);
    // addAnnotationTexts writes the filled-in text back into the caller's entry. It must be read
    // from the list, since the local entry was copied into it and stays unchanged.
    QVERIFY(list.first().text.startsWith(QLatin1String("Start Institution")));
    ZeAnnotationText* text = textAt(cell, position, 20);
    QVERIFY(text);
    const QString shown = text->toPlainText();
    // U+2026 is the single ellipsis character that Qt puts where it shortens a text.
    QVERIFY(shown.contains(QChar(0x2026)));
    QCOMPARE(shown.startsWith(QLatin1String("Start")), keepsStart);
    QCOMPARE(shown.endsWith(QLatin1String("End")), keepsEnd);
    // A line may take half of the cell's width: 300 / 2 = 150.
    QVERIFY(QFontMetrics(testFont()).horizontalAdvance(shown) <= 150);
    release(cell);
    image->release();
    delete image;
}

void TstOverlay::manyFramesShowNumberAndTemplateOnly()
{
    QGraphicsScene scene;
    FakeOwner owner;
    ZeGridItem* cell = makeCell(&scene, &owner, QSizeF(400, 400), true, false, false, 150);
    ZeDicomImage* image = loadImage(QStringLiteral("overlay/mf150.dcm"), 6);
    image->setMultiFrame(true);
    image->setImageNumber(6);
    cell->setImage(image, nullptr, 0, 0, false)->addRef();
    QVERIFY(textAt(cell, 0, 1)); // template lines
    // The number counts from one while the frame index counts from zero, so index 6 reads 7.
    QCOMPARE(textAt(cell, 7, 10)->toPlainText(), QStringLiteral("7/150"));
    QVERIFY(!textAt(cell, 7, 9));
    QVERIFY(!textAt(cell, 7, 8));
    QVERIFY(image->windowLevelText()->parentItem() != cell);
    // Below the owner's level the frame gets its texts again.
    owner.level = 200;
    // Changing the level alone moves nothing: the owner is asked again when resetImage places the
    // image anew. As 150 is now below 200, the window text returns to the cell.
    cell->resetImage(0, 0, nullptr);
    QCOMPARE(image->windowLevelText()->parentItem(), cell);
    QVERIFY(textAt(cell, 7, 8));
    release(cell);
    image->release();
    delete image;
}

void TstOverlay::videoGetsNoNumberNorWarning()
{
    QGraphicsScene scene;
    FakeOwner owner;
    ZeGridItem* cell = makeCell(&scene, &owner, QSizeF(400, 400));
    ZeDicomImage* image = loadImage(QStringLiteral("overlay/ct512.dcm"));
    // Set before setImage, so that the flag is already there when the texts are placed.
    image->setMpegVideo(true);
    cell->setImage(image, nullptr, 0, 0, false)->addRef();
    QVERIFY(textAt(cell, 0, 1));
    QVERIFY(!textAt(cell, 7, 10));
    QVERIFY(!textAt(cell, 7, 9));
    QVERIFY(childrenOf<ZeOpenglAnnotation>(cell).isEmpty());
    release(cell);
    image->release();
    delete image;
}

void TstOverlay::indicatorsFollowTheirCondition()
{
    QGraphicsScene scene;
    FakeOwner owner;
    ZeGridItem* cell = makeCell(&scene, &owner, QSizeF(400, 400));
    ZeDicomImage* image = loadImage(QStringLiteral("overlay/ct512.dcm"));
    cell->setImage(image, nullptr, 0, 0, false)->addRef();
    // Counts a mark only if it exists and is visible, so a mark that is merely hidden when its
    // condition ends passes as gone.
    auto visibleLines = [&]() {
        QList<int> lines;
        for (int line = 1; line <= 7; ++line) {
            ZeAnnotationText* t = textAt(cell, 7, line);
            if (t && t->isVisible())
                lines << line;
        }
        return lines;
    };
    // Where each shown mark stands.
    auto shownMarks = [&]() {
        // QMap keeps its keys sorted, so keys() can be compared with a list of ascending line
        // numbers.
        QMap<int, QPointF> marks;
        for (int line : visibleLines())
            marks.insert(line, textAt(cell, 7, line)->pos());
        return marks;
    };
    QCOMPARE(visibleLines(), QList<int>());
    // A mark is made when it is first shown, not for every image placed.
    for (int line = 1; line <= 7; ++line)
        QVERIFY(!textAt(cell, 7, line));
    // One made while the image is in the cell (a command of the box) stands
    // on its line at once, where placing the image again puts it.
    image->setHorizontalFlip(true);
    QMap<int, QPointF> inPlace = shownMarks();
    QCOMPARE(inPlace.keys(), QList<int>{6});
    // Placing the image again gives the reference position: equal maps before and after prove that
    // the mark made by the command already stood on its line.
    cell->resetImage(0, 0, nullptr);
    QCOMPARE(shownMarks(), inPlace);
    image->setHorizontalFlip(false);
    image->setVerticalFlip(true);
    image->setManualCalibration(0.3, 0.3);
    inPlace = shownMarks();
    QCOMPARE(inPlace.keys(), (QList<int>{3, 4, 5, 7}));
    cell->resetImage(0, 0, nullptr);
    QCOMPARE(shownMarks(), inPlace);
    release(cell);
    image->release();
    delete image;

    // An image shown through its VOI LUT.
    ZeGridItem* other = makeCell(&scene, &owner, QSizeF(400, 400));
    ZeDicomImage* voi = loadImage(QStringLiteral("display/voilut.dcm"));
    other->setImage(voi, nullptr, 0, 0, false)->addRef();
    QVERIFY(voi->isVoiLutApplied());
    ZeAnnotationText* mark = textAt(other, 7, 2);
    QVERIFY(mark && mark->isVisible());
    release(other);
    voi->release();
    delete voi;
}

// Each change of style builds the texts anew. Three changes in a row would show leftovers as a
// growing number of children.
void TstOverlay::rebuildsKeepOneWarning()
{
    QGraphicsScene scene;
    FakeOwner owner;
    ZeGridItem* cell = makeCell(&scene, &owner, QSizeF(400, 400));
    ZeDicomImage* image = loadImage(QStringLiteral("overlay/ct512.dcm"));
    cell->setImage(image, nullptr, 0, 0, false)->addRef();
    const int texts = childrenOf<ZeAnnotationText>(cell).size();
    for (int i = 0; i < 3; ++i)
        cell->setAnnotationStyle(QFont(QStringLiteral("DejaVu Sans"), 11 + i), QColor(Qt::cyan));
    QCOMPARE(childrenOf<ZeOpenglAnnotation>(cell).size(), 1);
    // Counted by hand, because textAt stops at its first match and would miss a second frame
    // number.
    int numbers = 0;
    for (ZeAnnotationText* text : childrenOf<ZeAnnotationText>(cell))
        numbers += text->position() == 7 && text->line() == 10 ? 1 : 0;
    QCOMPARE(numbers, 1);
    QCOMPARE(childrenOf<ZeAnnotationText>(cell).size(), texts);
    // No view shows this scene, and still the item is there: its existence does not depend on a
    // viewport, while warns() decides by the viewport's format.
    ZeOpenglAnnotation* warning = childrenOf<ZeOpenglAnnotation>(cell).first();
    QCOMPARE(warning->text(), QStringLiteral("High quality disabled"));
    QCOMPARE(warning->bitsStored(), 16);
    release(cell);
    image->release();
    delete image;
}

// Separates two kinds of texts: those that live as long as the image are only detached, while the
// layout lines, the frame number and the status marks are deleted.
void TstOverlay::removeKeepsPersistentTexts()
{
    QGraphicsScene scene;
    FakeOwner owner;
    ZeGridItem* cell = makeCell(&scene, &owner, QSizeF(400, 400));
    ZeDicomImage* image = loadImage(QStringLiteral("overlay/ct512.dcm"));
    image->setHorizontalFlip(true); // a status mark the cell shows
    cell->setImage(image, nullptr, 0, 0, false)->addRef();
    // QPointer turns null when its object is deleted, which tells deletion from detaching without
    // touching freed memory.
    QPointer<ZeAnnotationText> window = image->windowLevelText();
    QPointer<ZeAnnotationText> zoom = image->zoomText();
    QPointer<ZeAnnotationText> rotation = image->rotationText();
    QPointer<ZeAnnotationFixedText> left = image->leftOrientationText();
    QPointer<ZeAnnotationText> flip = image->horizontalFlipItem();
    QPointer<ZeAnnotationText> name = textAt(cell, 0, 1);
    QPointer<ZeAnnotationText> number = textAt(cell, 7, 10);
    QVERIFY(window && zoom && rotation && flip && name && number);
    cell->removeAnnotations();
    QVERIFY(window && zoom && rotation);
    // A detached text must have neither parent nor scene; otherwise the scene would delete it at
    // its end although the image still uses it.
    QVERIFY(!window->parentItem() && !window->scene());
    QVERIFY(left);
    QVERIFY(!left->scene());
    QVERIFY(!flip && !name && !number);
    QVERIFY(childrenOf<ZeAnnotationText>(cell).isEmpty());
    QVERIFY(childrenOf<ZeOpenglAnnotation>(cell).isEmpty());
    // Removing the annotations must not empty the cell: the image stays on show.
    QCOMPARE(cell->dicomImage(), image);
    release(cell);
    image->release();
    delete image;
}

// Images come from the loader with their letters only: the cell that shows
// one makes the four markers, also for the copy a second cell shows, and a
// cell without annotations shows none.
void TstOverlay::orientationLetters_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("letters"); // left, right, top, bottom
    QTest::newRow("axial CT") << "overlay/ct512.dcm" << QStringList{"R", "L", "A", "P"};
    QTest::newRow("coronal CT") << "display/ct-coronal.dcm" << QStringList{"R", "L", "H", "F"};
    QTest::newRow("sagittal MR") << "display/mr-sagittal.dcm" << QStringList{"A", "P", "H", "F"};
}

// Follows one image through three cells: the first shows the image itself, the second a copy, and
// the third has no annotations.
void TstOverlay::orientationLetters()
{
    QFETCH(QString, file);
    QFETCH(QStringList, letters);
    QGraphicsScene scene;
    FakeOwner owner;
    ZeDicomImage* image = loadImage(file);
    QVERIFY(!image->leftOrientationText()); // the loader made no text item
    QCOMPARE(image->currentOrientation(Qt::LeftEdge), letters.at(0));
    // A failing QVERIFY in this lambda returns from the lambda alone, so the test asks
    // currentTestFailed() after the first call.
    auto check = [&](ZeGridItem* cell, ZeDicomImage* shown) {
        // The order left, right, top, bottom is shared with the letters of the rows and with the
        // positions and edge arrays; index i must mean the same side in all four.
        const QPointer<ZeAnnotationFixedText> markers[] = {shown->leftOrientationText(),
                                                           shown->rightOrientationText(),
                                                           shown->topOrientationText(),
                                                           shown->bottomOrientationText()};
        const int positions[] = {3, 4, 1, 6};
        const QRectF r = cell->boundingRect();
        for (int i = 0; i < 4; ++i) {
            QVERIFY2(markers[i], qPrintable(letters.at(i)));
            QCOMPARE(markers[i]->toPlainText(), letters.at(i));
            QCOMPARE(markers[i]->parentItem(), cell);
            QCOMPARE(markers[i]->position(), positions[i]);
            const QRectF at = glyphs(markers[i]);
            QVERIFY(r.contains(at));
            const QPointF c = at.center();
            // Each letter's centre must lie in the outer quarter at its side. In the 400 x 300
            // cell that is x below 100, x above 300, y below 75 and y above 225.
            const bool edge[] = {c.x() < r.width() / 4, c.x() > r.width() * 3 / 4, c.y() < r.height() / 4,
                                 c.y() > r.height() * 3 / 4};
            QVERIFY2(edge[i], qPrintable(letters.at(i)));
        }
    };
    ZeGridItem* cell = makeCell(&scene, &owner, QSizeF(400, 300));
    cell->setImage(image, nullptr, 0, 0, false)->addRef();
    check(cell, image);
    if (QTest::currentTestFailed())
        return;
    // A second cell shows a copy of its own.
    ZeGridItem* second = makeCell(&scene, &owner, QSizeF(300, 500));
    // The image is still on show in the first cell, so the second gets a copy with four markers of
    // its own, and neither cell takes the other's items.
    ZeDicomImage* copy = second->setImage(image, nullptr, 0, 0, false);
    QVERIFY(copy && copy != image);
    copy->addRef();
    check(second, copy);
    release(second);
    // Without annotations the letters stay off the cell.
    ZeGridItem* plain = makeCell(&scene, &owner, QSizeF(300, 300), false);
    // The first cell is emptied before the next setImage; otherwise that would return a copy, and
    // the check below looks at the image itself.
    release(cell);
    plain->setImage(image, nullptr, 0, 0, false)->addRef();
    // The markers may have outlived the first cell as detached items, so either no marker or one
    // with another parent is right.
    QVERIFY(!image->leftOrientationText() || image->leftOrientationText()->parentItem() != plain);
    release(plain);
    image->release();
    delete image;
}

// The right letter stands left of the colour bar and of the window values
// beside it.
void TstOverlay::rightLetterClearsTheColourBar()
{
    QGraphicsScene scene;
    FakeOwner owner;
    // The large cell leaves room for the bar; in the small one the bar, the values and the letter
    // compete for 200 pixels.
    for (const QSizeF& size : {QSizeF(700, 600), QSizeF(200, 200)}) {
        ZeGridItem* cell = makeCell(&scene, &owner, size, true, false, true);
        ZeDicomImage* image = loadImage(QStringLiteral("overlay/ct512.dcm"));
        cell->setImage(image, nullptr, 0, 0, false)->addRef();
        ZeAnnotationFixedText* right = image->rightOrientationText();
        QVERIFY(right && right->parentItem() == cell);
        const QRectF letter = glyphs(right);
        QVERIFY(cell->boundingRect().contains(letter));
        QVERIFY(!letter.intersects(childrenOf<ZeColorTable>(cell).first()->rect()));
        // The window values stand to the left of the bar, so a letter that clears the bar alone
        // could still cover one of them.
        for (ZeAnnotationText* value :
             {image->windowMaxText().data(), image->windowCenterText().data(), image->windowMinText().data()})
            QVERIFY(!letter.intersects(glyphs(value)));
        release(cell);
        image->release();
        delete image;
    }
}

// The warning needs both conditions: an image of more than 8 bits, here 12, and at least one
// colour buffer below 10 bits. The 10/8/8 row proves that one deep channel is not enough.
void TstOverlay::warningPredicate_data()
{
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("warns");
    QTest::newRow("8/8/8, 12 bits") << 8 << 8 << 8 << 12 << true;
    QTest::newRow("10/10/10, 12 bits") << 10 << 10 << 10 << 12 << false;
    QTest::newRow("10/8/8, 12 bits") << 10 << 8 << 8 << 12 << true;
    QTest::newRow("8/8/8, 8 bits") << 8 << 8 << 8 << 8 << false;
    QTest::newRow("10/10/10, 8 bits") << 10 << 10 << 10 << 8 << false;
}

void TstOverlay::warningPredicate()
{
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    QFETCH(int, bits);
    QFETCH(bool, warns);
    // A format filled in by hand needs no OpenGL context, so the rule can be tested on machines
    // without one.
    QGLFormat format;
    format.setRedBufferSize(red);
    format.setGreenBufferSize(green);
    format.setBlueBufferSize(blue);
    QCOMPARE(ZeOpenglAnnotation::warns(bits, format), warns);
    QCOMPARE(ZeOpenglAnnotation::hasTenBitBuffers(format), red >= 10 && green >= 10 && blue >= 10);
    // Only an OpenGL viewport warns.
    QWidget plain;
    QVERIFY(!ZeOpenglAnnotation::warns(bits, &plain));
    // The cast picks the widget overload for the null case.
    QVERIFY(!ZeOpenglAnnotation::warns(bits, static_cast<QWidget*>(nullptr)));
}

// A 512-pixel image in a cell of 256 is fitted at 0.5, which gives round numbers for all parts of
// the rulers. Annotations are off.
void TstOverlay::rulersOnCalibratedImage()
{
    QGraphicsScene scene;
    FakeOwner owner;
    ZeGridItem* cell = makeCell(&scene, &owner, QSizeF(256, 256), false, true);
    ZeDicomImage* image = loadImage(QStringLiteral("overlay/ct512.dcm"));
    cell->setImage(image, nullptr, 0, 0, false)->addRef();
    const double s = image->fitScale();
    QCOMPARE(s, 0.5);
    QPointer<ZeRules> horizontal = image->firstRuler();
    QPointer<ZeRules> vertical = image->secondRuler();
    QVERIFY(horizontal && vertical);
    QCOMPARE(horizontal->parentItem(), cell);
    QCOMPARE(vertical->parentItem(), cell);
    for (ZeRules* ruler : {horizontal.data(), vertical.data()}) {
        const QList<ZeRuleBaseLine*> base = childrenOf<ZeRuleBaseLine>(ruler);
        const QList<ZeRuleInternalLine*> ticks = childrenOf<ZeRuleInternalLine>(ruler);
        QCOMPARE(base.size(), 1);
        // 10 cm in steps of 20 pixels, fitted at s.
        QCOMPARE(base.first()->line().length(), 200.0 * s);
        QCOMPARE(base.first()->pen().width(), 1);
        // A cosmetic pen keeps its width of one device pixel whatever the view's scale.
        QVERIFY(base.first()->pen().isCosmetic());
        // Ten steps need eleven ticks, as both ends carry one.
        QCOMPARE(ticks.size(), 11);
        // In the cell's (screen) units whatever the image's scale.
        for (int i = 0; i < ticks.size(); ++i) {
            // The ends and the 5 cm mark in the middle are longer, so the order of the ticks
            // matters here.
            const bool longTick = i == 0 || i == 5 || i == 10;
            QCOMPARE(ticks.at(i)->line().length(), longTick ? 6.0 : 4.0);
        }
    }
    // The vertical ruler stands 14 units from the left edge and the horizontal one 14 above the
    // lower edge, at y = 242. The horizontal anchor lies at half the width, 128.
    QCOMPARE(childrenOf<ZeRuleBaseLine>(vertical).first()->line().x1(), 14.0);
    QCOMPARE(childrenOf<ZeRuleBaseLine>(horizontal).first()->line().y1(), 256.0 - 14.0);
    QCOMPARE(horizontal->anchorY, 256 - 14);
    QCOMPARE(vertical->anchorX, 14);
    QCOMPARE(horizontal->anchorX, 128);

    // A rebuild replaces both.
    cell->setRulesPen(QPen(Qt::red));
    // The old rulers must be deleted, not just detached, before the image hands out the new pair;
    // the QPointers show this by being null.
    QVERIFY(!horizontal && !vertical);
    QVERIFY(image->firstRuler() && image->secondRuler());
    QCOMPARE(childrenOf<ZeRuleBaseLine>(image->firstRuler()).first()->pen().color(), QColor(Qt::red));
    release(cell);
    image->release();
    delete image;
}

// A CT of 0.8 mm rows and 0.4 mm columns is shown with twice its rows: both
// rulers tick every centimetre of the picture, and a zoom keeps the ticks'
// length while their spacing follows the picture.
void TstOverlay::rulersMeasureNonSquarePixels()
{
    QGraphicsScene scene;
    FakeOwner owner;
    ZeGridItem* cell = makeCell(&scene, &owner, QSizeF(400, 400), false, true);
    ZeDicomImage* image = loadImage(QStringLiteral("display/ct-aspect.dcm"));
    cell->setImage(image, nullptr, 0, 0, false)->addRef();
    QCOMPARE(image->boundingRect().size(), QSizeF(400, 400));
    auto ticksOf = [](const ZeRules* ruler) { return childrenOf<ZeRuleInternalLine>(ruler); };
    // The distance from the first to the second tick along the ruler's own axis, which is the
    // length of one centimetre on the screen.
    auto step = [&](const ZeRules* ruler, bool alongX) {
        const QList<ZeRuleInternalLine*> ticks = ticksOf(ruler);
        const QLineF a = ticks.at(0)->line(), b = ticks.at(1)->line();
        return alongX ? b.x1() - a.x1() : b.y1() - a.y1();
    };
    // 10 mm are 25 display pixels either way.
    const double s = image->fitScale();
    QCOMPARE(step(image->firstRuler(), true), 25.0 * s);
    QCOMPARE(step(image->secondRuler(), false), 25.0 * s);
    QList<double> lengths;
    for (const ZeRules* ruler : {image->firstRuler().data(), image->secondRuler().data()})
        for (const ZeRuleInternalLine* tick : ticksOf(ruler))
            lengths << tick->line().length();

    // The zoom step of a replay after a new layout: twice the size.
    image->scaleToFit(800, 800, true);
    QCOMPARE(step(image->firstRuler(), true), 50.0 * s);
    QCOMPARE(step(image->secondRuler(), false), 50.0 * s);
    QList<double> zoomed;
    for (const ZeRules* ruler : {image->firstRuler().data(), image->secondRuler().data()})
        for (const ZeRuleInternalLine* tick : ticksOf(ruler))
            zoomed << tick->line().length();
    // Doubling the picture must leave the length of each tick as it was; only their distance
    // grows.
    QCOMPARE(zoomed, lengths);
    for (const ZeRules* ruler : {image->firstRuler().data(), image->secondRuler().data()})
        QVERIFY(ruler->transform().isIdentity());
    release(cell);
    image->release();
    delete image;
}

// Both rulers shrink to the same length, four steps with five ticks instead of eleven, although
// the cell is twice as high as it is wide.
void TstOverlay::narrowImageShortensBothRulers()
{
    QGraphicsScene scene;
    FakeOwner owner;
    ZeGridItem* cell = makeCell(&scene, &owner, QSizeF(200, 400), false, true);
    ZeDicomImage* image = loadImage(QStringLiteral("overlay/ct-narrow.dcm"));
    cell->setImage(image, nullptr, 0, 0, false)->addRef();
    QVERIFY(image->firstRuler() && image->secondRuler());
    QCOMPARE(childrenOf<ZeRuleInternalLine>(image->firstRuler()).size(), 5);
    QCOMPARE(childrenOf<ZeRuleInternalLine>(image->secondRuler()).size(), 5);
    release(cell);
    image->release();
    delete image;
}

// Rows without a usable millimetre scale. NaN deserves its own row because each ordered comparison
// with it is false, so a test for "zero or less" would let it through. The spacing of the two
// display files is not applied.
void TstOverlay::noRulersWithoutUsableSpacing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("spacing");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("uncalibrated") << "display/gray8.dcm" << 1.0;
    QTest::newRow("three regions") << "display/us.dcm" << 1.0;
    QTest::newRow("0") << "overlay/ct512.dcm" << 0.0;
    QTest::newRow("-1") << "overlay/ct512.dcm" << -1.0;
    QTest::newRow("-0.5") << "overlay/ct512.dcm" << -0.5;
    QTest::newRow("NaN") << "overlay/ct512.dcm" << nan;
    QTest::newRow("inf") << "overlay/ct512.dcm" << inf;
}

void TstOverlay::noRulersWithoutUsableSpacing()
{
    QFETCH(QString, file);
    QFETCH(double, spacing);
    QGraphicsScene scene;
    FakeOwner owner;
    ZeGridItem* cell = makeCell(&scene, &owner, QSizeF(300, 300), false, true);
    ZeDicomImage* image = loadImage(file);
    // The overlay file is calibrated on its own, so its spacing is overwritten; the display files
    // have to fail by what they contain.
    if (file.startsWith(QLatin1String("overlay")))
        image->setManualCalibration(spacing, spacing);
    cell->setImage(image, nullptr, 0, 0, false)->addRef();
    QVERIFY(!image->firstRuler());
    QVERIFY(!image->secondRuler());
    // Null pointers in the image alone would not show a ruler left behind in the cell, so the
    // children are checked as well.
    QVERIFY(childrenOf<ZeRules>(cell).isEmpty());
    release(cell);
    image->release();
    delete image;
}

// A huge but finite spacing still counts as usable. At 1e12 mm per pixel the 10 cm are 1e-10
// pixels, far below the limit of 1e-6, yet the ruler keeps its eleven ticks.
void TstOverlay::hugeSpacingGivesTinyRuler()
{
    QGraphicsScene scene;
    FakeOwner owner;
    ZeGridItem* cell = makeCell(&scene, &owner, QSizeF(256, 256), false, true);
    ZeDicomImage* image = loadImage(QStringLiteral("overlay/ct512.dcm"));
    image->setManualCalibration(1e12, 1e12);
    cell->setImage(image, nullptr, 0, 0, false)->addRef();
    QVERIFY(image->firstRuler());
    QVERIFY(childrenOf<ZeRuleBaseLine>(image->firstRuler()).first()->line().length() < 1e-6);
    QCOMPARE(childrenOf<ZeRuleInternalLine>(image->firstRuler()).size(), 11);
    release(cell);
    image->release();
    delete image;
}

// A ruler line keeps its bounds between paints: they are Qt's own for the
// line and pen it has now, after either changes.
void TstOverlay::rulerLineBoundsFollowLineAndPen()
{
    ZeRuleInternalLine tick(QPen(Qt::yellow));
    // The qualified call bypasses the override and gives Qt's freshly computed bounds, to be
    // compared with those the class keeps.
    const auto qtBounds = [&tick]() { return tick.QGraphicsLineItem::boundingRect(); };
    tick.setLine(10, 20, 10, 60);
    QCOMPARE(tick.boundingRect(), qtBounds());
    QVERIFY(tick.boundingRect().contains(QPointF(10, 40)));
    // From upright to level: bounds kept from the first line would span y 20 to 60 and miss the
    // point (70, 5).
    tick.setLine(0, 5, 80, 5);
    QCOMPARE(tick.boundingRect(), qtBounds());
    QVERIFY(tick.boundingRect().contains(QPointF(70, 5)));
    QPen wide = tick.pen();
    wide.setWidth(6);
    // A pen of 6 that is not cosmetic counts in item units, so the line at y = 5 needs bounds from
    // 2 to 8 at least.
    wide.setCosmetic(false);
    tick.setPen(wide);
    QCOMPARE(tick.boundingRect(), qtBounds());
    QVERIFY(tick.boundingRect().height() >= 6.0);
}

// Once a cell has been emptied, the rulers and texts it showed belong to the image and must go
// with it, whichever thread deletes the image.
void TstOverlay::rulersDieWithTheirImage()
{
    // Same thread: the rulers left by removeItems go with the image.
    {
        QGraphicsScene scene;
        FakeOwner owner;
        ZeGridItem* cell = makeCell(&scene, &owner, QSizeF(256, 256), false, true);
        ZeDicomImage* image = loadImage(QStringLiteral("overlay/ct512.dcm"));
        cell->setImage(image, nullptr, 0, 0, false)->addRef();
        QPointer<ZeRules> ruler = image->firstRuler();
        release(cell);
        // Still alive, but out of the cell and the scene: removeItems detaches the ruler and
        // leaves its deletion to the image.
        QVERIFY(ruler && !ruler->scene() && !ruler->parentItem());
        image->release();
        delete image;
        QVERIFY(!ruler);
    }
    // Deleted by the worker's thread, as an evicted image: the rulers and
    // texts go back to this thread's event loop.
    QGraphicsScene scene;
    FakeOwner owner;
    ZeGridItem* cell = makeCell(&scene, &owner, QSizeF(256, 256), true, true);
    ZeDicomImage* image = loadImage(QStringLiteral("overlay/ct512.dcm"));
    cell->setImage(image, nullptr, 0, 0, false)->addRef();
    QPointer<ZeRules> ruler = image->secondRuler();
    QPointer<ZeAnnotationText> window = image->windowLevelText();
    QVERIFY(ruler && window);
    // The items have to leave the scene before the image changes threads, since a scene may be
    // touched from its own thread alone.
    release(cell);
    QThread worker;
    // A QObject can be moved only from the thread it lives in, so this happens here, before the
    // worker starts.
    image->moveToThreadLocked(&worker);
    image->release();
    // With the image as context and a queued connection, the lambda runs in the image's thread,
    // which is the worker's, once its event loop takes up the call.
    QObject::connect(&worker, &QThread::started, image, [image]() { delete image; }, Qt::QueuedConnection);
    worker.start();
    // The deletion arrives through this thread's event loop. QTRY_VERIFY keeps that loop running
    // while it waits; a plain QVERIFY would look too early and block the very event it needs.
    QTRY_VERIFY(!ruler);
    QTRY_VERIFY(!window);
    worker.quit();
    // A QThread must have finished before it is destroyed, so the test waits for the loop to end.
    worker.wait();
}

// Tables of the usual 256 entries, of fewer and of more, and of a single one, where no range
// exists between first and last.
void TstOverlay::colourBar_data()
{
    QTest::addColumn<int>("entries");
    QTest::newRow("256") << 256;
    QTest::newRow("64") << 64;
    QTest::newRow("300") << 300;
    QTest::newRow("1") << 1;
}

// Paints the bar and samples it at three heights, with a table whose red value tells which entry
// was drawn.
void TstOverlay::colourBar()
{
    QFETCH(int, entries);
    QGraphicsScene scene;
    scene.setBackgroundBrush(Qt::black);
    FakeOwner owner;
    ZeGridItem* cell = makeCell(&scene, &owner, QSizeF(700, 600), false, false, true);
    ZeDicomImage* image = loadImage(QStringLiteral("overlay/ct512.dcm"));
    // Red rises from the first entry (blue) to the last one.
    QVector<QRgb> table;
    for (int i = 0; i < entries; ++i) {
        // A single entry is treated apart, as entries - 1 would divide by zero. Otherwise red runs
        // from 0 to 255: of 64 entries, number 32 gets 255 * 32 / 63 = 129.
        const int red = entries == 1 ? 200 : 255 * i / (entries - 1);
        table << qRgb(red, 0, 255 - red);
    }
    image->setColorTable(table, 0);
    cell->setImage(image, nullptr, 0, 0, false)->addRef();
    const QList<ZeColorTable*> bars = childrenOf<ZeColorTable>(cell);
    QCOMPARE(bars.size(), 1);
    const QRectF bar = bars.first()->rect();
    // The bar is 10 wide and 200 high, 25 from the right edge and centred in the height: x is 665
    // and y runs from 200 to 400.
    QCOMPARE(bar, QRectF(700 - 10 - 25, 300 - 100, 10, 200));
    const QImage shot = render(&scene, QRectF(0, 0, 700, 600));
    const int x = int(bar.center().x());
    // Sampled 3 pixels inside the ends to keep off the border. With 64 entries that may already be
    // the second one, whose red is 250, hence the limit of 245 and not 255.
    const int top = qRed(shot.pixel(x, int(bar.top()) + 3));
    const int middle = qRed(shot.pixel(x, int(bar.center().y())));
    const int bottom = qRed(shot.pixel(x, int(bar.bottom()) - 3));
    if (entries == 1) {
        QVERIFY(qAbs(top - 200) <= 2 && qAbs(middle - 200) <= 2 && qAbs(bottom - 200) <= 2);
    } else {
        // The last entry at the top, the first at the bottom, the middle between.
        QVERIFY2(top >= 245, qPrintable(QString::number(top)));
        QVERIFY2(bottom <= 10, qPrintable(QString::number(bottom)));
        QVERIFY2(qAbs(middle - 128) <= 12, qPrintable(QString::number(middle)));
    }
    release(cell);
    image->release();
    delete image;
}

// Annotations are off and the bar is on, so the text children of the cell can only be the window
// values that belong to the bar.
void TstOverlay::colourBarTexts()
{
    QGraphicsScene scene;
    FakeOwner owner;
    ZeGridItem* cell = makeCell(&scene, &owner, QSizeF(700, 600), false, false, true);
    // A colour image has no table: no bar and no window texts.
    ZeDicomImage* colour = loadImage(QStringLiteral("display/rgb.dcm"));
    QVERIFY(!colour->hasColorTable());
    cell->setImage(colour, nullptr, 0, 0, false)->addRef();
    QVERIFY(childrenOf<ZeColorTable>(cell).isEmpty());
    QVERIFY(childrenOf<ZeAnnotationText>(cell).isEmpty());
    release(cell);
    colour->release();
    delete colour;

    // A monochrome image is rendered through the grey table.
    ZeDicomImage* image = loadImage(QStringLiteral("overlay/ct512.dcm"));
    QVERIFY(image->hasColorTable());
    cell->setImage(image, nullptr, 0, 0, false)->addRef();
    const QRectF bar = childrenOf<ZeColorTable>(cell).first()->rect();
    const QFont font = testFont();
    struct Expected
    {
        ZeAnnotationText* text;
        double y;
    };
    auto size = [&](ZeAnnotationText* t) { return measured(font, t->toPlainText()); };
    ZeAnnotationText* upper = image->windowMaxText();
    ZeAnnotationText* centre = image->windowCenterText();
    ZeAnnotationText* lower = image->windowMinText();
    // The limits lie 200 to either side of the centre of 40, which makes 240 and -160.
    QCOMPARE(upper->toPlainText(), QStringLiteral("240"));
    QCOMPARE(centre->toPlainText(), QStringLiteral("40"));
    QCOMPARE(lower->toPlainText(), QStringLiteral("-160"));
    // The upper value is centred on the bar's top edge, the middle one stands 5 above the bar's
    // middle, and the lower one ends at the bar's lower edge. For a bar from 200 to 400 and texts
    // 12 high, y is 194, 289 and 388.
    const Expected expected[] = {
        {upper, bar.top() - size(upper).height() * 0.5},
        {centre, bar.top() + bar.height() * 0.5 - size(centre).height() * 0.5 - 5},
        {lower, bar.top() + bar.height() - size(lower).height()}};
    for (const Expected& e : expected) {
        QCOMPARE(e.text->parentItem(), cell);
        QCOMPARE(e.text->pos(), QPointF(bar.left() - size(e.text).width() - 5, e.y));
    }
    // A new annotation style rebuilds the texts: the limits stay beside the
    // one bar, in the new style, with the annotations off and on.
    QFont bigger = font;
    bigger.setPointSize(font.pointSize() + 6);
    const struct
    {
        bool annotations;
        QFont font;
        QColor colour;
    } styles[] = {{false, bigger, QColor(Qt::yellow)}, {true, font, QColor(Qt::white)}};
    // The pointers from before the rebuilds are used on purpose: the three values are restyled and
    // placed again, not replaced.
    for (const auto& style : styles) {
        cell->setAnnotationMode(style.annotations);
        cell->setAnnotationStyle(style.font, style.colour);
        QCOMPARE(childrenOf<ZeColorTable>(cell).size(), 1);
        for (ZeAnnotationText* text : {upper, centre, lower}) {
            QCOMPARE(text->parentItem(), cell);
            QCOMPARE(text->font().pointSize(), style.font.pointSize());
            QCOMPARE(text->defaultTextColor(), style.colour);
            // The right end stays 5 pixels from the bar, so a larger font moves the start of the
            // text to the left.
            QCOMPARE(text->pos().x(), bar.left() - measured(style.font, text->toPlainText()).width() - 5);
        }
    }
    release(cell);
    image->release();
    delete image;
}

// Switches on annotations, rulers and colour bar in a cell without area. Getting through placing,
// spinner and painting with the image still in the cell is the whole test, since widths and fits
// of zero reach all the layout code.
void TstOverlay::zeroSizeCell()
{
    QGraphicsScene scene;
    FakeOwner owner;
    auto* cell = new ZeGridItem(QRectF(0, 0, 0, 0), 1, &owner, true, false, true, true, QColor(Qt::black),
                                testFont(), QColor(Qt::white), QPen(Qt::green));
    scene.addItem(cell);
    ZeDicomImage* image = loadImage(QStringLiteral("overlay/ct512.dcm"));
    image->setColorTable(image->greyTable(), 0);
    cell->setImage(image, nullptr, 0, 0, false)->addRef();
    cell->startProgressIndicator();
    cell->stopProgressIndicator();
    QVERIFY(cell->dicomImage());
    // Painting is part of the test: drawing code may divide by a size that the layout merely
    // stored.
    render(&scene, QRectF(0, 0, 10, 10));
    release(cell);
    image->release();
    delete image;
}

// The spinner appears after half a second of waiting, so that quick loads do not flicker. The cell
// has no owner and no image here, as the indicator needs neither.
void TstOverlay::spinnerWaitsHalfASecond()
{
    QGraphicsScene scene;
    ZeGridItem* cell = makeCell(&scene, nullptr, QSizeF(200, 200));
    // Looks for a pixel brighter than the black fill in the middle 50 x 50 pixels, where the
    // indicator stands.
    auto spins = [&]() {
        const QImage shot = render(&scene, QRectF(0, 0, 200, 200));
        for (int y = 75; y < 125; ++y)
            for (int x = 75; x < 125; ++x)
                if (qGray(shot.pixel(x, y)) > 40)
                    return true;
        return false;
    };
    // An image within the half second: nothing is ever drawn.
    cell->startProgressIndicator();
    ZeProgressIndicatorItem* indicator = cell->progressIndicator();
    QVERIFY(indicator && indicator->isWaiting());
    // The 50-pixel square is centred in the cell: (200 - 50) / 2 = 75.
    QCOMPARE(indicator->pos(), QPointF(75, 75));
    QCOMPARE(indicator->color(), QColor(Qt::gray));
    QVERIFY(!spins());
    QTest::qWait(100);
    cell->stopProgressIndicator();
    // Together with the 100 ms before it, this passes the half second, so a delayed start that the
    // stop failed to cancel would show up here.
    QTest::qWait(700);
    QVERIFY(!indicator->isAnimated());
    QVERIFY(!indicator->isWaiting());
    QVERIFY(!spins());
    // A longer wait spins, and the stop ends it.
    cell->startProgressIndicator();
    // The stopped indicator is kept and started again, so the pointer from the first wait stays
    // valid.
    QCOMPARE(cell->progressIndicator(), indicator);
    QTRY_VERIFY_WITH_TIMEOUT(indicator->isAnimated(), 2000);
    QVERIFY(spins());
    cell->stopProgressIndicator();
    QVERIFY(!indicator->isAnimated() && !indicator->isVisible());
    QVERIFY(!spins());
    // Emptying the cell deletes it; the next start makes a new one.
    QPointer<ZeProgressIndicatorItem> guard = indicator;
    cell->removeItems();
    QVERIFY(!guard);
    QVERIFY(!cell->progressIndicator());
}

// Checks the spokes' measures, the turning and the size signal on the item alone, without a scene
// or a running timer.
void TstOverlay::spinnerGeometry()
{
    const ZeProgressIndicatorItem::Spokes fifty = ZeProgressIndicatorItem::spokes(50);
    QCOMPARE(fifty.outerRadius, 24.5);
    QCOMPARE(fifty.innerRadius, 9);
    // The gap between the radii is 24.5 - 9 = 15.5, and the length comes out as the whole number
    // 15.
    QCOMPARE(fifty.length, 15);
    QCOMPARE(fifty.width, 3);
    const ZeProgressIndicatorItem::Spokes thirty = ZeProgressIndicatorItem::spokes(30);
    QCOMPARE(thirty.length, 9);
    QCOMPARE(thirty.width, 3);

    ZeProgressIndicatorItem indicator;
    for (int i = 0; i < 12; ++i) {
        // Called directly in place of the timer, one step of 30 degrees each. The twelfth step
        // makes 360, which must wrap to 0.
        indicator.timeout();
        QCOMPARE(indicator.angle(), ((i + 1) * 30) % 360);
    }
    QCOMPARE(indicator.angle(), 0);
    QSignalSpy sized(&indicator, &ZeNavigatorRectObject::sizeChanged);
    indicator.setRect(0, 0, 50, 50);
    QCOMPARE(sized.count(), 1);
    // Setting the same rectangle again, through either overload, must stay silent: the signal
    // tells of a change and not of a call.
    indicator.setRect(0, 0, 50, 50);
    indicator.setRect(QRectF(0, 0, 50, 50));
    QCOMPARE(sized.count(), 1);
    indicator.setRect(0, 0, 30, 30);
    QCOMPARE(sized.count(), 2);
    QCOMPARE(indicator.boundingRect(), QRectF(0, 0, 30, 30));
}

// Creates the application object that fonts, scenes and widgets need. The moc file is included
// below because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TstOverlay)
#include "tst_overlay.moc"
