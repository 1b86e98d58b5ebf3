/*
 * Implements a checkable thumbnail button with its icon above its text, which also carries the
 * identity of the image it stands for. setElement stores that identity, and clone makes an
 * independent button with the same look and data. The frame and the checked colours come from
 * updateStyleSheet, which the constructor does not call.
 */
#include "ZePreview.h"

namespace {
constexpr int Width = 120;
constexpr int MaximumHeight = 180;
} // namespace

ZePreview::ZePreview(const QString& text, const QIcon& icon, const QSize& iconSize, QWidget* ownerWindow,
                     QWidget* parent)
    : QToolButton(parent), m_ownerWindow(ownerWindow)
{
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setText(text);
    setIcon(icon);
    setIconSize(iconSize);
    setCheckable(true);
    // Equal minimum and maximum fix the width, while the height may vary up to its limit.
    setMinimumWidth(Width);
    setMaximumWidth(Width);
    setMaximumHeight(MaximumHeight);
}

void ZePreview::updateStyleSheet()
{
    setStyleSheet(QStringLiteral("QToolButton { ") + QStringLiteral(" font-size:11px; ") +
                  QStringLiteral("border: 1px solid #8f8f91;}") + QStringLiteral("QToolButton:checked {") +
                  QStringLiteral("border: 1px solid blue;background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,") +
                  QStringLiteral("stop: 0 #cacbce, stop: 1 #d6d7da);}"));
}

void ZePreview::setElement(const QString& sopInstanceUid, int frameNumber, const QString& recordType)
{
    // An empty UID keeps the earlier one, although frame number and record type are still
    // replaced.
    if (!sopInstanceUid.isEmpty())
        m_element.sSOP = sopInstanceUid;
    m_element.iFrameNumber = frameNumber;
    m_element.sType = recordType;
}

QPointer<ZePreview> ZePreview::clone() const
{
    // The copy has no parent and a QPointer does not delete, so the caller must give it a parent
    // or delete it. The checked state and signal connections are not carried over.
    QPointer<ZePreview> copy = new ZePreview(QString(), QIcon(), QSize(), nullptr);
    copy->setIcon(icon());
    copy->setText(text());
    copy->setOwnerWindow(m_ownerWindow);
    copy->setIconSize(iconSize());
    copy->setElement(m_element.sSOP, m_element.iFrameNumber, m_element.sType);
    copy->setImageCount(m_imageCount);
    // Brings the look along, so updateStyleSheet need not be called on the copy.
    copy->setStyleSheet(styleSheet());
    copy->setMinimumWidth(minimumWidth());
    copy->setMaximumWidth(maximumWidth());
    copy->setMaximumHeight(maximumHeight());
    copy->setToolButtonStyle(toolButtonStyle());
    copy->setIconLoaded(m_iconLoaded);
    copy->setCheckable(true);
    copy->setStudyIndex(m_studyIndex);
    copy->setStudyDescription(m_studyDescription);
    copy->setSeriesEntryText(m_seriesEntryText);
    return copy;
}
