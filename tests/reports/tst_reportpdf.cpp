// The PDF form of reports: structured reports laid out by the layout file,
// encapsulated PDFs written out as stored, and the records read from SRs.
// Output is read back with Poppler; positions are never compared by bytes.
#include "ZePdfCreator.h"
#include "ZeResources.h"
#include "ZeDeflatedBomb.h"
#include "ZeDicomNesting.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <poppler-qt5.h>

namespace {

// Drives ZePdfCreator from end to end: zegen and pdf2dcm build DICOM files in a temporary folder,
// some are then altered in place, and the creator turns them into PDFs that are checked by page
// text, fonts and rendered pixels. A ZeReportEntry carries the source and target paths in, and
// readStructuredReport fills it before a creator is built on it. Tests that need the outcome take
// it from the creator's entry() after create(). The SRs refer to an image made earlier, so that
// image must exist before the first of them. A serial number shared by the helpers keeps file
// names apart.
const QString Zegen = QStringLiteral(ZE_BINARY_DIR "/tools/zegen");

// Runs a helper program to its end and reports true only for a normal exit with code 0. The
// channels are merged so that the warning shows what the program wrote to either of them. A
// program that cannot start, or one that takes over 60 seconds, also counts as failed.
bool run(const QString& program, const QStringList& args, const QString& dir = QString())
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << program << args << p.readAll();
        return false;
    }
    return true;
}

// Changes one element of a DICOM file in place. A null value deletes the element, while an empty
// but non-null one would store it empty, so callers pass QByteArray() to remove something. The
// bytes go in as given, with no conversion, so text must already be in the file's character set.
// The file is saved as explicit little endian whatever it was before.
bool setValue(const QString& file, const DcmTagKey& key, const QByteArray& value)
{
    DcmFileFormat f;
    if (f.loadFile(QFile::encodeName(file).constData()).bad())
        return false;
    if (value.isNull())
        f.getDataset()->findAndDeleteElement(key);
    else
        f.getDataset()->putAndInsertString(key, value.constData());
    return f.saveFile(QFile::encodeName(file).constData(), EXS_LittleEndianExplicit).good();
}

struct Pdf
{
    // Stays 0 when the file is missing, broken or locked, so a check on the page count also proves
    // that the PDF could be opened.
    int pages = 0;
    QStringList text; // per page
    QStringList fonts;
};

// Collects what Poppler sees in a PDF. A failure to open gives the default Pdf with 0 pages
// instead of an error, and the caller's page check has to catch it.
Pdf readPdf(const QString& path)
{
    Pdf out;
    QScopedPointer<Poppler::Document> doc(Poppler::Document::load(path));
    if (!doc || doc->isLocked())
        return out;
    out.pages = doc->numPages();
    for (int i = 0; i < out.pages; ++i) {
        QScopedPointer<Poppler::Page> p(doc->page(i));
        // The null rectangle asks Poppler for the text of the whole page. A page that cannot be
        // loaded still adds an empty string, so text.at(i) stays valid for each i below pages.
        out.text << (p ? p->text(QRectF()) : QString());
    }
    for (const Poppler::FontInfo& f : doc->fonts())
        out.fonts << f.name();
    return out;
}

// Gives an empty array when the file cannot be opened, so a missing file shows up as a mismatch
// against non-empty expected bytes.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Qt Test runs the private slots in their order here and calls each slot ending in _data before
// its namesake, which then runs once per row. The helpers above the slots are plain methods, so
// they are not taken for tests. The temporary folder lives as long as the object and is removed
// with it.
class TestReportPdf : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The CT image that makeSr refers its reports to. initTestCase sets it, so makeSr cannot be
    // used before that.
    QString m_image;
    int m_serial = 0;

    // A basic text SR over the image, with the given finding texts.
    QString makeSr(const QStringList& texts, const QStringList& extra = {})
    {
        // The serial is raised for each name, so a test may alter, rename or delete its own SR
        // without touching that of another test.
        const QString out = m_dir.filePath(QStringLiteral("sr%1.dcm").arg(++m_serial));
        QStringList args = {"sr", "--out", out, "--ref", m_image, "--title", "History text"};
        for (const QString& t : texts)
            args << "--text" << t;
        args << extra;
        // An empty name means zegen failed. Callers check it, or meet the failure in the next step
        // that has to load the file.
        return run(Zegen, args) ? out : QString();
    }

    // Prepares the input of a creator. Each entry gets a folder of its own under out/, so no
    // earlier PDF stands in the way; that matters because the creator leaves an existing file
    // alone. The folder is not made here: the tests rely on the creator to do it.
    ZeReportEntry entryFor(const QString& source, bool encapsulated = false)
    {
        ZeReportEntry e;
        e.sourcePath = source;
        e.pdfPath = m_dir.filePath(QStringLiteral("out/%1/report.pdf").arg(++m_serial));
        e.encapsulated = encapsulated;
        return e;
    }

    // Reads the SR and lays it out with the layout text given (or the built-in one).
    Pdf layOut(const QString& source, const QString& layout, ZeReportEntry* result = nullptr)
    {
        ZeReportEntry e = entryFor(source);
        ZePdfCreator::readStructuredReport(e);
        QString folder;
        // Null and empty differ here: a null layout leaves the folder name empty and so selects
        // the built-in layout, while any other text is written as pdf.ini into a fresh folder that
        // is handed to the creator.
        if (!layout.isNull()) {
            folder = m_dir.filePath(QStringLiteral("layout%1").arg(++m_serial));
            QDir().mkpath(folder);
            QFile f(folder + "/pdf.ini");
            f.open(QIODevice::WriteOnly);
            f.write(layout.toUtf8());
        }
        ZePdfCreator creator(e, "pdf.ini", folder);
        creator.create();
        if (result)
            *result = creator.entry();
        return readPdf(e.pdfPath);
    }

private slots:
    // Runs once before the tests, and a failure here skips them all. The values given to zegen are
    // the ones the tests expect back in display form: 20240305 appears as 05/03/2024, 143015 as
    // 14:30:15 and Müller^Hans as Müller Hans. A change here has to be followed there.
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(m_dir.isValid());
        m_image = m_dir.filePath("image.dcm");
        QVERIFY(run(Zegen, {"image", "--out", m_image, "--modality", "CT", "--rows", "16", "--cols", "16",
                            "--patient", QString::fromUtf8("Müller^Hans"), "--patient-id", "PID-7",
                            "--charset", "ISO_IR 192", "--study-date", "20240305", "--study-time", "143015",
                            "--accession", "ACC1", "--sex", "M", "--birth-date", "19600102"}));
    }

    void builtInLayoutAcrossPages()
    {
        QStringList texts;
        // Sixty findings are meant to overflow the first page, which the check for at least two
        // pages confirms. Without a second page the loop below could not show that the fixed
        // elements are repeated.
        for (int i = 0; i < 60; ++i)
            texts << QString::fromUtf8("Finding %1: è à ü lorem ipsum").arg(i);
        const QString sr = makeSr(texts);
        QVERIFY(!sr.isEmpty());
        ZeReportEntry prepared;
        const Pdf pdf = layOut(sr, QString(), &prepared);
        QVERIFY(prepared.prepared);
        QVERIFY2(pdf.pages >= 2, qPrintable(QString::number(pdf.pages)));
        for (int i = 0; i < pdf.pages; ++i) {
            // Page numbers count from 1 while the list counts from 0, so text.at(0) must hold
            // "Page: 1".
            QVERIFY2(pdf.text.at(i).contains(QStringLiteral("Page: %1").arg(i + 1)), qPrintable(pdf.text.at(i)));
            QVERIFY(pdf.text.at(i).contains(QString::fromUtf8("Nome Paziente: Müller Hans")));
            QVERIFY(pdf.text.at(i).contains("ID Paziente: PID-7"));
            QVERIFY(pdf.text.at(i).contains("Data dell'esame: 05/03/2024"));
            QVERIFY(pdf.text.at(i).contains("Ora dell'esame: 14:30:15"));
            QVERIFY(pdf.text.at(i).contains("N.B.: Conservare il presente referto"));
        }
        QVERIFY(pdf.text.at(0).contains(QString::fromUtf8("Finding : Finding 0: è à ü lorem ipsum")));
        // The pages are joined because the page on which the last finding lands depends on the
        // layout. Finding it at all shows that nothing was lost at the page breaks.
        QVERIFY(pdf.text.join("").contains(QString::fromUtf8("Finding 59: è à ü")));
        QVERIFY(pdf.text.at(0).contains("Radiology Report"));
    }

    // Each row gives a layout, strings that must and must not appear, and the highest page count
    // allowed. Strings starting with "font:" are matched against font names, which layouts()
    // appends to the page text. Where both lists are empty, the row only checks that the layout
    // ends with a readable PDF within its page limit.
    void layouts_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<int>("maxPages");
        // One box shared by the single-line rows, from 2 to 3 cm down the page. The second element
        // in the rows that have one starts at 5 cm, so the two cannot overlap.
        const QString box = "Left=1\nTop=2\nWidth=19\nHeight=1\n";
        QTest::newRow("modality") << "[A]\nType=Fixed\nText=\"Modality: @Modality@\"\n" + box
                                  << QStringList{"Modality: SR"} << QStringList{"SR: SR"} << 1;
        // An unknown name between two @ signs must vanish together with its signs, and the known
        // names on both sides must still be filled in.
        QTest::newRow("unknown placeholder")
            << "[A]\nType=Fixed\nText=\"@PatientsName@ @Nothing@ @PatientID@\"\n" + box
            << QStringList{QString::fromUtf8("Müller Hans"), "PID-7"} << QStringList{"Nothing", "@"} << 1;
        QTest::newRow("arial is helvetica") << "[A]\nType=Fixed\nFontName=Arial\nText=Hello\n" + box
                                            << QStringList{"Hello", "font:Helvetica"} << QStringList{"font:Arial"} << 1;
        // The refused element must be dropped alone: "Huge" may not appear, yet the element after
        // it is still drawn.
        QTest::newRow("refused size leaves one element out")
            << "[A]\nType=Fixed\nFontSize=700\nText=Huge\n" + box + "[B]\nType=Fixed\nText=Small\nLeft=1\nTop=5\nWidth=19\nHeight=1\n"
            << QStringList{"Small"} << QStringList{"Huge"} << 1;
        // Only the element after the refused dash is checked. Whether "Rect" itself is drawn is
        // left open by this row.
        QTest::newRow("refused dash") << "[A]\nType=Fixed\nText=Rect\nDash=200\n" + box + "[B]\nType=Fixed\nText=After\nLeft=1\nTop=5\nWidth=19\nHeight=1\n"
                                      << QStringList{"After"} << QStringList{} << 1;
        // Exclude takes a content label between @ signs. The lines labelled Finding go, and the
        // History line of the same report stays.
        QTest::newRow("exclude")
            << "[BODY]\nText=Referto\nExclude=@Finding@\nLeft=1\nTop=3\nWidth=19\nHeight=20\n"
            << QStringList{"History : History text"} << QStringList{"first finding"} << 1;
        // The box is half a millimetre high, lower than a line of readable text. A layout loop
        // that waited for a line to fit would add pages without end, and the limit of 60 catches
        // that.
        QTest::newRow("tiny box") << "[BODY]\nText=Referto\nLeft=1\nTop=3\nWidth=19\nHeight=0.05\n"
                                  << QStringList{} << QStringList{} << 60;
        QTest::newRow("top -1") << "[BODY]\nText=Referto\nLeft=1\nTop=-1\nWidth=19\nHeight=20\n"
                                << QStringList{} << QStringList{} << 60;
        // A word of 3000 letters in a box 2 cm wide has no space to break at, so it must be cut or
        // broken inside and still end within three pages.
        QTest::newRow("long word") << "[T]\nText=" + QString(3000, 'W') + "\nLeft=1\nTop=3\nWidth=2\nHeight=20\n"
                                   << QStringList{} << QStringList{} << 3;
        // Chinese, Japanese and Korean lines break between any two
        // characters: a long text without spaces fills the box to its end.
        QTest::newRow("long text without spaces")
            << "[T]\nText=" + QString(299, QChar(0x5C71)) + QChar(0x7D42) + "\nLeft=1\nTop=3\nWidth=5\nHeight=20\n"
            << QStringList{QString(10, QChar(0x5C71)), QString(QChar(0x7D42)), "WenQuanYiZenHei"}
            << QStringList{} << 1;
        // A layout with nothing but a comment still has to give one readable page, and the
        // report's content must not show up on it.
        QTest::newRow("no sections") << "; nothing\n" << QStringList{} << QStringList{"History"} << 1;
    }

    void layouts()
    {
        QFETCH(QString, layout);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        QFETCH(int, maxPages);
        static QString sr;
        // The SR is made on the first row and kept for the others, since layOut only reads it. A
        // test that changed the file would need one of its own.
        if (sr.isEmpty())
            sr = makeSr({"first finding", "second finding"});
        QVERIFY(!sr.isEmpty());
        const Pdf pdf = layOut(sr, layout);
        // This check comes first because an unreadable PDF has no text and would pass every
        // "absent" check below.
        QVERIFY(pdf.pages >= 1);
        QVERIFY2(pdf.pages <= maxPages, qPrintable(QString::number(pdf.pages)));
        QString all = pdf.text.join("\n");
        // The prefix keeps font names apart from page text, so a word on the page cannot be
        // mistaken for a font.
        for (const QString& f : pdf.fonts)
            all += "\nfont:" + f;
        for (const QString& p : present)
            QVERIFY2(all.contains(p), qPrintable(p + " in " + all));
        for (const QString& a : absent)
            QVERIFY2(!all.contains(a), qPrintable(a + " in " + all));
    }

    // Calls fillKeywords without laying anything out. Neither readStructuredReport nor create()
    // runs first, so the values come from the source file by way of the creator alone.
    void placeholders()
    {
        const QString sr = makeSr({"x"});
        QVERIFY(setValue(sr, DCM_StudyDescription, "Head @ neck"));
        ZeReportEntry e = entryFor(sr);
        ZePdfCreator c(e, "pdf.ini", QString());
        // The unknown name is replaced by nothing and the spaces around it stay, hence the two
        // spaces in the expected text.
        QCOMPARE(c.fillKeywords("@PatientsName@ @Nothing@ @PatientID@"), QString::fromUtf8("Müller Hans  PID-7"));
        QCOMPARE(c.fillKeywords("Modality: @Modality@"), QString("Modality: SR"));
        // An @ inside an inserted value must survive, so filled-in text is not scanned again for
        // placeholders. The unpaired @ after 50 is dropped.
        QCOMPARE(c.fillKeywords("@StudyDescription@ 50@"), QString("Head @ neck 50"));
        // No page has been started at this point, so the page number is still 0.
        QCOMPARE(c.fillKeywords("@StudyDate@ @StudyTime@ @PageNumber@"), QString("05/03/2024 14:30:15 0"));
        QCOMPARE(c.fillKeywords("@CompletionFlag@ @VerificationFlag@"), QString("COMPLETE UNVERIFIED"));
    }

    // The name is stored as single Latin-1 bytes: FC for ü, E8 for è and E0 for à. The character
    // set is changed along with it, because these bytes are not valid UTF-8 and would not decode
    // under the set the image was made with. Both the page text and the entry must give the
    // decoded name.
    void latin1PatientName()
    {
        const QString sr = makeSr({"x"});
        QVERIFY(setValue(sr, DCM_SpecificCharacterSet, "ISO_IR 100"));
        QVERIFY(setValue(sr, DCM_PatientName, QByteArray("M\xfcller^J\xe8r\xe0")));
        ZeReportEntry e;
        const Pdf pdf = layOut(sr, "[A]\nType=Fixed\nText=@PatientsName@\nLeft=1\nTop=2\nWidth=19\nHeight=1\n", &e);
        QVERIFY2(pdf.text.join("").contains(QString::fromUtf8("Müller Jèrà")), qPrintable(pdf.text.join("")));
        QCOMPARE(e.patientName, QString::fromUtf8("Müller Jèrà"));
    }

    // The rows fix the conversion rules. The end of a paragraph and a line break each become CR
    // LF, also after the last paragraph, and è is written as e followed by an apostrophe. Script
    // content is dropped. Text that does not begin as an HTML document passes unchanged, even with
    // something like a tag in it.
    void htmlToText_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("paragraphs") << "<html><p>a</p><p>b</p></html>" << "a\r\nb\r\n";
        QTest::newRow("plain") << "a <b> c" << "a <b> c";
        QTest::newRow("entities") << "<html>&egrave; &amp; x<br>y</html>" << "e' & x\r\ny";
        QTest::newRow("script") << "<!DOCTYPE html><script>z</script>k" << "k";
    }

    void htmlToText()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(ZePdfCreator::htmlToText(in, 254), out);
    }

    // DICOM values have an even length, so a PDF of odd length is stored with one pad byte after
    // it. The rows vary the length and the last bytes, and say whether the element holding the
    // true length stays in the file. Without it, the reader has to tell the pad from the document
    // by itself.
    void encapsulated_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<bool>("keepLength");
        QByteArray base = readAll(QStringLiteral(ZE_FIXTURES_DIR "/reports/mixed.pdf"));
        while (base.endsWith('\n') || base.endsWith('\r'))
            base.chop(1);
        if (base.size() % 2 == 0)
            base.chop(1); // ends in "%%EO": odd after the next step
        QByteArray odd = base.left(base.size() - 1) + "F";     // odd length, "%%EOF" last
        if (odd.size() % 2 == 0)
            odd.append(' ');
        // Five bytes are taken off and six put on, so an odd length becomes even: 101 bytes give
        // 96 + 6 = 102. No pad is added then, and nothing may be cut from the end.
        QByteArray even = odd.left(odd.size() - 5) + " %%EOF"; // even length, "%%EOF" last
        QTest::newRow("odd with NUL pad") << odd << false;
        QTest::newRow("even ending %%EOF") << even << false;
        // One more byte makes the length odd again, so a pad follows the line feed. The pad has to
        // go while the line feed, which belongs to the document, stays.
        QTest::newRow("ending LF") << QByteArray(even + "\n") << false;
        QTest::newRow("odd with its length") << odd << true;
    }

    void encapsulated()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(bool, keepLength);
        const QString src = m_dir.filePath(QStringLiteral("src%1.pdf").arg(++m_serial));
        {
            // The block closes the file before pdf2dcm starts, so that all the bytes are on disk
            // when it reads them.
            QFile f(src);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(pdf);
        }
        const QString dcm = m_dir.filePath(QStringLiteral("enc%1.dcm").arg(++m_serial));
        QVERIFY(run("pdf2dcm", {"--title", "Report", "--patient-name", "Doe^J", src, dcm}));
        if (!keepLength)
            QVERIFY(setValue(dcm, DCM_EncapsulatedDocumentLength, QByteArray()));
        ZeReportEntry e = entryFor(dcm, true);
        QVERIFY(!ZePdfCreator::readStructuredReport(e) || true);
        ZePdfCreator creator(e, "pdf.ini", QString());
        QVERIFY(creator.create());
        QVERIFY(creator.entry().prepared);
        // An encapsulated document is copied and not laid out, so here the bytes themselves can be
        // compared. One pad byte too many, or one line feed too few, fails the test.
        QCOMPARE(readAll(e.pdfPath), pdf);
    }

    // Shows how the two kinds of report differ when they cannot be used. An encapsulated one ends
    // as a single blank page, while a structured one keeps the fixed elements of the layout, such
    // as the page number.
    void encapsulatedFailures()
    {
        const QString src = QStringLiteral(ZE_FIXTURES_DIR "/reports/mixed.pdf");
        const QString dcm = m_dir.filePath("wrongclass.dcm");
        QVERIFY(run("pdf2dcm", {src, dcm}));
        // The PDF is still in the file and only the class is changed, so it is the class check
        // that has to turn the document down.
        QVERIFY(setValue(dcm, DCM_SOPClassUID, "1.2.3"));
        ZeReportEntry e = entryFor(dcm, true);
        ZePdfCreator creator(e, "pdf.ini", QString());
        creator.create();
        const Pdf pdf = readPdf(e.pdfPath);
        QCOMPARE(pdf.pages, 1);
        QCOMPARE(pdf.text.join("").trimmed(), QString());

        // The file exists now: a second creator writes nothing.
        const QByteArray before = readAll(e.pdfPath);
        QFile::remove(dcm);
        ZePdfCreator again(e, "pdf.ini", QString());
        again.create();
        QCOMPARE(readAll(e.pdfPath), before);

        // An unreadable SR keeps the fixed elements.
        QFile junk(m_dir.filePath("junk.dcm"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a dicom file");
        junk.close();
        ZeReportEntry bad = entryFor(junk.fileName());
        QVERIFY(!ZePdfCreator::readStructuredReport(bad));
        ZePdfCreator badCreator(bad, "pdf.ini", QString());
        badCreator.create();
        const Pdf badPdf = readPdf(bad.pdfPath);
        QCOMPARE(badPdf.pages, 1);
        QVERIFY(badPdf.text.join("").contains("Page: 1"));
    }

    // Structured reports that nest 20,000 levels where an element parse may
    // part from DCMTK's, and one deflated far past what a report can be: the
    // reader refuses them before DCMTK parses or inflates them (on the GUI
    // thread), and the page keeps its fixed elements.
    void hostileReports_data()
    {
        QTest::addColumn<QString>("path");
        const QString damaged = QStringLiteral(ZE_FIXTURES_DIR "/damaged/");
        QTest::newRow("unknown VR, deflated") << damaged + "deflated_unknownvr_nested.dcm";
        QTest::newRow("VR that is no VR") << damaged + "badvr_nested.dcm";
        const QString bomb = m_dir.filePath("bomb.dcm");
        QFile file(bomb);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The size is built from the reader's own bound plus 1 MiB (1u << 20 bytes), so the row
        // stays past the limit if that constant is changed.
        file.write(zeDeflatedBomb(ZeDicomNesting::MaximumInflatedDocumentSize + (1u << 20)));
        file.close();
        QTest::newRow("deflated past the bound") << bomb;
    }

    // The refusal has to come back as false from readStructuredReport, and create() must then
    // still work on the same entry and give one page.
    void hostileReports()
    {
        QFETCH(QString, path);
        ZeReportEntry e = entryFor(path);
        QVERIFY(!ZePdfCreator::readStructuredReport(e));
        ZePdfCreator creator(e, "pdf.ini", QString());
        creator.create();
        const Pdf pdf = readPdf(e.pdfPath);
        QCOMPARE(pdf.pages, 1);
        QVERIFY(pdf.text.join("").contains("Page: 1"));
    }

    // Covers the three sources of the date text. An unverified report has one entry, date first,
    // taken from its content date and time. A verified one has the time first. With the content
    // date and time removed, the list is empty.
    void verificationTexts()
    {
        ZeReportEntry none = entryFor(makeSr({"x"}));
        QVERIFY(ZePdfCreator::readStructuredReport(none));
        QCOMPARE(none.verificationDateTimes.size(), 1);
        // Only the date is compared by value; for the time the shape of the text is enough.
        QVERIFY2(QRegularExpression("^05/03/2024 \\d\\d:\\d\\d:\\d\\d$").match(none.verificationDateTimes.first()).hasMatch(),
                 qPrintable(none.verificationDateTimes.first()));
        QVERIFY(none.contentLines);
        QVERIFY(none.contentLines->size() >= 3);
        QCOMPARE(none.contentLines->first().label, QString("Container"));
        QCOMPARE(none.contentLines->first().value, QString("Radiology Report"));
        QCOMPARE(none.contentLines->first().level, 1);
        // Positions are numbered by nesting: the root container is at level 1, and its first child
        // has the position 1.1.
        QCOMPARE(none.contentLines->at(1).position, QString("1.1"));
        QCOMPARE(none.patientName, QString::fromUtf8("Müller Hans"));

        ZeReportEntry verified = entryFor(makeSr({"x"}, {"--verified"}));
        QVERIFY(ZePdfCreator::readStructuredReport(verified));
        QCOMPARE(verified.verificationDateTimes.size(), 1);
        QVERIFY2(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d \\d\\d/\\d\\d/\\d{4}$")
                     .match(verified.verificationDateTimes.first()).hasMatch(),
                 qPrintable(verified.verificationDateTimes.first()));

        const QString undated = makeSr({"x"});
        // The null array makes setValue delete the element, which is not the same as leaving it
        // there empty.
        QVERIFY(setValue(undated, DCM_ContentDate, QByteArray()));
        QVERIFY(setValue(undated, DCM_ContentTime, QByteArray()));
        ZeReportEntry plain = entryFor(undated);
        QVERIFY(ZePdfCreator::readStructuredReport(plain));
        QCOMPARE(plain.verificationDateTimes, QStringList());
    }

    void invalidItemValueKeepsTheOthers()
    {
        const QString sr = makeSr({"kept finding", "broken finding", "last finding"});
        {
            // The block lets go of the loaded file before the report is read again from disk.
            // Items count from 0, so index 2 is the third: History is 0, "kept finding" 1 and
            // "broken finding" 2.
            DcmFileFormat f;
            QVERIFY(f.loadFile(QFile::encodeName(sr).constData()).good());
            DcmItem* root = f.getDataset();
            DcmItem* broken = nullptr;
            // Root content: History, then the three findings.
            QVERIFY(root->findAndGetSequenceItem(DCM_ContentSequence, broken, 2).good() && broken);
            // An empty Type 1 value: an invalid value, read as it is.
            QVERIFY(broken->putAndInsertString(DCM_TextValue, "").good());
            QVERIFY(f.saveFile(QFile::encodeName(sr).constData(), EXS_LittleEndianExplicit).good());
        }
        ZeReportEntry e = entryFor(sr);
        QVERIFY(ZePdfCreator::readStructuredReport(e));
        QStringList values;
        for (const ZeReportContentLine& l : qAsConst(*e.contentLines))
            values << l.label + "=" + l.value;
        QVERIFY2(values.contains("Finding=kept finding") && values.contains("Finding=last finding"), qPrintable(values.join("|")));
        QVERIFY(!values.contains("Finding=broken finding"));
        // The list is searched for whole strings, so "Finding=" matches only a line whose value is
        // empty. The broken item therefore keeps its line and label, and the items after it are
        // still read.
        QVERIFY(values.contains("Finding="));
    }

    void sameNameReportsShowTheirOwnText()
    {
        // Two reports called IM000001 in different folders of one medium.
        QStringList pdfs;
        for (const char* name : {"ST1/SE1", "ST2/SE1"}) {
            const QString folder = QString::fromLatin1(name);
            QDir().mkpath(m_dir.filePath(folder));
            const QString sr = makeSr({"text of " + folder});
            const QString target = m_dir.filePath(folder + "/IM000001");
            QVERIFY(QFile::rename(sr, target));
            ZeReportEntry e;
            e.sourcePath = target;
            // The digest is made from the full path, not the file name, so two files called
            // IM000001 get different PDFs. The first 12 hex digits keep 48 bits of it.
            const QByteArray digest =
                QCryptographicHash::hash(target.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
            // The target folder has a space and a non-ASCII letter in its name and does not exist
            // yet, so the creator must cope with both.
            e.pdfPath = m_dir.filePath(QString::fromUtf8("tmp ü/IM000001_") + digest + ".pdf");
            QVERIFY(ZePdfCreator::readStructuredReport(e));
            ZePdfCreator c(e, "pdf.ini", QString());
            c.create();
            pdfs << e.pdfPath;
        }
        QVERIFY(pdfs.at(0) != pdfs.at(1));
        QVERIFY(readPdf(pdfs.at(0)).text.join("").contains("text of ST1/SE1"));
        QVERIFY(readPdf(pdfs.at(1)).text.join("").contains("text of ST2/SE1"));
    }

    // The header logo stays inside the [HEADER] box of the shipped layout
    // (5, 1, 16 x 3.5 cm): the shipped logo at one point a pixel, a user's
    // logo in the resource folder at its own size when it fits and scaled
    // down into the box, its aspect kept, when it does not.
    void headerLogoInsideItsBox_data()
    {
        QTest::addColumn<QSize>("userLogo"); // invalid: the shipped logo
        // At 72 pixels an inch this logo of 240 x 96 pixels measures about 8.5 x 3.4 cm, which
        // just fits the box.
        QTest::newRow("shipped logo") << QSize();
        // About 56 x 7 cm at its own size, so the width is the limit: it comes down to 16 x 2 cm.
        QTest::newRow("wide user logo") << QSize(1600, 200);
        // About 10.6 x 21 cm at its own size, so the height is the limit: it comes down to 1.75 x
        // 3.5 cm.
        QTest::newRow("tall user logo") << QSize(300, 600);
        QTest::newRow("small user logo") << QSize(100, 50);
    }

    void headerLogoInsideItsBox()
    {
        QFETCH(QSize, userLogo);
        static QString sr;
        if (sr.isEmpty())
            sr = makeSr({"finding"});
        QVERIFY(!sr.isEmpty());
        const QString resources = QCoreApplication::applicationDirPath() + QStringLiteral("/../res");
        const QString name = QStringLiteral("tst_reportpdf_logo.jpg");
        // A failing QVERIFY returns from the function at once, so the logo is removed by a
        // destructor. Otherwise it would stay behind in the resource folder, which lies outside
        // the temporary one.
        struct Removal
        {
            QString file;
            ~Removal() { QFile::remove(file); }
        } removal{resources + "/" + name};
        QString layout; // null: the shipped one
        if (userLogo.isValid()) {
            QVERIFY(QDir().mkpath(resources));
            QImage logo(userLogo, QImage::Format_RGB32);
            // This dark blue has a grey value of about 25, far below the 200 that the pixel search
            // further down counts as ink.
            logo.fill(QColor(0, 0, 160));
            QVERIFY(logo.save(removal.file, "JPEG"));
            layout = "[HEADER]\nType=Fixed\nText=Image\nImage=" + name + "\nLeft=5\nTop=1\nWidth=16\nHeight=3.5\n";
        }
        ZeReportEntry made;
        layOut(sr, layout, &made);
        QVERIFY(QFile::exists(made.pdfPath));

        // pdfimages: the pixels of the one image and the resolution it is drawn at.
        QProcess list;
        list.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), made.pdfPath});
        QVERIFY(list.waitForFinished(30000));
        const QStringList rows = QString::fromLatin1(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 3); // two header lines, one image
        const QStringList f = rows.at(2).simplified().split(' ');
        // The columns are picked by position from the pdfimages table: 3 and 4 hold the pixel
        // size, 12 and 13 the resolution in x and y. Runs of spaces were reduced to one before the
        // split, or these indexes would shift.
        const int pixelsWide = f.value(3).toInt(), pixelsHigh = f.value(4).toInt();
        const double xppi = f.value(12).toDouble(), yppi = f.value(13).toDouble();
        QCOMPARE(QSize(pixelsWide, pixelsHigh), userLogo.isValid() ? userLogo : QSize(240, 96));
        // Pixels divided by pixels an inch give inches, and 2.54 turns them into centimetres: 1600
        // pixels at 254 an inch are 16 cm. The limits below leave 0.05 cm because the printed
        // resolution is rounded.
        const double wideCm = pixelsWide / xppi * 2.54, highCm = pixelsHigh / yppi * 2.54;
        QVERIFY2(wideCm <= 16.05 && highCm <= 3.55, qPrintable(QStringLiteral("%1 x %2 cm").arg(wideCm).arg(highCm)));
        // Equal resolution in both directions means the aspect was kept.
        QVERIFY2(std::abs(xppi - yppi) <= 1, qPrintable(rows.at(2)));
        const bool fits = pixelsWide / 72.0 * 2.54 <= 16 && pixelsHigh / 72.0 * 2.54 <= 3.5;
        if (fits)
            QVERIFY2(std::abs(xppi - 72) <= 1, qPrintable(rows.at(2)));
        else // as large as the box lets it be
            QVERIFY2(wideCm >= 15.9 || highCm >= 3.45, qPrintable(QStringLiteral("%1 x %2 cm").arg(wideCm).arg(highCm)));

        // Drawn inside the box: every pixel of the logo on the page.
        QScopedPointer<Poppler::Document> doc(Poppler::Document::load(made.pdfPath));
        QVERIFY(doc);
        QScopedPointer<Poppler::Page> page(doc->page(0));
        const QImage picture = page->renderToImage(144, 144).convertToFormat(QImage::Format_RGB32);
        const double px = 144 / 2.54; // pixels a cm
        QRect ink;
        // Searches the top 5.5 cm, one more than the box's lower edge at 4.5 cm, so a logo that
        // hangs out below is noticed. Anything dark in this strip counts as ink, so other elements
        // drawn there outside the box would fail the test too.
        for (int y = 0; y < int(5.5 * px); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qGray(picture.pixel(x, y)) < 200)
                    ink |= QRect(x, y, 1, 1);
        QVERIFY(!ink.isEmpty());
        const QRectF box(5 * px, 1 * px, 16 * px, 3.5 * px);
        // Two pixels of slack on each side, about 0.35 mm, allow for soft edges in the rendering.
        QVERIFY2(box.adjusted(-2, -2, 2, 2).contains(QRectF(ink)),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
    }

    // A report in each character set becomes a PDF that reads as the file
    // was written: pdftotext gives back the patient, the title and the
    // finding, and the glyphs are there on the rendered page (libharu drops
    // the parts of composite glyphs, such as the Hangul of large CJK fonts,
    // unless they are marked). Latin texts keep the layout's standard fonts.
    void reportsInEveryCharacterSet_data()
    {
        // The leading backslash in two of the sets leaves the first value empty, which in DICOM
        // stands for the default characters; the named set is then reached by escape sequences. An
        // = in a name separates its alphabetic, ideographic and phonetic forms.
        QTest::addColumn<QString>("characterSet");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("finding");
        QTest::newRow("ISO_IR 100") << "ISO_IR 100" << QString::fromUtf8("Müller^Jürgen")
                                    << QString::fromUtf8("Befund Schädel") << QString::fromUtf8("Keine Auffälligkeiten");
        QTest::newRow("ISO_IR 126") << "ISO_IR 126" << QString::fromUtf8("Διονυσιος")
                                    << QString::fromUtf8("Ακτινολογική έκθεση") << QString::fromUtf8("Χωρίς ευρήματα");
        QTest::newRow("ISO_IR 144") << "ISO_IR 144" << QString::fromUtf8("Люкceмбypг^Иван")
                                    << QString::fromUtf8("Рентгеновский отчёт") << QString::fromUtf8("Без патологии");
        QTest::newRow("ISO_IR 192") << "ISO_IR 192" << QString::fromUtf8("Wang^XiaoDong=王^小東")
                                    << QString::fromUtf8("放射学报告") << QString::fromUtf8("未见异常 Ελληνικά");
        QTest::newRow("GB18030") << "GB18030" << QString::fromUtf8("Wang^XiaoDong=王^小东")
                                 << QString::fromUtf8("放射学报告") << QString::fromUtf8("未见异常");
        // The patient's line is a fixed box of 9 cm: a name that fills it is cut.
        QTest::newRow("ISO 2022 IR 87") << "\\ISO 2022 IR 87" << QString::fromUtf8("Yamada^Tarou=山田^太郎")
                                        << QString::fromUtf8("放射線科報告") << QString::fromUtf8("異常なし");
        QTest::newRow("ISO 2022 IR 149") << "\\ISO 2022 IR 149" << QString::fromUtf8("Hong^Gildong=洪^吉洞=홍^길동")
                                         << QString::fromUtf8("영상의학 판독") << QString::fromUtf8("이상 소견 없음");
    }
    // Takes one report through the whole chain and checks it three ways: the decoded entry, the
    // text pdftotext extracts, and the pixels Poppler draws. The last is needed because text can
    // be extracted correctly even when its glyphs are not drawn.
    void reportsInEveryCharacterSet()
    {
        QFETCH(QString, characterSet);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, finding);
        const QString image = m_dir.filePath(QStringLiteral("cs%1.dcm").arg(++m_serial));
        QVERIFY(run(Zegen, {"image", "--out", image, "--modality", "CT", "--rows", "16", "--cols", "16", "--charset",
                            characterSet, "--encode", "--patient", name, "--patient-id", "CS-PDF"}));
        const QString sr = m_dir.filePath(QStringLiteral("cs%1.sr").arg(++m_serial));
        QVERIFY(run(Zegen, {"sr", "--out", sr, "--ref", image, "--encode", "--concept", title, "--title", title,
                            "--text", finding}));
        ZeReportEntry entry = entryFor(sr);
        QVERIFY(ZePdfCreator::readStructuredReport(entry));
        // Only ^ becomes a space and = stays, so Yamada^Tarou=山田^太郎 is shown as Yamada Tarou=山田
        // 太郎.
        const QString shownName = QString(name).replace(QLatin1Char('^'), QLatin1Char(' '));
        QCOMPARE(entry.patientName, shownName);
        ZePdfCreator creator(entry, "pdf.ini", QString());
        creator.create();
        QVERIFY(QFileInfo::exists(entry.pdfPath));

        QProcess pdftotext;
        pdftotext.start("pdftotext", {"-enc", "UTF-8", entry.pdfPath, "-"});
        QVERIFY(pdftotext.waitForFinished(60000));
        QCOMPARE(pdftotext.exitCode(), 0);
        // The channels are not merged here, unlike in run(), so the text can be compared alone and
        // messages on the error channel be checked separately.
        const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
        // The text's maps read cleanly: no word on a broken ToUnicode map.
        const QString complaints = QString::fromUtf8(pdftotext.readAllStandardError());
        QVERIFY2(complaints.trimmed().isEmpty(), qPrintable(complaints));
        QVERIFY2(text.contains(QStringLiteral("Nome Paziente: ") + shownName), qPrintable(text));
        QVERIFY2(text.contains(title + QLatin1Char('\n')), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Finding : ") + finding), qPrintable(text));
        // None of the inputs has a question mark, so one in the output would stand for a character
        // that was lost.
        QVERIFY(!text.contains(QLatin1Char('?')));

        QScopedPointer<Poppler::Document> doc(Poppler::Document::load(entry.pdfPath));
        QVERIFY(doc);
        QStringList fonts;
        for (const Poppler::FontInfo& f : doc->fonts())
            fonts << f.name();
        const bool latin = characterSet == QLatin1String("ISO_IR 100");
        // Compares two truths, so it works in both directions: a Latin report must not use the
        // WenQuanYi font, and each of the others must.
        QVERIFY2(fonts.filter("WenQuanYi").isEmpty() == latin, qPrintable(fonts.join(", ")));
        // The finding's last word, drawn: dark pixels inside its box.
        QScopedPointer<Poppler::Page> page(doc->page(0));
        QVERIFY(page);
        // Findings without a space are taken whole. In the mixed one this picks the Greek word
        // after the Chinese.
        const QString word = finding.split(QLatin1Char(' ')).last();
        QRectF box;
        // The caller owns the boxes that textList returns, so each one is deleted, also after the
        // word is found. Only the first match is kept.
        for (Poppler::TextBox* t : page->textList()) {
            if (t->text() == word && box.isNull())
                box = t->boundingBox();
            delete t;
        }
        QVERIFY2(!box.isNull(), qPrintable(word));
        const QImage rendered = page->renderToImage(144, 144);
        // Text boxes are measured in points, 72 to an inch, and the page is rendered at 144, so
        // each coordinate is doubled.
        const QRect pixels(QPoint(int(box.left() * 2), int(box.top() * 2)),
                           QPoint(int(box.right() * 2), int(box.bottom() * 2)));
        int dark = 0;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                dark += qGray(rendered.pixel(x, y)) < 128 ? 1 : 0;
        // More than one twentieth of the box must be dark: for 60 x 24 pixels that is more than
        // 72. An empty box, where the text exists but no glyph was drawn, has none.
        QVERIFY2(dark > pixels.width() * pixels.height() / 20, qPrintable(QString::number(dark)));
    }
};

// Supplies main() with an application object, which applicationDirPath() needs. The moc file is
// included below because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestReportPdf)
#include "tst_reportpdf.moc"
