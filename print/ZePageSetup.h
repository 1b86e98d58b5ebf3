/*
 * Lets the user choose the page grid, the orientation and two print options, with a live sketch of
 * the sheet. Edits of rows, columns and orientation go from the tab's controls to the sketch,
 * which filters them and signals the dialog; the check boxes signal the dialog directly. The
 * dialog gathers the values in its members and sends them in one signal when it is accepted.
 */
#pragma once

#include <QDialog>
#include <QPrinter>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QDialogButtonBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;

// The "Page Setup" dialog: rows and columns of images a page, orientation,
// and whether annotation lines and localizer pictures are printed. OK hands
// the choice to the parent's slot
// setPrintOption(int, int, QPrinter::Orientation, bool, bool, bool).
class ZePageSetup : public QDialog
{
    Q_OBJECT

public:
    ZePageSetup(int rows, int cols, QPrinter::Orientation orientation, bool printAnnotation, bool printLocalizer,
                QWidget* parent = nullptr);

    // The getters follow the controls while the dialog is open, so after Cancel they return the
    // edited values, not those passed to the constructor.
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    QPrinter::Orientation orientation() const { return m_orientation; }
    bool printAnnotations() const { return m_printAnnotations; }
    bool printLocalizer() const { return m_printLocalizer; }
    QTabWidget* tabs() const { return m_tabs; }
    QDialogButtonBox* buttons() const { return m_buttons; }

signals:
    // setOption emits this with force set to false.
    void sendPrintOption(int rows, int cols, QPrinter::Orientation orientation, bool printAnnotation,
                         bool printLocalizer, bool force);

public slots:
    void setRows(int rows);
    void setCols(int cols);
    void changeOrientation(QPrinter::Orientation orientation);
    // Takes a Qt::CheckState as an int, as QCheckBox::stateChanged delivers it.
    void setPrintAnnotation(int state);
    void setPrintLocalizer(int state);
    void setOption();

private:
    QTabWidget* m_tabs = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QPrinter::Orientation m_orientation = QPrinter::Portrait;
    int m_rows = 2;
    int m_columns = 2;
    bool m_printAnnotations = true;
    bool m_printLocalizer = true;
};

namespace ZePageSetupUi {

// The sketch of a sheet with its grid, centred on (120, 120).
class Preview : public QWidget
{
    Q_OBJECT

public:
    Preview(int rows, int columns, int orientation, QWidget* parent = nullptr);
    // Twice the centre (120, 120) that paintEvent uses, so at this size the sheet sits in the
    // middle.
    QSize sizeHint() const override { return QSize(240, 240); }

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    int orientation() const { return m_orientation; }
    QSizeF sheetSize() const { return QSizeF(m_width, m_height); }

signals:
    // Emitted only after a text has passed as a positive number; the dialog's setters listen to
    // these signals.
    void rowsEdit(int rows);
    void colsEdit(int cols);
    void changeOrientationMode(QPrinter::Orientation orientation);

public slots:
    void setRows(const QString& text);
    void setCols(const QString& text);
    // Takes a button id: 0 for portrait, 1 for landscape.
    void changeOrientation(int id);
    void printAnnotation(int state);
    void printLocalizer(int state);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_orientation = 0;
    int m_columns = 2;
    int m_rows = 2;
    // Width and height are swapped whenever m_orientation changes, so the two must be altered
    // together.
    double m_width = 144.5;
    double m_height = 206.25;
    // The total for two opposite sides; paintEvent insets each side by half of it.
    int m_margin = 8;
};

// The dialog's "Display" tab: the controls, wired to the dialog and the sketch.
class VisualizzaTab : public QWidget
{
    Q_OBJECT

public:
    VisualizzaTab(int rows, int cols, int orientation, bool printAnnotation, bool printLocalizer,
                  ZePageSetup* dialog);

    QLineEdit* rowsEdit() const { return m_rowsEdit; }
    QLineEdit* columnsEdit() const { return m_columnsEdit; }
    QRadioButton* portraitButton() const { return m_portrait; }
    QRadioButton* landscapeButton() const { return m_landscape; }
    QCheckBox* annotationsBox() const { return m_annotations; }
    QCheckBox* localizerBox() const { return m_localizer; }
    Preview* preview() const { return m_preview; }

private:
    QLineEdit* m_rowsEdit = nullptr;
    QLineEdit* m_columnsEdit = nullptr;
    QRadioButton* m_portrait = nullptr;
    QRadioButton* m_landscape = nullptr;
    QCheckBox* m_annotations = nullptr;
    QCheckBox* m_localizer = nullptr;
    Preview* m_preview = nullptr;
};

} // namespace ZePageSetupUi
