// Localizers of a box: the localizers it keeps, the active one of the current
// study, the pictures with the image's plane in the cells, and the localizer
// images the controller still has to load.
#include "ZeGridBoxItem.h"

#include "ZeBoxHost.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeGridItem.h"
#include "ZeLocalizer.h"
#include "ZeLocalizerImage.h"
#include "ZeScene.h"

#include <QGraphicsScene>

namespace {

bool sameKey(const ZeDicomImage* a, const ZeDicomImage* b)
{
    // A null on either side gives false, so two missing images do not count as the same.
    return a && b && a->sopInstanceUid() == b->sopInstanceUid() && a->frameNumber() == b->frameNumber() &&
           a->directoryRecordType() == b->directoryRecordType();
}

// Whether `image` is the localizer's own image (SOP instance UID and frame).
bool isOwnImage(const ZeLocalizer* localizer, const ZeDicomImage* image)
{
    // The record type is left out here, unlike in sameKey: the same UID and frame are enough.
    return localizer && localizer->image && image &&
           localizer->image->sopInstanceUid() == image->sopInstanceUid() &&
           localizer->image->frameNumber() == image->frameNumber();
}

void deletePicture(QPointer<ZeLocalizerImage> picture)
{
    if (!picture)
        return;
    // The item is taken out of its scene before the delete, so the scene no longer refers to it
    // when it goes.
    if (picture->scene())
        picture->scene()->removeItem(picture.data());
    delete picture.data();
}

} // namespace

// ---- The list -------------------------------------------------------------------------

QPointer<ZeLocalizer> ZeGridBoxItem::localizerWithKey(const QString& sop, int frame, const QString& type) const
{
    // Entries whose localizer or image has been deleted stay in the list as null pointers and are
    // passed over.
    for (const QPointer<ZeLocalizer>& localizer : m_localizers) {
        if (localizer && localizer->image && localizer->image->sopInstanceUid() == sop &&
            localizer->image->frameNumber() == frame && localizer->image->directoryRecordType() == type)
            return localizer;
    }
    return nullptr;
}

// The caller decides who holds the image: manageLocalizers passes false and takes a reference
// first. The returned pointer stays in m_localizers and is deleted by deleteLocalizers, not by the
// caller.
ZeLocalizer* ZeGridBoxItem::appendLocalizer(ZeDicomImage* image, bool ownsImage)
{
    auto* localizer = new ZeLocalizer(image);
    localizer->setOwnsImage(ownsImage);
    localizer->setReturnThread(cacheThread());
    m_localizers.append(localizer);
    return localizer;
}

void ZeGridBoxItem::deleteLocalizers()
{
    // The member list is emptied before the first delete, so code that runs during the deletes
    // finds no half-deleted list.
    const QList<QPointer<ZeLocalizer>> localizers = m_localizers;
    m_localizers.clear();
    for (const QPointer<ZeLocalizer>& localizer : localizers)
        delete localizer.data();
}

// Several localizers can be active afterwards, namely all those of the study; those of other
// studies are switched off. The list is a copy, but its pointers lead to the same localizers, so
// the change is seen everywhere.
void ZeGridBoxItem::enableCurrentStudyLocalizers(QList<QPointer<ZeLocalizer>> list, QString studyInstanceUid)
{
    for (const QPointer<ZeLocalizer>& localizer : list) {
        if (localizer)
            localizer->setActive(localizer->studyInstanceUid == studyInstanceUid);
    }
}

// Narrower than enableCurrentStudyLocalizers: study and full key must match, and everything else
// in the list is switched off. If nothing matches, no localizer of the list remains active.
void ZeGridBoxItem::enableImageLocalizer(QList<QPointer<ZeLocalizer>> list, QString studyInstanceUid,
                                         QString sopInstanceUid, int frameNumber, QString recordType)
{
    for (const QPointer<ZeLocalizer>& localizer : list) {
        if (!localizer)
            continue;
        const ZeDicomImage* image = localizer->image;
        localizer->setActive(image && localizer->studyInstanceUid == studyInstanceUid &&
                             image->sopInstanceUid() == sopInstanceUid && image->frameNumber() == frameNumber &&
                             image->directoryRecordType() == recordType);
    }
}

// Turns those of the given images that the window lists as localizers into entries of
// m_localizers, then gives pictures to the images in view that have none yet.
void ZeGridBoxItem::manageLocalizers(QList<ZeDicomImage*> list)
{
    bool added = false;
    for (ZeDicomImage* image : list) {
        // Each new localizer joins m_localizers before the next image is tested, so an image that
        // occurs twice in the list is added once.
        if (!image || !isLocalizer(image) || hasLocalizer(image) ||
            localizerWithKey(image->sopInstanceUid(), image->frameNumber(), image->directoryRecordType()))
            continue;
        // The localizer shares the displayed image instead of owning a copy, so a reference is
        // taken for it before it is created.
        image->addRef();
        appendLocalizer(image, false);
        tag_BUFFER_ELEMENT key;
        key.sSOP = image->sopInstanceUid();
        key.iFrameNumber = image->frameNumber();
        key.sType = image->directoryRecordType();
        // Recording the key keeps getMissingLocalizers from asking for this image again.
        m_localizerElements.append(key);
        added = true;
    }
    // Images placed before their first localizer came get their lines now.
    if (!added || !m_localizerShown)
        return;
    const int user = m_window ? m_window->currentUserLevel() : 0;
    for (ZeDicomImage* image : getCurrentViewDicomImages(true)) {
        ZeGridItem* cell = image && !image->localizerImage() && !image->isNotOnMedium() ? getGridItem(image) : nullptr;
        if (!cell)
            continue;
        // The picture must be attached to the image before replaceImage places the image in its
        // cell again. An image that gets none, such as the localizer's own, leaves its cell
        // untouched.
        addLocalizerLines(image);
        if (!image->localizerImage())
            continue;
        cell->setLocalizerMode(true);
        replaceImage(cell, image, user);
    }
}

// ---- Questions --------------------------------------------------------------------------

bool ZeGridBoxItem::hasLocalizer(ZeDicomImage* image) const
{
    if (!image)
        return false;
    for (const QPointer<ZeLocalizer>& localizer : m_localizers) {
        if (!localizer || !localizer->image)
            continue;
        // A localizer with a copy of its own does not hold the shown object.
        if (localizer->image == image || (!localizer->ownsImage() && sameKey(localizer->image, image)))
            return true;
    }
    return false;
}

// Looks at the live localizers first, then at the nodes, then at the window's keys for the
// patient. A true result therefore does not mean that a localizer is loaded already.
bool ZeGridBoxItem::hasLocalizers() const
{
    for (const QPointer<ZeLocalizer>& localizer : m_localizers) {
        if (localizer)
            return true;
    }
    for (const auto* series : m_seriesList) {
        for (const ZeDicomDirNode* node : *series) {
            if (node->localizer())
                return true;
        }
    }
    return m_window && !m_window->patientLocalizerKeys(m_patientIndex).isEmpty();
}

// The answer comes from the window's keys for the patient, not from m_localizers, so it also holds
// for images not loaded yet. Without a window nothing counts as a localizer, and manageLocalizers
// then adds none.
bool ZeGridBoxItem::isLocalizerNode(QString sopInstanceUid, int frameNumber, QString recordType) const
{
    if (!m_window)
        return false;
    for (const tag_BUFFER_ELEMENT& key : m_window->patientLocalizerKeys(m_patientIndex)) {
        if (key.sSOP == sopInstanceUid && key.iFrameNumber == frameNumber && key.sType == recordType)
            return true;
    }
    return false;
}

bool ZeGridBoxItem::isLocalizer(ZeDicomImage* image) const
{
    return image && isLocalizerNode(image->sopInstanceUid(), image->frameNumber(), image->directoryRecordType());
}

// Gives the patient's localizer keys that manageLocalizers has not recorded yet, each once. While
// localizers are hidden the list is empty, so nothing is loaded for them.
QList<tag_BUFFER_ELEMENT> ZeGridBoxItem::getMissingLocalizers()
{
    QList<tag_BUFFER_ELEMENT> missing;
    if (m_seriesList.isEmpty() || !m_localizerShown || !m_window)
        return missing;
    for (const tag_BUFFER_ELEMENT& key : m_window->patientLocalizerKeys(m_patientIndex)) {
        if (m_localizerElements.contains(key) || missing.contains(key))
            continue;
        // Only the three key fields are copied; the other fields of the element keep their
        // defaults.
        tag_BUFFER_ELEMENT element;
        element.sSOP = key.sSOP;
        element.iFrameNumber = key.iFrameNumber;
        element.sType = key.sType;
        missing.append(element);
    }
    return missing;
}

int ZeGridBoxItem::localizerFlips(ZeDicomImage* localizer) const
{
    // The leading :: reaches the free function; without it the name would mean this member, which
    // takes one argument.
    return ::localizerFlips(localizer, m_window && m_window->craniofacialHanging());
}

QPointer<ZeLocalizerImage> ZeGridBoxItem::getLocalizerImage(QGraphicsItem* item)
{
    if (!item || !m_scene)
        return nullptr;
    // The picture is searched by its place in the scene, so the item's rectangle has to be in
    // scene coordinates, not in its own.
    const QRectF area = item->mapRectToScene(item->boundingRect());
    // items() lists the topmost first.
    for (QGraphicsItem* candidate : m_scene->items(area, Qt::IntersectsItemShape)) {
        if (auto* picture = dynamic_cast<ZeLocalizerImage*>(candidate))
            return picture;
    }
    return nullptr;
}

// ---- Pictures --------------------------------------------------------------------------

QSizeF ZeGridBoxItem::localizerCellSize(ZeDicomImage* image)
{
    // An image that no cell holds yet is measured by the layout of the current series, so a
    // picture can be made before the image is placed.
    if (ZeGridItem* cell = getGridItem(image))
        return cell->boundingRect().size();
    const ZeGridLayout layout = m_currentLayouts.value(m_currentSeries);
    return QSizeF(layout.cellWidth, layout.cellHeight);
}

// Makes a picture of the localizer with the projection of the image's plane on it. It is neither
// attached to the image nor put in a cell; the callers do that. The result is null when the
// projection fails, when there is no rendering, or when the cell is too small, and callers must
// accept that.
QPointer<ZeLocalizerImage> ZeGridBoxItem::createLocalizerImage(QPointer<ZeLocalizer> localizer, ZeDicomImage* image)
{
    if (!localizer || !localizer->image || !image)
        return nullptr;
    int rows[4], columns[4];
    if (!localizer->projectImage(image, rows, columns))
        return nullptr;
    int rowA = 0, columnA = 0, rowB = 0, columnB = 0;
    rectangleCenters(rows, columns, rowA, columnA, rowB, columnB);
    ZeDicomImage* scout = localizer->image;
    QImage rendered = scout->renderImage(false, false);
    if (rendered.isNull())
        rendered = scout->displayImage();
    const QSizeF cell = localizerCellSize(image);
    // Fractions are cut off: a cell of 500 x 400 gives 166 x 133. A cell less than 3 pixels wide
    // or high gives an empty size and so no picture.
    const QSize third(int(cell.width() / 3.0), int(cell.height() / 3.0));
    if (rendered.isNull() || third.isEmpty())
        return nullptr;
    // A third of the cell in the view's pixels, made in the screen's device
    // pixels (twice as many each way at 200 %).
    const QSize shown = rendered.size().scaled(third, Qt::KeepAspectRatio);
    // For a 512 x 256 rendering in a 600 x 600 cell the third is 200 x 200 and the shown size 200
    // x 100; at a ratio of 1.5 the thumbnail is made with 300 x 150 pixels.
    const qreal ratio = m_view ? qMax<qreal>(1.0, m_view->devicePixelRatioF()) : 1.0;
    const QSize device(qRound(shown.width() * ratio), qRound(shown.height() * ratio));
    // A very long, narrow rendering can lose its short side: 2000 x 5 fitted into 200 x 200 gives
    // a height of 0.
    if (shown.isEmpty() || device.isEmpty())
        return nullptr;
    QImage thumbnail = rendered.scaled(device, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // A failed rendering gives no picture.
    if (thumbnail.isNull() || thumbnail.width() <= 0 || thumbnail.height() <= 0)
        return nullptr;
    // Without the ratio the 300 x 150 thumbnail of a 150 % screen would be drawn at that size
    // instead of 200 x 100.
    thumbnail.setDevicePixelRatio(ratio);
    // The picture is told the localizer's full pixel size next to the small thumbnail; the size of
    // the rendering stands in where the image reports none.
    const int sourceWidth = scout->pixelColumns() > 0 ? int(scout->pixelColumns()) : rendered.width();
    const int sourceHeight = scout->pixelRows() > 0 ? int(scout->pixelRows()) : rendered.height();
    QPointer<ZeLocalizerImage> picture =
        new ZeLocalizerImage(thumbnail, scout->sopInstanceUid(), scout->frameNumber(), scout->directoryRecordType(),
                             sourceWidth, sourceHeight, rows, columns, rowA, columnA, rowB, columnB, cell.width(),
                             cell.height(), 0.0);
    picture->setFlips(localizerFlips(scout));
    // This is the starting corner; redrawLocalizerLines replaces it with the one it is given.
    picture->setCorner(2);
    // Pressing the picture switches to the study's next localizer. The connection has to be made
    // here, as each switch or resize creates new picture objects.
    connect(picture.data(), &ZeLocalizerImage::localizerPressed, this, &ZeGridBoxItem::localizerChanged);
    return picture;
}

// Attaches a picture of the active localizer to the image, or renews one that no longer fits. It
// changes only the image, not its cell, so an image already placed must be put in its cell again,
// as manageLocalizers does.
void ZeGridBoxItem::addLocalizerLines(ZeDicomImage* image)
{
    if (!image)
        return;
    bool any = false;
    for (const QPointer<ZeLocalizer>& localizer : qAsConst(m_localizers))
        any = any || localizer;
    if (!any)
        return;
    const QString study = m_currentStudyUid;
    // A localizer already active for the study wins. Otherwise the image's own reference decides,
    // and without a reference all localizers of the study are switched on and one is taken from
    // them.
    QPointer<ZeLocalizer> active = findActiveLocalizer(m_localizers, study);
    if (!active) {
        const QString reference = image->localizerReferenceUid();
        if (reference.isEmpty()) {
            enableCurrentStudyLocalizers(m_localizers, study);
            active = findActiveLocalizer(m_localizers, study);
        } else {
            active = findLocalizer(m_localizers, reference, study);
            // The referenced localizer is not in the list; the image stays as it is rather than
            // showing lines on another one.
            if (!active)
                return;
            // Exactly the referenced localizer is left active, and those of other studies are
            // switched off as well.
            for (const QPointer<ZeLocalizer>& localizer : qAsConst(m_localizers)) {
                if (localizer)
                    localizer->setActive(localizer == active);
            }
        }
    }
    if (!active || !active->image)
        return;
    QPointer<ZeLocalizerImage> current = image->localizerImage();
    const bool own = isOwnImage(active, image);
    if (!current) {
        if (own)
            return;
    } else if (current->sopInstanceUid() == active->image->sopInstanceUid() &&
               current->frameNumber() == active->image->frameNumber() &&
               current->directoryRecordType() == active->image->directoryRecordType()) {
        // The right localizer is shown already, so only its size matters. When the cell shrinks
        // from 600 x 600 to 300 x 300, a square picture should go from 200 x 200 to 100 x 100 and
        // is made anew.
        const QSizeF cell = localizerCellSize(image);
        const int w = active->image->pixelColumns() > 0 ? int(active->image->pixelColumns()) : current->sourceWidth();
        const int h = active->image->pixelRows() > 0 ? int(active->image->pixelRows()) : current->sourceHeight();
        // This must follow the same third-of-the-cell rule as createLocalizerImage; if the two
        // differed, the picture would be deleted and rebuilt on every call.
        const QSize fitted =
            QSize(w, h).scaled(QSize(int(cell.width() / 3.0), int(cell.height() / 3.0)), Qt::KeepAspectRatio);
        if (fitted == current->boundingRect().size().toSize())
            return;
        deletePicture(current);
    } else {
        if (own)
            return;
        deletePicture(current);
    }
    // A null result is stored too, so the image does not keep a picture that was deleted above.
    image->setLocalizerImage(createLocalizerImage(active, image));
}

// Replaces the image's picture by one of the given localizer, in the cell as well as on the image.
// If no picture can be made, the cell is reset without one.
void ZeGridBoxItem::showLocalizerOnImage(QPointer<ZeLocalizer> localizer, ZeDicomImage* image)
{
    if (!image)
        return;
    QPointer<ZeLocalizerImage> previous = image->localizerImage();
    QPointer<ZeLocalizerImage> picture = createLocalizerImage(localizer, image);
    const int user = m_window ? m_window->currentUserLevel() : 0;
    if (ZeGridItem* cell = getGridItem(image)) {
        cell->setLocalizerMode(true);
        cell->resetImage(m_currentMode, user, picture);
        // The reset is followed by the box's recorded changes for this image, so that they show
        // again along with the new picture.
        applyChanges(image, tag_CHANGES::All, true);
    }
    // The old picture is deleted only after the cell has been reset with the new one, so the cell
    // is not left with a deleted item in between.
    if (previous && previous != picture)
        deletePicture(previous);
    image->setLocalizerImage(picture);
}

void ZeGridBoxItem::redrawLocalizerLines(QPointer<ZeLocalizer> localizer, int corner)
{
    if (!localizer || !m_scene)
        return;
    // The images are gathered before any is redrawn, because redrawing adds and removes scene
    // items. They are kept as QPointers, so one deleted on the way is noticed and skipped.
    QList<QPointer<ZeDicomImage>> images;
    for (QGraphicsItem* item : m_scene->items()) {
        auto* image = dynamic_cast<ZeDicomImage*>(item);
        if (image && image->localizerImage())
            images.append(image);
    }
    const int user = m_window ? m_window->currentUserLevel() : 0;
    for (const QPointer<ZeDicomImage>& image : qAsConst(images)) {
        if (!image)
            continue;
        if (isOwnImage(localizer, image)) {
            // The new localizer's own image shows no picture.
            if (ZeGridItem* cell = getGridItem(image.data())) {
                cell->setLocalizerMode(true);
                cell->resetImage(m_currentMode, user, nullptr);
                applyChanges(image.data(), tag_CHANGES::All, true);
            }
            continue;
        }
        showLocalizerOnImage(localizer, image.data());
        // The corner is set last, since createLocalizerImage gives each new picture its default
        // corner. The image is tested again because its cell was reset just before.
        if (image && image->localizerImage())
            image->localizerImage()->setCorner(corner);
    }
}

// Steps to the next localizer of the current study, in list order and round the end. It does
// nothing while the study has no active localizer.
void ZeGridBoxItem::localizerChanged()
{
    const QString study = m_currentStudyUid;
    QPointer<ZeLocalizer> active = findActiveLocalizer(m_localizers, study);
    if (!active || !active->image)
        return;
    int index = -1;
    for (int i = 0; i < m_localizers.size() && index < 0; ++i) {
        const QPointer<ZeLocalizer>& localizer = m_localizers.at(i);
        // The comparison is by key, not by pointer, so the first entry for the same image gives
        // the position. If none is found, index stays -1 and the search below starts at the first
        // entry.
        if (localizer && sameKey(localizer->image, active->image))
            index = i;
    }
    const int n = m_localizers.size();
    for (int step = 1; step <= n; ++step) {
        // With 3 entries and index 2 the steps visit 0, 1 and then 2 again. The last step returns
        // to the active localizer, so a study with a single one selects it anew.
        QPointer<ZeLocalizer> next = m_localizers.at((index + step) % n);
        if (next && next->image && next->studyInstanceUid == study) {
            changeActiveLocalizer(next->image->sopInstanceUid(), next->image->frameNumber(),
                                  next->image->directoryRecordType());
            return;
        }
    }
}
