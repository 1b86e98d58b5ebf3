#pragma once

#include "ZeMailChildren.h"

#include <QObject>
#include <QString>

// Opens the mail client's compose window with one attachment.
class ZeMail : public QObject
{
    Q_OBJECT

public:
    explicit ZeMail(QObject* parent = nullptr);
    // Takes over a sender of the caller's choice (tests).
    ZeMail(ZeMailChildren* sender, QObject* parent);
    ~ZeMail() override;

    // The sender's result; -1 when there is none.
    int sendFile(const QString& file);

    // Packs the folder's content, subfolders included, into a new zip
    // archive; a partial archive is removed on failure.
    static bool packFolder(const QString& archive, const QString& folder);

private:
    ZeMailChildren* m_sender = nullptr;
};
