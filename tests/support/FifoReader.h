#pragma once

#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tallowmere::testing {

// Makes a FIFO at `path` and reads whatever is written to it from a thread of its own, so a
// writer never waits for a reader. A write end of its own keeps the reader from taking the FIFO's
// end before the writer has opened it; finish() lets go of it and returns what was read. When
// the FIFO was replaced instead of written into, finish() returns at once with nothing.
class FifoReader
{
public:
    explicit FifoReader(const std::string& path)
    {
        if (::mkfifo(path.c_str(), 0600) != 0)
            throw std::runtime_error("cannot make a FIFO at " + path);
        m_read = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_hold = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_read < 0 || m_hold < 0 || ::fcntl(m_read, F_SETFL, ::fcntl(m_read, F_GETFL) & ~O_NONBLOCK) != 0)
            throw std::runtime_error("cannot open the FIFO at " + path);
        m_thread = std::thread([this] {
            char buffer[4096];
            for (;;) {
                const ssize_t got = ::read(m_read, buffer, sizeof buffer);
                if (got <= 0)
                    break;
                m_bytes.append(buffer, static_cast<std::size_t>(got));
            }
        });
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;
    ~FifoReader() { finish(); }

    std::string finish()
    {
        if (m_hold >= 0) {
            ::close(m_hold);
            m_hold = -1;
        }
        if (m_thread.joinable())
            m_thread.join();
        if (m_read >= 0) {
            ::close(m_read);
            m_read = -1;
        }
        return m_bytes;
    }

private:
    int m_read = -1;
    int m_hold = -1;
    std::string m_bytes;
    std::thread m_thread;
};

} // namespace tallowmere::testing
