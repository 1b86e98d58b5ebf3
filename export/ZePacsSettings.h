#pragma once

#include <QString>

// The PACS node of one transfer: the calling (sender) and called (receiver)
// AE titles, the node's address and its TCP port. Nothing is checked or
// normalised here.
class ZePacsSettings
{
public:
    ZePacsSettings(const QString& senderAETitle, const QString& receiverAETitle, const QString& address, int port)
        : m_sender(senderAETitle), m_receiver(receiverAETitle), m_address(address), m_port(port)
    {
    }

    QString senderAETitle() const { return m_sender; }
    QString receiverAETitle() const { return m_receiver; }
    QString address() const { return m_address; }
    int port() const { return m_port; }

private:
    QString m_sender;
    QString m_receiver;
    QString m_address;
    int m_port = 0;
};
