// Renders an SVG picture of the resources into the PNG the program shows:
//   ze_svgpng <in.svg> <out.png> [scale]
// at the picture's own size, or that size times a whole scale (2 for the
// <name>@2x.png of screens above 100 %), on the offscreen platform.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: ze_svgpng <in.svg> <out.png> [scale]\n");
        return 2;
    }
    bool whole = true;
    const int scale = argc == 4 ? QByteArray(argv[3]).toInt(&whole) : 1;
    if (!whole || scale < 1) {
        std::fprintf(stderr, "ze_svgpng: the scale is a whole number from 1 up\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "ze_svgpng: cannot read %s\n", argv[1]);
        return 1;
    }
    const QSize size = renderer.defaultSize();
    if (size.isEmpty()) {
        std::fprintf(stderr, "ze_svgpng: %s has no size\n", argv[1]);
        return 1;
    }
    QImage picture(size * scale, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing, true);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size * scale)));
    }
    if (!picture.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "ze_svgpng: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
