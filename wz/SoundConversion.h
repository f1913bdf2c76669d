#pragma once

#include <optional>
#include <string>

namespace tallowmere {

// A sound the game no longer plays (a WAV) as Ogg Vorbis (libsndfile), or nothing with `error`
// set when the data is not a sound libsndfile reads.
std::optional<std::string> oggFromWav(const std::string& wav, std::string& error);

} // namespace tallowmere
