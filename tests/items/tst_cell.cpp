// The image cell: placement and copies of shared images with their
// references, the hand-back of images to the worker's thread, the localizer
// picture, style and selection.
#include "ZeDicom.h"
#include "ZeDicomImage.h"
#include "ZeGridItem.h"
#include "ZeLocalizerImage.h"

#include <QGraphicsScene>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

namespace {

class FakeOwner : public ZeGridItem::Owner
{
public:
    QThread* worker = nullptr;
    QList<ZeDicomImage*> localizers;
    QThread* cacheThread() const override { return worker; }
    bool hasLocalizer(ZeDicomImage* image) const override { return localizers.contains(image); }
};

QString fixture(const QString& name)
{
    return QStringLiteral(ZE_FIXTURES_DIR "/viewer/") + name;
}

// An image object as the worker builds it.
ZeDicomImage* loadImage(const QString& name, bool notOnMedium = false, bool rawData = false)
{
    auto* dicom = new ZeDicom(fixture(name));
    dicom->load();
    auto* image = new ZeDicomImage(dicom, notOnMedium, rawData);
    image->setDirectoryRecordType(QStringLiteral("IMAGE"));
    image->setFrame(0);
    return image;
}

ZeGridItem* makeCell(FakeOwner* owner, QGraphicsScene* scene, bool annotations = true, bool localizer = false)
{
    auto* cell = new ZeGridItem(QRectF(0, 0, 300, 200), 4, owner, annotations, localizer, false, false,
                                QColor(Qt::black), QFont(QStringLiteral("Arial"), 10), QColor(Qt::white),
                                QPen(Qt::green));
    scene->addItem(cell);
    return cell;
}

} // namespace

class TstCell : public QObject
{
    Q_OBJECT

private slots:
    void sharedImageIsShownAsCopy();
    void removedImageGoesBackToWorker();
    void localizerPicture();
    void fitting_data();
    void fitting();
    void cornerPositions_data();
    void cornerPositions();
    void measureColoursCycle();
    void annotationStyleKeptWhileOff();
    void selectionNeedsAnImage();
    void rotTurnsAboutHorizontalCentreLine();
    void imageEntersUnrotated();
    void overlayStaysAbovePicture();
};

void TstCell::sharedImageIsShownAsCopy()
{
    FakeOwner owner;
    QGraphicsScene scene;
    ZeGridItem* first = makeCell(&owner, &scene);
    ZeGridItem* second = makeCell(&owner, &scene);
    QPointer<ZeDicomImage> image = loadImage(QStringLiteral("ct/IM0001"));
    image->addRef(); // the loader's

    // The first cell shows the image itself; the box references what was placed.
    ZeDicomImage* placed = first->setImage(image, nullptr, 0, 0, false);
    QCOMPARE(placed, image.data());
    placed->addRef();
    QCOMPARE(first->dicomImage(), image.data());
    QVERIFY(!first->showsOwnCopy());
    const QPointF centre = image->pos() + image->boundingRect().center();
    QCOMPARE(centre, first->rect().center());

    // The second cell shows a copy, and the box's reference goes to the copy.
    QPointer<ZeDicomImage> copy = second->setImage(image, nullptr, 0, 0, false);
    QVERIFY(copy);
    QVERIFY(copy.data() != image.data());
    copy->addRef();
    QCOMPARE(second->dicomImage(), copy.data());
    QVERIFY(second->showsOwnCopy());
    QCOMPARE(image->parentItem(), first);
    QCOMPARE(image->refCount(), 2);
    QCOMPARE(copy->sopInstanceUid(), image->sopInstanceUid());

    // A rebuild keeps the copy and its reference.
    second->resetImage(0, 0, nullptr);
    QCOMPARE(second->dicomImage(), copy.data());
    QVERIFY(second->showsOwnCopy());
    QCOMPARE(copy->refCount(), 1);

    // Emptying the cells gives every reference back; the copy goes with its last one.
    second->removeItems();
    QVERIFY(!copy);
    QVERIFY(!second->dicomImage());
    QCOMPARE(image->refCount(), 2);
    first->removeItems();
    QVERIFY(image);
    QCOMPARE(image->refCount(), 1);
    QVERIFY(!image->parentItem());
    QVERIFY(!image->scene());
    image->release();
    delete image.data();
}

void TstCell::removedImageGoesBackToWorker()
{
    QThread worker;
    worker.start();
    FakeOwner owner;
    owner.worker = &worker;
    QGraphicsScene scene;
    ZeGridItem* cell = makeCell(&owner, &scene);
    ZeGridItem* scout = makeCell(&owner, &scene);

    // Each with the worker's own reference, as its node holds it.
    ZeDicomImage* image = loadImage(QStringLiteral("ct/IM0001"));
    image->takeWorkerReference();
    cell->setImage(image, nullptr, 0, 0, false)->addRef();
    ZeDicomImage* localizer = loadImage(QStringLiteral("ct/IM0002"));
    localizer->takeWorkerReference();
    localizer->addRef(); // the box's, as it keeps its localizers
    owner.localizers << localizer;
    scout->setImage(localizer, nullptr, 0, 0, false)->addRef();

    cell->removeItems();
    scout->removeItems();
    QCOMPARE(image->thread(), &worker);
    QCOMPARE(image->refCount(), 1);
    // A localizer image stays with the box that keeps it.
    QCOMPARE(localizer->thread(), QThread::currentThread());
    QCOMPARE(localizer->refCount(), 2);

    // The worker drops its reference and frees the image; the box its localizer.
    QMetaObject::invokeMethod(
        image,
        [image]() {
            image->dropWorkerReference();
            delete image;
        },
        Qt::BlockingQueuedConnection);
    localizer->release();
    localizer->dropWorkerReference();
    delete localizer;
    worker.quit();
    worker.wait();
}

void TstCell::localizerPicture()
{
    FakeOwner owner;
    QGraphicsScene scene;
    ZeGridItem* cell = makeCell(&owner, &scene, true, true);
    QScopedPointer<ZeDicomImage> image(loadImage(QStringLiteral("ct/IM0001")));
    QPointer<ZeLocalizerImage> first = new ZeLocalizerImage;
    QPointer<ZeLocalizerImage> second = new ZeLocalizerImage;

    cell->setImage(image.data(), first, 0, 0, false)->addRef();
    QCOMPARE(cell->localizerImage(), first.data());
    QVERIFY(first->flags() & QGraphicsItem::ItemIgnoresTransformations);
    QCOMPARE(first->pos(), cell->cornerPosition(2, 0, 0));
    // The same picture survives a rebuild; another one replaces and deletes it.
    cell->resetImage(0, 0, first);
    QVERIFY(first);
    QCOMPARE(cell->localizerImage(), first.data());
    cell->resetImage(0, 0, second);
    QVERIFY(!first);
    QCOMPARE(cell->localizerImage(), second.data());
    QCOMPARE(cell->dicomImage(), image.data());
    QCOMPARE(image->refCount(), 1);
    // Emptying the cell leaves the picture to its owner.
    cell->removeItems();
    QVERIFY(second);
    QVERIFY(!second->scene());
    QCOMPARE(image->refCount(), 0);
    delete second.data();

    // An image standing for a missing file is only placed.
    QScopedPointer<ZeDicomImage> missing(loadImage(QStringLiteral("ct/IM0002"), true));
    QPointer<ZeLocalizerImage> third = new ZeLocalizerImage;
    const double zoom = missing->displayedZoom();
    QCOMPARE(cell->setImage(missing.data(), third, 0, 0, false), missing.data());
    QVERIFY(!cell->localizerImage());
    QCOMPARE(missing->displayedZoom(), zoom);
    missing->setParentItem(nullptr);
    delete third.data();
}

void TstCell::fitting_data()
{
    QTest::addColumn<bool>("naturalSize");
    QTest::addColumn<bool>("rawData");
    QTest::addColumn<bool>("fitted");
    QTest::newRow("fitted to the cell") << false << false << true;
    QTest::newRow("natural size") << true << false << false;
    QTest::newRow("raw data") << false << true << false;
}

void TstCell::fitting()
{
    QFETCH(bool, naturalSize);
    QFETCH(bool, rawData);
    QFETCH(bool, fitted);
    FakeOwner owner;
    QGraphicsScene scene;
    ZeGridItem* cell = makeCell(&owner, &scene);
    QScopedPointer<ZeDicomImage> image(loadImage(QStringLiteral("ct/IM0004"), false, rawData));
    image->setScaleFactor(2.5);
    image->setDisplayedZoom(3.0);
    cell->setImage(image.data(), nullptr, 0, 0, naturalSize)->addRef();
    QCOMPARE(cell->naturalSize(), naturalSize);
    // Fitting starts the accumulated scale again; otherwise both are kept.
    QCOMPARE(image->scaleFactor(), fitted ? 1.0 : 2.5);
    if (!fitted)
        QCOMPARE(image->displayedZoom(), 3.0);
    cell->removeItems();
}

void TstCell::cornerPositions_data()
{
    QTest::addColumn<int>("corner");
    QTest::addColumn<QPointF>("position");
    // A 100 x 50 picture in a 300 x 200 cell.
    QTest::newRow("top left") << 0 << QPointF(1, 1);
    QTest::newRow("top right") << 1 << QPointF(199, 1);
    QTest::newRow("bottom left") << 2 << QPointF(1, 149);
    QTest::newRow("bottom right") << 3 << QPointF(199, 149);
    QTest::newRow("other") << 7 << QPointF(0, 0);
}

void TstCell::cornerPositions()
{
    QFETCH(int, corner);
    QFETCH(QPointF, position);
    ZeGridItem cell(QRectF(0, 0, 300, 200));
    QCOMPARE(cell.cornerPosition(corner, 100.7, 50.2), position);
}

void TstCell::measureColoursCycle()
{
    ZeGridItem cell(QRectF(0, 0, 10, 10));
    QList<QColor> colours;
    for (int i = 0; i < 6; ++i)
        colours << cell.nextMeasureColor();
    QCOMPARE(colours, (QList<QColor>{QColor(Qt::green), QColor(Qt::red), QColor(Qt::magenta),
                                     QColor(Qt::cyan), QColor(Qt::yellow), QColor(Qt::green)}));
}

void TstCell::annotationStyleKeptWhileOff()
{
    FakeOwner owner;
    QGraphicsScene scene;
    ZeGridItem* cell = makeCell(&owner, &scene, false);
    const QFont font(QStringLiteral("Courier"), 17);
    cell->setAnnotationStyle(font, QColor(Qt::red));
    QCOMPARE(cell->annotationFont(), font);
    QCOMPARE(cell->annotationColor(), QColor(Qt::red));
    // Switched on again, the cell draws in the style it kept.
    cell->setAnnotationMode(true);
    QCOMPARE(cell->annotationFont(), font);
}

void TstCell::selectionNeedsAnImage()
{
    FakeOwner owner;
    QGraphicsScene scene;
    ZeGridItem* cell = makeCell(&owner, &scene);
    qRegisterMetaType<tag_BUFFER_ELEMENT>();
    QSignalSpy selected(cell, &ZeGridItem::imageSelected);
    cell->selection(true);
    QCOMPARE(selected.count(), 0);
    QScopedPointer<ZeDicomImage> image(loadImage(QStringLiteral("ct/IM0003")));
    cell->setImage(image.data(), nullptr, 0, 0, false)->addRef();
    cell->selection(true);
    QCOMPARE(selected.count(), 1);
    const auto element = selected.first().at(0).value<tag_BUFFER_ELEMENT>();
    QCOMPARE(element.sSOP, image->sopInstanceUid());
    QCOMPARE(element.sType, QStringLiteral("IMAGE"));
    QCOMPARE(selected.first().at(1).toBool(), true);
    cell->removeItems();
}

void TstCell::rotTurnsAboutHorizontalCentreLine()
{
    ZeGridItem cell(QRectF(0, 0, 300, 200));
    cell.setProperty("rot", 180.0);
    QCOMPARE(cell.rot(), 180.0);
    const QPointF top = cell.transform().map(QPointF(150, 0));
    QVERIFY(qAbs(top.x() - 150) < 1e-6);
    QVERIFY(qAbs(top.y() - 200) < 1e-6);
    // Writing the angle again replaces the transform.
    cell.setProperty("rot", 0.0);
    QVERIFY(cell.transform().isIdentity());
}

void TstCell::imageEntersUnrotated()
{
    FakeOwner owner;
    QGraphicsScene scene;
    ZeGridItem* turned = makeCell(&owner, &scene);
    ZeGridItem* cell = makeCell(&owner, &scene);
    ZeDicomImage* image = loadImage(QStringLiteral("ct/IM0001"));
    image->addRef();
    turned->setImage(image, nullptr, 0, 0, false)->addRef();
    image->rotateBy(90);
    image->setRotationAngle(90);
    QVERIFY(qAbs(image->sceneTransform().m12()) > 0.5);
    turned->removeItems();

    // Placed again, the image comes back with angle 0 and its upright geometry.
    cell->setImage(image, nullptr, 0, 0, false)->addRef();
    QCOMPARE(image->rotationAngle(), 0.0);
    // No turn recorded for it here: no angle is written (no "Angle: 0").
    QVERIFY(image->rotationText());
    QCOMPARE(image->rotationText()->toPlainText(), QString());
    QVERIFY(qAbs(image->sceneTransform().m12()) < 1e-9);
    QVERIFY(qAbs(image->sceneTransform().m21()) < 1e-9);
    QCOMPARE(image->pos() + image->boundingRect().center(), cell->rect().center());
    cell->removeItems();
    image->release();
    delete image;
}

// The letters, texts and rulers of a cell are drawn over its picture, also
// when the picture came back to the cell after them (the single-cell
// animation takes it out and puts it back).
void TstCell::overlayStaysAbovePicture()
{
    FakeOwner owner;
    QGraphicsScene scene;
    auto* cell = new ZeGridItem(QRectF(0, 0, 300, 200), 4, &owner, true, false, true, false, QColor(Qt::black),
                                QFont(QStringLiteral("Arial"), 10), QColor(Qt::white), QPen(Qt::green));
    scene.addItem(cell);
    ZeDicomImage* image = loadImage(QStringLiteral("ct/IM0001"));
    image->addRef();
    cell->setImage(image, nullptr, 0, 0, false)->addRef();
    bool ownCopy = false;
    QCOMPARE(cell->takeImage(&ownCopy), image);
    cell->putImage(image, ownCopy);

    // In the scene's stacking order, from the top: every overlay item of the
    // cell comes before the picture.
    const QList<QGraphicsItem*> stacking = scene.items(Qt::DescendingOrder);
    const int picture = stacking.indexOf(image);
    QVERIFY(picture >= 0);
    int overlay = 0;
    for (QGraphicsItem* child : cell->childItems()) {
        if (child == image)
            continue;
        QVERIFY2(stacking.indexOf(child) < picture, child->isWidget() ? "" : qPrintable(QString::number(child->type())));
        ++overlay;
    }
    QVERIFY(overlay >= 6);
    QVERIFY(image->topOrientationText() && image->topOrientationText()->parentItem() == cell);
    cell->removeItems();
    image->release();
    delete image;
}

QTEST_MAIN(TstCell)
#include "tst_cell.moc"
