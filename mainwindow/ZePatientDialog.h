#pragma once

#include <QDialog>
#include <QList>
#include <QVariantList>

class QDialogButtonBox;
class QTreeWidget;
class QTreeWidgetItem;
class ZeDicomDirNode;

// The modal dialog in which the user chooses what to open: a patient, or one
// series of a patient. Patients are the top rows, their series (all but the
// "SR" ones) the rows below. Each row carries [patient index, series index]
// (series -1 for a patient row) in the item data of column 0 under role 12;
// the series index is the position in the patient's full series list.
class ZePatientDialog : public QDialog
{
    Q_OBJECT

public:
    using PatientList = QList<QList<QList<ZeDicomDirNode*>*>*>;

    // The list is read only here; the dialog keeps no reference to it.
    explicit ZePatientDialog(const PatientList* patients, QWidget* parent = nullptr,
                             Qt::WindowFlags flags = Qt::WindowFlags());

    // [patient index, series index] of the confirmed row; empty until the
    // user confirms, and after a rejection.
    QVariantList choice() const { return m_choice; }

    // The rows; the main window expands, enables and selects them directly.
    QTreeWidget* treeWidget = nullptr;

public slots:
    // "Open": accepts the first selected row, rejects when none is selected.
    void selection();
    // "Cancel".
    void defaultChoice();
    // Accepts an enabled row; a disabled one is ignored.
    void doubleClick(QTreeWidgetItem* item, int column);
    // Expands the patient row and selects it; with a series index other than
    // -1 the row of that series is also selected and locked (disabled). With
    // -1 the patient row is enabled as well.
    void itemSelection(int patient, int seriesIndex);
    // Only the given patient's series rows stay choosable; every patient row
    // is enabled, the given one expanded and the others collapsed.
    void lockToPatient(int patient);
    // Collapses every patient row and enables or disables every series row.
    void setAllSeriesEnabled(bool enabled);
    // Expands the patient row and enables its series rows; the others are
    // collapsed with their series rows disabled.
    void enableOnlyPatient(int patient);
    void clearSelection();
    // "Zelvano - Study Selection", naming the current box when there is one.
    void updateWindowTitle();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTreeWidgetItem* patientRow(int patient) const;

    QVariantList m_choice;
    QDialogButtonBox* buttonBox = nullptr;
};
