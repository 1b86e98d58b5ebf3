// The real program under Xvfb with a window manager that decorates its
// windows (openbox): the window's outer frame, decorations included, is the
// screen, although the frame only comes after the window was mapped; on
// laptop screens (1280 x 1024, 1366 x 768) the advanced tool bar holds every
// command in each language and a patient with two studies has whole
// miniatures and study labels; a start after a killed instance shows the splash screen and the
// study dialog; on a screen of 3840 x 2160 the bar's labels take the large
// screens' 20 px at 100 % only.
#include "ZeScreenAnalysis.h"
#include "ZeXSession.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString program = QStringLiteral(ZE_PROGRAM);
// Generous guards: they end a hung run, they measure nothing.
const int Guard = 60000;

// The client's absolute place and size (xwininfo) and the frame extents the
// window manager set on it (_NET_FRAME_EXTENTS: left, right, top, bottom).
bool frameOf(ZeXSession& session, const QString& id, QRect* client, QMargins* frame)
{
    QByteArray info;
    QByteArray extents;
    if (!session.run("xwininfo", {"-id", id}, 10000, &info) ||
        !session.run("xprop", {"-id", id, "_NET_FRAME_EXTENTS"}, 10000, &extents))
        return false;
    int x = 0, y = 0, w = 0, h = 0;
    for (const QByteArray& raw : info.split('\n')) {
        const QByteArray line = raw.trimmed();
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = line.left(colon);
        const int value = line.mid(colon + 1).trimmed().toInt();
        if (key == "Absolute upper-left X")
            x = value;
        else if (key == "Absolute upper-left Y")
            y = value;
        else if (key == "Width")
            w = value;
        else if (key == "Height")
            h = value;
    }
    const int equals = extents.indexOf('=');
    if (equals < 0)
        return false;
    const QList<QByteArray> parts = extents.mid(equals + 1).trimmed().split(',');
    if (parts.size() != 4)
        return false;
    *client = QRect(x, y, w, h);
    *frame = QMargins(parts[0].trimmed().toInt(), parts[2].trimmed().toInt(), parts[1].trimmed().toInt(),
                      parts[3].trimmed().toInt());
    return w > 0 && h > 0;
}

// Xvfb of that size, and openbox up on it.
bool startWithWindowManager(ZeXSession& session, QProcess& manager, QSize size)
{
    if (!session.start(size.width(), size.height()) || !session.startProgram(manager, "openbox", {"--sm-disable"}))
        return false;
    QElapsedTimer timer;
    timer.start();
    QByteArray check;
    while (timer.elapsed() < Guard &&
           !(session.run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, 10000, &check) &&
             check.contains("window id")))
        QTest::qWait(200);
    return check.contains("window id");
}

void saveScreen(const QImage& screen, const QString& name)
{
    if (!screen.isNull())
        screen.save(QStringLiteral(ZE_BINARY_DIR "/tests/") + name + ".png");
}

// A window of the program of the splash screen's type is on the screen.
bool splashShown(ZeXSession& session)
{
    QByteArray ids;
    if (!session.run("xdotool", {"search", "--onlyvisible", "--class", "zelvano"}, 10000, &ids))
        return false;
    for (const QByteArray& id : ids.split('\n')) {
        QByteArray type;
        if (!id.trimmed().isEmpty() &&
            session.run("xprop", {"-id", QString::fromLatin1(id.trimmed()), "_NET_WM_WINDOW_TYPE"}, 10000, &type) &&
            type.contains("_NET_WM_WINDOW_TYPE_SPLASH"))
            return true;
    }
    return false;
}

// The advanced tool bar as the screen shows it, in a band below the menu bar
// that holds the buttons' grey top edges (so that each button is one run of
// columns): all of the patient's buttons, the last of them at the window's
// right edge, where the "»" of commands waiting behind the bar's extension
// would stand otherwise.
bool barFits(const QImage& screen, const QRect& client, int commands, QString* why)
{
    const QRect band(client.x(), client.y() + 22, client.width(), 18);
    const QList<QRect> buttons = ZeScreenAnalysis::findButtonsInBand(screen, band);
    const QRect last = buttons.isEmpty() ? QRect() : buttons.last();
    *why = QStringLiteral("%1 buttons of %2, the last %3 wide ending at %4 of %5")
               .arg(buttons.size())
               .arg(commands)
               .arg(last.width())
               .arg(last.right())
               .arg(client.right());
    return buttons.size() >= commands && last.width() >= 30 && last.right() >= client.right() - 20;
}

// The commands at the bar's right end, as the screen shows them: the
// localizer's button above its check box, then the apply button, "Simple
// Menu" and "EXIT" by their icons, in that order, "EXIT" in the bar's last
// button (nothing waits behind an extension).
bool namedCommandsShown(const QImage& screen, const QRect& client, QString* why)
{
    const QRect bar(client.x(), client.y() + 20, client.width(), 130);
    const QString icons = QStringLiteral(ZE_SOURCE_DIR "/resources/");
    const QRect apply = ZeScreenAnalysis::findIcon(screen, bar, QImage(icons + "check.png"), 24);
    const QRect simple = ZeScreenAnalysis::findIcon(screen, bar, QImage(icons + "users_24.png"), 24);
    const QRect exit = ZeScreenAnalysis::findIcon(screen, bar, QImage(icons + "exit_24.png"), 24);
    const QList<QRect> buttons =
        ZeScreenAnalysis::findButtonsInBand(screen, QRect(client.x(), client.y() + 22, client.width(), 18));
    QRect checkBox;
    if (!apply.isNull()) {
        const QRect left(client.x() + client.width() / 2, bar.top(), apply.left() - client.width() / 2,
                         bar.height());
        const QList<QRect> boxes = ZeScreenAnalysis::findCheckBoxes(screen, left);
        if (!boxes.isEmpty())
            checkBox = boxes.last();
    }
    // The localizer's button: its outline and label above the check box.
    int marks = 0;
    if (!checkBox.isNull()) {
        const QRect above(checkBox.left() - 12, bar.top() + 4, checkBox.width() + 52,
                          checkBox.top() - 3 - (bar.top() + 4));
        for (int y = above.top(); y <= above.bottom(); ++y) {
            for (int x = above.left(); x <= above.right(); ++x)
                marks += screen.rect().contains(x, y) && qGray(screen.pixel(x, y)) < 200 ? 1 : 0;
        }
    }
    const bool exitLast = !exit.isNull() && !buttons.isEmpty() && buttons.last().left() <= exit.left() &&
                          buttons.last().right() >= exit.right();
    *why = QStringLiteral("check box %1,%2 with %3 marks above; apply %4, simple menu %5, exit %6 (%7)")
               .arg(checkBox.x())
               .arg(checkBox.y())
               .arg(marks)
               .arg(apply.x())
               .arg(simple.x())
               .arg(exit.x())
               .arg(exitLast ? "in the last button" : "not in the last button");
    return !checkBox.isNull() && marks >= 20 && !apply.isNull() && !simple.isNull() && exitLast &&
           checkBox.right() < apply.left() && apply.right() < simple.left() && simple.right() < exit.left();
}

// The miniatures dock at the window's left: rows of it that cross a whole
// miniature, both side borders (the buttons' grey outline) 120 pixels apart
// within the dock's scroll area.
int rowsThroughWholeMiniatures(const QImage& screen, const QRect& client)
{
    const int left = client.x();
    const int right = qMin(client.x() + 170, screen.width());
    int rows = 0;
    for (int y = client.y() + 140; y < client.bottom() - 60 && y < screen.height(); ++y) {
        QList<int> borders;
        for (int x = left; x < right; ++x) {
            const QRgb c = screen.pixel(x, y);
            const int g = qGray(c);
            const bool neutral = std::abs(qRed(c) - qBlue(c)) < 12 && std::abs(qRed(c) - qGreen(c)) < 12;
            if (neutral && g >= 120 && g <= 165)
                borders << x;
        }
        bool whole = false;
        for (int a : borders) {
            for (int b : borders)
                whole = whole || (b - a >= 117 && b - a <= 121);
        }
        rows += whole ? 1 : 0;
    }
    return rows;
}

// The sample medium opened in the program as a user opens it: the study
// dialog of its two patients, Return on its choice; the main window's id, or
// empty (with the reason as a warning).
QString openSampleMedium(ZeXSession& session, QProcess& viewer)
{
    if (!session.startProgram(viewer, program, {QStringLiteral(ZE_MEDIUM_DIR "/DICOMDIR")})) {
        qWarning("the program did not start");
        return QString();
    }
    const QString dialog = session.waitForWindow("Study Selection", Guard);
    if (dialog.isEmpty()) {
        qWarning("the study dialog never appeared");
        return QString();
    }
    if (!session.pressUntil(dialog, {"Return"}, [&]() { return !session.findWindows("^ZELVANO$").isEmpty(); })) {
        qWarning("Return in the study dialog opened no patient");
        return QString();
    }
    return session.waitForWindow("^ZELVANO$", Guard);
}

// The bounds of the folder icon's yellow in the top-left corner of the screen
// (the "Open" button of the tool bar).
QRect openIconBounds(const QImage& screen)
{
    QRect bounds;
    const QRect corner = QRect(0, 0, screen.width() / 24, screen.height() / 8) & screen.rect();
    for (int y = corner.top(); y <= corner.bottom(); ++y) {
        for (int x = corner.left(); x <= corner.right(); ++x) {
            const QRgb c = screen.pixel(x, y);
            if (qRed(c) > 180 && qGreen(c) > 120 && qBlue(c) < 110 && qRed(c) - qBlue(c) > 100)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// The first rows of the white letters of the cell's top-left corner texts, in
// the band of the screen from `left` to `left + width` below `top`: the start
// of each text line, top down (of the lines that reach into the band).
QList<int> textLineStarts(const QImage& screen, int left, int top, int width, int height)
{
    QList<int> starts;
    bool inLine = false;
    for (int y = top; y < qMin(screen.height(), top + height); ++y) {
        bool white = false;
        for (int x = left; x < qMin(screen.width(), left + width) && !white; ++x)
            white = qGray(screen.pixel(x, y)) > 200;
        // (A line cut by the band's top is no start.)
        if (white && !inLine && y > top)
            starts << y;
        inLine = white;
    }
    return starts;
}

// The rows of the "Open" button's label below the folder icon: the dark
// pixels of its letters (all of "Open", cap and descender) within one and a
// half icon widths of the icon's centre, from the icon down to three times
// its height; their height, or 0.
int openLabelHeight(const QImage& screen, const QRect& icon)
{
    int top = -1, bottom = -1;
    const int left = qMax(0, icon.center().x() - icon.width() * 3 / 2);
    const int right = qMin(screen.width() - 1, icon.center().x() + icon.width() * 3 / 2);
    for (int y = icon.bottom() + 2; y < qMin(screen.height(), icon.bottom() + 3 * icon.height()); ++y) {
        for (int x = left; x <= right; ++x) {
            if (qGray(screen.pixel(x, y)) < 90) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
        }
    }
    return top < 0 ? 0 : bottom - top + 1;
}

} // namespace

class TestE2eFrame : public QObject
{
    Q_OBJECT

private slots:
    // A disc with long patient IDs and descriptions on a 1280 x 1024 screen:
    // the study dialog, frame included, stays on the screen (its Cancel
    // button with it), its tree scrolling what is wider.
    void studyDialogFitsALaptopScreen()
    {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString medium = work.path() + "/medium";
        const QString longId = QStringLiteral("HOSPITAL-ARCHIVE-2024-0000000000000000000000000000000000001");
        const QString longStudy = QStringLiteral("Angiography of the head and neck with contrast, late phase");
        for (int p = 1; p <= 2; ++p)
            QVERIFY(ZeXSession::runTool(
                QStringLiteral(ZE_ZEGEN),
                {"series", "--out-dir", medium + QStringLiteral("/P%1").arg(p), "--count", "1", "--rows", "64",
                 "--cols", "64", "--patient", p == 1 ? "LONGNAME^PATIENT^WITH^MANY^GIVEN^NAMES" : "SHORT^ONE",
                 "--patient-id", p == 1 ? longId : QStringLiteral("P2"), "--study-description",
                 p == 1 ? longStudy : QStringLiteral("Head"), "--study-uid",
                 QStringLiteral("1.2.826.0.9.56.%1").arg(p)}));
        QVERIFY(ZeXSession::runTool("dcmmkdir", {"+id", medium, "+r", "+D", medium + "/DICOMDIR"}));

        ZeXSession session;
        QProcess manager;
        ZeProgramStopper managerStopper{manager};
        const QRect screen(0, 0, 1280, 1024);
        QVERIFY2(startWithWindowManager(session, manager, screen.size()), "Xvfb or openbox did not come up");
        QProcess viewer;
        ZeProgramStopper stopper{viewer};
        QVERIFY(session.startProgram(viewer, program, {medium + "/DICOMDIR"}));
        const QString dialog = session.waitForWindow("Study Selection", Guard);
        QVERIFY2(!dialog.isEmpty(), "the study dialog never appeared");
        QRect client;
        QMargins frame;
        auto outer = [&]() {
            return frameOf(session, dialog, &client, &frame) ? client.marginsAdded(frame) : QRect();
        };
        // Once openbox has framed and placed it.
        QTRY_VERIFY_WITH_TIMEOUT(!outer().isNull() && frame.top() > 0, 20000);
        QTest::qWait(500);
        saveScreen(session.screenshot(), QStringLiteral("e2e-study-dialog-1280"));
        QVERIFY2(screen.contains(outer()),
                 qPrintable(QStringLiteral("the dialog's frame %1,%2 %3 x %4 on a screen of 1280 x 1024")
                                .arg(outer().x())
                                .arg(outer().y())
                                .arg(outer().width())
                                .arg(outer().height())));
        // Return still opens the first patient.
        QVERIFY2(session.pressUntil(dialog, {"Return"},
                                    [&]() { return !session.findWindows("^ZELVANO$").isEmpty(); }),
                 "Return in the study dialog opened no patient");
    }

    void outerFrameIsTheScreen()
    {
        ZeXSession session;
        QProcess manager;
        ZeProgramStopper managerStopper{manager};
        QVERIFY2(startWithWindowManager(session, manager, QSize(1600, 1000)),
                 "Xvfb or openbox did not come up");

        // The sample medium in the shipped setup (layout mode 1, the key
        // images on the medium).
        QProcess viewer;
        ZeProgramStopper stopper{viewer};
        // Two patients: the study dialog comes first, Return takes its choice.
        const QString id = openSampleMedium(session, viewer);
        QVERIFY2(!id.isEmpty(), "the main window never appeared");

        QRect client;
        QMargins frame;
        auto outer = [&]() {
            return frameOf(session, id, &client, &frame) ? client.marginsAdded(frame) : QRect();
        };
        const QRect screen(0, 0, 1600, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(outer(), screen, 20000);
        QVERIFY2(frame.top() > 0, "openbox gave the window no title bar");
        // It stays so once the boxes have their images.
        QTest::qWait(3000);
        QCOMPARE(outer(), screen);
        QCOMPARE(viewer.state(), QProcess::Running);
    }

    // The same patient on a 1920 x 1080 screen at 100 % and on a 3840 x 2160
    // one at 200 % (the session's Xft.dpi 192, as a desktop at 200 % gives
    // it): the tool bar's folder and the cell's text lines are twice as large
    // in the screen's pixels, so that the window is the 1080 one, sharper.
    void scaledDesktop()
    {
        struct Seen {
            QRect icon;
            QList<int> lines;
        };
        QList<Seen> seen;
        for (const int scale : {1, 2}) {
            // A bare X server: a window manager's decorations do not scale,
            // and would leave the cells of the two starts unlike in size.
            ZeXSession session;
            QVERIFY2(session.start(1920 * scale, 1080 * scale), "Xvfb did not come up");
            if (scale == 2) {
                QTemporaryDir resources;
                QFile file(resources.filePath("Xresources"));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("Xft.dpi: 192\n");
                file.close();
                QVERIFY(session.run("xrdb", {"-nocpp", "-merge", file.fileName()}));
            }
            QProcess viewer;
            ZeProgramStopper stopper{viewer};
            const QString id = openSampleMedium(session, viewer);
            QVERIFY2(!id.isEmpty(), "the main window never appeared");
            // The patient's first image and its texts, once the start has settled.
            Seen now;
            const QImage screen = session.screenshotUntil(
                [&](const QImage& shot) {
                    now.icon = openIconBounds(shot);
                    const QRect client = session.windowGeometry(id);
                    // The cell's top-left corner: right of the miniatures, below the bars.
                    now.lines = textLineStarts(shot, client.left() + client.width() * 12 / 100,
                                               client.top() + client.height() * 14 / 100, client.width() * 6 / 100,
                                               client.height() / 4);
                    return !now.icon.isEmpty() && now.lines.size() >= 3;
                },
                Guard, 500);
            saveScreen(screen, QStringLiteral("e2e-scaled-desktop-%1").arg(scale));
            QVERIFY2(!now.icon.isEmpty() && now.lines.size() >= 3,
                     qPrintable(QStringLiteral("at %1: icon %2 px, %3 text lines")
                                    .arg(scale)
                                    .arg(now.icon.width())
                                    .arg(now.lines.size())));
            seen << now;
        }
        const double icon = double(seen.at(1).icon.width()) / seen.at(0).icon.width();
        QVERIFY2(icon > 1.8 && icon < 2.2, qPrintable(QStringLiteral("the folder grew %1 times").arg(icon)));
        const int pitch1 = seen.at(0).lines.at(1) - seen.at(0).lines.at(0);
        const int pitch2 = seen.at(1).lines.at(1) - seen.at(1).lines.at(0);
        QVERIFY2(std::abs(pitch2 - 2 * pitch1) <= 2,
                 qPrintable(QStringLiteral("text lines %1 apart at 100 %, %2 at 200 %").arg(pitch1).arg(pitch2)));
    }

    // The screen font rule counts the screen's logical pixels: a screen of
    // 3840 x 2160 at 200 % is a screen of 1920 x 1080 to it, whose bar
    // labels keep the desktop's font (12 px, 24 device pixels), where at
    // 100 % the same screen (a reading-room monitor) gives them 20 px. Were
    // the device pixels counted, the scaled labels would be 40 pixels high;
    // were the rule lost, the unscaled ones 12: twice the other either way.
    void largeScreenFontRule()
    {
        QList<int> heights;
        for (const int dpi : {192, 96}) {
            ZeXSession session;
            QVERIFY2(session.start(3840, 2160), "Xvfb did not come up");
            QTemporaryDir resources;
            QFile file(resources.filePath("Xresources"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("Xft.dpi: ") + QByteArray::number(dpi) + "\n");
            file.close();
            QVERIFY(session.run("xrdb", {"-nocpp", "-merge", file.fileName()}));
            QProcess viewer;
            ZeProgramStopper stopper{viewer};
            QVERIFY2(!openSampleMedium(session, viewer).isEmpty(), "the main window never appeared");
            QImage screen;
            int height = 0;
            QElapsedTimer waiting;
            waiting.start();
            do {
                QTest::qWait(500);
                screen = session.screenshot();
                const QRect icon = openIconBounds(screen);
                height = icon.isEmpty() ? 0 : openLabelHeight(screen, icon);
            } while (height == 0 && waiting.elapsed() < Guard);
            saveScreen(screen, QStringLiteral("e2e-large-screen-%1dpi").arg(dpi));
            QVERIFY2(height > 0, qPrintable(QStringLiteral("no label under \"Open\" at %1 dpi").arg(dpi)));
            heights << height;
        }
        const double ratio = double(heights.at(0)) / heights.at(1);
        QVERIFY2(ratio > 1.0 && ratio < 1.45,
                 qPrintable(QStringLiteral("the label is %1 pixels high at 200 %, %2 at 100 %")
                                .arg(heights.at(0))
                                .arg(heights.at(1))));
    }

    // The shipped setup (layout mode 1), then layout mode 2, with the expert
    // tools, on the sample medium's first patient, which has two studies and
    // no report (so the miniatures dock shows): every command on the advanced
    // bar in English, Italian and German, the localizer controls, apply,
    // "Simple Menu" and "EXIT" among them; at 1280 x 1024 in mode 1 the miniatures stand whole beside
    // the dock's scroll bar, and the English start comes after an instance
    // that was killed while its study dialog was open.
    void laptopScreens_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1280x1024") << QSize(1280, 1024);
        QTest::newRow("1366x768") << QSize(1366, 768);
    }
    void laptopScreens()
    {
        QFETCH(QSize, screen);
        ZeXSession session;
        QProcess manager;
        ZeProgramStopper managerStopper{manager};
        QVERIFY2(startWithWindowManager(session, manager, screen), "Xvfb or openbox did not come up");
        const QStringList medium{QStringLiteral(ZE_MEDIUM_DIR "/DICOMDIR")};
        const bool laptop = screen.width() == 1280;

        for (int mode : {1, 2}) {
            const QString executable = session.copyProgramWithSettings(
                QFileInfo(program).absolutePath() + "/..", QStringLiteral("app%1").arg(mode),
                {{"TOOLBAR", "expert", "1"}, {"LAYOUT", "layoutMode", QByteArray::number(mode)}});
            QVERIFY2(!executable.isEmpty(), "the program's folder could not be copied and set up");
            for (const QString& locale :
                 {QStringLiteral("C"), QStringLiteral("it_IT.UTF-8"), QStringLiteral("de_DE.UTF-8")}) {
                const QString name = QStringLiteral("e2e-laptop-%1-mode%2-%3")
                                         .arg(screen.width())
                                         .arg(mode)
                                         .arg(locale.left(2));
                QProcessEnvironment env = session.environment();
                // QLocale reads LC_ALL before LANG: both name the language under test.
                env.insert(QStringLiteral("LANG"), locale);
                env.insert(QStringLiteral("LC_ALL"), locale);

                if (laptop && mode == 1 && locale == QLatin1String("C")) {
                    // An instance killed with its study dialog open leaves its
                    // lock and socket behind.
                    QProcess killed;
                    ZeProgramStopper killedStopper{killed};
                    QVERIFY(session.startProgram(killed, executable, medium, env));
                    QVERIFY2(!session.waitForWindow("^Zelvano - ", Guard).isEmpty(),
                             "the first start showed no dialog");
                    ZeProgramStopper::stop(killed);
                }

                QProcess viewer;
                ZeProgramStopper stopper{viewer};
                QVERIFY(session.startProgram(viewer, executable, medium, env));
                // The splash first, then the study dialog of the two patients.
                QElapsedTimer waiting;
                waiting.start();
                bool splash = false;
                QString dialog;
                while (dialog.isEmpty() && waiting.elapsed() < Guard && viewer.state() == QProcess::Running) {
                    splash = splash || splashShown(session);
                    const QStringList found = session.findWindows("^Zelvano - ");
                    if (!found.isEmpty())
                        dialog = found.first();
                    else
                        QTest::qWait(100);
                }
                splash = splash || splashShown(session);
                if (dialog.isEmpty())
                    saveScreen(session.screenshot(), name + "-no-dialog");
                QVERIFY2(!dialog.isEmpty(),
                         qPrintable(QStringLiteral("%1: no study dialog (%2)")
                                        .arg(name, session.findWindows(".").join(QLatin1Char(' ')))));
                QVERIFY2(splash, qPrintable(name + ": no splash screen"));
                QVERIFY2(session.pressUntil(dialog, {"Return"},
                                            [&]() { return !session.findWindows("^ZELVANO$").isEmpty(); }),
                         qPrintable(name + ": Return in the study dialog opened no patient"));
                const QString id = session.waitForWindow("^ZELVANO$", Guard);
                QVERIFY(!id.isEmpty());

                QRect client;
                QMargins frame;
                QImage shot;
                QString why;
                bool fits = false;
                QElapsedTimer settling;
                settling.start();
                // The bar fits itself once the window has its frame and size.
                while (!fits && settling.elapsed() < 20000) {
                    QTest::qWait(300);
                    if (!frameOf(session, id, &client, &frame))
                        continue;
                    shot = session.screenshot();
                    // Without key objects or reports: open, open from file,
                    // print, miniatures; select, measure, zoom, WL/WW, rotate, grid,
                    // box, inverse, export; the localizer controls, apply, simple
                    // menu, exit.
                    QString named;
                    fits = !shot.isNull() && barFits(shot, client, 17, &why);
                    fits = namedCommandsShown(shot, client, &named) && fits;
                    why += QStringLiteral("; ") + named;
                }
                saveScreen(shot, name);
                QVERIFY2(fits, qPrintable(name + ": " + why));
                // The framed study labels (the current study's above the
                // dock's scroll area, one per study inside it) stand whole
                // left of the scroll bar.
                const QRect dock(client.x(), client.y() + 100, 170, client.height() - 160);
                const QList<QRect> labels = ZeScreenAnalysis::findFramedLabels(shot, dock);
                const QRect scrollBar = ZeScreenAnalysis::findScrollBarHandle(shot, dock);
                QVERIFY2(labels.size() >= 3 && !scrollBar.isNull(),
                         qPrintable(QStringLiteral("%1: %2 whole study labels in the dock, scroll bar at %3")
                                        .arg(name)
                                        .arg(labels.size())
                                        .arg(scrollBar.left())));
                for (const QRect& label : labels)
                    QVERIFY2(label.right() < scrollBar.left(),
                             qPrintable(name + ": a study label under the scroll bar"));
                if (laptop && mode == 1 && locale == QLatin1String("C")) {
                    const int rows = rowsThroughWholeMiniatures(shot, client);
                    QVERIFY2(rows >= 150,
                             qPrintable(QStringLiteral("%1 rows cross a whole miniature").arg(rows)));
                }
                QCOMPARE(viewer.state(), QProcess::Running);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestE2eFrame)
#include "tst_e2e_frame.moc"
