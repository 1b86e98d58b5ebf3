#pragma once

#include <QString>

#include <cstddef>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dctypes.h"
#include "dcmtk/ofstd/ofcond.h"

class DcmFileFormat;

// DCMTK reads nested sequences recursively, so a file with thousands of
// nested levels overflows the stack of the reading thread. Before a file is
// handed to DCMTK, one linear pass over its element, item and sequence
// headers measures how deep its sequences nest; the pass reads no values and
// allocates nothing per element.
//
// A deflated dataset is inflated as a stream while it is scanned, in a small
// window and up to a bound on its inflated size.
//
// The pass refuses only what it has seen: a file it cannot follow (truncated,
// inconsistent lengths, damaged deflate data, not DICOM at all) passes, and
// DCMTK then reports its own error.
//
// Every DCMTK read of a file from the medium goes through checkFile() (or
// loadFile(), which adds DCMTK's read), which also refuses what is not a
// regular file without blocking on it.
namespace ZeDicomNesting {

// Deeper than any real object: enhanced multi-frame objects and structured
// reports reach about ten levels.
constexpr int MaximumDepth = 64;

// More inflated bytes than this are not scanned: the file is refused.
constexpr unsigned long long MaximumInflatedSize = 1ull << 30;

// The condition of a file that nests too deeply ("Sequences nested too deeply").
extern const OFConditionConst EC_NestedTooDeeply;
// A FIFO, device, socket or directory in place of a file ("Not a regular file").
extern const OFConditionConst EC_NotRegularFile;
// A deflated dataset that inflates past MaximumInflatedSize ("Deflated dataset too large").
extern const OFConditionConst EC_InflatedTooLarge;

// Scans the bytes of a file (with or without the 128-byte preamble and
// "DICM"). True when no sequence nests deeper than maxDepth levels (a
// sequence of the main dataset is level 1).
bool withinDepth(const unsigned char* data, std::size_t size, int maxDepth = MaximumDepth);

// The verdict on the bytes of a file: EC_Normal, EC_NestedTooDeeply or
// EC_InflatedTooLarge.
OFCondition checkBytes(const unsigned char* data, std::size_t size, int maxDepth = MaximumDepth);

// The verdict on a file on disk, opened without blocking and read through a
// memory mapping: EC_NotRegularFile for what is not a regular file, else as
// checkBytes(). A file that cannot be opened passes (the reader reports it).
OFCondition checkFile(const QString& path, int maxDepth = MaximumDepth);

// The checked read of a file into `file`: checkFile(), then DCMTK's
// loadFile() (values over 4096 bytes read on demand), with DCMTK's
// exceptions taken as EC_CorruptedData.
OFCondition loadFile(DcmFileFormat& file, const QString& path, E_FileReadMode mode = ERM_autoDetect);

} // namespace ZeDicomNesting
