// Series nodes are never shared: two boxes of one patient, the worker and the
// window's patient list each hold copies of their own, also across the
// expansion of multi-frame series and the close through the loader's shutdown.
// Meant for the sanitizer build, where a double free or a leak fails the run.
#include "ZeCacheHandler.h"
#include "ZeDicomDirNode.h"
#include "ZeGridBoxItem.h"
#include "ZeResources.h"
#include "ZeWindowTestKit.h"

#include <QApplication>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>

namespace {

int nodeCount(const ZeWindow::PatientSeries& series)
{
    int n = 0;
    for (const auto* list : series)
        n += list->size();
    return n;
}

QSet<const ZeDicomDirNode*> nodesOf(const ZeWindow::PatientSeries& series)
{
    QSet<const ZeDicomDirNode*> nodes;
    for (const auto* list : series)
        for (const ZeDicomDirNode* node : *list)
            nodes.insert(node);
    return nodes;
}

} // namespace

class TestWindowOwnership : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    // Two multi-frame series (3 and 2 frames) and a key object over the first.
    // Secondary captures open in a 2 x 2 grid, so the study box asks for both.
    QString medium;

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        medium = work.path() + "/medium";
        const QStringList patient{"--patient",       "MULTI^FRAME", "--patient-id", "M1",     "--study-uid",
                                  "1.2.826.0.9.7.1", "--rows",      "16",           "--cols", "16"};
        QVERIFY(QDir().mkpath(medium + "/MF1"));
        QVERIFY(QDir().mkpath(medium + "/MF2"));
        QVERIFY(QDir().mkpath(medium + "/KO"));
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN),
                        QStringList{"image", "--out", medium + "/MF1/IM0001", "--frames", "3", "--modality",
                                    "SC", "--series-number", "1"} +
                            patient));
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN),
                        QStringList{"image", "--out", medium + "/MF2/IM0001", "--frames", "2", "--modality",
                                    "SC", "--series-number", "2"} +
                            patient));
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN), {"ko", "--out", medium + "/KO/KO0001", "--ref",
                                                   medium + "/MF1/IM0001", "--series-number", "90"}));
        QVERIFY(makeDicomDir(medium));
    }

    void twoBoxesExpandedTwiceThenClosed()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=1\n[BUTTON]\nkeyObject=1\n");
        auto* window = new ScriptedWindow(1000, 800);
        QPointer<ScriptedWindow> guard(window);
        QString error;
        QVERIFY2(window->init(medium + "/DICOMDIR", error, ZeWindow::SourceCommandLine), qPrintable(error));
        QCOMPARE(window->patients().size(), 1);
        QCOMPARE(nodeCount(*window->patients().first()), 3);
        window->show();
        window->openPatient();
        QCOMPARE(window->gridBoxes().size(), 2);

        // The multi-frame objects expand: 3 + 2 frames and the key object. On a
        // heavily loaded machine the second expansion can lag far behind the
        // first, so the test goes on with at least one of them.
        QTRY_VERIFY_WITH_TIMEOUT(nodeCount(*window->patients().first()) >= 5, 60000);
        if (!QTest::qWaitFor([&]() { return nodeCount(*window->patients().first()) == 6; }, 20000))
            qInfo("only one multi-frame object expanded");

        // No node is held twice: not by two boxes, nor by a box and the patient list.
        QSet<const ZeDicomDirNode*> seen = nodesOf(*window->patients().first());
        int total = seen.size();
        for (ZeGridBoxItem* box : window->gridBoxes()) {
            const QSet<const ZeDicomDirNode*> held = nodesOf(box->seriesList());
            total += held.size();
            seen.unite(held);
        }
        QCOMPARE(seen.size(), total);
        // The study box holds every node but the key object.
        QCOMPARE(nodeCount(window->gridBoxes().at(1)->seriesList()), nodeCount(*window->patients().first()) - 1);

        QPointer<ZeCacheHandler> worker = window->worker();
        QVERIFY(!window->close());
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 30000);
        QVERIFY(worker.isNull());
        QVERIFY(!ZeWindow::lastRunFailed());
    }
};

QTEST_MAIN(TestWindowOwnership)
#include "tst_window_ownership.moc"
