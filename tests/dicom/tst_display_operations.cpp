// Display operations of the image object: window and level, VOI lookup
// table, presentation state, colour tables and inversion, flips with the
// measurement items, subtraction and the pixel queries.
#include "DisplayTestSupport.h"

#include "ZeCodecs.h"
#include "ZeDicomImage.h"
#include "ZeMeasure.h"
#include "ZeMeasureRegion.h"
#include "ZeSceneText.h"
#include "ZeTextItem.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGraphicsRectItem>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <limits>

#include <sys/stat.h>

using namespace display;

namespace {

// The 256-entry grey table the tests compare against and pass in. Reversed, entry 0 is white and
// entry 255 black, so index 100 shows as grey 155. Alpha stays 255 because whole QRgb values are
// compared with an image's colour table.
QVector<QRgb> greyRamp(bool reversed)
{
    QVector<QRgb> table(256);
    for (int i = 0; i < 256; ++i) {
        const int v = reversed ? 255 - i : i;
        table[i] = qRgba(v, v, v, 255);
    }
    return table;
}

// Where a text is drawn in the scene (texts ignore the image's transforms):
// the rectangle of its first line from its anchor.
// Where the first line's letters are drawn: inside the document's margin.
QRectF textRect(const QGraphicsTextItem* text)
{
    // Only the first line is measured, so a multi-line text is judged by where its first line
    // lands, whatever the lengths of the others.
    const QFontMetrics metrics(text->font());
    const QString first = text->toPlainText().split('\n').value(0);
    // An identity viewport transform makes this the item's place in the scene, with the rule for
    // items that ignore transformations already applied. Mapping through sceneTransform() would
    // not take that rule into account.
    const QTransform device = text->deviceTransform(QTransform());
    const double margin = text->document()->documentMargin();
    return device.mapRect(QRectF(margin, margin, metrics.boundingRect(first).width(), metrics.height()));
}

// Compares edge by edge, so a shift and a change of size both count. One unit of slack per edge
// absorbs the rounding of font metrics to whole pixels.
bool near(const QRectF& a, const QRectF& b)
{
    return qAbs(a.left() - b.left()) <= 1.0 && qAbs(a.right() - b.right()) <= 1.0 &&
           qAbs(a.top() - b.top()) <= 1.0 && qAbs(a.bottom() - b.bottom()) <= 1.0;
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a test
// itself: it fills the table for the slot of the same name, which then runs once per row. Each
// test builds its own items, so the codec scope is the one thing they share.
class tst_DisplayOperations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_codecs.reset(new ZeCodecScope); }
    void cleanupTestCase() { m_codecs.reset(); }
    void windowSetShiftAndDrag();
    void refusedWindowsLeaveTheWindow();
    void initialVoiLut_data();
    void initialVoiLut();
    void minMaxWindowHidesTheVoiText();
    void presentationStateOnOff_data();
    void presentationStateOnOff();
    void unusablePresentationStates();
    void presentationStateUnderNonLatinFolder();
    void colourTablesAndInversion();
    void colourTableIgnoredInTenBitMode();
    void monochromeSpellings_data();
    void monochromeSpellings();
    void flipTwiceRestoresChildren();
    void flipMirrorsMeasurementTexts();
    void flipWithoutBounds();
    void subtractItself();
    void pixelValues_data();
    void pixelValues();
    void mammography();

private:
    // Created once before the first test and released after the last, so it outlives the items,
    // which are local to the test functions.
    QScopedPointer<ZeCodecScope> m_codecs;
};

void tst_DisplayOperations::windowSetShiftAndDrag()
{
    QScopedPointer<ZeDicomImage> item(makeItem("ct.dcm"));
    const QImage image = item->setWindow(40, 400, true);
    QVERIFY(!image.isNull());
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    QVERIFY(!item->isVoiLutApplied());

    // Both arguments count steps of 20 units, the first for the width and the second for the
    // centre: 400 + 1 * 20 = 420 and 40 - 2 * 20 = 0.
    QVERIFY(item->shiftWindow(1, -2));
    double center = 0, width = 0;
    item->window(&center, &width);
    QCOMPARE(center, 0.0);
    QCOMPARE(width, 420.0);
    QCOMPARE(item->windowLevelText()->toPlainText(), QStringLiteral("WC: 0 WW: 420"));

    // A horizontal movement changes the width, 20 units a pixel.
    QVERIFY(!item->dragWindow(QPoint(10, 10), QPoint(12, 10)).isNull());
    item->window(&center, &width);
    QCOMPARE(center, 0.0);
    QCOMPARE(width, 380.0);
}

void tst_DisplayOperations::refusedWindowsLeaveTheWindow()
{
    QScopedPointer<ZeDicomImage> item(makeItem("ct.dcm"));
    QVERIFY(!item->setWindow(40, 400, false).isNull());
    // Kept as the reference for the end of the CT part: the stored numbers alone would not show
    // whether the renderer still uses the old window.
    const QImage before = item->renderImage(false, false);

    // A width of 0 is refused with a null image, and the window in force stays.
    QVERIFY(item->setWindow(40, 0, false).isNull());
    // A hundred steps down would make the width 400 - 100 * 20 = -1600, so the shift reports false
    // instead of clamping.
    QVERIFY(!item->shiftWindow(-100, 0));
    double center = 0, width = 0;
    item->window(&center, &width);
    QCOMPARE(center, 40.0);
    QCOMPARE(width, 400.0);
    // DCMTK was put back on the window in force.
    QCOMPARE(maxDifference(item->renderImage(false, false), before), 0);

    // A colour image has no window to set or drag: both calls return a null image.
    QScopedPointer<ZeDicomImage> rgb(makeItem("rgb.dcm"));
    QVERIFY(rgb->setWindow(40, 400, false).isNull());
    QVERIFY(rgb->dragWindow(QPoint(0, 0), QPoint(5, 5)).isNull());
    // The two variables still hold 40 and 400 from the CT part, so the zeros below prove that
    // window() writes them for a colour image as well.
    rgb->window(&center, &width);
    QCOMPARE(center, 0.0);
    QCOMPARE(width, 0.0);
}

void tst_DisplayOperations::initialVoiLut_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("applied");
    // A file that brings a window starts with that window; the table is in use from the start only
    // for the file that has nothing else.
    QTest::newRow("CT with a window") << "ct.dcm" << false;
    QTest::newRow("VOI LUT only") << "voilut.dcm" << true;
    QTest::newRow("X-Ray 3D, window per frame only") << "xr3d.dcm" << false;
}

void tst_DisplayOperations::initialVoiLut()
{
    QFETCH(QString, file);
    QFETCH(bool, applied);
    QScopedPointer<ZeDicomImage> item(makeItem(file));
    QCOMPARE(item->isVoiLutApplied(), applied);
    QCOMPARE(item->usesVoiLut(), applied);
    // The text shows only once the state next changes.
    QVERIFY(!item->voiLutTextItem());
}

void tst_DisplayOperations::minMaxWindowHidesTheVoiText()
{
    QScopedPointer<ZeDicomImage> item(makeItem("voilut.dcm"));
    // The table is already in force after opening; this call is made for the picture it returns,
    // which is compared with the min-max one below.
    const QImage table = item->setVoiLut(true, 0);
    QVERIFY(!table.isNull());
    // Switching the table off falls back to a linear window. The text item exists from now on and
    // is hidden rather than deleted, so later checks can ask for its visibility.
    const QImage minMax = item->setVoiLut(false, 0);
    QVERIFY(!minMax.isNull());
    QVERIFY(!item->isVoiLutApplied());
    QVERIFY(item->voiLutTextItem());
    QVERIFY(!item->voiLutTextItem()->isVisible());
    // The square-root table and a linear window give different pictures.
    QVERIFY(maxDifference(table, minMax) > 10);
    // The window texts show the min-max window of the 12-bit ramp.
    const QString text = item->windowLevelText()->toPlainText();
    // The exact numbers are left open. What matters is that the text is not the 0 and 0 shown
    // while a table is in force, as the last check of this test expects.
    QVERIFY2(text.startsWith("WC: ") && text != QLatin1String("WC: 0 WW: 0"), qPrintable(text));

    QVERIFY(!item->setVoiLut(true, 0).isNull());
    QVERIFY(item->voiLutTextItem()->isVisible());
    QCOMPARE(item->windowLevelText()->toPlainText(), QStringLiteral("WC: 0 WW: 0"));
}

void tst_DisplayOperations::presentationStateOnOff_data()
{
    QTest::addColumn<bool>("tenBit");
    QTest::newRow("8-bit") << false;
    QTest::newRow("10-bit") << true;
}

void tst_DisplayOperations::presentationStateOnOff()
{
    QFETCH(bool, tenBit);
    // With false as the last argument the state is loaded but not yet applied, so the first
    // picture is the plain one and can serve as the reference for size and format.
    QScopedPointer<ZeDicomImage> item(makeItem("ct.dcm", 0, tenBit, fixture("ps-rot.dcm"), false));
    QVERIFY(item->hasPresentationState());
    const QImage plain = item->displayImage();
    QCOMPARE(plain.format(), tenBit ? QImage::Format_RGB30 : QImage::Format_Indexed8);
    QCOMPARE(item->bitsStored(), 16);

    item->applyPresentationState(true);
    QVERIFY(item->gspsTextItem() && item->gspsTextItem()->isVisible());
    // With the state on, the picture is 8-bit in both rows, even for an item made in 10-bit mode;
    // switching it off has to bring back 16 bits and the former format.
    QCOMPARE(item->bitsStored(), 8);
    const QImage state = item->displayImage();
    QCOMPARE(state.format(), QImage::Format_Indexed8);
    // The plain picture is 64 by 48, so the turned one has to be 48 by 64.
    QCOMPARE(state.size(), plain.size().transposed()); // the state turns the image by 90 degrees
    // QImage gives a new cache key to new or changed pixel data. An equal key after the second
    // call shows that applying a state already in force does not render again.
    const qint64 key = state.cacheKey();
    item->applyPresentationState(true);
    QCOMPARE(item->displayImage().cacheKey(), key);

    item->applyPresentationState(false);
    QVERIFY(!item->gspsTextItem()->isVisible());
    QCOMPARE(item->bitsStored(), 16);
    QCOMPARE(item->displayImage().format(), plain.format());
    QCOMPARE(item->displayImage().size(), plain.size());
}

void tst_DisplayOperations::unusablePresentationStates()
{
    QTemporaryDir dir;
    const QString corrupt = dir.filePath("corrupt.dcm");
    {
        // The inner block closes the file before it is read, so the buffered bytes are on disk by
        // then. The 132 bytes of x also fill the four places after the 128-byte preamble where a
        // DICOM file has DICM.
        QFile file(corrupt);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(132, 'x'));
    }
    // A FIFO nobody writes to, and states nesting 20,000 levels (deflated,
    // through an unknown VR, behind a VR that is none): neither may block or
    // overflow the reading thread.
    const QString fifo = dir.filePath("fifo.dcm");
    // The test needs a real FIFO, so a failed mkfifo ends it here instead of letting the entry
    // pass as just another missing file.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // ct-air.dcm is a readable DICOM image but not a presentation state, so being able to parse a
    // file must not be enough to accept it.
    const QStringList states = {QString(), dir.filePath("missing.dcm"), corrupt, fixture("ct-air.dcm"), fifo,
                                QStringLiteral(ZE_FIXTURES_DIR "/damaged/deflated_nested.dcm"),
                                QStringLiteral(ZE_FIXTURES_DIR "/damaged/deflated_unknownvr_nested.dcm"),
                                QStringLiteral(ZE_FIXTURES_DIR "/damaged/badvr_nested.dcm")};
    // A blocking open would never come back, an overflow would end the test.
    for (const QString& state : states) {
        // The image itself must still open when its state cannot be used: the item is made,
        // reports no state and shows the picture at its unturned size.
        QScopedPointer<ZeDicomImage> item(makeItem("ct.dcm", 0, false, state, true));
        QVERIFY2(!item->hasPresentationState(), qPrintable(state));
        QCOMPARE(item->displayImage().size(), QSize(64, 48));
        // Asking for a state that was not accepted must change nothing; a 90 degree turn would
        // show as 48 by 64.
        item->applyPresentationState(true);
        QCOMPARE(item->displayImage().size(), QSize(64, 48));
    }
}

// A medium mounted under a folder whose name is outside Latin-1.
void tst_DisplayOperations::presentationStateUnderNonLatinFolder()
{
    // Declared before the item and so destroyed after it: the folder is removed only once the item
    // is gone.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Ж")));
    const QString state = dir.filePath(QStringLiteral("Ж/ps-rot.dcm"));
    QVERIFY(QFile::copy(fixture("ps-rot.dcm"), state));
    QScopedPointer<ZeDicomImage> item(makeItem("ct.dcm", 0, false, state, false));
    QVERIFY(item->hasPresentationState());
    const QSize plain = item->displayImage().size();
    item->applyPresentationState(true);
    // The swapped sides show that the state was read and applied from this path, not merely found.
    QCOMPARE(item->displayImage().size(), plain.transposed());
}

void tst_DisplayOperations::colourTablesAndInversion()
{
    // 8-bit monochrome: the reversed grey table inverts, the pixels stay.
    QScopedPointer<ZeDicomImage> grey(makeItem("gray8-ramp.dcm"));
    const QImage before = grey->displayImage();
    const int value = qGray(before.pixel(20, 30));
    // A sample well away from both ends, so that a picture gone fully black or white cannot pass.
    // A grey of 100, for example, has to become 155 and then 100 again.
    QVERIFY(value > 20 && value < 235);
    grey->setColorTable(greyRamp(true), -1);
    QVERIFY(grey->isInverted());
    QVERIFY(!grey->isTransformed());
    QCOMPARE(grey->colorTableIndex(), -1);
    // The stored index stays and only its table entry changes, which is why the inverted grey
    // image does not count as transformed.
    QCOMPARE(grey->displayImage().pixelIndex(20, 30), before.pixelIndex(20, 30));
    QCOMPARE(qGray(grey->displayImage().pixel(20, 30)), 255 - value);
    grey->setColorTable(greyRamp(false), -2);
    QVERIFY(!grey->isInverted());
    QCOMPARE(qGray(grey->displayImage().pixel(20, 30)), value);

    // Colour: -1 inverts the pixels once, -2 restores them.
    QScopedPointer<ZeDicomImage> rgb(makeItem("rgb.dcm"));
    const QRgb original = rgb->displayImage().pixel(10, 20);
    rgb->setColorTable(greyRamp(true), -1);
    const QRgb inverted = rgb->displayImage().pixel(10, 20);
    // Each channel is inverted by itself: (200, 10, 0) becomes (55, 245, 255).
    QCOMPARE(inverted, qRgb(255 - qRed(original), 255 - qGreen(original), 255 - qBlue(original)));
    // Asking for the inversion again must not toggle it back. Colour pixels are really changed, so
    // a second pass over them would restore the original.
    rgb->setColorTable(greyRamp(true), -1);
    QCOMPARE(rgb->displayImage().pixel(10, 20), inverted);
    QVERIFY(rgb->isTransformed());
    // Going back needs no table: for a colour image the index -2 alone decides.
    rgb->setColorTable(QVector<QRgb>(), -2);
    QCOMPARE(rgb->displayImage().pixel(10, 20), original);
    QVERIFY(!rgb->hasColorTable());
}

void tst_DisplayOperations::colourTableIgnoredInTenBitMode()
{
    QScopedPointer<ZeDicomImage> item(makeItem("ct.dcm", 0, true));
    QCOMPARE(item->displayImage().format(), QImage::Format_RGB30);
    QVector<QRgb> table(256, qRgb(255, 0, 0));
    item->setColorTable(table, 3);
    // The chosen index is remembered although the table is not used; an RGB30 image holds its
    // colours in the pixels and has no colour table.
    QCOMPARE(item->colorTableIndex(), 3);
    QVERIFY(!item->hasColorTable());
    QCOMPARE(item->displayImage().format(), QImage::Format_RGB30);
}

void tst_DisplayOperations::monochromeSpellings_data()
{
    QTest::addColumn<QString>("file");
    // The doubled backslash is C++ escaping; the row name holds one, the DICOM separator between
    // the values of an attribute.
    QTest::newRow("MONOCHROME2\\MONOCHROME2") << "mono-values.dcm";
    QTest::newRow("leading space") << "mono-space.dcm";
    QTest::newRow("lower case") << "mono-lower.dcm";
}

// Spellings DCMTK reads as monochrome are monochrome everywhere: in the
// first picture, the plain grey rendering and a colour table applied after
// the DCMTK image was let go.
void tst_DisplayOperations::monochromeSpellings()
{
    QFETCH(QString, file);
    QScopedPointer<ZeDicomImage> item(makeItem(file));
    QVERIFY(item->isMonochrome());
    QCOMPARE(item->displayImage().format(), QImage::Format_Indexed8);
    QCOMPARE(item->displayImage().size(), QSize(64, 48));
    // Entry i has to be grey i exactly, so a rendering that is merely indexed but inverted or
    // coloured fails here.
    QCOMPARE(item->renderImage(true, true).colorTable(), greyRamp(false));

    // From here on the table can only work on what the item itself has kept, so its knowledge of
    // being monochrome must not depend on the released image.
    item->removeDicomImage();
    const QVector<QRgb> table(256, qRgb(255, 0, 0));
    item->setColorTable(table, 3);
    QVERIFY(item->hasColorTable());
    QCOMPARE(item->displayImage().colorTable(), table);
}

void tst_DisplayOperations::flipTwiceRestoresChildren()
{
    QScopedPointer<ZeDicomImage> item(makeItem("ct.dcm"));
    // The children cover three cases: a text deep under a measurement region, a text directly on
    // the image, and a rotated shape. Each is owned by its parent item, so deleting the image
    // frees them all.
    ZeMeasureRegion* region = item->measureRegion(1);
    QVERIFY(region);
    auto* measure = new ZeMeasure(region);
    auto* label = new ZeSceneText(measure);
    label->setPlainText("12.5 mm\nsecond line");
    label->setPos(10, 12);
    auto* note = new ZeTextItem(item.data());
    note->setPlainText("note");
    note->setPos(5, 7);
    auto* shape = new QGraphicsRectItem(QRectF(0, 0, 4, 4), item.data());
    shape->setPos(20, 3);
    shape->setRotation(30);

    // Holds direct children only. The rotation set above is not in it, because QGraphicsItem keeps
    // that apart from transform().
    QHash<QGraphicsItem*, QTransform> transforms;
    for (QGraphicsItem* child : item->childItems())
        transforms.insert(child, child->transform());

    // The first pass switches the flip on, the second off again; the vertical loop does the same.
    for (int i = 0; i < 2; ++i)
        item->setHorizontalFlip(i == 0);
    for (int i = 0; i < 2; ++i)
        item->setVerticalFlip(i == 0);
    for (QGraphicsItem* child : item->childItems()) {
        const QTransform t = child->transform();
        // A child added during the flips has no entry and is compared with the identity that
        // value() returns.
        const QTransform o = transforms.value(child);
        QVERIFY(qFuzzyCompare(t.m11(), o.m11()) && qFuzzyCompare(t.m22(), o.m22()));
        // Offsets may be 0, where the relative comparison of qFuzzyCompare is of no use, so they
        // get an absolute limit.
        QVERIFY(qAbs(t.dx() - o.dx()) < 1e-9 && qAbs(t.dy() - o.dy()) < 1e-9);
    }
    QCOMPARE(label->pos(), QPointF(10, 12));
    QCOMPARE(note->pos(), QPointF(5, 7));
    QVERIFY(item->horizontalFlipItem() && !item->horizontalFlipItem()->isVisible());
    QVERIFY(!item->isTransformed());
}

void tst_DisplayOperations::flipMirrorsMeasurementTexts()
{
    QScopedPointer<ZeDicomImage> item(makeItem("ct.dcm"));
    const double w = item->boundingRect().width();
    // The two measurement texts hang under different regions, and the third text sits directly on
    // the image, because the flip places it by another rule.
    auto* label = new ZeSceneText(new ZeMeasure(item->measureRegion(1)));
    label->setPlainText("P = 12.5 mm");
    label->setPos(6, 9);
    auto* annotation = new ZeTextItem(new ZeMeasure(item->noteRegion()));
    annotation->setPlainText("lesion");
    annotation->setPos(30, 20);
    auto* free = new ZeTextItem(item.data());
    free->setPlainText("free");
    free->setPos(8, 4);

    const QRectF labelBefore = textRect(label);
    const QRectF annotationBefore = textRect(annotation);
    const QImage shown = item->displayImage();
    item->setHorizontalFlip(true);
    // Mirroring swaps the edges: the new left is w minus the old right. With w = 64, a text from
    // 10 to 30 moves to 34 to 54 and keeps its width and height.
    auto mirrored = [w](const QRectF& r) { return QRectF(w - r.right(), r.top(), r.width(), r.height()); };
    QVERIFY(near(textRect(label), mirrored(labelBefore)));
    QVERIFY(near(textRect(annotation), mirrored(annotationBefore)));
    // Left to right: no mirror reaches the letters.
    QVERIFY(label->deviceTransform(QTransform()).m11() > 0);
    QVERIFY(annotation->deviceTransform(QTransform()).m11() > 0);
    // For a text directly on the image the anchor is mirrored, not the rectangle: x = 8 becomes w
    // - 8, whatever the text's width.
    QCOMPARE(free->pos(), QPointF(w - 8, 4));
    QVERIFY(item->horizontalFlipItem()->isVisible());
    QCOMPARE(item->horizontalFlipItem()->toPlainText(), QStringLiteral("HF"));
    QCOMPARE(item->displayImage().pixel(0, 5), shown.pixel(shown.width() - 1, 5));
    // Later renderings are mirrored too.
    QCOMPARE(item->setWindow(40, 400, false).pixel(0, 5), shown.pixel(shown.width() - 1, 5));
    // The horizontal flip is taken back first, so the vertical check starts from an unflipped
    // label.
    item->setHorizontalFlip(false);
    QVERIFY(!item->horizontalFlipItem()->isVisible());

    const double h = item->boundingRect().height();
    const QRectF before = textRect(label);
    item->setVerticalFlip(true);
    const QRectF after = textRect(label);
    // The new top is the height less the old top less the height of the text: with 48, 13 and 15
    // it is 20. Here the whole text is measured, line breaks included, not just its first line.
    QVERIFY(qAbs(after.top() -
                 (h - before.top() -
                  QFontMetrics(label->font()).boundingRect(QRect(), 0, label->toPlainText()).height())) <=
            1.0);
    QVERIFY(item->verticalFlipItem()->isVisible());
}

void tst_DisplayOperations::flipWithoutBounds()
{
    // An item without a picture has nothing to mirror about, so both flips must leave the child's
    // transform alone. The child is on the heap because its parent deletes it.
    ZeDicomImage item(nullptr);
    auto* child = new QGraphicsRectItem(QRectF(0, 0, 4, 4), &item);
    item.setHorizontalFlip(true);
    item.setVerticalFlip(true);
    QVERIFY(child->transform().isIdentity());
    QVERIFY(item.displayImage().isNull());
}

void tst_DisplayOperations::subtractItself()
{
    QScopedPointer<ZeDicomImage> item(makeItem("ct.dcm"));
    const QImage shown = item->displayImage();
    // A picture less itself is 0 everywhere, so every pixel must come out as opaque black.
    QVERIFY(item->subtract(shown));
    QVERIFY(item->isSubtracted());
    const QImage result = item->displayImage();
    QCOMPARE(result.size(), shown.size());
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x)
            QCOMPARE(result.pixel(x, y), qRgb(0, 0, 0));
    // Setting a window renders afresh from the image data, which ends the subtraction.
    QVERIFY(!item->setWindow(40, 400, false).isNull());
    QVERIFY(!item->isSubtracted());
}

void tst_DisplayOperations::pixelValues_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::addColumn<QString>("file");
    QTest::addColumn<QPointF>("position");
    // Qt Test checks the type of each value against its column, hence the explicit qint64 in the
    // rows.
    QTest::addColumn<qint64>("value");
    // The stored 24 plus the intercept of -1024 gives -1000.
    QTest::newRow("CT stored 24, intercept -1024") << "ct-air.dcm" << QPointF(5.4, 6.6) << qint64(-1000);
    QTest::newRow("8-bit 200") << "gray8.dcm" << QPointF(3, 3) << qint64(200);
    // 35000 lies above 32767, so a value squeezed through a signed 16-bit type would come out
    // wrong.
    QTest::newRow("32-bit intermediate data") << "ct-wide.dcm" << QPointF(2, 2) << qint64(35000);
    QTest::newRow("last pixel") << "ct-air.dcm" << QPointF(63, 47) << qint64(-1000);
    // Columns run from 0 to 63, so 64 is the first one outside. Outside positions give 0, which
    // cannot be mistaken for this file's -1000.
    QTest::newRow("right of the image") << "ct-air.dcm" << QPointF(64, 0) << qint64(0);
    // Positions are cut down, not rounded: 47.6 belongs to row 47, while rounding would give 48
    // and fall outside the image.
    QTest::newRow("lower half of the last row") << "ct-air.dcm" << QPointF(63.9, 47.6) << qint64(-1000);
    QTest::newRow("below the image") << "ct-air.dcm" << QPointF(0, 48) << qint64(0);
    QTest::newRow("negative") << "ct-air.dcm" << QPointF(-1, 3) << qint64(0);
    // NaN and the huge values have no int equivalent, and converting them is undefined in C++, so
    // the range has to be checked on the double.
    QTest::newRow("NaN") << "ct-air.dcm" << QPointF(nan, nan) << qint64(0);
    QTest::newRow("huge") << "ct-air.dcm" << QPointF(1e300, -1e300) << qint64(0);
    QTest::newRow("colour") << "rgb.dcm" << QPointF(1, 1) << qint64(0);
}

void tst_DisplayOperations::pixelValues()
{
    QFETCH(QString, file);
    QFETCH(QPointF, position);
    QFETCH(qint64, value);
    QScopedPointer<ZeDicomImage> item(makeItem(file));
    QCOMPARE(item->pixelValue(position), value);
}

void tst_DisplayOperations::mammography()
{
    QScopedPointer<ZeDicomImage> mg(makeItem("mg.dcm"));
    QScopedPointer<ZeDicomImage> sc(makeItem("mg-sc.dcm"));
    QCOMPARE(mg->modality(), QStringLiteral("MG"));
    QVERIFY(mg->isMammography());
    // The counter-check: an isMammography() that answered true for both files would fail here.
    QVERIFY(!sc->isMammography());
}

// Supplies main() with the application object that fonts and text items need. The moc output is
// included after it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_DisplayOperations)
#include "tst_display_operations.moc"
