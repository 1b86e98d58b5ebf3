#pragma once

// An image object built as the cache worker builds it: on a thread of its
// own (no GUI thread, so no text layouts), with the frame read, the picture
// rendered and the DICOM image dropped, then handed to the calling thread
// the way the worker delivers it. Cells that show it make what the loader
// could not.

#include "ZeDicom.h"
#include "ZeDicomImage.h"

#include <QString>
#include <QThread>

#include <memory>

inline ZeDicomImage* zeWorkerImage(const QString& path, int frame = 0)
{
    QThread* caller = QThread::currentThread();
    ZeDicomImage* image = nullptr;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        auto* dicom = new ZeDicom(path);
        dicom->load();
        image = new ZeDicomImage(dicom);
        image->takeWorkerReference();
        image->setFrame(frame);
        image->setDisplayImage(image->renderImage(true, false));
        image->removeDicomImage();
        image->setDirectoryRecordType(QStringLiteral("IMAGE"));
        dicom->moveToThread(caller);
        image->moveToThreadLocked(caller);
    }));
    worker->start();
    worker->wait();
    return image;
}
