/*
 * Opens one ini file in the constructor, caches its group names and answers all later queries from
 * that open object. annotations() picks a group from the cache, builds each key from
 * positionPrefix() and a line number, and collects the values that hold text. Without a file, the
 * list and the file name come back empty. Since annotations() changes the current group of the
 * shared settings object, calls on one reader must not overlap.
 */
#include "ZeAnnotationSettings.h"

#include "ZeIniFile.h"
#include "ZeResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSettings>

ZeAnnotationSettings* ZeAnnotationSettings::instance()
{
    static ZeAnnotationSettings* settings = new ZeAnnotationSettings(QCoreApplication::applicationDirPath());
    return settings;
}

ZeAnnotationSettings::ZeAnnotationSettings(const QString& executableFolder)
{
    ZeResources::init();
    const QStringList folders = zeConfigFolders(executableFolder);
    // The search list is process-wide: a second reader made over another folder replaces it for
    // every "annotation:" path.
    QDir::setSearchPaths(QStringLiteral("annotation"), folders);
    m_settings = zeOpenIniFile(folders, QStringLiteral("annotation.ini"));
    if (m_settings)
        m_sections = m_settings->childGroups();
}

ZeAnnotationSettings::~ZeAnnotationSettings()
{
    delete m_settings;
}

QString ZeAnnotationSettings::fileName() const
{
    return m_settings ? m_settings->fileName() : QString();
}

QString ZeAnnotationSettings::positionPrefix(int position)
{
    static const char* const prefixes[] = {"top_left_",      "top_center_",   "top_right_",
                                           "center_left_",   "center_right_", "bottom_left_",
                                           "bottom_center_", "bottom_right_"};
    if (position < 0 || position > 7)
        return QString();
    return QString::fromLatin1(prefixes[position]);
}

QList<tag_Annotation> ZeAnnotationSettings::annotations(const QString& section, int position) const
{
    QList<tag_Annotation> list;
    if (!m_settings)
        return list;
    // The fallback works on whole sections: an existing section with no lines at this position
    // gives an empty list, not the DEFAULT lines.
    const QString group = m_sections.contains(section) ? section : QStringLiteral("DEFAULT");
    const QString prefix = positionPrefix(position);
    m_settings->beginGroup(group);
    for (int line = 1; line <= 20; ++line) {
        const QString text = zeIniValue(m_settings->value(prefix + QString::number(line))).toString();
        if (text.isEmpty())
            continue;
        tag_Annotation entry;
        entry.templateText = text;
        entry.position = position;
        entry.line = line;
        list.append(entry);
    }
    // Must pair with beginGroup(), or the next call would look for its group inside this one.
    m_settings->endGroup();
    return list;
}

QStringList ZeAnnotationSettings::placeholderTokens(const QString& text)
{
    // The inverted greediness makes ".*" stop at the nearest "@", so "@A@ x @B@" gives "@A@" and
    // "@B@" instead of one long match.
    static const QRegularExpression placeholder(QStringLiteral("@.*@"),
                                                QRegularExpression::InvertedGreedinessOption);
    QStringList tokens;
    QRegularExpressionMatchIterator it = placeholder.globalMatch(text);
    while (it.hasNext()) {
        const QString token = it.next().captured(0);
        if (!tokens.contains(token))
            tokens.append(token);
    }
    return tokens;
}
