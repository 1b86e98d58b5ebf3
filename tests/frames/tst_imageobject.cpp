// The image object: construction rules, reference counts that pin the file,
// the on-demand DCMTK image, threads, identity, clones and video data.
#include "FramesTestSupport.h"

#include "ZeCodecs.h"
#include "ZeDicom.h"
#include "ZeDicomImage.h"
#include "ZeSetup.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

using namespace frames;

class tst_ImageObject : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void ybrIctConversion_data();
    void ybrIctConversion();
    void greyTable_data();
    void greyTable();
    void itemWithoutFile();
    void referencesPinTheFile();
    void dicomImageIsDroppedAfterItsLastUse();
    void dicomImagesOfAPageAreBuiltTogether();
    void moveToOwnThreadDoesNothing();
    void textsOnlyInTheGuiThreadOwningTheItem();
    void identityIncludesTheRecordType();
    void cloneIsIndependent();
    void videoDataJoinsEveryFragment();

private:
    ZeSetup* setupWithOption(int value);
    ZeCodecScope* codecs = nullptr;
    QTemporaryDir setupRoot;
    QList<ZeSetup*> setups;
};

void tst_ImageObject::initTestCase()
{
    codecs = new ZeCodecScope;
    QVERIFY(setupRoot.isValid());
}

void tst_ImageObject::cleanupTestCase()
{
    qDeleteAll(setups);
    delete codecs;
}

// A setup reader over a configuration folder whose setup.ini holds the
// YBR_ICT option (-1: no such key).
ZeSetup* tst_ImageObject::setupWithOption(int value)
{
    const QString root = setupRoot.path() + QStringLiteral("/opt%1").arg(value + 1);
    QDir().mkpath(root + "/bin");
    QDir().mkpath(root + "/config");
    QFile ini(root + "/config/setup.ini");
    if (!ini.open(QIODevice::WriteOnly))
        return nullptr;
    ini.write("[GENERAL_OPTIONS]\n");
    if (value >= 0)
        ini.write(QByteArray("convert_JPEG2000_YBR_ICT_to_RGB=") + QByteArray::number(value) + "\n");
    ini.close();
    auto* setup = new ZeSetup(root + "/bin");
    setups.append(setup);
    return setup;
}

void tst_ImageObject::ybrIctConversion_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("photometric");
    QTest::addColumn<QString>("reference"); // the picture an RGB result shows
    const QString decoded = "rgb_ict.ref.ppm"; // what OpenJPEG decodes from the lossy stream
    const QString original = "rgb.ppm";        // the lossless stream gives the picture back
    QTest::newRow(".91, option 1") << "ybr_ict_91.dcm" << 1 << "RGB" << decoded;
    QTest::newRow(".91, option 0") << "ybr_ict_91.dcm" << 0 << "YBR_ICT" << "";
    QTest::newRow(".91, no option") << "ybr_ict_91.dcm" << -1 << "YBR_ICT" << "";
    QTest::newRow(".90, option 1") << "ybr_ict_90.dcm" << 1 << "YBR_ICT" << "";
    QTest::newRow("lower case, option 1") << "ybr_ict_lower.dcm" << 1 << "ybr_ict" << "";
    // The reversible transform is undone by the decoder alike.
    QTest::newRow("YBR_RCT .90, option 1") << "ybr_rct_90.dcm" << 1 << "RGB" << original;
    QTest::newRow("YBR_RCT .91, option 1") << "ybr_rct_91.dcm" << 1 << "RGB" << original;
    QTest::newRow("YBR_RCT .90, option 0") << "ybr_rct_90.dcm" << 0 << "YBR_RCT" << "";
}

void tst_ImageObject::ybrIctConversion()
{
    QFETCH(QString, file);
    QFETCH(int, option);
    QFETCH(QString, photometric);
    QFETCH(QString, reference);
    ZeDicom* dicom = new ZeDicom(fixture(file));
    dicom->setSetup(setupWithOption(option));
    dicom->load();
    ZeDicomImage item(dicom);
    QCOMPARE(dicom->stringValue("PhotometricInterpretation"), photometric);
    item.setFrame(0);
    const QImage image = item.renderImage(true, false);
    if (photometric == "RGB") {
        QCOMPARE(image.format(), QImage::Format_RGB888);
        QImage expected(fixture(reference));
        QVERIFY(!expected.isNull());
        QCOMPARE(image.convertToFormat(QImage::Format_RGB888), expected.convertToFormat(QImage::Format_RGB888));
    } else {
        // Left as stored: the placeholder, naming the colour model.
        QVERIFY(image.isNull() || image == item.undecodablePlaceholder());
        QVERIFY2(dicom->lastFrameError().contains(photometric, Qt::CaseInsensitive), qPrintable(dicom->lastFrameError()));
    }
}

void tst_ImageObject::greyTable_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("grey");
    QTest::newRow("MONOCHROME1") << "mono1.dcm" << true;
    QTest::newRow("MONOCHROME2") << "ct16.dcm" << true;
    QTest::newRow("RGB") << "rgb.dcm" << false;
}

void tst_ImageObject::greyTable()
{
    QFETCH(QString, file);
    QFETCH(bool, grey);
    ZeDicomImage item(load(file));
    const QVector<QRgb> table = item.greyTable();
    if (!grey) {
        QVERIFY(table.isEmpty());
        return;
    }
    QCOMPARE(table.size(), 256);
    for (int i = 0; i < 256; ++i)
        QCOMPARE(table.at(i), qRgba(i, i, i, 255));
}

void tst_ImageObject::itemWithoutFile()
{
    auto* item = new ZeDicomImage(nullptr);
    QVERIFY(item->findChildren<QTimer*>().isEmpty());
    QVERIFY(!item->dicomImage());
    QVERIFY(item->renderImage(true, false).isNull());
    QCOMPARE(item->bitsStored(), -1);
    item->addRef();
    QVERIFY(!item->release());
    delete item;
}

void tst_ImageObject::referencesPinTheFile()
{
    QPointer<ZeDicom> dicom = load("ct16.dcm");
    auto* item = new ZeDicomImage(dicom);
    QCOMPARE(dicom->refCount(), 1);
    item->addRef();
    item->addRef();
    QCOMPARE(item->refCount(), 2);
    QCOMPARE(dicom->refCount(), 3);
    QVERIFY(item->release());
    QVERIFY(!item->release());
    QCOMPARE(dicom->refCount(), 1);
    QVERIFY(dicom);
    delete item;
    QVERIFY(!dicom); // the item's own reference was the last one
}

void tst_ImageObject::dicomImageIsDroppedAfterItsLastUse()
{
    ZeDicomImage item(load("ct16.dcm"));
    item.setFrame(0);
    DicomImage* first = item.dicomImage();
    QVERIFY(first);
    QTest::qWait(1000);
    QCOMPARE(item.dicomImage(), first); // the second use restarts the 3000 ms
    QTest::qWait(2500);
    QCOMPARE(item.dicomImage(), first);
    QVERIFY(item.hasDicomImage());
    QTRY_VERIFY_WITH_TIMEOUT(!item.hasDicomImage(), 5000);
    // Gone: the next use makes a new one, with the item's window.
    QVERIFY(item.dicomImage());
    double center = 0, width = 0;
    item.window(&center, &width);
    QCOMPARE(center, 40.0);
}

// A window change over a page builds the DCMTK images its items have let go
// all together: each as the item builds it on demand (the user's window put
// back), none for a video or an item another thread owns, and each let go
// again 3000 ms later.
void tst_ImageObject::dicomImagesOfAPageAreBuiltTogether()
{
    const QStringList files{"ct16.dcm", "ct16_j2k.dcm", "jpeg_baseline.dcm", "gradient12.dcm", "ct16.dcm",
                            "ct16_j2k.dcm"};
    QList<ZeDicomImage*> page;
    QList<QImage> expected;
    for (int i = 0; i < files.size(); ++i) {
        // Two of the same kind: the one built on demand gives the pixels.
        for (int copy = 0; copy < 2; ++copy) {
            auto* item = new ZeDicomImage(load(files.at(i)));
            item->setFrame(0);
            item->setDisplayImage(item->renderImage(true, false));
            if (i % 2 == 0)
                item->setWindow(100.0 + 10 * i, 300.0, false); // the user's window
            item->removeDicomImage();
            if (copy == 0) {
                page.append(item);
            } else {
                expected.append(item->renderImage(false, false));
                delete item;
            }
        }
    }
    ZeDicomImage video(load("video1.dcm"), false, false, true);
    const QRectF videoBounds = video.boundingRect();
    QThread other;
    other.start();
    auto* foreign = new ZeDicomImage(load("ct16.dcm"));
    foreign->setFrame(0);
    foreign->removeDicomImage();
    foreign->moveToThread(&other);
    // Whatever fails below, the other thread ends with its item.
    const auto cleanup = qScopeGuard([&] {
        QMetaObject::invokeMethod(foreign, "deleteLater");
        other.quit();
        other.wait(5000);
        qDeleteAll(page);
    });

    ZeDicomImage::prepareDicomImages(page + QList<ZeDicomImage*>{&video, foreign, nullptr, page.first()});
    for (int i = 0; i < page.size(); ++i) {
        QVERIFY2(page.at(i)->hasDicomImage(), qPrintable(files.at(i)));
        QVERIFY2(!expected.at(i).isNull(), qPrintable(files.at(i)));
        QCOMPARE(page.at(i)->renderImage(false, false), expected.at(i));
    }
    QVERIFY(!video.hasDicomImage());
    QCOMPARE(video.boundingRect(), videoBounds);
    QVERIFY(!foreign->hasDicomImage());
    for (ZeDicomImage* item : page)
        QTRY_VERIFY_WITH_TIMEOUT(!item->hasDicomImage(), 6000);
}

void tst_ImageObject::moveToOwnThreadDoesNothing()
{
    auto* item = new ZeDicomImage(load("ct16.dcm"));
    QTimer* timer = item->findChild<QTimer*>();
    QVERIFY(timer);
    item->moveToThreadLocked(QThread::currentThread());
    QCOMPARE(item->ownerThread(), QThread::currentThread());
    QCOMPARE(timer->thread(), QThread::currentThread());

    QThread other;
    item->moveToThreadLocked(&other);
    QCOMPARE(item->ownerThread(), &other);
    QCOMPARE(timer->thread(), &other); // the release timer moves with the item
    delete item;
}

// The worker turns and zooms an item it built: no text item is made in its
// thread, nor in the GUI thread while the worker owns the item; the values
// are kept, and the texts come once the GUI thread owns it.
void tst_ImageObject::textsOnlyInTheGuiThreadOwningTheItem()
{
    QThread worker;
    worker.start();
    QObject context;
    context.moveToThread(&worker);
    QThread* gui = QThread::currentThread();
    ZeDicomImage* item = nullptr;
    auto noTexts = [&item]() {
        return !item->zoomText() && !item->rotationText() && !item->windowLevelText() &&
               !item->leftOrientationText() && !item->topOrientationText() && !item->voiLutTextItem();
    };
    bool noneInWorker = false;
    QMetaObject::invokeMethod(
        &context,
        [&] {
            item = new ZeDicomImage(load("ct16.dcm"));
            item->setFrame(0);
            item->setDisplayImage(item->renderImage(true, false));
            item->setDisplayedZoom(2.0);
            item->setRotationAngle(90.0);
            item->rotateBy(90.0);
            item->setWindow(40.0, 400.0, true);
            item->createVoiLutText();
            noneInWorker = noTexts();
        },
        Qt::BlockingQueuedConnection);
    QVERIFY(noneInWorker);
    QCOMPARE(item->ownerThread(), &worker);
    QVERIFY(!item->currentOrientation(Qt::LeftEdge).isEmpty());
    item->updateZoomText();
    item->refreshOrientationMarkers();
    QVERIFY(noTexts());

    QMetaObject::invokeMethod(
        &context, [&] { item->moveToThreadLocked(gui); }, Qt::BlockingQueuedConnection);
    QCoreApplication::sendPostedEvents(); // the release timer is registered here
    item->updateZoomText();
    item->setRotationAngle(90.0);
    item->refreshOrientationMarkers();
    QVERIFY(item->zoomText() && item->rotationText() && item->windowLevelText());
    QCOMPARE(item->zoomText()->toPlainText().trimmed(), QStringLiteral("Zoom: 200%"));
    QVERIFY(item->rotationText()->toPlainText().endsWith(QStringLiteral(": 90")));
    QVERIFY(item->windowLevelText()->toPlainText().startsWith(QStringLiteral("WC: 40 WW: 400")));
    QVERIFY(item->leftOrientationText());
    QCOMPARE(item->leftOrientationText()->toPlainText(), item->currentOrientation(Qt::LeftEdge));
    QCOMPARE(item->leftOrientationText()->thread(), gui);
    delete item; // with its texts
    worker.quit();
    worker.wait();
}

void tst_ImageObject::identityIncludesTheRecordType()
{
    ZeDicomImage item(load("ct16.dcm"));
    item.setDirectoryRecordType("IMAGE");
    const QString uid = item.sopInstanceUid();
    QVERIFY(!uid.isEmpty());
    tag_BUFFER_ELEMENT presentation;
    presentation.sSOP = uid;
    presentation.sType = "PRESENTATION";
    tag_BUFFER_ELEMENT image = presentation;
    image.sType = "IMAGE";
    QCOMPARE(item.indexInBufferList({presentation}), -1);
    QCOMPARE(item.indexInBufferList({presentation, image}), 1);
    QVERIFY(item.isInBufferList({image}));
    QCOMPARE(indexOfImage({&item}, presentation), -1);
    QCOMPARE(indexOfImage({&item}, image), 0);
}

void tst_ImageObject::cloneIsIndependent()
{
    auto* source = new ZeDicomImage(load("ct16.dcm"));
    source->setFrame(0);
    source->setDirectoryRecordType("IMAGE");
    QVERIFY(source->setDisplayImage(source->renderImage(true, false)));
    source->setMeasuresApplied(true);
    source->setMammographyArranged(true);
    source->cacheAnnotationValue("PatientName", "DOE JOHN");
    source->addRef();

    ZeDicomImage* copy = source->clone(true);
    QVERIFY(source->release() == false);
    const QImage shown = source->displayImage();
    delete source;

    QCOMPARE(copy->refCount(), 0);
    QCOMPARE(copy->ownerThread(), QThread::currentThread());
    QVERIFY(!copy->measuresApplied());
    QVERIFY(!copy->isMammographyArranged());
    QString name;
    QVERIFY(copy->cachedAnnotationValue("PatientName", &name));
    QCOMPARE(name, QString("DOE JOHN"));
    QCOMPARE(copy->displayImage(), shown);
    QCOMPARE(copy->directoryRecordType(), QString("IMAGE"));
    double center = 0, width = 0;
    copy->window(&center, &width);
    QCOMPARE(width, 400.0);
    // Its own file copy renders the same picture.
    QCOMPARE(copy->renderImage(true, false), shown);
    delete copy;
}

void tst_ImageObject::videoDataJoinsEveryFragment()
{
    QFile stream(fixture("video.m2v"));
    QVERIFY(stream.open(QIODevice::ReadOnly));
    QByteArray expected = stream.readAll();
    for (const char* file : {"video1.dcm", "video3.dcm"}) {
        ZeDicomImage item(load(file), false, false, true);
        QVERIFY(item.loadVideoData());
        QByteArray data = item.videoData();
        // Fragments are padded to even length; the stream itself is whole.
        QVERIFY2(data.startsWith(expected), file);
        QVERIFY(data.size() - expected.size() <= 3);
        // Its bounds and picture are those of a video item.
        QVERIFY(!item.dicomImage());
        QCOMPARE(item.boundingRect(), QRectF(0, 0, 64, 48));
        QImage frame = item.renderImage(true, false);
        QCOMPARE(frame.format(), QImage::Format_ARGB32);
        QCOMPARE(frame.pixel(10, 10), qRgb(0, 0, 0));
    }
    ZeDicomImage plain(load("ct16.dcm"));
    QVERIFY(!plain.loadVideoData());
    QVERIFY(plain.videoData().isNull());
}

QTEST_MAIN(tst_ImageObject)
#include "tst_imageobject.moc"
