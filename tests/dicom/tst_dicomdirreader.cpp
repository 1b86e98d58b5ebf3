// The DICOMDIR reader on DICOMDIRs written by dcmmkdir and record by record,
// the media path rules and damaged input.
#include "DicomTestSupport.h"

#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeMediaPath.h"
#include "ZeSetup.h"
#include "ZeTempFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using DicomTest::fixture;
using DicomTest::Tree;

namespace {

// Checks the tree, the report entries and the file paths that come from reading a DICOMDIR. A Tree
// is a list of patients, each a list of series, each a list of ZeDicomDirNode pointers. Tests read
// a fixture folder, compare nodes by position and hand the tree to DicomTest::deleteTree at the
// end, so node pointers and list references must not be used after that. initTestCase has to build
// the two setups first, since they decide whether raw data is listed. Directories that cannot be
// used are expected to throw a QString, and the last test gives file IDs straight to ZeMediaPath.
const char* Uid(int n)
{
    // The returned pointer leads into this one buffer and holds only until the next call, so the
    // caller has to copy the text at once, as QString::fromLatin1 does.
    static QByteArray text;
    text = "1.2.826.0.1.3680043.2.1143.12." + QByteArray::number(n);
    return text.constData();
}

// Keeps the list order, so a single comparison checks the number of nodes, their record types and
// their sequence.
QStringList types(const QList<ZeDicomDirNode*>& series)
{
    QStringList list;
    for (const ZeDicomDirNode* node : series)
        list << node->directoryRecordType();
    return list;
}

// Lets the first node stand for its series. This needs every series list to hold at least one
// node, because first() must not be called on an empty list.
QStringList firstModalities(const QList<QList<ZeDicomDirNode*>*>& patient)
{
    QStringList list;
    for (const auto* series : patient)
        list << series->first()->modality();
    return list;
}

} // namespace

class TestDicomDirReader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_setupDir;
    // Both setups are declared after m_setupDir and are therefore destroyed before it, while their
    // folder still exists.
    QScopedPointer<ZeSetup> m_showRaw;
    QScopedPointer<ZeSetup> m_hideRaw;

    // Reads the DICOMDIR of a fixture folder; throws what the reader throws.
    Tree read(const QString& folder, ZeSetup* setup, QList<ZeReportEntry>* reports = nullptr)
    {
        ZeDicom dicom(fixture(folder) + QStringLiteral("/DICOMDIR"));
        dicom.setSetup(setup);
        QString error;
        // The folder is passed with a trailing slash; the file paths of the nodes are built on it,
        // for example std/ plus CT/IM1.
        Tree tree = dicom.readDicomDir(fixture(folder) + QLatin1Char('/'), &error);
        // The ZeDicom ends with this function, so the reports are copied out here, while the tree
        // passes to the caller, who must delete it. If readDicomDir throws, *reports keeps its old
        // content.
        if (reports)
            *reports = dicom.reports();
        return tree;
    }

private slots:
    void initTestCase()
    {
        m_showRaw.reset(DicomTest::makeSetup(m_setupDir, "[GENERAL_OPTIONS]\nhide_raw_data=0\n"));
        // The second setup gets a folder of its own, which keeps its setup.ini apart from the
        // files of m_showRaw.
        QDir(m_setupDir.path()).mkpath(QStringLiteral("hide/bin"));
        QDir(m_setupDir.path()).mkpath(QStringLiteral("hide/config"));
        QFile ini(m_setupDir.path() + QStringLiteral("/hide/config/setup.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[GENERAL_OPTIONS]\nhide_raw_data=1\n");
        // Closing flushes the text to disk before a ZeSetup is built on the bin folder next to
        // config.
        ini.close();
        m_hideRaw.reset(new ZeSetup(m_setupDir.path() + QStringLiteral("/hide/bin")));
    }

    // dcmmkdir over CT, KO, SR, MR, two presentation states on CT IM1, raw
    // data and an encapsulated PDF.
    void ordinaryDicomDir()
    {
        QList<ZeReportEntry> reports;
        Tree tree = read(QStringLiteral("std"), m_showRaw.data(), &reports);
        QCOMPARE(tree.size(), 1);
        // The positions used below follow the sorted order checked next: 1 is CT, 2 is MR, 3 the
        // raw data, 4 the structured report and 5 the PDF document.
        const auto& patient = *tree.first();
        // The two presentation-state series give no list; key objects come first,
        // structured reports and documents last.
        QCOMPARE(firstModalities(patient), (QStringList{"KO", "CT", "MR", "OT", "SR", "DOC"}));
        const ZeDicomDirNode* ct1 = patient.at(1)->at(0);
        const ZeDicomDirNode* ct2 = patient.at(1)->at(1);
        QCOMPARE(ct1->patientName(), QStringLiteral("DOE JOHN"));
        QCOMPARE(ct1->patientId(), QStringLiteral("P1"));
        QVERIFY(ct1->patientBirthDate().isEmpty()); // dcmmkdir leaves it out
        QCOMPARE(ct1->studyDateTime(), QStringLiteral("05/03/2019 10:15:30"));
        QCOMPARE(ct1->studyDescription(), QStringLiteral("Head"));
        QCOMPARE(ct1->accessionNumber(), QStringLiteral("A10"));
        // Studies count from 1, while series and images count from 0: the second CT image below
        // has number 1.
        QCOMPARE(ct1->studyIndex(), 1);
        QCOMPARE(ct1->seriesIndex(), qint16(0));
        QCOMPARE(ct1->referencedSopInstanceUid(), QString::fromLatin1(Uid(1)));
        QCOMPARE(ct1->filePath(), fixture(QStringLiteral("std/CT/IM1")));
        QVERIFY(QFileInfo::exists(ct1->filePath()));
        QVERIFY(ct1->firstOfSeries());
        QVERIFY(!ct2->firstOfSeries());
        QCOMPARE(ct2->imageNumber(), quint16(1));
        QCOMPARE(ct2->originalNumber(), 1);
        // With two presentation states on one image the last one wins.
        QCOMPARE(ct1->presentationStatePath(), fixture(QStringLiteral("std/PS/PS2")));
        QVERIFY(ct2->presentationStatePath().isEmpty());
        // Series indexes count the presentation-state series too.
        QCOMPARE(patient.at(2)->first()->seriesIndex(), qint16(6)); // MR
        QCOMPARE(types(*patient.at(3)), QStringList{"RAW DATA"});

        // Structured reports and encapsulated documents share one record type, so the type cannot
        // tell them apart and the flag has to.
        const ZeDicomDirNode* document = patient.at(5)->first();
        QCOMPARE(document->directoryRecordType(), QStringLiteral("SR DOCUMENT"));
        QVERIFY(document->encapsulatedDocument());
        const ZeDicomDirNode* report = patient.at(4)->first();
        QCOMPARE(report->directoryRecordType(), QStringLiteral("SR DOCUMENT"));
        QVERIFY(!report->encapsulatedDocument());

        QCOMPARE(reports.size(), 2);
        for (const ZeReportEntry& entry : reports) {
            QCOMPARE(entry.patientName, QStringLiteral("DOE JOHN"));
            QCOMPARE(entry.patientId, QStringLiteral("P1"));
            // Reading the directory fills in the patient, the source file and the path meant for
            // the PDF; the other fields are still unset at this point.
            QVERIFY(!entry.prepared);
            QVERIFY(!entry.pdfFile);
            QVERIFY(entry.contentLines.isNull());
            QVERIFY(entry.verificationDateTimes.isEmpty());
            QVERIFY(entry.pdfPath.startsWith(ZeTempFolders::folder() + QLatin1Char('/')));
            QVERIFY(entry.pdfPath.endsWith(QStringLiteral(".pdf")));
        }
        // The order of the two entries is left open, so the flag picks them. If both had the same
        // flag, one of the two checks below would fail, which proves that there is one of each.
        const ZeReportEntry& pdf = reports.at(0).encapsulated ? reports.at(0) : reports.at(1);
        const ZeReportEntry& sr = reports.at(0).encapsulated ? reports.at(1) : reports.at(0);
        QVERIFY(pdf.encapsulated);
        QVERIFY(!sr.encapsulated);
        QCOMPARE(pdf.sourcePath, document->filePath());
        QCOMPARE(sr.sourcePath, report->filePath());
        QVERIFY(QFileInfo(pdf.pdfPath).fileName().startsWith(QStringLiteral("DOC1_")));
        DicomTest::deleteTree(tree);
    }

    // Reads the same folder as ordinaryDicomDir with the other setup. The only difference expected
    // is the missing OT series, so the setting alone must account for it.
    void hideRawData()
    {
        Tree tree = read(QStringLiteral("std"), m_hideRaw.data());
        QCOMPARE(firstModalities(*tree.first()), (QStringList{"KO", "CT", "MR", "SR", "DOC"}));
        DicomTest::deleteTree(tree);
    }

    void seriesOrder()
    {
        Tree tree = read(QStringLiteral("order"), m_showRaw.data());
        QCOMPARE(firstModalities(*tree.first()), (QStringList{"KO", "CT", "MR", "SR"}));
        QList<int> indexes;
        for (const auto* series : *tree.first())
            indexes << series->first()->seriesIndex();
        // The index is the position in the DICOMDIR, given before sorting. CT (0), KO (1), SR (2),
        // MR (3) becomes KO, CT, MR, SR and so reads 1, 0, 3, 2: KO moves to the front, SR to the
        // end, and CT and MR keep their order.
        QCOMPARE(indexes, (QList<int>{1, 0, 3, 2}));
        DicomTest::deleteTree(tree);
    }

    // Records written one by one: see the fixture maker's "tree".
    void recordTree()
    {
        QList<ZeReportEntry> reports;
        Tree tree = read(QStringLiteral("tree"), m_showRaw.data(), &reports);
        QCOMPARE(tree.size(), 2); // the patient without studies is left out
        const auto& john = *tree.at(0);
        QCOMPARE(john.size(), 3);
        // CT: the presentation states and the RT structure set are dropped,
        // but counted: image numbers 0 and 2.
        const auto& ct = *john.at(0);
        QCOMPARE(types(ct), (QStringList{"IMAGE", "IMAGE"}));
        QCOMPARE(ct.at(0)->imageNumber(), quint16(0));
        QCOMPARE(ct.at(1)->imageNumber(), quint16(2));
        QCOMPARE(ct.at(1)->originalNumber(), 2);
        QCOMPARE(ct.at(0)->seriesIndex(), qint16(0));
        QCOMPARE(ct.at(0)->patientBirthDate(), QStringLiteral("01/01/1970"));
        QCOMPARE(ct.at(0)->patientSex(), QStringLiteral("M"));
        QCOMPARE(ct.at(0)->studyDateTime(), QStringLiteral("05/03/2019 10:15:30"));
        // A presentation state that is dropped from the list still leaves its file path on an
        // image, whether its file lies in the CT folder or in another one.
        QCOMPARE(ct.at(0)->presentationStatePath(), fixture(QStringLiteral("tree/CT/PS2")));
        QCOMPARE(ct.at(1)->presentationStatePath(), fixture(QStringLiteral("tree/PR/PS3")));
        // The presentation-only series is gone; the next series took index 2.
        // Its first node became an SR document (SR class in an IMAGE record),
        // so it was moved to the end.
        const auto& ot = *john.at(1);
        QCOMPARE(ot.first()->seriesIndex(), qint16(3));
        QCOMPARE(ot.first()->studyIndex(), 2);
        QVERIFY(ot.first()->xRay3DCraniofacial());
        QVERIFY(ot.first()->studyDateTime().isEmpty()); // StudyDate without StudyTime
        // An absent study description gets a placeholder text, while an absent accession number
        // stays empty.
        QCOMPARE(ot.first()->studyDescription(), QStringLiteral("Unnamed Study"));
        QVERIFY(ot.first()->accessionNumber().isEmpty());
        const auto& mr = *john.at(2);
        QCOMPARE(mr.first()->seriesIndex(), qint16(2));
        QCOMPARE(types(mr), (QStringList{"SR DOCUMENT", "IMAGE", "RAW DATA"}));
        // The record without attributes keeps its fields empty.
        const ZeDicomDirNode* bare = mr.at(1);
        QVERIFY(bare->filePath().isEmpty());
        QVERIFY(bare->referencedSopInstanceUid().isEmpty());
        QVERIFY(bare->referencedSopClassUid().isEmpty());
        QVERIFY(bare->presentationStatePath().isEmpty());
        // The number comes from the position in the series, so even a record without attributes
        // gets one.
        QCOMPARE(bare->imageNumber(), quint16(1));

        // Latin-1 patient name, empty birth date, no sex, time without date.
        const ZeDicomDirNode* hans = tree.at(1)->first()->first();
        QCOMPARE(hans->patientName(), QStringLiteral("M\u00fcller Hans"));
        QVERIFY(hans->patientBirthDate().isEmpty());
        QVERIFY(hans->patientSex().isEmpty());
        // The two halves are not treated alike: a time without a date is shown by itself, while
        // the date without a time above gives an empty string.
        QCOMPARE(hans->studyDateTime(), QStringLiteral("08:30:00"));
        // The study number runs on across patients, from 2 in John's OT series to 3 here, whereas
        // the series index starts again at 0 for each patient.
        QCOMPARE(hans->studyIndex(), 3);
        QCOMPARE(hans->seriesIndex(), qint16(0));
        QCOMPARE(types(*tree.at(1)->first()), (QStringList{"SR DOCUMENT", "SR DOCUMENT"}));
        QVERIFY(tree.at(1)->first()->at(1)->encapsulatedDocument());

        // One entry for each SR DOCUMENT node checked above: the first node of John's MR series
        // and both nodes of Hans. Entries follow the order of the patients.
        QCOMPARE(reports.size(), 3);
        QCOMPARE(reports.at(0).patientName, QStringLiteral("DOE JOHN"));
        QCOMPARE(reports.at(1).patientName, QStringLiteral("M\u00fcller Hans"));
        QVERIFY(!reports.at(1).encapsulated);
        QVERIFY(reports.at(2).encapsulated);
        DicomTest::deleteTree(tree);
    }

    void invalidDicomDirs_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("no records") << QStringLiteral("empty");
        QTest::newRow("patients without kept nodes") << QStringLiteral("nopatients");
        QTest::newRow("truncated") << QStringLiteral("truncated");
        QTest::newRow("an image file") << QStringLiteral("notdicomdir");
        QTest::newRow("text") << QStringLiteral("garbage");
        QTest::newRow("looping offsets") << QStringLiteral("badoffsets");
        QTest::newRow("missing") << QStringLiteral("nosuchfolder");
    }

    void invalidDicomDirs()
    {
        QFETCH(QString, folder);
        const QString file = fixture(folder) + QStringLiteral("/DICOMDIR");
        // Taken before the read so that the end of the test can show the file unchanged. For the
        // "missing" row there is no file and the digest is expected to be empty.
        const QByteArray before = DicomTest::fileDigest(file);
        ZeDicom dicom(file);
        dicom.setSetup(m_showRaw.data());
        QString thrown;
        try {
            // If the reader accepts the file after all, the tree is freed before QFAIL leaves the
            // function.
            Tree tree = dicom.readDicomDir(fixture(folder) + QLatin1Char('/'));
            DicomTest::deleteTree(tree);
            QFAIL("no exception");
        } catch (const QString& text) {
            thrown = text;
        }
        // Every row must give this same text, whether the file is absent, damaged, of another kind
        // or just without usable records.
        QCOMPARE(thrown, QStringLiteral("DICOMDIR is not valid"));
        // A failed read must leave no entries behind, not even from records handled before the
        // failure.
        QVERIFY(dicom.reports().isEmpty());
        QCOMPARE(DicomTest::fileDigest(file), before);
        // For the missing folder, before is empty, so the file must still not exist: reading must
        // not create it. For the other rows it must still be there.
        QCOMPARE(QFileInfo::exists(file), !before.isEmpty());
    }

    // The file IDs of the "paths" fixture, resolved against files on disk
    // that the Linux iso9660 driver and other mediums show.
    void mediumPaths()
    {
        const QString medium = fixture(QStringLiteral("paths/medium"));
        QList<ZeReportEntry> reports;
        ZeDicom dicom(medium + QStringLiteral("/DICOMDIR"));
        dicom.setSetup(m_showRaw.data());
        Tree tree = dicom.readDicomDir(medium + QLatin1Char('/'));
        reports = dicom.reports();
        QCOMPARE(tree.size(), 1);
        const auto& images = *tree.first()->first();
        // Six file IDs resolve and six are refused. A refused one keeps its node in the series
        // with an empty path, so positions do not shift. NO/IM6 is not on disk but still gets a
        // path.
        const QStringList expected = {medium + "/low/im1",
                                      medium + "/VER/IM2;1",
                                      medium + "/DOT/IM3.",
                                      medium + "/VER/IM4",
                                      medium + "/OK/IM5",
                                      medium + "/NO/IM6",
                                      QString(),
                                      QString(),
                                      QString(),
                                      QString(),
                                      QString(),
                                      QString()};
        // Checked before the loop, which uses the same index for both lists.
        QCOMPARE(images.size(), expected.size());
        for (int i = 0; i < images.size(); ++i)
            QCOMPARE(images.at(i)->filePath(), expected.at(i));

        // Two reports named IM1 in different folders.
        QCOMPARE(reports.size(), 2);
        QCOMPARE(reports.at(0).sourcePath, medium + "/ST1/SE1/IM1");
        QCOMPARE(reports.at(1).sourcePath, medium + "/ST2/SE1/IM1");
        // All PDFs go into one temporary folder, so two sources with the same file name need
        // different targets or one report would replace the other. The source name is only the
        // start of the PDF's name.
        QVERIFY(reports.at(0).pdfPath != reports.at(1).pdfPath);
        for (const ZeReportEntry& entry : reports) {
            QCOMPARE(QFileInfo(entry.pdfPath).absolutePath(), ZeTempFolders::folder());
            QVERIFY(QFileInfo(entry.pdfPath).fileName().startsWith(QStringLiteral("IM1_")));
        }
        DicomTest::deleteTree(tree);
    }

    // Each row is a file ID as stored in a DICOMDIR, with backslashes between the components, and
    // the path it must resolve to. The doubled backslashes are C++ escapes: "OK\\IM5" is OK\IM5.
    void mediaPathRules_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected"); // relative to the medium; "-" for refused
        QTest::newRow("exact") << "OK\\IM5"
                               << "OK/IM5";
        QTest::newRow("forward slash") << "OK/IM5"
                                       << "OK/IM5";
        // The result carries the spelling found on disk, not the one in the reference, because a
        // case-sensitive file system opens only the former.
        QTest::newRow("lower case on disk") << "LOW\\IM1"
                                            << "low/im1";
        QTest::newRow("mixed case reference") << "Low\\Im1"
                                              << "low/im1";
        // A suffix that only the disk name has is added to the result; in the opposite case below,
        // VER\IM4;1, it is dropped because the file on disk is plain IM4.
        QTest::newRow("version suffix on disk") << "VER\\IM2"
                                                << "VER/IM2;1";
        QTest::newRow("trailing period on disk") << "DOT\\IM3"
                                                 << "DOT/IM3.";
        QTest::newRow("version suffix in reference") << "VER\\IM4;1"
                                                     << "VER/IM4";
        // A file that is not found is no refusal: the path comes back as referenced, with forward
        // slashes, so it can still be named.
        QTest::newRow("missing") << "NO\\IM6"
                                 << "NO/IM6";
        QTest::newRow("missing below an existing folder") << "OK\\NONE"
                                                          << "OK/NONE";
        QTest::newRow("parent") << "..\\..\\x"
                                << "-";
        // Refused although it would end up at OK/IM5 inside the medium: a ".." component is
        // enough, wherever the path leads. The single dot further down is treated the same way.
        QTest::newRow("inner parent") << "OK\\..\\OK\\IM5"
                                      << "-";
        QTest::newRow("absolute") << "\\abs"
                                  << "-";
        QTest::newRow("drive") << "C:\\x"
                               << "-";
        QTest::newRow("dot") << "OK\\.\\IM5"
                             << "-";
        QTest::newRow("empty component") << "OK\\\\IM5"
                                         << "-";
        QTest::newRow("empty") << ""
                               << "-";
        // The NUL is appended as a QChar because a string literal converted to QString would end
        // at it and turn this row into "exact".
        QTest::newRow("NUL") << QString("OK\\IM5") + QChar(0) << "-";
        QTest::newRow("symlink out") << "LINK\\IM7"
                                     << "-";
        // Differs from OK\NONE, which is also missing but gets a path. The folder link itself must
        // be noticed, since there is no file at the end whose location could be checked.
        QTest::newRow("symlink out, missing file") << "LINK\\NONE"
                                                   << "-";
    }

    void mediaPathRules()
    {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        const QString medium = fixture(QStringLiteral("paths/medium"));
        ZeMediaPath paths(medium + QLatin1Char('/'));
        // A dash in the table stands for refusal and becomes an empty QString here; other values
        // are relative and get the medium folder in front.
        QCOMPARE(paths.resolve(id), expected == "-" ? QString() : medium + QLatin1Char('/') + expected);
    }
};

// Needs no display, as only QCoreApplication is created. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDicomDirReader)
#include "tst_dicomdirreader.moc"
