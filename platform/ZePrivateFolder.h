#pragma once

#include <QString>

// Per-user private folders inside a shared location such as /tmp.
//
// zePrivateFolder(base, name) returns the absolute path of a folder
// base/name-<uid> that is a real directory (not a symbolic link), owned by
// the calling user and accessible to nobody else (mode 0700). It is created
// when missing. When something at that path fails those checks it is left
// alone and a fresh folder base/name-<uid>-XXXXXX is made instead.
// Returns an empty text, with *error set, when no such folder can be made.
QString zePrivateFolder(const QString& base, const QString& name, QString* error = nullptr);

// Whether path is a directory (not a symbolic link) owned by the calling
// user with no permission bits for group or others.
bool zeIsPrivateFolder(const QString& path);
