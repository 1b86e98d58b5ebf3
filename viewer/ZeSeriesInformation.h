#pragma once

#include "ZeSeriesDescriptionButton.h"

#include <QList>

class ZeDicomDirNode;
class ZeDicomImage;

// The rows of a box's series information panel for the series at
// `seriesIndex` of the patient's series lists: the patient, series and study
// sections, from the series' first node and, when `image` is given, from
// that image's DICOM object. No rows for an index outside the lists or an
// empty series.
ZeInformationRows seriesInformationRows(const QList<QList<ZeDicomDirNode*>*>& seriesLists, int seriesIndex,
                                        ZeDicomImage* image = nullptr);
