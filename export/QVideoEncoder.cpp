/*
 * Encodes a sequence of QImages into a video file through FFmpeg. createFile builds the muxer,
 * encoder, reusable frame and packet, then writes the container header and sets m_ok, which gates
 * both encoding and closing. Each encodeImage call converts the picture to YUV420P in m_picture,
 * stamps it, sends it to the encoder and lets writePackets move finished packets to the muxer.
 * close drains the encoder and writes the trailer before release frees everything, so a file is
 * complete only after close, the destructor or another createFile has run.
 */
#include "QVideoEncoder.h"

#include <cstdio>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

QVideoEncoder::QVideoEncoder()
{
    std::printf("License: %s\n", avformat_license());
    std::printf("AVCodec version %d\n", int(avformat_version()));
    std::printf("AVFormat configuration: %s\n", avformat_configuration());
    std::fflush(stdout);
}

QVideoEncoder::~QVideoEncoder()
{
    close();
}

static void say(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

bool QVideoEncoder::createFile(const QString& fileName, AVCodecID codec, unsigned width, unsigned height,
                               unsigned bitrate, unsigned gop, unsigned fps)
{
    // A file still open is finished first, because the members below are reused for the new one.
    close();
    m_width = width;
    m_height = height;
    m_bitrate = bitrate;
    m_gop = gop;

    // Both sides must be non-zero multiples of 8: 640x360 passes (360 = 45 * 8), while 854x480 is
    // refused because 854 leaves a remainder of 6.
    if (width == 0 || height == 0 || width % 8 != 0 || height % 8 != 0) {
        say("Invalid size");
        return false;
    }
    // Zero would give the time base below a zero denominator.
    if (fps == 0)
        fps = 1;

    const QByteArray name = fileName.toUtf8();
    if (avformat_alloc_output_context2(&m_formatContext, nullptr, nullptr, name.constData()) < 0
        || !m_formatContext) {
        say("Could not deduce output format from file extension: using MPEG.");
        if (avformat_alloc_output_context2(&m_formatContext, nullptr, "mpeg", name.constData()) < 0
            || !m_formatContext) {
            say("Error allocating format context");
            release();
            return false;
        }
    }
    m_outputFormat = m_formatContext->oformat;

    // AV_CODEC_ID_NONE means the container picks its own default video codec.
    AVCodecID codecId = codec;
    if (codecId == AV_CODEC_ID_NONE)
        codecId = m_outputFormat->video_codec;

    m_codec = avcodec_find_encoder(codecId);
    if (!m_codec) {
        say("codec not found");
        release();
        return false;
    }
    m_codecContext = avcodec_alloc_context3(m_codec);
    if (!m_codecContext) {
        say("codec not found");
        release();
        return false;
    }
    m_codecContext->codec_id = codecId;
    m_codecContext->codec_type = AVMEDIA_TYPE_VIDEO;
    m_codecContext->bit_rate = bitrate;
    m_codecContext->width = int(width);
    m_codecContext->height = int(height);
    // One tick lasts one frame, so pts values count frames: at 25 fps, pts 50 is shown at two
    // seconds.
    m_codecContext->time_base = AVRational{1, int(fps)};
    m_codecContext->framerate = AVRational{int(fps), 1};
    m_codecContext->gop_size = int(gop);
    m_codecContext->pix_fmt = AV_PIX_FMT_YUV420P;
    m_codecContext->thread_count = 10;
    // Containers such as MP4 keep the codec headers once in the file header instead of in the
    // stream. The encoder has to know this before avcodec_open2.
    if (m_outputFormat->flags & AVFMT_GLOBALHEADER)
        m_codecContext->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(m_codecContext, m_codec, nullptr) < 0) {
        say("could not open codec");
        release();
        return false;
    }

    m_stream = avformat_new_stream(m_formatContext, nullptr);
    if (!m_stream) {
        say("Could not allocate stream");
        release();
        return false;
    }
    m_stream->id = 0;
    // This is only a request: avformat_write_header may replace it with a time base that suits the
    // container, so writePackets rescales.
    m_stream->time_base = m_codecContext->time_base;
    m_stream->avg_frame_rate = m_codecContext->framerate;
    // Copied after avcodec_open2, since opening the encoder is what fills in its extradata.
    if (avcodec_parameters_from_context(m_stream->codecpar, m_codecContext) < 0) {
        say("Could not allocate stream");
        release();
        return false;
    }

    av_dump_format(m_formatContext, 0, name.constData(), 1);

    m_picture = av_frame_alloc();
    if (!m_picture) {
        say("Can't init frame");
        release();
        return false;
    }
    m_picture->format = AV_PIX_FMT_YUV420P;
    m_picture->width = int(width);
    m_picture->height = int(height);
    // The buffer size is derived from the format, width and height, so those must be set first.
    if (av_frame_get_buffer(m_picture, 0) < 0) {
        say("Can't init frame");
        release();
        return false;
    }
    m_packet = av_packet_alloc();
    if (!m_packet) {
        say("Can't allocate memory for output bitstream");
        release();
        return false;
    }

    // Formats flagged AVFMT_NOFILE do their own I/O and must not be given a pb; release tests the
    // same flag before closing it.
    if (!(m_outputFormat->flags & AVFMT_NOFILE)) {
        if (avio_open(&m_formatContext->pb, name.constData(), AVIO_FLAG_WRITE) < 0) {
            std::printf("Could not open '%s'\n", name.constData());
            std::fflush(stdout);
            release();
            return false;
        }
    }
    if (avformat_write_header(m_formatContext, nullptr) < 0) {
        say("Could not write header");
        release();
        return false;
    }
    m_nextPts = 0;
    // Set only once the header is written, so close never writes a trailer for a file without one.
    // Earlier failures go through release instead.
    m_ok = true;
    return true;
}

bool QVideoEncoder::convertImage(const QImage& image)
{
    if (!m_picture)
        return false;
    if (image.width() != int(m_width) || image.height() != int(m_height)) {
        say("Wrong image size!");
        return false;
    }
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) {
        say("Wrong image format");
        return false;
    }
    // QImage keeps these 32-bit formats as 0xAARRGGBB words, which lie in memory as B, G, R, A on
    // little-endian machines. The context is reused from picture to picture while the parameters
    // stay the same.
    m_convertContext = sws_getCachedContext(m_convertContext, int(m_width), int(m_height), AV_PIX_FMT_BGRA,
                                            int(m_width), int(m_height), AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                                            nullptr, nullptr);
    if (!m_convertContext) {
        say("Cannot initialize the conversion context");
        return false;
    }
    // The encoder may still hold the previous picture's buffer.
    if (av_frame_make_writable(m_picture) < 0)
        return false;
    // Packed pixels need a single plane; bytesPerLine gives the true row stride.
    const uint8_t* source[4] = {image.constBits(), nullptr, nullptr, nullptr};
    const int sourceStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(m_convertContext, source, sourceStride, 0, int(m_height), m_picture->data, m_picture->linesize);
    return true;
}

// Writes every packet the encoder has ready; the bytes written, -1 on failure.
int QVideoEncoder::writePackets()
{
    int written = 0;
    for (;;) {
        const int received = avcodec_receive_packet(m_codecContext, m_packet);
        // Neither code is an error: EAGAIN means the encoder wants another frame, EOF that it is
        // fully drained. A result of 0 is therefore normal while the encoder is delaying frames.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return written;
        if (received < 0)
            return -1;
        // Encoder ticks become stream ticks: from 1/25 to 1/12800, pts 3 becomes 3 * 512 = 1536.
        av_packet_rescale_ts(m_packet, m_codecContext->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        // Read before the write, because av_interleaved_write_frame takes over the packet's data
        // and leaves it blank.
        const int size = m_packet->size;
        const int result = av_interleaved_write_frame(m_formatContext, m_packet);
        av_packet_unref(m_packet);
        if (result < 0)
            return -1;
        written += size;
    }
}

int QVideoEncoder::encodeImage(const QImage& image, bool customPts, int pts)
{
    if (!isOk())
        return -1;
    convertImage(image);
    m_picture->pts = customPts ? pts : m_nextPts;
    // Automatic numbering continues from a custom pts: after 10, the next picture gets 11.
    m_nextPts = m_picture->pts + 1;
    if (avcodec_send_frame(m_codecContext, m_picture) < 0)
        return -1;
    return writePackets();
}

int QVideoEncoder::encodeImage(const QImage& image)
{
    return encodeImage(image, false, 0);
}

int QVideoEncoder::encodeImage(const QImage& image, int pts)
{
    return encodeImage(image, true, pts);
}

bool QVideoEncoder::isOk() const
{
    return m_ok;
}

void QVideoEncoder::close()
{
    if (!m_ok)
        return;
    // Frames the encoder still holds (libx264 delays several) go out first.
    if (avcodec_send_frame(m_codecContext, nullptr) >= 0)
        writePackets();
    av_write_trailer(m_formatContext);
    release();
}

// Works from whatever point createFile stopped at, since the FFmpeg free functions used here
// accept null pointers. No trailer is written, so an open file has to go through close.
void QVideoEncoder::release()
{
    m_ok = false;
    avcodec_free_context(&m_codecContext);
    av_frame_free(&m_picture);
    av_packet_free(&m_packet);
    sws_freeContext(m_convertContext);
    m_convertContext = nullptr;
    if (m_formatContext) {
        // avformat_free_context does not close pb, so it is closed while the context still exists.
        if (m_outputFormat && !(m_outputFormat->flags & AVFMT_NOFILE))
            avio_closep(&m_formatContext->pb);
        avformat_free_context(m_formatContext);
    }
    m_formatContext = nullptr;
    m_outputFormat = nullptr;
    // The stream belonged to the format context and went with it; the codec and output format are
    // FFmpeg's static descriptors, so these pointers are only cleared.
    m_stream = nullptr;
    m_codec = nullptr;
}
