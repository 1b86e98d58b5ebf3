// Frames per second of window and level on the image object (render plus
// transforms, the DCMTK image kept alive), in 8-bit and 10-bit mode, next to
// what dcmj2pnm needs per frame for the same window, and the time of one
// enlarged display copy.
//
// usage: bench_window_level [--ct FILE] [--dx FILE] [--repeat N]
// Defaults: the display fixtures ct512.dcm (512 x 512 16-bit CT) and
// dx-big.dcm (2000 x 2500 16-bit DX); N = 100.
#include "ZeCodecs.h"
#include "ZeDicom.h"
#include "ZeDicomImage.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QProcess>
#include <QTemporaryDir>
#include <QTransform>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Options
{
    // ZE_BENCH_FIXTURES has to expand to a string literal, because it is joined to the file name
    // at compile time.
    QString ct = QStringLiteral(ZE_BENCH_FIXTURES "/ct512.dcm");
    QString dx = QStringLiteral(ZE_BENCH_FIXTURES "/dx-big.dcm");
    int repeat = 100;
};

// Loads a file and returns an item that already carries a rendered first frame, or null when the
// load throws, so callers test the result before use. The ZeDicom is freed here only on that
// failure; otherwise it goes to the item as a raw pointer.
std::unique_ptr<ZeDicomImage> makeItem(const QString& path, bool tenBit)
{
    auto* dicom = new ZeDicom(path);
    try {
        dicom->load();
    } catch (...) {
        delete dicom;
        return nullptr;
    }
    std::unique_ptr<ZeDicomImage> item(new ZeDicomImage(dicom));
    // The mode is set ahead of the render, so that the first picture is already made with it.
    item->setTenBitMode(tenBit);
    item->setFrame(0);
    item->setDisplayImage(item->renderImage(true, false));
    return item;
}

// Milliseconds of one run of the tool, -1 when it fails.
double runTool(const QStringList& arguments)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral("dcmj2pnm"), arguments);
    // The wait is at most ten minutes and also ends with false when the program could not be
    // started. The exit code means something only after a normal exit, so that is tested first.
    // The time returned includes starting the process.
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "dcmj2pnm failed: %s\n", process.readAllStandardError().constData());
        return -1.0;
    }
    return timer.nsecsElapsed() / 1e6;
}

// A copy of a single-frame file with its frame repeated `frames` times.
bool writeMultiFrameCopy(const QString& source, const QString& target, int frames)
{
    DcmFileFormat file;
    if (file.loadFile(source.toLocal8Bit().constData()).bad())
        return false;
    DcmDataset* data = file.getDataset();
    // The frame is repeated as raw bytes below, so the pixel data must be uncompressed first.
    if (data->chooseRepresentation(EXS_LittleEndianExplicit, nullptr).bad())
        return false;
    const Uint8* pixels = nullptr;
    unsigned long count = 0;
    if (data->findAndGetUint8Array(DCM_PixelData, pixels, &count).bad() || !pixels)
        return false;
    // The pointer read above belongs to the dataset, and inserting new pixel data replaces the
    // element behind it, so the frames are gathered in a separate buffer.
    std::vector<Uint8> joined;
    joined.reserve(size_t(count) * frames);
    for (int i = 0; i < frames; ++i)
        joined.insert(joined.end(), pixels, pixels + count);
    Uint16 bits = 16;
    data->findAndGetUint16(DCM_BitsAllocated, bits);
    // The 16-bit call counts words, not bytes: a 512 x 512 16-bit frame has 524,288 bytes, so 20
    // frames make 10,485,760 bytes and 5,242,880 words.
    if (bits == 16)
        data->putAndInsertUint16Array(DCM_PixelData, reinterpret_cast<const Uint16*>(joined.data()),
                                      (unsigned long)(joined.size() / 2));
    else
        data->putAndInsertUint8Array(DCM_PixelData, joined.data(), (unsigned long)joined.size());
    // The frame count must agree with the enlarged pixel data, or readers would not find all the
    // frames.
    data->putAndInsertString(DCM_NumberOfFrames, QByteArray::number(frames).constData());
    return file.saveFile(target.toLocal8Bit().constData(), EXS_LittleEndianExplicit).good();
}

// Times the window change in 8-bit and then 10-bit mode, then runs the external tool with the same
// centre and width. These two are declared outside the loop because the tool's arguments need them
// after it; they hold what the 10-bit pass left.
void benchmark(const QString& label, const QString& path, int repeat, const QTemporaryDir& dir)
{
    if (!QFileInfo(path).isFile()) {
        std::printf("%s: %s is missing (build the fixtures_display target)\n", qPrintable(label),
                    qPrintable(path));
        return;
    }
    double center = 0.0, width = 0.0;
    for (bool tenBit : {false, true}) {
        std::unique_ptr<ZeDicomImage> item = makeItem(path, tenBit);
        if (!item) {
            std::printf("%s: cannot load %s\n", qPrintable(label), qPrintable(path));
            return;
        }
        item->window(&center, &width);
        // A width below 1 is no usable window; the replacement is also what the tool is given.
        if (width < 1.0)
            width = 400.0;
        QElapsedTimer timer;
        timer.start();
        qint64 bytes = 0;
        // The centre moves by one at each step and starts again after 50 (i = 49 adds 49, i = 50
        // adds 0), so consecutive calls ask for different windows.
        for (int i = 0; i < repeat; ++i)
            bytes += item->setWindow(center + i % 50, width, true).sizeInBytes();
        const double ms = timer.nsecsElapsed() / 1e6 / repeat;
        std::printf("%-22s %4d x %4d  %s  window/level: %8.1f frames/s  %7.2f ms/frame  (%lld bytes out)\n",
                    qPrintable(label), item->columns(), item->rows(), tenBit ? "10-bit" : " 8-bit",
                    1000.0 / ms, ms, bytes / repeat);
    }

    const QStringList window = {"+Ww", QString::number(center), QString::number(width), "+op"};
    const double single = runTool(QStringList(window) << path << dir.filePath("single.pgm"));
    const QString copy = dir.filePath("copy20.dcm");
    // Stays at -1 when the copy or the run fails, and is printed like that. Otherwise the start of
    // the process is spread over 20 frames: a run of 500 ms gives 25 ms a frame.
    double perFrame = -1.0;
    if (writeMultiFrameCopy(path, copy, 20)) {
        const double all = runTool(QStringList(window) << "+Fa" << copy << dir.filePath("frame"));
        if (all >= 0)
            perFrame = all / 20.0;
    }
    std::printf("%-22s dcmj2pnm +Ww %g %g +op: %7.2f ms/frame (+Fa on 20 frames), %7.2f ms (one process, one "
                "frame)\n",
                qPrintable(label), center, width, perFrame, single);
}

void enlargedCopies(const QString& path)
{
    for (double zoom : {3.0, 8.0}) {
        // A new item for each zoom, so that nothing made at the previous one is reused. Only the
        // single updateDisplayImage call is timed, not the load or the transform.
        std::unique_ptr<ZeDicomImage> item = makeItem(path, false);
        if (!item)
            return;
        item->setTransform(QTransform::fromScale(zoom, zoom));
        QElapsedTimer timer;
        timer.start();
        item->updateDisplayImage();
        const double ms = timer.nsecsElapsed() / 1e6;
        std::printf("updateDisplayImage at zoom %g: %7.2f ms, display image %d x %d%s\n", zoom, ms,
                    item->displayImage().width(), item->displayImage().height(),
                    item->bitsStored() > 8 ? " (more than 8 bits stored: never copied)" : "");
    }
}

// The DX fitted into a 900 x 900 view (black, as a box's), painted through
// the view's viewport as on screen: window/level updates (a new picture and
// the paint that shows it) per second, and one more paint of the same picture
// (what any other change of the cell costs, a text, a marker), with the kept
// scaled copy off (the earlier paint: the picture smooth-scaled at every
// paint) and on.
void viewPaint(const QString& path, int repeat)
{
    std::unique_ptr<ZeDicomImage> item = QFileInfo::exists(path) ? makeItem(path, false) : nullptr;
    if (!item) {
        std::printf("view: cannot load %s\n", qPrintable(path));
        return;
    }
    QGraphicsScene scene;
    scene.setBackgroundBrush(Qt::black);
    QGraphicsView view(&scene);
    // Without scroll bars and frame the viewport keeps the full 900 x 900, matching the scene
    // rectangle one to one.
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(900, 900);
    view.setSceneRect(0, 0, 900, 900);
    const QRectF bounds = item->boundingRect();
    // The smaller ratio makes the whole image fit. Bounds of 2000 x 2500 give min(0.45, 0.36) =
    // 0.36, a picture of 720 x 900, placed at x = 90, y = 0.
    const double zoom = qMin(900.0 / bounds.width(), 900.0 / bounds.height());
    scene.addItem(item.get());
    item->setTransform(QTransform::fromScale(zoom, zoom));
    item->setPos((900.0 - bounds.width() * zoom) / 2.0, (900.0 - bounds.height() * zoom) / 2.0);
    // The view must be visible before the timing, since repaint() does nothing on a hidden widget.
    view.show();
    QCoreApplication::processEvents();
    double center = 0, width = 0;
    item->window(&center, &width);
    for (const bool cached : {false, true}) {
        // The switch is static and so not tied to this item. The paint after it is left out of the
        // timing, so the first paint in the new setting is not counted.
        ZeDicomImage::setPaintCacheEnabled(cached);
        view.viewport()->repaint();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < repeat; ++i) {
            // Centre and width both change at each step, in a cycle of 20. repaint() paints before
            // it returns, unlike update(), so the paint falls within the measured time.
            item->setDisplayImage(item->setWindow(center + (i % 20), width + 2 * (i % 20), false));
            view.viewport()->repaint();
        }
        const double update = timer.nsecsElapsed() / 1e6 / repeat;
        timer.restart();
        for (int i = 0; i < repeat; ++i)
            view.viewport()->repaint();
        const double paint = timer.nsecsElapsed() / 1e6 / repeat;
        std::printf("view 900 x 900, %d x %d at zoom %.3f, %-14s window/level %6.1f updates/s (%6.2f ms), "
                    "one more paint %6.2f ms\n",
                    int(bounds.width()), int(bounds.height()), zoom, cached ? "kept copy:" : "direct paint:",
                    1000.0 / update, update, paint);
    }
    ZeDicomImage::setPaintCacheEnabled(true);
    // A scene deletes the items it still holds, and this one belongs to the unique_ptr; left in
    // the scene, it would be deleted twice.
    scene.removeItem(item.get());
}

} // namespace

int main(int argc, char** argv)
{
    // Both variables are set only when empty, so the caller's values win. The platform must be
    // known before QApplication is constructed, and the dictionary path before DCMTK loads its
    // dictionary.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("DCMDICTPATH"))
        qputenv("DCMDICTPATH", "/usr/share/libdcmtk17/dicom.dic");
    QApplication app(argc, argv);
    Options options;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // An option given last without its value fails this test and ends in the usage message
        // with exit code 1.
        if (a == "--ct" && i + 1 < args.size())
            options.ct = args.at(++i);
        else if (a == "--dx" && i + 1 < args.size())
            options.dx = args.at(++i);
        else if (a == "--repeat" && i + 1 < args.size())
            options.repeat = qMax(1, args.at(++i).toInt());
        else {
            std::fprintf(stderr, "usage: bench_window_level [--ct FILE] [--dx FILE] [--repeat N]\n");
            return 1;
        }
    }
    ZeCodecScope codecs;
    // Both benchmark calls write the same file names here, the second over the first; the folder
    // is removed when main returns.
    QTemporaryDir dir;
    benchmark(QStringLiteral("CT"), options.ct, options.repeat, dir);
    // The larger DX gets fewer rounds: the default 100 gives 10 here and 50 in viewPaint, while
    // --repeat 5 gives 1 and 10.
    benchmark(QStringLiteral("DX"), options.dx, qMax(1, options.repeat / 10), dir);
    enlargedCopies(options.ct);
    viewPaint(options.dx, qMax(10, options.repeat / 2));
    return 0;
}
