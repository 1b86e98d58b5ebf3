// Display operations of the image object: window and level, VOI, presentation
// state, colour tables, inversion, flips, subtraction and pixel queries.
// bitsStored() and prefersStoredVoiLut() live with construction
// (ZeDicomImage.cpp).
#include "ZeDicomImage.h"

#include "ZeDicomNesting.h"
#include "ZeFileLock.h"
#include "ZeGridItem.h"
#include "ZeMeasure.h"
#include "ZeMeasureRegion.h"
#include "ZePath.h"
#include "ZeSceneText.h"
#include "ZeTextItem.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmimgle/dcmimage.h"
#include "dcmtk/dcmimgle/dipixel.h"
#include "dcmtk/dcmpstat/dvpstat.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QThread>
#include <QTextDocument>
#include <QTimer>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

// Multiplied by the drag distance in shiftWindow(): a move of 3 pixels changes the width or the
// center by 60.
const int kWindowStep = 20;
// As long as the shown frame's DCMTK image is kept after its last use.
const int kStoredReleaseDelayMs = 3000;

// Pixel (column, row) of a position, or false when it lies outside the frame.
// Pixel i covers [i, i + 1): the pixel is the one that contains the point.
bool pixelIndex(const QPointF& position, int columns, int rows, qint64* index)
{
    // Flooring before the range test matters: -0.5 becomes -1 and is refused, where a plain cast
    // to an integer would give column 0.
    const double x = std::floor(position.x());
    const double y = std::floor(position.y());
    // NaN and infinity are refused before the casts below. In a frame 512 columns wide, (2.7, 3.2)
    // passes as column 2 of row 3 and gives index 3 * 512 + 2 = 1538.
    if (!std::isfinite(x) || !std::isfinite(y) || x < 0.0 || y < 0.0 || x >= columns || y >= rows)
        return false;
    *index = qint64(y) * columns + qint64(x);
    return true;
}

} // namespace

// --- Window and level ----------------------------------------------------------

// Gives DCMTK the window; a window it refuses leaves the previous one in force.
bool ZeDicomImage::applyWindow(DicomImage* image, double center, double width)
{
    bool accepted = false;
    {
        // The lock covers only the DCMTK calls and is released before the members change.
        ZeFileLock lock(m_dicomObject.data());
        accepted = image->setWindow(center, width) != 0;
        // A refused call can leave the image without a valid window, so the last accepted one is
        // given again. A remembered width below 1 is not offered, since DCMTK would refuse it too.
        if (!accepted && m_windowWidth >= 1.0)
            image->setWindow(m_windowCenter, m_windowWidth);
    }
    // The members change only on success, so they hold the last accepted window. The fallback
    // above and the steps of shiftWindow() both start from them.
    if (accepted) {
        m_windowCenter = center;
        m_windowWidth = width;
    }
    return accepted;
}

// Returns the new picture without putting it on view; showing it is left to the caller. A null
// image means that nothing was rendered: no monochrome frame, no DCMTK image, or a window that was
// refused.
QImage ZeDicomImage::setWindow(double center, double width, bool updateTexts)
{
    if (!m_monochrome || isPlaceholder() || m_mpegVideo)
        return QImage();
    // Must come before the new window is applied. Leaving the lookup table rewrites the window
    // texts from the image's present window, and the update further down then replaces them with
    // the new values.
    setVoiLutApplied(false);
    DicomImage* image = dicomImage();
    if (!image)
        return QImage();
    if (!applyWindow(image, center, width))
        return QImage();
    if (updateTexts)
        updateWindowLevelText(center, width);
    return renderTransformed();
}

// Horizontal movement changes the width and vertical movement the center. From center 40 and width
// 400, a shift of (3, -2) asks for width 460 and center 0. A shift of (-20, 0) asks for width 0,
// which is refused, so the result is false and the window stays.
bool ZeDicomImage::shiftWindow(int dx, int dy)
{
    if (isPlaceholder())
        return false;
    setVoiLutApplied(false);
    DicomImage* image = dicomImage();
    if (!image)
        return false;
    const double width = m_windowWidth + double(kWindowStep) * dx;
    const double center = m_windowCenter + double(kWindowStep) * dy;
    if (!applyWindow(image, center, width))
        return false;
    updateWindowLevelText(center, width);
    return true;
}

// The current frame through the window just set, flipped and inverted as
// shown; a fresh render is never the subtracted one.
QImage ZeDicomImage::renderTransformed()
{
    QImage rendered = toQImage(outputData(), true);
    m_subtracted = false;
    // Works on the image in place. It is needed after a fresh render because DCMTK delivers the
    // frame without this item's flips and inversion.
    applyTransforms(rendered);
    return rendered;
}

// The step is p1 minus p2, so swapping the points reverses the drag: (110, 50) and (107, 50) give
// dx = 3, which widens the window by 60.
QImage ZeDicomImage::dragWindow(const QPoint& p1, const QPoint& p2)
{
    if (m_mpegVideo || isPlaceholder() || !m_monochrome)
        return QImage();
    // The result is not tested: after a refused step the picture is rendered again with the window
    // still in force.
    shiftWindow(p1.x() - p2.x(), p1.y() - p2.y());
    return renderTransformed();
}

// --- VOI lookup table --------------------------------------------------------------

void ZeDicomImage::setVoiLutApplied(bool on)
{
    if (m_voiLutApplied == on)
        return;
    m_voiLutApplied = on;
    // The pointer is tested again after this call, because the mark may still be missing then.
    makeMark(m_voiLutTextItem, &ZeDicomImage::createVoiLutText, &ZeGridItem::placeVoiLutText);
    if (m_voiLutTextItem)
        m_voiLutTextItem->setVisible(on);
    if (on) {
        // A lookup table has no center and width to show, so zeros are passed.
        updateWindowLevelText(0.0, 0.0);
    } else {
        double center = 0.0, width = 0.0;
        // Reads m_dicomImage directly instead of calling dicomImage(): only an image already at
        // hand is asked for its window. If there is none, or it has no valid window, the texts get
        // zeros.
        if (m_dicomImage && m_monochrome) {
            ZeFileLock lock(m_dicomObject.data());
            if (!m_dicomImage->getWindow(center, width)) {
                center = 0.0;
                width = 0.0;
            }
        }
        updateWindowLevelText(center, width);
    }
    update();
}

// Picks the table with the given index, a negative index counting as 0. With use false the table
// is replaced by a window spanning the smallest to the largest pixel value; the argument 0 tells
// DCMTK not to leave out the extremes.
QImage ZeDicomImage::setVoiLut(bool use, int index)
{
    if (m_mpegVideo || isPlaceholder() || !m_monochrome)
        return QImage();
    DicomImage* image = dicomImage();
    if (!image)
        return QImage();
    {
        ZeFileLock lock(m_dicomObject.data());
        if (use)
            image->setVoiLut(index < 0 ? 0 : (unsigned long)index, ELM_IgnoreValue);
        else
            image->setMinMaxWindow(0);
    }
    QImage rendered = renderTransformed();
    // Comes after the DCMTK calls because switching the table off reads the window back from the
    // image: the texts then show the new minimum-to-maximum window and not an earlier one.
    setVoiLutApplied(use);
    return rendered;
}

// --- Presentation state ------------------------------------------------------------

void ZeDicomImage::applyPresentationState(bool on)
{
    if (m_presentationStateEnabled == on)
        return;
    m_presentationStateEnabled = on;
    makeMark(m_gspsTextItem, &ZeDicomImage::createGspsEightBitText, &ZeGridItem::placePresentationStateText);
    if (m_gspsTextItem)
        m_gspsTextItem->setVisible(on);
    // The picture is rendered from the frame again, so a subtraction is lost and its flag is
    // cleared, while flips and inversion are put back before the image is shown.
    QImage rendered = renderImage(false, false);
    m_subtracted = false;
    applyTransforms(rendered);
    setDisplayImage(rendered);
    // The window texts and the colour bar follow the window now applied.
    if (m_windowLevelText)
        updateWindowLevelText(0.0, 0.0);
    update();
}

// Renders the frame through the presentation state into buffer as one byte per pixel. A null
// buffer makes it a trial run that does all but the copy. On failure it returns false and leaves
// width, height and the remembered state window as they were.
bool ZeDicomImage::renderPresentationState(uchar* buffer, int size, int* width, int* height)
{
    if (!m_dicomObject || m_presentationStatePath.isEmpty() || !QFileInfo(m_presentationStatePath).isFile())
        return false;
    DcmFileFormat stateFile;
    DVPresentationState state;
    if (ZeDicomNesting::loadFile(stateFile, m_presentationStatePath, ZeDicomNesting::Use::Document).bad())
        return false;
    try {
        if (state.read(*stateFile.getDataset()).bad())
            return false;
    } catch (const std::exception&) {
        return false; // a damaged state is not applied
    }

    // Taken once the state file has been read and held to the end, because from here on the state
    // works on the item's own file object.
    ZeFileLock lock(m_dicomObject.data());
    DcmFileFormat* own = m_dicomObject->fileFormat();
    // OFFalse keeps the ownership with m_dicomObject: the state only borrows the file object and
    // must not delete it.
    if (!own || state.attachImage(own, OFFalse).bad())
        return false;
    bool ok = true;
    unsigned long frames = 0;
    // m_frameNumber counts from 0 and the state from 1. In an image of 10 frames, frame 4 is
    // selected as number 5, and a frame number of 10 is refused.
    if (state.getImageNumberOfFrames(frames).good() && frames > 1) {
        // The state renders frame 1 unless told otherwise.
        ok = m_frameNumber >= 0 && (unsigned long)m_frameNumber < frames &&
             state.selectImageFrameNumber((unsigned long)m_frameNumber + 1).good();
    } else if (m_frameNumber > 0) {
        ok = false; // the state's image has fewer frames than this item's
    }
    // The state's own window, which the texts and the colour bar show while it is applied.
    double stateCenter = 0.0, stateWidth = 0.0;
    // Asked while the image is attached and its frame selected, since the window in force can
    // depend on both. A state without a usable window still renders; only the flag stays false.
    const bool stateWindow = ok && state.haveActiveVOIWindow() && state.getCurrentWindowCenter(stateCenter).good() &&
                             state.getCurrentWindowWidth(stateWidth).good() && std::isfinite(stateCenter) &&
                             std::isfinite(stateWidth);
    const void* pixels = nullptr;
    unsigned long w = 0, h = 0;
    // Sides below 65536 keep the product w * h within 32 bits, the size of unsigned long on some
    // platforms: 65535 * 65535 is 4294836225, just under the limit of 4294967296.
    if (ok)
        ok = state.getPixelData(pixels, w, h).good() && pixels && w > 0 && h > 0 && w < 65536 && h < 65536;
    if (ok && buffer) {
        // The state may rotate the image: the bitmap is h x w then.
        const unsigned long bytes = w * h;
        // A buffer that is too small fails as a whole; no part of the picture is written.
        if (bytes > (unsigned long)size)
            ok = false;
        else
            memcpy(buffer, pixels, bytes);
    }
    // Comes after the copy, because the pixels belong to the state. It also runs when a step after
    // attaching has failed, so the borrowed image is let go on both paths.
    state.detachImage();
    if (!ok)
        return false;
    // Reached only after full success. A trial run with a null buffer gets here too, so
    // checkPresentationState() also refreshes these values.
    m_stateHasWindow = stateWindow;
    m_stateWindowCenter = stateCenter;
    m_stateWindowWidth = stateWidth;
    if (width)
        *width = int(w);
    if (height)
        *height = int(h);
    return true;
}

bool ZeDicomImage::checkPresentationState()
{
    // Goes through loading, attaching, frame choice and rendering, so true means that this frame
    // can be rendered, not merely that the file can be read.
    return renderPresentationState(nullptr, 0, nullptr, nullptr);
}

void ZeDicomImage::setPresentationStatePath(const QString& path)
{
    // The path must be stored first because the check reads it from the member. An empty path
    // fails the check and so switches the state's applicability off.
    m_presentationStatePath = path;
    m_presentationStateApplies = checkPresentationState();
}

// --- Colour tables and inversion ---------------------------------------------------------

bool ZeDicomImage::readsAsMonochrome()
{
    if (!m_dicomObject)
        return false;
    ZeFileLock lock(m_dicomObject.data());
    // An image already at hand decides; without one the DICOM object is asked, so the question
    // alone does not call dicomImage().
    if (m_dicomImage)
        return m_dicomImage->isMonochrome() != 0;
    return m_dicomObject->isMonochrome();
}

// Index -1 also inverts and -2 takes an inversion back; other values leave the inversion as it is.
// An empty table stands for the grey one. The index is remembered for colour images too, though
// they get no table.
void ZeDicomImage::setColorTable(const QVector<QRgb>& table, int index)
{
    settleWindowPreview();
    if (!m_dicomObject)
        return;
    // Cleared first, so that colour images and images shown in ten bits end up without a table.
    m_currentColorTable.clear();
    const bool tenBit = m_tenBitMode && bitsStored() > 8;
    if (readsAsMonochrome() && !tenBit) {
        m_currentColorTable = table.isEmpty() ? m_greyTable : table;
        if (!m_displayImage.isNull()) {
            // Only an Indexed8 image can take a table, so other formats are rendered again. This
            // also ends a subtraction, whose result is ARGB32 or RGB30.
            if (m_displayImage.format() != QImage::Format_Indexed8) {
                QImage rendered = renderImage(false, false);
                m_subtracted = false;
                applyTransforms(rendered);
                setDisplayImage(rendered);
            } else {
                // The pixels are indices into the table, so exchanging the table is enough and no
                // render is needed.
                m_displayImage.setColorTable(m_currentColorTable);
            }
        }
    }
    // Comes after the table work, which may have replaced the image: how an inversion is made or
    // undone depends on the format now shown.
    if (index == -1) {
        invert();
    } else if (index == -2 && m_inverted) {
        m_inverted = false;
        // An indexed monochrome image had only its flag set by invert(), so clearing the flag is
        // enough. In other formats the pixels themselves were inverted, and a second inversion
        // restores them: 40 became 215 and becomes 40 again.
        if (!(m_monochrome && m_displayImage.format() == QImage::Format_Indexed8) && !m_displayImage.isNull())
            m_displayImage.invertPixels(QImage::InvertRgb);
    }
    m_colorTableIndex = index;
    if (tenBit)
        deleteTexture();
    update();
}

void ZeDicomImage::invert()
{
    settleWindowPreview();
    if (!m_dicomObject)
        return;
    // The look of an indexed image comes from its colour table, so the pixels stay and only the
    // flag is set.
    if (m_monochrome && m_displayImage.format() == QImage::Format_Indexed8) {
        m_inverted = true;
        return;
    }
    // This is a one-way switch and no toggle: a second call changes nothing, and the way back is
    // index -2 in setColorTable().
    if (m_inverted)
        return;
    if (!m_displayImage.isNull())
        m_displayImage.invertPixels(QImage::InvertRgb);
    m_inverted = true;
    if (m_tenBitMode && bitsStored() > 8)
        deleteTexture();
    update();
}

// --- Flips -------------------------------------------------------------------------------

void ZeDicomImage::mirrorChildren(bool horizontal)
{
    const double w = m_boundingRectangle.width();
    const double h = m_boundingRectangle.height();
    if (w <= 0.0 || h <= 0.0)
        return; // nothing shown yet: no centre to mirror about
    // QTransform applies the last call first: the centre moves to the origin, one axis is negated,
    // and the centre moves back. In an image 512 wide, x = 100 goes to 412.
    QTransform mirror;
    mirror.translate(w / 2.0, h / 2.0);
    mirror.scale(horizontal ? -1.0 : 1.0, horizontal ? 1.0 : -1.0);
    mirror.translate(-w / 2.0, -h / 2.0);
    const QList<QGraphicsItem*> children = childItems();
    for (QGraphicsItem* child : children) {
        // A text keeps reading left to right: only its place follows the flip.
        if (dynamic_cast<QGraphicsTextItem*>(child))
            continue;
        // The mirror acts in the image's coordinates, after the child's own
        // transform and position.
        const QPointF pos = child->pos();
        const QTransform toParent = child->transform() * QTransform::fromTranslate(pos.x(), pos.y());
        // The last factor removes the position that Qt adds again when it places the child, so
        // pos() stays unchanged. For a plain child at x = 100 in a width of 512, the origin maps
        // to 412, the transform keeps 312, and 312 + 100 gives 412.
        const QTransform mirrored = toParent * mirror * QTransform::fromTranslate(-pos.x(), -pos.y());
        child->setTransform(mirrored);
    }
}

void ZeDicomImage::moveMeasurementTexts(bool horizontal, bool on)
{
    if (m_boundingRectangle.width() <= 0.0 || m_boundingRectangle.height() <= 0.0)
        return;
    // Switching a flip on and switching it off need the same mirroring, so the direction of the
    // change does not matter.
    Q_UNUSED(on)
    // A measure's text stands at its place and reads left to right at
    // screen size; the flip mirrors the place, so the text goes to the other
    // side of it: its offset on screen is mirrored about the place (by the
    // width of its first line, or the height of all its lines, with the
    // document's margins). Being an offset on screen it holds at any zoom,
    // and a second flip undoes it.
    auto shift = [&](ZeResizableItem* text) {
        text->setScreenOffset(zeMirroredScreenOffset(text, text->screenOffset(), horizontal, !horizontal));
    };
    auto walkMeasure = [&](QGraphicsItem* measure) {
        const QList<QGraphicsItem*> parts = measure->childItems();
        for (QGraphicsItem* part : parts) {
            if (auto* label = dynamic_cast<ZeSceneText*>(part))
                shift(label);
            else if (auto* note = dynamic_cast<ZeTextItem*>(part))
                shift(note);
        }
    };
    const double w = m_boundingRectangle.width();
    const double h = m_boundingRectangle.height();
    const QList<QGraphicsItem*> children = childItems();
    for (QGraphicsItem* child : children) {
        // Measures are looked for one level down, inside the measure regions and the note region,
        // and their texts one level below that.
        if (dynamic_cast<ZeMeasureRegion*>(child) ||
            (m_noteRegion && child == static_cast<QGraphicsItem*>(m_noteRegion.data()))) {
            const QList<QGraphicsItem*> measures = child->childItems();
            for (QGraphicsItem* measure : measures) {
                if (dynamic_cast<ZeMeasure*>(measure))
                    walkMeasure(measure);
            }
        } else if (auto* note = dynamic_cast<ZeTextItem*>(child)) {
            // A note lying directly on the image is moved by its position instead of a screen
            // offset: with a width of 512, x = 100 becomes 412.
            const QPointF p = note->pos();
            note->setPos(horizontal ? QPointF(w - p.x(), p.y()) : QPointF(p.x(), h - p.y()));
        }
    }
}

void ZeDicomImage::setHorizontalFlip(bool on)
{
    settleWindowPreview();
    // Needed for more than speed: the steps below mirror what is there now, so running them for an
    // unchanged state would undo the flip.
    if (m_horizontalFlip == on)
        return;
    m_horizontalFlip = on;
    mirrorChildren(true);
    moveMeasurementTexts(true, on);
    // The shown picture itself is mirrored instead of being rendered again, so a subtraction or an
    // inversion in it survives.
    if (!m_displayImage.isNull())
        setDisplayImage(m_displayImage.mirrored(true, false));
    if (m_modality == QLatin1String("MR") || m_modality == QLatin1String("CT") ||
        m_modality == QLatin1String("DX"))
        updateOrientationMarkers();
    makeMark(m_horizontalFlipItem, &ZeDicomImage::createHorizontalFlipMark,
             &ZeGridItem::placeHorizontalFlipMark);
    if (m_horizontalFlipItem)
        m_horizontalFlipItem->setVisible(on);
    update();
}

void ZeDicomImage::setVerticalFlip(bool on)
{
    settleWindowPreview();
    // As in the horizontal flip, an unchanged state must stop here, or the mirroring below would
    // turn everything back.
    if (m_verticalFlip == on)
        return;
    m_verticalFlip = on;
    mirrorChildren(false);
    moveMeasurementTexts(false, on);
    if (!m_displayImage.isNull()) {
        setDisplayImage(m_displayImage.mirrored(false, true));
        updateDisplayImage();
    }
    // The flag has changed by now, so the letters of the top and bottom edges are worked out for
    // the flipped picture.
    if (m_modality == QLatin1String("MR") || m_modality == QLatin1String("CT") ||
        m_modality == QLatin1String("DX"))
        updateOrientationMarkers();
    makeMark(m_verticalFlipItem, &ZeDicomImage::createVerticalFlipMark, &ZeGridItem::placeVerticalFlipMark);
    if (m_verticalFlipItem)
        m_verticalFlipItem->setVisible(on);
    update();
}

// --- Subtraction ---------------------------------------------------------------------------

bool ZeDicomImage::subtract(const QImage& other)
{
    settleWindowPreview();
    if (m_displayImage.isNull())
        return false;
    // RGB30 is kept so that a picture with ten bits per colour does not lose depth; other formats
    // are combined in ARGB32.
    const QImage::Format format =
        m_displayImage.format() == QImage::Format_RGB30 ? QImage::Format_RGB30 : QImage::Format_ARGB32;
    QImage result(m_displayImage.size(), format);
    if (result.isNull())
        return false;
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is handed on.
        QPainter painter(&result);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // A new QImage holds uninitialised memory, so it is cleared before anything is blended
        // into it.
        painter.fillRect(result.rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(0, 0, m_displayImage);
        // Takes the absolute difference per colour: 200 and 180 give 20, and equal pixels turn
        // black. The other image is drawn unscaled from the top left corner, so the shown picture
        // stays as it was wherever a smaller one does not reach.
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        painter.drawImage(0, 0, other);
        // Paints behind what is already there, so only transparent places turn white.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        painter.fillRect(result.rect(), Qt::white);
    }
    setDisplayImage(result);
    m_subtracted = true;
    update();
    return true;
}

// --- Pixel queries -------------------------------------------------------------------------

DicomImage* ZeDicomImage::storedImage()
{
    // Without an aspect correction the shown frame is the stored one.
    if (displayRowsPerRow() == 1.0 && displayColumnsPerColumn() == 1.0)
        return dicomImage();
    // Made on the first query and kept for the next ones. The release timer is restarted only from
    // its own thread, because a QTimer cannot be started from another one.
    if (!m_storedImage && m_dicomObject && !isPlaceholder() && !m_mpegVideo) {
        ZeFileLock lock(m_dicomObject.data());
        m_storedImage = m_dicomObject->dicomImageForFrame(m_frameNumber, false);
    }
    // The same timer drops it with the shown frame's image.
    if (m_storedImage && m_releaseTimer && m_releaseTimer->thread() == QThread::currentThread())
        m_releaseTimer->start(kStoredReleaseDelayMs);
    return m_storedImage;
}

// Delivers DCMTK's intermediate values, after the modality transformation and before any window,
// so the display settings do not affect them. The position is in display pixels. On failure count
// stays 0 and the samples must not be used.
bool ZeDicomImage::storedSamples(const QPointF& position, qint64 samples[3], int* count, int* bits)
{
    *count = 0;
    if (isPlaceholder() || m_mpegVideo)
        return false;
    DicomImage* image = storedImage();
    if (!image)
        return false;
    ZeFileLock lock(m_dicomObject.data());
    const DiPixel* inter = image->getInterData();
    if (!inter || !inter->getData())
        return false;
    qint64 index = 0;
    // The position is taken back to dataset pixels first, since the image asked here has no aspect
    // correction. The test against the count guards against pixel data shorter than width times
    // height.
    if (!pixelIndex(toDicomPixel(position), int(image->getWidth()), int(image->getHeight()), &index) ||
        index >= qint64(inter->getCount()))
        return false;
    const int planes = inter->getPlanes();
    if (planes != 1 && planes != 3)
        return false;
    if (bits)
        *bits = image->getDepth();
    // One plane: the values themselves; three: an array of three planes.
    auto read = [&](auto* typed) {
        using T = std::remove_const_t<std::remove_pointer_t<decltype(typed)>>;
        if (planes == 1) {
            samples[0] = static_cast<const T*>(inter->getData())[index];
        } else {
            const T* const* plane = static_cast<const T* const*>(inter->getData());
            for (int k = 0; k < 3; ++k) {
                if (!plane[k])
                    return false;
                samples[k] = plane[k][index];
            }
        }
        *count = planes;
        return true;
    };
    // The null pointers are not read; their type alone tells the lambda how to interpret the
    // untyped pixel data.
    switch (inter->getRepresentation()) {
    case EPR_Uint8:
        return read(static_cast<const Uint8*>(nullptr));
    case EPR_Sint8:
        return read(static_cast<const Sint8*>(nullptr));
    case EPR_Uint16:
        return read(static_cast<const Uint16*>(nullptr));
    case EPR_Sint16:
        return read(static_cast<const Sint16*>(nullptr));
    case EPR_Uint32:
        return read(static_cast<const Uint32*>(nullptr));
    case EPR_Sint32:
        return read(static_cast<const Sint32*>(nullptr));
    }
    return false;
}

// Returns 0 for a colour image, a position outside the frame or a failed read, so the caller
// cannot tell these from a real value of 0.
qint64 ZeDicomImage::pixelValue(const QPointF& position)
{
    if (!m_monochrome)
        return 0;
    qint64 samples[3] = {0, 0, 0};
    int count = 0;
    return storedSamples(position, samples, &count) && count == 1 ? samples[0] : 0;
}

// The three results are written only on success; monochrome images and samples that do not come in
// three planes return false.
bool ZeDicomImage::pixelColour(const QPointF& position, qint64* red, qint64* green, qint64* blue)
{
    qint64 samples[3] = {0, 0, 0};
    int count = 0;
    int bits = 8;
    if (m_monochrome || !storedSamples(position, samples, &count, &bits) || count != 3)
        return false;
    // As DCMTK writes 8-bit colour output: deeper samples shifted down,
    // shallower ones stretched over 0 to 255.
    auto eightBits = [bits](qint64 v) -> qint64 {
        // With 12 bits the shift is 4: 2048 becomes 128 and 4095 becomes 255.
        if (bits > 8 && bits <= 32)
            return qBound<qint64>(0, v >> (bits - 8), 255);
        // With 5 bits the largest value is 31, so 31 becomes 255 and 16 becomes 131.
        if (bits > 0 && bits < 8)
            return qBound<qint64>(0, qint64(double(v) * 255.0 / double((1 << bits) - 1)), 255);
        return qBound<qint64>(0, v, 255);
    };
    *red = eightBits(samples[0]);
    *green = eightBits(samples[1]);
    *blue = eightBits(samples[2]);
    return true;
}

QRgb ZeDicomImage::displayPixelAt(const QPoint& p) const
{
    // A delayed window preview is brought up to date first, so that the colour read matches the
    // window in force. The cast is needed because this changes the object.
    if (m_windowLag)
        const_cast<ZeDicomImage*>(this)->settleWindowPreview();
    if (m_columns <= 0 || m_rows <= 0 || m_displayImage.isNull())
        return 0;
    // The point counts in frame pixels, while the shown image may have another size. With 1024
    // columns shown in 512, x = 101 gives 50.5 and so column 50.
    const double x = std::floor(double(p.x()) * m_displayImage.width() / m_columns);
    const double y = std::floor(double(p.y()) * m_displayImage.height() / m_rows);
    if (x < 0.0 || y < 0.0 || x >= m_displayImage.width() || y >= m_displayImage.height())
        return 0;
    return m_displayImage.pixel(int(x), int(y));
}

// --- Display and dataset pixels ------------------------------------------------------------

double ZeDicomImage::displayRowsPerRow() const
{
    // The frame's picture has its aspect corrected: m_rows is its height,
    // the dataset's Rows the stored one. Placeholders and videos keep theirs.
    if (isPlaceholder() || m_mpegVideo || m_rows <= 0 || !(m_pixelRows > 0.0))
        return 1.0;
    // A frame of 300 stored rows shown 600 high gives 2.0: one dataset row covers two display
    // rows.
    const double ratio = double(m_rows) / m_pixelRows;
    return std::isfinite(ratio) && ratio > 0.0 ? ratio : 1.0;
}

double ZeDicomImage::displayColumnsPerColumn() const
{
    // Written as a negated comparison so that NaN also leads to 1.0.
    if (isPlaceholder() || m_mpegVideo || m_columns <= 0 || !(m_pixelColumns > 0.0))
        return 1.0;
    const double ratio = double(m_columns) / m_pixelColumns;
    return std::isfinite(ratio) && ratio > 0.0 ? ratio : 1.0;
}

QPointF ZeDicomImage::toDicomPixel(const QPointF& display) const
{
    // The divisors cannot be zero, since both functions fall back to 1.0 for a ratio that is not
    // positive.
    return QPointF(display.x() / displayColumnsPerColumn(), display.y() / displayRowsPerRow());
}

QPointF ZeDicomImage::toDisplayPixel(const QPointF& dicom) const
{
    return QPointF(dicom.x() * displayColumnsPerColumn(), dicom.y() * displayRowsPerRow());
}

// The physical size stays the same, so more display rows mean a smaller spacing: 0.5 at a ratio of
// 2 becomes 0.25. Null outputs are skipped.
void ZeDicomImage::displaySpacing(double spacingX, double spacingY, double* displayX, double* displayY) const
{
    // A marker of no spacing (0 or below) stays as it is.
    if (displayX)
        *displayX = spacingX > 0.0 ? spacingX / displayColumnsPerColumn() : spacingX;
    if (displayY)
        *displayY = spacingY > 0.0 ? spacingY / displayRowsPerRow() : spacingY;
}

// The inverse of displaySpacing(): 0.25 at a ratio of 2 becomes 0.5 again, and markers of no
// spacing pass through here too.
void ZeDicomImage::datasetSpacing(double displayX, double displayY, double* spacingX, double* spacingY) const
{
    if (spacingX)
        *spacingX = displayX > 0.0 ? displayX * displayColumnsPerColumn() : displayX;
    if (spacingY)
        *spacingY = displayY > 0.0 ? displayY * displayRowsPerRow() : displayY;
}
