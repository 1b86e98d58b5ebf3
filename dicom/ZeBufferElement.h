#pragma once

#include <QMetaType>
#include <QString>

// The identity of one requested or delivered image: one frame of one DICOM
// object. Two elements are the same image when sSOP, iFrameNumber and sType
// are equal (case-sensitive); the other members never take part.
struct tag_BUFFER_ELEMENT
{
    QString sSOP;         // SOP Instance UID of the image
    int iFrameNumber = 0; // 0 for an ordinary image, else the frame index
    int iIndex = 0;       // index in the series where the producer knows it
    QString sType;        // directory record type ("IMAGE", "PRESENTATION", ...)
    int iReserved1 = 0;   // carried along unread
    int iReserved2 = 0;   // carried along unread
};

inline bool sameElement(const tag_BUFFER_ELEMENT& a, const tag_BUFFER_ELEMENT& b)
{
    return a.iFrameNumber == b.iFrameNumber && a.sSOP == b.sSOP && a.sType == b.sType;
}

inline bool operator==(const tag_BUFFER_ELEMENT& a, const tag_BUFFER_ELEMENT& b)
{
    return sameElement(a, b);
}

inline bool operator!=(const tag_BUFFER_ELEMENT& a, const tag_BUFFER_ELEMENT& b)
{
    return !sameElement(a, b);
}

Q_DECLARE_METATYPE(tag_BUFFER_ELEMENT)
