#pragma once

#include <QList>

class QThread;
class ZeDicomDirNode;

// Series lists cross threads only as copies that the receiver owns: one inner
// list of nodes per series, in display order. These functions may be called
// from any thread; the caller owns what they return.

// New lists of new nodes made by ZeDicomDirNode::cloneUnloaded: without DICOM
// object and image, with their local copy paths.
QList<QList<ZeDicomDirNode*>*> cloneSeriesListsUnloaded(const QList<QList<ZeDicomDirNode*>*>& lists);

// New lists of full node copies (ZeDicomDirNode::clone) whose DICOM object and
// image are then set to null; each copy is moved to `thread` when it is given.
QList<QList<ZeDicomDirNode*>*> cloneSeriesListsForThread(const QList<QList<ZeDicomDirNode*>*>& lists,
                                                         QThread* thread);

// Moves every node of the lists to `thread` (nothing when it is null).
void moveSeriesListsToThread(const QList<QList<ZeDicomDirNode*>*>& lists, QThread* thread);

// Deletes every node and every inner list, then empties `lists`.
void deleteSeriesLists(QList<QList<ZeDicomDirNode*>*>& lists);
