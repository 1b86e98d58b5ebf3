#pragma once

#include <QString>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/ofstd/ofcond.h"

class DcmFileFormat;

// A file the medium cannot read to its end (a scratched sector, EIO) whose
// headers it can still read: the elements before the main dataset's pixel
// data, read from the bytes before the first unreadable one. Where the read
// error lies in the pixels, the file is then an image whose frames cannot be
// made, as a large image is whose pixels DCMTK reads on demand; a small file
// is read whole by the checks and by DCMTK, pixels and all.
//
// The bytes read go through the same pre-scan as any file (depth, element
// structure, inflated size); at most MaximumPrefix bytes are read. The
// result is good only when DCMTK stopped at the pixel data, every element
// before it read; `file` is then the dataset without pixel data.
namespace ZeDicomPrefixLoad {

constexpr qint64 MaximumPrefix = 8ll << 20;

OFCondition loadBeforePixelData(DcmFileFormat& file, const QString& path);

} // namespace ZeDicomPrefixLoad
