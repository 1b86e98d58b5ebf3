#include "ZeDicomTexts.h"

#include <cstring>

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

QString cut(const QString& text, int position, int count)
{
    return text.mid(position, count);
}

} // namespace

QString dicomText(const char* value, int length)
{
    if (!value || length <= 0)
        return QString();
    if (isValidUtf8(reinterpret_cast<const unsigned char*>(value), length))
        return QString::fromUtf8(value, length);
    return QString::fromLatin1(value, length);
}

QString dicomText(const char* value)
{
    if (!value)
        return QString();
    return dicomText(value, int(std::strlen(value)));
}

QString dateText(const QString& date)
{
    return cut(date, 6, 2) + "/" + cut(date, 4, 2) + "/" + cut(date, 0, 4);
}

QString timeText(const QString& time)
{
    return cut(time, 0, 2) + ":" + cut(time, 2, 2) + ":" + cut(time, 4, 2);
}

QString dateTimeText(const QString& dateTime)
{
    return cut(dateTime, 8, 2) + ":" + cut(dateTime, 10, 2) + ":" + cut(dateTime, 12, 2) + " " +
           cut(dateTime, 6, 2) + "/" + cut(dateTime, 4, 2) + "/" + cut(dateTime, 0, 4);
}

QTime timeFromText(const QString& time)
{
    if (time.isEmpty())
        return QTime();
    const int hours = cut(time, 0, 2).toInt();
    const int minutes = cut(time, 2, 2).toInt();
    const int seconds = cut(time, 4, 2).toInt();
    // The fraction has 1 to 6 digits; as a count of microseconds it needs all six.
    const QString fraction = cut(time, 7, 6).leftJustified(6, QLatin1Char('0'));
    const int milliseconds = fraction.toInt() / 1000;
    return QTime(hours, minutes, seconds, milliseconds);
}
