#pragma once

#include <QFontDialog>

// Qt's font dialog with the program's dialog placement.
class ZeFontDialog : public QFontDialog
{
    Q_OBJECT

public:
    explicit ZeFontDialog(const QFont& initial, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};
