#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

class QSettings;

// One line of annotation text. The layout reader fills the template, the
// position and the line; the overlay and the print and export renderers fill
// the text to draw, its colour and its font. firstText stays empty.
struct tag_Annotation
{
    QString firstText;
    QString text;
    QString templateText;
    QColor color;
    QFont font;
    int position = 0;
    int line = 0;
};

// Reader of "annotation.ini": for each modality, up to twenty template lines
// at each of the eight positions around an image. The file is searched first
// in the configuration folder beside the executable's folder ("/../config"),
// then among the compiled-in resources; a copy that does not parse gives way
// to the next one, and the first usable copy is used alone.
class ZeAnnotationSettings
{
public:
    // The process-wide reader, made on first use over the executable's folder
    // and never deleted.
    static ZeAnnotationSettings* instance();

    explicit ZeAnnotationSettings(const QString& executableFolder);
    ~ZeAnnotationSettings();
    ZeAnnotationSettings(const ZeAnnotationSettings&) = delete;
    ZeAnnotationSettings& operator=(const ZeAnnotationSettings&) = delete;

    // The lines of `position` (0 top left .. 7 bottom right) in `section`, or
    // in "DEFAULT" when the file has no such section (exact case), in line order.
    QList<tag_Annotation> annotations(const QString& section, int position) const;

    // The key prefix of a position ("top_left_" ...; empty for any other number).
    static QString positionPrefix(int position);

    // The distinct "@keyword@" tokens of a template line, in order.
    static QStringList placeholderTokens(const QString& text);

    QStringList sections() const { return m_sections; }
    // The file in use, or an empty text when there is none.
    QString fileName() const;

private:
    QSettings* m_settings = nullptr;
    QStringList m_sections;
};
