// Patient orientation, orientation markers and rotation. Filled in by the
// display pipeline.
#include "ZeDicomImage.h"

#include <cmath>

void ZeDicomImage::readOrientation() {} // display pipeline

void ZeDicomImage::orientationLabel(char* out, const double*, bool)
{
    if (out)
        out[0] = '\0'; // display pipeline
}

std::array<double, 9> ZeDicomImage::orientationAfterTransform() const
{
    return {}; // display pipeline
}

void ZeDicomImage::updateOrientationMarkers() {} // display pipeline

void ZeDicomImage::setOrientationMarkers(const QString&, const QString&, const QString&, const QString&) {}

void ZeDicomImage::setLeftOrientationText(QPointer<ZeAnnotationFixedText> text)
{
    m_leftOrientationText = text; // display pipeline: delete a different previous marker
}

void ZeDicomImage::setRightOrientationText(QPointer<ZeAnnotationFixedText> text)
{
    m_rightOrientationText = text;
}

void ZeDicomImage::setBottomOrientationText(QPointer<ZeAnnotationFixedText> text)
{
    m_bottomOrientationText = text;
}

void ZeDicomImage::setTopOrientationText(QPointer<ZeAnnotationFixedText> text)
{
    m_topOrientationText = text;
}

void ZeDicomImage::rotateBy(double) {} // display pipeline

void ZeDicomImage::setRotationAngle(double) {} // display pipeline

void ZeDicomImage::readLocalizerReference(const QString&) {} // display pipeline

ZeVector3 rotateAroundAxis(double, double, double, double, double, double, double)
{
    return ZeVector3(); // display pipeline
}
