#pragma once

#include "ZeBufferElement.h"

#include <QPointer>
#include <QToolButton>

// One series thumbnail of the previews dock: a checkable button with its
// text under the icon, at most 120 x 180, standing for the first image of
// its series (SOP instance UID, frame number, record type).
class ZePreview : public QToolButton
{
    Q_OBJECT

public:
    ZePreview(const QString& text, const QIcon& icon, const QSize& iconSize, QWidget* ownerWindow,
              QWidget* parent = nullptr);

    // Thumbnails use 11-pixel text whatever the screen.
    void updateStyleSheet();

    // The UID is stored only when not empty; frame number and type always.
    void setElement(const QString& sopInstanceUid, int frameNumber, const QString& recordType);
    tag_BUFFER_ELEMENT element() const { return m_element; }

    void setImageCount(int count) { m_imageCount = count; }
    int imageCount() const { return m_imageCount; }
    void setIconLoaded(bool loaded) { m_iconLoaded = loaded; }
    bool iconLoaded() const { return m_iconLoaded; }
    void setStudyIndex(int index) { m_studyIndex = index; }
    int studyIndex() const { return m_studyIndex; }
    void setStudyDescription(const QString& description) { m_studyDescription = description; }
    QString studyDescription() const { return m_studyDescription; }
    // The text of the series' entries in the boxes' series menus once the
    // image arrived (the menus' own form, not the button's); empty before.
    void setSeriesEntryText(const QString& text) { m_seriesEntryText = text; }
    QString seriesEntryText() const { return m_seriesEntryText; }
    void setOwnerWindow(QWidget* ownerWindow) { m_ownerWindow = ownerWindow; }
    QWidget* ownerWindow() const { return m_ownerWindow; }

    // A parentless copy, checkable but not checked; the caller owns it.
    QPointer<ZePreview> clone() const;

private:
    tag_BUFFER_ELEMENT m_element;
    bool m_iconLoaded = false;
    int m_imageCount = 0;
    int m_studyIndex = 0;
    QString m_studyDescription;
    QString m_seriesEntryText;
    QPointer<QWidget> m_ownerWindow;
};
