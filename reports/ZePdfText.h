#pragma once

#include <QList>
#include <QString>
#include <QVector>

typedef struct _HPDF_Doc_Rec* HPDF_Doc;
typedef struct _HPDF_Dict_Rec* HPDF_Font;

// The texts of a report PDF that the standard fonts cannot hold are written
// in TrueType faces chosen per run of text: each character in the first face
// of the list whose character map has it (Latin, Greek, Cyrillic, Hebrew and
// Arabic; Chinese, Japanese and Korean; half-width katakana; Thai), the faces
// embedded as they are used. Right-to-left runs are written in reading order
// and Arabic letters in their joined forms, since the PDF places glyphs one
// after the other from the left.

// `line` (one line, logical order) in the order its characters stand from
// left to right: the Unicode bidirectional algorithm without explicit
// embeddings, mirrored brackets in right-to-left runs. Characters and their
// combining marks stay together.
QString zePdfVisualOrder(const QString& line);

// Arabic letters replaced by their isolated, initial, medial or final
// presentation forms as they join their neighbours (lam-alef as its
// ligature); other characters are kept.
QString zePdfArabicForms(const QString& text);

// The TrueType faces of one PDF document.
class ZePdfFaces
{
public:
    // One piece of a line drawn in one face.
    struct Run
    {
        int face = -1; // -1: no face has these characters
        QString text;
    };

    // The faces are the font files of `files` (file name, face index in a
    // collection or -1), looked up through zeFontFile.
    explicit ZePdfFaces(HPDF_Doc document);

    // Whether some face is there at all.
    bool available();
    // The face whose character map holds `codePoint` (the first in the
    // list's order), loading faces as needed; -1 when none has it.
    int faceFor(uint codePoint);
    // `text` cut into runs of one face: spaces and other characters the
    // current face also has stay in its run.
    QList<Run> runs(const QString& text);
    // The font of a face in the UTF-8 encoding, null when it cannot be had.
    HPDF_Font font(int face);
    // The width of `text` in points at `size`, in the runs' faces.
    double width(const QString& text, double size);
    // The highest top and lowest bottom of the faces' boxes (1/1000 em)
    // among the faces of `text`.
    void verticalBox(const QString& text, double* top, double* bottom);

    // The faces used so far: libharu's font name and the file's path.
    struct Used
    {
        const char* name = nullptr;
        QString path;
    };
    QVector<Used> used() const;

private:
    struct Face
    {
        QString path;
        int index = -1;
        bool tried = false;
        bool used = false;
        const char* name = nullptr;
    };
    bool load(Face& face);

    HPDF_Doc m_document = nullptr;
    bool m_utf = false;
    bool m_utfTried = false;
    QVector<Face> m_faces;
};
