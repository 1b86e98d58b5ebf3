// DICOM export through the real window: copies of the current image, the
// view, the series and every series of the box with the patient's name, ID,
// birth date and institution replaced, everything else as it was; read back
// with dcmdump and DCMTK.
#include "ZeDicom.h"
#include "ZeExportPages.h"
#include "ZeExportWizard.h"
#include "ZeGridBoxItem.h"
#include "ZeProgressDialog.h"
#include "ZeResources.h"
#include "ZeWindowTestKit.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTranslator>
#include <QTemporaryDir>
#include <QTest>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcmetinf.h"

#include <functional>

namespace {

// The texts are compared letter for letter with what the window reports. Where the folder's name
// is not predicted, the tests cut this prefix off the message and take the rest as the path, so
// nothing may follow the folder in it.
const QString success = QStringLiteral("EXPORT: Succesfull export to ");
// Expected when the export ended early or a file failed but at least one copy was written; the
// copies already made stay in the folder.
const QString withErrors = QStringLiteral("WARNING: Export with errors to ");
// Expected when no copy was written at all: the folder could not be used, the target number is not
// a known one, or the export was cancelled before its first file.
const QString saveError =
    QStringLiteral("WARNING: There was an error on saving the image. The image was not save it.");
// The same moment that open() puts into exportNow, 2026-01-02 03:04:05, written as year, month,
// day, hour, minute and second. The two must change together, or no expected folder name matches.
const QString stamp = QStringLiteral("20260102030405");

// A fresh map for each call, so a test can overwrite single entries without touching another test.
// The keys are the ones exportDicom reads; the birth date's text is not written as it stands but
// leaves the element empty.
QMap<QString, QString> anonymous()
{
    return {{"PatientsName", "ANONIMOUS"},
            {"PatientId", "ANONIMOUS"},
            {"PatientsBirthDate", "ANONIMOUS"},
            {"InstitutionName", "ANONIMOUS"}};
}

// Sorted as text, so "10" would come before "2"; the exports here stay below ten files. A folder
// that does not exist gives an empty list too, just like an empty one.
QStringList filesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The raw bytes of a string attribute, as stored.
QByteArray rawValue(const QString& file, const DcmTagKey& tag)
{
    // Looks at the top level of the dataset only. A file that cannot be loaded gives
    // "<unreadable>" instead of an empty value, so a test expecting an empty attribute cannot pass
    // on a broken copy.
    DcmFileFormat format;
    if (format.loadFile(QFile::encodeName(file).constData()).bad())
        return "<unreadable>";
    const char* value = nullptr;
    // An absent attribute and one present without a value end the same way here, as an empty
    // array.
    if (format.getDataset()->findAndGetString(tag, value).bad() || !value)
        return QByteArray();
    // The pointer leads into the dataset owned by format, which is gone on return, so the bytes
    // are copied.
    return QByteArray(value);
}

// Read from the meta header, not the dataset. When the file does not load or the element is
// missing, the result is a null string.
QString transferSyntax(const QString& file)
{
    DcmFileFormat format;
    if (format.loadFile(QFile::encodeName(file).constData()).bad())
        return QString();
    const char* value = nullptr;
    format.getMetaInfo()->findAndGetString(DCM_TransferSyntaxUID, value);
    return QString::fromLatin1(value);
}

// The dataset as dcmdump prints it in full, without the four replaced
// attributes, the lengths and the item and sequence delimiters a new
// encoding may change.
QStringList datasetDump(const QString& file)
{
    // With +L long values are printed whole instead of being cut short, so a difference far into
    // the pixel data shows. With -dc values are not corrected on reading, so padding is compared
    // as stored.
    QProcess p;
    p.start(QStringLiteral("dcmdump"), {"-q", "+L", "-dc", file});
    // A dcmdump that does not start or takes over a minute gives an empty list, and two empty
    // lists compare equal; a test that relies on the comparison needs to know that the dump holds
    // lines.
    if (!p.waitForFinished(60000))
        return {};
    QStringList lines;
    // Cuts the trailing remark with length, multiplicity and name: "(0028,0010) US 16    #   2, 1
    // Rows" becomes "(0028,0010) US 16".
    static const QRegularExpression comment(QStringLiteral("\\s*#.*$"));
    static const QRegularExpression sequence(QStringLiteral("\\((Sequence|Item) with (explicit|undefined) length[^)]*\\)"));
    // Latin-1 turns each byte into one character, so texts in any character set can be compared
    // without decoding them or losing bytes.
    for (QString line : QString::fromLatin1(p.readAllStandardOutput()).split('\n')) {
        // Group 0002 is the meta header, which belongs to the file and not to the dataset; the
        // tests compare its transfer syntax separately. The tags are looked for anywhere in the
        // line, so indented elements inside sequences are left out as well.
        if (line.contains("(0002,") || line.contains("(0010,0010)") || line.contains("(0010,0020)") ||
            line.contains("(0010,0030)") || line.contains("(0008,0080)") || line.contains("Delimitation") ||
            line.trimmed().isEmpty() || line.startsWith("# Dicom-"))
            continue;
        line.remove(comment);
        line.replace(sequence, QStringLiteral("(\\1)"));
        lines << line;
    }
    return lines;
}

// Cancels every export progress dialog as it is shown.
class CancelOnShow : public QObject
{
public:
    // Meant to be installed on the application, because the dialog does not exist before the
    // export starts. It then sees the events of all objects, and the cast picks out the progress
    // dialogs.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<ZeProgressDialog*>(object))
                dialog->cancel();
        }
        // The event is passed on, so the dialog is still shown normally and the export meets the
        // cancel as it would a user's.
        return false;
    }
};

} // namespace

// Each test opens a window of its own on one of the media built once in initTestCase, exports into
// its own temporary folder and then checks the messages and the files. The media are shared
// between the tests, so a test that changes one must be the only one to use it, as with damaged.
class TestWindowExportDicom : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString medium;    // SE1 3 CT ISO_IR 100, SE2 40-frame XA, SE3 JPEG CT, SE4 one CT ISO_IR 192
    QString damaged;   // SE1 of 3 (the test spoils the second and removes the third)
    QString multiFrame; // one 40-frame object alone
    QString sets;       // SE1 CT ISO_IR 126, SE2 CT ISO_IR 100, SE3 CT ISO 2022 IR 87, names in their set

    // Needs a DICOMDIR at the root of path. The clock is fixed after the window has opened and
    // before any export, which makes the folder names predictable. Returns false if the box does
    // not come up as a 1 by 1 grid or the expansion takes over 30 seconds, so callers wrap it in
    // QVERIFY.
    bool open(ScriptedWindow& window, const QString& path)
    {
        if (!openOnScreen(window, path + "/DICOMDIR") || !currentBoxShowingGrid(window, 1, 1))
            return false;
        window.exportNow = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        return QTest::qWaitFor([&window]() { return window.isExpansionDone(); }, 30000);
    }

    QString sourceOf(const QString& folder, int n) const
    {
        // The number is padded to four digits: sourceOf("SE1", 2) is SE1/IM0002 on the medium. The
        // first arg() fills two places at once and leaves %3 for the second.
        return QStringLiteral("%1/%2/IM%3").arg(medium, folder).arg(n, 4, 10, QLatin1Char('0'));
    }

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        const QString gen = QStringLiteral(ZE_ZEGEN);
        // All four series of the medium get the same patient and study UID, so they form one
        // study; the series number and series UID tell them apart.
        const QStringList patient{"--patient", "DOE^JOHN", "--patient-id", "P1", "--study-uid",
                                  "1.2.826.0.9.24.2", "--institution", "HOSPITAL", "--birth-date", "19700101"};
        medium = work.path() + "/medium";
        QVERIFY(runTool(gen, QStringList{"series", "--out-dir", medium + "/SE1", "--count", "3", "--rows", "16",
                                         "--cols", "16", "--modality", "CT", "--charset", "ISO_IR 100",
                                         "--series-number", "1", "--series-uid", "1.2.826.0.9.24.2.1"} + patient));
        QDir().mkpath(medium + "/SE2");
        QVERIFY(runTool(gen, QStringList{"image", "--out", medium + "/SE2/IM0001", "--modality", "XA", "--frames",
                                         "40", "--rows", "16", "--cols", "16", "--series-number", "2", "--series-uid", "1.2.826.0.9.24.2.2"} + patient));
        QDir().mkpath(medium + "/SE3");
        // The uncompressed image is written outside the medium, so the recursive dcmmkdir below
        // finds only its JPEG copy in SE3.
        QVERIFY(runTool(gen, QStringList{"image", "--out", work.path() + "/plain", "--modality", "CT", "--rows",
                                         "32", "--cols", "32", "--series-number", "3", "--series-uid", "1.2.826.0.9.24.2.3"} + patient));
        // Without further options dcmcjpeg encodes losslessly, which gives the transfer syntax
        // ending in .70 that typedNameAndEveryTarget expects in the copy.
        QVERIFY(runTool("dcmcjpeg", {work.path() + "/plain", medium + "/SE3/IM0001"}));
        QVERIFY(runTool(gen, QStringList{"series", "--out-dir", medium + "/SE4", "--count", "1", "--rows", "16",
                                         "--cols", "16", "--modality", "CT", "--charset", "ISO_IR 192",
                                         "--series-number", "4", "--series-uid", "1.2.826.0.9.24.2.4"} + patient));
        // The DVD profile takes the JPEG copy too.
        QVERIFY(runTool("dcmmkdir", {"+id", medium, "-Pdv", "+r", "+D", medium + "/DICOMDIR"}));

        damaged = work.path() + "/damaged";
        // All three files are intact while the DICOMDIR is made, so it lists them all;
        // unreadableAndMissingFiles does its harm only later.
        QVERIFY(runTool(gen, QStringList{"series", "--out-dir", damaged + "/SE1", "--count", "3", "--rows", "16",
                                         "--cols", "16", "--series-number", "1"} + patient));
        QVERIFY(makeDicomDir(damaged));

        multiFrame = work.path() + "/multiframe";
        QDir().mkpath(multiFrame + "/SE1");
        QVERIFY(runTool(gen, QStringList{"image", "--out", multiFrame + "/SE1/IM0001", "--modality", "XA",
                                         "--frames", "40", "--rows", "16", "--cols", "16"} + patient));
        QVERIFY(makeDicomDir(multiFrame));

        sets = work.path() + "/sets";
        // The order matters: entry i becomes series i + 1, and typedTextsInTheFilesSet expects its
        // sets and study descriptions in this order. The backslash in the third set leaves the
        // first value empty, which means the default repertoire, with JIS X 0208 reached through
        // escape sequences.
        const struct
        {
            const char* set;
            const char* name;
        } files[] = {{"ISO_IR 126", "Διονυσιος"}, {"ISO_IR 100", "Müller^Jürgen"},
                     {"\\ISO 2022 IR 87", "Yamada^Tarou=山田^太郎"}};
        for (int i = 0; i < 3; ++i) {
            // The name is stored as the study description as well. The export does not replace
            // that one, so it shows whether the file's other texts survive a change of character
            // set.
            QVERIFY(runTool(gen, {"series", "--out-dir", sets + QStringLiteral("/SE%1").arg(i + 1), "--count", "1",
                                  "--rows", "16", "--cols", "16", "--modality", "CT", "--charset", files[i].set,
                                  "--encode", "--patient", QString::fromUtf8(files[i].name), "--patient-id", "P7",
                                  "--study-description", QString::fromUtf8(files[i].name), "--study-uid",
                                  "1.2.826.0.9.24.7", "--series-number", QString::number(i + 1)}));
        }
        QVERIFY(makeDicomDir(sets));
    }

    // The wizard's defaults: "ANONIMOUS" for the name, the ID and the
    // institution, no birth date (a DA element holds dates only), the folder
    // named from them, everything else untouched.
    void currentImageWithTheDefaults()
    {
        QTemporaryDir root;
        ScriptedWindow window;
        QVERIFY(open(window, medium));
        // The third argument chooses the target: 0 the current image, 1 the view, 2 the series, 3
        // every series of the box.
        window.exportDicom(anonymous(), root.path(), 0, false);
        // The folder is named from the patient ID, the name and the time, in that order; both
        // texts are "ANONIMOUS" here, hence the repetition.
        const QString folder = root.path() + "/ANONIMOUSANONIMOUS" + stamp;
        QCOMPARE(window.messages, QStringList{success + folder});
        QCOMPARE(window.openedFolders, QStringList{folder});
        QCOMPARE(filesOf(folder), QStringList{"1"});
        const QString copy = folder + "/1";
        for (const DcmTagKey& tag : {DCM_PatientName, DCM_PatientID, DCM_InstitutionName})
            QCOMPARE(rawValue(copy, tag), QByteArray("ANONIMOUS"));
        QCOMPARE(rawValue(copy, DCM_PatientBirthDate), QByteArray());
        QCOMPARE(datasetDump(copy), datasetDump(sourceOf("SE1", 1)));
        // Guards the comparison above, which two failed dumps would also pass.
        QVERIFY(!datasetDump(copy).isEmpty());
        // datasetDump() leaves out the meta header, so an unwanted re-encoding has to be looked
        // for here.
        QCOMPARE(transferSyntax(copy), transferSyntax(sourceOf("SE1", 1)));
        QCOMPARE(rawValue(copy, DCM_SOPInstanceUID), rawValue(sourceOf("SE1", 1), DCM_SOPInstanceUID));
    }

    // The files column is the number of copies expected, steps the maximum of the progress dialog.
    void typedNameAndEveryTarget_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("steps");
        QTest::newRow("current view") << 1 << 1 << 1;
        QTest::newRow("current series") << 2 << 3 << 3;
        // Three CT, one multi-frame, one JPEG and one Unicode file make 6. Were each of the 40
        // frames counted, it would be 45.
        QTest::newRow("every series, the multi-frame one step") << 3 << 6 << 6;
    }

    void typedNameAndEveryTarget()
    {
        QFETCH(int, mode);
        QFETCH(int, files);
        QFETCH(int, steps);
        QTemporaryDir root;
        ScriptedWindow window;
        QVERIFY(open(window, medium));
        QMap<QString, QString> map = anonymous();
        map["PatientsName"] = "DOE JOHN";
        // Spaces at the ends and in the middle show the difference between the two uses: the
        // folder name drops them all, giving "1234" before "DOEJOHN", while the dataset keeps
        // them.
        map["PatientId"] = " 12 34 ";
        window.exportDicom(map, root.path(), mode, false);
        const QString folder = root.path() + "/1234DOEJOHN" + stamp;
        QCOMPARE(window.messages, QStringList{success + folder});
        QCOMPARE(filesOf(folder).size(), files);
        QVERIFY(window.shownProgressDialog());
        QCOMPARE(window.shownProgressDialog()->maximum(), steps);
        for (const QString& file : filesOf(folder)) {
            QCOMPARE(rawValue(folder + "/" + file, DCM_PatientName), QByteArray("DOE JOHN"));
            // Stored as typed; DCMTK drops the trailing padding on reading.
            QCOMPARE(rawValue(folder + "/" + file, DCM_PatientID), QByteArray(" 12 34"));
        }
        // Only the export of every series has a fixed list of sources to hold the copies against.
        if (mode != 3)
            return;
        // Series order: the three CT, the multi-frame object, the JPEG CT, the Unicode CT.
        const QStringList sources{sourceOf("SE1", 1), sourceOf("SE1", 2), sourceOf("SE1", 3),
                                  sourceOf("SE2", 1), sourceOf("SE3", 1), sourceOf("SE4", 1)};
        // Copies are numbered from 1 straight through the series, so i = 3 is file "4", the
        // multi-frame object of SE2.
        for (int i = 0; i < sources.size(); ++i) {
            const QString copy = folder + "/" + QString::number(i + 1);
            QCOMPARE(rawValue(copy, DCM_SOPInstanceUID), rawValue(sources.at(i), DCM_SOPInstanceUID));
            QCOMPARE(transferSyntax(copy), transferSyntax(sources.at(i)));
            QCOMPARE(datasetDump(copy), datasetDump(sources.at(i)));
        }
        QCOMPARE(rawValue(folder + "/4", DCM_NumberOfFrames), QByteArray("40"));
        // JPEG lossless: the compressed image is copied as it is, not unpacked.
        QCOMPARE(transferSyntax(folder + "/5"), QStringLiteral("1.2.840.10008.1.2.4.70"));
    }

    // A typed "Müller" is UTF-8 in the Unicode dataset and Latin-1 in the other.
    void characterSets()
    {
        QTemporaryDir root;
        ScriptedWindow window;
        QVERIFY(open(window, medium));
        QMap<QString, QString> map = anonymous();
        map["PatientsName"] = QString::fromUtf8("Müller");
        map["InstitutionName"] = QString::fromUtf8("Klinik Süd");
        window.exportDicom(map, root.path(), 3, false);
        const QString folder = root.path() + QString::fromUtf8("/ANONIMOUSMüller") + stamp;
        QCOMPARE(window.messages, QStringList{success + folder});
        // File 1 comes from SE1, declared ISO_IR 100, where "ü" is the single byte FC; file 6
        // comes from SE4 in UTF-8, where it takes two bytes.
        QCOMPARE(rawValue(folder + "/1", DCM_PatientName), QByteArray("M\xFCller"));
        // The literal is split because a hex escape takes all hex digits that follow, and "d" is
        // one: unsplit it would be read as \xFCd.
        QCOMPARE(rawValue(folder + "/1", DCM_InstitutionName), QByteArray("Klinik S\xFC" "d"));
        QCOMPARE(rawValue(folder + "/6", DCM_PatientName), QString::fromUtf8("Müller").toUtf8());
        QCOMPARE(rawValue(folder + "/6", DCM_InstitutionName), QString::fromUtf8("Klinik Süd").toUtf8());
    }

    // Typed Greek and Latin-1 names: each file keeps its own set when the set
    // holds the text, else becomes UTF-8 (ISO_IR 192); DCMTK reads every
    // copy, by the set it declares, as the user typed it and its other texts
    // as they were.
    void typedTextsInTheFilesSet_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("institution");
        QTest::addColumn<QStringList>("writtenSets");
        // The sets stand in the order of the sources: Greek, Latin-1, Japanese. Only the first
        // holds this name; JIS X 0208 has Greek letters but not the accented ones.
        QTest::newRow("Greek") << QString::fromUtf8("Παπαδόπουλος^Γιάννης") << QString::fromUtf8("Νοσοκομείο")
                               << QStringList{"ISO_IR 126", "ISO_IR 192", "ISO_IR 192"};
        // One text that does not fit is enough to change the file's set: the Japanese set could
        // hold the institution, but not the "ü" of the name.
        QTest::newRow("Latin-1 and CJK") << QString::fromUtf8("Müller") << QString::fromUtf8("Инт 病院")
                                         << QStringList{"ISO_IR 192", "ISO_IR 192", "ISO_IR 192"};
        // The Greek set has no "ü", so only the second file keeps its own.
        QTest::newRow("Latin-1") << QString::fromUtf8("Müller") << QString::fromUtf8("Klinik Süd")
                                 << QStringList{"ISO_IR 192", "ISO_IR 100", "ISO_IR 192"};
        // JIS X 0208 holds the kanji (and the Cyrillic): the Japanese file
        // keeps its code extension.
        QTest::newRow("Japanese") << QString::fromUtf8("Yamada^Hanako=山田^花子") << QString::fromUtf8("Инт 病院")
                                  << QStringList{"ISO_IR 192", "ISO_IR 192", "\\ISO 2022 IR 87"};
    }
    void typedTextsInTheFilesSet()
    {
        QFETCH(QString, name);
        QFETCH(QString, institution);
        QFETCH(QStringList, writtenSets);
        const QStringList studies{QString::fromUtf8("Διονυσιος"), QString::fromUtf8("Müller^Jürgen"),
                                  QString::fromUtf8("Yamada^Tarou=山田^太郎")};
        QTemporaryDir root;
        ScriptedWindow window;
        QVERIFY(open(window, sets));
        QMap<QString, QString> map = anonymous();
        map["PatientsName"] = name;
        map["InstitutionName"] = institution;
        window.exportDicom(map, root.path(), 3, false);
        QCOMPARE(window.messages.size(), 1);
        QVERIFY2(window.messages.first().startsWith(success), qPrintable(window.messages.first()));
        // The path is taken from the message, so the test does not depend on how names with "^" or
        // "=" are turned into a folder name.
        const QString folder = window.messages.first().mid(success.size());
        QCOMPARE(filesOf(folder).size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QString copy = folder + "/" + QString::number(i + 1);
            QCOMPARE(QString::fromLatin1(rawValue(copy, DCM_SpecificCharacterSet)), writtenSets.at(i));
            if (writtenSets.at(i).contains("ISO 2022")) {
                // DCMTK over glibc's iconv cannot convert JIS X 0208: the
                // viewer's own reader, and the bytes are the extension's.
                QVERIFY(rawValue(copy, DCM_PatientName).contains("\x1b$B"));
                ZeDicom read(copy);
                read.load();
                QCOMPARE(read.stringValue("PatientName"), name);
                QCOMPARE(read.stringValue("InstitutionName"), institution);
                QCOMPARE(read.stringValue("StudyDescription"), studies.at(i));
                continue;
            }
            // dcmdump converts by the declared set.
            QProcess dump;
            // +U8 converts the output to UTF-8, starting from the set the file declares, so a
            // wrong declaration would show up as wrong text. Each +P limits the dump to one
            // attribute.
            dump.start("dcmdump", {"-q", "+U8", "+P", "PatientName", "+P", "InstitutionName", "+P",
                                   "StudyDescription", copy});
            QVERIFY(dump.waitForFinished(60000));
            const QString text = QString::fromUtf8(dump.readAllStandardOutput());
            // dcmdump prints text values in square brackets; including them makes the whole value
            // match, not just a part of it.
            QVERIFY2(text.contains("[" + name + "]"), qPrintable(text));
            QVERIFY2(text.contains("[" + institution + "]"), qPrintable(text));
            QVERIFY2(text.contains("[" + studies.at(i) + "]"), qPrintable(text));
        }
    }

    // The birth date is a date or nothing: the default writes none, a typed
    // date is written as DICOM writes dates, any other text is refused with
    // a word to the user and nothing is written.
    void birthDates_data()
    {
        QTest::addColumn<QString>("typed");
        // The raw bytes expected in the copy. An empty array stands for an element without a
        // value, and "<refused>" is only a mark that no export may take place.
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("default") << "ANONIMOUS" << QByteArray();
        QTest::newRow("Italian default") << QString::fromUtf8("ANONIMO") << QByteArray();
        QTest::newRow("DICOM date") << "19800131" << QByteArray("19800131");
        QTest::newRow("shown date") << "31/01/1980" << QByteArray("19800131");
        // Eight digits in the right form, but February has no 31st: the form alone is not enough.
        QTest::newRow("no such day") << "19800231" << QByteArray("<refused>");
        QTest::newRow("words") << "yesterday" << QByteArray("<refused>");
    }
    void birthDates()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, written);
        QTemporaryDir root;
        ScriptedWindow window;
        QVERIFY(open(window, medium));
        QMap<QString, QString> map = anonymous();
        map["PatientsBirthDate"] = typed;
        // This row tests the default as the Italian interface words it, so the Italian texts must
        // be loaded during the export. The translator is taken out before the checks, since a
        // failing check leaves the function at once.
        const bool italian = typed == QString::fromUtf8("ANONIMO");
        QTranslator translator;
        if (italian) {
            QVERIFY(translator.load(QStringLiteral(":/resources/zeDICOM_it")));
            QCoreApplication::installTranslator(&translator);
        }
        window.exportDicom(map, root.path(), 0, false);
        if (italian)
            QCoreApplication::removeTranslator(&translator);
        if (written == "<refused>") {
            QCOMPARE(window.messages.size(), 1);
            QVERIFY2(window.messages.first().startsWith("EXPORT: The birth date \"" + typed + "\" is not a date"),
                     qPrintable(window.messages.first()));
            // Not even an empty export folder may be left behind, so the date has to be checked
            // before the folder is made.
            QVERIFY(QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
            return;
        }
        const QString folder = root.path() + "/ANONIMOUSANONIMOUS" + stamp;
        QCOMPARE(window.messages.size(), 1);
        // Only the end is compared, because the Italian row may word the message differently.
        QVERIFY2(window.messages.first().endsWith(folder), qPrintable(window.messages.first()));
        QCOMPARE(rawValue(folder + "/1", DCM_PatientBirthDate), written);
    }

    // Export pressed with a birth date that is not a date: the page says so
    // and the wizard stays open with everything typed, before any folder is
    // asked for; once mended, the same Export writes the copy.
    void wizardRefusesABirthDateOnItsPage()
    {
        QTemporaryDir root;
        TestSetup setup(root.path() + "/setup", "[TOOLBAR]\nexpert=1\n");
        ScriptedWindow window;
        // The steps of open() are repeated here because this test works the window by keyboard and
        // needs it active, which open() does not ask for.
        QVERIFY(openOnScreen(window, medium + "/DICOMDIR", WindowShown::Active));
        QVERIFY(currentBoxShowingGrid(window, 1, 1));
        window.exportNow = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        window.exportFolder = root.path();
        QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
        // The wizard may be deleted once it has finished; the QPointer then turns null instead of
        // dangling, and the checks below rely on that.
        QPointer<ZeExportWizard> wizard = window.exportWizardShown();
        QVERIFY2(wizard, "Ctrl+X opened no wizard");
        wizard->setField(QStringLiteral("dicomNode"), true);
        wizard->next();
        QCOMPARE(wizard->currentId(), int(ZeExportWizard::Dicom));
        DicomPage* page = wizard->dicomPage();
        const QString name = QString::fromUtf8("Παπαδόπουλος^Γιάννης");
        wizard->setField(QStringLiteral("name"), name);
        QLineEdit* date = page->birthDateEdit();
        // Selecting first makes the typed text replace what the field holds instead of being added
        // to it.
        date->selectAll();
        QTest::keyClicks(date, QStringLiteral("31/02/1980"));
        QAbstractButton* finish = wizard->button(QWizard::FinishButton);
        QVERIFY(finish->isVisible() && finish->isEnabled());
        QTest::mouseClick(finish, Qt::LeftButton);

        QVERIFY(wizard && wizard->isVisible());
        QCOMPARE(wizard->currentId(), int(ZeExportWizard::Dicom));
        QVERIFY(page->refusalLabel()->isVisible());
        QVERIFY2(page->refusalLabel()->text().startsWith("The birth date \"31/02/1980\" is not a date"),
                 qPrintable(page->refusalLabel()->text()));
        QCOMPARE(wizard->field(QStringLiteral("name")).toString(), name);
        QCOMPARE(date->text(), QStringLiteral("31/02/1980"));
        // No question for a folder yet: the refusal comes from the page, before the window takes
        // over.
        QCOMPARE(window.exportFolderQuestions, 0);
        QCOMPARE(window.messages, QStringList());

        // Typing again takes the message away; a date exports.
        date->selectAll();
        QTest::keyClicks(date, QStringLiteral("28/02/1980"));
        QVERIFY(!page->refusalLabel()->isVisible());
        QTest::mouseClick(finish, Qt::LeftButton);
        QCOMPARE(window.exportFolderQuestions, 1);
        QCOMPARE(window.messages.size(), 1);
        QVERIFY2(window.messages.first().startsWith(success), qPrintable(window.messages.first()));
        const QString folder = window.messages.first().mid(success.size());
        QCOMPARE(rawValue(folder + "/1", DCM_PatientBirthDate), QByteArray("19800228"));
        // The current image is in ISO_IR 100, which has no Greek, so the copy is switched to
        // UTF-8.
        QCOMPARE(rawValue(folder + "/1", DCM_PatientName), name.toUtf8());
        // Closing may need another turn of the event loop, so the check is repeated for a while; a
        // deleted wizard and a hidden one both pass.
        QTRY_VERIFY(wizard.isNull() || !wizard->isVisible());
    }

    // A replacement that cannot be written: no copy, so the file counts as
    // failed (the export's reports are those of unreadable files).
    void unwritableReplacement()
    {
        // Never loaded, so there is no dataset to write the replacements into, and
        // anonymizeDataset must return false; anonymizedCopy must pass such a failure on as a null
        // pointer.
        ZeDicom unloaded(sourceOf("SE1", 1));
        QVERIFY(!ZeWindow::anonymizeDataset(anonymous(), &unloaded));
        QCOMPARE(ZeWindow::anonymizedCopy(anonymous(), new ZeDicom(sourceOf("SE1", 1))), nullptr);
    }

    void multiFrameSeriesIsOneFile()
    {
        QTemporaryDir root;
        ScriptedWindow window;
        QVERIFY(open(window, multiFrame));
        // Target 2, the whole series: its 40 frames live in one object, so one file is expected
        // that still holds all of them.
        window.exportDicom(anonymous(), root.path(), 2, false);
        const QString folder = root.path() + "/ANONIMOUSANONIMOUS" + stamp;
        QCOMPARE(window.messages, QStringList{success + folder});
        QCOMPARE(filesOf(folder), QStringList{"1"});
        QCOMPARE(rawValue(folder + "/1", DCM_NumberOfFrames), QByteArray("40"));
    }

    // An unreadable file and a missing one count as failures; the good copy stays.
    void unreadableAndMissingFiles()
    {
        QTemporaryDir root;
        ScriptedWindow window;
        QVERIFY(open(window, damaged));
        // Spoiled and taken from the medium once the window has shown it.
        writeBytes(damaged + "/SE1/IM0002", QByteArray(600, 'x'));
        // Of the three files one is intact, one holds 600 bytes that are no DICOM and one is gone.
        // This changes the shared medium for good, so no other test may count on it.
        QVERIFY(QFile::remove(damaged + "/SE1/IM0003"));
        window.exportDicom(anonymous(), root.path(), 2, false);
        const QString folder = root.path() + "/ANONIMOUSANONIMOUS" + stamp;
        QCOMPARE(window.messages, QStringList{withErrors + folder});
        QCOMPARE(filesOf(folder), QStringList{"1"});
        // The folder is opened for the user even after errors, as it holds a usable copy.
        QCOMPARE(window.openedFolders, QStringList{folder});
    }

    void cancelledExports()
    {
        QTemporaryDir root;
        ScriptedWindow window;
        QVERIFY(open(window, medium));
        // After the first file.
        QMetaObject::Connection once;
        // The connection is held in a variable declared beforehand so that the slot can cut it on
        // its first call; the cancel thus comes exactly once, after the first of six files.
        once = connect(&window, &ZeWindow::imageExported, this, [&window, &once]() {
            disconnect(once);
            if (window.shownProgressDialog())
                window.shownProgressDialog()->cancel();
        });
        window.exportDicom(anonymous(), root.path(), 3, false);
        const QString first = root.path() + "/ANONIMOUSANONIMOUS" + stamp;
        QCOMPARE(window.messages, QStringList{withErrors + first});
        QCOMPARE(filesOf(first), QStringList{"1"});

        // Before any file.
        window.messages.clear();
        CancelOnShow canceller;
        qApp->installEventFilter(&canceller);
        // The clock has not moved, so this export gets the same folder name as the one before;
        // that folder exists, and "_1" is added to the new one.
        window.exportDicom(anonymous(), root.path(), 2, false);
        qApp->removeEventFilter(&canceller);
        QCOMPARE(window.messages, QStringList{saveError});
        QCOMPARE(filesOf(first + "_1"), QStringList());
    }

    void refusedAndCancelledFolders()
    {
        QTemporaryDir root;
        ScriptedWindow window;
        QVERIFY(open(window, medium));
        // The parent folder "missing" does not exist, and the export reports an error instead of
        // creating the whole path. The next call uses a target outside 0 to 3 and ends in the same
        // message.
        window.exportDicom(anonymous(), root.filePath("missing/deeper"), 0, false);
        window.exportDicom(anonymous(), root.path(), 7, false);
        QCOMPARE(window.messages, (QStringList{saveError, saveError}));
        window.messages.clear();
        // An empty folder is what a cancelled folder question amounts to: the user changed their
        // mind, so no message is shown.
        window.exportDicom(anonymous(), QString(), 0, false);
        QCOMPARE(window.messages, QStringList());
    }
};

// Supplies a main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestWindowExportDicom)
#include "tst_window_export_dicom.moc"
