// A print job paints from its snapshot alone: while the job is held at the
// gate, the records, the recorded changes, the localizer and the images it
// was taken from are deleted; the pages still show them as they were.
#include "PrintTestSupport.h"
#include "ZeLocalizer.h"
#include "ZePrintSnapshot.h"

#include <QSemaphore>
#include <QThread>
#include <QtTest>

class TstPrintSnapshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(printFixture(QStringLiteral("ct/IM0001"))), "print fixtures missing");
    }

    void paintsAfterSourcesAreGone()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("job.pdf"));
        ZeDicomImage* image = printImage(QStringLiteral("ct/IM0001"));
        ZeDicomImage* scout = printImage(QStringLiteral("scout/IM0001"));
        scout->addRef();
        auto* localizer = new ZeLocalizer(scout);

        auto* record = new ZeMeasureRecord(recordOf(image, ZeMeasure::Distance));
        record->firstLineTemplate = lineOf(QLineF(64, 200, 192, 200), Qt::magenta);
        record->labelTemplate = labelOf(QStringLiteral("KEPTLABEL"), QPointF(64, 210), Qt::magenta);
        auto* note = new ZeMeasureRecord(recordOf(image, ZeMeasure::Text));
        ZeTextTemplate text;
        text.position = QPointF(20, 20);
        text.text = QStringLiteral("KEPTNOTE");
        text.font = QFont(QStringLiteral("DejaVu Sans"), 12);
        text.textColor = Qt::cyan;
        note->textTemplate = text;
        auto* turn = new tag_CHANGES;
        static_cast<tag_BUFFER_ELEMENT&>(*turn) = image->element();
        turn->mode = tag_CHANGES::Rotate;
        turn->rotation = 180;

        ZePrintSnapshotContext context;
        context.records << record << note;
        context.changes << turn;
        context.localizers << localizer;
        tag_Annotation line;
        line.text = QStringLiteral("KEPTLINE");
        line.color = Qt::black;
        line.position = 0;
        line.line = 1;
        ZePrintJobData data;
        data.cells << zeSnapshotPrintCell(image, {line}, std::nullopt, scout->element(), context);
        QVERIFY(data.cells[0].localizer);

        QSemaphore entered;
        QSemaphore open;
        zeSetPrintGateForTests([&] {
            entered.release();
            open.acquire();
        });
        bool painted = false;
        QScopedPointer<QThread> job(QThread::create([data, file, &painted] {
            QPdfWriter writer(file);
            writer.setResolution(100);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            painted = paintPrintJob(data, &writer);
        }));
        job->start();
        QVERIFY(entered.tryAcquire(1, 60000));

        // Everything the snapshot was taken from goes while the job waits.
        delete record;
        delete note;
        delete turn;
        delete localizer;
        dropImage(scout);
        dropImage(image);
        context = ZePrintSnapshotContext();
        data = ZePrintJobData();

        open.release();
        QVERIFY(job->wait(60000));
        zeSetPrintGateForTests({});
        QVERIFY(painted);

        QCOMPARE(pdfPages(file), 1);
        const QString printed = pdfText(file);
        for (const char* word : {"KEPTLABEL", "KEPTNOTE", "KEPTLINE"})
            QVERIFY2(printed.contains(QLatin1String(word)), qPrintable(printed));
        const QImage page = pdfPage(file, 1, 100);
        // Turned by 180 degrees: the distance runs across the upper part.
        const QRect distance = boxOf(page, isMagenta);
        QVERIFY(!distance.isEmpty());
        QVERIFY2(distance.center().y() < page.height() / 2, qPrintable(QString::number(distance.center().y())));
        // The localizer picture in the bottom-left corner, with the slice
        // across it: the outline collapses under its yellow middle line.
        const QRect outline = boxOf(page, isYellow);
        QVERIFY(!outline.isEmpty());
        QVERIFY(outline.center().x() < page.width() / 2 && outline.center().y() > page.height() / 2);
    }
};

QTEST_MAIN(TstPrintSnapshot)
#include "tst_print_snapshot.moc"
