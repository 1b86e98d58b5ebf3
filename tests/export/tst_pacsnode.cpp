// The node check, the sender's argument list, and the real sender against
// DCMTK's storescp on the loopback address.
#include "ZeLoopbackServer.h"
#include "export/ZePacsNode.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcmetinf.h"
#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcxfer.h"

// Checks the node rules and the command line built for storescu as plain data, then sends DICOM
// fixtures with the real program to a local storescp. send reads a file's own UIDs, builds the
// arguments and, where needed, the configuration file, and returns the exit code; readFile then
// reads the stored copies, so source and result are compared by SOP Instance UID and transfer
// syntax. The table of syntaxes shares one server, started by the first row that gets that far.
// Tests that run the sender are skipped where it is not installed.
Q_DECLARE_METATYPE(ZePacsNode::Field)

namespace {

// The folder macros come from the build, so the tests do not depend on the working directory.
const QString kFixtures = QStringLiteral(ZE_FIXTURES_DIR "/pacs/");
const QString kStorescu = QStringLiteral("/usr/bin/storescu");
const QString kDictionary = QStringLiteral(ZE_APP_DIR "/res/dicom.dic");

// The three UIDs that identify a file and its encoding, read in the same way from a fixture and
// from a stored copy. A value that could not be read stays empty.
struct Received
{
    QString sopInstanceUid;
    QString transferSyntax;
    QString sopClass;
};

// An unreadable file gives an empty record, not an error, so callers check the SOP Instance UID
// before they rely on the rest.
Received readFile(const QString& path)
{
    Received r;
    DcmFileFormat file;
    if (file.loadFile(path.toLocal8Bit().constData()).bad())
        return r;
    OFString value;
    if (file.getDataset()->findAndGetOFString(DCM_SOPInstanceUID, value).good())
        r.sopInstanceUid = QString::fromLatin1(value.c_str());
    // The transfer syntax is part of the file's meta header; the other two UIDs are read from the
    // dataset.
    if (file.getMetaInfo()->findAndGetOFString(DCM_TransferSyntaxUID, value).good())
        r.transferSyntax = QString::fromLatin1(value.c_str());
    if (file.getDataset()->findAndGetOFString(DCM_SOPClassUID, value).good())
        r.sopClass = QString::fromLatin1(value.c_str());
    return r;
}

// One run of the real sender for the file, offered as the window offers it
// (a configuration file written into `work` where its syntax needs one).
int send(const QString& file, const QString& called, quint16 port, const QString& work = QString(),
         QByteArray* output = nullptr)
{
    const Received source = readFile(file);
    QString configuration;
    // Null and empty differ here. Null means that no option offers this syntax and a configuration
    // file is needed; empty, as for explicit little endian, means that the default offer will do.
    // Without a `work` folder the path stays empty and the sender falls back to its default offer.
    if (ZePacsNode::proposalOption(source.transferSyntax).isNull() && !work.isEmpty()) {
        configuration = work + QStringLiteral("/storescu.cfg");
        // The file object ends with this block, which flushes and closes it before the sender
        // starts reading.
        QFile f(configuration);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return -4;
        f.write(ZePacsNode::senderConfiguration(source.sopClass, source.transferSyntax));
    }
    QProcess sender;
    sender.setProcessEnvironment(ZePacsNode::senderEnvironment(kDictionary));
    // A caller who asks for the output gets errors and normal text in one stream; otherwise both
    // go straight to the test's own output.
    sender.setProcessChannelMode(output ? QProcess::MergedChannels : QProcess::ForwardedChannels);
    sender.start(kStorescu, ZePacsNode::senderArguments(source.transferSyntax, QStringLiteral("SENDER1"), called,
                                                         QStringLiteral("127.0.0.1"), port, file, configuration));
    // Results below zero come from this helper and not from the sender: -2 for a sender that did
    // not start or finish in time, -3 for a crash and -4 for a configuration file that could not
    // be written. After a timeout, QProcess ends the sender when it is destroyed.
    if (!sender.waitForStarted(10000) || !sender.waitForFinished(60000))
        return -2;
    if (output)
        *output = sender.readAll();
    return sender.exitStatus() == QProcess::NormalExit ? sender.exitCode() : -3;
}

} // namespace

class TestPacsNode : public QObject
{
    Q_OBJECT

private slots:
    void nodeCheck_data();
    void nodeCheck();
    void fieldLabels();
    void senderArguments_data();
    void senderArguments();
    void environmentNamesDictionary();
    void senderConfiguration();
    void realSenderToStorescp();
    void everySyntaxReachesThePeer_data();
    void everySyntaxReachesThePeer();
    void realSenderWithNobodyListening();

private:
    // storescp taking every syntax of the fixtures, for the whole table.
    QTemporaryDir m_received;
    // Kept in the test object because QtTest runs all rows on the same one. Being declared after
    // the folder it stores into, it is destroyed before it.
    ZeLoopbackServer m_allSyntaxes;
    // 0 means that the server has not been started yet.
    quint16 m_allSyntaxesPort = 0;
};

void TestPacsNode::nodeCheck_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    // The field that check must report, or NoField for a node that passes.
    QTest::addColumn<ZePacsNode::Field>("failed");

    const QString ok = QStringLiteral("SENDER1");
    const QString ip = QStringLiteral("127.0.0.1");
    const QString port = QStringLiteral("104");
    QTest::newRow("valid") << ok << QStringLiteral("RECEIVER1") << ip << port << ZePacsNode::NoField;
    QTest::newRow("inner space") << QStringLiteral("MY AE") << ok << ip << port << ZePacsNode::NoField;
    // 16 characters is the longest title allowed; the row with 17 is the first length to fail.
    QTest::newRow("16 characters") << QString(16, 'A') << ok << ip << port << ZePacsNode::NoField;
    QTest::newRow("empty sender") << QString() << ok << ip << port << ZePacsNode::SenderAeTitle;
    QTest::newRow("17 characters") << QString(17, 'A') << ok << ip << port << ZePacsNode::SenderAeTitle;
    // DCMTK programs take words starting with - or + as options, so such a title could change the
    // command and is refused. The receiver and address rows repeat this.
    QTest::newRow("-aet") << QStringLiteral("-aet") << ok << ip << port << ZePacsNode::SenderAeTitle;
    QTest::newRow("+sd") << QStringLiteral("+sd") << ok << ip << port << ZePacsNode::SenderAeTitle;
    // The backslash separates values in DICOM text, so it cannot be part of a title.
    QTest::newRow("backslash") << QStringLiteral("A\\B") << ok << ip << port << ZePacsNode::SenderAeTitle;
    // Leading and trailing spaces do not count in an AE title, so one made only of spaces is as
    // good as empty.
    QTest::newRow("only spaces") << QStringLiteral("    ") << ok << ip << port << ZePacsNode::SenderAeTitle;
    QTest::newRow("control char") << QStringLiteral("A\tB") << ok << ip << port << ZePacsNode::SenderAeTitle;
    QTest::newRow("non-ASCII") << QStringLiteral("M\u00dcLLER") << ok << ip << port << ZePacsNode::SenderAeTitle;
    QTest::newRow("receiver -x") << ok << QStringLiteral("-x") << ip << port << ZePacsNode::ReceiverAeTitle;
    QTest::newRow("receiver empty") << ok << QString() << ip << port << ZePacsNode::ReceiverAeTitle;
    // Addresses are not limited to IPv4: an IPv6 address and a host name with a hyphen inside both
    // pass.
    QTest::newRow("::1") << ok << ok << QStringLiteral("::1") << port << ZePacsNode::NoField;
    QTest::newRow("host name") << ok << ok << QStringLiteral("pacs-1.local") << port << ZePacsNode::NoField;
    QTest::newRow("address -x") << ok << ok << QStringLiteral("-x") << port << ZePacsNode::Address;
    QTest::newRow("address +x") << ok << ok << QStringLiteral("+x") << port << ZePacsNode::Address;
    QTest::newRow("address a b") << ok << ok << QStringLiteral("a b") << port << ZePacsNode::Address;
    QTest::newRow("address empty") << ok << ok << QString() << port << ZePacsNode::Address;
    QTest::newRow("address ;") << ok << ok << QStringLiteral("a;b") << port << ZePacsNode::Address;
    // The range is 1 to 65535 with both ends included; 0 and 65536 below are the nearest values
    // outside it.
    QTest::newRow("port 1") << ok << ok << ip << QStringLiteral("1") << ZePacsNode::NoField;
    QTest::newRow("port 65535") << ok << ok << ip << QStringLiteral("65535") << ZePacsNode::NoField;
    QTest::newRow("port 0") << ok << ok << ip << QStringLiteral("0") << ZePacsNode::Port;
    QTest::newRow("port 65536") << ok << ok << ip << QStringLiteral("65536") << ZePacsNode::Port;
    QTest::newRow("port x") << ok << ok << ip << QStringLiteral("x") << ZePacsNode::Port;
    QTest::newRow("port -1") << ok << ok << ip << QStringLiteral("-1") << ZePacsNode::Port;
    // All four values are bad and the sender is reported, so a user is pointed to one field at a
    // time, starting with the first.
    QTest::newRow("first field wins") << QString() << QString() << QString() << QStringLiteral("0")
                                      << ZePacsNode::SenderAeTitle;
}

void TestPacsNode::nodeCheck()
{
    QFETCH(QString, sender);
    QFETCH(QString, receiver);
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(ZePacsNode::Field, failed);
    QCOMPARE(ZePacsNode::check(sender, receiver, address, port), failed);
    // The wizard hands the port over as a number, 0 when it was not one.
    bool numeric = false;
    // The text and number forms of check must agree. "x" does not parse and is passed as 0, which
    // fails as a port, while "65536" fits an int and has to be refused by its range.
    const int value = port.toInt(&numeric);
    QCOMPARE(ZePacsNode::check(sender, receiver, address, numeric ? value : 0), failed);
}

void TestPacsNode::fieldLabels()
{
    QCOMPARE(ZePacsNode::fieldLabel(ZePacsNode::SenderAeTitle), QStringLiteral("Sender AETitle"));
    QCOMPARE(ZePacsNode::fieldLabel(ZePacsNode::ReceiverAeTitle), QStringLiteral("Receiver AETitle"));
    QCOMPARE(ZePacsNode::fieldLabel(ZePacsNode::Address), QStringLiteral("Pacs address"));
    QCOMPARE(ZePacsNode::fieldLabel(ZePacsNode::Port), QStringLiteral("Pacs port"));
    // NoField is not an error to show, so it has no label.
    QVERIFY(ZePacsNode::fieldLabel(ZePacsNode::NoField).isEmpty());
}

void TestPacsNode::senderArguments_data()
{
    QTest::addColumn<QString>("syntax");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<int>("port");
    QTest::addColumn<QStringList>("expected");

    // The part shared by the rows: the options come first, then address, port and file. The path
    // with a space stays one list entry, since no shell splits it.
    const QStringList tail{"-aet", "SENDER1", "-aec", "RECEIVER1", "127.0.0.1", "104", "/m/a b.dcm"};
    // The option after -R names the file's own syntax, so that syntax is what the sender offers;
    // the next rows do the same for other encodings.
    QTest::newRow(".70") << QString("1.2.840.10008.1.2.4.70") << QString("SENDER1") << 104 << (QStringList{"-R", "-xs"} + tail);
    QTest::newRow(".50") << QString("1.2.840.10008.1.2.4.50") << QString("SENDER1") << 104 << (QStringList{"-R", "-xy"} + tail);
    QTest::newRow("RLE") << QString("1.2.840.10008.1.2.5") << QString("SENDER1") << 104 << (QStringList{"-R", "-xr"} + tail);
    QTest::newRow("J2K lossy") << QString("1.2.840.10008.1.2.4.91") << QString("SENDER1") << 104 << (QStringList{"-R", "-xw"} + tail);
    QTest::newRow("implicit") << QString("1.2.840.10008.1.2") << QString("SENDER1") << 104 << (QStringList{"-R", "-xi"} + tail);
    // Explicit little endian needs no extra option. The list must then hold nothing in its place,
    // as an empty string would reach the sender as an argument of its own.
    QTest::newRow("explicit LE") << QString("1.2.840.10008.1.2.1") << QString("SENDER1") << 104 << (QStringList{"-R"} + tail);
    QTest::newRow("no syntax read") << QString() << QString("SENDER1") << 104 << (QStringList{"-R"} + tail);
    // No option offers process 14 in its own syntax: the configuration file does.
    QTest::newRow(".57") << QString("1.2.840.10008.1.2.4.57") << QString("SENDER1") << 104
                         << (QStringList{"-xf", "/tmp/s.cfg", "ZelvanoSend"} + tail);
    // A syntax that is not known still gets an offer of its own through the configuration file and
    // is not sent under the default one.
    QTest::newRow("unknown syntax") << QString("1.2.840.10008.1.2.4.201") << QString("SENDER1") << 104
                                    << (QStringList{"-xf", "/tmp/s.cfg", "ZelvanoSend"} + tail);
    QTest::newRow("AE with a space")
        << QString("1.2.840.10008.1.2.1") << QString("MY AE") << 104
        << QStringList{"-R", "-aet", "MY AE", "-aec", "RECEIVER1", "127.0.0.1", "104", "/m/a b.dcm"};
}

void TestPacsNode::senderArguments()
{
    QFETCH(QString, syntax);
    QFETCH(QString, sender);
    QFETCH(int, port);
    QFETCH(QStringList, expected);
    // Every row passes the configuration path, but only syntaxes without an option may use it. For
    // those the call is repeated without the path: mid(3) drops -xf, the path and the profile
    // name, and -R takes their place before the same tail.
    QCOMPARE(ZePacsNode::senderArguments(syntax, sender, QStringLiteral("RECEIVER1"), QStringLiteral("127.0.0.1"),
                                         port, QStringLiteral("/m/a b.dcm"), QStringLiteral("/tmp/s.cfg")),
             expected);
    // Without a configuration file the sender keeps its default offer.
    if (expected.first() == QLatin1String("-xf"))
        QCOMPARE(ZePacsNode::senderArguments(syntax, sender, QStringLiteral("RECEIVER1"),
                                             QStringLiteral("127.0.0.1"), port, QStringLiteral("/m/a b.dcm")),
                 QStringList{"-R"} + expected.mid(3));
}

// The file offers the SOP class in the syntax alone; text that is not a UID
// never reaches it.
void TestPacsNode::senderConfiguration()
{
    // The syntax is given with a space on each side, and the expected text shows that both are
    // trimmed.
    const QByteArray text =
        ZePacsNode::senderConfiguration(QStringLiteral("1.2.840.10008.5.1.4.1.1.2"), QStringLiteral(" 1.2.840.10008.1.2.4.57 "));
    // The sections refer to each other by name: the profile lists OwnContext, and that context
    // pairs the SOP class with OwnSyntax. The profile name has to equal the one senderArguments
    // passes after -xf, so both change together.
    QCOMPARE(text, QByteArray("[[TransferSyntaxes]]\n[OwnSyntax]\nTransferSyntax1 = 1.2.840.10008.1.2.4.57\n"
                              "[[PresentationContexts]]\n[OwnContext]\n"
                              "PresentationContext1 = 1.2.840.10008.5.1.4.1.1.2\\OwnSyntax\n"
                              "[[Profiles]]\n[ZelvanoSend]\nPresentationContexts = OwnContext\n"));
    // Each text breaks a different rule: a line break that would open a new section, a backslash
    // that would split the entry, a name in place of digits, an empty component, a leading zero,
    // nothing at all, and 72 characters where a UID may have 64.
    for (const QString& bad : {QStringLiteral("1.2.3\n[[Profiles]]"), QStringLiteral("1.2.3\\X"),
                               QStringLiteral("LittleEndianExplicit"), QStringLiteral("1..2"),
                               QStringLiteral("1.02"), QString(), QStringLiteral("1.") + QString(70, '1')}) {
        // Each text is tried as the syntax and then as the SOP class. One bad value empties the
        // whole result, so no half-written configuration can come out.
        QVERIFY2(ZePacsNode::senderConfiguration(QStringLiteral("1.2.840.10008.5.1.4.1.1.2"), bad).isEmpty(),
                 qPrintable(bad));
        QVERIFY2(ZePacsNode::senderConfiguration(bad, QStringLiteral("1.2.840.10008.1.2.4.57")).isEmpty(),
                 qPrintable(bad));
    }
}

void TestPacsNode::environmentNamesDictionary()
{
    // Set in the test's own process to show that the sender inherits the surrounding environment
    // and gets the dictionary path in addition. A fresh environment would lose variables such as
    // this one.
    qputenv("ZE_PACS_PROBE", "kept");
    const QProcessEnvironment environment = ZePacsNode::senderEnvironment(QStringLiteral("/x/../res/dicom.dic"));
    // The path is passed on as given; the ".." in it is not resolved.
    QCOMPARE(environment.value(QStringLiteral("DCMDICTPATH")), QStringLiteral("/x/../res/dicom.dic"));
    QCOMPARE(environment.value(QStringLiteral("ZE_PACS_PROBE")), QStringLiteral("kept"));
}

void TestPacsNode::realSenderToStorescp()
{
    if (!QFileInfo(kStorescu).isExecutable())
        QSKIP("storescu is not installed");
    QTemporaryDir received;
    QVERIFY(received.isValid());
    ZeLoopbackServer server;
    // The port is picked first because the server and the sender both need it.
    const quint16 port = ZeLoopbackServer::freePort();
    QVERIFY(server.start(QStringLiteral("storescp"),
                         {"+xa", "-aet", "RECEIVER1", "-od", received.path(), QString::number(port)}, {port}));

    QStringList files;
    for (const QString& name : QDir(kFixtures + "ct").entryList({"*"}, QDir::Files, QDir::Name))
        files << kFixtures + "ct/" + name;
    // Pins the number of CT slices, so that an incomplete fixture folder fails here and does not
    // quietly shrink the test.
    QCOMPARE(files.size(), 5);
    files << kFixtures + "jpeg_sv1.dcm" << kFixtures + "jpeg_baseline.dcm" << kFixtures + "mf30.dcm";

    QMap<QString, QString> expected;  // SOP Instance UID -> transfer syntax
    for (const QString& file : files) {
        const Received source = readFile(file);
        // The UID is the map key; files with an empty one would overwrite each other and hide a
        // loss.
        QVERIFY2(!source.sopInstanceUid.isEmpty(), qPrintable(file));
        expected.insert(source.sopInstanceUid, source.transferSyntax);
        QCOMPARE(send(file, QStringLiteral("RECEIVER1"), port), 0);
    }
    // Makes sure that the fixtures really include two compressed encodings, since the comparison
    // at the end would also pass without them.
    QVERIFY(expected.values().contains(QStringLiteral("1.2.840.10008.1.2.4.70")));
    QVERIFY(expected.values().contains(QStringLiteral("1.2.840.10008.1.2.4.50")));

    QMap<QString, QString> got;
    for (const QFileInfo& info : QDir(received.path()).entryInfoList(QDir::Files)) {
        const Received r = readFile(info.absoluteFilePath());
        got.insert(r.sopInstanceUid, r.transferSyntax);
    }
    // Comparing whole maps catches a file that is missing, one too many, and one that was stored
    // in another syntax. File names are left out because the server chooses its own.
    QCOMPARE(got, expected);
}

// Each file reaches a peer that takes every syntax in its own syntax, under
// its own SOP Instance UID.
void TestPacsNode::everySyntaxReachesThePeer_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("syntax");
    QTest::addColumn<QString>("option"); // "config": offered through the configuration file
    // Rows add only the ending: base + ".4.57" gives 1.2.840.10008.1.2.4.57.
    const QString base = QStringLiteral("1.2.840.10008.1.2");
    QTest::newRow("implicit VR") << "implicit.dcm" << base << "-xi";
    // The empty option means that the default offer covers this syntax; it is not the same as
    // "config".
    QTest::newRow("explicit VR little endian") << "explicit_little.dcm" << base + ".1" << "";
    QTest::newRow("explicit VR big endian") << "explicit_big.dcm" << base + ".2" << "-xb";
    QTest::newRow("deflated") << "deflated.dcm" << base + ".1.99" << "-xd";
    QTest::newRow("RLE (US cine)") << "rle_us_cine.dcm" << base + ".5" << "-xr";
    QTest::newRow("JPEG baseline") << "jpeg_baseline.dcm" << base + ".4.50" << "-xy";
    QTest::newRow("JPEG extended") << "jpeg_extended.dcm" << base + ".4.51" << "-xx";
    // This row and the next two have no option of their own, so they exercise the configuration
    // file from writing to sending.
    QTest::newRow("JPEG spectral selection") << "jpeg_spectral.dcm" << base + ".4.53" << "config";
    QTest::newRow("JPEG progressive") << "jpeg_progressive.dcm" << base + ".4.55" << "config";
    QTest::newRow("JPEG lossless process 14") << "jpeg_lossless14.dcm" << base + ".4.57" << "config";
    QTest::newRow("JPEG lossless SV1") << "jpeg_lossless_sv1.dcm" << base + ".4.70" << "-xs";
    QTest::newRow("JPEG-LS lossless") << "jpegls_lossless.dcm" << base + ".4.80" << "-xt";
    QTest::newRow("JPEG-LS near-lossless") << "jpegls_near_lossless.dcm" << base + ".4.81" << "-xu";
    QTest::newRow("JPEG 2000 lossless") << "j2k_lossless.dcm" << base + ".4.90" << "-xv";
    QTest::newRow("JPEG 2000") << "j2k_lossy.dcm" << base + ".4.91" << "-xw";
}

void TestPacsNode::everySyntaxReachesThePeer()
{
    QFETCH(QString, file);
    QFETCH(QString, syntax);
    QFETCH(QString, option);
    if (!QFileInfo(kStorescu).isExecutable())
        QSKIP("storescu is not installed");
    const QString path = kFixtures + QStringLiteral("syntaxes/") + file;
    const Received source = readFile(path);
    // Checked before sending: a fixture in another encoding than its row names would make the
    // result meaningless.
    QCOMPARE(source.transferSyntax, syntax);
    QVERIFY(!source.sopInstanceUid.isEmpty());
    const QString offered = ZePacsNode::proposalOption(syntax);
    // Null becomes "config" while an empty option stays empty, which keeps the two cases apart in
    // the comparison.
    QCOMPARE(offered.isNull() ? QStringLiteral("config") : offered, option);

    // The first row to get here starts the server and later rows reuse it. The port is stored
    // last, so a start that fails leaves 0 and the next row tries again.
    if (!m_allSyntaxesPort) {
        QVERIFY(m_received.isValid());
        // The server outlives this row, so it must accept the SOP classes of all the fixtures, not
        // just the current one. Several files can share a class, hence the removal of duplicates.
        QStringList classes;
        for (const QFileInfo& info : QDir(kFixtures + QStringLiteral("syntaxes")).entryInfoList(QDir::Files))
            classes << readFile(info.absoluteFilePath()).sopClass;
        classes.removeDuplicates();
        QFile config(m_received.filePath(QStringLiteral("storescp.cfg")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(zeStoreScpConfiguration(classes));
        // Closed before the start below, because storescp reads the file as it comes up.
        config.close();
        // Received files get a folder of their own, so the configuration file is not listed among
        // them.
        QDir().mkpath(m_received.filePath(QStringLiteral("in")));
        const quint16 port = ZeLoopbackServer::freePort();
        QVERIFY(m_allSyntaxes.start(QStringLiteral("storescp"),
                                    {"-xf", config.fileName(), "AcceptAll", "-aet", "RECEIVER1", "-od",
                                     m_received.filePath(QStringLiteral("in")), QString::number(port)},
                                    {port}));
        m_allSyntaxesPort = port;
    }
    // Gives send a place for its configuration file. It is new for each row, so no row can use the
    // file of another.
    QTemporaryDir work;
    QByteArray output;
    QVERIFY2(send(path, QStringLiteral("RECEIVER1"), m_allSyntaxesPort, work.path(), &output) == 0,
             output.constData());
    Received stored;
    // The folder also holds what earlier rows sent. storescp ends its file names with the SOP
    // Instance UID, which picks out this row's copy; with no match `stored` stays empty and the
    // comparison below fails.
    for (const QFileInfo& info : QDir(m_received.filePath(QStringLiteral("in"))).entryInfoList(QDir::Files)) {
        if (info.fileName().endsWith(source.sopInstanceUid))
            stored = readFile(info.absoluteFilePath());
    }
    QCOMPARE(stored.sopInstanceUid, source.sopInstanceUid);
    // The syntax of the stored copy shows that the file arrived in its own encoding and was not
    // converted on the way.
    QCOMPARE(stored.transferSyntax, syntax);
}

void TestPacsNode::realSenderWithNobodyListening()
{
    if (!QFileInfo(kStorescu).isExecutable())
        QSKIP("storescu is not installed");
    // A port on which no server is started, so the connection is refused.
    const quint16 port = ZeLoopbackServer::freePort();
    // JPEG baseline has an option of its own, so no work folder is needed here.
    const int code = send(kFixtures + "jpeg_baseline.dcm", QStringLiteral("RECEIVER1"), port);
    QVERIFY2(code != 0, "a refused connection must not count as stored");
}

// No widgets are used, so a main without a GUI application is enough and the test needs no
// display.
QTEST_GUILESS_MAIN(TestPacsNode)
#include "tst_pacsnode.moc"
