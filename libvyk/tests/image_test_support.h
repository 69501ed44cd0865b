// Helpers of the pixel-operation tests: owning image pointers, images made from raw bytes and the
// raw bytes of an image.
#pragma once

#include "libvyk/image.h"
#include "libvyk/tests/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace image_test {

using vyk_test::ImagePtr;
using Bytes = std::vector<uint8_t>;

// An image of the format and size holding bytes, which must be exactly its pixel data.
inline ImagePtr make(VykPixelFormat format, int w, int h, const Bytes& bytes)
{
    ImagePtr image(vyk_image_new(format, w, h));
    EXPECT_EQ(bytes.size(), static_cast<size_t>(w) * h * (format >> 28));
    if (!bytes.empty())
        std::memcpy(image->pixels, bytes.data(), bytes.size());
    return image;
}

inline Bytes pixels_of(const VykImage* image)
{
    return Bytes(image->pixels,
        image->pixels + static_cast<size_t>(image->width) * image->height * (image->format >> 28));
}

} // namespace image_test
