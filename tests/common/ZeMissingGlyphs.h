#pragma once

// How many glyphs of a text, laid out in a font as a view lays it out (with
// Qt's font fallback), are the missing glyph (index 0, drawn as a box).

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>
#include <QStringList>
#include <QTextLayout>

// The families the layout used go to `families` where given.
inline int zeMissingGlyphs(const QString& text, const QFont& font, QStringList* families = nullptr)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int missing = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        if (families)
            *families << run.rawFont().familyName();
        for (const quint32 glyph : run.glyphIndexes())
            missing += glyph == 0 ? 1 : 0;
    }
    return missing;
}
