// Painting of the image object: QPainter, or a 10-bit texture on an OpenGL
// viewport.
#include "ZeDicomImage.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_1_1>
#include <QPaintEngine>
#include <QPainter>

QRectF ZeDicomImage::boundingRect() const
{
    return m_boundingRectangle;
}

void ZeDicomImage::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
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
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(m_boundingRectangle, m_displayImage,
                       QRectF(0, 0, m_displayImage.width(), m_displayImage.height()));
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
