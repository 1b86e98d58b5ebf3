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

Q_DECLARE_METATYPE(ZePacsNode::Field)

namespace {

const QString kFixtures = QStringLiteral(ZE_FIXTURES_DIR "/pacs/");
const QString kStorescu = QStringLiteral("/usr/bin/storescu");
const QString kDictionary = QStringLiteral(ZE_APP_DIR "/res/dicom.dic");

struct Received
{
    QString sopInstanceUid;
    QString transferSyntax;
};

Received readFile(const QString& path)
{
    Received r;
    DcmFileFormat file;
    if (file.loadFile(path.toLocal8Bit().constData()).bad())
        return r;
    OFString value;
    if (file.getDataset()->findAndGetOFString(DCM_SOPInstanceUID, value).good())
        r.sopInstanceUid = QString::fromLatin1(value.c_str());
    if (file.getMetaInfo()->findAndGetOFString(DCM_TransferSyntaxUID, value).good())
        r.transferSyntax = QString::fromLatin1(value.c_str());
    return r;
}

int send(const QString& file, const QString& called, quint16 port)
{
    const Received source = readFile(file);
    QProcess sender;
    sender.setProcessEnvironment(ZePacsNode::senderEnvironment(kDictionary));
    sender.setProcessChannelMode(QProcess::ForwardedChannels);
    sender.start(kStorescu, ZePacsNode::senderArguments(source.transferSyntax, QStringLiteral("SENDER1"), called,
                                                         QStringLiteral("127.0.0.1"), port, file));
    if (!sender.waitForStarted(10000) || !sender.waitForFinished(60000))
        return -2;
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
    void realSenderToStorescp();
    void realSenderWithNobodyListening();
};

void TestPacsNode::nodeCheck_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<ZePacsNode::Field>("failed");

    const QString ok = QStringLiteral("SENDER1");
    const QString ip = QStringLiteral("127.0.0.1");
    const QString port = QStringLiteral("104");
    QTest::newRow("valid") << ok << QStringLiteral("RECEIVER1") << ip << port << ZePacsNode::NoField;
    QTest::newRow("inner space") << QStringLiteral("MY AE") << ok << ip << port << ZePacsNode::NoField;
    QTest::newRow("16 characters") << QString(16, 'A') << ok << ip << port << ZePacsNode::NoField;
    QTest::newRow("empty sender") << QString() << ok << ip << port << ZePacsNode::SenderAeTitle;
    QTest::newRow("17 characters") << QString(17, 'A') << ok << ip << port << ZePacsNode::SenderAeTitle;
    QTest::newRow("-aet") << QStringLiteral("-aet") << ok << ip << port << ZePacsNode::SenderAeTitle;
    QTest::newRow("+sd") << QStringLiteral("+sd") << ok << ip << port << ZePacsNode::SenderAeTitle;
    QTest::newRow("backslash") << QStringLiteral("A\\B") << ok << ip << port << ZePacsNode::SenderAeTitle;
    QTest::newRow("only spaces") << QStringLiteral("    ") << ok << ip << port << ZePacsNode::SenderAeTitle;
    QTest::newRow("control char") << QStringLiteral("A\tB") << ok << ip << port << ZePacsNode::SenderAeTitle;
    QTest::newRow("non-ASCII") << QStringLiteral("M\u00dcLLER") << ok << ip << port << ZePacsNode::SenderAeTitle;
    QTest::newRow("receiver -x") << ok << QStringLiteral("-x") << ip << port << ZePacsNode::ReceiverAeTitle;
    QTest::newRow("receiver empty") << ok << QString() << ip << port << ZePacsNode::ReceiverAeTitle;
    QTest::newRow("::1") << ok << ok << QStringLiteral("::1") << port << ZePacsNode::NoField;
    QTest::newRow("host name") << ok << ok << QStringLiteral("pacs-1.local") << port << ZePacsNode::NoField;
    QTest::newRow("address -x") << ok << ok << QStringLiteral("-x") << port << ZePacsNode::Address;
    QTest::newRow("address +x") << ok << ok << QStringLiteral("+x") << port << ZePacsNode::Address;
    QTest::newRow("address a b") << ok << ok << QStringLiteral("a b") << port << ZePacsNode::Address;
    QTest::newRow("address empty") << ok << ok << QString() << port << ZePacsNode::Address;
    QTest::newRow("address ;") << ok << ok << QStringLiteral("a;b") << port << ZePacsNode::Address;
    QTest::newRow("port 1") << ok << ok << ip << QStringLiteral("1") << ZePacsNode::NoField;
    QTest::newRow("port 65535") << ok << ok << ip << QStringLiteral("65535") << ZePacsNode::NoField;
    QTest::newRow("port 0") << ok << ok << ip << QStringLiteral("0") << ZePacsNode::Port;
    QTest::newRow("port 65536") << ok << ok << ip << QStringLiteral("65536") << ZePacsNode::Port;
    QTest::newRow("port x") << ok << ok << ip << QStringLiteral("x") << ZePacsNode::Port;
    QTest::newRow("port -1") << ok << ok << ip << QStringLiteral("-1") << ZePacsNode::Port;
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
    const int value = port.toInt(&numeric);
    QCOMPARE(ZePacsNode::check(sender, receiver, address, numeric ? value : 0), failed);
}

void TestPacsNode::fieldLabels()
{
    QCOMPARE(ZePacsNode::fieldLabel(ZePacsNode::SenderAeTitle), QStringLiteral("Sender AETitle"));
    QCOMPARE(ZePacsNode::fieldLabel(ZePacsNode::ReceiverAeTitle), QStringLiteral("Receiver AETitle"));
    QCOMPARE(ZePacsNode::fieldLabel(ZePacsNode::Address), QStringLiteral("Pacs address"));
    QCOMPARE(ZePacsNode::fieldLabel(ZePacsNode::Port), QStringLiteral("Pacs port"));
    QVERIFY(ZePacsNode::fieldLabel(ZePacsNode::NoField).isEmpty());
}

void TestPacsNode::senderArguments_data()
{
    QTest::addColumn<QString>("syntax");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<int>("port");
    QTest::addColumn<QStringList>("expected");

    const QStringList tail{"-aet", "SENDER1", "-aec", "RECEIVER1", "127.0.0.1", "104", "/m/a b.dcm"};
    QTest::newRow(".57") << QString("1.2.840.10008.1.2.4.57") << QString("SENDER1") << 104 << (QStringList{"-R", "-xs"} + tail);
    QTest::newRow(".70") << QString("1.2.840.10008.1.2.4.70") << QString("SENDER1") << 104 << (QStringList{"-R", "-xs"} + tail);
    QTest::newRow(".50") << QString("1.2.840.10008.1.2.4.50") << QString("SENDER1") << 104 << (QStringList{"-R", "-xy"} + tail);
    QTest::newRow(".51") << QString("1.2.840.10008.1.2.4.51") << QString("SENDER1") << 104 << (QStringList{"-R", "-xx"} + tail);
    QTest::newRow("explicit LE") << QString("1.2.840.10008.1.2.1") << QString("SENDER1") << 104 << (QStringList{"-R"} + tail);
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
    QCOMPARE(ZePacsNode::senderArguments(syntax, sender, QStringLiteral("RECEIVER1"), QStringLiteral("127.0.0.1"),
                                         port, QStringLiteral("/m/a b.dcm")),
             expected);
}

void TestPacsNode::environmentNamesDictionary()
{
    qputenv("ZE_PACS_PROBE", "kept");
    const QProcessEnvironment environment = ZePacsNode::senderEnvironment(QStringLiteral("/x/../res/dicom.dic"));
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
    const quint16 port = ZeLoopbackServer::freePort();
    QVERIFY(server.start(QStringLiteral("storescp"),
                         {"+xa", "-aet", "RECEIVER1", "-od", received.path(), QString::number(port)}, {port}));

    QStringList files;
    for (const QString& name : QDir(kFixtures + "ct").entryList({"*"}, QDir::Files, QDir::Name))
        files << kFixtures + "ct/" + name;
    QCOMPARE(files.size(), 5);
    files << kFixtures + "jpeg_sv1.dcm" << kFixtures + "jpeg_baseline.dcm" << kFixtures + "mf30.dcm";

    QMap<QString, QString> expected;  // SOP Instance UID -> transfer syntax
    for (const QString& file : files) {
        const Received source = readFile(file);
        QVERIFY2(!source.sopInstanceUid.isEmpty(), qPrintable(file));
        expected.insert(source.sopInstanceUid, source.transferSyntax);
        QCOMPARE(send(file, QStringLiteral("RECEIVER1"), port), 0);
    }
    QVERIFY(expected.values().contains(QStringLiteral("1.2.840.10008.1.2.4.70")));
    QVERIFY(expected.values().contains(QStringLiteral("1.2.840.10008.1.2.4.50")));

    QMap<QString, QString> got;
    for (const QFileInfo& info : QDir(received.path()).entryInfoList(QDir::Files)) {
        const Received r = readFile(info.absoluteFilePath());
        got.insert(r.sopInstanceUid, r.transferSyntax);
    }
    QCOMPARE(got, expected);
}

void TestPacsNode::realSenderWithNobodyListening()
{
    if (!QFileInfo(kStorescu).isExecutable())
        QSKIP("storescu is not installed");
    const quint16 port = ZeLoopbackServer::freePort();
    const int code = send(kFixtures + "jpeg_baseline.dcm", QStringLiteral("RECEIVER1"), port);
    QVERIFY2(code != 0, "a refused connection must not count as stored");
}

QTEST_GUILESS_MAIN(TestPacsNode)
#include "tst_pacsnode.moc"
