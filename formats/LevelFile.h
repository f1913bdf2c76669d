#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tallowmere {

// One level of a level file (".lev"): a "level" (or "campaign") line starts it, and the lines up
// to the next one describe it.
struct LevelFileEntry
{
    std::string name;     // the level line's value: "Sk-Rush-T1"
    int players = 0;      // "players N"; 0 when there is no such line or it is not a number
    int type = 0;         // "type N"
    std::string dataset;  // "dataset MULTI_CAM_1", as written
    std::string game;     // the game line's path without its quotes: "multiplay/maps/4c-rush.gam"
    std::string gameFile; // its last part in lower case: "4c-rush.gam"
};

// A level file's levels, in one pass over its lines. Keys are compared without regard to case;
// lines before the first level, blank lines and unknown keys are skipped.
std::vector<LevelFileEntry> parseLevelFile(std::string_view text);

// Whether a text's first word, after blank lines and comments ("//"), starts a level ("level" or
// "campaign"), as a level file's does.
bool beginsWithLevel(std::string_view text);

} // namespace tallowmere
