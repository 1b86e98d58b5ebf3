// Cine playback in the real main window on an X server (xcb; the program
// runs itself under xvfb-run when there is no display). A box shows one
// multi-frame object of the generator (512 x 512, 16-bit) at the file's
// frame rate, once at FrameTime 40 (25 fps) and once at FrameTime 10
// (100 fps). Once every frame has arrived (play enabled) play is pressed on
// the cine bar and the loop runs for a while. Counted: the positions shown
// (the cine steps), the frames painted (a paint of the viewport after a step,
// with the frame then shown), the positions passed over, and the intervals
// between painted frames. Baselines: the requested rate, and a bare
// QGraphicsView that steps through the same display images with a QTimer at
// that rate (what painting alone allows).
//
// usage: bench_cine [--frames N] [--seconds S] [--default-interval]
//   --default-interval: the time line keeps Qt's 40 ms update interval.
#include "ZeCineButtons.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeGridItem.h"
#include "ZeResources.h"
#include "ZeSetup.h"
#include "ZeTimer.h"
#include "ZeView.h"
#include "ZeWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

struct Options
{
    int frames = 100;
    double seconds = 10.0;
    bool defaultInterval = false;
};

struct Figures
{
    int positions = 0;  // cine steps
    int skipped = 0;    // positions passed over between two steps
    int painted = 0;    // paints showing a new frame
    std::vector<double> intervals; // ms between painted frames
};

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        wait(5);
    }
    return true;
}

// Records the paints of a viewport that show a frame other than the last one painted.
class PaintRecorder : public QObject
{
public:
    PaintRecorder(std::function<int()> frame, Figures* figures) : frame(std::move(frame)), figures(figures)
    {
        clock.start();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const int now = frame();
            if (now >= 0 && now != last) {
                const double at = clock.nsecsElapsed() / 1e6;
                if (figures->painted > 0)
                    figures->intervals.push_back(at - lastAt);
                ++figures->painted;
                last = now;
                lastAt = at;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<int()> frame;
    Figures* figures;
    QElapsedTimer clock;
    int last = -1;
    double lastAt = 0.0;
};

double mean(const std::vector<double>& v)
{
    if (v.empty())
        return 0.0;
    double s = 0.0;
    for (double x : v)
        s += x;
    return s / double(v.size());
}

double percentile95(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v.at(std::min(v.size() - 1, size_t(double(v.size()) * 0.95)));
}

void print(const char* what, double requested, double seconds, const Figures& f)
{
    const double paintedFps = f.painted / seconds;
    std::printf("  %-10s requested %.1f fps, painted %.1f fps (ratio %.2f), positions %d, skipped %d, "
                "interval mean %.1f ms, p95 %.1f ms\n",
                what, requested, paintedFps, requested > 0 ? paintedFps / requested : 0.0, f.positions, f.skipped,
                mean(f.intervals), percentile95(f.intervals));
}

bool makeMedium(const QString& medium, int frames, int frameTime)
{
    QDir().mkpath(medium + "/SE1");
    QProcess zegen;
    zegen.setProcessChannelMode(QProcess::ForwardedChannels);
    zegen.start(QStringLiteral(ZE_ZEGEN),
                {"image", "--out", medium + "/SE1/IM0001", "--modality", "XA", "--frames", QString::number(frames),
                 "--frame-time", QString::number(frameTime), "--rows", "512", "--cols", "512", "--bits", "16",
                 "--bits-allocated", "16", "--unsigned", "--pattern", "block", "--patient", "CINE^BENCH",
                 "--patient-id", "CB" + QString::number(frameTime)});
    if (!zegen.waitForFinished(300000) || zegen.exitCode() != 0)
        return false;
    QProcess dir;
    dir.setProcessChannelMode(QProcess::ForwardedChannels);
    dir.start(QStringLiteral("dcmmkdir"), {"+id", medium, "+r", "+D", medium + "/DICOMDIR"});
    return dir.waitForFinished(300000) && dir.exitCode() == 0;
}

// The bare view: the same display images stepped by a QTimer at `fps`.
Figures bareView(const QList<QImage>& images, double fps, double seconds)
{
    Figures f;
    if (images.isEmpty())
        return f;
    QGraphicsScene scene;
    QList<QPixmap> pixmaps;
    for (const QImage& image : images)
        pixmaps << QPixmap::fromImage(image);
    auto* item = scene.addPixmap(pixmaps.first());
    QGraphicsView view(&scene);
    view.resize(700, 600);
    view.show();
    int current = 0;
    PaintRecorder recorder([&]() { return current; }, &f);
    view.viewport()->installEventFilter(&recorder);
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(std::max(1, int(1000.0 / fps)));
    QObject::connect(&timer, &QTimer::timeout, [&]() {
        current = (current + 1) % pixmaps.size();
        item->setPixmap(pixmaps.at(current));
        ++f.positions;
    });
    timer.start();
    wait(int(seconds * 1000));
    timer.stop();
    return f;
}

int runCopy(const Options& options, const QString& root, int frameTime)
{
    const QString medium = root + QStringLiteral("/medium-%1").arg(frameTime);
    if (!makeMedium(medium, options.frames, frameTime)) {
        std::fprintf(stderr, "the medium could not be made\n");
        return 1;
    }
    ZeWindow window(1000, 800, nullptr);
    if (!window.checkDicomDir(medium + "/DICOMDIR")) {
        std::fprintf(stderr, "the medium could not be read\n");
        return 1;
    }
    window.show();
    QElapsedTimer opened;
    opened.start();
    window.openPatient();
    ZeGridBoxItem* box = nullptr;
    if (!waitFor([&]() { return (box = window.getCurrentBox()) != nullptr; }, 30000)) {
        std::fprintf(stderr, "no box\n");
        return 1;
    }
    const bool ready = waitFor(
        [&]() {
            return box->currentMode() == ZeGridBoxItem::Cine && box->cineBar() && box->cineBar()->isEnabled() &&
                   box->cineButton(2) && box->cineButton(2)->isEnabled();
        },
        300000);
    if (!ready) {
        std::fprintf(stderr, "play was never enabled\n");
        return 1;
    }
    const qint64 readyMs = opened.elapsed();
    const double requested = box->frameTimeButton() ? box->frameTimeButton()->frameRate() : 0.0;
    std::printf("FrameTime %d (%d frames): play enabled %lld ms after the series was opened\n", frameTime,
                options.frames, static_cast<long long>(readyMs));

    Figures f;
    int lastPosition = -1;
    const int n = options.frames;
    auto onStep = [&]() {
        const int now = box->currentElement().iFrameNumber;
        if (now == lastPosition)
            return;
        if (lastPosition >= 0)
            f.skipped += ((now - lastPosition) % n + n) % n - 1;
        ++f.positions;
        lastPosition = now;
    };
    PaintRecorder recorder([&]() { return box->cineRunning() ? box->currentElement().iFrameNumber : -1; }, &f);
    box->view()->viewport()->installEventFilter(&recorder);
    // Play makes the time line when the box's reload let its old one go.
    box->cineButton(2)->click();
    if (box->cineTimer())
        QObject::connect(box->cineTimer(), &QTimeLine::frameChanged, box, onStep);
    wait(int(options.seconds * 1000));
    box->cineButton(3)->click();
    box->view()->viewport()->removeEventFilter(&recorder);
    print("cine", requested, options.seconds, f);

    QList<QImage> images;
    for (ZeGridItem* cell : box->allGridItems())
        if (cell->dicomImage())
            images << cell->dicomImage()->displayImage();
    print("bare view", requested, options.seconds, bareView(images, requested, options.seconds));
    window.hide();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && !qEnvironmentVariableIsSet("ZE_UNDER_XVFB")) {
        qputenv("ZE_UNDER_XVFB", "1");
        std::vector<char*> args;
        static char xvfbRun[] = "xvfb-run", auto_[] = "-a", server[] = "-s", screen[] = "-screen 0 1280x1024x24";
        args.insert(args.end(), {xvfbRun, auto_, server, screen});
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp(xvfbRun, args.data());
        std::fprintf(stderr, "no X display and no xvfb-run\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    ZeResources::init();
    Options options;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--frames") && i + 1 < args.size())
            options.frames = qMax(2, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--seconds") && i + 1 < args.size())
            options.seconds = qMax(0.5, args.at(++i).toDouble());
        else if (args.at(i) == QLatin1String("--default-interval"))
            options.defaultInterval = true;
        else {
            std::fprintf(stderr, "usage: bench_cine [--frames N] [--seconds S] [--default-interval]\n");
            return 2;
        }
    }
    ZeGridBoxItem::setCineIntervalRule(!options.defaultInterval);
    QTemporaryDir root;
    if (!root.isValid())
        return 2;
    QDir().mkpath(root.path() + "/bin");
    QDir().mkpath(root.path() + "/config");
    QFile ini(root.path() + "/config/setup.ini");
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 2;
    ini.write("[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\n");
    ini.close();
    ZeSetup setup(root.path() + "/bin");
    ZeWindow::setSetupReader(&setup);
    std::printf("update interval: %s\n", options.defaultInterval ? "Qt's 40 ms" : "half the frame time (1..40 ms)");
    int result = 0;
    for (int frameTime : {40, 10})
        result |= runCopy(options, root.path(), frameTime);
    ZeWindow::setSetupReader(nullptr);
    return result;
}
