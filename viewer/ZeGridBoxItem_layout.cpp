// Cell layouts of a grid box: rows, columns and cell sizes per series.
#include "ZeGridBoxItem.h"

#include "ZeBoxHost.h"
#include "ZeDicomDirNode.h"
#include "ZeGridPresetFile.h"
#include "ZeView.h"

#include <QPair>

// Resets the box to its computed grids: the current and the saved layouts are both overwritten, so
// a grid chosen since then is lost. Without a view the item's own size is used and m_laidOutSize
// keeps its former value.
void ZeGridBoxItem::initLayout()
{
    double w = width();
    double h = height();
    if (m_view) {
        // Before its window is first shown a view's viewport keeps its
        // default size; the size it will have is the view's less its frame.
        const QSize size = m_view->isVisible() ? m_view->viewport()->size() : m_view->maximumViewportSize();
        w = size.width();
        h = size.height();
        m_laidOutSize = size;
    }
    initCellLayouts(w, h);
    m_currentLayouts = m_computedLayouts;
    m_savedLayouts = m_currentLayouts;
}

// Fills m_computedLayouts with one entry per series, at the same index as in m_seriesList. Along
// each side the cells share what the lines leave: with a width of 1000, a thickness of 2 and 2
// columns there are 3 lines, so a cell is (1000 - 6) / 2 = 497 wide.
void ZeGridBoxItem::initCellLayouts(double width, double height)
{
    const int count = m_seriesList.size();
    if (m_computedLayouts.size() != count)
        m_computedLayouts = QVector<ZeGridLayout>(count);
    if (count == 0)
        return;

    const ZeGridPresetFile presets(QStringLiteral("grid.ini"), m_presetFolder);
    const double t = m_gridThickness;
    const bool openGLLayout = m_window && m_window->layoutIsOpenGL();
    const bool mammography = m_window && m_window->mammographyHanging();

    for (int i = 0; i < count; ++i) {
        const QList<ZeDicomDirNode*>& nodes = *m_seriesList.at(i);
        ZeGridLayout& layout = m_computedLayouts[i];
        if (nodes.isEmpty()) {
            layout = {1, 1, width - 2 * t, height - 2 * t};
            continue;
        }
        const ZeDicomDirNode* first = nodes.first();
        // A multi-frame first node gets a single cell, whatever the preset for its modality says.
        if (first->multiFrame()) {
            layout = {1, 1, width - 2 * t, height - 2 * t};
            continue;
        }
        QPair<int, int> rowsCols(0, 0);
        presets.layout(first->modality(), rowsCols);
        // A missing "grid.ini" or a section without rows and cols reads 0:
        // one cell per page then.
        int rows = qMax(1, rowsCols.first);
        int cols = qMax(1, rowsCols.second);
        if ((mammography && first->isMammography()) || openGLLayout) {
            rows = 1;
            cols = 2;
        }
        double cellWidth = 0;
        double cellHeight = 0;
        const int n = nodes.size();
        // This case comes before the single-image one, so the two columns stay even when the
        // series has one image.
        if (openGLLayout) {
            cellWidth = (width - (cols + 1) * t) / cols;
            cellHeight = (height - (rows + 1) * t) / rows;
        } else if (n == 1) {
            rows = cols = 1;
            cellWidth = width - 2 * t;
            cellHeight = height - 2 * t;
        } else {
            cellWidth = (width - (cols + 1) * t) / cols;
            // More images than columns need several rows. If the rows alone can hold them, one
            // full-width column is enough: 3 images in a 3 x 2 preset become 3 x 1, while 3 images
            // in 2 x 2 keep the preset.
            if (cols < n) {
                cellHeight = (height - (rows + 1) * t) / rows;
                if (rows >= n) {
                    cols = 1;
                    cellWidth = width - 2 * t;
                }
            } else {
                // One row holds the whole series, so it takes the full height: 2 images in a 2 x 2
                // preset become 1 x 2. The columns are not reduced, so 2 images in 3 columns leave
                // one cell empty.
                rows = 1;
                cellHeight = height - 2 * t;
            }
        }
        layout = {rows, cols, cellWidth, cellHeight};
    }
}

// Fits all four layout sets to a new size while their rows and columns stay. Entries without a row
// or column are skipped, since the sizes are divided by these counts.
void ZeGridBoxItem::resizeLayouts(double width, double height)
{
    const double s = m_gridThickness;
    for (QVector<ZeGridLayout>* layouts :
         {&m_computedLayouts, &m_currentLayouts, &m_savedLayouts, &m_previousLayouts}) {
        for (ZeGridLayout& layout : *layouts) {
            if (layout.cols < 1 || layout.rows < 1)
                continue;
            layout.cellWidth = (width - (layout.cols + 1) * s) / layout.cols;
            layout.cellHeight = (height - (layout.rows + 1) * s) / layout.rows;
        }
    }
}

// On entry index is a position in the current series; on return it is the originalNumber of the
// page's first node. On an early return without a result the arguments keep their values.
void ZeGridBoxItem::checkForPageFirstElement(QString& sSOP, int& index, int& iFrameNumber, QString& sType)
{
    if (m_currentLayouts.isEmpty() || m_seriesList.isEmpty() || m_currentSeries < 0 ||
        m_currentSeries >= m_seriesList.size() || m_currentSeries >= m_currentLayouts.size())
        return;
    const QList<ZeDicomDirNode*>& nodes = *m_seriesList.at(m_currentSeries);
    if (nodes.isEmpty())
        return;
    const ZeGridLayout layout = m_currentLayouts.at(m_currentSeries);
    const int rows = qMax(1, layout.rows);
    const int cols = qMax(1, layout.cols);
    const int page = rows * cols;
    const int n = nodes.size();
    if (page >= n) {
        const ZeDicomDirNode* first = nodes.first();
        sSOP = first->referencedSopInstanceUid();
        sType = first->directoryRecordType();
        iFrameNumber = first->frameNumber();
        index = first->originalNumber();
        return;
    }
    // Integer division rounds towards zero, so index -1 with 3 columns would give row 0; index
    // itself has to be tested too.
    const int r = index / cols;
    if (index < 0 || r < 0)
        return;
    const int rowStart = qMin(r * cols, n - 1);
    // The page holds the given image and ends, at the latest, on the
    // series' last row.
    const int lastRowStart = ((n - 1) / cols) * cols;
    // With 2 rows, 3 columns and 10 images the last row starts at 9, so no page starts after 9 - 3
    // = 6. Index 9 has its row start at 9 and is moved back to 6; index 4 keeps its row start 3.
    const int firstPosition = qMin(rowStart, qMax(0, lastRowStart - (rows - 1) * cols));
    index = nodes.at(firstPosition)->originalNumber();
    for (const ZeDicomDirNode* node : nodes) {
        if (node->originalNumber() == index) {
            sSOP = node->referencedSopInstanceUid();
            sType = node->directoryRecordType();
            iFrameNumber = node->frameNumber();
            break;
        }
    }
}
