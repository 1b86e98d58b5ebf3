// Display operations of the image object: window and level, VOI, presentation
// state, colour tables, inversion, flips, subtraction and pixel queries.
// bitsStored() and prefersStoredVoiLut() live with construction
// (ZeDicomImage.cpp); the other bodies are filled in by the display pipeline.
#include "ZeDicomImage.h"

QImage ZeDicomImage::setWindow(double, double, bool)
{
    return QImage(); // display pipeline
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
