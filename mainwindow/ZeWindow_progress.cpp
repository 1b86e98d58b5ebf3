// The window's busy indicator and the progress dialog of the exports.
#include "ZeWindow.h"

#include "ZeCoreController.h"
#include "ZeGridBoxItem.h"
#include "ZeProgressDialog.h"
#include "ZeProgressIndicator.h"
#include "ZeView.h"

#include <QLayout>

// A boxNumber of -1 centres the indicator on the whole window, 0 and above on that box's view.
// With no indicator alive, the text is kept in progressIndicatorText even when the window is
// hidden and none gets built.
void ZeWindow::showProgressIndicator(int boxNumber, const QString& text)
{
    if (boxNumber >= gridBoxList.size() || boxNumber < -1 || errorBoxOpen || messageBoxesOpen > 0)
        return;
    if (progressIndicator) {
        // One indicator at a time: a hidden one comes back with its text.
        if (isVisible() && !progressIndicator->isVisible()) {
            progressIndicator->startAnimation();
            progressIndicator->show();
        }
        return;
    }
    progressIndicatorText = text;
    if (!isVisible())
        return;
    ZeView* view = nullptr;
    if (boxNumber >= 0) {
        ZeGridBoxItem* box = gridBoxList.at(boxNumber);
        if (!box || !box->view())
            return;
        view = box->view();
    }
    const QPointF centre = view ? QPointF(view->mapToGlobal(view->rect().center())) : QPointF(mapToGlobal(rect().center()));
    auto* indicator = new ZeProgressIndicator(centre, text, this);
    progressIndicator = indicator;
    if (view && (indicator->width() > view->width() || indicator->height() > view->height())) {
        // Larger than the view: it shrinks to fit it, keeping its shape,
        // and stays over the view's centre.
        const QSize fitted = indicator->size().scaled(view->size(), Qt::KeepAspectRatio);
        // A layout's default constraint would push the size back up to its minimum, so it is
        // lifted, along with the minimum size, before the resize.
        if (indicator->layout())
            indicator->layout()->setSizeConstraint(QLayout::SetNoConstraint);
        indicator->setMinimumSize(0, 0);
        indicator->resize(fitted);
        indicator->move(int(centre.x()) - fitted.width() / 2, int(centre.y()) - fitted.height() / 2);
    }
    indicator->startAnimation();
    indicator->show();
}

void ZeWindow::stopProgressIndicator()
{
    // Nothing resets the pointer after the delete; the test in showProgressIndicator relies on it
    // reading null by itself, as a QPointer does.
    if (progressIndicator) {
        progressIndicator->stopAnimation();
        delete progressIndicator.data();
    }
    progressIndicatorText.clear();
}

void ZeWindow::showProgressDialog(int, int count, bool stopController, const QString& text)
{
    if (!isVisible())
        return;
    // At most one dialog lives: the former one goes first, and its connections go with it.
    delete progressDialog.data();
    // The bar runs from 0 to count. A negative count becomes 0, and a QProgressDialog whose two
    // ends are both 0 shows a busy bar instead of steps.
    auto* dialog = new ZeProgressDialog(text, tr("Abort"), 0, qMax(0, count), this);
    dialog->setWindowModality(Qt::WindowModal);
    connect(this, &ZeWindow::imageExported, dialog, &ZeProgressDialog::progress);
    if (stopController && coreController)
        connect(dialog, &QProgressDialog::canceled, coreController.data(), &ZeCoreController::stopExport);
    connect(dialog, &QProgressDialog::canceled, this, &ZeWindow::progressCanceled);
    progressDialog = dialog;
    dialog->show();
}
