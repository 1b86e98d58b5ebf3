#include "ZeDicomTexts.h"

#include "ZeDicomEncode.h"

#include <QDate>
#include <QHash>
#include <QTextCodec>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcspchrs.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// Strict UTF-8 check: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isValidUtf8(const unsigned char* s, int length)
{
    int i = 0;
    while (i < length) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned int code = 0;
        unsigned int minimum = 0;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
            minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
            minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
            minimum = 0x10000;
        } else {
            return false;
        }
        if (i + extra >= length)
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char n = s[i + k];
            if ((n & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (n & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

bool readDigits(const QString& text, int position, int count, int* value)
{
    if (position + count > text.size())
        return false;
    int result = 0;
    for (int i = position; i < position + count; ++i) {
        const ushort c = text.at(i).unicode();
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + (c - '0');
    }
    *value = result;
    return true;
}

struct DateParts
{
    int year = 0, month = 0, day = 0;
};

// YYYYMMDD, or the older YYYY.MM.DD. *length receives the characters used.
bool parseDate(const QString& text, DateParts* date, int* length)
{
    if (!readDigits(text, 0, 4, &date->year))
        return false;
    const bool dotted = text.size() > 4 && text.at(4) == QLatin1Char('.');
    const int step = dotted ? 1 : 0;
    if (!readDigits(text, 4 + step, 2, &date->month))
        return false;
    if (dotted && (text.size() <= 7 || text.at(7) != QLatin1Char('.')))
        return false;
    if (!readDigits(text, 6 + 2 * step, 2, &date->day))
        return false;
    *length = 8 + 2 * step;
    return QDate(date->year, date->month, date->day).isValid();
}

struct TimeParts
{
    int hours = 0, minutes = 0, seconds = 0, microseconds = 0;
};

// The whole text as HH, HHMM, HHMMSS or HHMMSS.F (1 to 6 fraction digits), or
// the older HH:MM, HH:MM:SS and HH:MM:SS.F. The separators are all colons or
// none.
bool parseTime(const QString& text, TimeParts* time)
{
    const int size = text.size();
    if (size < 2 || !readDigits(text, 0, 2, &time->hours))
        return false;
    int position = 2;
    bool colons = false;
    if (position < size) {
        colons = text.at(position) == QLatin1Char(':');
        position += colons ? 1 : 0;
        if (!readDigits(text, position, 2, &time->minutes))
            return false;
        position += 2;
    }
    if (position < size) {
        if ((text.at(position) == QLatin1Char(':')) != colons)
            return false;
        position += colons ? 1 : 0;
        if (!readDigits(text, position, 2, &time->seconds))
            return false;
        position += 2;
    }
    if (position < size) {
        if (text.at(position) != QLatin1Char('.'))
            return false;
        ++position;
        const int digits = size - position;
        if (digits < 1 || digits > 6 || !readDigits(text, position, digits, &time->microseconds))
            return false;
        for (int i = digits; i < 6; ++i)
            time->microseconds *= 10;
    }
    return time->hours < 24 && time->minutes < 60 && time->seconds < 60;
}

QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

QString dateOf(const DateParts& date)
{
    return twoDigits(date.day) + QLatin1Char('/') + twoDigits(date.month) + QLatin1Char('/') +
           QString::number(date.year).rightJustified(4, QLatin1Char('0'));
}

QString timeOf(const TimeParts& time)
{
    return twoDigits(time.hours) + QLatin1Char(':') + twoDigits(time.minutes) + QLatin1Char(':') +
           twoDigits(time.seconds);
}

// Padding: DCMTK drops trailing spaces, but a NUL (which some writers pad
// with) would be shown as a glyph.
int unpaddedLength(const char* value, int length)
{
    while (length > 0 && (value[length - 1] == '\0' || value[length - 1] == ' '))
        --length;
    return length;
}

// DCMTK's converters by character set, one set per thread: a converter keeps
// the state of its iconv descriptors between calls.
DcmSpecificCharacterSet* converterFor(const QByteArray& characterSet)
{
    struct Entry
    {
        std::unique_ptr<DcmSpecificCharacterSet> converter;
        bool usable = false;
    };
    thread_local QHash<QByteArray, std::shared_ptr<Entry>> converters;
    std::shared_ptr<Entry>& entry = converters[characterSet];
    if (!entry) {
        entry = std::make_shared<Entry>();
        entry->converter.reset(new DcmSpecificCharacterSet);
        entry->usable =
            entry->converter->selectCharacterSet(OFString(characterSet.constData()), "ISO_IR 192").good();
    }
    return entry->usable ? entry->converter.get() : nullptr;
}

// --- ISO 2022 code extensions -------------------------------------------------------
// DCMTK converts them through iconv, whose GNU form lacks some of the sets
// (JIS X 0208 and 0212 among them): those values are decoded here, element
// by element, with Qt's codecs.

enum class CodeElement { None, Ascii, Jis0208, Jis0212, Katakana, Ksc5601, Gb2312, SingleByte };

struct Designation
{
    CodeElement element = CodeElement::None;
    QTextCodec* codec = nullptr; // SingleByte: the codec of the ISO 8859 part
};

QTextCodec* codec(const char* name)
{
    return QTextCodec::codecForName(name);
}

// The code element a defined term designates at the start of a value.
Designation initialDesignation(const QByteArray& term, bool* g0)
{
    *g0 = false;
    struct Term
    {
        const char* name;
        CodeElement element;
        const char* codec;
        bool g0;
    };
    static const Term terms[] = {
        {"ISO 2022 IR 6", CodeElement::Ascii, nullptr, true},
        {"ISO 2022 IR 13", CodeElement::Katakana, nullptr, false},
        {"ISO 2022 IR 87", CodeElement::Jis0208, nullptr, true},
        {"ISO 2022 IR 159", CodeElement::Jis0212, nullptr, true},
        {"ISO 2022 IR 149", CodeElement::Ksc5601, nullptr, false},
        {"ISO 2022 IR 58", CodeElement::Gb2312, nullptr, false},
        {"ISO 2022 IR 100", CodeElement::SingleByte, "ISO-8859-1", false},
        {"ISO 2022 IR 101", CodeElement::SingleByte, "ISO-8859-2", false},
        {"ISO 2022 IR 109", CodeElement::SingleByte, "ISO-8859-3", false},
        {"ISO 2022 IR 110", CodeElement::SingleByte, "ISO-8859-4", false},
        {"ISO 2022 IR 144", CodeElement::SingleByte, "ISO-8859-5", false},
        {"ISO 2022 IR 127", CodeElement::SingleByte, "ISO-8859-6", false},
        {"ISO 2022 IR 126", CodeElement::SingleByte, "ISO-8859-7", false},
        {"ISO 2022 IR 138", CodeElement::SingleByte, "ISO-8859-8", false},
        {"ISO 2022 IR 148", CodeElement::SingleByte, "ISO-8859-9", false},
        {"ISO 2022 IR 166", CodeElement::SingleByte, "TIS-620", false},
    };
    for (const Term& t : terms) {
        if (term == t.name) {
            *g0 = t.g0;
            return {t.element, t.codec ? codec(t.codec) : nullptr};
        }
    }
    return {};
}

// An escape sequence at `at`: its length, and what it designates to G0 or G1.
int escapeSequence(const QByteArray& bytes, int at, Designation* designation, bool* g0)
{
    struct Escape
    {
        const char* bytes;
        CodeElement element;
        const char* codec;
        bool g0;
    };
    static const Escape escapes[] = {
        {"\x1b(B", CodeElement::Ascii, nullptr, true},
        {"\x1b(J", CodeElement::Ascii, nullptr, true},
        {"\x1b$B", CodeElement::Jis0208, nullptr, true},
        {"\x1b$@", CodeElement::Jis0208, nullptr, true},
        {"\x1b$(D", CodeElement::Jis0212, nullptr, true},
        {"\x1b)I", CodeElement::Katakana, nullptr, false},
        {"\x1b$)C", CodeElement::Ksc5601, nullptr, false},
        {"\x1b$)A", CodeElement::Gb2312, nullptr, false},
        {"\x1b-A", CodeElement::SingleByte, "ISO-8859-1", false},
        {"\x1b-B", CodeElement::SingleByte, "ISO-8859-2", false},
        {"\x1b-C", CodeElement::SingleByte, "ISO-8859-3", false},
        {"\x1b-D", CodeElement::SingleByte, "ISO-8859-4", false},
        {"\x1b-L", CodeElement::SingleByte, "ISO-8859-5", false},
        {"\x1b-G", CodeElement::SingleByte, "ISO-8859-6", false},
        {"\x1b-F", CodeElement::SingleByte, "ISO-8859-7", false},
        {"\x1b-H", CodeElement::SingleByte, "ISO-8859-8", false},
        {"\x1b-M", CodeElement::SingleByte, "ISO-8859-9", false},
        {"\x1b-T", CodeElement::SingleByte, "TIS-620", false},
    };
    for (const Escape& e : escapes) {
        const int length = int(std::strlen(e.bytes));
        if (bytes.mid(at, length) == e.bytes) {
            *designation = {e.element, e.codec ? codec(e.codec) : nullptr};
            *g0 = e.g0;
            return length;
        }
    }
    return 0;
}

// Null when a set or a codec is missing: the caller then falls back.
bool decodeIso2022(const QByteArray& bytes, const QByteArray& characterSet, bool personName, QString* out)
{
    // The first value names what each value starts with (G0 stays ASCII);
    // every value must name a set known here.
    const QList<QByteArray> terms = characterSet.split('\\');
    Designation initialG0{CodeElement::Ascii, nullptr};
    Designation initialG1;
    for (int t = 0; t < terms.size(); ++t) {
        const QByteArray term = terms.at(t).trimmed();
        if (term.isEmpty())
            continue;
        bool g0 = false;
        const Designation d = initialDesignation(term, &g0);
        if (d.element == CodeElement::None)
            return false;
        if (t == 0 && !g0)
            initialG1 = d;
    }
    QTextCodec* eucJp = codec("EUC-JP");
    QTextCodec* eucKr = codec("EUC-KR");
    QTextCodec* gb = codec("GB18030");
    if (!eucJp || !eucKr || !gb)
        return false;

    Designation g0 = initialG0;
    Designation g1 = initialG1;
    QString text;
    const int size = bytes.size();
    int i = 0;
    while (i < size) {
        const unsigned char c = static_cast<unsigned char>(bytes.at(i));
        if (c == 0x1B) {
            Designation d;
            bool toG0 = false;
            const int length = escapeSequence(bytes, i, &d, &toG0);
            if (length == 0) {
                // An escape of no set known here is a control, not text: all
                // of it goes (its intermediate bytes 0x20-0x2F and its final
                // byte 0x30-0x7E), and the designations stay.
                int end = i + 1;
                while (end < size && bytes.at(end) >= 0x20 && bytes.at(end) <= 0x2F)
                    ++end;
                if (end < size && bytes.at(end) >= 0x30 && bytes.at(end) <= 0x7E)
                    ++end;
                i = end;
                continue;
            }
            (toG0 ? g0 : g1) = d;
            i += length;
            continue;
        }
        const bool delimiter = c == '\\' || c == '\r' || c == '\n' || c == '\t' || c == '\f' ||
                               (personName && (c == '^' || c == '='));
        if (c < 0x80 && (g0.element == CodeElement::Jis0208 || g0.element == CodeElement::Jis0212) &&
            c > 0x20 && !delimiter) {
            if (i + 1 >= size)
                return false;
            QByteArray pair;
            if (g0.element == CodeElement::Jis0212)
                pair.append(char(0x8F));
            pair.append(char(c | 0x80));
            pair.append(char(static_cast<unsigned char>(bytes.at(i + 1)) | 0x80));
            text += eucJp->toUnicode(pair);
            i += 2;
            continue;
        }
        if (c < 0x80) {
            if (delimiter) {
                // Every delimiter returns to the designations the value starts with.
                g0 = initialG0;
                g1 = initialG1;
            }
            text += QChar(c);
            ++i;
            continue;
        }
        switch (g1.element) {
        case CodeElement::Katakana:
            text += eucJp->toUnicode(QByteArray("\x8e") + char(c));
            ++i;
            break;
        case CodeElement::Ksc5601:
        case CodeElement::Gb2312:
            if (i + 1 >= size)
                return false;
            text += (g1.element == CodeElement::Ksc5601 ? eucKr : gb)->toUnicode(bytes.mid(i, 2));
            i += 2;
            break;
        case CodeElement::SingleByte:
            if (!g1.codec)
                return false;
            text += g1.codec->toUnicode(bytes.mid(i, 1));
            ++i;
            break;
        default:
            return false;
        }
    }
    *out = text;
    return true;
}

// Which control characters a decoded value keeps. Shown: control
// characters (the shifts and escapes of a code extension the decoder could
// not follow, stray NULs, C1 controls of bytes read as Latin-1) are drawn as
// boxes, so they are dropped; tabs and line breaks of multi-line values stay.
// Stored: the value is written again, so the form feeds that LT, ST and UT
// values may hold stay as well.
enum class Controls { Shown, Stored };

QString withoutControls(QString text, Controls controls)
{
    int kept = 0;
    const int size = text.size();
    QChar* data = text.data();
    const bool formFeeds = controls == Controls::Stored;
    for (int i = 0; i < size; ++i) {
        const ushort c = data[i].unicode();
        const bool allowed = c == '\t' || c == '\n' || c == '\r' || (formFeeds && c == '\f');
        const bool control = (c < 0x20 && !allowed) || (c >= 0x7F && c <= 0x9F);
        if (!control)
            data[kept++] = data[i];
    }
    text.truncate(kept);
    return text;
}

QString textWithoutSet(const char* value, int length, Controls controls)
{
    if (!value || length <= 0)
        return QString();
    length = unpaddedLength(value, length);
    if (isValidUtf8(reinterpret_cast<const unsigned char*>(value), length))
        return withoutControls(QString::fromUtf8(value, length), controls);
    return withoutControls(QString::fromLatin1(value, length), controls);
}

QString textInSet(const char* value, int length, const QByteArray& characterSet, bool personName,
                  Controls controls)
{
    if (!value || length <= 0)
        return QString();
    length = unpaddedLength(value, length);
    const QByteArray set = characterSet.trimmed();
    if (set.isEmpty() || !needsCharacterSet(value, length))
        return textWithoutSet(value, length, controls);
    // A set of the encoder's table reads through the codec it is written
    // with (DCMTK knows not every one of them).
    std::string utf8;
    if (zeDicomDecode(std::string(value, size_t(length)), set.toStdString(), utf8))
        return withoutControls(QString::fromUtf8(utf8.data(), int(utf8.size())), controls);
    DcmSpecificCharacterSet* converter = converterFor(set);
    OFString converted;
    if (!converter ||
        converter->convertString(value, size_t(length), converted, personName ? "\\^=" : "\\").bad()) {
        QString decoded;
        if (set.contains("ISO 2022") && decodeIso2022(QByteArray(value, length), set, personName, &decoded))
            return withoutControls(decoded, controls);
        return textWithoutSet(value, length, controls);
    }
    // A set the bytes do not follow (Latin-1 bytes under ISO_IR 192) gives no
    // valid UTF-8: the bytes are then read as without a set.
    const int convertedLength = int(converted.length());
    if (!isValidUtf8(reinterpret_cast<const unsigned char*>(converted.c_str()), convertedLength))
        return textWithoutSet(value, length, controls);
    return withoutControls(QString::fromUtf8(converted.c_str(), convertedLength), controls);
}

} // namespace

bool needsCharacterSet(const char* value, int length)
{
    if (!value)
        return false;
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c >= 0x80 || c == 0x1B)
            return true;
    }
    return false;
}

QString dicomText(const char* value, int length)
{
    return textWithoutSet(value, length, Controls::Shown);
}

QString dicomText(const char* value, int length, const QByteArray& characterSet, bool personName)
{
    return textInSet(value, length, characterSet, personName, Controls::Shown);
}

QString dicomStoredText(const char* value, int length, const QByteArray& characterSet, bool personName)
{
    return textInSet(value, length, characterSet, personName, Controls::Stored);
}

QString dicomText(const char* value)
{
    if (!value)
        return QString();
    return dicomText(value, int(std::strlen(value)));
}

QString dateText(const QString& date)
{
    const QString text = date.trimmed();
    DateParts parts;
    int length = 0;
    if (parseDate(text, &parts, &length) && length == text.size())
        return dateOf(parts);
    return text;
}

QString timeText(const QString& time)
{
    const QString text = time.trimmed();
    TimeParts parts;
    return parseTime(text, &parts) ? timeOf(parts) : text;
}

QString dateTimeText(const QString& dateTime)
{
    const QString text = dateTime.trimmed();
    DateParts date;
    int length = 0;
    if (!parseDate(text, &date, &length))
        return text;
    QString rest = text.mid(length);
    // A UTC offset (&ZZXX) closes the value; it is not shown.
    const int sign = qMax(rest.lastIndexOf(QLatin1Char('+')), rest.lastIndexOf(QLatin1Char('-')));
    if (sign >= 0) {
        int offset = 0;
        if (sign != rest.size() - 5 || !readDigits(rest, sign + 1, 4, &offset))
            return text;
        rest.truncate(sign);
    }
    if (rest.startsWith(QLatin1Char(' ')) && length == 10)
        rest.remove(0, 1);
    if (rest.isEmpty())
        return dateOf(date);
    TimeParts time;
    if (!parseTime(rest, &time))
        return text;
    return timeOf(time) + QLatin1Char(' ') + dateOf(date);
}

QTime timeFromText(const QString& time)
{
    TimeParts parts;
    if (!parseTime(time.trimmed(), &parts))
        return QTime();
    return QTime(parts.hours, parts.minutes, parts.seconds, parts.microseconds / 1000);
}
