// The window's menu entries and tool-bar widgets that a box reads or sets
// (the display toggles on reload, the tools after a reload).
#include "ZeWindow.h"

#include "ZeLocalizerButton.h"
#include "ZeLocalizerCheckBox.h"
#include "ZeToolBar.h"
#include "ZeToolButton.h"

#include <QAction>

// Turns the two enums a box uses to ask for a window part into the window's own actions and
// widgets, so that a box needs no access to the window's members. Both lookups return a QPointer,
// which becomes null when its object is destroyed, and give null for a part that is not there. A
// caller therefore has to test the result before each use.
QPointer<QAction> ZeWindow::windowEntry(WindowEntry entry) const
{
    switch (entry) {
    case WindowEntry::ShowAnnotations:
        return showAnnotationsAction;
    case WindowEntry::ShowRules:
        return showRulesAction;
    case WindowEntry::ColorLutBar:
        return colorLutBarAction;
    case WindowEntry::SortByNumberIncreasing:
        // The entry is found by its data, not by its place in the list. QVariant::toInt also gives
        // 0 for data that is no number, so the other sort entries need numbers of their own.
        for (const QPointer<QAction>& action : sortActions) {
            if (action && action->data().toInt() == 0)
                return action;
        }
        return nullptr;
    case WindowEntry::Toolbar:
        return toolbarAction;
    case WindowEntry::ApplyToImage:
        return applyToImageAction;
    }
    return nullptr;
}

QPointer<QWidget> ZeWindow::windowWidget(WindowWidget widget) const
{
    switch (widget) {
    case WindowWidget::UserToolBar:
        return userToolBar.data();
    case WindowWidget::AdvancedToolBar:
        return advancedToolBar.data();
    case WindowWidget::LocalizerCheckBox:
        return localizerCheckBox.data();
    case WindowWidget::LocalizerExtCheckBox:
        return secondLocalizerCheckBox.data();
    case WindowWidget::LocalizerButton:
        return localizerButton.data();
    case WindowWidget::SecondLocalizerButton:
        return secondLocalizerButton.data();
    case WindowWidget::CursorButton:
        return selectButton.data();
    case WindowWidget::UserReportButton:
        return userReportButton.data();
    case WindowWidget::ReportButton:
        return reportButton.data();
    case WindowWidget::SecondReportButton:
        return secondReportButton.data();
    }
    return nullptr;
}
