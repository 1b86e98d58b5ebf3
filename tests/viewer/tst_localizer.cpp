// Localizers: the projection of a plane onto a scout, the pictures with the
// outline and middle line, the box's choice of the active localizer, the
// references it keeps, and the choice dialog.
#include "ZeDicom.h"
#include "ZeFakeHost.h"
#include "ZeGridItem.h"
#include "ZeLocalizer.h"
#include "ZeLocalizerDialog.h"
#include "ZeLocalizerImage.h"
#include "ZeScene.h"
#include "ZeViewerTestNodes.h"

#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcdatset.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <cmath>

namespace {

const QString kRoot = QStringLiteral("1.2.826.0.1.3680043.2.1143.7");
const QString kStudy = kRoot + QStringLiteral(".30");
const QString kCoronal = kRoot + QStringLiteral(".30.2.1");
const QString kSagittal = kRoot + QStringLiteral(".30.3.1");
const QString kOtherScout = kRoot + QStringLiteral(".31.1.1");

QString axial(int k)
{
    return QStringLiteral("loc/ax/IM%1").arg(k + 1, 4, 10, QLatin1Char('0'));
}

tag_BUFFER_ELEMENT keyOf(const QString& sop)
{
    tag_BUFFER_ELEMENT key;
    key.sSOP = sop;
    key.sType = QStringLiteral("IMAGE");
    return key;
}

// A localizer over a delivered image; the localizer takes its own reference.
ZeLocalizer* localizerOn(ZeDicomImage* image)
{
    image->addRef();
    return new ZeLocalizer(image);
}

bool yellowish(QRgb c)
{
    return qRed(c) - qBlue(c) > 50 && qGreen(c) - qBlue(c) > 50 && std::abs(qRed(c) - qGreen(c)) < 40;
}

bool greenish(QRgb c)
{
    return qGreen(c) - qRed(c) > 50 && qGreen(c) - qBlue(c) > 50;
}

int countInRow(const QImage& image, int row, bool (*test)(QRgb))
{
    int n = 0;
    if (row < 0 || row >= image.height())
        return 0;
    for (int x = 0; x < image.width(); ++x)
        n += test(image.pixel(x, row)) ? 1 : 0;
    return n;
}

// Rows of the image holding at least `least` pixels that pass the test.
QList<int> rowsWith(const QImage& image, bool (*test)(QRgb), int least)
{
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        if (countInRow(image, y, test) >= least)
            rows << y;
    }
    return rows;
}

QList<ZeDicomImage*> scenePicturesOwners(ZeGridBoxItem* box)
{
    QList<ZeDicomImage*> images;
    for (QGraphicsItem* item : box->scene()->items()) {
        if (auto* image = dynamic_cast<ZeDicomImage*>(item))
            images << image;
    }
    return images;
}

// A shown box whose current series (and study) is its first.
ZeGridBoxItem* localizerBox(FakeHost* host, int number, QList<ZeDicomDirNode*>* series, int rows, int cols,
                            QSizeF cell = QSizeF())
{
    ZeGridBoxItem* box = shownBox(host, number, series, rows, cols, cell);
    box->setCurrentSeries(0);
    return box;
}

void dropLocalizers(QList<ZeLocalizer*> localizers)
{
    qDeleteAll(localizers);
}

} // namespace

class TstLocalizer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<ZeDicomImage*>(); }

    // Geometry.
    void axialOnScouts_data();
    void axialOnScouts();
    void coronalOntoAxial();
    void outlineSize();
    void middles_data();
    void middles();
    void badPlanes_data();
    void badPlanes();
    void lookups();

    // Pictures.
    void renderedRow();
    void outlineFunction();
    void mirror();
    void nullThumbnail();

    // The box.
    void picturesAndSwitch();
    void referenceChoosesLocalizer();
    void cellSizeRebuilds();
    void missingLocalizers();
    void chosenImageRemoved();
    void referencesGoBackToWorker();
    void ownCopyGetsOwnClone();

    // The dialog.
    void dialogRows();
    void dialogSignals();
    void dialogPlainText();
};

// ---- Geometry -----------------------------------------------------------------------------

void TstLocalizer::axialOnScouts_data()
{
    QTest::addColumn<QString>("scout");
    QTest::addColumn<int>("k");
    for (const char* scout : {"loc/cor/IM0001", "loc/sag/IM0001"}) {
        for (int k : {0, 20, 39})
            QTest::addRow("%s k=%d", scout, k) << QString::fromLatin1(scout) << k;
    }
}

// Axial slice k lies at z = 50 - 2k; both scouts start at z = 100 with 1 mm
// rows downwards and start 36 mm before the slice's first column, which is
// 128 mm wide (256 x 0.5 mm).
void TstLocalizer::axialOnScouts()
{
    QFETCH(QString, scout);
    QFETCH(int, k);
    ZeDicomImage* localizerImage = deliveredImage(scout);
    ZeDicomImage* slice = deliveredImage(axial(k));
    ZeLocalizer* localizer = localizerOn(localizerImage);
    int rows[4] = {-7, -7, -7, -7}, columns[4] = {-7, -7, -7, -7};
    QVERIFY(localizer->projectImage(slice, rows, columns));
    const int expectedRow = 100 - (50 - 2 * k);
    for (int i = 0; i < 4; ++i)
        QVERIFY2(std::abs(rows[i] - expectedRow) <= 1, qPrintable(QString::number(rows[i])));
    const int low = *std::min_element(columns, columns + 4);
    const int high = *std::max_element(columns, columns + 4);
    QVERIFY(std::abs(low - 36) <= 1);
    QVERIFY(std::abs(high - 164) <= 1);
    int rowA, columnA, rowB, columnB;
    rectangleCenters(rows, columns, rowA, columnA, rowB, columnB);
    QVERIFY(std::abs(rowA - expectedRow) <= 1 && std::abs(rowB - expectedRow) <= 1);
    if (scout.contains(QLatin1String("cor"))) {
        // The slice's rows lie in the coronal plane: the line joins the ends.
        QVERIFY(std::abs(columnA - 36) <= 1);
        QVERIFY(std::abs(columnB - 164) <= 1);
    } else {
        // Across the sagittal plane the slice's rows collapse: both middles
        // are the middle of the outline.
        QVERIFY(std::abs(columnA - 100) <= 1);
        QVERIFY(std::abs(columnB - 100) <= 1);
    }
    delete localizer;
    dropDelivered({localizerImage, slice});
}

// The coronal scout's plane y = 0 crosses the first axial slice at row
// 64 mm / 0.5 = 128 and spans x = -100..100, that is columns -72..328.
void TstLocalizer::coronalOntoAxial()
{
    ZeDicomImage* scout = deliveredImage(QStringLiteral("loc/cor/IM0001"));
    ZeDicomImage* slice = deliveredImage(axial(0));
    ZeLocalizer* localizer = localizerOn(slice);
    int rows[4], columns[4];
    QVERIFY(localizer->projectImage(scout, rows, columns));
    for (int i = 0; i < 4; ++i)
        QVERIFY(std::abs(rows[i] - 128) <= 1);
    QVERIFY(std::abs(*std::min_element(columns, columns + 4) + 72) <= 1);
    QVERIFY(std::abs(*std::max_element(columns, columns + 4) - 328) <= 1);
    delete localizer;
    dropDelivered({scout, slice});
}

// A slice of 256 columns x 192 rows at 1 mm, parallel to a localizer of
// 0.5 mm pixels: 512 x 384 localizer pixels.
void TstLocalizer::outlineSize()
{
    ZeDicomImage* scout = deliveredImage(axial(0));
    ZeDicomImage* slice = deliveredImage(axial(1));
    DcmDataset* data = slice->dicom()->dataset();
    QVERIFY(data->putAndInsertUint16(DCM_Rows, 192).good());
    QVERIFY(data->putAndInsertUint16(DCM_Columns, 256).good());
    QVERIFY(data->putAndInsertString(DCM_PixelSpacing, "1\\1").good());
    ZeLocalizer* localizer = localizerOn(scout);
    int rows[4], columns[4];
    QVERIFY(localizer->projectImage(slice, rows, columns));
    QCOMPARE(localizer->plane().width, 256.0);
    QCOMPARE(localizer->plane().height, 192.0);
    QCOMPARE(columns[1] - columns[0], 512);
    QCOMPARE(rows[3] - rows[0], 384);
    QCOMPARE(rows[2] - rows[1], 384);
    delete localizer;
    dropDelivered({scout, slice});
}

void TstLocalizer::middles_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("middle");
    QTest::newRow("3 8") << 3 << 8 << 5;
    QTest::newRow("8 3") << 8 << 3 << 5;
    QTest::newRow("-5 -2") << -5 << -2 << -4;
    QTest::newRow("-2 -5") << -2 << -5 << -4;
    QTest::newRow("equal") << 7 << 7 << 7;
}

void TstLocalizer::middles()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, middle);
    const int rows[4] = {a, 0, 0, b};
    const int columns[4] = {b, 0, 0, a};
    int rowA, columnA, rowB, columnB;
    rectangleCenters(rows, columns, rowA, columnA, rowB, columnB);
    QCOMPARE(rowA, middle);
    QCOMPARE(columnA, middle);
    QCOMPARE(rowB, 0);
}

void TstLocalizer::badPlanes_data()
{
    QTest::addColumn<bool>("onLocalizer");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("value"); // empty: the attribute is removed
    QTest::newRow("NaN position") << false << "ImagePositionPatient" << "NaN\\0\\0";
    QTest::newRow("1e300 position") << false << "ImagePositionPatient" << "1e300\\0\\0";
    QTest::newRow("1e300 localizer position") << true << "ImagePositionPatient" << "1e300\\0\\0";
    QTest::newRow("infinite orientation") << false << "ImageOrientationPatient" << "inf\\0\\0\\0\\1\\0";
    QTest::newRow("no spacing") << false << "PixelSpacing" << "";
    QTest::newRow("spacing 0") << true << "PixelSpacing" << "0\\1";
    QTest::newRow("tiny spacing") << true << "PixelSpacing" << "1e-300\\1e-300";
    QTest::newRow("no orientation") << false << "ImageOrientationPatient" << "";
    QTest::newRow("no localizer orientation") << true << "ImageOrientationPatient" << "";
    QTest::newRow("no rows") << false << "Rows" << "";
}

// Values from the medium that define no plane or would overflow the pixel
// grid give no projection, no picture and leave the box working.
void TstLocalizer::badPlanes()
{
    QFETCH(bool, onLocalizer);
    QFETCH(QString, attribute);
    QFETCH(QString, value);
    FakeHost host;
    host.localizerNodeKeys = {keyOf(kCoronal)};
    QScopedPointer<ZeGridBoxItem> box(localizerBox(&host, 0, viewerSeries(QStringLiteral("loc/ax"), 1), 1, 1));
    ZeDicomImage* scout = deliveredImage(QStringLiteral("loc/cor/IM0001"));
    ZeDicomImage* slice = deliveredImage(axial(0));
    DcmDataset* data = (onLocalizer ? scout : slice)->dicom()->dataset();
    DcmTagKey tag;
    if (attribute == QLatin1String("ImagePositionPatient"))
        tag = DCM_ImagePositionPatient;
    else if (attribute == QLatin1String("ImageOrientationPatient"))
        tag = DCM_ImageOrientationPatient;
    else if (attribute == QLatin1String("PixelSpacing"))
        tag = DCM_PixelSpacing;
    else
        tag = DCM_Rows;
    if (value.isEmpty())
        data->findAndDeleteElement(tag, OFTrue, OFTrue);
    else
        QVERIFY(data->putAndInsertString(tag, value.toLatin1().constData()).good());

    ZeLocalizer* localizer = localizerOn(scout);
    int rows[4] = {-7, -7, -7, -7}, columns[4] = {-7, -7, -7, -7};
    QVERIFY(!localizer->projectImage(slice, rows, columns));
    for (int i = 0; i < 4; ++i)
        QVERIFY(rows[i] == -7 && columns[i] == -7);
    delete localizer;

    box->manageLocalizers({scout});
    QCOMPARE(box->localizers().size(), 1);
    box->manageImages({slice});
    QCOMPARE(box->getGridItem(slice)->dicomImage(), slice);
    QVERIFY(!slice->localizerImage());
    QVERIFY(!box->createLocalizerImage(box->localizers().first(), slice));
    box.reset();
    dropDelivered({scout, slice});
}

void TstLocalizer::lookups()
{
    ZeDicomImage* cor = deliveredImage(QStringLiteral("loc/cor/IM0001"));
    ZeDicomImage* sag = deliveredImage(QStringLiteral("loc/sag/IM0001"));
    ZeDicomImage* other = deliveredImage(QStringLiteral("loc/other/IM0001"));
    QPointer<ZeLocalizer> first = localizerOn(cor);
    QPointer<ZeLocalizer> second = localizerOn(sag);
    QPointer<ZeLocalizer> foreign = localizerOn(other);
    QList<QPointer<ZeLocalizer>> list{first, foreign, second};
    for (const auto& l : list)
        l->setActive(true);
    QCOMPARE(findActiveLocalizer(list, kStudy).data(), first.data());
    QVERIFY(!findActiveLocalizer(list, QString()));
    QVERIFY(!findActiveLocalizer({}, kStudy));
    QCOMPARE(findLocalizer(list, kSagittal, kStudy).data(), second.data());
    QVERIFY(!findLocalizer(list, kOtherScout, kStudy));
    QVERIFY(!findLocalizer(list, QString(), kStudy));
    // A deleted entry is skipped.
    delete first.data();
    QCOMPARE(findActiveLocalizer(list, kStudy).data(), second.data());
    QVERIFY(!findLocalizer(list, kCoronal, kStudy));
    dropLocalizers({second.data(), foreign.data()});
    dropDelivered({cor, sag, other});
}

// ---- Pictures ---------------------------------------------------------------------------

// The slice at z = 10 (k = 20) crosses the coronal scout at row 90; on a
// thumbnail of 200 / scaleY pixels the yellow line lies on row 90 / scaleY.
void TstLocalizer::renderedRow()
{
    FakeHost host;
    host.localizerNodeKeys = {keyOf(kCoronal)};
    QScopedPointer<ZeGridBoxItem> box(localizerBox(&host, 0, viewerSeries(QStringLiteral("loc/ax"), 1), 1, 1,
                                               QSizeF(300, 240)));
    ZeDicomImage* scout = deliveredImage(QStringLiteral("loc/cor/IM0001"));
    ZeDicomImage* slice = deliveredImage(axial(20));
    box->manageLocalizers({scout});
    QPointer<ZeLocalizerImage> picture = box->createLocalizerImage(box->localizers().first(), slice);
    QVERIFY(picture);
    QCOMPARE(picture->boundingRect().size(), QSizeF(80, 80)); // a third of 300 x 240, square
    QCOMPARE(picture->scaleY(), 200.0 / 80.0);
    const QImage shown = picture->renderImage(-1, -1);
    QCOMPARE(shown.size(), QSize(80, 80));
    const QList<int> yellow = rowsWith(shown, yellowish, 20);
    QVERIFY(!yellow.isEmpty());
    const double expected = 90.0 / picture->scaleY();
    for (int row : yellow)
        QVERIFY2(std::abs(row - expected) <= 1.0, qPrintable(QString::number(row)));
    // The grey frame, and the green ends of the outline beside the line.
    for (const QPoint& p : {QPoint(40, 0), QPoint(0, 40), QPoint(79, 40), QPoint(40, 79)})
        QCOMPARE(shown.pixelColor(p), QColor(Qt::gray));
    QVERIFY(countInRow(shown, yellow.first(), greenish) <= 2);
    delete picture.data();
    box.reset();
    dropDelivered({scout, slice});
}

// The item draws through the outline function: the same values give the
// same pixels, with a green outline around a yellow middle line.
void TstLocalizer::outlineFunction()
{
    QImage thumbnail(100, 50, QImage::Format_ARGB32);
    thumbnail.fill(QColor(60, 60, 60));
    const int rows[4] = {20, 20, 80, 80};
    const int columns[4] = {40, 160, 160, 40};
    ZeLocalizerImage item(thumbnail, QStringLiteral("1.2.3"), 0, QStringLiteral("IMAGE"), 200, 100, rows, columns,
                          50, 40, 50, 160, 300, 150, 0);
    ZeLocalizerOutline values;
    values.picture = thumbnail;
    values.canvasSize = QSize(100, 50);
    for (int i = 0; i < 4; ++i) {
        values.rows[i] = rows[i];
        values.columns[i] = columns[i];
    }
    values.rowA = 50;
    values.columnA = 40;
    values.rowB = 50;
    values.columnB = 160;
    values.ratioX = 2.0;
    values.ratioY = 2.0;
    values.lineWidth = 1.0;
    values.frame = QRect(0, 0, 100, 50);
    const QImage byItem = item.renderImage(-1, -1);
    QCOMPARE(drawLocalizerOutline(values), byItem);
    // Outline rows 10 and 40, middle row 25 (localizer rows / 2).
    QVERIFY(countInRow(byItem, 10, greenish) + countInRow(byItem, 9, greenish) > 40);
    QVERIFY(countInRow(byItem, 40, greenish) + countInRow(byItem, 39, greenish) > 40);
    QVERIFY(countInRow(byItem, 25, yellowish) + countInRow(byItem, 24, yellowish) > 40);
    // The print form: the picture's size and 10 pixel lines.
    const QImage printed = item.renderImage(400, 200);
    QCOMPARE(printed.size(), QSize(100, 50));
    QVERIFY(rowsWith(printed, greenish, 40).size() >= 8);
}

// 3DCF 1 mirrors a craniofacial localizer with "H" at its bottom top to
// bottom; 3DCF 0 does not.
void TstLocalizer::mirror()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(localizerBox(&host, 0, viewerSeries(QStringLiteral("loc/ax"), 1), 1, 1));
    ZeDicomImage* cf = deliveredImage(QStringLiteral("loc/cf/IM0001"));
    ZeDicomImage* slice = deliveredImage(axial(20));
    QVERIFY2(cf->bottomOrientation().contains(QLatin1Char('H')), qPrintable(cf->bottomOrientation()));
    host.craniofacial = false;
    QCOMPARE(box->localizerFlips(cf), 0);
    host.craniofacial = true;
    QCOMPARE(box->localizerFlips(cf), 2);
    QCOMPARE(box->localizerFlips(slice), 0); // not of the craniofacial class

    // The plane of the class comes from its frame: (x, z) at y = 0, rows
    // upwards from z = -100, so the slice at z = 10 lies on row 110.
    ZeLocalizer* localizer = localizerOn(cf);
    int rows[4], columns[4];
    QVERIFY(localizer->projectImage(slice, rows, columns));
    for (int i = 0; i < 4; ++i)
        QVERIFY(std::abs(rows[i] - 110) <= 1);
    delete localizer;

    QImage thumbnail(64, 64, QImage::Format_ARGB32);
    thumbnail.fill(Qt::black);
    ZeLocalizerImage plain(thumbnail, QString(), 0, QString(), 200, 200, rows, columns, rows[0], 36, rows[1], 164,
                           192, 192, 0);
    ZeLocalizerImage mirrored(thumbnail, QString(), 0, QString(), 200, 200, rows, columns, rows[0], 36, rows[1],
                              164, 192, 192, 0);
    mirrored.setFlips(box->localizerFlips(cf));
    const QImage a = plain.renderImage(-1, -1);
    const QImage b = mirrored.renderImage(-1, -1);
    QVERIFY(a != b);
    QCOMPARE(b, a.mirrored(false, true));
    box.reset();
    dropDelivered({cf, slice});
}

void TstLocalizer::nullThumbnail()
{
    const int rows[4] = {1, 2, 3, 4};
    ZeLocalizerImage item(QImage(), QStringLiteral("1.2"), 0, QStringLiteral("IMAGE"), 200, 200, rows, rows, 1, 1,
                          2, 2, 0, 0, 0);
    QCOMPARE(item.scaleX(), 1.0);
    QVERIFY(item.boundingRect().isEmpty());
    QVERIFY(item.renderImage(-1, -1).isNull());
    QVERIFY(item.renderImage(100, 100).isNull());
    item.resizeTo(50, 50);
    QVERIFY(item.boundingRect().isEmpty());
    QImage canvas(10, 10, QImage::Format_ARGB32);
    QPainter painter(&canvas);
    item.paint(&painter, nullptr, nullptr);
}

// ---- The box ------------------------------------------------------------------------------

// Every slice carries a picture of the first localizer in the cell's bottom
// left corner; a press on one switches all of them to the next localizer, a
// second press back. The scout's own cell carries none.
void TstLocalizer::picturesAndSwitch()
{
    FakeHost host;
    host.localizerNodeKeys = {keyOf(kCoronal), keyOf(kSagittal)};
    QScopedPointer<ZeGridBoxItem> box(localizerBox(&host, 0, viewerSeries(QStringLiteral("loc/ax"), 4), 2, 2));
    ZeDicomImage* cor = deliveredImage(QStringLiteral("loc/cor/IM0001"));
    ZeDicomImage* sag = deliveredImage(QStringLiteral("loc/sag/IM0001"));
    QList<ZeDicomImage*> slices;
    for (int k = 0; k < 4; ++k)
        slices << deliveredImage(axial(k));
    box->manageLocalizers({cor, sag});
    QCOMPARE(box->localizers().size(), 2);
    box->manageImages(slices);
    for (ZeDicomImage* slice : slices) {
        QPointer<ZeLocalizerImage> picture = slice->localizerImage();
        QVERIFY(picture);
        QCOMPARE(picture->sopInstanceUid(), kCoronal);
        ZeGridItem* cell = box->getGridItem(slice);
        QCOMPARE(picture->parentItem(), static_cast<QGraphicsItem*>(cell));
        QCOMPARE(cell->localizerCorner(), 2);
        // Bottom left.
        const QRectF shown = picture->mapRectToParent(picture->boundingRect());
        QVERIFY(shown.left() < cell->boundingRect().center().x());
        QVERIFY(shown.top() > cell->boundingRect().center().y());
    }
    // Only the first localizer of the study counts after all were activated.
    QCOMPARE(findActiveLocalizer(box->localizers(), kStudy)->image, cor);

    emit slices.first()->localizerImage()->localizerPressed();
    for (ZeDicomImage* image : scenePicturesOwners(box.data())) {
        QVERIFY(image->localizerImage());
        QCOMPARE(image->localizerImage()->sopInstanceUid(), kSagittal);
    }
    QVERIFY(!box->localizers().first()->active);
    emit scenePicturesOwners(box.data()).first()->localizerImage()->localizerPressed();
    for (ZeDicomImage* image : scenePicturesOwners(box.data()))
        QCOMPARE(image->localizerImage()->sopInstanceUid(), kCoronal);
    box.reset();
    dropDelivered(slices);

    // The scout shown in a cell of its own carries no picture.
    box.reset(localizerBox(&host, 0, viewerSeries(QStringLiteral("loc/cor"), 1), 1, 1));
    box->manageLocalizers({cor});
    box->manageImages({cor});
    QCOMPARE(box->getGridItem(cor)->dicomImage(), cor);
    QVERIFY(!cor->localizerImage());
    box.reset();
    dropDelivered({cor, sag});
}

// While no localizer is active, the MR's reference names the second scout:
// its lines are drawn and it alone becomes active.
void TstLocalizer::referenceChoosesLocalizer()
{
    FakeHost host;
    host.localizerNodeKeys = {keyOf(kCoronal), keyOf(kSagittal)};
    QScopedPointer<ZeGridBoxItem> box(localizerBox(&host, 0, viewerSeries(QStringLiteral("loc/mr"), 1), 1, 1));
    ZeDicomImage* cor = deliveredImage(QStringLiteral("loc/cor/IM0001"));
    ZeDicomImage* sag = deliveredImage(QStringLiteral("loc/sag/IM0001"));
    ZeDicomImage* mr = deliveredImage(QStringLiteral("loc/mr/IM0001"));
    QCOMPARE(mr->localizerReferenceUid(), kSagittal);
    box->manageLocalizers({cor, sag});
    box->manageImages({mr});
    QVERIFY(mr->localizerImage());
    QCOMPARE(mr->localizerImage()->sopInstanceUid(), kSagittal);
    QVERIFY(!box->localizers().at(0)->active);
    QVERIFY(box->localizers().at(1)->active);
    // The MR at z = 10 crosses the sagittal scout at row 90.
    QVERIFY(std::abs(mr->localizerImage()->middleLine()[0] - 90) <= 1);
    box.reset();
    dropDelivered({cor, sag, mr});
}

// The picture is rebuilt when the cell grows and kept while it does not.
void TstLocalizer::cellSizeRebuilds()
{
    FakeHost host;
    host.localizerNodeKeys = {keyOf(kCoronal)};
    QScopedPointer<ZeGridBoxItem> box(localizerBox(&host, 0, viewerSeries(QStringLiteral("loc/ax"), 1), 1, 1,
                                               QSizeF(150, 150)));
    ZeDicomImage* cor = deliveredImage(QStringLiteral("loc/cor/IM0001"));
    ZeDicomImage* slice = deliveredImage(axial(0));
    box->manageLocalizers({cor});
    box->manageImages({slice});
    QPointer<ZeLocalizerImage> first = slice->localizerImage();
    QVERIFY(first);
    QCOMPARE(first->boundingRect().size(), QSizeF(50, 50));
    box->addLocalizerLines(slice);
    QCOMPARE(slice->localizerImage(), first);
    ZeGridItem* cell = box->getGridItem(slice);
    cell->setRect(QRectF(cell->rect().topLeft(), QSizeF(300, 300)));
    box->addLocalizerLines(slice);
    QVERIFY(!first);
    QVERIFY(slice->localizerImage());
    QCOMPARE(slice->localizerImage()->boundingRect().size(), QSizeF(100, 100));
    box.reset();
    dropDelivered({cor, slice});
}

void TstLocalizer::missingLocalizers()
{
    FakeHost host;
    host.localizerNodeKeys = {keyOf(kCoronal), keyOf(kSagittal), keyOf(kOtherScout)};
    QScopedPointer<ZeGridBoxItem> box(localizerBox(&host, 0, viewerSeries(QStringLiteral("loc/ax"), 1), 1, 1));
    ZeDicomImage* cor = deliveredImage(QStringLiteral("loc/cor/IM0001"));
    box->manageLocalizers({cor});
    QList<tag_BUFFER_ELEMENT> missing = box->getMissingLocalizers();
    QCOMPARE(missing.size(), 2);
    QCOMPARE(missing.at(0).sSOP, kSagittal);
    QCOMPARE(missing.at(1).sSOP, kOtherScout);
    QCOMPARE(missing.at(1).sType, QStringLiteral("IMAGE"));
    box->enableLocalizer(false);
    QVERIFY(box->getMissingLocalizers().isEmpty());
    // An image the patient does not flag is no localizer.
    ZeDicomImage* slice = deliveredImage(axial(0));
    box->manageLocalizers({slice});
    QCOMPARE(box->localizers().size(), 1);
    box.reset();
    dropDelivered({cor, slice});
}

// An ordinary image chosen as localizer goes again when another localizer is
// chosen in the dialog, unless it is the active one.
void TstLocalizer::chosenImageRemoved()
{
    FakeHost host;
    host.localizerNodeKeys = {keyOf(kCoronal)};
    QScopedPointer<ZeGridBoxItem> box(localizerBox(&host, 0, viewerSeries(QStringLiteral("loc/ax"), 2), 1, 2));
    ZeDicomImage* cor = deliveredImage(QStringLiteral("loc/cor/IM0001"));
    ZeDicomImage* first = deliveredImage(axial(0));
    ZeDicomImage* second = deliveredImage(axial(1));
    box->manageLocalizers({cor});
    box->manageImages({first, second});
    box->setCurrentImage(second);
    box->chooseLocalizer();
    QCOMPARE(box->localizers().size(), 2);
    QCOMPARE(box->localizers().last()->image, second);
    QCOMPARE(second->refCount(), 3); // loader, cell, localizer
    QCOMPARE(host.localizerDialogs.size(), 1);
    QCOMPARE(host.localizerDialogs.last().sSOP, kCoronal);
    // Choosing the scout drops the chosen slice.
    box->removeInvalidLocalizers(kCoronal, 0, QStringLiteral("IMAGE"));
    box->changeActiveLocalizer(kCoronal, 0, QStringLiteral("IMAGE"));
    QCOMPARE(box->localizers().size(), 1);
    QCOMPARE(second->refCount(), 2);

    // Made active, the chosen slice stays; the first slice now shows it.
    box->chooseLocalizer();
    box->removeInvalidLocalizers(second->sopInstanceUid(), 0, QStringLiteral("IMAGE"));
    box->changeActiveLocalizer(second->sopInstanceUid(), 0, QStringLiteral("IMAGE"));
    box->removeInvalidLocalizers();
    QCOMPARE(box->localizers().size(), 2);
    QVERIFY(box->localizers().last()->active);
    QVERIFY(!box->localizers().first()->active);
    QVERIFY(first->localizerImage());
    QCOMPARE(first->localizerImage()->sopInstanceUid(), second->sopInstanceUid());
    QVERIFY(!second->localizerImage());
    box.reset();
    QCOMPARE(second->refCount(), 1);
    dropDelivered({cor, first, second});
}

// A delivered localizer image goes back to the worker's thread when the box
// closes, with the box's reference given back, and is freed there once.
void TstLocalizer::referencesGoBackToWorker()
{
    QThread worker;
    worker.start();
    FakeHost host;
    host.worker = &worker;
    host.localizerNodeKeys = {keyOf(kCoronal)};
    QScopedPointer<ZeGridBoxItem> box(localizerBox(&host, 0, viewerSeries(QStringLiteral("loc/ax"), 1), 1, 1));
    ZeDicomImage* cor = deliveredImage(QStringLiteral("loc/cor/IM0001"));
    ZeDicomImage* slice = deliveredImage(axial(0));
    box->manageLocalizers({cor});
    QCOMPARE(cor->refCount(), 2);
    box->manageImages({slice});
    QVERIFY(slice->localizerImage());
    box.reset();
    QCOMPARE(cor->thread(), &worker);
    QCOMPARE(cor->refCount(), 1);
    QCOMPARE(slice->thread(), &worker);
    QPointer<ZeDicomImage> guard = cor;
    QMetaObject::invokeMethod(
        cor,
        [cor, slice] {
            for (ZeDicomImage* image : {cor, slice}) {
                QVERIFY(!image->release());
                delete image;
            }
        },
        Qt::BlockingQueuedConnection);
    QVERIFY(!guard);
    // The slice's picture, deleted from the worker's thread, goes here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    worker.quit();
    worker.wait();
}

// A localizer chosen on a cell's own copy works on a clone of its own and
// frees it; the copy stays the cell's.
void TstLocalizer::ownCopyGetsOwnClone()
{
    FakeHost host;
    host.localizerNodeKeys = {keyOf(kCoronal)};
    QScopedPointer<ZeGridBoxItem> a(localizerBox(&host, 0, viewerSeries(QStringLiteral("loc/ax"), 1), 1, 1));
    QScopedPointer<ZeGridBoxItem> b(localizerBox(&host, 1, viewerSeries(QStringLiteral("loc/ax"), 1), 1, 1));
    ZeDicomImage* slice = deliveredImage(axial(0));
    a->manageImages({slice});
    b->manageImages({slice});
    QPointer<ZeDicomImage> copy = b->getGridItem(slice)->dicomImage();
    QVERIFY(copy && copy.data() != slice);
    QVERIFY(b->getGridItem(slice)->showsOwnCopy());
    b->setCurrentImage(copy);
    b->chooseLocalizer();
    QCOMPARE(b->localizers().size(), 1);
    QPointer<ZeLocalizer> localizer = b->localizers().first();
    QVERIFY(localizer->ownsImage());
    QPointer<ZeDicomImage> clone = localizer->image;
    QVERIFY(clone && clone != copy && clone.data() != slice);
    QCOMPARE(copy->refCount(), 1);
    b->removeInvalidLocalizers(kCoronal, 0, QStringLiteral("IMAGE"));
    QCOMPARE(b->localizers().size(), 1); // it is active
    b.reset();
    QVERIFY(!clone);
    QVERIFY(!copy);
    a.reset();
    QCOMPARE(slice->refCount(), 1);
    dropDelivered({slice});
}

// ---- The dialog ------------------------------------------------------------------------------

void TstLocalizer::dialogRows()
{
    ZeDicomImage* cor = deliveredImage(QStringLiteral("loc/cor/IM0001"));
    ZeDicomImage* sag = deliveredImage(QStringLiteral("loc/sag/IM0001"));
    ZeDicomImage* other = deliveredImage(QStringLiteral("loc/other/IM0001"));
    QList<ZeLocalizer*> owned{localizerOn(cor), localizerOn(other), localizerOn(sag)};
    QList<QPointer<ZeLocalizer>> list;
    for (ZeLocalizer* l : owned)
        list << l;
    {
        // An empty study: the label, no rows and Cancel.
        ZeLocalizerDialog dialog(list, keyOf(kCoronal), QString());
        QVERIFY(dialog.rows().isEmpty());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Set localizer"));
        QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
        bool label = false;
        for (QLabel* l : dialog.findChildren<QLabel*>())
            label = label || l->text() == QLatin1String("Double click on the image to set as localizer");
        QVERIFY(label);
    }
    ZeLocalizerDialog dialog(list, keyOf(kSagittal), kStudy);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The other study's scout is not listed; the current one is framed.
    QCOMPARE(dialog.rows().size(), 2);
    QCOMPARE(dialog.rows().at(0)->sopInstanceUid(), kCoronal);
    QCOMPARE(dialog.rows().at(1)->sopInstanceUid(), kSagittal);
    QVERIFY(!dialog.rows().at(0)->isSelected());
    QVERIFY(dialog.rows().at(1)->isSelected());
    const QPixmap picture = dialog.rows().at(0)->pictureLabel()->pixmap(Qt::ReturnByValue);
    QVERIFY(!picture.isNull());
    QVERIFY(picture.width() <= 96 && picture.height() <= 84);
    QTest::mouseClick(dialog.rows().at(0), Qt::LeftButton);
    QVERIFY(dialog.rows().at(0)->isSelected());
    QVERIFY(!dialog.rows().at(1)->isSelected());
    QTest::mouseClick(dialog.rows().at(1), Qt::LeftButton);
    QVERIFY(!dialog.rows().at(0)->isSelected());
    QVERIFY(dialog.rows().at(1)->isSelected());
    dialog.hide();
    dropLocalizers(owned);
    dropDelivered({cor, sag, other});
}

void TstLocalizer::dialogSignals()
{
    ZeDicomImage* cor = deliveredImage(QStringLiteral("loc/cor/IM0001"));
    ZeDicomImage* sag = deliveredImage(QStringLiteral("loc/sag/IM0001"));
    QList<ZeLocalizer*> owned{localizerOn(cor), localizerOn(sag)};
    QList<QPointer<ZeLocalizer>> list{owned.at(0), owned.at(1)};
    auto open = [&list] {
        auto* dialog = new ZeLocalizerDialog(list, keyOf(kCoronal), kStudy);
        dialog->show();
        return QPointer<ZeLocalizerDialog>(dialog);
    };
    // Closed by the frame: nothing is emitted, and the dialog goes.
    QPointer<ZeLocalizerDialog> dialog = open();
    QSignalSpy chosen(dialog.data(), &ZeLocalizerDialog::localizerSelected);
    QSignalSpy none(dialog.data(), &ZeLocalizerDialog::noLocalizerSelected);
    dialog->close();
    QTRY_VERIFY(!dialog);
    QCOMPARE(chosen.count() + none.count(), 0);

    // Cancel.
    dialog = open();
    QSignalSpy cancelled(dialog.data(), &ZeLocalizerDialog::noLocalizerSelected);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QCOMPARE(cancelled.count(), 1);
    QTRY_VERIFY(!dialog);

    // A double click on the second row chooses it and closes.
    dialog = open();
    QSignalSpy selected(dialog.data(), &ZeLocalizerDialog::localizerSelected);
    QSignalSpy notSelected(dialog.data(), &ZeLocalizerDialog::noLocalizerSelected);
    QTest::mouseDClick(dialog->rows().at(1), Qt::LeftButton);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.first().at(0).toString(), kSagittal);
    QCOMPARE(selected.first().at(1).toInt(), 0);
    QCOMPARE(selected.first().at(2).toString(), QStringLiteral("IMAGE"));
    QCOMPARE(notSelected.count(), 0);
    QTRY_VERIFY(!dialog);
    dropLocalizers(owned);
    dropDelivered({cor, sag});
}

void TstLocalizer::dialogPlainText()
{
    ZeDicomImage* cor = deliveredImage(QStringLiteral("loc/cor/IM0001"));
    QVERIFY(cor->dicom()->setStringValue("ImageType", "<b>LOCALIZER</b>"));
    ZeLocalizer* localizer = localizerOn(cor);
    ZeLocalizerDialog dialog({localizer}, keyOf(kCoronal), kStudy);
    QCOMPARE(dialog.rows().size(), 1);
    QLabel* text = dialog.rows().first()->textLabel();
    QCOMPARE(text->textFormat(), Qt::PlainText);
    QCOMPARE(text->text(), QStringLiteral("<b>LOCALIZER</b>"));
    delete localizer;
    dropDelivered({cor});
}

QTEST_MAIN(TstLocalizer)
#include "tst_localizer.moc"
