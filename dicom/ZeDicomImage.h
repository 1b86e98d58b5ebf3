#pragma once

#include "ZeBufferElement.h"
#include "ZeCalibrationRegion.h"
#include "ZeReferenceCounting.h"
#include "ZeVector3.h"

#include "ZeAnnotationFixedText.h"
#include "ZeAnnotationText.h"
#include "ZeLocalizerImage.h"
#include "ZeNoteRegion.h"
#include "ZeRules.h"

#include <QByteArray>
#include <QGraphicsObject>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QReadWriteLock>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QTransform>
#include <QVariant>
#include <QVector>
#include <qopengl.h>

#include <array>
#include <memory>

class DicomImage;
class QOpenGLContext;
class QOpenGLFunctions_1_1;
class QThread;
class ZeDicom;
class ZeGridItem;
class ZeMeasureRegion;
class ZeRuleGrid;
struct ZeWindowPreview;

// The graphics item that shows one frame of one DICOM object in a cell, a
// preview, the print preview or an export.
//
// It is built by the cache worker in the worker's thread, moved to the GUI
// thread when it is delivered and deleted when nobody references it. It holds
// one reference on its ZeDicom for its whole life; every reference on the item
// also pins the ZeDicom. The DCMTK image of the current frame is made on
// demand and dropped 3000 ms after its last use; the display choices (window,
// VOI, presentation state, colour table, flips, inversion) live in the item
// and are applied again whenever the frame is rendered again.
//
// Apart from addRef/release and the thread calls (ownerThread, the moves and
// the delivery protocol below), the item is used only by the thread that owns
// it. Its text items (overlay texts, orientation markers, status marks) are
// made and changed only in the GUI thread while the GUI thread owns the item;
// elsewhere only their values are kept.
class ZeDicomImage : public QGraphicsObject, public ZeReferenceCounting
{
    Q_OBJECT

public:
    ZeDicomImage(ZeDicom* dicom, bool notOnMedium = false, bool rawData = false, bool mpegVideo = false,
                 QGraphicsItem* parent = nullptr);
    ~ZeDicomImage() override;

    // --- QGraphicsItem --------------------------------------------------
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // --- Reference counting: every reference also pins the ZeDicom -------
    void addRef() override;
    bool release() override;

    // --- Threads ---------------------------------------------------------
    QThread* ownerThread();
    void moveToThreadLocked(QThread* target);
    // The move between the cache worker and its requester, under the thread
    // lock. The worker keeps one reference of its own on each image its nodes
    // hold (takeWorkerReference, dropWorkerReference). A delivery moves the
    // image to the requester's thread, counts it as on its way and takes the
    // delivery reference (sendToThread); the requester ends it with
    // deliveryDone. releaseToWorker gives back a reference the requester's
    // side took. Whenever the requester's side lets go of its last reference
    // and no answer carrying the image is on its way, the image goes back to
    // the worker's thread; so an answer never reaches its receiver with an
    // image that has left the receiver's thread meanwhile.
    void takeWorkerReference();
    bool dropWorkerReference();
    void sendToThread(QThread* target);
    bool deliveryDone(QThread* worker);
    bool releaseToWorker(QThread* worker);
    int deliveriesOnTheirWay();

    // --- The DCMTK image of the current frame ----------------------------
    // Created on demand; every call restarts the 3000 ms release timer.
    DicomImage* dicomImage();
    DicomImage* createDicomImage();
    void startReleaseTimer();
    // Builds the DCMTK images that the given items (owned by the calling
    // thread) lack, several at once when the process may use more than one
    // processor; each built one is then used once, so that its release timer
    // runs. A series-wide window change re-renders every image of the page,
    // and after 3000 ms without use each must be built again from its file.
    static void prepareDicomImages(const QList<ZeDicomImage*>& items);
    bool hasDicomImage() const { return m_dicomImage != nullptr; }

    // An independent copy for a second cell or for printing (count 0, owned
    // by the calling thread).
    ZeDicomImage* clone(bool copyDicomImage);

    // The MPEG-2 stream of a video object (every fragment, in order).
    bool loadVideoData();
    QByteArray videoData() const { return m_videoData; }

    // --- Identity --------------------------------------------------------
    bool isInBufferList(const QList<tag_BUFFER_ELEMENT>& list) const;
    int indexInBufferList(const QList<tag_BUFFER_ELEMENT>& list) const;
    tag_BUFFER_ELEMENT element() const;

    QString sopInstanceUid() const { return m_sopInstanceUid; }
    QString directoryRecordType() const { return m_directoryRecordType; }
    QString modality() const { return m_modality; }
    QString sopClassUid() const { return m_sopClassUid; }
    QString studyInstanceUid() const { return m_studyInstanceUid; }
    QString localizerReferenceUid() const { return m_localizerReferenceUid; }
    QVector<QRgb> greyTable() const { return m_greyTable; }
    QPointer<ZeDicom> dicom() const { return m_dicomObject; }

    // --- Rendering and painting ------------------------------------------
    // The current frame as it is shown, without flips and inversion; a null
    // image when nothing can be rendered.
    QImage renderImage(bool useDefaultWindow, bool plainGrey);
    // The depth in bits of the DCMTK output; *size receives the size of the
    // output buffer in bytes (0 without an image).
    int outputDepth(DicomImage* image, int* size);
    // The frame written by DCMTK into a new buffer; null for placeholders,
    // without a DCMTK image, on an allocation failure or a failed call.
    std::unique_ptr<uchar[]> outputData(DicomImage* image = nullptr);
    // Wraps a buffer of outputData() (0 width or height: the frame's size).
    // The image owns the buffer from then on.
    QImage toQImage(std::unique_ptr<uchar[]> buffer, bool applyColorTable, double width = 0,
                    double height = 0);
    void applyTransforms(QImage& image);
    QImage renderTransformed();
    bool applyWindow(DicomImage* image, double center, double width);
    bool setDisplayImage(const QImage& image);
    void updateDisplayImage();
    // The display image; one that lags behind a window drag is rendered first.
    QImage displayImage() const;
    // Painting on a view through the kept scaled copy (on by default), and
    // how many such copies were made: for tests and benchmarks.
    static void setPaintCacheEnabled(bool enabled);
    static long paintCacheBuilds();
    // Window previews painted during drags (below): for tests and benchmarks.
    static long windowPreviews();
    QImage noImageOnMediumPlaceholder();
    QImage rawDataPlaceholder();
    // Shown for a frame that cannot be decoded, with the reason (frameError).
    QImage undecodablePlaceholder();

    // --- Display operations ------------------------------------------------
    QImage setWindow(double center, double width, bool updateTexts);
    bool shiftWindow(int dx, int dy);
    QImage dragWindow(const QPoint& p1, const QPoint& p2);
    // A window drag's step that leaves the frame unrendered: the window moves
    // as by dragWindow, and a view that shows the image reduced paints the
    // new window from a copy of the modality values kept at its own size
    // (within one grey level of the rendered frame reduced the same way).
    // False, with nothing changed, when the frame cannot be shown so (colour,
    // presentation state, 10 bits, a colour table, overlays, VOI LUT or
    // presentation LUT functions that are not linear): dragWindow then.
    bool previewWindowDrag(const QPoint& p1, const QPoint& p2);
    // The end of such a drag: the frame rendered through the window once, as
    // the display image. Nothing when no step is pending.
    void settleWindowPreview();
    bool windowPreviewPending() const { return m_windowLag; }
    QImage setVoiLut(bool use, int index);
    void setVoiLutApplied(bool on);
    bool prefersStoredVoiLut();
    void applyPresentationState(bool on);
    bool checkPresentationState();
    int bitsStored();
    void setColorTable(const QVector<QRgb>& table, int index);
    void invert();
    void setHorizontalFlip(bool on);
    void setVerticalFlip(bool on);
    bool subtract(const QImage& other);
    // The probe's values: the stored frame's pixel that contains the display
    // point, after the modality transformation (grey), or its red, green and
    // blue from 0 to 255 as DCMTK renders them to 8 bits (a palette's 16-bit
    // entries, 16-bit RGB samples, taken down as the shown picture is); the
    // aspect correction's resampling plays no part. 0, or false, outside the
    // frame and without pixels.
    qint64 pixelValue(const QPointF& position);
    bool pixelColour(const QPointF& position, qint64* red, qint64* green, qint64* blue);
    bool isMammography() const;

    // --- Pixel spacing and calibration regions -----------------------------
    void readPixelSpacing();
    QList<ZeCalibrationRegion> measurementRegions() const { return m_measurementRegions; }
    ZeCalibrationRegion ultrasoundRegion(int id) const;
    void setManualCalibration(double x, double y);
    void updatePixelSpacingTexts(bool manual);
    void createCalibratedManuallyText();
    void createPixelSpacingXText();
    void createPixelSpacingYText();
    void createMeasureRegions();
    void createNoteRegion();
    ZeMeasureRegion* measureRegion(int id) const;
    void removeMeasureRegions();
    QPointer<ZeAnnotationText> calibrationTextItem() const { return m_calibrationTextItem; }
    QPointer<ZeAnnotationText> calibrationPsXItem() const { return m_calibrationPsXItem; }
    QPointer<ZeAnnotationText> calibrationPsYItem() const { return m_calibrationPsYItem; }
    QPointer<ZeNoteRegion> noteRegion() const { return m_noteRegion; }
    bool calibratedManually() const { return m_calibratedManually; }

    // --- Patient orientation and rotation ----------------------------------
    void readOrientation();
    void orientationLabel(char* out, const double v[3], bool opposite);
    std::array<double, 9> orientationAfterTransform() const;
    void updateOrientationMarkers();
    void setOrientationMarkers(const QString& left, const QString& right, const QString& top,
                               const QString& bottom);
    void setLeftOrientationText(QPointer<ZeAnnotationFixedText> text);
    void setRightOrientationText(QPointer<ZeAnnotationFixedText> text);
    void setBottomOrientationText(QPointer<ZeAnnotationFixedText> text);
    void setTopOrientationText(QPointer<ZeAnnotationFixedText> text);
    QPointer<ZeAnnotationFixedText> leftOrientationText() const { return m_leftOrientationText; }
    QPointer<ZeAnnotationFixedText> rightOrientationText() const { return m_rightOrientationText; }
    QPointer<ZeAnnotationFixedText> bottomOrientationText() const { return m_bottomOrientationText; }
    QPointer<ZeAnnotationFixedText> topOrientationText() const { return m_topOrientationText; }
    QString leftOrientation() const { return m_leftOrientation; }
    QString rightOrientation() const { return m_rightOrientation; }
    QString bottomOrientation() const { return m_bottomOrientation; }
    // The letters the left, right, top and bottom edge show now (after the
    // rotation and flips), whether or not their marker items exist yet.
    QString currentOrientation(Qt::Edge edge) const;
    // Makes or refreshes the marker items from the current transform. The
    // items are text layouts: only the GUI thread makes them (the loader
    // keeps the letters), and the cell calls this when it places the image.
    void refreshOrientationMarkers();
    // {row, column} of PatientOrientation; empty when absent.
    QStringList patientOrientation() const;
    void rotateBy(double degrees);
    void setRotationAngle(double degrees);
    double rotationAngle() const { return m_rotationAngle; }
    void readLocalizerReference(const QString& uid);

    // --- Overlay texts -----------------------------------------------------
    QPointer<ZeAnnotationText> windowLevelText();
    QPointer<ZeAnnotationText> windowMinText();
    QPointer<ZeAnnotationText> windowCenterText();
    QPointer<ZeAnnotationText> windowMaxText();
    void updateWindowLevelText(double center, double width);
    void updateWindowMinText();
    void updateWindowCenterText();
    void updateWindowMaxText();
    QPointer<ZeAnnotationText> rotationText();
    QPointer<ZeAnnotationText> zoomText();
    void updateRotationText(int degrees);
    // No angle shown: the image stands as it came, no turn recorded for it.
    void clearRotationText();
    void updateZoomText();
    void setDisplayedZoom(double zoom);
    double displayedZoom() const { return m_displayedZoom; }
    void createGspsEightBitText();
    void createVoiLutText();
    void createHorizontalFlipMark();
    void createVerticalFlipMark();
    QPointer<ZeAnnotationText> horizontalFlipItem() const { return m_horizontalFlipItem; }
    QPointer<ZeAnnotationText> verticalFlipItem() const { return m_verticalFlipItem; }
    QPointer<ZeAnnotationText> voiLutTextItem() const { return m_voiLutTextItem; }
    QPointer<ZeAnnotationText> gspsTextItem() const { return m_gspsTextItem; }
    void scaleToFit(int width, int height, bool withRulers);

    // --- Rule grid ---------------------------------------------------------
    void setRuleGridVisible(bool on);
    void createRuleGrid();
    bool hasRuleGrid() const;
    bool isRuleGridVisible() const { return m_ruleGridVisible; }

    // --- Identity, frame selection and accessors ---------------------------
    void setSopInstanceUid(const QString& uid);
    void setDirectoryRecordType(const QString& type);
    void setImageNumber(int number) { m_imageNumber = number; }
    void setOriginalNumber(int number) { m_originalNumber = number; }
    void setMultiFrame(bool on) { m_multiFrame = on; }
    void setStructuredReport(bool on) { m_structuredReport = on; }
    void setMpegVideo(bool on) { m_mpegVideo = on; }
    void setTenBitMode(bool on) { m_tenBitMode = on; }
    void setPresentationStateEnabled(bool on) { m_presentationStateEnabled = on; }
    void setPresentationStatePath(const QString& path);
    void setFrame(int frame);
    // Takes `frame` as one that cannot be made, for `reason` (a damaged file
    // found before decoding): the item shows the undecodable placeholder and
    // never asks DCMTK for that frame.
    void setUndecodableFrame(int frame, const QString& reason);
    // An item for a file that could not be read at all (it has no DICOM
    // object): it shows the undecodable placeholder with `reason`, and
    // `file` names the file on the medium.
    void setUnreadableFile(int frame, const QString& reason, const QString& file);
    QString unreadableFile() const { return m_unreadableFile; }
    void setLocalizerImage(QPointer<ZeLocalizerImage> image);
    void setZoomLimit(double zoom) { m_zoomLimit = zoom; }

    QString presentationStatePath() const { return m_presentationStatePath; }
    void window(double* center, double* width) const;
    bool hasColorTable() const { return !m_currentColorTable.isEmpty(); }
    QVector<QRgb> colorTable() const { return m_currentColorTable; }
    bool hasPresentationState() const { return m_presentationStateApplies; }
    bool isTransformed() const;
    bool usesVoiLut();
    QPointer<ZeLocalizerImage> localizerImage() const { return m_localizerImage; }
    QRgb displayPixelAt(const QPoint& p) const;
    void releaseTexture();

    int frameNumber() const { return m_frameNumber; }
    int imageNumber() const { return m_imageNumber; }
    int originalNumber() const { return m_originalNumber; }
    bool isMultiFrame() const { return m_multiFrame; }
    bool isStructuredReport() const { return m_structuredReport; }
    bool isMpegVideo() const { return m_mpegVideo; }
    bool isRawData() const { return m_rawData; }
    bool isNotOnMedium() const { return m_notOnMedium; }
    // A placeholder item (raw data, a file missing from the medium, a frame
    // that cannot be decoded): a picture of a message, with no pixels, no
    // window and no display changes of its own.
    bool isPlaceholder() const { return m_rawData || m_notOnMedium || m_undecodable; }
    // The frame could not be decoded: its picture is only the message, and
    // `frameError` says why (empty when no reason is known).
    bool isUndecodable() const { return m_undecodable; }
    QString frameError() const { return m_frameError; }
    bool tenBitMode() const { return m_tenBitMode; }
    bool presentationStateEnabled() const { return m_presentationStateEnabled; }
    bool isVoiLutApplied() const { return m_voiLutApplied; }
    bool isSubtracted() const { return m_subtracted; }
    bool isInverted() const { return m_inverted; }
    bool horizontalFlip() const { return m_horizontalFlip; }
    bool verticalFlip() const { return m_verticalFlip; }
    int colorTableIndex() const { return m_colorTableIndex; }
    bool isMonochrome() const { return m_monochrome; }
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    double defaultWindowCenter() const { return m_defaultWindowCenter; }
    double defaultWindowWidth() const { return m_defaultWindowWidth; }
    double zoomLimit() const { return m_zoomLimit; }
    bool userSelection() const { return m_userSelection; }
    std::array<double, 3> imagePosition() const { return m_imagePosition; }
    std::array<double, 6> imageOrientation() const { return m_imageOrientation; }

    // --- State kept for the cells, boxes, print and export -----------------
    bool measuresApplied() const { return m_measuresApplied; }
    void setMeasuresApplied(bool on) { m_measuresApplied = on; }
    bool isLocalizer() const { return m_localizer; }
    void setLocalizer(bool on) { m_localizer = on; }
    bool isMammographyArranged() const { return m_mammographyArranged; }
    void setMammographyArranged(bool on) { m_mammographyArranged = on; }
    bool isCraniofacialArranged() const { return m_craniofacialArranged; }
    void setCraniofacialArranged(bool on) { m_craniofacialArranged = on; }
    bool cachedAnnotationValue(const QString& keyword, QString* text) const;
    void cacheAnnotationValue(const QString& keyword, const QString& text);
    // Columns and Rows of the dataset as read by the constructor (0 without one).
    double pixelColumns() const { return m_pixelColumns; }
    double pixelRows() const { return m_pixelRows; }
    // Item coordinates are display pixels: a non-square pixel aspect is
    // corrected by giving the picture more rows or more columns than the
    // dataset.
    // These convert between display pixels and the dataset's pixels and
    // give the millimetres of one display pixel; measures, rulers, the probe
    // and calibration go through them.
    double displayRowsPerRow() const;
    double displayColumnsPerColumn() const;
    QPointF toDicomPixel(const QPointF& display) const;
    QPointF toDisplayPixel(const QPointF& dicom) const;
    void displaySpacing(double spacingX, double spacingY, double* displayX, double* displayY) const;
    // The inverse: the dataset's spacing of a display pixel's.
    void datasetSpacing(double displayX, double displayY, double* spacingX, double* spacingY) const;
    // The size the image was last fitted to in its cell.
    QSizeF displaySize() const { return m_displaySize; }
    double scaleFactor() const { return m_scaleFactor; }
    void setScaleFactor(double factor) { m_scaleFactor = factor; }
    // The factor of the last scaleToFit.
    double fitScale() const { return m_fitScale; }
    // The horizontal and the vertical ruler.
    QPointer<ZeRules> firstRuler() const { return m_firstRuler; }
    void setFirstRuler(QPointer<ZeRules> ruler) { m_firstRuler = ruler; }
    QPointer<ZeRules> secondRuler() const { return m_secondRuler; }
    void setSecondRuler(QPointer<ZeRules> ruler) { m_secondRuler = ruler; }

public slots:
    void setUserSelection(bool selected);
    void removeDicomImage();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    // Makes the DCMTK image when there is none, with the item's window put
    // back; touches no timer and no geometry.
    void buildDicomImage();

    void paintTenBit(QPainter* painter);
    bool paintFromCache(QPainter* painter);
    bool paintReduced(QPainter* painter, const QRectF& mapped, const QTransform& toDevice);
    // Whether the current frame's window can be previewed (previewWindowDrag).
    bool canPreviewWindow();
    // The pending window painted into m_paintCache at `size` device pixels.
    bool paintWindowPreview(const QSize& size);
    void drawDisplayImage(QPainter* painter) const;
    // The same drawing from `picture`, the display image in another format.
    void drawDisplayImage(QPainter* painter, const QImage& picture) const;
    // The frame as stored (no aspect correction), made on demand and dropped
    // with the shown frame's image; the shown one when they are the same.
    DicomImage* storedImage();
    // The stored sample(s) of the dataset pixel that contains a display
    // point: *count 1 (grey) or 3 (colour planes); *bits, when given, the
    // bits of DCMTK's samples (a palette's entries, not its indices).
    bool storedSamples(const QPointF& position, qint64 samples[3], int* count, int* bits = nullptr);
    // Renders the presentation state for the current frame into buffer (size
    // bytes; none when null) and gives the bitmap's size; false when the state
    // cannot be used for this image.
    bool renderPresentationState(uchar* buffer, int size, int* width, int* height);
    void deleteTexture();
    void setPlaceholderBounds();
    void setVideoBounds();
    bool isPlainRendering() const;
    // Monochrome as DCMTK reads the frame: its image when one is at hand,
    // else the stored PhotometricInterpretation in DCMTK's reading.
    bool readsAsMonochrome();
    void mirrorChildren(bool horizontal);
    void moveMeasurementTexts(bool horizontal, bool on);
    void keepRightEdge(ZeAnnotationText* text, const QString& newText);
    // The window the texts show: the current one for monochrome images, the
    // default one for colour images.
    void ownWindow(double* center, double* width) const;
    // The text of the slot, made (code 0, no parent) when missing.
    ZeAnnotationText* ensureText(QPointer<ZeAnnotationText>& slot);
    void placeRotationText();
    void placeZoomText();
    ZeAnnotationText* createStatusMark(const QString& text, const QColor& colour);
    // Makes the status mark of `slot` through `create` when it is missing;
    // one made while the image stands in a cell that places status marks
    // goes to its line there at once (`place`), as those the cell makes
    // when it shows the image.
    void makeMark(QPointer<ZeAnnotationText>& slot, void (ZeDicomImage::*create)(),
                  void (ZeGridItem::*place)());
    ZeGridItem* cell() const;
    // Whether this thread may make or change the item's text items: the GUI
    // thread of a widgets application, owning the item.
    bool mayTouchTexts();
    // The move itself; the caller holds m_threadLock for writing.
    void moveWithRegions(QThread* target);
    // Back to the worker when nobody else on this side holds the item; the
    // caller holds m_threadLock for writing.
    void returnWhenUnheld(QThread* worker);

    // Members in the order of the class layout.
    QPointer<ZeRules> m_firstRuler;
    QPointer<ZeRules> m_secondRuler;
    QPointer<ZeRuleGrid> m_ruleGrid;
    QPointer<ZeAnnotationText> m_windowLevelText;
    QPointer<ZeAnnotationText> m_windowMaxText;
    QPointer<ZeAnnotationText> m_windowMinText;
    QPointer<ZeAnnotationText> m_windowCenterText;
    QPointer<ZeAnnotationText> m_zoomText;
    QPointer<ZeAnnotationText> m_rotationText;
    QPointer<ZeAnnotationFixedText> m_leftOrientationText;
    QPointer<ZeAnnotationFixedText> m_rightOrientationText;
    QPointer<ZeAnnotationFixedText> m_bottomOrientationText;
    QPointer<ZeAnnotationFixedText> m_topOrientationText;
    QImage m_displayImage;
    // The display image as the view last painted it: smoothly scaled to the
    // part of the device it covers, for as long as neither the picture nor
    // the device transform (up to whole pixels of translation) changes.
    QImage m_paintCache;
    qint64 m_paintCacheKey = 0;
    QTransform m_paintCacheTransform;
    // The copy is a reduction by area averaging (placed at whole device pixels).
    bool m_paintCacheReduced = false;
    // The window moved by a drag step that did not render the frame: the
    // display image shows an earlier window until settleWindowPreview().
    bool m_windowLag = false;
    // The modality values reduced to the painted size, kept for the drag.
    std::shared_ptr<ZeWindowPreview> m_windowPreview;
    DicomImage* m_dicomImage = nullptr;
    bool m_multiFrame = false;
    bool m_structuredReport = false;
    QVector<QRgb> m_currentColorTable;
    QVector<QRgb> m_greyTable;
    std::array<double, 3> m_imagePosition{{0.0, 0.0, 0.0}};
    std::array<double, 6> m_imageOrientation{{0.0, 0.0, 0.0, 0.0, 0.0, 0.0}};
    QString m_patientOrientationRow;
    QString m_patientOrientationColumn;
    int m_frameNumber = 0;
    int m_imageNumber = 0;
    int m_originalNumber = 0;
    double m_defaultWindowCenter = 0.0;
    double m_defaultWindowWidth = 0.0;
    QRectF m_boundingRectangle;
    QString m_sopInstanceUid;
    QString m_localizerReferenceUid;
    QString m_modality;
    QString m_sopClassUid;
    QString m_studyInstanceUid;
    QString m_directoryRecordType;
    double m_scaleFactor = 1.0;
    double m_displayedZoom = 1.0;
    QPointer<ZeDicom> m_dicomObject;
    QPointer<ZeLocalizerImage> m_localizerImage;
    QSizeF m_displaySize{-1.0, -1.0};
    QByteArray m_videoData;
    bool m_mpegVideo = false;
    bool m_userSelection = false;
    double m_rotationAngle = 0.0;
    bool m_subtracted = false;
    QList<ZeCalibrationRegion> m_measurementRegions;
    bool m_horizontalFlip = false;
    bool m_verticalFlip = false;
    QPointer<ZeAnnotationText> m_horizontalFlipItem;
    QPointer<ZeAnnotationText> m_verticalFlipItem;
    QPointer<ZeAnnotationText> m_calibrationTextItem;
    QPointer<ZeAnnotationText> m_calibrationPsXItem;
    QPointer<ZeAnnotationText> m_calibrationPsYItem;
    QPointer<ZeAnnotationText> m_voiLutTextItem;
    QPointer<ZeAnnotationText> m_gspsTextItem;
    int m_colorTableIndex = -2;
    bool m_calibratedManually = false;
    // The spacing came from the frame's functional groups: another frame reads its own.
    bool m_spacingFromGroups = false;
    bool m_inverted = false;
    QMutex m_referenceMutex;
    bool m_ruleGridVisible = false;
    QPointer<ZeNoteRegion> m_noteRegion;
    bool m_rawData = false;
    bool m_notOnMedium = false;
    int m_columns = 0;
    int m_rows = 0;
    bool m_monochrome = false;
    double m_windowWidth = 0.0;
    double m_windowCenter = 0.0;
    QPointer<QTimer> m_releaseTimer;
    QReadWriteLock m_threadLock;
    // Under m_threadLock: answers on their way to the requester, and whether
    // the worker still holds its own reference.
    int m_deliveries = 0;
    bool m_workerReference = false;
    double m_zoomLimit = 2.5;
    QString m_topOrientation;
    QString m_leftOrientation;
    QString m_rightOrientation;
    QString m_bottomOrientation;
    QString m_currentTop;
    QString m_currentLeft;
    QString m_currentRight;
    QString m_currentBottom;
    bool m_voiLutApplied = false;
    bool m_tenBitMode = false;
    GLuint m_glTexture = 0;
    int m_bitsStoredCache = -1;
    QString m_presentationStatePath;
    bool m_presentationStateEnabled = false;
    bool m_presentationStateApplies = false;
    // The window of the presentation state, read when it was last rendered.
    bool m_stateHasWindow = false;
    double m_stateWindowCenter = 0.0;
    double m_stateWindowWidth = 0.0;
    QOpenGLFunctions_1_1* m_glFunctions = nullptr;

    // State read and written by the cells, boxes, print and export.
    bool m_measuresApplied = false;
    bool m_localizer = false;
    bool m_mammographyArranged = false;
    bool m_craniofacialArranged = false;
    QHash<QString, QString> m_annotationValues;
    double m_pixelColumns = 0.0;
    double m_pixelRows = 0.0;
    double m_fitScale = 1.0;

    // Bookkeeping of this implementation.
    bool m_ownsLocalizerImage = false;
    // The frame as stored, for the probe of an aspect-corrected image.
    DicomImage* m_storedImage = nullptr;
    // The context the texture was made in; a texture that could not be
    // deleted while that context was current is stale and goes at the next paint.
    QPointer<QOpenGLContext> m_glContext;
    bool m_glTextureStale = false;
    // The frame could not be made: the undecodable placeholder is shown.
    bool m_undecodable = false;
    QString m_frameError;
    QString m_unreadableFile; // the file of an item without DICOM object that could not be read
    // Bytes written by the last outputData(), and the size of a presentation
    // state's bitmap when it wrote one (0 otherwise).
    int m_outputBytes = 0;
    int m_outputWidth = 0;
    int m_outputHeight = 0;
    // The last outputData() holds DCMTK's monochrome output (one sample a pixel).
    bool m_outputMonochrome = false;
};

ZeVector3 rotateAroundAxis(double vx, double vy, double vz, double angle, double ax, double ay, double az);
int indexOfImage(const QList<ZeDicomImage*>& images, const tag_BUFFER_ELEMENT& element);
int indexOfGridItem(const QList<ZeGridItem*>& cells, const tag_BUFFER_ELEMENT& element);
void sortImagesByOriginalNumber(QList<ZeDicomImage*>& images);
