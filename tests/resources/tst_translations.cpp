// The Italian and German catalogues hold every text of the program, finished,
// and nothing else. A failure lists each text concerned (context and source)
// and what it lacks, so that the entries can be filled in.
#include "ZeResources.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

namespace {

// One entry of a .ts file. An empty type marks a finished translation, because the type attribute
// is absent there.
struct Message
{
    QString context;
    QString source;
    QString translation;
    QString type; // "", "unfinished", "vanished" or "obsolete"
};

// Streams through the XML and adds an entry at each translation element, so a source has to come
// before its translation. When the file cannot be opened or its XML is malformed, *error is set
// and the entries read so far are returned; otherwise *error stays untouched, so callers pass an
// empty string and test it afterwards.
QList<Message> readCatalogue(const QString& path, QString* error)
{
    QList<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read ") + path;
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Message current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // The reference points into the reader's own data, and readElementText() moves the reader
        // on. Each branch therefore finishes its comparison before it reads, and the name is not
        // used afterwards.
        const QStringRef name = xml.name();
        if (name == QLatin1String("context")) {
            // Without this, a context that has no name would pass on the name of the one before
            // it.
            context.clear();
        } else if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            // Starts from an empty entry, so that a message without a source does not inherit the
            // previous one.
            current = Message();
            current.context = context;
        } else if (name == QLatin1String("source")) {
            current.source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            // The attribute has to be taken first: readElementText() moves on to the end tag,
            // where the attributes are gone.
            current.type = xml.attributes().value(QStringLiteral("type")).toString();
            // A child element, such as the numerusform of a plural, raises a reader error here;
            // the loop then ends and the error is reported below.
            current.translation = xml.readElementText();
            messages.append(current);
        }
    }
    if (xml.hasError())
        *error = path + QStringLiteral(": ") + xml.errorString();
    return messages;
}

// Besides serving the reports, this is the identity of an entry in the set comparisons: type and
// translation are left out, so a finished and an unfinished entry of the same text count as equal.
// Example: ZeWindow "Guide".
QString describe(const Message& m)
{
    return m.context + QStringLiteral(" \"") + m.source + QStringLiteral("\"");
}

// The macro holds the folders separated by '|'; "a||b" gives a and b. The paths go both to
// lupdate, which runs in the resources folder, and to a QDirIterator in this process, so they need
// to be absolute to mean the same in both.
QStringList folders()
{
    return QString::fromLatin1(ZE_TR_FOLDERS).split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

// Gives a set, so order and repetition do not count: "%1 of %2" and "%2: %1" both give {%1, %2}.
// The digits are taken greedily, so "%10" is one marker and not "%1" followed by a zero.
QSet<QString> placeholders(const QString& text)
{
    QSet<QString> found;
    static const QRegularExpression marker(QStringLiteral("%(\\d+)"));
    auto it = marker.globalMatch(text);
    while (it.hasNext())
        found.insert(it.next().captured(0));
    return found;
}

} // namespace

// Qt Test runs initTestCase() first and skips the tests when it fails, so they can rely on both
// maps being filled. A slot ending in _data supplies the rows for the slot of the same name.
class TstTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyTextIsTranslated_data();
    void everyTextIsTranslated();
    void cataloguesMatchTheSources_data();
    void cataloguesMatchTheSources();
    void placeholdersAndLineBreaksAreKept_data();
    void placeholdersAndLineBreaksAreKept();
    void givenTranslations_data();
    void givenTranslations();
    void noTranslationOfANonLiteral();

private:
    QTemporaryDir m_dir;
    // The catalogues as they stand in the source tree, vanished entries included.
    QMap<QString, QList<Message>> m_committed; // by language
    // The same catalogues after lupdate has compared them with the sources; this tells which texts
    // the program has now.
    QMap<QString, QList<Message>> m_refreshed;
};

// Copies both catalogues to the temporary folder and lets lupdate update the copies, so the source
// tree is never written to. One lupdate run serves both languages.
void TstTranslations::initTestCase()
{
    ZeResources::init();
    QVERIFY(m_dir.isValid());
    const QString resources = QStringLiteral(ZE_SOURCE_DIR "/resources");
    QStringList arguments = {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none")};
    for (const QString& folder : folders())
        arguments << folder;
    // lupdate takes the arguments after -ts as the catalogues to write, so the source folders have
    // to be listed before it and the copies after it.
    arguments << QStringLiteral("-ts");
    for (const QString& lang : {QStringLiteral("it"), QStringLiteral("de")}) {
        const QString name = QStringLiteral("zeDICOM_") + lang + QStringLiteral(".ts");
        const QString copy = m_dir.filePath(name);
        QVERIFY(QFile::copy(resources + QLatin1Char('/') + name, copy));
        // QFile::copy() carries the permissions over; from a read-only source tree the copy would
        // be read-only and lupdate could not update it.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        arguments << copy;
        QString error;
        m_committed[lang] = readCatalogue(resources + QLatin1Char('/') + name, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    QProcess lupdate;
    lupdate.setWorkingDirectory(resources);
    // Puts the error output into readAll() too, so that the failure message below shows what
    // lupdate complained about.
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral(ZE_LUPDATE), arguments);
    // Also fails when lupdate could not be started at all. The limit is two minutes.
    QVERIFY2(lupdate.waitForFinished(120000), "lupdate did not finish");
    // The exit code means something only after a normal exit, hence both checks.
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0,
             lupdate.readAll().constData());
    for (const QString& lang : {QStringLiteral("it"), QStringLiteral("de")}) {
        QString error;
        m_refreshed[lang] =
            readCatalogue(m_dir.filePath(QStringLiteral("zeDICOM_") + lang + QStringLiteral(".ts")), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // With an empty list the loop in everyTextIsTranslated() would find nothing lacking and
        // the test would pass without having checked a text.
        QVERIFY(!m_refreshed[lang].isEmpty());
    }
}

// The rows for the three tests that run once per language. The codes have to match the keys set in
// initTestCase(): value() gives an empty list for an unknown key, and a test would then check
// nothing.
void TstTranslations::everyTextIsTranslated_data()
{
    QTest::addColumn<QString>("lang");
    QTest::newRow("Italian") << QStringLiteral("it");
    QTest::newRow("German") << QStringLiteral("de");
}

// Works on the refreshed entries, so a text that is new in the sources and absent from the
// committed catalogue is reported as well; lupdate adds it as unfinished.
void TstTranslations::everyTextIsTranslated()
{
    QFETCH(QString, lang);
    QStringList lacking;
    for (const Message& m : m_refreshed.value(lang)) {
        if (m.type == QLatin1String("vanished") || m.type == QLatin1String("obsolete"))
            continue;
        // An unfinished entry counts as lacking even if it has a text. The second branch catches
        // entries marked as finished that are empty.
        if (m.type == QLatin1String("unfinished"))
            lacking << describe(m) + (m.translation.isEmpty() ? QStringLiteral(": no translation")
                                                              : QStringLiteral(": translation unfinished"));
        else if (m.translation.isEmpty())
            lacking << describe(m) + QStringLiteral(": empty translation");
    }
    // The list is appended after both arg() calls. Joined in earlier, a "%1" or "%2" within a
    // listed text would be taken for a place to fill in.
    QVERIFY2(lacking.isEmpty(),
             qPrintable(
                 QStringLiteral("zeDICOM_%1.ts lacks %2 translation(s):\n  ").arg(lang).arg(lacking.size()) +
                 lacking.join(QStringLiteral("\n  "))));
}

void TstTranslations::cataloguesMatchTheSources_data()
{
    everyTextIsTranslated_data();
}

// Compares the two sets in both directions. Committed entries count whatever their type, so one
// kept as vanished is reported as no longer in the program.
void TstTranslations::cataloguesMatchTheSources()
{
    QFETCH(QString, lang);
    QSet<QString> inSources;
    for (const Message& m : m_refreshed.value(lang)) {
        if (m.type != QLatin1String("vanished") && m.type != QLatin1String("obsolete"))
            inSources.insert(describe(m));
    }
    QSet<QString> inCatalogue;
    QStringList twice;
    for (const Message& m : m_committed.value(lang)) {
        // The test has to come before the insert, or each entry would find itself.
        if (inCatalogue.contains(describe(m)))
            twice << describe(m);
        inCatalogue.insert(describe(m));
    }
    QStringList missing = (inSources - inCatalogue).values();
    QStringList obsolete = (inCatalogue - inSources).values();
    // A QSet has no fixed order; sorting keeps the report the same from run to run.
    missing.sort();
    obsolete.sort();
    QStringList report;
    for (const QString& m : missing)
        report << QStringLiteral("not in the catalogue: ") + m;
    for (const QString& m : obsolete)
        report << QStringLiteral("no longer in the program: ") + m;
    for (const QString& m : twice)
        report << QStringLiteral("twice in the catalogue: ") + m;
    QVERIFY2(report.isEmpty(), qPrintable(QStringLiteral("zeDICOM_%1.ts is not up to date:\n  ").arg(lang) +
                                          report.join(QStringLiteral("\n  "))));
}

void TstTranslations::placeholdersAndLineBreaksAreKept_data()
{
    everyTextIsTranslated_data();
}

// Checks the committed entries. Empty translations are passed over, since everyTextIsTranslated()
// reports those of current texts.
void TstTranslations::placeholdersAndLineBreaksAreKept()
{
    QFETCH(QString, lang);
    QStringList wrong;
    for (const Message& m : m_committed.value(lang)) {
        if (m.translation.isEmpty())
            continue;
        if (placeholders(m.source) != placeholders(m.translation))
            wrong << describe(m) + QStringLiteral(": placeholders differ in \"") + m.translation +
                         QLatin1Char('"');
        // A given translation may put a broken button text on one line.
        const int breaks = m.translation.count(QLatin1Char('\n'));
        // A translation without breaks passes whatever the source has; otherwise the counts have
        // to be equal. With one break in the source, 0 and 1 pass and 2 fails.
        if (breaks != 0 && m.source.count(QLatin1Char('\n')) != breaks)
            wrong << describe(m) + QStringLiteral(": line breaks differ in \"") + m.translation +
                         QLatin1Char('"');
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

// Fixes the exact wording of chosen texts, down to spaces and punctuation, since
// givenTranslations() compares the strings as a whole.
void TstTranslations::givenTranslations_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("italian");
    QTest::addColumn<QString>("german");
    // Two code units, the letter u and a combining diaeresis. QString compares code units, so a
    // catalogue with the single character ü would fail in these rows although it looks the same.
    const QString u = QStringLiteral("u\u0308"); // the decomposed umlaut of the image texts
    const struct
    {
        // Context and source are read as Latin-1 below, so they should stay plain ASCII; the
        // expected texts are QStrings and may hold other characters.
        const char* context;
        const char* source;
        QString it;
        QString de;
    } rows[] = {
        {"ZeDicomImage", "Angle", QStringLiteral("Angolo"), QStringLiteral("Winkel")},
        {"ZeDicomImage", "Zoom", QStringLiteral("Zoom"), QStringLiteral("Zoom")},
        {"ZeDicomImage", "GSPS 8-bit applied", QStringLiteral("GSPS 8 bit applicata"),
         QStringLiteral("GSPS 8 bit unterst") + u + QStringLiteral("tzt")},
        {"ZeDicomImage", "VOI LUT applied", QStringLiteral("VOI LUT applicata"),
         QStringLiteral("VOI LUT unterst") + u + QStringLiteral("tzt")},
        {"ZeDicomImage", "HF", QStringLiteral("FO"), QStringLiteral("FO")},
        {"ZeDicomImage", "VF", QStringLiteral("FV"), QStringLiteral("FV")},
        {"ZeDicomImage", "Calibrated manually", QStringLiteral("Calibraz. manuale"),
         QStringLiteral("manuelle Kalibrierung")},
        {"ZeWindow", "Link not valid", QStringLiteral("Collegamento non valido"),
         QStringLiteral("Verknüpfung nicht zulässig")},
        {"ZeWindow", "The schema %1 is not valid", QStringLiteral("Lo schema %1 non è valido"),
         QStringLiteral("Schema %1 nicht zulässig")},
        {"ZeWindow", "No parameters on link", QStringLiteral("Nessun parametro nel link"),
         QStringLiteral("Kein Parameter in der Verknüpfung")},
        {"ZeWindow", "Too many SOP Instance UID", QStringLiteral("Troppi SOP InstanceUID presenti"),
         QStringLiteral("Zu viele SOP InstanceUID")},
        {"ZeWindow", "Too many frameNumber", QStringLiteral("Troppi Frame Number presenti"),
         QStringLiteral("Zu viele Framenummern")},
        {"ZeWindow", "Wrong arguments", QStringLiteral("Argomenti errati"), QStringLiteral("Falsche Themen")},
        {"ZeWindow", "The linked image does not exist", QStringLiteral("L'immagine collegata non esiste"),
         QStringLiteral("Das verknüpfte Bild existiert nicht")},
        {"ZeWindow", "or is not loaded yet. Wait until the CD content is analyzed.",
         QStringLiteral(
             "o non è ancora stata caricata.Attendere fino al termine dell'analisi del contenuto del cd."),
         QStringLiteral("oder wurde noch nicht geladen. Bitte warten Sie, bis der Inhalt der CD vollständig "
                        "analysiert wurde.")},
        {"ZeDumpWidget", "Dump of the DICOM file ", QStringLiteral("Dump del file DICOM "),
         QStringLiteral("Dump der DICOM-Datei")},
        {"ZeDumpWidget", "All", QStringLiteral("Completo"), QStringLiteral("Vollständig")},
        {"ZeDumpWidget", "Patient", QStringLiteral("Paziente"), QStringLiteral("Patient")},
        {"ZeDumpWidget", "Study", QStringLiteral("Esame"), QStringLiteral("Untersuchung")},
        {"ZeDumpWidget", "Physician", QStringLiteral("Medico"), QStringLiteral("Arzt")},
        {"ZeDumpWidget", "Image", QStringLiteral("Immagine"), QStringLiteral("Bild")},
        {"ZeWindow", "Guide", QStringLiteral("Guida"), QStringLiteral("Anleitung")},
        {"ZeWindow", "Help", QStringLiteral("Help"), QStringLiteral("Hilfe")},
        {"ZeWindow", "Release notes", QStringLiteral("Note di rilascio"), QStringLiteral("Versionshinweise")},
        {"ZeReleaseNoteWidget", "Zelvano - Release Notes", QStringLiteral("Zelvano - Note di rilascio"),
         QStringLiteral("Zelvano - Versionshinweise")},
        {"ZePdfViewer", "REPORTS", QStringLiteral("REFERTI"), QStringLiteral("BEFUNDE")},
        {"ZePdfViewer", "PDF", QStringLiteral("PDF"), QStringLiteral("PDF")},
        {"ZePdfViewer", "SR DOC", QStringLiteral("SR DOC"), QStringLiteral("SR DOC")},
    };
    // The row name joins context and source, as in "ZeWindow Guide", so the same source can appear
    // under several contexts.
    for (const auto& row : rows)
        QTest::newRow((QByteArray(row.context) + ' ' + row.source).constData())
            << QString::fromLatin1(row.context) << QString::fromLatin1(row.source) << row.it << row.de;
}

// Checks the compiled .qm catalogues in the resources, not the .ts files: a corrected .ts passes
// here once its .qm has been built anew.
void TstTranslations::givenTranslations()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, italian);
    QFETCH(QString, german);
    bool inProgram = false;
    // The Italian list can stand for both languages, because lupdate refreshed both copies from
    // the same folders.
    for (const Message& m : m_refreshed.value(QStringLiteral("it")))
        inProgram |= m.context == context && m.source == source && m.type != QLatin1String("vanished") &&
                     m.type != QLatin1String("obsolete");
    // Skips this row alone; the other rows still run.
    if (!inProgram)
        QSKIP("the program does not show this text yet");
    for (const auto& expected :
         {qMakePair(QStringLiteral("it"), italian), qMakePair(QStringLiteral("de"), german)}) {
        QTranslator translator;
        QVERIFY(
            translator.load(QStringLiteral(":/resources/zeDICOM_") + expected.first + QStringLiteral(".qm")));
        // The translator is asked directly and gives a null string for an unknown text, not the
        // source. So even a row such as "Zoom", which stays "Zoom", proves that the entry exists.
        QCOMPARE(translator.translate(context.toLatin1().constData(), source.toUtf8().constData()),
                 expected.second);
    }
}

// lupdate sees only literal texts: a tr() or translate() of anything else is
// a text that no catalogue will ever hold, except in the two helpers that
// translate texts marked elsewhere. The format names stay untranslated.
void TstTranslations::noTranslationOfANonLiteral()
{
    // The look-behind leaves out member calls such as painter.translate( or p->translate(, and
    // longer names that end in tr. A class prefix as in QObject::tr( is accepted. The first
    // capture tells tr from translate.
    static const QRegularExpression call(
        QStringLiteral("(?<![\\w.>])(?:\\w+::)?(tr|trUtf8|translate)\\s*\\(\\s*"));
    // Removes the first argument of translate(): from "ZeWindow", "Guide" it leaves "Guide" for
    // the literal check.
    static const QRegularExpression contextArgument(QStringLiteral("^\"[^\"]*\"\\s*,\\s*"));
    static const QRegularExpression literal(QStringLiteral("^(?:QT_TR_NOOP\\s*\\(\\s*)?\""));
    // The closing quote and bracket belong to the pattern, so tr("DICOM") is found but tr("DICOM
    // file") is not.
    static const QRegularExpression formatName(
        QStringLiteral("(?<![\\w.>])(?:\\w+::)?tr\\s*\\(\\s*\"(DICOM|BMP|JPEG|TIFF|MPEG4)\"\\s*\\)"));
    // Recognises a definition by a Class::method( on a line that is not indented and has no
    // semicolon before the name. The indented calls of a body therefore do not change the current
    // function.
    static const QRegularExpression definition(QStringLiteral("^\\S[^;]*?(\\w+::\\w+)\\s*\\("));
    // These functions are exempt from the literal check on the text, but a translate() in them
    // still needs a literal context.
    const QSet<QString> allowed = {QStringLiteral("ZeWindow::shortcutFor"),
                                   QStringLiteral("ZeWindow::showMessage")};

    QStringList found;
    for (const QString& folder : folders()) {
        QDirIterator it(folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            // Set anew for each file, so that the last function of one file does not lend its
            // exemption to the start of the next.
            QString function;
            for (int n = 0; n < lines.size(); ++n) {
                const QString& line = lines.at(n);
                const auto def = definition.match(line);
                if (def.hasMatch())
                    function = def.captured(1);
                // Drops what follows the first //, so that calls in line comments are not
                // reported.
                const QString code = line.section(QStringLiteral("//"), 0, 0);
                const QString where = QDir(QStringLiteral(ZE_SOURCE_DIR)).relativeFilePath(path) +
                                      QLatin1Char(':') + QString::number(n + 1) + QStringLiteral(": ");
                auto calls = call.globalMatch(code);
                while (calls.hasNext()) {
                    const auto m = calls.next();
                    // A call may go on on the next line.
                    QString rest = code.mid(m.capturedEnd()).trimmed();
                    // Joins one following line, so tr( at the end of a line with "Guide") on the
                    // next gives "Guide") and passes.
                    if (n + 1 < lines.size())
                        rest += QLatin1Char(' ') + lines.at(n + 1).trimmed();
                    if (m.captured(1) == QLatin1String("translate")) {
                        const auto ctx = contextArgument.match(rest);
                        // A context that is not a literal is reported at once; the text cannot be
                        // separated from it here, so the literal check is left out.
                        if (!ctx.hasMatch()) {
                            found << where + line.trimmed() + QStringLiteral(" (context is not a literal)");
                            continue;
                        }
                        rest = rest.mid(ctx.capturedEnd()).trimmed();
                    }
                    // Reports a text that is no literal, outside the exempt functions. tr("Guide")
                    // passes and tr(name) is reported; a call with empty brackets passes, as it
                    // has no text.
                    if (!literal.match(rest).hasMatch() && !allowed.contains(function) &&
                        !rest.startsWith(QLatin1Char(')')))
                        found << where + line.trimmed();
                }
                // Separate from the loop above, because such a call has a literal text and passes
                // there.
                const auto format = formatName.match(code);
                if (format.hasMatch())
                    found << where + line.trimmed() + QStringLiteral(" (format name translated)");
            }
        }
    }
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("texts lupdate cannot see:\n  ") +
                                         found.join(QStringLiteral("\n  "))));
}

// Runs with a QCoreApplication, so no display is needed. The .moc file is included because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstTranslations)
#include "tst_translations.moc"
