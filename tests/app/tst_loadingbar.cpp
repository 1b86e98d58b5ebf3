// The loader's progress bar in the status bar: counting, the finished state
// and its announcement, restart, and the close guard.
#include "ZeLoadingProgressBar.h"

#include <QCloseEvent>
#include <QSignalSpy>
#include <QtTest>

class TstLoadingBar : public QObject
{
    Q_OBJECT

private slots:
    void countsToTheMaximum()
    {
        ZeLoadingProgressBar bar;
        QSignalSpy done(&bar, &ZeLoadingProgressBar::listEspanded);
        QCOMPARE(bar.height(), 6);
        QVERIFY(!bar.isTextVisible());
        bar.setStepCount(3);
        bar.setStep(1);
        QVERIFY(!bar.isFinished());
        QVERIFY(bar.styleSheet().contains("#1919EE"));
        bar.progress();
        QCOMPARE(done.count(), 0);
        bar.progress();
        QCOMPARE(bar.value(), 3);
        QVERIFY(bar.isFinished());
        QVERIFY(bar.styleSheet().contains("#00CE00"));
        QCOMPARE(done.count(), 1);
        // At the maximum a further step keeps the value and repeats the announcement.
        bar.progress();
        QCOMPARE(bar.value(), 3);
        QCOMPARE(done.count(), 2);
    }

    void stepAtTheMaximumFinishesAtOnce()
    {
        // A patient whose nodes were all analysed before the bar restarted
        // (or one without nodes) is done straight away.
        for (int count : {0, 4}) {
            ZeLoadingProgressBar bar;
            QSignalSpy done(&bar, &ZeLoadingProgressBar::listEspanded);
            bar.restart();
            bar.setStepCount(count);
            bar.setStep(count);
            QVERIFY(bar.isFinished());
            QCOMPARE(done.count(), 1);
            bar.restart();
            QVERIFY(!bar.isFinished());
            QCOMPARE(bar.maximum(), 100);
            QVERIFY(bar.styleSheet().contains("#1919EE"));
        }
    }

    void closeOnlyWhenFinished()
    {
        ZeLoadingProgressBar bar;
        bar.setStepCount(2);
        bar.setStep(1);
        QCloseEvent counting;
        QCoreApplication::sendEvent(&bar, &counting);
        QVERIFY(!counting.isAccepted());
        bar.setStep(2);
        QCloseEvent finished;
        QCoreApplication::sendEvent(&bar, &finished);
        QVERIFY(finished.isAccepted());
    }
};

QTEST_MAIN(TstLoadingBar)
#include "tst_loadingbar.moc"
