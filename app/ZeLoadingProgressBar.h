#pragma once

#include <QProgressBar>
#include <QTimer>

// The thin bar in the main window's status bar that counts the nodes the
// loader has analysed. It is blue while counting; at the maximum it turns
// green, announces listEspanded() and hides itself ten seconds later.
class ZeLoadingProgressBar : public QProgressBar
{
    Q_OBJECT

public:
    explicit ZeLoadingProgressBar(QWidget* parent = nullptr);

    bool isFinished() const { return m_finished; }

    void restart();
    void setStepCount(int count);
    void setStep(int step);

signals:
    void listEspanded();

public slots:
    void progress();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void initialState();
    void finishedState();

    bool m_finished = false;
    QTimer m_hideTimer;
};
