// The window/level presets ("window.ini") and the first grid per modality
// ("grid.ini"): compiled-in copies, copies in the configuration folder,
// absent keys and broken files.
#include "ZeGridPresetFile.h"
#include "ZeWindowPresetFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A folder laid out like the program's own: <root>/bin beside <root>/config.
struct AppTree
{
    QTemporaryDir root;
    AppTree()
    {
        QDir(root.path()).mkpath(QStringLiteral("bin"));
        QDir(root.path()).mkpath(QStringLiteral("config"));
    }
    QString bin() const { return root.path() + QStringLiteral("/bin"); }
    void write(const QString& name, const QByteArray& text) const
    {
        QFile f(root.path() + QStringLiteral("/config/") + name);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
};

QStringList names(const QList<ZeWindowPreset>& presets)
{
    QStringList result;
    for (const ZeWindowPreset& preset : presets)
        result << preset.name;
    return result;
}

QPair<int, int> gridOf(const ZeGridPresetFile& file, const QString& modality)
{
    QPair<int, int> rowsCols(-7, -7);
    file.layout(modality, rowsCols);
    return rowsCols;
}

} // namespace

class TstPresetFiles : public QObject
{
    Q_OBJECT

private slots:
    // Sections come in the text order of their names: "WinLev10" before "WinLev2".
    void compiledInPresets()
    {
        AppTree tree;
        const QList<ZeWindowPreset> presets =
            ZeWindowPresetFile(QStringLiteral("window.ini"), tree.bin()).presets();
        const QStringList expected{"Brain",
                                   "Posterior Cranial Pit",
                                   "Aorta",
                                   "Liver",
                                   "Arterial phase liver",
                                   "Portal phase liver",
                                   "Inferior abdomen",
                                   "Knee",
                                   "Bones",
                                   "Orbits",
                                   "Temporal Bone",
                                   "Neck",
                                   "Cervical column",
                                   "Lumbar column",
                                   "Thorax for mediastino",
                                   "Thorax for parenchyma",
                                   "Thorax for niggle"};
        QCOMPARE(names(presets), expected);
        QCOMPARE(presets.at(0).window, 80.0);
        QCOMPARE(presets.at(0).level, 40.0);
        QCOMPARE(presets.at(15).window, 1600.0);
        QCOMPARE(presets.at(15).level, -600.0);
    }

    // A copy in the configuration folder replaces the compiled-in one
    // entirely; missing or unreadable values read 0, a missing name is empty.
    void configFolderPresets()
    {
        AppTree tree;
        tree.write(QStringLiteral("window.ini"), "[b10]\nName=Ten\nWindow=10\nLevel=-1\n"
                                                 "[b2]\nName=Two,with a comma\nWindow=2.5\n"
                                                 "[A]\nWindow=wide\nLevel=7\n");
        const QList<ZeWindowPreset> presets =
            ZeWindowPresetFile(QStringLiteral("window.ini"), tree.bin()).presets();
        QCOMPARE(presets.size(), 3);
        QCOMPARE(names(presets), (QStringList{QString(), "Ten", "Two,with a comma"}));
        QCOMPARE(presets.at(0).window, 0.0);
        QCOMPARE(presets.at(0).level, 7.0);
        QCOMPARE(presets.at(1).window, 10.0);
        QCOMPARE(presets.at(1).level, -1.0);
        QCOMPARE(presets.at(2).window, 2.5);
        QCOMPARE(presets.at(2).level, 0.0);
    }

    void presetsWithoutAFile()
    {
        AppTree tree;
        tree.write(QStringLiteral("window.ini"), "");
        QVERIFY(ZeWindowPresetFile(QStringLiteral("window.ini"), tree.bin()).presets().isEmpty());
        QVERIFY(ZeWindowPresetFile(QStringLiteral("nothing.ini"), tree.bin()).presets().isEmpty());
    }

    // A copy that does not parse is skipped: the compiled-in presets and grid count.
    void brokenFilesFallBack()
    {
        AppTree tree;
        tree.write(QStringLiteral("window.ini"), "[WinLev0\nName=Broken\n");
        tree.write(QStringLiteral("grid.ini"), "[MG]\nrows=9\nthis is no key\n");
        QCOMPARE(ZeWindowPresetFile(QStringLiteral("window.ini"), tree.bin()).presets().size(), 17);
        QCOMPARE(gridOf(ZeGridPresetFile(QStringLiteral("grid.ini"), tree.bin()), QStringLiteral("MG")),
                 qMakePair(1, 2));
    }

    void compiledInGrid_data()
    {
        QTest::addColumn<QString>("modality");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::newRow("MG") << "MG" << 1 << 2;
        QTest::newRow("XA") << "XA" << 1 << 1;
        QTest::newRow("CT") << "CT" << 2 << 2;
        QTest::newRow("US, no section") << "US" << 2 << 2;
        QTest::newRow("mr, exact names only") << "mr" << 2 << 2;
        QTest::newRow("empty modality") << "" << 2 << 2;
    }

    void compiledInGrid()
    {
        QFETCH(QString, modality);
        QFETCH(int, rows);
        QFETCH(int, cols);
        AppTree tree;
        QCOMPARE(gridOf(ZeGridPresetFile(QStringLiteral("grid.ini"), tree.bin()), modality),
                 qMakePair(rows, cols));
    }

    // The configuration folder's copy replaces the compiled-in one; what it
    // leaves out reads 0, and without any file every modality reads 0 x 0.
    void configFolderGrid()
    {
        AppTree tree;
        tree.write(QStringLiteral("grid.ini"), "[DEFAULT]\nrows=3\n[MR]\nrows=4\ncols=5\n[MG]\ncols=x\n");
        const ZeGridPresetFile file(QStringLiteral("grid.ini"), tree.bin());
        QCOMPARE(gridOf(file, QStringLiteral("MR")), qMakePair(4, 5));
        QCOMPARE(gridOf(file, QStringLiteral("CT")), qMakePair(3, 0));
        QCOMPARE(gridOf(file, QStringLiteral("MG")), qMakePair(0, 0));
        QCOMPARE(gridOf(ZeGridPresetFile(QStringLiteral("nothing.ini"), tree.bin()), QStringLiteral("CT")),
                 qMakePair(0, 0));
    }

    // Counts a box cannot show are bounded by the grid menu's largest (6):
    // a million rows laid out for minutes, INT_MAX overflowed. What is below
    // 1 stays for the box to judge.
    void hugeGridValuesAreBounded()
    {
        AppTree tree;
        tree.write(QStringLiteral("grid.ini"), "[CT]\nrows=1000000\ncols=2147483647\n[MR]\nrows=7\ncols=-5\n");
        const ZeGridPresetFile file(QStringLiteral("grid.ini"), tree.bin());
        QCOMPARE(gridOf(file, QStringLiteral("CT")), qMakePair(6, 6));
        QCOMPARE(gridOf(file, QStringLiteral("MR")), qMakePair(6, -5));
    }
};

QTEST_MAIN(TstPresetFiles)
#include "tst_presetfiles.moc"
