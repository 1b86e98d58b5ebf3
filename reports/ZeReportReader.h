#pragma once

#include "dicom/ZeReportEntry.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <memory>

// Reads reports away from the GUI thread, so that a slow or failing medium
// never holds the window: a structured report or an encapsulated document is
// read from the medium and its PDF form written into the temporary folder; a
// report folder's PDF is copied there. The view then loads a local file.
//
// Each read runs on a thread of the pool; its result comes back as
// reportRead on the reader's thread. A reader deleted while a read runs gets
// nothing from it: the read ends on its own, writing only the temporary folder.
class ZeReportReader : public QObject
{
    Q_OBJECT
public:
    explicit ZeReportReader(const QString& layoutFolder, QObject* parent = nullptr);
    ~ZeReportReader() override;

    // Starts reading the record; false (nothing started) while the record of
    // the same source is being read.
    bool read(const ZeReportEntry& entry);
    bool isReading(const QString& sourcePath) const { return m_reading.contains(sourcePath); }
    int readsRunning() const { return m_reading.size(); }

    // What a read does, on the calling thread: the record comes back
    // prepared, with the local file to show or the reason it cannot be shown.
    // `cancelled`, when given, stops a copy between its blocks.
    static void readNow(ZeReportEntry& entry, const QString& layoutFolder,
                        const std::atomic<bool>* cancelled = nullptr);

signals:
    void reportRead(const ZeReportEntry& entry);

private:
    struct State;
    std::shared_ptr<State> m_state;
    QString m_layoutFolder;
    QSet<QString> m_reading;
};
