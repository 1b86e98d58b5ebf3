/*
 * Follows the load of a whole file: the meta header is walked first, and what it yields decides
 * where the dataset starts and which encodings to try. Each candidate reading then gets its own
 * reader and walker over the same input, and their outcomes are merged into one. Read failures
 * stay latched in the input, apart from the outcome, so a caller needs both readFailureOf and
 * conditionOf to know how the scan went.
 */
#include "ZeNestingScan.h"

#include "ZeNestingReaders.h"
#include "ZeNestingWalker.h"

#include <QByteArray>
#include <QList>

#include <cstring>

#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcerror.h"
#include "dcmtk/dcmdata/dcvrui.h"
#include "dcmtk/dcmdata/dcxfer.h"

namespace ZeDicomNesting {
namespace detail {

namespace {

enum class Stream { Plain, Deflated, Unsupported };

// One reading of the dataset that DCMTK may take.
struct Reading
{
    Encoding encoding;
    Stream stream = Stream::Plain;
};

Reading readingOf(const DcmXfer& syntax)
{
    Reading reading;
    reading.encoding.explicitVr = syntax.isExplicitVR();
    reading.encoding.bigEndian = syntax.getByteOrder() == EBO_BigEndian;
    switch (syntax.getStreamCompression()) {
    case ESC_none:
        break;
#ifdef WITH_ZLIB
    case ESC_zlib:
        reading.stream = Stream::Deflated;
        break;
#endif
    // Without WITH_ZLIB a deflated syntax lands here too, and scanReading then returns without
    // walking anything.
    default:
        reading.stream = Stream::Unsupported;
        break;
    }
    return reading;
}

// The transfer syntax DcmFileFormat::lookForXfer takes from the value, as
// DCMTK's own UI class cleans it.
E_TransferSyntax syntaxOf(const QByteArray& value)
{
    DcmUniqueIdentifier element(DCM_TransferSyntaxUID);
    // The byte string's own put: the UI class would take "=name" for a UID's name.
    if (element.DcmByteString::putString(value.constData(), Uint32(value.size())).bad())
        return EXS_Unknown;
    char* text = nullptr;
    // The pointer is checked as well as the condition, since an empty value can succeed and still
    // give no text.
    if (element.getString(text).bad() || !text)
        return EXS_Unknown;
    return DcmXfer(text).getXfer();
}

Outcome scanReading(Input& input, quint64 start, Reading reading, int maxDepth, InflateBound bound, bool directory)
{
    Outcome outcome;
    if (reading.stream == Stream::Unsupported)
        return outcome; // DCMTK refuses the stream
    DirectoryRecords records;
    if (reading.stream == Stream::Deflated) {
        InflatingReader reader(input, start, bound.bytes);
        Walker<InflatingReader> walker(reader, maxDepth, bound.elements);
        if (bound.byPixels)
            walker.boundByPixels(MaximumInflatedMargin, bound.bytes);
        // Positions in the inflated stream count from 0, so the dataset's start is added to
        // compare them with the record offsets. In the plain walk below they are file offsets
        // already, and the base is 0.
        if (directory)
            walker.followRecords(&records, start);
        outcome.verdict = walker.dataset(0, reading.encoding);
        // A reader that hits its bound just stops giving bytes, which the walker takes for the end
        // of the data and may report as Within. The flag carries that case, and TooMany as well,
        // which conditionOf does not test for by itself.
        outcome.tooLarge = reader.tooLarge() || outcome.verdict == Verdict::TooMany;
        if (outcome.tooLarge)
            t_counts.overBudget = true;
        return outcome;
    }
    WindowReader reader(input);
    Walker<WindowReader> walker(reader, maxDepth);
    if (directory)
        walker.followRecords(&records, 0);
    outcome.verdict = walker.dataset(start, reading.encoding);
    return outcome;
}

// Whether the SOP class UID (as stored, with its padding) is that of a
// structured report or key object, a presentation state, or an
// encapsulated PDF or CDA document.
bool isDocumentClass(QByteArray uid)
{
    // Stripping the padding lets the two exact comparisons match: a UID of odd length is stored
    // with a trailing zero byte.
    while (!uid.isEmpty() && (uid.endsWith('\0') || uid.endsWith(' ')))
        uid.chop(1);
    return uid.startsWith("1.2.840.10008.5.1.4.1.1.88.") || uid.startsWith("1.2.840.10008.5.1.4.1.1.11.") ||
           uid == "1.2.840.10008.5.1.4.1.1.104.1" || uid == "1.2.840.10008.5.1.4.1.1.104.2";
}

} // namespace

Outcome scan(Input& input, int maxDepth, InflateBound bound, bool directory)
{
    WindowReader reader(input);
    quint64 position = 0;
    // A file without the prefix, or shorter than 132 bytes, is read from its first byte.
    if (reader.has(128, 4) && std::memcmp(reader.at(128), "DICM", 4) == 0)
        position = 132;

    Outcome outcome;
    const MetaResult meta = Walker<WindowReader>(reader, maxDepth).meta(position);
    outcome.verdict = meta.verdict;
    // Within without a dataset to read means the meta header's read ended early, so there is
    // nothing more to walk.
    if (meta.verdict != Verdict::Within || !meta.readsDataset)
        return outcome;

    // The limit of 64, the longest a UID may be, also rules out an undefined length and keeps the
    // cast to int in range.
    if (bound.byPixels && meta.classFound && meta.classLength <= 64 && reader.has(meta.classStart, meta.classLength) &&
        isDocumentClass(QByteArray(reinterpret_cast<const char*>(reader.at(meta.classStart)), int(meta.classLength))))
        bound = inflateBound(Use::Document);

    QList<Reading> readings;
    if (meta.nested) {
        // DCMTK may find a TransferSyntaxUID inside a sequence: every reading.
        for (const Encoding encoding : {ExplicitLittle, ImplicitLittle, Encoding{true, true}, Encoding{false, true}})
            readings.append(Reading{encoding, Stream::Plain});
        readings.append(Reading{ExplicitLittle, Stream::Deflated});
    } else {
        E_TransferSyntax syntax = EXS_Unknown;
        if (meta.syntaxFound) {
            // Tested before has(), which refuses any count above the window; the value would
            // otherwise pass for one cut off by the end of the file.
            if (meta.syntaxLength > WindowReader::WindowSize)
                return Outcome{Verdict::Unclear, false};
            if (!reader.has(meta.syntaxStart, meta.syntaxLength))
                return outcome; // DCMTK cannot load it either
            const QByteArray value(reinterpret_cast<const char*>(reader.at(meta.syntaxStart)),
                                   int(meta.syntaxLength));
            syntax = syntaxOf(value);
        }
        // Reached with no syntax element, a value that could not be read, or a UID DCMTK does not
        // know: the dataset's first bytes decide.
        if (syntax == EXS_Unknown)
            readings.append(Reading{guessEncoding(reader, meta.datasetStart), Stream::Plain});
        else
            readings.append(readingOf(DcmXfer(syntax)));
    }
    for (const Reading& reading : qAsConst(readings)) {
        const Outcome one = scanReading(input, meta.datasetStart, reading, maxDepth, bound, directory);
        // TooDeep replaces any other verdict; otherwise the first one that is not Within stays.
        // Unclear followed by TooMany remains Unclear, but Unclear followed by TooDeep becomes
        // TooDeep.
        if (one.verdict == Verdict::TooDeep || (one.verdict != Verdict::Within && outcome.verdict == Verdict::Within))
            outcome.verdict = one.verdict;
        outcome.tooLarge = outcome.tooLarge || one.tooLarge;
        // After a failed read the input refuses further ones, so the remaining readings would tell
        // nothing.
        if (input.failed())
            break;
    }
    return outcome;
}

OFCondition readFailureOf(const Input& input)
{
    if (input.readError() != 0)
        return makeOFCondition(OFM_dcmdata, ReadErrorCode, OF_error,
                               qt_error_string(input.readError()).toUtf8().constData());
    if (input.shrank())
        return EC_FileShrank;
    return EC_Normal;
}

OFCondition conditionOf(const Outcome& outcome)
{
    // The order sets which condition wins: depth before size, and size before damage, so an
    // Unclear outcome that is also too large is reported as too large.
    if (outcome.verdict == Verdict::TooDeep)
        return EC_NestedTooDeeply;
    if (outcome.verdict == Verdict::RecordsTooDeep)
        return EC_RecordsNestedTooDeeply;
    if (outcome.tooLarge)
        return EC_InflatedTooLarge;
    if (outcome.verdict == Verdict::Unclear)
        return EC_DamagedStructure;
    return EC_Normal;
}

} // namespace detail
} // namespace ZeDicomNesting
