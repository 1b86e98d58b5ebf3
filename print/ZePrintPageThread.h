#pragma once

#include "ZePrintJobData.h"

#include <QThread>

class QPrinter;

// One print job: paints its pages on a thread of its own from the values
// and pictures taken when the job was made. The object itself stays in the
// thread that made it; `finished` reaches the receiver's slot
// deletePrintPageThread(), which schedules the object's deletion.
class ZePrintPageThread : public QThread
{
    Q_OBJECT

public:
    // Owns `printer` and `data`.
    ZePrintPageThread(QPrinter* printer, ZePrintJobData data, QObject* receiver);
    // Waits for the thread when it still runs, then deletes the printer.
    ~ZePrintPageThread() override;

    const ZePrintJobData& jobData() const { return m_data; }
    QPrinter* printer() const { return m_printer; }
    // Whether the painter could begin on the printer (known once finished).
    bool printed() const { return m_printed; }

protected:
    void run() override;

private:
    QPrinter* m_printer = nullptr;
    ZePrintJobData m_data;
    bool m_printed = false;
};
