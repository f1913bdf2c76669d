#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace tallowmere {

// One output file open for writing.
class OutputFile
{
public:
    virtual ~OutputFile() = default;
    // Both return 0 or the system's error number.
    virtual int write(const char* data, std::size_t length) = 0;
    virtual int close() = 0;
};

// The file operations extraction performs under the destination folder. The engine does all its
// writing through this, so tests can put a full disk or a failing device in its place.
class OutputFiles
{
public:
    virtual ~OutputFiles() = default;

    // Deletes the file at `path` before it is replaced. Returns 0, ENOENT when nothing is there,
    // or another error number. A write-protected file is refused with EACCES and kept.
    virtual int removeExisting(const std::string& path) = 0;

    // Creates a new file at `path`, which must not exist. Null with `error` set on failure.
    virtual std::unique_ptr<OutputFile> create(const std::string& path, int* error) = 0;

    // Deletes a file this run created but could not complete. Returns 0 or an error number.
    virtual int discard(const std::string& path) = 0;
};

// The real file system. A regular file without any write permission counts as write-protected
// and is never deleted, whoever runs the program; a folder at an output path is never deleted.
class DiskOutputFiles final : public OutputFiles
{
public:
    int removeExisting(const std::string& path) override;
    std::unique_ptr<OutputFile> create(const std::string& path, int* error) override;
    int discard(const std::string& path) override;
};

} // namespace tallowmere
