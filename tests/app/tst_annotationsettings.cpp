// The annotation layout reader: sections and their fallback, positions and
// line numbers, the configuration copy against the compiled-in one.
#include "ZeAnnotationSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// <root>/bin as the executable folder, with <root>/config/annotation.ini
// holding `ini` (no file when `ini` is null).
QString programFolder(const QTemporaryDir& root, const QByteArray& ini)
{
    QDir(root.path()).mkpath(QStringLiteral("bin"));
    QDir(root.path()).mkpath(QStringLiteral("config"));
    if (!ini.isNull()) {
        QFile f(root.path() + QStringLiteral("/config/annotation.ini"));
        f.open(QIODevice::WriteOnly);
        f.write(ini);
    }
    return root.path() + QStringLiteral("/bin");
}

QStringList templates(const QList<tag_Annotation>& list)
{
    QStringList out;
    for (const tag_Annotation& a : list)
        out << QStringLiteral("%1:%2=%3").arg(a.position).arg(a.line).arg(a.templateText);
    return out;
}

} // namespace

class TstAnnotationSettings : public QObject
{
    Q_OBJECT

private slots:
    void compiledInLayouts();
    void ownCopyReplacesTheCompiledIn();
    void brokenCopyFallsBack_data();
    void brokenCopyFallsBack();
    void noFileGivesNoLines();
};

void TstAnnotationSettings::compiledInLayouts()
{
    QTemporaryDir root;
    ZeAnnotationSettings settings(programFolder(root, QByteArray()));
    QVERIFY(settings.fileName().startsWith(QLatin1String(":/resources")));
    // OT has no section: the ten DEFAULT lines, nothing at the bottom.
    int total = 0;
    for (int position = 0; position < 8; ++position) {
        const QList<tag_Annotation> list = settings.annotations(QStringLiteral("OT"), position);
        total += list.size();
        if (position >= 5)
            QVERIFY(list.isEmpty());
    }
    QCOMPARE(total, 10);
    const QList<tag_Annotation> topLeft = settings.annotations(QStringLiteral("OT"), 0);
    QCOMPARE(topLeft.size(), 5);
    const tag_Annotation& first = topLeft.first();
    QCOMPARE(first.templateText, QStringLiteral("@PatientName@"));
    QVERIFY(first.firstText.isEmpty() && first.text.isEmpty());
    QVERIFY(!first.color.isValid());
    QCOMPARE(first.font, QFont());
    QCOMPARE(first.position, 0);
    QCOMPARE(first.line, 1);
    // Names compare exactly: "ct" is not "CT".
    QCOMPARE(templates(settings.annotations(QStringLiteral("ct"), 0)),
             templates(settings.annotations(QStringLiteral("DEFAULT"), 0)));
    QCOMPARE(settings.annotations(QStringLiteral("CT"), 0).at(4).templateText, QStringLiteral("Acc: @AccessionNumber@"));
    QCOMPARE(templates(settings.annotations(QStringLiteral("CT"), 3)), QStringList{"3:1=@ImageLaterality@"});
    // Any other position number reads the bare numbers: none in this file.
    QVERIFY(settings.annotations(QStringLiteral("CT"), 8).isEmpty());
    QVERIFY(settings.annotations(QStringLiteral("CT"), -1).isEmpty());
}

void TstAnnotationSettings::ownCopyReplacesTheCompiledIn()
{
    QTemporaryDir root;
    ZeAnnotationSettings settings(programFolder(root, "[CT]\n"
                                                      "bottom_left_2=@KVP@\n"
                                                      "bottom_left_0=never\n"
                                                      "bottom_left_21=never\n"
                                                      "top_left_3=  Name, Sex: @PatientName@ @PatientSex@  \n"
                                                      "[ct]\n"
                                                      "top_left_1=lower\n"
                                                      "[DEFAULT]\n"
                                                      "top_left_1=@PatientID@\n"));
    QVERIFY(settings.fileName().startsWith(root.path()));
    QCOMPARE(templates(settings.annotations(QStringLiteral("CT"), 5)), QStringList{"5:2=@KVP@"});
    // A comma survives; the INI reader trims the blanks around the value and
    // around each comma.
    QCOMPARE(templates(settings.annotations(QStringLiteral("CT"), 0)),
             QStringList{"0:3=Name,Sex: @PatientName@ @PatientSex@"});
    // The copy replaces the compiled-in file entirely: no CT patient block,
    // no DEFAULT study block, and no fallback per position.
    QVERIFY(settings.annotations(QStringLiteral("CT"), 2).isEmpty());
    QVERIFY(settings.annotations(QStringLiteral("OT"), 2).isEmpty());
    QCOMPARE(templates(settings.annotations(QStringLiteral("OT"), 0)), QStringList{"0:1=@PatientID@"});
    QCOMPARE(templates(settings.annotations(QStringLiteral("ct"), 0)), QStringList{"0:1=lower"});
}

void TstAnnotationSettings::brokenCopyFallsBack_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::newRow("unclosed section") << QByteArray("[CT\ntop_left_1=@KVP@\n");
    QTest::newRow("garbage line") << QByteArray("[CT]\ntop_left_1=@KVP@\ngarbage line without equals\n");
    QTest::newRow("binary") << QByteArray("\x00\x01[\xff\xfe]\n=\n", 10);
}

void TstAnnotationSettings::brokenCopyFallsBack()
{
    QFETCH(QByteArray, ini);
    QTemporaryDir root;
    ZeAnnotationSettings settings(programFolder(root, ini));
    QVERIFY(settings.fileName().startsWith(QLatin1String(":/resources")));
    QCOMPARE(settings.annotations(QStringLiteral("CT"), 0).size(), 5);
}

void TstAnnotationSettings::noFileGivesNoLines()
{
    // Without an executable folder and with an empty copy, the readers still answer.
    QTemporaryDir root;
    ZeAnnotationSettings empty(programFolder(root, QByteArray("")));
    for (int position = 0; position < 8; ++position)
        QVERIFY(empty.annotations(QStringLiteral("CT"), position).isEmpty());
    QCOMPARE(ZeAnnotationSettings::positionPrefix(7), QStringLiteral("bottom_right_"));
    QVERIFY(ZeAnnotationSettings::positionPrefix(8).isEmpty());
}

QTEST_GUILESS_MAIN(TstAnnotationSettings)
#include "tst_annotationsettings.moc"
