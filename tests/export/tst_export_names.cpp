// Export folder and file names: the patient part, the stamp, the numbering of
// taken names and what a file system refuses.
#include "ZeExportNaming.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TstExportNames : public QObject
{
    Q_OBJECT

    const QDateTime clock{QDate(2026, 3, 4), QTime(17, 5, 9)};
    const QString stamp = QStringLiteral("20260304170509");

private slots:
    void folderName_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");

        QTest::newRow("no series") << QString() << QString() << "ZELV_EXP";
        QTest::newRow("spaces go") << " 12 34 " << "JOHN DOE" << "1234JOHNDOE";
        QTest::newRow("slash and colon") << "A/1" << "DOE:JOHN" << "A_1DOE_JOHN";
        QTest::newRow("the other forbidden characters") << "\\+=;[],*?\"<>|" << "X" << "_____________X";
        QTest::newRow("control characters") << QString("P\x1b" "1") << QString("N\tA") + QChar(0x7F)
                                            << "P_1N_A_";
        QTest::newRow("only spaces") << "   " << " " << "ZELV_EXP";
        QTest::newRow("accents stay") << "7" << QString::fromUtf8("MÜLLER^JÖRG") << QString::fromUtf8("7MÜLLER^JÖRG");
        // Text that is not valid UTF-16 still loses its slashes; the lone
        // surrogates go too, a whole pair stays.
        QTest::newRow("unpaired surrogates")
            << QString("A") + QChar(0xD800) + "/.." << QString("..") + QChar(0xDC00) + "/x"
            << "A__....__x";
        QTest::newRow("surrogate pair stays") << "1" << QString::fromUtf8("\xF0\x9F\x98\x80/")
                                              << QString::fromUtf8("1\xF0\x9F\x98\x80_");
        QTest::newRow("dots only") << ".." << QString() << "__";
    }

    void folderName()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(zeExportFolderName(id, name, clock), expected + stamp);
    }

    void longNamesAreCutWithinNameMax()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // Two bytes a character in UTF-8: the cut must not split one.
        const QString name = zeExportFolderName(QString(300, QChar(0x00E9)), QString(), clock);
        QVERIFY(name.endsWith(stamp));
        QVERIFY(name.toUtf8().size() <= 200 + stamp.size());
        QCOMPARE(QString::fromUtf8(name.toUtf8()), name);
        QString path;
        QVERIFY(zeCreateExportDir(root.path(), path, name));
        // Taken: the next one still fits with its number.
        QVERIFY(zeCreateExportDir(root.path(), path, name));
        QCOMPARE(path, root.path() + "/" + name + "_1");
        QVERIFY(QFileInfo(path).isDir());
    }

    void takenFoldersAreNumbered()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString name = zeExportFolderName("1", "A", clock);
        QStringList made;
        for (int i = 0; i < 3; ++i) {
            QString path;
            QVERIFY(zeCreateExportDir(root.path(), path, name));
            made << QFileInfo(path).fileName();
        }
        QCOMPARE(made, (QStringList{name, name + "_1", name + "_2"}));
        // A file in the way is skipped too.
        QFile blocker(root.filePath(name + "_3"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QString path;
        QVERIFY(zeCreateExportDir(root.path(), path, name));
        QCOMPARE(QFileInfo(path).fileName(), name + "_4");
    }

    void refusedFolders()
    {
        QString path;
        QVERIFY(!zeCreateExportDir(QStringLiteral("/nonexistent-parent-of-export"), path, "X"));
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // A name over NAME_MAX is refused by the file system, not by a crash.
        QVERIFY(!zeCreateExportDir(root.path(), path, QString(300, QLatin1Char('x'))));
        // A name that is not one new folder inside the parent.
        for (const QString& name : {QString("."), QString(".."), QString("a/b"), QString("../up"), QString()}) {
            QVERIFY2(!zeCreateExportDir(root.path(), path, name), qPrintable(name));
            QVERIFY(path.isEmpty());
        }
        QVERIFY(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    void filesTakeTheFirstFreeNumber()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QFile taken(root.filePath("1.jpeg"));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();
        QStringList names;
        for (int i = 0; i < 3; ++i) {
            const QString file = zeCreateExportFileName(root.path(), "jpeg");
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            names << QFileInfo(file).fileName();
        }
        QCOMPARE(names, (QStringList{"2.jpeg", "3.jpeg", "4.jpeg"}));
        // Without an extension: no dot; 1 is free.
        QCOMPARE(zeCreateExportFileName(root.path(), QString()), root.path() + "/1");
    }
};

QTEST_GUILESS_MAIN(TstExportNames)
#include "tst_export_names.moc"
