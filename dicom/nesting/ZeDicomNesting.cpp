/*
 * Runs the nesting scan over a buffer or a file and turns its outcome into the condition that
 * decides whether DCMTK reads the data. loadFile() goes through checkFile() first and calls DCMTK
 * only on a good result. The scans share a per-thread record of their work, which lastScanCounts()
 * returns, so it has to be asked on the thread that scanned.
 */
#include "ZeDicomNesting.h"

#include "ZeNestingScan.h"
#include "ZeRegularFile.h"

#include <QFile>
#include <QtGlobal>

#include <memory>

#include "dcmtk/dcmdata/dcerror.h"
#include "dcmtk/dcmdata/dcfilefo.h"

namespace ZeDicomNesting {

makeOFConditionConst(EC_NestedTooDeeply, OFM_dcmdata, 0x7E01, OF_error, "Sequences nested too deeply");
makeOFConditionConst(EC_NotRegularFile, OFM_dcmdata, 0x7E02, OF_error, "Not a regular file");
makeOFConditionConst(EC_InflatedTooLarge, OFM_dcmdata, 0x7E03, OF_error, "Deflated dataset too large");
makeOFConditionConst(EC_DamagedStructure, OFM_dcmdata, 0x7E04, OF_error, "Damaged element structure");
makeOFConditionConst(EC_FileShrank, OFM_dcmdata, 0x7E05, OF_error, "File shrank while being read");
// The codes skip 0x7E06, which is ReadErrorCode in the header.
makeOFConditionConst(EC_RecordsNestedTooDeeply, OFM_dcmdata, 0x7E07, OF_error, "Directory records nested too deeply");

InflateBound inflateBound(Use use)
{
    switch (use) {
    case Use::Directory:
        return {MaximumInflatedDirectorySize, MaximumInflatedDocumentElements};
    case Use::Document:
        return {MaximumInflatedDocumentSize, MaximumInflatedDocumentElements};
    case Use::Image:
        break;
    }
    return {MaximumInflatedSize, MaximumInflatedElements, true};
}

// The work of the scan in progress on this thread.
thread_local ScanCounts detail::t_counts;

using namespace detail;

OFCondition checkBytes(const unsigned char* data, std::size_t size, int maxDepth, unsigned long long maxInflated,
                       unsigned long long maxInflatedElements)
{
    // A null buffer or a negative depth turns the check off, and the counts of the previous scan
    // then stay in place.
    if (!data || maxDepth < 0)
        return EC_Normal;
    t_counts = ScanCounts();
    BufferInput input(data, size);
    // The byPixels flag stays false here, so the caller's byte limit is not marked as an image's
    // cap.
    return conditionOf(scan(input, maxDepth, InflateBound{maxInflated, maxInflatedElements}, false));
}

ScanCounts lastScanCounts()
{
    return t_counts;
}

bool withinDepth(const unsigned char* data, std::size_t size, int maxDepth)
{
    // Only the depth verdict gives false: bytes refused for damage or for their inflated size
    // still count as within depth.
    return checkBytes(data, size, maxDepth) != EC_NestedTooDeeply;
}

OFCondition checkFile(const QString& path, Use use, int maxDepth)
{
    const ZeRegularFile file(path);
    // This comes before the isOpen() test, which lets a file pass, and holds even when a negative
    // depth switches the scan off.
    if (file.status() == ZeRegularFile::NotRegular)
        return EC_NotRegularFile;
    // A file that cannot be opened passes: the reader names the reason.
    if (!file.isOpen() || maxDepth < 0)
        return EC_Normal;
    FileInput input(file);
    t_counts = ScanCounts();
    const Outcome outcome = scan(input, maxDepth, inflateBound(use), use == Use::Directory);
    // What was found before a read failed still counts.
    if (outcome.verdict == Verdict::TooDeep)
        return EC_NestedTooDeeply;
    // A read failure outranks the remaining verdicts, since the scan may then have judged only
    // part of the file.
    if (input.failed())
        return readFailureOf(input);
    return conditionOf(outcome);
}

OFCondition checkReadable(const QString& path)
{
    const ZeRegularFile file(path);
    if (!file.isOpen())
        return EC_Normal;
    FileInput input(file);
    constexpr std::size_t Chunk = 1 << 20;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[Chunk]);
    for (quint64 position = 0; position < input.size();) {
        // The last chunk is cut to what is left: 2,500,000 bytes are read as 1,048,576, 1,048,576
        // and 402,848. An empty file skips the loop.
        const std::size_t take = std::size_t(std::min<quint64>(Chunk, input.size() - position));
        if (!input.read(position, buffer.get(), take))
            break;
        position += take;
    }
    return readFailureOf(input);
}

OFCondition loadFile(DcmFileFormat& file, const QString& path, Use use)
{
    const OFCondition checked = checkFile(path, use);
    if (checked.bad())
        return checked;
    try {
        return file.loadFile(OFFilename(QFile::encodeName(path).constData()), EXS_Unknown, EGL_noChange, 4096,
                             ERM_autoDetect);
    } catch (const std::exception&) {
        // DCMTK throws on some damaged values; what it built so far is dropped.
        file.clear();
        return EC_CorruptedData;
    }
}


} // namespace ZeDicomNesting
