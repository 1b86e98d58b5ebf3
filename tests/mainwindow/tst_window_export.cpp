// Image export through the real window on a generated medium: the export
// command and its wizard, the current image, the view, the series and the
// box through the loader, their messages and the folder they open.
#include "ZeCineButtons.h"
#include "ZeDicomImage.h"
#include "ZeExportWizard.h"
#include "ZeGridBoxItem.h"
#include "ZeGridItem.h"
#include "ZeProgressDialog.h"
#include "ZeResources.h"
#include "ZeWindowTestKit.h"

#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace {

const QString success = QStringLiteral("EXPORT: Succesfull export to ");
const QString withErrors = QStringLiteral("WARNING: Export with errors to ");
const QString saveError =
    QStringLiteral("WARNING: There was an error on saving the image. The image was not save it.");
// One box, the advanced tool bar, and no question at the exit.
const QByteArray advancedSetup = "[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\naskBeforeQuit=0\n";

// The files of `folder`, by name.
QStringList filesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The folders made inside `parent`.
QStringList foldersOf(const QString& parent)
{
    return QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Frame `frame` (from 1) of `file` as DCMTK renders it (dcm2pnm), in grey.
QImage dcmtkFrame(const QString& file, int frame, const QString& folder)
{
    const QString out = folder + QStringLiteral("/frame%1.pgm").arg(frame);
    if (!runTool(QStringLiteral("dcm2pnm"), {"+F", QString::number(frame), file, out}))
        return QImage();
    return QImage(out).convertToFormat(QImage::Format_Grayscale8);
}

// The mean difference of grey between two pictures, `a` brought to the size of `b`.
double greyDistance(const QImage& a, const QImage& b)
{
    const QImage x = a.scaled(b.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_Grayscale8);
    const QImage y = b.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0.0;
    for (int row = 0; row < y.height(); ++row)
        for (int column = 0; column < y.width(); ++column)
            sum += std::abs(qGray(x.pixel(column, row)) - qGray(y.pixel(column, row)));
    return sum / (double(y.width()) * y.height());
}

// How well the bright pixels of `a`, brought to the size of `b`, cover those
// of `b`: the pixels bright in both over those bright in either (0 to 1).
double brightOverlap(const QImage& a, const QImage& b)
{
    const QImage x = a.scaled(b.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    qint64 both = 0, either = 0;
    for (int row = 0; row < b.height(); ++row)
        for (int column = 0; column < b.width(); ++column) {
            const bool p = qGray(x.pixel(column, row)) > 128, q = qGray(b.pixel(column, row)) > 128;
            both += p && q ? 1 : 0;
            either += p || q ? 1 : 0;
        }
    return either ? double(both) / double(either) : 0.0;
}

// The pictures a PDF holds, as pdfimages gives them back.
QList<QImage> pdfPictures(const QString& pdf, const QString& folder)
{
    QList<QImage> pictures;
    if (!runTool(QStringLiteral("pdfimages"), {"-png", pdf, folder + "/picture"}))
        return pictures;
    for (const QString& name : QDir(folder).entryList({"picture*.png"}, QDir::Files, QDir::Name))
        pictures << QImage(folder + "/" + name);
    return pictures;
}

// The brightness of a picture over the box of its lit pixels inside
// `area`, as a grid of 4 x 5 cells, each the mean brightness above the
// area's darkest pixel, scaled to its brightest; empty when nothing is lit.
QVector<double> litShape(const QImage& picture, const QRect& area)
{
    int ground = 255, peak = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            ground = std::min(ground, qGray(picture.pixel(x, y)));
            peak = std::max(peak, qGray(picture.pixel(x, y)));
        }
    if (peak - ground < 40)
        return {};
    auto brightness = [&](int x, int y) { return double(qGray(picture.pixel(x, y)) - ground) / (peak - ground); };
    QRect lit;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (brightness(x, y) > 0.4)
                lit |= QRect(x, y, 1, 1);
    QVector<double> shape(20, 0.0);
    QVector<int> count(20, 0);
    for (int y = lit.top(); y <= lit.bottom(); ++y)
        for (int x = lit.left(); x <= lit.right(); ++x) {
            const int cell = std::min(4, (y - lit.top()) * 5 / lit.height()) * 4 +
                             std::min(3, (x - lit.left()) * 4 / lit.width());
            shape[cell] += brightness(x, y);
            ++count[cell];
        }
    for (int i = 0; i < 20; ++i)
        shape[i] = count[i] ? shape[i] / count[i] : 0.0;
    return shape;
}

// The letter among `candidates` whose glyph, drawn in `font`, has the
// shape nearest to the lit pixels inside `area`, where one letter stands on
// the dark ground of a block picture; empty when nothing is lit there.
QString letterIn(const QImage& picture, const QRect& area, const QFont& font, const QStringList& candidates)
{
    const QVector<double> seen = litShape(picture, area);
    if (seen.isEmpty())
        return QString();
    QString best;
    double bestScore = 1e9;
    for (const QString& letter : candidates) {
        // Drawn larger than on the picture: the shape does not depend on the size.
        QFont large = font;
        large.setPixelSize(48);
        QImage glyph(80, 80, QImage::Format_ARGB32);
        glyph.fill(Qt::black);
        {
            QPainter painter(&glyph);
            painter.setRenderHint(QPainter::TextAntialiasing, true);
            painter.setFont(large);
            painter.setPen(Qt::white);
            painter.drawText(glyph.rect(), Qt::AlignCenter, letter);
        }
        const QVector<double> shape = litShape(glyph, glyph.rect());
        double score = 0.0;
        for (int i = 0; i < shape.size(); ++i)
            score += std::pow(shape.at(i) - seen.at(i), 2);
        if (score < bestScore) {
            bestScore = score;
            best = letter;
        }
    }
    return best;
}

} // namespace

// Opens the medium one image to a page, waits for its analysis, and
// exports the series as BMP through Ctrl+X and the wizard into `folder`;
// true once the export's message came.
static bool exportSeriesAsBmp(ScriptedWindow& window, const QString& dicomDir, const QString& folder)
{
    if (!openOnScreen(window, dicomDir, WindowShown::Active) || !currentBoxShowingGrid(window, 1, 1) ||
        !QTest::qWaitFor([&window]() { return window.isExpansionDone(); }, 30000))
        return false;
    window.exportNow = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    window.exportFolder = folder;
    QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
    QPointer<ZeExportWizard> wizard = window.exportWizardShown();
    if (!wizard) {
        qWarning("Ctrl+X opened no wizard");
        return false;
    }
    wizard->setField(QStringLiteral("seriesTarget"), true);
    wizard->setField(QStringLiteral("bmp"), true);
    wizard->next();
    wizard->accept();
    return QTest::qWaitFor([&window]() { return !window.messages.isEmpty(); }, 60000);
}

class TestWindowExport : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString medium; // series 1: 10 CT images 64 x 64; series 2: 3 MR images 32 x 48
    QString cine;   // one XA object of 4 frames 64 x 64, a gradient shifted from frame to frame
    QString mixed;  // one series of 5 CT images 32 x 32, the second and fourth in JPEG-LS
    QString block;  // one axial CT image 480 x 720 (rows x columns), a bright block top-left

    // A window on the medium with its box showing `rows` x `cols` cells.
    bool open(ScriptedWindow& window, int rows = 1, int cols = 1, WindowShown shown = WindowShown::Exposed)
    {
        if (!openOnScreen(window, medium + "/DICOMDIR", shown))
            return false;
        if (!currentBoxShowingGrid(window, rows, cols))
            return false;
        window.exportNow = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        return true;
    }

    // A new empty folder the export is asked to write into.
    QString target(const QTemporaryDir& root, const QString& name = QStringLiteral("out"))
    {
        const QString folder = root.filePath(name);
        QDir().mkpath(folder);
        return folder;
    }

    static QString folderName() { return QStringLiteral("P1DOEJOHN20260102030405"); }

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        medium = work.path() + "/medium";
        const QStringList patient{"--patient", "DOE^JOHN", "--patient-id", "P1", "--study-uid", "1.2.826.0.9.24.1"};
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN),
                        QStringList{"series", "--out-dir", medium + "/SE1", "--count", "10", "--rows", "64", "--cols",
                                    "64", "--modality", "CT", "--noise", "40", "--series-number", "1"} +
                            patient));
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN),
                        QStringList{"series", "--out-dir", medium + "/SE2", "--count", "3", "--rows", "48", "--cols",
                                    "32", "--modality", "MR", "--series-number", "2"} +
                            patient));
        QVERIFY(makeDicomDir(medium));

        cine = work.path() + "/cine";
        QVERIFY(QDir().mkpath(cine + "/XA"));
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN),
                        QStringList{"image", "--out", cine + "/XA/IM0001", "--modality", "XA", "--frames", "4",
                                    "--rows", "64", "--cols", "64", "--pattern", "gradient", "--bits", "8",
                                    "--bits-allocated", "8", "--unsigned"} +
                            patient));
        QVERIFY(makeDicomDir(cine));

        // JPEG-LS: a syntax the viewer has no decoder for.
        mixed = work.path() + "/mixed";
        QVERIFY(makeSeries(mixed, "CT", 5, QStringList{"--modality", "CT", "--rows", "32", "--cols", "32"} + patient));
        for (const char* name : {"IM0002", "IM0004"}) {
            const QString file = mixed + "/CT/" + QLatin1String(name);
            QVERIFY(runTool("dcmcjpls", {file, file + ".ls"}));
            QVERIFY(QFile::remove(file) && QFile::rename(file + ".ls", file));
        }
        QVERIFY(runTool("dcmmkdir", {"+id", mixed, "+r", "-Nxc", "+D", mixed + "/DICOMDIR"}));

        block = work.path() + "/block";
        QVERIFY(makeSeries(block, "CT", 1,
                           QStringList{"--modality", "CT", "--rows", "480", "--cols", "720", "--pattern", "block"} +
                               patient));
        QVERIFY(makeDicomDir(block));
    }

    // Frame 4 of 4 on screen after the cine bar's last-frame button: Export >
    // IMAGE > Current image, and F8 then Ctrl+P, take that frame as DCMTK
    // renders it, not the first.
    void cineFrameOnScreen()
    {
        QTemporaryDir root;
        TestSetup setup(root.path() + "/setup", advancedSetup);
        ScriptedWindow window(900, 700);
        QVERIFY(openOnScreen(window, cine + "/DICOMDIR", WindowShown::Active));
        QTRY_VERIFY_WITH_TIMEOUT(window.getCurrentBox(), 30000);
        ZeGridBoxItem* box = window.getCurrentBox();
        QTRY_COMPARE_WITH_TIMEOUT(box->currentMode(), ZeGridBoxItem::Cine, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(box->cineBar()->isEnabled() && box->cineButton(5)->isEnabled(), 30000);
        QTest::mouseClick(box->cineButton(5), Qt::LeftButton);
        auto onScreen = [box]() {
            const QList<ZeDicomImage*> shown = box->getCurrentViewDicomImages(false);
            return shown.size() == 1 ? shown.first()->frameNumber() : -1;
        };
        QTRY_COMPARE_WITH_TIMEOUT(onScreen(), 3, 30000);

        const QImage first = dcmtkFrame(cine + "/XA/IM0001", 1, root.path());
        const QImage fourth = dcmtkFrame(cine + "/XA/IM0001", 4, root.path());
        QVERIFY(!first.isNull() && !fourth.isNull());
        QVERIFY(greyDistance(first, fourth) > 40);

        window.exportFolder = target(root);
        window.exportNow = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
        QPointer<ZeExportWizard> wizard = window.exportWizardShown();
        QVERIFY2(wizard, "Ctrl+X opened no wizard");
        wizard->setField(QStringLiteral("bmp"), true);
        wizard->next();
        wizard->accept();
        const QString folder = window.exportFolder + "/" + folderName();
        QCOMPARE(window.messages, QStringList{success + folder});
        const QImage exported(folder + "/1.bmp");
        QCOMPARE(exported.size(), QSize(64, 64));
        const double toFourth = greyDistance(exported, fourth);
        QVERIFY2(toFourth < 2 && greyDistance(exported, first) > 40,
                 qPrintable(QStringLiteral("%1 from frame 4, %2 from frame 1")
                                .arg(toFourth)
                                .arg(greyDistance(exported, first))));

        window.printFile = root.filePath(QStringLiteral("printed.pdf"));
        QTest::keyClick(&window, Qt::Key_F8);
        QTRY_VERIFY_WITH_TIMEOUT(window.printEntry(ZeWindow::PrintEntry::Print)->isEnabled(), 10000);
        QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(window.printDialogs, 1);
        QTRY_VERIFY_WITH_TIMEOUT(window.printJobs().isEmpty() && window.runningPrintJobs.isEmpty(), 60000);
        QTemporaryDir pictures;
        const QList<QImage> printed = pdfPictures(window.printFile, pictures.path());
        QCOMPARE(printed.size(), 1);
        QVERIFY2(greyDistance(printed.first(), fourth) < 6 && greyDistance(printed.first(), first) > 40,
                 qPrintable(QStringLiteral("%1 from frame 4, %2 from frame 1")
                                .arg(greyDistance(printed.first(), fourth))
                                .arg(greyDistance(printed.first(), first))));
    }

    // An image turned +90 degrees on screen, then Export > IMAGE > Current
    // image > BMP, without and with annotations: both files hold the cell's
    // picture turned as the cell turns it (the block goes top-right, the
    // sides swap), and the letters painted at the edges are those of the
    // turned image: R top, P left, A right, L bottom. Flipped then, the next
    // export is the flipped cell again, with the letters its markers show.
    void turnedImageExportsAsShown()
    {
        QTemporaryDir root;
        TestSetup setup(root.path() + "/setup", advancedSetup);
        ScriptedWindow window(1000, 800);
        QVERIFY(openOnScreen(window, block + "/DICOMDIR", WindowShown::Active));
        ZeGridBoxItem* box = currentBoxShowingGrid(window, 1, 1);
        QVERIFY(box);
        QTRY_VERIFY_WITH_TIMEOUT(window.isExpansionDone(), 30000);
        window.addAdvancedMenu();
        QAction* plus = windowCommand(&window, QStringLiteral("+90") + QChar(0x00B0));
        QVERIFY(plus);
        plus->trigger();
        ZeDicomImage* image = box->currentImage();
        QVERIFY(image && qFuzzyCompare(image->rotation(), 90.0));
        QTransform turn;
        turn.rotate(image->rotation());
        const QImage shown = image->displayImage().convertToFormat(QImage::Format_RGB32).transformed(turn);
        QCOMPARE(shown.size(), QSize(480, 720));
        QCOMPARE(brightCorner(shown), 1);

        window.exportFolder = target(root);
        window.exportNow = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        QStringList files;
        // Without and with annotations, then with them once the cell is
        // flipped as well.
        QAction* mirror = windowCommand(&window, QStringLiteral("Flip Image Horizontal"));
        QVERIFY(mirror);
        QImage flipped;
        const QStringList suffixes{"", "_1", "_2"};
        for (int round = 0; round < 3; ++round) {
            if (round == 2) {
                mirror->trigger();
                QTRY_VERIFY(image->horizontalFlip() || image->verticalFlip());
                flipped = image->displayImage().convertToFormat(QImage::Format_RGB32).transformed(turn);
            }
            QVERIFY(exportCurrentImage(window, QStringLiteral("bmp"), round > 0));
            const QString folder = window.exportFolder + "/" + folderName() + suffixes.at(round);
            QTRY_COMPARE(window.messages.size(), round + 1);
            QCOMPARE(window.messages.last(), success + folder);
            files << folder + "/1.bmp";
        }
        const QImage plain = QImage(files.at(0)).convertToFormat(QImage::Format_RGB32);
        const QImage annotated = QImage(files.at(1)).convertToFormat(QImage::Format_RGB32);
        for (const QImage& exported : {plain, annotated}) {
            QCOMPARE(exported.size(), shown.size());
            QCOMPARE(brightCorner(exported), 1);
        }
        QVERIFY2(greyDistance(plain, shown) < 0.5, qPrintable(QString::number(greyDistance(plain, shown))));
        // The texts cover a small part of the picture.
        QVERIFY2(greyDistance(annotated, shown) < 4, qPrintable(QString::number(greyDistance(annotated, shown))));

        // The letters at the middle of each edge, read from the pixels.
        QFont font = box->annotationFont();
        font.setPixelSize(std::max(1, std::min(shown.width(), shown.height()) / 40));
        const int line = QFontMetrics(font).height();
        const int w = shown.width(), h = shown.height();
        const QStringList letters{"R", "L", "A", "P"};
        const QRect left(0, h / 2 - 3 * line, w / 6, 7 * line);
        const QRect right(w - w / 6, h / 2 - 3 * line, w / 6, 7 * line);
        const QRect top(w / 2 - w / 8, 0, w / 4, 4 * line);
        const QRect bottom(w / 2 - w / 8, h - 5 * line, w / 4, 5 * line);
        QCOMPARE(letterIn(annotated, top, font, letters), QStringLiteral("R"));
        QCOMPARE(letterIn(annotated, left, font, letters), QStringLiteral("P"));
        QCOMPARE(letterIn(annotated, right, font, letters), QStringLiteral("A"));
        QCOMPARE(letterIn(annotated, bottom, font, letters), QStringLiteral("L"));
        // No letter where the picture alone is.
        QCOMPARE(letterIn(plain, left, font, letters), QString());

        // Flipped as well: the export followed the cell again, picture and
        // letters (those the cell's markers show now).
        QVERIFY(brightCorner(flipped) >= 0 && brightCorner(flipped) != 1);
        QVERIFY(image->currentOrientation(Qt::TopEdge) != QLatin1String("R") ||
                image->currentOrientation(Qt::LeftEdge) != QLatin1String("P"));
        const QImage mirrored = QImage(files.at(2)).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(mirrored.size(), flipped.size());
        QCOMPARE(brightCorner(mirrored), brightCorner(flipped));
        QVERIFY2(greyDistance(mirrored, flipped) < 4, qPrintable(QString::number(greyDistance(mirrored, flipped))));
        const QPair<Qt::Edge, QRect> edges[] = {
            {Qt::TopEdge, top}, {Qt::LeftEdge, left}, {Qt::RightEdge, right}, {Qt::BottomEdge, bottom}};
        for (const auto& edge : edges)
            QCOMPARE(letterIn(mirrored, edge.second, font, letters), image->currentOrientation(edge.first));
    }

    // An image turned a quarter either way and flipped with the commands,
    // in either order: Export > IMAGE > Current image and the printed page
    // (F8, then Ctrl+P) hold the picture its cell shows on screen, not the
    // picture with the flip and the turn taken the other way round.
    void turnedAndFlippedLeaveAsShown_data()
    {
        QTest::addColumn<QString>("turn");    // "+90" or "-90"
        QTest::addColumn<QStringList>("flips"); // "H", "V", in the order given
        QTest::addColumn<bool>("flipFirst");  // flipped before the turn
        QTest::newRow("+90, horizontal") << "+90" << QStringList{"H"} << false;
        QTest::newRow("+90, vertical") << "+90" << QStringList{"V"} << false;
        QTest::newRow("-90, horizontal") << "-90" << QStringList{"H"} << false;
        QTest::newRow("-90, vertical") << "-90" << QStringList{"V"} << false;
        QTest::newRow("horizontal, then +90") << "+90" << QStringList{"H"} << true;
        QTest::newRow("vertical, then -90") << "-90" << QStringList{"V"} << true;
        QTest::newRow("+90, both flips") << "+90" << QStringList{"H", "V"} << false;
        QTest::newRow("-90, both flips") << "-90" << QStringList{"V", "H"} << false;
    }

    void turnedAndFlippedLeaveAsShown()
    {
        QFETCH(QString, turn);
        QFETCH(QStringList, flips);
        QFETCH(bool, flipFirst);
        QTemporaryDir root;
        TestSetup setup(root.path() + "/setup",
                        "[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\naskBeforeQuit=0\n");
        ScriptedWindow window(1280, 1024);
        QVERIFY(openOnScreen(window, block + "/DICOMDIR", WindowShown::Active));
        ZeGridBoxItem* box = currentBoxShowingGrid(window, 1, 1);
        QVERIFY(box);
        QTRY_VERIFY_WITH_TIMEOUT(window.isExpansionDone(), 30000);
        QAction* turnAction = windowCommand(&window, turn + QChar(0x00B0));
        QAction* horizontal = windowCommand(&window, QStringLiteral("Flip Image Horizontal"));
        QAction* vertical = windowCommand(&window, QStringLiteral("Flip Image Vertical"));
        QVERIFY(turnAction && horizontal && vertical);
        auto flip = [&]() {
            for (const QString& f : flips)
                (f == QLatin1String("H") ? horizontal : vertical)->trigger();
        };
        if (flipFirst)
            flip();
        turnAction->trigger();
        if (!flipFirst)
            flip();
        QVERIFY(waitForSettledPage(box));
        ZeDicomImage* image = box->currentImage();
        QVERIFY(image);
        QCOMPARE(image->horizontalFlip(), flips.contains("H"));
        QCOMPARE(image->verticalFlip(), flips.contains("V"));

        // The cell's picture on screen: the part of the turned image that
        // the cell shows (fitted upright, on its side it runs past the
        // cell's top and bottom).
        QCoreApplication::processEvents();
        QWidget* viewport = box->view()->viewport();
        ZeGridItem* cell = box->getGridItem(image);
        QVERIFY(cell);
        const QRect full = box->view()->mapFromScene(image->sceneBoundingRect()).boundingRect();
        const QRect where =
            full & box->view()->mapFromScene(cell->sceneBoundingRect()).boundingRect() & viewport->rect();
        // Upright 720 wide and 480 tall; on its side taller than wide.
        QVERIFY2(full.height() > full.width() && where.width() > 200 && where.height() > 300,
                 qPrintable(QStringLiteral("%1 x %2 of %3 x %4")
                                .arg(where.width())
                                .arg(where.height())
                                .arg(full.width())
                                .arg(full.height())));
        const QImage shown = viewport->grab(where).toImage().convertToFormat(QImage::Format_RGB32);
        // The same part of a whole picture of the turned image.
        auto partShown = [&](const QImage& whole) {
            return whole.scaled(full.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .copy(where.translated(-full.topLeft()));
        };

        window.exportFolder = target(root);
        window.exportNow = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        QVERIFY(exportCurrentImage(window, QStringLiteral("bmp"), false));
        QTRY_COMPARE(window.messages.size(), 1);
        const QString folder = window.exportFolder + "/" + folderName();
        QCOMPARE(window.messages.last(), success + folder);
        const QImage exported = QImage(folder + "/1.bmp").convertToFormat(QImage::Format_RGB32);
        QCOMPARE(exported.size(), QSize(480, 720));
        // The blocks lie where the cell shows them (the cell's texts, ruler
        // and frame cover a little of it).
        const double toScreen = brightOverlap(partShown(exported), shown);
        QVERIFY2(toScreen > 0.9, qPrintable(QString::number(toScreen)));
        // One flip taken after the turn instead of before it gives the
        // picture turned by half a turn: the comparison tells them apart.
        if (flips.size() == 1) {
            const double otherOrder = brightOverlap(partShown(exported.mirrored(true, true)), shown);
            QVERIFY2(otherOrder < 0.2, qPrintable(QString::number(otherOrder)));
        }

        // On paper: the picture of the page, its texts left out.
        // The print menu's entries (F8 and Ctrl+P), as the menu in use holds them.
        QAction* queue = window.printEntry(ZeWindow::PrintEntry::AddImage);
        QVERIFY(queue);
        window.printFile = root.filePath(QStringLiteral("printed.pdf"));
        queue->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(window.printEntry(ZeWindow::PrintEntry::Print)->isEnabled(), 10000);
        window.printEntry(ZeWindow::PrintEntry::Print)->trigger();
        QCOMPARE(window.printDialogs, 1);
        QTRY_VERIFY_WITH_TIMEOUT(window.printJobs().isEmpty() && window.runningPrintJobs.isEmpty(), 60000);
        const QString bare = root.filePath(QStringLiteral("bare.pgm"));
        QVERIFY(runTool(QStringLiteral("gs"), {"-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-dFILTERTEXT",
                                               "-sDEVICE=pgmraw", "-dFirstPage=1", "-dLastPage=1", "-r100",
                                               "-sOutputFile=" + bare, window.printFile}));
        const QImage page = QImage(bare).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!page.isNull());
        QRect picture;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 250)
                    picture |= QRect(x, y, 1, 1);
        QVERIFY2(picture.height() > 200 && picture.height() > picture.width(),
                 qPrintable(QStringLiteral("%1 x %2").arg(picture.width()).arg(picture.height())));
        const QImage printed = page.copy(picture);
        QCOMPARE(brightCorner(printed), brightCorner(exported));
        const double paperToScreen = brightOverlap(partShown(printed), shown);
        QVERIFY2(paperToScreen > 0.85, qPrintable(QString::number(paperToScreen)));
    }

    // A series whose second and fourth images the viewer cannot decode:
    // those two are not written (no picture of their message), and the
    // export ends "with errors", naming them.
    void undecodableImagesAreNotExported()
    {
        QTemporaryDir root;
        TestSetup setup(root.path() + "/setup", "[TOOLBAR]\nexpert=1\n");
        ScriptedWindow window;
        QVERIFY(exportSeriesAsBmp(window, mixed + "/DICOMDIR", target(root)));
        const QString folder = window.exportFolder + "/" + folderName();
        // The two images by their files, each with DCMTK's reason.
        QCOMPARE(window.messages.size(), 1);
        const QStringList lines = window.messages.first().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.mid(0, 2), (QStringList{withErrors + folder, "Images not exported:"}));
        const QString reason = QStringLiteral(": File Compression not supported: JPEG-LS lossless");
        QVERIFY2(lines.at(2) == mixed + "/CT/IM0002" + reason, qPrintable(lines.at(2)));
        QVERIFY2(lines.at(3) == mixed + "/CT/IM0004" + reason, qPrintable(lines.at(3)));
        QCOMPARE(window.openedFolders, QStringList{folder});
        QCOMPARE(filesOf(folder), (QStringList{"1.bmp", "2.bmp", "3.bmp"}));
        // Each picture is an image of the series at its own size, never the
        // 400 x 400 picture of a message.
        for (const QString& file : filesOf(folder))
            QCOMPARE(QImage(folder + "/" + file).size(), QSize(32, 32));
    }

    // A file that cannot be read at all (cut short in its header): the
    // series' export leaves it out and names it by its file, with the
    // loader's reason, as it names an image it cannot decode.
    void unreadableFileIsNamed()
    {
        QTemporaryDir root;
        TestSetup setup(root.path() + "/setup", "[TOOLBAR]\nexpert=1\n");
        const QString cd = root.path() + "/cd";
        QVERIFY(makeSeries(cd, "CT", 3, {"--modality", "CT", "--rows", "32", "--cols", "32"}));
        QVERIFY(makeDicomDir(cd));
        const QString cut = cd + "/CT/IM0002";
        QFile file(cut);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(300));
        file.close();
        ScriptedWindow window;
        QVERIFY(exportSeriesAsBmp(window, cd + "/DICOMDIR", target(root)));
        QCOMPARE(window.messages.size(), 1);
        const QStringList lines = window.messages.first().split(QLatin1Char('\n'));
        QVERIFY2(lines.size() == 3 && lines.at(0).startsWith(withErrors + window.exportFolder + "/") &&
                     lines.at(1) == "Images not exported:",
                 qPrintable(window.messages.first()));
        QVERIFY2(lines.at(2).startsWith(cut + ": ") && lines.at(2).endsWith(" FILE: " + cut), qPrintable(lines.at(2)));
        QCOMPARE(filesOf(lines.at(0).mid(withErrors.size())), (QStringList{"1.bmp", "2.bmp"}));
        QVERIFY(window.errorBoxes.isEmpty() && !window.isClosing());
    }

    // The same series through the view (a 2 x 2 page: the second and fourth
    // images undecodable) and through the current image (the second, one to
    // a page): each such image is named by its file at once, the view ends
    // "with errors" and the image alone with the saving error, both with
    // the list; only the decoded images are written.
    void undecodableInViewAndAlone_data()
    {
        QTest::addColumn<QString>("targetField");
        QTest::addColumn<int>("cells");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("current view") << "vistaTarget" << 2 << QStringList{"1.bmp", "2.bmp"};
        QTest::newRow("current image") << "imageTarget" << 1 << QStringList();
    }
    void undecodableInViewAndAlone()
    {
        QFETCH(QString, targetField);
        QFETCH(int, cells);
        QFETCH(QStringList, written);
        QTemporaryDir root;
        TestSetup setup(root.path() + "/setup", "[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\n");
        ScriptedWindow window(900, 700);
        QVERIFY(openOnScreen(window, mixed + "/DICOMDIR", WindowShown::Active));
        QPointer<ZeGridBoxItem> box = currentBoxShowingGrid(window, cells, cells);
        QVERIFY(box);
        QTRY_VERIFY_WITH_TIMEOUT(window.isExpansionDone(), 30000);
        if (cells == 1) {
            QTest::keyClick(&window, Qt::Key_PageDown);
            QTRY_VERIFY_WITH_TIMEOUT(box && box->currentImage() && box->currentImage()->isUndecodable() &&
                                         box->getCurrentViewDicomImages(false).size() == 1,
                                     30000);
        }
        window.exportNow = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        window.exportFolder = target(root);
        QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
        QPointer<ZeExportWizard> wizard = window.exportWizardShown();
        QVERIFY2(wizard, "Ctrl+X opened no wizard");
        wizard->setField(targetField, true);
        wizard->setField(QStringLiteral("bmp"), true);
        wizard->next();
        wizard->accept();
        const QString folder = window.exportFolder + "/" + folderName();
        const QString reason = QStringLiteral(": File Compression not supported: JPEG-LS lossless");
        QStringList files = {mixed + "/CT/IM0002"};
        if (cells == 2)
            files << mixed + "/CT/IM0004";
        QStringList expected;
        if (cells == 2)
            for (const QString& file : files)
                expected << "WARNING: There was an error on saving the image " + file + ". to " + folder + ". ";
        QStringList list = {cells == 2 ? withErrors + folder : saveError, "Images not exported:"};
        for (const QString& file : files)
            list << file + reason;
        expected << list.join(QLatin1Char('\n'));
        QTRY_COMPARE_WITH_TIMEOUT(window.messages, expected, 30000);
        QCOMPARE(filesOf(folder), written);
        for (const QString& file : written)
            QCOMPARE(QImage(folder + "/" + file).size(), QSize(32, 32));
    }

    // The command opens one wizard and brings it back; the analysis reaching
    // its end unlocks its targets; the wizard's export reaches the window.
    void commandAndWizard()
    {
        QTemporaryDir root;
        // The advanced level, whose menus hold "Export" (Ctrl+X).
        TestSetup setup(root.path() + "/setup", "[TOOLBAR]\nexpert=1\n");
        ScriptedWindow window;
        QVERIFY(open(window, 1, 1, WindowShown::Active));
        QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
        QPointer<ZeExportWizard> wizard = window.exportWizardShown();
        QVERIFY2(wizard, "Ctrl+X opened no wizard");
        QVERIFY(wizard->isVisible());
        QVERIFY(!wizard->isModal());
        window.exportImage();
        QCOMPARE(window.exportWizardShown(), wizard);
        window.enableFromEspansionDone();
        QVERIFY(wizard->espanded());

        window.exportFolder = target(root);
        wizard->setField(QStringLiteral("jpeg"), true);
        wizard->next();
        wizard->accept();
        QCOMPARE(window.exportFolderQuestions, 1);
        const QString folder = window.exportFolder + "/" + folderName();
        QCOMPARE(window.messages, QStringList{success + folder});
        QCOMPARE(window.openedFolders, QStringList{folder});
        QCOMPARE(filesOf(folder), QStringList{"1.jpeg"});
        QTRY_VERIFY(wizard.isNull());

        // Another study or medium takes an open wizard with it.
        window.exportImage();
        QPointer<ZeExportWizard> open = window.exportWizardShown();
        QVERIFY(open);
        window.resetAll(false);
        QVERIFY(open.isNull());
    }

    void currentImageInEachFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("readAs");
        // The chosen folder's name is text: a "%" and a digit in it stay.
        QTest::addColumn<QString>("chosen");
        QTest::newRow("bmp") << "bmp" << QByteArray("bmp") << "out";
        QTest::newRow("jpeg into scan%1b") << "jpeg" << QByteArray("jpeg") << "scan%1b";
        QTest::newRow("tiff into %2%3") << "tiff" << QByteArray("tiff") << "x%2%3";
    }

    void currentImageInEachFormat()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, readAs);
        QFETCH(QString, chosen);
        QTemporaryDir root;
        ScriptedWindow window;
        QVERIFY(open(window));
        const QString out = target(root, chosen);
        for (bool extras : {false, true})
            window.exportImage(out, format, 0, extras, extras, 90, false);
        // The same second twice: the second folder is numbered.
        QCOMPARE(foldersOf(out), (QStringList{folderName(), folderName() + "_1"}));
        for (const QString& folder : foldersOf(out)) {
            QImageReader reader(out + "/" + folder + "/1." + format);
            QCOMPARE(reader.format(), readAs);
            // The image's own pixels, whatever the cell's size.
            QCOMPARE(reader.size(), QSize(64, 64));
        }
        QCOMPARE(window.messages, (QStringList{success + out + "/" + folderName(),
                                               success + out + "/" + folderName() + "_1"}));
        QCOMPARE(foldersOf(root.path()), QStringList{chosen});
    }

    void jpegQualityShowsInTheSize()
    {
        QTemporaryDir root;
        ScriptedWindow window;
        QVERIFY(open(window));
        const QString out = target(root);
        window.exportImage(out, "jpeg", 0, false, false, 10, false);
        window.exportImage(out, "jpeg", 0, false, false, 90, false);
        const qint64 low = QFileInfo(out + "/" + folderName() + "/1.jpeg").size();
        const qint64 high = QFileInfo(out + "/" + folderName() + "_1/1.jpeg").size();
        QVERIFY2(low > 0 && low < high, qPrintable(QStringLiteral("%1 %2").arg(low).arg(high)));
    }

    void currentImageFailures_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("unwritable");
        QTest::addColumn<bool>("folderMade");
        QTest::newRow("empty format") << QString() << false << true;
        QTest::newRow("refused folder") << "bmp" << true << false;
    }

    void currentImageFailures()
    {
        QFETCH(QString, format);
        QFETCH(bool, unwritable);
        QFETCH(bool, folderMade);
        QTemporaryDir root;
        ScriptedWindow window;
        QVERIFY(open(window));
        const QString out = unwritable ? root.filePath("missing/deeper") : target(root);
        window.exportImage(out, format, 0, false, false, 90, false);
        QCOMPARE(window.messages, QStringList{saveError});
        QVERIFY(window.openedFolders.isEmpty());
        QCOMPARE(QFileInfo(out + "/" + folderName()).isDir(), folderMade);
    }

    // A cancelled folder question: no folder anywhere, no message.
    void cancelledFolderDoesNothing()
    {
        QTemporaryDir root;
        ScriptedWindow window;
        QVERIFY(open(window));
        const QString before = QDir::currentPath();
        const QStringList present = foldersOf(before);
        for (int t = 0; t < 4; ++t)
            window.exportImage(QString(), "bmp", t, false, false, 90, false);
        QCOMPARE(window.messages, QStringList());
        QCOMPARE(foldersOf(before), present);
        QCOMPARE(window.writesTried, 0);
    }

    void viewExport()
    {
        QTemporaryDir root;
        ScriptedWindow window;
        QVERIFY(open(window, 2, 2));
        const QString out = target(root);
        window.exportImage(out, "bmp", 1, true, true, 90, false);
        const QString folder = out + "/" + folderName();
        QCOMPARE(filesOf(folder), (QStringList{"1.bmp", "2.bmp", "3.bmp", "4.bmp"}));
        QCOMPARE(window.messages, QStringList{success + folder});
        // One step a picture, run to its end.
        QVERIFY(window.shownProgressDialog());
        QCOMPARE(window.shownProgressDialog()->maximum(), 4);
        QVERIFY(!window.shownProgressDialog()->wasCanceled());

        // Commands and exports that reach the window while a view export
        // runs return at once.
        window.messages.clear();
        window.duringWrite = [&window, &out]() {
            window.exportImage();
            window.exportImage(out, "bmp", 0, false, false, 90, false);
            window.exportDicom({{"PatientsName", "X"}}, out, 0, false);
        };
        window.exportImage(out, "bmp", 1, false, false, 90, false);
        QCOMPARE(QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
        QCOMPARE(filesOf(out + "/" + folderName() + "_1").size(), 4);
        QVERIFY(!window.exportWizardShown());
        QCOMPARE(window.messages, QStringList{success + out + "/" + folderName() + "_1"});
    }

    // One picture of the view fails: its own message at once, then "with
    // errors"; closing the progress dialog reaches no loader export.
    void viewExportWithAFailure()
    {
        QTemporaryDir root;
        ScriptedWindow window;
        QVERIFY(open(window, 2, 2));
        window.failingWrites = {2};
        const QString out = target(root);
        window.exportImage(out, "bmp", 1, false, false, 90, false);
        const QString folder = out + "/" + folderName();
        // The failed number is free again for the next picture.
        QCOMPARE(filesOf(folder), (QStringList{"1.bmp", "2.bmp", "3.bmp"}));
        QCOMPARE(window.messages,
                 (QStringList{"WARNING: There was an error on saving the image 2. to " + folder + ". ",
                              withErrors + folder}));
        QCOMPARE(window.openedFolders, QStringList{folder});

        window.messages.clear();
        window.failAllWrites = true;
        window.exportImage(out, "bmp", 1, false, false, 90, false);
        QCOMPARE(window.messages.size(), 5);
        QCOMPARE(window.messages.last(), saveError);
        QTest::qWait(200);
        for (const QString& message : window.messages)
            QVERIFY(!message.contains("Export not complete"));
    }

    // A box without series: "ZELV_EXP" with the stamp, nothing visible, an
    // empty folder and success.
    void viewWithNothingVisible()
    {
        QTemporaryDir root;
        ScriptedWindow window;
        QVERIFY(open(window));
        window.sceneBoxChanged(1, 2);
        QTRY_VERIFY(window.gridBoxes().size() >= 2);
        ZeGridBoxItem* empty = nullptr;
        for (ZeGridBoxItem* box : window.gridBoxes()) {
            if (box && box->getCurrentViewDicomImages(false).isEmpty() && box->seriesList().isEmpty())
                empty = box;
        }
        if (!empty)
            QSKIP("every box of this layout got a series");
        window.checkCurrentBoxNumberFrom(empty);
        const QString out = target(root);
        window.exportImage(out, "bmp", 1, false, false, 90, false);
        const QString folder = out + "/ZELV_EXP20260102030405";
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(filesOf(folder), QStringList());
        QCOMPARE(window.messages, QStringList{success + folder});
    }

    void seriesAndBoxThroughTheLoader_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<QList<int>>("failing");
        QTest::addColumn<bool>("allFail");
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("message");

        QTest::newRow("series") << 2 << QList<int>() << false << 10 << success;
        QTest::newRow("series, one of ten fails") << 2 << QList<int>{4} << false << 9 << withErrors;
        QTest::newRow("series, every image fails") << 2 << QList<int>() << true << 0 << saveError;
        QTest::newRow("every series of the box") << 3 << QList<int>() << false << 13 << success;
    }

    void seriesAndBoxThroughTheLoader()
    {
        QFETCH(int, target);
        QFETCH(QList<int>, failing);
        QFETCH(bool, allFail);
        QFETCH(int, files);
        QFETCH(QString, message);
        QTemporaryDir root;
        ScriptedWindow window;
        QVERIFY(open(window));
        QTRY_VERIFY_WITH_TIMEOUT(window.isExpansionDone(), 30000);
        window.failingWrites = failing;
        window.failAllWrites = allFail;
        const QString out = this->target(root);
        window.exportImage(out, "jpeg", target, true, false, 80, false);
        QTRY_VERIFY_WITH_TIMEOUT(!window.messages.isEmpty(), 60000);
        const QString folder = out + "/" + folderName();
        QCOMPARE(window.messages.first(), message == saveError ? saveError : message + folder);
        QCOMPARE(filesOf(folder).size(), files);
        QCOMPARE(window.writesTried, target == 2 ? 10 : 13);
        QStringList sizes;
        for (const QString& file : filesOf(folder)) {
            QImageReader reader(folder + "/" + file);
            QCOMPARE(reader.format(), QByteArray("jpeg"));
            sizes << QStringLiteral("%1x%2").arg(reader.size().width()).arg(reader.size().height());
        }
        if (target == 3 && !allFail)
            QCOMPARE(sizes.count("32x48"), 3);
        QCOMPARE(window.openedFolders.size(), message == saveError ? 0 : 1);
        QTest::qWait(100);
        QCOMPARE(window.messages.size(), 1);
    }

    // A series export stopped after a failed picture leaves nothing behind
    // that taints the next one.
    void abortedThenGoodSeries()
    {
        QTemporaryDir root;
        ScriptedWindow window;
        QVERIFY(open(window));
        QTRY_VERIFY_WITH_TIMEOUT(window.isExpansionDone(), 30000);
        window.failAllWrites = true;
        const QString out = target(root);
        window.exportImage(out, "bmp", 2, false, false, 90, false);
        QTRY_VERIFY_WITH_TIMEOUT(window.writesTried >= 1, 60000);
        QVERIFY(window.shownProgressDialog());
        window.shownProgressDialog()->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!window.messages.isEmpty(), 60000);
        const QString first = out + "/" + folderName();
        // Either the stop came first, or the last image had already gone.
        QVERIFY2(window.messages.first() == "WARNING: Export not complete to " + first ||
                     window.messages.first() == saveError,
                 qPrintable(window.messages.first()));

        QTest::qWait(200);
        window.messages.clear();
        window.failAllWrites = false;
        window.exportImage(out, "bmp", 2, false, false, 90, false);
        QTRY_VERIFY_WITH_TIMEOUT(!window.messages.isEmpty(), 60000);
        QCOMPARE(window.messages.first(), success + out + "/" + folderName() + "_1");
        QCOMPARE(filesOf(out + "/" + folderName() + "_1").size(), 10);
    }
};

QTEST_MAIN(TestWindowExport)
#include "tst_window_export.moc"
