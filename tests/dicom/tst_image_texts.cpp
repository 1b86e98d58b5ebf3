// Overlay texts of the image object: the window texts, the angle and zoom
// texts and their places in the cell, the zoom step, and the translations.
#include "DisplayTestSupport.h"

#include "ZeCodecs.h"
#include "ZeDicomImage.h"
#include "ZeGridItem.h"
#include "ZeResources.h"
#include "ZeRules.h"
#include "ZeStartup.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QScopedPointer>
#include <QTranslator>
#include <QtTest>

using namespace display;

namespace {

// Checks the wording, numbers and positions of the texts a ZeDicomImage lays over its picture, and
// how scaling to fit changes its transform, zoom values and ruler. Most tests make an item from a
// fixture, change one property through its setter and read the text items back. Right edges are
// computed from a text's x and the width its font gives the string, so a text can be followed
// while its length changes. Parent links matter throughout: a graphics item deletes its children,
// so tests that place items in a cell control the order in which they go.
double rightEdge(const QGraphicsTextItem* text)
{
    return text->x() + QFontMetrics(text->font()).boundingRect(text->toPlainText()).width();
}

// The order is level, minimum, centre, maximum, and the expected lists of windowTexts_data follow
// it.
QStringList textsOf(ZeDicomImage* item)
{
    return {item->windowLevelText()->toPlainText(), item->windowMinText()->toPlainText(),
            item->windowCenterText()->toPlainText(), item->windowMaxText()->toPlainText()};
}

} // namespace

class tst_ImageTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_codecs.reset(new ZeCodecScope);
        ZeResources::init();
    }
    void cleanupTestCase() { m_codecs.reset(); }
    void windowTexts_data();
    void windowTexts();
    void ownWindowWithoutValues();
    void textKeepsItsRightEdge();
    void angleAndZoomPlaces();
    void scaleToFit();
    void translations_data();
    void translations();

private:
    QScopedPointer<ZeCodecScope> m_codecs;
};

// A width of 0 means that the test sets no window, so the texts are those the item starts with.
void tst_ImageTexts::windowTexts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("center");
    QTest::addColumn<double>("width");
    QTest::addColumn<QStringList>("expected");
    // The ends lie half a width from the centre: 40 - 200 = -160 and 40 + 200 = 240.
    QTest::newRow("CT 40/400") << "ct.dcm" << 40.0 << 400.0
                               << QStringList{"WC: 40 WW: 400", "-160", "40", "240"};
    // The ends are computed before rounding: 1234367 becomes 1.23437e+06 and 1234767 becomes
    // 1.23477e+06.
    QTest::newRow("six significant digits")
        << "ct.dcm" << 1234567.0 << 400.0
        << QStringList{"WC: 1.23457e+06 WW: 400", "1.23437e+06", "1.23457e+06", "1.23477e+06"};
    // Half of 255 is 127.5, so the ends are 127 - 127.5 = -0.5 and 127 + 127.5 = 254.5.
    QTest::newRow("US colour: the default window")
        << "us-one.dcm" << 0.0 << 0.0 << QStringList{"WC: 127 WW: 255", "-0.5", "127", "254.5"};
    // Any other colour image is shown over the same 0 to 255.
    QTest::newRow("SC colour: the same window")
        << "rgb.dcm" << 0.0 << 0.0 << QStringList{"WC: 127 WW: 255", "-0.5", "127", "254.5"};
}

void tst_ImageTexts::windowTexts()
{
    QFETCH(QString, file);
    QFETCH(double, center);
    QFETCH(double, width);
    QFETCH(QStringList, expected);
    QScopedPointer<ZeDicomImage> item(makeItem(file));
    if (width != 0.0)
        QVERIFY(!item->setWindow(center, width, true).isNull());
    QCOMPARE(textsOf(item.data()), expected);
    QCOMPARE(item->windowLevelText()->defaultTextColor(), QColor(Qt::white));
}

void tst_ImageTexts::ownWindowWithoutValues()
{
    QScopedPointer<ZeDicomImage> ct(makeItem("ct.dcm"));
    // Zero for both values makes the text fall back to the item's own window, here 40/400.
    ct->updateWindowLevelText(0, 0);
    QCOMPARE(ct->windowLevelText()->toPlainText(), QStringLiteral("WC: 40 WW: 400"));
    QScopedPointer<ZeDicomImage> lut(makeItem("voilut.dcm"));
    QVERIFY(lut->isVoiLutApplied());
    // With a VOI LUT applied there is no window to fall back to, so the zeros are shown.
    lut->updateWindowLevelText(0, 0);
    QCOMPARE(lut->windowLevelText()->toPlainText(), QStringLiteral("WC: 0 WW: 0"));
    // Placeholders make no window texts.
    ZeDicomImage raw(nullptr, false, true);
    QVERIFY(!raw.windowLevelText());
    QVERIFY(!raw.rotationText());
}

void tst_ImageTexts::textKeepsItsRightEdge()
{
    ZeGridItem cell(QRectF(0, 0, 300, 300));
    QScopedPointer<ZeDicomImage> item(makeItem("ct.dcm"));
    ZeAnnotationText* centre = item->windowCenterText();
    centre->setParentItem(&cell);
    centre->setPos(200, 30);
    // Taken before the window changes. The new string has another width, so x has to move for the
    // edge to stay.
    const double right = rightEdge(centre);
    QVERIFY(!item->setWindow(-1000, 400, true).isNull());
    QCOMPARE(centre->toPlainText(), QStringLiteral("-1000"));
    QCOMPARE(rightEdge(centre), right);
    QCOMPARE(centre->y(), 30.0);
    // Takes the text out of the cell again, so that the cell's destructor has no claim on it.
    centre->setParentItem(nullptr);
}

void tst_ImageTexts::angleAndZoomPlaces()
{
    QGraphicsScene scene;
    auto* cell = new ZeGridItem(QRectF(0, 0, 300, 200));
    scene.addItem(cell);
    ZeDicomImage* item = makeItem("ct.dcm");
    item->setParentItem(cell);
    // As children of the cell, both texts have positions in cell coordinates and can be compared
    // with its right edge.
    item->rotationText()->setParentItem(cell);
    item->zoomText()->setParentItem(cell);
    item->setDisplayedZoom(1.0);
    item->setRotationAngle(90);
    const ZeAnnotationText* angle = item->rotationText();
    const ZeAnnotationText* zoom = item->zoomText();
    QCOMPARE(angle->toPlainText(), QStringLiteral("Angle: 90"));
    QCOMPARE(zoom->toPlainText(), QStringLiteral("Zoom: 100%  "));
    const double cellRight = cell->boundingRect().right();
    // The angle text ends 10 units inside the cell, give or take 1.5. For a right edge at 300 that
    // is 288.5 to 291.5.
    QVERIFY(qAbs(rightEdge(angle) - (cellRight - 10.0)) <= 1.5);
    // The zoom text stands to the left and may reach at most one unit into the angle text.
    QVERIFY(rightEdge(zoom) <= angle->x() + 1.0);
    QVERIFY(zoom->x() < angle->x());
    // The item is a child of the cell and would be deleted with it, so it has to go first.
    delete item;
    delete cell;
}

void tst_ImageTexts::scaleToFit()
{
    QScopedPointer<ZeDicomImage> item(makeItem("ct-grid.dcm")); // 64 x 64
    // With false as the last argument the 64 x 64 picture keeps its size, although 10 is smaller
    // and 400 larger.
    item->scaleToFit(10, 400, false);
    QVERIFY(item->transform().isIdentity());
    QCOMPARE(item->displaySize(), QSizeF(64, 64));
    QCOMPARE(item->displayedZoom(), 1.0);

    item->setScaleFactor(1.5);
    auto* ruler = new ZeRules(item.data());
    ruler->anchorX = 10;
    ruler->anchorY = 0;
    auto* tick = new QGraphicsLineItem(QLineF(20, 5, 20, 9), ruler);
    item->setFirstRuler(ruler);
    // The smaller ratio wins: 128 / 64 = 2 against 300 / 64 = 4.6875, so both sides become 128.
    item->scaleToFit(128, 300, true);
    // The ruler stretches along its edge about its anchor; the tick keeps its length.
    QVERIFY(ruler->transform().isIdentity());
    // Only the distance from the anchor doubles: x = 10 + (20 - 10) * 2 = 30, while y still runs
    // from 5 to 9.
    QCOMPARE(tick->line(), QLineF(30, 5, 30, 9));
    QCOMPARE(item->displaySize(), QSizeF(128, 128));
    QCOMPARE(item->fitScale(), 2.0);
    // The fit multiplies the earlier factor, 1.5 * 2 = 3, while the displayed zoom below is the
    // fit alone.
    QCOMPARE(item->scaleFactor(), 3.0);
    QCOMPARE(item->displayedZoom(), 2.0);
    QCOMPARE(item->zoomText()->toPlainText(), QStringLiteral("Zoom: 200%  "));
    // Scaled about the centre.
    QCOMPARE(item->mapToParent(QPointF(32, 32)), QPointF(32, 32));
    // The corner lies 32 from the centre and moves to 32 + 32 * 2 = 96.
    QCOMPARE(item->mapToParent(QPointF(64, 64)), QPointF(96, 96));
}

void tst_ImageTexts::translations_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("flip");
    QTest::addColumn<QString>("angle");
    QTest::addColumn<QString>("voiLut");
    QTest::addColumn<QString>("calibrated");
    // QString compares code units, so the translation must hold the u and its combining mark as
    // separate characters, as written here.
    QTest::newRow("German") << "de_DE"
                            << "FO"
                            << "Winkel: 90" << QString::fromUtf8("VOI LUT unterstu\xcc\x88tzt")
                            << "manuelle Kalibrierung";
    QTest::newRow("Italian") << "it_IT"
                             << "FO"
                             << "Angolo: 90"
                             << "VOI LUT applicata"
                             << "Calibraz. manuale";
    QTest::newRow("English") << "en_GB"
                             << "HF"
                             << "Angle: 90"
                             << "VOI LUT applied"
                             << "Calibrated manually";
}

void tst_ImageTexts::translations()
{
    QFETCH(QString, locale);
    QFETCH(QString, flip);
    QFETCH(QString, angle);
    QFETCH(QString, voiLut);
    QFETCH(QString, calibrated);
    QTranslator translator;
    const bool translated = ZeStartup::loadTranslation(translator, QLocale(locale));
    // English is the language of the source strings: no translation is expected to load, and the
    // texts appear untranslated.
    QCOMPARE(translated, locale != QLatin1String("en_GB"));
    // Installed before the items are made and their texts set, so that those lookups go through
    // it.
    if (translated)
        QCoreApplication::installTranslator(&translator);

    QScopedPointer<ZeDicomImage> item(makeItem("voilut.dcm"));
    item->setHorizontalFlip(true);
    QCOMPARE(item->horizontalFlipItem()->toPlainText(), flip);
    item->setRotationAngle(90);
    QCOMPARE(item->rotationText()->toPlainText(), angle);
    // The LUT of this file is already applied at the start, so it is switched off first to make
    // the next call a real change.
    item->setVoiLut(false, 0);
    item->setVoiLut(true, 0);
    QCOMPARE(item->voiLutTextItem()->toPlainText(), voiLut);
    QScopedPointer<ZeDicomImage> us(makeItem("us-one.dcm"));
    us->setManualCalibration(0.2, 0.2);
    QCOMPARE(us->calibrationTextItem()->toPlainText(), calibrated);

    // Removed so that the next row does not start with this language.
    if (translated)
        QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(tst_ImageTexts)
#include "tst_image_texts.moc"
