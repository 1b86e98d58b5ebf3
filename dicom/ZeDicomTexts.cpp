#include "ZeDicomTexts.h"

#include <QDate>
#include <QHash>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcspchrs.h"

#include <cstring>
#include <memory>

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
        entry->usable = entry->converter->selectCharacterSet(OFString(characterSet.constData()), "ISO_IR 192").good();
    }
    return entry->usable ? entry->converter.get() : nullptr;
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
    if (!value || length <= 0)
        return QString();
    length = unpaddedLength(value, length);
    if (isValidUtf8(reinterpret_cast<const unsigned char*>(value), length))
        return QString::fromUtf8(value, length);
    return QString::fromLatin1(value, length);
}

QString dicomText(const char* value, int length, const QByteArray& characterSet, bool personName)
{
    if (!value || length <= 0)
        return QString();
    length = unpaddedLength(value, length);
    const QByteArray set = characterSet.trimmed();
    if (set.isEmpty() || !needsCharacterSet(value, length))
        return dicomText(value, length);
    DcmSpecificCharacterSet* converter = converterFor(set);
    OFString converted;
    if (!converter ||
        converter->convertString(value, size_t(length), converted, personName ? "\\^=" : "\\").bad())
        return dicomText(value, length);
    // A set the bytes do not follow (Latin-1 bytes under ISO_IR 192) gives no
    // valid UTF-8: the bytes are then read as without a set.
    const int convertedLength = int(converted.length());
    if (!isValidUtf8(reinterpret_cast<const unsigned char*>(converted.c_str()), convertedLength))
        return dicomText(value, length);
    return QString::fromUtf8(converted.c_str(), convertedLength);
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
