/*
 * Settles environment, scaling, translations and the DICOMDIR source for the start-up sequence.
 * Variables set by applyEnvironment() are seen by the checks in avoidGlIntegration() and
 * enableHighDpiScaling() only if it runs before them, and all three act on settings that Qt reads
 * when the application object is made. The translation functions fill translators owned by the
 * caller and do not install them.
 */
#include "ZeStartup.h"

#include "ZeSetup.h"
#include "ZeTempFolders.h"
#include "ZeX11.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace ZeStartup {

void applyEnvironment(const QMap<QString, QVariant>& environment)
{
    for (auto it = environment.constBegin(); it != environment.constEnd(); ++it) {
        const QByteArray name = it.key().toLatin1();
        // The system refuses a variable name that is empty or holds "=", so such an entry is
        // skipped and the rest still apply.
        if (name.isEmpty() || name.contains('='))
            continue;
        qputenv(name.constData(), it.value().toString().toLatin1());
    }
}

bool avoidGlIntegration(const QString& executableFolder)
{
    // A variable that is set but empty counts as set, so it also keeps the caller's choice.
    if (qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        return false;
    // The window's own reading of the setting, from the same files.
    ZeSetup setup(executableFolder);
    if (zeSetupValue(setup.openglSettings(), QStringLiteral("opengl"), 0) == 1)
        return false;
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    return true;
}

QString catalogueName(const QLocale& locale)
{
    return QStringLiteral(":/resources/zeDICOM_") + locale.name();
}

bool loadTranslation(QTranslator& translator, const QLocale& locale)
{
    return translator.load(catalogueName(locale));
}

bool loadQtTranslation(QTranslator& translator, const QLocale& locale)
{
    const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    // Keeps the part before the first "_": de_AT gives "de" and so qtbase_de.qm.
    const QString language = locale.name().section(QLatin1Char('_'), 0, 0);
    const QString file = folder + QStringLiteral("/qtbase_") + language + QStringLiteral(".qm");
    if (language.isEmpty() || !QFileInfo::exists(file))
        return false;
    return translator.load(file);
}

SourceCode chooseSource(const QStringList& arguments, const QString& executableFolder, QString* path)
{
    // The list includes the program's name, so size 2 means one argument. Its path is handed on
    // unchecked; with two or more arguments they are ignored and the medium is searched.
    if (arguments.size() == 2) {
        *path = arguments.at(1);
        return FromCommandLine;
    }
    QString folder;
    if (findDicomDir(executableFolder, &folder)) {
        *path = folder;
        return FromMedium;
    }
    path->clear();
    return AskUser;
}

bool enableHighDpiScaling()
{
    // A value of 0 in QT_ENABLE_HIGHDPI_SCALING wins even when the session gives a scale.
    const bool scaleGiven = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ||
                            qEnvironmentVariableIsSet("QT_SCREEN_SCALE_FACTORS") ||
                            qEnvironmentVariableIsSet("QT_FONT_DPI") || ZeX11::resourceDpi() > 0;
    if (!scaleGiven || qEnvironmentVariable("QT_ENABLE_HIGHDPI_SCALING") == QLatin1String("0"))
        return false;
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    return true;
}

} // namespace ZeStartup
