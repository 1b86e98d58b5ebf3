// Identity, frame selection and accessors of the image object: default and
// current windows, the loader's setters, sorting, display pixels and the
// ownership of the localizer picture between an item and its clones.
#include "DisplayTestSupport.h"

#include "ZeCodecs.h"
#include "ZeDicomImage.h"
#include "ZeLocalizerImage.h"

#include <QGraphicsScene>
#include <QScopedPointer>
#include <QThread>
#include <QtTest>

#include <limits>

using namespace display;

class tst_ImageIdentity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_codecs.reset(new ZeCodecScope); }
    void cleanupTestCase() { m_codecs.reset(); }
    void windows_data();
    void windows();
    void emptyTextsAreIgnored();
    void stableSort();
    void displayPixels();
    void cloneStartsFlippedAndInverted();
    void localizerOwnership();

private:
    QScopedPointer<ZeCodecScope> m_codecs;
};

void tst_ImageIdentity::windows_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QPointF>("defaults"); // centre, width
    QTest::addColumn<QPointF>("current");
    QTest::newRow("CT with a stored window") << "ct.dcm" << QPointF(40, 400) << QPointF(40, 400);
    QTest::newRow("RGB ultrasound") << "us-one.dcm" << QPointF(127, 255) << QPointF(0, 0);
    QTest::newRow("RGB secondary capture") << "rgb.dcm" << QPointF(0, 0) << QPointF(0, 0);
}

void tst_ImageIdentity::windows()
{
    QFETCH(QString, file);
    QFETCH(QPointF, defaults);
    QFETCH(QPointF, current);
    QScopedPointer<ZeDicomImage> item(makeItem(file));
    QCOMPARE(QPointF(item->defaultWindowCenter(), item->defaultWindowWidth()), defaults);
    double center = -1, width = -1;
    item->window(&center, &width);
    QCOMPARE(QPointF(center, width), current);
}

void tst_ImageIdentity::emptyTextsAreIgnored()
{
    QScopedPointer<ZeDicomImage> item(makeItem("ct.dcm"));
    const QString uid = item->sopInstanceUid();
    QVERIFY(!uid.isEmpty());
    item->setSopInstanceUid(QString());
    QCOMPARE(item->sopInstanceUid(), uid);
    item->setDirectoryRecordType("IMAGE");
    item->setDirectoryRecordType(QString());
    QCOMPARE(item->directoryRecordType(), QStringLiteral("IMAGE"));
}

void tst_ImageIdentity::stableSort()
{
    QList<ZeDicomImage*> images;
    for (int number : {3, 1, 2, 1}) {
        auto* image = new ZeDicomImage(nullptr);
        image->setOriginalNumber(number);
        images.append(image);
    }
    const QList<ZeDicomImage*> before = images;
    sortImagesByOriginalNumber(images);
    QCOMPARE(images, (QList<ZeDicomImage*>{before.at(1), before.at(3), before.at(2), before.at(0)}));
    qDeleteAll(images);
}

void tst_ImageIdentity::displayPixels()
{
    // A 512 x 512 image shown through a 256 x 256 display image.
    QScopedPointer<ZeDicomImage> item(new ZeDicomImage(load("ct512.dcm")));
    item->setFrame(0);
    QCOMPARE(item->columns(), 512);
    QImage shown(256, 256, QImage::Format_RGB32);
    shown.fill(Qt::black);
    shown.setPixel(51, 51, qRgb(255, 0, 0));
    QVERIFY(item->setDisplayImage(shown));
    // Display pixel 51 covers image pixels 102 and 103: the one that
    // contains the point, never its neighbour.
    QCOMPARE(item->displayPixelAt(QPoint(102, 102)), qRgb(255, 0, 0));
    QCOMPARE(item->displayPixelAt(QPoint(103, 103)), qRgb(255, 0, 0));
    QCOMPARE(item->displayPixelAt(QPoint(101, 101)), qRgb(0, 0, 0));
    QCOMPARE(item->displayPixelAt(QPoint(104, 104)), qRgb(0, 0, 0));
    QCOMPARE(item->displayPixelAt(QPoint(511, 511)), qRgb(0, 0, 0)); // the last display pixel
    QCOMPARE(item->displayPixelAt(QPoint(512, 512)), QRgb(0)); // outside the image
    QCOMPARE(item->displayPixelAt(QPoint(-3, 10)), QRgb(0));
    QCOMPARE(item->displayPixelAt(QPoint(100000, 5)), QRgb(0));

    // A placeholder has neither columns nor a DCMTK image.
    ZeDicomImage raw(nullptr, false, true);
    raw.setFrame(0);
    raw.setDisplayImage(raw.renderImage(true, false));
    QCOMPARE(raw.displayPixelAt(QPoint(10, 10)), QRgb(0));
    ZeDicomImage empty(nullptr);
    QCOMPARE(empty.displayPixelAt(QPoint(0, 0)), QRgb(0));
}

void tst_ImageIdentity::cloneStartsFlippedAndInverted()
{
    QScopedPointer<ZeDicomImage> item(makeItem("rgb.dcm"));
    item->setHorizontalFlip(true);
    item->setColorTable(QVector<QRgb>(), -1);
    QScopedPointer<ZeDicomImage> copy(item->clone(true));
    QVERIFY(copy->horizontalFlip());
    QVERIFY(copy->isInverted());
    QCOMPARE(copy->displayImage().pixel(3, 4), item->displayImage().pixel(3, 4));
    QVERIFY(copy->presentationStatePath().isEmpty());
    // Measures on the copy sit where the mirrored picture shows their place.
    QVERIFY(copy->noteRegion() && item->noteRegion());
    const QPointF point(3, 4);
    QCOMPARE(copy->noteRegion()->mapToParent(point), item->noteRegion()->mapToParent(point));
    QCOMPARE(copy->noteRegion()->mapToParent(point), QPointF(item->boundingRect().width() - 3, 4));
}

void tst_ImageIdentity::localizerOwnership()
{
    QGraphicsScene scene;
    QPointer<ZeLocalizerImage> picture = new ZeLocalizerImage;
    scene.addItem(picture);

    auto* original = makeItem("ct.dcm");
    original->setLocalizerImage(picture);
    ZeDicomImage* printed = original->clone(true);
    ZeDicomImage* second = original->clone(true);
    QCOMPARE(printed->localizerImage(), picture);

    // A printed clone deleted in a print thread leaves the cell's picture alone.
    QThread thread;
    thread.start();
    QObject context;
    context.moveToThread(&thread);
    printed->moveToThreadLocked(&thread);
    QMetaObject::invokeMethod(
        &context, [printed] { delete printed; }, Qt::BlockingQueuedConnection);
    thread.quit();
    QVERIFY(thread.wait(10000));
    QCoreApplication::processEvents();
    QVERIFY(!picture.isNull());
    QCOMPARE(picture->scene(), &scene);

    // The original owns it: it goes with the original, and the clone's link reads null.
    delete original;
    QVERIFY(picture.isNull());
    QVERIFY(second->localizerImage().isNull());
    delete second;
}

QTEST_MAIN(tst_ImageIdentity)
#include "tst_image_identity.moc"
