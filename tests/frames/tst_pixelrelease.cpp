// What a single-frame compressed image leaves in its dataset once the DCMTK
// image holds its own pixels: no decoded copy and no loaded fragments, while
// the image object still renders, re-renders after a window change and
// survives a clone; overlays in the pixel data keep the decoded pixels.
#include "FramesTestSupport.h"

#include "ZeCodecs.h"
#include "ZeDicom.h"
#include "ZeDicomImage.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcpixel.h"
#include "dcmtk/dcmdata/dcpixseq.h"
#include "dcmtk/dcmdata/dcpxitem.h"
#include "dcmtk/dcmimgle/dcmimage.h"

#include <QScopedPointer>
#include <QtTest>

#include <memory>

using namespace frames;

namespace {

DcmPixelData* pixelDataOf(ZeDicom* dicom)
{
    DcmElement* element = nullptr;
    if (!dicom || !dicom->dataset() || dicom->dataset()->findAndGetElement(DCM_PixelData, element).bad())
        return nullptr;
    return dynamic_cast<DcmPixelData*>(element);
}

// True when the dataset holds decoded pixels, or any compressed fragment
// beyond the loader's read limit (4096 bytes) is still in memory.
bool holdsPixels(ZeDicom* dicom, QString* what)
{
    DcmPixelData* pixels = pixelDataOf(dicom);
    if (!pixels) {
        *what = "no PixelData";
        return true;
    }
    if (pixels->hasRepresentation(EXS_LittleEndianExplicit, nullptr)) {
        *what = "decoded representation";
        return true;
    }
    E_TransferSyntax original = EXS_Unknown;
    const DcmRepresentationParameter* parameter = nullptr;
    pixels->getOriginalRepresentationKey(original, parameter);
    DcmPixelSequence* sequence = nullptr;
    if (pixels->getEncapsulatedRepresentation(original, parameter, sequence).bad() || !sequence) {
        *what = "no encapsulated original";
        return true;
    }
    for (unsigned long i = 0; i < sequence->card(); ++i) {
        DcmPixelItem* item = nullptr;
        if (sequence->getItem(item, i).good() && item->getLength() > 4096 && item->valueLoaded()) {
            *what = QString("fragment %1 loaded").arg(i);
            return true;
        }
    }
    return false;
}

std::unique_ptr<ZeDicomImage> item(const QString& name)
{
    std::unique_ptr<ZeDicomImage> image(new ZeDicomImage(load(name)));
    image->setFrame(0);
    image->setDisplayImage(image->renderImage(true, false));
    return image;
}

} // namespace

class tst_PixelRelease : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { codecs.reset(new ZeCodecScope); }
    void cleanupTestCase() { codecs.reset(); }
    void compressedImagesKeepNoDecodedPixels_data();
    void compressedImagesKeepNoDecodedPixels();
    void overlaysInPixelDataKeepTheDecodedPixels();
    void refusedImagesShareOnePlaceholder();

private:
    std::unique_ptr<ZeCodecScope> codecs;
};

void tst_PixelRelease::compressedImagesKeepNoDecodedPixels_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reference");
    QTest::newRow("JPEG baseline") << "jpeg_baseline.dcm"
                                   << "jpeg_baseline.ref.dcm";
    QTest::newRow("JPEG extended") << "jpeg_extended.dcm"
                                   << "jpeg_extended.ref.dcm";
    QTest::newRow("JPEG process 14") << "jpeg_lossless14.dcm"
                                     << "jpeg_lossless14.ref.dcm";
    QTest::newRow("JPEG SV1") << "jpeg_sv1.dcm"
                              << "jpeg_sv1.ref.dcm";
    QTest::newRow("RLE") << "rle.dcm"
                         << "rle.ref.dcm";
    QTest::newRow("JPEG 2000") << "ct16_j2k.dcm"
                               << "ct16.dcm";
}

void tst_PixelRelease::compressedImagesKeepNoDecodedPixels()
{
    QFETCH(QString, file);
    QFETCH(QString, reference);
    std::unique_ptr<ZeDicomImage> plain = item(reference);
    std::unique_ptr<ZeDicomImage> image = item(file);
    QString what;
    QVERIFY2(!holdsPixels(image->dicom(), &what), qPrintable(what));
    QVERIFY(!image->displayImage().isNull());
    QVERIFY(image->displayImage() == plain->displayImage());

    // The DCMTK image goes after its delay; a window change decodes again.
    double center = 0, width = 0;
    image->window(&center, &width);
    if (width < 1.0)
        width = 200.0;
    image->removeDicomImage();
    plain->removeDicomImage();
    const QImage windowed = image->setWindow(center + 7, width + 30, true);
    QVERIFY(!windowed.isNull());
    QVERIFY(windowed == plain->setWindow(center + 7, width + 30, true));
    QVERIFY2(!holdsPixels(image->dicom(), &what), qPrintable(what));

    // A clone renders from its own copy of the dataset, with and without the
    // copied DCMTK image.
    std::unique_ptr<ZeDicomImage> copy(image->clone(true));
    QVERIFY(copy->setWindow(center - 5, width, true) == plain->setWindow(center - 5, width, true));
    copy->removeDicomImage();
    QVERIFY(copy->setWindow(center, width + 10, true) == plain->setWindow(center, width + 10, true));
    QVERIFY2(!holdsPixels(copy->dicom(), &what), qPrintable(what));
    image.reset();
    QVERIFY(copy->setWindow(center + 1, width, true) == plain->setWindow(center + 1, width, true));
}

void tst_PixelRelease::overlaysInPixelDataKeepTheDecodedPixels()
{
    // Overlay bits above BitsStored, in an RLE-compressed PixelData: the
    // overlay is drawn from the decoded element, which therefore stays.
    QScopedPointer<ZeDicom> compressed(load("overlay_rle.dcm"));
    QScopedPointer<ZeDicom> plain(load("overlay.dcm"));
    std::unique_ptr<DicomImage> a(compressed->dicomImageForFrame(0));
    std::unique_ptr<DicomImage> b(plain->dicomImageForFrame(0));
    QVERIFY2(a, qPrintable(compressed->lastFrameError()));
    QVERIFY(b);
    QVERIFY(a->getOverlayCount(0) > 0);
    DcmPixelData* pixels = pixelDataOf(compressed.data());
    QVERIFY(pixels && pixels->hasRepresentation(EXS_LittleEndianExplicit, nullptr));
    QVERIFY(outputData(a.get()) == outputData(b.get()));
}

void tst_PixelRelease::refusedImagesShareOnePlaceholder()
{
    // Refused files of one series all show the same text: one picture for
    // all of them, which a change to one image's display does not reach.
    std::unique_ptr<ZeDicomImage> a = item("jpegls.dcm");
    std::unique_ptr<ZeDicomImage> b = item("jpegls.dcm");
    const QImage shown = b->displayImage();
    QCOMPARE(shown.size(), QSize(400, 400));
    QImage black(shown.size(), shown.format());
    black.fill(Qt::black);
    QVERIFY(shown != black); // the text is there
    QCOMPARE(a->displayImage().constBits(), shown.constBits());

    QImage copy = shown.copy();
    a->setColorTable(QVector<QRgb>(), -1); // inverts a's pixels
    QVERIFY(a->displayImage() != copy);
    QVERIFY(b->displayImage() == copy);
    QVERIFY(item("rle.dcm")->displayImage().constBits() != shown.constBits());
}

QTEST_MAIN(tst_PixelRelease)
#include "tst_pixelrelease.moc"
