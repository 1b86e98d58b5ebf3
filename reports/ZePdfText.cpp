/*
 * Prepares text for libharu, which neither joins Arabic letters nor reorders right-to-left text.
 * zePdfArabicForms() replaces letters by their joined forms, zePdfVisualOrder() puts one line into
 * the order in which it is drawn, and ZePdfFaces splits text into runs by TrueType face and
 * measures them. Joining looks at neighbours in reading order, so the forms have to be chosen
 * before a line is reordered. Faces are loaded into the document when first needed, and libharu's
 * error state is reset after the calls so that one failure does not block the next.
 */
#include "ZePdfText.h"

#include "ZeFonts.h"

#include <QFile>
#include <QHash>
#include <QPair>
#include <QTextBoundaryFinder>

#include <hpdf.h>
#include <hpdf_fontdef.h>

#include <algorithm>
#include <array>

namespace {

// ---- Reading order ----------------------------------------------------------------

enum class Kind { L, R, Number, Neutral };

// European and Arabic digits share one kind. Whatever is neither letter nor digit is Neutral,
// including the signs and separators that often stand within numbers.
Kind kindOf(uint codePoint)
{
    switch (QChar::direction(codePoint)) {
    case QChar::DirL: return Kind::L;
    case QChar::DirR:
    case QChar::DirAL: return Kind::R;
    case QChar::DirEN:
    case QChar::DirAN: return Kind::Number;
    default: return Kind::Neutral;
    }
}

uint firstCodePoint(const QString& text)
{
    if (text.isEmpty())
        return 0;
    // A surrogate pair counts as one code point; a lone surrogate is returned as it stands.
    if (text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(text.at(0), text.at(1));
    return text.at(0).unicode();
}

QString mirrored(const QString& cluster)
{
    QString out = cluster;
    for (QChar& c : out) {
        // In right-to-left text "(" is drawn as ")", so that it still opens towards the words it
        // encloses.
        if (c.hasMirrored())
            c = c.mirroredChar();
    }
    return out;
}

// ---- Arabic joining ----------------------------------------------------------------

struct ArabicForms
{
    // Isolated, final, initial, medial form of a letter (0 where none).
    QHash<uint, std::array<uint, 4>> letters;
    // Lam with an alef: isolated and final ligature.
    QHash<uint, std::array<uint, 2>> lamAlef;
};

// Read from the compatibility decompositions of the presentation forms.
const ArabicForms& arabicForms()
{
    static const ArabicForms forms = [] {
        ArabicForms f;
        // U+FE8F to U+FE92 all decompose to beh, U+0628, with the tags isolated, final, initial
        // and medial, so letters[0x0628] becomes {FE8F, FE90, FE91, FE92}.
        for (uint cp = 0xFE70; cp <= 0xFEFC; ++cp) {
            const QChar c(static_cast<ushort>(cp));
            int form = -1;
            switch (c.decompositionTag()) {
            case QChar::Isolated: form = 0; break;
            case QChar::Final: form = 1; break;
            case QChar::Initial: form = 2; break;
            case QChar::Medial: form = 3; break;
            default: break;
            }
            const QString d = c.decomposition();
            if (form < 0)
                continue;
            if (d.size() == 1) {
                f.letters[d.at(0).unicode()][size_t(form)] = cp; // value-initialised: zeros elsewhere
            } else if (d.size() == 2 && d.at(0).unicode() == 0x0644 && form < 2) {
                // U+FEFB and U+FEFC, isolated and final lam with alef U+0627, fill
                // lamAlef[0x0627]. Other decompositions of two characters, such as a space with a
                // vowel mark, are left out by the test for lam.
                f.lamAlef[d.at(1).unicode()][size_t(form)] = cp;
            }
        }
        return f;
    }();
    return forms;
}

bool joinsRightward(QChar::JoiningType type) // can join the letter before it
{
    return type == QChar::Joining_Dual || type == QChar::Joining_Right || type == QChar::Joining_Causing;
}

bool joinsLeftward(QChar::JoiningType type) // can join the letter after it
{
    return type == QChar::Joining_Dual || type == QChar::Joining_Left || type == QChar::Joining_Causing;
}

// The faces, in the order they are asked: the first that has a character draws it.
struct FaceFile
{
    const char* file;
    // The font's place in a collection file; -1 for a file that holds a single font.
    int index;
};
const FaceFile kFaceFiles[] = {
    {"DejaVuSans.ttf", -1},            // Latin, Greek, Cyrillic, Hebrew, Arabic
    {"wqy-zenhei.ttc", 0},             // Chinese, Japanese, Korean
    {"DroidSansFallbackFull.ttf", -1}, // half-width katakana
    {"Loma.ttf", -1},                  // Thai
};

} // namespace

// A reduced form of the Unicode bidirectional algorithm: each cluster gets a kind, then a level,
// and the levels steer the reversals. Explicit direction marks for embedding get no treatment of
// their own. It takes one line already broken, since reordering across a break would move words to
// the wrong line.
QString zePdfVisualOrder(const QString& line)
{
    // Characters with their combining marks.
    QStringList clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    int from = 0;
    for (int to = finder.toNextBoundary(); to > 0; to = finder.toNextBoundary()) {
        clusters << line.mid(from, to - from);
        from = to;
    }
    const int n = clusters.size();
    QVector<Kind> kinds(n);
    bool anyRight = false;
    int base = -1;
    for (int i = 0; i < n; ++i) {
        kinds[i] = kindOf(firstCodePoint(clusters.at(i)));
        anyRight = anyRight || kinds[i] == Kind::R;
        if (base < 0 && (kinds[i] == Kind::L || kinds[i] == Kind::R))
            base = kinds[i] == Kind::R ? 1 : 0;
    }
    // Without a right-to-left letter nothing moves; an empty line and one of digits only leave
    // here too.
    if (!anyRight)
        return line;
    base = std::max(base, 0);
    // Numbers after a left-to-right letter (or at the start of a
    // left-to-right line) are left-to-right letters themselves.
    Kind lastStrong = base == 1 ? Kind::R : Kind::L;
    for (int i = 0; i < n; ++i) {
        if (kinds[i] == Kind::L || kinds[i] == Kind::R)
            lastStrong = kinds[i];
        else if (kinds[i] == Kind::Number && lastStrong == Kind::L)
            kinds[i] = Kind::L;
    }
    // Neutrals between two runs of one direction take it, others the line's.
    auto strongOf = [](Kind k) { return k == Kind::L ? 0 : 1; }; // numbers count as right-to-left here
    for (int i = 0; i < n;) {
        if (kinds[i] != Kind::Neutral) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && kinds[j] == Kind::Neutral)
            ++j;
        // At either end of the line the line's own direction stands in for the missing neighbour.
        const int before = i > 0 ? strongOf(kinds[i - 1]) : base;
        const int after = j < n ? strongOf(kinds[j]) : base;
        const Kind resolved = before == after ? (before == 0 ? Kind::L : Kind::R) : (base == 0 ? Kind::L : Kind::R);
        for (int k = i; k < j; ++k)
            kinds[k] = resolved;
        i = j;
    }
    QVector<int> levels(n);
    int highest = 0;
    for (int i = 0; i < n; ++i) {
        // Even levels read left to right, odd ones right to left. Neutrals are resolved by now, so
        // the value 2 goes to numbers, and in a right-to-left line to left-to-right letters as
        // well.
        if (base == 0)
            levels[i] = kinds[i] == Kind::L ? 0 : (kinds[i] == Kind::R ? 1 : 2);
        else
            levels[i] = kinds[i] == Kind::R ? 1 : 2;
        highest = std::max(highest, levels[i]);
    }
    QVector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    // From the highest level down, each stretch at or above the level is reversed. Two Hebrew
    // letters A B, a space and "12" have the levels 1 1 1 2 2: level 2 gives A B space 2 1, level
    // 1 then gives 1 2 space B A, so the number still reads 12.
    for (int level = highest; level >= 1; --level) {
        for (int i = 0; i < n;) {
            if (levels[order[i]] < level) {
                ++i;
                continue;
            }
            int j = i;
            while (j < n && levels[order[j]] >= level)
                ++j;
            std::reverse(order.begin() + i, order.begin() + j);
            i = j;
        }
    }
    QString out;
    out.reserve(line.size());
    // Clusters move as a whole, so a combining mark still follows its letter.
    for (int i : qAsConst(order))
        out += levels[i] % 2 ? mirrored(clusters.at(i)) : clusters.at(i);
    return out;
}

// Expects reading order. The result can be shorter than the text, as a lam and its alef become one
// character.
QString zePdfArabicForms(const QString& text)
{
    const ArabicForms& forms = arabicForms();
    const int n = text.size();
    // Vowel marks are transparent to joining, so previous() and next() step over them to the
    // letter that counts.
    auto type = [&text](int i) { return text.at(i).joiningType(); };
    auto previous = [&](int i) {
        for (int k = i - 1; k >= 0; --k) {
            if (type(k) != QChar::Joining_Transparent)
                return k;
        }
        return -1;
    };
    auto next = [&](int i) {
        for (int k = i + 1; k < n; ++k) {
            if (type(k) != QChar::Joining_Transparent)
                return k;
        }
        return -1;
    };
    QString out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const auto letter = forms.letters.constFind(c.unicode());
        if (letter == forms.letters.constEnd()) {
            out += c;
            continue;
        }
        const int p = previous(i);
        const int q = next(i);
        // Both sides have to allow the join: after an alef, which does not join the letter
        // following it, a beh starts anew.
        const bool joinsBefore = joinsRightward(type(i)) && p >= 0 && joinsLeftward(type(p));
        if (c.unicode() == 0x0644 && q >= 0) {
            const auto ligature = forms.lamAlef.constFind(text.at(q).unicode());
            // Lam and alef alone give U+FEFB; after a joining letter such as beh they give the
            // final form U+FEFC.
            if (ligature != forms.lamAlef.constEnd() && (*ligature)[joinsBefore ? 1 : 0] != 0) {
                out += QChar(static_cast<ushort>((*ligature)[joinsBefore ? 1 : 0]));
                // The marks between lam and alef follow the ligature.
                out += text.mid(i + 1, q - i - 1);
                // The alef is used up by the ligature; the loop goes on behind it.
                i = q;
                continue;
            }
        }
        const bool joinsAfter = joinsLeftward(type(i)) && q >= 0 && joinsRightward(type(q));
        // Three behs in a row take the forms 2, 3 and 1: initial, medial, final.
        const int form = joinsBefore && joinsAfter ? 3 : joinsBefore ? 1 : joinsAfter ? 2 : 0;
        uint shaped = (*letter)[size_t(form)];
        // A letter without a medial form takes its final one, which keeps the join to the letter
        // before. After that come the isolated form and at last the character itself.
        if (shaped == 0 && form == 3)
            shaped = (*letter)[1];
        if (shaped == 0)
            shaped = (*letter)[0];
        out += shaped ? QChar(static_cast<ushort>(shaped)) : c;
    }
    return out;
}

ZePdfFaces::ZePdfFaces(HPDF_Doc document) : m_document(document)
{
    for (const FaceFile& file : kFaceFiles) {
        Face face;
        face.path = zeFontFile(QString::fromLatin1(file.file));
        face.index = file.index;
        // Files that are not found are left out, so a face number counts the faces found and not
        // the rows of kFaceFiles.
        if (!face.path.isEmpty())
            m_faces.append(face);
    }
}

bool ZePdfFaces::load(Face& face)
{
    if (face.tried)
        return face.name != nullptr;
    // Set before anything can fail, so a face that does not load is not tried again for each
    // character.
    face.tried = true;
    if (!m_document)
        return false;
    // The "UTF-8" encoding asked for in font() exists only after this call, which is needed once
    // for a document.
    if (!m_utfTried) {
        m_utfTried = true;
        m_utf = HPDF_UseUTFEncodings(m_document) == HPDF_OK;
        HPDF_ResetError(m_document);
    }
    if (!m_utf)
        return false;
    const QByteArray path = QFile::encodeName(face.path);
    // Embedded, so that the report reads the same on any machine.
    face.name = face.index < 0
                    ? HPDF_LoadTTFontFromFile(m_document, path.constData(), HPDF_TRUE)
                    : HPDF_LoadTTFontFromFile2(m_document, path.constData(), HPDF_UINT(face.index), HPDF_TRUE);
    // libharu keeps an error in the document, where it would make later calls fail, so it is
    // cleared even when the face did not load.
    HPDF_ResetError(m_document);
    return face.name != nullptr;
}

bool ZePdfFaces::available()
{
    for (Face& face : m_faces) {
        if (load(face))
            return true;
    }
    return false;
}

int ZePdfFaces::faceFor(uint codePoint)
{
    // libharu's character codes are 16 bits: nothing beyond the basic plane.
    if (codePoint > 0xFFFF)
        return -1;
    for (int i = 0; i < m_faces.size(); ++i) {
        if (!load(m_faces[i]))
            continue;
        HPDF_FontDef def = HPDF_GetFontDef(m_document, m_faces[i].name);
        HPDF_ResetError(m_document);
        // Glyph 0 is the missing glyph of a TrueType font. Faces are loaded only as far as the
        // search goes, so text found in the first one leaves the others unopened.
        if (def && HPDF_TTFontDef_GetGlyphid(def, HPDF_UINT16(codePoint)) != 0)
            return i;
    }
    return -1;
}

QList<ZePdfFaces::Run> ZePdfFaces::runs(const QString& text)
{
    QList<Run> out;
    int fallback = -1;
    // The first face that loads; when none does it stays -1, and font() returns null for such
    // runs.
    for (int i = 0; i < m_faces.size() && fallback < 0; ++i)
        fallback = load(m_faces[i]) ? i : -1;
    for (int i = 0; i < text.size(); ++i) {
        QString character(text.at(i));
        uint codePoint = text.at(i).unicode();
        // Both halves are taken as one character. faceFor() refuses code points above 0xFFFF, so a
        // pair ends as one replacement character and not two.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            character += text.at(++i);
        }
        int face = -1;
        // A character the current run's face also has stays in that run.
        if (!out.isEmpty() && out.last().face >= 0 && codePoint <= 0xFFFF) {
            HPDF_FontDef def = HPDF_GetFontDef(m_document, m_faces[out.last().face].name);
            HPDF_ResetError(m_document);
            if (def && HPDF_TTFontDef_GetGlyphid(def, HPDF_UINT16(codePoint)) != 0)
                face = out.last().face;
        }
        if (face < 0)
            face = faceFor(codePoint);
        if (face < 0) {
            // No face has it: the replacement character in the first face,
            // so that the page shows that something stands there.
            face = fallback;
            character = QString(QChar(QChar::ReplacementCharacter));
        }
        if (out.isEmpty() || out.last().face != face)
            out.append(Run{face, QString()});
        out.last().text += character;
    }
    return out;
}

HPDF_Font ZePdfFaces::font(int face)
{
    if (face < 0 || face >= m_faces.size() || !load(m_faces[face]))
        return nullptr;
    HPDF_Font font = HPDF_GetFont(m_document, m_faces[face].name, "UTF-8");
    HPDF_ResetError(m_document);
    // Asking for the font counts as use, also when width() or verticalBox() only measures with it.
    if (font)
        m_faces[face].used = true;
    return font;
}

double ZePdfFaces::width(const QString& text, double size)
{
    double total = 0.0;
    for (const Run& run : runs(text)) {
        HPDF_Font f = font(run.face);
        if (!f)
            continue;
        const QByteArray bytes = run.text.toUtf8();
        const HPDF_TextWidth w =
            HPDF_Font_TextWidth(f, reinterpret_cast<const HPDF_BYTE*>(bytes.constData()), HPDF_UINT(bytes.size()));
        HPDF_ResetError(m_document);
        // Widths come in thousandths of the font size: 2500 at size 12 is 30 points. A run without
        // a font adds nothing.
        total += double(w.width) * size / 1000.0;
    }
    return total;
}

void ZePdfFaces::verticalBox(const QString& text, double* top, double* bottom)
{
    *top = 0.0;
    *bottom = 0.0;
    QVector<int> seen;
    // The box belongs to the face and not to its characters, so one look at each face is enough.
    // The values stay in thousandths of the font size: boxes of 900/-200 and 800/-300 give a top
    // of 900 and a bottom of -300.
    for (const Run& run : runs(text)) {
        if (seen.contains(run.face))
            continue;
        seen.append(run.face);
        HPDF_Font f = font(run.face);
        if (!f)
            continue;
        const HPDF_Box box = HPDF_Font_GetBBox(f);
        HPDF_ResetError(m_document);
        *top = std::max(*top, double(box.top));
        *bottom = std::min(*bottom, double(box.bottom));
    }
}

QVector<ZePdfFaces::Used> ZePdfFaces::used() const
{
    QVector<Used> out;
    for (const Face& face : m_faces) {
        // Faces that were loaded only while searching for a character are left out.
        if (face.used && face.name)
            out.append(Used{face.name, face.path});
    }
    return out;
}
