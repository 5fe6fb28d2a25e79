#pragma once

// A PNG file decoded to RGBA bytes, top row first, for tests that look at pictures the product
// wrote.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "Rendering/ZPPNG.h"

namespace zptest {

struct DecodedPicture {
    int width = 0;
    int height = 0;
    ZPPixelBuffer pixels;
    std::array<uint8_t, 4> at(int x, int y) const
    {
        const unsigned char* p = pixels.get() + (static_cast<std::size_t>(y) * width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    // Bounding box (x0, y0, x1, y1) of the pixels with alpha above 127; x1 < x0 when none.
    std::array<int, 4> opaqueBox() const
    {
        std::array<int, 4> box{width, height, -1, -1};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y)[3] > 127)
                    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
        return box;
    }
};

inline DecodedPicture decodePicture(const std::string& path)
{
    DecodedPicture picture;
    EXPECT_EQ(LoadPNG24(picture.pixels, path, &picture.width, &picture.height), ZPPNGSuccess) << path;
    return picture;
}

}  // namespace zptest
