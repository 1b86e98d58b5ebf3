#pragma once

#include "ZeBarButton.h"

#include <QFrame>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QScrollArea>

// The rows of the series information panel: (name, value) pairs; a row whose
// value is exactly "_title_" is a section title shown by its name alone.
using ZeInformationRows = QList<QPair<QString, QString>>;

// The button of a box's top bar that names the patient and series of the
// current image and opens the information panel. It keeps the full text so
// that a wider button shows more of it again.
class ZeSeriesDescriptionButton : public ZeBarButton
{
    Q_OBJECT

public:
    ZeSeriesDescriptionButton(QWidget* ownerWindow, int boxNumber, QWidget* parent = nullptr);

    // Stores the full text and shows it cut to the button's width.
    void setFullText(const QString& text);
    QString fullText() const { return m_fullText; }

    // The index of the series the button describes (-1 for none yet).
    int shownSeriesIndex() const { return m_shownSeriesIndex; }
    void setShownSeriesIndex(int index) { m_shownSeriesIndex = index; }
    // What the series at that index was when the text was made (its first
    // image), so that another study's series at the same index is told apart.
    QString shownSeriesKey() const { return m_shownSeriesKey; }
    void setShownSeriesKey(const QString& key) { m_shownSeriesKey = key; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elideFullText();

    int m_shownSeriesIndex = -1;
    QString m_shownSeriesKey;
    QString m_fullText;
};

// The panel that hangs under the series description button and lists the
// patient, series and study information. DICOM texts are shown as plain text.
class ZeInformationMenu : public QScrollArea
{
    Q_OBJECT

public:
    ZeInformationMenu(QWidget* ownerWindow, const ZeInformationRows& rows, QWidget* sizeReference,
                      QAbstractButton* openingButton, QWidget* parentBox = nullptr);

    void updateStyleSheet();

public slots:
    void showOrHide();
    void closeOnExit();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void keepInsideParent();

    QPointer<QAbstractButton> m_openingButton;
    bool m_entered = false;
    QPointer<QWidget> m_sizeReference;
    QPointer<QWidget> m_ownerWindow;
};

// The information bar on top of a box; a double click asks to enlarge the box.
class ZeInformationBar : public QFrame
{
    Q_OBJECT

public:
    explicit ZeInformationBar(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

signals:
    void fullScreen();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
