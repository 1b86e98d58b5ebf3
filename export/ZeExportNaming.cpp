#include "ZeExportNaming.h"

#include "ZeUtilities.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace {

// Bytes of UTF-8 the ID and name part may take; with the stamp and a "_N"
// suffix the folder name stays well within NAME_MAX (255 bytes).
constexpr int maxNameBytes = 200;

QString withoutSpaces(const QString& text)
{
    QString value = text.trimmed();
    value.remove(QLatin1Char(' '));
    return value;
}

// The longest leading part of `text` whose UTF-8 form is at most `bytes` long,
// never cutting a character (or a surrogate pair) apart.
QString cutToUtf8Bytes(const QString& text, int bytes)
{
    if (text.toUtf8().size() <= bytes)
        return text;
    int used = 0;
    int i = 0;
    while (i < text.size()) {
        const int step = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const int size = text.mid(i, step).toUtf8().size();
        if (used + size > bytes)
            break;
        used += size;
        i += step;
    }
    return text.left(i);
}

} // namespace

QString zeExportFolderName(const QString& patientId, const QString& patientName, const QDateTime& now)
{
    const QString stamp = now.toString(QStringLiteral("yyyyMMddhhmmss"));
    QString name = withoutSpaces(patientId) + withoutSpaces(patientName);
    sanitizeFileName(name);
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('_');
    }
    name = cutToUtf8Bytes(name, maxNameBytes);
    if (name.isEmpty())
        return QStringLiteral("ZELV_EXP%1").arg(stamp);
    return name + stamp;
}

// Paths are joined, never formatted: a "%" and a digit in the folder or the
// name the user gave are text like any other.
bool zeCreateExportDir(const QString& parent, QString& path, const QString& name)
{
    // One new folder inside `parent`, never a path that leads elsewhere.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QChar(0))) {
        path.clear();
        return false;
    }
    QDir folder(parent);
    path = parent + QLatin1Char('/') + name;
    if (!QFileInfo::exists(path))
        return folder.mkdir(name);
    int n = 1;
    auto numbered = [&name](int number) { return name + QLatin1Char('_') + QString::number(number); };
    path = parent + QLatin1Char('/') + numbered(n);
    while (QFileInfo::exists(path)) {
        ++n;
        path = parent + QLatin1Char('/') + numbered(n);
    }
    return folder.mkdir(numbered(n));
}

QString zeCreateExportFileName(const QString& folder, const QString& extension)
{
    for (int n = 1;; ++n) {
        QString file = folder + QLatin1Char('/') + QString::number(n);
        if (!extension.isEmpty())
            file += QLatin1Char('.') + extension;
        if (!QFileInfo::exists(file))
            return file;
    }
}

bool zeExportBirthDate(const QString& typed, QString* date)
{
    const QString text = typed.trimmed();
    const QStringList defaults{QStringLiteral("ANONIMOUS"),
                               QCoreApplication::translate("DicomPage", "ANONIMOUS"),
                               QCoreApplication::translate("ZeExportWizard", "ANONIMOUS")};
    for (const QString& value : defaults) {
        if (text.compare(value, Qt::CaseInsensitive) == 0) {
            date->clear();
            return true;
        }
    }
    for (const char* format : {"yyyyMMdd", "dd/MM/yyyy", "dd.MM.yyyy"}) {
        const QDate parsed = QDate::fromString(text, QLatin1String(format));
        if (parsed.isValid() && parsed.year() >= 1000) {
            *date = parsed.toString(QStringLiteral("yyyyMMdd"));
            return true;
        }
    }
    return false;
}
