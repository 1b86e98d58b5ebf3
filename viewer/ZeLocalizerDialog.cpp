/*
 * Lets the user pick one of a study's localizers from a scrolling list of pictures. The dialog
 * builds one row per matching localizer and wires the rows together through its own signals: a
 * pressed row reports itself, the dialog passes that on to all rows, and the others drop their
 * frame. A double click sends the row's stored identity out through the dialog and then closes it.
 * Callers have to listen to the signals, since a choice and a cancel both end in close() and leave
 * the same dialog result.
 */
#include "ZeLocalizerDialog.h"

#include "ZeDialogPlacement.h"
#include "ZeDicom.h"
#include "ZeDicomImage.h"
#include "ZeLocalizer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

// ---- ZeListItem -----------------------------------------------------------------------

ZeListItem::ZeListItem(ZeDicomImage* localizerImage, QWidget* dialog) : QWidget(dialog)
{
    auto* layout = new QHBoxLayout(this);
    m_picture = new QLabel(this);
    m_text = new QLabel(this);
    // The text comes from the medium: never read as markup.
    m_text->setTextFormat(Qt::PlainText);
    // The identity is copied now, so a later double click does not need the image any more.
    // Without an image the row stays blank.
    if (localizerImage) {
        m_sopInstanceUid = localizerImage->sopInstanceUid();
        m_directoryRecordType = localizerImage->directoryRecordType();
        m_frameNumber = localizerImage->frameNumber();
        const QImage shown = localizerImage->displayImage();
        // The picture is fitted into 96 x 84 with its proportions kept: 512 x 512 becomes 84 x 84.
        if (!shown.isNull())
            m_picture->setPixmap(
                QPixmap::fromImage(shown.scaled(QSize(96, 84), Qt::KeepAspectRatio, Qt::FastTransformation)));
        if (QPointer<ZeDicom> dicom = localizerImage->dicom())
            m_text->setText(dicom->stringValue("ImageType"));
    }
    layout->addWidget(m_picture);
    layout->addWidget(m_text, 1);
}

void ZeListItem::uncheck(ZeListItem* item)
{
    // The pressed row receives its own announcement too and must keep its frame.
    if (item == this)
        return;
    m_selected = false;
    update();
}

void ZeListItem::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void ZeListItem::mousePressEvent(QMouseEvent* event)
{
    // Selects itself first, then announces it; the dialog's uncheckItem signal carries the
    // announcement to every row, which clears the others.
    m_selected = true;
    update();
    emit mychecked(this);
    event->accept();
}

void ZeListItem::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    // The choice goes out before the close, so receivers handle it while the dialog is still open.
    emit localizerSelected(m_sopInstanceUid, m_frameNumber, m_directoryRecordType);
    emit closeDialog();
}

void ZeListItem::paintEvent(QPaintEvent*)
{
    if (!m_selected)
        return;
    // Child widgets paint after their parent, so the picture and the text lie on top of this frame
    // and pattern.
    QPainter painter(this);
    QPen pen(Qt::darkBlue, 6, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(pen);
    painter.setBrush(QBrush(Qt::darkBlue, Qt::Dense6Pattern));
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

// ---- ZeLocalizerDialog ----------------------------------------------------------------

ZeLocalizerDialog::ZeLocalizerDialog(QList<QPointer<ZeLocalizer>> localizers, tag_BUFFER_ELEMENT currentKey,
                                     QString studyUid, QWidget* parent)
    : QDialog(parent), m_localizers(localizers), m_currentKey(currentKey), m_study(studyUid)
{
    setModal(true);
    // The dialog deletes itself once closed, so it must be created with new and not be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Set localizer"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Double click on the image to set as localizer"), this));
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setWidgetResizable(true);
    auto* list = new QWidget(m_scrollArea);
    auto* rowsLayout = new QVBoxLayout(list);
    rowsLayout->setSpacing(5);
    ZeListItem* firstSelected = nullptr;
    // An empty study UID leaves the list empty instead of matching localizers that have no study.
    if (!m_study.isEmpty()) {
        for (const QPointer<ZeLocalizer>& localizer : qAsConst(m_localizers)) {
            if (!localizer || !localizer->image || localizer->studyInstanceUid != m_study)
                continue;
            auto* row = new ZeListItem(localizer->image, list);
            ZeDicomImage* image = localizer->image;
            // The frame number is compared too, because all frames of a multi-frame image share
            // one SOP instance UID.
            if (image->sopInstanceUid() == m_currentKey.sSOP && image->frameNumber() == m_currentKey.iFrameNumber &&
                image->directoryRecordType() == m_currentKey.sType) {
                row->setSelected(true);
                // Several rows may match and be framed; only the first is scrolled to.
                if (!firstSelected)
                    firstSelected = row;
            }
            connect(row, &ZeListItem::localizerSelected, this, &ZeLocalizerDialog::localizerSelected);
            // Signal to signal: a press in one row comes back to all rows through uncheckItem.
            connect(row, &ZeListItem::mychecked, this, &ZeLocalizerDialog::uncheckItem);
            connect(this, &ZeLocalizerDialog::uncheckItem, row, &ZeListItem::uncheck);
            connect(row, &ZeListItem::closeDialog, this, &QDialog::close);
            rowsLayout->addWidget(row);
            m_rows.append(row);
        }
    }
    // Takes up the spare height, so that a few rows stay together at the top.
    rowsLayout->addStretch(1);
    m_scrollArea->setWidget(list);
    layout->addWidget(m_scrollArea, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"), this);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &ZeLocalizerDialog::onClose);

    if (firstSelected) {
        // The timer fires from the event loop, when the row or the area may be gone; the guarded
        // pointers then read null. With the dialog as context, the call is dropped if the dialog
        // dies first.
        QPointer<ZeListItem> row = firstSelected;
        QPointer<QScrollArea> area = m_scrollArea;
        // Once laid out, the chosen row is brought into view.
        QTimer::singleShot(0, this, [row, area] {
            if (row && area)
                area->ensureWidgetVisible(row);
        });
    }
}

void ZeLocalizerDialog::onClose()
{
    // Only the Cancel button comes through here; the window frame closes without this signal.
    emit noLocalizerSelected();
    close();
}

void ZeLocalizerDialog::showEvent(QShowEvent* event)
{
    centreOverMainWindow(this);
    QDialog::showEvent(event);
}
