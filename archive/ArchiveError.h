#pragma once

#include <stdexcept>
#include <string>

namespace tallowmere {

// A failure while reading an archive. Its message is the description the loader's error
// message shows between "Error: " and the path.
class ArchiveError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace errors {
inline constexpr char kReadPastEnd[] = "Read past end of file";
inline constexpr char kBadPosition[] = "Bad record number";
inline constexpr char kOverflow[] = "Overflow";
inline constexpr char kTooManyEntries[] = "Subscript out of range";
inline constexpr char kOutOfStringSpace[] = "Out of string space";
} // namespace errors

} // namespace tallowmere
