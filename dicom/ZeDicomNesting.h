#pragma once

#include <QString>

#include <cstddef>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/ofstd/ofcond.h"

// DCMTK reads nested sequences recursively, so a file with thousands of
// nested levels overflows the stack of the reading thread. Before a file is
// handed to DCMTK, one linear pass over its element, item and sequence
// headers measures how deep its sequences nest; the pass reads no values and
// allocates nothing per element.
//
// The pass refuses only what it has seen: a file it cannot follow (truncated,
// inconsistent lengths, deflated, not DICOM at all) passes, and DCMTK then
// reports its own error.
namespace ZeDicomNesting {

// Deeper than any real object: enhanced multi-frame objects and structured
// reports reach about ten levels.
constexpr int MaximumDepth = 64;

// The condition of a file that nests too deeply ("Sequences nested too deeply").
extern const OFConditionConst EC_NestedTooDeeply;

// Scans the bytes of a file (with or without the 128-byte preamble and
// "DICM"). True when no sequence nests deeper than maxDepth levels (a
// sequence of the main dataset is level 1).
bool withinDepth(const unsigned char* data, std::size_t size, int maxDepth = MaximumDepth);

// The same for a file on disk, read through a memory mapping. A file that
// cannot be opened passes (the reader reports it).
bool fileWithinDepth(const QString& path, int maxDepth = MaximumDepth);

} // namespace ZeDicomNesting
