#pragma once

// Deflated DICOM files of mostly zero bytes: a few KB on disc (about 1 KB
// for each MB inflated), for tests of the bounds on what a deflated file may
// inflate to. zeDeflatedBomb(zeros): a dataset of one OB value of `zeros`
// zero bytes; zeDeflatedFile: the same value among other elements.

#include <QByteArray>

#include <zlib.h>

namespace ZeDeflated {

// An explicit VR little endian element of a 2- or 4-byte length field.
inline QByteArray element(quint16 group, quint16 tag, const char* vr, const QByteArray& value)
{
    auto le = [](quint32 v, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out += char((v >> (8 * i)) & 0xFF);
        return out;
    };
    const QByteArray type(vr);
    const bool longLength = type == "OB" || type == "OW" || type == "SQ" || type == "UN" || type == "UT";
    return le(group, 2) + le(tag, 2) + type +
           (longLength ? QByteArray(2, '\0') + le(quint32(value.size()), 4) : le(quint32(value.size()), 2)) + value;
}

inline QByteArray us(quint16 value)
{
    return QByteArray(1, char(value & 0xFF)) + char(value >> 8);
}

// The image attributes of a Rows x Columns MONOCHROME2 image of 16 bits.
inline QByteArray imageAttributes(quint16 rows, quint16 columns)
{
    return element(0x0028, 0x0002, "US", us(1)) + element(0x0028, 0x0004, "CS", "MONOCHROME2 ") +
           element(0x0028, 0x0010, "US", us(rows)) + element(0x0028, 0x0011, "US", us(columns)) +
           element(0x0028, 0x0100, "US", us(16)) + element(0x0028, 0x0101, "US", us(16)) +
           element(0x0028, 0x0102, "US", us(15)) + element(0x0028, 0x0103, "US", us(0));
}

} // namespace ZeDeflated

// A deflated file: its meta header (naming the SOP class `sopClass` when it
// is given), then `before`, the OB value (0009,1010) of `zeros` zero bytes
// and `after` (explicit VR little endian elements, in tag order around it),
// and `pixelBytes` zero bytes of pixel data when it is not 0.
inline QByteArray zeDeflatedFile(const QByteArray& before, quint64 zeros, const QByteArray& after,
                                 quint64 pixelBytes = 0, const QByteArray& sopClass = QByteArray())
{
    const QByteArray syntax = QByteArrayLiteral("1.2.840.10008.1.2.1.99");
    auto header = [](quint16 group, quint16 tag, const char* vr, quint64 size) {
        const quint32 length = quint32(size);
        const char lengthBytes[4] = {char(length & 0xFF), char((length >> 8) & 0xFF), char((length >> 16) & 0xFF),
                                     char(length >> 24)};
        return QByteArray(1, char(group & 0xFF)) + char(group >> 8) + char(tag & 0xFF) + char(tag >> 8) + vr +
               QByteArray(2, '\0') + QByteArray(lengthBytes, 4);
    };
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
    auto feedZeros = [&](quint64 count) {
        for (quint64 done = 0; done < count; done += quint64(block.size()))
            feed(block.constData(), uInt(qMin<quint64>(quint64(block.size()), count - done)), Z_NO_FLUSH);
    };
    const QByteArray head = before + header(0x0009, 0x1010, "OB", zeros);
    feed(head.constData(), uInt(head.size()), Z_NO_FLUSH);
    feedZeros(zeros);
    feed(after.constData(), uInt(after.size()), Z_NO_FLUSH);
    if (pixelBytes > 0) {
        const QByteArray pixels = header(0x7FE0, 0x0010, "OW", pixelBytes);
        feed(pixels.constData(), uInt(pixels.size()), Z_NO_FLUSH);
        feedZeros(pixelBytes);
    }
    feed(nullptr, 0, Z_FINISH);
    deflateEnd(&stream);
    QByteArray meta;
    if (!sopClass.isEmpty()) {
        QByteArray uid = sopClass;
        if (uid.size() % 2)
            uid += '\0';
        meta += ZeDeflated::element(0x0002, 0x0002, "UI", uid);
    }
    meta += ZeDeflated::element(0x0002, 0x0010, "UI", syntax);
    return QByteArray(128, '\0') + "DICM" + meta + packed;
}

inline QByteArray zeDeflatedBomb(quint64 zeros)
{
    return zeDeflatedFile(ZeDeflated::element(0x0008, 0x0060, "CS", "OT"), zeros, QByteArray());
}
