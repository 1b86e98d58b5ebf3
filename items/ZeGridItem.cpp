/*
 * Places one image in a cell, keeps track of who owns it and takes the cell apart again. setImage
 * centres the image through addDicomImage, then adds the localizer picture, rulers, colour bar and
 * texts in that order, because the texts make room for what is already there. The child list is
 * the main state: the image is looked up in it when needed, while m_ownCopy marks an image that
 * the cell cloned. removeItems undoes the placement and ends in giveBack, which either drops the
 * cell's own copy or releases the image to the worker's thread.
 */
#include "ZeGridItem.h"

#include "ZeAnnotationFixedText.h"
#include "ZeAnnotationText.h"
#include "ZeDicomImage.h"
#include "ZeLocalizerImage.h"
#include "ZeMeasureRegion.h"
#include "ZeRules.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QTransform>

namespace {

// Callers that keep the item also clear its parent, which matters when the cell is in no scene and
// removeItem is skipped.
void takeOutOfScene(QGraphicsItem* item)
{
    if (QGraphicsScene* scene = item->scene())
        scene->removeItem(item);
}

} // namespace

// The owner is a plain pointer that may be null. The cell does not delete it, so a non-null owner
// has to outlive the cell's use of it.
ZeGridItem::ZeGridItem(const QRectF& rect, int seriesImageCount, Owner* owner, bool annotationMode,
                       bool localizerMode, bool rulesMode, bool colorTableMode, const QColor& fill,
                       const QFont& annotationFont, const QColor& annotationColour, const QPen& rulesPen,
                       QGraphicsItem* parent)
    : QObject(nullptr), ZeRectItem(rect, annotationFont, annotationColour, fill, parent),
      m_seriesImageCount(seriesImageCount), m_annotationMode(annotationMode), m_rulesMode(rulesMode),
      m_colorTableMode(colorTableMode), m_localizerMode(localizerMode), m_rulesPen(rulesPen), m_owner(owner)
{
    setAnnotationFont(annotationFont);
    setAnnotationColor(annotationColour);
    setFlag(QGraphicsItem::ItemClipsChildrenToShape, true);
    setFlag(QGraphicsItem::ItemIsFocusable, true);
    m_measureColors = {QColor(Qt::green), QColor(Qt::red), QColor(Qt::magenta), QColor(Qt::cyan),
                       QColor(Qt::yellow)};
}

// Without an owner, images are released with a null thread, overlay texts are deleted instead of
// kept as spares, and the multi-frame level falls back to 100.
ZeGridItem::ZeGridItem(const QRectF& rect, QGraphicsItem* parent)
    : ZeGridItem(rect, 0, nullptr, false, false, false, false, QColor(Qt::black), QFont(), QColor(Qt::white),
                 QPen(), parent)
{
}

ZeGridItem::~ZeGridItem() = default;

// ---- Element --------------------------------------------------------------------

void ZeGridItem::setElement(const QString& sopInstanceUid, int frameNumber, int imageNumber,
                            int originalNumber, const QString& directoryRecordType)
{
    m_element.sSOP = sopInstanceUid;
    m_element.iFrameNumber = frameNumber;
    // The element carries the original number; the image number has no field there and is kept in
    // its own member.
    m_element.iIndex = originalNumber;
    m_element.sType = directoryRecordType;
    m_imageNumber = imageNumber;
    m_originalNumber = originalNumber;
}

// An element brings a single number, so the image number and the original number both become
// iIndex.
void ZeGridItem::setElement(const tag_BUFFER_ELEMENT& element)
{
    m_element = element;
    m_imageNumber = element.iIndex;
    m_originalNumber = element.iIndex;
}

// ---- Image --------------------------------------------------------------------------

ZeDicomImage* ZeGridItem::dicomImage() const
{
    // Searching the children means that no separate pointer has to be kept in step when the image
    // leaves. Images deeper in the tree are not found.
    const QList<QGraphicsItem*> children = childItems();
    for (QGraphicsItem* child : children) {
        if (auto* image = dynamic_cast<ZeDicomImage*>(child))
            return image;
    }
    return nullptr;
}

ZeLocalizerImage* ZeGridItem::localizerImage() const
{
    const QList<QGraphicsItem*> children = childItems();
    for (QGraphicsItem* child : children) {
        if (auto* picture = dynamic_cast<ZeLocalizerImage*>(child))
            return picture;
    }
    return nullptr;
}

void ZeGridItem::removeLocalizerImage()
{
    // The picture is detached and not deleted, so its holder can place it again.
    if (ZeLocalizerImage* picture = localizerImage()) {
        takeOutOfScene(picture);
        picture->setParentItem(nullptr);
    }
}

// m_ownCopy may name a copy that is out of the cell for the moment, as during resetImage, so it
// has to match the child that is found.
bool ZeGridItem::showsOwnCopy() const
{
    return m_ownCopy && m_ownCopy.data() == dicomImage();
}

// The cell's reference travels with the image: nothing is released here, and the caller has to
// pass it on or give it back. The ownership flag is read before m_ownCopy is cleared; read
// afterwards, it would report the copy as a shared image.
ZeDicomImage* ZeGridItem::takeImage(bool* ownCopy)
{
    ZeDicomImage* image = dicomImage();
    if (ownCopy)
        *ownCopy = image && image == m_ownCopy.data();
    if (!image)
        return nullptr;
    if (image == m_ownCopy.data())
        m_ownCopy = nullptr;
    takeOutOfScene(image);
    image->setParentItem(nullptr);
    return image;
}

// Position, scale and rotation stay as the image brings them, and no reference is added. The flag
// from takeImage has to be passed on, because giveBack later treats copies differently.
void ZeGridItem::putImage(ZeDicomImage* image, bool ownCopy)
{
    if (!image)
        return;
    if (ownCopy)
        m_ownCopy = image;
    image->setParentItem(this);
}

QList<ZeMeasureRegion*> ZeGridItem::measureRegions() const
{
    // Regions are children of the image and not of the cell, so they follow its moves and scaling.
    // An empty cell gives an empty list.
    QList<ZeMeasureRegion*> regions;
    ZeDicomImage* image = dicomImage();
    if (!image)
        return regions;
    const QList<QGraphicsItem*> children = image->childItems();
    for (QGraphicsItem* child : children) {
        if (auto* region = dynamic_cast<ZeMeasureRegion*>(child))
            regions.append(region);
    }
    return regions;
}

ZeDicomImage* ZeGridItem::addDicomImage(ZeDicomImage* image)
{
    if (!image)
        return nullptr;
    const QRectF cell = rect();
    const double halfCellWidth = cell.width() / 2.0;
    const double halfCellHeight = cell.height() / 2.0;
    const QRectF bounds = image->boundingRect();
    const double halfImageWidth = bounds.width() / 2.0;
    const double halfImageHeight = bounds.height() / 2.0;

    // Upright again; a recorded turn that the box replays afterwards writes
    // its angle again.
    if (image->rotationAngle() != 0.0) {
        image->rotateBy(-image->rotationAngle());
        image->setRotationAngle(0.0);
    }
    image->clearRotationText();
    ZeDicomImage* placed = image;
    if (image->parentItem() && image->parentItem() != this) {
        // One item has one parent: the other cell keeps the image, this one
        // shows a copy of its own.
        placed = image->clone(true);
        // giveBack recognises the copy by this pointer; without it the copy would be released to
        // the worker's thread like a shared image.
        m_ownCopy = placed;
    }
    placed->releaseTexture();
    placed->setParentItem(this);
    // The two centres coincide: a 500 x 400 cell and a 300 x 200 image give 250 - 150 = 100 and
    // 200 - 100 = 100.
    placed->setPos(halfCellWidth - halfImageWidth, halfCellHeight - halfImageHeight);
    return placed;
}

ZeDicomImage* ZeGridItem::setImage(ZeDicomImage* image, QPointer<ZeLocalizerImage> localizerImage,
                                   int showMode, int, bool naturalSize)
{
    // Kept so that resetImage can rebuild the cell with the same choice.
    m_naturalSize = naturalSize;
    ZeDicomImage* placed = addDicomImage(image);
    if (!placed || placed->isNotOnMedium())
        return placed;

    // The localizer picture goes in before the texts, since annotationPosition moves texts aside
    // by the width it covers.
    if (m_localizerMode) {
        m_localizerImage = localizerImage;
        if (m_localizerImage) {
            addLocalizerImage(m_localizerCorner, m_localizerImage.data());
        } else {
            removeLocalizerImage();
        }
    }
    if (!placed->isRawData()) {
        if (!naturalSize) {
            const QRectF cell = rect();
            placed->scaleToFit(int(cell.width()), int(cell.height()), false);
            if (showMode == 0)
                placed->updateDisplayImage();
            const QRectF bounds = placed->boundingRect();
            // Guards the division below. Bounds of 1024 x 512 in a 512 x 512 cell are fitted to
            // 512 x 256, which gives a displayed zoom of 0.5.
            if (bounds.width() > 0.0) {
                const QSizeF fitted = bounds.size().scaled(cell.size(), Qt::KeepAspectRatio);
                placed->setDisplayedZoom(fitted.width() / bounds.width());
            }
            placed->setScaleFactor(1.0);
        } else {
            placed->scaleToFit(int(placed->pixelColumns()), int(placed->pixelRows()), false);
        }
        // A message picture has no scale and no window to show.
        if (m_rulesMode && !placed->isPlaceholder())
            addRules(placed);
        // The bar has to be a child before the annotations are built: the status marks and the
        // right orientation letter look for it to keep clear of it.
        if (m_colorTableMode && !placed->isPlaceholder())
            addColorTable();
    }
    if (m_annotationMode)
        addAnnotations(placed);
    return placed;
}

void ZeGridItem::resetImage(int showMode, int userLevel, QPointer<ZeLocalizerImage> localizerImage)
{
    // The old picture survives only when the caller passes that same picture again; a null
    // argument deletes it too.
    if (!(localizerImage && localizerImage == m_localizerImage)) {
        if (m_localizerImage) {
            takeOutOfScene(m_localizerImage.data());
            delete m_localizerImage.data();
        }
        m_localizerImage = nullptr;
    }
    // The image leaves the cell first, so that removeItems keeps the cell's
    // reference on it for the new placement.
    ZeDicomImage* image = dicomImage();
    if (image) {
        takeOutOfScene(image);
        image->setParentItem(nullptr);
    }
    // The detached image does not reach giveBack here, so m_ownCopy still marks a copy afterwards.
    // As the image has no parent now, addDicomImage places it without cloning it again.
    removeItems();
    if (image)
        setImage(image, localizerImage, showMode, userLevel, m_naturalSize);
}

void ZeGridItem::giveBack(ZeDicomImage* image)
{
    const bool ownCopy = image == m_ownCopy.data();
    if (ownCopy) {
        m_ownCopy = nullptr;
        // A false result means that no reference is left on the copy. Otherwise it lives on for
        // its remaining holders.
        if (!image->release())
            delete image;
        return;
    }
    // Back to the worker's thread once nothing on this side holds it (a
    // localizer of a box, another delivery on its way).
    image->releaseToWorker(m_owner ? m_owner->cacheThread() : nullptr);
}

void ZeGridItem::removeItems()
{
    QList<QGraphicsItem*> collected;
    const QList<QGraphicsItem*> children = childItems();
    for (QGraphicsItem* child : children) {
        if (dynamic_cast<ZeRules*>(child) || dynamic_cast<ZeAnnotationFixedText*>(child) ||
            dynamic_cast<ZeLocalizerImage*>(child)) {
            // Their owners hold them.
            takeOutOfScene(child);
            child->setParentItem(nullptr);
            continue;
        }
        collected.append(child);
    }
    // Images are set aside until the other children are dealt with, because giveBack may delete an
    // image or pass it to another thread.
    QList<ZeDicomImage*> images;
    for (QGraphicsItem* child : collected) {
        takeOutOfScene(child);
        child->setParentItem(nullptr);
        if (auto* image = dynamic_cast<ZeDicomImage*>(child)) {
            images.append(image);
            continue;
        }
        // The cell's own overlay texts go to the owner's spares.
        auto* text = dynamic_cast<ZeAnnotationText*>(child);
        // Only texts listed in m_overlayTexts may become spares, since texts that belong to the
        // image can be children of the cell too. When the owner declines, the text is deleted
        // below.
        if (text && m_owner && m_overlayTexts.contains(text) && m_owner->keepSpareText(text))
            continue;
        delete child;
    }
    // The loop above still reads this list, so it is emptied afterwards.
    m_overlayTexts.clear();
    for (ZeDicomImage* image : images)
        giveBack(image);
}

void ZeGridItem::addLocalizerImage(int corner, ZeLocalizerImage* localizerImage)
{
    if (!localizerImage)
        return;
    m_localizerCorner = corner;
    const QRectF cell = boundingRect();
    localizerImage->resizeTo(cell.width() / 3.0, cell.height() / 3.0);
    QRectF bounds = localizerImage->boundingRect();
    if (bounds.width() > 0.0 && bounds.height() > 0.0) {
        // The picture gets at most a third of the cell each way: in a 600 x 600 cell, bounds of
        // 400 x 200 fit as 200 x 100, a scale of 0.5.
        const QSizeF fitted = bounds.size().scaled(cell.size() / 3.0, Qt::KeepAspectRatio);
        localizerImage->setScale(fitted.width() / bounds.width());
    }
    const QSizeF shown = bounds.size() * localizerImage->scale();
    localizerImage->setPos(cornerPosition(corner, shown.width(), shown.height()));
    bool framed = false;
    // A rectangle from an earlier placement is resized, so that repeated calls do not pile up
    // frames.
    for (QGraphicsItem* child : localizerImage->childItems()) {
        if (child->type() == QGraphicsRectItem::Type) {
            static_cast<QGraphicsRectItem*>(child)->setRect(bounds);
            framed = true;
        }
    }
    if (!framed) {
        auto* frame = new QGraphicsRectItem(bounds, localizerImage);
        frame->setPen(QPen(Qt::transparent));
    }
    if (localizerImage->parentItem() != this) {
        localizerImage->setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
        localizerImage->setParentItem(this);
    }
}

// The picture stands one unit off the cell's border. With the cell at 0, 0 and 600 x 600 in size,
// a 200 x 100 picture in corner 2 lands at 1, 499. Sizes are cut to whole numbers, and an unknown
// corner gives 0, 0.
QPointF ZeGridItem::cornerPosition(int corner, double w, double h) const
{
    const QRectF r = boundingRect();
    const int x = int(r.x());
    const int y = int(r.y());
    const int width = int(r.width());
    const int height = int(r.height());
    const int iw = int(w);
    const int ih = int(h);
    switch (corner) {
    case 0:
        return QPointF(x + 1, y + 1);
    case 1:
        return QPointF(x + width - (iw + 1), y + 1);
    case 2:
        return QPointF(x + 1, y + height - (ih + 1));
    case 3:
        return QPointF(x + width - (iw + 1), y + height - (ih + 1));
    default:
        return QPointF(0, 0);
    }
}

// ---- Style ------------------------------------------------------------------------

QColor ZeGridItem::nextMeasureColor()
{
    if (m_measureColors.isEmpty())
        return QColor(Qt::green);
    // Keeps the index inside the list before it is used. With the five colours of the constructor
    // the sixth call starts again at green.
    if (m_nextColor >= m_measureColors.size())
        m_nextColor = 0;
    const QColor colour = m_measureColors.at(m_nextColor);
    m_nextColor = (m_nextColor + 1) % m_measureColors.size();
    return colour.isValid() ? colour : QColor(Qt::green);
}

void ZeGridItem::setAnnotationStyle(const QFont& font, const QColor& colour)
{
    // The style is kept while annotations are off, so that they show in it
    // when they are switched on again.
    if (font == annotationFont() && colour == annotationColor())
        return;
    if (font != annotationFont())
        setAnnotationFont(font);
    if (colour != annotationColor())
        setAnnotationColor(colour);
    ZeDicomImage* image = dicomImage();
    if (!image)
        return;
    // The texts are rebuilt because a new font changes their widths, their elision and the
    // distance between lines.
    if (m_annotationMode) {
        removeAnnotations();
        addAnnotations(image);
    }
    // The rebuild takes the colour bar's limit texts out with the rest, and
    // they follow the style even with the annotations off: they go back
    // beside the bar that stays.
    if (m_colorTableMode)
        placeColorBarTexts();
}

void ZeGridItem::setRulesPen(const QPen& pen)
{
    if (pen != m_rulesPen)
        m_rulesPen = pen;
    if (!m_rulesMode)
        return;
    // The ruler lines take their pen when they are built, so a new pen needs new rulers.
    if (ZeDicomImage* image = dicomImage())
        addRules(image);
}

void ZeGridItem::setRot(double angle)
{
    m_rot = angle;
    // Tilts the cell about the horizontal axis through its centre: the centre is moved to the
    // origin, turned, and moved back. The transform replaces the former one, so setRot(30)
    // followed by setRot(60) leaves 60 degrees, not 90.
    const QPointF centre = boundingRect().center();
    QTransform transform;
    transform.translate(centre.x(), centre.y());
    transform.rotate(angle, Qt::XAxis);
    transform.translate(-centre.x(), -centre.y());
    setTransform(transform, false);
}

void ZeGridItem::selection(bool selected)
{
    ZeDicomImage* image = dicomImage();
    if (!image)
        return;
    // The element is read from the image shown and not from m_element, so the signal names what is
    // in the cell now. An empty cell emits nothing.
    tag_BUFFER_ELEMENT element;
    element.sSOP = image->sopInstanceUid();
    element.iFrameNumber = image->frameNumber();
    element.iIndex = image->originalNumber();
    element.sType = image->directoryRecordType();
    emit imageSelected(element, selected);
}
