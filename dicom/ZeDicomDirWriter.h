#pragma once

#include <QString>

// Writes the DICOMDIR `dicomDirName` into `folder` for the DICOM files among
// the folder's files (general-purpose profile, file-set ID "DCMTK_MEDIA_DEMO",
// character set "ISO_IR 100"). Files that DCMTK refuses are skipped. Returns
// true when the DICOMDIR was written; on false *error receives the text of the
// failing DCMTK condition ("Illegal call, perhaps wrong parameters" when the
// folder holds no file or no acceptable one).
bool createDicomDirForFolder(const QString& folder, const QString& dicomDirName, QString* error = nullptr);
