#pragma once

#include <QColorDialog>

// Qt's colour dialog with the program's dialog placement.
class ZeColorDialog : public QColorDialog
{
    Q_OBJECT

public:
    explicit ZeColorDialog(const QColor& initial, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};
