#pragma once

#include "ZeBufferElement.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QScrollArea;
class QLabel;
class QPushButton;
class ZeDicomImage;
class ZeLocalizer;

// One row of the localizer choice dialog: the localizer's picture and its
// ImageType. A press frames the row; a double click chooses it.
class ZeListItem : public QWidget
{
    Q_OBJECT

public:
    ZeListItem(ZeDicomImage* localizerImage, QWidget* dialog);

    QString sopInstanceUid() const { return m_sopInstanceUid; }
    QString directoryRecordType() const { return m_directoryRecordType; }
    int frameNumber() const { return m_frameNumber; }
    bool isSelected() const { return m_selected; }
    QLabel* pictureLabel() const { return m_picture; }
    QLabel* textLabel() const { return m_text; }

signals:
    void localizerSelected(QString sopInstanceUid, int frameNumber, QString recordType);
    void closeDialog();
    void mychecked(ZeListItem* item);

public slots:
    void uncheck(ZeListItem* item);
    void setSelected(bool selected);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_sopInstanceUid;
    QString m_directoryRecordType;
    int m_frameNumber = 0;
    bool m_selected = false;
    QLabel* m_picture = nullptr;
    QLabel* m_text = nullptr;
};

// The modal choice among the localizers of the box's study ("Set localizer").
// A double click on a row emits localizerSelected; "Cancel" emits
// noLocalizerSelected; closing by the frame emits nothing.
class ZeLocalizerDialog : public QDialog
{
    Q_OBJECT

public:
    ZeLocalizerDialog(QList<QPointer<ZeLocalizer>> localizers, tag_BUFFER_ELEMENT currentKey, QString studyUid,
                      QWidget* parent = nullptr);

    QList<ZeListItem*> rows() const { return m_rows; }
    QScrollArea* scrollArea() const { return m_scrollArea; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void localizerSelected(QString sopInstanceUid, int frameNumber, QString recordType);
    void uncheckItem(ZeListItem* item);
    void noLocalizerSelected();

public slots:
    void onClose();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<QPointer<ZeLocalizer>> m_localizers;
    QList<ZeListItem*> m_rows;
    tag_BUFFER_ELEMENT m_currentKey;
    QString m_study;
    QScrollArea* m_scrollArea = nullptr;
    QPushButton* m_cancel = nullptr;
};
