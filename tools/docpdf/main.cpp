// Turns a Markdown document into an A4 PDF: zedocpdf <input.md> <output.pdf>
// Runs on the offscreen platform; no display is needed.
#include <QFile>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv)
{
    // Qt reads this variable while the application object is being built, so it must be set before
    // that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name counts as the first argument. Wrong usage exits with 2, a failed read or a
    // missing output with 1.
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: zedocpdf <input.md> <output.pdf>\n");
        return 2;
    }
    QFile in(args.at(1));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "zedocpdf: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    const QString markdown = QString::fromUtf8(in.readAll());

    QPdfWriter writer(args.at(2));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
    // Set before printing, because the document is laid out against the writer's resolution.
    writer.setResolution(300);
    writer.setTitle(QStringLiteral("Zelvano"));
    writer.setCreator(QStringLiteral("Zelvano"));

    // The document needs the application object for its fonts, even though no window is shown.
    QTextDocument document;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(11);
    document.setDefaultFont(font);
    document.setMarkdown(markdown);
    document.print(&writer);
    return QFile::exists(args.at(2)) ? 0 : 1;
}
