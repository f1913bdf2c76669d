#include "wz/WzZip.h"

#include "files/SaveFile.h"

#include <zip.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace tallowmere {
namespace {

std::string zipError(zip_error_t* error)
{
    const std::string text = zip_error_strerror(error);
    zip_error_fini(error);
    return text;
}

} // namespace

std::optional<std::string> zipPackage(const PackageFiles& files, std::string& error)
{
    zip_error_t failure;
    zip_error_init(&failure);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &failure);
    if (memory == nullptr) {
        error = zipError(&failure);
        return std::nullopt;
    }
    zip_t* zip = zip_open_from_source(memory, ZIP_TRUNCATE, &failure);
    if (zip == nullptr) {
        zip_source_free(memory);
        error = zipError(&failure);
        return std::nullopt;
    }
    zip_source_keep(memory);
    for (const PackageFile& file : files) {
        zip_source_t* data = zip_source_buffer(zip, file.bytes.data(), file.bytes.size(), 0);
        if (data == nullptr || zip_file_add(zip, file.path.c_str(), data, ZIP_FL_ENC_UTF_8) < 0) {
            if (data != nullptr)
                zip_source_free(data);
            error = file.path + ": " + zip_strerror(zip);
            zip_discard(zip);
            zip_source_free(memory);
            return std::nullopt;
        }
    }
    if (zip_close(zip) < 0) {
        error = zip_strerror(zip);
        zip_discard(zip);
        zip_source_free(memory);
        return std::nullopt;
    }
    std::string bytes;
    if (zip_source_open(memory) < 0 || zip_source_seek(memory, 0, SEEK_END) < 0) {
        error = zip_error_strerror(zip_source_error(memory));
        zip_source_free(memory);
        return std::nullopt;
    }
    const zip_int64_t size = zip_source_tell(memory);
    zip_source_seek(memory, 0, SEEK_SET);
    bytes.resize(static_cast<std::size_t>(size));
    const zip_int64_t read = zip_source_read(memory, bytes.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(memory);
    zip_source_free(memory);
    if (read != size) {
        error = "the zip could not be read from memory";
        return std::nullopt;
    }
    return bytes;
}

std::optional<PackageFiles> unzipPackage(const std::string& bytes, std::string& error)
{
    zip_error_t failure;
    zip_error_init(&failure);
    zip_source_t* memory = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &failure);
    if (memory == nullptr) {
        error = zipError(&failure);
        return std::nullopt;
    }
    zip_t* zip = zip_open_from_source(memory, ZIP_RDONLY | ZIP_CHECKCONS, &failure);
    if (zip == nullptr) {
        zip_source_free(memory);
        error = zipError(&failure);
        return std::nullopt;
    }
    PackageFiles files;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_file_t* file = nullptr;
        if (zip_stat_index(zip, index, 0, &stat) < 0 || (file = zip_fopen_index(zip, index, 0)) == nullptr) {
            error = zip_strerror(zip);
            zip_discard(zip);
            return std::nullopt;
        }
        PackageFile read{stat.name, std::string(static_cast<std::size_t>(stat.size), '\0')};
        const zip_int64_t got = zip_fread(file, read.bytes.data(), stat.size);
        // Reading to the end checks the CRC: one byte more must give 0, not an error.
        char beyond = 0;
        const zip_int64_t more = zip_fread(file, &beyond, 1);
        zip_fclose(file);
        if (got != static_cast<zip_int64_t>(stat.size) || more != 0) {
            error = read.path + ": its data does not read back whole";
            zip_discard(zip);
            return std::nullopt;
        }
        files.push_back(std::move(read));
    }
    zip_discard(zip);
    return files;
}

std::string savePackage(const std::string& path, const PackageFiles& files)
{
    // A package the user protected is kept, as every writer keeps a write-protected file.
    if (isWriteProtected(path))
        return "the package already there is write-protected, so it was left as it is";
    std::string error;
    const std::optional<std::string> zip = zipPackage(files, error);
    if (!zip)
        return "the zip could not be made: " + error;
    SaveFile save(path, NonRegularTarget::Refuse);
    if (const int failed = save.open())
        return SaveFile::describe(failed);
    if (const int failed = save.write(zip->data(), zip->size()))
        return SaveFile::describe(failed);
    // What the temporary holds is what the game will read: read it back before it takes the name.
    std::ifstream in(save.temporaryPath(), std::ios::binary);
    std::ostringstream written;
    written << in.rdbuf();
    const std::optional<PackageFiles> back = unzipPackage(written.str(), error);
    if (!back)
        return "the package written does not read back: " + error;
    if (back->size() != files.size())
        return "the package written does not hold every file";
    for (std::size_t i = 0; i < files.size(); ++i)
        if ((*back)[i].path != files[i].path || (*back)[i].bytes != files[i].bytes)
            return "the package written does not hold " + files[i].path + " as it should";
    if (const int failed = save.commit())
        return SaveFile::describe(failed);
    return {};
}

} // namespace tallowmere
