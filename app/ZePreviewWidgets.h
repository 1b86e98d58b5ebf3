#pragma once

#include "ZeBoxObject.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

// The panel of one box's thumbnails in the previews dock.
class ZePreviewWidget : public QWidget, public ZeBoxObject
{
    Q_OBJECT

public:
    explicit ZePreviewWidget(int boxNumber, QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
};

// The vertically scrolling container of the thumbnails.
class ZeScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit ZeScrollArea(QWidget* parent = nullptr);

signals:
    // After every scroll of the contents.
    void scrollAreaMoved();

public slots:
    // Scrolls so that the contents' row `point.y()` is at the top.
    void centerOnClick(const QPoint& point);

protected:
    void scrollContentsBy(int dx, int dy) override;
};

// A study heading of the previews dock. Study descriptions come from the
// medium, so the label shows plain text. With the elide flag the text is cut
// with an ellipsis to the label's width, and a wider label shows more of it.
class ZePreviewStudyLabel : public QLabel
{
    Q_OBJECT

public:
    ZePreviewStudyLabel(QWidget* ownerWindow, const QString& text, int width = 0, bool elide = false,
                        QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void updateStyleSheet();

    QString fullText() const { return m_fullText; }
    bool elides() const { return m_elide; }
    QWidget* ownerWindow() const { return m_ownerWindow; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_elide = false;
    QString m_fullText;
    QPointer<QWidget> m_ownerWindow;
};
