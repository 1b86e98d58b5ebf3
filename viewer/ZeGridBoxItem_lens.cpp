// The move-image tool's record of a move, and the cell size the lens and
// move tools work with.
#include "ZeGridBoxItem.h"

#include "ZeBoxHost.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"

QSizeF ZeGridBoxItem::currentCellSize() const
{
    const ZeGridLayout layout = m_currentLayouts.value(m_currentSeries);
    return QSizeF(layout.cellWidth, layout.cellHeight);
}

void ZeGridBoxItem::recordImageMove(QPointF offset, QSizeF cellSize)
{
    if (!m_currentImage)
        return;
    auto record = [&](const QString& sop, int frame, const QString& type) {
        auto* change = new tag_CHANGES;
        change->sSOP = sop;
        change->iFrameNumber = frame;
        change->sType = type;
        change->mode = tag_CHANGES::Move;
        change->panOffset = offset;
        change->cellWidth = cellSize.width();
        change->cellHeight = cellSize.height();
        return change;
    };
    // The current image is already where the drag left it: the replay
    // skips it.
    tag_BUFFER_ELEMENT moved = m_currentImage->element();
    switch (m_window ? m_window->applyTo() : -1) {
    case 0:
        removeChanges(m_currentImage, tag_CHANGES::Move);
        m_changes.append(record(m_currentImage->sopInstanceUid(), m_currentImage->frameNumber(),
                                m_currentImage->directoryRecordType()));
        break;
    case 1:
        for (ZeDicomDirNode* node : currentNodes()) {
            removeChanges(node, tag_CHANGES::Move);
            m_changes.append(
                record(node->referencedSopInstanceUid(), node->frameNumber(), node->directoryRecordType()));
        }
        updateScene(true, &moved, tag_CHANGES::Move);
        break;
    case 2:
        for (ZeDicomImage* image : getCurrentViewDicomImages(false)) {
            removeChanges(image, tag_CHANGES::Move);
            m_changes.append(record(image->sopInstanceUid(), image->frameNumber(), image->directoryRecordType()));
        }
        updateScene(false, &moved, tag_CHANGES::Move);
        break;
    default:
        break; // an unknown level records nothing
    }
}
