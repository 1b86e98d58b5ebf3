#pragma once

#include <QString>
#include <QTime>

// Texts taken from DICOM data: UTF-8 when the bytes are valid UTF-8, else
// Latin-1 (the usual ISO_IR 100 content). A null pointer gives an empty text.
QString dicomText(const char* value);
QString dicomText(const char* value, int length);

// Display forms of DICOM dates and times. They cut fixed positions and never
// validate: a shorter text gives shorter parts.
QString dateText(const QString& date);         // YYYYMMDD -> DD/MM/YYYY
QString timeText(const QString& time);         // HHMMSS[.F] -> HH:MM:SS
QString dateTimeText(const QString& dateTime); // YYYYMMDDHHMMSS -> HH:MM:SS DD/MM/YYYY
// HHMMSS.FFFFFF as a time of day; 1 to 6 fraction digits are allowed.
// An empty text gives an invalid time.
QTime timeFromText(const QString& time);
