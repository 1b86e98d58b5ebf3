// The video writer: files read back with ffprobe, its return values and its
// console messages.
#include "ZeFfprobe.h"
#include "export/QVideoEncoder.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Each index gives a different picture: the hue moves 37 degrees a step (index 10 gives 370 % 360
// = 10) and a white bar 4 pixels wide starts at x = index % w. The remainder keeps the bar's left
// edge inside the picture, so w must not be 0.
QImage frame(int w, int h, int index, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(QColor::fromHsv((index * 37) % 360, 200, 200));
    QPainter painter(&image);
    painter.fillRect(QRect(index % w, 0, 4, h), Qt::white);
    return image;
}

// Everything written to standard output while `work` runs.
template <typename Work>
QString captureStdout(Work work)
{
    // Text already buffered must leave for the real output first, or it would end up in the
    // captured string.
    std::fflush(stdout);
    QTemporaryFile sink;
    sink.open();
    // The redirection is made on the descriptor, not on a stream object, so output printed by C
    // libraries is caught too. The duplicate is the only way back to the real output.
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(sink.handle(), STDOUT_FILENO);
    work();
    // Flushed while the descriptor still points at the sink; later, the buffered rest of the
    // output would go to the real output and be lost to the caller.
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    // A second file object starts reading at offset 0, whereas the sink's handle shares its offset
    // with the redirected output and stands at the end. The sink must still be alive here, because
    // its destructor removes the file.
    QFile read(sink.fileName());
    read.open(QIODevice::ReadOnly);
    return QString::fromUtf8(read.readAll());
}

} // namespace

class TestVideoEncoder : public QObject
{
    Q_OBJECT

private slots:
    void filesReadBack_data();
    void filesReadBack();
    void returnValues();
    void messages();
    void closedEncoderWritesNothing();

private:
    // One directory serves all tests and data rows, so each of them uses a file name of its own.
    // It is deleted together with the test object.
    QTemporaryDir m_dir;
};

void TestVideoEncoder::filesReadBack_data()
{
    QTest::addColumn<QString>("name");
    // The codec travels as an int, which needs no metatype registration, and is cast back to
    // AVCodecID for createFile().
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("fps");
    QTest::addColumn<QString>("codecName");

    QTest::newRow("avi raw, 10 frames") << QString("a.avi") << int(AV_CODEC_ID_RAWVIDEO) << 10 << 10 << QString("rawvideo");
    // AV_CODEC_ID_NONE leaves the codec to the container. The upper-case extension must still be
    // recognised as AVI, otherwise the fallback for unknown extensions would give mpeg1video.
    QTest::newRow("avi default") << QString("b.AVI") << int(AV_CODEC_ID_NONE) << 5 << 25 << QString("mpeg4");
    QTest::newRow("mp4 default") << QString("c.mp4") << int(AV_CODEC_ID_NONE) << 10 << 100 << QString("h264");
    // libx264 holds frames back: without the drain a one-image video is empty.
    QTest::newRow("mp4, one image") << QString("d.mp4") << int(AV_CODEC_ID_NONE) << 1 << 25 << QString("h264");
    QTest::newRow("avi, one image") << QString("e.avi") << int(AV_CODEC_ID_NONE) << 1 << 25 << QString("mpeg4");
    QTest::newRow("unknown extension") << QString("f.zzz") << int(AV_CODEC_ID_NONE) << 3 << 25 << QString("mpeg1video");
}

void TestVideoEncoder::filesReadBack()
{
    QFETCH(QString, name);
    QFETCH(int, codec);
    QFETCH(int, frames);
    QFETCH(int, fps);
    QFETCH(QString, codecName);

    const QString path = m_dir.filePath(name);
    {
        QVideoEncoder encoder;
        QVERIFY(encoder.createFile(path, AVCodecID(codec), 64, 48, 4000000, 0, unsigned(fps)));
        QVERIFY(encoder.isOk());
        for (int i = 0; i < frames; ++i)
            QVERIFY(encoder.encodeImage(frame(64, 48, i)) >= 0);
        encoder.close();
        // close() must come before the probe: it writes the pictures the encoder still holds and
        // finishes the file.
        QVERIFY(!encoder.isOk());
    }
    const QMap<QString, QString> probe = ffprobeVideo(path);
    QCOMPARE(probe.value("codec_name"), codecName);
    QCOMPARE(probe.value("width"), QStringLiteral("64"));
    QCOMPARE(probe.value("height"), QStringLiteral("48"));
    // ffprobe gets this number by reading the frames, so a picture lost at close() shows up here
    // even if the file's header is correct.
    QCOMPARE(probe.value("nb_read_frames"), QString::number(frames));
    if (!name.endsWith(".zzz"))  // MPEG-1 knows 25 fps among its fixed rates only
        QCOMPARE(probe.value("r_frame_rate"), QStringLiteral("%1/1").arg(fps));
}

void TestVideoEncoder::returnValues()
{
    // Raw pictures: a call writes whole YUV 4:2:0 frames, or nothing while
    // the encoder's threads hold them.
    QVideoEncoder raw;
    QVERIFY(raw.createFile(m_dir.filePath("r.avi"), AV_CODEC_ID_RAWVIDEO, 64, 48, 4000000, 0, 10));
    // 64 * 48 = 3072 luma bytes plus two quarter-size chroma planes of 768 bytes each make 4608. A
    // call may therefore return 0, 4608, 9216 and so on.
    const int frameBytes = 64 * 48 * 3 / 2;
    int total = 0;
    for (int i = 0; i < 24; ++i) {
        // Even indexes pass RGB32 without a second argument, odd ones ARGB32 with 101, 103 and so
        // on, so both ways of calling are mixed in one file. All 24 pictures must still be counted
        // below.
        const int written = i % 2 ? raw.encodeImage(frame(64, 48, i, QImage::Format_ARGB32), 100 + i)
                                  : raw.encodeImage(frame(64, 48, i));
        QVERIFY2(written >= 0 && written % frameBytes == 0, qPrintable(QString::number(written)));
        total += written;
    }
    // The loop alone would accept 24 zeros; this makes sure that some pictures are written before
    // close().
    QVERIFY(total > 0);
    raw.close();
    QCOMPARE(ffprobeVideo(m_dir.filePath("r.avi")).value("nb_read_frames"), QStringLiteral("24"));

    // A delaying encoder writes nothing at first; the drain writes the rest.
    QVideoEncoder delayed;
    QVERIFY(delayed.createFile(m_dir.filePath("x.mp4"), AV_CODEC_ID_NONE, 64, 48, 4000000, 0, 10));
    // 0 means that the picture was accepted but is still held back. A failure is negative, as
    // closedEncoderWritesNothing() shows with -1.
    QCOMPARE(delayed.encodeImage(frame(64, 48, 0)), 0);
    delayed.close();
    QCOMPARE(ffprobeVideo(m_dir.filePath("x.mp4")).value("nb_read_frames"), QStringLiteral("1"));
}

void TestVideoEncoder::messages()
{
    QVideoEncoder* encoder = nullptr;
    // The constructor itself prints the banner, so the object is created inside the capture, and
    // on the heap so that it outlives the lambda.
    const QString banner = captureStdout([&] { encoder = new QVideoEncoder; });
    QVERIFY2(banner.contains(QRegularExpression("^License: .+\nAVCodec version \\d+\nAVFormat configuration: ")),
             qPrintable(banner));

    QString out = captureStdout([&] {
        QVERIFY(!encoder->createFile(m_dir.filePath("s.avi"), AV_CODEC_ID_NONE, 510, 300, 4000000, 0, 25));
    });
    QVERIFY2(out.contains("Invalid size\n"), qPrintable(out));
    QVERIFY(!encoder->isOk());
    // The size is refused before the file is opened, so nothing is left on disk.
    QVERIFY(!QFile::exists(m_dir.filePath("s.avi")));

    out = captureStdout([&] {
        QVERIFY(!encoder->createFile(m_dir.filePath("t.avi"), AV_CODEC_ID_NONE, 0, 0, 4000000, 0, 25));
    });
    QVERIFY2(out.contains("Invalid size\n"), qPrintable(out));

    out = captureStdout([&] {
        // The size is valid here, so the missing folder is what makes the call fail. Only the text
        // up to the opening quote is compared.
        QVERIFY(!encoder->createFile(m_dir.filePath("no/such/folder/u.avi"), AV_CODEC_ID_NONE, 64, 48, 4000000, 0,
                                     25));
    });
    QVERIFY2(out.contains("Could not open '"), qPrintable(out));
    QVERIFY(!encoder->isOk());

    out = captureStdout([&] {
        // The same encoder has failed three times by now and must still be able to open a file.
        QVERIFY(encoder->createFile(m_dir.filePath("m.zzz"), AV_CODEC_ID_NONE, 64, 48, 4000000, 0, 25));
    });
    QVERIFY2(out.contains("Could not deduce output format from file extension: using MPEG.\n"), qPrintable(out));

    out = captureStdout([&] { encoder->encodeImage(frame(100, 100, 0)); });
    QVERIFY2(out.contains("Wrong image size!\n"), qPrintable(out));
    out = captureStdout([&] { encoder->encodeImage(frame(64, 48, 0, QImage::Format_RGB888)); });
    QVERIFY2(out.contains("Wrong image format\n"), qPrintable(out));
    out = captureStdout([&] { QVERIFY(encoder->encodeImage(frame(64, 48, 1)) >= 0); });
    QVERIFY2(out.isEmpty(), qPrintable(out));
    delete encoder;  // closes the file
    // The expected count is 3 because encodeImage() was called three times: the calls that
    // reported a wrong size and a wrong format add a frame as well.
    QCOMPARE(ffprobeVideo(m_dir.filePath("m.zzz")).value("nb_read_frames"), QStringLiteral("3"));
}

void TestVideoEncoder::closedEncoderWritesNothing()
{
    QVideoEncoder encoder;
    QVERIFY(!encoder.isOk());
    QCOMPARE(encoder.encodeImage(frame(64, 48, 0)), -1);
    encoder.close();  // nothing open: nothing happens
    QVERIFY(encoder.createFile(m_dir.filePath("n.avi"), AV_CODEC_ID_RAWVIDEO, 64, 48, 4000000, 0, 10));
    // A new file closes the old one first.
    QVERIFY(encoder.createFile(m_dir.filePath("o.avi"), AV_CODEC_ID_RAWVIDEO, 64, 48, 4000000, 0, 10));
    QVERIFY(encoder.encodeImage(frame(64, 48, 0)) >= 0);
    encoder.close();
    const QMap<QString, QString> first = ffprobeVideo(m_dir.filePath("n.avi"));
    QCOMPARE(first.value("codec_name"), QStringLiteral("rawvideo"));  // a finished, empty file
    // For a stream without frames both spellings of "none" are accepted from ffprobe.
    QVERIFY(first.value("nb_read_frames") == "0" || first.value("nb_read_frames") == "N/A");
    QCOMPARE(ffprobeVideo(m_dir.filePath("o.avi")).value("nb_read_frames"), QStringLiteral("1"));
}

QTEST_MAIN(TestVideoEncoder)
#include "tst_videoencoder.moc"
