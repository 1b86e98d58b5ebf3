#pragma once

#include <QDialog>

class QComboBox;
class QDialogButtonBox;

// The vertebra chooser that follows the tenth point of a morphometry
// outline: OK hands the chosen vertebra on, Cancel or the window frame
// reject it.
class ZeMorphometryDialog : public QDialog
{
    Q_OBJECT

public:
    enum Vertebra : int { T4, T5, T6, T7, T8, T9, T10, T11, T12, L1, L2, L3, L4, L5 };
    Q_ENUM(Vertebra)

    explicit ZeMorphometryDialog(QWidget* parent = nullptr);

    // "T4" ... "L5"; empty for any other value.
    static QString vertebraName(int vertebra);
    int chosenVertebra() const { return m_vertebra; }
    QComboBox* comboBox() const { return m_combo; }
    QDialogButtonBox* buttonBox() const { return m_buttons; }

signals:
    void vertebraSelected(ZeMorphometryDialog::Vertebra vertebra);

public slots:
    void handleSelectionChanged(int index);
    void vertebraAccepted();

protected:
    void showEvent(QShowEvent* event) override;

private:
    int m_vertebra = 0;
    QComboBox* m_combo;
    QDialogButtonBox* m_buttons;
};

// Where the ten points of a morphometry outline go.
class ZeMorphometryHelp : public QDialog
{
    Q_OBJECT

public:
    explicit ZeMorphometryHelp(QWidget* parent = nullptr);
    QDialogButtonBox* buttonBox() const { return m_buttons; }

private:
    QDialogButtonBox* m_buttons;
};
