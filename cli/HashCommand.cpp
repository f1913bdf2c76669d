#include "cli/CliSupport.h"
#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"

#include <optional>
#include <ostream>

namespace tallowmere::cli {
namespace {

// Catalogue texts are Latin-1, while a terminal hands over UTF-8: "café" is hashed as the four
// bytes the catalogue holds. An argument that is not UTF-8 is taken byte for byte; one with a
// character beyond Latin-1 has no catalogue form.
std::optional<std::string> catalogueBytes(const std::string& argument)
{
    std::string latin1;
    bool changed = false;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        const auto lead = static_cast<unsigned char>(argument[i]);
        if (lead < 0x80) {
            latin1 += argument[i];
            continue;
        }
        int length = 0;
        std::uint32_t code = 0;
        if ((lead & 0xE0u) == 0xC0u) {
            length = 2;
            code = lead & 0x1Fu;
        } else if ((lead & 0xF0u) == 0xE0u) {
            length = 3;
            code = lead & 0x0Fu;
        } else if ((lead & 0xF8u) == 0xF0u) {
            length = 4;
            code = lead & 0x07u;
        } else {
            return argument; // not UTF-8
        }
        if (i + static_cast<std::size_t>(length) > argument.size())
            return argument;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(argument[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0u) != 0x80u)
                return argument;
            code = (code << 6) | (next & 0x3Fu);
        }
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF)
            return argument; // an overlong or out-of-range form is no UTF-8 either
        if (code > 0xFF)
            return std::nullopt;
        latin1 += static_cast<char>(code);
        changed = true;
        i += static_cast<std::size_t>(length - 1);
    }
    return changed ? latin1 : argument;
}

} // namespace

// hash [--type] TEXT...: one line per text, its catalogue key, a tab and the text as given.
int hashCommand(const Invocation& call)
{
    const bool type = call.has("--type");
    int status = kSuccess;
    for (const std::string& text : call.positionals) {
        const std::optional<std::string> bytes = catalogueBytes(text);
        if (!bytes) {
            call.err << "Cannot hash \"" << text
                     << "\": it holds a character beyond Latin-1, which the catalogues can't hold.\n";
            status = kFailure;
            continue;
        }
        call.out << hashKey(type ? typeNameHash(*bytes) : fileNameHash(*bytes)) << '\t' << text << '\n';
    }
    call.out.flush();
    return call.out ? status : kFailure;
}

} // namespace tallowmere::cli
