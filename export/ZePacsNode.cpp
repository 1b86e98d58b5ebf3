/*
 * Turns a PACS node's settings and a file's transfer syntax into arguments for an external sender
 * program, and finds the reason for a failure in its output. senderArguments() validates nothing,
 * so check() has to pass first. proposalOption() decides the route: a null answer calls for a
 * configuration file, whose text comes from senderConfiguration(). No call leaves state behind for
 * the next.
 */
#include "ZePacsNode.h"

#include <QCoreApplication>
#include <QHash>
#include <QHostAddress>
#include <QRegularExpression>

namespace ZePacsNode {

// An empty value gives false, so callers test for emptiness themselves.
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
        // Leaves printable ASCII, space included. The backslash is out because DICOM uses it to
        // separate values.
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
    // Literals are tried first because the character test below would reject the colons of an IPv6
    // address such as ::1.
    if (literal.setAddress(address))
        return true;
    // 253 characters is the longest a DNS name can be in text form.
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
    // Digits are checked before converting because toInt() also accepts a sign and surrounding
    // blanks, so "+104" would otherwise pass.
    for (const QChar c : port)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    const int value = port.toInt(&ok);
    // Both tests are needed: "99999999999" overflows and clears ok, while "70000" converts but is
    // above 65535.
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

// The switch has no default, so compilers that warn about unhandled enumerators point here when a
// Field is added. NoField gives a null string.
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

QString proposalOption(const QString& transferSyntaxUid)
{
    // The sender converts nothing: a file reaches the peer only in a
    // presentation context of its own syntax.
    static const QHash<QString, QString> options{
        {QStringLiteral("1.2.840.10008.1.2"), QStringLiteral("-xi")},
        {QStringLiteral("1.2.840.10008.1.2.1"), QStringLiteral("")},
        {QStringLiteral("1.2.840.10008.1.2.2"), QStringLiteral("-xb")},
        {QStringLiteral("1.2.840.10008.1.2.1.99"), QStringLiteral("-xd")},
        {QStringLiteral("1.2.840.10008.1.2.5"), QStringLiteral("-xr")},
        {QStringLiteral("1.2.840.10008.1.2.4.50"), QStringLiteral("-xy")},
        {QStringLiteral("1.2.840.10008.1.2.4.51"), QStringLiteral("-xx")},
        {QStringLiteral("1.2.840.10008.1.2.4.70"), QStringLiteral("-xs")},
        {QStringLiteral("1.2.840.10008.1.2.4.80"), QStringLiteral("-xt")},
        {QStringLiteral("1.2.840.10008.1.2.4.81"), QStringLiteral("-xu")},
        {QStringLiteral("1.2.840.10008.1.2.4.90"), QStringLiteral("-xv")},
        {QStringLiteral("1.2.840.10008.1.2.4.91"), QStringLiteral("-xw")},
        {QStringLiteral("1.2.840.10008.1.2.4.100"), QStringLiteral("-xm")},
        {QStringLiteral("1.2.840.10008.1.2.4.101"), QStringLiteral("-xh")},
        {QStringLiteral("1.2.840.10008.1.2.4.102"), QStringLiteral("-xn")},
        {QStringLiteral("1.2.840.10008.1.2.4.103"), QStringLiteral("-xl")},
        {QStringLiteral("1.2.840.10008.1.2.4.104"), QStringLiteral("-x2")},
        {QStringLiteral("1.2.840.10008.1.2.4.105"), QStringLiteral("-x3")},
        {QStringLiteral("1.2.840.10008.1.2.4.106"), QStringLiteral("-xo")},
        {QStringLiteral("1.2.840.10008.1.2.4.107"), QStringLiteral("-x4")},
        {QStringLiteral("1.2.840.10008.1.2.4.108"), QStringLiteral("-x5")},
    };
    const QString uid = transferSyntaxUid.trimmed();
    // A file without a readable syntax keeps the sender's default offer.
    if (uid.isEmpty())
        return QStringLiteral("");
    const auto it = options.constFind(uid);
    // Null and empty mean different things to senderArguments(): null selects the configuration
    // file, empty adds no option. Returning an empty literal here would close the first route.
    return it == options.constEnd() ? QString() : it.value();
}

QString configurationProfile()
{
    return QStringLiteral("ZelvanoSend");
}

// Needs at least two components without leading zeros: "1.2.840" matches, "1" and "1.02" do not.
// Callers trim first, which matters because $ also matches before a final line break.
static bool isWellFormedUid(const QString& uid)
{
    static const QRegularExpression form(QStringLiteral("^(0|[1-9][0-9]*)(\\.(0|[1-9][0-9]*))+$"));
    return uid.size() <= 64 && form.match(uid).hasMatch();
}

QByteArray senderConfiguration(const QString& sopClassUid, const QString& transferSyntaxUid)
{
    // Only UIDs reach the file: nothing the medium holds can add a line,
    // a section or another syntax to it.
    const QString sopClass = sopClassUid.trimmed();
    const QString syntax = transferSyntaxUid.trimmed();
    if (!isWellFormedUid(sopClass) || !isWellFormedUid(syntax))
        return QByteArray();
    // The sections refer to each other by name: the profile names OwnContext, and OwnContext names
    // OwnSyntax. A rename has to be made in both places. toLatin1() loses nothing, as a
    // well-formed UID holds only digits and dots.
    QByteArray text;
    text += "[[TransferSyntaxes]]\n[OwnSyntax]\nTransferSyntax1 = " + syntax.toLatin1() + "\n";
    text += "[[PresentationContexts]]\n[OwnContext]\nPresentationContext1 = " + sopClass.toLatin1() +
            "\\OwnSyntax\n";
    text += "[[Profiles]]\n[" + configurationProfile().toLatin1() + "]\nPresentationContexts = OwnContext\n";
    return text;
}

QStringList senderArguments(const QString& transferSyntaxUid, const QString& senderAeTitle,
                            const QString& receiverAeTitle, const QString& address, int port,
                            const QString& file, const QString& configurationFile)
{
    QStringList arguments;
    const QString option = proposalOption(transferSyntaxUid);
    // Both conditions count. A syntax ending in .4.70 gives -R -xs; an unlisted one with a file
    // gives -xf, the file and the profile; an unlisted one without a file gets -R alone, since a
    // null string is also empty.
    if (option.isNull() && !configurationFile.isEmpty()) {
        arguments << QStringLiteral("-xf") << configurationFile << configurationProfile();
    } else {
        arguments << QStringLiteral("-R");
        if (!option.isEmpty())
            arguments << option;
    }
    // Address, port and file carry no option name, so the sender knows them by position and their
    // order must stay.
    arguments << QStringLiteral("-aet") << senderAeTitle << QStringLiteral("-aec") << receiverAeTitle << address
              << QString::number(port) << file;
    return arguments;
}

// Works on a copy: an inherited DCMDICTPATH is replaced there, and this process's own environment
// stays as it was.
QProcessEnvironment senderEnvironment(const QString& dictionaryPath)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DCMDICTPATH"), dictionaryPath);
    return environment;
}

// Reads the output backwards, so the first refusal met is the last one printed and ends the
// search. With "No presentation context for X" followed by "Store failed", the former is returned
// and refused is true. Blank output gives a null string.
QString failureLine(const QByteArray& output, bool* refused)
{
    // What the sender prints when the receiver accepted no context in the
    // file's syntax and the file could not be converted.
    static const char* const refusals[] = {"unable to convert dataset from", "no acceptable presentation context",
                                           "no presentation context for"};
    // Cleared up front so that the caller gets a defined value on each path.
    if (refused)
        *refused = false;
    QString last;
    const QList<QByteArray> lines = output.split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        // Trimming also drops the carriage return that splitting at '\n' leaves on Windows line
        // ends.
        const QString line = QString::fromLocal8Bit(*it).trimmed();
        if (line.isEmpty())
            continue;
        // Set once, by the first non-empty line from the end; it is the answer when no refusal
        // turns up.
        if (last.isEmpty())
            last = line;
        for (const char* refusal : refusals) {
            if (line.contains(QLatin1String(refusal), Qt::CaseInsensitive)) {
                if (refused)
                    *refused = true;
                return line;
            }
        }
    }
    return last;
}

} // namespace ZePacsNode
