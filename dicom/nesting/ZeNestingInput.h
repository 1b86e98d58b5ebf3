#pragma once

// Where the pre-scan's bytes come from: a buffer, or a file read with pread.

#include "ZeNestingTypes.h"
#include "ZeRegularFile.h"

#include <cstddef>
#include <cstring>

namespace ZeDicomNesting {
namespace detail {

// The raw bytes of a file: a buffer in memory, or the file itself.
class Input
{
public:
    virtual ~Input() = default;
    // Copies `count` bytes at `position` (within size()); false on a read
    // error or when the file ended first, with the reason kept.
    virtual bool read(quint64 position, unsigned char* buffer, std::size_t count) = 0;
    virtual quint64 size() const = 0;

    int readError() const { return m_errno; }
    bool shrank() const { return m_shrank; }
    bool failed() const { return m_errno != 0 || m_shrank; }

protected:
    int m_errno = 0;
    bool m_shrank = false;
};

class BufferInput : public Input
{
public:
    BufferInput(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}

    bool read(quint64 position, unsigned char* buffer, std::size_t count) override
    {
        if (position > m_size || count > m_size - position)
            return false;
        std::memcpy(buffer, m_data + position, count);
        return true;
    }
    quint64 size() const override { return m_size; }

private:
    const unsigned char* m_data;
    quint64 m_size;
};

// A file read with pread, at the size it had when it was opened: a read that
// ends before that size is a file that shrank (a disc taken out, a network
// medium that changed).
class FileInput : public Input
{
public:
    explicit FileInput(const ZeRegularFile& file) : m_file(file), m_size(quint64(qMax<qint64>(0, file.size()))) {}

    bool read(quint64 position, unsigned char* buffer, std::size_t count) override;
    quint64 size() const override { return m_size; }

private:
    const ZeRegularFile& m_file;
    quint64 m_size;
};

} // namespace detail
} // namespace ZeDicomNesting
