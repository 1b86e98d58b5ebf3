#pragma once

#include "ZeDumpRows.h"

#include <QDialog>
#include <QList>
#include <QSizeF>
#include <QString>

class QTabWidget;
class QTableView;
class ZeDicomObject;

// One table of the DICOM dump: group, element, description, VR, value,
// length and VM of each row. Ctrl+C copies the current cell.
class InfoTab : public QWidget
{
    Q_OBJECT
public:
    explicit InfoTab(const QList<ZeDumpRow>& rows, QWidget* parent = nullptr);

    QTableView* view() const { return m_view; }
    const QList<ZeDumpRow>& rows() const { return m_rows; }
    // The width of the table that shows every column of the first rows and
    // the longest UID whole, in the view's current font.
    int wholeUidWidth() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keepValueLabel();

    QList<ZeDumpRow> m_rows;
    QTableView* m_view = nullptr;
};

// The DICOM dump of one image's file: every element in an "All" tab and the
// patient, study, physician and image elements in tabs of their own. The rows
// are copies taken at construction; the object is not used afterwards.
class ZeDumpWidget : public QDialog
{
    Q_OBJECT
public:
    // `reference` is the size of the window's grid area; the parent is the
    // grid box that shows the image.
    ZeDumpWidget(ZeDicomObject* object, const QString& text, QSizeF reference, QWidget* parent = nullptr);

    // Applies the tabs' font size again (the screen of the box's window).
    void computeStyleSheet();
    // The style sheet for a dialog whose main window is `window` (null: none).
    static QString styleSheetFor(const QWidget* window);

    QTabWidget* tabs() const { return m_tabs; }

private:
    const QWidget* mainWindow() const;
    // The default width: the longest UID whole, within the screen.
    void fitUids();

    QString m_text;
    QTabWidget* m_tabs = nullptr;
};
