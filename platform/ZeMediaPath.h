#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Resolves the file references of a medium (DICOMDIR ReferencedFileID values,
// components separated by backslashes, written for a case-insensitive file
// system) on a case-sensitive one, and keeps them inside the medium's folder.
//
// A reference is refused (empty result) when it is empty or absolute, or when
// a component is empty, ".", "..", or holds ":" or NUL. Otherwise the literal
// path is taken when it exists; else each component is matched against its
// directory's listing without regard to case, ignoring an ISO 9660 version
// suffix (";1") and one trailing "." on both sides, an exact-case match
// preferred. A component without a match gives the literal path (a missing
// file). An existing result whose canonical path lies outside the medium's
// folder (a symbolic link pointing out) is refused.
//
// Directory listings are cached for the life of the object: use one object
// per pass over a medium.
class ZeMediaPath
{
public:
    explicit ZeMediaPath(const QString& mediumFolder);

    QString resolve(const QString& referencedFileId);

    // The folder the references are relative to, without a trailing "/".
    QString mediumFolder() const { return m_folder; }

private:
    struct Listing
    {
        QHash<QString, QString> exact;  // name -> name
        QHash<QString, QString> plain;  // name without ";n" and trailing "." -> name
        QHash<QString, QString> folded; // the same in lower case -> name
    };

    const Listing& listing(const QString& directory);
    QString matchComponent(const QString& directory, const QString& component);
    QString canonicalPath(const QString& path);
    bool isConfined(const QString& path);

    QString m_folder;
    QString m_canonicalFolder;
    QHash<QString, Listing> m_listings;
    QHash<QString, QString> m_canonicalFolders; // folder -> its canonical path
};
