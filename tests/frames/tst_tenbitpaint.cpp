// The 10-bit paint path: a 16-bit item in 10-bit mode painted on an OpenGL
// paint device (a GL_RGB10_A2 framebuffer) reads back as its packed words.
#include "FramesTestSupport.h"

#include "ZeCodecs.h"
#include "ZeDicomImage.h"

#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QScopedPointer>
#include <QtTest>

#include <unistd.h>
#include <vector>

using namespace frames;

#ifndef GL_RGB10_A2
#define GL_RGB10_A2 0x8059
#endif
#ifndef GL_UNSIGNED_INT_2_10_10_10_REV
#define GL_UNSIGNED_INT_2_10_10_10_REV 0x8368
#endif

namespace {

// Pixels of the bound framebuffer whose 30 colour bits differ from the words
// of the image.
int wrongWords(QOpenGLContext& context, const QImage& shown)
{
    const QSize size = shown.size();
    std::vector<quint32> words(size_t(size.width()) * size_t(size.height()));
    QOpenGLFunctions* gl = context.functions();
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV,
                     words.data());
    if (gl->glGetError() != GL_NO_ERROR)
        return -1;
    int wrong = 0;
    for (int y = 0; y < size.height(); ++y) {
        // GL rows run bottom up.
        const auto* line = reinterpret_cast<const quint32*>(shown.constScanLine(size.height() - 1 - y));
        for (int x = 0; x < size.width(); ++x)
            wrong += (words[size_t(y) * size.width() + x] & 0x3fffffffu) != line[x];
    }
    return wrong;
}

} // namespace

class tst_TenBitPaint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { codecs = new ZeCodecScope; }
    void cleanupTestCase() { delete codecs; }
    void textureShowsThePackedWords();

private:
    ZeCodecScope* codecs = nullptr;
};

void tst_TenBitPaint::textureShowsThePackedWords()
{
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    if (!context.create() || !surface.isValid() || !context.makeCurrent(&surface)) {
        // Under our own Xvfb (xvfb-run is one of the build dependencies) or
        // on CI, Mesa must give a context: only a machine without either skips.
        if (qEnvironmentVariableIsSet("CI") || qEnvironmentVariableIsSet("ZE_UNDER_XVFB"))
            QFAIL("no OpenGL context under Xvfb with Mesa");
        QSKIP("no OpenGL context can be made here");
    }

    QScopedPointer<ZeDicomImage> item(new ZeDicomImage(load("gradient12.dcm")));
    item->setTenBitMode(true);
    item->setFrame(0);
    QVERIFY(item->setDisplayImage(item->renderImage(true, false)));
    const QImage shown = item->displayImage();
    QCOMPARE(shown.format(), QImage::Format_RGB30);
    const QSize size = shown.size();

    QOpenGLFramebufferObjectFormat format;
    format.setInternalTextureFormat(GL_RGB10_A2);
    QOpenGLFramebufferObject fbo(size, format);
    QVERIFY(fbo.isValid());
    QVERIFY(fbo.bind());
    QOpenGLPaintDevice device(size);
    {
        QPainter painter(&device);
        QVERIFY(painter.paintEngine()->type() == QPaintEngine::OpenGL2);
        painter.fillRect(QRect(QPoint(0, 0), size), QColor(128, 128, 128));
        item->paint(&painter, nullptr, nullptr);
        // Painting twice uses the same texture.
        item->paint(&painter, nullptr, nullptr);
    }
    QCOMPARE(wrongWords(context, shown), 0);

    // A new display image while no context is current: the texture cannot
    // be deleted then, so it is marked stale and replaced at the next paint.
    fbo.release();
    context.doneCurrent();
    const QImage narrower = item->setWindow(2048, 1024, false);
    QCOMPARE(narrower.format(), QImage::Format_RGB30);
    QVERIFY(narrower != shown);
    QVERIFY(item->setDisplayImage(narrower));
    QVERIFY(context.makeCurrent(&surface));
    QVERIFY(fbo.bind());
    {
        QPainter painter(&device);
        painter.fillRect(QRect(QPoint(0, 0), size), QColor(128, 128, 128));
        item->paint(&painter, nullptr, nullptr);
    }
    QCOMPARE(wrongWords(context, narrower), 0);

    // Released while its context is current, the texture goes at once.
    item->releaseTexture();
    fbo.release();
    context.doneCurrent();
    item.reset(); // no context current: nothing is deleted on a wrong context
}

// Runs itself under a private Xvfb (xvfb-run) when there is no X display, so
// that Mesa's GLX gives it a real context.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && !qEnvironmentVariableIsSet("ZE_UNDER_XVFB")) {
        qputenv("ZE_UNDER_XVFB", "1");
        std::vector<char*> args;
        static char xvfbRun[] = "xvfb-run", auto_[] = "-a", server[] = "-s",
                    screen[] = "-screen 0 640x480x24";
        args.insert(args.end(), {xvfbRun, auto_, server, screen});
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp(xvfbRun, args.data());
        // No xvfb-run: go on; the test skips without a context.
    }
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    }
    QApplication app(argc, argv);
    tst_TenBitPaint test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_tenbitpaint.moc"
