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

// The sender's option that offers a file in its own transfer syntax (with
// the uncompressed syntaxes beside it where the sender adds them): empty for
// explicit VR little endian, which the sender offers by default; a null
// string for a syntax no option offers, which a configuration file must.
QString proposalOption(const QString& transferSyntaxUid);
// The profile of the sender's configuration file.
QString configurationProfile();
// A sender configuration file whose profile offers the SOP class in the
// transfer syntax alone; empty when either is not a well-formed UID.
QByteArray senderConfiguration(const QString& sopClassUid, const QString& transferSyntaxUid);
// -R [option], -aet <sender>, -aec <receiver>, <address>, <port>, <file>:
// each value one argument. A syntax without an option is offered through
// the configuration file (-xf <file> <profile> in place of -R and the
// option); without one the sender's default offer stays, which such a file
// cannot pass.
QStringList senderArguments(const QString& transferSyntaxUid, const QString& senderAeTitle,
                            const QString& receiverAeTitle, const QString& address, int port,
                            const QString& file, const QString& configurationFile = QString());
// The system environment with DCMDICTPATH naming the given dictionary.
QProcessEnvironment senderEnvironment(const QString& dictionaryPath);

// The line of the sender's output that says why a run failed: the last one
// that tells that the receiver took no presentation context for the file's
// syntax (`refused` is then set), else the last one that is not empty. Its
// final line is most often only the sender's generic failure.
QString failureLine(const QByteArray& output, bool* refused = nullptr);

} // namespace ZePacsNode
