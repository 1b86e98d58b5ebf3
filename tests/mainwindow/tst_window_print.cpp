// The print queue through the real window over a generated CT series: pages
// filled, re-flowed, packed and emptied; the preview dock, its label and
// menu; page setup; the print command with its dialog seam, and print jobs
// that outlive the window.
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZePageSetup.h"
#include "ZePrintPainter.h"
#include "ZePrintPreview.h"
#include "ZeResources.h"
#include "ZeScene.h"
#include "ZeSelectionCell.h"
#include "ZeView.h"
#include "ZeWindowTestKit.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGraphicsSceneMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTransform>

#include <cmath>
#include <thread>

namespace {

int pdfPageCount(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return -1;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QList<int> pageSizes(const ZeWindow& window)
{
    QList<int> sizes;
    for (const ZePrintPreview* page : window.printQueue())
        sizes << page->imageCount();
    return sizes;
}

QList<ZeDicomImage*> queuedImages(const ZeWindow& window)
{
    QList<ZeDicomImage*> images;
    for (const ZePrintPreview* page : window.printQueue())
        images += page->realImages();
    return images;
}

// Whether the window takes the action's keys: the action is shown and
// enabled, and one of its widgets is on screen (a menu where its own entry
// is).
bool takesKeys(const QAction* action, int depth = 0)
{
    if (!action->isEnabled() || !action->isVisible())
        return false;
    for (const QWidget* widget : action->associatedWidgets()) {
        if (const auto* menu = qobject_cast<const QMenu*>(widget)) {
            if (depth < 8 && takesKeys(menu->menuAction(), depth + 1))
                return true;
        } else if (widget->isVisible() && widget->isEnabled()) {
            return true;
        }
    }
    return false;
}

// The texts of the window's live commands (actions and buttons) by key.
QMap<QString, QStringList> liveKeyOwners(const QWidget& window)
{
    QMap<QString, QStringList> owners;
    for (const QAction* action : window.findChildren<QAction*>()) {
        if (takesKeys(action)) {
            for (const QKeySequence& key : action->shortcuts())
                owners[key.toString()] << action->text();
        }
    }
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!button->shortcut().isEmpty() && button->isVisible() && button->isEnabled())
            owners[button->shortcut().toString()] << button->text();
    }
    return owners;
}

// Every key that two of the window's live commands share, with their
// texts: Qt gives such a key to neither.
QStringList sharedLiveKeys(const QWidget& window)
{
    const QMap<QString, QStringList> owners = liveKeyOwners(window);
    QStringList shared;
    for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
        if (it.value().size() > 1)
            shared << it.key() + QStringLiteral(": ") + it.value().join(QStringLiteral(", "));
    }
    return shared;
}

// Messages of Qt itself that a test must never see.
QStringList* qtWarnings = nullptr;
QtMessageHandler previousHandler = nullptr;
void recordWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (qtWarnings && type != QtDebugMsg && type != QtInfoMsg)
        *qtWarnings << text;
    if (previousHandler)
        previousHandler(type, context, text);
}

// A picture whose pixels tell it from the page and from white text: black
// with a red top-left quarter.
QImage markedPicture(const QSize& size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.fillRect(QRect(0, 0, size.width() / 2, size.height() / 2), Qt::red);
    return picture;
}

bool isPicturePixel(QRgb p)
{
    return (qRed(p) < 40 && qGreen(p) < 40 && qBlue(p) < 40) ||
           (qRed(p) > 200 && qGreen(p) < 40 && qBlue(p) < 40);
}

QImage rendered(QWidget* widget)
{
    QImage grab(widget->size(), QImage::Format_RGB32);
    grab.fill(Qt::white);
    widget->render(&grab);
    return grab;
}

// The bounding box of the pixels in `area` that `take` accepts.
template <typename Take> QRect boundsWithin(const QImage& image, const QRect& area, Take take)
{
    QRect bounds;
    for (int y = qMax(0, area.top()); y <= qMin(image.height() - 1, area.bottom()); ++y)
        for (int x = qMax(0, area.left()); x <= qMin(image.width() - 1, area.right()); ++x)
            if (take(image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// A cell's rectangle in the page widget, as the page lays its cells out.
QRect cellRect(const ZePrintPreview& page, int index)
{
    const int row = index / page.columns(), column = index % page.columns();
    const QPointF topLeft =
        page.pageOrigin() + QPointF(6 + column * (page.cellWidth() + 3), 6 + row * (page.cellHeight() + 3));
    return QRectF(topLeft, QSizeF(page.cellWidth(), page.cellHeight())).toRect();
}

tag_Annotation annotationLine(const QString& text, int position)
{
    tag_Annotation line;
    line.text = text;
    line.color = Qt::blue;
    line.position = position;
    return line;
}


// The printed size of each picture of a PDF, in inches, in drawing order
// (pdfimages: pixels over pixels per inch).
QList<QSizeF> pdfPictureSizes(const QString& path)
{
    QList<QSizeF> sizes;
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return sizes;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
        if (f.size() < 14 || f.at(2) != QLatin1String("image"))
            continue;
        const double xppi = f.at(12).toDouble(), yppi = f.at(13).toDouble();
        if (xppi > 0 && yppi > 0)
            sizes << QSizeF(f.at(3).toDouble() / xppi, f.at(4).toDouble() / yppi);
    }
    return sizes;
}

// The words of the first page with their boxes as fractions of the page
// (pdftotext -bbox).
struct PdfWord
{
    QString text;
    QRectF box;
};
QList<PdfWord> pdfWords(const QString& path)
{
    QList<PdfWord> words;
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                          QStringLiteral("-l"), QStringLiteral("1"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return words;
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpressionMatch page =
        QRegularExpression(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\"")).match(html);
    if (!page.hasMatch())
        return words;
    const double w = page.captured(1).toDouble(), h = page.captured(2).toDouble();
    // A word may start left of the page (a text that ran over its cell).
    QRegularExpression word(QStringLiteral("<word xMin=\"(-?[\\d.]+)\" yMin=\"(-?[\\d.]+)\" xMax=\"(-?[\\d.]+)\" "
                                           "yMax=\"(-?[\\d.]+)\">([^<]*)</word>"));
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words << PdfWord{m.captured(5), QRectF(QPointF(m.captured(1).toDouble() / w, m.captured(2).toDouble() / h),
                                               QPointF(m.captured(3).toDouble() / w, m.captured(4).toDouble() / h))};
    }
    return words;
}

// Whether a word box of the text layer (fractions of the page) holds glyph
// pixels on the rendered paper that stand out from the ground around it.
bool drawnOnPaper(const QImage& paper, const QRectF& fraction)
{
    const QRect box = QRectF(fraction.left() * paper.width(), fraction.top() * paper.height(),
                             fraction.width() * paper.width(), fraction.height() * paper.height())
                          .toAlignedRect();
    QList<int> ground;
    const QRect ring = box.adjusted(-2, -2, 2, 2).intersected(paper.rect());
    for (int y = ring.top(); y <= ring.bottom(); ++y)
        for (int x = ring.left(); x <= ring.right(); ++x)
            if (!box.contains(x, y))
                ground << qGray(paper.pixel(x, y));
    if (ground.isEmpty())
        return false;
    std::sort(ground.begin(), ground.end());
    const int median = ground.at(ground.size() / 2);
    int glyph = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            glyph += std::abs(qGray(paper.pixel(x, y)) - median) > 48 ? 1 : 0;
    return glyph > box.width() * box.height() / 20;
}

// Whether the word `text` is drawn at `edge` of the cell (fractions of the
// page): 0 left, 1 right, 2 top, 3 bottom, centred along that edge.
bool letterAtEdge(const QList<PdfWord>& words, const QImage& paper, const QRectF& cell, const QString& text,
                  int edge)
{
    for (const PdfWord& word : words) {
        const QPointF c = word.box.center();
        if (word.text != text || !cell.contains(c))
            continue;
        const bool middleY = std::abs(c.y() - cell.center().y()) < cell.height() * 0.2;
        const bool middleX = std::abs(c.x() - cell.center().x()) < cell.width() * 0.2;
        const bool at[] = {c.x() < cell.left() + cell.width() * 0.15 && middleY,
                           c.x() > cell.right() - cell.width() * 0.15 && middleY,
                           c.y() < cell.top() + cell.height() * 0.15 && middleX,
                           c.y() > cell.bottom() - cell.height() * 0.15 && middleX};
        if (at[edge] && drawnOnPaper(paper, word.box))
            return true;
    }
    return false;
}

// The short words of the cell with their centres, for messages.
QString shortWordsIn(const QList<PdfWord>& words, const QRectF& cell)
{
    QStringList inCell;
    for (const PdfWord& word : words)
        if (cell.contains(word.box.center()) && word.text.size() <= 2)
            inCell << QStringLiteral("%1@%2,%3").arg(word.text).arg(word.box.center().x(), 0, 'f', 3).arg(
                          word.box.center().y(), 0, 'f', 3);
    return inCell.join(QLatin1Char(' '));
}

// The rectangle of a block picture's dark ground inside `area`: the rows
// and columns that are mostly of its grey, which the lines of text are not.
QRect groundOf(const QImage& image, const QRect& area)
{
    auto ground = [&image](int x, int y) {
        const int g = qGray(image.pixel(x, y));
        return g >= 10 && g <= 60;
    };
    const QRect inside = area.intersected(image.rect());
    int top = -1, bottom = -1;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        int n = 0;
        for (int x = inside.left(); x <= inside.right(); ++x)
            n += ground(x, y) ? 1 : 0;
        if (n > inside.width() / 3) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    if (top < 0)
        return QRect();
    int left = -1, right = -1;
    for (int x = inside.left(); x <= inside.right(); ++x) {
        int n = 0;
        for (int y = top; y <= bottom; ++y)
            n += ground(x, y) ? 1 : 0;
        if (n > (bottom - top + 1) / 3) {
            left = left < 0 ? x : left;
            right = x;
        }
    }
    return left < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The page of a printed PDF rendered at `dpi`, grey, without its texts.
QImage bareFirstPage(const QString& pdf, const QString& folder, int dpi)
{
    const QString file = folder + QStringLiteral("/bare.pgm");
    if (!runTool(QStringLiteral("gs"), {"-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-dFILTERTEXT", "-sDEVICE=pgmraw",
                                        "-dFirstPage=1", "-dLastPage=1", "-r" + QString::number(dpi),
                                        "-sOutputFile=" + file, pdf}))
        return QImage();
    return QImage(file);
}
} // namespace

class TestWindowPrint : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString medium;
    // Three CT images and a key object over them, the middle image's file
    // not on the medium: the key object's series holds an image that only
    // stands for the absent file.
    QString gapMedium;
    // Three CT images, the second in JPEG-LS, a syntax the viewer cannot decode.
    QString mixedMedium;
    QString cutMedium; // its second image's file cut short in its header
    // One CT image whose patient and institution names are one long word each.
    QString longNameMedium;
    // Three axial CT images of the block pattern: a bright block in the
    // top-left corner tells where a turn or a flip took it.
    QString blockMedium;
    // One axial CT block image in Hounsfield units (stored 0..4095, rescale
    // -1024) whose own window, 1000/8000, shows the block and its ground grey.
    QString windowMedium;

    // A window on the medium with its box showing six images on a 2 x 3 grid.
    struct Opened
    {
        std::unique_ptr<TestSetup> setup;
        std::unique_ptr<ScriptedWindow> window;
        ZeGridBoxItem* box = nullptr;
        QList<ZeDicomImage*> shown;
    };
    bool open(Opened& o, const QByteArray& ini = "[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\naskBeforeQuit=0\n")
    {
        static int n = 0;
        o.setup.reset(new TestSetup(work.path() + QStringLiteral("/setup%1").arg(++n), ini));
        o.window.reset(new ScriptedWindow(1000, 800));
        if (!openOnScreen(*o.window, medium + "/DICOMDIR"))
            return false;
        o.box = currentBoxShowingGrid(*o.window, 2, 3);
        if (!o.box)
            return false;
        o.shown = o.box->getCurrentViewDicomImages(false);
        std::sort(o.shown.begin(), o.shown.end(),
                  [](ZeDicomImage* a, ZeDicomImage* b) { return a->originalNumber() < b->originalNumber(); });
        return o.shown.size() == 6;
    }

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        medium = work.path() + "/medium";
        QVERIFY(makeSeries(medium, "CT", 6, {"--modality", "CT"}));
        QVERIFY(makeDicomDir(medium));

        gapMedium = work.path() + "/gap";
        QVERIFY(makeSeries(gapMedium, "CT", 3, {"--modality", "CT", "--series-number", "1"}));
        QVERIFY(QDir().mkpath(gapMedium + "/KO"));
        QVERIFY(
            runTool(QStringLiteral(ZE_ZEGEN),
                    {"ko", "--out", gapMedium + "/KO/KO1", "--ref", gapMedium + "/CT/IM0001", "--ref",
                     gapMedium + "/CT/IM0002", "--ref", gapMedium + "/CT/IM0003", "--series-number", "2"}));
        QVERIFY(QFile::remove(gapMedium + "/CT/IM0002"));
        QVERIFY(makeDicomDir(gapMedium));

        mixedMedium = work.path() + "/mixed";
        QVERIFY(makeSeries(mixedMedium, "CT", 3, {"--modality", "CT"}));
        const QString undecodable = mixedMedium + "/CT/IM0002";
        QVERIFY(runTool("dcmcjpls", {undecodable, undecodable + ".ls"}));
        QVERIFY(QFile::remove(undecodable) && QFile::rename(undecodable + ".ls", undecodable));
        QVERIFY(runTool("dcmmkdir", {"+id", mixedMedium, "+r", "-Nxc", "+D", mixedMedium + "/DICOMDIR"}));

        cutMedium = work.path() + "/cut";
        QVERIFY(makeSeries(cutMedium, "CT", 3, {"--modality", "CT"}));
        QVERIFY(makeDicomDir(cutMedium));
        QFile cut(cutMedium + "/CT/IM0002");
        QVERIFY(cut.open(QIODevice::ReadWrite) && cut.resize(300));
        cut.close();

        longNameMedium = work.path() + "/longname";
        QVERIFY(makeSeries(longNameMedium, "CT", 1,
                           {"--modality", "CT", "--rows", "256", "--cols", "256", "--patient",
                            QString(60, QLatin1Char('N')), "--institution", QString(60, QLatin1Char('H'))}));
        QVERIFY(makeDicomDir(longNameMedium));

        blockMedium = work.path() + "/block";
        QVERIFY(makeSeries(blockMedium, "CT", 3,
                           {"--modality", "CT", "--rows", "64", "--cols", "64", "--pattern", "block"}));
        QVERIFY(makeDicomDir(blockMedium));

        windowMedium = work.path() + "/window";
        QVERIFY(makeSeries(windowMedium, "CT", 1,
                           {"--modality", "CT", "--rows", "64", "--cols", "64", "--pattern", "block", "--bits", "12",
                            "--bits-allocated", "16", "--unsigned", "--rescale", "1\\-1024", "--window",
                            "1000\\8000"}));
        QVERIFY(makeDicomDir(windowMedium));
    }

    // F8, as the user presses it, queues the current image at the advanced
    // level; at the simple level the print entries are hidden and F8 queues
    // nothing. Print follows the queue after every switch of level (Ctrl+A),
    // there and back twice, from either level at start, and no two commands
    // the window takes a key for share one. At the end the File menu's "Add
    // image", clicked, queues the image too.
    void addImageAtEachLevel_data()
    {
        QTest::addColumn<bool>("expert");
        QTest::newRow("simple at start") << false;
        QTest::newRow("advanced at start") << true;
    }
    void addImageAtEachLevel()
    {
        QFETCH(bool, expert);
        WithOwnSetup<ScriptedWindow> w(QByteArray("[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\naskBeforeQuit=0\nexpert=") +
                                           (expert ? "1\n" : "0\n"),
                                       1280, 1024);
        QVERIFY(openOnScreen(w, medium + "/DICOMDIR", WindowShown::Active));
        QVERIFY(currentBoxShowingGrid(w, 1, 1));
        QTRY_VERIFY_WITH_TIMEOUT(w.isExpansionDone(), 30000);
        QAction* add = w.printEntry(ZeWindow::PrintEntry::AddImage);
        QAction* print = w.printEntry(ZeWindow::PrintEntry::Print);
        QMenu* file = nullptr;
        for (QAction* entry : w.menuBar()->actions()) {
            if (entry->text() == QCoreApplication::translate("ZeWindow", "File"))
                file = entry->menu();
        }
        QVERIFY(add && print && file && file->actions().contains(add));
        int queued = 0;
        bool advanced = expert;
        // A button's shortcut clicks it a moment later. The switch is done
        // when the other level's button, which takes the key next, is on
        // screen (a bar built just now lays its buttons out afterwards).
        const QString ctrlA = QKeySequence(Qt::CTRL | Qt::Key_A).toString();
        auto switchLevel = [&]() {
            QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
            advanced = !advanced;
            return QTest::qWaitFor([&]() {
                return w.currentUserLevel() == int(advanced ? ZeWindow::Advanced : ZeWindow::Simple) &&
                       liveKeyOwners(w).value(ctrlA).size() == 1;
            });
        };
        for (int round = 0; round < 5; ++round) {
            const QString at = QStringLiteral("round %1, %2 level").arg(round).arg(advanced ? "advanced" : "simple");
            QCOMPARE(w.currentUserLevel(), int(advanced ? ZeWindow::Advanced : ZeWindow::Simple));
            const QStringList shared = sharedLiveKeys(w);
            QVERIFY2(shared.isEmpty(), qPrintable(at + ": " + shared.join(QStringLiteral("; "))));
            QVERIFY2(add->isVisible() == advanced && add->isEnabled() == advanced, qPrintable(at));
            QVERIFY2(print->isEnabled() == (advanced && queued > 0), qPrintable(at));
            QTest::keyClick(&w, Qt::Key_F8);
            if (advanced)
                ++queued;
            QVERIFY2(queuedImages(w).size() == queued, qPrintable(at + ": F8"));
            QVERIFY2(print->isEnabled() == advanced, qPrintable(at + ": F8"));
            if (round < 4)
                QVERIFY2(switchLevel(), qPrintable(at + ": Ctrl+A"));
        }
        QCOMPARE(queued, expert ? 3 : 2);
        if (!advanced)
            QVERIFY(switchLevel());

        // The File menu where the bar drops it down, and a click on the entry.
        QMenuBar* bar = w.menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
        QTRY_VERIFY(file->isVisible());
        QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(add).center());
        QTRY_VERIFY(!file->isVisible());
        QCOMPARE(queuedImages(w).size(), queued + 1);
        QVERIFY(print->isEnabled());
        w.close();
    }

    // A series printed with the apply-to choice Series over a medium whose
    // second image cannot be decoded, or whose file cannot be read: the two
    // others are queued, the second is named in a warning with its reason,
    // and the dock's "Clear queue" follows the queue that the loader filled.
    void seriesPrintLeavesOutUndecodable_data()
    {
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("JPEG-LS") << false;
        QTest::newRow("file cut short in its header") << true;
    }

    void seriesPrintLeavesOutUndecodable()
    {
        QFETCH(bool, unreadable);
        TestSetup setup(work.path() + QStringLiteral("/setupMixed"),
                        "[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\naskBeforeQuit=0\n");
        ScriptedWindow w(1000, 800);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        const QString source = unreadable ? cutMedium : mixedMedium;
        QVERIFY(openOnScreen(w, source + "/DICOMDIR", WindowShown::Active));
        QVERIFY(currentBoxShowingGrid(w, 1, 1));
        QVERIFY(!w.printEntry(ZeWindow::PrintEntry::DockClearQueue)->isEnabled());
        QAction* series = windowCommand(&w, QStringLiteral("Apply to Series"));
        QVERIFY(series);
        series->trigger();
        w.yes = true; // all images of the series
        QTest::keyClick(&w, Qt::Key_F8);
        QTRY_COMPARE_WITH_TIMEOUT(queuedImages(w).size(), 2, 30000);
        const QString second = source + "/CT/IM0002";
        const QString title = "WARNING: Images that cannot be decoded are not printed:\n" + second + ": ";
        QCOMPARE(w.messages.size(), 1);
        if (unreadable)
            QVERIFY2(w.messages.first().startsWith(title) && w.messages.first().endsWith(" FILE: " + second) &&
                         w.messages.first().size() > title.size() + second.size() + 7,
                     qPrintable(w.messages.first()));
        else
            QCOMPARE(w.messages.first(), title + "File Compression not supported: JPEG-LS lossless");
        for (ZeDicomImage* image : queuedImages(w))
            QVERIFY(!image->isPlaceholder());
        QVERIFY(w.printEntry(ZeWindow::PrintEntry::DockClearQueue)->isEnabled());
        QVERIFY(w.printEntry(ZeWindow::PrintEntry::MenuClearQueue)->isEnabled());
        w.printEntry(ZeWindow::PrintEntry::DockClearQueue)->trigger();
        QCOMPARE(pageSizes(w), QList<int>({0}));
        QVERIFY(!w.printEntry(ZeWindow::PrintEntry::DockClearQueue)->isEnabled());
        w.close();
    }

    // The undecodable image on screen, printed alone: F8 (the apply-to
    // choice is the image), and a print zone dragged on it. Neither queues the
    // picture of the error text; each names the image in the warning.
    void undecodableImageAloneIsNotPrinted()
    {
        WithOwnSetup<ScriptedWindow> w("[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\naskBeforeQuit=0\n", 1000, 800);
        QVERIFY(openOnScreen(w, mixedMedium + "/DICOMDIR", WindowShown::Active));
        QPointer<ZeGridBoxItem> box = currentBoxShowingGrid(w, 1, 1);
        QVERIFY(box);
        QTest::keyClick(&w, Qt::Key_PageDown);
        ZeDicomImage* image = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(box && (image = box->currentImage()) && image->isUndecodable() &&
                                     box->getCurrentViewDicomImages(false).size() == 1,
                                 30000);
        const QString warning = "WARNING: Images that cannot be decoded are not printed:\n" + mixedMedium +
                                "/CT/IM0002: File Compression not supported: JPEG-LS lossless";
        QTest::keyClick(&w, Qt::Key_F8);
        QCOMPARE(w.messages, QStringList{warning});
        QVERIFY(queuedImages(w).isEmpty());

        QAction* addRect = w.printEntry(ZeWindow::PrintEntry::AddRect);
        addRect->trigger();
        QCOMPARE(w.currentAction(), int(ZeWindow::PrintZone));
        const QRectF bounds = image->boundingRect();
        // The zone tool's drag, as the box's mouse dispatch hands it on.
        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        press.setScenePos(image->mapToScene(bounds.topLeft() + QPointF(bounds.width() / 4, bounds.height() / 4)));
        press.setButton(Qt::LeftButton);
        box->printZonePress(&press);
        QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
        move.setScenePos(image->mapToScene(bounds.center()));
        move.setButtons(Qt::LeftButton);
        box->printZoneMove(&move);
        box->printZoneRelease();
        QCOMPARE(w.messages, QStringList({warning, warning}));
        QVERIFY(queuedImages(w).isEmpty());
        QVERIFY(!w.printEntry(ZeWindow::PrintEntry::DockClearQueue)->isEnabled());
        w.close();
    }

    // A patient name and an institution too long for their halves of the
    // cell, printed and read back as pixels: on the first line of the cell
    // the name, the top orientation letter and the institution stand apart,
    // each ending before the next begins; no corner line lies under the
    // picture.
    void longNamesKeepCornerTextsApart()
    {
        TestSetup setup(work.path() + QStringLiteral("/setupLong"),
                        "[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\naskBeforeQuit=0\n");
        ScriptedWindow w(1000, 800);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        QVERIFY(openOnScreen(w, longNameMedium + "/DICOMDIR", WindowShown::Active));
        QVERIFY(currentBoxShowingGrid(w, 1, 1));
        QTemporaryDir out;
        w.printFile = out.filePath(QStringLiteral("long.pdf"));
        w.setPrintOption(2, 2, QPrinter::Portrait, true, false, false);
        QTest::keyClick(&w, Qt::Key_F8);
        QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(w.printDialogs, 1);
        QTRY_VERIFY_WITH_TIMEOUT(w.printJobs().isEmpty() && w.runningPrintJobs.isEmpty(), 60000);
        // Where the text layer puts the three words of the first line ...
        const QList<PdfWord> words = pdfWords(w.printFile);
        PdfWord name, letter, institution;
        for (const PdfWord& word : words) {
            if (word.text.startsWith(QStringLiteral("NNN")) && name.text.isEmpty())
                name = word;
            else if (word.text.contains(QStringLiteral("HHH")) && institution.text.isEmpty())
                institution = word;
        }
        QVERIFY2(!name.text.isEmpty() && !institution.text.isEmpty(), "the names are not on the page");
        for (const PdfWord& word : words)
            if (word.text.size() == 1 && word.box.center().y() > name.box.top() &&
                word.box.center().y() < name.box.bottom() && letter.text.isEmpty())
                letter = word;
        QVERIFY2(!letter.text.isEmpty(), "no orientation letter on the names' line");
        const QString boxes = QStringLiteral("%1 [%2, %3], %4 [%5, %6], %7 [%8, %9]")
                                  .arg(name.text)
                                  .arg(name.box.left())
                                  .arg(name.box.right())
                                  .arg(letter.text)
                                  .arg(letter.box.left())
                                  .arg(letter.box.right())
                                  .arg(institution.text)
                                  .arg(institution.box.left())
                                  .arg(institution.box.right());
        QVERIFY2(name.box.right() < letter.box.left() && letter.box.right() < institution.box.left(),
                 qPrintable(boxes));
        // ... and the ink on the page: each word's box is drawn, and no ink
        // of the line runs outside them (a glyph clipped, overprinted or
        // lost keeps its place in the text layer all the same).
        QVERIFY(runTool(QStringLiteral("pdftoppm"), {"-r", "100", "-gray", "-singlefile", w.printFile,
                                                      out.filePath(QStringLiteral("page"))}));
        const QImage page(out.filePath(QStringLiteral("page.pgm")));
        QVERIFY(!page.isNull());
        auto pixels = [&page](const QRectF& fraction) {
            return QRectF(fraction.left() * page.width(), fraction.top() * page.height(),
                          fraction.width() * page.width(), fraction.height() * page.height())
                .toAlignedRect();
        };
        const QRect line = pixels(name.box.united(letter.box).united(institution.box));
        const QList<QRect> drawn = {pixels(name.box).adjusted(-2, -2, 2, 2), pixels(letter.box).adjusted(-2, -2, 2, 2),
                                    pixels(institution.box).adjusted(-2, -2, 2, 2)};
        int outside = 0;
        QList<int> inside = {0, 0, 0};
        for (int y = line.top(); y <= line.bottom(); ++y)
            for (int x = line.left(); x <= line.right(); ++x) {
                if (qGray(page.pixel(x, y)) >= 160)
                    continue;
                bool within = false;
                for (int i = 0; i < 3; ++i)
                    if (drawn.at(i).contains(x, y)) {
                        ++inside[i];
                        within = true;
                    }
                outside += within ? 0 : 1;
            }
        QVERIFY2(outside == 0, qPrintable(QStringLiteral("%1 pixels outside %2").arg(outside).arg(boxes)));
        for (int i = 0; i < 3; ++i)
            QVERIFY2(inside.at(i) > 10, qPrintable(QStringLiteral("%1: %2").arg(i).arg(inside.at(i))));
        // The page without its texts shows the picture alone. It fills the
        // height between the bands, and no corner line (the last top-right
        // one, the bottom-left ones) runs in its rows: only the side letters
        // stand beside it.
        QVERIFY(runTool(QStringLiteral("gs"),
                        {"-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-dFILTERTEXT", "-sDEVICE=pgmraw", "-r100",
                         "-sOutputFile=" + out.filePath(QStringLiteral("bare.pgm")), w.printFile}));
        const QImage bare(out.filePath(QStringLiteral("bare.pgm")));
        QVERIFY(!bare.isNull());
        const QRect picture = boundsWithin(bare, bare.rect(), [](QRgb p) { return qGray(p) < 250; });
        QVERIFY2(picture.height() > bare.height() / 5, "no picture on the page");
        const double pictureTop = double(picture.top()) / bare.height();
        const double pictureBottom = double(picture.bottom() + 1) / bare.height();
        const double slack = 0.5 / bare.height();
        QStringList covered;
        for (const PdfWord& word : words)
            if (word.text != QLatin1String("R") && word.text != QLatin1String("L") &&
                word.box.bottom() > pictureTop + slack && word.box.top() < pictureBottom - slack)
                covered << word.text;
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(QStringLiteral(", "))));
        w.close();
    }

    // The queue's paths, one window per case.
    void queue_data()
    {
        QTest::addColumn<QString>("scenario");
        for (const char* s : {"fiveSingles", "removeAddPack", "lastPageRemoved", "deleteFirstPage", "clearJob",
                              "seriesBatch", "reflowRows", "zoneOnFlipped"})
            QTest::newRow(s) << QString::fromLatin1(s);
    }
    void queue()
    {
        QFETCH(QString, scenario);
        Opened o;
        QVERIFY(open(o));
        ScriptedWindow& w = *o.window;
        const QList<ZeDicomImage*>& im = o.shown;
        if (scenario == "fiveSingles") {
            for (int i = 0; i < 5; ++i)
                w.addImageOnPrinter(im.at(i));
            QCOMPARE(pageSizes(w), QList<int>({4, 1}));
            QCOMPARE(w.currentPrintPageIndex(), 1);
            QVERIFY(w.printPreviewDockWidget()->isVisibleTo(&w));
        } else if (scenario == "removeAddPack") {
            for (int i = 0; i < 4; ++i)
                w.addImageOnPrinter(im.at(i));
            w.compactPrintPreviewImages(); // one page: nothing changes
            QCOMPARE(pageSizes(w), QList<int>({4}));
            w.printQueue().first()->setSelectedImage(2);
            w.removePrintPreviewSelected();
            w.addImageOnPrinter(im.at(4));
            QCOMPARE(pageSizes(w), QList<int>({3, 1}));
            w.compactPrintPreviewImages();
            QCOMPARE(pageSizes(w), QList<int>({4}));
            QCOMPARE(queuedImages(w), QList<ZeDicomImage*>({im.at(0), im.at(2), im.at(3), im.at(4)}));
        } else if (scenario == "lastPageRemoved") {
            for (int i = 0; i < 6; ++i)
                w.addImageOnPrinter(im.at(i));
            w.setPrintOption(1, 2, QPrinter::Portrait, true, true, false);
            QCOMPARE(pageSizes(w), QList<int>({2, 2, 2}));
            w.printQueue().last()->removeImage(1); // leaves one
            w.printQueue().last()->setSelectedImage(1);
            w.removePrintPreviewSelected();
            QCOMPARE(pageSizes(w), QList<int>({2, 2}));
            QCOMPARE(w.currentPrintPageIndex(), 1);
            QCOMPARE(w.printPageLabel()->text(), QStringLiteral("2/2"));
        } else if (scenario == "deleteFirstPage") {
            for (int i = 0; i < 6; ++i)
                w.addImageOnPrinter(im.at(i));
            w.goBeginningPrintPreview();
            QCOMPARE(w.currentPrintPageIndex(), 0);
            w.removePrintPreviewCurrentPage();
            QCOMPARE(pageSizes(w), QList<int>({2}));
            QCOMPARE(w.currentPrintPageIndex(), 0);
            QCOMPARE(queuedImages(w), QList<ZeDicomImage*>({im.at(4), im.at(5)}));
            w.removePrintPreviewCurrentPage(); // the only page: one empty page
            QCOMPARE(pageSizes(w), QList<int>({0}));
        } else if (scenario == "clearJob") {
            w.addImageOnPrinter(im.at(0));
            w.yesAnswers = {false, true};
            w.cancelPrintPreview();
            QCOMPARE(pageSizes(w), QList<int>({1}));
            w.cancelPrintPreview();
            QVERIFY(w.printQueue().isEmpty());
            QVERIFY(!w.printPreviewDockWidget()->isVisibleTo(&w));
            QVERIFY(!w.printEntry(ZeWindow::PrintEntry::ClearJob)->isEnabled());
            QCOMPARE(w.questions.size(), 2);
        } else if (scenario == "seriesBatch") {
            QList<int> refs;
            for (ZeDicomImage* image : im) {
                refs << image->refCount();
                image->addRef(); // the box's reference, handed over
            }
            w.addSeriesOnPrinter(im);
            QCOMPARE(pageSizes(w), QList<int>({4, 2}));
            QCOMPARE(w.currentPrintPageIndex(), 1);
            // Every image counts the batch: the "of" figure of its lines.
            for (const ZePrintPreview* page : w.printQueue())
                for (const QList<tag_Annotation>& lines : page->annotations()) {
                    QVERIFY(!lines.isEmpty());
                    bool total = false;
                    for (const tag_Annotation& line : lines)
                        total = total || line.text.contains(QStringLiteral("6"));
                    QVERIFY(total);
                }
            w.deletePrintPages();
            for (int i = 0; i < im.size(); ++i)
                QCOMPARE(im.at(i)->refCount(), refs.at(i));
        } else if (scenario == "reflowRows") {
            for (int i = 0; i < 6; ++i)
                w.addImageOnPrinter(im.at(i));
            w.setPrintOption(1, 2, QPrinter::Portrait, true, true, false);
            QCOMPARE(pageSizes(w), QList<int>({2, 2, 2}));
            QCOMPARE(queuedImages(w), im);
            for (const ZePrintPreview* page : w.printQueue())
                QVERIFY(page->rows() == 1 && page->columns() == 2);
        } else if (scenario == "zoneOnFlipped") {
            ZeDicomImage* image = im.at(0);
            o.box->setCurrentImage(image);
            w.horizontalFlippedImage(true);
            QTRY_VERIFY(image->horizontalFlip());
            QAction* addRect = w.printEntry(ZeWindow::PrintEntry::AddRect);
            addRect->trigger();
            QCOMPARE(w.currentAction(), int(ZeWindow::PrintZone));
            // The drag runs left to right on screen, where the mirrored
            // image's x = 10 may lie left of x = 5.
            QPointF a = image->mapToScene(QPointF(10, 5));
            QPointF b = image->mapToScene(QPointF(5, 12));
            if (a.x() > b.x()) {
                const double x = a.x();
                a.setX(b.x());
                b.setX(x);
            }
            // The zone tool's drag, as the box's mouse dispatch hands it on.
            QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
            press.setScenePos(a);
            press.setButton(Qt::LeftButton);
            o.box->printZonePress(&press);
            QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
            move.setScenePos(b);
            move.setButtons(Qt::LeftButton);
            o.box->printZoneMove(&move);
            o.box->printZoneRelease();
            QCOMPARE(pageSizes(w), QList<int>({1}));
            const ZePrintCell cell = w.printQueue().first()->cells().first();
            QVERIFY(cell.zone);
            QCOMPARE(cell.zone->zone, QRectF(5, 5, 6, 8));
            QVERIFY(!cell.zone->used);
            const QImage whole = o.box->getImageForPrint(image);
            QVERIFY(cell.picture.width() < whole.width() && cell.picture.height() < whole.height());
        }
    }

    // A series print over the key object's series: the image whose file is
    // not on the medium is left out and its reference goes back; the others
    // are queued, each holding one more.
    void seriesWithMissingFile()
    {
        TestSetup setup(work.path() + QStringLiteral("/setupGap"),
                        "[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\naskBeforeQuit=0\n");
        ScriptedWindow w(1000, 800);
        w.setAttribute(Qt::WA_DeleteOnClose, false); // on the stack: closed, never deleted by itself
        QVERIFY(openOnScreen(w, gapMedium + "/DICOMDIR"));
        QPointer<ZeGridBoxItem> box = w.getCurrentBox();
        QVERIFY(box);
        // The key object's series comes first; once expanded its page shows
        // the three images, the middle one standing for the absent file.
        auto shownMissing = [&box]() {
            if (!box)
                return false;
            const QList<ZeDicomImage*> shown = box->getCurrentViewDicomImages(false);
            return shown.size() == 3 && shown.at(1)->isNotOnMedium();
        };
        QTRY_VERIFY_WITH_TIMEOUT(shownMissing(), 30000);
        // The counts move while the page is built again (a resize of the
        // view): they are taken on the settled page, and waited for after.
        QVERIFY(waitForSettledPage(box));
        QVERIFY(shownMissing());
        const QList<ZeDicomImage*> shown = box->getCurrentViewDicomImages(false);
        QList<int> refs;
        for (ZeDicomImage* image : shown)
            refs << image->refCount();
        w.yes = true; // all images of the series
        w.getImagesForPrintSlot(true);
        QTRY_VERIFY_WITH_TIMEOUT(!w.printQueue().isEmpty(), 30000);
        QCOMPARE(queuedImages(w), QList<ZeDicomImage*>({shown.at(0), shown.at(2)}));
        QTRY_COMPARE_WITH_TIMEOUT(shown.at(1)->refCount(), refs.at(1), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(shown.at(0)->refCount(), refs.at(0) + 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(shown.at(2)->refCount(), refs.at(2) + 1, 30000);
        QVERIFY(w.messages.isEmpty());
        w.deletePrintPages();
        for (int i = 0; i < shown.size(); ++i)
            QTRY_COMPARE_WITH_TIMEOUT(shown.at(i)->refCount(), refs.at(i), 30000);
        w.close();
    }

    // The preview: page label, the click that selects, the menu over an empty page.
    void previewWidget()
    {
        Opened o;
        QVERIFY(open(o));
        ScriptedWindow& w = *o.window;
        w.showPrintPreviewBox(true); // empty queue: one empty page
        QCOMPARE(w.printPageLabel()->text(), QStringLiteral("1/1"));
        w.showPrintPreviewMenu(QPointF(10, 10));
        QCOMPARE(w.menusRun.size(), 1);
        for (auto e : {ZeWindow::PrintEntry::MenuClearQueue, ZeWindow::PrintEntry::MenuDeletePage,
                       ZeWindow::PrintEntry::MenuDeleteImage, ZeWindow::PrintEntry::MenuClearJob})
            QVERIFY(!w.printEntry(e)->isEnabled());
        QVERIFY(w.printEntry(ZeWindow::PrintEntry::MenuPackImages)->isEnabled());

        w.setPrintOption(2, 3, QPrinter::Portrait, true, true, false);
        for (int i = 0; i < 2; ++i)
            w.addImageOnPrinter(o.shown.at(i));
        ZePrintPreview* page = w.printQueue().first();
        page->resize(300, 420);
        QTest::qWait(50);
        auto cellCentre = [page](int column) {
            const QPointF origin = page->pageOrigin();
            const QRectF r = page->pageRect();
            return (origin + QPointF(6 + (column + 0.5) * (r.width() - 12) / 3, 6 + 0.5 * (r.height() - 12) / 2))
                .toPoint();
        };
        // The dash-dot frame: dark grey pixels that only a selection draws.
        auto darkPixels = [page]() {
            QImage grab(page->size(), QImage::Format_RGB32);
            page->render(&grab);
            int dark = 0;
            for (int y = 0; y < grab.height(); ++y)
                for (int x = 0; x < grab.width(); ++x)
                    dark += grab.pixel(x, y) == QColor(Qt::darkGray).rgb() ? 1 : 0;
            return dark;
        };
        QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, cellCentre(2));
        QCOMPARE(page->selectedImage(), -1);
        const int unselected = darkPixels();
        QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, cellCentre(1));
        QCOMPARE(page->selectedImage(), 2);
        const int selected = darkPixels();
        QVERIFY2(selected > unselected + 50, qPrintable(QStringLiteral("%1 %2").arg(selected).arg(unselected)));
        // Three pages with the second on show.
        for (int i = 2; i < 6; ++i)
            w.addImageOnPrinter(o.shown.at(i));
        w.setPrintOption(1, 2, QPrinter::Portrait, true, true, false);
        w.goBeginningPrintPreview();
        w.goNextPrintPreview();
        QCOMPARE(w.printPageLabel()->text(), QStringLiteral("2/3"));
        w.goEndPrintPreview();
        w.goNextPrintPreview(); // at the last page: nothing
        QCOMPARE(w.printPageLabel()->text(), QStringLiteral("3/3"));
    }

    // Pages of the window's images with pictures of their own. Without
    // annotations the picture takes the whole cell; with them the lines
    // above and below take their share.
    void previewPicturesFillCells_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("annotations");
        QTest::newRow("1 x 1, annotations off") << 1 << 1 << false;
        QTest::newRow("2 x 3, annotations off") << 2 << 3 << false;
        QTest::newRow("1 x 1, annotations on") << 1 << 1 << true;
        QTest::newRow("2 x 3, annotations on") << 2 << 3 << true;
    }
    void previewPicturesFillCells()
    {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(bool, annotations);
        Opened o;
        QVERIFY(open(o));
        ZePrintPreview page(rows, columns, 300, 400, annotations, false);
        page.resize(306, 406); // the page keeps its size
        const QSize cellSize(int(page.cellWidth()), int(page.cellHeight()));
        for (int i = 0; i < rows * columns; ++i) {
            ZePrintCell cell;
            cell.image = o.shown.at(i % o.shown.size());
            cell.image->addRef(); // handed to the page
            cell.picture = markedPicture(cellSize);
            cell.lines = {annotationLine(QStringLiteral("TOP LEFT"), 0),
                          annotationLine(QStringLiteral("BOTTOM"), 5)};
            page.addCell(cell, {});
        }
        const QImage grab = rendered(&page);
        for (int i = 0; i < rows * columns; ++i) {
            const QRect cell = cellRect(page, i);
            const QRect picture = boundsWithin(grab, cell.adjusted(-2, -2, 2, 2), isPicturePixel);
            const QString where = QStringLiteral("cell %1: %2 x %3 in %4 x %5")
                                      .arg(i)
                                      .arg(picture.width())
                                      .arg(picture.height())
                                      .arg(cell.width())
                                      .arg(cell.height());
            if (annotations) {
                // The cell's shape, kept: narrower as well as lower.
                QVERIFY2(picture.height() < cellSize.height() - 4 && picture.width() < cellSize.width(),
                         qPrintable(where));
                // The blue lines, blended into the white page at their small size.
                auto blue = [](QRgb p) { return qBlue(p) > qRed(p) + 30; };
                QVERIFY(boundsWithin(grab,
                                     QRect(cell.left(), cell.top(), cell.width(), picture.top() - cell.top()),
                                     blue)
                            .isValid());
                QVERIFY(boundsWithin(grab,
                                     QRect(cell.left(), picture.bottom() + 1, cell.width(),
                                           cell.bottom() - picture.bottom()),
                                     blue)
                            .isValid());
            } else {
                QVERIFY2(qAbs(picture.width() - cellSize.width()) <= 1, qPrintable(where));
                QVERIFY2(qAbs(picture.height() - cellSize.height()) <= 1, qPrintable(where));
            }
        }
    }

    // A 90 degree change of the box turns the picture of its image on the
    // page about the cell's centre; the lines over the picture stay upright.
    void previewRotationTurnsPictureNotText()
    {
        Opened o;
        QVERIFY(open(o));
        ZeDicomImage* image = o.shown.at(0);
        o.box->setCurrentImage(image);
        o.box->rotatePlusNinety();
        QList<tag_CHANGES*> turned;
        for (tag_CHANGES* change : o.box->listOfChanges())
            if (change && change->mode == tag_CHANGES::Rotate && change->sSOP == image->sopInstanceUid())
                turned << change;
        QCOMPARE(turned.size(), 1);
        const double angle = turned.first()->rotation;
        QVERIFY2(qFuzzyCompare(qAbs(angle), 90.0) || qFuzzyCompare(angle, 270.0),
                 qPrintable(QString::number(angle)));

        auto pageOf = [image](const QList<tag_CHANGES*>& changes) {
            auto* page = new ZePrintPreview(1, 1, 300, 400, true, false);
            page->resize(306, 406);
            ZePrintCell cell;
            cell.image = image;
            image->addRef();
            cell.picture = markedPicture(QSize(120, 120));
            tag_Annotation middle =
                annotationLine(QStringLiteral("WWWWWWWWWWWW"), 3); // white, over the picture
            cell.lines = {middle, annotationLine(QStringLiteral("TOP"), 0)};
            page->addCell(cell, changes);
            return std::unique_ptr<ZePrintPreview>(page);
        };
        const std::unique_ptr<ZePrintPreview> plainPage = pageOf({});
        const std::unique_ptr<ZePrintPreview> turnedPage = pageOf(o.box->listOfChanges());
        const QImage plain = rendered(plainPage.get());
        const QImage rotated = rendered(turnedPage.get());
        const QRect cell = cellRect(*plainPage, 0);
        const QRect picture = boundsWithin(plain, cell, isPicturePixel);
        QVERIFY(picture.width() > 100 && qAbs(picture.width() - picture.height()) <= 1);
        QVERIFY(qAbs(boundsWithin(rotated, cell, isPicturePixel).width() - picture.width()) <= 4);

        // The red quarter: top-left before, a quarter turn further after.
        auto redCentre = [&picture](const QImage& grab) {
            double sx = 0, sy = 0;
            int n = 0;
            for (int y = picture.top(); y <= picture.bottom(); ++y)
                for (int x = picture.left(); x <= picture.right(); ++x) {
                    const QRgb p = grab.pixel(x, y);
                    if (qRed(p) > 200 && qGreen(p) < 40 && qBlue(p) < 40) {
                        sx += x;
                        sy += y;
                        ++n;
                    }
                }
            return n ? QPointF(sx / n, sy / n) - QRectF(picture).center() : QPointF();
        };
        const QPointF before = redCentre(plain);
        const QPointF after = redCentre(rotated);
        QVERIFY(before.x() < -10 && before.y() < -10);
        if (angle > 0 && angle < 180) // clockwise on screen: top-left goes top-right
            QVERIFY2(after.x() > 10 && after.y() < -10,
                     qPrintable(QStringLiteral("%1 %2").arg(after.x()).arg(after.y())));
        else
            QVERIFY2(after.x() < -10 && after.y() > 10,
                     qPrintable(QStringLiteral("%1 %2").arg(after.x()).arg(after.y())));

        // The white line over the picture: the same pixels on both pages,
        // and lying as a line, wider than tall.
        const QRect inner = picture.adjusted(4, 4, -4, -4);
        // Green and blue are the text's own over the black and the red
        // picture alike.
        auto white = [](QRgb p) { return qGreen(p) > 160 && qBlue(p) > 160; };
        const QRect text = boundsWithin(plain, inner, white);
        QVERIFY(text.isValid());
        QVERIFY2(text.width() > 3 * text.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(text.width()).arg(text.height())));
        int differing = 0, lit = 0;
        for (int y = inner.top(); y <= inner.bottom(); ++y)
            for (int x = inner.left(); x <= inner.right(); ++x) {
                const bool a = white(plain.pixel(x, y)), b = white(rotated.pixel(x, y));
                lit += a ? 1 : 0;
                differing += a != b ? 1 : 0;
            }
        QVERIFY2(lit > 20, qPrintable(QString::number(lit)));
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 of %2").arg(differing).arg(lit)));
    }

    // Each image prints as it was when F8 queued it, picture and lines of
    // that one moment, whatever the box does to it before Print: turned
    // after F8, flipped after F8, turned at F8 and turned back after. The
    // preview shows the same. On paper the bright block of each picture lies
    // where the image's picture turned as at F8 has it, and the letters
    // beside it, found by their glyphs, are those of that orientation.
    void queuedImagesPrintAsTheyWereQueued()
    {
        WithOwnSetup<ScriptedWindow> w("[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\naskBeforeQuit=0\n", 1000, 800);
        QVERIFY(openOnScreen(w, blockMedium + "/DICOMDIR", WindowShown::Active));
        ZeGridBoxItem* box = currentBoxShowingGrid(w, 1, 3);
        QVERIFY(box);
        QList<ZeDicomImage*> shown = box->getCurrentViewDicomImages(false);
        std::sort(shown.begin(), shown.end(),
                  [](ZeDicomImage* a, ZeDicomImage* b) { return a->originalNumber() < b->originalNumber(); });
        QCOMPARE(shown.size(), 3);
        w.addAdvancedMenu();
        QAction* plus = windowCommand(&w, QStringLiteral("+90") + QChar(0x00B0));
        QAction* minus = windowCommand(&w, QStringLiteral("-90") + QChar(0x00B0));
        QAction* mirror = windowCommand(&w, QStringLiteral("Flip Image Horizontal"));
        QVERIFY(plus && minus && mirror);
        QTemporaryDir out;
        w.printFile = out.filePath(QStringLiteral("moment.pdf"));
        w.setPrintOption(1, 3, QPrinter::Landscape, true, false, false);

        struct Step
        {
            QAction* before;
            QAction* after;
            QStringList letters; // left, right, top, bottom: those at F8
        };
        const Step steps[] = {{nullptr, plus, {"R", "L", "A", "P"}},
                              {nullptr, mirror, {"R", "L", "A", "P"}},
                              {plus, minus, {"P", "A", "R", "L"}}};
        QList<int> corners; // of the pictures as F8 saw them
        for (int i = 0; i < 3; ++i) {
            box->setCurrentImage(shown.at(i));
            if (steps[i].before)
                steps[i].before->trigger();
            QTransform turn;
            turn.rotate(shown.at(i)->rotation());
            const QImage atF8 = shown.at(i)->displayImage().convertToFormat(QImage::Format_RGB32).transformed(turn);
            corners << brightCorner(atF8, atF8.rect());
            QVERIFY(corners.last() >= 0);
            QTest::keyClick(&w, Qt::Key_F8);
            steps[i].after->trigger();
        }
        // Turned and flipped after F8, the pictures on screen are no longer those queued.
        QCOMPARE(corners, QList<int>({0, 0, 1}));
        QCOMPARE(pageSizes(w), QList<int>({3}));

        // The preview: each queued cell's picture as it will print (the
        // queue's cells on a page large enough to tell the corners).
        {
            ZePrintPreview page(1, 3, 900, 640, true, false);
            page.resize(906, 646);
            for (const ZePrintCell& cell : w.printQueue().first()->cells()) {
                cell.image->addRef();
                page.addCell(cell, {});
            }
            const QImage grab = rendered(&page);
            for (int i = 0; i < 3; ++i) {
                const QRect picture = groundOf(grab, cellRect(page, i));
                QVERIFY2(picture.width() > 100, qPrintable(QString::number(picture.width())));
                QCOMPARE(brightCorner(grab, picture), corners.at(i));
            }
        }

        QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(w.printDialogs, 1);
        QTRY_VERIFY_WITH_TIMEOUT(w.printJobs().isEmpty() && w.runningPrintJobs.isEmpty(), 60000);
        const QImage bare = bareFirstPage(w.printFile, out.path(), 100);
        QVERIFY(!bare.isNull());
        QVERIFY(runTool(QStringLiteral("pdftoppm"), {"-r", "150", "-gray", "-singlefile", w.printFile,
                                                      out.filePath(QStringLiteral("page"))}));
        const QImage paper(out.filePath(QStringLiteral("page.pgm")));
        QVERIFY(!paper.isNull());
        const QList<PdfWord> words = pdfWords(w.printFile);
        const double cellWidth = (1.0 - 0.06 - 2 * 0.02) / 3;
        for (int i = 0; i < 3; ++i) {
            const QRectF cell =
                QRectF(0.03 + i * (cellWidth + 0.02), 0.03, cellWidth, 0.94).adjusted(-0.01, -0.01, 0.01, 0.01);
            const QRect inBare = QRectF(cell.left() * bare.width(), cell.top() * bare.height(),
                                        cell.width() * bare.width(), cell.height() * bare.height())
                                     .toAlignedRect();
            const QRect picture = boundsWithin(bare, inBare, [](QRgb p) { return qGray(p) < 250; });
            QVERIFY2(picture.width() > bare.width() / 6, qPrintable(QString::number(picture.width())));
            QCOMPARE(brightCorner(bare, picture), corners.at(i));
            for (int edge = 0; edge < 4; ++edge)
                QVERIFY2(letterAtEdge(words, paper, cell, steps[i].letters.at(edge), edge),
                         qPrintable(QStringLiteral("cell %1, edge %2: %3 among %4")
                                        .arg(i)
                                        .arg(edge)
                                        .arg(steps[i].letters.at(edge), shortWordsIn(words, cell))));
        }
        w.close();
    }

    // F8, then a window preset, then Print: the paper says the window of F8
    // and its greys are DCMTK's rendering of the file at that window, the
    // block and its ground alike (the preset's greys differ from them).
    void queuedWindowIsPrinted()
    {
        const QString root = work.path() + QStringLiteral("/setupWindow");
        TestSetup setup(root, "[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\naskBeforeQuit=0\n");
        {
            QFile ini(root + QStringLiteral("/config/window.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[WinLev0]\nName=Bone\nLevel=600\nWindow=1900\n");
        }
        ScriptedWindow w(1000, 800);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        QVERIFY(openOnScreen(w, windowMedium + "/DICOMDIR", WindowShown::Active));
        ZeGridBoxItem* box = currentBoxShowingGrid(w, 1, 1);
        QVERIFY(box);
        box->setPresetFolder(root + QStringLiteral("/bin"));
        QVERIFY(box->defaultWindowsButton() && box->defaultWindowsButton()->menu());
        QAction* bone = nullptr;
        for (QAction* a : box->defaultWindowsButton()->menu()->actions())
            if (a->iconText() == QLatin1String("Bone"))
                bone = a;
        QVERIFY(bone);
        QTemporaryDir out;
        w.printFile = out.filePath(QStringLiteral("window.pdf"));
        w.setPrintOption(1, 1, QPrinter::Portrait, true, false, false);
        ZeDicomImage* image = box->currentImage();
        double centre = 0, width = 0;
        image->window(&centre, &width);
        QCOMPARE(centre, 1000.0);
        QCOMPARE(width, 8000.0);
        QTest::keyClick(&w, Qt::Key_F8);
        bone->trigger();
        image = box->currentImage();
        image->window(&centre, &width);
        QCOMPARE(centre, 600.0);
        QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(w.printJobs().isEmpty() && w.runningPrintJobs.isEmpty(), 60000);

        const QList<PdfWord> words = pdfWords(w.printFile);
        QString level, breadth;
        for (int i = 0; i + 1 < words.size(); ++i) {
            if (words.at(i).text == QLatin1String("WL:"))
                level = words.at(i + 1).text;
            if (words.at(i).text == QLatin1String("WW:"))
                breadth = words.at(i + 1).text;
        }
        QCOMPARE(level, QStringLiteral("1000"));
        QCOMPARE(breadth, QStringLiteral("8000"));

        // DCMTK's pictures of the file at F8's window and at the preset's.
        const QString file = QDir(windowMedium + "/CT").entryInfoList(QDir::Files).value(0).filePath();
        QVERIFY(!file.isEmpty());
        auto dcmtk = [&](const QString& c, const QString& ww) {
            const QString pgm = out.filePath(QStringLiteral("dcmtk%1.pgm").arg(c));
            return runTool(QStringLiteral("dcm2pnm"), {"+Ww", c, ww, "+op", file, pgm}) ? QImage(pgm) : QImage();
        };
        const QImage atF8 = dcmtk(QStringLiteral("1000"), QStringLiteral("8000"));
        const QImage atPreset = dcmtk(QStringLiteral("600"), QStringLiteral("1900"));
        QVERIFY(!atF8.isNull() && !atPreset.isNull());
        const QImage bare = bareFirstPage(w.printFile, out.path(), 100);
        QVERIFY(!bare.isNull());
        const QRect picture = boundsWithin(bare, bare.rect(), [](QRgb p) { return qGray(p) < 250; });
        QVERIFY(picture.width() > bare.width() / 2);
        const QList<QPoint> printed = cornerProbes(picture);
        const QList<QPoint> source = cornerProbes(atF8.rect());
        // The block (top-left) and the ground (bottom-right).
        for (int k : {0, 3}) {
            const int paperGrey = greyAt(bare, printed.at(k));
            const int f8Grey = greyAt(atF8, source.at(k));
            const int presetGrey = greyAt(atPreset, source.at(k));
            const QString values = QStringLiteral("probe %1: paper %2, F8 %3, preset %4")
                                       .arg(k)
                                       .arg(paperGrey)
                                       .arg(f8Grey)
                                       .arg(presetGrey);
            QVERIFY2(std::abs(f8Grey - presetGrey) > 40, qPrintable(values));
            QVERIFY2(std::abs(paperGrey - f8Grey) <= 6, qPrintable(values));
        }
        w.close();
    }

    // A turned and a mirrored image print as large as their plain neighbour,
    // each with its orientation letters at the edges of its own cell.
    void turnedImagesPrintLikeTheirNeighbour()
    {
        Opened o;
        QVERIFY(open(o));
        ScriptedWindow& w = *o.window;
        w.addAdvancedMenu();
        QTemporaryDir out;
        w.printFile = out.filePath(QStringLiteral("job%1.pdf"));
        QAction* plus = nullptr;
        QAction* mirror = nullptr;
        for (QAction* a : w.findChildren<QAction*>()) {
            if (a->text() == QStringLiteral("+90") + QChar(0x00B0))
                plus = a;
            if (a->text() == QStringLiteral("Flip Image Horizontal"))
                mirror = a;
        }
        QVERIFY(plus && mirror);
        o.box->setCurrentImage(o.shown.at(1));
        plus->trigger();
        o.box->setCurrentImage(o.shown.at(2));
        mirror->trigger();
        w.setPrintOption(1, 3, QPrinter::Landscape, true, false, false);
        for (int i = 0; i < 3; ++i)
            w.addImageOnPrinter(o.shown.at(i));
        QCOMPARE(pageSizes(w), QList<int>({3}));
        w.print();
        QTRY_VERIFY_WITH_TIMEOUT(w.printJobs().isEmpty() && w.runningPrintJobs.isEmpty(), 60000);
        QCOMPARE(w.printedFiles.size(), 1);
        const QString pdf = w.printedFiles.first();

        const QList<QSizeF> pictures = pdfPictureSizes(pdf);
        QCOMPARE(pictures.size(), 3);
        for (int i = 1; i < 3; ++i) {
            QVERIFY2(std::abs(pictures.at(i).width() - pictures.at(0).width()) < 0.02 * pictures.at(0).width(),
                     qPrintable(QStringLiteral("%1: %2 against %3").arg(i).arg(pictures.at(i).width()).arg(
                         pictures.at(0).width())));
        }

        // The paper's cells: margins of 3 %, gaps of 2 % between the columns.
        const double cellWidth = (1.0 - 0.06 - 2 * 0.02) / 3;
        const QList<PdfWord> words = pdfWords(pdf);
        QVERIFY(!words.isEmpty());
        // A letter of the text layer must show on paper too: its box holds
        // glyph pixels that stand out from the ground around it.
        QTemporaryDir rendered;
        QVERIFY(runTool(QStringLiteral("pdftoppm"), {"-r", "150", "-gray", "-singlefile", pdf,
                                                      rendered.filePath(QStringLiteral("page"))}));
        const QImage paper(rendered.filePath(QStringLiteral("page.pgm")));
        QVERIFY(!paper.isNull());
        const QStringList expected[] = {{"R", "L", "A", "P"}, {"P", "A", "R", "L"}, {"L", "R", "A", "P"}};
        for (int i = 0; i < 3; ++i) {
            // Widened by half a gap: the paper's own margins shift the page a little.
            const QRectF cell =
                QRectF(0.03 + i * (cellWidth + 0.02), 0.03, cellWidth, 0.94).adjusted(-0.01, -0.01, 0.01, 0.01);
            for (int edge = 0; edge < 4; ++edge)
                QVERIFY2(letterAtEdge(words, paper, cell, expected[i].at(edge), edge),
                         qPrintable(QStringLiteral("cell %1, edge %2: %3 among %4")
                                        .arg(i)
                                        .arg(edge)
                                        .arg(expected[i].at(edge), shortWordsIn(words, cell))));
        }
    }

    void pageSetup()
    {
        Opened o;
        QVERIFY(open(o));
        ScriptedWindow& w = *o.window;
        for (int i = 0; i < 6; ++i)
            w.addImageOnPrinter(o.shown.at(i));
        w.addImageOnPrinter(o.shown.at(0));
        w.setupPrintPage();
        QPointer<ZePageSetup> dialog = w.pageSetupDialog();
        QVERIFY(dialog);
        auto* tab = dialog->findChild<ZePageSetupUi::VisualizzaTab*>();
        QVERIFY(tab);
        // Bad column counts are ignored.
        for (const char* bad : {"0", "-1", "x"}) {
            tab->columnsEdit()->clear();
            QTest::keyClicks(tab->columnsEdit(), QString::fromLatin1(bad));
            QCOMPARE(dialog->columns(), 2);
            QCOMPARE(tab->preview()->columns(), 2);
        }
        tab->columnsEdit()->setText(QStringLiteral("2"));
        tab->rowsEdit()->clear();
        QTest::keyClicks(tab->rowsEdit(), QStringLiteral("3"));
        const QSizeF tall = tab->preview()->sheetSize();
        QTest::mouseClick(tab->landscapeButton(), Qt::LeftButton);
        QCOMPARE(tab->preview()->sheetSize(), tall.transposed());
        QTest::mouseClick(tab->landscapeButton(), Qt::LeftButton);
        QCOMPARE(tab->preview()->sheetSize(), tall.transposed());
        QTest::mouseClick(tab->portraitButton(), Qt::LeftButton);
        dialog->buttons()->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(pageSizes(w), QList<int>({6, 1}));
        QCOMPARE(w.printQueue().first()->rows(), 3);

        // Cancel keeps the queue, and the dialog shows what was typed.
        w.setupPrintPage();
        QCOMPARE(w.pageSetupDialog(), dialog);
        tab->rowsEdit()->clear();
        QTest::keyClicks(tab->rowsEdit(), QStringLiteral("4"));
        dialog->buttons()->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(pageSizes(w), QList<int>({6, 1}));
        w.setupPrintPage();
        QCOMPARE(tab->rowsEdit()->text(), QStringLiteral("4"));
        dialog->buttons()->button(QDialogButtonBox::Cancel)->click();

        // Localizer off and on: the pictures stay with their cells.
        w.setPrintOption(3, 2, QPrinter::Portrait, true, false, false);
        QVERIFY(!w.printQueue().first()->printLocalizer());
        w.setPrintOption(3, 2, QPrinter::Portrait, true, true, false);
        QVERIFY(w.printQueue().first()->printLocalizer());
        QCOMPARE(pageSizes(w), QList<int>({6, 1}));
    }

    void printCommand()
    {
        Opened o;
        QVERIFY(open(o));
        ScriptedWindow& w = *o.window;
        w.addAdvancedMenu(); // the print entries are the advanced level's
        QTemporaryDir out;
        w.printFile = out.filePath(QStringLiteral("job%1.pdf"));
        QAction* print = w.printEntry(ZeWindow::PrintEntry::Print);
        QAction* clearJob = w.printEntry(ZeWindow::PrintEntry::ClearJob);
        QAction* dockPrint = w.printEntry(ZeWindow::PrintEntry::DockPrint);
        // Print and Clear job follow the queue: nothing queued, nothing to do.
        auto queueActions = [&] {
            return QList<bool>{print->isEnabled(), clearJob->isEnabled(), dockPrint->isEnabled()};
        };
        const QList<bool> off{false, false, false}, on{true, true, true};
        QCOMPARE(queueActions(), off);
        w.print(); // empty queue
        QCOMPARE(w.printDialogs, 0);
        QCOMPARE(queueActions(), off);
        // "Add Rect" only arms the zone tool: still nothing queued.
        w.printEntry(ZeWindow::PrintEntry::AddRect)->trigger();
        QCOMPARE(queueActions(), off);
        w.setAction(ZeWindow::Move);

        // Cancelled: the queue stays as it was, no job.
        w.printEntry(ZeWindow::PrintEntry::AddImage)->trigger(); // apply to image: the current one
        QCOMPARE(pageSizes(w), QList<int>({1}));
        const QList<ZeDicomImage*> queued = queuedImages(w);
        QCOMPARE(queueActions(), on);
        w.printAccept = false;
        print->trigger();
        QCOMPARE(w.printDialogs, 1);
        QCOMPARE(pageSizes(w), QList<int>({1}));
        QCOMPARE(queuedImages(w), queued);
        QVERIFY(w.printPreviewDockWidget()->isVisibleTo(&w));
        QCOMPARE(queueActions(), on);
        QVERIFY(w.printJobs().isEmpty());
        // The last image deleted from the page: the queue is empty again.
        w.printQueue().first()->setSelectedImage(1);
        w.removePrintPreviewSelected();
        QCOMPARE(queuedImages(w), QList<ZeDicomImage*>());
        QCOMPARE(queueActions(), off);

        // View: the shown images by their number; two jobs at once.
        w.printAccept = true;
        QAction* view = nullptr;
        for (QAction* a : w.findChildren<QAction*>())
            if (a->data().toInt() == 2 && a->text() == QStringLiteral("Apply to View"))
                view = a;
        QVERIFY(view);
        w.changeApplyTo(view);
        w.printEntry(ZeWindow::PrintEntry::AddImage)->trigger();
        QCOMPARE(queuedImages(w), o.shown);
        QSemaphore open;
        zeSetPrintGateForTests([&open]() { open.acquire(); });
        w.print();
        w.addImageOnPrinter(o.shown.at(0));
        w.print();
        QCOMPARE(w.printJobs().size(), 2);
        open.release(2);
        QTRY_VERIFY_WITH_TIMEOUT(w.printJobs().isEmpty() && w.runningPrintJobs.isEmpty(), 60000);
        zeSetPrintGateForTests({});
        QCOMPARE(pdfPageCount(w.printedFiles.at(0)), 2);
        QCOMPARE(pdfPageCount(w.printedFiles.at(1)), 1);
        // The page shows the image: more than a few pixels are not white.
        {
            QTemporaryDir pictures;
            QProcess p;
            p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"),
                                                 QStringLiteral("-singlefile"), w.printedFiles.at(1),
                                                 pictures.filePath(QStringLiteral("page"))});
            QVERIFY(p.waitForFinished(60000));
            const QImage page(pictures.filePath(QStringLiteral("page.png")));
            QVERIFY(!page.isNull());
            int marked = 0;
            for (int y = 0; y < page.height(); ++y)
                for (int x = 0; x < page.width(); ++x)
                    marked += qGray(page.pixel(x, y)) < 200 ? 1 : 0;
            QVERIFY2(marked > 20, qPrintable(QString::number(marked)));
        }

        // Data 4 only refreshes; without a current box nothing happens.
        QAction other(QStringLiteral("other"));
        other.setData(4);
        w.printChoice(&other);
        QVERIFY(w.printQueue().isEmpty());
    }

    // A job held at its gate while the window goes: closed after the
    // question, or deleted without a close. The document is finished first.
    void jobsOutliveTheWindow_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("closed") << 0;
        QTest::newRow("deleted") << 1;
        QTest::newRow("patient changed") << 2;
    }
    void jobsOutliveTheWindow()
    {
        QFETCH(int, mode);
        const bool closeFirst = mode == 0;
        QStringList warnings;
        qtWarnings = &warnings;
        previousHandler = qInstallMessageHandler(recordWarnings);
        QTemporaryDir out;
        QString file;
        {
            Opened o;
            QVERIFY(open(o));
            ScriptedWindow& w = *o.window;
            w.setAttribute(Qt::WA_DeleteOnClose, false);
            w.printFile = out.filePath(QStringLiteral("held.pdf"));
            for (int i = 0; i < 6; ++i)
                w.addImageOnPrinter(o.shown.at(i));
            QSemaphore entered, open;
            zeSetPrintGateForTests([&]() {
                entered.release();
                open.acquire();
            });
            w.print();
            QVERIFY(entered.tryAcquire(1, 30000));
            file = w.printedFiles.value(0);
            std::thread opener([&open, mode]() {
                if (mode == 2)
                    return; // opened below, once the patient changed
                std::this_thread::sleep_for(std::chrono::milliseconds(800));
                open.release();
            });
            if (closeFirst) {
                w.printJobAnswer = true;
                w.close();
                QCOMPARE(w.printJobQuestions, 1);
            }
            if (mode == 2) {
                // The boxes (deleted by the change), their records,
                // localizers and images go while the job waits; it paints
                // from its own values.
                w.resetAll(false);
                QVERIFY(!w.runningPrintJobs.isEmpty());
                open.release();
                QTRY_VERIFY_WITH_TIMEOUT(w.runningPrintJobs.isEmpty(), 30000);
                QVERIFY(w.printJobs().isEmpty());
            }
            o.window.reset(); // ~ZeWindow waits for the job
            QVERIFY(QFile::exists(file));
            opener.join();
        }
        zeSetPrintGateForTests({});
        qInstallMessageHandler(previousHandler);
        qtWarnings = nullptr;
        QCOMPARE(pdfPageCount(file), 2);
        for (const QString& text : warnings)
            QVERIFY2(!text.contains(QStringLiteral("Destroyed while thread")), qPrintable(text));
    }

    // Where the floating dock goes: left or right half by the cursor, and
    // once placed only when the cursor crossed the middle.
    void dockPlacement_data()
    {
        QTest::addColumn<int>("cursorX");
        QTest::addColumn<int>("dockX");
        QTest::addColumn<int>("dockHeight");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<bool>("move");
        QTest::addColumn<int>("x");
        QTest::addColumn<bool>("resize");
        QTest::newRow("first, left") << 100 << 700 << 100 << false << true << 0 << true;
        QTest::newRow("first, right") << 600 << 0 << 100 << false << true << 500 << true;
        QTest::newRow("left, cursor left") << 100 << 0 << 100 << true << false << 0 << false;
        QTest::newRow("left, cursor right") << 700 << 0 << 100 << true << true << 500 << false;
        QTest::newRow("right, cursor left") << 100 << 600 << 100 << true << true << 0 << false;
        QTest::newRow("right, cursor right") << 900 << 600 << 100 << true << false << 0 << false;
        QTest::newRow("too tall") << 100 << 0 << 900 << true << false << 0 << true;
    }
    void dockPlacement()
    {
        QFETCH(int, cursorX);
        QFETCH(int, dockX);
        QFETCH(int, dockHeight);
        QFETCH(bool, placed);
        QFETCH(bool, move);
        QFETCH(int, x);
        QFETCH(bool, resize);
        const ZePrintDockPlacement p = zePlacePrintDock(1000, 100, 700, cursorX, dockX, dockHeight, placed);
        QVERIFY(p.placed);
        QCOMPARE(p.move, move);
        if (move)
            QCOMPARE(p.position, QPoint(x, 100));
        QCOMPARE(p.resize, resize);
        QCOMPARE(p.height, 540);
    }
};

QTEST_MAIN(TestWindowPrint)
#include "tst_window_print.moc"
