#pragma once

#include <QImage>
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
}

struct AVFormatContext;
struct AVOutputFormat;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// Writes one video file frame by frame over FFmpeg (libavformat, libavcodec,
// libswscale). The container is guessed from the file name's extension
// ("mpeg" when nothing matches); every image must have the file's size and be
// 32-bit RGB or ARGB. Diagnostics go to standard output only.
class QVideoEncoder
{
public:
    QVideoEncoder();

    // Converts and encodes one image; with customPts the frame carries pts
    // instead of the running frame counter. Returns the bytes written in this
    // call, 0 while the encoder holds frames back, -1 on failure or when no
    // file is open.
    virtual int encodeImage(const QImage& image, bool customPts, int pts);
    virtual ~QVideoEncoder();
    // Drains the encoder, writes the trailer and closes the file.
    virtual void close();
    virtual int encodeImage(const QImage& image);
    virtual int encodeImage(const QImage& image, int pts);
    virtual bool isOk() const;

    // Opens fileName for width x height frames (each a multiple of 8).
    // AV_CODEC_ID_NONE takes the container's default video codec,
    // AV_CODEC_ID_RAWVIDEO stores raw pictures, any other id is used as given.
    bool createFile(const QString& fileName, AVCodecID codec, unsigned width, unsigned height, unsigned bitrate,
                    unsigned gop, unsigned fps);
    // Converts the image into the picture frame.
    bool convertImage(const QImage& image);

private:
    QVideoEncoder(const QVideoEncoder&) = delete;
    QVideoEncoder& operator=(const QVideoEncoder&) = delete;

    int writePackets();
    void release();

    unsigned m_width = 0;
    unsigned m_height = 0;
    unsigned m_bitrate = 0;
    unsigned m_gop = 0;
    bool m_ok = false;
    AVFormatContext* m_formatContext = nullptr;
    const AVOutputFormat* m_outputFormat = nullptr;
    AVCodecContext* m_codecContext = nullptr;
    AVStream* m_stream = nullptr;
    const AVCodec* m_codec = nullptr;
    AVFrame* m_picture = nullptr;
    SwsContext* m_convertContext = nullptr;
    AVPacket* m_packet = nullptr;
    int64_t m_nextPts = 0;
};
