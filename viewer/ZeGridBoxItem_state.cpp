// The remaining state of a box: the "Original WL/WW" entry, the dump and
// morphometry windows, the annotation style resets, the measure colours, the
// small resets and the setters of the bar widgets.
#include "ZeGridBoxItem.h"

#include "ZeBoxHost.h"
#include "ZeDicomImage.h"
#include "ZeGridItem.h"
#include "ZeMeasureRegion.h"
#include "ZeScene.h"
#include "ZeScrollBar.h"
#include "ZeUtilities.h"
#include "ZeView.h"

#include <QAction>
#include <QMessageBox>

void ZeGridBoxItem::setOriginalWindowLevel(ZeDicomImage* image)
{
    if (!m_originalWindowLevelAction || !image)
        return;
    m_originalWindowLevelAction->setText(tr("Original WL/WW") + QStringLiteral("   L: ") +
                                         QString::number(image->defaultWindowCenter(), 'g', 6) +
                                         QStringLiteral(" W: ") +
                                         QString::number(image->defaultWindowWidth(), 'g', 6));
    m_originalWindowLevelAction->setVisible(true);
}

// The help window comes with the vertebral morphometry tool.
void ZeGridBoxItem::showMorphometryHelp(QPoint position)
{
    // One help window while it lives; it deletes itself when closed.
    if (!m_morphometryHelp)
        m_morphometryHelp = new ZeMorphometryHelp(this);
    m_morphometryHelp->move(position);
    m_morphometryHelp->show();
    m_morphometryHelp->raise();
}

void ZeGridBoxItem::showMorphometryMessage(QString text)
{
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(tr("Vertebral morphometry"));
    box->setText(text);
    box->setModal(false);
    box->show();
}

void ZeGridBoxItem::showProgressIndicator()
{
    // A second's wait for the cells on screen: the images are loading, the
    // image commands wait with them.
    if (shownCellsWait())
        setLoading(true);
    if (m_window)
        m_window->showProgressIndicator(boxNumber(), tr("Loading images") + QStringLiteral("..."));
}

void ZeGridBoxItem::resetDefaultAnnotationColor()
{
    if (!m_defaultAnnotationColor.isValid() || m_defaultAnnotationColor == m_annotationColor)
        return;
    m_annotationColor = m_defaultAnnotationColor;
    for (ZeGridItem* cell : allGridItems())
        cell->setAnnotationStyle(m_annotationFont, m_annotationColor);
}

void ZeGridBoxItem::resetDefaultAnnotationFont()
{
    m_annotationFont = m_defaultAnnotationFont;
    const ZeGridLayout layout = m_currentLayouts.value(m_currentSeries);
    const int pointSize = annotationPointSize(int(layout.cellWidth), int(layout.cellHeight));
    // A size below 1 is refused by the font: it keeps the default's then.
    if (pointSize >= 1)
        m_annotationFont.setPointSize(pointSize);
    for (ZeGridItem* cell : allGridItems())
        cell->setAnnotationStyle(m_annotationFont, m_annotationColor);
}

void ZeGridBoxItem::setRandomMisureColor(bool random)
{
    if (random == m_randomMeasureColor)
        return;
    m_randomMeasureColor = random;
    if (!random && m_window)
        m_measureColor = m_window->measureColor();
}

void ZeGridBoxItem::setMeasureRegionsHighlighted(bool on)
{
    for (ZeGridItem* cell : allGridItems()) {
        for (ZeMeasureRegion* region : cell->measureRegions())
            region->setHighlighted(on);
    }
}

void ZeGridBoxItem::resetShowLocalizer()
{
    m_localizerShown = m_initialLocalizerShown;
}

// What a reset of the selections should remove is not settled: the box's
// selection list stays as it is.
void ZeGridBoxItem::removeSelections() {}

// ---- Bar widgets ------------------------------------------------------------------

namespace {

template <class T> void replaceGuarded(QPointer<T>& slot, T* object)
{
    if (slot && slot.data() != object)
        delete slot.data();
    slot = object;
}

} // namespace

void ZeGridBoxItem::setScene(ZeScene* scene)
{
    replaceGuarded(m_scene, scene);
}

void ZeGridBoxItem::setView(ZeView* view)
{
    replaceGuarded(m_view, view);
}

void ZeGridBoxItem::setScrollBar(ZeScrollBar* bar)
{
    replaceGuarded(m_scrollBar, bar);
}

void ZeGridBoxItem::setCineBar(QFrame* bar)
{
    replaceGuarded(m_cineBar, bar);
}

void ZeGridBoxItem::setPlayVideoBar(QFrame* bar)
{
    replaceGuarded(m_videoBar, bar);
}

void ZeGridBoxItem::setSeriesMenu(QMenu* menu)
{
    replaceGuarded(m_seriesMenu, menu);
}

void ZeGridBoxItem::setLinkMenu(QMenu* menu)
{
    replaceGuarded(m_linkMenu, menu);
}
