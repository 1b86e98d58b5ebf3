/*
 * Copies, moves and frees nested series lists so that a receiver can own its nodes outright. Both
 * clone functions share one template and differ in how a node is copied; the thread variant then
 * passes its result to the mover.
 */
#include "ZeSeriesListCopies.h"

#include "ZeDicomDirNode.h"

#include <QThread>

namespace {

// New lists holding a copy, made by `copyNode`, of every node of every series.
template <typename CopyNode>
QList<QList<ZeDicomDirNode*>*> copySeriesLists(const QList<QList<ZeDicomDirNode*>*>& lists, CopyNode copyNode)
{
    QList<QList<ZeDicomDirNode*>*> copy;
    copy.reserve(lists.size());
    for (const QList<ZeDicomDirNode*>* series : lists) {
        // A null series still yields an empty list, so each series keeps its index in the copy.
        // Null nodes are dropped, which can shift later positions within a series.
        auto* newSeries = new QList<ZeDicomDirNode*>;
        if (series) {
            newSeries->reserve(series->size());
            for (const ZeDicomDirNode* node : *series) {
                if (node)
                    newSeries->append(copyNode(node));
            }
        }
        copy.append(newSeries);
    }
    return copy;
}

} // namespace

QList<QList<ZeDicomDirNode*>*> cloneSeriesListsUnloaded(const QList<QList<ZeDicomDirNode*>*>& lists)
{
    return copySeriesLists(lists, [](const ZeDicomDirNode* node) { return node->cloneUnloaded(); });
}

QList<QList<ZeDicomDirNode*>*> cloneSeriesListsForThread(const QList<QList<ZeDicomDirNode*>*>& lists,
                                                         QThread* thread)
{
    QList<QList<ZeDicomDirNode*>*> copy = copySeriesLists(lists, [](const ZeDicomDirNode* node) {
        ZeDicomDirNode* nodeCopy = node->clone();
        nodeCopy->setDicom(nullptr);
        nodeCopy->setImage(nullptr);
        return nodeCopy;
    });
    moveSeriesListsToThread(copy, thread);
    return copy;
}

void moveSeriesListsToThread(const QList<QList<ZeDicomDirNode*>*>& lists, QThread* thread)
{
    if (!thread)
        return;
    for (const QList<ZeDicomDirNode*>* series : lists) {
        if (!series)
            continue;
        for (ZeDicomDirNode* node : *series) {
            // Qt lets an object be pushed only from the thread it currently lives in; nodes
            // already in the target are skipped.
            if (node && node->thread() != thread)
                node->moveToThread(thread);
        }
    }
}

void deleteSeriesLists(QList<QList<ZeDicomDirNode*>*>& lists)
{
    for (QList<ZeDicomDirNode*>* series : lists) {
        if (!series)
            continue;
        // The nodes go first, while the list still holds their pointers.
        qDeleteAll(*series);
        delete series;
    }
    lists.clear();
}
