#pragma once

#include "ZeAnnotationSettings.h"
#include "ZeBufferElement.h"
#include "ZeRectItem.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPen>
#include <QPointer>

class QThread;
class ZeAnnotationText;
class ZeDicomImage;
class ZeLocalizerImage;
class ZeMeasureRegion;
class ZeProgressIndicatorItem;

// An image cell of a grid box: a rectangle of the box's scene that shows at
// most one image as a direct child, with what is drawn around it (overlay
// texts, rulers, colour bar, the localizer picture in a corner, the progress
// indicator while the image loads). Children are clipped at the cell border.
//
// The box takes one reference on the image it hands to the cell; the cell
// gives it back in removeItems. When the image already belongs to another
// item the cell shows a copy of its own instead, and every later step (the
// box's reference included) acts on that copy, which the cell deletes once
// the last reference on it is gone.
class ZeGridItem : public QObject, public ZeRectItem
{
    Q_OBJECT
    Q_PROPERTY(double rot READ rot WRITE setRot)

public:
    // What a cell asks of the box it belongs to.
    class Owner
    {
    public:
        virtual ~Owner() = default;
        // The cache worker's thread while a worker runs, else null: images
        // the cell lets go of return to it so that the worker may evict them.
        virtual QThread* cacheThread() const = 0;
        // Whether the box keeps `image` as one of its localizer images.
        virtual bool hasLocalizer(ZeDicomImage* image) const = 0;
        // Setup "LAYOUT" "multiframeLevelAnnotations": a frame of a multi-frame
        // object in a series of more images shows no indicator texts.
        virtual int multiframeLevelAnnotations() const { return 100; }
        // The window's current mouse tool (ZeWindow::Action); -1 when unknown.
        virtual int currentAction() const { return -1; }
        // Overlay texts that cells no longer show, kept for the next cell
        // that shows one (changing a text item costs less than making one).
        // Null when none is kept.
        virtual ZeAnnotationText* takeSpareText() { return nullptr; }
        // Takes `text` (in no scene, without parent) into the spares; false
        // when no more are kept, and the cell deletes it.
        virtual bool keepSpareText(ZeAnnotationText*) { return false; }
    };

    ZeGridItem(const QRectF& rect, int seriesImageCount, Owner* owner, bool annotationMode,
               bool localizerMode, bool rulesMode, bool colorTableMode, const QColor& fill,
               const QFont& annotationFont, const QColor& annotationColour, const QPen& rulesPen,
               QGraphicsItem* parent = nullptr);
    // A cell with the default display settings and no owner.
    explicit ZeGridItem(const QRectF& rect, QGraphicsItem* parent = nullptr);
    ~ZeGridItem() override;

    // ---- Element ------------------------------------------------------------
    void setElement(const QString& sopInstanceUid, int frameNumber, int imageNumber, int originalNumber,
                    const QString& directoryRecordType);
    void setElement(const tag_BUFFER_ELEMENT& element);
    tag_BUFFER_ELEMENT element() const { return m_element; }
    QString sopInstanceUid() const { return m_element.sSOP; }
    int frameNumber() const { return m_element.iFrameNumber; }
    int seriesIndex() const { return m_element.iIndex; }
    int imageNumber() const { return m_imageNumber; }
    int originalNumber() const { return m_originalNumber; }
    QString directoryRecordType() const { return m_element.sType; }
    int seriesImageCount() const { return m_seriesImageCount; }

    // ---- Image --------------------------------------------------------------
    // Shows `image` (already referenced by the box for the cell); returns the
    // item placed, which is a copy when the image belongs to another item.
    // The user level is accepted for the overlay and not used here.
    ZeDicomImage* setImage(ZeDicomImage* image, QPointer<ZeLocalizerImage> localizerImage, int showMode,
                           int userLevel, bool naturalSize);
    // Builds the cell again around the image it holds, keeping natural size.
    void resetImage(int showMode, int userLevel, QPointer<ZeLocalizerImage> localizerImage);
    // Empties the cell and gives back its reference on the image.
    void removeItems();
    // Puts `image` in the cell, unrotated and centred; returns the item placed.
    ZeDicomImage* addDicomImage(ZeDicomImage* image);
    ZeDicomImage* dicomImage() const;
    ZeLocalizerImage* localizerImage() const;
    void removeLocalizerImage();
    void addLocalizerImage(int corner, ZeLocalizerImage* localizerImage);
    // Top-left position of a w x h picture in `corner` (0 top-left, 1 top-right,
    // 2 bottom-left, 3 bottom-right) of the cell.
    QPointF cornerPosition(int corner, double w, double h) const;
    int localizerCorner() const { return m_localizerCorner; }
    bool naturalSize() const { return m_naturalSize; }
    QList<ZeMeasureRegion*> measureRegions() const;
    // Whether the image shown is a copy the cell made.
    bool showsOwnCopy() const;
    // Takes the image out of the cell together with the cell's reference on
    // it; *ownCopy tells whether it is the cell's own copy. Null when empty.
    ZeDicomImage* takeImage(bool* ownCopy);
    // Shows an image taken from another cell, with the reference it carries.
    void putImage(ZeDicomImage* image, bool ownCopy);

    // ---- Style ----------------------------------------------------------------
    QColor nextMeasureColor();
    QFont annotationFont() const { return ZeRectItem::annotationFont(); }
    QPen rulesPen() const { return m_rulesPen; }
    void setAnnotationStyle(const QFont& font, const QColor& colour);
    void setRulesPen(const QPen& pen);
    bool annotationMode() const { return m_annotationMode; }
    bool localizerMode() const { return m_localizerMode; }
    bool rulesMode() const { return m_rulesMode; }
    bool colorTableMode() const { return m_colorTableMode; }

    // ---- Decorations (overlay, rulers, colour bar, progress indicator) ----------
    void addAnnotations(ZeDicomImage* image);
    void removeAnnotations();
    void addRules(ZeDicomImage* image);
    void addColorTable();
    // The window's limits beside the colour bar, in the annotation style.
    void placeColorBarTexts();
    void startProgressIndicator();
    void stopProgressIndicator();
    ZeProgressIndicatorItem* progressIndicator() const;

    // ---- Overlay texts ------------------------------------------------------------
    void addAnnotationTexts(QList<tag_Annotation>& list, ZeDicomImage* image);
    // Replaces the placeholders of `text` by the image's values; the text
    // becomes empty when none of them has a value. Returns the keywords found.
    QStringList expandPlaceholders(QString& text, ZeDicomImage* image, int position, int line, int lineCount);
    // Top-left corner, in cell coordinates, of a text of `rect` on `line` of `position`.
    QPoint annotationPosition(int position, int line, const QRect& rect, int lineCount,
                              ZeLocalizerImage* localizer) const;
    static int annotationLineCount(const QList<tag_Annotation>& list, int position);
    void addFixedTexts();
    void addOrientationTexts();
    // Places the image's orientation markers at their edges (with the
    // annotations on); the image calls it when a turn or flip changes them.
    void placeOrientationTexts();
    void placePresentationStateText();
    void placeVoiLutText();
    // Moves a status mark that would cover the colour bar or its labels.
    void keepClearOfColorBar(ZeAnnotationText* mark);
    void keepCornerTextsClearOf(const QRectF& letter);
    void placeCalibratedText();
    void placePixelSpacingXText();
    void placePixelSpacingYText();
    void placeHorizontalFlipMark();
    void placeVerticalFlipMark();
    // Whether the cell places its image's status marks on their lines (the
    // annotations on, and the image one that has them).
    bool placesStatusMarks() const;

    double rot() const { return m_rot; }
    void setRot(double angle);

signals:
    void imageSelected(tag_BUFFER_ELEMENT element, bool selected);

public slots:
    void setAnnotationMode(bool on) { m_annotationMode = on; }
    void setLocalizerMode(bool on) { m_localizerMode = on; }
    void setRulesMode(bool on) { m_rulesMode = on; }
    void setColorTableMode(bool bColorTable) { m_colorTableMode = bColorTable; }
    void selection(bool selected);

private:
    void giveBack(ZeDicomImage* image);
    // The window, angle, zoom and status lines belong to `image` (not a
    // placeholder, a video or a frame of a series above the setup's level).
    bool hasStatusLines(ZeDicomImage* image) const;
    // Styles, places at `line` of the bottom-right column and adopts one of the image's texts.
    void placeFixedText(ZeAnnotationText* text, int line, bool styled);
    // A text of the cell's own overlay (a spare of the owner's, else a new one),
    // styled in the annotation font and colour and showing `text`.
    ZeAnnotationText* overlayText(int position, const QString& text);

    tag_BUFFER_ELEMENT m_element;
    int m_imageNumber = 0;
    int m_seriesImageCount = 0;
    bool m_annotationMode = false;
    bool m_rulesMode = false;
    bool m_colorTableMode = false;
    bool m_localizerMode = false;
    int m_originalNumber = 0;
    bool m_naturalSize = false;
    QPointer<ZeLocalizerImage> m_localizerImage;
    int m_localizerCorner = 2;
    // Per corner position, the height of its tallest line: the lines of a
    // position stand this far apart, so that a line in a taller fallback
    // face (Thai, CJK) does not run into the next.
    int m_linePitch[8] = {};
    QPen m_rulesPen;
    double m_rot = 0.0;
    QList<QColor> m_measureColors;
    int m_nextColor = 0;
    Owner* m_owner = nullptr;
    // The copy shown when the image handed over belonged to another item.
    QPointer<ZeDicomImage> m_ownCopy;
    QPointer<ZeProgressIndicatorItem> m_progressIndicator;
    // The texts of the cell's own overlay (not the image's).
    QList<QPointer<ZeAnnotationText>> m_overlayTexts;
};
