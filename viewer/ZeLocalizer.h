#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

class ZeDicomImage;

// The plane of one image in patient coordinates, as read from its dataset.
struct ZePlaneGeometry
{
    double row[3] = {0.0, 0.0, 0.0};      // row direction (IOP 0-2)
    double column[3] = {0.0, 0.0, 0.0};   // column direction (IOP 3-5)
    double normal[3] = {0.0, 0.0, 0.0};   // row x column
    double position[3] = {0.0, 0.0, 0.0}; // IPP of the first pixel
    quint16 rows = 0;
    quint16 columns = 0;
    double rowSpacing = 0.0;
    double columnSpacing = 0.0;
    double height = 0.0; // rows x row spacing (mm)
    double width = 0.0;  // columns x column spacing (mm)
};

// A localizer (scout) known to a grid box: its image, its study and whether
// its lines are the ones drawn for that study.
//
// The localizer owns one reference on its image. An image delivered by the
// cache worker stays the worker's: at the end the reference goes back the way
// a cell gives it back (to the worker's thread, then released). Only an image
// the localizer owns (its own clone) is deleted at its last release.
class ZeLocalizer : public QObject
{
    Q_OBJECT

public:
    ZeLocalizer(ZeDicomImage* image, QObject* parent = nullptr);
    ~ZeLocalizer() override;

    ZeDicomImage* image = nullptr;
    QString studyInstanceUid;
    bool active = false;

    void setActive(bool on) { active = on; }

    // The thread the image goes back to when the localizer lets it go (the
    // cache worker's; none: the reference is only released).
    void setReturnThread(QThread* thread) { m_returnThread = thread; }
    // The image is the localizer's own copy, deleted at its last release.
    void setOwnsImage(bool owns) { m_ownsImage = owns; }
    bool ownsImage() const { return m_ownsImage; }

    // Fills plane() from the image's dataset; false when the plane is not
    // defined (a value missing or not finite, a pixel spacing of 0, no file).
    bool planeGeometry(ZeDicomImage* image);
    const ZePlaneGeometry& plane() const { return m_plane; }
    static bool readPlane(ZeDicomImage* image, ZePlaneGeometry* plane);

    // The four corners of the image's plane in this localizer's pixel grid
    // (corner i at rows[i], columns[i]); false, the arrays untouched, when a
    // plane is not defined or a corner lies beyond +-1,000,000 pixels.
    bool projectImage(ZeDicomImage* image, int rows[4], int columns[4]);

private:
    ZePlaneGeometry m_plane;
    QPointer<QThread> m_returnThread;
    bool m_ownsImage = false;
};

// Middle points of the edge from corner 0 to corner 3 (rowA, columnA) and of
// the edge from corner 1 to corner 2 (rowB, columnB).
void rectangleCenters(const int rows[4], const int columns[4], int& rowA, int& columnA, int& rowB,
                      int& columnB);

// How a localizer picture is mirrored (1 left-right, 2 top-bottom): only an
// X-Ray 3D craniofacial image when HANGING_PROTOCOL "3DCF" is 1
// (`craniofacial`), by the orientation letters it shows below, left and right
// of itself. The screen and the printed pages mirror alike through it.
int localizerFlips(const ZeDicomImage* localizer, bool craniofacial);

// The middle of two pixel positions, rounded toward the smaller one.
int localizerMiddle(int a, int b);

// The first alive active localizer of the study; null for an empty list or
// study UID.
QPointer<ZeLocalizer> findActiveLocalizer(QList<QPointer<ZeLocalizer>> list, QString studyUid);
// The first alive localizer of the study whose image has that SOP instance UID.
QPointer<ZeLocalizer> findLocalizer(QList<QPointer<ZeLocalizer>> list, QString sopInstanceUid,
                                    QString studyUid);
