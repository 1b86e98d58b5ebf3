// The JPEG 2000 decoder as DCMTK uses it: frames read by partial access (decodeFrame)
// and whole datasets decompressed by chooseRepresentation (decode), on fixtures made
// by opj_compress and gdcmconv.

#include "J2kTestSupport.h"

#include "DJPEG2KCodecParameter.h"
#include "DJPEG2KDecoder.h"
#include "DJPEG2KDecoderRegistration.h"
#include "dicom/ZeProcessors.h"

#include "dcmtk/dcmimage/diregist.h"
#include "dcmtk/dcmimgle/dcmimage.h"

#include <QtTest>

using namespace j2ktest;

// Codec registration is global DCMTK state shared by these tests: initTestCase sets it up, and
// registration(), which takes it apart, has to leave the default codec registered.
class TestJpeg2k : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void decode_data();
    void decode();
    void randomAccess_data();
    // Delegates to the same rows, because decodeInTheBackground() calls decode(), which fetches
    // these columns by name.
    void decodeInTheBackground_data() { decode_data(); }
    void decodeInTheBackground();
    void randomAccess();
    void renderColours_data();
    void renderColours();
    void codecInterface();
    void registration();

private:
    static QByteArray outputOf(DicomImage& image);
};

void TestJpeg2k::initTestCase()
{
    // A failure here makes QtTest skip all the tests, so missing fixtures give one clear message
    // instead of a series of load errors.
    QVERIFY2(QFile::exists(fixture("gray8_j2k.dcm")), "fixtures missing: build the fixtures_j2k target");
    DJPEG2KDecoderRegistration::registerCodecs();
}

void TestJpeg2k::cleanupTestCase()
{
    DJPEG2KDecoderRegistration::cleanup();
}

// A row either names a reference and leaves the error empty, or names an error and leaves the
// reference empty. decode() then reads no samples and expects both ways of decoding to fail with
// that text.
void TestJpeg2k::decode_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<int>("bytesPerSample");
    QTest::addColumn<int>("byPlane"); // -1: grey
    QTest::addColumn<QString>("error");

    const QString rgb8 = "pnm:rgb8.ppm";
    const QString frames = "pnm:frame12_0.pgm,frame12_1.pgm,frame12_2.pgm";
    QTest::newRow("8-bit grey, one byte per pixel") << "gray8_j2k.dcm"
                                                    << "pnm:gray8.pgm" << 1 << -1 << "";
    QTest::newRow("12-bit grey in 16 bits, words") << "gray12_j2k.dcm"
                                                   << "pnm:gray12.pgm" << 2 << -1 << "";
    // Lossy coding does not give the source samples back, so the reference is the output of
    // another decoder. 67 * 45 is 3015 bytes, an odd size, so this row also exercises the pad byte
    // handling in decode().
    QTest::newRow("8-bit lossy equals opj_decompress") << "gray8_lossy.dcm"
                                                       << "rawl:gray8_lossy.rawl@67x45x1/1" << 1 << -1 << "";
    QTest::newRow("12-bit lossy equals opj_decompress")
        << "gray12_lossy.dcm"
        << "rawl:gray12_lossy.rawl@64x48x1/2" << 2 << -1 << "";
    QTest::newRow("JP2 box") << "gray8_jp2.dcm"
                             << "pnm:gray8.pgm" << 1 << -1 << "";
    QTest::newRow("pad byte dropped") << "gray8_pad.dcm"
                                      << "pnm:gray8.pgm" << 1 << -1 << "";
    // The RGB rows of 8 bits share one reference and differ only in the order of the samples.
    // Where the attribute is absent, decode() still reads PlanarConfiguration afterwards, so the
    // decoder has to write the layout it chose.
    QTest::newRow("RGB PlanarConfiguration 1 by plane") << "rgb8_planar1.dcm" << rgb8 << 1 << 1 << "";
    QTest::newRow("RGB PlanarConfiguration 0 by pixel") << "rgb8_planar0.dcm" << rgb8 << 1 << 0 << "";
    QTest::newRow("RGB without PlanarConfiguration by pixel") << "rgb8_noplanar.dcm" << rgb8 << 1 << 0 << "";
    // The samples are expected exactly as in the PPM although the object is labelled YBR_FULL: the
    // decoder must not convert colours.
    QTest::newRow("US YBR_FULL without PlanarConfiguration by plane")
        << "us_ybr_noplanar.dcm" << rgb8 << 1 << 1 << "";
    QTest::newRow("16-bit RGB by pixel keeps words") << "rgb16_planar0.dcm"
                                                     << "pnm:rgb16.ppm" << 2 << 0 << "";
    QTest::newRow("16-bit RGB by plane keeps words") << "rgb16_planar1.dcm"
                                                     << "pnm:rgb16.ppm" << 2 << 1 << "";
    // The multi-frame rows expect the same three frames and differ in how these are split into
    // fragments and whether the offset table helps to find them.
    QTest::newRow("multi-frame, one fragment per frame, no offset table")
        << "mf_1frag.dcm" << frames << 2 << -1 << "";
    QTest::newRow("multi-frame, two fragments, empty offset table")
        << "mf_2frag_empty.dcm" << frames << 2 << -1 << "";
    QTest::newRow("multi-frame, two fragments, full offset table")
        << "mf_2frag_full.dcm" << frames << 2 << -1 << "";
    // The signed values are compared as 16-bit patterns, so any sign handling in the decoder that
    // alters bits would show.
    QTest::newRow("gdcmconv signed 16-bit CT") << "gdcm_ct16.dcm"
                                               << "dcm:raw_ct16.dcm" << 2 << -1 << "";
    QTest::newRow("gdcmconv RGB") << "gdcm_rgb8.dcm"
                                  << "dcm:raw_rgb8.dcm" << 1 << 0 << "";
    // The frame buffer is sized from the dataset, here for 256 columns. Writing the 512 columns of
    // the stream would run past its end, so the decoder has to refuse the frame.
    QTest::newRow("512 columns under Columns 256")
        << "mismatch_cols.dcm"
        << "" << 1 << -1 << "Image data mismatch between DICOM header and JPEG 2000 bitstream";
    // The stream is no JPEG 2000 at all: the bit depth must be refused before any decoding.
    QTest::newRow("BitsStored 24") << "bs24.dcm"
                                   << "" << 2 << -1 << "Unsupported bit depth in JPEG-LS transfer syntax";
}

void TestJpeg2k::decode()
{
    QFETCH(QString, file);
    QFETCH(QString, reference);
    QFETCH(int, bytesPerSample);
    QFETCH(int, byPlane);
    QFETCH(QString, error);

    QByteArray expected;
    // Stays 1 for rows that expect an error, so the loop below runs once and meets the failure at
    // frame 0.
    int frames = 1;
    if (error.isEmpty()) {
        Samples ref;
        QVERIFY2(readReference(reference, &ref), qPrintable(reference));
        // Both -1 and 0 ask for pixel order; for grey samples the layout makes no difference.
        expected = expectedBytes(ref, bytesPerSample, byPlane == 1);
        frames = ref.frames;
    }

    // Partial access, frame by frame, as DicomImage with CIF_UsePartialAccessToPixelData does.
    {
        auto ff = load(fixture(file));
        QVERIFY(ff);
        DcmDataset* ds = ff->getDataset();
        DcmElement* element = nullptr;
        QVERIFY(ds->findAndGetElement(DCM_PixelData, element).good());
        DcmPixelData* pixelData = OFstatic_cast(DcmPixelData*, element);
        Uint32 frameSize = 0;
        QVERIFY(pixelData->getUncompressedFrameSize(ds, frameSize).good());
        QByteArray all;
        // Declared outside the loop because DCMTK hands back the first fragment of the next frame
        // through it. 0 means not known yet; item 0 is the offset table and never holds pixel
        // data.
        Uint32 startFragment = 0;
        for (int f = 0; f < frames; ++f) {
            // DCMTK wants room for a pad byte after an odd-sized frame.
            const Uint32 bufSize = frameSize + (frameSize & 1);
            std::vector<char> buffer(bufSize);
            OFString colourModel;
            const OFCondition status = pixelData->getUncompressedFrame(ds, Uint32(f), startFragment,
                                                                       buffer.data(), bufSize, colourModel);
            if (!error.isEmpty()) {
                // The break leaves only the partial access part, so the whole decode below is
                // still checked for the same error.
                QCOMPARE(QString(status.text()), error);
                break;
            }
            QVERIFY2(status.good(), status.text());
            OFString photometric;
            ds->findAndGetOFString(DCM_PhotometricInterpretation, photometric);
            // The colour model reported for the frame has to agree with what the dataset says
            // after decoding.
            QCOMPARE(colourModel, photometric);
            // Only frameSize bytes are kept. With the pad byte included, the frames after an
            // odd-sized one would be shifted against the reference.
            all.append(buffer.data(), int(frameSize));
        }
        if (error.isEmpty()) {
            // Sizes are compared first so that a wrong length is reported with its numbers; the
            // check of the contents only says that they differ.
            QCOMPARE(all.size(), expected.size());
            QVERIFY(all == expected);
            if (byPlane >= 0) {
                // 99 is not a value PlanarConfiguration can have, so a variable left untouched
                // could not pass for 0 or 1.
                Uint16 planar = 99;
                QVERIFY(ds->findAndGetUint16(DCM_PlanarConfiguration, planar).good());
                QCOMPARE(int(planar), byPlane);
            }
        }
    }

    // The whole dataset, as the single-frame way of the viewer decompresses it.
    {
        // Loaded again because decoding changes the dataset, for example its PlanarConfiguration.
        // This part must start from the file as stored.
        auto ff = load(fixture(file));
        QVERIFY(ff);
        DcmDataset* ds = ff->getDataset();
        const OFCondition status = ds->chooseRepresentation(EXS_LittleEndianExplicit, nullptr);
        if (!error.isEmpty()) {
            QCOMPARE(QString(status.text()), error);
            return;
        }
        QVERIFY2(status.good(), status.text());
        const Uint8* bytes = nullptr;
        unsigned long length = 0;
        QVERIFY(ds->findAndGetUint8Array(DCM_PixelData, bytes, &length).good());
        // DICOM values have an even length, so an odd result gains one byte: 3015 expected bytes
        // are stored as 3016. The comparison below covers the samples only and leaves the value of
        // the pad byte open.
        QCOMPARE(qsizetype(length), qsizetype(expected.size() + (expected.size() & 1)));
        QVERIFY(std::memcmp(bytes, expected.constData(), size_t(expected.size())) == 0);
        if (byPlane >= 0) {
            Uint16 planar = 99;
            QVERIFY(ds->findAndGetUint16(DCM_PlanarConfiguration, planar).good());
            QCOMPARE(int(planar), byPlane);
        }
        // Decompressing must keep the number of frames. The attribute is stored as text, so it is
        // compared as text.
        if (frames > 1) {
            OFString numberOfFrames;
            ds->findAndGetOFString(DCM_NumberOfFrames, numberOfFrames);
            QCOMPARE(QString(numberOfFrames.c_str()), QString::number(frames));
        }
    }
}

// Item 0 of a pixel sequence is the offset table, so with one fragment per frame, frame f lies in
// item f + 1.
void TestJpeg2k::randomAccess_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("frame");
    QTest::addColumn<QString>("reference");
    QTest::newRow("one fragment per frame: frame 2 from item 3")
        << "mf_1frag.dcm" << 2 << "pnm:frame12_2.pgm";
    QTest::newRow("one fragment per frame: frame 1 from item 2")
        << "mf_1frag.dcm" << 1 << "pnm:frame12_1.pgm";
    QTest::newRow("two fragments, offset table: frame 1") << "mf_2frag_full.dcm" << 1 << "pnm:frame12_1.pgm";
}

// A frame asked for first, with no start fragment known, as a cine jump does.
// Background decodes (the cache worker's pass ahead of need) run on
// OpenJPEG threads, at least two where two processors are usable, and give
// the same samples.
void TestJpeg2k::decodeInTheBackground()
{
    const int processors = zeUsableProcessors();
    // The foreground leaves one processor free, and a single thread counts as none. With 4
    // processors this gives 3 here and 4 in the background; with 2 it gives 0 and 2; with 1 both
    // are 0. The check needs the background setting to be off at this point.
    QCOMPARE(DJPEG2KDecoderBase::decodeThreads(), processors - 1 > 1 ? processors - 1 : 0);
    DJPEG2KDecoderBase::setBackgroundDecodes(true);
    QCOMPARE(DJPEG2KDecoderBase::decodeThreads(), processors > 1 ? processors : 0);
    // Runs all checks of the current row again. A failed check returns from decode() only, so the
    // setting is still put back below.
    decode();
    // The setting is static and would otherwise carry over to the next row and the tests that
    // follow.
    DJPEG2KDecoderBase::setBackgroundDecodes(false);
}

void TestJpeg2k::randomAccess()
{
    QFETCH(QString, file);
    QFETCH(int, frame);
    QFETCH(QString, reference);
    Samples ref;
    QVERIFY(readReference(reference, &ref));
    // The rows here are all 12-bit grey, hence two bytes per sample and no planes.
    const QByteArray expected = expectedBytes(ref, 2, false);

    auto ff = load(fixture(file));
    QVERIFY(ff);
    DcmDataset* ds = ff->getDataset();
    DcmElement* element = nullptr;
    QVERIFY(ds->findAndGetElement(DCM_PixelData, element).good());
    // Two bytes per sample make the size even, so no room for a pad byte is needed.
    std::vector<char> buffer(size_t(expected.size()));
    // With 0 the decoder gets no hint and must find the first fragment of the frame itself, unlike
    // in decode(), where the previous frame supplies it.
    Uint32 startFragment = 0;
    OFString colourModel;
    const OFCondition status = OFstatic_cast(DcmPixelData*, element)
                                   ->getUncompressedFrame(ds, Uint32(frame), startFragment, buffer.data(),
                                                          Uint32(buffer.size()), colourModel);
    QVERIFY2(status.good(), status.text());
    QVERIFY(QByteArray(buffer.data(), int(buffer.size())) == expected);
}

// An empty array stands for any failure. renderColours() first checks that the reference is not
// empty, so a failed rendering cannot compare equal to it.
QByteArray TestJpeg2k::outputOf(DicomImage& image)
{
    if (image.getStatus() != EIS_Normal)
        return QByteArray();
    const unsigned long size = image.getOutputDataSize(8);
    // Asks for 8 bits per sample, the first frame, colours by pixel. The buffer belongs to the
    // image, so the bytes are copied before returning.
    const void* data = image.getOutputData(8, 0, 0);
    return data ? QByteArray(static_cast<const char*>(data), int(size)) : QByteArray();
}

// The references are uncompressed objects rendered through the same DCMTK path, so a difference
// comes from the decoded samples or from the attributes that describe them, such as a wrong planar
// configuration.
void TestJpeg2k::renderColours_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reference");
    QTest::newRow("US YBR_FULL by plane") << "us_ybr_noplanar.dcm"
                                          << "ref_us_ybr8.dcm";
    QTest::newRow("RGB without PlanarConfiguration") << "rgb8_noplanar.dcm"
                                                     << "ref_rgb8.dcm";
    QTest::newRow("RGB PlanarConfiguration 1") << "rgb8_planar1.dcm"
                                               << "ref_rgb8.dcm";
}

// What the viewer finally shows: the RGB rendered by DCMTK equals that of the
// uncompressed source, both by partial access and after a whole decode.
void TestJpeg2k::renderColours()
{
    QFETCH(QString, file);
    QFETCH(QString, reference);

    DicomImage ref(QFile::encodeName(fixture(reference)).constData());
    const QByteArray expected = outputOf(ref);
    QVERIFY(!expected.isEmpty());

    // Must outlive the image below, which reads its pixel data from this dataset on demand. Being
    // declared first, it is destroyed last.
    auto partialFile = load(fixture(file));
    QVERIFY(partialFile);
    // The last two arguments select one frame, starting at frame 0.
    DicomImage partial(partialFile->getDataset(), partialFile->getDataset()->getOriginalXfer(),
                       CIF_UsePartialAccessToPixelData, 0, 1);
    QCOMPARE(int(partial.getStatus()), int(EIS_Normal));
    QVERIFY(outputOf(partial) == expected);

    // Opened without the partial access flag, so DCMTK decompresses the pixel data as a whole.
    DicomImage whole(QFile::encodeName(fixture(file)).constData());
    QCOMPARE(int(whole.getStatus()), int(EIS_Normal));
    QVERIFY(outputOf(whole) == expected);
}

void TestJpeg2k::codecInterface()
{
    DJPEG2KDecoder decoder;
    // The rule checked here: from each of these four syntaxes to an uncompressed one, but not to
    // another compressed one. The two checks after the loop exclude JPEG-LS as a source and
    // encoding to JPEG 2000.
    const E_TransferSyntax j2k[] = {EXS_JPEG2000LosslessOnly, EXS_JPEG2000,
                                    EXS_JPEG2000MulticomponentLosslessOnly, EXS_JPEG2000Multicomponent};
    for (E_TransferSyntax from : j2k) {
        QVERIFY(decoder.canChangeCoding(from, EXS_LittleEndianExplicit));
        QVERIFY(decoder.canChangeCoding(from, EXS_LittleEndianImplicit));
        QVERIFY(decoder.canChangeCoding(from, EXS_BigEndianExplicit));
        QVERIFY(!decoder.canChangeCoding(from, EXS_JPEGProcess14SV1));
        QVERIFY(!decoder.canChangeCoding(from, EXS_JPEG2000));
    }
    QVERIFY(!decoder.canChangeCoding(EXS_JPEGLSLossless, EXS_LittleEndianExplicit));
    QVERIFY(!decoder.canChangeCoding(EXS_LittleEndianExplicit, EXS_JPEG2000));

    DJPEG2KCodecParameter cp;
    QCOMPARE(QString(cp.className()), QString("DJPEG2KCodecParameter"));
    // The object cloned is a temporary that is gone after this statement, so the checks below read
    // values the copy holds itself.
    std::unique_ptr<DcmCodecParameter> copy(
        DJPEG2KCodecParameter(EJ2KUC_always, EJ2KPC_colorByPlane, OFTrue).clone());
    const auto* c = static_cast<const DJPEG2KCodecParameter*>(copy.get());
    QCOMPARE(int(c->getUIDCreation()), int(EJ2KUC_always));
    QCOMPARE(int(c->getPlanarConfiguration()), int(EJ2KPC_colorByPlane));
    QVERIFY(c->ignoreOffsetTable());

    DcmPixelSequence* seq = nullptr;
    DcmStack stack;
    OFBool removeOldRep = OFFalse;
    // Both forms of encode, from raw pixels and from another compressed sequence, must refuse,
    // because this codec only decodes.
    QCOMPARE(QString(decoder.encode(nullptr, 0, nullptr, seq, &cp, stack, removeOldRep).text()),
             QString("Illegal call, perhaps wrong parameters"));
    QCOMPARE(
        QString(
            decoder.encode(EXS_LittleEndianExplicit, nullptr, nullptr, nullptr, seq, &cp, stack, removeOldRep)
                .text()),
        QString("Illegal call, perhaps wrong parameters"));
    // True would tell DCMTK that the original pixel data can no longer be used, which must not
    // happen after a refused call.
    QVERIFY(!removeOldRep);

    OFString model;
    // Without a dataset there is no PhotometricInterpretation to take the model from, so the call
    // must report an error. With one, the stored value comes back unchanged, as no colours are
    // converted.
    QCOMPARE(QString(decoder.determineDecompressedColorModel(nullptr, nullptr, &cp, nullptr, model).text()),
             QString("Illegal parameter"));
    auto ff = load(fixture("us_ybr_noplanar.dcm"));
    QVERIFY(ff);
    QVERIFY(decoder.determineDecompressedColorModel(nullptr, nullptr, &cp, ff->getDataset(), model).good());
    QCOMPARE(model, OFString("YBR_FULL"));
}

void TestJpeg2k::registration()
{
    // Registering twice keeps one codec; after cleanup nothing decodes JPEG 2000.
    DJPEG2KDecoderRegistration::registerCodecs();
    // Loads the file anew on each call. A dataset decoded before would already hold the
    // uncompressed form, and chooseRepresentation could then succeed without any codec.
    auto decoded = [] {
        auto ff = load(fixture("gray8_j2k.dcm"));
        return ff && ff->getDataset()->chooseRepresentation(EXS_LittleEndianExplicit, nullptr).good();
    };
    QVERIFY(decoded());
    DJPEG2KDecoderRegistration::cleanup();
    QVERIFY(!decoded());
    // A second cleanup with nothing registered must do no harm, and registering must work again
    // afterwards.
    DJPEG2KDecoderRegistration::cleanup();
    DJPEG2KDecoderRegistration::registerCodecs();
    QVERIFY(decoded());

    // With uidCreation "always" a whole decode gives the object a new SOP Instance UID.
    DJPEG2KDecoderRegistration::cleanup();
    // The UID setting is handed over at registration, so the codec is taken out and registered
    // again with the new one.
    DJPEG2KDecoderRegistration::registerCodecs(EJ2KUC_always);
    auto ff = load(fixture("gray8_j2k.dcm"));
    QVERIFY(ff);
    OFString before, after;
    // Read before decoding, since the decode replaces the value in this same dataset.
    ff->getDataset()->findAndGetOFString(DCM_SOPInstanceUID, before);
    QVERIFY(ff->getDataset()->chooseRepresentation(EXS_LittleEndianExplicit, nullptr).good());
    ff->getDataset()->findAndGetOFString(DCM_SOPInstanceUID, after);
    QVERIFY(before != after);
    // Puts the default settings back, so that no later decode in this process changes UIDs.
    DJPEG2KDecoderRegistration::cleanup();
    DJPEG2KDecoderRegistration::registerCodecs();
}

// Needs no GUI application: the images are rendered into memory and compared as bytes.
QTEST_GUILESS_MAIN(TestJpeg2k)
#include "tst_jpeg2k.moc"
