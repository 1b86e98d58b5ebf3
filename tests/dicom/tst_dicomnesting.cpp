// The nesting scan that runs before DCMTK parses a file: a table of byte
// streams built here (both VR forms, both byte orders, defined and undefined
// lengths, damaged streams) against the verdict.
#include "ZeDcmtkReading.h"
#include "ZeDeflatedBomb.h"
#include "ZeDicomNesting.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "dcmtk/oflog/oflog.h"

#include <zlib.h>


namespace {

constexpr quint32 Undefined = 0xFFFFFFFFu;

struct Syntax
{
    bool explicitVr = true;
    bool bigEndian = false;
};

const Syntax ExplicitLittle{true, false};
const Syntax ImplicitLittle{false, false};
const Syntax ExplicitBig{true, true};

QByteArray u16(quint16 v, bool bigEndian)
{
    QByteArray b(2, '\0');
    b[bigEndian ? 1 : 0] = char(v & 0xFF);
    b[bigEndian ? 0 : 1] = char(v >> 8);
    return b;
}

QByteArray u32(quint32 v, bool bigEndian)
{
    return bigEndian ? u16(quint16(v >> 16), true) + u16(quint16(v), true)
                     : u16(quint16(v), false) + u16(quint16(v >> 16), false);
}

QByteArray tag(quint16 group, quint16 element, bool bigEndian)
{
    return u16(group, bigEndian) + u16(element, bigEndian);
}

QByteArray shortElement(quint16 group, quint16 element, const char* vr, const QByteArray& value, Syntax s)
{
    if (s.explicitVr)
        return tag(group, element, s.bigEndian) + vr + u16(quint16(value.size()), s.bigEndian) + value;
    return tag(group, element, s.bigEndian) + u32(quint32(value.size()), s.bigEndian) + value;
}

QByteArray longHeader(quint16 group, quint16 element, const char* vr, quint32 length, Syntax s)
{
    if (s.explicitVr)
        return tag(group, element, s.bigEndian) + vr + QByteArray(2, '\0') + u32(length, s.bigEndian);
    return tag(group, element, s.bigEndian) + u32(length, s.bigEndian);
}

QByteArray itemHeader(quint32 length, bool bigEndian)
{
    return tag(0xFFFE, 0xE000, bigEndian) + u32(length, bigEndian);
}

QByteArray delimiter(quint16 element, bool bigEndian)
{
    return tag(0xFFFE, element, bigEndian) + u32(0, bigEndian);
}

// `depth` ContentSequences, each holding one item that holds the next; the
// innermost item holds a CodeValue.
QByteArray nested(int depth, Syntax s, bool undefinedSequences, bool undefinedItems, const char* vr = "SQ")
{
    QByteArray inner = shortElement(0x0008, 0x0100, "SH", "X ", s);
    for (int level = 0; level < depth; ++level) {
        QByteArray item = itemHeader(undefinedItems ? Undefined : quint32(inner.size()), s.bigEndian) + inner;
        if (undefinedItems)
            item += delimiter(0xE00D, s.bigEndian);
        inner =
            longHeader(0x0040, 0xA730, vr, undefinedSequences ? Undefined : quint32(item.size()), s) + item;
        if (undefinedSequences)
            inner += delimiter(0xE0DD, s.bigEndian);
    }
    return inner;
}

// Preamble, "DICM" and a meta header that names the transfer syntax.
QByteArray withMeta(const QByteArray& dataset, const QByteArray& syntax)
{
    QByteArray uid = syntax;
    if (uid.size() % 2)
        uid += '\0';
    const QByteArray element = shortElement(0x0002, 0x0010, "UI", uid, ExplicitLittle);
    const QByteArray length =
        shortElement(0x0002, 0x0000, "UL", u32(quint32(element.size()), false), ExplicitLittle);
    return QByteArray(128, '\0') + "DICM" + length + element + dataset;
}

const QByteArray ExplicitLE = "1.2.840.10008.1.2.1";
const QByteArray ImplicitLE = "1.2.840.10008.1.2";
const QByteArray ExplicitBE = "1.2.840.10008.1.2.2";
const QByteArray Deflated = "1.2.840.10008.1.2.1.99";
const QByteArray JpipDeflated = "1.2.840.10008.1.2.4.95";
const QByteArray JpegBaseline = "1.2.840.10008.1.2.4.50";

// Raw deflate (no zlib header), as a deflated dataset is stored.
QByteArray deflated(const QByteArray& bytes)
{
    z_stream stream{};
    if (deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    QByteArray out(int(deflateBound(&stream, uLong(bytes.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const bool done = ::deflate(&stream, Z_FINISH) == Z_STREAM_END;
    out.resize(out.size() - int(stream.avail_out));
    deflateEnd(&stream);
    return done ? out : QByteArray();
}

QByteArray modality(Syntax s)
{
    return shortElement(0x0008, 0x0060, "CS", "CT", s);
}

// Implicit VR: `depth` levels of the private element (0029,1000), each after
// its private creator (0029,0010) in its item. With a private dictionary
// that knows the creator DCMTK reads them as sequences, without one as values.
// With `innermostValue` the deepest item holds one more, of 4 bytes that are
// no item.
QByteArray privateNested(int depth, bool undefinedLengths, bool innermostValue = false)
{
    const Syntax s{false, false};
    const QByteArray creator = shortElement(0x0029, 0x0010, "LO", "CARDIO-D.R. 1.0 ", s);
    QByteArray inner = shortElement(0x0008, 0x0100, "SH", "X ", s);
    if (innermostValue)
        inner += longHeader(0x0029, 0x1000, "", 4, s) + "ABCD";
    for (int level = 0; level < depth; ++level) {
        const QByteArray content = creator + inner;
        if (undefinedLengths) {
            const QByteArray item = itemHeader(Undefined, false) + content + delimiter(0xE00D, false);
            inner = longHeader(0x0029, 0x1000, "", Undefined, s) + item + delimiter(0xE0DD, false);
        } else {
            const QByteArray item = itemHeader(quint32(content.size()), false) + content;
            inner = longHeader(0x0029, 0x1000, "", quint32(item.size()), s) + item;
        }
    }
    return modality(s) + creator + inner;
}

// The shortest start of the deflated bytes that inflates to fewer than
// `bytes` bytes, and to `bytes` or more with one zero byte added (as DCMTK's
// inflating stream adds at the end of its input).
QByteArray cutBeforePadding(const QByteArray& packed, int bytes)
{
    auto inflatedSize = [](const QByteArray& data) {
        z_stream stream{};
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            return 0;
        QByteArray out(1 << 20, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        stream.avail_in = uInt(data.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = uInt(out.size());
        ::inflate(&stream, Z_NO_FLUSH);
        const int size = out.size() - int(stream.avail_out);
        inflateEnd(&stream);
        return size;
    };
    for (int n = 1; n < packed.size(); ++n) {
        const QByteArray cut = packed.left(n);
        if (inflatedSize(cut) < bytes && inflatedSize(cut + '\0') >= bytes)
            return cut;
    }
    return QByteArray();
}

// The files under `root`, in name order; of a folder with more than
// `perFolder` files (a DICOMDIR's 40,000 images of one kind), the first.
QStringList filesUnder(const QString& root, const QStringList& leaveOut = {}, int perFolder = 50)
{
    QStringList files;
    QDirIterator folders(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList all{root};
    while (folders.hasNext())
        all << folders.next();
    all.sort();
    for (const QString& folder : qAsConst(all)) {
        const QString relative = QDir(root).relativeFilePath(folder);
        if (std::any_of(leaveOut.begin(), leaveOut.end(),
                        [&](const QString& out) { return relative == out || relative.startsWith(out + '/'); }))
            continue;
        const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
        for (int i = 0; i < names.size() && i < perFolder; ++i)
            files << folder + '/' + names.at(i);
    }
    return files;
}

} // namespace

class TestDicomNesting : public QObject
{
    Q_OBJECT

    QTemporaryDir m_made;

private slots:
    void initTestCase()
    {
        // DCMTK's warnings about the files it reads would drown the output.
        OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
        QVERIFY(m_made.isValid());
        // Images as some scanners write them, zero bytes after the pixel data.
        for (const int zeros : {8 * 10000, 8 * 320000}) {
            QProcess zegen;
            zegen.start(QStringLiteral(ZE_ZEGEN),
                        {"image", "--modality", "MR", "--rows", "64", "--cols", "64", "--trailing-zeros",
                         QString::number(zeros), "--out", m_made.filePath(QStringLiteral("padded-%1.dcm").arg(zeros))});
            QVERIFY(zegen.waitForFinished(60000) && zegen.exitCode() == 0);
        }
    }

    // The pre-scan refuses nothing that DCMTK reads without error within the
    // depth bound: every real file the tests reach (pydicom's corpus, the
    // generated fixtures but the hostile sets, the sample medium, padded
    // images, the collected damaged files DCMTK reads) passes it. DCMTK
    // reads each on a thread with a large stack.
    void agreesWithDcmtkOnRealFiles()
    {
        struct Source
        {
            const char* name;
            QStringList files;
            int least; // files DCMTK must read, so that the row cannot pass empty
        };
        const QStringList hostile{"damaged", "fuzz"};
        const Source sources[] = {
            {"pydicom's corpus", filesUnder(QStringLiteral(ZE_PYDICOM_TESTFILES)), 100},
            {"generated fixtures", filesUnder(QStringLiteral(ZE_FIXTURES_DIR), hostile), 500},
            {"sample medium", filesUnder(QStringLiteral(ZE_MEDIUM_DIR "/DICOM")) << ZE_MEDIUM_DIR "/DICOMDIR", 100},
            {"padded images", filesUnder(m_made.path()), 2},
            {"collected damaged files", filesUnder(QStringLiteral(ZE_SHARED_DAMAGED_DIR)), 10},
        };
        QStringList refused;
        for (const Source& source : sources) {
            int read = 0;
            int refusedHere = 0;
            for (const QString& path : source.files) {
                const ZeDcmtkReading::Result dcmtk = ZeDcmtkReading::read(path);
                if (!dcmtk.loaded || dcmtk.depth > ZeDicomNesting::MaximumDepth)
                    continue;
                ++read;
                const bool directory = QFileInfo(path).fileName().compare("DICOMDIR", Qt::CaseInsensitive) == 0;
                const OFCondition verdict = ZeDicomNesting::checkFile(
                    path, directory ? ZeDicomNesting::Use::Directory : ZeDicomNesting::Use::Image);
                if (verdict.bad()) {
                    ++refusedHere;
                    refused << path + QStringLiteral(": ") + QString::fromLatin1(verdict.text());
                }
            }
            qInfo("%s: %d files, %d read by DCMTK, %d of them refused", source.name, int(source.files.size()), read,
                  refusedHere);
            QVERIFY2(read >= source.least, source.name);
        }
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join('\n')));
    }

    void scan_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("within");

        const Syntax el = ExplicitLittle;
        const Syntax il = ImplicitLittle;
        const Syntax eb = ExplicitBig;
        for (int depth : {63, 64, 65}) {
            const bool ok = depth <= ZeDicomNesting::MaximumDepth;
            const QByteArray d = QByteArray::number(depth);
            QTest::newRow("undefined lengths " + d)
                << withMeta(modality(el) + nested(depth, el, true, true), ExplicitLE) << ok;
            QTest::newRow("defined lengths " + d)
                << withMeta(modality(el) + nested(depth, el, false, false), ExplicitLE) << ok;
            QTest::newRow("implicit VR, defined lengths " + d)
                << withMeta(modality(il) + nested(depth, il, false, false), ImplicitLE) << ok;
            QTest::newRow("implicit VR, undefined lengths " + d)
                << withMeta(modality(il) + nested(depth, il, true, true), ImplicitLE) << ok;
            QTest::newRow("big endian " + d)
                << withMeta(modality(eb) + nested(depth, eb, false, true), ExplicitBE) << ok;
        }
        QTest::newRow("defined sequences, undefined items 65")
            << withMeta(nested(65, el, false, true), ExplicitLE) << false;
        QTest::newRow("compressed syntax 65") << withMeta(nested(65, el, true, true), JpegBaseline) << false;
        QTest::newRow("no meta header, explicit 65") << nested(65, el, true, true) << false;
        QTest::newRow("no meta header, implicit 65") << modality(il) + nested(65, il, true, true) << false;
        QTest::newRow("no preamble, meta header 65")
            << withMeta(nested(65, el, true, true), ExplicitLE).mid(132) << false;
        // Undefined-length UN holds an implicit little endian sequence.
        QTest::newRow("UN around implicit 65")
            << withMeta(longHeader(0x0009, 0x1010, "UN", Undefined, el) + itemHeader(Undefined, false) +
                            nested(64, il, true, true) + delimiter(0xE00D, false) + delimiter(0xE0DD, false),
                        ExplicitLE)
            << false;

        // Depth is counted along one path, not summed over siblings.
        QTest::newRow("two 40-deep sequences in a row")
            << withMeta(nested(40, el, true, true) + nested(40, el, true, true), ExplicitLE) << true;
        QTest::newRow("two 40-deep, defined lengths")
            << withMeta(nested(40, el, false, false) + nested(40, el, false, false), ExplicitLE) << true;
        QTest::newRow("two 40-deep, implicit VR")
            << withMeta(nested(40, il, false, false) + nested(40, il, true, true), ImplicitLE) << true;

        // Fragments of encapsulated pixel data are never nested items, even
        // when their bytes look like sequence headers.
        const QByteArray lookalike = nested(70, el, true, true);
        QTest::newRow("fragments that look like sequences")
            << withMeta(modality(el) + longHeader(0x7FE0, 0x0010, "OB", Undefined, el) +
                            itemHeader(0, false) + itemHeader(quint32(lookalike.size()), false) + lookalike +
                            delimiter(0xE0DD, false),
                        JpegBaseline)
            << true;
        QTest::newRow("native pixel data that looks like sequences, implicit VR")
            << withMeta(modality(il) + longHeader(0x7FE0, 0x0010, "OW", quint32(lookalike.size()), il) +
                            lookalike,
                        ImplicitLE)
            << true;

        // What the scan cannot follow passes; DCMTK reports it.
        // Deflated datasets are scanned as they inflate, in both syntaxes.
        for (int depth : {64, 65}) {
            const bool ok = depth <= ZeDicomNesting::MaximumDepth;
            const QByteArray d = QByteArray::number(depth);
            QTest::newRow("deflated, undefined lengths " + d)
                << withMeta(deflated(modality(el) + nested(depth, el, true, true)), Deflated) << ok;
            QTest::newRow("deflated, defined lengths " + d)
                << withMeta(deflated(modality(el) + nested(depth, el, false, false)), Deflated) << ok;
            QTest::newRow("JPIP deflated " + d)
                << withMeta(deflated(modality(el) + nested(depth, el, true, true)), JpipDeflated) << ok;
        }
        // A value far larger than the inflating window is stepped over.
        const QByteArray bigValue = longHeader(0x0009, 0x1010, "OB", 3000000, el) + QByteArray(3000000, 'v');
        QTest::newRow("deflated, 65 after a 3 MB value")
            << withMeta(deflated(modality(el) + bigValue + nested(65, el, true, true)), Deflated) << false;
        QTest::newRow("deflated, 64 after a 3 MB value")
            << withMeta(deflated(modality(el) + bigValue + nested(64, el, true, true)), Deflated) << true;
        // Cut short: what came before the cut is judged; damaged data passes
        // (DCMTK reports it).
        const QByteArray whole = deflated(modality(el) + nested(5000, el, true, true));
        QTest::newRow("deflated, cut after deep levels") << withMeta(whole.left(whole.size() * 3 / 4), Deflated)
                                                         << false;
        QTest::newRow("deflated syntax, data not deflated") << withMeta(nested(65, el, true, true), Deflated)
                                                            << true;
        QTest::newRow("truncated inside 40 levels")
            << withMeta(nested(40, el, true, true), ExplicitLE).left(700) << true;
        QTest::newRow("length past the end")
            << withMeta(modality(el) + longHeader(0x0009, 0x1010, "OB", 0xFFFFFFF0u, el), ExplicitLE) << true;
        QTest::newRow("zero-length sequences and items")
            << withMeta(longHeader(0x0040, 0xA730, "SQ", 8, el) + itemHeader(0, false) +
                            longHeader(0x0040, 0xA730, "SQ", 0, el) + modality(el),
                        ExplicitLE)
            << true;
        // A delimiter out of place ends DCMTK's read: what follows never nests.
        QTest::newRow("stray delimiters before 65")
            << withMeta(delimiter(0xE0DD, false) + delimiter(0xE00D, false) + nested(65, el, true, true),
                        ExplicitLE)
            << true;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("not DICOM") << QByteArray("This is not a DICOM file at all.\n") << true;
    }

    void scan()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, within);
        QCOMPARE(ZeDicomNesting::withinDepth(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                             std::size_t(bytes.size())),
                 within);
    }

    // Where a reading of the elements may part from DCMTK's: the pass reads
    // them as DCMTK does, and refuses where it cannot tell.
    void dcmtkReading_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("verdict"); // the condition's text

        const QString within = QStringLiteral("Normal");
        const QString deep = QStringLiteral("Sequences nested too deeply");
        const QString damaged = QStringLiteral("Damaged element structure");
        const Syntax el = ExplicitLittle;
        const Syntax il = ImplicitLittle;

        // An unknown upper-case VR of undefined length is, to DCMTK, a
        // sequence whose items are implicit VR little endian.
        for (int depth : {64, 65}) {
            const QByteArray unknown = longHeader(0x0009, 0x1010, "ZZ", Undefined, el) + itemHeader(Undefined, false) +
                                       nested(depth - 1, il, true, true) + delimiter(0xE00D, false) +
                                       delimiter(0xE0DD, false);
            const QString verdict = depth > ZeDicomNesting::MaximumDepth ? deep : within;
            QTest::newRow("unknown VR ZZ around implicit VR, " + QByteArray::number(depth))
                << withMeta(modality(el) + unknown, ExplicitLE) << verdict;
            QTest::newRow("deflated, unknown VR ZZ around implicit VR, " + QByteArray::number(depth))
                << withMeta(deflated(modality(el) + unknown), Deflated) << verdict;
        }
        // A VR that is not two upper-case letters has a 2-byte length; read
        // as 4 bytes, "ISO_" would step over the whole file.
        for (const char* vr : {"Cp", "cs", "\x01\x02", "??"}) {
            const QByteArray badVr = tag(0x0008, 0x0005, false) + QByteArray(vr, 2) + u16(10, false) + "ISO_IR 100";
            QTest::newRow("VR " + QByteArray(vr, 2).toHex() + " with a 2-byte length, then 65")
                << withMeta(modality(el) + badVr + nested(65, el, true, true), ExplicitLE) << deep;
        }
        // The meta header is read like a dataset, sequences and all.
        const QByteArray metaSequence = longHeader(0x0002, 0x0102, "SQ", Undefined, el) +
                                        itemHeader(Undefined, false) + nested(64, el, true, true) +
                                        delimiter(0xE00D, false) + delimiter(0xE0DD, false);
        QTest::newRow("a sequence of 65 levels in the meta header")
            << QByteArray(128, '\0') + "DICM" + shortElement(0x0002, 0x0010, "UI", ExplicitLE + '\0', el) +
                   metaSequence + modality(el)
            << deep;
        // DCMTK drops spaces anywhere in the transfer syntax UID.
        QTest::newRow("deflated syntax UID with a leading space, 65")
            << withMeta(deflated(modality(el) + nested(65, el, true, true)), " " + Deflated) << deep;
        // At the end of a cut stream DCMTK inflates one zero byte more, which
        // here decodes the 65th level.
        const QByteArray opening = longHeader(0x0040, 0xA730, "SQ", Undefined, el) + itemHeader(Undefined, false);
        const QByteArray cut =
            cutBeforePadding(deflated(modality(el) + opening.repeated(70)), modality(el).size() + 64 * opening.size() + 12);
        QVERIFY(!cut.isEmpty());
        QTest::newRow("deflated stream cut before the 65th level") << withMeta(cut, Deflated) << deep;
        // Implicit VR private elements take the VR of their creator's private
        // dictionary: without a creator DCMTK reads them as values ...
        const QByteArray items = itemHeader(quint32(nested(70, il, false, false).size()), false) +
                                 nested(70, il, false, false);
        QTest::newRow("private value of 70 levels of items without a creator")
            << withMeta(modality(il) + longHeader(0x0029, 0x1000, "", quint32(items.size()), il) + items, ImplicitLE)
            << within;
        // ... after one, as sequences when a dictionary says so.
        QTest::newRow("private sequences after their creator, 65") << withMeta(privateNested(65, false), ImplicitLE)
                                                                   << deep;
        QTest::newRow("private sequences after their creator, 64") << withMeta(privateNested(64, false), ImplicitLE)
                                                                   << within;
        QTest::newRow("undefined-length private sequences, 65") << withMeta(privateNested(65, true), ImplicitLE)
                                                                << deep;
        // DCMTK enters a 65th sequence even when its first bytes are no item.
        QTest::newRow("private sequences, 64, and a 65th that holds no item")
            << withMeta(privateNested(64, false, true), ImplicitLE) << deep;
        // As a sequence it ends at once and DCMTK reads its content as the
        // item's elements, as a value it steps over it: the readings part.
        const QByteArray hidden = delimiter(0xE0DD, false) + nested(65, il, true, true);
        QTest::newRow("private value that starts with a sequence delimiter")
            << withMeta(modality(il) + shortElement(0x0029, 0x0010, "LO", "CARDIO-D.R. 1.0 ", il) +
                            longHeader(0x0029, 0x1000, "", quint32(hidden.size()), il) + hidden,
                        ImplicitLE)
            << damaged;
    }

    void dcmtkReading()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, verdict);
        const OFCondition result =
            ZeDicomNesting::checkBytes(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()));
        QCOMPARE(QString::fromLatin1(result.text()), verdict);
        QVERIFY(!ZeDicomNesting::lastScanCounts().overBudget);
    }

    // DCMTK inserts each element in tag order, searching back from the
    // greatest, and looks a private element's creator up in a list: elements
    // in the opposite order, or private elements after thousands of
    // creators, cost it the square of their number (the fuzzer's find: 15 KB
    // that took it seconds). Past 20 million steps, and 512 more for each
    // element, the file is refused; the duplicates DCMTK drops cost their
    // search, not a place in the list.
    void dcmtkCostIsBounded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("verdict");
        const Syntax el = ExplicitLittle;
        auto descending = [&](int count) {
            QByteArray dataset;
            for (int i = count; i > 0; --i)
                dataset += shortElement(0x0011, quint16(0x1000 + i), "SH", QByteArray(), el);
            return withMeta(dataset, ExplicitLE);
        };
        // 5,040 creators in 21 groups, then private elements of a group of none.
        auto afterCreators = [&](int count) {
            QByteArray dataset;
            for (quint16 group = 0x0009; group <= 0x0031; group += 2)
                for (quint16 element = 0x0010; element <= 0x00FF; ++element)
                    dataset += shortElement(group, element, "LO", "CREATOR ", el);
            for (int i = 0; i < count; ++i)
                dataset += shortElement(0x0033, quint16(0x1000 + i), "SH", QByteArray(), el);
            return withMeta(dataset, ExplicitLE);
        };
        // `count` elements in order, then `copies` of one element below them
        // all: DCMTK searches past the `count` for each and drops all but the
        // first (trailing zero bytes are empty (0000,0000) elements).
        auto duplicates = [&](int count, int copies, const QByteArray& copy) {
            QByteArray dataset;
            for (int i = 0; i < count; ++i)
                dataset += shortElement(quint16(0x0009 + 2 * (i / 4000)), quint16(0x1000 + i % 4000), "SH", "AB", el);
            return withMeta(dataset + copy.repeated(copies), ExplicitLE);
        };
        const QByteArray zeros(8, '\0');
        QTest::newRow("150 elements, 2.5 MB of zero padding") << duplicates(150, 320000, zeros) << "Normal";
        QTest::newRow("500 elements, 80 KB of zero padding") << duplicates(500, 10000, zeros) << "Normal";
        QTest::newRow("2,000 elements, then 100,000 copies of one below them")
            << duplicates(2000, 100000, shortElement(0x0008, 0x0005, "CS", QByteArray(), el))
            << "Damaged element structure";
        QTest::newRow("6,000 elements in descending order") << descending(6000) << "Normal";
        QTest::newRow("7,000 elements in descending order") << descending(7000) << "Damaged element structure";
        QTest::newRow("3,000 private elements after 5,040 creators") << afterCreators(3000) << "Normal";
        QTest::newRow("5,000 private elements after 5,040 creators") << afterCreators(5000)
                                                                      << "Damaged element structure";
    }

    void dcmtkCostIsBounded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, verdict);
        const OFCondition result =
            ZeDicomNesting::checkBytes(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()));
        QCOMPARE(QString::fromLatin1(result.text()), verdict);
        // Refused for what the reading would cost, not for its structure.
        QCOMPARE(ZeDicomNesting::lastScanCounts().overBudget, verdict != QLatin1String("Normal"));
    }

    // 20,000 levels refused in one pass that stops at the bound: it reads
    // the headers of the levels up to it, not the 80,000 of the file, which
    // the same headers side by side take; the limit can be lowered.
    void deepAndLimit()
    {
        // Built front to back: headers, the innermost value, then the delimiters.
        const Syntax s = ExplicitLittle;
        const QByteArray open = longHeader(0x0040, 0xA730, "SQ", Undefined, s) + itemHeader(Undefined, false);
        const QByteArray close = delimiter(0xE00D, false) + delimiter(0xE0DD, false);
        const QByteArray value = shortElement(0x0008, 0x0100, "SH", "X ", s);
        const QByteArray deep = withMeta(open.repeated(20000) + value + close.repeated(20000), ExplicitLE);
        const QByteArray flat = withMeta((open + close).repeated(20000) + value, ExplicitLE);
        const auto* data = reinterpret_cast<const unsigned char*>(deep.constData());
        const auto* flatData = reinterpret_cast<const unsigned char*>(flat.constData());
        QVERIFY(ZeDicomNesting::withinDepth(flatData, std::size_t(flat.size())));
        const quint64 flatHeaders = ZeDicomNesting::lastScanCounts().headers;
        QVERIFY2(flatHeaders >= 80000, qPrintable(QString::number(flatHeaders)));
        QVERIFY(!ZeDicomNesting::withinDepth(data, std::size_t(deep.size())));
        const quint64 deepHeaders = ZeDicomNesting::lastScanCounts().headers;
        qInfo("%llu headers read nested, %llu side by side", deepHeaders, flatHeaders);
        QVERIFY2(deepHeaders <= 4 * (ZeDicomNesting::MaximumDepth + 1) + 20,
                 qPrintable(QString("%1 headers nested, %2 side by side").arg(deepHeaders).arg(flatHeaders)));

        const QByteArray five = withMeta(nested(5, ExplicitLittle, false, true), ExplicitLE);
        const auto* fiveData = reinterpret_cast<const unsigned char*>(five.constData());
        QVERIFY(ZeDicomNesting::withinDepth(fiveData, std::size_t(five.size()), 5));
        QVERIFY(!ZeDicomNesting::withinDepth(fiveData, std::size_t(five.size()), 4));
    }

    // A deflated dataset that inflates past the bound is refused as such,
    // after a bounded amount of work; a small one with the same shape passes.
    void inflatedSizeIsBounded()
    {
        const quint64 zeros = ZeDicomNesting::MaximumInflatedSize + (1u << 20);
        const QByteArray head = modality(ExplicitLittle) + longHeader(0x0009, 0x1010, "OB", quint32(zeros),
                                                                      ExplicitLittle);
        z_stream stream{};
        QCOMPARE(deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
        QByteArray packed;
        QByteArray chunk(1 << 16, '\0');
        auto feed = [&](const char* data, uInt size, int flush) {
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
            stream.avail_in = size;
            do {
                stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
                stream.avail_out = uInt(chunk.size());
                ::deflate(&stream, flush);
                packed.append(chunk.constData(), chunk.size() - int(stream.avail_out));
            } while (stream.avail_out == 0);
        };
        feed(head.constData(), uInt(head.size()), Z_NO_FLUSH);
        const QByteArray block(1 << 20, '\0');
        for (quint64 done = 0; done < zeros; done += quint64(block.size()))
            feed(block.constData(), uInt(block.size()), Z_NO_FLUSH);
        feed(nullptr, 0, Z_FINISH);
        deflateEnd(&stream);

        const QByteArray bomb = withMeta(packed, Deflated);
        // The work: the stream is inflated up to the bound and no further
        // (give or take the inflating window), and its one value is stepped
        // over, not read as elements.
        const OFCondition verdict = ZeDicomNesting::checkBytes(
            reinterpret_cast<const unsigned char*>(bomb.constData()), std::size_t(bomb.size()));
        QCOMPARE(verdict, OFCondition(ZeDicomNesting::EC_InflatedTooLarge));
        const ZeDicomNesting::ScanCounts work = ZeDicomNesting::lastScanCounts();
        qInfo("%llu bytes inflated, %llu headers read", work.inflatedBytes, work.headers);
        QVERIFY2(work.inflatedBytes >= ZeDicomNesting::MaximumInflatedSize &&
                     work.inflatedBytes <= ZeDicomNesting::MaximumInflatedSize + (1u << 20),
                 qPrintable(QString("%1 bytes inflated").arg(work.inflatedBytes)));
        QVERIFY2(work.headers <= 20, qPrintable(QString("%1 headers").arg(work.headers)));
        QCOMPARE(QString(verdict.text()), QStringLiteral("Deflated dataset too large"));
    }

    // An image's deflated dataset may inflate to what its pixels need (as
    // its attributes before the pixel data say) and a margin for its other
    // elements; a report, key object or presentation state (by its meta
    // header) to a document's bound. Refused, the file costs the scan no
    // more than that bound (give or take the inflating window).
    void inflatedObjectIsBoundedByItsContent_data()
    {
        using namespace ZeDeflated;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<quint64>("bound");
        const quint64 MiB = 1 << 20;
        const quint64 margin = ZeDicomNesting::MaximumInflatedMargin;
        const QByteArray ct = element(0x0008, 0x0060, "CS", "CT");
        const QString tooLarge = QStringLiteral("Deflated dataset too large");
        QTest::newRow("64 x 64 CT, a 200 MiB private value before its attributes")
            << zeDeflatedFile(ct, 200 * MiB, imageAttributes(64, 64), 8192) << tooLarge << margin;
        QTest::newRow("64 x 64 CT, a 32 MiB private value")
            << zeDeflatedFile(ct, 32 * MiB, imageAttributes(64, 64), 8192) << "Normal" << margin + 8192;
        // 32 MiB of pixels: 96 MiB in all.
        const QByteArray large = ct + imageAttributes(4096, 4096);
        QTest::newRow("4096 x 4096 CT, a 48 MiB private value after its attributes")
            << zeDeflatedFile(large, 48 * MiB, QByteArray(), 32 * MiB) << "Normal" << margin + 32 * MiB;
        QTest::newRow("4096 x 4096 CT, an 80 MiB private value after its attributes")
            << zeDeflatedFile(large, 80 * MiB, QByteArray(), 32 * MiB) << tooLarge << margin + 32 * MiB;
        QTest::newRow("6000 x 6000 CT, 72 MB of pixels")
            << zeDeflatedFile(ct + imageAttributes(6000, 6000), 0, QByteArray(), 72000000) << "Normal"
            << margin + 72000000;
        // Bounded as a document: half a million elements, not two million.
        const QByteArray many = ct + element(0x0008, 0x0070, "LO", "X ").repeated(600000);
        QTest::newRow("Basic Text SR of 600,000 elements")
            << zeDeflatedFile(many, 0, QByteArray(), 0, "1.2.840.10008.5.1.4.1.1.88.11") << tooLarge << margin;
        QTest::newRow("CT of 600,000 elements")
            << zeDeflatedFile(many, 0, QByteArray(), 0, "1.2.840.10008.5.1.4.1.1.2") << "Normal" << margin;
        QTest::newRow("presentation state, a 100 MiB value")
            << zeDeflatedFile(ct, 100 * MiB, QByteArray(), 0, "1.2.840.10008.5.1.4.1.1.11.1") << tooLarge
            << ZeDicomNesting::MaximumInflatedDocumentSize;
    }

    void inflatedObjectIsBoundedByItsContent()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, verdict);
        QFETCH(quint64, bound);
        const QString path = m_made.filePath(QStringLiteral("deflated.dcm"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
        file.close();
        // As the cache worker and the DICOMDIR writer for loose files read it.
        const OFCondition result = ZeDicomNesting::checkFile(path, ZeDicomNesting::Use::Image);
        QCOMPARE(QString::fromLatin1(result.text()), verdict);
        const quint64 inflated = ZeDicomNesting::lastScanCounts().inflatedBytes;
        qInfo("%llu bytes inflated, bound %llu", inflated, bound);
        QVERIFY2(inflated <= bound + (128u << 10), qPrintable(QString::number(inflated)));
        QCOMPARE(ZeDicomNesting::lastScanCounts().overBudget, result.bad());
    }

    // Its cost is in its elements too: a deflated dataset of tiny elements
    // past the element bound is refused as well; a plain one is not, its
    // size on the medium being its cost.
    void inflatedElementsAreBounded_data()
    {
        QTest::addColumn<int>("elements");
        QTest::addColumn<bool>("deflate");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("deflated, at the bound") << 1000 << true << "Normal";
        QTest::newRow("deflated, past the bound") << 1001 << true << "Deflated dataset too large";
        QTest::newRow("plain, past the bound") << 2000 << false << "Normal";
    }

    void inflatedElementsAreBounded()
    {
        QFETCH(int, elements);
        QFETCH(bool, deflate);
        QFETCH(QString, verdict);
        // Empty private elements in ascending order.
        QByteArray dataset;
        for (int i = 0; i < elements; ++i)
            dataset += shortElement(0x0011, quint16(0x1000 + i), "SH", QByteArray(), ExplicitLittle);
        const QByteArray bytes = deflate ? withMeta(deflated(dataset), Deflated) : withMeta(dataset, ExplicitLE);
        const OFCondition result = ZeDicomNesting::checkBytes(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                                              std::size_t(bytes.size()), ZeDicomNesting::MaximumDepth,
                                                              ZeDicomNesting::MaximumInflatedSize, 1000);
        QCOMPARE(QString::fromLatin1(result.text()), verdict);
    }
};

QTEST_GUILESS_MAIN(TestDicomNesting)
#include "tst_dicomnesting.moc"
