// Memory an image object keeps after its first render and removeDicomImage(),
// the way the cache worker leaves every image it builds: the heap in use
// (glibc's mallinfo2(), arena plus mmapped blocks, after malloc_trim) and the
// resident size (VmRSS) before a batch of images of one file and after, per
// image, next to the size of the frame's pixels and of the display image. The
// cache worker's memory budget counts display images only, so whatever else
// stays shows here as "beyond display".
//
//   bench_frames [--count N]
//
// N images of each file are kept at once (default 10; a third of it for the
// 2000 x 2500 rows). Every file is measured once before, untimed, so that
// one-time costs (codec tables, fonts of the placeholder) do not count.
// Makes its inputs with zegen, dcmcjpeg, dcmcrle, dcmcjpls and gdcmconv in a
// private folder under /tmp that it removes at the end.

#include "ZeCodecs.h"
#include "ZeDicom.h"
#include "ZeDicomImage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <malloc.h>
#include <vector>

namespace {

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        std::fprintf(stderr, "failed: %s %s\n", qPrintable(program), qPrintable(arguments.join(' ')));
        return false;
    }
    return true;
}

struct Usage
{
    qint64 heap = 0; // bytes
    qint64 rss = 0;  // bytes
};

Usage usage()
{
    malloc_trim(0);
    Usage u;
    const struct mallinfo2 info = mallinfo2();
    u.heap = qint64(info.uordblks) + qint64(info.hblkhd);
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                u.rss = line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return u;
}

ZeDicomImage* build(const QString& path)
{
    auto* dicom = new ZeDicom(path);
    try {
        dicom->load();
    } catch (const QString&) {
        delete dicom;
        return nullptr;
    }
    auto* item = new ZeDicomImage(dicom);
    return item;
}

void measure(const char* label, const QString& path, int frame, int count)
{
    // Warm-up: one image built and dropped.
    if (ZeDicomImage* item = build(path)) {
        item->setFrame(frame);
        item->setDisplayImage(item->renderImage(true, false));
        item->removeDicomImage();
        delete item;
    }

    const Usage before = usage();
    QElapsedTimer clock;
    clock.start();
    std::vector<ZeDicomImage*> items;
    bool shown = true;
    for (int i = 0; i < count; ++i) {
        ZeDicomImage* item = build(path);
        if (!item) {
            std::printf("%-40s load failed\n", label);
            return;
        }
        item->setFrame(frame);
        shown = item->setDisplayImage(item->renderImage(true, false)) && shown;
        item->removeDicomImage();
        items.push_back(item);
    }
    const qint64 ms = clock.elapsed() / count;
    const Usage after = usage();

    ZeDicomImage* first = items.front();
    const double pixels = first->pixelColumns() * first->pixelRows();
    const qint64 frameBytes = qint64(pixels) * 2;
    const qint64 displayBytes = first->displayImage().sizeInBytes();
    const qint64 held = (after.heap - before.heap) / count;
    const qint64 rss = (after.rss - before.rss) / count;
    std::printf("%-40s %4.0f x %-4.0f frame %7.1f KiB  display %7.1f KiB  heap %8.1f KiB  "
                "beyond display %8.1f KiB  RSS %8.1f KiB  (%lld ms)%s\n",
                label, first->pixelColumns(), first->pixelRows(), frameBytes / 1024.0, displayBytes / 1024.0,
                held / 1024.0, (held - displayBytes) / 1024.0, rss / 1024.0, static_cast<long long>(ms),
                shown ? (first->displayImage().width() != int(first->pixelColumns()) ? "  placeholder" : "") : "  NOT SHOWN");
    for (ZeDicomImage* item : items)
        delete item;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int count = 10;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == "--count" && i + 1 < args.size()) {
            count = qMax(1, args.at(++i).toInt());
        } else {
            std::fprintf(stderr, "usage: bench_frames [--count N]\n");
            return 1;
        }
    }
    QTemporaryDir dir(QDir::tempPath() + "/bench_frames_XXXXXX");
    if (!dir.isValid())
        return 1;
    const QString zegen = QStringLiteral(ZE_ZEGEN);
    auto in = [&dir](const char* name) { return dir.filePath(QLatin1String(name)); };
    std::printf("making inputs in %s ...\n", qPrintable(dir.path()));
    if (!run(zegen, {"image", "--out", in("ct.dcm"), "--modality", "CT", "--window", "40\\400"}) ||
        !run(zegen, {"image", "--out", in("ct_implicit.dcm"), "--modality", "CT", "--window", "40\\400", "--ts",
                     "implicit"}) ||
        !run(zegen, {"image", "--out", in("ct_deflated.dcm"), "--modality", "CT", "--window", "40\\400", "--ts",
                     "deflated"}) ||
        !run("dcmcjpeg", {"+el", in("ct.dcm"), in("ct_jpeg14.dcm")}) ||
        !run("dcmcjpeg", {"+e1", in("ct.dcm"), in("ct_jpegsv1.dcm")}) ||
        !run("dcmcrle", {in("ct.dcm"), in("ct_rle.dcm")}) ||
        !run("gdcmconv", {"--j2k", in("ct.dcm"), in("ct_j2k.dcm")}) ||
        !run("dcmcjpls", {in("ct.dcm"), in("ct_jpegls.dcm")}) ||
        !run(zegen, {"image", "--out", in("dx.dcm"), "--modality", "DX", "--rows", "2500", "--cols", "2000",
                     "--bits", "16", "--bits-allocated", "16", "--unsigned", "--noise", "20"}) ||
        !run("dcmcjpeg", {"+el", in("dx.dcm"), in("dx_jpeg.dcm")}) ||
        !run("gdcmconv", {"--j2k", in("dx.dcm"), in("dx_j2k.dcm")}) ||
        !run(zegen, {"image", "--out", in("mf.dcm"), "--modality", "XA", "--frames", "100", "--rows", "512",
                     "--cols", "512", "--bits", "12", "--bits-allocated", "16", "--unsigned"}) ||
        !run("gdcmconv", {"--j2k", in("mf.dcm"), in("mf_j2k.dcm")}))
        return 1;

    ZeCodecScope codecs;
    const int big = qMax(1, count / 3);
    std::printf("\nper image after first render + removeDicomImage(), %d images of a file held at once "
                "(%d for 2000 x 2500):\n",
                count, big);
    measure("CT 512x512 explicit little endian", in("ct.dcm"), 0, count);
    measure("CT 512x512 implicit little endian", in("ct_implicit.dcm"), 0, count);
    measure("CT 512x512 deflated", in("ct_deflated.dcm"), 0, count);
    measure("CT 512x512 JPEG lossless (process 14)", in("ct_jpeg14.dcm"), 0, count);
    measure("CT 512x512 JPEG lossless SV1", in("ct_jpegsv1.dcm"), 0, count);
    measure("CT 512x512 RLE", in("ct_rle.dcm"), 0, count);
    measure("CT 512x512 JPEG 2000", in("ct_j2k.dcm"), 0, count);
    measure("CT 512x512 JPEG-LS (refused)", in("ct_jpegls.dcm"), 0, count);
    measure("DX 2000x2500 uncompressed", in("dx.dcm"), 0, big);
    measure("DX 2000x2500 JPEG lossless", in("dx_jpeg.dcm"), 0, big);
    measure("DX 2000x2500 JPEG 2000", in("dx_j2k.dcm"), 0, big);
    measure("JPEG 2000 100-frame 512x512, frame 50", in("mf_j2k.dcm"), 50, count);
    return 0;
}
