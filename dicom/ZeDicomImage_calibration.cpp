// Pixel spacing, calibration records, the calibration texts and the regions
// that parent the measurement items.
#include "ZeDicomImage.h"
#include "ZeSopClassUids.h"

#include "ZeDicom.h"
#include "ZeFileLock.h"
#include "ZeGridItem.h"
#include "ZeMeasureRegion.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcitem.h"
#include "dcmtk/dcmdata/dcsequen.h"

#include <QFontMetrics>

namespace {

// Both values must be present: an attribute holding a single value fails at position 1. The
// outputs are written only after both reads succeed, so on failure the caller's variables keep
// what they had.
bool readPair(DcmItem* item, const DcmTagKey& tag, bool searchIntoSub, double* first, double* second)
{
    Float64 a = 0.0, b = 0.0;
    if (item->findAndGetFloat64(tag, a, 0, searchIntoSub ? OFTrue : OFFalse).bad() ||
        item->findAndGetFloat64(tag, b, 1, searchIntoSub ? OFTrue : OFFalse).bad())
        return false;
    *first = a;
    *second = b;
    return true;
}

// Keeps four significant digits, not four decimals: 0.123456 gives "0.1235 mm" and 12.3456 gives
// "12.35 mm".
QString spacingText(const char* prefix, double value)
{
    return QLatin1String(prefix) + QStringLiteral("%1").arg(value, 0, 'g', 4) + QStringLiteral(" mm");
}

int textWidth(const ZeAnnotationText* text, const QString& plain)
{
    return QFontMetrics(text->font()).boundingRect(plain).width();
}

} // namespace

// Tries the sources in order and stops at the first that yields a record. Records are added
// without clearing the list, so it has to be empty on entry. Without an object or dataset the list
// stays untouched.
void ZeDicomImage::readPixelSpacing()
{
    if (!m_dicomObject)
        return;
    const bool xRay3D = m_dicomObject->stringValue("SOPClassUID") == QLatin1String(kXRay3DCraniofacial);
    ZeFileLock lock(m_dicomObject.data());
    DcmDataset* data = m_dicomObject->dataset();
    if (!data)
        return;

    // 1. A spacing attribute: value 1 between rows, value 2 between columns.
    const DcmTagKey spacingTags[] = {DCM_PixelSpacing, DCM_ImagerPixelSpacing};
    // The order is the priority: DCM_ImagerPixelSpacing is tried only when DCM_PixelSpacing gave
    // nothing to use.
    for (const DcmTagKey& tag : spacingTags) {
        double rowSpacing = 0.0, columnSpacing = 0.0;
        bool use = false;
        const bool read = readPair(data, tag, false, &rowSpacing, &columnSpacing);
        if (read && rowSpacing > 0.0 && columnSpacing > 0.0) {
            use = true;
        } else if (xRay3D) {
            // Only this SOP class repeats the search inside nested sequences, and only when the
            // top level has no positive pair.
            use = readPair(data, tag, true, &rowSpacing, &columnSpacing) && rowSpacing > 0.0 &&
                  columnSpacing > 0.0;
        } else {
            use = read;
        }
        if (use) {
            ZeCalibrationRegion record;
            // The file gives the row spacing first, while X runs across the columns, so the values
            // swap places: 0.2\0.3 becomes physicalDeltaY 0.2 and physicalDeltaX 0.3.
            record.physicalDeltaX = columnSpacing;
            record.physicalDeltaY = rowSpacing;
            m_measurementRegions.append(record);
            return;
        }
    }

    // An enhanced multi-frame object keeps the spacing of each frame in its
    // functional groups (Pixel Measures).
    ZeDicom::FrameGroups groups;
    // The spacing belongs to the frame in m_frameNumber, so another frame of the same object may
    // give other values.
    if (m_dicomObject->frameGroups(m_frameNumber, &groups) && groups.hasSpacing) {
        ZeCalibrationRegion record;
        record.physicalDeltaX = groups.columnSpacing;
        record.physicalDeltaY = groups.rowSpacing;
        m_measurementRegions.append(record);
        m_spacingFromGroups = true;
        return;
    }

    // 2. The calibrated regions of an ultrasound image.
    DcmSequenceOfItems* regions = nullptr;
    if (data->findAndGetSequence(DCM_SequenceOfUltrasoundRegions, regions, OFTrue).bad() || !regions) {
        m_measurementRegions.append(ZeCalibrationRegion());
        return;
    }
    for (unsigned long i = 0; i < regions->card(); ++i) {
        DcmItem* item = regions->getItem(i);
        if (!item)
            continue;
        Uint32 minX = 0, minY = 0, maxX = 0, maxY = 0, flags = 0;
        Uint16 unitsX = 0, unitsY = 0, dataType = 0, spatialFormat = 0;
        Float64 deltaX = 0.0, deltaY = 0.0;
        // An item counts only if all eleven attributes can be read. The data type and spatial
        // format are needed just to be present; their values are not used.
        const bool all = item->findAndGetUint32(DCM_RegionLocationMinX0, minX).good() &&
                         item->findAndGetUint32(DCM_RegionLocationMinY0, minY).good() &&
                         item->findAndGetUint32(DCM_RegionLocationMaxX1, maxX).good() &&
                         item->findAndGetUint32(DCM_RegionLocationMaxY1, maxY).good() &&
                         item->findAndGetFloat64(DCM_PhysicalDeltaX, deltaX).good() &&
                         item->findAndGetFloat64(DCM_PhysicalDeltaY, deltaY).good() &&
                         item->findAndGetUint16(DCM_PhysicalUnitsXDirection, unitsX).good() &&
                         item->findAndGetUint16(DCM_PhysicalUnitsYDirection, unitsY).good() &&
                         item->findAndGetUint32(DCM_RegionFlags, flags).good() &&
                         item->findAndGetUint16(DCM_RegionDataType, dataType).good() &&
                         item->findAndGetUint16(DCM_RegionSpatialFormat, spatialFormat).good();
        // Unit code 3 is centimetres in DICOM. Regions with another unit on either axis, such as
        // time or velocity, cannot give a length in both directions.
        if (!all || unitsX != 3 || unitsY != 3)
            continue;
        ZeCalibrationRegion record;
        // The corners are unsigned, so they are widened before subtracting: 100 minus 200 gives
        // -100 instead of wrapping to a huge width.
        record.area = QRectF(double(minX), double(minY), double(qint64(maxX) - qint64(minX)),
                             double(qint64(maxY) - qint64(minY)));
        // Centimetres to millimetres, the unit of the spacing texts: 0.05 becomes 0.5.
        record.physicalDeltaX = deltaX * 10.0;
        record.physicalDeltaY = deltaY * 10.0;
        // The id follows the position in the sequence, not in the list. If the second of three
        // items is skipped, the ids are 1 and 3.
        record.id = int(i) + 1;
        // Flagged regions go to the front, so the list order can differ from the id order; look a
        // region up by id, not by index.
        if (flags == 1)
            m_measurementRegions.prepend(record);
        else
            m_measurementRegions.append(record);
    }

    // 3. Nothing usable: not calibrated.
    if (m_measurementRegions.isEmpty())
        m_measurementRegions.append(ZeCalibrationRegion());
}

// Returns a copy, so changing it does not alter the stored record. An unknown id yields a record
// with id 0 and an invalid colour.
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

// Works only with exactly one record; an image with several regions is left as it is. Passing -1
// for both values takes the calibration back.
void ZeDicomImage::setManualCalibration(double x, double y)
{
    if (m_measurementRegions.size() != 1)
        return;
    // A fresh record replaces the old one and only the colour is carried over, so an earlier area
    // is dropped.
    ZeCalibrationRegion record;
    record.physicalDeltaX = x;
    record.physicalDeltaY = y;
    record.id = 1;
    record.color = m_measurementRegions.at(0).color;
    m_measurementRegions[0] = record;
    if (x == -1.0 && y == -1.0) {
        // Not calibrated again: no calibration texts.
        m_calibratedManually = false;
        // The texts are created on demand, so any of them may still be null. They are hidden
        // rather than deleted and can be shown again later.
        for (ZeAnnotationText* text :
             {m_calibrationTextItem.data(), m_calibrationPsXItem.data(), m_calibrationPsYItem.data()}) {
            if (text)
                text->hide();
        }
        return;
    }
    updatePixelSpacingTexts(true);
}

void ZeDicomImage::updatePixelSpacingTexts(bool manual)
{
    // Stored before the check below, so the state is kept even when the texts may not be touched
    // now.
    m_calibratedManually = manual;
    // The cell shows the texts from these values when it places the image.
    if (!mayTouchTexts())
        return;
    makeMark(m_calibrationTextItem, &ZeDicomImage::createCalibratedManuallyText,
             &ZeGridItem::placeCalibratedText);
    if (m_calibrationTextItem)
        m_calibrationTextItem->setVisible(manual);
    if (m_measurementRegions.size() != 1)
        return;
    const ZeCalibrationRegion& record = m_measurementRegions.at(0);
    if (record.physicalDeltaX == -1.0 || record.physicalDeltaY == -1.0)
        return;

    auto refresh = [&](ZeAnnotationText* text, const QString& plain) {
        if (!text)
            return;
        // The old width has to be measured before the text is replaced.
        const int oldWidth = textWidth(text, text->toPlainText());
        text->setPlainText(plain);
        if (oldWidth != 0) {
            const int newWidth = textWidth(text, plain);
            // Moves the text left by its growth so that its right edge stays put: from 80 to 95
            // wide, x goes from 500 to 485. A text just created already holds this value and does
            // not move.
            text->setPos(text->x() - (newWidth - oldWidth), text->y());
        }
        text->setVisible(manual);
    };
    makeMark(m_calibrationPsXItem, &ZeDicomImage::createPixelSpacingXText,
             &ZeGridItem::placePixelSpacingXText);
    refresh(m_calibrationPsXItem, spacingText("Ps X: ", record.physicalDeltaX));
    makeMark(m_calibrationPsYItem, &ZeDicomImage::createPixelSpacingYText,
             &ZeGridItem::placePixelSpacingYText);
    refresh(m_calibrationPsYItem, spacingText("Ps Y: ", record.physicalDeltaY));
}

namespace {

// The image becomes the parent, so it owns the text and moves it along. The text starts hidden;
// updatePixelSpacingTexts decides when it shows.
ZeAnnotationText* newCalibrationText(QGraphicsItem* image)
{
    auto* text = new ZeAnnotationText(0, nullptr);
    text->setDefaultTextColor(Qt::red);
    text->setParentItem(image);
    text->hide();
    return text;
}

} // namespace

// Does nothing if the text exists, so repeated calls neither leak nor duplicate it.
void ZeDicomImage::createCalibratedManuallyText()
{
    if (m_calibrationTextItem || !mayTouchTexts())
        return;
    m_calibrationTextItem = newCalibrationText(this);
    m_calibrationTextItem->setPlainText(tr("Calibrated manually"));
}

void ZeDicomImage::createPixelSpacingXText()
{
    if (m_calibrationPsXItem || !mayTouchTexts())
        return;
    m_calibrationPsXItem = newCalibrationText(this);
    // With no single record there is no one spacing to show, so the text starts with 0.
    const double value = m_measurementRegions.size() == 1 ? m_measurementRegions.at(0).physicalDeltaX : 0.0;
    m_calibrationPsXItem->setPlainText(spacingText("Ps X: ", value));
}

void ZeDicomImage::createPixelSpacingYText()
{
    if (m_calibrationPsYItem || !mayTouchTexts())
        return;
    m_calibrationPsYItem = newCalibrationText(this);
    const double value = m_measurementRegions.size() == 1 ? m_measurementRegions.at(0).physicalDeltaY : 0.0;
    m_calibrationPsYItem->setPlainText(spacingText("Ps Y: ", value));
}

void ZeDicomImage::createMeasureRegions()
{
    // A record whose area has zero width and height covers the whole image.
    for (const ZeCalibrationRegion& record : m_measurementRegions) {
        // An area is given in the dataset's pixels.
        const QRectF rect = (record.area.width() == 0.0 && record.area.height() == 0.0)
                                ? boundingRect()
                                : QRectF(toDisplayPixel(record.area.topLeft()),
                                         toDisplayPixel(record.area.bottomRight()));
        // The image owns the item through the parent link, which is also how measureRegion and
        // removeMeasureRegions find it.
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

// The children also include the calibration texts, hence the cast. Returns the first match, still
// owned by the image, or null.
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

// Deletes the items inside the regions; the region items themselves stay and can take new
// children.
void ZeDicomImage::removeMeasureRegions()
{
    auto clear = [](QGraphicsItem* parent) {
        // Works on a copy of the list, because detaching an item changes the parent's own list
        // during the loop.
        const QList<QGraphicsItem*> items = parent->childItems();
        for (QGraphicsItem* item : items) {
            item->setParentItem(nullptr);
            delete item;
        }
    };
    const QList<QGraphicsItem*> children = childItems();
    for (QGraphicsItem* child : children) {
        if (dynamic_cast<ZeMeasureRegion*>(child))
            clear(child);
    }
    if (m_noteRegion)
        clear(m_noteRegion.data());
}
