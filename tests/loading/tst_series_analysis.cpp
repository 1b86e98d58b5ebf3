/*
 * Runs the series analyser over small lists of DICOM fixture nodes and checks what it leaves
 * behind. A test builds a Patient, fills it through addSeries and hands a node to analyseNode,
 * then reads the places where results appear: the list of series, the expansion record, the
 * examined counter and the nodes themselves. The two tests on sort keys open their nodes
 * themselves and call readSortKeys instead. Analysis can insert, split and reorder series, so the
 * checks address a series by its position after the call, and nodes needed later are saved before
 * it.
 */
#include "ZeLoadingTestNodes.h"
#include "ZeSeriesAnalyser.h"
#include "ZeSeriesLists.h"

#include <QFileInfo>

#include <QtTest>
#include "ZeDamagedFiles.h"

namespace {

// A patient's series lists with the analyser of the worker over them.
struct Patient
{
    // The analyser is built from the addresses of the lists and the record and from a lambda that
    // captures this. These members must therefore stay declared before it, and a Patient must not
    // be copied or moved, or the analyser would go on working with the first object.
    QList<QList<ZeDicomDirNode*>*> lists;
    tag_ESPANSION record;
    int examined = 0;
    ZeSeriesAnalyser analyser{&lists, &record, openFixtureNode, [this]() { ++examined; }};

    // Checks that nothing was reported rely on bEspanded being cleared here, before the first
    // analysis.
    Patient() { record.reset(); }
    // The Patient owns its series and nodes, including those that the analysis adds, so node
    // pointers held by a test end with it.
    ~Patient() { deleteListsAndObjects(lists); }

    // The returned list stays owned by lists. The series index is set apart from the position:
    // multiFrame puts a series with index 3 at position 1.
    QList<ZeDicomDirNode*>* addSeries(const QStringList& names, int seriesIndex,
                                      const QString& type = QStringLiteral("IMAGE"))
    {
        auto* series = new QList<ZeDicomDirNode*>;
        for (const QString& name : names)
            series->append(fixtureNode(name, seriesIndex, type));
        lists.append(series);
        return series;
    }
    // Takes a position in lists, not a series index, and keeps the node order, so one comparison
    // checks both content and sequence.
    QStringList uids(int series) const
    {
        QStringList out;
        for (ZeDicomDirNode* node : *lists.at(series))
            out << node->referencedSopInstanceUid();
        return out;
    }
};

const QString Root = QStringLiteral("1.2.826.0.1.3680043.2.1143.6.3.");

} // namespace

// Qt Test calls the slots in the order declared here and runs a test once for each row of its
// _data slot. Each test makes its own Patient, so no result carries over.
class TstSeriesAnalysis : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the first test. The last row of multiFrame_data reads a file from this same
    // directory.
    void initTestCase() { ZE_REQUIRE_DAMAGED_FILES(QStringLiteral(ZE_DAMAGED_DIR)); }
    void keyObjectBecomesItsImages();
    void keyObjectWithImageNotOnMedium();
    void multiFrame_data();
    void multiFrame();
    void multiFrameSplitsItsSeries();
    void mpegVideoIsMarkedNotExpanded();
    void mammography_data();
    void mammography();
    void localizers_data();
    void localizers();
    void unreadableFileEndsTheAnalysis();
    void sortKeys();
    void seriesTimesInBothFormsSortInTimeOrder();
};

// The image order must come from the key object document, which names the images in the reverse of
// their order in series 0.
void TstSeriesAnalysis::keyObjectBecomesItsImages()
{
    Patient p;
    p.addSeries({"ko/A", "ko/B", "ko/C"}, 0);
    QList<ZeDicomDirNode*>* koSeries = p.addSeries({"ko/KO1"}, 1, QStringLiteral("KEY OBJECT DOC"));
    ZeDicomDirNode* document = koSeries->first();
    // Saved before the analysis, because the document's node is reused for an image and then
    // answers with that image's UID.
    const QString documentUid = document->referencedSopInstanceUid();

    // This argument goes in and out: it enters as the document's UID and comes back as the UID of
    // the first image shown in its place.
    QString sop = documentUid;
    p.analyser.analyseNode(document, sop);

    QCOMPARE(p.lists.size(), 2);
    QCOMPARE(p.uids(1), (QStringList{Root + "3", Root + "2", Root + "1"}));
    QCOMPARE(sop, Root + "3");
    QCOMPARE(p.lists.at(1)->first(), document); // the document's node is reused for the first image
    for (int k = 0; k < 3; ++k) {
        ZeDicomDirNode* node = p.lists.at(1)->at(k);
        QCOMPARE(int(node->imageNumber()), k);
        QCOMPARE(node->originalNumber(), k);
        QCOMPARE(node->directoryRecordType(), QStringLiteral("KEY OBJECT DOC"));
        QVERIFY(node->keyObjectReference());
        QVERIFY(node->expanded() && node->expansionReported());
        QVERIFY(!node->missing());
        // The file comes from the node of the same image in series 0. For k = 0 that is position
        // 2, ko/C with UID ending in 3; for k = 2 it is position 0, ko/A.
        QCOMPARE(node->filePath(), p.lists.at(0)->at(2 - k)->filePath());
        QVERIFY(node->dicom());
        QCOMPARE(int(node->seriesIndex()), 1);
    }
    QVERIFY(p.record.bEspanded);
    QCOMPARE(p.record.iKind, int(tag_ESPANSION::KeyObject));
    // The record keeps both sides of the exchange: element is the first image now in place,
    // previousElement the document that stood there.
    QCOMPARE(p.record.element.sSOP, Root + "3");
    QCOMPARE(p.record.previousElement.sSOP, documentUid);
    QCOMPARE(p.record.previousElement.sType, QStringLiteral("KEY OBJECT DOC"));
    QCOMPARE(p.record.iSeriesIndex, 1);
    QCOMPARE(p.examined, 0); // a key-object expansion is reported with the series, not counted
}

void TstSeriesAnalysis::keyObjectWithImageNotOnMedium()
{
    Patient p;
    p.addSeries({"ko/A"}, 0);
    // Only ko/KO2 is analysed. ko/KO1 is there to show what happens to documents of the same
    // series that have not had their turn.
    QList<ZeDicomDirNode*>* koSeries = p.addSeries({"ko/KO2", "ko/KO1"}, 1, QStringLiteral("KEY OBJECT DOC"));
    QString sop;
    p.analyser.analyseNode(koSeries->first(), sop);
    // The new series goes before what is left of the old one.
    QCOMPARE(p.lists.size(), 3);
    QCOMPARE(p.uids(1), (QStringList{Root + "4", Root + "1"}));
    ZeDicomDirNode* missing = p.lists.at(1)->at(0);
    // An image that the document names but no series holds still gets a node, so its place in the
    // order is kept. That node has neither a path nor a DICOM object.
    QVERIFY(missing->missing());
    QVERIFY(missing->filePath().isEmpty());
    QVERIFY(!missing->dicom());
    QVERIFY(!p.lists.at(1)->at(1)->missing());
    QCOMPARE(p.lists.at(2)->size(), 1);
    QCOMPARE(p.lists.at(2)->first()->directoryRecordType(), QStringLiteral("KEY OBJECT DOC"));
    QVERIFY(!p.lists.at(2)->first()->keyObjectReference());
}

// The nodes column is the length expected of the series afterwards. A row with one node returns
// before the frame time is compared.
void TstSeriesAnalysis::multiFrame_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("nodes");
    QTest::addColumn<double>("frameTime");
    QTest::newRow("3 frames") << "mf/MF3" << 3 << 40.0;
    QTest::newRow("1 frame") << "mf/MF1" << 1 << 0.0;
    // A frame count that is no number is taken as a single frame, while an unreadable FrameTime in
    // the next row still lets the three frames be split and only sets their time to 0.
    QTest::newRow("NumberOfFrames abc") << "mf/MFABC" << 1 << 0.0;
    QTest::newRow("FrameTime x") << "mf/FTX" << 3 << 0.0;
    // NumberOfFrames beyond the pixel data: as many nodes as it holds frames.
    QTest::newRow("native, 3 frames of 1000 claimed") << "mf/MFCLAIM" << 3 << 40.0;
    // 2147483647 is the largest 32-bit signed integer; taken at its word, it would ask for over
    // two billion nodes. The single fragment limits it to one.
    QTest::newRow("RLE, one fragment, 2147483647 claimed") << "mf/RLEMAX" << 1 << 0.0;
    // This row and the next reach 3 by different routes: here the offset table has three entries,
    // there the table is absent and the three fragments decide.
    QTest::newRow("RLE, offset table of 3, 50 claimed") << "mf/RLETABLE" << 3 << 40.0;
    QTest::newRow("RLE, 3 fragments, 50 claimed") << "mf/RLENOTABLE" << 3 << 40.0;
    QTest::newRow("damaged: JPEG 2000, one fragment, 2147483647 claimed")
        << QStringLiteral(ZE_DAMAGED_DIR "/j2k-frames-claimed-max.dcm") << 1 << 0.0;
}

void TstSeriesAnalysis::multiFrame()
{
    QFETCH(QString, name);
    QFETCH(int, nodes);
    QFETCH(double, frameTime);

    Patient p;
    p.addSeries({"ct/IM0001", "ct/IM0002"}, 0);
    // Index 3 at position 1 keeps two rules apart: the frames must get the highest index plus one,
    // 3 + 1 = 4, and not a number taken from the two series in the list.
    QList<ZeDicomDirNode*>* series = p.addSeries({name}, 3);
    ZeDicomDirNode* node = series->first();
    QString sop = node->referencedSopInstanceUid();
    p.analyser.analyseNode(node, sop);

    QCOMPARE(p.lists.size(), 2);
    QCOMPARE(p.lists.at(1)->size(), nodes);
    QVERIFY(node->expanded());
    // The counter rises once for the analysed file, however many frames it is split into.
    QCOMPARE(p.examined, 1);
    // A single frame is no expansion: the node counts as examined but keeps its series index, and
    // the record stays empty.
    if (nodes == 1) {
        QVERIFY(!node->multiFrame());
        QVERIFY(!p.record.bEspanded);
        QCOMPARE(int(node->seriesIndex()), 3);
        return;
    }
    QCOMPARE(p.record.iKind, int(tag_ESPANSION::MultiFrame));
    QCOMPARE(p.record.iSeriesIndex, 4); // one more than the highest series index
    for (int k = 0; k < nodes; ++k) {
        ZeDicomDirNode* frame = p.lists.at(1)->at(k);
        QVERIFY(frame->multiFrame());
        QCOMPARE(frame->frameNumber(), k);
        QCOMPARE(frame->originalNumber(), k);
        QCOMPARE(int(frame->seriesIndex()), 4);
        QCOMPARE(frame->frameTime(), frameTime);
        // The frames share the object by pointer, so whatever releases it must reckon with several
        // nodes holding it.
        QCOMPARE(frame->dicom(), node->dicom()); // one DICOM object for all frames
        QCOMPARE(frame->referencedSopInstanceUid(), node->referencedSopInstanceUid());
        QCOMPARE(frame->firstOfSeries(), k == 0);
        QVERIFY(frame->memoryCost() > 0);
    }
    // Every series is renumbered by position.
    QCOMPARE(p.lists.at(0)->at(1)->originalNumber(), 1);
}

// Examined nodes of the old series move to a series of their own, between the
// frames and the nodes not examined yet.
void TstSeriesAnalysis::multiFrameSplitsItsSeries()
{
    Patient p;
    QList<ZeDicomDirNode*>* series = p.addSeries({"ct/IM0001", "mf/MF3", "ct/IM0002"}, 0);
    // Both neighbours are saved now, since the analysis moves them to other lists and the old
    // positions no longer lead to them.
    ZeDicomDirNode* examinedNode = series->at(0);
    ZeDicomDirNode* freshNode = series->at(2);
    // This flag is all that the test sets differently on the two neighbours, and it decides which
    // of them moves to a new series.
    examinedNode->setExpanded(true);
    QString sop;
    p.analyser.analyseNode(series->at(1), sop);

    QCOMPARE(p.lists.size(), 3);
    QCOMPARE(p.lists.at(0)->size(), 3);
    QVERIFY(p.lists.at(0)->first()->multiFrame());
    // The highest index was 0, so the frames get 1 and the examined node gets 2, while the node
    // not examined yet keeps 0.
    QCOMPARE(int(p.lists.at(0)->first()->seriesIndex()), 1);
    QCOMPARE(*p.lists.at(1), QList<ZeDicomDirNode*>{examinedNode});
    QCOMPARE(int(examinedNode->seriesIndex()), 2);
    QCOMPARE(*p.lists.at(2), QList<ZeDicomDirNode*>{freshNode});
    QCOMPARE(int(freshNode->seriesIndex()), 0);
}

// A video stays one node in its series, yet the record is filled in, so the change of kind is
// reported although the lists are unchanged.
void TstSeriesAnalysis::mpegVideoIsMarkedNotExpanded()
{
    Patient p;
    QList<ZeDicomDirNode*>* series = p.addSeries({"mpeg/MPEG1"}, 0);
    QString sop;
    p.analyser.analyseNode(series->first(), sop);
    QCOMPARE(p.lists.size(), 1);
    QCOMPARE(series->size(), 1);
    QVERIFY(series->first()->mpegVideo());
    QVERIFY(!series->first()->multiFrame());
    QCOMPARE(p.record.iKind, int(tag_ESPANSION::MpegVideo));
    QVERIFY(p.record.bEspanded);
}

void TstSeriesAnalysis::mammography_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("reported");
    // A pair is the same view of both sides, left before right: LCC with RCC, then LMLO with RMLO.
    QTest::newRow("two pairs") << QStringList{"mg/LCC", "mg/LMLO", "mg/RCC", "mg/RMLO"}
                               << QStringList{"mg/LCC", "mg/RCC", "mg/LMLO", "mg/RMLO"} << true;
    // LCC and RCC would match here, but with two left images against one right the order is left
    // alone and nothing is reported.
    QTest::newRow("two left, one right") << QStringList{"mg/LCC", "mg/LMLO", "mg/RCC"}
                                         << QStringList{"mg/LCC", "mg/LMLO", "mg/RCC"} << false;
    // Images without a partner stay, after the pairs.
    QTest::newRow("one pair, two unpaired") << QStringList{"mg/RML", "mg/LMLO", "mg/RCC", "mg/LCC"}
                                            << QStringList{"mg/LCC", "mg/RCC", "mg/RML", "mg/LMLO"} << true;
}

void TstSeriesAnalysis::mammography()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    QFETCH(bool, reported);

    Patient p;
    QList<ZeDicomDirNode*>* series = p.addSeries(names, 0);
    // Cleared first, so that a set flag at the end can only come from this analysis.
    for (ZeDicomDirNode* node : *series)
        node->setMammographyArranged(false);
    // Kept because arranging moves it: in the last row mg/RML starts first and ends third.
    ZeDicomDirNode* first = series->first();
    QVERIFY(first->isMammography());
    QString sop;
    p.analyser.analyseNode(first, sop);

    QStringList order;
    // The expected names have the form folder/file, so the same two parts are cut from the full
    // path.
    for (ZeDicomDirNode* node : *p.lists.at(0))
        order << QFileInfo(node->filePath()).dir().dirName() + "/" + QFileInfo(node->filePath()).fileName();
    QCOMPARE(order, expected);
    QCOMPARE(p.record.bEspanded, reported);
    if (reported)
        QCOMPARE(p.record.iKind, int(tag_ESPANSION::Mammography));
    QVERIFY(first->expanded());
    QCOMPARE(p.examined, 1);
    for (ZeDicomDirNode* node : *p.lists.at(0)) {
        // The others are arranged with it and examined on their own later.
        if (node != first) {
            QVERIFY(node->mammographyArranged());
            QVERIFY(!node->expanded());
        }
        QVERIFY(!node->laterality().isEmpty());
    }
}

void TstSeriesAnalysis::localizers_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<bool>>("marked");
    QTest::addColumn<bool>("reported");
    // The image type marks just the image that carries it, whereas the scout series in the next
    // row marks both images although only the first is analysed.
    QTest::newRow("ImageType LOCALIZER") << QStringList{"loc/LOC1", "loc/LOC2"} << QList<bool>{true, false} << true;
    QTest::newRow("series SCOUT") << QStringList{"loc/SC1", "loc/SC2"} << QList<bool>{true, true} << true;
    QTest::newRow("plain CT") << QStringList{"ct/IM0001", "ct/IM0002"} << QList<bool>{false, false} << false;
}

void TstSeriesAnalysis::localizers()
{
    QFETCH(QStringList, names);
    QFETCH(QList<bool>, marked);
    QFETCH(bool, reported);

    Patient p;
    QList<ZeDicomDirNode*>* series = p.addSeries(names, 0);
    QString sop;
    p.analyser.analyseNode(series->first(), sop);
    for (int i = 0; i < marked.size(); ++i)
        QCOMPARE(series->at(i)->localizer(), marked.at(i));
    QCOMPARE(p.record.bEspanded, reported);
    if (reported)
        QCOMPARE(p.record.iKind, int(tag_ESPANSION::Localizer));

    // A multi-frame localizer is expanded, but only the localizer change is reported.
    Patient q;
    QList<ZeDicomDirNode*>* mf = q.addSeries({"mf/MFLOC"}, 0);
    q.analyser.analyseNode(mf->first(), sop);
    QCOMPARE(q.lists.first()->size(), 3);
    QCOMPARE(q.record.iKind, int(tag_ESPANSION::Localizer));
    // The frames still get a new series index, 0 + 1 = 1, even though the record names the
    // localizer change.
    QCOMPARE(q.record.iSeriesIndex, 1);
}

// When a file cannot be opened, the node stays unexpanded without a DICOM object, and neither the
// counter nor the record changes. The second file shows that one failure does not alter the
// outcome of the next.
void TstSeriesAnalysis::unreadableFileEndsTheAnalysis()
{
    Patient p;
    QList<ZeDicomDirNode*>* series = p.addSeries({"bad/TRUNC", "bad/TEXT"}, 0);
    for (ZeDicomDirNode* node : *series) {
        QString sop;
        p.analyser.analyseNode(node, sop);
        QVERIFY(!node->dicom());
        QVERIFY(!node->expanded());
    }
    QCOMPARE(p.examined, 0);
    QVERIFY(!p.record.bEspanded);
}

void TstSeriesAnalysis::sortKeys()
{
    Patient p;
    QList<ZeDicomDirNode*>* series = p.addSeries({"ct/IM0003"}, 0);
    ZeDicomDirNode* node = series->first();
    // Opened by hand, because the keys are read from the node's DICOM object and analyseNode is
    // not involved here.
    QVERIFY(openFixtureNode(node));
    p.analyser.readSortKeys(node);
    QVERIFY(node->seriesTime().isValid());
    // Zero is also a possible position, so a location of 0.0 is accepted only if the node says
    // that it has none.
    QVERIFY(node->sliceLocation() != 0.0 || node->noSliceLocation());
}

// A SeriesTime in the older colon form sorts by its time among plain ones;
// one that is no time at all sorts as a missing time, first.
void TstSeriesAnalysis::seriesTimesInBothFormsSortInTimeOrder()
{
    Patient p;
    const QStringList names{"time/COLON", "time/NOTIME", "time/PLAIN"};
    // Series i holds names[i], so before sorting the times stand as 11:27:24, none, 11:20:00. No
    // series is in its final place by accident except by the sort moving it.
    for (int i = 0; i < names.size(); ++i) {
        ZeDicomDirNode* node = p.addSeries({names.at(i)}, i)->first();
        QVERIFY(openFixtureNode(node));
        p.analyser.readSortKeys(node);
    }
    QCOMPARE(p.lists.at(0)->first()->seriesTime(), QTime(11, 27, 24));
    QVERIFY(!p.lists.at(1)->first()->seriesTime().isValid());
    QCOMPARE(p.lists.at(2)->first()->seriesTime(), QTime(11, 20, 0));

    QVERIFY(sortSeriesNodes(&p.lists, 5));
    QStringList order;
    // Reading through qAsConst keeps the loop from detaching the list. The first node stands for
    // its series, as whole series are moved.
    for (const QList<ZeDicomDirNode*>* series : qAsConst(p.lists))
        order << QFileInfo(series->first()->filePath()).fileName();
    QCOMPARE(order, (QStringList{"NOTIME", "PLAIN", "COLON"}));
}

QTEST_GUILESS_MAIN(TstSeriesAnalysis)
#include "tst_series_analysis.moc"
