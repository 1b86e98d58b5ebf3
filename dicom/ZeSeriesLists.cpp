/*
 * Orders the nodes of a series, and the series of a patient, by a key that an integer mode
 * selects, and counts the nodes of one study. sortSeriesNodes first runs sortSeriesList on each
 * series and then compares the series by their first nodes, so the inner sorts have to come before
 * the outer one. The lists hold pointers and are reordered in place; the nodes change only in
 * their original number.
 */
#include "ZeSeriesLists.h"

#include "ZeDicomDirNode.h"

#include <algorithm>

namespace {

// Milliseconds of the day; an invalid time sorts before every valid one.
int timeKey(const QTime& time)
{
    // Midnight has the key 0, so -1 stays distinct from every real time.
    return time.isValid() ? time.msecsSinceStartOfDay() : -1;
}

QTime timeOfMode(const ZeDicomDirNode* node, int mode)
{
    switch (mode) {
    case 3:
        return node->acquisitionTime();
    case 4:
        return node->contentTime();
    default:
        return node->seriesTime();
    }
}

template <typename Less> void sortAndRenumber(QList<ZeDicomDirNode*>* list, Less less)
{
    // std::stable_sort moves an element ahead only past strictly greater
    // neighbours, which is the order an exchange sort on "strictly smaller" gives.
    std::stable_sort(list->begin(), list->end(), less);
    // Positions count from 0. A sort that sortSeriesList skips does not get here, so the nodes
    // then keep their earlier numbers.
    for (int i = 0; i < list->size(); ++i)
        list->at(i)->setOriginalNumber(i);
}

} // namespace

int countNodesOfStudy(const QList<ZeDicomDirNode*>& list, const QString& studyUid)
{
    int count = 0;
    for (const ZeDicomDirNode* node : list)
        if (node && node->studyInstanceUid() == studyUid)
            ++count;
    return count;
}

void sortSeriesList(QList<ZeDicomDirNode*>* list, int mode)
{
    if (!list || list->isEmpty())
        return;
    // The first node stands for the whole series when a mode checks that its key is usable. The
    // nodes are dereferenced without a check, so the list must hold no null pointers.
    const ZeDicomDirNode* first = list->first();
    switch (mode) {
    case 0:
        sortAndRenumber(list, [](const ZeDicomDirNode* a, const ZeDicomDirNode* b) {
            return a->imageNumber() < b->imageNumber();
        });
        break;
    case 6:
        sortAndRenumber(list, [](const ZeDicomDirNode* a, const ZeDicomDirNode* b) {
            return a->imageNumber() > b->imageNumber();
        });
        break;
    case 1:
        if (first->sliceLocation() == 0.0)
            return;
        sortAndRenumber(list, [](const ZeDicomDirNode* a, const ZeDicomDirNode* b) {
            return a->sliceLocation() < b->sliceLocation();
        });
        break;
    case 2:
        if (first->sliceLocation() == 0.0)
            return;
        sortAndRenumber(list, [](const ZeDicomDirNode* a, const ZeDicomDirNode* b) {
            return a->sliceLocation() > b->sliceLocation();
        });
        break;
    case 3:
    case 4:
    case 5:
        if (!timeOfMode(first, mode).isValid())
            return;
        sortAndRenumber(list, [mode](const ZeDicomDirNode* a, const ZeDicomDirNode* b) {
            return timeKey(timeOfMode(a, mode)) < timeKey(timeOfMode(b, mode));
        });
        break;
    default:
        break;
    }
}

bool sortSeriesNodes(QList<QList<ZeDicomDirNode*>*>* lists, int mode)
{
    if (!lists)
        return true;
    for (QList<ZeDicomDirNode*>* list : *lists)
        sortSeriesList(list, mode);
    if (mode >= 3 && mode <= 5) {
        // A null or empty series gets -1, like one whose first node has no valid time, and moves
        // to the front. Equal keys keep their order: first nodes at 09:00, none and 08:00 give
        // none, 08:00, 09:00.
        std::stable_sort(lists->begin(), lists->end(),
                         [mode](const QList<ZeDicomDirNode*>* a, const QList<ZeDicomDirNode*>* b) {
                             const int keyA =
                                 (a && !a->isEmpty()) ? timeKey(timeOfMode(a->first(), mode)) : -1;
                             const int keyB =
                                 (b && !b->isEmpty()) ? timeKey(timeOfMode(b->first(), mode)) : -1;
                             return keyA < keyB;
                         });
    }
    return true;
}
