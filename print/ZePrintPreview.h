#pragma once

#include "ZeAnnotationSettings.h"
#include "ZeBufferElement.h"
#include "ZeChanges.h"
#include "ZePrintJobData.h"

#include <QFrame>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <memory>
#include <optional>

class ZeDicomImage;

// A rectangle of one image chosen for printing: the image's identity and the
// rectangle in the image item's own coordinates (whole numbers).
struct ZePrintZone
{
    tag_BUFFER_ELEMENT element;
    QRectF zone;
    bool used = false;
};

// One filled cell of a print page: the picture shown on the page, the image
// behind it (the page holds one reference), its annotation lines, its
// localizer picture and that picture's identity, the zone the printer
// cuts out (none: the whole image), and what the printer paints, taken when
// the cell was queued (none: taken when the job is made).
struct ZePrintCell
{
    QImage picture;
    ZeDicomImage* image = nullptr;
    QList<tag_Annotation> lines;
    QImage localizerPicture;
    tag_BUFFER_ELEMENT localizerReference;
    std::optional<ZePrintZone> zone;
    std::shared_ptr<const ZePrintJobCell> printed;
};

// One page of the print queue: rows x columns cells filled row by row, drawn
// as a sheet of paper with its images, lines, localizers and the selection.
class ZePrintPreview : public QFrame
{
    Q_OBJECT

public:
    // `parent` (the main window) receives the page's context-menu requests in
    // its slot showPrintPreviewMenu(QPointF) when it has one.
    ZePrintPreview(int rows, int columns, double width, double height, bool printAnnotations,
                   bool printLocalizer, QWidget* parent = nullptr);
    ~ZePrintPreview() override;

    // Appends the cell (its image reference is handed over to the page) and
    // keeps copies of `changes`; ignored when the page is full.
    void addCell(const ZePrintCell& cell, const QList<tag_CHANGES*>& changes);
    // Removes the image with the 1-based `number`; -1 changes nothing.
    void removeImage(int number);
    // Takes every cell out of the page: the caller gets the references.
    QList<ZePrintCell> takeCells();

    QList<ZePrintCell> cells() const { return m_cells; }
    QList<QImage> images() const;
    QList<ZeDicomImage*> realImages() const;
    QList<QList<tag_Annotation>> annotations() const;
    QList<QImage> localizerImages() const;
    QList<tag_BUFFER_ELEMENT> localizerReferences() const;

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    int imageCount() const { return m_cells.size(); }
    double cellWidth() const { return m_cellWidth; }
    double cellHeight() const { return m_cellHeight; }
    QRectF pageRect() const { return m_pageRect; }
    int selectedImage() const { return m_selectedImage; }
    void setSelectedImage(int number) { m_selectedImage = number; }
    bool isFull() const { return m_full; }
    bool isEmpty() const { return m_empty; }
    bool printAnnotations() const { return m_printAnnotations; }
    bool printLocalizer() const { return m_printLocalizer; }
    QList<tag_CHANGES> changes() const { return m_changes; }
    // The page's top-left corner as painted (centred in the widget).
    QPointF pageOrigin() const;

signals:
    void showPrintPreviewMenu(QPointF globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void computeCells();

    QList<ZePrintCell> m_cells;
    int m_rows = 1;
    int m_columns = 1;
    double m_cellWidth = 0.0;
    double m_cellHeight = 0.0;
    QRectF m_pageRect;
    int m_selectedImage = -1;
    bool m_full = false;
    bool m_empty = true;
    QList<tag_CHANGES> m_changes;
    QPointF m_margin{6.0, 6.0};
    bool m_printAnnotations = true;
    bool m_printLocalizer = true;
    QPointF m_spacing{3.0, 3.0};
};

// The frame of the print preview dock that holds the tool bar, the page on
// show and the page navigation.
class ZePrintPreviewContainer : public QFrame
{
    Q_OBJECT

public:
    explicit ZePrintPreviewContainer(QWidget* parent = nullptr) : QFrame(parent) { setMinimumSize(100, 300); }
};

// Where the floating print preview dock goes when its action shows it in
// the OpenGL layout: the window's width, the first box's top and the status
// bar's y (global), the cursor's x in window coordinates, the dock's x, its
// height and whether it was placed before.
struct ZePrintDockPlacement
{
    bool placed = false;  // the dock's placed flag afterwards
    bool resize = false;  // give it `height`
    int height = 0;
    bool move = false;    // move it to `position`
    QPoint position;
};
ZePrintDockPlacement zePlacePrintDock(int windowWidth, int firstBoxTop, int statusBarY, int cursorX, int dockX,
                                      int dockHeight, bool placed);
