#pragma once

#include "catalogue/Catalogues.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tallowmere {

// Turns a developer's listing of archive contents into "Files.txt" lines.
//
// The listing is 8-bit text, one record per line. Two kinds of line are recognised by their
// markers, and a line may carry both:
//
//   record line:  ...name=[N]xxK ...type=[T]xxU ...dir=[D]...
//   entry line:   ...entry = [E]...hash=H
//
// where "xx" stands for the two characters that follow each closing bracket and are skipped, and
// the tokens K and U run up to the next space (or the line end). Every marker is searched from
// the start of the line; each bracket piece ends at the first "]" after its marker. Nothing is
// trimmed: spaces inside the brackets and everything after "hash=" are kept.
//
// A record line becomes "K,N,T,U,D", an entry line "H,E,MISCDATA,". Read as "Files.txt", the
// first form names key K, file N, type T and directory U (the fifth field is not read); the
// second form names key H, file E, type MISCDATA and no directory.
//
// A marked part whose pieces are incomplete (a missing closing bracket, a record line without
// "type=[" or "dir=[", an entry line without "hash=") or whose key comes out empty yields no output
// line and is reported as skipped: a catalogue row with an empty key would end the searchable part
// of the name catalogue.
struct ConvertedLine
{
    std::optional<std::string> record; // "K,N,T,U,D"
    std::optional<std::string> entry;  // "H,E,MISCDATA,"
    std::vector<std::string> problems; // why a marked part yielded nothing
};

ConvertedLine convertListingLine(const std::string& line);

struct SkippedListingLine
{
    std::uint64_t lineNumber = 0; // counted from 1
    std::string reason;
};

struct GeneratorOutcome
{
    // False when the listing could not be opened or read, or the output could not be created or
    // written; `error` then says which and why.
    bool ok = false;
    std::string error;
    std::uint64_t linesRead = 0;
    std::uint64_t linesWritten = 0;
    std::vector<SkippedListingLine> skipped;
};

// Converts the listing at `listingPath` into a catalogue at `outputPath`, one line per recognised
// line kind in listing order, each ended by "\n". The output replaces any file of that name only
// once it has been written in full; a device, a pipe or a terminal there is written into instead,
// never replaced. When the listing cannot be opened, nothing is touched. A read
// error part-way keeps the lines converted before it and is reported as a failure.
//
// `progress` receives the share of the listing read so far (each line counted as its length plus
// three bytes), and 0 at the end.
GeneratorOutcome generateCatalogue(const std::string& listingPath, const std::string& outputPath,
                                   const ProgressCallback& progress = {});

} // namespace tallowmere
