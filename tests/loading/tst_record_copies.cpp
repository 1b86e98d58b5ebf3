/*
 * Checks the records used around image loading and the helpers that copy them. The copy tests fill
 * a source, clone it and look for anything the two still share, mostly by changing or deleting the
 * source before the copy is read. Series lists own their nodes through two levels of pointers and
 * are freed with deleteSeriesLists; the dataset and image a node points to are not freed with it,
 * and the clones must come without them. Other tests cover which fields decide equality, what a
 * reset keeps, and the type names that queued connections look up.
 */
#include "ZeChanges.h"
#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeLoaderRecords.h"
#include "ZeMeasureRecord.h"
#include "ZeSeriesListCopies.h"

#include <QtTest>

class TstRecordCopies : public QObject
{
    Q_OBJECT

private slots:
    void elementEquality_data();
    void elementEquality();
    void expansionReset();
    void metaTypeNames();
    void seriesListsUnloaded();
    void seriesListsForThread();
    void changesAreDeep();
    void measureRecords();
};

// SOP UID, frame number and type decide equality, and both texts are compared with their case. The
// index and the reserved fields do not count, so a request is still recognised after its place in
// a list has changed.
void TstRecordCopies::elementEquality_data()
{
    QTest::addColumn<QString>("sopB");
    QTest::addColumn<int>("frameB");
    QTest::addColumn<int>("indexB");
    QTest::addColumn<QString>("typeB");
    QTest::addColumn<int>("reservedB");
    QTest::addColumn<bool>("same");

    // Against A = ("1.2.3.A", frame 2, index 5, "IMAGE", reserved 1/0).
    QTest::newRow("identical") << "1.2.3.A" << 2 << 5 << "IMAGE" << 1 << true;
    QTest::newRow("other index") << "1.2.3.A" << 2 << 99 << "IMAGE" << 1 << true;
    QTest::newRow("other reserved") << "1.2.3.A" << 2 << 5 << "IMAGE" << 7 << true;
    QTest::newRow("UID case") << "1.2.3.a" << 2 << 5 << "IMAGE" << 1 << false;
    QTest::newRow("other frame") << "1.2.3.A" << 3 << 5 << "IMAGE" << 1 << false;
    QTest::newRow("other type") << "1.2.3.A" << 2 << 5 << "PRESENTATION" << 1 << false;
    QTest::newRow("type case") << "1.2.3.A" << 2 << 5 << "image" << 1 << false;
}

void TstRecordCopies::elementEquality()
{
    QFETCH(QString, sopB);
    QFETCH(int, frameB);
    QFETCH(int, indexB);
    QFETCH(QString, typeB);
    QFETCH(int, reservedB);
    QFETCH(bool, same);

    tag_BUFFER_ELEMENT a;
    a.sSOP = QStringLiteral("1.2.3.A");
    a.iFrameNumber = 2;
    a.iIndex = 5;
    a.sType = QStringLiteral("IMAGE");
    a.iReserved1 = 1;
    tag_BUFFER_ELEMENT b;
    b.sSOP = sopB;
    b.iFrameNumber = frameB;
    b.iIndex = indexB;
    b.sType = typeB;
    b.iReserved1 = reservedB;
    // Both reserved fields get the same value, whereas A sets only the first. So the two elements
    // need not agree in the second one even in the row called identical.
    b.iReserved2 = reservedB;
    QCOMPARE(sameElement(a, b), same);
    QCOMPARE(a == b, same);
    // QList::contains compares with operator==, so list searches have to follow the same rule as
    // sameElement.
    QCOMPARE(QList<tag_BUFFER_ELEMENT>{a}.contains(b), same);
}

// Each field gets a value other than its reset value first, so a field that reset forgets will
// show. Element and series go back to empty texts and -1, which stands for no frame and no index.
void TstRecordCopies::expansionReset()
{
    tag_ESPANSION record;
    record.bEspanded = true;
    record.element.sSOP = QStringLiteral("1.2");
    record.element.sType = QStringLiteral("KEY OBJECT DOC");
    record.element.iFrameNumber = 4;
    record.element.iIndex = 3;
    record.previousElement.sSOP = QStringLiteral("9.9");
    record.previousElement.sType = QStringLiteral("KEY OBJECT DOC");
    record.iSeriesIndex = 6;
    // KeyObject has the value 2, the number expected after the reset.
    record.iKind = tag_ESPANSION::KeyObject;

    record.reset();
    QVERIFY(!record.bEspanded);
    QVERIFY(record.element.sSOP.isEmpty());
    QVERIFY(record.element.sType.isEmpty());
    QCOMPARE(record.element.iFrameNumber, -1);
    QCOMPARE(record.element.iIndex, -1);
    QCOMPARE(record.iSeriesIndex, -1);
    // The last report's kind and previous identity stay.
    QCOMPARE(record.iKind, 2);
    QCOMPARE(record.previousElement.sSOP, QStringLiteral("9.9"));
    QCOMPARE(record.previousElement.sType, QStringLiteral("KEY OBJECT DOC"));
}

// Queued connections find the argument types by these names; a wrong name
// fails only at run time, when an answer silently never arrives.
void TstRecordCopies::metaTypeNames()
{
    registerLoaderMetaTypes();
    registerLoaderMetaTypes(); // a second call changes nothing
    // The lookup goes by text, so each name must be registered in exactly this spelling, including
    // the nested template arguments.
    for (const char* name : {"QList<ZeDicomImage*>", "QList<tag_BUFFER_ELEMENT>", "tag_ESPANSION", "ZeThread::StopMode",
                             "QList<QList<ZeDicomDirNode*>*>"})
        QVERIFY2(QMetaType::type(name) != QMetaType::UnknownType, name);
    // A name that is known could still belong to another type. Comparing the ids shows that name
    // and C++ type lead to the same entry.
    QCOMPARE(QMetaType::type("ZeThread::StopMode"), qMetaTypeId<ZeThread::StopMode>());
    QCOMPARE(QMetaType::type("QList<QList<ZeDicomDirNode*>*>"), qMetaTypeId<QList<QList<ZeDicomDirNode*>*>>());
    // The request list reads as a sequence through QVariant.
    tag_BUFFER_ELEMENT e;
    e.sSOP = QStringLiteral("1.2");
    const QVariant list = QVariant::fromValue(QList<tag_BUFFER_ELEMENT>{e, e});
    QVERIFY(list.canConvert<QVariantList>());
    QCOMPARE(list.value<QSequentialIterable>().size(), 2);
}

namespace {

// Builds two series of three nodes. UIDs end in series and position, and load numbers run from 1
// to 3 in each series. The caller frees the lists with deleteSeriesLists; the dataset stays the
// caller's own and has to outlive the nodes' use of it.
QList<QList<ZeDicomDirNode*>*> makeLists(ZeDicom* dicom)
{
    QList<QList<ZeDicomDirNode*>*> lists;
    for (int s = 0; s < 2; ++s) {
        auto* series = new QList<ZeDicomDirNode*>;
        for (int n = 0; n < 3; ++n) {
            auto* node = new ZeDicomDirNode;
            node->setReferencedSopInstanceUid(QStringLiteral("1.2.%1.%2").arg(s).arg(n));
            node->setDirectoryRecordType(QStringLiteral("IMAGE"));
            // Copy names run on across the series: series 1, position 2 gives 1 * 3 + 2 + 1 = 6.
            node->setLocalCopyPath(QStringLiteral("/tmp/copy/%1").arg(s * 3 + n + 1));
            node->setSeriesIndex(s);
            node->setLoadNumber(n + 1);
            node->setDicom(dicom);
            // The pointer leads to the node and not to an image, so it may only be compared with
            // null and never followed.
            node->setImage(reinterpret_cast<ZeDicomImage*>(node)); // any non-null marker
            series->append(node);
        }
        lists.append(series);
    }
    return lists;
}

} // namespace

void TstRecordCopies::seriesListsUnloaded()
{
    ZeDicom dicom;
    QList<QList<ZeDicomDirNode*>*> original = makeLists(&dicom);
    QList<QList<ZeDicomDirNode*>*> copy = cloneSeriesListsUnloaded(original);
    // The originals go before the copy is read, so a clone that still pointed to an old node or
    // list would be reading freed memory. The list itself is emptied as well, which keeps its
    // dangling pointers from being used again.
    deleteSeriesLists(original);
    QVERIFY(original.isEmpty());

    QCOMPARE(copy.size(), 2);
    for (int s = 0; s < 2; ++s) {
        QCOMPARE(copy.at(s)->size(), 3);
        for (int n = 0; n < 3; ++n) {
            ZeDicomDirNode* node = copy.at(s)->at(n);
            QCOMPARE(node->referencedSopInstanceUid(), QStringLiteral("1.2.%1.%2").arg(s).arg(n));
            QCOMPARE(node->localCopyPath(), QStringLiteral("/tmp/copy/%1").arg(s * 3 + n + 1));
            QCOMPARE(node->loadNumber(), n + 1);
            // The clone keeps the identity, the path of the local copy and the load number, but
            // not the loaded objects, so it can be loaded afresh from the copied file.
            QVERIFY(!node->dicom());
            QVERIFY(!node->image());
        }
    }
    deleteSeriesLists(copy);
}

void TstRecordCopies::seriesListsForThread()
{
    ZeDicom dicom;
    QList<QList<ZeDicomDirNode*>*> original = makeLists(&dicom);
    // The thread is never started. Only the thread affinity of the nodes is checked, and that
    // needs no running event loop.
    QThread other;
    QList<QList<ZeDicomDirNode*>*> copy = cloneSeriesListsForThread(original, &other);
    for (QList<ZeDicomDirNode*>* series : copy) {
        for (ZeDicomDirNode* node : *series) {
            QCOMPARE(node->thread(), &other);
            QVERIFY(!node->dicom());
            QVERIFY(!node->image());
            // contains compares addresses here, so this shows that the nodes are new objects and
            // not the old ones moved to the other thread.
            QVERIFY(!original.first()->contains(node));
        }
    }
    // The originals keep what they had.
    QCOMPARE(original.first()->first()->dicom(), &dicom);
    deleteSeriesLists(original);
    // The nodes belong to the other thread, but it never ran, so they can be deleted from here
    // without an event loop using them. This has to happen before the QThread object leaves scope.
    deleteSeriesLists(copy);
}

void TstRecordCopies::changesAreDeep()
{
    tag_CHANGES changes;
    changes.sSOP = QStringLiteral("1.2.3");
    changes.iFrameNumber = 1;
    changes.sType = QStringLiteral("IMAGE");
    changes.mode = tag_CHANGES::ColorLut;
    changes.colorLutIndex = 4;
    changes.colorLutName = QStringLiteral("Hot Iron");
    changes.panOffset = QPointF(3, -4);
    changes.windowCenter = 40;
    changes.windowWidth = 400;
    changes.pixelSpacingX = 0.5;

    // The clone is allocated on the heap and belongs to the caller, who deletes it at the end.
    tag_CHANGES* copy = cloneChanges(changes);
    // Writing through the non-const operator[] makes a QString detach from shared data first. The
    // copy therefore keeps its text even if both strings shared one buffer until now.
    changes.colorLutName[0] = QLatin1Char('X'); // a change of the source does not reach the copy
    changes.sSOP.clear();
    QCOMPARE(copy->colorLutName, QStringLiteral("Hot Iron"));
    QCOMPARE(copy->sSOP, QStringLiteral("1.2.3"));
    QCOMPARE(copy->iFrameNumber, 1);
    QCOMPARE(copy->mode, tag_CHANGES::ColorLut);
    QCOMPARE(copy->colorLutIndex, 4);
    QCOMPARE(copy->panOffset, QPointF(3, -4));
    QCOMPARE(copy->windowWidth, 400.0);
    QCOMPARE(copy->pixelSpacingX, 0.5);
    delete copy;
}

// Fills a record with plain values and with three of its optional templates (line, label and
// polygon), then checks that the clone carries them over and that initMeasureRecord clears just
// part of it.
void TstRecordCopies::measureRecords()
{
    auto* record = new ZeMeasureRecord;
    record->sopInstanceUid = QStringLiteral("1.2");
    record->directoryRecordType = QStringLiteral("IMAGE");
    record->frameNumber = 3;
    record->measureType = 3;
    record->measureId = QStringLiteral("m7");
    record->regionId = 2;
    record->ellipseWidth = 12.5;
    record->counter = 9;
    record->firstLineTemplate = ZeLineTemplate{QLineF(1, 2, 3, 4), Qt::green, Qt::red, true};
    ZeLabelTemplate label;
    label.text = QStringLiteral("12.00 mm");
    label.position = QPointF(5, 6);
    label.hasConnector = true;
    label.connectorStart = QPointF(1, 2);
    record->labelTemplate = label;
    record->polygonTemplate = ZeMisurePolygon(true, QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(4, 0)}), Qt::blue, Qt::red);

    // The clone is a separate heap object, deleted on its own at the end of the test.
    ZeMeasureRecord* copy = cloneMeasureRecord(*record);
    // The original goes first: the copy holds values of its own.
    delete record;
    QCOMPARE(copy->sopInstanceUid, QStringLiteral("1.2"));
    QCOMPARE(copy->frameNumber, 3);
    QCOMPARE(copy->measureId, QStringLiteral("m7"));
    QCOMPARE(copy->regionId, 2);
    QCOMPARE(copy->ellipseWidth, 12.5);
    QCOMPARE(copy->counter, 9);
    QVERIFY(copy->firstLineTemplate);
    QCOMPARE(copy->firstLineTemplate->line, QLineF(1, 2, 3, 4));
    QCOMPARE(copy->labelTemplate->text, QStringLiteral("12.00 mm"));
    QCOMPARE(copy->labelTemplate->connectorStart, QPointF(1, 2));
    QCOMPARE(copy->polygonTemplate->points.size(), 2);
    QCOMPARE(copy->polygonTemplate->color, QColor(Qt::blue));
    // The source never had a live label, so the clone must not come with one, although it has a
    // label template.
    QVERIFY(copy->liveLabel.isNull());

    // Works in place on the record: the templates and the live label are dropped, the counter
    // returns to 0 and the region to -1, while the measure id survives. The second line, point and
    // text templates were never set and have to stay empty.
    initMeasureRecord(copy);
    QVERIFY(!copy->firstLineTemplate && !copy->secondLineTemplate && !copy->pointTemplate);
    QVERIFY(!copy->labelTemplate && !copy->liveLabel && !copy->polygonTemplate && !copy->textTemplate);
    QCOMPARE(copy->counter, 0);
    QCOMPARE(copy->regionId, -1);
    QCOMPARE(copy->measureId, QStringLiteral("m7")); // the rest stays
    delete copy;
}

QTEST_GUILESS_MAIN(TstRecordCopies)
#include "tst_record_copies.moc"
