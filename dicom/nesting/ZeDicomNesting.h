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
// The pass follows DCMTK's own reading (its default options): the preamble
// and meta header as DcmMetaInfo reads them, the transfer syntax that
// DcmFileFormat takes from it (or guesses from the dataset), each element
// header as DcmItem::readTagAndLength reads it (DCMTK's own VR and dictionary
// classes decide the VR and the size of the length field), and what
// newDicomElement makes of it (a sequence, an undefined-length UN or unknown
// VR read as an implicit little endian sequence, encapsulated pixel data, a
// value, or the end of DCMTK's read).
//
// Where DCMTK's reading ends in an error the pass ends too: DCMTK reads no
// further, so nothing after that point can nest. Where the pass cannot tell
// how DCMTK goes on (an implicit VR private element whose VR depends on a
// private creator, an unusual meta header), it follows every reading DCMTK
// may take, and refuses the file when those readings part ways.
//
// A deflated dataset is inflated as a stream while it is scanned, in a small
// window and up to a bound on its inflated size.
//
// Files are read with bounded pread calls, never mapped: a read error of the
// medium (EIO) or a file that shrinks while it is read is reported as such.
//
// Every DCMTK read of a file from the medium goes through checkFile() (or
// loadFile(), which adds DCMTK's read), which also refuses what is not a
// regular file without blocking on it.
namespace ZeDicomNesting {

// Deeper than any real object: enhanced multi-frame objects and structured
// reports reach about ten levels.
constexpr int MaximumDepth = 64;

// What a file is read as; bounds how far a deflated dataset may inflate.
enum class Use {
    Image,     // an object of the medium, read by the cache worker (or for a DICOMDIR of loose files)
    Directory, // a DICOMDIR, read on the GUI thread while the splash shows
    Document,  // a report or presentation state, read on the GUI thread
};

// A deflated dataset that inflates to more bytes, or holds more elements,
// than this is refused: its cost is not in its size on the medium. DCMTK
// takes about a microsecond for each element it reads.
// An image object (the cache worker's): what its pixels can need (Rows x
// Columns x NumberOfFrames x SamplesPerPixel x bytes per sample, as the
// dataset gives them before its pixel data) and a margin for its other
// elements, at most 1 GiB. An object whose meta header names a report, key
// object, presentation state or encapsulated document is bounded as a
// document, wherever it is read.
constexpr unsigned long long MaximumInflatedSize = 1ull << 30;
constexpr unsigned long long MaximumInflatedMargin = 64ull << 20;
constexpr unsigned long long MaximumInflatedElements = 2000000;
// A DICOMDIR of 64 MiB lists some hundred thousand files; a real one is not
// deflated at all (the standard asks for explicit VR little endian).
constexpr unsigned long long MaximumInflatedDirectorySize = 64ull << 20;
// Reports and presentation states are text, graphics and an embedded PDF.
constexpr unsigned long long MaximumInflatedDocumentSize = 64ull << 20;
// Half a million elements is a DICOMDIR of some 30,000 files, a report of as
// many content items: read on the GUI thread, it costs DCMTK under a second.
constexpr unsigned long long MaximumInflatedDocumentElements = 500000;

struct InflateBound
{
    unsigned long long bytes;
    unsigned long long elements;
    // Bytes is the cap of MaximumInflatedMargin and what the pixels need
    // (an image's bound), documents bounded as such.
    bool byPixels = false;
};
InflateBound inflateBound(Use use);

// The condition of a file that nests too deeply ("Sequences nested too deeply").
extern const OFConditionConst EC_NestedTooDeeply;
// A FIFO, device, socket or directory in place of a file ("Not a regular file").
extern const OFConditionConst EC_NotRegularFile;
// A deflated dataset past its bound of bytes or elements ("Deflated dataset too large").
extern const OFConditionConst EC_InflatedTooLarge;
// Elements that DCMTK may read in more than one way ("Damaged element structure").
extern const OFConditionConst EC_DamagedStructure;
// A file that ended before its size while it was read ("File shrank while being read").
extern const OFConditionConst EC_FileShrank;
// A DICOMDIR whose records, linked by their lower-level offsets, nest deeper
// than MaximumDepth levels ("Directory records nested too deeply"): DCMTK
// links them recursively (a real DICOMDIR nests four to six).
extern const OFConditionConst EC_RecordsNestedTooDeeply;
// Code of the condition of a read error; its text is the system's ("Input/output error").
constexpr unsigned short ReadErrorCode = 0x7E06;

// Scans the bytes of a file (with or without the 128-byte preamble and
// "DICM"). True when no sequence nests deeper than maxDepth levels (a
// sequence of the main dataset is level 1).
bool withinDepth(const unsigned char* data, std::size_t size, int maxDepth = MaximumDepth);

// The verdict on the bytes of a file: EC_Normal, EC_NestedTooDeeply,
// EC_InflatedTooLarge or EC_DamagedStructure.
OFCondition checkBytes(const unsigned char* data, std::size_t size, int maxDepth = MaximumDepth,
                       unsigned long long maxInflated = MaximumInflatedSize,
                       unsigned long long maxInflatedElements = MaximumInflatedElements);

// The work of the last checkBytes(), withinDepth() or checkFile() on this
// thread: element, item and delimiter headers read (in every reading the
// scan followed), and bytes inflated from a deflated dataset; and whether a
// refusal came from a bound on what DCMTK's read would cost (its searches
// for elements out of order or for directory records, its recursion along a
// DICOMDIR's records, a deflated dataset's size or elements) rather than
// from the structure of the elements itself.
struct ScanCounts
{
    unsigned long long headers = 0;
    unsigned long long inflatedBytes = 0;
    bool overBudget = false;
};
ScanCounts lastScanCounts();

// The verdict on a file on disk, opened without blocking and read with
// pread: EC_NotRegularFile for what is not a regular file, a condition with
// the system's text for a read error, EC_FileShrank, else as checkBytes()
// with the bound of `use`; a DICOMDIR's records are followed as DcmDicomDir
// links them (EC_RecordsNestedTooDeeply, EC_DamagedStructure for records
// that would cost DCMTK the square of their number). A file that cannot be
// opened passes (the reader reports it).
OFCondition checkFile(const QString& path, Use use = Use::Image, int maxDepth = MaximumDepth);

// Whether the whole file reads, in bounded pread calls: a condition with the
// system's text for a read error, EC_FileShrank, else EC_Normal (also for a
// file that cannot be opened). For a file DCMTK failed to read later on
// (values read on demand), to say why.
OFCondition checkReadable(const QString& path);

// The checked read of a file into `file`: checkFile(), then DCMTK's
// loadFile() (values over 4096 bytes read on demand), with DCMTK's
// exceptions taken as EC_CorruptedData.
OFCondition loadFile(DcmFileFormat& file, const QString& path, Use use = Use::Image);

} // namespace ZeDicomNesting
