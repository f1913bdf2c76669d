/*
 * Locates the program's data folder beside or above the executable and the user's data folder from
 * the environment, then picks from them where each catalogue is read and where the generator
 * writes. Catalogue choice is made file by file, and the generator folder depends on a writability
 * test that callers may replace.
 */
#include "settings/DataFolders.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace tallowmere {
namespace {

bool isFolder(const std::string& path)
{
    struct stat info
    {};
    // An empty path is never a folder; stat follows links.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isFile(const std::string& path)
{
    struct stat info
    {};
    // Anything that exists and is not a folder counts, devices and pipes included.
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool isAbsolute(const char* path)
{
    return path && path[0] == '/';
}

// The folder above `folder`, taken from its text: the executable's folder comes from the system
// already resolved, and a plain parent keeps messages free of "..".
std::string parentFolder(std::string folder)
{
    // Trailing slashes go first, the root's own excepted: "/usr/bin/" gives "/usr", "/bin" gives
    // "/", and a bare "bin" is joined with "..".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos)
        return joinPath(folder, "..");
    return slash == 0 ? std::string("/") : folder.substr(0, slash);
}

} // namespace

std::string programFolder(const std::string& executableDir)
{
    const std::string installed = joinPath(parentFolder(executableDir), kInstalledDataFolder);
    // When the installed folder is missing, the executable's own folder is used unchecked.
    return isFolder(installed) ? installed : executableDir;
}

std::string userFolder(const char* xdgDataHome, const char* home)
{
    // A value not starting with '/' is passed over for HOME.
    if (isAbsolute(xdgDataHome))
        return joinPath(xdgDataHome, "Tallowmere");
    if (isAbsolute(home))
        return joinPath(joinPath(home, ".local/share"), "Tallowmere");
    return {};
}

DataFolders dataFolders(const std::string& executableDir)
{
    return {programFolder(executableDir), userFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"))};
}

CataloguePaths cataloguePaths(const DataFolders& folders, const std::optional<std::string>& override)
{
    if (override)
        return {joinPath(*override, "Files.txt"), joinPath(*override, "Types.txt")};
    const auto pick = [&folders](const char* name) {
        // Each name is decided alone, so a user's Files.txt may pair with the program's Types.txt.
        if (!folders.user.empty()) {
            std::string own = joinPath(folders.user, name);
            if (isFile(own))
                return own;
        }
        return joinPath(folders.program, name);
    };
    return {pick("Files.txt"), pick("Types.txt")};
}

bool folderIsWritable(const std::string& folder)
{
    // Creating a file in a folder needs both write and search permission on it.
    return isFolder(folder) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string generatorFolder(const DataFolders& folders,
                            const std::function<bool(const std::string&)>& isWritable)
{
    // Without a user folder the program's folder is returned even when it cannot be written.
    if (folders.user.empty() || isWritable(folders.program))
        return folders.program;
    return folders.user;
}

} // namespace tallowmere
