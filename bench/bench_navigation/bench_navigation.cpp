// Wheel navigation in the real main window, offscreen, over the first series
// of the cache worker benchmark's medium, in a 1x1 and a 2x2 box: the
// milliseconds from one wheel step over the box's view to the new page
// painted with every image of the page in place, first going down through
// the series on a fresh worker (nothing asked for before: the images are
// built as the steps ask for them, except the rows the box asks for ahead of
// the page) and then back up over the same rows (every image cached), and
// the steps per second over each run of steps. Beside them, the worker's own
// images per second, as bench_cache_worker measures it (run as a program on
// the same series).
//
// usage: bench_navigation [--medium DIR] [--slices M] [--steps N]
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeGridItem.h"
#include "ZeResources.h"
#include "ZeSetup.h"
#include "ZeView.h"
#include "ZeWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

struct Options
{
    QString medium;
    int slices = 300;
    int steps = 100;
};

// The cells of the visible page, and whether each holds its image.
bool pageFilled(ZeGridBoxItem* box)
{
    ZeView* view = box->view();
    if (!view)
        return false;
    const QRectF visible = view->mapToScene(view->viewport()->rect()).boundingRect();
    int cells = 0;
    for (ZeGridItem* cell : box->allGridItems()) {
        const QPointF centre = cell->mapToScene(cell->boundingRect().center());
        if (!visible.contains(centre))
            continue;
        ++cells;
        if (!cell->dicomImage())
            return false;
    }
    return cells > 0;
}

// Counts the paints of the box's view that show a filled page.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(ZeGridBoxItem* box) : box(box) {}
    int filledPaints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && pageFilled(box))
            ++filledPaints;
        return QObject::eventFilter(watched, event);
    }

private:
    ZeGridBoxItem* box;
};

// Waits until the view paints the page with every image in place; false
// after the guard.
bool waitForPage(ZeGridBoxItem* box, PaintCounter& counter, int guardMs = 60000)
{
    const int before = counter.filledPaints;
    QElapsedTimer guard;
    guard.start();
    while (guard.elapsed() < guardMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (counter.filledPaints > before)
            return true;
    }
    // What the page lacks.
    ZeView* view = box->view();
    const QRectF visible = view->mapToScene(view->viewport()->rect()).boundingRect();
    for (ZeGridItem* cell : box->allGridItems()) {
        const QPointF centre = cell->mapToScene(cell->boundingRect().center());
        if (visible.contains(centre))
            std::fprintf(stderr, "cell %d %s\n", cell->seriesIndex(), cell->dicomImage() ? "shows its image" : "is empty");
    }
    std::fprintf(stderr, "the page from %d was not painted whole\n", box->currentElement().iIndex);
    return false;
}

void wheel(ZeGridBoxItem* box, int delta)
{
    QWidget* viewport = box->view()->viewport();
    const QPoint centre = viewport->rect().center();
    QWheelEvent event(QPointF(centre), QPointF(viewport->mapToGlobal(centre)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

struct Run
{
    QList<double> ms;
    qint64 totalMs = 0;
    int ahead = 0; // steps whose new row was in place before the step
    int failed = 0;
};

Run steps(ZeGridBoxItem* box, PaintCounter& counter, int count, int delta)
{
    Run run;
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < count; ++i) {
        const int before = box->currentElement().iIndex;
        QElapsedTimer clock;
        clock.start();
        wheel(box, delta);
        if (box->currentElement().iIndex == before)
            break; // the end of the series
        if (pageFilled(box))
            ++run.ahead;
        if (!waitForPage(box, counter)) {
            ++run.failed;
            break;
        }
        run.ms.append(clock.nsecsElapsed() / 1e6);
    }
    run.totalMs = total.elapsed();
    return run;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void print(const char* what, const Run& run)
{
    const int n = run.ms.size();
    std::printf("  %s: %d steps, median %.1f ms, best %.1f ms, worst %.1f ms, %.1f steps/s "
                "(%d with the new row already in place)%s\n",
                what, n, median(run.ms), n ? *std::min_element(run.ms.begin(), run.ms.end()) : 0.0,
                n ? *std::max_element(run.ms.begin(), run.ms.end()) : 0.0,
                run.totalMs > 0 ? 1000.0 * n / double(run.totalMs) : 0.0, run.ahead,
                run.failed ? ", a page never filled" : "");
}

// The setup of the benchmark's own: the simple layout, and the chosen grid
// as the first grid of every modality.
std::unique_ptr<ZeSetup> writeSetup(const QString& root, int rows, int cols)
{
    QDir().mkpath(root + "/bin");
    QDir().mkpath(root + "/config");
    QFile setup(root + "/config/setup.ini");
    if (!setup.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return nullptr;
    setup.write("[LAYOUT]\nlayoutMode=0\n");
    setup.close();
    QFile grid(root + "/config/grid.ini");
    if (!grid.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return nullptr;
    grid.write(QStringLiteral("[DEFAULT]\nrows=%1\ncols=%2\n\n[CT]\nrows=%1\ncols=%2\n").arg(rows).arg(cols).toLatin1());
    grid.close();
    return std::make_unique<ZeSetup>(root + "/bin");
}

int runLayout(const Options& options, const QString& root, int rows, int cols)
{
    std::unique_ptr<ZeSetup> setup = writeSetup(root, rows, cols);
    if (!setup)
        return 1;
    ZeWindow::setSetupReader(setup.get());
    int result = 0;
    {
        ZeWindow window(1600, 1000, nullptr);
        if (!window.checkDicomDir(options.medium + "/DICOMDIR")) {
            std::fprintf(stderr, "the medium could not be read\n");
            ZeWindow::setSetupReader(nullptr);
            return 1;
        }
        window.show();
        QElapsedTimer opened;
        opened.start();
        window.openPatient();
        ZeGridBoxItem* box = window.getCurrentBox();
        if (!box || !box->view()) {
            std::fprintf(stderr, "no box\n");
            ZeWindow::setSetupReader(nullptr);
            return 1;
        }
        box->setPresetFolder(root + "/bin");
        window.changeGridOnBox(rows, cols, box);
        PaintCounter counter(box);
        box->view()->viewport()->installEventFilter(&counter);
        if (!waitForPage(box, counter)) {
            std::fprintf(stderr, "the first page was never painted\n");
            result = 1;
        } else {
            std::printf("%dx%d box, %d slices: first page painted %lld ms after the patient was opened\n", rows,
                        cols, int(box->seriesList().value(0) ? box->seriesList().value(0)->size() : 0),
                        static_cast<long long>(opened.elapsed()));
            const Run down = steps(box, counter, options.steps, -120);
            print("down, fresh worker", down);
            const Run up = steps(box, counter, down.ms.size(), 120);
            print("back up, every image cached", up);
            result = down.failed || up.failed ? 1 : 0;
        }
        window.hide();
    }
    ZeWindow::setSetupReader(nullptr);
    return result;
}

// The worker's images per second on the same series, as bench_cache_worker
// prints it.
QString workerFigure(const Options& options)
{
    const QString program = QStringLiteral(ZE_BENCH_CACHE_WORKER);
    if (!QFileInfo(program).isExecutable())
        return QStringLiteral("bench_cache_worker not built");
    QProcess worker;
    worker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    worker.start(program, {"--medium", options.medium, "--series", "1", "--slices", QString::number(options.slices)});
    if (!worker.waitForFinished(600000))
        return QStringLiteral("bench_cache_worker did not finish");
    const QString out = QString::fromLocal8Bit(worker.readAllStandardOutput());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("all images delivered: .*")).match(out);
    return m.hasMatch() ? m.captured(0) : QStringLiteral("no figure from bench_cache_worker");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ZeResources::init();
    Options options;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--medium") && i + 1 < args.size())
            options.medium = args.at(++i);
        else if (args.at(i) == QLatin1String("--slices") && i + 1 < args.size())
            options.slices = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--steps") && i + 1 < args.size())
            options.steps = qMax(1, args.at(++i).toInt());
        else {
            std::fprintf(stderr, "usage: bench_navigation [--medium DIR] [--slices M] [--steps N]\n");
            return 2;
        }
    }
    if (options.medium.isEmpty())
        options.medium = options.slices <= 20 ? QStringLiteral(ZE_BENCH_SMOKE_MEDIUM) : QStringLiteral(ZE_BENCH_MEDIUM);
    if (!QFileInfo::exists(options.medium + "/DICOMDIR")) {
        std::fprintf(stderr, "no medium at %s: build bench_cache_worker_medium (or _smoke_medium) first\n",
                     qPrintable(options.medium));
        return 2;
    }
    QTemporaryDir root;
    if (!root.isValid())
        return 2;
    int result = 0;
    result |= runLayout(options, root.path() + "/one", 1, 1);
    result |= runLayout(options, root.path() + "/four", 2, 2);
    std::printf("cache worker alone (bench_cache_worker --series 1 --slices %d): %s\n", options.slices,
                qPrintable(workerFigure(options)));
    return result;
}
