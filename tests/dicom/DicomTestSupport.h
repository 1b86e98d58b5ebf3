#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QTemporaryDir;
class ZeDicomDirNode;
class ZeSetup;

namespace DicomTest {

// A path below the generated DICOMDIR fixtures.
QString fixture(const QString& relative);

// A setup reader over a setup.ini with the given text, laid out as
// <dir>/config/setup.ini beside <dir>/bin.
ZeSetup* makeSetup(const QTemporaryDir& dir, const QByteArray& iniText);

QByteArray fileDigest(const QString& path);

using Tree = QList<QList<QList<ZeDicomDirNode*>*>*>;
void deleteTree(Tree& tree);

} // namespace DicomTest
