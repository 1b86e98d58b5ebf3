/*
 * Collects the bytes of a file up to the first failed read, checks their nesting, then has DCMTK
 * parse them from memory up to the pixel data. A file with no failed read below the bound is
 * refused.
 */
#include "ZeDicomPrefixLoad.h"

#include "ZeDicomNesting.h"
#include "ZeRegularFile.h"

#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcerror.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcistrmb.h"

#include <QByteArray>

#include <exception>

namespace ZeDicomPrefixLoad {

OFCondition loadBeforePixelData(DcmFileFormat& file, const QString& path)
{
    const ZeRegularFile input(path);
    if (!input.isOpen())
        return EC_IllegalCall;
    // The readable bytes, a page at a time up to the first that fails.
    constexpr qint64 Page = 4096;
    const qint64 limit = qMin(input.size(), MaximumPrefix);
    QByteArray prefix;
    bool failed = false;
    while (prefix.size() < limit) {
        const qint64 want = qMin(Page, limit - prefix.size());
        const int at = prefix.size();
        prefix.resize(at + int(want));
        const qint64 got = input.readAt(at, prefix.data() + at, want);
        if (got < want) {
            // Keeps the part of the page that was read; a negative result counts as zero. With
            // 10000 readable bytes, the third read starts at 8192, gets 1808, and the prefix ends
            // at 10000.
            prefix.resize(at + int(qMax<qint64>(0, got)));
            failed = true;
            break;
        }
    }
    if (!failed || prefix.isEmpty())
        return EC_IllegalCall; // nothing unreadable below the bound, or nothing readable
    const auto* bytes = reinterpret_cast<const unsigned char*>(prefix.constData());
    const OFCondition checked = ZeDicomNesting::checkBytes(bytes, std::size_t(prefix.size()));
    if (checked.bad())
        return checked;
    try {
        file.clear();
        DcmInputBufferStream stream;
        stream.setBuffer(prefix.constData(), offile_off_t(prefix.size()));
        // Tells DCMTK that no more bytes will follow, so it does not wait for another buffer.
        stream.setEos();
        file.transferInit();
        const OFCondition read =
            file.readUntilTag(stream, EXS_Unknown, EGL_noChange, DCM_MaxReadLength, DCM_PixelData);
        file.transferEnd();
        // Stopped at the pixel data, not at the end of the bytes read.
        DcmDataset* dataset = file.getDataset();
        // A parse that used up the prefix never reached the pixel data, so its last element may be
        // cut short.
        if (read.good() && stream.tell() < offile_off_t(prefix.size()) && dataset &&
            !dataset->tagExists(DCM_PixelData))
            return EC_Normal;
    } catch (const std::exception&) {
    }
    // Leaves the caller no partly read dataset.
    file.clear();
    return EC_CorruptedData;
}

} // namespace ZeDicomPrefixLoad
