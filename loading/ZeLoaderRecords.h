#pragma once

#include "ZeBufferElement.h"

#include <QList>
#include <QMetaType>

class ZeDicomDirNode;

// The report of one change that the cache worker made to its series lists
// while it examined a node; sent by value with the changed lists.
struct tag_ESPANSION
{
    // Values of iKind.
    static constexpr int Localizer = 0;   // a localizer node or series was marked
    static constexpr int MultiFrame = 1;  // a multi-frame object became one node per frame
    static constexpr int KeyObject = 2;   // a key-object document became its referenced images
    static constexpr int Mammography = 3; // a mammography series was re-ordered in left/right pairs
    static constexpr int MpegVideo = 4;   // an object holding MPEG-2 video was marked as video

    bool bEspanded = false;             // a change is recorded and not yet reported
    tag_BUFFER_ELEMENT element;         // the node that changed, as it is after the change
    tag_BUFFER_ELEMENT previousElement; // key objects only: the document node before the change
    int iSeriesIndex = -1;              // series index of that node after the change
    int iKind = Localizer;

    // Forgets the change: clears the flag, the node identity and the series
    // index; previousElement and iKind keep the values of the last report.
    void reset()
    {
        bEspanded = false;
        element.sSOP.clear();
        element.sType.clear();
        element.iFrameNumber = -1;
        element.iIndex = -1;
        iSeriesIndex = -1;
    }
};

// Scope of the stop mode that says why the cache worker answered.
class ZeThread
{
public:
    enum StopMode {
        ListComplete = 0,   // exactly the requested images, in request order
        ListIncomplete = 1, // an image was refused for lack of memory (a null entry stands for it)
        ListPartial = 2,    // the load timer fired; the images built so far
        ListMismatch = 3,   // the request was served, but the answer differs from it (count or order)
    };
};

using ZeSeriesLists = QList<QList<ZeDicomDirNode*>*>;

Q_DECLARE_METATYPE(tag_ESPANSION)
Q_DECLARE_METATYPE(ZeThread::StopMode)
Q_DECLARE_METATYPE(ZeSeriesLists)

// Registers, each only once, the types that the loader passes through queued
// connections: "QList<ZeDicomImage*>", "QList<tag_BUFFER_ELEMENT>" (with its
// conversion to a sequential iterable), "tag_ESPANSION", "ZeThread::StopMode"
// and "QList<QList<ZeDicomDirNode*>*>". The controller calls it when it is
// built; the worker calls it too, so that it can be used on its own.
void registerLoaderMetaTypes();
