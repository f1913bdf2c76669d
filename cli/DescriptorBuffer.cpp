/*
 * Buffers output in a 64 KiB array and writes it to the descriptor with write(2) once the array
 * fills, on sync and on destruction. writeAll loops over partial writes and retries on EINTR, and
 * it records the first errno; after that, every later write fails without touching the descriptor.
 */
#include "cli/DescriptorBuffer.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tallowmere::cli {

DescriptorBuffer::DescriptorBuffer(int fd) : m_fd(fd)
{
    // The whole array is the put area, so characters pile up until overflow or xsputn must drain
    // it.
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
}

DescriptorBuffer::~DescriptorBuffer()
{
    drain();
}

bool DescriptorBuffer::writeAll(const char* data, std::size_t count)
{
    if (m_error != 0)
        return false;
    while (count > 0) {
        const ssize_t done = ::write(m_fd, data, count);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            return false;
        }
        data += done;
        count -= static_cast<std::size_t>(done);
    }
    return true;
}

bool DescriptorBuffer::drain()
{
    const auto pending = static_cast<std::size_t>(pptr() - pbase());
    // The put area is reset before the write, so a failed write discards the pending bytes instead
    // of offering them again.
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
    return pending == 0 || writeAll(m_buffer.data(), pending);
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c)
{
    if (!drain())
        return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize DescriptorBuffer::xsputn(const char* data, std::streamsize count)
{
    const auto wanted = static_cast<std::size_t>(count);
    // A piece that fits what is left in the buffer is copied into it; a larger one bypasses the
    // buffer once the buffered bytes have gone out.
    if (wanted <= static_cast<std::size_t>(epptr() - pptr())) {
        traits_type::copy(pptr(), data, wanted);
        pbump(static_cast<int>(count));
        return count;
    }
    // Larger than what the buffer has left: send what is buffered, then the data itself.
    if (!drain() || !writeAll(data, wanted))
        return 0;
    return count;
}

int DescriptorBuffer::sync()
{
    return drain() ? 0 : -1;
}

void reserveStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        // Only a descriptor that fcntl reports as closed (EBADF) is filled; open ones and other
        // errors are left alone.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = ::open("/dev/null", O_RDONLY);
        // open returns the lowest free number, so with 0 closed it usually gets 0 itself and needs
        // no dup2.
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

} // namespace tallowmere::cli
