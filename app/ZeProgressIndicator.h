#pragma once

#include <QDialog>
#include <QPointF>
#include <QString>

class ZeSpinner;

// A frameless black box with a spinner and a red text, centred on a point;
// the main window shows it while work is in progress.
class ZeProgressIndicator : public QDialog
{
    Q_OBJECT

public:
    ZeProgressIndicator(QPointF centre, const QString& text, QWidget* parent = nullptr);

    ZeSpinner* spinner() const { return m_spinner; }
    QString text() const { return m_text; }

public slots:
    void startAnimation();
    void stopAnimation();

private:
    ZeSpinner* m_spinner;
    QString m_text;
};
