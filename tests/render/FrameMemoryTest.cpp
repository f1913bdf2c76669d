#include "render/FrameMemory.h"
#include "render/ModelRenderer.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace tallowmere;

// A picture's memory is handed out again only once every copy of the picture is gone: a frame the
// view still shows is never drawn over by the next.
TEST(FrameMemoryTest, MemoryComesBackOnlyWhenThePictureIsGone)
{
    const uchar* first = nullptr;
    {
        QImage picture = FrameMemory::picture(64, 48);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.format(), QImage::Format_RGB32);
        first = picture.constBits();
    }
    QImage again = FrameMemory::picture(64, 48);
    EXPECT_EQ(again.constBits(), first) << "the freed picture's memory, reused";
    const QImage held = again; // a copy, as the view keeps the frame it shows
    again = QImage();
    const QImage next = FrameMemory::picture(64, 48);
    EXPECT_NE(next.constBits(), held.constBits()) << "a copy still lives";
    EXPECT_NE(FrameMemory::picture(32, 48).constBits(), held.constBits());

    // Drawing into a picture made this way changes no other copy's pixels and copies nothing.
    QImage drawn = FrameMemory::picture(8, 8);
    const uchar* before = drawn.constBits();
    drawn.fill(0xff102030);
    EXPECT_EQ(drawn.constBits(), before);
    EXPECT_EQ(drawn.pixel(7, 7), 0xff102030u);
}

// Frames drawn one after another while the earlier ones are held stay as they were drawn.
TEST(FrameMemoryTest, HeldFramesKeepTheirPixels)
{
    PieModel model;
    model.levels.resize(1);
    model.levels[0].points = {{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}};
    PiePolygon square;
    square.indices = {0, 1, 2, 3};
    model.levels[0].polygons.push_back(square);
    ModelRenderOptions view;
    view.size = QSize(64, 64);
    // Each frame beside a deep copy taken when it was drawn.
    std::vector<std::pair<QImage, QImage>> held;
    for (int frame = 0; frame < 8; ++frame) {
        view.yaw = static_cast<float>(frame * 20);
        const QImage picture = renderModel(model, QImage(), view);
        held.emplace_back(picture, picture.copy());
        if (frame % 3 == 2)
            held.erase(held.begin()); // one given back, as the view drops a frame it showed
    }
    for (const auto& [picture, asDrawn] : held)
        EXPECT_EQ(picture, asDrawn) << "a held frame was drawn over";
}
