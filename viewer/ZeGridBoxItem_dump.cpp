// The box's DICOM dump dialog.
#include "ZeGridBoxItem.h"

#include "ZeBoxHost.h"
#include "ZeDicom.h"
#include "ZeDicomImage.h"
#include "ZeDumpWidget.h"

// One dialog at a time; it is modal and deleted on close, so the next press
// lists the image that is current then.
void ZeGridBoxItem::showDump()
{
    if (!m_dumpWidget) {
        if (!m_currentImage)
            return;
        QPointer<ZeDicom> dicom = m_currentImage->dicom();
        if (!dicom)
            return;
        const QSize area = m_window ? m_window->gridAreaSize() : QSize();
        m_dumpWidget = new ZeDumpWidget(dicom.data(), QString(), QSizeF(area), this);
    }
    if (!m_dumpWidget->isVisible())
        m_dumpWidget->show();
}
