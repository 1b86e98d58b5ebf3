// What the boxes and the controller ask of the main window (ZeBoxHost): menu
// and widget states while images load, previews, print and export hand-offs.
#include "ZeWindow.h"

#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"

// The image-dependent actions and tool bars come with the window's actions;
// until then there is nothing to enable or disable.
void ZeWindow::updateMenus(ZeDicomImage*, int) {}

void ZeWindow::enableOrDisableWidgetsForLoading(bool, int) {}

void ZeWindow::enableOrDisableWidgetsForLoadingFirstTime(bool, int) {}

void ZeWindow::enableOrDisableWidgetsForLoadingOtherBox(bool, int) {}

void ZeWindow::enableOrDisableWidgetsForLoadingNewPatient(bool, int) {}

void ZeWindow::enableOrDisableWidgetsForLoadingPreviews(bool, int) {}

void ZeWindow::enableOrDisableWidgetsForRefreshing(bool, int) {}

void ZeWindow::enableOrDisableWidgetsForAskingInformation(bool, int) {}

void ZeWindow::enableOrDisableWidgetsForLoadingSeriesForPrint(bool, int) {}

// The previews dock asks for nothing until it exists.
QList<tag_BUFFER_ELEMENT> ZeWindow::getPreviews(bool)
{
    return {};
}

// The controller gives the loader's references back after this call.
void ZeWindow::refreshPreviewToolbox(const QList<ZeDicomImage*>&) {}

int ZeWindow::seriesPositionOf(const tag_BUFFER_ELEMENT& element) const
{
    if (currentPatientIndex < 0 || currentPatientIndex >= fullPatientList.size())
        return -1;
    const PatientSeries& series = *fullPatientList.at(currentPatientIndex);
    for (int s = 0; s < series.size(); ++s) {
        for (const ZeDicomDirNode* node : *series.at(s)) {
            if (node->referencedSopInstanceUid() == element.sSOP &&
                node->frameNumber() == element.iFrameNumber && node->directoryRecordType() == element.sType)
                return s;
        }
    }
    return -1;
}

// Print and export take the box's references; until their pages and writers
// exist the images are given back at once.
void ZeWindow::addSeriesOnPrinter(const QList<ZeDicomImage*>& images)
{
    for (ZeDicomImage* image : images) {
        if (image)
            image->release();
    }
}

void ZeWindow::addImageOnMovie(const QList<ZeDicomImage*>& images, const QString&)
{
    for (ZeDicomImage* image : images) {
        if (image)
            image->release();
    }
}

void ZeWindow::exportNotComplete(const QString& folder, const QString& errorText)
{
    const QString text = errorText.isEmpty() ? tr("Export not complete to") + QLatin1Char(' ') + folder
                                             : tr("There was an error on saving the image");
    showMessage(QStringLiteral("WARNING"), text);
}

void ZeWindow::exportDone(const QString&) {}

// The progress dialog comes with the exports and the print loading that use it.
void ZeWindow::showProgressDialog(int, int, bool, const QString&) {}

// An entry of a box's "Link with" submenu: the current box links itself with
// the box the entry names (or dissolves that link).
void ZeWindow::linkedBox(QAction* action)
{
    if (ZeGridBoxItem* box = getCurrentBox())
        box->linkBoxWith(action);
}
