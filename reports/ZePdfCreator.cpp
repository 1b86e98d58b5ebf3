/*
 * Draws one report entry as an A4 PDF with libharu, placing elements as an ini layout tells, one
 * section an element, in centimetres from the top left corner. The constructor opens the layout
 * and the source; create() then runs layoutPass twice: sections not marked "Fixed" flow first and
 * may add pages, then the fixed ones are repeated on each page. Text takes either a standard font
 * or, for letters those lack, TrueType faces whose data is patched just before saving. The drawing
 * methods share m_page, m_currentPage and the layout's open group, so they work only inside
 * layoutPass.
 */
#include "ZePdfCreator.h"

#include "ZePdfText.h"

#include "app/ZeIniFile.h"
#include "dicom/ZeDicomTexts.h"
#include "dicom/ZePath.h"
#include "dicom/ZeReportFile.h"
#include "platform/ZeExecutablePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QRectF>
#include <QRegExp>
#include <QRegularExpression>
#include <QSettings>
#include <QTextBoundaryFinder>
#include <QTextCodec>
#include <QVector>

#include <hpdf.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {


// Names are matched exactly, case included; standardFontName replaces whatever is not listed here.
const QStringList& standardFonts()
{
    static const QStringList fonts = {
        "Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique",
        "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
        "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic",
        "Symbol", "ZapfDingbats"};
    return fonts;
}

// The encoding of the standard fonts taken (WinAnsi).
QTextCodec* winAnsi()
{
    // Qt owns the codec and returns null if it has none of that name, which is why drawTextBox
    // tests the pointer.
    static QTextCodec* codec = QTextCodec::codecForName("windows-1252");
    return codec;
}

// TrueType files store numbers high byte first: the bytes 01 2C give 300. The caller must make
// sure that two bytes can be read.
quint16 bigEndian16(const uchar* p)
{
    return quint16((p[0] << 8) | p[1]);
}

// libharu embeds only the glyphs it marked as used. The parts of a composite
// glyph it marks only up to glyph 32767 (it reads their numbers as signed),
// so in a large font such glyphs (the Hangul syllables of a CJK font) would
// be written empty. Their parts are marked here, from the font file, before
// the document is saved.
void markCompositeParts(HPDF_Doc doc, const char* fontName, const QString& fontPath)
{
    HPDF_FontDef def = fontName ? HPDF_GetFontDef(doc, fontName) : nullptr;
    // A failed lookup leaves its error on the document, and later libharu calls would then be
    // refused.
    HPDF_ResetError(doc);
    // The cast below is valid only for a TrueType definition; other kinds keep a different
    // structure behind attr.
    if (!def || def->type != HPDF_FONTDEF_TYPE_TRUETYPE || !def->attr)
        return;
    auto* attr = static_cast<HPDF_TTFontDefAttr>(def->attr);
    if (!attr->embedding || !attr->glyph_tbl.flgs || !attr->glyph_tbl.offsets)
        return;
    QFile font(fontPath);
    if (!font.open(QIODevice::ReadOnly))
        return;
    const int glyphs = attr->num_glyphs;
    // The short form of the glyph table stores offsets halved, so a stored 150 means byte 300; the
    // long form stores them as they are.
    const qint64 scale = attr->header.index_to_loc_format == 0 ? 2 : 1;
    // A work list, started with the glyphs the drawn text uses. Parts found on the way join it, so
    // a composite made of composites is followed down to its last part.
    QVector<int> pending;
    for (int g = 0; g < glyphs; ++g) {
        if (attr->glyph_tbl.flgs[g])
            pending.append(g);
    }
    while (!pending.isEmpty()) {
        const int g = pending.takeLast();
        const qint64 start = qint64(attr->glyph_tbl.offsets[g]) * scale;
        // The offset table has one entry more than there are glyphs, so g + 1 is valid for the
        // last glyph too.
        const qint64 end = qint64(attr->glyph_tbl.offsets[g + 1]) * scale;
        // A glyph starts with a 10-byte header (outline count and four bounds). Anything shorter
        // has no outline, as with a space.
        if (end - start < 10 || !font.seek(attr->glyph_tbl.base_offset + start))
            continue;
        const QByteArray bytes = font.read(std::min<qint64>(end - start, 4096));
        const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
        const int size = bytes.size();
        // A negative outline count is what marks a composite glyph.
        if (size < 10 || qint16(bigEndian16(data)) >= 0)
            continue; // a simple glyph
        int at = 10;
        quint16 flags = 0;
        do {
            // Flags and part number take four bytes; a record cut off by the end of the data ends
            // the walk instead of reading past it.
            if (at + 4 > size)
                break;
            flags = bigEndian16(data + at);
            const int part = bigEndian16(data + at + 2);
            // Steps over one part record, whose length depends on its flags: offsets of two or
            // four bytes, then a scale of none, two, four or eight. With flags 0x0029 it is 4 + 4
            // + 2 = 10 bytes, and bit 0x0020 says that another record follows.
            at += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008)
                at += 2;
            else if (flags & 0x0040)
                at += 4;
            else if (flags & 0x0080)
                at += 8;
            // The range test keeps a damaged part number inside the flag table. Skipping marked
            // glyphs queues each part once at most, so glyphs that refer to each other cannot loop
            // forever.
            if (part < glyphs && !attr->glyph_tbl.flgs[part]) {
                attr->glyph_tbl.flgs[part] = 1;
                pending.append(part);
            }
        } while (flags & 0x0020);
    }
}

// The TrueType font's texts are written as two-byte codes equal to their
// Unicode values (Identity-H). libharu gives that font a ToUnicode map in
// the form of an encoding CMap (cidrange operators), which readers reject:
// text copied or searched from the report would be lost. The map is written
// again here as the identity from codes to Unicode values, in bfrange form,
// over the Basic Multilingual Plane without the surrogates.
QByteArray identityToUnicodeMap()
{
    // High bytes of the codes, without D8 to DF, which are surrogates: 248 remain. Each gets a
    // range of its own because within a bfrange only the last byte may vary.
    QList<int> leads;
    for (int lead = 0; lead < 256; ++lead) {
        if (lead < 0xD8 || lead > 0xDF)
            leads << lead;
    }
    QByteArray map = "/CIDInit /ProcSet findresource begin\n"
                     "12 dict begin\n"
                     "begincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n"
                     "/CMapType 2 def\n"
                     "1 begincodespacerange\n"
                     "<0000> <FFFF>\n"
                     "endcodespacerange\n";
    // At most 100 entries a block.
    for (int first = 0; first < leads.size(); first += 100) {
        // The 248 ranges come out as blocks of 100, 100 and 48.
        const int count = std::min<int>(100, leads.size() - first);
        map += QByteArray::number(count) + " beginbfrange\n";
        for (int i = first; i < first + count; ++i) {
            // Two hex digits are needed even for small values: 10 becomes "0A" and gives the line
            // "<0A00> <0AFF> <0A00>".
            const QByteArray lead = QByteArray::number(leads.at(i), 16).rightJustified(2, '0').toUpper();
            map += "<" + lead + "00> <" + lead + "FF> <" + lead + "00>\n";
        }
        map += "endbfrange\n";
    }
    map += "endcmap\n"
           "CMapName currentdict /CMap defineresource pop\n"
           "end\n"
           "end\n";
    return map;
}

// Replaces the content of the font's existing map stream in place, so the font's reference to it
// stays valid. It has to run before the save, which writes the stream out.
void writeToUnicodeMap(HPDF_Doc doc, const char* fontName)
{
    // A font is found by name and encoding together, so "UTF-8" must be the encoding the face was
    // loaded with; otherwise nothing is found and the map stays as it was.
    HPDF_Font font = fontName ? HPDF_Doc_FindFont(doc, fontName, "UTF-8") : nullptr;
    HPDF_ResetError(doc);
    if (!font || !font->attr)
        return;
    auto* attr = static_cast<HPDF_FontAttr>(font->attr);
    // Only the map that stands as the font's ToUnicode entry.
    if (attr->type != HPDF_FONT_TYPE0_TT || !attr->cmap_stream || !attr->cmap_stream->stream ||
        HPDF_Dict_GetItem(font, "ToUnicode", HPDF_OCLASS_DICT) != attr->cmap_stream) {
        HPDF_ResetError(doc);
        return;
    }
    // The old content has to go first, since writing appends to the stream.
    HPDF_MemStream_FreeData(attr->cmap_stream->stream);
    const QByteArray map = identityToUnicodeMap();
    HPDF_Stream_Write(attr->cmap_stream->stream, reinterpret_cast<const HPDF_BYTE*>(map.constData()),
                      HPDF_UINT(map.size()));
    HPDF_ResetError(doc);
}

// Breaks a text drawn in the TrueType font into lines no wider than
// `width` points at the places Unicode allows (between any two Chinese,
// Japanese or Korean characters, at the spaces of other scripts), since
// libharu breaks lines at spaces only. Existing line breaks stay.
QString wrapUnicode(const std::function<double(const QString&)>& widthOf, const QString& text, double width)
{
    // Widths come from the caller's function, so lines are measured with the same faces that later
    // draw them. An empty paragraph skips the inner loop and still adds one empty line, which
    // keeps blank lines.
    QStringList out;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        QString line;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, paragraph);
        int from = 0;
        while (from < paragraph.size()) {
            int to = finder.toNextBoundary();
            // The finder answers -1 when it has no further boundary; the rest of the paragraph is
            // then the last piece.
            if (to < 0)
                to = paragraph.size();
            const QString piece = paragraph.mid(from, to - from);
            from = to;
            // The second test ignores outer spaces: a word that fits stays on the line even if the
            // space after it passes the edge.
            if (widthOf(line + piece) <= width || widthOf((line + piece).trimmed()) <= width) {
                line += piece;
                continue;
            }
            // The line is closed before the piece is looked at again. With a width of 100, a line
            // of 80 and a piece of 30, the 80 go out and the piece starts a new line, whole,
            // through the loop below.
            if (!line.isEmpty()) {
                out << line.trimmed();
                line.clear();
            }
            // A piece wider than the line is cut between its characters.
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, piece);
            int start = 0;
            for (int end = characters.toNextBoundary(); end > 0; end = characters.toNextBoundary()) {
                const QString character = piece.mid(start, end - start);
                start = end;
                // The test for an empty line lets a single character wider than the box take a
                // line of its own; without it, empty lines would be added before such a character.
                if (!line.isEmpty() && widthOf(line + character) > width) {
                    out << line;
                    line.clear();
                }
                line += character;
            }
        }
        out << line;
    }
    return out.join(QLatin1Char('\n'));
}

// Symbol and ZapfDingbats carry their own encoding, so they are asked for without one. The result
// may be null when libharu refuses the font; drawEncodedBox checks for that.
HPDF_Font pdfFont(HPDF_Doc doc, const QString& name)
{
    const QByteArray font = ZePdfCreator::standardFontName(name).toLatin1();
    const bool ownEncoding = font == "Symbol" || font == "ZapfDingbats";
    return HPDF_GetFont(doc, font.constData(), ownEncoding ? nullptr : "WinAnsiEncoding");
}

// The key is looked up in the group now open, so the answer depends on the section layoutPass has
// entered.
QString settingText(QSettings* s, const QString& key)
{
    return zeIniValue(s->value(key)).toString();
}

double settingReal(QSettings* s, const QString& key, double fallback)
{
    bool ok = false;
    const double v = settingText(s, key).toDouble(&ok);
    return ok && std::isfinite(v) ? v : fallback;
}

// A text box's page scale (points a centimetre) and the page's height; the
// box's left edge and width after the indent.
struct BoxScale
{
    // On A4, about 595 by 842 points, both scales come to about 28.35.
    double sx = 1.0;
    double sy = 1.0;
    double pageHeight = 0.0;
};
BoxScale indentedBox(HPDF_Page page, int indent, double* left, double* width)
{
    // The box's own left edge is the unit of indentation. Left 2, width 17 and indent 2 give width
    // 17 - 2 * 2 = 13 and left 4. The width must be computed first, while left still holds its old
    // value.
    if (indent != 0) {
        *width = *width - indent * *left;
        *left = indent * *left;
    }
    const double pageW = HPDF_Page_GetWidth(page);
    const double pageH = HPDF_Page_GetHeight(page);
    return {pageW / 21.0, pageH / 29.7, pageH};
}

// Names are compared exactly; an unknown or empty one means left.
HPDF_TextAlignment alignment(const QString& align)
{
    if (align == QLatin1String("Right"))
        return HPDF_TALIGN_RIGHT;
    if (align == QLatin1String("Center"))
        return HPDF_TALIGN_CENTER;
    if (align == QLatin1String("Justify"))
        return HPDF_TALIGN_JUSTIFY;
    return HPDF_TALIGN_LEFT;
}

} // namespace

ZePdfCreator::ZePdfCreator(const ZeReportEntry& entry, const QString& layoutFile, const QString& extraFolder)
    : m_entry(entry)
{
    // A prepared entry needs neither layout nor source, and create() returns at once for it.
    if (m_entry.prepared)
        return;
    QStringList folders;
    if (!extraFolder.isEmpty())
        folders << extraFolder;
    folders << zeConfigFolders(zeExecutableFolder());
    m_layout = zeOpenIniFile(folders, layoutFile);
    // childGroups answers relative to the open group, so the names are taken once here, before
    // layoutPass starts to open groups.
    if (m_layout)
        m_sections = m_layout->childGroups();
    m_file = std::make_unique<ZeReportFile>(m_entry.sourcePath);
}

// The layout belongs to this object. The document is freed here only if create() has not done so,
// which it shows by setting the pointer to null.
ZePdfCreator::~ZePdfCreator()
{
    if (m_document)
        HPDF_Free(m_document);
    delete m_layout;
}

// mkpath also succeeds when the folder is already there.
bool ZePdfCreator::ensureFolder() const
{
    const QString folder = QFileInfo(m_entry.pdfPath).absolutePath();
    return QDir().mkpath(folder);
}

// All paths return true; whether a PDF was written is told by m_entry.prepared, set only after a
// successful save. A file already present at the target path is left as it is.
bool ZePdfCreator::create()
{
    if (m_entry.prepared || m_entry.pdfPath.isEmpty() || QFileInfo::exists(m_entry.pdfPath))
        return true;
    ensureFolder();
    // An encapsulated document is taken out of its source instead of being drawn. If that fails, a
    // blank page takes its place.
    if (m_entry.encapsulated) {
        if (!writeEncapsulated())
            writeEmptyPdf();
        return true;
    }
    // Without an error handler libharu does not call back but keeps the error on the document.
    // Hence the checks of return values and the many resets.
    m_document = HPDF_New(nullptr, nullptr);
    if (!m_document)
        return true;
    m_page = HPDF_AddPage(m_document);
    HPDF_Page_SetSize(m_page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
    m_currentPage = 1;
    m_pageCount = 1;
    // The flowing sections must come first: they decide how many pages there are, and the loop
    // below needs that number to repeat the fixed sections on each page.
    layoutPass(1);
    for (int i = 0; i < m_pageCount; ++i) {
        // Page numbers count from 1, libharu's indexes from 0. The number is set before drawing
        // because the keyword PageNumber reads it.
        m_currentPage = i + 1;
        m_page = HPDF_GetPageByIndex(m_document, HPDF_UINT(i));
        if (m_page)
            layoutPass(0);
    }
    // An error left by the last element would otherwise make the save fail.
    HPDF_ResetError(m_document);
    // The faces exist only if some text needed them. Both repairs wait until all text is drawn,
    // since drawing is what marks the glyphs in use.
    if (m_faces) {
        for (const ZePdfFaces::Used& face : m_faces->used()) {
            markCompositeParts(m_document, face.name, face.path);
            writeToUnicodeMap(m_document, face.name);
        }
    }
    if (HPDF_SaveToFile(m_document, QFile::encodeName(m_entry.pdfPath).constData()) == HPDF_OK)
        m_entry.prepared = true;
    // The page and the faces' fonts belong to the document, so the pointers to them are dropped
    // along with it.
    HPDF_Free(m_document);
    m_document = nullptr;
    m_page = nullptr;
    m_faces.reset();
    return true;
}

// Writes a single blank A4 page through a document of its own, leaving m_document alone. The entry
// counts as prepared only if the save succeeds.
void ZePdfCreator::writeEmptyPdf()
{
    HPDF_Doc doc = HPDF_New(nullptr, nullptr);
    if (!doc)
        return;
    HPDF_Page page = HPDF_AddPage(doc);
    HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
    if (HPDF_SaveToFile(doc, QFile::encodeName(m_entry.pdfPath).constData()) == HPDF_OK)
        m_entry.prepared = true;
    HPDF_Free(doc);
}

bool ZePdfCreator::writeEncapsulated()
{
    // m_file is null for an entry that was prepared when this object was made.
    if (!m_file || !m_file->writeEncapsulatedPdf(m_entry.pdfPath))
        return false;
    m_entry.prepared = true;
    return true;
}

// A name outside the list, such as "Arial" or "helvetica" in lower case, becomes "Helvetica".
QString ZePdfCreator::standardFontName(const QString& name)
{
    return standardFonts().contains(name) ? name : QStringLiteral("Helvetica");
}

// Moves to the following page, adding it only if it does not exist. When one section has already
// run on to page 2, a later section that overflows page 1 continues on that same page 2. Returns
// false at MaxPages or when no page can be added.
bool ZePdfCreator::nextPage()
{
    if (m_currentPage >= MaxPages)
        return false;
    ++m_currentPage;
    HPDF_Page page = HPDF_GetPageByIndex(m_document, HPDF_UINT(m_currentPage - 1));
    // Asking for a page past the end is expected here; its error must be cleared or HPDF_AddPage
    // would be refused.
    HPDF_ResetError(m_document);
    if (!page) {
        page = HPDF_AddPage(m_document);
        if (!page)
            return false;
        m_pageCount = m_currentPage;
    }
    m_page = page;
    HPDF_Page_SetSize(m_page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
    return true;
}

// Pass 1 draws the flowing sections and pass 0 the fixed ones, on the current page. Each section's
// group stays open while its element is drawn, because the drawing methods read further settings
// from it.
void ZePdfCreator::layoutPass(int pass)
{
    if (!m_layout)
        return;
    for (const QString& section : qAsConst(m_sections)) {
        m_layout->beginGroup(section);
        m_section = section;
        const bool fixed = settingText(m_layout, "Type") == QLatin1String("Fixed");
        if ((fixed && pass == 0) || (!fixed && pass == 1)) {
            // Each flowing section starts again on page 1, wherever the one before it ended, so
            // sections run through the pages independently of each other.
            if (!fixed) {
                m_currentPage = 1;
                m_pageCount = std::max(m_pageCount, 1);
                m_page = HPDF_GetPageByIndex(m_document, 0);
            }
            // -1 stands for a missing value. The text boxes take a top of -1 as "no room on this
            // page".
            const double left = settingReal(m_layout, "Left", -1);
            const double top = settingReal(m_layout, "Top", -1);
            const double width = settingReal(m_layout, "Width", -1);
            const double height = settingReal(m_layout, "Height", -1);
            const QString text = settingText(m_layout, "Text");
            // "Referto", "Rect" and "Image" are reserved words that choose the kind of element;
            // any other text is a template to be printed.
            if (text == QLatin1String("Referto")) {
                drawReportBody(left, top, width, height);
            } else if (text == QLatin1String("Rect")) {
                // Moves the left and top edges out by 0.2 and keeps the others: left 2 and width
                // 10 become 1.8 and 10.2, so the right edge stays at 12.
                drawRect(left - 0.2, top - 0.2, width + 0.2, height + 0.2, settingReal(m_layout, "Line", 1),
                         settingReal(m_layout, "Dash", 0));
            } else if (text == QLatin1String("Image")) {
                const QString name = settingText(m_layout, "Image");
                QDir::setSearchPaths("image", {zeExecutableFolder() + "/../res"});
                // The file's own path: libharu reads the file itself and knows
                // nothing of search paths.
                QString file = "image:" + name;
                if (!name.isEmpty() && QFileInfo::exists(file))
                    file = QFileInfo(file).absoluteFilePath();
                // An image that is not found gives way to the built-in logo. Without that, the
                // bare name is passed on, and drawImage draws nothing if no such file exists.
                if (name.isEmpty() || !QFileInfo::exists(file))
                    file = QFileInfo::exists(":/resources/logo_stampa.jpg") ? QStringLiteral(":/resources/logo_stampa.jpg")
                                                                             : name;
                drawImage(left, top, width, height, file);
            } else if (!text.isEmpty()) {
                const QString font = settingText(m_layout, "FontName");
                // Only flowing text may continue on further pages; fixed text too long for its box
                // is cut. Keywords are filled in first because their values may bring letters that
                // change the choice of font.
                drawTextBox(left, top, width, height, fillKeywords(text), pass == 1,
                            font.isEmpty() ? QStringLiteral("Helvetica") : font, settingReal(m_layout, "FontSize", 10),
                            settingText(m_layout, "Align"), 0);
            }
        }
        // Clears what a failed element left behind, so that the next section can still be drawn.
        HPDF_ResetError(m_document);
        m_layout->endGroup();
    }
}

// Returns the top of the box in which the text ended: the given top if it fitted, or the section's
// own Top once it has moved to another page. drawReportBody places its next block by this value.
double ZePdfCreator::drawTextBox(double left, double top, double width, double height, const QString& text,
                                 bool cont, const QString& fontName, double fontSize, const QString& align,
                                 int indent)
{
    // A text the standard fonts can hold is written in the font the layout
    // names; any other in the TrueType faces that have its letters.
    QTextCodec* codec = winAnsi();
    if (codec && codec->canEncode(text))
        return drawEncodedBox(left, top, width, height, codec->fromUnicode(text), cont, fontName, fontSize, align,
                              indent, false);
    // The faces are set up at the first text that needs them, so a report within windows-1252 goes
    // without.
    if (m_document && !m_faces)
        m_faces = std::make_unique<ZePdfFaces>(m_document);
    if (m_faces && m_faces->available())
        return drawUnicodeBox(left, top, width, height, text, cont, fontSize, align, indent, false);
    // No such font: what the standard fonts lack becomes "?".
    return drawEncodedBox(left, top, width, height, codec ? codec->fromUnicode(text) : text.toLatin1(), cont,
                          fontName, fontSize, align, indent, false);
}

// The bytes are windows-1252, one a character, so libharu's count of written bytes is also the
// position where the rest begins.
double ZePdfCreator::drawEncodedBox(double left, double top, double width, double height, const QByteArray& bytes,
                                    bool cont, const QString& fontName, double fontSize,
                                    const QString& align, int indent, bool continuation)
{
    if (!m_page)
        return top;
    const BoxScale scale = indentedBox(m_page, indent, &left, &width);
    const double pageH = scale.pageHeight;
    const double sx = scale.sx;
    const double sy = scale.sy;
    HPDF_Font font = pdfFont(m_document, fontName);
    // The size is set together with the font, before any text, because both belong to the page's
    // text state.
    if (!font || HPDF_Page_SetFontAndSize(m_page, font, HPDF_REAL(fontSize)) != HPDF_OK) {
        // A refused font or size leaves this element out.
        HPDF_ResetError(m_document);
        return top;
    }
    const QByteArray& text = bytes;
    HPDF_Page_BeginText(m_page);
    const double x = left * sx;
    // PDF measures upwards from the bottom edge, the layout downwards from the top: top 2 on a
    // page 842 points high gives about 785. A top below the page is held at 0 and counts as no
    // room.
    const double yTop = std::max(0.0, pageH - top * sy);
    // Without a positive width, or with a height of 0, there is no box to fill and the text goes
    // out as one unwrapped line.
    if (width > 0 && height != 0) {
        HPDF_UINT written = 0;
        // Text too long for the box is an expected outcome here, so it is the count in `written`,
        // not the return status, that decides what happens next.
        if (yTop > 0 && top != -1) {
            HPDF_Page_TextRect(m_page, HPDF_REAL(x), HPDF_REAL(yTop), HPDF_REAL(x + width * sx),
                               HPDF_REAL(yTop - height * sy), text.constData(), alignment(align), &written);
            HPDF_ResetError(m_document);
        }
        written = std::min<HPDF_UINT>(written, HPDF_UINT(text.size()));
        if (int(written) < text.size() || yTop <= 0 || top == -1) {
            // The text object has to be closed on the page where it was opened, before
            // continuationBox changes m_page.
            HPDF_Page_EndText(m_page);
            HPDF_ResetError(m_document);
            // A continuation that places nothing cuts the rest there, so a
            // section that can never hold a line does not add pages forever.
            if (!cont || (continuation && written == 0))
                return top;
            // With 600 of 1000 bytes written, the last 400 go on to the next page.
            const QByteArray rest = text.mid(int(written));
            QRectF next;
            if (!continuationBox(&next))
                return top;
            // The next box comes unindented from the layout, so the same indent is applied to it
            // anew.
            drawEncodedBox(next.left(), next.top(), next.width(), next.height(), rest, cont, fontName, fontSize, align,
                           indent, true);
            return next.top();
        }
    } else {
        HPDF_Page_TextOut(m_page, HPDF_REAL(x), HPDF_REAL(yTop), text.constData());
    }
    HPDF_Page_EndText(m_page);
    HPDF_ResetError(m_document);
    return top;
}

// Moves on a page and reads the section's box again from the open group, so a continuation has the
// section's full height even if the first part began halfway down.
bool ZePdfCreator::continuationBox(QRectF* box)
{
    if (!nextPage())
        return false;
    // QRectF keeps what it is given: a width or height of -1 stands for none.
    *box = QRectF(settingReal(m_layout, "Left", -1), settingReal(m_layout, "Top", -1),
                  settingReal(m_layout, "Width", -1), settingReal(m_layout, "Height", -1));
    return true;
}

// The counterpart of drawEncodedBox for TrueType text, with the same return value and the same
// rules for continuing; the lines are broken and placed here instead of by libharu.
double ZePdfCreator::drawUnicodeBox(double left, double top, double width, double height, const QString& text,
                                    bool cont, double fontSize, const QString& align, int indent, bool continuation)
{
    if (!m_page || !m_faces)
        return top;
    const BoxScale scale = indentedBox(m_page, indent, &left, &width);
    const double pageH = scale.pageHeight;
    const double sx = scale.sx;
    const double sy = scale.sy;
    // Letters are joined before measuring, since the joined forms can differ in width from the
    // single ones.
    const QString shaped = zePdfArabicForms(text);
    // Lines advance by the height of the faces' boxes, the first baseline
    // under their top, as libharu sets the lines of one font.
    double boxTop = 0.0, boxBottom = 0.0;
    m_faces->verticalBox(shaped, &boxTop, &boxBottom);
    // The faces' boxes are in thousandths of the font size. A top of 900 and a bottom of -300 at
    // size 10 give an ascent of 9, a leading of 12 and a descent of 3.
    double ascent = boxTop / 1000.0 * fontSize;
    double leading = (boxTop - boxBottom) / 1000.0 * fontSize;
    const double descent = -boxBottom / 1000.0 * fontSize;
    // Without a usable box height the lines would not advance, so a leading of 1.2 times the size
    // is used.
    if (leading <= 0.0) {
        ascent = fontSize;
        leading = fontSize * 1.2;
    }
    const double x = left * sx;
    const double yTop = std::max(0.0, pageH - top * sy);
    // With no box only the text's own line breaks count, and the width of -1 turns alignment off.
    if (width <= 0 || height == 0) {
        double baseline = yTop;
        for (const QString& line : shaped.split(QLatin1Char('\n'))) {
            drawUnicodeLine(x, baseline, -1, line, fontSize, QString());
            baseline -= leading;
        }
        return top;
    }
    // A little under the box's width, so that rounding never makes a line too long.
    const auto widthOf = [this, fontSize](const QString& line) { return m_faces->width(line, fontSize); };
    const QStringList lines = wrapUnicode(widthOf, shaped, width * sx * 0.98).split(QLatin1Char('\n'));
    // The lowest baseline that keeps descending strokes inside the box. With yTop 700, a height of
    // 100 points, ascent 9, descent 3 and leading 12, the limit is 603 and the baselines 691 to
    // 607 hold eight lines.
    const double bottom = yTop - height * sy + descent;
    int drawn = 0;
    if (yTop > 0 && top != -1) {
        double baseline = yTop - ascent;
        for (const QString& line : lines) {
            if (baseline < bottom)
                break;
            drawUnicodeLine(x, baseline, width * sx, line, fontSize, align);
            baseline -= leading;
            ++drawn;
        }
    }
    if (drawn < lines.size() || yTop <= 0 || top == -1) {
        // A continuation that places nothing cuts the rest there, so a
        // section that can never hold a line does not add pages forever.
        if (!cont || (continuation && drawn == 0))
            return top;
        // Lines not drawn are carried over as already broken.
        const QString rest = lines.mid(drawn).join(QLatin1Char('\n'));
        QRectF next;
        if (!continuationBox(&next))
            return top;
        drawUnicodeBox(next.left(), next.top(), next.width(), next.height(), rest, cont, fontSize, align, indent, true);
        return next.top();
    }
    return top;
}

// Draws one line as a row of runs, each in the face that has its letters, since a font can only be
// changed between pieces of text.
void ZePdfCreator::drawUnicodeLine(double x, double baseline, double width, const QString& line, double fontSize,
                                   const QString& align)
{
    // Reordering for right-to-left scripts is done line by line, after wrapping, because breaks
    // must be found in reading order.
    const QString visual = zePdfVisualOrder(line);
    const QList<ZePdfFaces::Run> runs = m_faces->runs(visual);
    // All runs are measured before any is drawn, as right and centred lines need the total. With x
    // 100, width 400 and total 250 the line starts at 250 or at 175; other alignments start at x.
    QVector<double> widths;
    double total = 0.0;
    for (const ZePdfFaces::Run& run : runs) {
        widths.append(m_faces->width(run.text, fontSize));
        total += widths.last();
    }
    double at = x;
    if (width > 0 && align == QLatin1String("Right"))
        at = x + width - total;
    else if (width > 0 && align == QLatin1String("Center"))
        at = x + (width - total) / 2.0;
    for (int i = 0; i < runs.size(); ++i) {
        HPDF_Font font = m_faces->font(runs.at(i).face);
        // A refused run is left out and the next one starts in its place.
        if (!font || HPDF_Page_SetFontAndSize(m_page, font, HPDF_REAL(fontSize)) != HPDF_OK) {
            HPDF_ResetError(m_document);
            continue;
        }
        HPDF_Page_BeginText(m_page);
        HPDF_Page_TextOut(m_page, HPDF_REAL(at), HPDF_REAL(baseline), runs.at(i).text.toUtf8().constData());
        HPDF_Page_EndText(m_page);
        HPDF_ResetError(m_document);
        at += widths.at(i);
    }
}

// Stacks the entry's content lines down the section's box: `t` is the top of the next block, and
// the value drawTextBox returns carries it over to a new page.
void ZePdfCreator::drawReportBody(double left, double top, double width, double height)
{
    const QString titleFont = settingText(m_layout, "TitleFontName");
    const int titleSize = int(settingReal(m_layout, "TitleFontSize", 10));
    const QString subtitleFont = settingText(m_layout, "SubtitleFontName");
    const int subtitleSize = int(settingReal(m_layout, "SubtitleFontSize", 12));
    const QString align = settingText(m_layout, "Align");
    QStringList excluded;
    // Labels to leave out stand between @ signs: "@Note@@Date@" excludes Note and Date. Containers
    // are not tested against the list.
    if (m_layout->contains("Exclude")) {
        const QRegularExpression token(QStringLiteral("@([^@]*)@"));
        auto it = token.globalMatch(settingText(m_layout, "Exclude"));
        while (it.hasNext())
            excluded << it.next().captured(1);
    }
    if (!m_entry.contentLines)
        return;
    // The same limit serves each page, because a continuation uses the section's own Top and
    // Height again.
    const double bottom = top + height;
    double t = top;
    const double pt = (m_page ? HPDF_Page_GetHeight(m_page) : 841.89) / 29.7;
    // Qt can measure fonts only with a GUI application running; otherwise half a centimetre a line
    // is assumed below.
    const bool haveFonts = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    QFont measureFont;
    measureFont.setFamily(titleFont.isEmpty() ? QStringLiteral("Helvetica") : titleFont);
    for (const ZeReportContentLine& line : qAsConst(*m_entry.contentLines)) {
        const bool container = line.label == QLatin1String("Container");
        QString block;
        if (container) {
            block = line.value;
        } else {
            if (excluded.contains(line.label))
                continue;
            block = line.label + " : " + htmlToText(line.value, 254);
        }
        // The block gets the height that remains, and its nesting level serves as indent.
        const double r = drawTextBox(left, t, width, bottom - t, block, true,
                                     container ? (titleFont.isEmpty() ? "Helvetica" : titleFont)
                                               : (subtitleFont.isEmpty() ? "Helvetica" : subtitleFont),
                                     container ? titleSize : subtitleSize, align, line.level);
        double h = 0;
        if (haveFonts) {
            h = QFontMetrics(measureFont).boundingRect(QRect(), Qt::AlignLeft, block).height() / pt;
        } else {
            h = (block.count('\n') + 1) * 0.5;
        }
        // A block takes at least 1 centimetre, so `t` moves on even after a block without height.
        const double next = r + std::max(1.0, h);
        // With bottom 25, a next top of 6 is used as it is, while 25.5 becomes -1, which makes
        // drawTextBox go straight to the following page.
        t = bottom > next ? next : -1;
        // On the last allowed page nextPage would refuse, so nothing further could be placed.
        if (m_currentPage >= MaxPages && t == -1)
            break;
    }
}

// Draws JPEG files only, told by a lower-case suffix; anything else, or a file that does not
// exist, is passed over without an error.
void ZePdfCreator::drawImage(double left, double top, double width, double height, const QString& imageFile)
{
    const QFileInfo info(imageFile);
    const QString suffix = info.suffix();
    if (!info.exists() || (suffix != "jpg" && suffix != "jpeg" && suffix != "jpe") || !m_page)
        return;
    HPDF_Image image = nullptr;
    // Paths starting with ":" lead into Qt's resources, which libharu cannot open. Such an image
    // is decoded by Qt and handed over as raw pixels.
    if (imageFile.startsWith(':')) {
        QImage decoded(imageFile);
        if (decoded.isNull())
            return;
        decoded = decoded.convertToFormat(QImage::Format_RGB888);
        QByteArray rows;
        rows.reserve(decoded.width() * decoded.height() * 3);
        // Qt pads each row to a multiple of four bytes, while libharu expects them without gaps. A
        // row 5 pixels wide has 16 bytes, of which 15 are copied.
        for (int y = 0; y < decoded.height(); ++y)
            rows.append(reinterpret_cast<const char*>(decoded.constScanLine(y)), decoded.width() * 3);
        image = HPDF_LoadRawImageFromMem(m_document, reinterpret_cast<const HPDF_BYTE*>(rows.constData()),
                                         HPDF_UINT(decoded.width()), HPDF_UINT(decoded.height()), HPDF_CS_DEVICE_RGB, 8);
    } else {
        image = HPDF_LoadJpegImageFromFile(m_document, QFile::encodeName(imageFile).constData());
    }
    if (!image) {
        HPDF_ResetError(m_document);
        return;
    }
    const double pageW = HPDF_Page_GetWidth(m_page);
    const double pageH = HPDF_Page_GetHeight(m_page);
    double w = HPDF_Image_GetWidth(image);
    double h = HPDF_Image_GetHeight(image);
    // One point a pixel, unless that does not fit the element's box: then
    // the image is scaled down into it, keeping its aspect.
    const double boxW = width * pageW / 21.0;
    const double boxH = height * pageH / 29.7;
    if (w > 0 && h > 0 && boxW > 0 && boxH > 0) {
        // The 1.0 keeps small images from being enlarged. For 400 by 200 pixels in a box of 200 by
        // 150 points the factors are 1, 0.5 and 0.75, so the image becomes 200 by 100.
        const double scale = std::min({1.0, boxW / w, boxH / h});
        w *= scale;
        h *= scale;
    }
    // libharu places an image by its lower left corner, so one smaller than its box sits at the
    // box's bottom left.
    HPDF_Page_DrawImage(m_page, image, HPDF_REAL(left * pageW / 21.0),
                        HPDF_REAL(std::max(0.0, pageH - (top + height) * pageH / 29.7)), HPDF_REAL(w), HPDF_REAL(h));
}

// Sizes are in centimetres, the line width in points. Errors are left on the document for
// layoutPass to clear after the section.
void ZePdfCreator::drawRect(double left, double top, double width, double height, double lineWidth, double dash)
{
    if (!m_page)
        return;
    const double pageW = HPDF_Page_GetWidth(m_page);
    const double pageH = HPDF_Page_GetHeight(m_page);
    const double sx = pageW / 21.0;
    const double sy = pageH / 29.7;
    if (HPDF_Page_SetLineWidth(m_page, HPDF_REAL(lineWidth)) != HPDF_OK)
        return;
    if (dash != 0) {
        // Converting a number outside the 16-bit range would be undefined, hence the clamp.
        const HPDF_UINT16 pattern[1] = {HPDF_UINT16(std::clamp(dash, 0.0, 65535.0))};
        if (HPDF_Page_SetDash(m_page, pattern, 1, 1) != HPDF_OK)
            return; // a refused dash leaves the rectangle out
    } else {
        // A dash stays in force on the page, so a solid rectangle drawn after a dashed one has to
        // switch it off.
        HPDF_Page_SetDash(m_page, nullptr, 0, 0);
    }
    if (width == 0 || height == 0)
        return;
    const double yTop = std::max(0.0, pageH - top * sy);
    // The lower left corner is given, as PDF expects, and the whole outline is shifted 2 points
    // left and 2 down.
    HPDF_Page_Rectangle(m_page, HPDF_REAL(left * sx - 2), HPDF_REAL(yTop - 2 - height * sy), HPDF_REAL(width * sx),
                        HPDF_REAL(height * sy));
    HPDF_Page_Stroke(m_page);
}

// An unknown name, or a source that is not loaded, gives an empty text, so the keyword simply
// vanishes from the page. PageNumber is answered first because it needs no source.
QString ZePdfCreator::keywordValue(const QString& name) const
{
    if (name == QLatin1String("PageNumber"))
        return QString::number(m_currentPage);
    if (!m_file || !m_file->isLoaded())
        return QString();
    // The layout's names, and the attributes they stand for.
    static const QMap<QString, const char*> plain = {
        {"PatientID", "PatientID"}, {"PatientsSex", "PatientSex"},
        {"ReferringPhysiciansName", "ReferringPhysicianName"}, {"AccessionNumber", "AccessionNumber"},
        {"StudyID", "StudyID"}, {"StudyDescription", "StudyDescription"}, {"Modality", "Modality"},
        {"Manufacturer", "Manufacturer"}, {"SeriesNumber", "SeriesNumber"},
        {"InstanceNumber", "InstanceNumber"}, {"SOPClassUID", "SOPClassUID"},
        {"SOPInstanceUID", "SOPInstanceUID"}, {"StudyInstanceUID", "StudyInstanceUID"},
        {"SeriesInstanceUID", "SeriesInstanceUID"}, {"InstanceCreatorUID", "InstanceCreatorUID"},
        {"SpecificCharacterSet", "SpecificCharacterSet"}, {"Completion", "CompletionFlagDescription"}};
    static const QMap<QString, const char*> dates = {
        {"PatientsBirthDate", "PatientBirthDate"}, {"StudyDate", "StudyDate"},
        {"ContentDate", "ContentDate"}, {"InstanceCreationDate", "InstanceCreationDate"}};
    static const QMap<QString, const char*> times = {
        {"StudyTime", "StudyTime"}, {"ContentTime", "ContentTime"},
        {"InstanceCreationTime", "InstanceCreationTime"}};
    // DICOM separates the parts of a name with "^": "Family^Given" is printed as "Family Given".
    if (name == QLatin1String("PatientsName"))
        return m_file->text("PatientName").replace('^', ' ');
    if (plain.contains(name))
        return m_file->text(plain.value(name));
    if (dates.contains(name)) {
        const QString v = m_file->text(dates.value(name));
        // An empty value is returned as it is, so a missing date is not sent through the
        // formatting.
        return v.isEmpty() ? v : dateText(v);
    }
    if (times.contains(name)) {
        const QString v = m_file->text(times.value(name));
        return v.isEmpty() ? v : timeText(v);
    }
    if (name == QLatin1String("CompletionFlag")) {
        const QString v = m_file->text("CompletionFlag");
        // Any value but the two defined ones, a missing one included, is printed as INVALID.
        return v == "PARTIAL" || v == "COMPLETE" ? v : QStringLiteral("INVALID");
    }
    if (name == QLatin1String("VerificationFlag")) {
        const QString v = m_file->text("VerificationFlag");
        return v == "UNVERIFIED" || v == "VERIFIED" ? v : QStringLiteral("INVALID");
    }
    return QString();
}

// On page 2, "Page @PageNumber@" becomes "Page 2". Single @ signs are dropped from the template's
// own text, but an inserted value is not searched again, so an @ inside it stays.
QString ZePdfCreator::fillKeywords(const QString& text) const
{
    static const QRegularExpression token(QStringLiteral("@([^@]*)@"));
    QString out;
    int from = 0;
    auto it = token.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(from, m.capturedStart() - from).remove('@');
        out += keywordValue(m.captured(1));
        from = m.capturedEnd();
    }
    out += text.mid(from).remove('@');
    return out;
}

QString ZePdfCreator::htmlToText(const QString& text, int longestLine)
{
    const QString trimmed = text.trimmed();
    // Text not recognised as a whole HTML document is returned untouched, without the limit on
    // line length.
    const bool html = (trimmed.startsWith("<html>", Qt::CaseInsensitive) && trimmed.endsWith("</html>", Qt::CaseInsensitive)) ||
                      trimmed.startsWith("<!DOCTYPE html>", Qt::CaseInsensitive);
    if (!html)
        return text;
    QString t = text;
    QRegExp scripts("<(script|style)[^>]*>(.|\n)*</(script|style)>", Qt::CaseInsensitive);
    // Minimal matching stops at the first closing tag; otherwise the text between two scripts
    // would be removed along with them.
    scripts.setMinimal(true);
    t.remove(scripts);
    QRegExp sup("<sup[^>]*>(.|\n)*</sup>", Qt::CaseInsensitive);
    sup.setMinimal(true);
    t.remove(sup);
    QRegExp comment("<!--(.|\n)*-->", Qt::CaseInsensitive);
    comment.setMinimal(true);
    t.remove(comment);
    // Line breaks must be taken from the tags before the step below removes all that are left.
    t.replace(QRegExp("(<br>|<br/>|<br />|</(p|div|blockquote)>)", Qt::CaseInsensitive), "\n");
    t.replace(QRegExp("</li><li>", Qt::CaseInsensitive), " ");
    t.remove(QRegExp("<[^>]+>", Qt::CaseInsensitive));
    static const QList<QPair<QString, QString>> entities = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&egrave;", "e'"}, {"&agrave;", "a'"},
        {"&nbsp;", " "}, {"&quot;", "\""}, {"&mdash;", "--"}, {"&rsquo;", "'"}, {"?Äî", " - "},
        {"?Äù", "\""}, {"?Äú", "\""}, {"?Äô", "'"}};
    // Entities come after the tags, so a "<" written as "&lt;" is not mistaken for the start of a
    // tag.
    for (const auto& e : entities)
        t.replace(e.first, e.second);
    // Cuts long lines by count alone, without regard to words: with a limit of 254, a line of 600
    // characters becomes 254, 254 and 92. A limit of 0 or less leaves the lines alone.
    if (longestLine > 0) {
        QStringList lines;
        for (const QString& line : t.split(QRegularExpression("\r\n|\n|\r"))) {
            if (line.size() <= longestLine) {
                lines << line;
                continue;
            }
            for (int i = 0; i < line.size(); i += longestLine)
                lines << line.mid(i, longestLine);
        }
        t = lines.join("\r\n");
    }
    return t;
}

// An entry already prepared is accepted without being read, and `reason` is then left unchanged.
bool ZePdfCreator::readStructuredReport(ZeReportEntry& entry, QString* reason)
{
    if (entry.prepared)
        return true;
    return ZeReportFile::readStructuredReport(entry, reason);
}
