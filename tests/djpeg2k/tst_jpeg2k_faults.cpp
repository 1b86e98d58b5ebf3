// Damaged and hostile JPEG 2000 pixel data, fed straight into the codec's decode and
// decodeFrame. Meant to run under AddressSanitizer (label "asan"): output buffers are
// allocated with exactly the size passed, so any write past them is reported, and
// ASAN_OPTIONS caps single allocations so that an unbounded one aborts the test.

#include "J2kTestSupport.h"

#include "DJPEG2KCodecParameter.h"
#include "DJPEG2KDecoder.h"

#include "dcmtk/dcmjpls/djlsutil.h"

#include <QtTest>

using namespace j2ktest;

namespace {
const QString kMismatch = OFCondition(EC_JLSImageDataMismatch).text();
const QString kCorrupted = OFCondition(EC_CorruptedData).text();
const QString kMemory = OFCondition(EC_MemoryExhausted).text();
const QString kTooSmall = OFCondition(EC_JLSUncompressedBufferTooSmall).text();
const QString kBitDepth = OFCondition(EC_JLSUnsupportedBitDepth).text();
} // namespace

class TestJpeg2kFaults : public QObject
{
    Q_OBJECT

private slots:
    void faults_data();
    void faults();
};

void TestJpeg2kFaults::faults_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("bufSize"); // -1: what DCMTK would pass for the dataset
    QTest::addColumn<int>("frameNo");    // -1: every frame in order
    QTest::addColumn<QString>("decodeError");
    QTest::addColumn<QString>("frameError");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<int>("bytesPerSample");

    const QString frames = "pnm:frame12_0.pgm,frame12_1.pgm,frame12_2.pgm";
    // gray8 is 67 x 45 = 3015 bytes a frame.
    QTest::newRow("bufSize one byte short")
        << "gray8_j2k.dcm" << qint64(3014) << 0 << "" << kTooSmall << "pnm:gray8.pgm" << 1;
    QTest::newRow("subsampled components")
        << "rgb8_sub.dcm" << qint64(-1) << 0 << kMismatch << kMismatch << "" << 1;
    QTest::newRow("8-bit stream in BitsAllocated 16 gives words") << "gray8_ba16.dcm" << qint64(-1) << 0 << ""
                                                                  << ""
                                                                  << "pnm:gray8.pgm" << 2;
    QTest::newRow("precision 20") << "prec20.dcm" << qint64(-1) << 0 << kMismatch << kMismatch << "" << 2;
    QTest::newRow("truncated stream")
        << "trunc.dcm" << qint64(-1) << 0 << kCorrupted << kCorrupted << "" << 2;
    QTest::newRow("65535 x 65535 x 3 x 1000 frames")
        << "huge.dcm" << qint64(4096) << 0 << kMemory << kMemory << "" << 1;
    QTest::newRow("65535 x 65535 x 1000 frames, one frame fits 32 bits")
        << "huge_total.dcm" << qint64(4096) << 0 << kMemory << kTooSmall << "" << 1;
    QTest::newRow("zero-length fragment")
        << "zero_frag.dcm" << qint64(-1) << 0 << kCorrupted << kCorrupted << "" << 1;
    QTest::newRow("no fragment at all")
        << "empty_seq.dcm" << qint64(-1) << 0 << kCorrupted << kCorrupted << "" << 1;
    QTest::newRow("offset table pointing past the data") << "bot_past.dcm" << qint64(-1) << -1 << ""
                                                         << "" << frames << 2;
    QTest::newRow("NumberOfFrames larger than the items") << "nof_large.dcm" << qint64(-1) << -1 << ""
                                                          << "" << frames << 2;
    QTest::newRow("frame beyond the items") << "nof_large.dcm" << qint64(-1) << 5 << ""
                                            << "Illegal call, perhaps wrong parameters" << frames << 2;
    QTest::newRow("NumberOfFrames abc") << "nof_abc.dcm" << qint64(-1) << -1 << ""
                                        << ""
                                        << "pnm:gray8.pgm" << 1;
    QTest::newRow("NumberOfFrames -3") << "nof_neg.dcm" << qint64(-1) << -1 << ""
                                       << ""
                                       << "pnm:gray8.pgm" << 1;
    QTest::newRow("Rows 0") << "rows0.dcm" << qint64(16) << 0 << "Invalid tag"
                            << "Invalid tag"
                            << "" << 1;
    QTest::newRow("SamplesPerPixel 2") << "spp2.dcm" << qint64(8192) << 0 << "Invalid tag"
                                       << "Invalid tag"
                                       << "" << 1;
    QTest::newRow("BitsStored 0") << "bs0.dcm" << qint64(-1) << 0 << kBitDepth << kBitDepth << "" << 1;
}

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
    const qint64 frameSize = expected.isEmpty() ? 0 : expected.size() / frames;

    DJPEG2KDecoder decoder;
    DJPEG2KCodecParameter cp;

    // decode: the whole dataset into a new OW element.
    {
        auto ff = load(fixture(file));
        QVERIFY(ff);
        DcmPixelSequence* seq = pixelSequence(ff.get());
        QVERIFY(seq);
        DcmElement* pixelData = nullptr;
        QVERIFY(ff->getDataset()->findAndGetElement(DCM_PixelData, pixelData).good());
        DcmStack stack; // as DCMTK passes it: the pixel data on top of its dataset
        stack.push(ff->getDataset());
        stack.push(pixelData);
        DcmPolymorphOBOW out(DCM_PixelData);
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
        auto ff = load(fixture(file));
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
            size = datasetFrameSize + (datasetFrameSize & 1);
        }
        const int first = frameNo >= 0 ? frameNo : 0;
        const int last = frameNo >= 0 ? frameNo : frames - 1;
        QByteArray all;
        Uint32 startFragment = 0;
        for (int f = first; f <= last; ++f) {
            std::unique_ptr<char[]> buffer(new char[size_t(size)]);
            OFString colourModel;
            const OFCondition status =
                decoder.decodeFrame(nullptr, seq, &cp, ff->getDataset(), Uint32(f), startFragment,
                                    buffer.get(), Uint32(size), colourModel);
            if (!frameError.isEmpty()) {
                QCOMPARE(QString(status.text()), frameError);
                return;
            }
            QVERIFY2(status.good(), status.text());
            all.append(buffer.get(), int(frameSize));
        }
        QVERIFY(all == expected);
    }
}

QTEST_GUILESS_MAIN(TestJpeg2kFaults)
#include "tst_jpeg2k_faults.moc"
