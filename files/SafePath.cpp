/*
 * Judges names from outside by one rule: isSafeFileName checks a single name, and safePathParts
 * applies that check to each non-empty part of a split path.
 */
#include "files/SafePath.h"

namespace tallowmere {

bool isSafeFileName(const std::string& name)
{
    // The length 4 puts the NUL into the set.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

bool safePathParts(const std::string& path, const std::string& separators, std::vector<std::string>& parts)
{
    parts.clear();
    std::size_t position = 0;
    // The <= takes the last part; an empty path gives no parts and true.
    while (position <= path.size()) {
        std::size_t end = path.find_first_of(separators, position);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(position, end - position);
        position = end + 1;
        if (part.empty())
            continue;
        if (!isSafeFileName(part))
            return false;
        parts.push_back(part);
    }
    return true;
}

} // namespace tallowmere
