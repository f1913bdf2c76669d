/*
 * Tells whether a path names an existing folder, and creates a folder path one level at a time.
 * MakePath builds a prefix from the outermost component inward and makes each level that DirExists
 * does not report, so every check passes through isShortPath first.
 */
#include "extract/Folders.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace tallowmere {

bool isShortPath(const std::string& path)
{
    int characters = 0;
    for (const char c : path) {
        // Continuation bytes of a UTF-8 sequence do not start a character.
        if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u)
            ++characters;
        if (characters >= 2)
            return false;
    }
    return true;
}

bool DirExists(const std::string& path)
{
    if (isShortPath(path))
        return false;
    struct stat info
    {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode);
}

bool makeFolder(const std::string& path, std::string* error)
{
    if (::mkdir(path.c_str(), 0777) == 0)
        return true;
    if (error)
        *error = std::strerror(errno);
    return false;
}

bool MakePath(const std::string& path)
{
    if (DirExists(path))
        return true;
    std::string prefix;
    std::size_t position = 0;
    // Leading separators start every prefix: "/a/b" checks "/a/" and then "/a/b/".
    while (position < path.size() && path[position] == kPathSeparator)
        prefix.push_back(path[position++]);
    while (position < path.size()) {
        std::size_t end = path.find(kPathSeparator, position);
        if (end == std::string::npos)
            end = path.size();
        if (end > position) {
            prefix.append(path, position, end - position);
            prefix.push_back(kPathSeparator);
            if (!DirExists(prefix) && !makeFolder(prefix, nullptr))
                return false;
        }
        position = end + 1;
    }
    // A lone separator leaves the prefix "/", which is short, so the answer is false.
    return DirExists(prefix);
}

} // namespace tallowmere
