// The pydicom test corpus (Debian package python3-pydicom): DICOM written by
// others, which later tests read. Proves it is installed and that DCMTK reads
// its DICOMDIRs and the files they name.

#include <QtTest>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcdicdir.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcsequen.h"

// Checks an installed set of foreign DICOM files in widening steps: the files are there, DCMTK can
// open the DICOMDIR variants, and the plain DICOMDIR leads to files that load. The variants are
// opened as ordinary DICOM files and their records merely counted, which works without following
// the links between them. The tree test follows those links through DcmDicomDir and needs a
// writable copy for that.
class TstPydicomCorpus : public QObject
{
    Q_OBJECT

private slots:
    void corpusPresent();
    void dicomDirVariants_data();
    void dicomDirVariants();
    void dicomDirTree();

private:
    const QString m_root = QStringLiteral(ZE_PYDICOM_TESTFILES);
};

void TstPydicomCorpus::corpusPresent()
{
    QDir dir(m_root);
    QVERIFY2(dir.exists(), qPrintable(m_root));
    // A lower bound and not an exact count, so a corpus with more files still passes.
    QVERIFY(dir.entryList({"*.dcm"}, QDir::Files).size() >= 50);
    for (const char* name : {"CT_small.dcm", "MR_small.dcm", "JPEG2000.dcm", "dicomdirtests/DICOMDIR"})
        QVERIFY2(QFileInfo(dir.filePath(name)).isFile(), name);
    DcmFileFormat ct;
    QVERIFY(ct.loadFile(QFile::encodeName(dir.filePath("CT_small.dcm")).constData()).good());
    OFString modality;
    ct.getDataset()->findAndGetOFString(DCM_Modality, modality);
    QCOMPARE(QString(modality.c_str()), QString("CT"));
}

void TstPydicomCorpus::dicomDirVariants_data()
{
    QTest::addColumn<QString>("file");
    // Counts the records of every level in one flat sequence. The 52 equals the 2 patients, 6
    // studies, 13 series and 31 images that dicomDirTree() finds by walking.
    QTest::addColumn<int>("records");
    QTest::newRow("explicit") << "DICOMDIR" << 52;
    QTest::newRow("big endian") << "DICOMDIR-bigEnd" << 52;
    QTest::newRow("implicit") << "DICOMDIR-implicit" << 52;
    QTest::newRow("no offsets") << "DICOMDIR-nooffset" << 52;
    QTest::newRow("no patient") << "DICOMDIR-nopatient" << 52;
    QTest::newRow("reordered") << "DICOMDIR-reordered" << 52;
    QTest::newRow("empty") << "DICOMDIR-empty.dcm" << 0;
}

void TstPydicomCorpus::dicomDirVariants()
{
    QFETCH(QString, file);
    QFETCH(int, records);
    DcmFileFormat f;
    QVERIFY(f.loadFile(QFile::encodeName(m_root + "/dicomdirtests/" + file).constData()).good());
    DcmSequenceOfItems* seq = nullptr;
    const OFCondition c = f.getDataset()->findAndGetSequence(DCM_DirectoryRecordSequence, seq);
    // A missing sequence counts as 0 records. That suits the empty variant, and it fails the
    // others, which expect 52.
    QCOMPARE(c.good() && seq ? int(seq->card()) : 0, records);
}

void TstPydicomCorpus::dicomDirTree()
{
    // DcmDicomDir may write itself back; read a copy.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString copy = tmp.filePath("DICOMDIR");
    QVERIFY(QFile::copy(m_root + "/dicomdirtests/DICOMDIR", copy));
    DcmDicomDir dir(QFile::encodeName(copy).constData());
    QVERIFY(dir.error().good());

    int patients = 0, studies = 0, series = 0, images = 0;
    DcmDirectoryRecord& root = dir.getRootRecord();
    for (unsigned long p = 0; p < root.cardSub(); ++p) {
        DcmDirectoryRecord* pr = root.getSub(p);
        ++patients;
        for (unsigned long s = 0; s < pr->cardSub(); ++s) {
            DcmDirectoryRecord* st = pr->getSub(s);
            ++studies;
            for (unsigned long e = 0; e < st->cardSub(); ++e) {
                DcmDirectoryRecord* se = st->getSub(e);
                ++series;
                for (unsigned long i = 0; i < se->cardSub(); ++i) {
                    OFString id;
                    se->getSub(i)->findAndGetOFStringArray(DCM_ReferencedFileID, id);
                    // File IDs are relative to the folder of the DICOMDIR. They are resolved
                    // against the corpus and not the temporary folder, which holds a copy of the
                    // directory alone.
                    const QString file = m_root + "/dicomdirtests/" + QString(id.c_str()).replace('\\', '/');
                    DcmFileFormat ff;
                    // The whole file is loaded, so a file that exists but cannot be parsed fails
                    // as well.
                    QVERIFY2(ff.loadFile(QFile::encodeName(file).constData()).good(), qPrintable(file));
                    ++images;
                }
            }
        }
    }
    QCOMPARE(patients, 2);
    QCOMPARE(studies, 6);
    QCOMPARE(series, 13);
    QCOMPARE(images, 31);
}

QTEST_GUILESS_MAIN(TstPydicomCorpus)
#include "tst_pydicom_corpus.moc"
