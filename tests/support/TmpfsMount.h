#pragma once

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mount.h>

namespace tallowmere::testing {

// A small tmpfs mounted for one test (a full disk, a read-only file system) and unmounted when the
// object goes. Mounting needs root; a test without it skips.
class TmpfsMount
{
public:
    TmpfsMount(const std::string& where, const std::string& options) : m_where(where), m_options(options)
    {
        m_mounted = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!m_mounted)
            m_error = std::strerror(errno);
    }
    ~TmpfsMount()
    {
        if (m_mounted)
            ::umount(m_where.c_str());
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool remountReadOnly()
    {
        return ::mount("tmpfs", m_where.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, m_options.c_str()) == 0;
    }
    bool mounted() const { return m_mounted; }
    const std::string& error() const { return m_error; }

private:
    std::string m_where;
    std::string m_options;
    bool m_mounted = false;
    std::string m_error;
};

} // namespace tallowmere::testing
