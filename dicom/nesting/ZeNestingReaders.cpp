#include "ZeNestingReaders.h"

#include <cstring>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcistrmz.h"

namespace ZeDicomNesting {
namespace detail {

InflatingReader::InflatingReader(Input& input, quint64 start, quint64 limit)
    : m_input(input), m_next(start), m_limit(limit)
{
    // As DCMTK reads it: raw deflate, unless it is told to expect the zlib header.
    m_ready = (dcmZlibExpectRFC1950Encoding.get() ? inflateInit(&m_stream)
                                                  : inflateInit2(&m_stream, -MAX_WBITS)) == Z_OK;
    m_ended = !m_ready;
}

InflatingReader::~InflatingReader()
{
    t_counts.inflatedBytes += m_stream.total_out;
    if (m_ready)
        inflateEnd(&m_stream);
}

void InflatingReader::measure()
{
    while (!m_ended)
        reaches(m_base + m_length + WindowSize);
}

bool InflatingReader::fill(quint64 end)
{
    while (m_base + m_length < end) {
        if (m_ended)
            return false;
        if (m_length >= WindowSize)
            return false; // no header is that long
        if (BufferSize - (m_start + m_length) < WindowSize) {
            std::memmove(m_window.get(), m_window.get() + m_start, std::size_t(m_length));
            m_start = 0;
        }
        if (m_base + m_length >= m_limit) {
            m_tooLarge = true;
            m_ended = true;
            return false;
        }
        if (m_stream.avail_in == 0) {
            const quint64 left = m_input.size() - std::min(m_next, m_input.size());
            const std::size_t take = std::size_t(std::min<quint64>(left, Chunk));
            if (take == 0 && !m_padded) {
                // As DCMTK's filter does at the end of its input: one zero
                // byte more, which lets zlib see the end of a raw stream
                // (and decode a cut stream a little further).
                m_padded = true;
                m_in[0] = 0;
                m_stream.next_in = m_in.get();
                m_stream.avail_in = 1;
            } else if (take == 0 || !m_input.read(m_next, m_in.get(), take)) {
                m_ended = true;
                return false;
            } else {
                m_next += take;
                m_stream.next_in = m_in.get();
                m_stream.avail_in = uInt(take);
            }
        }
        // Never past the bound, so that a bomb costs no more than it.
        const quint64 room =
            std::min<quint64>(BufferSize - (m_start + m_length), m_limit - (m_base + m_length));
        m_stream.next_out = m_window.get() + m_start + m_length;
        m_stream.avail_out = uInt(room);
        const uInt inBefore = m_stream.avail_in;
        const int result = inflate(&m_stream, Z_NO_FLUSH);
        const quint64 produced = room - m_stream.avail_out;
        m_length += produced;
        if (result == Z_BUF_ERROR && produced == 0 && m_stream.avail_in == inBefore && m_stream.avail_in > 0)
            m_ended = true; // no progress: never loop on it
        if (result == Z_STREAM_END || (result != Z_OK && result != Z_BUF_ERROR))
            m_ended = true; // the end, or damaged data: DCMTK says so
        else if (result == Z_BUF_ERROR && m_stream.avail_in == 0 && m_padded)
            m_ended = true;
    }
    return true;
}

} // namespace detail
} // namespace ZeDicomNesting
