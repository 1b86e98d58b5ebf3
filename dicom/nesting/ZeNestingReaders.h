#pragma once

// The readers the pre-scan walks the elements with: a window over plain
// data, and the inflating reader of a deflated dataset.

#include "ZeNestingInput.h"

#include <algorithm>
#include <memory>
#include <zlib.h>

namespace ZeDicomNesting {
namespace detail {

// Plain data: a window over the input, read again where the scan needs bytes
// outside it. Reads forward and back.
class WindowReader
{
public:
    explicit WindowReader(Input& input) : m_input(input), m_size(input.size()) {}

    // True when the bytes [position, position + count) are there to be read
    // (count at most the window).
    bool has(quint64 position, quint64 count)
    {
        if (position >= m_base && count <= m_length && position - m_base <= m_length - count)
            return true;
        if (count > WindowSize || position > m_size || count > m_size - position)
            return false;
        // Reading on from the window reads ahead in growing pieces; a jump
        // (over a value) reads little, as the header after it is small: the
        // pass reads hardly more of the file than the headers it needs.
        const bool onward = m_length > 0 && position >= m_base && position <= m_base + m_length;
        m_readSize = onward ? std::min<quint64>(WindowSize, 2 * m_readSize) : SmallRead;
        const quint64 want = std::max<quint64>(count, m_readSize);
        const quint64 take = std::min<quint64>(want, m_size - position);
        m_base = position;
        m_length = 0;
        if (!m_input.read(position, m_window.get(), std::size_t(take)))
            return false;
        m_length = take;
        return true;
    }

    // True when the data reaches at least `position` (a value up to there
    // can be stepped over).
    bool reaches(quint64 position) const { return position <= m_size; }

    const unsigned char* at(quint64 position) const { return m_window.get() + (position - m_base); }
    quint64 size() const { return m_size; }
    bool canRewind() const { return true; }
    bool tooLarge() const { return false; }
    void measure() {}
    void setLimit(quint64) {}

    static constexpr quint64 WindowSize = 64 * 1024;

private:
    static constexpr quint64 SmallRead = 4 * 1024;

    Input& m_input;
    const quint64 m_size;
    std::unique_ptr<unsigned char[]> m_window{new unsigned char[WindowSize]};
    quint64 m_base = 0;
    quint64 m_length = 0;
    quint64 m_readSize = SmallRead;
};

// The inflated bytes of a deflated dataset, produced as the scan asks for
// them and kept in a small window: the scan moves forward only, and reads no
// more than one element header at a time. The inflated size is bounded.
class InflatingReader
{
public:
    InflatingReader(Input& input, quint64 start, quint64 limit);

    ~InflatingReader();

    InflatingReader(const InflatingReader&) = delete;
    InflatingReader& operator=(const InflatingReader&) = delete;

    bool has(quint64 position, quint64 count)
    {
        if (position < m_base || count > WindowSize)
            return false; // behind the window: never asked for by a forward scan
        drop(position);
        return fill(position + count) && position + count <= m_base + m_length;
    }

    bool reaches(quint64 position)
    {
        // Steps over a value without keeping it.
        while (m_base + m_length < position) {
            m_base += m_length;
            m_length = 0;
            m_start = 0;
            if (!fill(m_base + 1))
                return false;
        }
        return true;
    }

    const unsigned char* at(quint64 position) const { return m_window.get() + m_start + (position - m_base); }
    quint64 size() const { return Unbounded; }
    bool canRewind() const { return false; }

    // True when the scan stopped because the inflated data grew past the bound.
    bool tooLarge() const { return m_tooLarge; }

    // A new bound on the inflated size, never below what is inflated already.
    void setLimit(quint64 limit) { m_limit = std::max(limit, m_base + m_length); }

    // Inflates the rest of the stream up to the bound, keeping nothing: how
    // large it is decides what a skip of DCMTK's could reach.
    void measure();

private:
    static constexpr quint64 WindowSize = 64 * 1024;
    // The window moves forward through a buffer twice its size, and back to
    // the buffer's start only when the buffer's end is near: each inflated
    // byte is moved once at most, however small the elements.
    static constexpr quint64 BufferSize = 2 * WindowSize;
    static constexpr std::size_t Chunk = 64 * 1024;

    // Forgets the bytes before `position`.
    void drop(quint64 position)
    {
        const quint64 skip = std::min<quint64>(position - m_base, m_length);
        m_start += skip;
        m_base += skip;
        m_length -= skip;
        if (m_length == 0)
            m_start = 0;
    }

    // Inflates until the window ends at or after `end`, or the stream ends.
    bool fill(quint64 end);

    Input& m_input;
    z_stream m_stream{};
    quint64 m_next;  // next input byte to inflate
    std::unique_ptr<unsigned char[]> m_in{new unsigned char[Chunk]};
    std::unique_ptr<unsigned char[]> m_window{new unsigned char[BufferSize]};
    quint64 m_start = 0;  // the window's first byte in the buffer
    quint64 m_base = 0;   // stream offset of the window's first byte
    quint64 m_length = 0; // bytes held in the window
    quint64 m_limit;
    bool m_ready = false;
    bool m_ended = false;
    bool m_padded = false;
    bool m_tooLarge = false;
};

} // namespace detail
} // namespace ZeDicomNesting
