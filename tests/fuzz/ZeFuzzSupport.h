#pragma once

#include <QByteArray>
#include <QString>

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

} // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
