// The guide, the help and the release notes: which files the user's language
// picks from the resource folder, the actions they leave visible, the PDF
// viewer's size and the release notes read once.
#include "FrameTestWindow.h"
#include "ZePDFWidget.h"
#include "ZePdfHelpView.h"
#include "ZeReleaseNoteWidget.h"
#include "ZeResources.h"
#include "ZeWindowTestKit.h"

#include <QAbstractButton>
#include <QAction>
#include <QFontMetrics>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>

namespace {

// Searches the whole tree of children and takes the first action whose text matches exactly. A
// hidden action is still found, and null means that the window has no such action at all.
QAction* actionWithText(const QObject* window, const QString& text)
{
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// A QVERIFY that fails here returns from this helper only: the test is marked failed, but its
// caller runs on. Truncating lets a test replace a file it wrote before, and the file is closed on
// return, so a reader sees all the bytes.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A real PDF made by the build (the English guide).
QByteArray guidePdf()
{
    // A file that cannot be opened gives an empty array, which initTestCase turns into a failure.
    QFile file(QStringLiteral(ZE_APP_DIR "/res/guide_en.pdf"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The resource folder, default locale and locale codec belong to the whole process, not to a
// window. Each test sets those it needs, and cleanup puts them back so that the order of the tests
// does not matter to the next one.
class TstWindowHelp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ZeResources::init();
        // Qt Test runs no test function after a failure here, so the tests may take the PDF bytes
        // as present.
        QVERIFY(!guidePdf().isEmpty());
    }
    // Runs after each test function and after each data row. releaseNotesWidth sets no locale of
    // its own and writes an "_en" file, so it counts on the English default. A null codec brings
    // back the system's own.
    void cleanup()
    {
        ZeWindow::setResourceFolder(QString());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QTextCodec::setCodecForLocale(nullptr);
    }
    void actionsFollowTheFiles_data();
    void actionsFollowTheFiles();
    void guideAndHelpOpenOnce();
    void guideSize();
    void releaseNotesReadOnce();
    void releaseNotesWidth_data();
    void releaseNotesWidth();
    void byteOrderMarkDecidesTheCodec();
    void helpListsEveryKey();
};

// Each row gives the files present and whether each action must show. The guide and the notes need
// a file with the locale's language in its name, while help.pdf has no language and serves every
// locale.
void TstWindowHelp::actionsFollowTheFiles_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("guide");
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("notes");
    const QStringList italian = {"guide_it.pdf", "help.pdf", "releaseNotes_it.txt"};
    QTest::newRow("it_IT, Italian files") << "it_IT" << italian << true << true << true;
    QTest::newRow("it_IT, only the English guide")
        << "it_IT" << QStringList{"guide_en.pdf"} << false << false << false;
    QTest::newRow("de_DE, English files")
        << "de_DE" << QStringList{"guide_en.pdf", "help.pdf", "releaseNotes_en.txt"} << false << true
        << false;
    // No fallback language: the C locale finds no guide.
    QTest::newRow("C, English files")
        << "C" << QStringList{"guide_en.pdf", "help.pdf", "releaseNotes_en.txt"} << false << true << false;
}

void TstWindowHelp::actionsFollowTheFiles()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, files);
    QFETCH(bool, guide);
    QFETCH(bool, help);
    QFETCH(bool, notes);
    QTemporaryDir res;
    for (const QString& name : files)
        writeFile(res.filePath(name), name.endsWith(".pdf") ? guidePdf() : QByteArray("notes\n"));
    // The actions are checked straight after construction, with no refresh between, so folder and
    // locale must be in place before the window is built.
    ZeWindow::setResourceFolder(res.path());
    QLocale::setDefault(QLocale(locale));
    ScriptedWindow window;
    const QList<QPair<QString, bool>> expected = {{"Guide", guide}, {"Help", help}, {"Release notes", notes}};
    for (const auto& e : expected) {
        QAction* action = actionWithText(&window, e.first);
        // The action must exist even in rows that expect false: a missing file hides and disables
        // it, but does not remove it.
        QVERIFY2(action, qPrintable(e.first));
        QCOMPARE(action->isVisible(), e.second);
        QCOMPARE(action->isEnabled(), e.second);
    }
    QCOMPARE(window.hasGuide(), guide);
    QCOMPARE(window.hasHelp(), help);
    QCOMPARE(window.hasReleaseNote(), notes);
}

// One guide view exists at a time: asking again while it is open adds none, and after a close the
// next request makes a new one.
void TstWindowHelp::guideAndHelpOpenOnce()
{
    QTemporaryDir res;
    writeFile(res.filePath("guide_it.pdf"), guidePdf());
    ZeWindow::setResourceFolder(res.path());
    QLocale::setDefault(QLocale("it_IT"));
    ScriptedWindow window;
    window.resize(900, 700);
    // No help.pdf: the help does nothing, and Ctrl+H has no enabled action.
    window.showHelp();
    // Checked before the guide opens, because the guide uses the same view class and would hide a
    // view wrongly opened by the help.
    QVERIFY(window.findChildren<ZePdfHelpView*>().isEmpty());
    QVERIFY(!actionWithText(&window, "Help")->isEnabled());

    actionWithText(&window, "Guide")->trigger();
    QList<ZePdfHelpView*> views = window.findChildren<ZePdfHelpView*>();
    QCOMPARE(views.size(), 1);
    QPointer<ZePdfHelpView> view = views.first();
    QCOMPARE(view->path(), QFileInfo(res.filePath("guide_it.pdf")).absoluteFilePath());
    QCOMPARE(view->windowTitle(), QStringLiteral("Zelvano"));
    QVERIFY(view->isVisible() && view->isModal());
    QCOMPARE(view->size(), window.size());
    window.showGuide();
    QCOMPARE(window.findChildren<ZePdfHelpView*>().size(), 1);
    view->close();
    // Closing deletes the view through the event loop, so the test waits until the QPointer turns
    // null. Without the wait the old view could still be counted below.
    QTRY_VERIFY(!view);
    window.showGuide();
    QCOMPARE(window.findChildren<ZePdfHelpView*>().size(), 1);
}

// With openGl set, or with no parent, the view is 700 x 800; with openGl off it takes the parent's
// size, here 900 x 650.
void TstWindowHelp::guideSize()
{
    const QString path = QStringLiteral(ZE_APP_DIR "/res/guide_en.pdf");
    FrameTestWindow window;
    window.resize(900, 650);
    window.openGl = true;
    {
        ZePdfHelpView view(path, &window);
        QCOMPARE(view.size(), QSize(700, 800));
        // The view lives on the stack, so Qt must not delete it on a close. The other views in
        // this test need the same.
        view.setAttribute(Qt::WA_DeleteOnClose, false);
    }
    window.openGl = false;
    {
        ZePdfHelpView view(path, &window);
        QCOMPARE(view.size(), QSize(900, 650));
        view.setAttribute(Qt::WA_DeleteOnClose, false);
    }
    {
        ZePdfHelpView view(path, nullptr);
        QCOMPARE(view.size(), QSize(700, 800));
        view.setAttribute(Qt::WA_DeleteOnClose, false);
    }
    // A damaged PDF leaves the view empty.
    QTemporaryDir res;
    writeFile(res.filePath("broken.pdf"), QByteArray("%PDF-1.4\nnot a document"));
    ZePdfHelpView broken(res.filePath("broken.pdf"), nullptr);
    broken.setAttribute(Qt::WA_DeleteOnClose, false);
    QVERIFY(broken.pdfWidget());
}

void TstWindowHelp::releaseNotesReadOnce()
{
    QTemporaryDir res;
    // The hex escape ends at "p" because that is no hex digit. A text starting with a to f would
    // be swallowed into the escape; split the literal there. The expected text below lacks the
    // mark, as reading drops it.
    writeFile(res.filePath("releaseNotes_it.txt"), QByteArray("\xEF\xBB\xBFprima versione\n"));
    ZeWindow::setResourceFolder(res.path());
    QLocale::setDefault(QLocale("it_IT"));
    ScriptedWindow window;
    window.showReleaseNote();
    QList<ZeReleaseNoteWidget*> dialogs = window.findChildren<ZeReleaseNoteWidget*>();
    QCOMPARE(dialogs.size(), 1);
    QPointer<ZeReleaseNoteWidget> dialog = dialogs.first();
    QCOMPARE(dialog->textEdit()->toPlainText(), QStringLiteral("prima versione\n"));
    QVERIFY(dialog->textEdit()->isReadOnly());
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Zelvano - Release Notes"));
    // Closed, it is hidden; reopened, it shows the text read the first time.
    dialog->close();
    QCoreApplication::processEvents();
    // Unlike the guide view, this dialog outlives its closing; the QPointer would be null had it
    // been deleted.
    QVERIFY(dialog && dialog->isHidden());
    // The file changes while the dialog is hidden, so the old text seen afterwards proves that the
    // window did not read it again.
    writeFile(res.filePath("releaseNotes_it.txt"), QByteArray("seconda versione\n"));
    actionWithText(&window, "Release notes")->trigger();
    QCOMPARE(window.findChildren<ZeReleaseNoteWidget*>().size(), 1);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->textEdit()->toPlainText(), QStringLiteral("prima versione\n"));

    // Unreadable notes give an empty text.
    ZeWindow::setResourceFolder(res.filePath("missing"));
    // Built directly, so it reads the folder now instead of reusing the window's dialog. Declared
    // after its parent, it is destroyed first, and the window does not delete it a second time.
    ZeReleaseNoteWidget empty(&window);
    QVERIFY(empty.textEdit()->toPlainText().isEmpty());
}

void TstWindowHelp::releaseNotesWidth_data()
{
    QTest::addColumn<int>("repeat");
    QTest::addColumn<bool>("fits");
    QTest::newRow("short lines") << 20 << true;
    // 400 characters pass the 1000 pixel window once they average more than 2.5 pixels each.
    QTest::newRow("a line wider than the window") << 400 << false;
}

void TstWindowHelp::releaseNotesWidth()
{
    QFETCH(int, repeat);
    QFETCH(bool, fits);
    QTemporaryDir res;
    const QString longLine = QString(repeat, QLatin1Char('x'));
    writeFile(res.filePath("releaseNotes_en.txt"), ("first\n" + longLine + "\nlast\n").toUtf8());
    ZeWindow::setResourceFolder(res.path());
    ScriptedWindow window(1000, 600);
    window.resize(1000, 600);
    ZeReleaseNoteWidget dialog(&window);
    // Without word wrap the empty rectangle sets no limit, and line feeds still break the text, so
    // this is the width of the widest line.
    const int textWidth = QFontMetrics(dialog.textEdit()->font())
                              .boundingRect(QRect(), Qt::AlignLeft, dialog.textEdit()->toPlainText())
                              .width();
    // Checks the row itself: a font that made the long line fit, or the short one not, would fail
    // here and not in the width check below.
    QCOMPARE(textWidth <= window.width(), fits);
    QCOMPARE(dialog.minimumHeight(), 480);
    // Text that fits sets the minimum width exactly; wider text falls back to 480.
    QCOMPARE(dialog.minimumWidth(), fits ? textWidth : 480);
}

// The notes are read with the stream's defaults: under LANG=C the locale's
// codec is not UTF-8, and only the byte-order mark keeps the accents.
void TstWindowHelp::byteOrderMarkDecidesTheCodec()
{
    // Fixes the codec so that the result does not depend on the machine. In Latin-1 the two UTF-8
    // bytes of "à" become two characters, so the unmarked text cannot compare equal.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    QTemporaryDir res;
    ZeWindow::setResourceFolder(res.path());
    // This locale's name is "C", hence the file name releaseNotes_C.txt.
    QLocale::setDefault(QLocale(QLocale::C));
    const QByteArray text = QStringLiteral("Novità: Übersicht\n").toUtf8();
    writeFile(res.filePath("releaseNotes_C.txt"), "\xEF\xBB\xBF" + text);
    ScriptedWindow window;
    {
        ZeReleaseNoteWidget dialog(&window);
        QCOMPARE(dialog.textEdit()->toPlainText(), QStringLiteral("Novità: Übersicht\n"));
    }
    writeFile(res.filePath("releaseNotes_C.txt"), text);
    // A new dialog is needed to read the rewritten file.
    ZeReleaseNoteWidget dialog(&window);
    QVERIFY(dialog.textEdit()->toPlainText() != QStringLiteral("Novità: Übersicht\n"));
    // The notes the build ships carry the mark.
    for (const char* lang : {"en", "it", "de"}) {
        QFile shipped(QStringLiteral(ZE_APP_DIR "/res/releaseNotes_") + lang + QStringLiteral(".txt"));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QVERIFY2(shipped.read(3) == QByteArray("\xEF\xBB\xBF"), lang);
    }
}

QTEST_MAIN(TstWindowHelp)

// The help that the build ships lists every key the window binds: the keys
// of its actions and buttons, and those its key handler takes itself.
void TstWindowHelp::helpListsEveryKey()
{
    QProcess text;
    // As laid out: a key ending in "-" at the end of a line would be read as hyphenated.
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), QStringLiteral(ZE_APP_DIR "/res/help.pdf"), QStringLiteral("-")});
    // Also fails when pdftotext cannot be started, so the tool must be installed where the tests
    // run.
    QVERIFY(text.waitForFinished(60000) && text.exitCode() == 0);
    const QString help = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY(help.contains(QStringLiteral("Keys")));

    ScriptedWindow window;
    // Called before the keys are collected, so that the shortcuts it adds are among them.
    window.addAdvancedMenu();
    // Keys that the handler takes itself cannot be found through actions or buttons; a new one
    // must be added here by hand.
    QStringList keys = {"Ctrl+T", "Space", "Delete", "Escape", "Ctrl++", "Ctrl+-"};
    // Drops empty sequences, which buttons without a shortcut give, and uses the portable
    // spelling, the same on each platform.
    auto take = [&keys](const QList<QKeySequence>& sequences) {
        for (const QKeySequence& sequence : sequences)
            if (!sequence.isEmpty())
                keys << sequence.toString(QKeySequence::PortableText);
    };
    for (QAction* action : window.findChildren<QAction*>())
        take(action->shortcuts());
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        take({button->shortcut()});
    keys.removeDuplicates();
    // Neither key is in the list typed above, so this fails if the collection found nothing.
    QVERIFY(keys.contains(QStringLiteral("F8")) && keys.contains(QStringLiteral("Ctrl+S")));
    QStringList missing;
    for (QString key : keys) {
        // The help spells these keys out: "PgUp" is looked for as "Page Up".
        key.replace(QStringLiteral("PgUp"), QStringLiteral("Page Up"));
        key.replace(QStringLiteral("PgDown"), QStringLiteral("Page Down"));
        // A key on its own: "Ctrl+S" is not found inside "Ctrl+Shift+S".
        QString pattern = QRegularExpression::escape(key);
        pattern.replace(QStringLiteral("\\ "), QStringLiteral("\\s+"));
        // Only white space, a comma or an end of the text may border a key, so "F8," counts but
        // "(F8)" does not.
        const QRegularExpression alone(QStringLiteral("(^|[\\s,])") + pattern + QStringLiteral("($|[\\s,])"));
        if (!help.contains(alone))
            missing << key;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
}

#include "tst_window_help.moc"
