#pragma once

#include <QByteArray>

// The level of DCMTK's own log. DCMTK reports every oddity of a file it
// reads on the terminal (an enhanced object's private elements in its
// functional groups give a line per frame, an object without pixel data one
// per look, a character set iconv lacks one per value, even when the viewer
// then reads the value itself), so the program keeps it off unless the
// environment variable ZELVANO_DCMTK_LOG names a level: trace, debug, info,
// warn, error, fatal or off (case-insensitive).
class ZeDicomLog
{
public:
    static const char* environmentVariable() { return "ZELVANO_DCMTK_LOG"; }
    // Sets the level from the environment variable (off when it is unset or
    // names no level). Returns the level's name as applied.
    static QByteArray configureFromEnvironment();
    // Sets the named level; false, and nothing changed, for an unknown name.
    static bool configure(const QByteArray& level);
};
