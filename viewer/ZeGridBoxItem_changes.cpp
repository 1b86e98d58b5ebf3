// The box's recorded display changes: the replay of the records onto an
// image, the lookups on the change list and the removal of records, and the
// replay onto the images already in the scene.
#include "ZeGridBoxItem.h"

#include "ZeBoxHost.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeGridItem.h"
#include "ZeMeasureRecord.h"
#include "ZeSeriesListCopies.h"

#include <QAction>

#include <algorithm>
#include <cmath>

namespace {

bool namesNode(const tag_CHANGES& change, const ZeDicomDirNode* node)
{
    return change.iFrameNumber == node->frameNumber() && change.sSOP == node->referencedSopInstanceUid() &&
           change.sType == node->directoryRecordType();
}

bool namesImage(const tag_CHANGES& change, const ZeDicomImage* image)
{
    return change.iFrameNumber == image->frameNumber() && change.sSOP == image->sopInstanceUid() &&
           change.sType == image->directoryRecordType();
}

// The first record of kind `mode` that `names` picks.
template <class Names> tag_CHANGES* findIn(const QList<tag_CHANGES*>& changes, tag_CHANGES::Mode mode, Names names)
{
    for (tag_CHANGES* change : changes) {
        if (change->mode == mode && names(*change))
            return change;
    }
    return nullptr;
}

// Deletes the records of kind `mode` that `names` picks; the others keep
// their order.
template <class Names> void removeFrom(QList<tag_CHANGES*>& changes, tag_CHANGES::Mode mode, Names names)
{
    for (int i = changes.size() - 1; i >= 0; --i) {
        tag_CHANGES* change = changes.at(i);
        if (change->mode == mode && names(*change)) {
            changes.removeAt(i);
            delete change;
        }
    }
}

} // namespace

// ---- Lookups ---------------------------------------------------------------------------

bool ZeGridBoxItem::hasChanges(ZeDicomDirNode* node, tag_CHANGES::Mode mode) const
{
    return getChanges(node, mode) != nullptr;
}

bool ZeGridBoxItem::hasChanges(ZeDicomImage* image, tag_CHANGES::Mode mode) const
{
    return getChanges(image, mode) != nullptr;
}

tag_CHANGES* ZeGridBoxItem::getChanges(ZeDicomDirNode* node, tag_CHANGES::Mode mode) const
{
    if (!node)
        return nullptr;
    return findIn(m_changes, mode, [node](const tag_CHANGES& change) { return namesNode(change, node); });
}

tag_CHANGES* ZeGridBoxItem::getChanges(ZeDicomImage* image, tag_CHANGES::Mode mode) const
{
    if (!image)
        return nullptr;
    return findIn(m_changes, mode, [image](const tag_CHANGES& change) { return namesImage(change, image); });
}

// ---- Removal ---------------------------------------------------------------------------

void ZeGridBoxItem::removeChanges(ZeDicomDirNode* node, tag_CHANGES::Mode mode)
{
    if (node)
        removeFrom(m_changes, mode, [node](const tag_CHANGES& change) { return namesNode(change, node); });
}

void ZeGridBoxItem::removeChanges(ZeDicomImage* image, tag_CHANGES::Mode mode)
{
    if (image)
        removeFrom(m_changes, mode, [image](const tag_CHANGES& change) { return namesImage(change, image); });
}

void ZeGridBoxItem::removeChanges(tag_BUFFER_ELEMENT element, tag_CHANGES::Mode mode)
{
    removeFrom(m_changes, mode, [&element](const tag_CHANGES& change) { return sameElement(change, element); });
}

void ZeGridBoxItem::forgetRecordedChanges()
{
    qDeleteAll(m_changes);
    m_changes.clear();
    qDeleteAll(measureRecords);
    measureRecords.clear();
}

// ---- Replay ----------------------------------------------------------------------------

void ZeGridBoxItem::applyChanges(ZeDicomImage* image, tag_CHANGES::Mode mode, bool paint)
{
    // A placeholder stands for a message, not for pixels: the changes of its
    // series (turns, flips, inversion, zoom) do not reach it.
    if (!image || image->isPlaceholder())
        return;
    // A mirroring without a record of its kind does not belong to the image.
    // Only a mirrored image costs a lookup here; after the walk, what the
    // walk has seen decides.
    if (image->horizontalFlip() && !hasChanges(image, tag_CHANGES::HorizontalFlip))
        image->setHorizontalFlip(false);
    if (image->verticalFlip() && !hasChanges(image, tag_CHANGES::VerticalFlip))
        image->setVerticalFlip(false);
    bool horizontalRecord = false;
    bool verticalRecord = false;
    const bool all = mode == tag_CHANGES::All;
    // The steps only replay; none of them adds or removes a record, so the
    // list stays as it is during the walk (the nested replay of the colour
    // step included).
    for (int i = 0; i < m_changes.size(); ++i) {
        tag_CHANGES* change = m_changes.at(i);
        if (!namesImage(*change, image))
            continue;
        switch (change->mode) {
        case tag_CHANGES::WindowLevel:
            if (all || mode == tag_CHANGES::WindowLevel)
                applyLuminosity(image, change, paint);
            break;
        case tag_CHANGES::ColorLut:
            if (all || mode == tag_CHANGES::ColorLut)
                applyColorLutTable(image, change, paint);
            break;
        case tag_CHANGES::HorizontalFlip:
            horizontalRecord = true;
            if ((all || mode == tag_CHANGES::HorizontalFlip) && !image->horizontalFlip())
                image->setHorizontalFlip(true);
            break;
        case tag_CHANGES::VerticalFlip:
            verticalRecord = true;
            if ((all || mode == tag_CHANGES::VerticalFlip) && !image->verticalFlip())
                image->setVerticalFlip(true);
            break;
        case tag_CHANGES::Zoom:
            if (!paint)
                break;
            if (mode == tag_CHANGES::TemporaryZoom)
                applyTemporaryZoom(image);
            else if (all || mode == tag_CHANGES::Zoom)
                applyZoom(image, change);
            break;
        case tag_CHANGES::Move:
            if (all || mode == tag_CHANGES::Move)
                applyMovement(image, change, paint);
            break;
        case tag_CHANGES::Rotate:
            if (all || mode == tag_CHANGES::Rotate) {
                if (image->rotationAngle() != change->rotation) {
                    image->rotateBy(change->rotation - image->rotationAngle());
                    image->setRotationAngle(change->rotation);
                }
            } else if (mode == tag_CHANGES::TemporaryRotate) {
                // The command that turned the current image has set the angles.
                image->rotateBy(m_temporaryRotation);
                image->updateDisplayImage();
            } else {
                break;
            }
            if (paint) {
                if (ZeGridItem* cell = getGridItem(image))
                    cell->update();
            }
            break;
        case tag_CHANGES::Calibration:
            if (all || mode == tag_CHANGES::Calibration)
                applyCalibration(image, change, paint);
            break;
        default:
            break; // selection marks change nothing on the image
        }
    }
    if (image->horizontalFlip() && !horizontalRecord)
        image->setHorizontalFlip(false);
    if (image->verticalFlip() && !verticalRecord)
        image->setVerticalFlip(false);
}

void ZeGridBoxItem::applyLuminosity(ZeDicomImage* image, tag_CHANGES* change, bool paint)
{
    if (!image || !change || image->isMpegVideo() || image->isPlaceholder())
        return;
    const double center = change->defaultWindow ? image->defaultWindowCenter() : change->windowCenter;
    const double width = change->defaultWindow ? image->defaultWindowWidth() : change->windowWidth;
    double currentCenter = 0.0;
    double currentWidth = 0.0;
    image->window(&currentCenter, &currentWidth);
    if (center == currentCenter && width == currentWidth)
        return;
    // A refused window (colour images, a width below 1) keeps the previous look.
    const QImage rendered = image->setWindow(center, width, true);
    if (rendered.isNull())
        return;
    image->setDisplayImage(rendered);
    if (paint) {
        image->update();
        image->updateDisplayImage();
    }
}

void ZeGridBoxItem::applyColorLutTable(ZeDicomImage* image, tag_CHANGES* change, bool paint)
{
    if (!image || !change || image->isMpegVideo() || image->isPlaceholder())
        return;
    if (change->colorLutIndex == image->colorTableIndex())
        return;
    QVector<QRgb> table;
    if (change->colorLutIndex == -1) {
        table = image->greyTable();
        std::reverse(table.begin(), table.end());
    } else if (change->colorLutIndex != -2 && m_window) {
        table = m_window->colorLutTable(change->colorLutName);
    }
    image->setColorTable(table, change->colorLutIndex);
    if (!paint)
        return;
    image->update();
    replaceInCell(image);
}

// The cell builds itself again around the image's new look and the image's
// records are replayed again (the rebuild fits the image to its cell, so a
// recorded zoom or pan must follow). The nested replay finds the colour
// index and the calibration equal and stops; it runs at most once however
// the image answers.
void ZeGridBoxItem::replaceInCell(ZeDicomImage* image)
{
    // Only the cell that shows this very item: another cell of the same
    // element (a copy, or an image listed twice) keeps its own state.
    ZeGridItem* cell = getGridItem(image);
    if (!cell || cell->dicomImage() != image || m_colorLutReplayDepth > 0)
        return;
    ++m_colorLutReplayDepth;
    cell->resetImage(m_currentMode, m_window ? m_window->currentUserLevel() : 0, image->localizerImage());
    applyChanges(image, tag_CHANGES::All, true);
    cell->update();
    --m_colorLutReplayDepth;
}

void ZeGridBoxItem::applyZoom(ZeDicomImage* image, tag_CHANGES* change)
{
    if (!image || !change || !std::isfinite(change->zoomFactor))
        return;
    const QRectF bounds = image->boundingRect();
    const int w = int(bounds.width());
    const int h = int(bounds.height());
    image->scaleToFit(int(w * change->zoomFactor), int(h * change->zoomFactor), true);
    image->updateDisplayImage();
}

void ZeGridBoxItem::applyTemporaryZoom(ZeDicomImage* image)
{
    if (!image || !std::isfinite(m_temporaryZoomFactor))
        return;
    const QRectF bounds = image->boundingRect();
    const int w = int(bounds.width());
    const int h = int(bounds.height());
    image->scaleToFit(int(w * m_temporaryZoomFactor), int(h * m_temporaryZoomFactor), true);
    image->updateDisplayImage();
}

void ZeGridBoxItem::applyMovement(ZeDicomImage* image, tag_CHANGES* change, bool)
{
    if (!image || !change)
        return;
    ZeGridItem* cell = getGridItem(image);
    if (!cell || change->cellWidth <= 0.0 || change->cellHeight <= 0.0)
        return;
    const QRectF c = cell->boundingRect();
    const QRectF i = image->boundingRect();
    const double x = c.width() / 2.0 - i.width() / 2.0 - change->panOffset.x() * c.width() / change->cellWidth;
    const double y =
        c.height() / 2.0 - i.height() / 2.0 - change->panOffset.y() * c.height() / change->cellHeight;
    if (std::isfinite(x) && std::isfinite(y))
        image->setPos(x, y);
}

void ZeGridBoxItem::applyCalibration(ZeDicomImage* image, tag_CHANGES* change, bool paint)
{
    if (!image || !change)
        return;
    const QList<ZeCalibrationRegion> regions = image->measurementRegions();
    if (regions.size() != 1)
        return;
    const ZeCalibrationRegion& region = regions.at(0);
    if (region.physicalDeltaX != change->pixelSpacingX || region.physicalDeltaY != change->pixelSpacingY) {
        image->setManualCalibration(change->pixelSpacingX, change->pixelSpacingY);
        if (paint)
            replaceInCell(image);
    }
    image->updatePixelSpacingTexts(true);
}

// Replays onto the scene's images; the images with the identity of `element`
// (a command has already changed them on screen) are skipped.
void ZeGridBoxItem::updateScene(bool all, tag_BUFFER_ELEMENT* element, tag_CHANGES::Mode mode)
{
    const QList<ZeDicomImage*> images = getCurrentViewDicomImages(all);
    // A new window or colour table renders each image from its DCMTK image,
    // which an image left alone for 3000 ms has to build from its file
    // again: those of the whole page are built together.
    if (mode == tag_CHANGES::WindowLevel || mode == tag_CHANGES::ColorLut)
        ZeDicomImage::prepareDicomImages(images);
    for (ZeDicomImage* image : images) {
        if (!image)
            continue;
        if (element && sameElement(image->element(), *element))
            continue;
        applyChanges(image, mode, true);
    }
}

void ZeGridBoxItem::imageSelection(tag_BUFFER_ELEMENT element, bool selected)
{
    removeChanges(element, tag_CHANGES::ImageSelection);
    if (!selected)
        return;
    auto* change = new tag_CHANGES;
    change->sSOP = element.sSOP;
    change->iFrameNumber = element.iFrameNumber;
    change->sType = element.sType;
    change->mode = tag_CHANGES::ImageSelection;
    m_changes.append(change);
}

// ---- Records of the window/level tool and the window's resets ------------------------------

// The window/level tool was released: the current image's window goes to
// the images of the apply-to level.
void ZeGridBoxItem::recordWindowLevelChange()
{
    if (!m_windowLevelPending || !m_currentImage)
        return;
    m_currentImage->updateDisplayImage();
    tag_CHANGES values;
    values.mode = tag_CHANGES::WindowLevel;
    m_currentImage->window(&values.windowCenter, &values.windowWidth);
    // The current image shows the window already.
    recordForApplyTo(values, false);
    m_windowLevelPending = false;
}

// Default-window and "Original" colour-table records for every node of the
// box's patient, on a list the window has just emptied; nothing is replayed
// here, the window rebuilds the view.
void ZeGridBoxItem::resetAllWindowLevel()
{
    if (!m_window)
        return;
    QList<QList<ZeDicomDirNode*>*> lists = m_window->clonePatientSeries(m_patientIndex);
    for (const QList<ZeDicomDirNode*>* series : lists) {
        for (const ZeDicomDirNode* node : *series) {
            auto* change = new tag_CHANGES;
            change->sSOP = node->referencedSopInstanceUid();
            change->iFrameNumber = node->frameNumber();
            change->sType = node->directoryRecordType();
            change->mode = tag_CHANGES::WindowLevel;
            change->defaultWindow = true;
            m_changes.append(change);
        }
    }
    deleteSeriesLists(lists);
}

void ZeGridBoxItem::resetAllColorLut()
{
    if (!m_window)
        return;
    const int index = m_window->originalColorLutIndex();
    const QString name = m_window->originalColorLutText();
    QList<QList<ZeDicomDirNode*>*> lists = m_window->clonePatientSeries(m_patientIndex);
    for (const QList<ZeDicomDirNode*>* series : lists) {
        for (const ZeDicomDirNode* node : *series) {
            auto* change = new tag_CHANGES;
            change->sSOP = node->referencedSopInstanceUid();
            change->iFrameNumber = node->frameNumber();
            change->sType = node->directoryRecordType();
            change->mode = tag_CHANGES::ColorLut;
            change->colorLutIndex = index;
            change->colorLutName = name;
            m_changes.append(change);
        }
    }
    deleteSeriesLists(lists);
}

// Keeps the processing entries of the right-click menu in line with the
// current image; an entry the window lacks is skipped.
void ZeGridBoxItem::updateProcessingActions()
{
    if (!m_window || !m_window->hasRightClickMenu() || !m_currentImage)
        return;
    ZeDicomImage* image = m_currentImage;
    auto entry = [this](ZeBoxHost::ProcessingEntry which) { return m_window->processingAction(which); };
    if (QAction* action = entry(ZeBoxHost::ProcessingEntry::Subtraction)) {
        const bool xa = image->modality() == QLatin1String("XA");
        action->setVisible(xa);
        if (xa)
            action->setChecked(image->isSubtracted());
    }
    if (QAction* action = entry(ZeBoxHost::ProcessingEntry::ColorLut))
        action->setVisible(image->hasColorTable());
    if (QAction* action = entry(ZeBoxHost::ProcessingEntry::FlipHorizontal))
        action->setChecked(image->horizontalFlip());
    if (QAction* action = entry(ZeBoxHost::ProcessingEntry::FlipVertical))
        action->setChecked(image->verticalFlip());
    if (QAction* action = entry(ZeBoxHost::ProcessingEntry::VoiLut)) {
        if (image->isVoiLutApplied()) {
            action->setVisible(true);
            action->setChecked(true);
        } else {
            action->setVisible(image->usesVoiLut());
            action->setChecked(false);
        }
    }
    if (QAction* action = entry(ZeBoxHost::ProcessingEntry::Gsps)) {
        const bool state = image->hasPresentationState();
        action->setVisible(state);
        action->setChecked(state && image->presentationStateEnabled());
    }
}
