// The window's busy indicator and the progress dialog of the exports.
#include "ZeWindow.h"

#include "ZeGridBoxItem.h"
#include "ZeProgressDialog.h"
#include "ZeProgressIndicator.h"
#include "ZeView.h"

void ZeWindow::showProgressIndicator(int boxNumber, const QString& text)
{
    if (boxNumber >= gridBoxList.size() || boxNumber < -1)
        return;
    if (progressIndicator)
        return; // the first indicator keeps its text
    progressIndicatorText = text;
    if (!isVisible())
        return;
    QPointF centre = mapToGlobal(rect().center());
    if (boxNumber >= 0) {
        ZeGridBoxItem* box = gridBoxList.at(boxNumber);
        if (box && box->view())
            centre = box->view()->mapToGlobal(box->view()->rect().center());
    }
    auto* indicator = new ZeProgressIndicator(centre, text, this);
    progressIndicator = indicator;
    indicator->show();
    indicator->startAnimation();
}

void ZeWindow::stopProgressIndicator()
{
    if (progressIndicator) {
        progressIndicator->stopAnimation();
        delete progressIndicator.data();
    }
    progressIndicatorText.clear();
}

void ZeWindow::showProgressDialog(int, int count, bool, const QString& text)
{
    delete progressDialog.data();
    auto* dialog = new ZeProgressDialog(text, tr("Abort"), 0, qMax(0, count), this);
    connect(this, &ZeWindow::imageExported, dialog, &ZeProgressDialog::progress);
    progressDialog = dialog;
}
