#pragma once

#include <QString>
#include <QStringList>

// The fonts the program brings: the build's list of font files travels on the
// medium in <program folder>/../res/fonts; the host's copies of the same
// files serve where the medium has none.

// <program folder>/../res/fonts (absolute; empty when the program's folder is unknown).
QString zeFontFolder();

// Registers every font file of `folder` (the font folder) with Qt's font
// database, so that the screen's texts find their glyphs on a host without
// these fonts. Called once at start, in the GUI thread; the number of files
// registered.
int zeRegisterApplicationFonts(const QString& folder = zeFontFolder());

// The font file named `fileName` ("DejaVuSans.ttf"): the medium's copy, else
// the host's copy from the build's list; empty when neither exists.
QString zeFontFile(const QString& fileName);

// The file names of the build's list, in its order.
QStringList zeFontFileNames();
