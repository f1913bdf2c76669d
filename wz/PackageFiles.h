#pragma once

#include <string>
#include <vector>

namespace tallowmere {

// One file of a package: its path inside the zip (forward slashes) and its bytes.
struct PackageFile
{
    std::string path;
    std::string bytes;
};

using PackageFiles = std::vector<PackageFile>;

} // namespace tallowmere
