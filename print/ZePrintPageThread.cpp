#include "ZePrintPageThread.h"

#include "ZePrintPainter.h"

#include <QPrinter>

ZePrintPageThread::ZePrintPageThread(QPrinter* printer, ZePrintJobData data, QObject* receiver)
    : QThread(nullptr), m_printer(printer), m_data(std::move(data))
{
    if (receiver && receiver->metaObject()->indexOfSlot("deletePrintPageThread()") >= 0)
        connect(this, SIGNAL(finished()), receiver, SLOT(deletePrintPageThread()));
}

ZePrintPageThread::~ZePrintPageThread()
{
    // `finished` is sent from the thread just before it ends.
    wait();
    delete m_printer;
}

void ZePrintPageThread::run()
{
    // A printer that cannot begin (queue missing, server gone) gives no page.
    if (m_printer)
        m_printed = paintPrintJob(m_data, m_printer);
}
