#pragma once

#include <QString>

// Writes the DICOMDIR `dicomDirName` into `folder` for the DICOM files among
// the folder's files (general-purpose profile, file-set ID "DCMTK_MEDIA_DEMO",
// character set "ISO_IR 100"). Files that DCMTK refuses, or cannot read, are
// left out. Returns true when the DICOMDIR was written. *error names each file
// left out on a line of its own ("<reason> FILE: <name>"); on false the text of
// the failing DCMTK condition comes first ("Illegal call, perhaps wrong
// parameters" when the folder holds no file or no acceptable one).
bool createDicomDirForFolder(const QString& folder, const QString& dicomDirName, QString* error = nullptr);
