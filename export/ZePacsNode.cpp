#include "ZePacsNode.h"

#include <QCoreApplication>
#include <QHostAddress>

namespace ZePacsNode {

static bool startsAsOption(const QString& value)
{
    return value.startsWith(QLatin1Char('-')) || value.startsWith(QLatin1Char('+'));
}

bool isValidAeTitle(const QString& title)
{
    if (title.isEmpty() || title.size() > 16 || startsAsOption(title))
        return false;
    bool onlySpaces = true;
    for (const QChar c : title) {
        const ushort u = c.unicode();
        if (u < 0x20 || u > 0x7E || u == '\\')
            return false;
        if (u != ' ')
            onlySpaces = false;
    }
    return !onlySpaces;
}

bool isValidAddress(const QString& address)
{
    if (address.isEmpty() || startsAsOption(address))
        return false;
    QHostAddress literal;
    if (literal.setAddress(address))
        return true;
    if (address.size() > 253)
        return false;
    for (const QChar c : address) {
        const ushort u = c.unicode();
        const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
                             || u == '.' || u == '-';
        if (!allowed)
            return false;
    }
    return true;
}

bool isValidPort(int port)
{
    return port >= 1 && port <= 65535;
}

bool isValidPort(const QString& port)
{
    if (port.isEmpty())
        return false;
    for (const QChar c : port)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    const int value = port.toInt(&ok);
    return ok && isValidPort(value);
}

Field check(const QString& senderAeTitle, const QString& receiverAeTitle, const QString& address, int port)
{
    if (!isValidAeTitle(senderAeTitle))
        return SenderAeTitle;
    if (!isValidAeTitle(receiverAeTitle))
        return ReceiverAeTitle;
    if (!isValidAddress(address))
        return Address;
    if (!isValidPort(port))
        return Port;
    return NoField;
}

Field check(const QString& senderAeTitle, const QString& receiverAeTitle, const QString& address,
            const QString& port)
{
    const Field field = check(senderAeTitle, receiverAeTitle, address, 1);
    if (field != NoField)
        return field;
    return isValidPort(port) ? NoField : Port;
}

QString fieldLabel(Field field)
{
    switch (field) {
    case SenderAeTitle:
        return QCoreApplication::translate("ZePacsNode", "Sender AETitle");
    case ReceiverAeTitle:
        return QCoreApplication::translate("ZePacsNode", "Receiver AETitle");
    case Address:
        return QCoreApplication::translate("ZePacsNode", "Pacs address");
    case Port:
        return QCoreApplication::translate("ZePacsNode", "Pacs port");
    case NoField:
        break;
    }
    return QString();
}

bool needsLosslessProposal(const QString& transferSyntaxUid)
{
    const QString uid = transferSyntaxUid.trimmed();
    return uid == QLatin1String("1.2.840.10008.1.2.4.57") || uid == QLatin1String("1.2.840.10008.1.2.4.70");
}

QStringList senderArguments(const QString& transferSyntaxUid, const QString& senderAeTitle,
                            const QString& receiverAeTitle, const QString& address, int port,
                            const QString& file)
{
    QStringList arguments{QStringLiteral("-R")};
    if (needsLosslessProposal(transferSyntaxUid))
        arguments << QStringLiteral("-xs");
    // The sender cannot decompress lossy JPEG, so those files are offered in
    // their own syntax; offered only uncompressed, they would never be sent.
    const QString uid = transferSyntaxUid.trimmed();
    if (uid == QLatin1String("1.2.840.10008.1.2.4.50"))
        arguments << QStringLiteral("-xy");
    else if (uid == QLatin1String("1.2.840.10008.1.2.4.51"))
        arguments << QStringLiteral("-xx");
    arguments << QStringLiteral("-aet") << senderAeTitle << QStringLiteral("-aec") << receiverAeTitle << address
              << QString::number(port) << file;
    return arguments;
}

QProcessEnvironment senderEnvironment(const QString& dictionaryPath)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DCMDICTPATH"), dictionaryPath);
    return environment;
}

} // namespace ZePacsNode
