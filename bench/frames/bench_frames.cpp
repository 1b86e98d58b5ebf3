// Memory an image object keeps after its first render and removeDicomImage():
// glibc's mallinfo2().uordblks before loading and after, next to the size of
// the frame's pixels and of the display image. The cache worker's memory
// budget counts display images only, so whatever else stays shows here.
//
//   bench_frames
//
// Makes its inputs with zegen, dcmcjpeg and gdcmconv in a private folder
// under /tmp that it removes at the end.

#include "ZeCodecs.h"
#include "ZeDicom.h"
#include "ZeDicomImage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <malloc.h>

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

size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

void measure(const char* label, const QString& path, int frame, int count)
{
    const size_t before = heapInUse();
    QElapsedTimer clock;
    clock.start();
    auto* dicom = new ZeDicom(path);
    try {
        dicom->load();
    } catch (const QString& text) {
        std::printf("%-36s load failed: %s\n", label, qPrintable(text));
        delete dicom;
        return;
    }
    auto* item = new ZeDicomImage(dicom);
    item->setFrame(frame);
    const bool shown = item->setDisplayImage(item->renderImage(true, false));
    item->removeDicomImage();
    const qint64 ms = clock.elapsed();
    const size_t after = heapInUse();

    const double pixels = item->pixelColumns() * item->pixelRows();
    const qint64 frameBytes = qint64(pixels) * 2 * count;
    const qint64 displayBytes = item->displayImage().sizeInBytes();
    const qint64 held = qint64(after) - qint64(before);
    std::printf("%-36s %5.0f x %-5.0f frame %8.1f KiB  display %8.1f KiB  held %9.1f KiB  "
                "beyond display %9.1f KiB  (%lld ms)%s\n",
                label, item->pixelColumns(), item->pixelRows(), frameBytes / 1024.0, displayBytes / 1024.0,
                held / 1024.0, (held - displayBytes) / 1024.0, static_cast<long long>(ms),
                shown ? "" : "  NOT SHOWN");
    delete item;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir(QDir::tempPath() + "/bench_frames_XXXXXX");
    if (!dir.isValid())
        return 1;
    const QString zegen = QStringLiteral(ZE_ZEGEN);
    const QString dx = dir.filePath("dx.dcm");
    const QString mf = dir.filePath("mf.dcm");
    std::printf("making inputs in %s ...\n", qPrintable(dir.path()));
    if (!run(zegen, {"image", "--out", dx, "--modality", "DX", "--rows", "2500", "--cols", "2000", "--bits",
                     "16", "--bits-allocated", "16", "--unsigned", "--noise", "20"}) ||
        !run("dcmcjpeg", {"+el", dx, dir.filePath("dx_jpeg.dcm")}) ||
        !run("gdcmconv", {"--j2k", dx, dir.filePath("dx_j2k.dcm")}) ||
        !run(zegen, {"image", "--out", mf, "--modality", "XA", "--frames", "100", "--rows", "512", "--cols",
                     "512", "--bits", "12", "--bits-allocated", "16", "--unsigned"}) ||
        !run("gdcmconv", {"--j2k", mf, dir.filePath("mf_j2k.dcm")}))
        return 1;

    ZeCodecScope codecs;
    std::printf("\nheap in use (mallinfo2().uordblks) after first render + removeDicomImage(), per image:\n");
    measure("uncompressed 2000x2500 16-bit DX", dx, 0, 1);
    measure("JPEG lossless 2000x2500 16-bit DX", dir.filePath("dx_jpeg.dcm"), 0, 1);
    measure("JPEG 2000 2000x2500 16-bit DX", dir.filePath("dx_j2k.dcm"), 0, 1);
    measure("JPEG 2000 100-frame 512x512, frame 50", dir.filePath("mf_j2k.dcm"), 50, 1);
    return 0;
}
