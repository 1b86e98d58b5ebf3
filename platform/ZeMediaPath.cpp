/*
 * Turns a file reference of a medium into a path under the medium's folder. resolve() splits the
 * reference into components, tries them as written, then walks down one directory at a time
 * through matchComponent(), which searches cached listings. An existing path is returned only
 * after isConfined() has compared its canonical form with the folder's. Listings and canonical
 * folders stay in the object, so a change on disk after their first use can go unnoticed.
 */
#include "ZeMediaPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// An ISO 9660 name without its version suffix (";1") and one trailing ".".
QString plainName(const QString& name)
{
    QString result = name;
    const int semicolon = result.lastIndexOf(QLatin1Char(';'));
    if (semicolon >= 0) {
        // Only digits running to the end of the name make a version: "IMG.;1" becomes "IMG." here
        // and "IMG" below, while "A;" and "A;1B" keep their semicolon.
        bool digits = semicolon + 1 < result.size();
        for (int i = semicolon + 1; i < result.size() && digits; ++i)
            digits = result.at(i).isDigit();
        if (digits)
            result.truncate(semicolon);
    }
    if (result.endsWith(QLatin1Char('.')))
        result.chop(1);
    return result;
}

bool isRefusedComponent(const QString& component)
{
    return component.isEmpty() || component == QLatin1String(".") || component == QLatin1String("..") ||
           component.contains(QLatin1Char(':')) || component.contains(QChar(0));
}

} // namespace

ZeMediaPath::ZeMediaPath(const QString& mediumFolder)
{
    m_folder = QDir::cleanPath(QDir(mediumFolder).absolutePath());
    // Empty when the folder does not exist; isConfined() then accepts nothing.
    m_canonicalFolder = QFileInfo(m_folder).canonicalFilePath();
}

// The reference points into m_listings and may dangle after the next insertion there, so finish
// with it before asking for another directory. A directory that cannot be read yields an empty
// listing, which is cached as well.
const ZeMediaPath::Listing& ZeMediaPath::listing(const QString& directory)
{
    auto it = m_listings.find(directory);
    if (it != m_listings.end())
        return it.value();
    Listing result;
    const QStringList names = QDir(directory).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        result.exact.insert(name, name);
        const QString plain = plainName(name);
        // Names are visited in sorted order and the first one keeps the key: with "IMG;1" and
        // "IMG;2" on the medium, "IMG" gives "IMG;1".
        if (!result.plain.contains(plain))
            result.plain.insert(plain, name);
        const QString folded = plain.toLower();
        if (!result.folded.contains(folded))
            result.folded.insert(folded, name);
    }
    return m_listings.insert(directory, result).value();
}

QString ZeMediaPath::matchComponent(const QString& directory, const QString& component)
{
    const Listing& entries = listing(directory);
    auto exact = entries.exact.constFind(component);
    if (exact != entries.exact.constEnd())
        return exact.value();
    // Case still counts in this step: for "IMG1" among "img1" and "IMG1.;1", the second is chosen
    // before the folded table is asked.
    const QString plain = plainName(component);
    auto samePlain = entries.plain.constFind(plain);
    if (samePlain != entries.plain.constEnd())
        return samePlain.value();
    auto folded = entries.folded.constFind(plain.toLower());
    if (folded != entries.folded.constEnd())
        return folded.value();
    return QString();
}

QString ZeMediaPath::canonicalPath(const QString& path)
{
    // One lstat() tells a missing entry and a symbolic link from a plain one.
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QString();
    if (S_ISLNK(status.st_mode))
        return QFileInfo(path).canonicalFilePath();
    // The canonical form of a plain entry is that of its folder plus its
    // name; folders are resolved once per pass.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // For "/cdrom" the slash is at 0 and the folder is "/"; the return below then avoids building
    // "//cdrom".
    const QString folder = slash > 0 ? path.left(slash) : QStringLiteral("/");
    auto it = m_canonicalFolders.constFind(folder);
    if (it == m_canonicalFolders.constEnd())
        it = m_canonicalFolders.insert(folder, QFileInfo(folder).canonicalFilePath());
    if (it.value().isEmpty())
        return QString();
    const QString name = path.mid(slash + 1);
    return it.value() == QLatin1String("/") ? it.value() + name : it.value() + QLatin1Char('/') + name;
}

bool ZeMediaPath::isConfined(const QString& path)
{
    const QString canonical = canonicalPath(path);
    if (canonical.isEmpty() || m_canonicalFolder.isEmpty())
        return false;
    if (canonical == m_canonicalFolder)
        return true;
    // The closing separator keeps a sibling out: "/media/cd2/x" starts with "/media/cd" but not
    // with "/media/cd/".
    const QString root = m_canonicalFolder.endsWith(QLatin1Char('/')) ? m_canonicalFolder
                                                                      : m_canonicalFolder + QLatin1Char('/');
    return canonical.startsWith(root);
}

QString ZeMediaPath::resolve(const QString& referencedFileId)
{
    if (referencedFileId.isEmpty())
        return QString();
    QString id = referencedFileId;
    // Both separators split the reference, so "A/../B" becomes three components and is refused for
    // its "..".
    id.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QStringList components = id.split(QLatin1Char('\\'));
    // An absolute reference starts with a separator and so with an empty component.
    for (const QString& component : components)
        if (isRefusedComponent(component))
            return QString();

    const QString literal = m_folder + QLatin1Char('/') + components.join(QLatin1Char('/'));
    struct stat status;
    // lstat() sees the link itself, so a link with a missing target counts as existing here and is
    // refused, having no canonical path.
    if (::lstat(QFile::encodeName(literal).constData(), &status) == 0)
        return isConfined(literal) ? literal : QString();

    QString current = m_folder;
    for (const QString& component : components) {
        const QString match = matchComponent(current, component);
        if (match.isEmpty()) {
            // A missing file: give the literal path, unless what exists of it
            // already leads out of the medium.
            return current == m_folder || isConfined(current) ? literal : QString();
        }
        // The name found on disk is appended, not the one asked for: "DICOM\IM1" may grow into
        // "dicom" and then "dicom/im1.;1".
        current += QLatin1Char('/') + match;
    }
    return isConfined(current) ? current : QString();
}
