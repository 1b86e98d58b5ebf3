// The main of a fuzz target in an ordinary build: every file named on the
// command line, or found below a folder named there, is given once to
// LLVMFuzzerTestOneInput (a .gz file unpacked first). A crash or a sanitizer
// report ends the run; otherwise it prints how many inputs it replayed.
#include "ZeFuzzSupport.h"

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <zlib.h>

#include <cstdio>

namespace {

QByteArray readInput(const QString& path)
{
    if (!path.endsWith(QLatin1String(".gz"))) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray bytes;
    gzFile in = gzopen(QFile::encodeName(path).constData(), "rb");
    if (!in)
        return bytes;
    char buffer[65536];
    int n = 0;
    while ((n = gzread(in, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    gzclose(in);
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    QStringList inputs;
    for (int i = 1; i < argc; ++i) {
        const QString name = QFile::decodeName(argv[i]);
        if (QFileInfo(name).isDir()) {
            QDirIterator it(name, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                inputs << it.next();
        } else if (QFileInfo(name).isFile()) {
            inputs << name;
        } else {
            std::fprintf(stderr, "no such input: %s\n", argv[i]);
            return 2;
        }
    }
    inputs.sort();
    for (const QString& input : inputs) {
        const QByteArray bytes = readInput(input);
        std::fprintf(stderr, "%s\n", QFile::encodeName(input).constData());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    }
    std::printf("replayed %d inputs\n", int(inputs.size()));
    return inputs.isEmpty() ? 1 : 0;
}
