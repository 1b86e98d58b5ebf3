/*
 * Lists the elements of a DICOM object as rows of text and picks rows from such a list by tag.
 * zeDumpRows holds the object's DCMTK lock while it walks the meta information and then the
 * dataset, turning each visited node into a row through a text cache that serves both walks. The
 * filter works on finished rows alone, so it needs neither the object nor its lock. The fixed tag
 * lists have the form the filter takes, and their order does not affect the result, which follows
 * the rows.
 */
#include "ZeDumpRows.h"

#include "ZeDicomItemTexts.h"
#include "ZeDicomLocker.h"
#include "ZeDicomObject.h"
#include "ZeDicomTexts.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcelem.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcitem.h"
#include "dcmtk/dcmdata/dcmetinf.h"
#include "dcmtk/dcmdata/dcstack.h"
#include "dcmtk/dcmdata/dctag.h"

#include <QHash>

#include <exception>

namespace {

// The texts that repeat from row to row (tags, names, VRs, counts) are made
// once per dump and shared by the rows: a file of many small elements then
// costs little more than its values.
class Texts
{
public:
    // A text that lives as long as the program, known by its address.
    const QString& of(const char* text)
    {
        // The hash compares addresses and not characters. A buffer reused for another text would
        // get the earlier text back, so only static strings may come here.
        auto it = m_byPointer.find(text);
        if (it == m_byPointer.end())
            it = m_byPointer.insert(text, shared(QString::fromLatin1(text)));
        return it.value();
    }
    // Returns the copy stored first. QString shares its buffer between copies, so equal texts in
    // many rows take up memory once, and the rows keep them alive after the cache is gone.
    QString shared(const QString& text)
    {
        auto it = m_byText.find(text);
        if (it == m_byText.end())
            it = m_byText.insert(text, text);
        return it.value();
    }
    QString number(quint64 value)
    {
        auto it = m_numbers.find(value);
        // Goes through shared() too, so a multiplicity of 4 and a length of 4 use the same text.
        if (it == m_numbers.end())
            it = m_numbers.insert(value, shared(QString::number(value)));
        return it.value();
    }

private:
    QHash<const char*, QString> m_byPointer; // static texts only (DCMTK's VR names)
    QHash<QString, QString> m_byText;
    QHash<quint64, QString> m_numbers;
};

ZeDumpRow rowOf(DcmObject* object, DcmStack& stack, Texts& texts)
{
    ZeDumpRow row;
    DcmTag tag = object->getTag();
    row.tagText = texts.shared(QString::fromLatin1(tag.toString().c_str()));
    // The tag text has the form "(0010,0020)": four characters from position 1 give the group
    // "0010", and four from position 6 give the element "0020".
    row.group = texts.shared(row.tagText.mid(1, 4));
    row.element = texts.shared(row.tagText.mid(6, 4));
    row.description = texts.shared(QString::fromLatin1(tag.getTagName()));
    row.vr = texts.of(tag.getVRName());
    row.vm = texts.number(object->getVM());
    // Computed for implicit little endian with undefined-length sequences, so for a container it
    // may differ from the length stored in the file.
    row.length = texts.number(object->getLength(EXS_LittleEndianImplicit, EET_UndefinedLength));

    // Items, sequences and pixel data get a row without a value. The comparison relies on DCMTK
    // writing the tag in lower-case hexadecimal.
    if (object->ident() == EVR_item || row.tagText == QLatin1String("(7fe0,0010)") || !object->isLeaf())
        return row;
    auto* element = dynamic_cast<DcmElement*>(object);
    // A value left on disk by the load limit is not read from here.
    if (!element || !element->valueLoaded())
        return row;
    OFString text;
    // OFTrue strips the padding, and multiple values come joined by backslashes. If the value
    // cannot be given as text, the row stays with its value empty.
    if (element->getOFStringArray(text, OFTrue).good()) {
        const DcmEVR vr = object->ident();
        const int length = static_cast<int>(text.length());
        // Names and texts in the set they were written in, as the image's
        // corners show them; a value in the default repertoire needs no look-up.
        if (zeCharacterSetApplies(vr) && needsCharacterSet(text.c_str(), length))
            row.value = texts.shared(zeValueText(vr, text.c_str(), length, zeCharacterSetAt(stack)));
        else
            row.value = texts.shared(dicomText(text.c_str(), length));
    }
    return row;
}

// Lists everything below `top`, but not `top` itself. A null `top`, such as absent meta
// information, adds no rows.
void walk(DcmObject* top, QList<ZeDumpRow>* rows, Texts& texts)
{
    if (!top)
        return;
    DcmStack stack;
    // OFTrue descends into sequences, so nested elements follow their parent. The stack also holds
    // the enclosing levels, which rowOf needs to find the character set that applies.
    while (top->nextObject(stack, OFTrue).good()) {
        DcmObject* object = stack.top();
        if (!object)
            break;
        rows->append(rowOf(object, stack, texts));
    }
}

} // namespace

QList<ZeDumpRow> zeDumpRows(ZeDicomObject* object)
{
    QList<ZeDumpRow> rows;
    if (!object)
        return rows;
    ZeDicomLocker lock(object->dcmtkLock());
    DcmFileFormat* file = object->fileFormat();
    if (!file)
        return rows;
    try {
        Texts texts;
        walk(object->metaInfo(), &rows, texts);
        walk(file->getDataset(), &rows, texts);
    } catch (const std::exception&) {
        // What was listed before DCMTK gave up stays.
    }
    return rows;
}

// Matches by tag alone: an element inside a sequence item is picked like one at the top level, and
// a tag that occurs several times gives several rows.
QList<ZeDumpRow> zeDumpRowsWithTags(const QList<ZeDumpRow>& rows, const QList<ZeDumpTag>& tags)
{
    QList<ZeDumpRow> picked;
    for (const ZeDumpRow& row : rows) {
        bool okGroup = false;
        bool okElement = false;
        // The texts are read back as hexadecimal, so "0010" becomes 16. A row whose group or
        // element does not parse is left out, even though the failed number would be 0.
        const ZeDumpTag tag(static_cast<quint16>(row.group.toUInt(&okGroup, 16)),
                            static_cast<quint16>(row.element.toUInt(&okElement, 16)));
        if (okGroup && okElement && tags.contains(tag))
            picked.append(row);
    }
    return picked;
}

// Beyond group 0010 this takes in the referenced patient sequence and the de-identification
// attributes of group 0012. A listed sequence picks only its own row; the elements inside need
// their own tags.
QList<ZeDumpTag> zeDumpPatientTags()
{
    return {{0x0010, 0x0010}, {0x0010, 0x0020}, {0x0010, 0x0030}, {0x0010, 0x0040}, {0x0010, 0x1120},
            {0x0010, 0x0032}, {0x0010, 0x1000}, {0x0010, 0x1002}, {0x0010, 0x0022}, {0x0010, 0x1001},
            {0x0010, 0x2160}, {0x0010, 0x4000}, {0x0010, 0x2201}, {0x0010, 0x2202}, {0x0010, 0x2292},
            {0x0010, 0x2293}, {0x0010, 0x2294}, {0x0010, 0x2295}, {0x0010, 0x2296}, {0x0010, 0x2297},
            {0x0010, 0x2298}, {0x0010, 0x2299}, {0x0008, 0x1120}, {0x0012, 0x0062}, {0x0012, 0x0063},
            {0x0012, 0x0064}};
}

// Also holds series attributes, such as the series UID (0020,000E) and description (0008,103E).
QList<ZeDumpTag> zeDumpStudyTags()
{
    return {{0x0020, 0x000D}, {0x0008, 0x0020}, {0x0008, 0x0030}, {0x0008, 0x0050}, {0x0008, 0x0096},
            {0x0020, 0x0010}, {0x0008, 0x0051}, {0x0008, 0x1030}, {0x0008, 0x103E}, {0x0020, 0x000E},
            {0x0008, 0x1048}, {0x0008, 0x1049}, {0x0008, 0x1061}, {0x0032, 0x1034}, {0x0008, 0x1110},
            {0x0008, 0x1032}, {0x0004, 0x1012}};
}

QList<ZeDumpTag> zeDumpPhysicianTags()
{
    return {{0x0008, 0x1050}, {0x0008, 0x1052}, {0x0008, 0x0090}, {0x0008, 0x1060}, {0x0008, 0x1070}};
}

// Describes the image, including its window and rescale values, but leaves out the pixel data
// element.
QList<ZeDumpTag> zeDumpImageTags()
{
    return {{0x0008, 0x0008}, {0x0008, 0x0023}, {0x0008, 0x0033}, {0x0020, 0x0013}, {0x0020, 0x0020},
            {0x0028, 0x0002}, {0x0028, 0x0004}, {0x0028, 0x0010}, {0x0028, 0x0011}, {0x0028, 0x0030},
            {0x0028, 0x0100}, {0x0028, 0x0101}, {0x0028, 0x0102}, {0x0028, 0x0103}, {0x0028, 0x1050},
            {0x0028, 0x1051}, {0x0028, 0x1052}, {0x0028, 0x1053}, {0x0028, 0x1055}};
}
