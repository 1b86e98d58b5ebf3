// The display commands of a box: window/level presets and numbers, the
// manual window/level, colour tables, flips, manual calibration,
// subtraction, VOI lookup table, presentation state and the zoom tool's step.
#include "ZeGridBoxItem.h"

#include "ZeBoxHost.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeGridItem.h"
#include "ZeScene.h"
#include "ZeSelectionCell.h"
#include "ZeWindowPresetFile.h"

#include <QAction>
#include <QCoreApplication>
#include <QPointer>

#include <climits>

namespace {

// A copy of `values` naming the given identity; the identity's other
// integers stay unset.
tag_CHANGES* recordNaming(const tag_CHANGES& values, const QString& sop, int frame, const QString& type)
{
    tag_CHANGES* change = cloneChanges(values);
    static_cast<tag_BUFFER_ELEMENT&>(*change) = tag_BUFFER_ELEMENT();
    change->sSOP = sop;
    change->iFrameNumber = frame;
    change->sType = type;
    return change;
}

// Images whose look a window or colour-table command cannot change.
bool withoutPixels(const ZeDicomImage* image)
{
    return !image || image->isMpegVideo() || image->isPlaceholder();
}

} // namespace

// ---- Recording by apply-to level ----------------------------------------------------------

void ZeGridBoxItem::recordForApplyTo(const tag_CHANGES& values, bool replayImageLevel)
{
    const tag_CHANGES::Mode mode = values.mode;
    switch (m_window ? m_window->applyTo() : -1) {
    case 0:
        if (!m_currentImage)
            return;
        removeChanges(m_currentImage, mode);
        m_changes.append(recordNaming(values, m_currentImage->sopInstanceUid(), m_currentImage->frameNumber(),
                                      m_currentImage->directoryRecordType()));
        if (replayImageLevel)
            updateScene(false, nullptr, mode);
        break;
    case 1:
        // Every node of the series, loaded or not: later images find their record.
        for (ZeDicomDirNode* node : currentNodes()) {
            removeChanges(node, mode);
            m_changes.append(recordNaming(values, node->referencedSopInstanceUid(), node->frameNumber(),
                                          node->directoryRecordType()));
        }
        updateScene(true, nullptr, mode);
        break;
    case 2:
        for (ZeDicomImage* image : getCurrentViewDicomImages(false)) {
            if (withoutPixels(image))
                continue;
            removeChanges(image, mode);
            m_changes.append(recordNaming(values, image->sopInstanceUid(), image->frameNumber(),
                                          image->directoryRecordType()));
        }
        updateScene(false, nullptr, mode);
        break;
    default:
        break; // an unknown level records nothing
    }
}

// ---- Window and level -----------------------------------------------------------------------

void ZeGridBoxItem::changeDefaultWindowsValue(QAction* action)
{
    if (!action || withoutPixels(m_currentImage))
        return;
    const int index = action->data().toInt();
    tag_CHANGES values;
    values.mode = tag_CHANGES::WindowLevel;
    if (index == -1) {
        values.defaultWindow = true;
    } else {
        // The menu offers only the presets the file has.
        const QList<ZeWindowPreset> presets =
            ZeWindowPresetFile(QStringLiteral("window.ini"), m_presetFolder).presets();
        if (index < 0 || index >= presets.size())
            return;
        values.windowCenter = presets.at(index).level;
        values.windowWidth = presets.at(index).window;
    }
    recordForApplyTo(values, true);
}

void ZeGridBoxItem::changeDefaultWindowsValue(int level, int width)
{
    if (withoutPixels(m_currentImage))
        return;
    tag_CHANGES values;
    values.mode = tag_CHANGES::WindowLevel;
    values.windowCenter = double(level);
    values.windowWidth = double(width);
    recordForApplyTo(values, true);
}

void ZeGridBoxItem::addWindowsManually()
{
    if (!m_window || withoutPixels(m_currentImage))
        return;
    double center = 0.0;
    double width = 0.0;
    m_currentImage->window(&center, &width);
    int level = int(center);
    int typedWidth = int(width);
    QPointer<ZeGridBoxItem> self(this);
    ZeBoxHost* host = m_window;
    if (!host->askWindowLevel(&level, &typedWidth) || !self)
        return;
    if (host->applyTo() == 1 &&
        (!host->askYesNo(QString(), tr("Apply this action to series") + "?") || !self))
        return;
    changeDefaultWindowsValue(level, typedWidth);
}

// ---- Colour tables ------------------------------------------------------------------------

void ZeGridBoxItem::changeColorLut(QAction* action)
{
    if (!action || withoutPixels(m_currentImage))
        return;
    tag_CHANGES values;
    values.mode = tag_CHANGES::ColorLut;
    values.colorLutIndex = action->data().toInt();
    values.colorLutName = action->text();
    recordForApplyTo(values, true);
}

// ---- Flips ----------------------------------------------------------------------------------

void ZeGridBoxItem::addHorizontalFlip(bool flip)
{
    addFlip(tag_CHANGES::HorizontalFlip, flip);
}

void ZeGridBoxItem::addVerticalFlip(bool flip)
{
    addFlip(tag_CHANGES::VerticalFlip, flip);
}

void ZeGridBoxItem::addFlip(tag_CHANGES::Mode mode, bool flip)
{
    if (!m_currentImage)
        return;
    auto mirror = [mode](ZeDicomImage* image, bool on) {
        if (image->isPlaceholder())
            return;
        if (mode == tag_CHANGES::HorizontalFlip)
            image->setHorizontalFlip(on);
        else
            image->setVerticalFlip(on);
    };
    switch (m_window ? m_window->applyTo() : -1) {
    case 0:
        recordFlip(m_currentImage, mode, flip);
        break;
    case 1:
        if (flip) {
            tag_CHANGES values;
            values.mode = mode;
            for (ZeDicomDirNode* node : currentNodes()) {
                if (!hasChanges(node, mode))
                    m_changes.append(recordNaming(values, node->referencedSopInstanceUid(),
                                                  node->frameNumber(), node->directoryRecordType()));
            }
            // Images of another series in the scene keep their own records.
            for (ZeDicomImage* image : getCurrentViewDicomImages(true)) {
                if (hasChanges(image, mode))
                    mirror(image, true);
            }
        } else {
            for (ZeDicomDirNode* node : currentNodes())
                removeChanges(node, mode);
            for (ZeDicomImage* image : getCurrentViewDicomImages(true)) {
                mirror(image, false);
                applyChanges(image, tag_CHANGES::All, true);
            }
        }
        break;
    case 2:
        // Flips reach every image of the scene, not only the visible ones.
        for (ZeDicomImage* image : getCurrentViewDicomImages(true))
            recordFlip(image, mode, flip);
        break;
    default:
        break;
    }
}

// ---- Manual calibration ---------------------------------------------------------------------

void ZeGridBoxItem::addPixelSpacingToList(bool series, double pixelSpacing)
{
    tag_CHANGES values;
    values.mode = tag_CHANGES::Calibration;
    // The spacing measured on screen is a display pixel's; the record keeps
    // the dataset's, whose rows or columns differ by the aspect correction.
    values.pixelSpacingX = pixelSpacing;
    values.pixelSpacingY = pixelSpacing;
    if (m_currentImage)
        m_currentImage->datasetSpacing(pixelSpacing, pixelSpacing, &values.pixelSpacingX, &values.pixelSpacingY);
    if (series) {
        for (ZeDicomDirNode* node : currentNodes()) {
            removeChanges(node, tag_CHANGES::Calibration);
            m_changes.append(recordNaming(values, node->referencedSopInstanceUid(), node->frameNumber(),
                                          node->directoryRecordType()));
        }
        for (ZeDicomImage* image : getCurrentViewDicomImages(true)) {
            if (const tag_CHANGES* change = getChanges(image, tag_CHANGES::Calibration))
                image->setManualCalibration(change->pixelSpacingX, change->pixelSpacingY);
        }
    } else {
        if (!m_currentImage)
            return;
        removeChanges(m_currentImage, tag_CHANGES::Calibration);
        m_changes.append(recordNaming(values, m_currentImage->sopInstanceUid(), m_currentImage->frameNumber(),
                                      m_currentImage->directoryRecordType()));
    }
    // The page is built again around the framed element and the controller
    // places the images anew, with the calibration replayed.
    setSelectedElement();
    if (m_selectionCell) {
        ZeSelectionCell* frame = m_selectionCell.data();
        removeSceneItem(frame);
        delete frame;
    }
    if (m_currentImage) {
        m_currentImage = nullptr;
        emit imageSelectedChanged(nullptr, boxNumber());
    }
    resetView(0);
    const tag_BUFFER_ELEMENT current = m_currentElement;
    centerOn(getCurrentViewGeometry(current.sSOP, current.iFrameNumber, current.sType).center());
    emit layoutChanged();
}

// ---- Subtraction ------------------------------------------------------------------------------

void ZeGridBoxItem::addSubmaskImage(bool apply)
{
    if (!m_window || (apply && !m_currentImage))
        return;
    ZeBoxHost* host = m_window;
    host->showProgressIndicator(boxNumber(),
                                (apply ? tr("Apply subtraction") : tr("Remove subtraction")) + "...");
    // Events are processed between the images: a delivery or an eviction may
    // empty cells meanwhile. The images are held here until the end, and an
    // image that has left the scene is not touched.
    ZeDicomImage* current = m_currentImage;
    const QImage mask = current ? current->displayImage() : QImage();
    QList<ZeDicomImage*> images = getCurrentViewDicomImages(true);
    if (current && !images.contains(current))
        images.append(current);
    for (ZeDicomImage* image : images)
        image->addRef();
    QPointer<ZeGridBoxItem> self(this);
    auto stillShown = [&self](ZeDicomImage* image) {
        return self && !self->m_closing && self->m_scene && image->scene() == self->m_scene.data() &&
               image->parentItem();
    };
    for (ZeDicomImage* image : images) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!self)
            break;
        if (!stillShown(image))
            continue;
        if (apply) {
            if (image == current || sameElement(image->element(), current->element()))
                continue;
            image->subtract(mask);
        } else {
            const QImage rendered = image->renderTransformed();
            if (!rendered.isNull())
                image->setDisplayImage(rendered);
            image->update();
        }
    }
    if (apply && self && stillShown(current))
        current->subtract(mask);
    // What a cell gave back meanwhile is this loop's to free when it was the
    // cell's own copy; the worker keeps its own reference on the others.
    for (ZeDicomImage* image : images) {
        if (!image->release())
            delete image;
    }
    if (self)
        host->stopProgressIndicator();
}

// ---- VOI lookup table and presentation state ------------------------------------------------------

void ZeGridBoxItem::applVOILut(bool on)
{
    if (!m_currentImage)
        return;
    const QImage rendered = m_currentImage->setVoiLut(on, 0);
    if (!rendered.isNull())
        m_currentImage->setDisplayImage(rendered);
    m_currentImage->update();
}

void ZeGridBoxItem::applGSPS(bool on)
{
    if (m_currentImage)
        m_currentImage->applyPresentationState(on);
}

// ---- The zoom tool's step ---------------------------------------------------------------------

void ZeGridBoxItem::applyZoomFactor(double factor)
{
    if (!m_zoomPending || !m_currentImage)
        return;
    ZeDicomImage* image = m_currentImage;
    const QSizeF shown = image->displaySize();
    const double w = shown.width() * factor;
    const double h = shown.height() * factor;
    // A size beyond what an int holds is refused like one below 20 pixels.
    if (w < double(INT_MAX) && h < double(INT_MAX))
        image->scaleToFit(int(w), int(h), true);
    const double bounds = image->boundingRect().width();
    if (bounds > 0.0)
        m_temporaryZoomFactor = image->displaySize().width() / bounds;
}
