#pragma once

#include <QDialog>
#include <QPixmap>

class QDialogButtonBox;

// A small modal message dialog: an icon at the left, the (rich) text and an
// OK button at the right. It stays on top and deletes itself when closed.
class ZeCustomDialog : public QDialog
{
    Q_OBJECT

public:
    ZeCustomDialog(const QString& title, const QString& text, const QPixmap& icon, QWidget* parent = nullptr);
    // The same; the number is not used by the dialog.
    ZeCustomDialog(const QString& title, const QString& text, const QPixmap& icon, int unused,
                   QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QDialogButtonBox* buttonBox = nullptr;
};
