/*
 * Composes export pictures in two passes on a black canvas. The image and its measurements are
 * drawn first, unturned, and rotated together; the annotation texts are then laid out on the
 * turned result so that they read upright. A ZeExportPicture carries everything needed:
 * zeExportPictureOf() fills in the image's part, the caller adds shapes, texts and the flags that
 * enable them, and zeRenderExportPicture() does the drawing. Angles pass through one reduction to
 * a single turn, which also decides whether any rotation is needed.
 */
#include "ZeExportRendering.h"

#include "ZeDicomImage.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

int zeExportAnnotationPixelSize(const QSize& canvas)
{
    // A 512 x 400 canvas gives 10. A side below 40 divides to 0, which is no valid font size,
    // hence the minimum of 1.
    return std::max(1, std::min(canvas.width(), canvas.height()) / 40);
}

ZeExportPicture zeExportPictureOf(ZeDicomImage* image)
{
    ZeExportPicture picture;
    // No image gives an empty size and a null display picture, which zeRenderExportPicture() turns
    // into a plain black 400 x 400 canvas.
    if (!image)
        return picture;
    picture.display = image->displayImage();
    picture.size = image->isPlaceholder() ? QSize(400, 400) : QSize(image->columns(), image->rows());
    // The item's own turn: what its cell shows (a placeholder is never turned).
    picture.rotation = image->isPlaceholder() ? 0.0 : zeReducedTurn(image->rotation());
    picture.onMedium = !image->isNotOnMedium();
    return picture;
}

double zeReducedTurn(double degrees)
{
    if (!std::isfinite(degrees))
        return 0.0;
    // fmod keeps the sign of its argument, so -90 stays -90 and becomes 270 below, while 450
    // becomes 90. A tiny negative such as -1e-14 rounds to exactly 360 when the full turn is
    // added, and the last line brings that back to 0.
    double turn = std::fmod(degrees, 360.0);
    if (turn < 0)
        turn += 360.0;
    // Rounding may leave a turn a hair below a full one.
    return qFuzzyCompare(turn + 1.0, 361.0) ? 0.0 : turn;
}

QImage zeTurnedPicture(const QImage& picture, double degrees)
{
    const double turn = zeReducedTurn(degrees);
    if (picture.isNull() || turn == 0.0)
        return picture;
    QTransform transform;
    transform.rotate(turn);
    // At 90, 180 and 270 degrees pixels map onto pixels, so smoothing is not needed; other angles
    // are interpolated. The result has the size of the turned rectangle: 100 x 50 becomes 50 x 100
    // at 90 degrees.
    const bool quarter = std::fmod(turn, 90.0) == 0.0;
    return picture.transformed(transform, quarter ? Qt::FastTransformation : Qt::SmoothTransformation);
}

QImage zeRenderExportPicture(const ZeExportPicture& picture)
{
    const QSize imageSize = picture.size.isValid() && !picture.size.isEmpty() ? picture.size : QSize(400, 400);
    // A 30-bit display picture keeps its 10 bits per colour; on the ARGB32 canvas they would be
    // cut to 8.
    const QImage::Format format =
        picture.display.format() == QImage::Format_RGB30 ? QImage::Format_RGB30 : QImage::Format_ARGB32;
    QImage canvas(imageSize, format);
    // A null canvas means the image could not be allocated; it is handed back for the caller to
    // test.
    if (canvas.isNull())
        return canvas;
    canvas.fill(Qt::black);
    {
        // The inner scope ends this painter before the canvas is turned and replaced, as an image
        // must not be reassigned while it is being painted on.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        if (!picture.display.isNull())
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(imageSize)), picture.display);
        if (picture.onMedium && picture.withMeasures && !picture.measures.isEmpty())
            zePaintExportMeasures(&painter, picture.measures, picture.measures.imageBounds);
    }
    // The image and its measurements turn together; the texts stand upright.
    canvas = zeTurnedPicture(canvas, picture.rotation);
    if (canvas.isNull() || !picture.onMedium)
        return canvas;
    // Taken after the turn: a 512 x 256 image turned by 90 degrees has its texts laid out on 256 x
    // 512.
    const QSize size = canvas.size();
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (picture.withAnnotations && !picture.annotations.isEmpty()) {
        QFont font = picture.annotationFont;
        // zePaintExportAnnotations() reads the pixel size back from the painter's font, so it has
        // to be set before the call.
        font.setPixelSize(zeExportAnnotationPixelSize(size));
        painter.setFont(font);
        const double lineHeight = QFontMetrics(font).boundingRect(QStringLiteral("A")).height();
        zePaintExportAnnotations(&painter, picture.annotations, size.width(), size.height(), lineHeight);
    }
    painter.end();
    return canvas;
}

void zePaintExportAnnotations(QPainter* painter, const QList<tag_Annotation>& list, double width, double height,
                              double lineHeight)
{
    if (!painter)
        return;
    painter->save();
    // pixelSize() is -1 for a font sized in points, and setPixelSize() needs a positive number.
    const int pixelSize = painter->font().pixelSize() > 0 ? painter->font().pixelSize() : 1;
    Qt::TextElideMode mode = Qt::ElideMiddle;
    for (const tag_Annotation& annotation : list) {
        if (annotation.position < 0 || annotation.position > 7)
            continue;
        QColor color = annotation.color;
        // Black text would vanish on the black canvas.
        if (color == QColor(Qt::black))
            color = Qt::white;
        QFont font = annotation.font;
        font.setPixelSize(pixelSize);
        // The same glyphs whatever the screen's scale (Qt drops hinting
        // under high-DPI scaling): an export does not depend on the screen.
        font.setHintingPreference(QFont::PreferVerticalHinting);
        painter->setFont(font);
        painter->setPen(color);
        switch (annotation.position) {
        case 0:
        case 3:
        case 5: mode = Qt::ElideRight; break;
        case 2:
        case 4:
        case 7: mode = Qt::ElideLeft; break;
        default: break;
        }
        // Half the width keeps a left and a right text on the same line from running into each
        // other; on a 512-pixel canvas each gets at most 256.
        const QString text = QFontMetrics(font).elidedText(annotation.text, mode, int(width / 2));
        const int n = annotation.line;
        double y = 0;
        double w = width;
        int flags = Qt::AlignLeft;
        switch (annotation.position) {
        case 0: y = n * lineHeight + 2; break;
        case 1:
            y = n * lineHeight + 2;
            flags = Qt::AlignCenter;
            break;
        case 2:
            y = n * lineHeight + 2;
            w = width - 4;
            flags = Qt::AlignRight;
            break;
        case 3:
            y = n * lineHeight + height / 2;
            flags = Qt::AlignLeft | Qt::TextWordWrap;
            break;
        case 4:
            y = n * lineHeight + height / 2;
            w = width - 4;
            flags = Qt::AlignRight;
            break;
        case 5: y = height - 2 - (n + 1) * lineHeight; break;
        case 6:
            y = height - 2 - (n + 1) * lineHeight;
            flags = Qt::AlignCenter;
            break;
        case 7:
            y = height - 2 - (n + 1) * lineHeight;
            w = width - 4;
            flags = Qt::AlignRight;
            break;
        default: break;
        }
        // Texts start 2 pixels in from the left edge; the right-aligned ones
        // end 2 pixels before the right edge, so their last letters stay whole.
        painter->drawText(QRectF(2, int(y), w, lineHeight), flags, text);
    }
    painter->restore();
}
