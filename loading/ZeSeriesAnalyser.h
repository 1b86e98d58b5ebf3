#pragma once

#include "ZeLoaderRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class ZeDicom;
class ZeDicomDirNode;

// The cache worker's first look at a node: a key-object document becomes the
// images it references, a multi-frame object one node per frame in a series
// of its own, a mammography series is put in left/right pairs, MPEG-2 objects
// and localizers are marked. Every change is made to the worker's own series
// lists and written into its expansion record, which the worker reports.
class ZeSeriesAnalyser
{
public:
    // Gives a node its DICOM object (the worker's openDicom); false when the
    // file cannot be loaded.
    using Opener = std::function<bool(ZeDicomDirNode*)>;
    // Called once per examined node (the worker's nodeEspanded signal).
    using Notifier = std::function<void()>;

    ZeSeriesAnalyser(QList<QList<ZeDicomDirNode*>*>* lists, tag_ESPANSION* record, Opener opener,
                     Notifier examined);

    // The first analysis of a node; a key-object expansion replaces `sop`
    // by the first referenced UID.
    void analyseNode(ZeDicomDirNode* node, QString& sop);
    void expandKeyObject(ZeDicomDirNode* node, QString& sop);
    void expandMultiFrame(ZeDicomDirNode* node, int frames, double frameTime);
    void arrangeMammography(ZeDicomDirNode* node);
    void markMpegVideo(ZeDicomDirNode* node);
    void checkLocalizer(ZeDicomDirNode* node);
    // Image number = original number = position in its series, for every node.
    void renumberNodes();
    // Series, acquisition and content time and slice location of the node.
    void readSortKeys(ZeDicomDirNode* node);

    bool nodePosition(const ZeDicomDirNode* node, int* series, int* position) const;
    // One more than the highest series index of any node (and of `extra`).
    int nextSeriesIndex(const QList<ZeDicomDirNode*>* extra = nullptr) const;
    // File path of the first node with that referenced UID and a file; empty when none.
    QString filePathOfSop(const QString& uid) const;
    static bool isStructuredReport(const ZeDicomDirNode* node);

    // Every ReferencedSOPInstanceUID of the dataset at any depth, the last one
    // first, each UID once.
    static QStringList referencedUids(ZeDicom* dicom);
    // NumberOfFrames: 1 when absent or empty, 0 for a text that is no number.
    static int numberOfFrames(ZeDicom* dicom);
    // The frames the pixel data can hold: native, its length over the frame
    // size; encapsulated, the offset table's entries, else the fragments.
    // INT_MAX when the dataset has no pixel data to tell.
    static int framesInPixelData(ZeDicom* dicom);
    // FrameTime in whole milliseconds: 40 when absent, 0 for a text that is no number.
    static int frameTime(ZeDicom* dicom);
    // The key that pairs left and right mammography views: CodeValue of the
    // first ViewCodeSequence item, or its CodeMeaning when that is empty.
    static QString viewKey(ZeDicom* dicom);
    // Whether the file's transfer syntax is MPEG-2 main profile at main level.
    static bool isMpeg2(ZeDicom* dicom);

private:
    void setRecord(ZeDicomDirNode* node, int kind);
    void reportOnce(ZeDicomDirNode* node);

    QList<QList<ZeDicomDirNode*>*>* m_lists;
    tag_ESPANSION* m_record;
    Opener m_open;
    Notifier m_examined;
};
