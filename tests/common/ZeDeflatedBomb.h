#pragma once

// A DICOM file whose deflated dataset holds one OB value of `zeros` zero
// bytes: a few KB on disc (about 1 KB for each MB inflated), for tests of the
// bounds on what a deflated file may inflate to.

#include <QByteArray>

#include <zlib.h>

inline QByteArray zeDeflatedBomb(quint64 zeros)
{
    const QByteArray syntax = QByteArrayLiteral("1.2.840.10008.1.2.1.99");
    const quint32 length = quint32(zeros);
    const char lengthBytes[4] = {char(length & 0xFF), char((length >> 8) & 0xFF), char((length >> 16) & 0xFF),
                                 char(length >> 24)};
    const QByteArray head = QByteArray::fromHex("08006000") + "CS" + char(2) + '\0' + "OT" +
                            QByteArray::fromHex("09001010") + "OB" + QByteArray(2, '\0') + QByteArray(lengthBytes, 4);
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray packed;
    QByteArray chunk(1 << 16, '\0');
    const QByteArray block(1 << 20, '\0');
    auto feed = [&](const char* data, uInt size, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream.avail_in = size;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
            stream.avail_out = uInt(chunk.size());
            ::deflate(&stream, flush);
            packed.append(chunk.constData(), chunk.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
    };
    feed(head.constData(), uInt(head.size()), Z_NO_FLUSH);
    for (quint64 done = 0; done < zeros; done += quint64(block.size()))
        feed(block.constData(), uInt(qMin<quint64>(quint64(block.size()), zeros - done)), Z_NO_FLUSH);
    feed(nullptr, 0, Z_FINISH);
    deflateEnd(&stream);
    return QByteArray(128, '\0') + "DICM" + QByteArray::fromHex("02001000") + "UI" + char(syntax.size()) + '\0' +
           syntax + packed;
}
