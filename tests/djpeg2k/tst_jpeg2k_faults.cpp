// Damaged and hostile JPEG 2000 pixel data, fed straight into the codec's decode and
// decodeFrame. Meant to run under AddressSanitizer (label "asan"): output buffers are
// allocated with exactly the size passed, so any write past them is reported, and
// ASAN_OPTIONS caps single allocations so that an unbounded one aborts the test.

#include "J2kTestSupport.h"

#include "DJPEG2KCodecParameter.h"
#include "DJPEG2KDecoder.h"

#include "dcmtk/dcmdata/dcpxitem.h"
#include "dcmtk/dcmjpls/djlsutil.h"

#include <QtTest>
#include "ZeDamagedFiles.h"

using namespace j2ktest;

namespace {
// "damaged:" names a file of the shared damaged set, anything else a generated fixture.
QString path(const QString& file)
{
    if (file.startsWith("damaged:"))
        return QStringLiteral(ZE_DAMAGED_DIR "/") + file.mid(8);
    return fixture(file);
}

// Statuses are compared by text, so a failed QCOMPARE prints both messages. These are read from
// the conditions themselves and do not depend on the libraries' wording, unlike the few literals
// in the table.
const QString kMismatch = OFCondition(EC_J2KImageDataMismatch).text();
const QString kCorrupted = OFCondition(EC_CorruptedData).text();
const QString kMemory = OFCondition(EC_MemoryExhausted).text();
const QString kTooSmall = OFCondition(EC_JLSUncompressedBufferTooSmall).text();
const QString kBitDepth = OFCondition(EC_JLSUnsupportedBitDepth).text();
} // namespace

class TestJpeg2kFaults : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot before the test functions, so the shared directory has been dealt
    // with before path() builds a name in it.
    void initTestCase() { ZE_REQUIRE_DAMAGED_FILES(QStringLiteral(ZE_DAMAGED_DIR)); }
    void faults_data();
    void faults();
    void refusedObjectRefusesItsOtherFrames();
    void damagedStreamsAlone_data();
    void damagedStreamsAlone();
};

// Every row drives both halves of faults(): decodeError belongs to decode(), frameError to
// decodeFrame(). The two can differ for one file, since decode() needs room for the whole object
// and decodeFrame() is held to the buffer it is given.
void TestJpeg2kFaults::faults_data()
{
    QTest::addColumn<QString>("file");
    // Reaches decodeFrame() only; decode() fills an element of its own.
    QTest::addColumn<qint64>("bufSize"); // -1: what DCMTK would pass for the dataset
    QTest::addColumn<int>("frameNo");    // -1: every frame in order
    // An empty error text means that the call must succeed and its bytes must equal the reference.
    QTest::addColumn<QString>("decodeError");
    QTest::addColumn<QString>("frameError");
    // Also the source of the frame count in faults(). A row that expects success needs a
    // reference, because an empty one leaves nothing to compare with.
    QTest::addColumn<QString>("reference");
    QTest::addColumn<int>("bytesPerSample");

    // Three frames in display order. faults() takes its count of 3 from here and not from the
    // file's NumberOfFrames, which some rows falsify.
    const QString frames = "pnm:frame12_0.pgm,frame12_1.pgm,frame12_2.pgm";
    // gray8 is 67 x 45 = 3015 bytes a frame.
    QTest::newRow("bufSize one byte short")
        << "gray8_j2k.dcm" << qint64(3014) << 0 << "" << kTooSmall << "pnm:gray8.pgm" << 1;
    QTest::newRow("subsampled components")
        << "rgb8_sub.dcm" << qint64(-1) << 0 << kMismatch << kMismatch << "" << 1;
    // The 3015 samples of gray8 have to come out as 6030 bytes.
    QTest::newRow("8-bit stream in BitsAllocated 16 gives words") << "gray8_ba16.dcm" << qint64(-1) << 0 << ""
                                                                  << ""
                                                                  << "pnm:gray8.pgm" << 2;
    QTest::newRow("precision 20") << "prec20.dcm" << qint64(-1) << 0 << kMismatch << kMismatch << "" << 2;
    QTest::newRow("truncated stream")
        << "trunc.dcm" << qint64(-1) << 0 << kCorrupted << kCorrupted << "" << 2;
    // One frame alone is 12,884,508,675 samples, more than 32 bits can count, so both calls end
    // with the memory error. The explicit 4096 keeps the test from allocating a buffer of the
    // announced size itself.
    QTest::newRow("65535 x 65535 x 3 x 1000 frames")
        << "huge.dcm" << qint64(4096) << 0 << kMemory << kMemory << "" << 1;
    // 65535 x 65535 is 4,294,836,225, just below 2^32. A single frame therefore has a valid size
    // and decodeFrame() fails on the 4096-byte buffer, while the thousand frames of decode()
    // exceed the range.
    QTest::newRow("65535 x 65535 x 1000 frames, one frame fits 32 bits")
        << "huge_total.dcm" << qint64(4096) << 0 << kMemory << kTooSmall << "" << 1;
    QTest::newRow("zero-length fragment")
        << "zero_frag.dcm" << qint64(-1) << 0 << kCorrupted << kCorrupted << "" << 1;
    QTest::newRow("no fragment at all")
        << "empty_seq.dcm" << qint64(-1) << 0 << kCorrupted << kCorrupted << "" << 1;
    QTest::newRow("offset table pointing past the data") << "bot_past.dcm" << qint64(-1) << -1 << ""
                                                         << "" << frames << 2;
    // decode() must also leave the real count, 3, in the dataset's NumberOfFrames; faults() checks
    // that when the reference has more than one frame.
    QTest::newRow("NumberOfFrames larger than the items") << "nof_large.dcm" << qint64(-1) << -1 << ""
                                                          << "" << frames << 2;
    // The reference serves the decode() half, which must still deliver the three frames that
    // exist. Only the request for frame index 5 fails.
    QTest::newRow("frame beyond the items") << "nof_large.dcm" << qint64(-1) << 5 << ""
                                            << "Illegal call, perhaps wrong parameters" << frames << 2;
    QTest::newRow("NumberOfFrames abc") << "nof_abc.dcm" << qint64(-1) << -1 << ""
                                        << ""
                                        << "pnm:gray8.pgm" << 1;
    QTest::newRow("NumberOfFrames -3") << "nof_neg.dcm" << qint64(-1) << -1 << ""
                                       << ""
                                       << "pnm:gray8.pgm" << 1;
    // With no rows there is no useful frame size to ask DCMTK for, so the buffer size is given.
    QTest::newRow("Rows 0") << "rows0.dcm" << qint64(16) << 0 << "Invalid tag"
                            << "Invalid tag"
                            << "" << 1;
    QTest::newRow("SamplesPerPixel 2") << "spp2.dcm" << qint64(8192) << 0 << "Invalid tag"
                                       << "Invalid tag"
                                       << "" << 1;
    QTest::newRow("BitsStored 0") << "bs0.dcm" << qint64(-1) << 0 << kBitDepth << kBitDepth << "" << 1;
    // Header checks before OpenJPEG and after opj_decode.
    QTest::newRow("JP2 palette turns 3 components into 1")
        << "palette.dcm" << qint64(-1) << 0 << kMismatch << kMismatch << "" << 1;
    QTest::newRow("one component for SamplesPerPixel 3")
        << "spp3_gray_stream.dcm" << qint64(-1) << 0 << kMismatch << kMismatch << "" << 1;
    QTest::newRow("tiles of 2 x 2 pixels, more than the stream can hold")
        << "tiles2.dcm" << qint64(-1) << 0 << kCorrupted << kCorrupted << "" << 1;
    // Refused before the 4.3 GB output is allocated (ASAN_OPTIONS caps allocations).
    QTest::newRow("Rows = Columns = 65535, stream of 32 x 24")
        << "huge_attributes.dcm" << qint64(4096) << 0 << kMismatch << kTooSmall << "" << 1;
    // Without a reference the frame count stays 1, so -1 means frame 0 alone here. The later
    // frames of this file are the subject of refusedObjectRefusesItsOtherFrames().
    QTest::newRow("first frame's stream of another size")
        << "mf_badfirst.dcm" << qint64(-1) << -1 << kMismatch << kMismatch << "" << 2;
    // The shared damaged files.
    QTest::newRow("damaged: JP2 palette, 3 components to 1")
        << "damaged:j2k-jp2-palette-fewer-components.dcm" << qint64(-1) << 0 << kMismatch << kMismatch << ""
        << 1;
    // Expected as a mismatch with the dataset, not as corrupted data like the tiles2.dcm row.
    QTest::newRow("damaged: 45,877 tiles in 356 bytes")
        << "damaged:j2k-many-tiles-rows20.dcm" << qint64(-1) << 0 << kMismatch << kMismatch << "" << 1;
    QTest::newRow("damaged: Rows = Columns = 65535")
        << "damaged:j2k-huge-attributes.dcm" << qint64(4096) << 0 << kMismatch << kTooSmall << "" << 1;
    QTest::newRow("damaged: truncated stream")
        << "damaged:j2k-truncated-message.dcm" << qint64(-1) << 0 << kCorrupted << kCorrupted << "" << 2;
}

// Runs one row through decode() and then decodeFrame(). Both halves share the decoder and the
// parameter object, but each loads the file anew, because decode() may alter the dataset, for
// instance its NumberOfFrames.
void TestJpeg2kFaults::faults()
{
    QFETCH(QString, file);
    QFETCH(qint64, bufSize);
    QFETCH(int, frameNo);
    QFETCH(QString, decodeError);
    QFETCH(QString, frameError);
    QFETCH(QString, reference);
    QFETCH(int, bytesPerSample);

    QByteArray expected;
    int frames = 1;
    if (!reference.isEmpty()) {
        Samples ref;
        QVERIFY2(readReference(reference, &ref), qPrintable(reference));
        expected = expectedBytes(ref, bytesPerSample, false);
        frames = ref.frames;
    }
    // Bytes of one frame without padding, 3015 for gray8 at one byte a sample. It stays 0 for rows
    // without a reference, which return before using it.
    const qint64 frameSize = expected.isEmpty() ? 0 : expected.size() / frames;

    DJPEG2KDecoder decoder;
    DJPEG2KCodecParameter cp;

    // decode: the whole dataset into a new OW element.
    {
        auto ff = load(path(file));
        QVERIFY(ff);
        DcmPixelSequence* seq = pixelSequence(ff.get());
        QVERIFY(seq);
        DcmElement* pixelData = nullptr;
        QVERIFY(ff->getDataset()->findAndGetElement(DCM_PixelData, pixelData).good());
        DcmStack stack; // as DCMTK passes it: the pixel data on top of its dataset
        stack.push(ff->getDataset());
        stack.push(pixelData);
        DcmPolymorphOBOW out(DCM_PixelData);
        // Starts false and must still be false after the call, whether decoding succeeded or not.
        OFBool removeOldRep = OFFalse;
        const OFCondition status = decoder.decode(nullptr, seq, out, &cp, stack, removeOldRep);
        QVERIFY(!removeOldRep);
        if (!decodeError.isEmpty()) {
            QCOMPARE(QString(status.text()), decodeError);
            if (decodeError == kMemory)
                QCOMPARE(out.getLength(), Uint32(0)); // refused before anything was allocated
        } else {
            QVERIFY2(status.good(), status.text());
            Uint8* bytes = nullptr;
            QVERIFY(out.getUint8Array(bytes).good() && bytes);
            // DICOM values have even length: 3015 expected bytes give an element of 3016. The
            // comparison below covers the 3015 and leaves the pad byte out.
            QCOMPARE(qint64(out.getLength()), qint64(expected.size() + (expected.size() & 1)));
            QVERIFY(std::memcmp(bytes, expected.constData(), size_t(expected.size())) == 0);
            if (frames > 1) {
                OFString numberOfFrames;
                ff->getDataset()->findAndGetOFString(DCM_NumberOfFrames, numberOfFrames);
                QCOMPARE(QString(numberOfFrames.c_str()), QString::number(frames));
            }
        }
    }

    // decodeFrame: into a heap buffer of exactly bufSize bytes.
    {
        auto ff = load(path(file));
        QVERIFY(ff);
        DcmPixelSequence* seq = pixelSequence(ff.get());
        QVERIFY(seq);
        qint64 size = bufSize;
        if (size < 0) {
            DcmElement* element = nullptr;
            Uint32 datasetFrameSize = 0;
            QVERIFY(ff->getDataset()->findAndGetElement(DCM_PixelData, element).good());
            QVERIFY(OFstatic_cast(DcmPixelData*, element)
                        ->getUncompressedFrameSize(ff->getDataset(), datasetFrameSize)
                        .good());
            // Rounded up to even, so a frame of 3015 bytes gets a buffer of 3016.
            size = datasetFrameSize + (datasetFrameSize & 1);
        }
        const int first = frameNo >= 0 ? frameNo : 0;
        const int last = frameNo >= 0 ? frameNo : frames - 1;
        QByteArray all;
        // Passed by reference and kept across the loop, so that a call can continue at the
        // fragment where the previous frame ended. Zero at the start makes the codec find the
        // first requested frame itself.
        Uint32 startFragment = 0;
        for (int f = first; f <= last; ++f) {
            // A new buffer for every frame, so that pixels left over from the frame before cannot
            // pass for decoded ones.
            std::unique_ptr<char[]> buffer(new char[size_t(size)]);
            OFString colourModel;
            const OFCondition status =
                decoder.decodeFrame(nullptr, seq, &cp, ff->getDataset(), Uint32(f), startFragment,
                                    buffer.get(), Uint32(size), colourModel);
            // An expected error has to come from the first frame asked for; the return ends the
            // test there.
            if (!frameError.isEmpty()) {
                QCOMPARE(QString(status.text()), frameError);
                return;
            }
            QVERIFY2(status.good(), status.text());
            // Takes the pixels without the pad byte, since the frames are joined and compared with
            // an expected array that has no padding between them.
            all.append(buffer.get(), int(frameSize));
        }
        QVERIFY(all == expected);
    }
}

namespace {
// Decodes one frame with a new decoder and a start fragment of 0. Nothing is carried over in the
// decoder, so the caller decides through cp which earlier refusals count.
OFCondition decodeFrameOf(DcmFileFormat* ff, const DJPEG2KCodecParameter& cp, Uint32 frame)
{
    DJPEG2KDecoder decoder;
    Uint32 startFragment = 0;
    std::vector<char> buffer(48 * 36 * 2);
    OFString colourModel;
    return decoder.decodeFrame(nullptr, pixelSequence(ff), &cp, ff->getDataset(), frame, startFragment,
                               buffer.data(), Uint32(buffer.size()), colourModel);
}
} // namespace

// Once one frame's header does not fit the dataset, the object's other frames are
// refused without being read; other objects are not affected.
void TestJpeg2kFaults::refusedObjectRefusesItsOtherFrames()
{
    DJPEG2KCodecParameter cp;
    auto bad = load(fixture("mf_badfirst.dcm"));
    auto good = load(fixture("mf_1frag.dcm"));
    QVERIFY(bad && good);

    // Must come before the request for frame 0: that one puts the object on the list of cp, and
    // the same frame 1 is then refused.
    QVERIFY(decodeFrameOf(bad.get(), cp, 1).good()); // nothing refused yet
    QCOMPARE(QString(decodeFrameOf(bad.get(), cp, 0).text()), kMismatch);
    QCOMPARE(QString(decodeFrameOf(bad.get(), cp, 1).text()), kMismatch);
    QCOMPARE(QString(decodeFrameOf(bad.get(), cp, 2).text()), kMismatch);
    QVERIFY(decodeFrameOf(good.get(), cp, 1).good());

    // Another parameter object keeps its own list.
    DJPEG2KCodecParameter fresh;
    // Frame 2 was refused a moment ago under cp. Its success here shows that the refusal is kept
    // with the parameters and not in the dataset or the decoder.
    QVERIFY(decodeFrameOf(bad.get(), fresh, 2).good());

    // A new object in the place of the refused one is decoded.
    bad.reset();
    // The allocator may give a new object the address of the freed one, and a list that went by
    // address alone would then refuse a good file. Several rounds make such a reuse more likely to
    // occur.
    for (int i = 0; i < 8; ++i) {
        auto again = load(fixture("mf_1frag.dcm"));
        QVERIFY(decodeFrameOf(again.get(), cp, 2).good());
    }
}

// The file names are relative to the shared damaged set; the test adds the "damaged:" prefix.
// Rows, columns and samples are written into the dataset around the stream.
void TestJpeg2kFaults::damagedStreamsAlone_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("samples");
    QTest::addColumn<QString>("error");
    // Rows 20 is what the stream's tiles say; its image is 917,524 rows high.
    QTest::newRow("45,877 tiles in 356 bytes") << "j2k-many-tiles.j2k" << 20 << 24 << 3 << kMismatch;
    QTest::newRow("JP2 palette, 3 components to 1")
        << "jp2-palette-fewer-components.jp2" << 20 << 24 << 3 << kMismatch;
}

// The shared streams on their own, wrapped into a dataset of their announced size.
void TestJpeg2kFaults::damagedStreamsAlone()
{
    QFETCH(QString, file);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, samples);
    QFETCH(QString, error);
    QFile in(path("damaged:" + file));
    QVERIFY(in.open(QIODevice::ReadOnly));
    QByteArray stream = in.readAll();
    // The files may carry bytes before the stream: it starts at the JP2 signature or at SOC SIZ.
    int start = stream.indexOf(QByteArray::fromHex("0000000c6a502020"));
    // The JP2 signature is looked for first, because a JP2 file also contains a codestream further
    // in. Starting there would cut off the boxes in front of it, and the palette with them.
    if (start < 0)
        start = stream.indexOf(QByteArray::fromHex("ff4fff51"));
    QVERIFY(start >= 0);
    stream = stream.mid(start);
    // An item's value must have even length.
    if (stream.size() & 1)
        stream.append('\0');

    auto ff = load(fixture("rgb8_planar0.dcm"));
    QVERIFY(ff);
    DcmDataset* ds = ff->getDataset();
    // The fixture only serves as a carrier: its geometry is overwritten here, and its other
    // attributes stay as they are.
    ds->putAndInsertUint16(DCM_Rows, Uint16(rows));
    ds->putAndInsertUint16(DCM_Columns, Uint16(columns));
    ds->putAndInsertUint16(DCM_SamplesPerPixel, Uint16(samples));
    DcmPixelSequence* seq = pixelSequence(ff.get());
    // Item 0 is the offset table and item 1 the only fragment, which is replaced by the damaged
    // stream.
    QVERIFY(seq && seq->card() == 2);
    DcmPixelItem* item = nullptr;
    QVERIFY(seq->getItem(item, 1).good());
    QVERIFY(item->putUint8Array(reinterpret_cast<const Uint8*>(stream.constData()), Uint32(stream.size()))
                .good());

    DJPEG2KDecoder decoder;
    DJPEG2KCodecParameter cp;
    Uint32 startFragment = 0;
    // One byte a sample: 20 x 24 x 3 gives 1440, the full frame the dataset announces, so the
    // buffer is not too small for it.
    std::vector<char> buffer(size_t(rows) * columns * samples);
    OFString colourModel;
    const OFCondition status = decoder.decodeFrame(nullptr, seq, &cp, ds, 0, startFragment, buffer.data(),
                                                   Uint32(buffer.size()), colourModel);
    QCOMPARE(QString(status.text()), error);
}

// Creates a QCoreApplication only, so the test runs without a display.
QTEST_GUILESS_MAIN(TestJpeg2kFaults)
#include "tst_jpeg2k_faults.moc"
