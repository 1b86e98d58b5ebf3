#pragma once

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>

class QSettings;

// Reader of "setup.ini", searched first in the configuration folder beside
// the executable's folder ("/../config") and then among the compiled-in
// resources (":/resources"). The first copy found is used for the whole run;
// copies are never merged. Nothing is ever written back.
//
// Every section comes back as a map without defaults: a key missing from the
// file is missing from the map, and whoever reads the map supplies its own
// value for it. Section reads are serialised, so the reader may be used from
// the GUI thread and from the cache thread at once.
class ZeSetup : public QObject
{
    Q_OBJECT

public:
    // The process-wide reader, created on "setup.ini" by the first call and
    // never deleted.
    static ZeSetup* instance();

    // A reader over the setup file as found from `executableFolder`
    // (configuration folder first, then the compiled-in copy). instance()
    // uses QCoreApplication::applicationDirPath().
    explicit ZeSetup(const QString& executableFolder, QObject* parent = nullptr);
    ~ZeSetup() override;

    QMap<QString, int> buttonSettings();          // "BUTTON"
    QMap<QString, int> coordinateSettings();      // "COORDINATE"
    QMap<QString, int> exportSettings();          // "EXPORT"
    QMap<QString, int> generalOptions();          // "GENERAL_OPTIONS"
    QMap<QString, int> hangingProtocolSettings(); // "HANGING_PROTOCOL"
    QMap<QString, int> lutSettings();             // "LUT"
    QMap<QString, int> layoutSettings();          // "LAYOUT"
    QMap<QString, int> magnifyingGlassSettings(); // "MAGNIFYING_GLASS"
    QMap<QString, int> measureSettings();         // "MEASURE"
    QMap<QString, int> openglSettings();          // "OPENGL"
    QMap<QString, QVariant> pacsSettings(int n);  // "PACS<n>", values as read
    QMap<QString, int> printSettings();           // "PRINT"
    QMap<QString, double> privateDbSettings();    // "PRIVATE_DB"
    QMap<QString, int> reportSettings();          // "REPORT"
    QMap<QString, int> toolbarSettings();         // "TOOLBAR"

    // Any section, with the conversion of the integer sections.
    QMap<QString, int> intSection(const QString& section);

    // Sizes for very large screens: the value when the available area of the
    // screen (-1 = primary) has more than 4,000,000 pixels, else -1, which
    // tells the caller to keep its normal value. The sizes given to
    // ZeScreenFont::setScreenSizeSource stand in for the screens. GUI thread only.
    static int screenFontSize(int screen = -1);      // 20
    static int screenDragThreshold(int screen = -1); // 50
    static int screenMenuWidth(int screen = -1);     // 150
    // The rule itself, for a given available size.
    static bool isLargeScreenArea(int width, int height);

    // The file the reader uses, or an empty text when there is none.
    QString fileName() const;
    // The executable folder the reader searches from.
    QString executableFolder() const { return m_executableFolder; }
    // Searches and opens the setup file again, so that a file changed (or
    // added, or removed) since the last read is what the next sections give.
    void reload();

private:
    QMap<QString, QVariant> readSection(const QString& section);

    QSettings* m_settings = nullptr;
    QString m_executableFolder;
    QMutex m_mutex;
};

// The value of `key` in a section map, or `whenAbsent` when the map lacks it.
template <typename T> T zeSetupValue(const QMap<QString, T>& section, const QString& key, const T& whenAbsent)
{
    const auto it = section.constFind(key);
    return it == section.constEnd() ? whenAbsent : it.value();
}
