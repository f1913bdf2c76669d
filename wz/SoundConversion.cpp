/*
 * Converts WAV bytes to Ogg Vorbis bytes in memory through libsndfile's virtual I/O. The memory*
 * callbacks make a MemoryFile act as a seekable file. One callback table serves both the input, a
 * copy of the WAV, and the growing output. oggFromWav reads float frames in blocks and writes them
 * to the encoder; the output is complete only once the writer is closed.
 */
#include "wz/SoundConversion.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tallowmere {
namespace {

// A file in memory for libsndfile's virtual input and output.
struct MemoryFile
{
    std::string bytes;
    sf_count_t position = 0;
};

sf_count_t memoryLength(void* data)
{
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(data)->bytes.size());
}

// Seeking past the end is allowed: reads there return nothing and writes grow the buffer. Only a
// negative target fails.
sf_count_t memorySeek(sf_count_t offset, int whence, void* data)
{
    auto* file = static_cast<MemoryFile*>(data);
    const auto size = static_cast<sf_count_t>(file->bytes.size());
    sf_count_t target = offset;
    if (whence == SEEK_CUR)
        target = file->position + offset;
    else if (whence == SEEK_END)
        target = size + offset;
    if (target < 0)
        return -1;
    file->position = target;
    return target;
}

// Copies at most what lies between the position and the end; a position at or past the end gives 0
// bytes, which ends reading.
sf_count_t memoryRead(void* buffer, sf_count_t count, void* data)
{
    auto* file = static_cast<MemoryFile*>(data);
    const auto size = static_cast<sf_count_t>(file->bytes.size());
    const sf_count_t available = std::max<sf_count_t>(0, size - file->position);
    const sf_count_t taken = std::min(count, available);
    if (taken > 0)
        std::memcpy(buffer, file->bytes.data() + file->position, static_cast<std::size_t>(taken));
    file->position += taken;
    return taken;
}

// Writes at the position and zero-fills the buffer when writing past its end, so earlier bytes can
// be overwritten after seeking back.
sf_count_t memoryWrite(const void* buffer, sf_count_t count, void* data)
{
    auto* file = static_cast<MemoryFile*>(data);
    const auto end = static_cast<std::size_t>(file->position + count);
    if (end > file->bytes.size())
        file->bytes.resize(end);
    std::memcpy(file->bytes.data() + file->position, buffer, static_cast<std::size_t>(count));
    file->position += count;
    return count;
}

sf_count_t memoryTell(void* data)
{
    return static_cast<MemoryFile*>(data)->position;
}

} // namespace

std::optional<std::string> oggFromWav(const std::string& wav, std::string& error)
{
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    MemoryFile input{wav, 0};
    SF_INFO inInfo{};
    SNDFILE* in = sf_open_virtual(&io, SFM_READ, &inInfo, &input);
    if (in == nullptr) {
        // With no handle, sf_strerror(nullptr) gives the text of the last failed open.
        error = sf_strerror(nullptr);
        return std::nullopt;
    }
    MemoryFile output;
    SF_INFO outInfo{};
    outInfo.samplerate = inInfo.samplerate;
    outInfo.channels = inInfo.channels;
    outInfo.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* out = sf_open_virtual(&io, SFM_WRITE, &outInfo, &output);
    if (out == nullptr) {
        error = sf_strerror(nullptr);
        sf_close(in);
        return std::nullopt;
    }
    // Holds 4096 frames of interleaved samples; a channel count below 1 is treated as 1, so the
    // buffer is never empty.
    std::vector<float> frames(4096 * static_cast<std::size_t>(std::max(1, inInfo.channels)));
    for (;;) {
        const sf_count_t got = sf_readf_float(in, frames.data(), 4096);
        if (got <= 0)
            break;
        if (sf_writef_float(out, frames.data(), got) != got) {
            error = sf_strerror(out);
            sf_close(out);
            sf_close(in);
            return std::nullopt;
        }
    }
    sf_close(in);
    // The writer's close is checked because the encoder writes its last data then.
    if (sf_close(out) != 0) {
        error = "the Ogg Vorbis encoder failed";
        return std::nullopt;
    }
    return output.bytes;
}

} // namespace tallowmere
