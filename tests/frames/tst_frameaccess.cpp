// Frame access of ZeDicom: transfer-syntax codes, the single- and multi-frame
// ways, decompression against DCMTK's own decompressors, the first window,
// the pixel aspect, the overlay rule, and bad input.
#include "FramesTestSupport.h"

#include "ZeCodecs.h"
#include "ZeDicom.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcmetinf.h"
#include "dcmtk/dcmimgle/dcmimage.h"

#include <QScopedPointer>
#include <QtTest>

#include <memory>
#include "ZeDamagedFiles.h"

using namespace frames;

// Asks ZeDicom for single frames of fixture files and compares the DCMTK image that comes back
// with a reference, an expected value or an expected reason. Each function ending in _data fills
// the table through which Qt Test runs the method of the same name, row by row. Most tests load a
// file, call dicomImageForFrame() with an index counted from 0, own the result in a unique_ptr
// and, where there is no image, read lastFrameError() from the same ZeDicom. The tests share only
// the codec scope, which is made before the first of them and deleted after the last; each opens
// its own files, so none relies on another having run.
class tst_FrameAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void transferSyntaxCodes_data();
    void transferSyntaxCodes();
    void numberOfFramesChoosesTheWay_data();
    void numberOfFramesChoosesTheWay();
    void refusedSyntaxesGiveAReason();
    void decompressedPixelsEqualTheReference_data();
    void decompressedPixelsEqualTheReference();
    void colourJpegFramesAreDecodedOnce();
    void xRay3DSlopeFromAFunctionalGroup();
    void initialWindow();
    void monochromeAsDcmtkReadsIt_data();
    void monochromeAsDcmtkReadsIt();
    void pixelAspect();
    void overlaysInPixelDataKeepThePixelData();
    void badInputGivesNoImage_data();
    void badInputGivesNoImage();
    void damagedFramesGiveTheirReason_data();
    void damagedFramesGiveTheirReason();
    void corpusFramesStillDecode_data();
    void corpusFramesStillDecode();

private:
    // Null until initTestCase() creates it. Deleting a null pointer does nothing, so
    // cleanupTestCase() needs no check of its own.
    ZeCodecScope* codecs = nullptr;
};

void tst_FrameAccess::initTestCase()
{
    ZE_REQUIRE_DAMAGED_FILES(QStringLiteral(ZE_DAMAGED_DIR));
    codecs = new ZeCodecScope;
}

void tst_FrameAccess::cleanupTestCase()
{
    delete codecs;
}

void tst_FrameAccess::transferSyntaxCodes_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("compressed");
    const struct
    {
        const char* uid;
        int code;
    } rows[] = {
        {"1.2.840.10008.1.2", 1},        {"1.2.840.10008.1.2.1", 2},     {"1.2.840.10008.1.2.2", 3},
        {"1.2.840.10008.1.2.4.50", 4},   {"1.2.840.10008.1.2.4.51", 5},  {"1.2.840.10008.1.2.4.52", 19},
        {"1.2.840.10008.1.2.4.57", 6},   {"1.2.840.10008.1.2.4.70", 7},  {"1.2.840.10008.1.2.5", 8},
        {"1.2.840.10008.1.2.4.80", 9},   {"1.2.840.10008.1.2.4.81", 10}, {"1.2.840.10008.1.2.4.90", 11},
        {"1.2.840.10008.1.2.4.91", 12},  {"1.2.840.10008.1.2.4.92", 13}, {"1.2.840.10008.1.2.4.93", 14},
        {"1.2.840.10008.1.2.4.100", 15}, {"1.2.840.10008.1.2.1.99", 16}, {"1.2.840.10008.1.2.4.94", 17},
        {"1.2.840.10008.1.2.4.95", 18},  {"1.2.840.10008.1.2.4.101", 0}, {"", 0},
    };
    // The compressed column is derived from the code. Only 1, 2, 3 and 16 count as uncompressed;
    // 16 is the deflated syntax, which packs the whole dataset and not the pixel data by itself.
    // Code 0 therefore expects true: an unknown or missing syntax is treated as compressed.
    for (const auto& row : rows)
        QTest::newRow(*row.uid ? row.uid : "missing")
            << QString::fromLatin1(row.uid) << row.code
            << !(row.code == 1 || row.code == 2 || row.code == 3 || row.code == 16);
}

// Builds a file in memory with nothing but the transfer syntax in its meta header, so the answers
// can come from that one attribute, without a dataset or pixel data.
void tst_FrameAccess::transferSyntaxCodes()
{
    QFETCH(QString, uid);
    QFETCH(int, code);
    QFETCH(bool, compressed);
    auto* file = new DcmFileFormat;
    // For the empty UID the attribute is left out altogether instead of being inserted without a
    // value, so that row stands for a header that names no syntax.
    if (!uid.isEmpty())
        file->getMetaInfo()->putAndInsertString(DCM_TransferSyntaxUID, uid.toLatin1().constData());
    ZeDicom dicom;
    dicom.setFileFormat(file);
    QCOMPARE(dicom.transferSyntaxCode(), code);
    QCOMPARE(dicom.isCompressed(), compressed);
}

void tst_FrameAccess::numberOfFramesChoosesTheWay_data()
{
    QTest::addColumn<QString>("value"); // "-" removes the attribute
    QTest::addColumn<int>("frames");
    QTest::addColumn<bool>("multiFrameWay");
    // A missing or empty value counts as one frame, but text that is not a number counts as 0.
    // Both take the single-frame way, so callers that loop over frames have to expect 0.
    QTest::newRow("1") << "1" << 1 << false;
    QTest::newRow("missing") << "-" << 1 << false;
    QTest::newRow("empty") << "" << 1 << false;
    QTest::newRow("2") << "2" << 2 << true;
    QTest::newRow("abc") << "abc" << 0 << false;
}

// Changes NumberOfFrames in the loaded dataset only, then asks for index 1, which tells the two
// ways apart: with 2 frames the image starts at frame 1 and holds just that one, while the
// single-frame way gives an image starting at frame 0 or none.
void tst_FrameAccess::numberOfFramesChoosesTheWay()
{
    QFETCH(QString, value);
    QFETCH(int, frames);
    QFETCH(bool, multiFrameWay);
    QScopedPointer<ZeDicom> dicom(load("mf_raw8.dcm"));
    // Deleting the element and inserting an empty string are different states of the dataset: in
    // the second the attribute is present without a value. Both must count as one frame.
    if (value == "-")
        dicom->dataset()->findAndDeleteElement(DCM_NumberOfFrames);
    else
        dicom->dataset()->putAndInsertString(DCM_NumberOfFrames, value.toLatin1().constData());
    QCOMPARE(dicom->numberOfFrames(), frames);
    std::unique_ptr<DicomImage> image(dicom->dicomImageForFrame(1));
    if (multiFrameWay) {
        // Partial access: exactly the frame asked for.
        QVERIFY(image);
        QCOMPARE(image->getFirstFrame(), 1ul);
        QCOMPARE(image->getFrameCount(), 1ul);
    } else if (image) {
        // For a count of 1 or 0 the index 1 lies outside the file, so two endings are accepted: an
        // image that starts at frame 0, or no image together with a reason.
        QCOMPARE(image->getFirstFrame(), 0ul);
    } else {
        QVERIFY(!dicom->lastFrameError().isEmpty());
    }
}

// Both files load and only the frame request fails, so the caller learns of it from the null image
// and lastFrameError(), not from an exception.
void tst_FrameAccess::refusedSyntaxesGiveAReason()
{
    QScopedPointer<ZeDicom> jpegLs(load("jpegls.dcm"));
    // Checked first so that the refusal below is known to belong to JPEG-LS lossless, code 9 in
    // the table of transfer syntaxes.
    QCOMPARE(jpegLs->transferSyntaxCode(), 9);
    std::unique_ptr<DicomImage> refused(jpegLs->dicomImageForFrame(0));
    QVERIFY(!refused);
    QCOMPARE(jpegLs->lastFrameError(), QString("File Compression not supported: JPEG-LS lossless"));

    // No meta header: it loads, but no image is made.
    QScopedPointer<ZeDicom> noMeta(load("nometa.dcm"));
    // The same code as for a UID that is missing from the meta header. The wording of the reason
    // is left open here; it just may not be empty.
    QCOMPARE(noMeta->transferSyntaxCode(), 0);
    std::unique_ptr<DicomImage> none(noMeta->dicomImageForFrame(0));
    QVERIFY(!none);
    QVERIFY(!noMeta->lastFrameError().isEmpty());
}

void tst_FrameAccess::decompressedPixelsEqualTheReference_data()
{
    // The start of this name also decides how many JPEG decodes the test expects. A new JPEG row
    // needs a file name that starts with jpeg_, mf2_jpeg or mf3_jpeg; one called mf_jpeg.dcm would
    // be expected to cost none.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reference");
    // The index, counted from 0, is used for both files, so the reference must hold the same
    // frames in the same order. Go by this column and not by the row names: "frame 3" stands for
    // index 3 in one JPEG 2000 row and for index 2 in another.
    QTest::addColumn<int>("frame");
    QTest::newRow("JPEG baseline") << "jpeg_baseline.dcm"
                                   << "jpeg_baseline.ref.dcm" << 0;
    QTest::newRow("JPEG extended") << "jpeg_extended.dcm"
                                   << "jpeg_extended.ref.dcm" << 0;
    QTest::newRow("JPEG process 14") << "jpeg_lossless14.dcm"
                                     << "jpeg_lossless14.ref.dcm" << 0;
    QTest::newRow("JPEG SV1") << "jpeg_sv1.dcm"
                              << "jpeg_sv1.ref.dcm" << 0;
    QTest::newRow("JPEG baseline MONOCHROME1") << "jpeg_mono1.dcm"
                                               << "jpeg_mono1.ref.dcm" << 0;
    QTest::newRow("JPEG baseline RGB") << "jpeg_rgb.dcm"
                                       << "jpeg_rgb.ref.dcm" << 0;
    QTest::newRow("JPEG SV1 RGB") << "jpeg_rgb_sv1.dcm"
                                  << "jpeg_rgb_sv1.ref.dcm" << 0;
    QTest::newRow("JPEG baseline RGB multi-frame") << "mf3_jpeg_rgb.dcm"
                                                   << "mf3_jpeg_rgb.ref.dcm" << 0;
    QTest::newRow("RLE") << "rle.dcm"
                         << "rle.ref.dcm" << 0;
    QTest::newRow("deflated") << "deflated.dcm"
                              << "deflated.ref.dcm" << 0;
    QTest::newRow("implicit") << "implicit.dcm"
                              << "implicit.ref.dcm" << 0;
    QTest::newRow("big endian") << "bigendian.dcm"
                                << "bigendian.ref.dcm" << 0;
    QTest::newRow("JPEG 2000 (gdcmconv)") << "ct16_j2k.dcm"
                                          << "ct16.dcm" << 0;
    QTest::newRow("JPEG 2000 multi-frame, frame 0") << "mf_j2k.dcm"
                                                    << "mf_raw.dcm" << 0;
    QTest::newRow("JPEG 2000 multi-frame, frame 3") << "mf_j2k.dcm"
                                                    << "mf_raw.dcm" << 3;
    // The last frame has index 3, so the file holds four frames in eight fragments. Frame 2 starts
    // at the fifth fragment; taking the fragment number for the frame number would give half of
    // frame 1 instead.
    QTest::newRow("JPEG 2000 two fragments per frame, no offsets") << "mf_j2k_2frag.dcm"
                                                                   << "mf_raw.dcm" << 0;
    // Frames after the first are found by their streams' markers.
    QTest::newRow("JPEG 2000 two fragments per frame, no offsets, frame 3") << "mf_j2k_2frag.dcm"
                                                                            << "mf_raw.dcm" << 2;
    QTest::newRow("JPEG 2000 two fragments per frame, no offsets, last frame") << "mf_j2k_2frag.dcm"
                                                                               << "mf_raw.dcm" << 3;
    QTest::newRow("JPEG two fragments per frame, no offsets, frame 1") << "mf2_jpeg_2frag.dcm"
                                                                       << "mf2_jpeg.ref.dcm" << 0;
    QTest::newRow("JPEG two fragments per frame, no offsets, frame 2") << "mf2_jpeg_2frag.dcm"
                                                                       << "mf2_jpeg.ref.dcm" << 1;
    // One fragment per frame: an offset table that points past the data is not needed.
    QTest::newRow("JPEG 2000 offsets past the data") << "mf_j2k_bogus.dcm"
                                                     << "mf_raw.dcm" << 2;
    QTest::newRow("JPEG 2000 two fragments per frame, offsets") << "mf_j2k_2frag_table.dcm"
                                                                << "mf_raw.dcm" << 2;
}

// Reads the same frame from the compressed file and from its uncompressed counterpart and requires
// equal sizes and equal pixels, and for the compressed one also the exact number of JPEG decodes.
void tst_FrameAccess::decompressedPixelsEqualTheReference()
{
    QFETCH(QString, file);
    QFETCH(QString, reference);
    QFETCH(int, frame);
    QScopedPointer<ZeDicom> compressed(load(file));
    QScopedPointer<ZeDicom> plain(load(reference));
    // Earlier rows have already decoded JPEG frames, so only the difference between two readings
    // of the counter means anything.
    const long decodesBefore = ZeCodecs::jpegDecodes();
    std::unique_ptr<DicomImage> a(compressed->dicomImageForFrame(frame));
    // Read before the reference image is made, so that the count covers the compressed file's
    // request alone.
    const long decodes = ZeCodecs::jpegDecodes() - decodesBefore;
    std::unique_ptr<DicomImage> b(plain->dicomImageForFrame(frame));
    QVERIFY2(a, qPrintable(compressed->lastFrameError()));
    // A JPEG frame is decoded once: the image's question of the decoded
    // colour model is answered without decoding (grey) or by that decode.
    const bool jpeg = file.startsWith("jpeg_") || file.startsWith("mf2_jpeg") || file.startsWith("mf3_jpeg");
    // RLE, JPEG 2000 and native files must leave the JPEG counter untouched, hence 0 for them.
    QCOMPARE(decodes, jpeg ? 1L : 0L);
    QVERIFY2(b, qPrintable(plain->lastFrameError()));
    // Width and height are compared on their own because the pixel bytes carry no shape: 80 by 64
    // and 64 by 80 give the same number of bytes.
    QCOMPARE(a->getWidth(), b->getWidth());
    QCOMPARE(a->getHeight(), b->getHeight());
    // Colour images keep their planes apart: compared by their output.
    const auto pixels = [](DicomImage* image) {
        return image->isMonochrome() ? interData(image) : outputData(image, 8);
    };
    const QByteArray pa = pixels(a.get());
    // Two empty arrays would compare as equal, so a failed read of both images has to be caught
    // before the comparison.
    QVERIFY(!pa.isEmpty());
    QVERIFY(pa == pixels(b.get()));
}

void tst_FrameAccess::colourJpegFramesAreDecodedOnce()
{
    // A cine opened at its last frame, then played: the colour model is learnt
    // once, then each frame costs its own decode.
    QScopedPointer<ZeDicom> compressed(load("mf3_jpeg_rgb.dcm"));
    QScopedPointer<ZeDicom> plain(load("mf3_jpeg_rgb.ref.dcm"));
    QCOMPARE(compressed->numberOfFrames(), 3);
    const long decodesBefore = ZeCodecs::jpegDecodes();
    // Frame 2 comes first and once more at the end, which covers a start away from frame 0 and the
    // repeat of a frame already shown. The total expected after the loop, 5, is one more than
    // these four requests.
    for (int frame : {2, 0, 1, 2}) {
        std::unique_ptr<DicomImage> a(compressed->dicomImageForFrame(frame));
        std::unique_ptr<DicomImage> b(plain->dicomImageForFrame(frame));
        QVERIFY2(a, qPrintable(compressed->lastFrameError()));
        QVERIFY(b);
        // The image keeps the frame's number within the file, so its first frame is the index
        // asked for and not 0.
        QCOMPARE(a->getFirstFrame(), static_cast<unsigned long>(frame));
        QVERIFY(!a->isMonochrome());
        const QByteArray pa = outputData(a.get(), 8);
        QVERIFY(!pa.isEmpty());
        QVERIFY2(pa == outputData(b.get(), 8), qPrintable(QString::number(frame)));
    }
    // Frame 2's question decodes frame 0, which its later read then takes.
    QCOMPARE(ZeCodecs::jpegDecodes() - decodesBefore, 5L);
}

void tst_FrameAccess::xRay3DSlopeFromAFunctionalGroup()
{
    QScopedPointer<ZeDicom> dicom(load("xray3d.dcm"));
    // OFFalse keeps the search at the top level of the dataset. With a slope there, the test could
    // pass without the functional group being read at all.
    QVERIFY(!dicom->dataset()->tagExists(DCM_RescaleSlope, OFFalse));
    float slope = 0, intercept = 0;
    QVERIFY(dicom->readXRay3DRescale(&slope, &intercept));
    QCOMPARE(slope, 2.0f);
    QCOMPARE(intercept, -100.0f);

    std::unique_ptr<DicomImage> image(dicom->dicomImageForFrame(0));
    QVERIFY(image);
    // The stored values through the slope: every modality value is 2 v - 100.
    DicomImage raw(dicom->dataset(), EXS_LittleEndianExplicit, CIF_IgnoreModalityTransformation);
    double lowRaw = 0, highRaw = 0, low = 0, high = 0;
    QVERIFY(raw.getMinMaxValues(lowRaw, highRaw));
    QVERIFY(image->getMinMaxValues(low, high));
    // The slope is positive, so the lowest stored value stays the lowest after the transformation.
    // A stored range of 0 to 1000, for example, would become -100 to 1900.
    QCOMPARE(low, 2 * lowRaw - 100);
    QCOMPARE(high, 2 * highRaw - 100);
}

// Each block takes one source of the first window: a window stored in the file, none at all, a VOI
// LUT, and a window per frame.
void tst_FrameAccess::initialWindow()
{
    double center = 0, width = 0;
    {
        QScopedPointer<ZeDicom> ct(load("ct16.dcm"));
        std::unique_ptr<DicomImage> image(ct->dicomImageForFrame(0));
        // The image is tested first in the same condition, so getWindow() is never called on a
        // null pointer.
        QVERIFY(image && image->getWindow(center, width));
        QCOMPARE(center, 40.0);
        QCOMPARE(width, 400.0);
    }
    {
        QScopedPointer<ZeDicom> ct(load("ct_nowindow.dcm"));
        std::unique_ptr<DicomImage> image(ct->dicomImageForFrame(0));
        QVERIFY(image);
        // This file has no stored window to compare numbers with, so the rendered output is
        // compared with that of a second image, made by DCMTK directly from the same dataset.
        DicomImage minMax(ct->dataset(), EXS_LittleEndianExplicit);
        // With 0 the window spans the full range of the pixel values. DCMTK's default of 1 would
        // leave the extreme values out and give another rendering.
        minMax.setMinMaxWindow(0);
        QVERIFY(outputData(image.get()) == outputData(&minMax));
    }
    {
        QScopedPointer<ZeDicom> ct(load("ct_voilut.dcm"));
        std::unique_ptr<DicomImage> image(ct->dicomImageForFrame(0));
        QVERIFY(image);
        // Makes sure that DCMTK found the table, so that index 0 below refers to something.
        QCOMPARE(image->getVoiLutCount(), 1ul);
        DicomImage lut(ct->dataset(), EXS_LittleEndianExplicit);
        lut.setVoiLut(0, ELM_IgnoreValue);
        DicomImage minMax(ct->dataset(), EXS_LittleEndianExplicit);
        minMax.setMinMaxWindow(0);
        QVERIFY(outputData(image.get()) == outputData(&lut));
        // Shows that the table makes a difference in this file. If both renderings were equal, the
        // check above could not tell a VOI LUT in use from one passed over.
        QVERIFY(outputData(image.get()) != outputData(&minMax));
    }
    {
        // One window per frame, in the frame's VOI LUT functional group.
        QScopedPointer<ZeDicom> enhanced(load("enhanced_voi.dcm"));
        for (int frame = 0; frame < 3; ++frame) {
            std::unique_ptr<DicomImage> image(enhanced->dicomImageForFrame(frame));
            QVERIFY(image && image->getWindow(center, width));
            // The windows grow with the frame, so reading another frame's group would show: index
            // 2 expects center 30 and width 300.
            QCOMPARE(center, 10.0 * (frame + 1));
            QCOMPARE(width, 100.0 * (frame + 1));
        }
    }
}

void tst_FrameAccess::monochromeAsDcmtkReadsIt_data()
{
    // There is no column for the expected answer, because the test gets it from DCMTK on every
    // run. A text can be added here without knowing how DCMTK reads it.
    QTest::addColumn<QString>("photometric");
    // A double backslash in these literals is a single one in the text, DICOM's separator between
    // values, so the second entry is an attribute with two values. The others vary case, blanks
    // and length around the two monochrome names.
    for (const char* text : {"MONOCHROME2", "MONOCHROME2\\MONOCHROME2", " MONOCHROME2", "monochrome2",
                             "Monochrome1 ", "MONO_CHROME1", "MONOCHROME2\\RGB", "RGB\\MONOCHROME2", "MONOCHROME",
                             "MONOCHROME2X", "RGB", "PALETTE COLOR", ""})
        QTest::newRow(text) << QString::fromLatin1(text);
}

// The text test used where no DCMTK image is at hand gives DCMTK's answer.
void tst_FrameAccess::monochromeAsDcmtkReadsIt()
{
    QFETCH(QString, photometric);
    // Everything but the photometric text describes a sound image: 4 by 4 pixels, one sample of 8
    // bits, high bit 7, and the 16 bytes that this needs. Whether DCMTK takes it as monochrome is
    // thus decided by the text alone.
    DcmDataset data;
    data.putAndInsertUint16(DCM_SamplesPerPixel, 1);
    data.putAndInsertString(DCM_PhotometricInterpretation, photometric.toLatin1().constData());
    data.putAndInsertUint16(DCM_Rows, 4);
    data.putAndInsertUint16(DCM_Columns, 4);
    data.putAndInsertUint16(DCM_BitsAllocated, 8);
    data.putAndInsertUint16(DCM_BitsStored, 8);
    data.putAndInsertUint16(DCM_HighBit, 7);
    data.putAndInsertUint16(DCM_PixelRepresentation, 0);
    const Uint8 pixels[16] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150};
    data.putAndInsertUint8Array(DCM_PixelData, pixels, 16);
    DicomImage image(&data, EXS_LittleEndianExplicit);
    // Both conditions are needed: a text for which DCMTK makes no valid image counts as not
    // monochrome.
    const bool dcmtk = image.getStatus() == EIS_Normal && image.isMonochrome();
    QCOMPARE(ZeDicom::isMonochromePhotometric(photometric), dcmtk);
}

void tst_FrameAccess::pixelAspect()
{
    // The correction enlarges and never shrinks. Here the 80 columns are kept and the rows are
    // doubled, from 64 to 128.
    QScopedPointer<ZeDicom> twoToOne(load("aspect_2_1.dcm"));
    std::unique_ptr<DicomImage> scaled(twoToOne->dicomImageForFrame(0));
    QVERIFY(scaled);
    QCOMPARE(scaled->getWidth(), 80ul);
    QCOMPARE(scaled->getHeight(), 128ul);
    // Rows closer than columns: the columns are doubled, every row kept.
    QScopedPointer<ZeDicom> oneToTwo(load("aspect_1_2.dcm"));
    std::unique_ptr<DicomImage> widened(oneToTwo->dicomImageForFrame(0));
    QVERIFY(widened);
    QCOMPARE(widened->getWidth(), 160ul);
    QCOMPARE(widened->getHeight(), 64ul);
    // Asked as stored, the frame keeps its size.
    std::unique_ptr<DicomImage> stored(oneToTwo->dicomImageForFrame(0, false));
    QVERIFY(stored);
    QCOMPARE(stored->getWidth(), 80ul);
    QCOMPARE(stored->getHeight(), 64ul);

    // 1\10000 would need 640000 rows: the correction is skipped.
    QScopedPointer<ZeDicom> extreme(load("aspect_huge.dcm"));
    // The correction is on unless the second argument is false. A ratio too extreme to apply still
    // gives an image, in its stored size, and no refusal.
    std::unique_ptr<DicomImage> kept(extreme->dicomImageForFrame(0));
    QVERIFY(kept);
    QCOMPARE(kept->getWidth(), 80ul);
    QCOMPARE(kept->getHeight(), 64ul);
}

void tst_FrameAccess::overlaysInPixelDataKeepThePixelData()
{
    QScopedPointer<ZeDicom> overlay(load("overlay.dcm"));
    std::unique_ptr<DicomImage> a(overlay->dicomImageForFrame(0));
    QVERIFY(a);
    DcmElement* pixels = nullptr;
    QVERIFY(overlay->dataset()->findAndGetElement(DCM_PixelData, pixels).good());
    // Overlays kept in unused bits of the pixel data are read from this same element, so its value
    // must still be in memory once the frame's image has been made.
    QVERIFY(pixels->valueLoaded());
    // A second image of the same dataset still finds its pixels.
    a.reset();
    std::unique_ptr<DicomImage> b(overlay->dicomImageForFrame(0));
    QVERIFY(b);

    // Without overlays the dataset's copy is released and read again on demand.
    QScopedPointer<ZeDicom> ct(load("ct16.dcm"));
    std::unique_ptr<DicomImage> first(ct->dicomImageForFrame(0));
    // Taken while the first image exists, because the comparison at the end happens after that
    // image is gone.
    const QByteArray before = interData(first.get());
    // The first image is destroyed before the second is requested, so the second has to get its
    // pixels through the dataset again.
    first.reset();
    std::unique_ptr<DicomImage> again(ct->dicomImageForFrame(0));
    QVERIFY(again);
    QVERIFY(interData(again.get()) == before);
}

void tst_FrameAccess::badInputGivesNoImage_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("frame");
    QTest::addColumn<bool>("mayRender"); // a sound image is as good as none
    // The two rows with true have a NumberOfFrames that makes no sense, while a single frame may
    // still be readable. For the rest, an image would mean that bad attributes or missing data
    // went unnoticed.
    QTest::newRow("NumberOfFrames negative") << "frames_neg.dcm" << 0 << true;
    QTest::newRow("NumberOfFrames not a number") << "frames_nan.dcm" << 0 << true;
    QTest::newRow("pixel data cut short") << "short_pixels.dcm" << 0 << false;
    QTest::newRow("truncated file") << "truncated.dcm" << 0 << false;
    QTest::newRow("Rows 0") << "rows0.dcm" << 0 << false;
    QTest::newRow("no Columns") << "nocols.dcm" << 0 << false;
    QTest::newRow("BitsStored 0") << "bits0.dcm" << 0 << false;
    QTest::newRow("BitsStored 24 in 16") << "bits24.dcm" << 0 << false;
    QTest::newRow("BitsStored 32 in 16") << "bits32.dcm" << 0 << false;
    QTest::newRow("SamplesPerPixel 2") << "spp2.dcm" << 0 << false;
    QTest::newRow("SamplesPerPixel 4") << "spp4.dcm" << 0 << false;
    QTest::newRow("NumberOfFrames above the data") << "frames_big.dcm" << 7 << false;
    QTest::newRow("corrupt JPEG 2000 stream") << "j2k_corrupt.dcm" << 0 << false;
    // This file is sound, as the reference test decodes its frames 0 and 3. Only the index is out
    // of range here.
    QTest::newRow("JPEG 2000 frame past the items") << "mf_j2k.dcm" << 9 << false;
    QTest::newRow("YBR_RCT JPEG 2000") << "ybr_rct_90.dcm" << 0 << false;
}

// Three endings pass: the loader throws a text, the frame is refused with a reason, or, where the
// row allows it, a valid image comes back. A missing image without a reason fails.
void tst_FrameAccess::badInputGivesNoImage()
{
    QFETCH(QString, file);
    QFETCH(int, frame);
    QFETCH(bool, mayRender);
    // Made and loaded by hand because an exception from load() is an accepted result here and has
    // to be caught in this function.
    QScopedPointer<ZeDicom> dicom(new ZeDicom(fixture(file)));
    try {
        dicom->load();
    } catch (const QString& text) {
        QVERIFY(!text.isEmpty()); // refused by the loader, with its text
        return;
    }
    std::unique_ptr<DicomImage> image(dicom->dicomImageForFrame(frame));
    // If the row allows an image but none was made, control goes on to the checks below, which
    // then ask for a reason.
    if (mayRender && image) {
        QCOMPARE(image->getStatus(), EIS_Normal);
        QCOMPARE(image->getWidth(), 16ul);
        return;
    }
    QVERIFY(!image);
    QVERIFY(!dicom->lastFrameError().isEmpty());
}

void tst_FrameAccess::damagedFramesGiveTheirReason_data()
{
    QTest::addColumn<QString>("file"); // "damaged:" names a file of the shared set
    QTest::addColumn<int>("frame");
    QTest::addColumn<QString>("reason"); // the start of lastFrameError(); empty: an image
    // Messages count frames from 1 and the frame column counts from 0, so index 1 goes with "frame
    // 2" throughout this table.
    const QString rle = "RLE header of frame 2 not valid";
    const QString jpeg = "JPEG stream of frame 1";
    const QString mismatch = "Image data mismatch between DICOM header and JPEG 2000 bitstream";
    QTest::newRow("RLE offset far past the fragment") << "rle_far_offset.dcm" << 1 << rle;
    // This row and the next take the neighbours of the damaged frame: a bad RLE header may cost
    // its own frame only.
    QTest::newRow("RLE frame before the bad one") << "rle_far_offset.dcm" << 0 << "";
    QTest::newRow("RLE frame after the bad one") << "rle_far_offset.dcm" << 2 << "";
    QTest::newRow("RLE 0 segments") << "rle_no_segments.dcm" << 1 << rle;
    // An RLE header is 64 bytes: a 4-byte segment count and 15 offsets of 4 bytes each. A count of
    // 16 has no place for its last offset.
    QTest::newRow("RLE 16 segments") << "rle_16_segments.dcm" << 1 << rle;
    // RLE stores each byte of a sample in a segment of its own, so one sample of 2 bytes needs
    // exactly 2.
    QTest::newRow("RLE 3 segments for 1 sample of 2 bytes") << "rle_3_segments.dcm" << 1 << rle;
    // The header takes up the first 64 bytes of the frame, so no segment can start before byte 64.
    QTest::newRow("RLE offset inside the header") << "rle_offset_in_header.dcm" << 1 << rle;
    QTest::newRow("RLE offsets decreasing") << "rle_decreasing.dcm" << 1 << rle;
    QTest::newRow("damaged: RLE far offset, frame 1")
        << "damaged:rle-2frame-far-offset.dcm" << 0 << "RLE header of frame 1 not valid";
    QTest::newRow("damaged: RLE far offset, frame 2") << "damaged:rle-2frame-far-offset.dcm" << 1 << "";
    QTest::newRow("JPEG Rows twice the stream") << "jpeg_rows_double.dcm" << 0 << jpeg;
    // A single row too many is refused as well: the header and the stream must agree exactly, with
    // no tolerance.
    QTest::newRow("JPEG Rows one more than the stream") << "jpeg_rows_plus_one.dcm" << 0 << jpeg;
    QTest::newRow("JPEG Columns half the stream") << "jpeg_cols_half.dcm" << 0 << jpeg;
    QTest::newRow("JPEG grey stream, SamplesPerPixel 3") << "jpeg_rgb_claimed.dcm" << 0 << jpeg;
    QTest::newRow("JPEG 12-bit stream, BitsStored 16") << "jpeg_extended_bits16.dcm" << 0 << jpeg;
    QTest::newRow("JPEG multi-frame, Rows half the stream")
        << "mf_jpeg_rows_half.dcm" << 2 << "JPEG stream of frame 3";
    QTest::newRow("JPEG multi-frame, sound") << "mf_jpeg.dcm" << 2 << "";
    QTest::newRow("damaged: JPEG baseline Rows doubled")
        << "damaged:jpeg-baseline-rows-double.dcm" << 0 << jpeg;
    QTest::newRow("damaged: JPEG extended Rows doubled")
        << "damaged:jpeg-extended-rows-double.dcm" << 0 << jpeg;
    QTest::newRow("damaged: JPEG scan zeroed, decoded as DCMTK does")
        << "damaged:jpeg-baseline-zeroed-scan.dcm" << 0 << "";
    // A size this large must end as too little data. If the multiplication wrapped around to a
    // small number, the few bytes present would seem to be enough.
    QTest::newRow("native sizes past 63 bits") << "native_overflow.dcm" << 0 << "Pixel data too short";
    QTest::newRow("damaged: native sizes past 63 bits")
        << "damaged:native-frames-overflow.dcm" << 0 << "Pixel data too short";
    QTest::newRow("damaged: native data longer than announced")
        << "damaged:native-dims-half-of-data.dcm" << 0 << "";
    // A registered decoder that refuses the data gives its reason, not an unsupported compression.
    QTest::newRow("JPEG 2000 stream cut short") << "j2k_corrupt.dcm" << 0 << "Corrupted data";
    QTest::newRow("damaged: JPEG 2000 stream cut short")
        << "damaged:j2k-truncated-message.dcm" << 0 << "Corrupted data";
    QTest::newRow("JPEG 2000 multi-frame, frame cut short")
        << "mf_j2k_cut_first.dcm" << 0 << "Corrupted data";
    // The frame before this one is cut short, so finding this one must not depend on decoding its
    // predecessor.
    QTest::newRow("JPEG 2000 multi-frame, frame after one cut short") << "mf_j2k_cut_first.dcm" << 1 << "";
    QTest::newRow("JPEG 2000 multi-frame, frame of another size")
        << "mf_j2k_other_first.dcm" << 0 << mismatch;
    // The claimed count is the largest 32-bit signed integer, so adding even 1 to it would
    // overflow an int. The one frame that is present must still be shown.
    QTest::newRow("damaged: JPEG 2000, one fragment, 2147483647 frames claimed")
        << "damaged:j2k-frames-claimed-max.dcm" << 0 << "";
    QTest::newRow("damaged: JPEG 2000 of 45,877 tiles")
        << "damaged:j2k-many-tiles-rows20.dcm" << 0 << mismatch;
    QTest::newRow("damaged: JPEG 2000 Rows = Columns = 65535")
        << "damaged:j2k-huge-attributes.dcm" << 0 << mismatch;
    QTest::newRow("damaged: JP2 palette, 3 components to 1")
        << "damaged:j2k-jp2-palette-fewer-components.dcm" << 0 << mismatch;
}

void tst_FrameAccess::damagedFramesGiveTheirReason()
{
    QFETCH(QString, file);
    QFETCH(int, frame);
    QFETCH(QString, reason);
    // The prefix "damaged:" has 8 characters, so mid(8) leaves the bare file name, which is then
    // looked up in the shared folder instead of among the fixtures.
    const QString path =
        file.startsWith("damaged:") ? QStringLiteral(ZE_DAMAGED_DIR "/") + file.mid(8) : fixture(file);
    QScopedPointer<ZeDicom> dicom(new ZeDicom(path));
    try {
        dicom->load();
    } catch (const QString& text) {
        // Unlike in badInputGivesNoImage(), an exception from the loader is a failure here: these
        // files have to load, and the damage has to show when the frame is asked for.
        QFAIL(qPrintable(text));
    }
    std::unique_ptr<DicomImage> image(dicom->dicomImageForFrame(frame));
    if (reason.isEmpty()) {
        QVERIFY2(image, qPrintable(dicom->lastFrameError()));
        QCOMPARE(image->getStatus(), EIS_Normal);
        // The image must also render. A normal status alone does not show that any output can be
        // made from it.
        QVERIFY(!outputData(image.get()).isEmpty());
        return;
    }
    QVERIFY(!image);
    QVERIFY2(dicom->lastFrameError().startsWith(reason), qPrintable(dicom->lastFrameError()));
}

// Real JPEG and RLE files written by other systems: every frame still passes the
// checks above and decodes. (The loader refuses a few others of the corpus before
// frame access: SC_jpeg_no_color_transform*, SC_rgb_jpeg_app14_dcmd, rtdose_rle*.)
void tst_FrameAccess::corpusFramesStillDecode_data()
{
    QTest::addColumn<QString>("file");
    for (const char* name :
         {"JPEG-lossy.dcm", "JPGExtended.dcm", "MR_small_RLE.dcm", "SC_rgb_dcmtk_+eb+cr.dcm",
          "SC_rgb_dcmtk_+eb+cy+n1.dcm", "SC_rgb_dcmtk_+eb+cy+n2.dcm", "SC_rgb_dcmtk_+eb+cy+np.dcm",
          "SC_rgb_dcmtk_+eb+cy+s2.dcm", "SC_rgb_dcmtk_+eb+cy+s4.dcm", "SC_rgb_jpeg_dcmtk.dcm",
          "SC_rgb_jpeg_gdcm.dcm", "SC_rgb_jpeg_lossy_gdcm.dcm", "SC_rgb_rle.dcm", "SC_rgb_rle_16bit.dcm",
          "SC_rgb_rle_16bit_2frame.dcm", "SC_rgb_rle_2frame.dcm", "SC_rgb_rle_32bit.dcm",
          "SC_rgb_rle_32bit_2frame.dcm", "SC_rgb_small_odd_jpeg.dcm"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void tst_FrameAccess::corpusFramesStillDecode()
{
    QFETCH(QString, file);
    // The folder macro is a string literal, joined with the slash at compile time, so it has to be
    // defined as a quoted path in the build.
    QScopedPointer<ZeDicom> dicom(new ZeDicom(QStringLiteral(ZE_PYDICOM_TESTFILES "/") + file));
    try {
        dicom->load();
    } catch (const QString& text) {
        QFAIL(qPrintable(text));
    }
    // numberOfFrames() can return 0, as it does for text that is not a number. Without the lower
    // limit of 1 the loop would not run and the file would pass unchecked.
    const int frames = qMax(1, dicom->numberOfFrames());
    for (int frame = 0; frame < frames; ++frame) {
        // Each image is destroyed at the end of its pass, so no more than one of them is held at a
        // time, however many frames the file has.
        std::unique_ptr<DicomImage> image(dicom->dicomImageForFrame(frame));
        QVERIFY2(image, qPrintable(QString("frame %1: %2").arg(frame).arg(dicom->lastFrameError())));
    }
}

// Runs under a QCoreApplication, so no display is needed. A test added here that uses widgets or
// pixmaps would need QTEST_MAIN instead.
QTEST_GUILESS_MAIN(tst_FrameAccess)
#include "tst_frameaccess.moc"
