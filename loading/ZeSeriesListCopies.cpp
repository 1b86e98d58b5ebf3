#include "ZeSeriesListCopies.h"

#include "ZeDicomDirNode.h"

#include <QThread>

QList<QList<ZeDicomDirNode*>*> cloneSeriesListsUnloaded(const QList<QList<ZeDicomDirNode*>*>& lists)
{
    QList<QList<ZeDicomDirNode*>*> copy;
    copy.reserve(lists.size());
    for (const QList<ZeDicomDirNode*>* series : lists) {
        auto* newSeries = new QList<ZeDicomDirNode*>;
        if (series) {
            newSeries->reserve(series->size());
            for (const ZeDicomDirNode* node : *series) {
                if (node)
                    newSeries->append(node->cloneUnloaded());
            }
        }
        copy.append(newSeries);
    }
    return copy;
}

QList<QList<ZeDicomDirNode*>*> cloneSeriesListsForThread(const QList<QList<ZeDicomDirNode*>*>& lists,
                                                         QThread* thread)
{
    QList<QList<ZeDicomDirNode*>*> copy;
    copy.reserve(lists.size());
    for (const QList<ZeDicomDirNode*>* series : lists) {
        auto* newSeries = new QList<ZeDicomDirNode*>;
        if (series) {
            newSeries->reserve(series->size());
            for (const ZeDicomDirNode* node : *series) {
                if (!node)
                    continue;
                ZeDicomDirNode* nodeCopy = node->clone();
                nodeCopy->setDicom(nullptr);
                nodeCopy->setImage(nullptr);
                newSeries->append(nodeCopy);
            }
        }
        copy.append(newSeries);
    }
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
        qDeleteAll(*series);
        delete series;
    }
    lists.clear();
}
