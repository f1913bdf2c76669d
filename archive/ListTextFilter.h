#pragma once

#include "archive/FileListFilter.h"

#include <string>
#include <string_view>

namespace tallowmere {

// The quick filter's test for one line of the file list: whether its file, type or directory
// holds a piece of text, without regard to letter case.
//
// The list's texts are 8-bit Latin-1, as the archive and the catalogue hold them, so the text is
// Latin-1 too and letters compare through Latin-1's own case pairs (A-Z, and À-Þ but for ×). A
// filter that cannot be written in Latin-1 can match no line; `nothing()` makes that filter.
class ListTextFilter
{
public:
    // The empty filter: every line matches.
    ListTextFilter() = default;
    explicit ListTextFilter(std::string_view latin1);
    static ListTextFilter nothing();

    bool isEmpty() const { return !m_matchesNothing && m_folded.empty(); }
    bool matches(const FileListItem& item) const;
    bool matches(std::string_view latin1) const;

    // A Latin-1 character in lower case, as the comparison sees it.
    static char fold(char c);

private:
    std::string m_folded;
    bool m_matchesNothing = false;
};

} // namespace tallowmere
