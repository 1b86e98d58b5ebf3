#pragma once

#include <QFont>
#include <QGraphicsItem>
#include <QString>

class QGLFormat;
class QWidget;

// The warning an image of more than 8 bits stored carries on an OpenGL
// viewport that was not granted 10 bits per colour.
class ZeOpenglAnnotation : public QGraphicsItem
{
public:
    ZeOpenglAnnotation(const QString& text, const QFont& font, int bitsStored,
                       QGraphicsItem* parent = nullptr);

    // Red, green and blue buffers of 10 bits or more.
    static bool hasTenBitBuffers(const QGLFormat& format);
    // Whether an image of `bitsStored` warns on a viewport of `format`.
    static bool warns(int bitsStored, const QGLFormat& format);
    // The same for the widget painted on: only an OpenGL widget can warn.
    static bool warns(int bitsStored, const QWidget* widget);

    QString text() const { return m_text; }
    int bitsStored() const { return m_bitsStored; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    int m_bitsStored = 0;
    QString m_text;
    QFont m_font;
};
