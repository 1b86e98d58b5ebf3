#pragma once

#include <QProgressDialog>

// A progress dialog that counts one step per exported image.
class ZeProgressDialog : public QProgressDialog
{
    Q_OBJECT

public:
    ZeProgressDialog(const QString& labelText, const QString& cancelButtonText, int minimum, int maximum,
                     QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

public slots:
    void progress();
};
