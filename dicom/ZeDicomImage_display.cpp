// Display operations of the image object: window and level, VOI, presentation
// state, colour tables, inversion, flips, subtraction and pixel queries.
// bitsStored() and prefersStoredVoiLut() live with construction
// (ZeDicomImage.cpp); the other bodies are filled in by the display pipeline.
#include "ZeDicomImage.h"

#include "ZeFileLock.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmimgle/dcmimage.h"

// Built ahead of the other display operations: the rendering relies on the
// user's window living in the item.
QImage ZeDicomImage::setWindow(double center, double width, bool updateTexts)
{
    if (!m_monochrome)
        return QImage();
    setVoiLutApplied(false);
    DicomImage* image = dicomImage();
    if (!image)
        return QImage();
    bool accepted = false;
    {
        ZeFileLock lock(m_dicomObject.data());
        accepted = image->setWindow(center, width) != 0;
        if (!accepted && m_windowWidth >= 1.0)
            image->setWindow(m_windowCenter, m_windowWidth);
    }
    if (!accepted)
        return QImage();
    m_windowCenter = center;
    m_windowWidth = width;
    if (updateTexts)
        updateWindowLevelText(center, width);
    QImage rendered = toQImage(outputData(), true);
    m_subtracted = false;
    applyTransforms(rendered);
    return rendered;
}

bool ZeDicomImage::shiftWindow(int, int)
{
    return false; // display pipeline
}

QImage ZeDicomImage::dragWindow(const QPoint&, const QPoint&)
{
    return QImage(); // display pipeline
}

QImage ZeDicomImage::setVoiLut(bool, int)
{
    return QImage(); // display pipeline
}

void ZeDicomImage::setVoiLutApplied(bool on)
{
    m_voiLutApplied = on; // the status text comes with the display pipeline
}

void ZeDicomImage::applyPresentationState(bool) {} // display pipeline

bool ZeDicomImage::checkPresentationState()
{
    return false; // display pipeline
}

void ZeDicomImage::setPresentationStatePath(const QString& path)
{
    m_presentationStatePath = path;
    m_presentationStateApplies = checkPresentationState();
}

void ZeDicomImage::setColorTable(const QVector<QRgb>&, int) {} // display pipeline

void ZeDicomImage::invert() {} // display pipeline

void ZeDicomImage::setHorizontalFlip(bool) {} // display pipeline

void ZeDicomImage::setVerticalFlip(bool) {} // display pipeline

void ZeDicomImage::mirrorChildren(bool) {} // display pipeline

void ZeDicomImage::moveMeasurementTexts(bool, bool) {} // display pipeline

bool ZeDicomImage::subtract(const QImage&)
{
    return false; // display pipeline
}

qint64 ZeDicomImage::pixelValue(const QPointF&)
{
    return 0; // display pipeline
}

QRgb ZeDicomImage::displayPixelAt(const QPoint&) const
{
    return 0; // display pipeline
}
