// The video export: the images of a series become the frames of one video file.
#include "ZeWindow.h"

#include "ZeCineButtons.h"
#include "ZeDicom.h"
#include "ZeDicomImage.h"
#include "ZeExportRendering.h"
#include "ZeGridBoxItem.h"

#include <QFile>
#include <QPainter>

bool ZeWindow::initVideoEncoder(QString file, AVCodecID codec, int width, int height, int fps)
{
    if (videoEncoder)
        return true;
    videoWidth = width;
    videoHeight = height;
    videoFile = file;
    videoFramesWritten = 0;
    videoEncoder = new QVideoEncoder;
    return videoEncoder->createFile(file, codec, unsigned(qMax(0, width)), unsigned(qMax(0, height)),
                                    unsigned(exportBitrate), 0, unsigned(qMax(1, fps)));
}

bool ZeWindow::addVideoFrame(ZeDicomImage* image, const QString& exportDir)
{
    // A frame that cannot be decoded is left out: it neither opens the video
    // at its message's size nor becomes a frame of it.
    if (image->isUndecodable())
        return false;
    if (!videoEncoder) {
        // The cine bar's rate when the box has one, else the image's
        // FrameTime when it is a whole number of milliseconds, else 100.
        int fps = 0;
        ZeGridBoxItem* box = getCurrentBox();
        if (box && box->frameTimeButton())
            fps = int(box->frameTimeButton()->frameRate());
        if (fps <= 0) {
            fps = 100;
            QString frameTime;
            if (image->dicom() && image->dicom()->readString("FrameTime", &frameTime)) {
                bool whole = false;
                const int milliseconds = frameTime.trimmed().toInt(&whole);
                if (whole && milliseconds > 0)
                    fps = int(1000.0 / milliseconds);
            }
        }
        // The frames are the pictures as the cell shows them: a quarter
        // turn swaps the sides.
        const double turn = zeExportPictureOf(image).rotation;
        const bool sideways = turn == 90.0 || turn == 270.0;
        const int width = (sideways ? image->rows() : image->columns()) / 8 * 8;
        const int height = (sideways ? image->columns() : image->rows()) / 8 * 8;
        const QString file = createExportFileName(exportDir, exportFormat);
        const AVCodecID codec = exportFormat == QLatin1String("avi") ? AV_CODEC_ID_RAWVIDEO : AV_CODEC_ID_NONE;
        if (!initVideoEncoder(file, codec, width, height, qMax(1, fps)))
            return false;
    }
    if (!videoEncoder->isOk())
        return false;
    const QImage picture = getImageForExport(image, exportWithMeasures, exportWithAnnotations);
    if (picture.isNull())
        return false;
    QImage frame(videoWidth, videoHeight, QImage::Format_RGB32);
    frame.fill(Qt::black);
    {
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(frame.rect(), picture);
    }
    if (videoEncoder->encodeImage(frame) < 0)
        return false;
    ++videoFramesWritten;
    return true;
}

void ZeWindow::finishVideoExport()
{
    if (!videoEncoder)
        return;
    QVideoEncoder* encoder = videoEncoder;
    videoEncoder = nullptr;
    // Drains the frames the encoder holds and writes the trailer.
    encoder->close();
    delete encoder;
    // A file that never got a frame is no video.
    if (videoFramesWritten == 0 && !videoFile.isEmpty())
        QFile::remove(videoFile);
    videoFile.clear();
    videoFramesWritten = 0;
}
