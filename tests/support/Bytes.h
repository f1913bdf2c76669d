#pragma once

#include <initializer_list>
#include <string>

namespace tallowmere::testing {

// Bytes written as numbers, as a file holds them: bytes({0x0A, 5, 1}).
inline std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (const int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

} // namespace tallowmere::testing
