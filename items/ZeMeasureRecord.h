#pragma once

#include <QString>

class ZeMeasureLine;
class ZeMeasurePoint;
class ZeMisurePolygon;
class ZeSceneText;
class ZeTextItem;

// One finished measurement of a grid box, kept so that its items can be
// made again whenever the image object is rebuilt, and drawn into print and
// export pictures. The first six fields are the image key in the layout of
// tag_BUFFER_ELEMENT; the templates are copies of the items as they were when
// the measurement was finished and are never part of a scene.
//
// The template pointers belong to the GUI thread: a copy made by
// cloneMeasureRecord shares them and must only be read there.
struct ZeMeasureRecord
{
    QString sopInstanceUid;
    int frameNumber = 0;
    int imageIndex = 0; // key member carried along, never compared
    QString directoryRecordType;
    int reserved1 = 0; // key members carried along, never compared
    int reserved2 = 0;
    ZeMeasurePoint* pointTemplate = nullptr;
    ZeMeasureLine* firstLineTemplate = nullptr;
    ZeMeasureLine* secondLineTemplate = nullptr;
    ZeSceneText* labelTemplate = nullptr;
    ZeSceneText* liveLabel = nullptr; // the label shown in the scene now
    ZeMisurePolygon* polygonTemplate = nullptr;
    int counter = 0;
    int vertebra = 0; // ZeMorphometryDialog::Vertebra of a morphometry outline
    double ellipseWidth = 0.0;
    int measureType = 0; // same values as ZeMeasure::measureType
    ZeTextItem* textTemplate = nullptr;
    QString measureId;
    int regionId = 0;
};

// A new record on the heap with every field copied, item pointers included.
ZeMeasureRecord* cloneMeasureRecord(const ZeMeasureRecord& record);

// Sets the record's item pointers to null and its counter to 0.
void initMeasureRecord(ZeMeasureRecord* record);
