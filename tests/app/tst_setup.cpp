// The setup readers: where "setup.ini" and "setup_win.ini" come from, what the
// section maps hold, and how broken or odd files are handled.
#include "ZeNativeSetup.h"
#include "ZeSetup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <unistd.h>

namespace {

// A folder laid out like the program's own: <root>/bin beside <root>/config.
struct AppTree
{
    QTemporaryDir root;
    // The bin folder has to exist on disk, because the system resolves a path like "bin/../config"
    // only through a real bin. The config folder starts empty, so a test that writes nothing gets
    // the case without a file.
    AppTree()
    {
        QDir(root.path()).mkpath(QStringLiteral("bin"));
        QDir(root.path()).mkpath(QStringLiteral("config"));
    }
    QString bin() const { return root.path() + QStringLiteral("/bin"); }
    QString config(const QString& name) const { return root.path() + QStringLiteral("/config/") + name; }
    // Call this before building the reader under test. The local QFile is flushed and closed on
    // return, so the text is complete on disk by then. A failed open records a failure but leaves
    // only this helper; the calling test goes on.
    void write(const QString& name, const QByteArray& text) const
    {
        QFile f(config(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
};

} // namespace

// QtTest runs the private slots in declaration order; a slot ending in _data fills a table, and
// the slot of the same name runs once per row. Tests that need files write them into an AppTree
// first and build the reader afterwards, so a new situation takes a new reader object. A default
// of -1 in a lookup tells a value that was read or converted to 0 from a key that is missing.
class TstSetup : public QObject
{
    Q_OBJECT

private slots:
    void compiledInCopy_data();
    void compiledInCopy();
    void compiledInSectionsWithoutKeys();
    void configFolderReplacesCompiledInCopy();
    void valueConversion();
    void commaValuesSurvive();
    void brokenFileFallsBack_data();
    void brokenFileFallsBack();
    void unreadableConfigFolderFallsBack();
    void absentKeysTakeCallersValue();
    void largeScreenRule_data();
    void largeScreenRule();
    void sectionReadsFromTwoThreads();
    void nativeSetupOnlyFromConfigFolder();
    void nativeSetupReadsEnvironment();
};

// Without a configuration folder every key comes from the compiled-in copy.
void TstSetup::compiledInCopy_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("value");
    const struct
    {
        const char* s;
        const char* k;
        int v;
    } rows[] = {
        {"TOOLBAR", "expert", 0},
        {"TOOLBAR", "showTextOnToolbarIcons", 1},
        {"TOOLBAR", "askBeforeQuit", 1},
        {"BUTTON", "box", 1},
        {"BUTTON", "inverse", 1},
        {"BUTTON", "export", 1},
        {"BUTTON", "keyObject", 1},
        {"PRINT", "preview_row", 2},
        {"PRINT", "preview_col", 2},
        {"PRINT", "preview_orientation", 0},
        {"PRINT", "preview_print_annotation", 1},
        {"PRINT", "preview_print_localizer", 1},
        {"MAGNIFYING_GLASS", "magnifyingGlassBorder", 0},
        {"MAGNIFYING_GLASS", "magnifyingGlassImagePixelSize", 80},
        {"MAGNIFYING_GLASS", "magnifyingGlassPixelSize", 0},
        {"HANGING_PROTOCOL", "MG", 1},
        {"HANGING_PROTOCOL", "MG_type", 0},
        {"MEASURE", "measure_font_size", 18},
        {"EXPORT", "measure", 1},
        {"EXPORT", "annotation", 0},
        {"REPORT", "reportOrder", 0},
        {"LAYOUT", "layoutMode", 1},
        {"LAYOUT", "gridThickness", 4},
        {"LAYOUT", "multiframeLevelAnnotations", 100},
        {"LAYOUT", "randomColor", 1},
        {"LAYOUT", "selectionColor", 9},
        {"LAYOUT", "gridBackgroundColor", 2},
        {"LAYOUT", "annotationColor", 3},
        {"LAYOUT", "misureColor", 8},
        {"LAYOUT", "rulesColor", 8},
        {"LAYOUT", "pdfViewerMinWidth", 40},
    };
    // The row name joins section and key, as in "TOOLBAR/expert", so a failure points at one
    // entry. The texts become QString to match the column types that QFETCH asks for.
    for (const auto& r : rows)
        QTest::addRow("%s/%s", r.s, r.k) << QString::fromLatin1(r.s) << QString::fromLatin1(r.k) << r.v;
}

void TstSetup::compiledInCopy()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(int, value);
    AppTree tree;
    ZeSetup setup(tree.bin());
    QCOMPARE(setup.fileName(), QStringLiteral(":/resources/setup.ini"));
    const QMap<QString, int> map = setup.intSection(section);
    // This check must come before the comparison: value() gives 0 for a missing key, and rows such
    // as TOOLBAR/expert expect 0, so they would pass without the key being there.
    QVERIFY2(map.contains(key), qPrintable(key));
    QCOMPARE(map.value(key), value);
}

void TstSetup::compiledInSectionsWithoutKeys()
{
    AppTree tree;
    ZeSetup setup(tree.bin());
    // Keys the compiled-in copy leaves out, so their readers use their own values.
    QVERIFY(!setup.hangingProtocolSettings().contains(QStringLiteral("3DCF")));
    QVERIFY(!setup.measureSettings().contains(QStringLiteral("measure_precision")));
    QVERIFY(!setup.exportSettings().contains(QStringLiteral("bitrate")));
    QVERIFY(!setup.layoutSettings().contains(QStringLiteral("localizer")));
    // An empty map is the answer both for a section that is missing and for one without keys;
    // callers need no separate test for the section.
    QVERIFY(setup.coordinateSettings().isEmpty());
    QVERIFY(setup.openglSettings().isEmpty());
    QVERIFY(setup.privateDbSettings().isEmpty());
    QVERIFY(setup.generalOptions().isEmpty());
    QVERIFY(setup.lutSettings().isEmpty());
    // The one compiled-in PACS node points at this machine only.
    const QMap<QString, QVariant> pacs = setup.pacsSettings(1);
    QCOMPARE(pacs.value(QStringLiteral("pacs_address")).toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(pacs.value(QStringLiteral("pacs_port")).toInt(), 10000);
    // The argument picks the section by number, 2 standing for [PACS2]. A node that is not
    // configured gives an empty map, not the values of node 1.
    QVERIFY(setup.pacsSettings(2).isEmpty());
}

void TstSetup::configFolderReplacesCompiledInCopy()
{
    AppTree tree;
    tree.write(QStringLiteral("setup.ini"), "[TOOLBAR]\nexpert=1\n");
    ZeSetup setup(tree.bin());
    // Both sides are made canonical because the reader may reach the file through ".." or the
    // temporary folder through a link; comparing the raw texts could fail for the same file.
    QCOMPARE(QFileInfo(setup.fileName()).canonicalFilePath(),
             QFileInfo(tree.config(QStringLiteral("setup.ini"))).canonicalFilePath());
    QMap<QString, int> toolbar = setup.toolbarSettings();
    // The compiled-in [TOOLBAR] has further keys, such as askBeforeQuit. A size of 1 shows that
    // they do not fill gaps even in a section the file does contain.
    QCOMPARE(toolbar.size(), 1);
    QCOMPARE(toolbar.value(QStringLiteral("expert")), 1);
    // Never merged: the compiled-in sections are gone.
    QVERIFY(setup.layoutSettings().isEmpty());
    QVERIFY(setup.buttonSettings().isEmpty());
    QVERIFY(setup.pacsSettings(1).isEmpty());
    // The file is looked up once; a later change of folder does not matter.
    QFile::remove(tree.config(QStringLiteral("setup.ini")));
    // The compiled-in value is 0, so the 1 can only stem from the file that has just been removed:
    // the reader does not switch to its fallback later on.
    QCOMPARE(setup.toolbarSettings().value(QStringLiteral("expert")), 1);
}

void TstSetup::valueConversion()
{
    AppTree tree;
    tree.write(QStringLiteral("setup.ini"),
               "[LAYOUT]\ngridThickness=2.5\nselectionColor=yes\nlayoutMode= 2 \n"
               "[PRIVATE_DB]\nsmoothingRatio=2.5\nbad=x\n"
               "[PACS2]\npacs_port=10001\nreceiver_aetitle=ARCHIVE\n");
    ZeSetup setup(tree.bin());
    const QMap<QString, int> layout = setup.layoutSettings();
    // "2.5" is not rounded or cut to 2: text that is not a whole number becomes 0. The key still
    // counts as present, so a reader's own default would not apply.
    QCOMPARE(layout.value(QStringLiteral("gridThickness"), -1), 0);
    QCOMPARE(layout.value(QStringLiteral("selectionColor"), -1), 0);
    // The blanks around the number in "layoutMode= 2 " do not spoil the conversion.
    QCOMPARE(layout.value(QStringLiteral("layoutMode"), -1), 2);
    const QMap<QString, double> db = setup.privateDbSettings();
    // The same text "2.5" that gives 0 in [LAYOUT] keeps its fraction here, since this section is
    // read as double. Text that is no number becomes 0.0.
    QCOMPARE(db.value(QStringLiteral("smoothingRatio")), 2.5);
    QCOMPARE(db.value(QStringLiteral("bad"), -1.0), 0.0);
    const QMap<QString, QVariant> pacs = setup.pacsSettings(2);
    QCOMPARE(pacs.value(QStringLiteral("receiver_aetitle")).toString(), QStringLiteral("ARCHIVE"));
    QCOMPARE(pacs.value(QStringLiteral("pacs_port")).toInt(), 10001);
}

// QSettings reads an unquoted "A,B" in an INI file as a list of two strings, and toString() on
// such a list is empty. These checks hold the readers to handing out the text as it was written.
void TstSetup::commaValuesSurvive()
{
    AppTree tree;
    tree.write(QStringLiteral("setup.ini"),
               "[PACS1]\nreceiver_aetitle=A,B\nquoted=\"x,y\"\n[LAYOUT]\ngridThickness=3,5\n");
    tree.write(QStringLiteral("setup_win.ini"), "[ENVIRONMENT_SETTINGS]\nZE_PATHS=/a,/b,/c\n");
    ZeSetup setup(tree.bin());
    const QMap<QString, QVariant> pacs = setup.pacsSettings(1);
    // Comparing whole QVariants also checks the type: the value must be one string, not a list of
    // two.
    QCOMPARE(pacs.value(QStringLiteral("receiver_aetitle")), QVariant(QStringLiteral("A,B")));
    // The quotes belong to the file syntax and are dropped; the comma between them stays.
    QCOMPARE(pacs.value(QStringLiteral("quoted")), QVariant(QStringLiteral("x,y")));
    // In an integer section a list is no number: 0, like any other non-number.
    QCOMPARE(setup.layoutSettings().value(QStringLiteral("gridThickness"), -1), 0);
    ZeNativeSetup native(tree.bin());
    QCOMPARE(native.environmentSettings().value(QStringLiteral("ZE_PATHS")).toString(),
             QStringLiteral("/a,/b,/c"));
}

void TstSetup::brokenFileFallsBack_data()
{
    QTest::addColumn<QByteArray>("content");
    // One line without "=" discredits the whole file, including the valid expert=1 above it.
    QTest::newRow("stray line") << QByteArray("[TOOLBAR]\nexpert=1\nthis is no key\n");
    QTest::newRow("open section") << QByteArray("[TOOLBAR\nexpert=1\n");
    QByteArray noise;
    // The bytes follow a fixed rule, so a failure can be repeated: 13, 110, 207, then 304 % 256 =
    // 48. As 97 is odd, 256 steps reach each byte value once, and 512 steps reach each twice, zero
    // bytes and line ends included.
    for (int i = 0; i < 512; ++i)
        noise.append(char((i * 97 + 13) % 256));
    QTest::newRow("binary noise") << noise;
}

void TstSetup::brokenFileFallsBack()
{
    QFETCH(QByteArray, content);
    AppTree tree;
    tree.write(QStringLiteral("setup.ini"), content);
    tree.write(QStringLiteral("setup_win.ini"), content);
    ZeSetup setup(tree.bin());
    QCOMPARE(setup.fileName(), QStringLiteral(":/resources/setup.ini"));
    // Two of the rows contain expert=1, while the compiled-in copy has 0. Getting 0 shows that no
    // part of the broken file was used.
    QCOMPARE(setup.toolbarSettings().value(QStringLiteral("expert"), -1), 0);
    QCOMPARE(setup.layoutSettings().value(QStringLiteral("gridThickness")), 4);
    ZeNativeSetup native(tree.bin());
    // ZeNativeSetup has no compiled-in copy to turn to, so a broken file leaves it with an empty
    // map.
    QVERIFY(native.environmentSettings().isEmpty());
}

void TstSetup::unreadableConfigFolderFallsBack()
{
    if (::geteuid() == 0)
        QSKIP("permissions do not stop the super-user");
    AppTree tree;
    tree.write(QStringLiteral("setup.ini"), "[TOOLBAR]\nexpert=1\n");
    const QString file = tree.config(QStringLiteral("setup.ini"));
    // An empty permission set means mode 000: the file can be seen in its folder but not opened.
    QFile::setPermissions(file, QFile::Permissions());
    ZeSetup unreadableFile(tree.bin());
    QCOMPARE(unreadableFile.fileName(), QStringLiteral(":/resources/setup.ini"));
    // The file is made readable again so that the next case depends on the folder alone.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);

    const QString folder = tree.root.path() + QStringLiteral("/config");
    // Without the execute bit on the folder, the system cannot even look up the file inside it, so
    // this fails at an earlier point than the unreadable file did.
    QFile::setPermissions(folder, QFile::Permissions());
    ZeSetup unreadableFolder(tree.bin());
    QCOMPARE(unreadableFolder.toolbarSettings().value(QStringLiteral("expert"), -1), 0);
    // The rights are needed again before the test ends, because QTemporaryDir has to list and
    // empty this folder to remove it.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TstSetup::absentKeysTakeCallersValue()
{
    AppTree tree;
    tree.write(QStringLiteral("setup.ini"), "[MEASURE]\nmeasure_font_size=12\n");
    ZeSetup setup(tree.bin());
    const QMap<QString, int> measure = setup.measureSettings();
    // A key in the file beats the caller's value, 12 over 10. A missing key, or a missing section
    // as in the last two checks, yields the caller's value instead.
    QCOMPARE(zeSetupValue(measure, QStringLiteral("measure_font_size"), 10), 12);
    QCOMPARE(zeSetupValue(measure, QStringLiteral("measure_precision"), 2), 2);
    QCOMPARE(zeSetupValue(setup.privateDbSettings(), QStringLiteral("smoothingRatio"), 2.5), 2.5);
    QCOMPARE(zeSetupValue(setup.lutSettings(), QStringLiteral("modalityLUT"), 1), 1);
}

void TstSetup::largeScreenRule_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("large");
    QTest::newRow("2560x1600") << 2560 << 1600 << true;
    QTest::newRow("1920x1080") << 1920 << 1080 << false;
    // The limit itself does not count as large: 2000 x 2000 is exactly 4,000,000 and gives false,
    // while 2560 x 1600 = 4,096,000 gives true.
    QTest::newRow("exactly 4,000,000") << 2000 << 2000 << false;
    // The product is 10,000,000,000, beyond the 2,147,483,647 a 32-bit int can hold, so the area
    // has to be computed in a wider type.
    QTest::newRow("no overflow") << 100000 << 100000 << true;
}

void TstSetup::largeScreenRule()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, large);
    QCOMPARE(ZeSetup::isLargeScreenArea(width, height), large);
}

// The cache thread reads "LUT" and "GENERAL_OPTIONS" while the GUI thread
// reads other sections: each read must see only its own section.
void TstSetup::sectionReadsFromTwoThreads()
{
    AppTree tree;
    tree.write(QStringLiteral("setup.ini"), "[LUT]\nmodalityLUT=0\n[GENERAL_OPTIONS]\nhide_raw_data=1\n");
    ZeSetup setup(tree.bin());
    // Both threads count into this, hence the atomic. The worker only counts, and the verdict is
    // left to the test thread, since a QCOMPARE in the lambda would return from the lambda alone.
    std::atomic<int> wrong{0};
    // The lambda captures by reference, so setup and wrong must outlive the thread; the wait below
    // ensures that before they go out of scope.
    QThread* worker = QThread::create([&] {
        for (int i = 0; i < 2000; ++i) {
            const QMap<QString, int> lut = setup.lutSettings();
            // Each section has one key with its own value, 0 here and 1 in the other loop, so a
            // read that slipped into the other section shows up in the size or the value.
            if (lut.size() != 1 || lut.value(QStringLiteral("modalityLUT"), -1) != 0)
                ++wrong;
        }
    });
    worker->start();
    for (int i = 0; i < 2000; ++i) {
        const QMap<QString, int> general = setup.generalOptions();
        if (general.size() != 1 || general.value(QStringLiteral("hide_raw_data"), -1) != 1)
            ++wrong;
    }
    // Wait before deleting: destroying a QThread that is still running aborts the program. The
    // count is also final only once the worker has ended.
    QVERIFY(worker->wait(60000));
    delete worker;
    QCOMPARE(wrong.load(), 0);
}

void TstSetup::nativeSetupOnlyFromConfigFolder()
{
    AppTree tree;
    ZeNativeSetup absent(tree.bin());
    // Unlike ZeSetup, which names its compiled-in file, this reader reports an empty name when the
    // config folder has no file.
    QVERIFY(absent.fileName().isEmpty());
    QVERIFY(absent.environmentSettings().isEmpty());

    tree.write(QStringLiteral("setup_win.ini"), "[OTHER]\nA=1\n");
    // A new object is built because the one above looked for its file before it was written. A
    // file without [ENVIRONMENT_SETTINGS] counts as having no settings.
    ZeNativeSetup noSection(tree.bin());
    QVERIFY(noSection.environmentSettings().isEmpty());

    // An unknown executable folder reads nothing rather than "/../config".
    ZeNativeSetup unknown{QString()};
    QVERIFY(unknown.environmentSettings().isEmpty());
}

void TstSetup::nativeSetupReadsEnvironment()
{
    AppTree tree;
    tree.write(QStringLiteral("setup_win.ini"),
               "[ENVIRONMENT_SETTINGS]\nZE_B=two\nZE_A=1\nDCMDICTPATH=../res/dicom.dic\n");
    ZeNativeSetup native(tree.bin());
    const QMap<QString, QVariant> env = native.environmentSettings();
    // QMap returns its keys sorted, so the file's order ZE_B, ZE_A, DCMDICTPATH is lost. Code that
    // applies these settings cannot rely on the order of the lines.
    QCOMPARE(env.keys(), (QStringList{"DCMDICTPATH", "ZE_A", "ZE_B"}));
    QCOMPARE(env.value(QStringLiteral("ZE_B")).toString(), QStringLiteral("two"));
    // A relative path comes back as written; turning it into a full path is left to the caller.
    QCOMPARE(env.value(QStringLiteral("DCMDICTPATH")).toString(), QStringLiteral("../res/dicom.dic"));

    // The process-wide reader finds its folder before any application object.
    QVERIFY(ZeNativeSetup::instance() == ZeNativeSetup::instance());
}

// This main creates only a QCoreApplication, so the tests run without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstSetup)
#include "tst_setup.moc"
