#pragma once

#include <QImage>

#include <cstddef>

namespace tallowmere {

// Memory for pictures drawn one after another at the same size, as when a model turns in the view.
// Fresh memory of a few megabytes costs the system a page fault every 4 KiB the first time each
// frame touches it, several times the drawing itself; blocks given back are handed out again
// instead. A few free blocks are kept (the largest sizes only while they are few), the rest
// returned to the system. Safe to use from any thread.
class FrameMemory
{
public:
    // A block of `bytes`, at least 16-byte aligned, returned to the pool when destroyed.
    class Block
    {
    public:
        explicit Block(std::size_t bytes);
        ~Block();
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;

        void* data() const { return m_data; }

    private:
        void* m_data;
        std::size_t m_bytes;
    };

    // A picture of `width` x `height` RGB32 pixels (contents undefined) whose memory goes back to
    // the pool when the last copy of the picture is gone.
    static QImage picture(int width, int height);

    static void* take(std::size_t bytes);
    static void giveBack(void* data, std::size_t bytes);
};

} // namespace tallowmere
