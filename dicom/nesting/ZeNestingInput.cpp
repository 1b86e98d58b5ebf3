/*
 * Reads a file's bytes within its opening size, latching any failure.
 */
#include "ZeNestingInput.h"

#include <cerrno>

namespace ZeDicomNesting {
namespace detail {

bool FileInput::read(quint64 position, unsigned char* buffer, std::size_t count)
{
    if (failed() || position > m_size || count > m_size - position)
        return false;
    const qint64 got = m_file.readAt(qint64(position), buffer, qint64(count));
    if (got < 0) {
        // A zero errno becomes EIO, as failed() takes zero for no error.
        m_errno = errno ? errno : EIO;
        return false;
    }
    if (quint64(got) < count) {
        m_shrank = true;
        return false;
    }
    return true;
}

} // namespace detail
} // namespace ZeDicomNesting
