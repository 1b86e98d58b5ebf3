#pragma once

#include <QByteArray>
#include <QString>

#include "ZeDicomNesting.h"

#include <cstddef>
#include <cstdint>

// Shared by the fuzz targets: a Qt application (offscreen), the decoders
// registered once, and a private folder for the input files.
namespace fuzz {

// Safe to call more than once.
void initialise();

// A folder of this process's own, removed at exit.
QString scratch();

// Writes the input to scratch()/name and returns its path.
QString writeInput(const QString& name, const uint8_t* data, size_t size);

// The nesting pre-scan's promise, checked both ways: when it lets the file
// through (read as `use`), DCMTK's reading of it (on a thread with a large
// stack) nests no deeper than its bound; when it refuses the file for its
// structure, DCMTK does not read it without error within that bound. Else
// the run aborts, naming the depth.
void requireBoundedNesting(const QString& path, ZeDicomNesting::Use use);

} // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
