// The magnifying lens on a 2000 x 2500 DX shown in one cell of a box.
// Printed: the milliseconds of a lens press (the display picture scaled to
// the image item's size, the first lens picture and the lens item) and of
// one move inside the cell (the lens picture composed again from the kept
// source and moved). Figures only, no thresholds.
//
// usage: bench_lens [--repeat R] [FILE]   (default R = 20, FILE dx-big.dcm of the display fixtures)
#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeFakeHost.h"
#include "ZeGridItem.h"
#include "ZeLensTool.h"
#include "ZeScene.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsSceneMouseEvent>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void send(ZeGridBoxItem* box, QEvent::Type type, QPointF at, QPointF last)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(at);
    event.setLastScenePos(last);
    event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    QApplication::sendEvent(box->scene().data(), &event);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int repeat = 20;
    QString file = QStringLiteral(ZE_FIXTURES_DIR "/display/dx-big.dcm");
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--repeat") && i + 1 < args.size())
            repeat = std::max(1, args[++i].toInt());
        else
            file = args[i];
    }

    auto* dicom = new ZeDicom(file);
    if (!dicom->load()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
        delete dicom;
        return 1;
    }
    auto* node = new ZeDicomDirNode;
    node->setFilePath(file);
    node->setDirectoryRecordType(QStringLiteral("IMAGE"));
    node->setReferencedSopInstanceUid(dicom->stringValue("SOPInstanceUID"));
    node->setModality(dicom->stringValue("Modality"));
    auto* image = new ZeDicomImage(dicom);
    image->setDirectoryRecordType(QStringLiteral("IMAGE"));
    image->setFrame(0);
    image->setDisplayImage(image->renderImage(true, false));
    image->addRef();

    FakeHost host;
    host.user = 1;
    host.action = 21;
    ZeGridBoxItem* box = shownBox(&host, 0, new QList<ZeDicomDirNode*>{node}, 1, 1, QSizeF(900, 900), false);
    box->manageImages(QList<ZeDicomImage*>{image});
    ZeGridItem* cell = box->allGridItems().value(0);
    if (!cell || !cell->dicomImage()) {
        std::fprintf(stderr, "the image was not placed\n");
        return 1;
    }
    const QPointF centre = cell->sceneBoundingRect().center();

    std::vector<double> presses;
    std::vector<double> moves;
    for (int r = 0; r < repeat; ++r) {
        QElapsedTimer timer;
        timer.start();
        send(box, QEvent::GraphicsSceneMousePress, centre, centre);
        presses.push_back(timer.nsecsElapsed() / 1e6);
        QPointF last = centre;
        for (int k = 1; k <= 20; ++k) {
            const QPointF at = centre + QPointF(2 * k, k);
            timer.restart();
            send(box, QEvent::GraphicsSceneMouseMove, at, last);
            moves.push_back(timer.nsecsElapsed() / 1e6);
            last = at;
        }
        send(box, QEvent::GraphicsSceneMouseRelease, last, last);
    }
    auto* lens = dynamic_cast<ZeLensTool*>(box->mouseTool(21));
    std::printf("image %dx%d, lens source %dx%d, lens side %d\n", image->displayImage().width(),
                image->displayImage().height(), lens ? lens->lensSource().width() : 0,
                lens ? lens->lensSource().height() : 0, ZeLensTool::lensSide(0.0, box->currentCellSize()));
    std::printf("lens press: %.2f ms (median of %d)\n", median(presses), repeat);
    std::printf("lens compose per move: %.3f ms (median of %zu)\n", median(moves), moves.size());

    delete box;
    image->release();
    delete image;
    return 0;
}
