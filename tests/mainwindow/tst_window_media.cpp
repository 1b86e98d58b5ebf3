// Media written by other systems, through the real window: names and
// descriptions in the character sets of DICOM as the study dialog, the
// cell's texts and the series button show them; enhanced CT whose rescale
// and window live only in the functional groups; a presentation state with
// a window of its own.
#include "ZeAnnotationText.h"
#include "ZeColorTable.h"
#include "ZeDicomEncode.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeGridItem.h"
#include "ZeMissingGlyphs.h"
#include "ZePatientDialog.h"
#include "ZePDFWidget.h"
#include "ZePdfInternalViewer.h"
#include "ZePreviewWidgets.h"
#include "ZeReportReader.h"
#include "ZeResources.h"
#include "ZeSeriesDescriptionButton.h"
#include "ZeView.h"
#include "ZeWindowTestKit.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcdicdir.h"
#include "dcmtk/dcmdata/dcdirrec.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmimgle/dcmimage.h"

#include <QAction>
#include <QDirIterator>
#include <QProcess>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QTest>
#include <QFontDatabase>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTreeWidget>

#include <cmath>

namespace {

ZeAnnotationText* textAt(const ZeGridItem* cell, int position, int line)
{
    for (QGraphicsItem* child : cell->childItems()) {
        auto* text = dynamic_cast<ZeAnnotationText*>(child);
        if (text && text->position() == position && text->line() == line)
            return text;
    }
    return nullptr;
}

QString plain(const ZeAnnotationText* text)
{
    return text ? text->toPlainText() : QStringLiteral("<none>");
}

// A text of the character set's bytes. The ISO 2022 sets return to the
// default repertoire at every delimiter (a person name's "^" and "=", a
// value's "\"), so each run between delimiters is coded by itself.
QByteArray encoded(const QString& text, const QByteArray& characterSet)
{
    if (characterSet == "ISO_IR 100")
        return QTextCodec::codecForName("ISO-8859-1")->fromUnicode(text);
    if (characterSet == "ISO_IR 126")
        return QTextCodec::codecForName("ISO-8859-7")->fromUnicode(text);
    if (characterSet == "ISO_IR 144")
        return QTextCodec::codecForName("ISO-8859-5")->fromUnicode(text);
    static const struct
    {
        const char* term;
        const char* codec;
    } singleByte[] = {{"ISO_IR 101", "ISO-8859-2"}, {"ISO_IR 148", "ISO-8859-9"}, {"ISO_IR 138", "ISO-8859-8"},
                      {"ISO_IR 127", "ISO-8859-6"}, {"ISO_IR 166", "TIS-620"},    {"GB18030", "GB18030"}};
    for (const auto& set : singleByte) {
        if (characterSet == set.term)
            return QTextCodec::codecForName(set.codec)->fromUnicode(text);
    }
    if (characterSet == "ISO 2022 IR 13\\ISO 2022 IR 87") {
        // Half-width katakana as the G1 bytes of JIS X 0201, kanji and kana
        // through an escape to JIS X 0208 and back.
        std::string bytes, error;
        zeDicomEncode(text.toStdString(), characterSet.toStdString(), bytes, error);
        return QByteArray::fromStdString(bytes);
    }
    if (characterSet.startsWith("\\ISO 2022")) {
        const bool korean = characterSet.endsWith("149");
        QByteArray bytes;
        QString run;
        auto flush = [&]() {
            bool ascii = true;
            for (const QChar c : run)
                ascii = ascii && c.unicode() < 0x80;
            if (ascii)
                bytes += run.toLatin1();
            else if (korean)
                bytes += QByteArray("\x1b$)C") + QTextCodec::codecForName("EUC-KR")->fromUnicode(run);
            else
                bytes += QTextCodec::codecForName("ISO-2022-JP")->fromUnicode(run);
            run.clear();
        };
        for (const QChar c : text) {
            if (c == QLatin1Char('^') || c == QLatin1Char('=') || c == QLatin1Char('\\')) {
                flush();
                bytes += char(c.unicode());
            } else {
                run += c;
            }
        }
        flush();
        return bytes;
    }
    return text.toUtf8();
}

struct CharsetRow
{
    const char* characterSet;
    const char* name;
    const char* study;
    const char* series;
    const char* report; // the title of the patient's structured report
};

// Names after the examples of DICOM's own character-set annexes.
const CharsetRow kCharsetRows[] = {
    {"ISO_IR 100", "Müller^Jürgen", "Schädel nativ", "Kopf ä", "Befund Schädel"},
    {"ISO_IR 126", "Διονυσιος", "Εγκέφαλος χωρίς", "Κεφάλι", "Ακτινολογική έκθεση"},
    {"ISO_IR 144", "Люкceмбypг^Иван", "Головной мозг", "Голова", "Рентгеновский отчёт"},
    {"ISO_IR 192", "Wang^XiaoDong=王^小東", "头部 CT 平扫", "Kopf 王", "放射学报告"},
    {"GB18030", "Wang^XiaoDong=王^小东=𠮷^小东", "头部平扫", "头部𠮷", "放射学报告"},
    {"\\ISO 2022 IR 87", "Yamada^Tarou=山田^太郎=やまだ^たろう", "頭部 単純", "頭部", "放射線科報告"},
    {"\\ISO 2022 IR 149", "Hong^Gildong=洪^吉洞=홍^길동", "뇌 검사", "머리", "영상의학 판독"},
    {"ISO_IR 101", "Wałęsa^Łucja", "Ośrodek Łódź Řeka", "Hlava ů", "Opis badania"},
    {"ISO_IR 148", "Öztürk^Ayşegül", "Beyin ğ Ş", "Baş", "Radyoloji raporu"},
    {"ISO_IR 138", "שרון^דבורה", "ראש ומוח", "ראש", "דוח רדיולוגי"},
    {"ISO_IR 127", "قباني^لنزار", "الرأس", "رأس", "تقرير الأشعة"},
    {"ISO_IR 166", "สมชาย^ใจดี", "ศีรษะ", "หัว", "รายงานรังสี"},
    {"ISO 2022 IR 13\\ISO 2022 IR 87", "ﾔﾏﾀﾞ^ﾀﾛｳ=山田^太郎=やまだ^たろう", "ﾄｳﾌﾞ 頭部", "ｱﾀﾏ", "放射線科報告"},
};

// The dialog's rows as the user sees them, and the patient chosen by its ID.
class DialogWindow : public ScriptedWindow
{
public:
    DialogWindow() : ScriptedWindow(1600, 1000) {}
    QString wantedId;
    QList<QStringList> rows;
    QFont rowFont; // the font the dialog's rows are drawn in

protected:
    QVariantList runPatientDialog(ZePatientDialog* dialog) override
    {
        ++dialogRuns;
        QTreeWidget* tree = dialog->treeWidget;
        if (tree)
            rowFont = tree->font();
        QVariantList answer;
        for (int i = 0; tree && i < tree->topLevelItemCount(); ++i) {
            QStringList texts;
            for (int c = 0; c < tree->columnCount(); ++c)
                texts << tree->topLevelItem(i)->text(c);
            rows << texts;
            if (texts.contains(wantedId))
                answer = {i, -1};
        }
        return answer;
    }
};

// The shown image of the current box, and its cell.
ZeDicomImage* shownImage(ZeGridBoxItem* box)
{
    return box ? box->getCurrentViewDicomImages(false).value(0) : nullptr;
}

ZeGridItem* shownCell(ZeGridBoxItem* box)
{
    ZeDicomImage* image = shownImage(box);
    return image ? dynamic_cast<ZeGridItem*>(image->parentItem()) : nullptr;
}

bool rewriteFile(const QString& path, const std::function<void(DcmDataset*)>& change)
{
    DcmFileFormat file;
    if (file.loadFile(path.toLocal8Bit().constData()).bad())
        return false;
    change(file.getDataset());
    return file.saveFile(path.toLocal8Bit().constData(), file.getDataset()->getOriginalXfer()).good();
}

QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

bool copyTree(const QString& from, const QString& to)
{
    for (const QString& file : filesUnder(from)) {
        const QString target = to + file.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

// Whether any character of the texts is a control character (drawn as a box).
bool holdsControls(const QStringList& texts)
{
    for (const QString& text : texts) {
        for (const QChar c : text) {
            if (c.category() == QChar::Other_Control)
                return true;
        }
    }
    return false;
}

// The DICOMDIR as other toolkits write it: no SpecificCharacterSet in its
// header or in any record, while the files keep theirs.
int stripCharacterSets(const QString& path)
{
    DcmDicomDir dicomDir(path.toLocal8Bit().constData());
    int left = 0;
    std::function<void(DcmDirectoryRecord*)> strip = [&](DcmDirectoryRecord* record) {
        record->findAndDeleteElement(DCM_SpecificCharacterSet);
        left += record->tagExists(DCM_SpecificCharacterSet) ? 1 : 0;
        for (DcmDirectoryRecord* sub = record->nextSub(nullptr); sub; sub = record->nextSub(sub))
            strip(sub);
    };
    strip(&dicomDir.getRootRecord());
    dicomDir.getDirFileFormat().getDataset()->findAndDeleteElement(DCM_SpecificCharacterSet);
    if (dicomDir.write(DICOMDIR_DEFAULT_TRANSFERSYNTAX, EET_UndefinedLength, EGL_noChange).bad())
        return -1;
    return left;
}

} // namespace

class TstWindowMedia : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString charsets; // one patient per character set
    QString bare;     // the same files under a DICOMDIR that names no character set
    QString enhanced; // an enhanced CT of two frames per patient: groups shared, groups per frame
    QString stated;   // a CT with a presentation state of another window
    QString controls; // names holding the shifts and escape of a set not named

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());

        charsets = work.path() + "/charsets";
        int index = 0;
        for (const CharsetRow& row : kCharsetRows) {
            ++index;
            const QString folder = QStringLiteral("P%1").arg(index);
            QVERIFY(makeSeries(charsets, folder, 1,
                               {"--modality", "CT", "--patient", "X", "--patient-id",
                                QStringLiteral("CS%1").arg(index), "--study-uid",
                                QStringLiteral("1.2.826.0.9.39.%1").arg(index), "--series-number", "1"}));
            const QByteArray set(row.characterSet);
            for (const QString& file : filesUnder(charsets + "/" + folder)) {
                QVERIFY(rewriteFile(file, [&](DcmDataset* data) {
                    data->putAndInsertString(DCM_SpecificCharacterSet, set.constData());
                    data->putAndInsertString(DCM_PatientName,
                                             encoded(QString::fromUtf8(row.name), set).constData());
                    // Padded with a NUL, as some writers do.
                    QByteArray study = encoded(QString::fromUtf8(row.study), set);
                    study.append('\0');
                    data->putAndInsertString(DCM_StudyDescription, study.constData(), Uint32(study.size()));
                    data->putAndInsertString(DCM_SeriesDescription,
                                             encoded(QString::fromUtf8(row.series), set).constData());
                }));
            }
        }
        // Each patient's report, its title and finding in the patient's set.
        index = 0;
        for (const CharsetRow& row : kCharsetRows) {
            ++index;
            const QString folder = charsets + QStringLiteral("/P%1").arg(index);
            QDir().mkpath(folder + "/SR");
            QVERIFY(runTool(QStringLiteral(ZE_ZEGEN),
                            {"sr", "--out", folder + "/SR/SR1", "--ref", filesUnder(folder).value(0), "--encode",
                             "--concept", QString::fromUtf8(row.report), "--text", QString::fromUtf8(row.study),
                             "--series-number", "9"}));
        }
        QVERIFY(makeDicomDir(charsets));
        bare = work.path() + "/bare";
        QVERIFY(copyTree(charsets, bare));
        QCOMPARE(stripCharacterSets(bare + "/DICOMDIR"), 0);

        // Rescale and window in the functional groups only: shared by both
        // frames, or one pair per frame.
        enhanced = work.path() + "/enhanced";
        const QStringList common{"image",    "--modality", "CT",          "--enhanced",
                                 "--frames", "2",          "--rows",      "64",
                                 "--cols",   "64",         "--rescale",   "1\\-1024",
                                 "--window", "40\\400",    "--study-uid", "1.2.826.0.9.39.50"};
        QDir().mkpath(enhanced + "/SHARED");
        QDir().mkpath(enhanced + "/FRAMES");
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN),
                        common + QStringList{"--patient", "GROUPS^SHARED", "--patient-id", "EN1", "--out",
                                             enhanced + "/SHARED/IM1"}));
        QStringList perFrame =
            common +
            QStringList{"--patient",    "GROUPS^FRAMES",
                        "--patient-id", "EN2",
                        "--out",        enhanced + "/FRAMES/IM1",
                        "--delete",     "SharedFunctionalGroupsSequence[0].PixelValueTransformationSequence",
                        "--delete",     "SharedFunctionalGroupsSequence[0].FrameVOILUTSequence"};
        for (int f = 0; f < 2; ++f) {
            const QString group = QStringLiteral("PerFrameFunctionalGroupsSequence[%1].").arg(f);
            perFrame << "--set" << group + "PixelValueTransformationSequence[0].RescaleIntercept=-1024"
                     << "--set" << group + "PixelValueTransformationSequence[0].RescaleSlope=1"
                     << "--set" << group + "PixelValueTransformationSequence[0].RescaleType=HU"
                     << "--set"
                     << group + "FrameVOILUTSequence[0].WindowCenter=" + QString::number(40 + 40 * f)
                     << "--set"
                     << group + "FrameVOILUTSequence[0].WindowWidth=" + QString::number(400 - 100 * f);
        }
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN), perFrame));
        QVERIFY(makeDicomDir(enhanced));

        // A CT shown at 20/400; its presentation state asks for 500/2500.
        stated = work.path() + "/stated";
        QVERIFY(makeSeries(stated, "SE1", 1,
                           {"--modality", "CT", "--rows", "64", "--cols", "64", "--window", "20\\400",
                            "--patient", "STATE^WINDOW", "--patient-id", "PS1"}));
        const QString image = filesUnder(stated + "/SE1").value(0);
        QDir().mkpath(stated + "/PR");
        const QString state = stated + "/PR/PR1";
        QVERIFY(runTool("dcmpsmk", {"+Vw", image, state}));
        QVERIFY(rewriteFile(state, [](DcmDataset* data) {
            DcmItem* voi = nullptr;
            QVERIFY(data->findAndGetSequenceItem(DCM_SoftcopyVOILUTSequence, voi, 0).good() && voi);
            voi->putAndInsertString(DCM_WindowCenter, "500");
            voi->putAndInsertString(DCM_WindowWidth, "2500");
        }));
        QVERIFY(makeDicomDir(stated));

        // Shift out, shift in and escapes in an ISO_IR 100 file and its
        // DICOMDIR: bytes the decoder cannot map to letters.
        controls = work.path() + "/controls";
        QVERIFY(makeSeries(controls, "SE1", 1,
                           {"--modality", "CT", "--patient", "X", "--patient-id", "CC1", "--charset", "ISO_IR 100",
                            "--study-uid", "1.2.826.0.9.39.60"}));
        const QByteArray name("DOE\x1b^\x0eJOHN\x0f");
        const QByteArray study("HEAD\x0e CT\x0f\x1b");
        const QByteArray series("\x1b\x0e" "AXIAL\x0f");
        auto withControls = [&](DcmItem* item) {
            item->putAndInsertString(DCM_PatientName, name.constData());
            item->putAndInsertString(DCM_StudyDescription, study.constData());
            item->putAndInsertString(DCM_SeriesDescription, series.constData());
        };
        for (const QString& file : filesUnder(controls))
            QVERIFY(rewriteFile(file, withControls));
        // A second patient, so that the study dialog is shown.
        QVERIFY(makeSeries(controls, "SE2", 1,
                           {"--modality", "CT", "--patient", "PLAIN^TWO", "--patient-id", "CC2", "--study-uid",
                            "1.2.826.0.9.39.61"}));
        QVERIFY(makeDicomDir(controls));
        {
            DcmDicomDir dicomDir((controls + "/DICOMDIR").toLocal8Bit().constData());
            DcmDirectoryRecord* patient = dicomDir.getRootRecord().nextSub(nullptr);
            const char* id = nullptr;
            while (patient && (patient->findAndGetString(DCM_PatientID, id).bad() || qstrcmp(id, "CC1") != 0))
                patient = dicomDir.getRootRecord().nextSub(patient);
            QVERIFY(patient);
            DcmDirectoryRecord* studyRecord = patient->nextSub(nullptr);
            QVERIFY(studyRecord);
            DcmDirectoryRecord* seriesRecord = studyRecord->nextSub(nullptr);
            QVERIFY(seriesRecord);
            patient->putAndInsertString(DCM_PatientName, name.constData());
            studyRecord->putAndInsertString(DCM_StudyDescription, study.constData());
            seriesRecord->putAndInsertString(DCM_SeriesDescription, series.constData());
            QVERIFY(dicomDir.write(DICOMDIR_DEFAULT_TRANSFERSYNTAX, EET_UndefinedLength, EGL_noChange).good());
        }
    }

    void namesInEveryCharacterSet_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(sizeof(kCharsetRows) / sizeof(kCharsetRows[0])); ++i)
            QTest::newRow(kCharsetRows[i].characterSet) << i;
    }
    void namesInEveryCharacterSet()
    {
        QFETCH(int, row);
        const CharsetRow& expected = kCharsetRows[row];
        const QString name = QString::fromUtf8(expected.name).replace(QLatin1Char('^'), QLatin1Char(' '));
        const QString study = QString::fromUtf8(expected.study);
        const QString series = QString::fromUtf8(expected.series);

        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        auto* window = new DialogWindow;
        QPointer<DialogWindow> guard = window;
        struct Close
        {
            QPointer<DialogWindow>& w;
            ~Close() { delete w.data(); }
        } close{guard};
        window->wantedId = QStringLiteral("CS%1").arg(row + 1);
        QVERIFY(openOnScreen(*window, charsets + "/DICOMDIR"));

        // The study dialog: every patient's row, this one's as written.
        QCOMPARE(window->rows.size(), int(sizeof(kCharsetRows) / sizeof(kCharsetRows[0])));
        QStringList shown;
        for (const QStringList& texts : window->rows) {
            if (texts.contains(window->wantedId))
                shown = texts;
        }
        QVERIFY2(shown.contains(name), qPrintable(shown.join(" | ")));
        QVERIFY2(shown.contains(study), qPrintable(shown.join(" | ")));
        // Drawn with real letters in the dialog's font: a font of the
        // installed packages holds every CJK and Hangul character.
        QStringList families;
        QCOMPARE(zeMissingGlyphs(name + QLatin1Char(' ') + study, window->rowFont, &families), 0);
        if (row >= 3 && row <= 6)
            QVERIFY2(families.contains(QStringLiteral("WenQuanYi Zen Hei")), qPrintable(families.join(", ")));

        // The cell's texts, from the image file through the worker.
        QPointer<ZeGridBoxItem> box = window->getCurrentBox();
        QVERIFY(box);
        QVERIFY(waitForSettledPage(box));
        QTRY_VERIFY_WITH_TIMEOUT(shownCell(box), 30000);
        QCOMPARE(plain(textAt(shownCell(box), 0, 1)), name);
        QCOMPARE(plain(textAt(shownCell(box), 2, 2)), study);
        // The series button: patient and series.
        QTRY_COMPARE(box->seriesDescriptionButton()->fullText(), name + " / " + series);
        // Every letter of the cell's texts and the bar's has its glyph in the
        // font it is drawn in.
        for (const ZeAnnotationText* text : {textAt(shownCell(box), 0, 1), textAt(shownCell(box), 2, 2)})
            QCOMPARE(zeMissingGlyphs(text->toPlainText(), text->font(), &families), 0);
        QCOMPARE(zeMissingGlyphs(box->seriesDescriptionButton()->fullText(), box->seriesDescriptionButton()->font(),
                               &families),
                 0);
        // The lines of a corner stand apart by the tallest of them: a name in
        // a taller face (Thai, CJK) keeps clear of the line under it.
        int pairs = 0;
        for (int position : {0, 2}) {
            for (int line = 1;; ++line) {
                const ZeAnnotationText* text = textAt(shownCell(box), position, line);
                const ZeAnnotationText* next = textAt(shownCell(box), position, line + 1);
                if (!text || !next)
                    break;
                const int height = QFontMetrics(text->font()).boundingRect(text->toPlainText()).height();
                const double gap = next->pos().y() - text->pos().y();
                QVERIFY2(gap >= height, qPrintable(QStringLiteral("\"%1\" is %2 px high, the next line %3 px below")
                                                       .arg(text->toPlainText())
                                                       .arg(height)
                                                       .arg(gap)));
                ++pairs;
            }
        }
        QVERIFY(pairs >= 4);
    }

    // A DICOMDIR that names no character set: the study dialog, the box's
    // bar and the report's caption take the set of the files below each
    // record, and the report's PDF reads as its file was written.
    void namesFromDicomDirWithoutCharacterSet_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(sizeof(kCharsetRows) / sizeof(kCharsetRows[0])); ++i) {
#if defined(__SANITIZE_ADDRESS__)
            // Sanitized, a single-byte set and a code extension stand for the others.
            if (i != 1 && i != 6)
                continue;
#endif
            QTest::newRow(kCharsetRows[i].characterSet) << i;
        }
    }
    void namesFromDicomDirWithoutCharacterSet()
    {
        QFETCH(int, row);
        const CharsetRow& expected = kCharsetRows[row];
        const QString name = QString::fromUtf8(expected.name).replace(QLatin1Char('^'), QLatin1Char(' '));
        const QString study = QString::fromUtf8(expected.study);
        const QString series = QString::fromUtf8(expected.series);
        const QString report = QString::fromUtf8(expected.report);

        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=1\n");
        auto* window = new DialogWindow;
        QPointer<DialogWindow> guard = window;
        struct Close
        {
            QPointer<DialogWindow>& w;
            ~Close() { delete w.data(); }
        } close{guard};
        window->wantedId = QStringLiteral("CS%1").arg(row + 1);
        QVERIFY(openOnScreen(*window, bare + "/DICOMDIR"));

        QStringList shown;
        for (const QStringList& texts : window->rows) {
            if (texts.contains(window->wantedId))
                shown = texts;
        }
        QVERIFY2(shown.contains(name), qPrintable(shown.join(" | ")));
        QVERIFY2(shown.contains(study), qPrintable(shown.join(" | ")));
        QPointer<ZeGridBoxItem> box = window->getCurrentBox();
        QVERIFY(box);
        QVERIFY(waitForSettledPage(box));
        QTRY_COMPARE(box->seriesDescriptionButton()->fullText(), name + " / " + series);
        // The previews' study label, and the folder an export of the box makes.
        QTRY_COMPARE(window->currentStudyLabelWidget()->text(), study);
        window->exportNow = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        QString folderName = window->wantedId + name + QStringLiteral("20260102030405");
        // "=" is not a file name's character.
        folderName.remove(QLatin1Char(' ')).replace(QLatin1Char('='), QLatin1Char('_'));
        QCOMPARE(window->exportFolderNameFor(box), folderName);

        // The report panel: its caption, and its PDF read back.
        QTRY_VERIFY(window->reportPanel());
        QStringList captions;
        for (QAction* action : window->reportPanel()->findChildren<QAction*>()) {
            if (action->data().toString().endsWith(QLatin1String("/SR/SR1")))
                captions << action->text().trimmed();
        }
        QVERIFY2(captions.size() == 1 && captions.first().endsWith(report), qPrintable(captions.join(" | ")));
        const QString pdf = window->reportPanel()->currentFile();
        QVERIFY2(pdf.endsWith(QLatin1String(".pdf")), qPrintable(pdf));
        // The report is written by the reader's thread: read back once shown.
        QTRY_VERIFY_WITH_TIMEOUT(window->reportPanel()->reader()->readsRunning() == 0
                                     && window->reportPanel()->pdfWidget()->message().isEmpty(),
                                 30000);
        QProcess pdftotext;
        pdftotext.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
        QVERIFY(pdftotext.waitForFinished(60000));
        // Right-to-left lines read in their order (pdftotext marks them), Arabic
        // letters in their joined forms read as the letters.
        QString text = QString::fromUtf8(pdftotext.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
        text.remove(QRegularExpression(QStringLiteral("[\\x{202A}-\\x{202E}]")));
        const auto read = [](const QString& written) { return written.normalized(QString::NormalizationForm_KC); };
        // The layout's patient line is 9 cm wide: the longest names are cut after their second group.
        QVERIFY2(text.contains(QStringLiteral("Nome Paziente: ") + read(name.section(QLatin1Char('='), 0, 1))),
                 qPrintable(text));
        QVERIFY2(text.contains(read(report)), qPrintable(text));
        QVERIFY2(text.contains(read(study)), qPrintable(text));
    }

    // Shifts and escapes the decoder cannot map are not drawn as boxes: the
    // study dialog's row, the box's bar and the cell's corner show the
    // letters only.
    void controlCharactersAreNotShown()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=1\n");
        DialogWindow window;
        window.wantedId = QStringLiteral("CC1");
        QVERIFY(openOnScreen(window, controls + "/DICOMDIR"));
        QCOMPARE(window.rows.size(), 2);
        QStringList row;
        for (const QStringList& texts : window.rows) {
            if (texts.contains(window.wantedId))
                row = texts;
        }
        QVERIFY2(!holdsControls(row), qPrintable(row.join(" | ")));
        QVERIFY2(row.contains(QStringLiteral("DOE JOHN")), qPrintable(row.join(" | ")));
        QVERIFY2(row.contains(QStringLiteral("HEAD CT")), qPrintable(row.join(" | ")));
        QPointer<ZeGridBoxItem> box = window.getCurrentBox();
        QVERIFY(box);
        QVERIFY(waitForSettledPage(box));
        QTRY_COMPARE(box->seriesDescriptionButton()->fullText(), QStringLiteral("DOE JOHN / AXIAL"));
        QTRY_VERIFY_WITH_TIMEOUT(shownCell(box), 30000);
        QCOMPARE(plain(textAt(shownCell(box), 0, 1)), QStringLiteral("DOE JOHN"));
    }

    void enhancedCtThroughItsGroups_data()
    {
        QTest::addColumn<QString>("patientId");
        QTest::addColumn<QString>("file");
        QTest::addColumn<double>("center");
        QTest::addColumn<double>("width");
        // DCMTK's image applies the shared rescale by itself, not one per frame.
        QTest::addColumn<bool>("dcmtkRescales");
        QTest::newRow("shared groups") << "EN1"
                                       << "SHARED/IM1" << 40.0 << 400.0 << true;
        QTest::newRow("groups per frame") << "EN2"
                                          << "FRAMES/IM1" << 40.0 << 400.0 << false;
    }
    void enhancedCtThroughItsGroups()
    {
        QFETCH(QString, patientId);
        QFETCH(QString, file);
        QFETCH(double, center);
        QFETCH(double, width);
        QFETCH(bool, dcmtkRescales);

        // The rendering DCMTK gives the first frame with the groups' rescale and window.
        DcmFileFormat source;
        QVERIFY(source.loadFile((enhanced + "/" + file).toLocal8Bit().constData()).good());
        QVERIFY(!source.getDataset()->tagExists(DCM_RescaleIntercept));
        DicomImage reference(source.getDataset(), source.getDataset()->getOriginalXfer(), 1.0, -1024.0,
                             CIF_UsePartialAccessToPixelData, 0, 1);
        QCOMPARE(reference.getStatus(), EIS_Normal);
        QVERIFY(reference.setWindow(center, width));
        QVector<uchar> expected(64 * 64);
        QVERIFY(reference.getOutputData(expected.data(), ulong(expected.size()), 8));
        DicomImage raw(source.getDataset(), source.getDataset()->getOriginalXfer(),
                       CIF_UsePartialAccessToPixelData, 0, 1);
        raw.setWindow(center, width);
        QVector<uchar> unrescaled(64 * 64);
        QVERIFY(raw.getOutputData(unrescaled.data(), ulong(unrescaled.size()), 8));
        QCOMPARE(expected == unrescaled, dcmtkRescales);

        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        auto* window = new DialogWindow;
        QPointer<DialogWindow> guard = window;
        struct Close
        {
            QPointer<DialogWindow>& w;
            ~Close() { delete w.data(); }
        } close{guard};
        window->wantedId = patientId;
        QVERIFY(openOnScreen(*window, enhanced + "/DICOMDIR"));
        QPointer<ZeGridBoxItem> box = window->getCurrentBox();
        QVERIFY(box);
        QVERIFY(waitForSettledPage(box));
        QTRY_VERIFY_WITH_TIMEOUT(shownCell(box), 30000);
        ZeDicomImage* image = shownImage(box);
        QCOMPARE(image->frameNumber(), 0);
        QCOMPARE(plain(image->windowLevelText()), QStringLiteral("WC: %1 WW: %2").arg(center).arg(width));
        const QImage shown = image->displayImage();
        QCOMPARE(shown.size(), QSize(64, 64));
        int differing = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x)
                differing += std::abs(qGray(shown.pixel(x, y)) - int(expected.at(y * 64 + x))) > 1 ? 1 : 0;
        }
        QCOMPARE(differing, 0);
    }

    void presentationStateWindowIsShown()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        ScriptedWindow window(1600, 1000);
        QVERIFY(openOnScreen(window, stated + "/DICOMDIR"));
        QPointer<ZeGridBoxItem> box = window.getCurrentBox();
        QVERIFY(box);
        QVERIFY(waitForSettledPage(box));
        QTRY_VERIFY_WITH_TIMEOUT(shownCell(box), 30000);
        // A cell of a height where the lower-right mark's own line meets the
        // colour bar's lower label. The font follows the cell's size: the
        // window is made lower step by step until they meet. The mark is
        // made when it is first shown: its line is reckoned from its text in
        // the cell's font.
        auto markMeetsLabel = [&box]() {
            ZeGridItem* cell = shownCell(box);
            ZeDicomImage* image = shownImage(box);
            if (!cell || !image || !image->windowMinText() || image->windowMinText()->parentItem() != cell)
                return false;
            ZeAnnotationText probe(7);
            probe.setFont(cell->annotationFont());
            probe.setPlainText(QStringLiteral("GSPS 8-bit applied"));
            const QPoint own = cell->annotationPosition(
                7, 1, QFontMetrics(cell->annotationFont()).boundingRect(probe.toPlainText()), 10, nullptr);
            const QRectF mark(own, probe.boundingRect().size());
            return mark.intersects(
                image->windowMinText()->mapRectToParent(image->windowMinText()->boundingRect()));
        };
        bool meets = markMeetsLabel();
        for (int step = 0; step < 40 && !meets && window.height() > 300; ++step) {
            window.resize(window.width(), window.height() - 15);
            QVERIFY(waitForSettledPage(box));
            QTRY_VERIFY_WITH_TIMEOUT(shownImage(box) && shownImage(box)->windowMinText(), 30000);
            meets = markMeetsLabel();
        }
        QVERIFY2(meets, "no cell height puts the mark on the lower label");
        QTRY_VERIFY_WITH_TIMEOUT(shownImage(box) && shownImage(box)->hasPresentationState(), 30000);
        QCOMPARE(plain(shownImage(box)->windowLevelText()), QStringLiteral("WC: 20 WW: 400"));

        QAction* view = windowCommand(&window, QStringLiteral("View GSPS"));
        QVERIFY(view);
        view->trigger();
        QTRY_VERIFY(shownImage(box)->presentationStateEnabled());
        ZeDicomImage* image = shownImage(box);
        QCOMPARE(plain(image->windowLevelText()), QStringLiteral("WC: 500 WW: 2500"));
        QCOMPARE(plain(image->windowMaxText()), QStringLiteral("1750"));
        QCOMPARE(plain(image->windowCenterText()), QStringLiteral("500"));
        QCOMPARE(plain(image->windowMinText()), QStringLiteral("-750"));

        // "GSPS 8-bit applied" keeps clear of the colour bar's lower label.
        ZeAnnotationText* mark = image->gspsTextItem();
        QVERIFY(mark && mark->isVisible());
        ZeAnnotationText* lower = image->windowMinText();
        QVERIFY(lower && lower->parentItem());
        const QRectF markArea = mark->mapRectToScene(mark->boundingRect());
        const QRectF lowerArea = lower->mapRectToScene(lower->boundingRect());
        QVERIFY2(!markArea.intersects(lowerArea),
                 qPrintable(QStringLiteral("mark %1,%2 %3x%4, label %5,%6 %7x%8")
                                .arg(markArea.x())
                                .arg(markArea.y())
                                .arg(markArea.width())
                                .arg(markArea.height())
                                .arg(lowerArea.x())
                                .arg(lowerArea.y())
                                .arg(lowerArea.width())
                                .arg(lowerArea.height())));

        view->trigger();
        QTRY_VERIFY(!shownImage(box)->presentationStateEnabled());
        QCOMPARE(plain(shownImage(box)->windowLevelText()), QStringLiteral("WC: 20 WW: 400"));
    }
};

QTEST_MAIN(TstWindowMedia)
#include "tst_window_media.moc"
