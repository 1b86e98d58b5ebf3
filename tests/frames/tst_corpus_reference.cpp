// Every file of the pydicom test corpus (DICOM written by other systems over
// the years) through the program's own road: load, frame access, the image
// object's frame and its display image of frame 0. Where DCMTK's dcmj2pnm
// renders the file, ours equals its rendering within one grey level; where it
// does not, the cell shows the undecodable placeholder with a reason. No file
// crashes, hangs or leaves the cell empty.
#include "DisplayTestSupport.h"

#include "ZeCodecs.h"
#include "ZeDicom.h"
#include "ZeDicomImage.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QtTest>

#include "ZeTimeBound.h"

using namespace display;

namespace {

// A file may cost this many times an ordinary one (CT_small.dcm, measured in
// the same run): only a hang or a runaway comes near it.
const qint64 kBoundFactor = 1000;
// In milliseconds, so ten seconds. The ordinary file may take a few milliseconds or even read as
// 0, and the factor alone would then give a bound that normal jitter on a busy machine exceeds, or
// none at all: 1000 * 0 is 0.
const qint64 kBoundFloorMs = 10000;

// The road of one file as far as the time bound measures it: load, and the
// display image of frame 0 as the cache worker builds it.
void loadAndShow(const QString& path)
{
    // A plain pointer, because its fate depends on the load: deleted by hand after an error,
    // handed to the image object otherwise.
    auto* dicom = new ZeDicom(path);
    QString loadError;
    // A failure can come through the out parameter or as a thrown QString. Both end up in
    // loadError, so one test below covers them. An exception of another type is not caught here
    // and goes on to the caller.
    try {
        dicom->load(&loadError);
    } catch (const QString& error) {
        loadError = error;
    }
    if (!loadError.isEmpty()) {
        delete dicom;
        return;
    }
    // From here on there is no delete for dicom in this function: the item has been given the
    // pointer, and the scoped pointer destroys the item on return.
    QScopedPointer<ZeDicomImage> item(new ZeDicomImage(dicom));
    // The frame is chosen before the rendering, since renderImage() is given no frame number. The
    // picture itself is not looked at here: the caller wants the time the work takes.
    item->setFrame(0);
    item->setDisplayImage(item->renderImage(true, false));
}

// What a table row expects, checked by corpus() at three points. A load error is accepted for
// NotImage alone; a loaded file without an image object for Placeholder or NotImage; a shown image
// for Match or Decoded. A file that ends at another point than its row says fails, even when it
// behaves better than expected.
enum Outcome {
    Match,       // shown; equals dcmj2pnm with the options given
    Decoded,     // JPEG 2000: dcmj2pnm has no decoder for it; compared on GDCM's
                 // decompressed copy (gdcmconv --raw) with the options given
    Placeholder, // an image we cannot show: the placeholder with this reason
    NotImage,    // no image: the load error or the frame's reason
};

// One row of the table below. The strings are plain literals read back with fromLatin1(), so a
// name or text outside Latin-1 would not survive the conversion.
struct Entry
{
    // Path relative to the corpus root, with forward slashes and in the exact case of the file on
    // disk: everyFileIsListed() compares it literally, corpus() appends it to the root, and it is
    // also the name of the test row.
    const char* file;
    // Decides how detail is read: as command line options for Match and Decoded, as a part of the
    // error text for Placeholder and NotImage.
    Outcome outcome;
    // Match: dcmj2pnm's window options ("" for colour); otherwise the text
    // the reason must contain.
    const char* detail;
};

// The window options follow the program's rule for the first window: the
// file's window when DCMTK accepts it (+Wi 1), else its VOI LUT (+Wl 1), else
// min-max (+Wm); colour files have none. "+Sxf 1", "+Syf 1": the pixel
// aspect is corrected, as the program does, by more rows where rows lie
// farther apart than columns and by more columns where they lie closer.
//
// Not shown, each with its reason:
// - no Modality, or one stored as UN (rtdose_rle*): the file does not load,
//   by design of the loader ("Tag not found", "Illegal call, ...");
// - truncated files and files that are no DICOM (README, JSON, dumps, gzip);
// - no pixel data (DICOMDIRs, SR, RT plan and structures, waveform, the
//   TINY_ALPHA records): "Missing attribute" or no transfer syntax;
// - no meta header, so no transfer syntax: "Transfer syntax not supported";
// - JPEG-LS (no decoder) and a JPEG 2000 stream with a sequence delimiter
//   inside its fragment, which no decoder reads.
// clang-format off
const Entry kCorpus[] = {
    {"693_J2KI.dcm",                                                 Decoded,     "+Wi 1"},
    {"CT_small.dcm",                                                 Match,       "+Wm"},
    {"ExplVR_BigEnd.dcm",                                            Match,       ""},
    {"ExplVR_BigEndNoMeta.dcm",                                      Placeholder, "Transfer syntax not supported"},
    {"ExplVR_LitEndNoMeta.dcm",                                      Placeholder, "Transfer syntax not supported"},
    {"GDCMJ2K_TextGBR.dcm",                                          NotImage,    "Tag not found"},
    {"J2K_pixelrep_mismatch.dcm",                                    Decoded,     "+Wi 1"},
    {"JPEG-lossy.dcm",                                               Match,       "+Wm"},
    {"JPEG2000-embedded-sequence-delimiter.dcm",                     Placeholder, ""},
    {"JPEG2000.dcm",                                                 Decoded,     "+Wm"},
    {"JPGExtended.dcm",                                              Match,       "+Wm"},
    {"MR_small.dcm",                                                 Match,       "+Wi 1"},
    {"MR_small_RLE.dcm",                                             Match,       "+Wi 1"},
    {"MR_small_bigendian.dcm",                                       Match,       "+Wi 1"},
    {"MR_small_expb.dcm",                                            Match,       "+Wi 1"},
    {"MR_small_implicit.dcm",                                        Match,       "+Wi 1"},
    {"MR_small_jp2klossless.dcm",                                    Decoded,     "+Wi 1"},
    {"MR_small_jpeg_ls_lossless.dcm",                                Placeholder, "File Compression not supported: JPEG-LS lossless"},
    {"MR_small_padded.dcm",                                          Match,       "+Wi 1"},
    {"MR_truncated.dcm",                                             NotImage,    "I/O suspension or premature end of stream"},
    {"README.txt",                                                   NotImage,    "I/O suspension or premature end of stream"},
    {"SC_jpeg_no_color_transform.dcm",                               NotImage,    "Tag not found"},
    {"SC_jpeg_no_color_transform_2.dcm",                             NotImage,    "Tag not found"},
    {"SC_rgb_dcmtk_+eb+cr.dcm",                                      Match,       ""},
    {"SC_rgb_dcmtk_+eb+cy+n1.dcm",                                   Match,       ""},
    {"SC_rgb_dcmtk_+eb+cy+n2.dcm",                                   Match,       ""},
    {"SC_rgb_dcmtk_+eb+cy+np.dcm",                                   Match,       ""},
    {"SC_rgb_dcmtk_+eb+cy+s2.dcm",                                   Match,       ""},
    {"SC_rgb_dcmtk_+eb+cy+s4.dcm",                                   Match,       ""},
    {"SC_rgb_gdcm_KY.dcm",                                           Decoded,     ""},
    {"SC_rgb_jpeg.dcm",                                              NotImage,    "I/O suspension or premature end of stream"},
    {"SC_rgb_jpeg_app14_dcmd.dcm",                                   NotImage,    "Tag not found"},
    {"SC_rgb_jpeg_dcmd.dcm",                                         Match,       ""},
    {"SC_rgb_jpeg_dcmtk.dcm",                                        Match,       ""},
    {"SC_rgb_jpeg_gdcm.dcm",                                         Match,       ""},
    {"SC_rgb_jpeg_lossy_gdcm.dcm",                                   Match,       ""},
    {"SC_rgb_rle.dcm",                                               Match,       ""},
    {"SC_rgb_rle_16bit.dcm",                                         Match,       ""},
    {"SC_rgb_rle_16bit_2frame.dcm",                                  Match,       ""},
    {"SC_rgb_rle_2frame.dcm",                                        Match,       ""},
    {"SC_rgb_rle_32bit.dcm",                                         Match,       ""},
    {"SC_rgb_rle_32bit_2frame.dcm",                                  Match,       ""},
    {"SC_rgb_small_odd.dcm",                                         Match,       ""},
    {"SC_rgb_small_odd_jpeg.dcm",                                    Match,       ""},
    {"SC_ybr_full_422_uncompressed.dcm",                             Match,       ""},
    {"UN_sequence.dcm",                                              NotImage,    "Tag not found"},
    {"badVR.dcm",                                                    Match,       "+Wm"},
    {"dicomdirtests/77654033/CR1/6154",                              Match,       "+Wi 1"},
    {"dicomdirtests/77654033/CR2/6247",                              Match,       "+Wi 1"},
    {"dicomdirtests/77654033/CR3/6278",                              Match,       "+Wi 1"},
    {"dicomdirtests/77654033/CT2/17106",                             Match,       "+Wi 1"},
    {"dicomdirtests/77654033/CT2/17136",                             Match,       "+Wi 1"},
    {"dicomdirtests/77654033/CT2/17166",                             Match,       "+Wi 1"},
    {"dicomdirtests/77654033/CT2/17196",                             Match,       "+Wi 1"},
    {"dicomdirtests/98892001/CT2N/6293",                             Match,       "+Wi 1 +Syf 1"},
    {"dicomdirtests/98892001/CT2N/6924",                             Match,       "+Wi 1 +Syf 1"},
    {"dicomdirtests/98892001/CT5N/2062",                             Match,       "+Wi 1"},
    {"dicomdirtests/98892001/CT5N/2392",                             Match,       "+Wi 1"},
    {"dicomdirtests/98892001/CT5N/2693",                             Match,       "+Wi 1"},
    {"dicomdirtests/98892001/CT5N/3023",                             Match,       "+Wi 1"},
    {"dicomdirtests/98892001/CT5N/3353",                             Match,       "+Wi 1"},
    {"dicomdirtests/98892003/MR1/15820",                             Match,       "+Wi 1"},
    {"dicomdirtests/98892003/MR1/4919",                              Match,       "+Wi 1"},
    {"dicomdirtests/98892003/MR1/5641",                              Match,       "+Wi 1"},
    {"dicomdirtests/98892003/MR2/15970",                             Match,       "+Wi 1"},
    {"dicomdirtests/98892003/MR2/4950",                              Match,       "+Wi 1"},
    {"dicomdirtests/98892003/MR2/4981",                              Match,       "+Wi 1"},
    {"dicomdirtests/98892003/MR2/5011",                              Match,       "+Wi 1"},
    {"dicomdirtests/98892003/MR2/6273",                              Match,       "+Wi 1"},
    {"dicomdirtests/98892003/MR2/6605",                              Match,       "+Wi 1"},
    {"dicomdirtests/98892003/MR2/6935",                              Match,       "+Wi 1"},
    {"dicomdirtests/98892003/MR700/4467",                            Match,       "+Wi 1"},
    {"dicomdirtests/98892003/MR700/4528",                            Match,       "+Wi 1"},
    {"dicomdirtests/98892003/MR700/4558",                            Match,       "+Wi 1"},
    {"dicomdirtests/98892003/MR700/4588",                            Match,       "+Wi 1"},
    {"dicomdirtests/98892003/MR700/4618",                            Match,       "+Wi 1"},
    {"dicomdirtests/98892003/MR700/4648",                            Match,       "+Wi 1"},
    {"dicomdirtests/98892003/MR700/4678",                            Match,       "+Wi 1"},
    {"dicomdirtests/DICOMDIR",                                       NotImage,    "Tag not found"},
    {"dicomdirtests/DICOMDIR-bigEnd",                                NotImage,    "Tag not found"},
    {"dicomdirtests/DICOMDIR-empty.dcm",                             NotImage,    "Tag not found"},
    {"dicomdirtests/DICOMDIR-implicit",                              NotImage,    "Tag not found"},
    {"dicomdirtests/DICOMDIR-nooffset",                              NotImage,    "Tag not found"},
    {"dicomdirtests/DICOMDIR-nopatient",                             NotImage,    "Tag not found"},
    {"dicomdirtests/DICOMDIR-reordered",                             NotImage,    "Tag not found"},
    {"dicomdirtests/README.txt",                                     NotImage,    "I/O suspension or premature end of stream"},
    {"dicomdirtests/TINY_ALPHA/DICOMDIR",                            NotImage,    "Tag not found"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM000000", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM000001", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM000002", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM000003", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM000004", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM000005", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM000006", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM000007", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM000008", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM000009", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00000A", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00000B", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00000C", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00000D", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00000E", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00000F", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00000G", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00000H", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00000I", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00000J", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00000K", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00000L", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00000M", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00000N", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00000O", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00000P", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00000Q", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00000R", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00000S", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00000T", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00000U", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00000V", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00000W", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00000X", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00000Y", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00000Z", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM000010", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM000011", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM000012", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM000013", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM000014", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM000015", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM000016", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM000017", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM000018", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM000019", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00001A", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00001B", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00001C", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/PT000000/ST000000/SE000000/IM00001D", NotImage,    "Missing attribute"},
    {"dicomdirtests/TINY_ALPHA/README",                              NotImage,    "I/O suspension or premature end of stream"},
    {"empty_charset_LEI.dcm",                                        NotImage,    "Tag not found"},
    {"image_dfl.dcm",                                                Match,       "+Wm"},
    {"liver_1frame.dcm",                                             Match,       "+Wm"},
    {"liver_expb_1frame.dcm",                                        Match,       "+Wm"},
    {"meta_missing_tsyntax.dcm",                                     NotImage,    "Tag not found"},
    {"nested_priv_SQ.dcm",                                           NotImage,    "Tag not found"},
    {"no_meta.dcm",                                                  NotImage,    "I/O suspension or premature end of stream"},
    {"no_meta_group_length.dcm",                                     NotImage,    "Tag not found"},
    {"priv_SQ.dcm",                                                  NotImage,    "Tag not found"},
    {"reportsi.dcm",                                                 NotImage,    "Missing attribute"},
    {"reportsi_with_empty_number_tags.dcm",                          NotImage,    "Missing attribute"},
    {"rtdose.dcm",                                                   Match,       "+Wm"},
    {"rtdose_1frame.dcm",                                            Match,       "+Wm"},
    {"rtdose_expb.dcm",                                              Match,       "+Wm"},
    {"rtdose_expb_1frame.dcm",                                       Match,       "+Wm"},
    {"rtdose_rle.dcm",                                               NotImage,    "Illegal call, perhaps wrong parameters"},
    {"rtdose_rle_1frame.dcm",                                        NotImage,    "Illegal call, perhaps wrong parameters"},
    {"rtplan.dcm",                                                   NotImage,    "Missing attribute"},
    {"rtplan.dump",                                                  NotImage,    "I/O suspension or premature end of stream"},
    {"rtplan_truncated.dcm",                                         NotImage,    "Invalid stream"},
    {"rtstruct.dcm",                                                 NotImage,    "Transfer syntax not supported"},
    {"rtstruct.dump",                                                NotImage,    "I/O suspension or premature end of stream"},
    {"test-SR.dcm",                                                  NotImage,    "Missing attribute"},
    {"test1.json",                                                   NotImage,    "I/O suspension or premature end of stream"},
    {"test_PN.json",                                                 NotImage,    "I/O suspension or premature end of stream"},
    {"waveform_ecg.dcm",                                             NotImage,    "Missing attribute"},
    {"zipMR.gz",                                                     NotImage,    "I/O suspension or premature end of stream"},
};
// clang-format on

} // namespace

// Qt Test stores column values as QVariant, so the enum must be a known metatype before
// addColumn<Outcome>() and QFETCH use it. The macro has to stand at global scope, outside the
// unnamed namespace that holds the enum.
Q_DECLARE_METATYPE(Outcome)

class tst_CorpusReference : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots; if it fails, no test function runs. The rows
    // of corpus() therefore can count on the codecs, the output directory and the time bound being
    // there.
    void initTestCase();
    // Called once by Qt Test after the last test function.
    void cleanupTestCase();
    void everyFileIsListed();
    // Qt Test pairs this with corpus() by the suffix _data and calls it first to get the rows.
    void corpus_data();
    void corpus();

private:
    // The macro is set by the build and must expand to a string literal for QStringLiteral. The
    // code adds the slash after it wherever a file name follows.
    const QString m_root = QStringLiteral(ZE_PYDICOM_TESTFILES);
    // Created before the first file is loaded and kept until cleanupTestCase(), so that all rows
    // run within one and the same scope.
    QScopedPointer<ZeCodecScope> m_codecs;
    // Takes the files written by dcmj2pnm and gdcmconv, which keeps the corpus directory itself
    // unchanged. The directory is removed with its content when the test object is destroyed.
    QTemporaryDir m_out;
    // Upper limit for the load and rendering of one file, set in initTestCase(). The checks ask
    // for elapsed time below it, so with the initial 0 they could not pass.
    qint64 m_boundMs = 0;
};

// Prepares what the rows share. The order matters: the codec scope has to exist before the
// reference file is timed, so that the measurement runs under the same conditions as the rows
// judged by it.
void tst_CorpusReference::initTestCase()
{
    // Without this check a wrong corpus path would let everyFileIsListed() pass, because a
    // directory that does not exist yields no files and so nothing is missing from the table.
    QVERIFY2(QDir(m_root).exists(), qPrintable(m_root));
    QVERIFY(m_out.isValid());
    m_codecs.reset(new ZeCodecScope);
    // Times the same steps that corpus() times for each row, on a small file of the corpus.
    // Measuring on the machine at hand lets the bound follow its speed: 20 ms here times the
    // factor of 1000 is 20000 ms, 50 ms is 50000 ms.
    const qint64 ordinary = ZeTimeBound::referenceMs([this]() { loadAndShow(m_root + "/CT_small.dcm"); });
    m_boundMs = ZeTimeBound::bound(ordinary, kBoundFactor, kBoundFloorMs);
    qInfo("CT_small.dcm takes %lld ms: a file may take %lld ms", ordinary, m_boundMs);
}

// Ends the codec scope right after the last row instead of leaving it to the destruction of the
// test object.
void tst_CorpusReference::cleanupTestCase()
{
    m_codecs.reset();
}

// The table covers the corpus as installed: a file added by a newer corpus
// gets its expected outcome written down rather than going untested.
void tst_CorpusReference::everyFileIsListed()
{
    // The table's names as strings, in the form relativeFilePath() returns, so that the two can be
    // compared directly.
    QStringList listed;
    for (const Entry& entry : kCorpus)
        listed << QString::fromLatin1(entry.file);
    // Collected over the whole walk rather than failing at the first, so that one run names all
    // the files that need a row.
    QStringList missing;
    // Walks the subdirectories too, as the table holds nested files. QDir::Files leaves out
    // directories and, without QDir::Hidden, hidden files, so neither needs a row.
    QDirIterator it(m_root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // Cuts the root off the absolute path: a file in the root's folder dicomdirtests named
        // DICOMDIR becomes "dicomdirtests/DICOMDIR", as written in the table.
        const QString relative = QDir(m_root).relativeFilePath(it.next());
        if (!listed.contains(relative))
            missing << relative;
    }
    // Covers one direction only, from disk to table. The other, a row whose file is gone, is
    // caught by the isFile() check in corpus().
    QVERIFY2(missing.isEmpty(), qPrintable("not in the table: " + missing.join(", ")));
}

// Turns each table entry into a row of its own, so a failing file does not stop the ones after it.
// The row is named after the file, which lets a single one be run from the command line as
// corpus:CT_small.dcm.
void tst_CorpusReference::corpus_data()
{
    // The column names and types must agree with the QFETCH lines in corpus(), and the values
    // below must be streamed in this order; Qt Test checks this when the test runs, not the
    // compiler.
    QTest::addColumn<QString>("file");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("detail");
    for (const Entry& entry : kCorpus)
        QTest::newRow(entry.file) << QString::fromLatin1(entry.file) << entry.outcome
                                  << QString::fromLatin1(entry.detail);
}

// Takes one file down the program's road and leaves at the first of three ends: a load error, a
// placeholder in place of the image, or an image that is compared with dcmj2pnm. Each end first
// checks that the row expects it and then tests the row's detail. The time bound is checked on all
// three.
void tst_CorpusReference::corpus()
{
    QFETCH(QString, file);
    QFETCH(Outcome, outcome);
    QFETCH(QString, detail);
    const QString path = m_root + QLatin1Char('/') + file;
    // A row whose file is no longer in the corpus fails here with its path, rather than further
    // down with a load error that could be taken for the file's own.
    QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));

    // Started before the load and last read after the rendering, the same span that loadAndShow()
    // covers. The external tools run later and do not count against the file.
    QElapsedTimer timer;
    timer.start();

    // The steps of loadAndShow() are repeated here because the checks need what lies between them:
    // the error text, the item and its picture.
    auto* dicom = new ZeDicom(path);
    QString loadError;
    try {
        dicom->load(&loadError);
    } catch (const QString& error) {
        loadError = error;
    }
    if (!loadError.isEmpty()) {
        // Deleted before the checks, because a failing QVERIFY returns from the function at once
        // and would skip a delete placed after them.
        delete dicom;
        qInfo("%s: load error \"%s\"", qPrintable(file), qPrintable(loadError));
        // A file that cannot be loaded must fail quickly too: a damaged or truncated one gets the
        // same limit as one that is shown.
        QVERIFY(timer.elapsed() < m_boundMs);
        QVERIFY2(outcome == NotImage, qPrintable("load error: " + loadError));
        // The detail need only be a part of the message, so the loader may add a tag name or other
        // text around "Tag not found" without breaking the row.
        QVERIFY2(loadError.contains(detail), qPrintable(loadError));
        return;
    }

    // The item as the cache worker builds it.
    QScopedPointer<ZeDicomImage> item(new ZeDicomImage(dicom));
    item->setFrame(0);
    // The arguments must stay the same as in loadAndShow(); otherwise the bound would be derived
    // from different work than it is applied to.
    item->setDisplayImage(item->renderImage(true, false));
    const QImage shown = item->displayImage();
    QVERIFY2(timer.elapsed() < m_boundMs, qPrintable(QString::number(timer.elapsed()) + " ms"));
    // Applies to files without an image as well, since the placeholder is itself a picture. A null
    // image would mean that the cell shows nothing.
    QVERIFY2(!shown.isNull(), "empty cell");

    // The slashes are replaced because the temporary directory has no subdirectories:
    // "dicomdirtests/77654033/CR1/6154" is written to "dicomdirtests_77654033_CR1_6154.pnm". The
    // replacement works on a copy, as file is still needed unchanged for the messages.
    const QString out = m_out.filePath(QString(file).replace('/', '_') + ".pnm");
    // The file loaded, but no image object came of it. The reason is then asked from dicom, which
    // has to be still alive at this point, after the item has been built.
    if (!item->hasDicomImage()) {
        const QString reason = dicom->lastFrameError();
        qInfo("%s: placeholder \"%s\"", qPrintable(file), qPrintable(reason));
        // Both outcomes are accepted here, as the code treats an undecodable image and a file
        // without an image alike. Which of the two it is stays a distinction of the table.
        QVERIFY2(outcome == Placeholder || outcome == NotImage, qPrintable("placeholder: " + reason));
        // Needed beside the next check, because contains() is true for an empty detail whatever
        // the reason is, even an empty one.
        QVERIFY2(!reason.isEmpty(), "placeholder without a reason");
        QVERIFY2(reason.contains(detail), qPrintable(reason));
        // Compares the whole picture, so a blank or half-drawn image does not pass for the
        // placeholder.
        QCOMPARE(shown, item->undecodablePlaceholder());
        // DCMTK cannot render it either.
        QString error;
        // The options are fixed to min-max here, as detail holds the expected reason and not a
        // window. If dcmj2pnm does return an image, the placeholder hides a file that can be
        // rendered, and the row fails.
        QVERIFY2(runTool(QStringLiteral("dcmj2pnm"), {"+Wm", "+op", path, out}, &error).isNull(),
                 "dcmj2pnm renders it");
        return;
    }

    // Reached with an image in hand, so a row that expects none fails. If a JPEG-LS decoder were
    // added, for example, MR_small_jpeg_ls_lossless.dcm would stop here until its row names the
    // window options for a comparison.
    QVERIFY2(outcome == Match || outcome == Decoded, "shown as an image");
    // Having an image object does not prove that the rendering used it, so the placeholder is
    // ruled out explicitly.
    QVERIFY(shown != item->undecodablePlaceholder());
    QString error;
    QString referencePath = path;
    // dcmj2pnm cannot read these files, so it is given an uncompressed copy instead. The picture
    // under test still comes from the original file; only the reference takes the detour.
    if (outcome == Decoded) {
        // The ending differs from that of out, so the copy and the rendering of one file lie side
        // by side: "JPEG2000.dcm.raw.dcm" and "JPEG2000.dcm.pnm".
        referencePath = m_out.filePath(QString(file).replace('/', '_') + ".raw.dcm");
        QProcess gdcm;
        // Merges the error output into the standard output, so that readAll() below brings the
        // tool's complaint into the failure message.
        gdcm.setProcessChannelMode(QProcess::MergedChannels);
        gdcm.start(QStringLiteral("gdcmconv"), {"--raw", path, referencePath});
        // Waits at most one minute. waitForFinished() is also false when the program could not be
        // started, for instance because it is not installed. The exit status is tested before the
        // exit code, since the code means nothing after a crash.
        QVERIFY2(gdcm.waitForFinished(60000) && gdcm.exitStatus() == QProcess::NormalExit && gdcm.exitCode() == 0,
                 qPrintable("gdcmconv: " + QString::fromLocal8Bit(gdcm.readAll())));
    }
    // "+Wi 1 +Syf 1" becomes the four arguments +Wi, 1, +Syf and 1, as no shell is there to split
    // them. SkipEmptyParts makes an empty detail add no argument instead of an empty one. The
    // output format, the input and the output file follow after the options.
    QStringList arguments = detail.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    arguments << "+op" << referencePath << out;
    const QImage reference = runTool(QStringLiteral("dcmj2pnm"), arguments, &error);
    QVERIFY2(!reference.isNull(), qPrintable(error));
    // The largest grey level difference between the two pictures, or a negative number when they
    // cannot be compared because their sizes differ. It is logged before the checks, so that the
    // value can also be read for a row that passes.
    const int difference = maxDifference(shown, reference);
    qInfo("%s: shown, largest difference %d against dcmj2pnm %s", qPrintable(file), difference,
          qPrintable(detail));
    // Must come before the limit below, which a negative result would meet. A pixel aspect
    // corrected on one side only ends here, because the correction changes the number of rows or
    // columns.
    QVERIFY2(difference >= 0, qPrintable(QStringLiteral("sizes differ: %1x%2 against %3x%4")
                                             .arg(shown.width())
                                             .arg(shown.height())
                                             .arg(reference.width())
                                             .arg(reference.height())));
    // 0 and 1 pass, 2 fails: one level leaves room for rounding between the two renderings, but
    // not for a different window.
    QVERIFY(difference <= 1);
}

// Supplies main() with the application object and runs the slots of the class. The moc file is
// included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(tst_CorpusReference)
#include "tst_corpus_reference.moc"
