#include "ZeMeasureRecord.h"

ZeMeasureRecord* cloneMeasureRecord(const ZeMeasureRecord& record)
{
    return new ZeMeasureRecord(record);
}

void initMeasureRecord(ZeMeasureRecord* record)
{
    if (!record)
        return;
    record->pointTemplate = nullptr;
    record->firstLineTemplate = nullptr;
    record->secondLineTemplate = nullptr;
    record->labelTemplate = nullptr;
    record->liveLabel = nullptr;
    record->polygonTemplate = nullptr;
    record->textTemplate = nullptr;
    record->counter = 0;
}
