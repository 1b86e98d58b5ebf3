// The mouse tools and the image commands of the main window: the tool state,
// the tool-button group, the context menu, the calibration dialog and the
// commands that reach the current box.
#include "ZeWindow.h"

#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"

#include <QAbstractButton>
#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPointF>

void ZeWindow::changeCursor(const QCursor&) {}

void ZeWindow::changeMeasureType(QAction*) {}

void ZeWindow::changeSelectType(QAction*) {}

void ZeWindow::changeZoomType(QAction*) {}

void ZeWindow::activateWindowLevelAction() {}

void ZeWindow::changeWindowModality() {}

void ZeWindow::changeColorLut(QAction*) {}

void ZeWindow::GSPSImage(bool) {}

void ZeWindow::VOILutImage(bool) {}

void ZeWindow::addSubmaskImage(bool) {}

void ZeWindow::checkHideOrShowLocalizer(bool) {}

void ZeWindow::checkLocalizerCheckBox(bool) {}

void ZeWindow::checkLocalizerExtCheckBox(bool) {}

void ZeWindow::changeActiveLocalizer(QString, int, QString) {}

void ZeWindow::changeActiveLocalizer() {}

void ZeWindow::returnToLastAction() {}

void ZeWindow::setSelectModality() {}

void ZeWindow::setZoomModality() {}

void ZeWindow::decheckZoom() {}

void ZeWindow::enableMouseMode(bool) {}

void ZeWindow::toolbarButtonGroupClicked(QAbstractButton*) {}

QMenu* ZeWindow::createRightClickMenu()
{
    return nullptr;
}

bool ZeWindow::getCalibration(ZeDicomImage*, QPointF, QPointF)
{
    return false;
}

bool ZeWindow::calibrationAppliedToSeries() const
{
    return false;
}

void ZeWindow::inverse() {}

void ZeWindow::horizontalFlippedImage(bool) {}

void ZeWindow::verticalFlippedImage(bool) {}

void ZeWindow::rotateChoice(QAction*) {}

void ZeWindow::sortChoice(QAction*) {}

void ZeWindow::sortImages(QAction*, ZeGridBoxItem*) {}

void ZeWindow::removeAllMeasureOnView() {}

void ZeWindow::removeSelectedItem() {}

void ZeWindow::enableLocalizer(bool) {}

void ZeWindow::localizerSlot() {}

void ZeWindow::showLocalizerDialog(const QList<QPointer<QObject>>&, const tag_BUFFER_ELEMENT&) {}

void ZeWindow::enableHideOrShowScrollBar(bool) {}

void ZeWindow::enableSubMask(bool) {}

void ZeWindow::displayInfoDialog() {}
