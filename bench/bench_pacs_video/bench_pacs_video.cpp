// Figures of the PACS and video exports:
// - files/s sending N CT files to storescp on loopback with one storescu run
//   per file (as the export does), next to one storescu run given all files;
// - frames/s encoding an F-frame 512 x 512 series to mp4 and to avi with the
//   program's video writer, next to the ffmpeg command line encoding the same
//   frames written as PNG (the PNG writing is not timed).
//
//   bench_pacs_video [--files N] [--frames F]
#include "ZeLoopbackServer.h"
#include "export/QVideoEncoder.h"
#include "export/ZePacsNode.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The gradient covers every pixel, so no uninitialised image memory shows. The disc moves 7 pixels
// a frame and wraps at the right edge: frame 73 is centred at x = 511, frame 74 at 518 % 512 = 6.
// Consecutive frames therefore differ, and the same index gives the same picture.
QImage frame(int index)
{
    QImage image(512, 512, QImage::Format_RGB32);
    QLinearGradient gradient(0, 0, 512, 512);
    gradient.setColorAt(0, QColor(20, 20, 20));
    gradient.setColorAt(1, QColor(230, 230, 230));
    QPainter painter(&image);
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPoint((index * 7) % 512, 256), 60, 60);
    return image;
}

// Blocks until the program ends and returns its exit code. A program that does not start within 10
// seconds, runs longer than 10 minutes or crashes gives -1; one that is still running is killed
// when the QProcess is destroyed.
int run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Output goes to the null device so it cannot mix with the printed figures, while errors still
    // reach the terminal.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(10000) || !process.waitForFinished(600000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void pacs(int files)
{
    // Holds both the generated and the received files and is removed on return. The server is
    // declared later, so it is destroyed before this folder goes.
    QTemporaryDir dir;
    const QString source = dir.filePath("ct");
    if (run(QStringLiteral(ZE_ZEGEN),
            {"series", "--out-dir", source, "--count", QString::number(files), "--prefix", "CT", "--modality", "CT",
             "--rows", "512", "--cols", "512"},
            QProcessEnvironment::systemEnvironment())
        != 0) {
        std::printf("could not generate the CT files\n");
        return;
    }
    QStringList paths;
    // Sorted by name, so both measurements send the files in the same order.
    for (const QString& name : QDir(source).entryList(QDir::Files, QDir::Name))
        paths << source + "/" + name;

    const quint16 port = ZeLoopbackServer::freePort();
    ZeLoopbackServer server;
    // storescp does not create its output folder, so it has to exist before the server starts.
    QDir().mkpath(dir.filePath("in"));
    if (!server.start(QStringLiteral("storescp"), {"-aet", "RECEIVER1", "-od", dir.filePath("in"), QString::number(port)},
                      {port})) {
        std::printf("storescp did not start\n");
        return;
    }
    const QProcessEnvironment environment = ZePacsNode::senderEnvironment(QStringLiteral(ZE_DICTIONARY));
    const QString storescu = QStringLiteral("/usr/bin/storescu");

    QElapsedTimer timer;
    timer.start();
    int failed = 0;
    // Each file pays for a process start and a connection of its own. A failed send is counted,
    // but its time stays in the total and the file stays in the files/s figure.
    for (const QString& path : paths) {
        if (run(storescu,
                ZePacsNode::senderArguments(QString(), "SENDER1", "RECEIVER1", "127.0.0.1", port, path),
                environment)
            != 0)
            ++failed;
    }
    const double perFile = timer.elapsed() / 1000.0;

    QStringList all{"-aet", "SENDER1", "-aec", "RECEIVER1", "127.0.0.1", QString::number(port)};
    all += paths;
    timer.restart();
    // The file paths follow the host and port, so a single process sends them all. With -R
    // storescu proposes only the presentation contexts these files need.
    const int baseline = run(storescu, QStringList{"-R"} + all, environment);
    const double oneRun = timer.elapsed() / 1000.0;

    std::printf("PACS: %d CT files 512 x 512 to storescp on 127.0.0.1\n", int(paths.size()));
    std::printf("  one storescu run per file: %.2f s, %.1f files/s (%d failed)\n", perFile, paths.size() / perFile,
                failed);
    std::printf("  one storescu run for all:  %.2f s, %.1f files/s (exit %d)\n", oneRun, paths.size() / oneRun,
                baseline);
}

void video(int frames)
{
    QTemporaryDir dir;
    // Drawn before any timer starts, so drawing is not measured. All frames stay in memory at 1
    // MiB each (512 x 512 x 4 bytes), about 200 MiB for the default 200.
    QList<QImage> images;
    for (int i = 0; i < frames; ++i)
        images << frame(i);
    std::printf("Video: %d frames 512 x 512, 25 fps, 4,000,000 bit/s\n", frames);

    for (const QString& format : {QStringLiteral("mp4"), QStringLiteral("avi")}) {
        const QString file = dir.filePath("out." + format);
        QElapsedTimer timer;
        // Opening the file and close() both fall inside the measured time, as start and finish do
        // for the ffmpeg run below. Bit rate and frame rate are the same in both.
        timer.start();
        QVideoEncoder encoder;
        if (!encoder.createFile(file, AV_CODEC_ID_NONE, 512, 512, 4000000, 0, 25)) {
            std::printf("  %s: the file could not be made\n", qPrintable(format));
            continue;
        }
        for (const QImage& image : images)
            encoder.encodeImage(image);
        // Has to come before the size is read below, so that the finished file is measured.
        encoder.close();
        const double seconds = timer.elapsed() / 1000.0;
        std::printf("  video writer, %s: %.2f s, %.1f frames/s, %lld bytes\n", qPrintable(format), seconds,
                    frames / seconds, QFileInfo(file).size());
    }

    QDir().mkpath(dir.filePath("png"));
    // Four digits with leading zeros, so frame 7 becomes 0007.png and matches the %04d pattern
    // given to ffmpeg.
    for (int i = 0; i < frames; ++i)
        images.at(i).save(dir.filePath(QStringLiteral("png/%1.png").arg(i, 4, 10, QLatin1Char('0'))));
    for (const QString& format : {QStringLiteral("mp4"), QStringLiteral("avi")}) {
        const QString file = dir.filePath("ffmpeg." + format);
        QElapsedTimer timer;
        timer.start();
        // The time includes starting the process and decoding the PNG files. -framerate stands
        // before -i because it applies to the input, and -y overwrites without a prompt that would
        // stall the run.
        const int code = run(QStringLiteral("ffmpeg"),
                             {"-v", "error", "-y", "-framerate", "25", "-i", dir.filePath("png/%04d.png"), "-g", "0",
                              "-b:v", "4000000", "-pix_fmt", "yuv420p", file},
                             QProcessEnvironment::systemEnvironment());
        const double seconds = timer.elapsed() / 1000.0;
        std::printf("  ffmpeg from PNG, %s: %.2f s, %.1f frames/s (exit %d)\n", qPrintable(format), seconds,
                    frames / seconds, code);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // A platform already chosen in the environment is kept; otherwise no display is needed. It
    // must be set before QGuiApplication is constructed.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    int files = 200;
    int frames = 200;
    const QStringList args = app.arguments();
    // Arguments are read strictly in name and value pairs, so an unknown option is skipped
    // together with its value.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--files"))
            files = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--frames"))
            frames = args.at(i + 1).toInt();
    }
    pacs(qMax(1, files));
    video(qMax(1, frames));
    return 0;
}
