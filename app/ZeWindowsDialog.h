#pragma once

#include <QDialog>

class QLabel;
class QSpinBox;

// The dialog in which the user types a window level and width.
class ZeWindowsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ZeWindowsDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setWindowLevel(int level);
    void setWindowWidth(int width);
    int windowLevel() const;
    int windowWidth() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QSpinBox* levelSpinBox = nullptr;
    QSpinBox* widthSpinBox = nullptr;
    QLabel* levelLabel = nullptr;
    QLabel* widthLabel = nullptr;
};
