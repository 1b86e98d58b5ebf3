#pragma once

#include "ZeMailChildren.h"

#include <QString>

// The mail hand-off of the free desktops: xdg-email opens the user's mail
// client with the attachment.
class ZeXdgMail : public ZeMailChildren
{
public:
    explicit ZeXdgMail(const QString& program = QStringLiteral("xdg-email"), QObject* parent = nullptr);

    // Runs "<program> --attach <file>" (an argument list, no shell) and waits
    // up to 30 s: its exit code, -1 when it cannot start or crashes. A client
    // still running after the wait has its compose window open: 0, and the
    // program is left to end by itself.
    int sendFile(const QString& file) override;

private:
    QString m_program;
};
