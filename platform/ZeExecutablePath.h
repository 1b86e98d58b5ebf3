#pragma once

#include <QString>

// Full path of the running executable, usable before any QCoreApplication
// exists (read from /proc/self/exe, of any length). Empty when the kernel
// does not tell.
QString zeExecutablePath();

// Absolute folder of zeExecutablePath(); empty when the path is unknown.
QString zeExecutableFolder();
