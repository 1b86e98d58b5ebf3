// Overlay texts, the zoom step and the rule grid of the image object. Filled
// in by the display pipeline.
#include "ZeDicomImage.h"

QPointer<ZeAnnotationText> ZeDicomImage::windowLevelText()
{
    return m_windowLevelText; // display pipeline
}

QPointer<ZeAnnotationText> ZeDicomImage::windowMinText()
{
    return m_windowMinText; // display pipeline
}

QPointer<ZeAnnotationText> ZeDicomImage::windowCenterText()
{
    return m_windowCenterText; // display pipeline
}

QPointer<ZeAnnotationText> ZeDicomImage::windowMaxText()
{
    return m_windowMaxText; // display pipeline
}

void ZeDicomImage::updateWindowLevelText(double, double) {} // display pipeline

void ZeDicomImage::updateWindowMinText() {} // display pipeline

void ZeDicomImage::updateWindowCenterText() {} // display pipeline

void ZeDicomImage::updateWindowMaxText() {} // display pipeline

QPointer<ZeAnnotationText> ZeDicomImage::rotationText()
{
    return m_rotationText; // display pipeline
}

QPointer<ZeAnnotationText> ZeDicomImage::zoomText()
{
    return m_zoomText; // display pipeline
}

void ZeDicomImage::updateRotationText(int) {} // display pipeline

void ZeDicomImage::updateZoomText() {} // display pipeline

void ZeDicomImage::setDisplayedZoom(double zoom)
{
    m_displayedZoom = zoom;
    updateZoomText();
}

void ZeDicomImage::createGspsEightBitText() {} // display pipeline

void ZeDicomImage::createVoiLutText() {} // display pipeline

void ZeDicomImage::createHorizontalFlipMark() {} // display pipeline

void ZeDicomImage::createVerticalFlipMark() {} // display pipeline

ZeAnnotationText* ZeDicomImage::createStatusMark(const QString&, const QColor&)
{
    return nullptr; // display pipeline
}

void ZeDicomImage::keepRightEdge(ZeAnnotationText*, const QString&) {} // display pipeline

void ZeDicomImage::placeRotationText() {} // display pipeline

void ZeDicomImage::placeZoomText() {} // display pipeline

void ZeDicomImage::scaleToFit(int, int, bool) {} // display pipeline

void ZeDicomImage::setRuleGridVisible(bool on)
{
    m_ruleGridVisible = on; // the grid itself comes with the display pipeline
}

void ZeDicomImage::createRuleGrid() {} // display pipeline

bool ZeDicomImage::hasRuleGrid() const
{
    return false; // display pipeline
}
