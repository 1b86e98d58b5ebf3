// The window's tools brought in line with the box after a reload: the
// display-mode button, the localizer tools of a video, the pointer tool, the
// report buttons, the localizer check boxes and the apply-to choice.
#include "ZeGridBoxItem.h"

#include "ZeBoxHost.h"
#include "ZeDicomDirNode.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QToolButton>

// The user level decides how much is done: level 0 only gets its tool bar, level 1 runs through
// all the steps, and any other level changes nothing. Widgets and actions are looked up by name in
// the window and skipped when absent. The first image node of the first series stands for the
// whole box when the display mode and the video case are chosen.
void ZeGridBoxItem::initWindowTools()
{
    if (!m_window)
        return;
    using Widget = ZeBoxHost::WindowWidget;
    using Entry = ZeBoxHost::WindowEntry;
    const int level = m_window->currentUserLevel();
    if (level == 0) {
        if (QPointer<QWidget> bar = m_window->windowWidget(Widget::UserToolBar))
            bar->show();
        if (QPointer<QAction> toolbar = m_window->windowEntry(Entry::Toolbar))
            toolbar->setChecked(true);
        return;
    }
    if (level != 1)
        return;

    // The tests run in this order so that neither an empty list, a null series nor an empty series
    // is dereferenced; each gives null, and the display-mode step is skipped.
    const ZeDicomDirNode* first =
        (!m_seriesList.isEmpty() && m_seriesList.first() && !m_seriesList.first()->isEmpty())
            ? m_seriesList.first()->first()
            : nullptr;
    if (first) {
        // A multi-frame node selects the cine action, any other the still action.
        QAction* shown = first->multiFrame() ? m_cineAction.data() : m_stillAction.data();
        if (shown) {
            shown->setChecked(true);
            if (m_displayModeButton) {
                // The button does not follow the action by itself here, so text and status tip are
                // copied over.
                m_displayModeButton->setText(shown->text());
                m_displayModeButton->setStatusTip(shown->statusTip());
            }
        }
        // Only hides: nothing in this method shows these controls again for a later series that is
        // not a video.
        if (first->mpegVideo()) {
            for (Widget w : {Widget::LocalizerCheckBox, Widget::LocalizerExtCheckBox, Widget::LocalizerButton,
                             Widget::SecondLocalizerButton}) {
                if (QPointer<QWidget> widget = m_window->windowWidget(w))
                    widget->hide();
            }
            if (m_previewsButton)
                m_previewsButton->hide();
            if (m_linkButton)
                m_linkButton->hide();
        }
    }

    // The cast gives null both for a missing widget and for one that is not a button.
    if (auto* cursor = qobject_cast<QAbstractButton*>(m_window->windowWidget(Widget::CursorButton).data())) {
        cursor->setChecked(true);
        // setChecked does not emit clicked, so the window's click handling is called directly.
        m_window->toolbarButtonGroupClicked(cursor);
    }

    QPointer<QWidget> userReport = m_window->windowWidget(Widget::UserReportButton);
    // A disabled user report button hides the other two; a missing one leaves them alone.
    if (userReport && !userReport->isEnabled()) {
        for (Widget w : {Widget::ReportButton, Widget::SecondReportButton}) {
            if (QPointer<QWidget> widget = m_window->windowWidget(w))
                widget->hide();
        }
    }

    for (Widget w : {Widget::LocalizerCheckBox, Widget::LocalizerExtCheckBox}) {
        auto* box = qobject_cast<QAbstractButton*>(m_window->windowWidget(w).data());
        // The box's own flag wins over the check box, which is touched only when they differ.
        if (box && box->isChecked() != m_localizerShown)
            box->setChecked(m_localizerShown);
    }

    if (QPointer<QWidget> bar = m_window->windowWidget(Widget::AdvancedToolBar))
        bar->show();
    if (QPointer<QAction> toolbar = m_window->windowEntry(Entry::Toolbar))
        toolbar->setChecked(true);
    // Goes back to the single image on each run, whatever was chosen before.
    if (QPointer<QAction> applyToImage = m_window->windowEntry(Entry::ApplyToImage))
        m_window->changeApplyTo(applyToImage);
}
