// Scene, view, scroll bar and the page of cells of a grid box.
#include "ZeGridBoxItem.h"

#include "ZeOpenglAnnotation.h"

#include "ZeAnnotationText.h"
#include "ZeBaseItem.h"
#include "ZeBoxHost.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeGrid.h"
#include "ZeGridItem.h"
#include "ZeGridLine.h"
#include "ZeScene.h"
#include "ZeScrollBar.h"
#include "ZeSelectionCell.h"
#include "ZeUtilities.h"
#include "ZeView.h"

#include <QGLFormat>
#include <QGraphicsSceneMouseEvent>
#include <QGLWidget>
#include <QOpenGLContext>

#include <cmath>

int ZeGridBoxItem::rowsNeeded(int count, int rows, int cols)
{
    if (cols < 1)
        return rows;
    if (rows * cols >= count)
        return rows;
    return (count + cols - 1) / cols;
}

QPointer<ZeScene> ZeGridBoxItem::createScene(int seriesCount, int rows, int cols)
{
    const QSizeF size = sceneSize(seriesCount, rows, cols);
    auto* scene = new ZeScene(QRectF(QPointF(0, 0), size), this);
    connect(scene, &ZeScene::doubleSelectItem, this, &ZeGridBoxItem::mouseDoubleClickEventHandler);
    connect(scene, &ZeScene::mousePressed, this, &ZeGridBoxItem::mousePressEventHandler);
    connect(scene, &ZeScene::mouseMoved, this, &ZeGridBoxItem::mouseMoveEventHandler);
    connect(scene, &ZeScene::mouseReleased, this, &ZeGridBoxItem::mouseReleaseEventHandler);
    m_scene = scene;
    buildPage(0);
    return m_scene;
}

QPointer<ZeBaseItem> ZeGridBoxItem::buildPage(int setCurrent)
{
    if (!m_scene)
        return nullptr;
    QPointer<ZeBaseItem> base;
    const QList<ZeDicomDirNode*> nodes = currentNodes();
    if (m_seriesList.isEmpty() || nodes.isEmpty()) {
        base = createBaseItem(m_scene, 0, 0, 0, true);
    } else {
        const ZeGridLayout layout = m_currentLayouts.value(m_currentSeries);
        base = createScene(m_scene, nodes, layout.rows, layout.cols, true);
        if (setCurrent)
            m_currentElement = nodeElement(nodes.first());
    }
    setBaseItem(base);
    if (m_scrollBar)
        m_scrollBar->setEnabled(!m_seriesList.isEmpty());
    centerOn(QPointF(0, 0));
    return base;
}

QPointer<ZeBaseItem> ZeGridBoxItem::createScene(ZeScene* scene, const QList<ZeDicomDirNode*>& nodes, int rows,
                                                int cols, bool addToScene)
{
    QPointer<ZeBaseItem> base = createBaseItem(scene, nodes.size(), rows, cols, addToScene);
    if (base && (rows > 0 || cols > 0))
        createGridItems(nodes, rowsNeeded(nodes.size(), rows, cols), cols, base);
    return base;
}

QPointer<ZeBaseItem> ZeGridBoxItem::createBaseItem(ZeScene* scene, int nodeCount, int rows, int cols,
                                                   bool addToScene)
{
    if (!scene)
        return nullptr;
    const double s = m_gridThickness;
    QRectF rect;
    const bool hasLayout = !m_seriesList.isEmpty() && m_currentSeries >= 0 &&
                           m_currentSeries < m_currentLayouts.size() && rows > 0 && cols > 0;
    if (hasLayout) {
        const ZeGridLayout layout = m_currentLayouts.at(m_currentSeries);
        const int r = rowsNeeded(nodeCount, rows, cols);
        rect = QRectF(0, 0, (cols + 1) * s + cols * layout.cellWidth, (r + 1) * s + r * layout.cellHeight);
    } else if (m_view) {
        rect = QRectF(QPointF(0, 0), QSizeF(m_view->viewport()->size()));
    } else {
        rect = QRectF(QPointF(0, 0), sceneSize(nodeCount, rows, cols));
    }
    scene->setSceneRect(rect);
    auto* base =
        new ZeBaseItem(rect, QFont(QStringLiteral("Times"), 12), QColor(Qt::white), QColor(Qt::black), 0);
    if (addToScene)
        scene->addItem(base);
    if (hasLayout) {
        // A box with no series gets a bare base item; otherwise the grid group
        // hangs under it, with one line spanning the scene.
        m_grid = new ZeGrid(base);
        m_grid->addToGroup(new ZeGridLine(rect));
    } else {
        m_grid = nullptr;
    }
    return base;
}

void ZeGridBoxItem::createGridItems(const QList<ZeDicomDirNode*>& nodes, int rows, int cols, ZeBaseItem* base)
{
    if (!base || cols < 1)
        return;
    const ZeGridLayout layout = m_currentLayouts.value(m_currentSeries);
    const double s = m_gridThickness;
    const double w = layout.cellWidth;
    const double h = layout.cellHeight;
    // Cells under 50 pixels would give a point size of 0, which a font
    // refuses: the font keeps its size then.
    const int pointSize = annotationPointSize(int(w), int(h));
    if (pointSize >= 1)
        m_annotationFont.setPointSize(pointSize);
    for (int i = 0; i < rows * cols; ++i) {
        const int c = i % cols;
        const int r = i / cols;
        const QPointF pos(w * c + s * (c + 1), h * r + s * (r + 1));
        if (m_grid) {
            auto* line = new ZeGridLine(QRectF(0, 0, w, h));
            line->setPos(pos);
            m_grid->addToGroup(line);
        }
        if (i < nodes.size()) {
            const ZeDicomDirNode* node = nodes.at(i);
            auto* cell = new ZeGridItem(QRectF(0, 0, w, h), nodes.size(), this, m_annotationsShown,
                                        m_localizerShown, m_rulesShown, m_colorTableShown, m_gridColor,
                                        m_annotationFont, m_annotationColor, m_rulesPen, base);
            cell->setPos(pos);
            connect(cell, &ZeGridItem::imageSelected, this, &ZeGridBoxItem::imageSelection);
            cell->setElement(nodeElement(node));
            cell->setElement(node->referencedSopInstanceUid(), node->frameNumber(), node->imageNumber(),
                             node->originalNumber(), node->directoryRecordType());
        }
    }
}

// Whether this display can give an OpenGL context at all: without one (no GL
// driver, a display without GLX) a GL viewport would paint through a context
// that does not exist, so the boxes keep the plain viewport instead. Asked
// once per run.
bool ZeGridBoxItem::openGLContextAvailable()
{
    static const bool available = []() {
        QOpenGLContext context;
        return context.create();
    }();
    return available;
}

QWidget* ZeGridBoxItem::initOpenGLViewport()
{
    m_viewportBits = 0;
    if (!m_openGL || !openGLContextAvailable())
        return nullptr;
    QGLFormat format;
    format.setDoubleBuffer(true);
    format.setDepth(true);
    format.setDepthBufferSize(24);
    format.setRedBufferSize(10);
    format.setGreenBufferSize(10);
    format.setBlueBufferSize(10);
    format.setAlpha(true);
    format.setAlphaBufferSize(2);
    format.setStencil(true);
    format.setStencilBufferSize(8);
    format.setStereo(false);
    auto* widget = new QGLWidget(format);
    // Not every display grants 10 bits per colour (an X server with 24-bit
    // visuals gives 8): the images are then painted with 8.
    m_viewportBits = ZeOpenglAnnotation::hasTenBitBuffers(widget->format()) ? 10 : 8;
    return widget;
}

QPointer<ZeView> ZeGridBoxItem::createView(QWidget* viewport)
{
    m_view = new ZeView(m_scene, m_window, this, viewport, this);
    connect(m_view, &ZeView::scrollEvent, this, &ZeGridBoxItem::filterScrollEvent);
    connect(m_view, &ZeView::resizeView, this, &ZeGridBoxItem::viewResized);
    return m_view;
}

QPointer<ZeScrollBar> ZeGridBoxItem::createScrollBar()
{
    const int width = m_window ? qMax(1, int(m_window->windowWidth() * 0.016)) : 0;
    const int height = m_view ? m_view->height() : 0;
    auto* bar = new ZeScrollBar(width, height, boxNumber());
    // Only the width is fixed: the bar is as tall as the box makes the view,
    // so that stacked boxes share the window's height (resizeScene keeps its
    // page height in step).
    if (m_window)
        bar->setFixedWidth(width);
    bar->setEnabled(!m_seriesList.isEmpty());
    bar->updateStyleSheet();
    // Its wheel turns are the box's (eventFilter); the bar itself only
    // reports a drag released on another page.
    bar->installEventFilter(this);
    connect(bar, &ZeScrollBar::sliderJump, this, qOverload<int>(&ZeGridBoxItem::jumpToImage));
    connect(this, &ZeGridBoxItem::scrollBarDown, bar, &ZeScrollBar::setSliderScrollDown);
    connect(this, &ZeGridBoxItem::scrollBarUp, bar, &ZeScrollBar::setSliderScrollUp);
    m_scrollBar = bar;
    return m_scrollBar;
}

void ZeGridBoxItem::centerOn(QPointF point)
{
    if (m_view)
        m_view->centerOn(point);
    syncLinkedBoxes();
}

namespace {

// Gives back the box's reference on an image taken out of its cell: the
// cell's own copy is freed with its last reference; a shared image goes back
// to the cache worker's thread once nothing on this side holds it (a
// localizer of a box, another delivery on its way).
void giveBackImage(ZeGridBoxItem* box, ZeDicomImage* image, bool ownCopy)
{
    if (ownCopy) {
        if (!image->release())
            delete image;
        return;
    }
    image->releaseToWorker(box->cacheThread());
}

void takeOutOf(QGraphicsScene* scene, QGraphicsItem* item)
{
    if (item && item->scene() == scene)
        scene->removeItem(item);
}

} // namespace

void ZeGridBoxItem::detachImages(QList<ZeDicomImage*>* kept)
{
    if (m_selectionCell) {
        ZeSelectionCell* frame = m_selectionCell;
        if (m_scene && frame->scene() == m_scene) {
            m_scene->removeItem(frame);
            delete frame;
        }
        m_selectionCell = nullptr;
    }
    if (m_currentImage) {
        m_currentImage = nullptr;
        emit imageSelectedChanged(nullptr, boxNumber());
    }
    if (!m_scene)
        return;
    // The images and their overlay texts belong to the reference-counted
    // image: they leave the scene without being deleted, so that the scene
    // can be cleared afterwards.
    const QList<ZeGridItem*> cells = allGridItems();
    for (ZeGridItem* cell : cells) {
        ZeDicomImage* image = cell->dicomImage();
        if (!image)
            continue;
        const QList<QGraphicsItem*> texts{image->zoomText(),
                                          image->rotationText(),
                                          image->windowLevelText(),
                                          image->windowMinText(),
                                          image->windowCenterText(),
                                          image->windowMaxText(),
                                          image->bottomOrientationText(),
                                          image->topOrientationText(),
                                          image->leftOrientationText(),
                                          image->rightOrientationText(),
                                          image->localizerImage()};
        for (QGraphicsItem* text : texts)
            takeOutOf(m_scene, text);
        bool ownCopy = false;
        cell->takeImage(&ownCopy);
        // A cell's own copy is the cell's alone: it goes with the cell.
        if (kept && !ownCopy)
            kept->append(image);
        else
            giveBackImage(this, image, ownCopy);
    }
    // Texts that the images keep at the top of the scene go the same way.
    const QList<QGraphicsItem*> items = m_scene->items();
    for (QGraphicsItem* item : items) {
        if (!item->parentItem() && item != m_baseItem.data() && dynamic_cast<ZeAnnotationText*>(item))
            m_scene->removeItem(item);
    }
}

void ZeGridBoxItem::placeAgain(const QList<ZeDicomImage*>& kept)
{
    for (ZeDicomImage* image : kept) {
        ZeGridItem* cell = getGridItem(image);
        ZeDicomImage* placed = cell && !cell->dicomImage() ? placeImage(image, cell) : nullptr;
        if (placed == image)
            image->release(); // placing took a reference of its own
        else
            giveBackImage(this, image, false);
    }
    if (m_selectionCell) {
        ZeDicomImage* selected = getImageAt(m_selectionCell.data());
        if (selected != m_currentImage)
            setCurrentImage(selected);
    }
}

void ZeGridBoxItem::resetView(int setCurrent)
{
    detachImages();
    if (m_scene)
        m_scene->clear();
    m_grid = nullptr;
    if (m_currentImage) {
        m_currentImage = nullptr;
        emit imageSelectedChanged(nullptr, boxNumber());
    }
    buildPage(setCurrent);
    if (!m_viewElement.sSOP.isEmpty()) {
        const tag_BUFFER_ELEMENT element = m_viewElement;
        m_viewElement = tag_BUFFER_ELEMENT();
        itemSelection(element.sSOP, element.iFrameNumber, element.sType);
    }
    // A kept element that the new page does not hold (a zoom command kept
    // it, then the box went to another series) frames the first image, as
    // no element does: without a frame no delivered image becomes current.
    if (!m_selectionCell) {
        const QList<ZeDicomDirNode*> nodes = currentNodes();
        if (!nodes.isEmpty()) {
            const tag_BUFFER_ELEMENT first = nodeElement(nodes.first());
            itemSelection(first.sSOP, first.iFrameNumber, first.sType);
        }
    }
    // A page that waits for its images (the new patient's first page, or a
    // page made again while the images asked for load): its empty cells
    // spin meanwhile.
    if (m_progressTimer.isActive() || m_loadingNewPatient)
        startIndicatorsInEmptyCells();
}

// Empties the cells outside `keep`; with onlyImages the cells give back only
// their image and keep what is drawn around it.
void ZeGridBoxItem::removeChildItems(QList<ZeGridItem*> keep, bool onlyImages)
{
    const QList<ZeGridItem*> cells = allGridItems();
    for (ZeGridItem* cell : cells) {
        if (keep.contains(cell))
            continue;
        ZeDicomImage* image = cell->dicomImage();
        if (!image)
            continue;
        if (m_currentImage == image) {
            m_currentImage = nullptr;
            emit imageSelectedChanged(nullptr, boxNumber());
        }
        if (onlyImages) {
            bool ownCopy = false;
            cell->takeImage(&ownCopy);
            giveBackImage(this, image, ownCopy);
        } else {
            cell->removeItems();
        }
    }
}

void ZeGridBoxItem::removeSceneItem(QGraphicsItem* item)
{
    if (item && m_scene && item->scene() == m_scene)
        m_scene->removeItem(item);
    if (m_currentImage) {
        m_currentImage = nullptr;
        emit imageSelectedChanged(nullptr, boxNumber());
    }
}

void ZeGridBoxItem::cleanChildItems()
{
    if (m_scene) {
        const QList<ZeGridItem*> cells = allGridItems();
        for (ZeGridItem* cell : cells) {
            if (cell->dicomImage())
                cell->removeItems();
        }
    }
    if (m_currentImage) {
        m_currentImage = nullptr;
        emit imageSelectedChanged(nullptr, boxNumber());
    }
    if (m_scene) {
        detachImages();
        m_scene->clear();
    }
    m_grid = nullptr;
    deleteLocalizers();
    m_localizerElements.clear();
}
