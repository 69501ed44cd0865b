// Helpers of the image codec tests: the test pattern (the same function as
// data/codecs/make_fixtures.py), fixtures, memory encodings and pixel access.
#pragma once

#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/stream.h"
#include "libvyk/stream_memory.h"
#include "libvyk/tests/test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace codec_test {

constexpr int kWidth = 13;
constexpr int kHeight = 7;

using Bytes = std::vector<uint8_t>;
using Rgba = std::array<int, 4>;

using vyk_test::ImagePtr;

struct StreamDeleter {
    void operator()(VykStream* stream) const { vyk_memstream_free(stream); }
};
using StreamPtr = std::unique_ptr<VykStream, StreamDeleter>;

inline Rgba pattern(int x, int y)
{
    return { (x * 37 + y * 11) & 255, (x * 5 + y * 53 + 20) & 255, (x * y * 7 + 90) & 255,
        (x * 29 + y * 17 + 60) & 255 };
}

// The colour of a pixel whatever the format; alpha 255 when the format has none.
inline Rgba pixel(const VykImage* image, int x, int y)
{
    const VykPixelFormat f = image->format;
    const int bpp = static_cast<int>(f >> 28);
    const uint8_t* p = image->pixels + (static_cast<size_t>(y) * image->width + x) * bpp;
    if (f == VYK_PIXEL_INDEXED8) {
        const uint8_t* c = image->palette + 4 * p[0];
        return { c[0], c[1], c[2], 255 };
    }
    if (f == VYK_PIXEL_GRAY8)
        return { p[0], p[0], p[0], 255 };
    auto at = [&](int shift) {
        const int k = static_cast<int>((f >> shift) & 0xf);
        return k == 0xf ? 255 : p[k];
    };
    return { at(24), at(20), at(16), at(12) };
}

// The pattern in a format: gray-8 holds the red channel; other formats come from RGBA-32.
inline ImagePtr make_pattern(VykPixelFormat format, int width = kWidth, int height = kHeight)
{
    if (format == VYK_PIXEL_GRAY8) {
        ImagePtr gray(vyk_image_new(VYK_PIXEL_GRAY8, width, height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                gray->pixels[y * width + x] = static_cast<uint8_t>(pattern(x, y)[0]);
        return gray;
    }
    ImagePtr rgba(vyk_image_new(VYK_PIXEL_RGBA32, width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                rgba->pixels[(y * width + x) * 4 + c] = static_cast<uint8_t>(pattern(x, y)[c]);
    if (format == VYK_PIXEL_RGBA32)
        return rgba;
    return ImagePtr(vyk_image_convert(rgba.get(), format));
}

// Which channels of the pattern an image must show.
enum class Show { Rgb, Rgba, Gray };

// Largest difference of any channel from the pattern.
inline int pattern_distance(const VykImage* image, Show show)
{
    int worst = 0;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            const Rgba got = pixel(image, x, y);
            Rgba want = pattern(x, y);
            if (show == Show::Gray)
                want = { want[0], want[0], want[0], 255 };
            const int channels = show == Show::Rgba ? 4 : 3;
            for (int c = 0; c < channels; ++c)
                worst = std::max(worst, std::abs(got[c] - want[c]));
        }
    return worst;
}

inline std::string fixture_path(const std::string& name)
{
    return std::string(VYK_TEST_DATA) + "/codecs/" + name;
}

inline Bytes fixture(const std::string& name)
{
    std::ifstream in(fixture_path(name), std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Decodes bytes through a fixed memory stream over a copy (so the reader can never see more).
inline ImagePtr decode(const Bytes& bytes, const std::function<VykImage*(VykStream*)>& read)
{
    Bytes copy = bytes;
    StreamPtr stream(
        vyk_memstream_new(copy.empty() ? nullptr : copy.data(), static_cast<int64_t>(copy.size())));
    return ImagePtr(read(stream.get()));
}

// Encodes into a growing memory stream; the bytes, or nothing when the writer failed.
inline Bytes encode(const std::function<int(VykStream*)>& write, int* result = nullptr)
{
    StreamPtr stream(vyk_memstream_new(nullptr, 0));
    const int ok = write(stream.get());
    if (result)
        *result = ok;
    const uint8_t* data = vyk_memstream_get_data(stream.get());
    return ok ? Bytes(data, data + vyk_memstream_get_size(stream.get())) : Bytes();
}

// Runs a writer on a fixed stream that holds only capacity bytes.
inline int encode_into(size_t capacity, const std::function<int(VykStream*)>& write)
{
    Bytes buffer(capacity + 1);
    StreamPtr stream(vyk_memstream_new(buffer.data(), static_cast<int64_t>(capacity)));
    return write(stream.get());
}

inline void put_u16le(Bytes& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void put_u32le(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void put_u32be(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Writes the bytes to dir/name (for the fixture script).
inline void write_file(const std::string& dir, const std::string& name, const Bytes& bytes)
{
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace codec_test
