// The node tree: setters, identity, copies and the sort modes.
#include "ZeBufferElement.h"
#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeSeriesLists.h"

#include <QtTest>

#include <functional>

namespace {

using Setter = std::function<bool(ZeNode&, const QString&)>;
using Getter = std::function<QString(const ZeNode&)>;

// One text property of ZeNode under test. The setter and getter are stored as callables, so a
// single test body can run over all the properties instead of one function per property.
struct Field
{
    // Points at a string literal made by ZE_FIELD, so it stays valid for the whole run and can
    // serve as the row name.
    const char* name;
    Setter set;
    Getter get;
    // True when the setter must return false for an empty text and keep the old value; false when
    // an empty text is accepted and clears the property.
    bool refusesEmpty;
};

// Builds one Field. The property is passed in two spellings because the preprocessor can paste
// tokens but not change their case: ZE_FIELD(modality, Modality, true) gives the name "modality",
// a call of setModality(v), a call of modality() and refusesEmpty = true.
#define ZE_FIELD(field, Field_, refuses)                                                                     \
    Field                                                                                                    \
    {                                                                                                        \
#field,                                                                                              \
            [](ZeNode & n,                                                                                   \
               const QString& v) { return n.set##Field_(v); },                                               \
                                                            [](const ZeNode& n) { return n.field(); },       \
                                                                                                    refuses  \
    }

// The table behind the setters test. The data function hands out positions in this list and the
// test looks them up again, so both must see the same order.
const QList<Field>& fields()
{
    // Built on the first call and kept, which makes the returned reference valid for later calls.
    // The last four entries are the ones that accept an empty text.
    static const QList<Field> list = {
        ZE_FIELD(accessionNumber, AccessionNumber, true),
        ZE_FIELD(referencedSopInstanceUid, ReferencedSopInstanceUid, true),
        ZE_FIELD(presentationStatePath, PresentationStatePath, true),
        ZE_FIELD(laterality, Laterality, true),
        ZE_FIELD(modality, Modality, true),
        ZE_FIELD(patientBirthDate, PatientBirthDate, true),
        ZE_FIELD(patientId, PatientId, true),
        ZE_FIELD(patientName, PatientName, true),
        ZE_FIELD(patientSex, PatientSex, true),
        ZE_FIELD(referencedSopClassUid, ReferencedSopClassUid, true),
        ZE_FIELD(seriesInstanceUid, SeriesInstanceUid, true),
        ZE_FIELD(studyDateTime, StudyDateTime, true),
        ZE_FIELD(studyDescription, StudyDescription, true),
        ZE_FIELD(studyInstanceUid, StudyInstanceUid, true),
        ZE_FIELD(localCopyPath, LocalCopyPath, false),
        ZE_FIELD(videoFilePath, VideoFilePath, false),
        ZE_FIELD(filePath, FilePath, false),
        ZE_FIELD(directoryRecordType, DirectoryRecordType, false),
    };
    return list;
}

// A series of nodes whose keys come from the given values, numbered 0, 1, ...
QList<ZeDicomDirNode*>* makeSeries(const QList<double>& slices, const QList<int>& times = {})
{
    // The caller owns both the list and its nodes and gives them back through deleteSeries().
    auto* list = new QList<ZeDicomDirNode*>;
    // The longer argument decides the number of nodes. Nodes beyond the end of the shorter one
    // keep that key unset, so a test can pass only the key it sorts by.
    for (int i = 0; i < qMax(slices.size(), times.size()); ++i) {
        auto* node = new ZeDicomDirNode;
        // The image number remembers the place of creation, so reading it after a sort shows the
        // permutation. Original numbers start at 100 so that they can't be mistaken for the 0, 1,
        // ... that a sort writes.
        node->setImageNumber(quint16(i));
        node->setOriginalNumber(100 + i);
        if (i < slices.size())
            node->setSliceLocation(slices.at(i));
        // A negative entry leaves all three times invalid, which is how the rows describe a node
        // without a time.
        if (i < times.size() && times.at(i) >= 0) {
            // Entries are seconds after midnight: 30 becomes 00:00:30. All three times get the
            // same value, so a row works whichever of them its mode reads.
            const QTime time = QTime(0, 0).addSecs(times.at(i));
            node->setAcquisitionTime(time);
            node->setContentTime(time);
            node->setSeriesTime(time);
        }
        list->append(node);
    }
    return list;
}

QList<int> imageNumbers(const QList<ZeDicomDirNode*>& list)
{
    QList<int> numbers;
    for (const ZeDicomDirNode* node : list)
        numbers << node->imageNumber();
    return numbers;
}

QList<int> originalNumbers(const QList<ZeDicomDirNode*>& list)
{
    QList<int> numbers;
    for (const ZeDicomDirNode* node : list)
        numbers << node->originalNumber();
    return numbers;
}

// qDeleteAll frees the nodes but not the list that held them, so the list goes second.
void deleteSeries(QList<ZeDicomDirNode*>* list)
{
    qDeleteAll(*list);
    delete list;
}

} // namespace

class TestDicomNodes : public QObject
{
    Q_OBJECT

private slots:
    // Only the position travels through the test table; the callables stay in fields() and need no
    // meta-type of their own.
    void setters_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < fields().size(); ++i)
            QTest::newRow(fields().at(i).name) << i;
    }

    void setters()
    {
        QFETCH(int, index);
        const Field& field = fields().at(index);
        ZeDicomDirNode node;
        // A non-empty text goes in first, so that a refused empty one has something to leave in
        // place.
        QVERIFY(field.set(node, QStringLiteral("old")));
        QCOMPARE(field.get(node), QStringLiteral("old"));
        // For modality the call must return false and "old" remains; for filePath it must return
        // true and the text is empty afterwards.
        QCOMPARE(field.set(node, QString()), !field.refusesEmpty);
        QCOMPARE(field.get(node), field.refusesEmpty ? QStringLiteral("old") : QString());
    }

    void initialValuesAndFrameNumber()
    {
        ZeDicomDirNode node;
        QCOMPARE(node.studyIndex(), -1);
        QCOMPARE(node.numberOfFrames(), 1);
        QCOMPARE(node.reserved1(), 1);
        QCOMPARE(node.reserved2(), 0);
        QVERIFY(node.mammographyArranged());
        QVERIFY(node.evictable());
        QVERIFY(!node.acquisitionTime().isValid());
        QVERIFY(!node.isInformationLoaded());

        // An image number alone does not make a frame number: it stays 0 until the node is marked
        // multi-frame, and only then follows the image number, here 7.
        node.setImageNumber(7);
        QCOMPARE(node.frameNumber(), 0);
        node.setMultiFrame(true);
        QCOMPARE(node.frameNumber(), 7);
    }

    void clonesAndClear()
    {
        // Declared before the node, so it outlives every pointer the node holds to it.
        ZeDicom dicom;
        ZeDicomDirNode node;
        node.setPatientName(QStringLiteral("DOE JOHN"));
        node.setDicom(&dicom);
        node.setImage(reinterpret_cast<ZeDicomImage*>(&node)); // any non-null marker; never dereferenced
        node.setLocalCopyPath(QStringLiteral("/tmp/copy"));
        node.setCopyNumber(3);
        node.setLoadNumber(5);
        node.setExpanded(true);
        node.setInformationLoaded(true);

        // The three kinds of copy differ in what they carry. clone() takes over the pointers to
        // the loaded objects too, sharing the same ZeDicom instead of duplicating it.
        QScopedPointer<ZeDicomDirNode> full(node.clone());
        QCOMPARE(full->dicom(), &dicom);
        QVERIFY(full->image());
        QCOMPARE(full->loadNumber(), 5);
        QVERIFY(full->isInformationLoaded());
        QVERIFY(!full->parent());

        // Drops only the loaded objects. The path of the local copy, the counters and the
        // information flag stay.
        QScopedPointer<ZeDicomDirNode> unloaded(node.cloneUnloaded());
        QVERIFY(!unloaded->dicom());
        QVERIFY(!unloaded->image());
        QCOMPARE(unloaded->localCopyPath(), QStringLiteral("/tmp/copy"));
        QCOMPARE(unloaded->copyNumber(), 3);
        QCOMPARE(unloaded->loadNumber(), 5);
        QVERIFY(unloaded->isInformationLoaded());

        // Keeps the descriptive texts such as the patient name, while the local copy, the copy
        // number, the expanded state and the information flag return to their defaults.
        QScopedPointer<ZeDicomDirNode> description(node.cloneDescription());
        QVERIFY(!description->dicom());
        QVERIFY(!description->image());
        QVERIFY(description->localCopyPath().isEmpty());
        QCOMPARE(description->copyNumber(), 0);
        QVERIFY(!description->expanded());
        QVERIFY(!description->isInformationLoaded());
        QCOMPARE(description->patientName(), QStringLiteral("DOE JOHN"));

        // The DICOM object is held through a guarded pointer.
        {
            // The test deletes this object itself, so the node may only observe it. After the
            // deletion the node must report null, not a dangling address.
            auto* temporary = new ZeDicom;
            node.setDicom(temporary);
            delete temporary;
        }
        QVERIFY(!node.dicom());

        // The image marker is the node's own address, so clear() has to forget the image without
        // deleting it.
        node.clear();
        QVERIFY(!node.isInformationLoaded());
        QVERIFY(node.patientName().isEmpty());
        QVERIFY(!node.image());
        QCOMPARE(node.studyIndex(), -1);
    }

    void bufferElements()
    {
        ZeDicomDirNode node;
        node.setReferencedSopInstanceUid(QStringLiteral("1.2.3"));
        node.setDirectoryRecordType(QStringLiteral("IMAGE"));
        // Same UID as the node but another record type, so the lookup must answer -1. With the
        // matching image added behind it the answer is 1, its place in the list.
        tag_BUFFER_ELEMENT presentation{QStringLiteral("1.2.3"), 0, 0, QStringLiteral("PRESENTATION"), 1, 0};
        QCOMPARE(node.indexInBufferList({presentation}), -1);
        tag_BUFFER_ELEMENT image{QStringLiteral("1.2.3"), 0, 9, QStringLiteral("IMAGE"), 4, 5};
        QCOMPARE(node.indexInBufferList({presentation, image}), 1);

        // Differs from image in its third, fifth and sixth values and is still the same element:
        // those do not belong to the identity.
        const tag_BUFFER_ELEMENT other{QStringLiteral("1.2.3"), 0, 0, QStringLiteral("IMAGE"), 1, 0};
        QVERIFY(sameElement(image, other));
        QVERIFY(image == other);
        // The type is compared with regard to case, so "image" and "IMAGE" are different elements.
        tag_BUFFER_ELEMENT upper = other;
        upper.sType = QStringLiteral("image");
        QVERIFY(!sameElement(upper, other));
        tag_BUFFER_ELEMENT frame = other;
        frame.iFrameNumber = 1;
        QVERIFY(frame != other);
        const tag_BUFFER_ELEMENT blank;
        QCOMPARE(blank.iFrameNumber + blank.iIndex + blank.iReserved1 + blank.iReserved2, 0);
        // The second operand compiles only for a type declared to Qt's meta-type system.
        QVERIFY(QMetaType::type("tag_BUFFER_ELEMENT") != QMetaType::UnknownType ||
                qMetaTypeId<tag_BUFFER_ELEMENT>() > 0);
    }

    // The order column holds creation numbers from front to back after the sort. The last column
    // tells whether the original numbers become 0, 1, ... or keep their 100, 101, ...
    void sortSeries_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<double>>("slices");
        QTest::addColumn<QList<int>>("times");
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<bool>("renumbered");
        QTest::newRow("number ascending")
            << 0 << QList<double>{0, 0, 0} << QList<int>{} << QList<int>{0, 1, 2} << true;
        QTest::newRow("number descending")
            << 6 << QList<double>{0, 0, 0} << QList<int>{} << QList<int>{2, 1, 0} << true;
        // A first node at 0.0 stops the sort. Ordering by value would have given 2, 0, 1 for the
        // keys 0, 5, -5.
        QTest::newRow("position, first at 0.0")
            << 1 << QList<double>{0.0, 5, -5} << QList<int>{} << QList<int>{0, 1, 2} << false;
        QTest::newRow("position ascending")
            << 1 << QList<double>{3, 5, -5} << QList<int>{} << QList<int>{2, 0, 1} << true;
        QTest::newRow("position descending")
            << 2 << QList<double>{3, 5, -5} << QList<int>{} << QList<int>{1, 0, 2} << true;
        // Nodes 1, 2 and 3 share a key and must keep their order, so the sort has to be stable.
        QTest::newRow("position, equal keys stay")
            << 1 << QList<double>{2, 1, 1, 1} << QList<int>{} << QList<int>{1, 2, 3, 0} << true;
        // Keys 30, none, 10, none: the two nodes without a time come first in their old order,
        // then 10, then 30. The sort runs because the first node has a time.
        QTest::newRow("acquisition, invalid later first")
            << 3 << QList<double>{} << QList<int>{30, -1, 10, -1} << QList<int>{1, 3, 2, 0} << true;
        QTest::newRow("acquisition, first invalid")
            << 3 << QList<double>{} << QList<int>{-1, 20, 10} << QList<int>{0, 1, 2} << false;
        QTest::newRow("unknown mode")
            << 7 << QList<double>{3, 2, 1} << QList<int>{} << QList<int>{0, 1, 2} << false;
    }

    void sortSeries()
    {
        QFETCH(int, mode);
        QFETCH(QList<double>, slices);
        QFETCH(QList<int>, times);
        QFETCH(QList<int>, order);
        QFETCH(bool, renumbered);
        QList<ZeDicomDirNode*>* series = makeSeries(slices, times);
        sortSeriesList(series, mode);
        QCOMPARE(imageNumbers(*series), order);
        QList<int> expectedOriginal;
        // A sorted series counts from 0 whatever its order; an untouched one still shows 100 plus
        // the creation number.
        for (int i = 0; i < series->size(); ++i)
            expectedOriginal << (renumbered ? i : 100 + order.at(i));
        QCOMPARE(originalNumbers(*series), expectedOriginal);
        deleteSeries(series);
    }

    // Mode 5 leaves a series whose first node has no series time unsorted,
    // but still orders the series by the time of their first nodes.
    void sortPatientBySeriesTime()
    {
        QList<QList<ZeDicomDirNode*>*> patient;
        // Each series is sorted inside before the series are compared: 300, 200 becomes 200, 300
        // and is placed by its 200, behind the series at 100.
        patient << makeSeries({}, {-1, 50, 40}) << makeSeries({}, {300, 200}) << makeSeries({}, {100});
        QVERIFY(sortSeriesNodes(&patient, 5));
        QCOMPARE(imageNumbers(*patient.at(0)),
                 (QList<int>{0, 1, 2}));                            // no time first: untouched, sorts first
        QCOMPARE(imageNumbers(*patient.at(1)), (QList<int>{0}));    // 100
        QCOMPARE(imageNumbers(*patient.at(2)), (QList<int>{1, 0})); // 200, 300
        QCOMPARE(countNodesOfStudy(*patient.at(0), QString()), 3);
        for (auto* series : patient)
            deleteSeries(series);
    }
};

QTEST_GUILESS_MAIN(TestDicomNodes)
#include "tst_dicomnodes.moc"
