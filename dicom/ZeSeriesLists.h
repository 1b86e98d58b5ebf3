#pragma once

#include <QList>
#include <QString>

class ZeDicomDirNode;

// Number of nodes of the list whose studyInstanceUid equals studyUid (case-sensitive).
int countNodesOfStudy(const QList<ZeDicomDirNode*>& list, const QString& studyUid);

// Sorts one series in place, stable, by the key of the mode:
//   0 imageNumber ascending, 1 sliceLocation ascending, 2 sliceLocation descending,
//   3 acquisitionTime, 4 contentTime, 5 seriesTime (ascending, invalid first),
//   6 imageNumber descending.
// Modes 1 and 2 sort only when the first node's slice location is not 0.0,
// modes 3 to 5 only when the first node's time is valid. After a sort that
// ran, every node's originalNumber is its new position. Other modes do nothing.
void sortSeriesList(QList<ZeDicomDirNode*>* list, int mode);

// Sorts every series of a patient; for modes 3 to 5 it then orders the series
// themselves by that time of their first node. Always returns true.
bool sortSeriesNodes(QList<QList<ZeDicomDirNode*>*>* lists, int mode);
