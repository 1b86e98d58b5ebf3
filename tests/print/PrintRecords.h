#pragma once

// Images over the print fixtures, measurement records made as the tools
// make them, and the pixel tests of the printed and exported pictures.

#include "ZeDicom.h"
#include "ZeDicomImage.h"
#include "ZeMeasure.h"
#include "ZeMeasureRecord.h"
#include "ZeViewerTestNodes.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>

inline QString printFixture(const QString& name)
{
    return QStringLiteral(ZE_FIXTURES_DIR "/print/") + name;
}

// An image object of the print fixtures as the worker delivers it.
inline ZeDicomImage* printImage(const QString& name)
{
    return deliveredImageFile(printFixture(name));
}

inline void dropImage(ZeDicomImage* image)
{
    if (image)
        dropDelivered({image});
}

struct ImageHolder
{
    QList<ZeDicomImage*> list;
    ~ImageHolder() { dropDelivered(list); }
    ZeDicomImage* add(ZeDicomImage* image)
    {
        list << image;
        return image;
    }
};

inline ZeMeasureRecord recordOf(ZeDicomImage* image, int type)
{
    ZeMeasureRecord record;
    record.sopInstanceUid = image->sopInstanceUid();
    record.frameNumber = image->frameNumber();
    record.directoryRecordType = image->directoryRecordType();
    record.measureType = type;
    record.regionId = ZeMeasure::hangsBelowNoteRegion(type) ? -1 : 1;
    return record;
}

inline ZeLineTemplate lineOf(QLineF line, QColor color)
{
    return ZeLineTemplate{line, color, Qt::red, false};
}

inline ZeLabelTemplate labelOf(const QString& text, QPointF at, QColor color)
{
    ZeLabelTemplate t;
    t.text = text;
    t.position = at;
    t.font = QFont(QStringLiteral("DejaVu Sans"), 12);
    t.color = color;
    t.textColor = color;
    t.extraColor = Qt::black;
    t.selectedColor = Qt::red;
    return t;
}

// The bounding box of the pixels of `picture` inside `area` that pass `test`.
inline QRect boxOf(const QImage& picture, const std::function<bool(QRgb)>& test, QRect area = QRect())
{
    if (area.isNull())
        area = picture.rect();
    area = area.intersected(picture.rect());
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(picture.pixel(x, y)))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

// Whether a pixel within `radius` of `at` passes `test`.
inline bool anyNear(const QImage& picture, QPointF at, int radius, bool (*test)(QRgb))
{
    const QPoint centre = at.toPoint();
    return !boxOf(picture, test, QRect(centre - QPoint(radius, radius), QSize(2 * radius + 1, 2 * radius + 1)))
                .isEmpty();
}

inline bool isMagenta(QRgb c)
{
    return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) > 180;
}

inline bool isYellow(QRgb c)
{
    return qRed(c) > 180 && qGreen(c) > 180 && qBlue(c) < 90;
}

inline bool isCyan(QRgb c)
{
    return qRed(c) < 90 && qGreen(c) > 180 && qBlue(c) > 180;
}

inline bool isBright(QRgb c)
{
    return qGray(c) > 200;
}
