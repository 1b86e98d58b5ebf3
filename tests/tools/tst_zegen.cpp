// The generator's command line: what later fixture scripts rely on.

#include <QtTest>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcmetinf.h"
#include "dcmtk/dcmdata/dcuid.h"

#include <poppler-qt5.h>

#include <cmath>
#include <memory>

namespace {

// Runs the zegen program as a separate process, the way a script would, and judges it by its exit
// code, its error output and the files it writes. The outputs go to one temporary folder shared by
// the tests and are read back with DCMTK, Poppler or plain byte access, and one test hands them to
// an outside validator. Most tests follow the same path: build an argument list, run it, expect
// exit code 0, load the result and compare attributes or pixels. Text is read byte for byte as
// Latin-1, so that encoded names can be turned back into their original bytes.
QString text(DcmItem* item, const DcmTagKey& tag)
{
    OFString v;
    if (item == nullptr || item->findAndGetOFStringArray(tag, v).bad())
        return QString();
    return QString::fromLatin1(v.c_str());
}

} // namespace

class TstZegen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void transferSyntaxes_data();
    void transferSyntaxes();
    void layouts_data();
    void layouts();
    void editsAndFunctionalGroups();
    void validObjects_data();
    void validObjects();
    void badArguments_data();
    void badArguments();
    void seriesGeometry();
    void phantomIsDeterministic();
    void reports();
    void pnmAndPdf();
    void blockBarCode();
    void encodedTexts_data();
    void encodedTexts();

private:
    // Gives the exit code of zegen, or -1 if it did not start, ran over a minute or crashed. The
    // -1 keeps a crash apart from the exit code 1 that stands for refused arguments.
    int run(const QStringList& args, QString* err = nullptr);
    std::unique_ptr<DcmFileFormat> load(const QString& path);
    // Gives a path in the shared folder. Tests use different names there, since a later file of
    // the same name would replace an earlier one.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

int TstZegen::run(const QStringList& args, QString* err)
{
    QProcess p;
    p.start(QStringLiteral(ZE_ZEGEN), args);
    // Also false when the program could not be started. On a timeout the QProcess destructor kills
    // the child on the way out.
    if (!p.waitForFinished(60000))
        return -1;
    if (err)
        *err = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

std::unique_ptr<DcmFileFormat> TstZegen::load(const QString& file)
{
    auto f = std::make_unique<DcmFileFormat>();
    if (f->loadFile(QFile::encodeName(file).constData()).bad())
        return nullptr;
    return f;
}

void TstZegen::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QFileInfo(QStringLiteral(ZE_ZEGEN)).isExecutable());
    // The tools' own dictionary, as fixture scripts run them.
    const QByteArray dict = qgetenv("DCMDICTPATH_TOOLS");
    if (!dict.isEmpty())
        qputenv("DCMDICTPATH", dict);
}

void TstZegen::transferSyntaxes_data()
{
    QTest::addColumn<QString>("ts");
    QTest::addColumn<QString>("uid");
    QTest::newRow("little") << "little" << UID_LittleEndianExplicitTransferSyntax;
    QTest::newRow("big") << "big" << UID_BigEndianExplicitTransferSyntax;
    QTest::newRow("implicit") << "implicit" << UID_LittleEndianImplicitTransferSyntax;
    QTest::newRow("deflated") << "deflated" << UID_DeflatedExplicitVRLittleEndianTransferSyntax;
}

void TstZegen::transferSyntaxes()
{
    QFETCH(QString, ts);
    QFETCH(QString, uid);
    const QString out = path("ts_" + ts);
    QCOMPARE(run({"image", "--ts", ts, "--out", out}), 0);
    std::unique_ptr<DcmFileFormat> f = load(out);
    QVERIFY(f);
    // The transfer syntax is kept in the file's meta header and not in the dataset.
    QCOMPARE(text(f->getMetaInfo(), DCM_TransferSyntaxUID), uid);
    // The same stored values whatever the encoding.
    const Uint16* px = nullptr;
    unsigned long count = 0;
    // DCMTK hands the words over in the byte order of the machine, so the big-endian file must
    // give the same numbers as the others.
    QVERIFY(f->getDataset()->findAndGetUint16Array(DCM_PixelData, px, &count).good());
    QCOMPARE(count, 512ul * 512ul);
    // The first pixel is air. Its -1000 is stored as the word 64536, so both sides are cast to
    // signed before comparing.
    QCOMPARE(Sint16(px[0]), Sint16(-1000));
}

void TstZegen::layouts_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("sopClass");
    QTest::addColumn<int>("frames");
    // Size of the pixel data over all frames, before any padding: the plain CT has 512 * 512
    // pixels of 2 bytes, which makes 524288.
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("photometric");
    QTest::newRow("CT") << QStringList{} << UID_CTImageStorage << 1 << 512 * 512 * 2 << "MONOCHROME2";
    QTest::newRow("MR 12-bit") << QStringList{"--modality", "MR"} << UID_MRImageStorage << 1 << 256 * 256 * 2
                               << "MONOCHROME2";
    QTest::newRow("US RGB cine planar")
        << QStringList{"--modality", "US", "--frames", "4", "--planar", "1"}
        << UID_UltrasoundMultiframeImageStorage << 4 << 480 * 640 * 3 * 4 << "RGB";
    QTest::newRow("US YBR_FULL") << QStringList{"--modality", "US", "--photometric", "YBR_FULL"}
                                 << UID_UltrasoundImageStorage << 1 << 480 * 640 * 3 << "YBR_FULL";
    QTest::newRow("XA cine") << QStringList{"--modality", "XA", "--frames", "3"}
                             << UID_XRayAngiographicImageStorage << 3 << 512 * 512 * 3 << "MONOCHROME2";
    // Twelve bits take two bytes per sample, so two frames of 64 rows by 32 columns make 8192
    // bytes.
    QTest::newRow("SC multi-frame word")
        << QStringList{"--modality", "SC", "--bits", "12", "--frames", "2",
                       "--spacing",  "5",  "--rows", "64", "--cols",   "32"}
        << UID_MultiframeGrayscaleWordSecondaryCaptureImageStorage << 2 << 64 * 32 * 2 * 2 << "MONOCHROME2";
    QTest::newRow("CR MONOCHROME1") << QStringList{"--modality", "CR", "--photometric", "MONOCHROME1"}
                                    << UID_ComputedRadiographyImageStorage << 1 << 512 * 512 * 2
                                    << "MONOCHROME1";
    QTest::newRow("enhanced MR") << QStringList{"--modality", "MR", "--enhanced", "--frames", "5"}
                                 << UID_EnhancedMRImageStorage << 5 << 256 * 256 * 2 * 5 << "MONOCHROME2";
}

void TstZegen::layouts()
{
    QFETCH(QStringList, args);
    QFETCH(QString, sopClass);
    QFETCH(int, frames);
    QFETCH(int, bytes);
    QFETCH(QString, photometric);
    // The row's name becomes part of the file name with its blanks replaced, so each row writes a
    // file of its own.
    const QString out = path(QString("layout_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    QString err;
    QCOMPARE(run(QStringList{"image", "--out", out} + args, &err), 0);
    std::unique_ptr<DcmFileFormat> f = load(out);
    QVERIFY2(f, qPrintable(err));
    DcmDataset* ds = f->getDataset();
    QCOMPARE(text(ds, DCM_SOPClassUID), sopClass);
    QCOMPARE(text(ds, DCM_PhotometricInterpretation), photometric);
    // Objects with a single frame may leave the attribute out, which counts as one frame.
    QCOMPARE(text(ds, DCM_NumberOfFrames).isEmpty() ? 1 : text(ds, DCM_NumberOfFrames).toInt(), frames);
    DcmElement* pixels = nullptr;
    QVERIFY(ds->findAndGetElement(DCM_PixelData, pixels).good());
    // DICOM values have an even length, so an odd number of bytes would be followed by one byte of
    // padding.
    QCOMPARE(int(pixels->getLength()), bytes + (bytes & 1));
    if (frames > 1 && sopClass != UID_EnhancedMRImageStorage) {
        // Frames differ, so a cine visibly plays.
        const Uint8* data = nullptr;
        ds->findAndGetUint8Array(DCM_PixelData, data);
        const int frameBytes = bytes / frames;
        // Compares the first two frames over the length of one frame. For the four-frame
        // ultrasound that is 3686400 / 4, or 921600 bytes.
        QVERIFY(data && std::memcmp(data, data + frameBytes, frameBytes) != 0);
    }
}

void TstZegen::editsAndFunctionalGroups()
{
    const QString out = path("edits");
    // Edit paths count sequence items from 0, so [2] is the third and last frame. Deleting
    // Modality takes the attribute out of the result, while the --modality option still decides
    // the kind of object.
    QCOMPARE(run({"image", "--modality", "MR", "--enhanced", "--frames", "3", "--out", out, "--set",
                  "PerFrameFunctionalGroupsSequence[2].PixelMeasuresSequence[0].PixelSpacing=0.7\\0.8",
                  "--set", "PixelAspectRatio=2\\1", "--delete", "Modality", "--patient", "M\xc3\xbcller^Anna",
                  "--charset", "ISO_IR 192"}),
             0);
    std::unique_ptr<DcmFileFormat> f = load(out);
    QVERIFY(f);
    DcmDataset* ds = f->getDataset();
    QVERIFY(!ds->tagExists(DCM_Modality));
    QCOMPARE(text(ds, DCM_PixelAspectRatio), QString("2\\1"));
    // text() turned each stored byte into one character. Going back through Latin-1 restores the
    // bytes, which can then be decoded as the UTF-8 they are.
    QCOMPARE(QString::fromUtf8(text(ds, DCM_PatientName).toLatin1()),
             QString::fromUtf8("M\xc3\xbcller^Anna"));

    DcmItem* frame = nullptr;
    QVERIFY(ds->findAndGetSequenceItem(DCM_PerFrameFunctionalGroupsSequence, frame, 2).good());
    DcmItem* measures = nullptr;
    QVERIFY(frame->findAndGetSequenceItem(DCM_PixelMeasuresSequence, measures, 0).good());
    QCOMPARE(text(measures, DCM_PixelSpacing), QString("0.7\\0.8"));

    // Each frame has its own plane position, one slice spacing apart; the
    // shared groups hold the orientation and the rescale.
    QVector<double> z;
    for (int i = 0; i < 3; ++i) {
        DcmItem* item = nullptr;
        DcmItem* position = nullptr;
        QVERIFY(ds->findAndGetSequenceItem(DCM_PerFrameFunctionalGroupsSequence, item, i).good());
        QVERIFY(item->findAndGetSequenceItem(DCM_PlanePositionSequence, position, 0).good());
        // The third component of the position is z, the direction in which these frames are
        // stacked.
        z << text(position, DCM_ImagePositionPatient).split('\\').value(2).toDouble();
    }
    // Three frames give two steps of 4 mm each, so the check shows that the positions rise evenly
    // and do not repeat.
    QVERIFY(std::fabs(z[1] - z[0] - 4.0) < 1e-6 && std::fabs(z[2] - z[1] - 4.0) < 1e-6);
    DcmItem* shared = nullptr;
    DcmItem* pvt = nullptr;
    QVERIFY(ds->findAndGetSequenceItem(DCM_SharedFunctionalGroupsSequence, shared, 0).good());
    QVERIFY(shared->findAndGetSequenceItem(DCM_PixelValueTransformationSequence, pvt, 0).good());
    QCOMPARE(text(pvt, DCM_RescaleSlope), QString("1"));
    // In an enhanced object the rescale belongs to the functional groups, so a second one at the
    // top level would be an error.
    QVERIFY(!ds->tagExists(DCM_RescaleSlope));
}

void TstZegen::validObjects_data()
{
    QTest::addColumn<QStringList>("args");
    for (const char* m : {"CT", "MR", "US", "XA", "CR", "DX", "SC", "OT", "PT"})
        QTest::newRow(m) << QStringList{"--modality", m};
    QTest::newRow("enhanced CT") << QStringList{"--modality", "CT", "--enhanced", "--frames", "3"};
    QTest::newRow("enhanced MR") << QStringList{"--modality", "MR", "--enhanced", "--frames", "3"};
    QTest::newRow("US cine") << QStringList{"--modality", "US", "--frames", "3"};
    QTest::newRow("XA cine") << QStringList{"--modality", "XA", "--frames", "3"};
    QTest::newRow("SC byte frames") << QStringList{"--modality", "SC", "--frames", "3"};
    QTest::newRow("SC word frames") << QStringList{"--modality", "SC", "--frames", "3", "--bits", "12"};
    QTest::newRow("SC colour frames") << QStringList{"--modality", "SC", "--frames", "3", "--samples", "3"};
    QTest::newRow("CT sagittal localizer")
        << QStringList{"--plane", "sagittal", "--image-type", "ORIGINAL\\PRIMARY\\LOCALIZER"};
}

void TstZegen::validObjects()
{
    // dciodvfy (dicom3tools) finds no error in what zegen writes by default.
    QFETCH(QStringList, args);
    const QString out = path(QString("valid_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    QCOMPARE(run(QStringList{"image", "--out", out} + args), 0);
    QProcess p;
    p.start("dciodvfy", {out});
    // Fails too if the validator is not installed, so a missing tool is not mistaken for a clean
    // report.
    QVERIFY2(p.waitForFinished(60000), "dciodvfy (package dicom3tools) did not run");
    // Both output channels are joined, so the check does not depend on which of them carries the
    // messages.
    const QString report = QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput());
    QStringList errors;
    for (const QString& line : report.split('\n'))
        if (line.startsWith("Error"))
            errors << line;
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
}

// Each row must end with exit code 1. The output option is added by badArguments(), so the rows
// list just what is wrong.
void TstZegen::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no command") << QStringList{};
    QTest::newRow("unknown command") << QStringList{"paint"};
    QTest::newRow("unknown option") << QStringList{"image", "--colour", "red"};
    QTest::newRow("missing value") << QStringList{"image", "--rows"};
    // A number followed by other characters must be refused as a whole and not read as 12.
    QTest::newRow("bad number") << QStringList{"image", "--rows", "12x"};
    QTest::newRow("bits above allocated") << QStringList{"image", "--bits", "17"};
    QTest::newRow("unknown pattern") << QStringList{"image", "--pattern", "noise"};
    // "IMAGE" and four digits make nine characters, one more than a component of a DICOM file ID
    // may have.
    QTest::newRow("long file names") << QStringList{"series", "--prefix", "IMAGE", "--digits", "4"};
    QTest::newRow("enhanced US") << QStringList{"image", "--modality", "US", "--enhanced"};
    // 1024 * 1024 * 2 bytes is 2 MiB per frame. 2048 such frames already reach 4 GiB, which the
    // 32-bit length field of an element cannot express, so 2100 are too many.
    QTest::newRow("pixel data too large") << QStringList{
        "image", "--modality", "SC", "--rows", "1024", "--cols", "1024", "--bits", "16", "--frames", "2100"};
    // A classic CT object holds a single slice; several frames need --enhanced.
    QTest::newRow("classic multi-frame CT") << QStringList{"image", "--frames", "2"};
    QTest::newRow("bad edit path") << QStringList{"image", "--set", "NoSuchKeyword=1"};
    // Eight rows are numbered 0 to 7, so row or column 8 is the first one outside.
    QTest::newRow("marker outside") << QStringList{"image", "--rows", "8", "--cols", "8", "--marker", "8\\0\\5"};
    QTest::newRow("grey marker on colour")
        << QStringList{"image", "--modality", "US", "--marker", "1\\1\\5"};
    // ISO_IR 126 covers Latin and Greek letters and has no code for these characters. With
    // --encode that must be an error and not a silent replacement.
    QTest::newRow("a name the set cannot hold") << QStringList{"image", "--charset", "ISO_IR 126", "--encode",
                                                               "--patient", QString::fromUtf8("山田")};
}

void TstZegen::badArguments()
{
    QFETCH(QStringList, args);
    const QString out = path("bad");
    // The rows share one output name, so a file from an earlier row must not pass for the output
    // of this one.
    QFile::remove(out);
    QString err;
    // A series takes a folder where the other commands take a file. The row without a command
    // stays empty, as adding an option would change what it tests.
    if (args.size() > 0)
        args << (args[0] == "series" ? "--out-dir" : "--out") << out;
    QCOMPARE(run(args, &err), 1);
    // A refusal must say something on the error channel; the run without arguments is exempt from
    // this.
    QVERIFY(!err.isEmpty() || args.isEmpty());
    QVERIFY(!QFileInfo::exists(out) || args[0] == "series");
}

void TstZegen::seriesGeometry()
{
    const QString dir = path("sag");
    // Two jobs write the five files, which must not upset the numbering, the positions or the UIDs
    // they share.
    QCOMPARE(run({"series", "--out-dir", dir, "--count", "5", "--plane", "sagittal", "--thickness", "2",
                  "--instance", "10", "--jobs", "2"}),
             0);
    QCOMPARE(QDir(dir).entryList(QDir::Files),
             (QStringList{"IM0001", "IM0002", "IM0003", "IM0004", "IM0005"}));
    QString series, frameOfReference;
    QSet<QString> instances;
    for (int i = 1; i <= 5; ++i) {
        std::unique_ptr<DcmFileFormat> f = load(dir + QString("/IM%1").arg(i, 4, 10, QChar('0')));
        QVERIFY(f);
        DcmDataset* ds = f->getDataset();
        // Rows run towards +y and columns towards -z, which shows a sagittal slice with the head
        // up.
        QCOMPARE(text(ds, DCM_ImageOrientationPatient), QString("0\\1\\0\\0\\0\\-1"));
        // Numbering starts at the given 10, so the files 1 to 5 carry 10 to 14.
        QCOMPARE(text(ds, DCM_InstanceNumber).toInt(), 9 + i);
        // Sagittal slices stack along x, centred on the phantom.
        const double x = text(ds, DCM_ImagePositionPatient).split('\\').value(0).toDouble();
        // Five slices 2 mm apart give x = 4, 2, 0, -2 and -4, with the third in the middle. The
        // values fall because the normal of this orientation points towards -x.
        QVERIFY2(std::fabs(x - (3 - i) * 2.0) < 1e-6, qPrintable(text(ds, DCM_ImagePositionPatient)));
        // The first file sets the UIDs that the others have to repeat, while the instance UIDs
        // collected below must all differ.
        if (i == 1) {
            series = text(ds, DCM_SeriesInstanceUID);
            frameOfReference = text(ds, DCM_FrameOfReferenceUID);
        }
        QCOMPARE(text(ds, DCM_SeriesInstanceUID), series);
        QCOMPARE(text(ds, DCM_FrameOfReferenceUID), frameOfReference);
        instances << text(ds, DCM_SOPInstanceUID);
    }
    QCOMPARE(instances.size(), 5);
}

void TstZegen::phantomIsDeterministic()
{
    // Generates an MR slice and returns its pixel bytes, or an empty array if the run or the
    // reading fails.
    auto pixels = [this](const QString& name, const QString& offset) {
        const QString out = path(name);
        if (run({"image", "--modality", "MR", "--slice-offset", offset, "--out", out}) != 0)
            return QByteArray();
        std::unique_ptr<DcmFileFormat> f = load(out);
        const Uint8* data = nullptr;
        unsigned long n = 0;
        if (!f || f->getDataset()->findAndGetUint8Array(DCM_PixelData, data, &n).bad())
            return QByteArray();
        // Makes a deep copy, needed because the data belongs to the file object, which is
        // destroyed on return.
        return QByteArray(reinterpret_cast<const char*>(data), int(n));
    };
    const QByteArray a = pixels("det1", "20");
    const QByteArray b = pixels("det2", "20");
    const QByteArray c = pixels("det3", "-20");
    // Two failed runs would give two equal empty arrays, so the comparison after this means
    // something only once the first is known to hold data.
    QVERIFY(!a.isEmpty());
    QCOMPARE(a, b);
    QVERIFY(a != c);
}

void TstZegen::reports()
{
    const QString img = path("ref");
    // The patient ID is set on the image alone. Finding it in the report proves that zegen took it
    // from the referenced file.
    QCOMPARE(run({"image", "--patient-id", "PID77", "--out", img}), 0);
    std::unique_ptr<DcmFileFormat> ref = load(img);
    QVERIFY(ref);
    const QString sop = text(ref->getDataset(), DCM_SOPInstanceUID);

    struct Case
    {
        const char* command;
        const char* sopClass;
    };
    for (const Case& c :
         {Case{"sr", UID_BasicTextSRStorage}, Case{"ko", UID_KeyObjectSelectionDocumentStorage}}) {
        const QString out = path(QString("report_") + c.command);
        QCOMPARE(run({c.command, "--out", out, "--ref", img, "--text", "Finding one"}), 0);
        std::unique_ptr<DcmFileFormat> f = load(out);
        QVERIFY(f);
        DcmDataset* ds = f->getDataset();
        QCOMPARE(text(ds, DCM_SOPClassUID), QString(c.sopClass));
        QCOMPARE(text(ds, DCM_PatientID), QString("PID77"));
        // The report must join the study of the image and not open one of its own.
        QCOMPARE(text(ds, DCM_StudyInstanceUID), text(ref->getDataset(), DCM_StudyInstanceUID));
        DcmItem* study = nullptr;
        DcmItem* series = nullptr;
        DcmItem* instance = nullptr;
        // The evidence sequence nests study, series and instance, and its innermost item has to
        // name the referenced image.
        QVERIFY(ds->findAndGetSequenceItem(DCM_CurrentRequestedProcedureEvidenceSequence, study, 0).good());
        QVERIFY(study->findAndGetSequenceItem(DCM_ReferencedSeriesSequence, series, 0).good());
        QVERIFY(series->findAndGetSequenceItem(DCM_ReferencedSOPSequence, instance, 0).good());
        QCOMPARE(text(instance, DCM_ReferencedSOPInstanceUID), sop);
    }
    // Without a referenced image there is no patient or study to take over, so the command must
    // refuse.
    QCOMPARE(run({"sr", "--out", path("noref")}), 1);
}

void TstZegen::pnmAndPdf()
{
    const QString pgm = path("in.pgm");
    QCOMPARE(run({"pnm", "--modality", "SC", "--bits", "12", "--bits-allocated", "16", "--rows", "40",
                  "--cols", "30", "--pattern", "gradient", "--out", pgm}),
             0);
    QFile f(pgm);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // PGM gives the width before the height, so 40 rows by 30 columns read "30 40". The maximum
    // 4095 is 2^12 - 1, from the twelve bits asked for.
    const QByteArray header = "P5\n30 40\n4095\n";
    const QByteArray data = f.readAll();
    QVERIFY(data.startsWith(header));
    // A maximum above 255 makes PGM use two bytes per sample, here 2400 bytes after the header.
    QCOMPARE(data.size(), header.size() + 30 * 40 * 2);
    // Most significant byte first; the last sample is the top of the range.
    QCOMPARE(quint8(data[data.size() - 2]) * 256 + quint8(data[data.size() - 1]), 4095);
    QCOMPARE(run({"pnm", "--out", pgm}), 1); // signed CT does not fit a PGM

    const QString pdf = path("report.pdf");
    // Parentheses and backslashes have a meaning of their own in PDF strings. The texts contain
    // both, to prove that they are escaped on writing.
    QCOMPARE(run({"pdf", "--out", pdf, "--title", "Phantom (report)", "--line", "First line", "--line",
                  "Second \\ line"}),
             0);
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(pdf));
    QVERIFY(doc && !doc->isLocked());
    QCOMPARE(doc->numPages(), 1);
    // The page is declared after its document and is therefore destroyed before it.
    std::unique_ptr<Poppler::Page> page(doc->page(0));
    QVERIFY(page);
    // A null rectangle asks Poppler for the text of the whole page.
    const QString content = page->text(QRectF());
    QVERIFY2(content.contains("Phantom (report)") && content.contains("Second \\ line"), qPrintable(content));
}

// The block pattern's bar code, read back from the stored pixels: twelve
// cells of 1/16 of the width from 1/8 on across the middle rows, bit 0
// leftmost, a set bit brighter than the middle of the range.
void TstZegen::blockBarCode()
{
    // Returns the number shown by the bar code, or -1 if the file cannot be read. The corner
    // result is written only on success, so callers give it a start value of 0.
    const auto readCode = [this](const QString& file, int frame, int* corner) {
        std::unique_ptr<DcmFileFormat> f = load(file);
        if (!f)
            return -1;
        DcmDataset* ds = f->getDataset();
        Uint16 rows = 0;
        Uint16 cols = 0;
        Uint16 representation = 0;
        Uint16 allocated = 0;
        ds->findAndGetUint16(DCM_Rows, rows);
        ds->findAndGetUint16(DCM_Columns, cols);
        ds->findAndGetUint16(DCM_PixelRepresentation, representation);
        ds->findAndGetUint16(DCM_BitsAllocated, allocated);
        // Counted in samples, with one sample per pixel, so the same offset serves 8-bit and
        // 16-bit data.
        const size_t offset = size_t(frame) * rows * cols;
        const Uint8* bytes = nullptr;
        const Uint16* words = nullptr;
        // Sets exactly one of the two pointers, and value() later picks the sample size by which
        // one it is.
        if (allocated == 8 ? ds->findAndGetUint8Array(DCM_PixelData, bytes).bad() || !bytes
                           : ds->findAndGetUint16Array(DCM_PixelData, words).bad() || !words)
            return -1;
        const auto value = [&](int c, int r) {
            const size_t at = offset + size_t(r) * cols + c;
            if (bytes)
                return double(bytes[at]);
            // Signed images need the cast, or their negative levels would read as large positive
            // ones and turn dark into bright.
            return representation ? double(Sint16(words[at])) : double(words[at]);
        };
        // Dark ground and bright corner give the middle of the two levels.
        const double dark = value(cols - 1, rows - 1);
        const double bright = value(0, 0);
        *corner = bright > dark ? 1 : 0;
        const double middle = (dark + bright) / 2;
        int code = 0;
        for (int k = 0; k < 12; ++k) {
            // Samples the centre of each cell in the middle row. At 64 columns these are the
            // columns 10, 14 and so on up to 54; at 48 columns they are 7, 10 and so on up to 40.
            if (value(cols / 8 + k * cols / 16 + cols / 32, rows / 2) > middle)
                code |= 1 << k;
        }
        // Instance 1000 lights the cells 3, 5, 6, 7, 8 and 9, as 8 + 32 + 64 + 128 + 256 + 512 is
        // 1000. Twelve cells reach up to 4095.
        return code;
    };
    const QString dir = path("block");
    QCOMPARE(run({"series", "--out-dir", dir, "--count", "3", "--rows", "64", "--cols", "64", "--pattern",
                  "block", "--instance", "1000", "--jobs", "2"}),
             0);
    for (int i = 1; i <= 3; ++i) {
        int corner = 0;
        // The code carries the instance number, which starts at 1000, so file 1 reads 999 + 1.
        QCOMPARE(readCode(dir + QString("/IM%1").arg(i, 4, 10, QChar('0')), 0, &corner), 999 + i);
        // A corner no brighter than the ground would mean that the threshold between the two
        // levels tells nothing.
        QCOMPARE(corner, 1);
    }
    // A multi-frame object carries the frame number, counted from 1.
    const QString xa = path("block-xa.dcm");
    QCOMPARE(run({"image", "--modality", "XA", "--frames", "3", "--rows", "48", "--cols", "48", "--pattern",
                  "block", "--out", xa}),
             0);
    for (int frame = 0; frame < 3; ++frame) {
        int corner = 0;
        // readCode() counts frames from 0, while the code in the picture counts from 1.
        QCOMPARE(readCode(xa, frame, &corner), frame + 1);
        QCOMPARE(corner, 1);
    }
}

QTEST_GUILESS_MAIN(TstZegen)
#include "tst_zegen.moc"

void TstZegen::encodedTexts_data()
{
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("name");
    // The exact bytes expected in the file, written out by hand where they differ from UTF-8.
    QTest::addColumn<QByteArray>("bytes");
    // One byte per letter, so the nine Greek letters give nine bytes.
    QTest::newRow("ISO_IR 126") << "ISO_IR 126" << QString::fromUtf8("Διονυσιος")
                                << QByteArray("\xc4\xe9\xef\xed\xf5\xf3\xe9\xef\xf2");
    QTest::newRow("ISO_IR 192") << "ISO_IR 192" << QString::fromUtf8("Wang^XiaoDong=王^小東")
                                << QString::fromUtf8("Wang^XiaoDong=王^小東").toUtf8();
    // Two bytes for each Chinese character here and no escape sequences, as this set needs none.
    QTest::newRow("GB18030") << "GB18030" << QString::fromUtf8("Wang^XiaoDong=王^小东")
                             << QByteArray("Wang^XiaoDong=\xcd\xf5^\xd0\xa1\xb6\xab");
    // The standard's own examples: JIS X 0208 by its escapes, each run back
    // to ASCII; KS X 1001 in the 8-bit form, its escape after every delimiter.
    QTest::newRow("ISO 2022 IR 87") << "\\ISO 2022 IR 87" << QString::fromUtf8("Yamada^Tarou=山田^太郎")
                                    << QByteArray("Yamada^Tarou=\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B");
    // The escape is repeated after each "=" and "^" because those delimiters reset the character
    // set to its initial state. It therefore appears four times.
    QTest::newRow("ISO 2022 IR 149") << "\\ISO 2022 IR 149" << QString::fromUtf8("Hong^Gildong=洪^吉洞=홍^길동")
                                     << QByteArray("Hong^Gildong=\x1b$)C\xfb\xf3^\x1b$)C\xd1\xce\xd4\xd7=\x1b$)C"
                                                   "\xc8\xab^\x1b$)C\xb1\xe6\xb5\xbf");
}

void TstZegen::encodedTexts()
{
    QFETCH(QString, charset);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString out = path("encoded");
    // With --encode zegen converts the name itself from the command line's text into the named
    // set. The image is kept to 8 by 8 since the pixels play no part.
    QCOMPARE(run({"image", "--rows", "8", "--cols", "8", "--charset", charset, "--encode", "--patient", name,
                  "--out", out}),
             0);
    std::unique_ptr<DcmFileFormat> f = load(out);
    QVERIFY(f);
    const char* value = nullptr;
    // Gives the stored bytes without converting the character set. The pointer belongs to the
    // dataset, so the file object must outlive its use.
    QVERIFY(f->getDataset()->findAndGetString(DCM_PatientName, value).good());
    QCOMPARE(QByteArray(value), bytes);
    // The character set has to be stored with its empty first value, or a reader would decode the
    // name wrongly.
    QCOMPARE(text(f->getDataset(), DCM_SpecificCharacterSet), charset);
}
