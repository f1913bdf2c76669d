/*
 * Turns resource lists into catalogue lines. findResourceLists first resolves the sources into
 * list paths, each with the folder its own name line gets. addList checks one list and hands each
 * of its names to addName, which removes duplicates by hash key, records collisions and counts
 * extensions per type. All lists are added before fileLines and typeLines render the lines in the
 * order they were first added. saveAtomically then writes the result without harming an earlier
 * file if the save fails.
 */
#include "catalogue/CatalogueBuilder.h"

#include "files/SaveFile.h"
#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tallowmere {
namespace {

namespace fs = std::filesystem;

// Two names the engine can't tell apart: equal once every byte is masked with 0xDF.
bool sameToTheHash(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal with three iterators reads as far into b as
    // a runs. Masking folds case: 'a' (0x61) and 'A' (0x41) both become 0x41.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (static_cast<unsigned char>(x) & 0xDFu) == (static_cast<unsigned char>(y) & 0xDFu);
           });
}

std::string extensionOf(const std::string& name)
{
    // The last dot wins, so "x.tar.gz" gives "gz". No dot, or a dot at the end as in "name.",
    // gives empty, and then that name adds no extension count.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size())
        return {};
    return name.substr(dot + 1);
}

bool isResourceList(const fs::path& path)
{
    // extension() keeps the dot, and only ASCII A–Z are lowered, so ".WRF" and ".Wrf" both match.
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return extension == ".wrf";
}

// Parts that are "." or empty are dropped, so "wrf/./cam1/a.wrf" joins to "wrf/cam1". An absolute
// folder or any ".." part gives no folder at all.
std::string directoryAsWritten(const fs::path& path)
{
    const fs::path folder = path.parent_path();
    if (folder.is_absolute())
        return {};
    std::string joined;
    for (const fs::path& part : folder) {
        if (part == "..")
            return {};
        if (part == "." || part.empty())
            continue;
        joined += (joined.empty() ? "" : "/") + part.string();
    }
    return catalogueDirectory(joined);
}

} // namespace

bool CatalogueBuilder::addList(const std::string& listPath, const std::string& listName,
                               const std::string& listDirectory, const std::vector<ResourceListFile>& files,
                               Refusal& refusal)
{
    const ResourceListFile own{"WRF", listName, listDirectory, 0};
    const auto check = [&](const ResourceListFile& file) {
        for (const auto& [what, text] : {std::pair<const char*, const std::string&>{"name", file.name},
                                         {"type", file.type},
                                         {"folder", file.directory}}) {
            // The three fields are checked in the order name, type, folder. The refusal reports
            // the first comma found, with the file's line number.
            if (text.find(',') != std::string::npos) {
                refusal = {{listPath, file.line},
                           std::string("the ") + what + " \"" + text +
                               "\" holds a comma, which a catalogue line can't carry"};
                return false;
            }
        }
        return true;
    };
    // Every file is checked before any name is added, so a refused list leaves the builder
    // unchanged. all_of stops at the first bad file.
    if (!check(own) || !std::all_of(files.begin(), files.end(), check))
        return false;
    // The list's own name goes in before its files, so it wins any key it shares with one of them.
    addName(own, {listPath, 0});
    for (const ResourceListFile& file : files)
        addName(file, {listPath, file.line});
    return true;
}

void CatalogueBuilder::addName(const ResourceListFile& file, const Origin& origin)
{
    const std::string key = hashKey(fileNameHash(file.name));
    const auto found = m_nameIndex.find(key);
    // The first line for a key is kept. A later name that is equal once masked is dropped without
    // a word. A different name is logged as a collision, and its type and extension are not
    // counted.
    if (found != m_nameIndex.end()) {
        const NameLine& first = m_names[found->second];
        if (!sameToTheHash(first.name, file.name))
            m_nameCollisions.push_back({key, first.name, first.origin, file.name, origin});
        return;
    }
    // The index is stored before push_back, so it equals the new line's position.
    m_nameIndex.emplace(key, m_names.size());
    m_names.push_back({key, file.name, file.type, file.directory, origin});

    const std::string typeKey = hashKey(typeNameHash(file.type));
    auto type = m_typeIndex.find(typeKey);
    if (type == m_typeIndex.end()) {
        type = m_typeIndex.emplace(typeKey, m_types.size()).first;
        m_types.push_back({typeKey, file.type, origin, {}});
    } else if (m_types[type->second].type != file.type) {
        // The type hash keeps every byte, so only a different text can share a key.
        const TypeLine& first = m_types[type->second];
        m_typeCollisions.push_back({typeKey, first.type, first.origin, file.type, origin});
        // The name line above stays, carrying the colliding type text, but its extension is not
        // counted under the first type.
        return;
    }
    const std::string extension = extensionOf(file.name);
    if (extension.empty())
        return;
    auto& counts = m_types[type->second].extensions;
    // Extensions are compared exactly, so "tex" and "TEX" are counted apart.
    const auto counted = std::find_if(counts.begin(), counts.end(),
                                      [&](const auto& count) { return count.first == extension; });
    if (counted == counts.end())
        counts.emplace_back(extension, 1);
    else
        ++counted->second;
}

std::vector<std::string> CatalogueBuilder::fileLines() const
{
    std::vector<std::string> lines;
    lines.reserve(m_names.size());
    for (const NameLine& line : m_names)
        lines.push_back(line.key + ',' + line.name + ',' + line.type + ',' + line.directory);
    return lines;
}

std::vector<std::string> CatalogueBuilder::typeLines() const
{
    std::vector<std::string> lines;
    lines.reserve(m_types.size());
    for (const TypeLine& line : m_types) {
        std::string extension;
        // Because the test is a strict ">", the first extension seen wins a tie. Counts {tex:2,
        // png:2} give "tex". A type with no counted extension gets an empty third field.
        int best = 0;
        for (const auto& [candidate, count] : line.extensions)
            if (count > best) {
                extension = candidate;
                best = count;
            }
        lines.push_back(line.type + ',' + line.key + ',' + extension);
    }
    return lines;
}

bool findResourceLists(const std::vector<std::string>& sources, std::vector<ResourceListSource>& lists,
                       std::string& error)
{
    // Lists are appended to `lists` and never cleared. A failure on a later source leaves the
    // earlier sources' entries in place.
    for (const std::string& source : sources) {
        const fs::path root(source);
        std::error_code code;
        const fs::file_status status = fs::status(root, code);
        if (code || !fs::exists(status)) {
            error = "Cannot find " + source + (code ? ": " + code.message() : std::string());
            return false;
        }
        if (!fs::is_directory(status)) {
            lists.push_back({source, directoryAsWritten(root)});
            continue;
        }
        std::vector<fs::path> found;
        fs::recursive_directory_iterator walk(root, code);
        // The walk stops at its first error, and that error is reported once the loop ends.
        for (; !code && walk != fs::recursive_directory_iterator(); walk.increment(code)) {
            std::error_code ignored; // a dangling link is no resource list, and no reason to stop
            if (walk->is_regular_file(ignored) && isResourceList(walk->path()))
                found.push_back(walk->path());
        }
        if (code) {
            error = "Cannot search " + source + ": " + code.message();
            return false;
        }
        if (found.empty()) {
            error = "No resource lists (.wrf files) in " + source;
            return false;
        }
        // Comparing generic_string makes the order the same whichever separator the platform uses.
        std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
            return a.generic_string() < b.generic_string();
        });
        for (const fs::path& path : found) {
            // A list at the top of the source gives "." here, and so gets an empty folder.
            const fs::path folder = path.parent_path().lexically_relative(root);
            lists.push_back(
                {path.string(), folder == "." ? std::string() : catalogueDirectory(folder.string())});
        }
    }
    return true;
}

bool saveAtomically(const std::string& path, const std::string& bytes, std::string& error)
{
    SaveFile file(path, NonRegularTarget::WriteInto);
    if (const int failure = file.open()) {
        error = "Cannot create " + path + ": " + SaveFile::describe(failure);
        return false;
    }
    // The commit runs only after a full write. A failure in either step discards the unfinished
    // file.
    int failure = file.write(bytes.data(), bytes.size());
    if (failure == 0)
        failure = file.commit();
    if (failure != 0) {
        error = "Cannot write " + path + ": " + SaveFile::describe(failure);
        file.discard();
        return false;
    }
    return true;
}

} // namespace tallowmere
