/*
 * Writes and reads the zip packages through libzip. savePackage opens a temporary beside the
 * target (SaveFile), opens its own descriptor on it and hands it to writeZip, which wraps it in a
 * fileTarget source and adds each file through a fileData source that makes its bytes only when
 * opened and sums a CRC-32 of what libzip reads. zip_close does the deflating and writing.
 * readBack then reopens the temporary and checks every entry's name, size and checksum against
 * those sums before SaveFile::commit gives it the name. unzipPackage and zipPaths only read.
 */
#include "wz/WzZip.h"

#include "files/SaveFile.h"

#include <zip.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

namespace tallowmere {
namespace {

// Pieces in which a written package is read back.
constexpr std::size_t kReadPiece = 1 << 16;

// Frees the error after taking its text, so the caller must not use `error` again.
std::string zipError(zip_error_t* error)
{
    const std::string text = zip_error_strerror(error);
    zip_error_fini(error);
    return text;
}

// The table-driven CRC-32 that zip records, so its result can be compared with stat.crc; start
// with 0.
std::uint32_t crc32Of(std::uint32_t crc, const char* data, std::size_t length)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> made{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t value = i;
            for (int bit = 0; bit < 8; ++bit)
                value = (value & 1) != 0 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
            made[i] = value;
        }
        return made;
    }();
    // Inverting on entry and exit lets calls chain: the sum of "ab" equals crc32Of(crc32Of(0, "a",
    // 1), "b", 1).
    crc = ~crc;
    for (std::size_t i = 0; i < length; ++i)
        crc = table[(crc ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// The zip's own file: libzip writes it through this descriptor, seeking back to complete each
// file's header, so the zip never has to be whole in memory.
struct FileTarget
{
    // Owned by savePackage, which closes it; nothing here closes it.
    int fd = -1;
    zip_error_t error{};
};

// Keeps the cause for ZIP_SOURCE_ERROR and returns -1, libzip's failure value for a source
// callback.
zip_int64_t fail(zip_error_t& error, int code, int system)
{
    zip_error_set(&error, code, system);
    return -1;
}

zip_int64_t fileTarget(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto& target = *static_cast<FileTarget*>(state);
    switch (command) {
    case ZIP_SOURCE_SUPPORTS:
        // libzip writes into a source only when it could read it back too.
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_BEGIN_WRITE,
            ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
            ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
    // With ZIP_CREATE in writeZip, this failure is what makes libzip start an empty archive.
    case ZIP_SOURCE_STAT:
        // A new zip: nothing to read from the temporary first.
        return fail(target.error, ZIP_ER_READ, ENOENT);
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&target.error, data, length);
    case ZIP_SOURCE_BEGIN_WRITE:
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE:
        // Every write starts at offset 0 of an emptied file, so a rolled-back attempt leaves
        // nothing behind it.
        if (::ftruncate(target.fd, 0) != 0 || ::lseek(target.fd, 0, SEEK_SET) != 0)
            return fail(target.error, ZIP_ER_WRITE, errno);
        return 0;
    case ZIP_SOURCE_WRITE: {
        const char* bytes = static_cast<const char*>(data);
        zip_uint64_t done = 0;
        while (done < length) {
            const ssize_t wrote = ::write(target.fd, bytes + done, length - done);
            // A short write loops for the rest; an interrupted one is retried.
            if (wrote < 0 && errno == EINTR)
                continue;
            // A write of 0 bytes would loop forever, so it fails as a full disk.
            if (wrote <= 0)
                return fail(target.error, ZIP_ER_WRITE, wrote < 0 ? errno : ENOSPC);
            done += static_cast<zip_uint64_t>(wrote);
        }
        return static_cast<zip_int64_t>(done);
    }
    case ZIP_SOURCE_SEEK_WRITE: {
        // The macro sets the error and gives null when `length` is not the size of the seek
        // arguments.
        const auto* seek = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &target.error);
        if (seek == nullptr)
            return -1;
        if (::lseek(target.fd, static_cast<off_t>(seek->offset), seek->whence) < 0)
            return fail(target.error, ZIP_ER_SEEK, errno);
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: {
        const off_t at = ::lseek(target.fd, 0, SEEK_CUR);
        return at < 0 ? fail(target.error, ZIP_ER_TELL, errno) : static_cast<zip_int64_t>(at);
    }
    // Succeed doing nothing: with no archive to read, reading commands have nothing to do, and
    // COMMIT_WRITE leaves the file where it is, since the name is taken only later by
    // SaveFile::commit.
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_TELL:
    case ZIP_SOURCE_COMMIT_WRITE:
    case ZIP_SOURCE_FREE:
    case ZIP_SOURCE_READ:
        return 0;
    default:
        return fail(target.error, ZIP_ER_OPNOTSUPP, 0);
    }
}

// One file's data, made when libzip opens it and dropped when it closes it; what was handed to
// libzip is summed as it goes, for the read-back.
struct FileData
{
    // Points into the vector passed to writeZip, which must live until readBack is done.
    const StreamedFile* file = nullptr;
    std::string bytes;
    std::size_t at = 0;
    // CRC-32 of the bytes given to libzip so far, compared later with the stored checksum.
    std::uint32_t crc = 0;
    // Set on close only when libzip read every byte.
    bool done = false;
    std::string why; // why the data could not be made
    zip_error_t error{};
};

zip_int64_t fileData(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto& source = *static_cast<FileData*>(state);
    switch (command) {
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    case ZIP_SOURCE_STAT: {
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source.error);
        if (stat == nullptr)
            return -1;
        zip_stat_init(stat);
        // The declared size, known before the bytes are made; OPEN holds make() to it.
        stat->size = source.file->size;
        stat->valid |= ZIP_STAT_SIZE;
        return static_cast<zip_int64_t>(sizeof(zip_stat_t));
    }
    case ZIP_SOURCE_OPEN: {
        // The bytes exist only between OPEN and CLOSE, so memory holds one file while libzip reads
        // the sources in turn.
        std::optional<std::string> made = source.file->make(source.why);
        if (!made)
            return fail(source.error, ZIP_ER_READ, 0);
        // Declared 100 bytes but made 99: the write fails, and `why` becomes what writeZip
        // reports.
        if (made->size() != source.file->size) {
            source.why = "its data changed while the package was written";
            return fail(source.error, ZIP_ER_INCONS, 0);
        }
        source.bytes = std::move(*made);
        source.at = 0;
        source.crc = 0;
        return 0;
    }
    case ZIP_SOURCE_READ: {
        // At the end `at` equals the size and 0 is returned, which ends the data.
        const std::size_t count = std::min<std::size_t>(length, source.bytes.size() - source.at);
        std::copy_n(source.bytes.data() + source.at, count, static_cast<char*>(data));
        source.crc = crc32Of(source.crc, source.bytes.data() + source.at, count);
        source.at += count;
        return static_cast<zip_int64_t>(count);
    }
    case ZIP_SOURCE_CLOSE:
        source.done = source.at == source.bytes.size();
        // Swapping with an empty string frees the memory, which clear() would keep.
        std::string().swap(source.bytes);
        return 0;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source.error, data, length);
    case ZIP_SOURCE_FREE:
        return 0;
    default:
        return fail(source.error, ZIP_ER_OPNOTSUPP, 0);
    }
}

// Writes the zip of `files` through `fd`; `sources` keeps what each file's data summed to.
std::string writeZip(int fd, const std::vector<StreamedFile>& files, std::vector<FileData>& sources)
{
    FileTarget target;
    target.fd = fd;
    zip_error_init(&target.error);
    // Collects errors of creating and opening, apart from those the target source keeps.
    zip_error_t failure;
    zip_error_init(&failure);
    zip_source_t* out = zip_source_function_create(fileTarget, &target, &failure);
    if (out == nullptr)
        return zipError(&failure);
    zip_t* zip = zip_open_from_source(out, ZIP_CREATE | ZIP_TRUNCATE, &failure);
    if (zip == nullptr) {
        zip_source_free(out);
        return zipError(&failure);
    }
    // Sized once before any address is taken: growing it later would move the FileData libzip was
    // handed.
    sources.resize(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        sources[i].file = &files[i];
        zip_error_init(&sources[i].error);
        zip_source_t* data = zip_source_function(zip, fileData, &sources[i]);
        // A source that could not be added is still the caller's, so it is freed here.
        if (data == nullptr || zip_file_add(zip, files[i].path.c_str(), data, ZIP_FL_ENC_UTF_8) < 0) {
            if (data != nullptr)
                zip_source_free(data);
            const std::string error = files[i].path + ": " + zip_strerror(zip);
            zip_discard(zip);
            return error;
        }
    }
    // All deflating and writing happens here; a file's own `why`, the last one found, replaces
    // libzip's text.
    if (zip_close(zip) < 0) {
        std::string error = zip_strerror(zip);
        for (const FileData& source : sources)
            if (!source.why.empty())
                error = source.file->path + ": " + source.why;
        // A failed close leaves the handle open, so it is discarded.
        zip_discard(zip);
        return error;
    }
    return {};
}

// Reads the zip at `path` back whole and compares it with what was written into it.
std::string readBack(const std::string& path, const std::vector<FileData>& sources)
{
    int failed = 0;
    // ZIP_CHECKCONS adds consistency checks of the archive's structure on opening.
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &failed);
    if (zip == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, failed);
        return "the package written does not read back: " + zipError(&error);
    }
    // Discards the handle on every return below.
    const auto closer = std::unique_ptr<zip_t, decltype(&zip_discard)>(zip, zip_discard);
    if (zip_get_num_entries(zip, 0) != static_cast<zip_int64_t>(sources.size()))
        return "the package written does not hold every file";
    std::vector<char> piece(kReadPiece);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const StreamedFile& file = *sources[i].file;
        const std::string wrong = "the package written does not hold " + file.path + " as it should";
        zip_stat_t stat;
        // Entries are compared by index, as writeZip added them in the order of `sources`.
        if (!sources[i].done || zip_stat_index(zip, i, 0, &stat) < 0 || file.path != stat.name ||
            stat.size != file.size || stat.crc != sources[i].crc)
            return wrong;
        zip_file_t* data = zip_fopen_index(zip, i, 0);
        if (data == nullptr)
            return wrong;
        // Reading to the end checks the data against its checksum: the last read gives 0, not -1.
        std::uint64_t total = 0;
        zip_int64_t got = 0;
        while ((got = zip_fread(data, piece.data(), piece.size())) > 0)
            total += static_cast<std::uint64_t>(got);
        zip_fclose(data);
        if (got < 0 || total != file.size)
            return wrong;
    }
    return {};
}

} // namespace

// The buffer source does not own `bytes`, which must outlive the zip; it is discarded before
// returning.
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
        // A source that failed to open is not taken by libzip, so it is freed here.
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
        // The string is sized from the stored size and filled in place by one read.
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

std::string savePackage(const std::string& path, const std::vector<StreamedFile>& files)
{
    // A package the user protected is kept, as every writer keeps a write-protected file.
    if (isWriteProtected(path))
        return "the package already there is write-protected, so it was left as it is";
    // Refuse leaves an existing path that is not a regular file alone.
    SaveFile save(path, NonRegularTarget::Refuse);
    if (const int failed = save.open())
        return SaveFile::describe(failed);
    // libzip writes through a descriptor of its own on the temporary, which it seeks in.
    const int fd = ::open(save.temporaryPath().c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return SaveFile::describe(errno);
    std::vector<FileData> sources;
    std::string failed = writeZip(fd, files, sources);
    // A failed close also fails the package, but an earlier cause is kept as the one reported.
    if (::close(fd) != 0 && failed.empty())
        failed = SaveFile::describe(errno);
    if (!failed.empty())
        return "the zip could not be made: " + failed;
    // What the temporary holds is what the game will read: read it back before it takes the name.
    if (std::string wrong = readBack(save.temporaryPath(), sources); !wrong.empty())
        return wrong;
    // Only after the read-back does the temporary replace `path`.
    if (const int error = save.commit())
        return SaveFile::describe(error);
    return {};
}

std::string savePackage(const std::string& path, const PackageFiles& files)
{
    std::vector<StreamedFile> streamed;
    streamed.reserve(files.size());
    for (const PackageFile& file : files)
        streamed.push_back({file.path, file.bytes.size(),
                            [&file](std::string&) { return std::optional<std::string>(file.bytes); }});
    return savePackage(path, streamed);
}

std::optional<std::vector<std::string>> zipPaths(const std::string& path)
{
    int failed = 0;
    // Opened without ZIP_CHECKCONS, only to list names; an entry whose name cannot be read is
    // skipped.
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &failed);
    if (zip == nullptr)
        return std::nullopt;
    std::vector<std::string> paths;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0))
            paths.emplace_back(name);
    zip_discard(zip);
    return paths;
}

} // namespace tallowmere
