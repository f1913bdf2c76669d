/*
 * Tests file-list lines for a piece of Latin-1 text, ignoring letter case. The constructor folds
 * the filter text to lower case once, and matches folds each text character as the search compares
 * it. nothing() sets a flag that makes every test fail.
 */
#include "archive/ListTextFilter.h"

#include <algorithm>

namespace tallowmere {

ListTextFilter::ListTextFilter(std::string_view latin1)
{
    m_folded.reserve(latin1.size());
    for (const char c : latin1)
        m_folded.push_back(fold(c));
}

ListTextFilter ListTextFilter::nothing()
{
    ListTextFilter filter;
    filter.m_matchesNothing = true;
    return filter;
}

char ListTextFilter::fold(char c)
{
    const auto code = static_cast<unsigned char>(c);
    // Upper-case letters of Latin-1: A-Z, and 0xC0-0xDE except the multiplication sign 0xD7.
    if ((code >= 'A' && code <= 'Z') || (code >= 0xC0 && code <= 0xDE && code != 0xD7))
        return static_cast<char>(code + 0x20);
    return c;
}

bool ListTextFilter::matches(std::string_view latin1) const
{
    if (m_matchesNothing)
        return false;
    // An empty filter matches every text, the empty text included.
    if (m_folded.empty())
        return true;
    // Only the text side needs folding here, since the filter was folded when it was built.
    const auto found = std::search(latin1.begin(), latin1.end(), m_folded.begin(), m_folded.end(),
                                   [](char text, char folded) { return fold(text) == folded; });
    return found != latin1.end();
}

bool ListTextFilter::matches(const FileListItem& item) const
{
    // True as soon as any one of the three columns holds the text.
    return matches(item.file) || matches(item.type) || matches(item.directory);
}

} // namespace tallowmere
