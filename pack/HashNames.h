#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tallowmere {

// Names that carry their hash. An archive stores hashes only, so a file whose name is unknown is
// unpacked as "$" + its name hash ("$1CE6AF7", "$1CE6AF7.png", a second one "$1CE6AF7~2.png"),
// and a list whose name is unknown as "$A11CE36.wrf". Packing reads such a name back as the hash
// it carries, so the entry keeps it; any other name is hashed with the game's hash. Types are
// alike: "$4E14" is the type of hash 4E14.

// The hash a name carries: "$" and one to eight hex digits, then nothing, "~N" or "." and an
// extension. Nothing for any other name.
std::optional<std::uint32_t> hashInName(const std::string& name);

// The name hash of a file or list name: the one it carries, else the game's hash of it.
std::uint32_t nameHashOf(const std::string& name);

// The type hash of a type name: "$" and hex digits give that hash, any other name its game hash.
std::uint32_t typeHashOf(const std::string& type);

} // namespace tallowmere
