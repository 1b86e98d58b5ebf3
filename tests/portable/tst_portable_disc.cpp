// The disc image on a bare desktop: its files read-only at a mount path with
// blanks and Cyrillic letters, inside a chroot that holds only the host's base
// set of libraries (and what they need), /bin/sh and one font family, started
// through the disc's autorun against a real X server. The study dialog comes,
// Return opens a patient in the main window with its image on the screen, no
// loader or plugin error is printed, every plugin in Qt's plugin log and every
// library mapped into the program lies on the medium or in the base set. The
// same check, on the medium without one of its libraries, fails and says why:
// the loader's error, or the program's Error box for a library the host gave
// instead or a plugin that does not load.
// DCMTK's sender, which the PACS export runs from the program's folder, runs
// from the disc too.
#include "ZeXSession.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <unistd.h>

namespace {

const QString image = QStringLiteral(ZE_PORTABLE_ISO);
const QString closureList = QStringLiteral(ZE_BASE_CLOSURE);
const QString chrootScript = QStringLiteral(ZE_SOURCE_DIR "/tests/portable/chroot.sh");
// Where the desktop mounted the disc, as the chroot sees it.
const QString mountPath = QStringLiteral("/media/user/ZELVANO disc Пациент");

// Generous guards: they end a hung run, they measure nothing.
const int Guard = 60000;

// Neutral mid-grey pixels of the area: the phantom's tissue as the cell shows
// it (the window's own greys are lighter, the cell's ground black, the bones
// and frames white).
int tissuePixels(const QImage& screen, const QRect& area)
{
    int count = 0;
    const QRect r = area.intersected(screen.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = screen.pixelColor(x, y);
            const int grey = (c.red() + c.green() + c.blue()) / 3;
            if (grey >= 70 && grey <= 180 && qAbs(c.red() - c.green()) < 8 && qAbs(c.green() - c.blue()) < 8)
                ++count;
        }
    return count;
}

// The files of the shared objects mapped into the process, as the host sees
// them (/proc/<pid>/maps: the path is what follows the fifth field).
QStringList mappedObjects(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList objects;
    static const QRegularExpression line(QStringLiteral("^\\S+\\s+\\S+\\s+\\S+\\s+\\S+\\s+\\S+\\s+(/.*)$"));
    for (const QByteArray& raw : maps.readAll().split('\n')) {
        const auto match = line.match(QString::fromUtf8(raw));
        if (!match.hasMatch())
            continue;
        const QString path = match.captured(1).trimmed();
        if (path.contains(QStringLiteral(".so")) && !objects.contains(path))
            objects << path;
    }
    return objects;
}

// What the loader and Qt print when a library or plugin does not load, and
// what the program prints for one of the medium's that it caught.
QStringList loadErrors(const QString& errors)
{
    static const QRegularExpression fault(
        QStringLiteral("error while loading shared libraries|cannot open shared object|Cannot load library|"
                       "Could not load the Qt platform plugin|loadPlugin failed|undefined symbol|"
                       "version `[^']+' not found|^zelvano: "));
    QStringList lines;
    for (const QString& line : errors.split(QLatin1Char('\n')))
        if (fault.match(line).hasMatch())
            lines << line;
    return lines;
}

// Plugin paths in Qt's plugin log (QT_DEBUG_PLUGINS) that do not lie on the
// medium: the folders it looks at and the libraries it loads.
QStringList foreignPlugins(const QString& errors)
{
    static const QRegularExpression path(
        QStringLiteral("(?:looking at|loaded library|checking directory path) \"(/[^\"]*)\""));
    QStringList foreign;
    auto it = path.globalMatch(errors);
    while (it.hasNext()) {
        const QString p = it.next().captured(1);
        if (!p.startsWith(mountPath + QLatin1Char('/')) && !foreign.contains(p))
            foreign << p;
    }
    return foreign;
}

// The plain ISO 9660 tree of an image (no Rock Ridge, no Joliet): the names
// of its directory records as written, and the volume label.
struct IsoTree
{
    QByteArray volumeId;
    QStringList files;
};

quint32 le32(const QByteArray& b, int at)
{
    return quint8(b[at]) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 |
           quint32(quint8(b[at + 3])) << 24;
}

void readIsoFolder(QFile& iso, quint32 extent, quint32 size, const QString& path, IsoTree& tree, int depth)
{
    const int Sector = 2048;
    if (depth > 16 || size > (1u << 24) || !iso.seek(qint64(extent) * Sector))
        return;
    const QByteArray data = iso.read(size);
    for (int sector = 0; sector < data.size(); sector += Sector)
        for (int at = sector; at < qMin(sector + Sector, data.size()) && quint8(data[at]) >= 34;
             at += quint8(data[at])) {
            const int nameLength = quint8(data[at + 32]);
            if (at + 33 + nameLength > data.size())
                return;
            const QByteArray name = data.mid(at + 33, nameLength);
            if (name == QByteArray(1, '\0') || name == QByteArray(1, '\1'))
                continue;
            const QString child = path + QLatin1Char('/') + QString::fromLatin1(name);
            if (quint8(data[at + 25]) & 2)
                readIsoFolder(iso, le32(data, at + 2), le32(data, at + 10), child, tree, depth + 1);
            else
                tree.files << child;
        }
}

IsoTree readIsoTree(const QString& file)
{
    IsoTree tree;
    QFile iso(file);
    if (!iso.open(QIODevice::ReadOnly) || !iso.seek(16 * 2048))
        return tree;
    const QByteArray volume = iso.read(2048);
    if (volume.size() < 2048 || volume[0] != 1 || volume.mid(1, 5) != "CD001")
        return tree;
    tree.volumeId = volume.mid(40, 32).trimmed();
    readIsoFolder(iso, le32(volume, 156 + 2), le32(volume, 156 + 10), QString(), tree, 0);
    return tree;
}

struct DiscRun
{
    QString verdict; // empty: the disc ran as it must
    QImage screen;
};

// Starts the disc's autorun in the chroot and checks the run; the first fault
// found, or an empty verdict.
DiscRun runFromDisc(const QString& root)
{
    DiscRun run;
    ZeXSession session;
    if (!session.start(1600, 1000)) {
        run.verdict = QStringLiteral("Xvfb did not start");
        return run;
    }
    // A desktop's session: nothing of the build's environment.
    QProcessEnvironment env;
    env.insert("DISPLAY", session.display());
    env.insert("HOME", "/home/user");
    env.insert("LANG", "C.UTF-8");
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("PATH", "/usr/bin:/bin");
    env.insert("XDG_RUNTIME_DIR", "/tmp/runtime-user");
    env.insert("QT_DEBUG_PLUGINS", "1");

    QProcess viewer;
    ZeProgramStopper stopper{viewer};
    // chroot runs the autorun, which hands its process over to the program.
    if (!session.startProgram(viewer, QStringLiteral("/usr/sbin/chroot"),
                              {root, mountPath + QStringLiteral("/autorun")}, env,
                              QProcess::SeparateChannels)) {
        run.verdict = QStringLiteral("chroot did not start");
        return run;
    }
    QString errors;
    const auto collect = [&]() { errors += QString::fromUtf8(viewer.readAllStandardError()); };
    const auto ended = [&](const QString& what) {
        collect();
        const QStringList faults = loadErrors(errors);
        return QStringLiteral("the program ended (code %1) before %2%3")
            .arg(QString::number(viewer.exitCode()), what,
                 faults.isEmpty() ? QString() : QStringLiteral("; it printed:\n") + faults.join('\n'));
    };
    // Waits for a window while the program runs.
    const auto waitFor = [&](const QString& pattern) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < Guard && viewer.state() == QProcess::Running) {
            collect();
            const QStringList ids = session.findWindows(pattern);
            if (!ids.isEmpty())
                return ids.first();
            QTest::qWait(250);
        }
        return QString();
    };

    const QString dialog = waitFor(QStringLiteral("Study Selection|^Error$"));
    QByteArray title;
    if (!dialog.isEmpty() && session.run("xdotool", {"getwindowname", dialog}, 10000, &title) &&
        title.trimmed() == "Error") {
        collect();
        run.screen = session.screenshot();
        run.verdict =
            QStringLiteral("an Error box came instead of the study dialog; the program printed:\n") +
            loadErrors(errors).join('\n');
        return run;
    }
    if (dialog.isEmpty()) {
        run.verdict = viewer.state() == QProcess::Running ? QStringLiteral("the study dialog never appeared")
                                                          : ended(QStringLiteral("the study dialog"));
        return run;
    }
    session.pressUntil(dialog, {"Return"},
                       [&]() { return session.findWindows("Study Selection").isEmpty(); });
    const QString window = waitFor(QStringLiteral("^ZELVANO$"));
    if (window.isEmpty()) {
        run.verdict = viewer.state() == QProcess::Running
                          ? QStringLiteral("no patient opened from the dialog")
                          : ended(QStringLiteral("the main window"));
        return run;
    }
    // The phantom of the patient's first image fills much of its cell.
    const QRect area = session.windowGeometry(window);
    QElapsedTimer painted;
    painted.start();
    int tissue = 0;
    while (painted.elapsed() < Guard && viewer.state() == QProcess::Running) {
        run.screen = session.screenshot();
        tissue = run.screen.isNull() ? 0 : tissuePixels(run.screen, area);
        if (tissue > 50000) {
            qInfo("the image shows %d tissue pixels", tissue);
            break;
        }
        QTest::qWait(250);
    }
    if (tissue <= 50000) {
        run.verdict = QStringLiteral("the main window shows no image (%1 tissue pixels)").arg(tissue);
        return run;
    }

    QStringList foreignLibraries;
    const QString medium = root + mountPath + QLatin1Char('/');
    const QString base = root + QStringLiteral("/usr/lib/");
    for (const QString& object : mappedObjects(viewer.processId()))
        if (!object.startsWith(medium) && !object.startsWith(base))
            foreignLibraries << object;
    ZeProgramStopper::stop(viewer);
    collect();

    QStringList faults = loadErrors(errors);
    if (!faults.isEmpty())
        run.verdict = QStringLiteral("load errors printed:\n") + faults.join('\n');
    else if (!foreignPlugins(errors).isEmpty())
        run.verdict = QStringLiteral("plugins not on the medium:\n") + foreignPlugins(errors).join('\n');
    else if (!errors.contains(QStringLiteral("loaded library \"") + mountPath))
        run.verdict = QStringLiteral("no plugin log: QT_DEBUG_PLUGINS was not honoured");
    else if (!foreignLibraries.isEmpty())
        run.verdict = QStringLiteral("libraries from outside the medium and the base set:\n") +
                      foreignLibraries.join('\n');
    return run;
}

} // namespace

class TestPortableDisc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (geteuid() != 0)
            QSKIP("the chroot and its mounts need root (CI runs as root)");
        QVERIFY2(QFileInfo::exists(image), qPrintable(image + " is missing: build the target iso"));
        QVERIFY2(QFileInfo::exists(closureList), qPrintable(closureList + " is missing"));
        QVERIFY(root.isValid());
    }

    // The DICOMDIR's file IDs are the names in the image's plain ISO 9660
    // tree too (no version number, no trailing period), for readers that see
    // neither Rock Ridge nor Joliet; the image carries its volume label.
    void imageKeepsTheDicomdirsNames()
    {
        QByteArray dump;
        QVERIFY(
            ZeXSession::runTool(QStringLiteral("dcmdump"),
                                {"-q", "+P", "ReferencedFileID", QStringLiteral(ZE_MEDIUM_DIR "/DICOMDIR")},
                                QProcessEnvironment::systemEnvironment(), &dump));
        QSet<QString> ids;
        static const QRegularExpression id(QStringLiteral("\\[([^\\]]+)\\]"));
        for (const QByteArray& line : dump.split('\n')) {
            const auto match = id.match(QString::fromLatin1(line));
            if (match.hasMatch())
                ids.insert(QLatin1Char('/') + match.captured(1).replace(QLatin1Char('\\'), QLatin1Char('/')));
        }
        QVERIFY(ids.size() > 100);

        const IsoTree tree = readIsoTree(image);
        QCOMPARE(tree.volumeId, QByteArray("ZELVANO"));
        QSet<QString> files;
        for (const QString& file : tree.files)
            if (file.startsWith(QLatin1String("/DICOM/")))
                files.insert(file);
        QVERIFY(tree.files.contains(QStringLiteral("/DICOMDIR")));
        const QSet<QString> unnamed = ids - files;
        QVERIFY2(unnamed.isEmpty() && files.size() == ids.size(),
                 qPrintable(QStringLiteral("%1 of %2 file IDs not in the image, as %3; the image has %4")
                                .arg(unnamed.size())
                                .arg(ids.size())
                                .arg(unnamed.isEmpty() ? QString() : *unnamed.begin())
                                .arg(files.isEmpty() ? QString() : *files.begin())));
    }

    void runsFromTheDisc_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<bool>("onHost");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("whole disc") << QString() << false << QStringList();
        // The check itself must fail when the medium lacks a library: the
        // loader names it where the host has none, the program where the
        // host's copy was taken instead.
        QTest::newRow("disc without libdcmdata")
            << QStringLiteral("libdcmdata.so.17") << false
            << QStringList{"error while loading shared libraries: libdcmdata.so.17"};
        QTest::newRow("disc without libdcmdata, the host's taken")
            << QStringLiteral("libdcmdata.so.17") << true
            << QStringList{"an Error box came",
                           "zelvano: The library libdcmdata.so.17 is missing from the medium",
                           "x86_64-linux-gnu/libdcmdata.so.17 was loaded instead"};
        // A library only a plugin needs: the plugin does not load.
        QTest::newRow("disc without libxcb-glx")
            << QStringLiteral("libxcb-glx.so.0") << false
            << QStringList{"an Error box came",
                           "zelvano: The Qt plugin " + mountPath +
                               "/ZELVANO/plugins/xcbglintegrations/libqxcb-glx-integration.so "
                               "cannot be loaded",
                           "libxcb-glx.so.0: cannot open shared object file"};
    }

    void runsFromTheDisc()
    {
        QFETCH(QString, removed);
        QFETCH(bool, onHost);
        QFETCH(QStringList, expected);
        const QString chroot = root.path() + QStringLiteral("/desktop");
        QStringList arguments{chrootScript, QStringLiteral("setup"), chroot, image, closureList, mountPath};
        if (!removed.isEmpty())
            arguments << removed;
        if (onHost)
            arguments << QStringLiteral("on-host");
        QVERIFY2(ZeXSession::runTool(QStringLiteral("bash"), arguments), "the chroot could not be made");

        // The PACS export's sender runs from the disc as well.
        QByteArray sender;
        const bool senderRuns =
            ZeXSession::runTool(QStringLiteral("/usr/sbin/chroot"),
                                {chroot, mountPath + QStringLiteral("/ZELVANO/bin/storescu"), "--version"},
                                QProcessEnvironment(), &sender);

        const DiscRun run = runFromDisc(chroot);
        if (!ZeXSession::runTool(QStringLiteral("bash"),
                                 {chrootScript, QStringLiteral("teardown"), chroot})) {
            // Never remove files through a mount that is still there.
            root.setAutoRemove(false);
            QFAIL(qPrintable("the chroot's mounts could not be undone: " + chroot));
        }
        if (!run.screen.isNull())
            run.screen.save(QStringLiteral(ZE_BINARY_DIR "/tests/portable-disc-%1.png")
                                .arg(QString::fromLatin1(QTest::currentDataTag())
                                         .replace(QRegularExpression("\\W+"), "-")));
        if (removed.isEmpty()) {
            QVERIFY2(run.verdict.isEmpty(), qPrintable(run.verdict));
            QVERIFY2(senderRuns && sender.contains("storescu"), sender.constData());
        } else {
            qInfo("without %s: %s", qPrintable(removed), qPrintable(run.verdict));
            QVERIFY2(!run.verdict.isEmpty(), "the check passed a disc that lacks a library");
            for (const QString& words : expected)
                QVERIFY2(run.verdict.contains(words), qPrintable("the verdict lacks: " + words));
        }
    }

private:
    QTemporaryDir root;
};

QTEST_GUILESS_MAIN(TestPortableDisc)
#include "tst_portable_disc.moc"
