#pragma once

#include <QThread>

// The cache worker's thread: nothing of its own, it runs the standard event loop.
class ZeBaseThread : public QThread
{
    Q_OBJECT

public:
    explicit ZeBaseThread(QObject* parent = nullptr);
};
