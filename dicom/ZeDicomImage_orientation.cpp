// Patient orientation, orientation markers, rotation and the localizer link.
#include "ZeDicomImage.h"
#include "ZeSopClassUids.h"

#include "ZeDicom.h"
#include "ZeFileLock.h"
#include "ZeGridItem.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcitem.h"
#include "dcmtk/dcmdata/dcsequen.h"
#include "dcmtk/dcmdata/dcstack.h"

#include <QApplication>
#include <QThread>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Separates the images whose edge letters are computed from direction vectors from those whose
// letters are taken from the dataset as text. It also decides which UID links an image to its
// localizer.
bool computesMarkers(const QString& modality)
{
    return modality == QLatin1String("MR") || modality == QLatin1String("CT") ||
           modality == QLatin1String("DX");
}

// The order of the arguments matters: row times column gives the image normal, and swapping them
// reverses it.
ZeVector3 cross(const ZeVector3& a, const ZeVector3& b)
{
    return ZeVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

ZeVector3 normalised(const ZeVector3& v)
{
    // A zero vector has no direction and is returned as it is, which avoids a division by zero.
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0.0)
        return v;
    return ZeVector3(v.x / length, v.y / length, v.z / length);
}

// Every occurrence of the attribute anywhere in the dataset, in DCMTK's search order.
std::vector<DcmElement*> allOccurrences(DcmItem* dataset, const DcmTagKey& tag)
{
    std::vector<DcmElement*> found;
    DcmStack stack;
    // The stack remembers the last hit, so each call goes on behind it; OFTrue makes the search
    // enter sequences.
    while (dataset->search(tag, stack, ESM_afterStackTop, OFTrue).good()) {
        DcmObject* object = stack.top();
        // Only a leaf may be cast to an element here. The pointers still belong to the dataset and
        // are valid only as long as it keeps them.
        if (object && object->isLeaf())
            found.push_back(static_cast<DcmElement*>(object));
    }
    return found;
}

} // namespace

void ZeDicomImage::readOrientation()
{
    if (!m_dicomObject)
        return;
    // Only noted under the lock; the markers are updated after its release, since that work needs
    // the members alone and may reach into the cell.
    bool markers = false;
    {
        ZeFileLock lock(m_dicomObject.data());
        DcmDataset* data = m_dicomObject->dataset();
        if (!data)
            return;
        if (computesMarkers(m_modality)) {
            Float64 first = 0.0;
            // The first value decides whether the attribute counts as present. Later values that
            // cannot be read become 0, so nothing is left over from an earlier read.
            if (data->findAndGetFloat64(DCM_ImageOrientationPatient, first, 0, OFFalse).good()) {
                m_imageOrientation[0] = first;
                for (unsigned long i = 1; i < 6; ++i) {
                    Float64 value = 0.0;
                    if (data->findAndGetFloat64(DCM_ImageOrientationPatient, value, i, OFFalse).bad())
                        value = 0.0;
                    m_imageOrientation[i] = value;
                }
                markers = true;
            } else if (m_dicomObject->stringValue("SOPClassUID") == QLatin1String(kXRay3DCraniofacial)) {
                // One occurrence per frame in the functional groups, matched
                // to the frames from the end.
                const int frames = m_dicomObject->numberOfFrames();
                auto frameOccurrence = [&](const DcmTagKey& tag) -> DcmElement* {
                    const std::vector<DcmElement*> found = allOccurrences(data, tag);
                    // With 10 frames and 11 occurrences, frame 0 takes index 1 and the extra one
                    // at the front is skipped. With 9 occurrences frame 0 would get -1, so it has
                    // none.
                    const int index = m_frameNumber - (frames - int(found.size()));
                    if (index < 0 || index >= int(found.size()))
                        return nullptr;
                    return found[size_t(index)];
                };
                if (DcmElement* orientation = frameOccurrence(DCM_ImageOrientationPatient)) {
                    Float64 first = 0.0;
                    if (orientation->getFloat64(first, 0).good()) {
                        for (unsigned long i = 0; i < 6; ++i) {
                            Float64 value = 0.0;
                            if (orientation->getFloat64(value, i).bad())
                                value = 0.0;
                            m_imageOrientation[i] = value;
                        }
                        markers = true;
                    }
                }
                // Read independently of the orientation: a frame may have one without the other,
                // and the position alone does not bring up markers.
                if (DcmElement* position = frameOccurrence(DCM_ImagePositionPatient)) {
                    for (unsigned long i = 0; i < 3; ++i) {
                        Float64 value = 0.0;
                        if (position->getFloat64(value, i).bad())
                            value = 0.0;
                        m_imagePosition[i] = value;
                    }
                }
            }
        } else {
            const char* text = nullptr;
            if (data->findAndGetString(DCM_PatientOrientation, text, OFTrue).good() && text && *text) {
                // The text points into the dataset, so it is copied into strings while the lock is
                // held.
                const QStringList parts =
                    QString::fromLatin1(text).split(QLatin1Char('\\'), Qt::KeepEmptyParts);
                // Only a value with exactly two parts is taken: L\P gives L for the row and P for
                // the column.
                if (parts.size() == 2) {
                    m_patientOrientationRow = parts.at(0);
                    m_patientOrientationColumn = parts.at(1);
                }
            }
        }
    }
    if (markers)
        updateOrientationMarkers();
}

// Writes up to three letters and a terminator, so out needs room for four characters. The
// strongest direction comes first: (0.9, 0, -0.4) gives LF, and with opposite set RH.
void ZeDicomImage::orientationLabel(char* out, const double v[3], bool opposite)
{
    if (!out)
        return;
    out[0] = '\0';
    if (!v)
        return;
    // The sign changes only the choice of letters; the sizes compared below are the same for both
    // directions.
    const double sign = opposite ? -1.0 : 1.0;
    const char letterX = sign * v[0] < 0.0 ? 'R' : 'L';
    const char letterY = sign * v[1] < 0.0 ? 'A' : 'P';
    const char letterZ = sign * v[2] < 0.0 ? 'F' : 'H';
    float x = std::fabs(float(v[0]));
    float y = std::fabs(float(v[1]));
    float z = std::fabs(float(v[2]));
    int n = 0;
    // Each round takes the largest component left and sets it to zero so that the next round finds
    // the following one. Components of 0.2 or less give no letter, and on a tie x goes before y
    // and y before z.
    for (int round = 0; round < 3; ++round) {
        if (x > 0.2f && x >= y && x >= z) {
            out[n++] = letterX;
            x = 0.0f;
        } else if (y > 0.2f && y >= x && y >= z) {
            out[n++] = letterY;
            y = 0.0f;
        } else if (z > 0.2f && z >= x && z >= y) {
            out[n++] = letterZ;
            z = 0.0f;
        } else {
            break;
        }
    }
    out[n] = '\0';
}

// Multiplies the vector by the rotation matrix for an axis and an angle in radians,
// counterclockwise when seen against the axis. A quarter turn about z takes (1, 0, 0) to (0, 1,
// 0). The axis may have any length except zero.
ZeVector3 rotateAroundAxis(double vx, double vy, double vz, double angle, double ax, double ay, double az)
{
    const ZeVector3 axis = normalised(ZeVector3(ax, ay, az));
    const double x = axis.x, y = axis.y, z = axis.z;
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    return ZeVector3((t * x * x + c) * vx + (t * x * y - s * z) * vy + (t * x * z + s * y) * vz,
                     (t * x * y + s * z) * vx + (t * y * y + c) * vy + (t * y * z - s * x) * vz,
                     (t * x * z - s * y) * vx + (t * y * z + s * x) * vy + (t * z * z + c) * vz);
}

// Returns the patient directions towards the right and the bottom of the screen and their normal,
// three numbers each in this order, with flips and rotation taken into account.
std::array<double, 9> ZeDicomImage::orientationAfterTransform() const
{
    ZeVector3 r(m_imageOrientation[0], m_imageOrientation[1], m_imageOrientation[2]);
    ZeVector3 c(m_imageOrientation[3], m_imageOrientation[4], m_imageOrientation[5]);
    double angle = rotation();
    // Two flips together equal half a turn, so the angle takes them over and the vectors stay. A
    // single flip reverses just one direction.
    if (m_horizontalFlip && m_verticalFlip) {
        angle += 180.0;
    } else if (m_horizontalFlip) {
        r = ZeVector3(-r.x, -r.y, -r.z);
    } else if (m_verticalFlip) {
        c = ZeVector3(-c.x, -c.y, -c.z);
    }
    // Computed after the flips, because a single flip also reverses the normal and with it the
    // sense of the turn.
    const ZeVector3 n = cross(r, c);
    // Negative because turning the picture clockwise moves the screen's edges the other way across
    // the anatomy. With row (1, 0, 0) and column (0, 1, 0), a turn of 90 degrees makes the right
    // direction (0, -1, 0), so A stands at the right.
    const double theta = -angle * double(float(M_PI / 180.0));
    const ZeVector3 r2 = normalised(rotateAroundAxis(r.x, r.y, r.z, theta, n.x, n.y, n.z));
    const ZeVector3 c2 = normalised(rotateAroundAxis(c.x, c.y, c.z, theta, n.x, n.y, n.z));
    const ZeVector3 n2 = normalised(cross(r2, c2));
    return {{r2.x, r2.y, r2.z, c2.x, c2.y, c2.z, n2.x, n2.y, n2.z}};
}

void ZeDicomImage::updateOrientationMarkers()
{
    const std::array<double, 9> o = orientationAfterTransform();
    char left[4], right[4], top[4], bottom[4];
    // The row direction points to the right edge, so the left edge shows its opposite; the column
    // direction does the same for bottom and top.
    orientationLabel(left, &o[0], true);
    orientationLabel(right, &o[0], false);
    orientationLabel(top, &o[3], true);
    orientationLabel(bottom, &o[3], false);
    setOrientationMarkers(QString::fromLatin1(left), QString::fromLatin1(right), QString::fromLatin1(top),
                          QString::fromLatin1(bottom));
}

void ZeDicomImage::setOrientationMarkers(const QString& left, const QString& right, const QString& top,
                                         const QString& bottom)
{
    // Ties the letters of an edge to the members they belong to, so that one loop can serve the
    // four edges.
    struct Edge
    {
        const QString& letters;
        QString& first;
        QString& current;
        QPointer<ZeAnnotationFixedText>& marker;
        void (ZeDicomImage::*setter)(QPointer<ZeAnnotationFixedText>);
    };
    Edge edges[] = {
        {top, m_topOrientation, m_currentTop, m_topOrientationText, &ZeDicomImage::setTopOrientationText},
        {left, m_leftOrientation, m_currentLeft, m_leftOrientationText, &ZeDicomImage::setLeftOrientationText},
        {right, m_rightOrientation, m_currentRight, m_rightOrientationText,
         &ZeDicomImage::setRightOrientationText},
        {bottom, m_bottomOrientation, m_currentBottom, m_bottomOrientationText,
         &ZeDicomImage::setBottomOrientationText},
    };
    // Text items need the widgets' application object and the GUI thread: a
    // text item laid out in the loader thread keeps that thread's font
    // engines, which its font cache frees while the GUI still paints with
    // them. Elsewhere (the loader, a command-line tool) only the letters are
    // kept, and the cell makes the markers when it places the image.
    // Markers of an item that another thread owns are that thread's: the
    // letters are kept, and the markers follow when the item is placed again.
    const bool canMakeText = mayTouchTexts();
    bool changed = false;
    for (Edge& edge : edges) {
        // Empty letters leave the edge untouched, so an existing marker keeps its text.
        if (edge.letters.isEmpty())
            continue;
        // The first letters an edge receives are kept for good, while the current ones follow
        // later turns and flips.
        if (edge.first.isEmpty())
            edge.first = edge.letters;
        edge.current = edge.letters;
        if (!canMakeText)
            continue;
        if (edge.marker) {
            // An unchanged text is not set again, which also spares the cell a new placement.
            if (edge.marker->toPlainText() != edge.letters) {
                edge.marker->setPlainText(edge.letters);
                changed = true;
            }
        } else {
            // Like the other texts, a marker is no QObject child of the
            // image: it stays in the GUI thread when the image goes back to
            // the loader, and the image's destructor lets it go there.
            auto* marker = new ZeAnnotationFixedText(0, nullptr);
            marker->setPlainText(edge.letters);
            (this->*edge.setter)(marker);
            changed = true;
        }
    }
    // A turn or a flip changes the letters of an image on view: its cell
    // places them at their edges again at once.
    if (changed && canMakeText) {
        // An image that is in no cell has nothing to place.
        if (ZeGridItem* owner = cell())
            owner->placeOrientationTexts();
    }
}

QString ZeDicomImage::currentOrientation(Qt::Edge edge) const
{
    // Gives the letters after the latest turn or flip, even where no text item could be made for
    // them.
    switch (edge) {
    case Qt::TopEdge:
        return m_currentTop;
    case Qt::LeftEdge:
        return m_currentLeft;
    case Qt::RightEdge:
        return m_currentRight;
    case Qt::BottomEdge:
        return m_currentBottom;
    }
    return QString();
}

void ZeDicomImage::refreshOrientationMarkers()
{
    if (computesMarkers(m_modality))
        updateOrientationMarkers();
}

namespace {

void replaceMarker(QPointer<ZeAnnotationFixedText>& slot, QPointer<ZeAnnotationFixedText> text)
{
    // Deletes the old marker only if it is a different one; otherwise the item being stored would
    // be destroyed. The slot is null if the marker was deleted elsewhere, and passing a null text
    // removes the present marker.
    if (slot && slot != text)
        delete slot.data();
    slot = text;
}

} // namespace

void ZeDicomImage::setLeftOrientationText(QPointer<ZeAnnotationFixedText> text)
{
    // The slot takes the marker over: the next call with another one deletes it. The three setters
    // below work the same way.
    replaceMarker(m_leftOrientationText, text);
}

void ZeDicomImage::setRightOrientationText(QPointer<ZeAnnotationFixedText> text)
{
    replaceMarker(m_rightOrientationText, text);
}

void ZeDicomImage::setBottomOrientationText(QPointer<ZeAnnotationFixedText> text)
{
    replaceMarker(m_bottomOrientationText, text);
}

void ZeDicomImage::setTopOrientationText(QPointer<ZeAnnotationFixedText> text)
{
    replaceMarker(m_topOrientationText, text);
}

void ZeDicomImage::rotateBy(double degrees)
{
    // NaN or infinity would spoil the angle for later turns too, since each turn adds to the
    // present one.
    if (!std::isfinite(degrees))
        return;
    // Set again at each turn, so that the centre follows the present size of the image. The sum is
    // then reduced: 350 plus 20 gives 10.
    setTransformOriginPoint(m_boundingRectangle.width() / 2.0, m_boundingRectangle.height() / 2.0);
    // QGraphicsItem keeps the rotation within (-360, 360).
    setRotation(std::fmod(rotation() + degrees, 360.0));
    // Must follow setRotation(), because the letters are computed from the item's present
    // rotation.
    if (computesMarkers(m_modality))
        updateOrientationMarkers();
}

// Only stores the angle and updates its text; the item itself is turned by rotateBy(). The member
// keeps the full value, while the text gets whole degrees cut towards zero: 725.5 is shown as 5
// and -370 as -10.
void ZeDicomImage::setRotationAngle(double degrees)
{
    m_rotationAngle = degrees;
    // Reduced before the cast, so that huge angles cannot overflow the int.
    const double reduced = std::isfinite(degrees) ? std::fmod(degrees, 360.0) : 0.0;
    updateRotationText(int(reduced));
}

void ZeDicomImage::readLocalizerReference(const QString& uid)
{
    if (!m_dicomObject)
        return;
    // A UID handed in takes precedence, and the dataset is then not read.
    if (!uid.isEmpty()) {
        m_localizerReferenceUid = uid;
        return;
    }
    QString value;
    {
        ZeFileLock lock(m_dicomObject.data());
        DcmDataset* data = m_dicomObject->dataset();
        if (!data)
            return;
        const char* text = nullptr;
        // These modalities refer to an image by its instance UID, taken from the first item of the
        // sequence; others use the frame of reference. The sequence may lie nested in the dataset,
        // its UID must lie directly in the item.
        if (computesMarkers(m_modality)) {
            DcmSequenceOfItems* sequence = nullptr;
            if (data->findAndGetSequence(DCM_ReferencedImageSequence, sequence, OFTrue).good() && sequence &&
                sequence->card() > 0) {
                DcmItem* item = sequence->getItem(0);
                if (item && item->findAndGetString(DCM_ReferencedSOPInstanceUID, text, OFFalse).good() &&
                    text)
                    value = QString::fromLatin1(text);
            }
        } else if (data->findAndGetString(DCM_FrameOfReferenceUID, text, OFFalse).good() && text) {
            // Copied while the lock is held, because the text belongs to the dataset.
            value = QString::fromLatin1(text);
        }
    }
    // If nothing was found, an earlier reference is kept instead of being cleared.
    if (!value.isEmpty())
        m_localizerReferenceUid = value;
}
