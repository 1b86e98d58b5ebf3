// The mail hand-off through the real window's image export, on a private
// desktop: the archive beside the export folder goes to a recording mail
// client; with no client the error names it and Ok opens its folder.
#include "ZeExportPages.h"
#include "ZeExportWizard.h"
#include "ZeMailDesktop.h"
#include "ZeResources.h"
#include "ZeWindowTestKit.h"

#include <QAction>
#include <QDesktopServices>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

// Stands in for the desktop's handler of file URLs, so that a test sees which folder would be
// opened and no file manager starts.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Called by its name as a string, so it has to stay a slot that takes a single QUrl.
    void record(const QUrl& url) { urls << url; }
};

namespace {

// Goes by the shortcut instead of the action's text; the first match wins, and null means no
// action has Ctrl+X.
QAction* exportActionOf(ZeWindow& window)
{
    for (QAction* action : window.findChildren<QAction*>())
        if (action->shortcut() == QKeySequence(QStringLiteral("Ctrl+X")))
            return action;
    return nullptr;
}

// Ctrl+X, IMAGE, the current image as JPEG with "Prepare email with attachment".
bool mailedJpegExport(ScriptedWindow& window)
{
    QAction* action = exportActionOf(window);
    if (!action)
        return false;
    action->trigger();
    QPointer<ZeExportWizard> wizard = window.exportWizardShown();
    if (!wizard)
        return false;
    // Fields are reached by their registered names. QWizard only warns about an unknown one, so a
    // renamed field shows up later, as an export that never arrives.
    wizard->setField(QStringLiteral("imageNode"), true);
    wizard->setField(QStringLiteral("imageTarget"), true);
    wizard->next();
    wizard->setField(QStringLiteral("jpeg"), true);
    wizard->setField(QStringLiteral("emailImage"), true);
    // True means only that the wizard was filled in and accepted; callers wait for the outcome
    // themselves.
    wizard->accept();
    return true;
}

// Names of the archive's entries, one per line of output: "1.jpeg\n" gives a list of one, the
// empty part after the newline being dropped. If unzip can't start, the list is empty and the
// caller's comparison fails.
QStringList zipListing(const QString& archive)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {"-Z1", archive});
    unzip.waitForFinished(30000);
    return QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class TestWindowMail : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    // Built once in initTestCase and opened by both tests; it goes away with the temporary folder.
    QString medium;

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        medium = work.path() + "/medium";
        QVERIFY(makeSeries(medium, "SE1", 2, {"--modality", "CT", "--patient", "MAIL^TEST", "--patient-id", "M1"}));
        QVERIFY(makeDicomDir(medium));
    }

    void archiveGoesToTheMailClient()
    {
        // Declared ahead of the window, so it is destroyed after it.
        ZeMailDesktop desktop;
        QVERIFY(desktop.installRecorder());
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        QTemporaryDir out;
        ScriptedWindow window(900, 700);
        window.exportFolder = out.path();
        QVERIFY(openOnScreen(window, medium + "/DICOMDIR"));
        QTRY_VERIFY_WITH_TIMEOUT(window.getCurrentBox() && window.getCurrentBox()->currentImage(), 30000);
        QVERIFY(mailedJpegExport(window));
        const QString archive = out.path() + "/1.zip";
        QTRY_VERIFY_WITH_TIMEOUT(!desktop.recorded().isEmpty(), 30000);
        QVERIFY(QFile::exists(archive));
        QCOMPARE(zipListing(archive), QStringList{"1.jpeg"});
        QString attached;
        // Only a mailto argument counts. Without one the path stays empty and the comparison below
        // fails. Full decoding turns an escaped path, such as %2Ftmp, back into /tmp.
        for (const QString& argument : desktop.recorded()) {
            const QUrl url(argument);
            if (url.scheme() == QLatin1String("mailto"))
                attached = QUrlQuery(url).queryItemValue(QStringLiteral("attach"), QUrl::FullyDecoded);
        }
        QCOMPARE(attached, archive);
        // The folder is not opened on this road, and no error came.
        QVERIFY(window.openedFolders.isEmpty());
        QVERIFY(window.questions.isEmpty());
        QCOMPARE(window.messages.size(), 1);
        QVERIFY(window.messages.first().startsWith("EXPORT: Succesfull export to"));
    }

    void noMailClientNamesTheArchive()
    {
        ZeMailDesktop desktop;  // no client registered
        UrlRecorder opened;
        // The handler holds for the whole process, hence the unset at the end of the test.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "record");
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        QTemporaryDir out;
        ScriptedWindow window(900, 700);
        window.exportFolder = out.path();
        QVERIFY(openOnScreen(window, medium + "/DICOMDIR"));
        QTRY_VERIFY_WITH_TIMEOUT(window.getCurrentBox() && window.getCurrentBox()->currentImage(), 30000);
        // Set before the export starts, so that the question is answered with Ok as soon as it
        // comes up.
        window.yes = true;
        QVERIFY(mailedJpegExport(window));
        QTRY_VERIFY_WITH_TIMEOUT(!window.questions.isEmpty(), 60000);
        QCOMPARE(window.questions,
                 QStringList{"Prepare email with attachment: No mail sent. Try to send it manually using your "
                             "favorite mail client. Get the attachment file 1.zip on " +
                             out.path() + ". \nPress OK to open the directory."});
        QCOMPARE(opened.urls.size(), 1);
        // The handler gets a file URL; toLocalFile makes it a plain path comparable with the
        // export folder.
        QCOMPARE(opened.urls.first().toLocalFile(), out.path());
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }
};

QTEST_MAIN(TestWindowMail)
#include "tst_window_mail.moc"
