// What the boxes' mouse handling asks of the window: the menu seam, the
// calibrate choice, the drag threshold of the window's screen.
#include "ZeWindow.h"

#include "ZeSetup.h"
#include "ZeToolButton.h"

#include <QAction>
#include <QMenu>

void ZeWindow::execMenu(QMenu* menu, const QPoint& screenPos)
{
    if (menu)
        menu->exec(screenPos);
}

void ZeWindow::chooseCalibrationTool()
{
    if (!calibrateAction)
        return;
    if (measureButton) {
        measureButton->setIcon(calibrateAction->icon());
        if (showTextOnToolbarIcons)
            measureButton->setText(calibrateAction->text());
        measureButton->setCurrentAction(calibrateAction);
    }
    changeMeasureType(calibrateAction);
}

int ZeWindow::dragThreshold() const
{
    return ZeSetup::screenDragThreshold(screenNumber);
}

void ZeWindow::showRemoveSelectedMeasures(bool on)
{
    if (!removeSelectedAction)
        return;
    removeSelectedAction->setVisible(on);
    removeSelectedAction->setEnabled(on);
}
