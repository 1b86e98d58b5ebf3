// The real program under Xvfb: it finds the sample medium by itself, shows its
// main window after the splash screen, shows the chosen patient's images in its
// boxes, hands over to the running instance on a second start, ends with an
// "Error" box and exit code 1 on a damaged medium, keeps the readable images
// of a medium whose one file has an unreadable sector, and ends quietly when
// the user cancels the file dialog. Everything is read from screenshots: the
// images of the end-to-end media carry a white frame and a pattern of their
// patient, so no hook in the program is needed.
#include "ZeFaultyMount.h"
#include "ZeScreenAnalysis.h"
#include "ZeXSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

const QString program = QStringLiteral(ZE_PROGRAM);
const QString media = QStringLiteral(ZE_FIXTURES_DIR "/e2e");

// Generous guards: they end a hung run, they measure nothing.
const int Guard = 60000;

// Spread of the grey levels over an area: 0 for one flat colour.
double greySpread(const QImage& image, const QRect& area)
{
    const QVector<double> v = ZeScreenAnalysis::greys(image, area);
    double sum = 0, squares = 0;
    for (double x : v) {
        sum += x;
        squares += x * x;
    }
    if (v.isEmpty())
        return 0;
    const double mean = sum / v.size();
    return std::sqrt(std::max(0.0, squares / v.size() - mean * mean));
}

// The first grid of image cells for a modality, as the program reads it: the
// configuration folder's grid.ini before the built-in one.
QSize firstGrid(const QString& modality)
{
    QString file = QStringLiteral(ZE_APP_DIR "/config/grid.ini");
    if (!QFileInfo::exists(file))
        file = QStringLiteral(ZE_SOURCE_DIR "/resources/grid.ini");
    QSettings grid(file, QSettings::IniFormat);
    const QString group = grid.childGroups().contains(modality) ? modality : QStringLiteral("DEFAULT");
    return QSize(grid.value(group + "/cols", 1).toInt(), grid.value(group + "/rows", 1).toInt());
}

// Framed images with a picture inside: an image whose inside is one flat grey
// is a cell that was not painted.
QList<QRect> picturesOnScreen(const QImage& screen)
{
    QList<QRect> found;
    for (const QRect& frame : ZeScreenAnalysis::findFramedImages(screen))
        if (ZeScreenAnalysis::stdDevInside(screen, frame) > 8)
            found.append(frame);
    return found;
}

void saveScreen(const QImage& screen, const QString& name)
{
    if (!screen.isNull())
        screen.save(QStringLiteral(ZE_BINARY_DIR "/tests/") + name + ".png");
}

// Ctrl+Q and Return to the question: the normal end, with code 0.
bool quitsNormally(ZeXSession& session, QProcess& viewer, const QString& window)
{
    session.pressKeys(window, {"ctrl+q"});
    QElapsedTimer guard;
    guard.start();
    while (viewer.state() == QProcess::Running && guard.elapsed() < Guard) {
        QTest::qWait(500);
        session.run("xdotool", {"key", "Return"}, 5000);
        viewer.waitForFinished(500);
    }
    if (viewer.state() != QProcess::NotRunning) {
        qWarning("the program did not end");
        return false;
    }
    return viewer.exitStatus() == QProcess::NormalExit && viewer.exitCode() == 0;
}

QString describe(const QList<QRect>& frames)
{
    QStringList parts;
    for (const QRect& r : frames)
        parts << QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    return parts.isEmpty() ? QStringLiteral("none") : parts.join("; ");
}

// Polls the screen until `count` pictures are on it and stay where they are
// on the next screenshot (the box may lay its cells out again once the window
// has its final size). firstAt is the clock's time of the first screenshot
// with a picture, allAt that of the first screenshot of the settled screen;
// the last screenshot and its pictures are kept.
bool waitForPictures(ZeXSession& session, const QProcess& viewer, const QElapsedTimer& clock, int count,
                     qint64& firstAt, qint64& allAt, QImage& screen, QList<QRect>& pictures)
{
    firstAt = allAt = -1;
    QList<QRect> previous;
    qint64 previousAt = -1;
    QElapsedTimer guard;
    guard.start();
    while (guard.elapsed() < Guard && viewer.state() == QProcess::Running) {
        const qint64 takenAt = clock.elapsed();
        const QImage shot = session.screenshot();
        if (!shot.isNull()) {
            screen = shot;
            pictures = picturesOnScreen(shot);
            if (!pictures.isEmpty() && firstAt < 0)
                firstAt = takenAt;
            if (pictures.size() >= count && pictures == previous) {
                allAt = previousAt;
                return true;
            }
            previous = pictures;
            previousAt = takenAt;
        }
        QTest::qWait(100);
    }
    return false;
}

// The lines of DCMTK's log ("E: ...", "W: ...", "I: ...") in a program's
// standard error.
QStringList dcmtkLines(const QByteArray& errors)
{
    static const QRegularExpression logLine(QStringLiteral("^[FEWIDT]: "));
    QStringList lines;
    for (const QString& line : QString::fromUtf8(errors).split(QLatin1Char('\n'))) {
        if (logLine.match(line).hasMatch())
            lines << line;
    }
    return lines;
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void opensSampleMedium()
    {
        ZeXSession session;
        QVERIFY2(session.start(), "Xvfb did not start");

        QElapsedTimer clock;
        clock.start();
        QProcess viewer;
        ZeProgramStopper stopper{viewer};
        // No argument: the medium search finds the DICOMDIR. Its errors are
        // kept apart: DCMTK writes nothing on the terminal.
        QVERIFY(session.startProgram(viewer, program, QStringList(), QProcessEnvironment(),
                                     QProcess::SeparateChannels));

        // The medium holds two patients: the study selection comes first, and
        // Return opens the first patient.
        const QString dialog = session.waitForWindow("Study Selection", 60000);
        QVERIFY2(!dialog.isEmpty(), "the study selection never appeared");
        QVERIFY2(session.pressUntil(dialog, {"Return"},
                                    [&]() { return session.findWindows("Study Selection").isEmpty(); }),
                 "Return did not open the patient");

        const QString id = session.waitForWindow("^ZELVANO$", 60000);
        QVERIFY2(!id.isEmpty(), "the main window never appeared");
        qInfo("main window shown after %lld ms", clock.elapsed());
        QCOMPARE(viewer.state(), QProcess::Running);

        const QRect area = session.windowGeometry(id);
        QVERIFY(area.width() > 400 && area.height() > 300);
        // The root window of Xvfb is one flat black; the window shows its
        // frame, its box and the first image.
        QImage screen;
        QElapsedTimer painted;
        painted.start();
        do {
            QTest::qWait(250);
            screen = session.screenshot();
        } while ((screen.isNull() || greySpread(screen, area) <= 10) && painted.elapsed() < Guard);
        saveScreen(screen, "e2e-main-window");
        QVERIFY2(greySpread(screen, area) > 10, "the main window is not painted");

        // A second start hands over to the first and ends with code 0.
        QProcess second;
        session.startProgram(second, program, QStringList());
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(session.findWindows("^ZELVANO$").size(), 1);
        QCOMPARE(viewer.state(), QProcess::Running);
        ZeProgramStopper::stop(viewer);
        const QStringList logged = dcmtkLines(viewer.readAllStandardError());
        QVERIFY2(logged.isEmpty(), qPrintable(logged.join('\n')));
    }

    // An enhanced MR whose functional groups hold private sequences: DCMTK
    // reports every frame, but only when the debug setting asks for its log.
    void enhancedObjectKeepsDcmtkQuiet_data()
    {
        QTest::addColumn<QString>("medium");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("reported");
        QTest::addColumn<int>("lines");
        const QString groups = QStringLiteral("Cannot create functional group");
        QTest::newRow("default") << "enhanced" << QString() << groups << 0;
        QTest::newRow("ZELVANO_DCMTK_LOG=error") << "enhanced"
                                                 << "error" << groups << 24;
        // Names in JIS X 0208, which DCMTK cannot convert and the viewer decodes.
        const QString unsupported = QStringLiteral("'ISO 2022 IR 87' is not supported");
        QTest::newRow("ISO 2022 IR 87, default") << "japanese" << QString() << unsupported << 0;
        QTest::newRow("ISO 2022 IR 87, ZELVANO_DCMTK_LOG=error") << "japanese"
                                                                 << "error" << unsupported << 1;
    }
    void enhancedObjectKeepsDcmtkQuiet()
    {
        QFETCH(QString, medium);
        QFETCH(QString, level);
        QFETCH(QString, reported);
        QFETCH(int, lines);
        ZeXSession session;
        QVERIFY2(session.start(), "Xvfb did not start");
        QProcessEnvironment environment = session.environment();
        if (!level.isEmpty())
            environment.insert(QStringLiteral("ZELVANO_DCMTK_LOG"), level);
        QProcess viewer;
        ZeProgramStopper stopper{viewer};
        QVERIFY(session.startProgram(viewer, program, {media + "/" + medium + "/DICOMDIR"}, environment,
                                     QProcess::SeparateChannels));
        const QString id = session.waitForWindow("^ZELVANO$", Guard);
        QVERIFY2(!id.isEmpty(), "the main window never appeared");
        const QRect area = session.windowGeometry(id);
        QImage screen;
        QElapsedTimer painted;
        painted.start();
        do {
            QTest::qWait(250);
            screen = session.screenshot();
        } while ((screen.isNull() || greySpread(screen, area) <= 10) && painted.elapsed() < Guard);
        QVERIFY2(greySpread(screen, area) > 10, "the main window is not painted");
        // The frames' groups are read as the cell shows the first of them.
        QTest::qWait(2000);
        QCOMPARE(viewer.state(), QProcess::Running);
        ZeProgramStopper::stop(viewer);
        const QStringList logged = dcmtkLines(viewer.readAllStandardError());
        if (lines == 0)
            QVERIFY2(logged.isEmpty(), qPrintable(logged.join('\n')));
        else
            QVERIFY2(logged.filter(reported).size() >= lines, qPrintable(logged.join('\n')));
    }

    // Three patients: Down and Return in the study selection choose the
    // second, whose first CT images fill every cell of the box.
    void showsChosenPatientImages()
    {
        const QImage own = QImage(media + "/ref/PAT2.pgm");
        const QImage first = QImage(media + "/ref/PAT1.pgm");
        QVERIFY2(!own.isNull() && !first.isNull(), "no reference renderings");

        ZeXSession session;
        QVERIFY2(session.start(), "Xvfb did not start");
        QElapsedTimer clock;
        clock.start();
        QProcess viewer;
        ZeProgramStopper stopper{viewer};
        QVERIFY(session.startProgram(viewer, program, {media + "/good/DICOMDIR"}));

        const QString pattern = QStringLiteral("^Zelvano - Study Selection");
        const QString dialog = session.waitForWindow(pattern, Guard);
        QVERIFY2(!dialog.isEmpty(), "the study selection never appeared");
        QVERIFY2(session.pressUntil(dialog, {"Down", "Return"},
                                    [&]() { return session.findWindows(pattern).isEmpty(); },
                                    {"Home", "Down", "Return"}),
                 "Down and Return did not open a patient");
        const qint64 chosenAt = clock.elapsed();
        const QString id = session.waitForWindow("^ZELVANO$", Guard);
        QVERIFY2(!id.isEmpty(), "the main window never appeared");

        // The CT series (6 images) comes first and fills the first grid.
        const QSize grid = firstGrid("CT");
        const int cells = qMin(grid.width() * grid.height(), 6);
        qint64 firstAt = -1, allAt = -1;
        QImage screen;
        QList<QRect> pictures;
        const bool filled = waitForPictures(session, viewer, clock, cells, firstAt, allAt, screen, pictures);
        saveScreen(screen, "e2e-patient-images");
        QVERIFY2(filled, qPrintable(QStringLiteral("%1 of %2 cells show an image: %3")
                                        .arg(pictures.size())
                                        .arg(cells)
                                        .arg(describe(pictures))));
        qInfo("BENCH e2e start to first framed image: %lld ms (%lld ms after the patient was chosen)",
              firstAt, firstAt - chosenAt);
        qInfo(
            "BENCH e2e start to all %d visible cells filled: %lld ms (%lld ms after the patient was chosen)",
            cells, allAt, allAt - chosenAt);

        // The pictures stand in the box's grid: as many rows and columns as the
        // grid, all of one size.
        QCOMPARE(pictures.size(), cells);
        // Cells at fractional scene positions may round a pixel apart: edges
        // within 2 pixels count as one row or column.
        auto distinct = [](QList<int> edges) {
            std::sort(edges.begin(), edges.end());
            int count = 0;
            for (int i = 0; i < edges.size(); ++i)
                if (i == 0 || edges.at(i) - edges.at(i - 1) > 2)
                    ++count;
            return count;
        };
        QList<int> tops, lefts;
        for (const QRect& r : pictures) {
            tops << r.top();
            lefts << r.left();
            QVERIFY2(qAbs(r.width() - pictures.first().width()) <= 2, qPrintable(describe(pictures)));
        }
        QVERIFY2(distinct(tops) <= grid.height() && distinct(lefts) <= grid.width(),
                 qPrintable(describe(pictures)));
        // Each image is fitted into its cell: the cells share the window's
        // height (less its bars) among the grid's rows.
        const QRect window = session.windowGeometry(id);
        QVERIFY2(pictures.first().height() >= 0.7 * window.height() / grid.height(),
                 qPrintable(describe(pictures) +
                            QStringLiteral(" in a window of height %1").arg(window.height())));

        // The top-left cell is the chosen patient's first CT image, as DCMTK
        // renders it with the file's window, and not the first patient's.
        const QRect topLeft = pictures.first();
        const ZeScreenAnalysis::Match match = ZeScreenAnalysis::compare(screen, topLeft, own);
        const ZeScreenAnalysis::Match other = ZeScreenAnalysis::compare(screen, topLeft, first);
        qInfo("top-left cell %s: mean %.1f (reference %.1f), correlation %.3f; first patient's %.3f",
              qPrintable(describe({topLeft})), match.screenMean, match.referenceMean, match.correlation,
              other.correlation);
        QVERIFY(match.valid && other.valid);
        QVERIFY2(qAbs(match.screenMean - match.referenceMean) <= 4, "the window differs from DCMTK's");
        QVERIFY2(match.correlation >= 0.9, "the top-left cell is not the chosen patient's first image");
        QVERIFY2(other.correlation < 0.5 && match.correlation - other.correlation > 0.4,
                 "the top-left cell looks like the first patient's image too");

        // The cells show the series' images in order: each image of the medium
        // is 150 stored values brighter than the one before, 150 * 255 / 4095
        // grey levels through the file's window.
        for (int i = 0; i < pictures.size(); ++i) {
            const ZeScreenAnalysis::Match cell = ZeScreenAnalysis::compare(screen, pictures[i], own);
            const double step = (cell.screenMean - cell.referenceMean) / (150.0 * 255.0 / 4095.0);
            QVERIFY2(cell.correlation >= 0.9 && qAbs(step - i) < 0.4,
                     qPrintable(QStringLiteral("cell %1 looks like image %2 (correlation %3)")
                                    .arg(i + 1)
                                    .arg(step + 1, 0, 'f', 2)
                                    .arg(cell.correlation, 0, 'f', 3)));
        }

        // A second start hands over to the first and ends with code 0.
        QProcess second;
        session.startProgram(second, program, {media + "/good/DICOMDIR"});
        QVERIFY(second.waitForFinished(Guard));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(session.findWindows("^ZELVANO$").size(), 1);
        QCOMPARE(viewer.state(), QProcess::Running);
    }

    // A damaged medium. A DICOMDIR that cannot be read ends the start: an
    // "Error" box, Return dismisses it, and the program ends by itself with
    // code 1. A damaged file costs its own cell: the window shows the intact
    // images (the intact series where a whole one is gone) and no box, and
    // the program goes on until the user closes it, with code 0.
    void damagedMediumEndsWithError_data()
    {
        QTest::addColumn<QString>("medium");
        QTest::addColumn<int>("pictures"); // intact images on the first page; -1: the start fails
        QTest::newRow("files of a series missing") << "missing" << 0;
        QTest::newRow("file of random bytes") << "garbage" << 3;
        QTest::newRow("file cut in its header") << "header" << 3;
        QTest::newRow("DICOMDIR of random bytes") << "baddir" << -1;
        QTest::newRow("pixel data cut short") << "pixels" << 3;
    }

    void damagedMediumEndsWithError()
    {
        QFETCH(QString, medium);
        QFETCH(int, pictures);
        ZeXSession session;
        QVERIFY2(session.start(), "Xvfb did not start");
        QProcess viewer;
        ZeProgramStopper stopper{viewer};
        QVERIFY(session.startProgram(viewer, program, {media + "/" + medium + "/DICOMDIR"}));

        // Either the error box, or the window with the intact images.
        QString error, id;
        QElapsedTimer guard;
        guard.start();
        QImage screen;
        while (guard.elapsed() < Guard && viewer.state() == QProcess::Running) {
            const QStringList boxes = session.findWindows("^Error$");
            if (!boxes.isEmpty()) {
                error = boxes.first();
                break;
            }
            const QStringList windows = session.findWindows("^ZELVANO$");
            if (pictures >= 0 && !windows.isEmpty()) {
                screen = session.screenshot();
                if (picturesOnScreen(screen).size() >= pictures) {
                    id = windows.first();
                    break;
                }
            }
            QTest::qWait(250);
        }
        if (pictures >= 0) {
            QVERIFY2(error.isEmpty(), "an error box appeared");
            QVERIFY2(!id.isEmpty(), viewer.state() == QProcess::Running ? "the images never showed"
                                                                       : "the program ended");
            // The loader reaches the damaged files in the background too: still no box.
            QTest::qWait(3000);
            QVERIFY2(session.findWindows("^Error$").isEmpty(), "an error box came late");
            QCOMPARE(viewer.state(), QProcess::Running);
            saveScreen(session.screenshot(), "e2e-damaged-" + medium);
            QVERIFY(quitsNormally(session, viewer, id));
            return;
        }
        QVERIFY2(!error.isEmpty(), viewer.state() == QProcess::Running
                                       ? "no error box appeared"
                                       : "the program ended without an error box");
        QCOMPARE(session.findWindows("^Error$").size(), 1);
        QVERIFY2(
            session.pressUntil(error, {"Return"}, [&]() { return session.findWindows("^Error$").isEmpty(); }),
            "Return did not dismiss the error box");
        // One box per run: after it the program closes without another.
        QElapsedTimer closing;
        closing.start();
        while (viewer.state() == QProcess::Running && closing.elapsed() < Guard) {
            viewer.waitForFinished(250);
            if (viewer.state() == QProcess::Running && !session.findWindows("^Error$").isEmpty())
                QFAIL("a second error box appeared");
        }
        QVERIFY2(viewer.state() == QProcess::NotRunning, "the program did not end after the error");
        QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(viewer.exitCode(), 1);
        QVERIFY(session.findWindows("^ZELVANO$").isEmpty());
    }

    // The medium of one patient served through a file system whose second
    // CT file fails as a damaged medium's do: a scratched sector (EIO) in its
    // pixels or in its headers, EIO in the pixels of a small JPEG (the read
    // of its headers reaches them), a file that shrank after the DICOMDIR
    // listed it, a drive gone (ENOTCONN). The image's cell shows its
    // placeholder with the reason and the others their images, no box comes
    // up, and the program goes on and ends normally. Never a signal.
    void unreadableSectorKeepsTheOtherImages_data()
    {
        QTest::addColumn<QStringList>("faults"); // the mount's options for DICOM/PAT1/CT/IM0002
        QTest::addColumn<bool>("jpeg");          // IM0002 made a small JPEG first
        const QString file = QStringLiteral("DICOM/PAT1/CT/IM0002");
        QTest::newRow("pixels of the second image") << QStringList{"--eio", file + ":100000"} << false;
        QTest::newRow("headers of the second image") << QStringList{"--eio", file + ":256"} << false;
        QTest::newRow("pixels of a small JPEG as the second image") << QStringList{"--eio", file + ":%1"} << true;
        QTest::newRow("the second image shrank after the listing") << QStringList{"--lie", file + ":100000"} << false;
        QTest::newRow("the second image's drive gone") << QStringList{"--gone", file} << false;
    }

    void unreadableSectorKeepsTheOtherImages()
    {
        QFETCH(QStringList, faults);
        QFETCH(bool, jpeg);
        QTemporaryDir copy;
        QString source = media + "/one";
        if (jpeg) {
            // The second image as DCMTK's lossless JPEG; unreadable from the
            // page after the one its pixel data starts in.
            QVERIFY(copy.isValid());
            QCOMPARE(QProcess::execute("cp", {"-a", source + "/.", copy.path()}), 0);
            source = copy.path();
            const QString image = source + "/DICOM/PAT1/CT/IM0002";
            QCOMPARE(QProcess::execute("dcmcjpeg", {"+e1", image, image + ".jpg"}), 0);
            QVERIFY(QFile::remove(image) && QFile::rename(image + ".jpg", image));
            QFile file(image);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            const int pixels = bytes.indexOf(QByteArray("\xe0\x7f\x10\x00", 4));
            QVERIFY(pixels > 0 && bytes.size() < 64 * 1024);
            const int offset = (pixels / 4096 + 1) * 4096 + 100;
            QVERIFY(offset < bytes.size());
            faults.replaceInStrings("%1", QString::number(offset));
        }
        ZeFaultyMount medium(source, faults);
        QVERIFY2(medium.mounted(), qPrintable(medium.error()));

        ZeXSession session;
        QVERIFY2(session.start(), "Xvfb did not start");
        QElapsedTimer clock;
        clock.start();
        QProcess viewer;
        ZeProgramStopper stopper{viewer};
        QVERIFY(session.startProgram(viewer, program, {medium.filePath("DICOMDIR")}));
        const QString id = session.waitForWindow("^ZELVANO$", Guard);
        QVERIFY2(!id.isEmpty(), "the main window never appeared");

        // The first page: the CT images of the first grid, but for a placeholder.
        const QSize grid = firstGrid("CT");
        const int cells = grid.width() * grid.height();
        QVERIFY2(cells == 4, "the test expects a first CT grid of 2 x 2");
        const int framed = cells - 1;
        qint64 firstAt = -1, allAt = -1;
        QImage screen;
        QList<QRect> pictures;
        const bool shown = waitForPictures(session, viewer, clock, framed, firstAt, allAt, screen, pictures);
        saveScreen(screen, "e2e-unreadable-" + QString(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY2(shown, qPrintable(QStringLiteral("%1 pictures: %2").arg(pictures.size()).arg(describe(pictures))));

        // The second cell (top right) holds no picture but the
        // placeholder's lines of text in its middle.
        QTest::qWait(3000); // the loader has long answered
        screen = session.screenshot();
        pictures = picturesOnScreen(screen);
        QCOMPARE(pictures.size(), cells - 1);
        const QRect topLeft = pictures.at(0);
        const QRect bottomRight = pictures.at(2);
        const QRect second(bottomRight.left(), topLeft.top(), bottomRight.width(), topLeft.height());
        const QRect middle(second.left(), second.top() + second.height() / 3, second.width(), second.height() / 3);
        int bright = 0;
        for (double grey : ZeScreenAnalysis::greys(screen, middle))
            bright += grey > 150;
        QVERIFY2(bright > 100, qPrintable(QStringLiteral("no placeholder text in %1 (%2 bright pixels)")
                                              .arg(describe({middle}))
                                              .arg(bright)));
        QVERIFY(session.findWindows("^Error$").isEmpty());
        QCOMPARE(viewer.state(), QProcess::Running);
        // The other images page as ever: Page Down, and the next row's four.
        session.pressKeys(id, {"Next"});
        QElapsedTimer paging;
        paging.start();
        while (picturesOnScreen(screen = session.screenshot()).size() < cells && paging.elapsed() < Guard)
            QTest::qWait(250);
        QCOMPARE(picturesOnScreen(screen).size(), cells);
        QVERIFY(session.findWindows("^Error$").isEmpty());
        QVERIFY(quitsNormally(session, viewer, id));
    }

    void cancelledFileDialogEndsQuietly()
    {
        ZeXSession session;
        QVERIFY2(session.start(), "Xvfb did not start");

        // A copy of the program two levels away from any DICOMDIR.
        const QString home = session.environment().value("HOME");
        const QString bin = home + "/nomedium/app/bin";
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QFile::copy(program, bin + "/zelvano"));
        QFile::setPermissions(bin + "/zelvano", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcess viewer;
        ZeProgramStopper stopper{viewer};
        QVERIFY(session.startProgram(viewer, bin + "/zelvano", QStringList()));

        const QString dialog = session.waitForWindow("Select a DICOMDIR", 60000);
        QVERIFY2(!dialog.isEmpty(), "the file dialog never appeared");
        QVERIFY2(session.pressUntil(dialog, {"Escape"},
                                    [&]() { return session.findWindows("Select a DICOMDIR").isEmpty(); }),
                 "Escape did not close the dialog");

        QVERIFY2(viewer.state() == QProcess::NotRunning || viewer.waitForFinished(30000),
                 "the program did not end after the dialog was cancelled");
        QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(viewer.exitCode(), 1);
        QVERIFY(session.findWindows("^Error$").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
