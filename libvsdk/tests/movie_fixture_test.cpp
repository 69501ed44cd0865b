// The writers against FFmpeg: data/make_movie_fixtures.py had ffprobe and ffmpeg read movies our
// writers made of the fixture frames (frame rate, frame count, size, PSNR of every frame) and
// kept those movies. Rebuilding them must give the very same bytes, so that what FFmpeg accepted
// still holds; a deliberate change of a writer reruns the script. With VYK_WRITE_FIXTURES set,
// the movies are written into that folder instead.
#include "libvsdk/qtvr_writer.h"
#include "libvsdk/swf_writer.h"

#include "libvsdk/tests/movie_test_support.h"

#include "libvyk/image_convert.h"
#include "libvyk/png_codec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace movie_test;

namespace {

constexpr int kFrames = 8;

std::string data_path(const std::string& name)
{
    return std::string(VYK_TEST_DATA) + "/" + name;
}

Bytes read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fixture frames, odd ones in the document's BGRA order so both input layouts are covered.
std::vector<ImagePtr> fixture_frames()
{
    std::vector<ImagePtr> frames;
    for (int k = 0; k < kFrames; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "frames/frame_%02d.png", k);
        ImagePtr image(vyk_image_load_png(data_path(name).c_str()));
        EXPECT_TRUE(image) << name;
        if (!image)
            return {};
        if (k % 2)
            image.reset(vyk_image_convert(image.get(), VYK_PIXEL_BGRA32));
        frames.push_back(std::move(image));
    }
    return frames;
}

void check_or_collect(const std::string& name, const Bytes& bytes)
{
    if (const char* collect = std::getenv("VYK_WRITE_FIXTURES")) {
        std::ofstream out(std::string(collect) + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return;
    }
    const Bytes checked = read_file(data_path(name));
    ASSERT_FALSE(checked.empty()) << name;
    EXPECT_EQ(bytes.size(), checked.size()) << name;
    const auto diff = std::mismatch(bytes.begin(), bytes.end(), checked.begin(), checked.end());
    EXPECT_TRUE(diff.first == bytes.end() && diff.second == checked.end())
        << name << " differs from byte " << (diff.first - bytes.begin());
}

TEST(MovieFixtures, WritersStillMakeTheCheckedFiles)
{
    const std::vector<ImagePtr> frames = fixture_frames();
    ASSERT_EQ(frames.size(), size_t { kFrames });
    int result = 0;
    const Bytes swf = write_to_memory(
        [&](VykStream* s) {
            VsdkSwf* writer = vsdk_swf_new(s);
            vsdk_swf_set_frame_count(writer, kFrames);
            for (int k = 0; k < kFrames; ++k)
                EXPECT_EQ(vsdk_swf_add_frame(writer, k, frames[k].get()), 1);
            return vsdk_swf_finish(writer);
        },
        &result);
    EXPECT_EQ(result, 1);
    check_or_collect("fixture.swf", swf);
    const Bytes mov = write_to_memory(
        [&](VykStream* s) {
            VsdkQtvr* writer = vsdk_qtvr_new(s, frames[0]->width, frames[0]->height);
            for (const ImagePtr& frame : frames)
                EXPECT_EQ(vsdk_qtvr_add_frame(writer, frame.get()), 1);
            return vsdk_qtvr_finish(writer);
        },
        &result);
    EXPECT_EQ(result, 1);
    check_or_collect("fixture.mov", mov);
}

TEST(MovieFixtures, FfmpegFoundWhatTheMoviesPromise)
{
    if (std::getenv("VYK_WRITE_FIXTURES"))
        GTEST_SKIP() << "the script is making the record";
    std::ifstream in(data_path("movie_fixtures.txt"));
    ASSERT_TRUE(in.good());
    struct Expect {
        const char* name;
        const char* rate;
    } expected[] = { { "fixture.swf", "12/1" }, { "fixture.mov", "10/1" } };
    for (const Expect& e : expected) {
        std::string line;
        ASSERT_TRUE(std::getline(in, line));
        std::istringstream fields(line);
        std::string name, key_frames, key_size, size, key_rate, rate, key_psnr;
        int count = 0;
        double psnr = 0;
        fields >> name >> key_frames >> count >> key_size >> size >> key_rate >> rate >> key_psnr >> psnr;
        EXPECT_EQ(name, e.name);
        EXPECT_EQ(count, kFrames);
        EXPECT_EQ(size, "96x72");
        EXPECT_EQ(rate, e.rate);
        EXPECT_GE(psnr, 30.0) << name;
    }
}

} // namespace
