#pragma once

#include <QDateTime>
#include <QString>

// The names of an export: one new folder per export inside the folder the
// user chose, and numbered files inside it.

// The folder name of an export of the patient: the ID and the name, trimmed
// and without spaces, followed by the "yyyyMMddhhmmss" stamp of `now`. File
// name characters that are not allowed and control characters become "_";
// the ID and name part is cut to 200 bytes of UTF-8 so that the name stays
// within what a file system accepts. Without ID and name: "ZELV_EXP" + stamp.
QString zeExportFolderName(const QString& patientId, const QString& patientName, const QDateTime& now);

// Makes the folder `name` inside `parent`, or "name_N" with the smallest N
// from 1 whose path is free when `name` is taken. `path` receives the full
// path of the folder tried last; false when it could not be made. A name
// that is not one plain component (empty, ".", "..", holding "/" or NUL) is
// refused with an empty `path`.
bool zeCreateExportDir(const QString& parent, QString& path, const QString& name);

// "folder/N.extension" (or "folder/N" for an empty extension) with the
// smallest N from 1 at which no file exists yet.
QString zeCreateExportFileName(const QString& folder, const QString& extension);

// The birth date a DICOM copy gets for the wizard's text: empty for the
// wizard's default ("ANONIMOUS", in any of the interface's languages: a DA
// element holds dates only), the date as DICOM writes it (YYYYMMDD) for a
// date typed as YYYYMMDD, DD/MM/YYYY or DD.MM.YYYY. False for any other text.
bool zeExportBirthDate(const QString& typed, QString* date);
