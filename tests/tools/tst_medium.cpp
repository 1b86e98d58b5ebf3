// The sample medium the build lays out: its DICOMDIR, the files it names and
// the facts the demo and later tests rely on.

#include <QtTest>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcdicdir.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcuid.h"

#include <cmath>
#include <memory>

namespace {

// Reads the DICOMDIR of the sample medium once into a list of patients, series and records, then
// checks that list and the files behind it. QtTest runs initTestCase first and skips the tests if
// it fails, so they can rely on the list being filled and do not change it. Some facts come from
// the directory records, such as the transfer syntaxes, while geometry, pixels and frame counts
// come from loading the files. The CT tests share one lookup for the large axial series. Absent
// attributes read as empty text, which makes the comparisons fail instead of the program.
QString text(DcmItem* item, const DcmTagKey& tag)
{
    OFString v;
    if (item == nullptr || item->findAndGetOFStringArray(tag, v).bad())
        return QString();
    return QString::fromLatin1(v.c_str());
}

// Splits a multi-valued decimal attribute at its backslashes, so "1\0\0" becomes three numbers. A
// missing attribute gives an empty vector, and a part that is no number gives 0, so callers check
// the size before indexing.
QVector<double> numbers(DcmItem* item, const DcmTagKey& tag)
{
    QVector<double> out;
    for (const QString& part : text(item, tag).split('\\', Qt::SkipEmptyParts))
        out << part.toDouble();
    return out;
}

// One record below a series. It need not be an image: reports, presentation states and key objects
// land here too, so code that expects pixels must look at recordType first.
struct Image
{
    QString recordType;
    QString file;   // absolute path
    QString fileId; // as in the DICOMDIR
    QString transferSyntax;
    QString sopClass;
    QString sopInstance;
};

// Series hang directly under the patient; the study level is walked when reading but not kept.
struct Series
{
    QString modality;
    QString uid;
    QVector<Image> images;
};

struct Patient
{
    QString name;
    QString id;
    QVector<Series> series;
};

} // namespace

class TstMedium : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void patientsAndFiles();
    void ctSeries();
    void localizer();
    void transferSyntaxes();
    void documentsAndMultiFrame();

private:
    // Returns null if the file cannot be read; the caller owns the result and must check it before
    // use.
    std::unique_ptr<DcmFileFormat> load(const QString& path);
    // The pointer leads into m_patients and stays valid because that list is not changed after
    // initTestCase.
    const Series* ctAxial() const;

    QString m_medium = QStringLiteral(ZE_MEDIUM_DIR);
    QVector<Patient> m_patients;
    // A member and not a local, so the copied DICOMDIR stays until the test object goes, which
    // then removes the folder.
    QTemporaryDir m_tmp;
};

std::unique_ptr<DcmFileFormat> TstMedium::load(const QString& path)
{
    auto f = std::make_unique<DcmFileFormat>();
    if (f->loadFile(QFile::encodeName(path).constData()).bad())
        return nullptr;
    return f;
}

void TstMedium::initTestCase()
{
    // Read a copy: DcmDicomDir may write itself back, and the medium stays untouched.
    QVERIFY(m_tmp.isValid());
    const QString copy = m_tmp.filePath("DICOMDIR");
    QVERIFY2(QFile::copy(m_medium + "/DICOMDIR", copy), qPrintable(m_medium));
    DcmDicomDir dir(QFile::encodeName(copy).constData());
    QVERIFY(dir.error().good());
    DcmDirectoryRecord& root = dir.getRootRecord();
    // The records nest as patient, study, series and then the single objects. The types of the
    // upper two levels are verified, so a directory built in another order fails here and not in a
    // later test.
    for (unsigned long p = 0; p < root.cardSub(); ++p) {
        DcmDirectoryRecord* pr = root.getSub(p);
        QCOMPARE(text(pr, DCM_DirectoryRecordType), QString("PATIENT"));
        Patient patient{text(pr, DCM_PatientName), text(pr, DCM_PatientID), {}};
        for (unsigned long s = 0; s < pr->cardSub(); ++s) {
            DcmDirectoryRecord* st = pr->getSub(s);
            QCOMPARE(text(st, DCM_DirectoryRecordType), QString("STUDY"));
            for (unsigned long e = 0; e < st->cardSub(); ++e) {
                DcmDirectoryRecord* se = st->getSub(e);
                Series series{text(se, DCM_Modality), text(se, DCM_SeriesInstanceUID), {}};
                for (unsigned long i = 0; i < se->cardSub(); ++i) {
                    DcmDirectoryRecord* im = se->getSub(i);
                    // The ID separates its components by backslashes. A copy is turned into a path
                    // with slashes, since replace() changes the string in place and the original
                    // form is needed for the component check.
                    const QString id = text(im, DCM_ReferencedFileID);
                    series.images.push_back({text(im, DCM_DirectoryRecordType),
                                             m_medium + "/" + QString(id).replace('\\', '/'), id,
                                             text(im, DCM_ReferencedTransferSyntaxUIDInFile),
                                             text(im, DCM_ReferencedSOPClassUIDInFile),
                                             text(im, DCM_ReferencedSOPInstanceUIDInFile)});
                }
                patient.series.push_back(series);
            }
        }
        m_patients.push_back(patient);
    }
}

// The size limit tells the axial stack from small CT series. The first match in directory order is
// taken, and null means there is none.
const Series* TstMedium::ctAxial() const
{
    for (const Patient& p : m_patients)
        for (const Series& s : p.series)
            if (s.modality == "CT" && s.images.size() >= 100)
                return &s;
    return nullptr;
}

void TstMedium::patientsAndFiles()
{
    QVERIFY(m_patients.size() >= 2);
    QSet<QString> ids;
    for (const Patient& p : m_patients)
        ids << p.id;
    // A set drops duplicates, so equal sizes prove that no two patients share an ID.
    QCOMPARE(ids.size(), m_patients.size());

    // Every record names an existing file with an ID of upper-case components of at most 8 characters.
    const QRegularExpression component("^[A-Z0-9_]{1,8}$");
    int files = 0;
    QSet<QString> instances;
    for (const Patient& p : m_patients)
        for (const Series& s : p.series)
            for (const Image& im : s.images) {
                QVERIFY2(!instances.contains(im.sopInstance),
                         qPrintable("duplicate SOP instance " + im.fileId));
                instances << im.sopInstance;
                // An empty file ID still splits into one empty component, which the pattern
                // refuses because it asks for at least one character.
                for (const QString& c : im.fileId.split('\\'))
                    QVERIFY2(component.match(c).hasMatch(), qPrintable(im.fileId));
                QVERIFY2(QFileInfo(im.file).isFile(), qPrintable(im.file));
                ++files;
            }
    QVERIFY(files >= 150);
}

void TstMedium::ctSeries()
{
    const Series* ct = ctAxial();
    QVERIFY2(ct, "no CT series of 100 or more images");

    // Load every slice; order by instance number.
    QMap<int, std::shared_ptr<DcmFileFormat>> slices;
    for (const Image& im : ct->images) {
        std::shared_ptr<DcmFileFormat> f = load(im.file);
        QVERIFY2(f, qPrintable(im.file));
        slices.insert(text(f->getDataset(), DCM_InstanceNumber).toInt(), f);
    }
    // Two slices with the same number would replace one another in the map, so a smaller map
    // reveals a duplicate.
    QCOMPARE(slices.size(), ct->images.size());

    DcmDataset* first = slices.first()->getDataset();
    const QString frameOfReference = text(first, DCM_FrameOfReferenceUID);
    const QVector<double> iop = numbers(first, DCM_ImageOrientationPatient);
    QCOMPARE(iop.size(), 6);
    // The slice normal is the cross product of the row and column directions. For an axial
    // 1\0\0\0\1\0 it comes out as (0, 0, 1), pointing along z.
    const double normal[3] = {iop[1] * iop[5] - iop[2] * iop[4], iop[2] * iop[3] - iop[0] * iop[5],
                              iop[0] * iop[4] - iop[1] * iop[3]};
    const double thickness = text(first, DCM_SliceThickness).toDouble();
    QVERIFY(thickness > 0);
    QVERIFY(!frameOfReference.isEmpty());

    double previous = 0;
    bool havePrevious = false;
    for (const auto& f : slices) {
        DcmDataset* ds = f->getDataset();
        // The zeros matter: an attribute that cannot be read leaves its variable alone and then
        // fails the comparison below.
        Uint16 rows = 0, cols = 0, allocated = 0, stored = 0, representation = 0;
        ds->findAndGetUint16(DCM_Rows, rows);
        ds->findAndGetUint16(DCM_Columns, cols);
        ds->findAndGetUint16(DCM_BitsAllocated, allocated);
        ds->findAndGetUint16(DCM_BitsStored, stored);
        ds->findAndGetUint16(DCM_PixelRepresentation, representation);
        QCOMPARE(int(rows), 512);
        QCOMPARE(int(cols), 512);
        QCOMPARE(int(allocated), 16);
        QCOMPARE(int(stored), 16);
        QCOMPARE(int(representation), 1);
        QCOMPARE(text(ds, DCM_FrameOfReferenceUID), frameOfReference);
        QCOMPARE(numbers(ds, DCM_ImageOrientationPatient), iop);
        const QVector<double> ipp = numbers(ds, DCM_ImagePositionPatient);
        QCOMPARE(ipp.size(), 3);
        // Projecting the position on the normal gives the distance along the stack, which holds
        // for tilted slices too.
        const double along = ipp[0] * normal[0] + ipp[1] * normal[1] + ipp[2] * normal[2];
        // The values are stored as decimal text, so a hundredth of a millimetre is allowed for
        // rounding.
        QVERIFY(std::fabs(along - text(ds, DCM_SliceLocation).toDouble()) < 0.01);
        // The difference is signed, so the slices must rise along the normal in instance order,
        // with neither gap nor overlap. The first slice has no predecessor and is left out.
        if (havePrevious)
            QVERIFY2(std::fabs(along - previous - thickness) < 0.01,
                     "slices not evenly spaced by their thickness");
        previous = along;
        havePrevious = true;
    }

    // The phantom: air in the corner, brain in the middle, bone on the way out,
    // and slices that differ from one another.
    auto hu = [](DcmDataset* ds, int row, int col) {
        const Sint16* px = nullptr;
        const Uint16* raw = nullptr;
        ds->findAndGetUint16Array(DCM_PixelData, raw);
        // The stored words are read as unsigned but hold signed values, as the PixelRepresentation
        // of 1 checked above says.
        px = reinterpret_cast<const Sint16*>(raw);
        // An identity rescale stays in force if the attributes are missing.
        double slope = 1, intercept = 0;
        ds->findAndGetFloat64(DCM_RescaleSlope, slope);
        ds->findAndGetFloat64(DCM_RescaleIntercept, intercept);
        // The fixed row length of 512 relies on the size check made for the slices above. Without
        // pixels the result is 1e9, which fails the air check that comes first.
        return px ? px[row * 512 + col] * slope + intercept : 1e9;
    };
    DcmDataset* middle = std::next(slices.begin(), slices.size() / 2).value()->getDataset();
    QCOMPARE(hu(middle, 2, 2), -1000.0);
    const double centre = hu(middle, 300, 256);
    QVERIFY2(centre > 0 && centre < 100, qPrintable(QString::number(centre)));
    double maxHu = -2000;
    // Goes from the left edge to the centre along the middle row, a path that has to cross the
    // skull. One bright pixel above 500 is enough.
    for (int col = 0; col < 256; ++col)
        maxHu = std::max(maxHu, hu(middle, 256, col));
    QVERIFY(maxHu > 500);
    const Uint16* a = nullptr;
    const Uint16* b = nullptr;
    middle->findAndGetUint16Array(DCM_PixelData, a);
    // Ten slices past the middle stays inside the stack, because ctAxial() asks for at least 100:
    // with 100 slices these are the indexes 50 and 60.
    std::next(slices.begin(), slices.size() / 2 + 10)
        .value()
        ->getDataset()
        ->findAndGetUint16Array(DCM_PixelData, b);
    // The length is in bytes, two for each of the 512 by 512 pixels.
    QVERIFY(a && b && std::memcmp(a, b, 512 * 512 * 2) != 0);
}

void TstMedium::localizer()
{
    const Series* ct = ctAxial();
    QVERIFY(ct);
    // One axial slice is enough as reference, as ctSeries() checks that the whole stack shares its
    // frame of reference and orientation.
    std::unique_ptr<DcmFileFormat> axial = load(ct->images.first().file);
    QVERIFY(axial);
    const QString frameOfReference = text(axial->getDataset(), DCM_FrameOfReferenceUID);
    const QVector<double> axialIop = numbers(axial->getDataset(), DCM_ImageOrientationPatient);

    int localizers = 0;
    for (const Patient& p : m_patients)
        for (const Series& s : p.series)
            for (const Image& im : s.images) {
                // Leaves out the axial stack itself and the records that are not images.
                if (s.uid == ct->uid || im.recordType != "IMAGE")
                    continue;
                std::unique_ptr<DcmFileFormat> f = load(im.file);
                QVERIFY(f);
                DcmDataset* ds = f->getDataset();
                // The image type has several values joined by backslashes, so the word is searched
                // for within the text.
                if (!text(ds, DCM_ImageType).contains("LOCALIZER"))
                    continue;
                // The shared frame of reference puts the scout and the axial slices in one
                // coordinate system, so the position of a slice can be drawn on the scout.
                QCOMPARE(text(ds, DCM_FrameOfReferenceUID), frameOfReference);
                const QVector<double> iop = numbers(ds, DCM_ImageOrientationPatient);
                QCOMPARE(iop.size(), 6);
                // A scout parallel to the stack would show no slice lines, so its orientation has
                // to differ.
                QVERIFY(iop != axialIop);
                ++localizers;
            }
    QVERIFY(localizers >= 2); // a coronal and a sagittal scout
}

void TstMedium::transferSyntaxes()
{
    QSet<QString> found;
    QSet<QString> mr;
    for (const Patient& p : m_patients)
        for (const Series& s : p.series)
            for (const Image& im : s.images) {
                // Taken from the directory records, without opening the files.
                found << im.transferSyntax;
                // The class check keeps enhanced MR objects out, whose transfer syntax is not
                // restricted here.
                if (s.modality == "MR" && im.sopClass == UID_MRImageStorage)
                    mr << im.transferSyntax;
            }
    const QStringList wanted = {UID_LittleEndianExplicitTransferSyntax, UID_JPEGProcess14SV1TransferSyntax,
                                UID_JPEG2000LosslessOnlyTransferSyntax, UID_RLELosslessTransferSyntax,
                                UID_JPEGProcess2_4TransferSyntax};
    for (const QString& ts : wanted)
        QVERIFY2(found.contains(ts), qPrintable(ts));
    // Comparing whole sets demands two things at once: there is classic MR on the medium, and none
    // of it uses another transfer syntax.
    QCOMPARE(mr, QSet<QString>{UID_JPEGProcess14SV1TransferSyntax});
}

void TstMedium::documentsAndMultiFrame()
{
    QSet<QString> types;
    int multiFrame = 0;
    bool enhanced = false;
    for (const Patient& p : m_patients)
        for (const Series& s : p.series)
            for (const Image& im : s.images) {
                types << im.recordType;
                if (im.recordType != "IMAGE")
                    continue;
                std::unique_ptr<DcmFileFormat> f = load(im.file);
                QVERIFY(f);
                // Stays 1 for objects without the attribute, which count as single-frame.
                Sint32 frames = 1;
                f->getDataset()->findAndGetSint32(DCM_NumberOfFrames, frames);
                if (frames > 1)
                    ++multiFrame;
                enhanced = enhanced || im.sopClass == UID_EnhancedMRImageStorage;
            }
    // These are the record types as the DICOMDIR spells them, taken from the records and not from
    // the files.
    for (const char* type : {"SR DOCUMENT", "ENCAP DOC", "PRESENTATION", "KEY OBJECT DOC"})
        QVERIFY2(types.contains(type), type);
    QVERIFY(multiFrame >= 3);
    QVERIFY(enhanced);
}

QTEST_GUILESS_MAIN(TstMedium)
#include "tst_medium.moc"
