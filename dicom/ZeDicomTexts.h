#pragma once

#include <QString>
#include <QTime>

// Texts taken from DICOM data: UTF-8 when the bytes are valid UTF-8, else
// Latin-1 (the usual ISO_IR 100 content). A null pointer gives an empty text.
QString dicomText(const char* value);
QString dicomText(const char* value, int length);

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
