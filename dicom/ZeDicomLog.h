#pragma once

#include <QByteArray>

// The level of DCMTK's own log. DCMTK warns about every oddity of a file it
// reads (an enhanced object's functional groups give thousands of lines), so
// the program keeps it at errors unless the environment variable
// ZELVANO_DCMTK_LOG names another level: trace, debug, info, warn, error,
// fatal or off (case-insensitive).
class ZeDicomLog
{
public:
    static const char* environmentVariable() { return "ZELVANO_DCMTK_LOG"; }
    // Sets the level from the environment variable (errors when it is unset
    // or names no level). Returns the level's name as applied.
    static QByteArray configureFromEnvironment();
    // Sets the named level; false, and nothing changed, for an unknown name.
    static bool configure(const QByteArray& level);
};
