#pragma once

#include "archive/ByteSource.h"

#include <string>
#include <vector>

namespace tallowmere {

// What verifying an archive found. Problems are what a writer or a damaged copy gets wrong and
// the reader would trip over: a directory or an entry's data past the end of the file, a
// directory overlapping the header, the table or another directory, data overlapping a
// directory, counts that cannot add up. Notes are legal but worth a look: two entries of one
// list with the same name hash, data shared by entries, bytes no record accounts for.
struct VerifyFinding
{
    std::string where; // "header", "resource list 2 (hash 1A2B36)", "list 2 entry 5 (row 9, hash ABC123)"
    std::string what;
};

struct VerifyReport
{
    int version = 0;
    std::size_t lists = 0;
    std::size_t entries = 0;
    std::vector<VerifyFinding> problems;
    std::vector<VerifyFinding> notes;

    bool ok() const { return problems.empty(); }
};

// Reads every record of the archive in `source` and checks how they lie in the file. Never
// throws on a damaged archive: what cannot be read is a problem of the report.
VerifyReport verifyArchive(const ByteSource& source);

} // namespace tallowmere
