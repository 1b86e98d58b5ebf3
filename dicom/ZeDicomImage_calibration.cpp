// Pixel spacing, calibration records and the regions that parent the
// measurement items. The two region creators are used by the rendering; the
// other bodies are filled in by the display pipeline.
#include "ZeDicomImage.h"

#include "ZeMeasureRegion.h"

void ZeDicomImage::readPixelSpacing() {} // display pipeline

ZeCalibrationRegion ZeDicomImage::ultrasoundRegion(int id) const
{
    for (const ZeCalibrationRegion& region : m_measurementRegions) {
        if (region.id == id)
            return region;
    }
    ZeCalibrationRegion missing;
    missing.id = 0;
    missing.color = QColor();
    return missing;
}

void ZeDicomImage::setManualCalibration(double, double) {} // display pipeline

void ZeDicomImage::updatePixelSpacingTexts(bool manual)
{
    m_calibratedManually = manual; // the texts come with the display pipeline
}

void ZeDicomImage::createCalibratedManuallyText() {} // display pipeline

void ZeDicomImage::createPixelSpacingXText() {} // display pipeline

void ZeDicomImage::createPixelSpacingYText() {} // display pipeline

void ZeDicomImage::createMeasureRegions()
{
    for (const ZeCalibrationRegion& record : m_measurementRegions) {
        const QRectF rect =
            (record.area.width() == 0.0 && record.area.height() == 0.0) ? boundingRect() : record.area;
        auto* region = new ZeMeasureRegion(rect, record.color, this);
        region->id = record.id;
        region->setHighlighted(false);
        region->setZValue(1000);
    }
}

void ZeDicomImage::createNoteRegion()
{
    m_noteRegion = new ZeNoteRegion(boundingRect(), this);
}

ZeMeasureRegion* ZeDicomImage::measureRegion(int id) const
{
    const QList<QGraphicsItem*> children = childItems();
    for (QGraphicsItem* child : children) {
        auto* region = dynamic_cast<ZeMeasureRegion*>(child);
        if (region && region->id == id)
            return region;
    }
    return nullptr;
}

void ZeDicomImage::removeMeasureRegions() {} // display pipeline
