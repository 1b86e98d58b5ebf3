/*
 * Forwards the parent to QThread and adds no behaviour.
 */
#include "ZeBaseThread.h"

ZeBaseThread::ZeBaseThread(QObject* parent) : QThread(parent)
{
}
