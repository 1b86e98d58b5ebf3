// Milliseconds of the cell overlay: addAnnotations on one cell for the CT
// layout, with the image's value cache empty and filled, and a 4 x 4 page of
// 512 x 512 CT cells emptied and filled again with every overlay on and with
// every mode off.
//
// usage: bench_overlay [--ct FILE] [--repeat N]
// Defaults: the overlay fixtures' ct512.dcm; N = 50.
#include "ZeDicom.h"
#include "ZeDicomImage.h"
#include "ZeGridItem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Loads the file into its own ZeDicom, takes frame 0, renders it for display and hands it back
// with one reference already taken. A load that throws gives nullptr after the ZeDicom is deleted.
// The caller ends with release() and then delete, as both loops in main do.
ZeDicomImage* makeImage(const QString& path)
{
    auto* dicom = new ZeDicom(path);
    try {
        dicom->load();
    } catch (...) {
        delete dicom;
        return nullptr;
    }
    auto* image = new ZeDicomImage(dicom);
    image->setDirectoryRecordType(QStringLiteral("IMAGE"));
    image->setFrame(0);
    image->setDisplayImage(image->renderImage(true, false));
    image->setColorTable(image->greyTable(), 0);
    image->addRef();
    return image;
}

// The one flag drives three of the cell's switches together. The index fills rows of four at a 260
// pixel pitch, so index 6 lands in column 2, row 1, at (520, 260), 4 pixels clear of its 256 pixel
// neighbours. The scene owns the cell once it is added, so nobody deletes it by hand.
ZeGridItem* makeCell(QGraphicsScene* scene, bool on, int index)
{
    auto* cell = new ZeGridItem(QRectF(0, 0, 256, 256), 16, nullptr, on, false, on, on, QColor(Qt::black),
                                QFont(QStringLiteral("DejaVu Sans"), 9), QColor(Qt::white), QPen(Qt::green));
    cell->setPos((index % 4) * 260, (index / 4) * 260);
    scene->addItem(cell);
    return cell;
}

// Works on its own copy, so the caller's samples keep their order. An even count gives the upper
// of the two middle values: 50 samples yield index 25. No samples give 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed, because the constructor picks the platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString ct = QStringLiteral(ZE_BENCH_FIXTURES "/ct512.dcm");
    int repeat = 50;
    const QStringList args = app.arguments();
    // An option standing last without a value is ignored, and a repeat count that is not a number
    // becomes 1.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--ct"))
            ct = args.at(++i);
        else if (args.at(i) == QLatin1String("--repeat"))
            repeat = std::max(1, args.at(++i).toInt());
    }

    // addAnnotations on one cell.
    {
        QGraphicsScene scene;
        ZeGridItem* cell = makeCell(&scene, false, 0);
        std::vector<double> cold, warm;
        for (int r = 0; r < repeat; ++r) {
            // A fresh image each round is what makes pass 0 meet an empty value cache; pass 1
            // reuses the same image and finds it filled.
            ZeDicomImage* image = makeImage(ct);
            if (!image) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(ct));
                return 1;
            }
            cell->setImage(image, nullptr, 0, 0, false)->addRef();
            for (int pass = 0; pass < 2; ++pass) {
                QElapsedTimer t;
                t.start();
                cell->addAnnotations(image);
                (pass == 0 ? cold : warm).push_back(t.nsecsElapsed() / 1e6);
                // Taken off outside the timed span, so both passes add to a bare cell.
                cell->removeAnnotations();
            }
            cell->removeItems();
            image->release();
            delete image;
        }
        std::printf("addAnnotations, CT layout, one cell (ms, median of %d)\n", repeat);
        std::printf("  empty value cache   %8.3f\n", median(cold));
        std::printf("  filled value cache  %8.3f\n", median(warm));
    }

    // A 4 x 4 page emptied and filled again.
    for (bool on : {true, false}) {
        QGraphicsScene scene;
        std::vector<ZeGridItem*> cells;
        std::vector<ZeDicomImage*> images;
        for (int i = 0; i < 16; ++i) {
            cells.push_back(makeCell(&scene, on, i));
            images.push_back(makeImage(ct));
            cells.back()->setImage(images.back(), nullptr, 0, 0, false)->addRef();
        }
        std::vector<double> times;
        for (int r = 0; r < repeat; ++r) {
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < 16; ++i) {
                // One sample covers all 16 cells. The images were loaded before the timer, so file
                // reading is not counted.
                cells[i]->removeItems();
                cells[i]->setImage(images[i], nullptr, 0, 0, false)->addRef();
            }
            times.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("4 x 4 page of 512 x 512 CT rebuilt, %s (ms, median of %d): %8.3f\n",
                    on ? "annotations, rulers and colour bar on" : "every mode off (baseline)", repeat,
                    median(times));
        for (int i = 0; i < 16; ++i) {
            cells[i]->removeItems();
            images[i]->release();
            delete images[i];
        }
    }
    return 0;
}
