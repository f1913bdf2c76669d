#pragma once

#include <cstddef>
#include <string>

namespace tallowmere {

enum class NonRegularTarget
{
    WriteInto,
    Refuse,
};

inline constexpr int kNotRegularFile = -1;

// Writes one whole file through a hidden temporary beside it, renamed over it by commit().
class SaveFile
{
public:
    SaveFile(std::string path, NonRegularTarget whenNotRegular);
    ~SaveFile();
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    int open();
    int write(const char* data, std::size_t length);
    const std::string& temporaryPath() const { return m_temporary; }
    int commit();
    void discard();
    static std::string describe(int error);

private:
    std::string m_path;
    NonRegularTarget m_whenNotRegular;
    std::string m_target;
    std::string m_temporary;
    int m_fd = -1;
    bool m_direct = false;
};

} // namespace tallowmere
