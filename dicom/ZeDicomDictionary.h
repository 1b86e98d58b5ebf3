#pragma once

#include <QString>

// DCMTK's data dictionary, which every reader by keyword needs.
namespace ZeDicomDictionary {

// Loads the dictionary `file` unless DCMTK already has one (from
// DCMDICTPATH or built in). True when a dictionary is loaded afterwards.
bool ensureLoaded(const QString& file);

} // namespace ZeDicomDictionary
