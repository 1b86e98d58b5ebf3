#pragma once

#include <QString>
#include <QTime>

#include <QByteArray>

// Texts taken from DICOM data: UTF-8 when the bytes are valid UTF-8, else
// Latin-1 (the usual ISO_IR 100 content). A null pointer gives an empty text.
// Trailing NUL and space padding is dropped, and so are control characters
// other than tab, line feed and carriage return (what the text shows).
QString dicomText(const char* value);
QString dicomText(const char* value, int length);
// A value decoded by a SpecificCharacterSet (its whole value, such as
// "ISO_IR 126" or "\ISO 2022 IR 87") through DCMTK's conversion; a person
// name returns to the default repertoire at each of its delimiters. Without
// a character set, or one DCMTK cannot convert, as dicomText() above.
QString dicomText(const char* value, int length, const QByteArray& characterSet, bool personName);
// The same value decoded to be written again (a copy converted to UTF-8):
// the form feeds LT, ST and UT values may hold stay too; NULs, the escapes
// and shifts of code extensions and the other control characters go.
QString dicomStoredText(const char* value, int length, const QByteArray& characterSet, bool personName);
// Whether the bytes need a character set at all: any byte above 0x7F, or
// the escape that opens an ISO 2022 code element.
bool needsCharacterSet(const char* value, int length);

// Display forms of DICOM dates and times. Dates are read as YYYYMMDD or the
// older YYYY.MM.DD; times as HH, HHMM, HHMMSS or HHMMSS.F (1 to 6 fraction
// digits), or the older HH:MM, HH:MM:SS and HH:MM:SS.F. Surrounding spaces are
// ignored. A value that fits no form, or names no real date or time, is
// returned as stored (trimmed).
QString dateText(const QString& date);         // -> DD/MM/YYYY
QString timeText(const QString& time);         // -> HH:MM:SS (missing parts 00, fraction dropped)
QString dateTimeText(const QString& dateTime); // date, then time, then &ZZXX -> HH:MM:SS DD/MM/YYYY
// A DICOM time (the forms above) as a time of day; a value that fits no form,
// empty included, gives an invalid time.
QTime timeFromText(const QString& time);
