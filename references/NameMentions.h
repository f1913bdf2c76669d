#pragma once

#include "catalogue/Catalogues.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tallowmere {

// A file name written inside a text: a model's "TEXTURE 0 page-7.png", a stat's
// "model": "body1.pie", a level file's "dataset", a resource list's "file IMD "tank.pie"".
struct NameMention
{
    std::string fileName;     // the part after the last "/" or "\", as written
    std::string directory;    // the part before it, with "\" between folders; empty without one
    std::uint32_t hash = 0;   // the game's file-name hash of fileName
    std::size_t position = 0; // offset of the mention's first character in the text
};

// The extensions, in lower case and without the dot, that mark a word as a file name: the ones
// the game's data uses, and every extension of the type catalogue.
std::set<std::string> fileNameExtensions(const TypeCatalogue& types);

// Every word of `text` that ends in "." + one of `extensions` (letters in either case). A word is a
// run of letters, digits and "_-./\"; quotes, spaces, commas, brackets and every other byte end
// it, so quoted and bare names are found alike. A directory is kept only when it reads as a plain
// relative path: no "..", no drive, no leading separator.
//
// `cutAtEnd`: the text stops inside a longer file, so a word touching its end may be the start of
// a longer one and is left out.
std::vector<NameMention> findNameMentions(std::string_view text, const std::set<std::string>& extensions,
                                          bool cutAtEnd = false);

// The same mentions, each word spelled the same way only once: at its first position. What a text
// yields is then bounded by its distinct words, however often it repeats one.
std::vector<NameMention> findDistinctNameMentions(std::string_view text,
                                                  const std::set<std::string>& extensions,
                                                  bool cutAtEnd = false);

} // namespace tallowmere
