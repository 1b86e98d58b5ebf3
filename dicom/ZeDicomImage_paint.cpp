// Painting of the image object: QPainter, or a 10-bit texture on an OpenGL
// viewport.
#include "ZeDicomImage.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_1_1>
#include <QPaintEngine>
#include <QPainter>
#include <QPaintDevice>

#include <atomic>
#include <cmath>

namespace {
std::atomic<bool> paintCacheEnabled{true};
std::atomic<long> paintCacheBuildCount{0};
} // namespace

void ZeDicomImage::setPaintCacheEnabled(bool enabled)
{
    paintCacheEnabled = enabled;
}

long ZeDicomImage::paintCacheBuilds()
{
    return paintCacheBuildCount.load();
}

QRectF ZeDicomImage::boundingRect() const
{
    return m_boundingRectangle;
}

void ZeDicomImage::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget* widget)
{
    if (!painter || m_displayImage.isNull())
        return;
    const QPaintEngine* engine = painter->paintEngine();
    const bool openGl =
        engine && (engine->type() == QPaintEngine::OpenGL || engine->type() == QPaintEngine::OpenGL2);
    if (openGl && m_tenBitMode && m_displayImage.format() == QImage::Format_RGB30 && bitsStored() > 8 &&
        QOpenGLContext::currentContext()) {
        paintTenBit(painter);
        return;
    }
    // On a view's raster viewport the smooth scaling is done once per
    // picture and scale; other devices (prints, exports) draw directly.
    if (widget && engine && engine->type() == QPaintEngine::Raster && paintCacheEnabled && paintFromCache(painter))
        return;
    drawDisplayImage(painter);
}

void ZeDicomImage::drawDisplayImage(QPainter* painter) const
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(m_boundingRectangle, m_displayImage,
                       QRectF(0, 0, m_displayImage.width(), m_displayImage.height()));
}

// The display image drawn into a picture of the device pixels it covers,
// with the painter's own transform moved by whole pixels, is the same
// drawing pixel for pixel: the cached picture is copied at that whole-pixel
// offset. The edge pixels that the image covers in part blend with what lies
// beneath them (below).
bool ZeDicomImage::paintFromCache(QPainter* painter)
{
    const QTransform device = painter->deviceTransform();
    QPaintDevice* target = painter->device();
    if (device.type() > QTransform::TxScale || !target || target->devicePixelRatioF() != 1.0 ||
        painter->opacity() != 1.0 || painter->compositionMode() != QPainter::CompositionMode_SourceOver ||
        m_displayImage.hasAlphaChannel())
        return false;
    const QRectF mapped = device.mapRect(m_boundingRectangle);
    const QRect covered(QPoint(int(std::floor(mapped.left())), int(std::floor(mapped.top()))),
                        QPoint(int(std::ceil(mapped.right())) - 1, int(std::ceil(mapped.bottom())) - 1));
    // The device may be a window's backing store in which the painted widget
    // lies at an offset: its bounds are the widget's, mapped to the device.
    const QTransform world = painter->worldTransform();
    const QTransform toDevice = device.inverted() * world; // world transform of device coordinates
    const QRect targetArea = toDevice.inverted().mapRect(QRectF(0, 0, target->width(), target->height())).toAlignedRect();
    const QRect area = covered & targetArea;
    if (area.isEmpty())
        return true;
    const QTransform local = device * QTransform::fromTranslate(-area.left(), -area.top());
    if (m_paintCache.size() != area.size() || m_paintCacheKey != m_displayImage.cacheKey() ||
        m_paintCacheTransform != local) {
        // A window drag makes a new picture at every step: the copy keeps its
        // buffer. Pixels inside the border are covered in full by the opaque
        // picture; only the border may be covered in part.
        if (m_paintCache.size() != area.size())
            m_paintCache = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        if (m_paintCache.isNull())
            return false;
        QPainter cachePainter(&m_paintCache);
        cachePainter.setCompositionMode(QPainter::CompositionMode_Source);
        const int w = area.width(), h = area.height();
        for (const QRect& border : {QRect(0, 0, w, 1), QRect(0, h - 1, w, 1), QRect(0, 0, 1, h), QRect(w - 1, 0, 1, h)})
            cachePainter.fillRect(border, Qt::transparent);
        cachePainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        cachePainter.setTransform(local);
        drawDisplayImage(&cachePainter);
        cachePainter.end();
        m_paintCacheKey = m_displayImage.cacheKey();
        m_paintCacheTransform = local;
        ++paintCacheBuildCount;
    }

    // Edges with partial cover, in device pixels: the top and bottom rows and
    // the left column between them are drawn directly. The right column is
    // not: drawn on its own its samples would be fetched from its own pixel
    // rather than from the row's start, as the whole drawing fetches them;
    // it is copied, which is exact over the views' black and within one
    // level over another colour.
    const bool left = mapped.left() != std::floor(mapped.left());
    const bool top = mapped.top() != std::floor(mapped.top());
    const bool bottom = mapped.bottom() != std::floor(mapped.bottom());
    const QRect inner = covered.adjusted(left ? 1 : 0, top ? 1 : 0, 0, bottom ? -1 : 0);
    QVector<QRect> edges;
    if (top)
        edges.append(QRect(covered.left(), covered.top(), covered.width(), 1));
    if (bottom)
        edges.append(QRect(covered.left(), covered.bottom(), covered.width(), 1));
    if (left)
        edges.append(QRect(covered.left(), inner.top(), 1, inner.height()));

    const QRect copied = inner & area;
    if (!copied.isEmpty()) {
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter->setWorldTransform(QTransform::fromTranslate(area.left(), area.top()) * toDevice);
        const QPoint at = copied.topLeft() - area.topLeft();
        painter->drawImage(at, m_paintCache, QRect(at, copied.size()));
        painter->restore();
    }
    for (const QRect& edge : qAsConst(edges)) {
        const QRect visible = edge & area;
        if (visible.isEmpty())
            continue;
        painter->save();
        painter->setWorldTransform(toDevice);
        painter->setClipRect(visible, Qt::IntersectClip);
        painter->setWorldTransform(world);
        drawDisplayImage(painter);
        painter->restore();
    }
    return true;
}

QVariant ZeDicomImage::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // An image out of every view keeps no copy of its painting.
    if (change == ItemSceneHasChanged && !scene())
        m_paintCache = QImage();
    return QGraphicsObject::itemChange(change, value);
}

void ZeDicomImage::paintTenBit(QPainter* painter)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!m_glFunctions) {
        m_glFunctions = new QOpenGLFunctions_1_1;
        if (!m_glFunctions->initializeOpenGLFunctions()) {
            delete m_glFunctions;
            m_glFunctions = nullptr;
            return;
        }
    }
    QOpenGLFunctions_1_1* gl = m_glFunctions;

    const QRectF r = boundingRect();
    const bool depthTest = gl->glIsEnabled(GL_DEPTH_TEST);
    const bool stencilTest = gl->glIsEnabled(GL_STENCIL_TEST);
    painter->beginNativePainting();
    if (depthTest)
        gl->glEnable(GL_DEPTH_TEST);
    if (stencilTest)
        gl->glEnable(GL_STENCIL_TEST);
    // GL_RGB10_A2 words carry alpha 0 in their top bits: blending would make
    // the image transparent.
    const bool blend = gl->glIsEnabled(GL_BLEND);
    gl->glDisable(GL_BLEND);

    if (m_glTexture && (m_glTextureStale || m_glContext != context)) {
        // A texture of this context that could not be deleted earlier goes
        // now; one of another context went, or goes, with that context.
        if (m_glContext == context)
            gl->glDeleteTextures(1, &m_glTexture);
        m_glTexture = 0;
        m_glTextureStale = false;
    }
    if (!m_glTexture) {
        gl->glGenTextures(1, &m_glTexture);
        gl->glBindTexture(GL_TEXTURE_2D, m_glTexture);
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB10_A2, m_displayImage.width(), m_displayImage.height(), 0,
                         GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, m_displayImage.constBits());
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl->glDisable(GL_TEXTURE_2D);
        m_glContext = context;
    }

    gl->glEnable(GL_TEXTURE_2D);
    gl->glBindTexture(GL_TEXTURE_2D, m_glTexture);
    // The texels as they are, whatever colour the paint engine left current.
    gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const GLfloat x = GLfloat(r.x()), y = GLfloat(r.y()), w = GLfloat(r.width()), h = GLfloat(r.height());
    gl->glBegin(GL_QUADS);
    gl->glTexCoord2f(0.0f, 0.0f);
    gl->glVertex3f(x, y, -1.0f);
    gl->glTexCoord2f(1.0f, 0.0f);
    gl->glVertex3f(x + w, y, -1.0f);
    gl->glTexCoord2f(1.0f, 1.0f);
    gl->glVertex3f(x + w, y + h, -1.0f);
    gl->glTexCoord2f(0.0f, 1.0f);
    gl->glVertex3f(x, y + h, -1.0f);
    gl->glEnd();
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glDisable(GL_TEXTURE_2D);
    if (blend)
        gl->glEnable(GL_BLEND);
    painter->endNativePainting();
}

void ZeDicomImage::deleteTexture()
{
    if (!m_glTexture)
        return;
    if (m_glFunctions && m_glContext && QOpenGLContext::currentContext() == m_glContext) {
        m_glFunctions->glDeleteTextures(1, &m_glTexture);
        m_glTexture = 0;
        m_glTextureStale = false;
    } else {
        m_glTextureStale = true;
    }
}

void ZeDicomImage::releaseTexture()
{
    if (!m_tenBitMode || bitsStored() <= 8 || !m_glTexture || !m_glFunctions)
        return;
    deleteTexture();
}
