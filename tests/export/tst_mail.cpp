// The mail hand-off over xdg-email on a private desktop, and the packing of
// an export folder.
#include "ZeMailDesktop.h"
#include "export/ZeMail.h"
#include "platform/ZeXdgMail.h"

#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

namespace {

// The attachment of the mailto URL the client was given.
QString attachmentOf(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        // Arguments without the mailto scheme are passed over. The value is decoded fully, so %20
        // and %23 come back as a space and a hash.
        const QUrl url(argument);
        if (url.scheme() == QLatin1String("mailto"))
            return QUrlQuery(url).queryItemValue(QStringLiteral("attach"), QUrl::FullyDecoded);
    }
    return QString();
}

QStringList zipListing(const QString& archive)
{
    QProcess unzip;
    // -Z1 prints bare entry names, one per line, so callers can compare whole entries. If unzip
    // cannot run, the list is empty.
    unzip.start(QStringLiteral("unzip"), {"-Z1", archive});
    unzip.waitForFinished(30000);
    return QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class TestMail : public QObject
{
    Q_OBJECT

private slots:
    void packsFolderWithSubfolders();
    void packingFailsCleanly();
    void clientReceivesAttachment();
    void noClientIsAFailure();
    void missingProgramIsMinusOne();
    void mailWithoutSender();
};

void TestMail::packsFolderWithSubfolders()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("export/sub");
    // One picture lies at the top and one a level down; the entries must be relative to the export
    // folder, as in sub/2.jpeg.
    for (const QString& name : {QStringLiteral("export/1.jpeg"), QStringLiteral("export/sub/2.jpeg")}) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("picture");
    }
    const QString archive = dir.filePath("1.zip");
    QVERIFY(ZeMail::packFolder(archive, dir.filePath("export")));
    const QStringList listing = zipListing(archive);
    QVERIFY2(listing.contains("1.jpeg") && listing.contains("sub/2.jpeg"), qPrintable(listing.join(',')));
}

void TestMail::packingFailsCleanly()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("export");
    QFile plain(dir.filePath("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    // "plain" is a regular file, so no archive can be created beneath it.
    QVERIFY(!ZeMail::packFolder(dir.filePath("plain/1.zip"), dir.filePath("export")));
    QVERIFY(!ZeMail::packFolder(dir.filePath("2.zip"), dir.filePath("no-such-folder")));
    // A failed packing must not leave an archive behind that could be mailed.
    QVERIFY(!QFile::exists(dir.filePath("2.zip")));
}

void TestMail::clientReceivesAttachment()
{
    ZeMailDesktop desktop;
    QVERIFY(desktop.installRecorder());
    QTemporaryDir dir;
    // An unescaped hash would start the URL's fragment and cut the name off, so this name shows
    // that the path is escaped.
    const QString archive = dir.filePath("a b#1.zip");
    // The temporary QFile creates an empty file and closes it at once.
    QFile(archive).open(QIODevice::WriteOnly);
    ZeMail mail;
    QCOMPARE(mail.sendFile(archive), 0);
    // The client may write its record after sendFile has returned, hence the wait of up to 30
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!desktop.recorded().isEmpty(), 30000);
    QCOMPARE(attachmentOf(desktop.recorded()), archive);
}

void TestMail::noClientIsAFailure()
{
    // No recorder is installed here, so there is no client to take the mail.
    ZeMailDesktop desktop;
    QTemporaryDir dir;
    const QString archive = dir.filePath("1.zip");
    QFile(archive).open(QIODevice::WriteOnly);
    ZeMail mail;
    QVERIFY(mail.sendFile(archive) != 0);
    QVERIFY(desktop.recorded().isEmpty());
}

void TestMail::missingProgramIsMinusOne()
{
    ZeXdgMail missing(QStringLiteral("/nonexistent/xdg-email"));
    QCOMPARE(missing.sendFile(QStringLiteral("/tmp/1.zip")), -1);
}

void TestMail::mailWithoutSender()
{
    // With null for both arguments there is nothing to send through, which gives the same -1 as a
    // program that cannot start.
    ZeMail mail(nullptr, nullptr);
    QCOMPARE(mail.sendFile(QStringLiteral("/tmp/1.zip")), -1);
}

QTEST_GUILESS_MAIN(TestMail)
#include "tst_mail.moc"
