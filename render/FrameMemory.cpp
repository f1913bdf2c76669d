#include "render/FrameMemory.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace tallowmere {
namespace {

// What a free block may hold: a view's picture and its depths at up to 4K, twice over.
constexpr std::size_t kMostFreeBlocks = 4;
constexpr std::size_t kMostFreeBytes = std::size_t{160} << 20;

struct FreeBlock
{
    void* data;
    std::size_t bytes;
};

class Pool
{
public:
    void* take(std::size_t bytes)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            for (auto it = m_free.begin(); it != m_free.end(); ++it) {
                if (it->bytes == bytes) {
                    void* data = it->data;
                    m_freeBytes -= bytes;
                    m_free.erase(it);
                    return data;
                }
            }
        }
        void* data = std::malloc(bytes == 0 ? 1 : bytes);
        if (!data)
            throw std::bad_alloc();
        return data;
    }

    void giveBack(void* data, std::size_t bytes)
    {
        if (!data)
            return;
        std::vector<void*> dropped;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_free.push_back({data, bytes});
            m_freeBytes += bytes;
            // The oldest go first: a view being resized leaves blocks of sizes no longer asked for.
            while (m_free.size() > kMostFreeBlocks || m_freeBytes > kMostFreeBytes) {
                dropped.push_back(m_free.front().data);
                m_freeBytes -= m_free.front().bytes;
                m_free.erase(m_free.begin());
            }
        }
        for (void* block : dropped)
            std::free(block);
    }

private:
    std::mutex m_mutex;
    std::vector<FreeBlock> m_free;
    std::size_t m_freeBytes = 0;
};

// Never destroyed: a picture may outlive every static object, and gives its memory back when it
// goes.
Pool& pool()
{
    static Pool* const instance = new Pool;
    return *instance;
}

struct PictureMemory
{
    void* data;
    std::size_t bytes;
};

void givePictureBack(void* info)
{
    const std::unique_ptr<PictureMemory> memory(static_cast<PictureMemory*>(info));
    pool().giveBack(memory->data, memory->bytes);
}

} // namespace

FrameMemory::Block::Block(std::size_t bytes) : m_data(take(bytes)), m_bytes(bytes) {}

FrameMemory::Block::~Block()
{
    giveBack(m_data, m_bytes);
}

QImage FrameMemory::picture(int width, int height)
{
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    auto memory = std::make_unique<PictureMemory>(PictureMemory{take(bytes), bytes});
    QImage image(static_cast<uchar*>(memory->data), width, height, static_cast<qsizetype>(width) * 4,
                 QImage::Format_RGB32, givePictureBack, memory.get());
    if (image.isNull()) {
        giveBack(memory->data, bytes);
        return image;
    }
    memory.release(); // the picture gives it back
    return image;
}

void* FrameMemory::take(std::size_t bytes)
{
    return pool().take(bytes);
}

void FrameMemory::giveBack(void* data, std::size_t bytes)
{
    pool().giveBack(data, bytes);
}

} // namespace tallowmere
