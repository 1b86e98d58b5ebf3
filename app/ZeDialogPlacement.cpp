#include "ZeDialogPlacement.h"

#include "ZeDialogs.h"

#include <QCursor>
#include <QDialog>
#include <QHeaderView>

QPoint placementFor(QSize window, QSize dialog, QPoint cursor)
{
    const int half = int(window.width() * 0.5);
    const double dialogHalf = dialog.width() * 0.5;
    const double x = cursor.x() > half ? half * 0.5 - dialogHalf + half : half * 0.5 - dialogHalf;
    const double y = window.height() * 0.5 - dialog.height() * 0.5;
    return QPoint(int(x), int(y));
}

void centreOverMainWindow(QDialog* dialog)
{
    if (!dialog)
        return;
    QWidget* window = dialog->parentWidget();
    const ZeDialogs* host = ZeDialogs::of(window);
    if (!host || !host->layoutIsOpenGL())
        return;
    const QPoint cursor = window->mapFromGlobal(QCursor::pos());
    const QPoint place = placementFor(window->size(), dialog->size(), cursor);
    // The place is in the window's coordinates, like the cursor; a window
    // that starts at the screens' origin gives the same point on screen.
    dialog->move(window->mapToGlobal(place));
}

void widenColumnsToLabels(QWidget* dialog)
{
    if (!dialog)
        return;
    for (QHeaderView* header : dialog->findChildren<QHeaderView*>()) {
        if (header->orientation() != Qt::Horizontal)
            continue;
        for (int section = 0; section < header->count(); ++section) {
            // The hint holds the label in bold, its margins and the sort
            // indicator.
            const int needed = header->sectionSizeHint(section);
            if (!header->isSectionHidden(section) && header->sectionSize(section) < needed)
                header->resizeSection(section, needed);
        }
    }
}
