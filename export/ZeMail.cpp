/*
 * Passes one file to a mail sender that it owns and deletes, and zips folders through JlCompress.
 */
#include "ZeMail.h"

#include "platform/ZeXdgMail.h"

#include <JlCompress.h>

ZeMail::ZeMail(QObject* parent) : QObject(parent), m_sender(new ZeXdgMail)
{
}

ZeMail::ZeMail(ZeMailChildren* sender, QObject* parent) : QObject(parent), m_sender(sender)
{
}

ZeMail::~ZeMail()
{
    delete m_sender;
}

int ZeMail::sendFile(const QString& file)
{
    return m_sender ? m_sender->sendFile(file) : -1;
}

bool ZeMail::packFolder(const QString& archive, const QString& folder)
{
    // The last argument makes the packing recursive.
    return JlCompress::compressDir(archive, folder, true);
}
