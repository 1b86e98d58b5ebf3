// The colour tables the build writes into the program's resource folder:
// each standard palette equals the one DICOM publishes (the palette objects
// shipped with pydicom, read here with DCMTK), and the rainbow runs from
// blue to red.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <algorithm>

#include <QFile>
#include <QRgb>
#include <QRegularExpression>
#include <QTest>
#include <QVector>

namespace {

// Compares the colour tables in luttable.xml with reference palettes, entry by entry. One helper
// pulls the colours of a named table out of the XML by pattern, and another unpacks a palette
// channel from a DICOM dataset into 256 numbers. The standard palettes go through both helpers and
// must agree exactly, while the rainbow has no reference file and is checked by its ends and its
// saturation. Neither helper reports an error in words: a missing file or table shows up as a
// wrong size, so the size is checked before entries are indexed.
QVector<QRgb> table(const QString& name)
{
    QFile file(QStringLiteral(ZE_APP_DIR "/res/luttable.xml"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString xml = QString::fromUtf8(file.readAll());
    // The closing quote keeps "PET" from matching "PET 20 Step", and the lazy group stops at the
    // first </lut> instead of running on into later tables. An unknown name captures nothing and
    // yields no colours.
    const QRegularExpression lut(QStringLiteral("<lut name=\"%1\">(.*?)</lut>").arg(QRegularExpression::escape(name)),
                                 QRegularExpression::DotMatchesEverythingOption);
    QVector<QRgb> colours;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("<color>(\\d+),(\\d+),(\\d+)</color>"))
                                             .globalMatch(lut.match(xml).captured(1));
    while (it.hasNext()) {
        const QRegularExpressionMatch c = it.next();
        colours << qRgb(c.captured(1).toInt(), c.captured(2).toInt(), c.captured(3).toInt());
    }
    return colours;
}

// The 256 8-bit entries of one channel, two to a 16-bit word, low byte first.
bool channel(DcmDataset* data, const DcmTagKey& tag, QVector<int>* out)
{
    // Points into the dataset, which keeps ownership, so the values are copied out below.
    const Uint16* words = nullptr;
    unsigned long count = 0;
    if (data->findAndGetUint16Array(tag, words, &count).bad() || count != 128)
        return false;
    // A word of 0x0201 gives 1 and then 2, so 128 words fill the 256 entries in order.
    for (unsigned long i = 0; i < count; ++i)
        *out << (words[i] & 0xff) << (words[i] >> 8);
    return true;
}

} // namespace

class TestColorTables : public QObject
{
    Q_OBJECT

private slots:
    void standardPalettes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("Hot Iron") << "Hot Iron" << "hotiron.dcm";
        QTest::newRow("PET") << "PET" << "pet.dcm";
        QTest::newRow("Hot Metal Blue") << "Hot Metal Blue" << "hotmetalblue.dcm";
        QTest::newRow("PET 20 Step") << "PET 20 Step" << "pet20step.dcm";
    }
    void standardPalettes()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        const QVector<QRgb> ours = table(name);
        QCOMPARE(ours.size(), 256);
        DcmFileFormat format;
        // The palettes folder lies beside the test files, hence the step up.
        const QString path = QStringLiteral(ZE_PYDICOM_TESTFILES "/../palettes/") + file;
        QVERIFY2(format.loadFile(path.toLocal8Bit().constData()).good(), qPrintable(path));
        QVector<int> red, green, blue;
        QVERIFY(channel(format.getDataset(), DCM_RedPaletteColorLookupTableData, &red));
        QVERIFY(channel(format.getDataset(), DCM_GreenPaletteColorLookupTableData, &green));
        QVERIFY(channel(format.getDataset(), DCM_BluePaletteColorLookupTableData, &blue));
        // The row's message is the index of the first entry that differs.
        for (int i = 0; i < 256; ++i)
            QVERIFY2(ours.at(i) == qRgb(red.at(i), green.at(i), blue.at(i)), qPrintable(QString::number(i)));
    }

    void rainbow()
    {
        const QVector<QRgb> colours = table(QStringLiteral("Rainbow"));
        QCOMPARE(colours.size(), 256);
        QCOMPARE(colours.first(), qRgb(0, 0, 255));
        QCOMPARE(colours.last(), qRgb(255, 0, 0));
        // Full saturation all the way: one channel at 255, one at 0.
        for (QRgb c : colours) {
            // In HSV terms a maximum of 255 is full value and a minimum of 0 is full saturation,
            // so only the hue may change between the blue and the red end.
            const int high = std::max({qRed(c), qGreen(c), qBlue(c)});
            const int low = std::min({qRed(c), qGreen(c), qBlue(c)});
            QVERIFY(high == 255 && low == 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestColorTables)
#include "tst_colortables.moc"
