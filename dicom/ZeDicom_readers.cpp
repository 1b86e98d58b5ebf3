// Attribute readers and writers of ZeDicom, by data-dictionary keyword.
#include "ZeDicom.h"

#include "ZeDicomEncode.h"
#include "ZeDicomItemTexts.h"
#include "ZeDicomLocker.h"
#include "ZeDicomTexts.h"
#include "ZeKeywordTags.h"


#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcelem.h"
#include "dcmtk/dcmdata/dcitem.h"
#include "dcmtk/dcmdata/dcmetinf.h"
#include "dcmtk/dcmdata/dcsequen.h"
#include "dcmtk/dcmdata/dcstack.h"
#include "dcmtk/dcmdata/dctag.h"
#include "dcmtk/dcmdata/dcvr.h"

namespace {

// Adds to what the caller's text already holds, so a method that wants only its own message calls
// clearText first. A null error means the caller does not want the message.
void appendText(QString* error, const OFCondition& condition)
{
    if (error)
        error->append(dicomText(condition.text()));
}

void clearText(QString* error)
{
    if (error)
        error->clear();
}

// The keyword's tag, from the process-wide keyword cache.
OFCondition findTag(const char* keyword, DcmTag& tag)
{
    return ZeKeywordTags::find(keyword, tag);
}

// A value as text: the VRs the SpecificCharacterSet applies to are decoded by
// the one of the dataset; the others hold the default repertoire only.
QString valueText(DcmItem* dataset, const DcmTag& tag, const char* value, Uint32 length)
{
    const DcmEVR vr = tag.getEVR();
    const bool affected = vr == EVR_SH || vr == EVR_LO || vr == EVR_ST || vr == EVR_LT || vr == EVR_PN ||
                          vr == EVR_UC || vr == EVR_UT;
    // Skips the look-up of SpecificCharacterSet when the VR is not affected, there is no dataset,
    // or needsCharacterSet finds nothing to decode in the value.
    if (!affected || !dataset || !needsCharacterSet(value, int(length)))
        return dicomText(value, int(length));
    OFString characterSet;
    // Fetches all values joined by backslashes, so a code extension such as "\ISO 2022 IR 87"
    // arrives whole. The status is not checked: without the element the text stays empty and is
    // handed on as an empty set.
    dataset->findAndGetOFStringArray(DCM_SpecificCharacterSet, characterSet, OFFalse);
    return dicomText(value, int(length), QByteArray(characterSet.c_str()), vr == EVR_PN);
}

} // namespace

// ---------------------------------------------------------------------------

QString ZeDicom::stringValue(const char* keyword, QString* error, bool searchIntoSub)
{
    // Held until the return, because `value` below points into memory owned by the dataset's
    // element. The conversion to QString has to finish before another thread may change or remove
    // that element.
    ZeDicomLocker lock(&m_lock);
    clearText(error);
    DcmTag tag;
    // Without a dataset the keyword is not looked up at all and the call ends as EC_IllegalCall.
    // m_status keeps the outcome of the latest such call, so it is overwritten here even when the
    // read fails.
    m_status = m_dataset ? findTag(keyword, tag) : EC_IllegalCall;
    const char* value = nullptr;
    Uint32 length = 0;
    if (m_status.good())
        m_status = m_dataset->findAndGetString(tag, value, length, searchIntoSub);
    if (m_status.bad()) {
        appendText(error, m_status);
        return QString();
    }
    return valueText(m_dataset, tag, value, length);
}

QString ZeDicom::stringValue(const QString& keyword, QString* error, bool searchIntoSub)
{
    // The temporary Latin-1 array lives until the end of this full expression, so the pointer
    // stays valid for the whole inner call. The other QString overloads rely on the same rule.
    return stringValue(keyword.toLatin1().constData(), error, searchIntoSub);
}

// Reads from the top level of the dataset only. The returned bool is what tells a failed read from
// an element whose value is empty, since both can leave an empty text in `value`.
bool ZeDicom::readString(const char* keyword, QString* value, QString* error)
{
    ZeDicomLocker lock(&m_lock);
    // Emptied before anything can fail, so a caller that ignores the result does not go on with
    // the text of an earlier read.
    if (value)
        value->clear();
    clearText(error);
    DcmTag tag;
    m_status = m_dataset ? findTag(keyword, tag) : EC_IllegalCall;
    const char* text = nullptr;
    Uint32 length = 0;
    if (m_status.good())
        m_status = m_dataset->findAndGetString(tag, text, length, OFFalse);
    if (m_status.bad()) {
        appendText(error, m_status);
        return false;
    }
    if (value)
        *value = valueText(m_dataset, tag, text, length);
    return true;
}

bool ZeDicom::readString(const QString& keyword, QString* value, QString* error)
{
    return readString(keyword.toLatin1().constData(), value, error);
}

// Works like readString, but on the file meta information, and fails with EC_IllegalCall when
// there is none.
bool ZeDicom::readMetaString(const char* keyword, QString* value, QString* error)
{
    ZeDicomLocker lock(&m_lock);
    if (value)
        value->clear();
    clearText(error);
    DcmTag tag;
    m_status = m_metaInfo ? findTag(keyword, tag) : EC_IllegalCall;
    const char* text = nullptr;
    Uint32 length = 0;
    if (m_status.good())
        m_status = m_metaInfo->findAndGetString(tag, text, length, OFFalse);
    if (m_status.bad()) {
        appendText(error, m_status);
        return false;
    }
    // No character set is looked up here: the SpecificCharacterSet of the dataset does not reach
    // the file meta information.
    if (value)
        *value = dicomText(text, int(length));
    return true;
}

bool ZeDicom::readMetaString(const QString& keyword, QString* value, QString* error)
{
    return readMetaString(keyword.toLatin1().constData(), value, error);
}

// Takes the value at position 0 only, so a decimal string "0.5\0.7" gives 0.5. It is read as a
// double and narrowed to float; readFloat64Values keeps the full precision and reaches later
// positions. On failure `value` is left as it was, unlike in readString.
bool ZeDicom::readFloat(const char* keyword, float* value, QString* error)
{
    ZeDicomLocker lock(&m_lock);
    clearText(error);
    DcmTag tag;
    m_status = m_dataset ? findTag(keyword, tag) : EC_IllegalCall;
    Float64 number = 0.0;
    if (m_status.good())
        m_status = m_dataset->findAndGetFloat64(tag, number, 0, OFFalse);
    if (m_status.bad()) {
        appendText(error, m_status);
        return false;
    }
    if (value)
        *value = float(number);
    return true;
}

bool ZeDicom::readFloat(const QString& keyword, float* value, QString* error)
{
    return readFloat(keyword.toLatin1().constData(), value, error);
}

// Copies the values at positions first to first + count - 1 into values[0] to values[count - 1],
// so the caller must provide room for `count` doubles. With a count of 0 the result only tells
// whether there is a dataset and the keyword is known.
bool ZeDicom::readFloat64Values(const char* keyword, int first, int count, double* values, bool searchIntoSub)
{
    ZeDicomLocker lock(&m_lock);
    DcmTag tag;
    m_status = m_dataset ? findTag(keyword, tag) : EC_IllegalCall;
    // Stops at the first position that cannot be read, with the earlier ones already written. For
    // an element of five values, first = 3 and count = 3 fills values[0] and values[1], fails at
    // position 5 and returns false.
    for (int i = 0; i < count && m_status.good(); ++i) {
        Float64 number = 0.0;
        m_status = m_dataset->findAndGetFloat64(tag, number, static_cast<unsigned long>(first + i),
                                                searchIntoSub ? OFTrue : OFFalse);
        if (m_status.good())
            values[i] = number;
    }
    return m_status.good();
}

// `value` must not be null, as it is written without a check. It is written only on success.
bool ZeDicom::readUint16(const char* keyword, quint16* value)
{
    ZeDicomLocker lock(&m_lock);
    DcmTag tag;
    m_status = m_dataset ? findTag(keyword, tag) : EC_IllegalCall;
    Uint16 number = 0;
    if (m_status.good())
        m_status = m_dataset->findAndGetUint16(tag, number, 0, OFFalse);
    if (m_status.bad())
        return false;
    *value = number;
    return true;
}

// Gives 0 for a failed read as well as for a stored 0; a caller that has to tell them apart uses
// readUint16.
quint16 ZeDicom::uint16Value(const char* keyword)
{
    quint16 number = 0;
    return readUint16(keyword, &number) ? number : 0;
}

quint16 ZeDicom::uint16Value(const QString& keyword)
{
    return uint16Value(keyword.toLatin1().constData());
}

QString ZeDicom::valueRepresentation(const char* keyword, QString* error)
{
    ZeDicomLocker lock(&m_lock);
    DcmTag tag;
    // Kept in a local condition, so asking for a VR does not disturb the m_status of the last read
    // or write.
    OFCondition condition = m_dataset ? findTag(keyword, tag) : EC_IllegalCall;
    DcmElement* element = nullptr;
    if (condition.good())
        condition = m_dataset->findAndGetElement(tag, element, OFFalse);
    if (condition.bad() || !element) {
        appendText(error, condition.bad() ? condition : OFCondition(EC_TagNotFound));
        return QString();
    }
    // Maps the VRs that DCMTK uses only internally to a standard two-letter name.
    return QString::fromLatin1(DcmVR(element->getVR()).getValidVRName());
}

QString ZeDicom::valueRepresentation(const QString& keyword, QString* error)
{
    return valueRepresentation(keyword.toLatin1().constData(), error);
}

// Reads the attribute from the first item of the sequence, looking inside `item` if one is given
// and in the whole dataset otherwise. Messages are appended without clearing, so callers that need
// a fresh text clear it beforehand, as frameStringValue does.
QString ZeDicom::itemValue(const QString& sequenceKeyword, const QString& attributeKeyword, QString* error,
                           DcmItem* item)
{
    // Leaves before the lock is taken, with m_status and `error` untouched.
    if (sequenceKeyword.isEmpty() || attributeKeyword.isEmpty())
        return QString();
    ZeDicomLocker lock(&m_lock);
    DcmTag sequenceTag;
    DcmTag attributeTag;
    OFCondition condition = findTag(sequenceKeyword.toLatin1().constData(), sequenceTag);
    if (condition.good())
        condition = findTag(attributeKeyword.toLatin1().constData(), attributeTag);
    if (condition.bad()) {
        appendText(error, condition);
        return QString();
    }
    DcmItem* where = item ? item : m_dataset;
    if (!where) {
        m_status = EC_IllegalCall;
        appendText(error, m_status);
        return QString();
    }
    DcmSequenceOfItems* sequence = nullptr;
    // OFTrue lets the search go down into nested sequences, so the sequence need not be a direct
    // child of `where`.
    m_status = where->findAndGetSequence(sequenceTag, sequence, OFTrue);
    if (m_status.bad() || !sequence) {
        appendText(error, m_status);
        return QString();
    }
    // A sequence without items is not an error: the result is empty, m_status stays good and no
    // message is added.
    if (sequence->card() == 0)
        return QString();
    DcmItem* first = sequence->getItem(0);
    const char* value = nullptr;
    Uint32 length = 0;
    m_status =
        first ? first->findAndGetString(attributeTag, value, length, OFTrue) : OFCondition(EC_IllegalCall);
    if (m_status.bad()) {
        appendText(error, m_status);
        return QString();
    }
    return valueText(m_dataset, attributeTag, value, length);
}

// Narrows the search to the item of one frame and leaves the rest to itemValue. Frames count from
// 0, so frame 2 reads the third item.
QString ZeDicom::perFrameValue(int frame, const QString& macroKeyword, const QString& attributeKeyword,
                               QString* error)
{
    ZeDicomLocker lock(&m_lock);
    DcmItem* frameItem = nullptr;
    // Negative frames are refused here because DCMTK takes item number -1 as the last item, which
    // would return the values of another frame.
    m_status = (m_dataset && frame >= 0)
                   ? m_dataset->findAndGetSequenceItem(DCM_PerFrameFunctionalGroupsSequence, frameItem, frame)
                   : OFCondition(EC_IllegalParameter);
    if (m_status.bad() || !frameItem) {
        appendText(error, m_status.bad() ? m_status : OFCondition(EC_ItemNotFound));
        return QString();
    }
    return itemValue(macroKeyword, attributeKeyword, error, frameItem);
}

// Accepts a plain keyword, "Sequence.Attribute", or
// "PerFrameFunctionalGroupsSequence.Macro.Attribute". Only the last form uses `frame`: with
// "PerFrameFunctionalGroupsSequence.PlanePositionSequence.ImagePositionPatient" and frame 4, the
// fifth item is read.
QString ZeDicom::frameStringValue(const char* keyword, int frame, QString* error)
{
    // itemValue and perFrameValue lock m_lock again while it is held here, so the lock has to let
    // its own thread in more than once.
    ZeDicomLocker lock(&m_lock);
    clearText(error);
    const QString whole = QString::fromLatin1(keyword ? keyword : "");
    if (whole.contains(QLatin1Char('.'))) {
        const QStringList parts = whole.split(QLatin1Char('.'));
        if (parts.size() == 2)
            return itemValue(parts.at(0), parts.at(1), error, nullptr);
        if (parts.size() == 3 && parts.at(0) == QLatin1String("PerFrameFunctionalGroupsSequence"))
            return perFrameValue(frame, parts.at(1), parts.at(2), error);
    }
    // Dotted keywords of any other shape also arrive here and are looked up as one whole keyword.
    DcmTag tag;
    m_status = m_dataset ? findTag(keyword, tag) : EC_IllegalCall;
    const char* value = nullptr;
    Uint32 length = 0;
    if (m_status.good())
        m_status = m_dataset->findAndGetString(tag, value, length, OFTrue);
    if (m_status.bad()) {
        appendText(error, m_status);
        return QString();
    }
    return valueText(m_dataset, tag, value, length);
}

QString ZeDicom::frameStringValue(const QString& keyword, int frame, QString* error)
{
    return frameStringValue(keyword.toLatin1().constData(), frame, error);
}

// Stores the bytes as they are given, without encoding them, so they must already be in the
// character set of the dataset; setTextValue prepares them that way. A null value writes an empty
// element.
bool ZeDicom::setStringValue(const char* keyword, const char* value, QString* error)
{
    ZeDicomLocker lock(&m_lock);
    DcmTag tag;
    m_status = m_dataset ? findTag(keyword, tag) : EC_IllegalCall;
    if (m_status.good())
        m_status = m_dataset->putAndInsertString(tag, value ? value : "", OFTrue);
    if (m_status.bad()) {
        appendText(error, m_status);
        return false;
    }
    return true;
}

namespace {

// A code extension whose initial set is ASCII ("\ISO 2022 IR 87",
// "ISO 2022 IR 6\ISO 2022 IR 149"): the encoder codes what is not ASCII by
// its last set, escapes included.
bool extendsAscii(const QByteArray& set)
{
    const QList<QByteArray> values = set.split('\\');
    // "\ISO 2022 IR 87" splits into an empty first value and "ISO 2022 IR 87" and passes. "ISO
    // 2022 IR 100\ISO 2022 IR 87" fails on its first value, and a lone "ISO 2022 IR 149" fails on
    // the count.
    return values.size() >= 2 && values.last().trimmed().startsWith("ISO 2022") &&
           (values.first().trimmed().isEmpty() || values.first().trimmed() == "ISO 2022 IR 6");
}

// Whether the SpecificCharacterSet `set` holds every character of `text`,
// and its bytes in that set.
bool encodeInSet(const QString& text, const QByteArray& set, QByteArray* bytes)
{
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    // Plain ASCII is written byte for byte whatever the set is, so such a value never causes a
    // conversion of the dataset.
    if (ascii) {
        *bytes = text.toLatin1();
        return true;
    }
    if (set == "ISO_IR 192") {
        *bytes = text.toUtf8();
        return true;
    }
    // No set or ISO_IR 6 holds ASCII only; of the code extensions, only those
    // that start in ASCII are written in (the encoder codes their runs).
    const QByteArray trimmed = set.trimmed();
    const bool extension = trimmed.contains('\\') || trimmed.startsWith("ISO 2022");
    // False is not an error for the caller: setTextValue answers it by moving the whole dataset to
    // UTF-8. `bytes` is filled only when the result is true.
    if (trimmed.isEmpty() || trimmed == "ISO_IR 6" || (extension && !extendsAscii(trimmed)))
        return false;
    std::string coded;
    std::string error;
    if (!zeDicomEncode(text.toStdString(), trimmed.toStdString(), coded, error))
        return false;
    *bytes = QByteArray(coded.data(), int(coded.size()));
    return true;
}

} // namespace

// Rewrites the affected texts of the dataset, nested items included, as UTF-8 and then relabels
// each level that names a set. The bytes and the label must change together, or the values would
// be decoded by the wrong set.
void ZeDicom::convertTextsToUtf8()
{
    ZeDicomLocker lock(&m_lock);
    if (!m_dataset)
        return;
    struct Text
    {
        // Points into the dataset, which keeps ownership; nothing may remove elements between the
        // walk and the writing. The decoded text beside it is a copy of its own.
        DcmElement* element;
        QByteArray utf8;
    };
    QList<Text> texts;
    QList<DcmItem*> items;
    DcmStack stack;
    // Decoded first, written after: each value by the set of its own level.
    while (m_dataset->nextObject(stack, OFTrue).good()) {
        DcmObject* object = stack.top();
        if (!object)
            break;
        // Items are remembered for the relabelling below; the walk still goes on into their
        // elements.
        if (object->ident() == EVR_item) {
            items.append(static_cast<DcmItem*>(object));
            continue;
        }
        if (!object->isLeaf() || !zeCharacterSetApplies(object->ident()))
            continue;
        auto* element = static_cast<DcmElement*>(object);
        char* value = nullptr;
        if (element->getString(value).bad() || !value)
            continue;
        const int length = int(element->getLength());
        // Values that need no character set keep their bytes and are not rewritten.
        if (!needsCharacterSet(value, length))
            continue;
        // Every character the value holds, the form feeds of a text included.
        texts.append({element, dicomStoredText(value, length, zeCharacterSetAt(stack), object->ident() == EVR_PN).toUtf8()});
    }
    for (const Text& text : qAsConst(texts))
        text.element->putString(text.utf8.constData(), Uint32(text.utf8.size()));
    // Only items with a SpecificCharacterSet of their own are changed; the others go by the level
    // above. This comes after the walk, since a set changed earlier would make the values still to
    // be read decode as UTF-8.
    for (DcmItem* item : qAsConst(items)) {
        if (item->tagExists(DCM_SpecificCharacterSet, OFFalse))
            item->putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 192");
    }
    // Written even when the dataset had no such element, as its texts may now hold UTF-8.
    m_dataset->putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 192");
}

// Writes a text in the set the dataset already uses, and converts the dataset only if that set
// cannot hold it. With no set given, "é" cannot be encoded, so the dataset becomes ISO_IR 192 and
// the value is stored as the bytes C3 A9.
bool ZeDicom::setTextValue(const char* keyword, const QString& value, QString* error)
{
    QByteArray set;
    {
        // Covers only the reading of the set; convertTextsToUtf8 and setStringValue lock for
        // themselves.
        ZeDicomLocker lock(&m_lock);
        set = zeCharacterSetOf(m_dataset);
    }
    QByteArray bytes;
    if (!encodeInSet(value, set, &bytes)) {
        // Has to run before the new value is stored: the walk would otherwise decode the new UTF-8
        // bytes by the old set and encode them a second time.
        convertTextsToUtf8();
        bytes = value.toUtf8();
    }
    return setStringValue(keyword, bytes.constData(), error);
}

// Goes through Latin-1, which cannot carry characters above U+00FF, and does not consult the
// character set of the dataset. Text that may hold others belongs in setTextValue.
bool ZeDicom::setStringValue(const char* keyword, const QString& value, QString* error)
{
    return setStringValue(keyword, value.toLatin1().constData(), error);
}

bool ZeDicom::setStringValue(const QString& keyword, const char* value, QString* error)
{
    return setStringValue(keyword.toLatin1().constData(), value, error);
}

bool ZeDicom::setStringValue(const QString& keyword, const QString& value, QString* error)
{
    return setStringValue(keyword.toLatin1().constData(), value.toLatin1().constData(), error);
}
