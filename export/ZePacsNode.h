#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The checks a PACS node passes before its values become arguments of the
// sender program, and the sender's argument list for one file.
namespace ZePacsNode {

enum Field { NoField, SenderAeTitle, ReceiverAeTitle, Address, Port };

// 1 to 16 printable ASCII characters, no backslash, not only spaces, and no
// leading '-' or '+' (which the sender would read as an option).
bool isValidAeTitle(const QString& title);
// An IP literal, or a host name of letters, digits, '.' and '-' without a
// leading '-' or '+'.
bool isValidAddress(const QString& address);
bool isValidPort(int port);
// The port as typed: decimal digits, 1 to 65535.
bool isValidPort(const QString& port);

// The first field that fails, in the order of the wizard; NoField when the
// node may be used.
Field check(const QString& senderAeTitle, const QString& receiverAeTitle, const QString& address, int port);
Field check(const QString& senderAeTitle, const QString& receiverAeTitle, const QString& address,
            const QString& port);
// The wizard's label of the field ("Sender AETitle", ...), translated.
QString fieldLabel(Field field);

// Whether the transfer syntax asks for -xs (JPEG lossless offered next to
// the uncompressed syntaxes): JPEG Lossless process 14 and its first-order
// prediction.
bool needsLosslessProposal(const QString& transferSyntaxUid);
// -R, [-xs | -xy | -xx], -aet <sender>, -aec <receiver>, <address>, <port>,
// <file>: each value one argument; -xy and -xx offer JPEG baseline and
// extended files in their own syntax.
QStringList senderArguments(const QString& transferSyntaxUid, const QString& senderAeTitle,
                            const QString& receiverAeTitle, const QString& address, int port,
                            const QString& file);
// The system environment with DCMDICTPATH naming the given dictionary.
QProcessEnvironment senderEnvironment(const QString& dictionaryPath);

} // namespace ZePacsNode
