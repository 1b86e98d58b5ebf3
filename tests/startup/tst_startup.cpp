// Start-up decisions: the source of the DICOMDIR, the translation catalogue and
// the environment taken from the start-up settings.
#include "ZeResources.h"
#include "ZeStartup.h"
#include "ZeTestHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

// Exercises the choices made before the main window exists: where the DICOMDIR comes from, which
// translation loads, whether a GL integration is set, and which variables enter the environment.
// Tests whose names match a _data function run once per row, fetching the columns by name. The
// source and GL tests build the folder layout they need and then call ZeStartup with an executable
// folder. Environment variables belong to the whole process, so the tests that read them unset
// them first, or a value from the shell or an earlier row would decide the result.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ZeResources::init(); }

    void source_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("mediumHasDicomDir");
        // Expected return value of chooseSource. As the rows show, 0 means found on the medium, 1
        // the path given as an argument, and 2 neither of them.
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("path");

        // The first list entry is the program name, so one argument means a list of two.
        // "<medium>" stands for a folder known only at run time, which source() works out.
        QTest::newRow("no argument, medium found") << QStringList{"zelvano"} << true << 0 << "<medium>";
        QTest::newRow("no argument, nothing found") << QStringList{"zelvano"} << false << 2 << "";
        QTest::newRow("one argument") << QStringList{"zelvano", "/cd/DICOMDIR"} << true << 1 << "/cd/DICOMDIR";
        QTest::newRow("one argument, nothing on medium")
            << QStringList{"zelvano", "/cd/DICOMDIR"} << false << 1 << "/cd/DICOMDIR";
        QTest::newRow("two arguments are ignored")
            << QStringList{"zelvano", "/a/DICOMDIR", "/b/DICOMDIR"} << true << 0 << "<medium>";
        QTest::newRow("three arguments, nothing found") << QStringList{"zelvano", "a", "b", "c"} << false << 2 << "";
    }

    void source()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, mediumHasDicomDir);
        QFETCH(int, source);
        QFETCH(QString, path);

        // The medium search looks two levels above the executable's folder.
        const QString medium = QDir(QCoreApplication::applicationDirPath() + "/../..").absolutePath();
        const QString dicomDir = medium + "/DICOMDIR";
        const bool existed = QFile::exists(dicomDir) || QFile::exists(medium + "/dicomdir");
        // The test creates and later removes this very file. Going on would delete a real
        // DICOMDIR, and the rows that expect nothing on the medium would find one.
        if (existed)
            QSKIP("a DICOMDIR already lies two levels above the test executable");
        if (mediumHasDicomDir) {
            QFile file(dicomDir);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QString found;
        const int chosen = ZeStartup::chooseSource(arguments, QCoreApplication::applicationDirPath(), &found);
        // Removed before the comparisons, because a failing QCOMPARE leaves the function at once.
        // A file left behind would make the rows after it skip.
        QFile::remove(dicomDir);

        QCOMPARE(chosen, source);
        // For the medium, the result names the folder and not the DICOMDIR in it. It may still
        // contain "..", so it is made absolute before comparing. Rows with an empty path check the
        // return value alone.
        if (path == "<medium>")
            QCOMPARE(QDir(found).absolutePath(), medium);
        else if (!path.isEmpty())
            QCOMPARE(found, path);
    }

    void catalogue_data()
    {
        QTest::addColumn<QString>("locale");
        // An empty name means that no catalogue may load, which leaves the texts in English.
        QTest::addColumn<QString>("file");

        QTest::newRow("Italian") << "it_IT" << "zeDICOM_it.qm";
        QTest::newRow("Austrian German shortens to de") << "de_AT" << "zeDICOM_de.qm";
        QTest::newRow("German") << "de_DE" << "zeDICOM_de.qm";
        QTest::newRow("French stays English") << "fr_FR" << "";
        QTest::newRow("English stays English") << "en_US" << "";
    }

    void catalogue()
    {
        QFETCH(QString, locale);
        QFETCH(QString, file);

        QTranslator translator;
        const bool loaded = ZeStartup::loadTranslation(translator, QLocale(locale));
        QCOMPARE(loaded, !file.isEmpty());
        if (loaded) {
            // Only the end of the path is compared, since the folder the catalogue is loaded from
            // is not part of the rule under test.
            QVERIFY2(translator.filePath().endsWith(file), qPrintable(translator.filePath()));
            QVERIFY(!translator.isEmpty());
        }
    }

    // The GL integration is chosen when the application object is made: with
    // OpenGL off in the setup it is turned off before, unless the environment
    // (the start-up settings' own section among it) already chose one.
    void glIntegration_data()
    {
        // An empty setup means no setup.ini is written, an empty preset leaves the variable unset
        // beforehand, and an empty expected value means it must still be unset afterwards.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no setup file: the compiled-in one, OpenGL off") << QString() << QString() << "none";
        QTest::newRow("opengl=0") << "[OPENGL]\nopengl=0\n" << QString() << "none";
        QTest::newRow("opengl=2 is not on") << "[OPENGL]\nopengl=2\n" << QString() << "none";
        QTest::newRow("opengl=1") << "[OPENGL]\nopengl=1\n" << QString() << QString();
        QTest::newRow("opengl=1 keeps the environment's") << "[OPENGL]\nopengl=1\n" << "xcb_egl" << "xcb_egl";
        QTest::newRow("opengl=0 keeps the environment's") << "[OPENGL]\nopengl=0\n" << "xcb_glx" << "xcb_glx";
    }

    void glIntegration()
    {
        QFETCH(QString, setup);
        QFETCH(QString, preset);
        QFETCH(QString, expected);
        QTemporaryDir medium;
        // The setup file goes into app/config while the function is handed app/bin, so it has to
        // find the sibling folder by itself.
        QVERIFY(QDir(medium.path()).mkpath("app/bin") && QDir(medium.path()).mkpath("app/config"));
        if (!setup.isEmpty()) {
            // The file object ends with this block, which closes and flushes it before
            // avoidGlIntegration runs.
            QFile file(medium.path() + "/app/config/setup.ini");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(setup.toLatin1());
        }
        qunsetenv("QT_XCB_GL_INTEGRATION");
        if (!preset.isEmpty())
            qputenv("QT_XCB_GL_INTEGRATION", preset.toLatin1());
        const bool turnedOff = ZeStartup::avoidGlIntegration(medium.path() + "/app/bin");
        // True is expected only if the call itself set the variable. With opengl=0 and the preset
        // "xcb_glx" the value stays "xcb_glx" and the result is false.
        QCOMPARE(turnedOff, expected == "none" && preset.isEmpty());
        QCOMPARE(qEnvironmentVariable("QT_XCB_GL_INTEGRATION"), expected);
        // An unset variable and an empty one both read as an empty string, so whether it is set
        // needs a check of its own.
        QCOMPARE(qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"), !expected.isEmpty());
        qunsetenv("QT_XCB_GL_INTEGRATION");
    }

    void environment()
    {
        qunsetenv("ZE_TEST_A");
        qunsetenv("ZE_TEST_B");
        ZeStartup::applyEnvironment({});
        QVERIFY(!qEnvironmentVariableIsSet("ZE_TEST_A"));

        QMap<QString, QVariant> map;
        map.insert("ZE_TEST_A", "/opt/res/dicom.dic");
        // A number must arrive as its decimal text, here "42".
        map.insert("ZE_TEST_B", 42);
        // An empty name cannot be a variable. QMap sorts by key, so this entry comes before the
        // other two, which must still be applied.
        map.insert("", "ignored");
        ZeStartup::applyEnvironment(map);
        QCOMPARE(qEnvironmentVariable("ZE_TEST_A"), QString("/opt/res/dicom.dic"));
        QCOMPARE(qEnvironmentVariable("ZE_TEST_B"), QString("42"));
    }
};

// Makes a QCoreApplication without a GUI, which applicationDirPath() needs.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
