#pragma once

#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

class QTranslator;

// The decisions that the start-up sequence takes before the main window exists.
namespace ZeStartup {

// Where the DICOMDIR comes from; the values are those of ZeWindow::Source.
enum SourceCode { FromMedium = 0, FromCommandLine = 1, AskUser = 2 };

// Puts each entry of the environment map into the process environment, in
// ascending key order, key and value converted to Latin-1.
void applyEnvironment(const QMap<QString, QVariant>& environment);

// The catalogue name tried for a locale: ":/resources/zeDICOM_" + the locale's name.
QString catalogueName(const QLocale& locale);

// Loads the catalogue of the locale into the translator (the translator shortens
// the name at "_" itself: de_AT finds zeDICOM_de). False when none matches.
bool loadTranslation(QTranslator& translator, const QLocale& locale);

// Loads Qt's own catalogue of the locale ("qtbase_" + the language, from Qt's
// translations folder) into the translator, when that file exists. Qt reads
// translated key names ("Strg+O") and names its dialogs' buttons through it.
bool loadQtTranslation(QTranslator& translator, const QLocale& locale);

// Exactly one argument (besides the program) is the DICOMDIR path; otherwise the
// medium is searched from the executable's folder, and failing that the user is asked.
SourceCode chooseSource(const QStringList& arguments, const QString& executableFolder, QString* path);

// Qt's xcb platform loads its OpenGL integration (GLX, and through it Mesa's
// driver and LLVM: about 50 MiB and a sixth of a second at start) when the
// application object is made, whether or not anything draws with OpenGL. With
// OpenGL off in the setup ("OPENGL", "opengl" not 1) nothing does: the
// integration is turned off (QT_XCB_GL_INTEGRATION=none), unless the
// environment already names one. Runs before the application object exists.
// True when it turned the integration off.
bool avoidGlIntegration(const QString& executableFolder);

// Qt's high-DPI scaling, on before the application object is made, where the
// session gives a scale (Xft.dpi, QT_SCREEN_SCALE_FACTORS, QT_SCALE_FACTOR,
// QT_FONT_DPI): every size of the window is then in device-independent
// pixels and the scale applies to all of them alike, fractional scales (125,
// 150, 175 %) as they are; pictures and icons are drawn at the screen's own
// resolution. A display that gives no scale is left at one pixel a pixel
// (Qt would otherwise take the screen's measured resolution, 100 dpi on a bare
// X server, for a scale of 104 %). True when scaling was switched on.
bool enableHighDpiScaling();

} // namespace ZeStartup
