#include "calibration/calib_text.h"

#include "calibration/calib_record.h"
#include "calibration/intrinsics.h"

#include "libvyk/mem.h"
#include "libvyk/stream.h"
#include "libvyk/stream_memory.h"

#include "calibration/tests/calib_test_support.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vyk_test::CalibPtr;

class TextFiles : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
    std::string path(const char* name) const { return dir_.file(name); }
    void write(const std::string& file, const std::string& text) const
    {
        std::ofstream(file, std::ios::binary) << text;
    }
    std::string read(const std::string& file) const
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    vyk_test::ScratchDir dir_ { "vyk_calib_text" };
};

CalibPtr sample_record(int pairs)
{
    CalibPtr calib(vyk_calib_new());
    const VykMat3 A { { 1234.5, 0, 0, 0.25, -1240.125, 0, -512, -384, -1 } };
    const VykMat3 R { { 0.6, 0.8, 0, -0.8, 0.6, 0, 0, 0, 1 } };
    const VykVec3 t { 12.5, -30.25, -700.75 };
    vyk_calib_set_camera(calib.get(), &A, &R, &t);
    calib->calibrated = 1;
    calib->pair_count = pairs;
    if (pairs) {
        calib->pair_image = static_cast<VykVec2*>(vyk_mem_alloc(sizeof(VykVec2) * pairs));
        calib->pair_model = static_cast<VykVec3*>(vyk_mem_alloc(sizeof(VykVec3) * pairs));
        for (int i = 0; i < pairs; ++i) {
            calib->pair_image[i] = { 100.5 + i, 200.25 - i };
            calib->pair_model[i] = { -125.0 + 30 * i, 85.0, 0.0 };
        }
    }
    return calib;
}

TEST_F(TextFiles, IntrinsicsRoundTripInTheCLocale)
{
    VykIntrinsics in;
    vyk_intrinsics_init(&in);
    in.focal = 12.345678;
    in.centre_x = 512;
    in.centre_y = 383.5;
    in.aspect = 1.0009765625;
    in.skew = -0.5;
    in.radial = 1.5e-7;
    const std::string file = path("intrinsics.txt");
    ASSERT_EQ(vyk_intrinsics_write_text(&in, file.c_str()), 1);
    EXPECT_EQ(read(file),
        "#\n# VYK Intrinsic Calibration Settings\n#\n\n# Focal length\n1.234568e+01\n# Center "
        "X\n5.120000e+02\n"
        "# Center Y\n3.835000e+02\n# Aspect Ratio\n1.000977e+00\n# Skew\n-5.000000e-01\n"
        "# Radial distortion\n1.500000e-07\n");
    VykIntrinsics back;
    std::memset(&back, 0, sizeof(back));
    ASSERT_EQ(vyk_intrinsics_read_text(&back, file.c_str()), 1);
    EXPECT_EQ(back.focal, 12.34568);
    EXPECT_EQ(back.centre_y, 383.5);
    EXPECT_EQ(back.aspect, 1.000977);
    EXPECT_EQ(back.radial, 1.5e-7);
    EXPECT_EQ(back.pixel_size, 0.01); // not stored: the default
}

TEST_F(TextFiles, IntrinsicsReaderChecksEveryValue)
{
    const struct {
        const char* text;
        double focal; // 0: refused
    } cases[] = {
        { "# comment\n\n   # indented comment\n  1.5\n\t2\n3\n# more\n4\n5\n6\n", 1.5 },
        { "7\n2\n3\n4\n5\n6", 7 }, // no final line end
        { "1\n2\n3 mm\n4\n5\n6\n", 0 }, // a unit after the number
        { "1\n2\n3\n4\n5\n", 0 }, // truncated
        { "1\n2\nnan\n4\n5\n6\n", 0 },
        { "1\n2\n1e999\n4\n5\n6\n", 0 },
        { "1\n2\n3,5\n4\n5\n6\n", 0 },
        { "1\n2\n\x01\n4\n5\n6\n", 0 },
        { "", 0 },
    };
    const std::string file = path("in.txt");
    for (const auto& c : cases) {
        write(file, c.text);
        VykIntrinsics in;
        vyk_intrinsics_init(&in);
        in.focal = 99.0;
        EXPECT_EQ(vyk_intrinsics_read_text(&in, file.c_str()), c.focal != 0) << c.text;
        EXPECT_EQ(in.focal, c.focal != 0 ? c.focal : 99.0) << c.text;
    }
    // A line longer than 256 bytes is refused.
    write(file, "1\n2\n3\n4\n5\n" + std::string(300, ' ') + "6\n");
    VykIntrinsics in;
    EXPECT_EQ(vyk_intrinsics_read_text(&in, file.c_str()), 0);
    EXPECT_EQ(vyk_intrinsics_read_text(&in, path("missing.txt").c_str()), 0);
}

TEST_F(TextFiles, CalibrationDumpRoundTrips)
{
    for (int pairs : { 0, 3 }) {
        CalibPtr calib = sample_record(pairs);
        const std::string file = path("calib.txt");
        ASSERT_EQ(vyk_calib_write_text(calib.get(), file.c_str()), 1);
        const std::string text = read(file);
        EXPECT_EQ(text.find(','), std::string::npos);
        if (pairs == 0) {
            EXPECT_EQ(text,
                "#A:\n1234.500000 0.250000 -512.000000\n0.000000 -1240.125000 -384.000000\n0.000000 0.000000 "
                "-1.000000\n#R:\n0.600000 -0.800000 0.000000\n0.800000 0.600000 0.000000\n0.000000 0.000000 "
                "1.000000\n#t:\n12.500000 -30.250000 -700.750000\n#n vertex pairs:\n0\n");
        }
        CalibPtr back(vyk_calib_new());
        ASSERT_EQ(vyk_calib_read_text(back.get(), file.c_str()), 1);
        EXPECT_EQ(back->calibrated, 0); // not changed by reading
        EXPECT_EQ(0, std::memcmp(&back->intrinsic, &calib->intrinsic, sizeof(VykMat4)));
        EXPECT_EQ(0, std::memcmp(&back->pose, &calib->pose, sizeof(VykMat4)));
        ASSERT_EQ(back->pair_count, pairs);
        for (int i = 0; i < pairs; ++i) {
            EXPECT_EQ(back->pair_image[i].x, calib->pair_image[i].x);
            EXPECT_EQ(back->pair_model[i].x, calib->pair_model[i].x);
        }
        const std::string again = path("again.txt");
        ASSERT_EQ(vyk_calib_write_text(back.get(), again.c_str()), 1);
        EXPECT_EQ(read(again), text);
    }
}

TEST_F(TextFiles, MalformedDumpsLeaveTheRecordUnchanged)
{
    CalibPtr source = sample_record(2);
    const std::string good_file = path("good.txt");
    ASSERT_EQ(vyk_calib_write_text(source.get(), good_file.c_str()), 1);
    const std::string good = read(good_file);
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    const std::string cases[] = {
        good.substr(0, good.size() - 30), // truncated in the last pair
        replaced("#n vertex pairs:\n2", "#n vertex pairs:\n3"), // more pairs than given
        replaced("#n vertex pairs:\n2", "#n vertex pairs:\n-1"),
        replaced("#n vertex pairs:\n2", "#n vertex pairs:\n2147483647"),
        replaced("#n vertex pairs:\n2", "#n vertex pairs:\n99999999999999999999"),
        replaced("#R:", "#Q:"),
        replaced("12.500000", "12.5x"),
        replaced("0.600000 -0.800000 0.000000", "0.600000 -0.800000"),
        replaced("0.600000 -0.800000 0.000000", "0.600000 -0.800000 0.000000 1.0"),
        replaced("12.500000", "inf"),
        "",
    };
    for (const std::string& text : cases) {
        const std::string file = path("bad.txt");
        write(file, text);
        CalibPtr calib = sample_record(1);
        CalibPtr before(vyk_calib_duplicate(calib.get()));
        EXPECT_EQ(vyk_calib_read_text(calib.get(), file.c_str()), 0) << text;
        EXPECT_EQ(0, std::memcmp(&before->intrinsic, &calib->intrinsic, sizeof(VykMat4)));
        EXPECT_EQ(0, std::memcmp(&before->pose, &calib->pose, sizeof(VykMat4)));
        ASSERT_EQ(calib->pair_count, 1);
        EXPECT_EQ(calib->pair_image[0].x, before->pair_image[0].x);
    }
}

TEST_F(TextFiles, CameraFileRoundTrips)
{
    const VykMat3 K { { 1000, 0, 0, 0, -1000, 0, -320, -240, -1 } };
    const VykMat3 R { { 0, 1, 0, -1, 0, 0, 0, 0, 1 } };
    const VykVec3 t { 1, 2, -3 };
    const std::string file = path("camera.txt");
    ASSERT_EQ(vyk_camera_write_text(file.c_str(), &K, &R, &t), 1);
    VykMat3 K2, R2;
    VykVec3 t2;
    ASSERT_EQ(vyk_camera_read_text(file.c_str(), &K2, &R2, &t2), 1);
    EXPECT_EQ(0, std::memcmp(&K, &K2, sizeof(K)));
    EXPECT_EQ(0, std::memcmp(&R, &R2, sizeof(R)));
    EXPECT_EQ(t2.z, -3.0);
    write(file, read(file).substr(0, 40));
    const VykMat3 keep = K2;
    EXPECT_EQ(vyk_camera_read_text(file.c_str(), &K2, &R2, &t2), 0);
    EXPECT_EQ(0, std::memcmp(&keep, &K2, sizeof(K2)));
    EXPECT_EQ(vyk_camera_write_text("/nonexistent-folder/x.txt", &K, &R, &t), 0);
}

// Writers and readers must not follow the process locale: a German one would write "0,5" and
// read "0.5" as 0.
TEST_F(TextFiles, WritersAndReadersIgnoreACommaLocale)
{
    VykIntrinsics in;
    vyk_intrinsics_init(&in);
    in.focal = 12.5;
    in.centre_y = 383.5;
    in.radial = 1.5e-7;
    CalibPtr calib = sample_record(3);
    const VykMat3 K { { 1000.5, 0, 0, 0, -1000.25, 0, -320.5, -240.5, -1 } };
    const VykMat3 R { { 0, 1, 0, -1, 0, 0, 0, 0, 1 } };
    const VykVec3 t { 1.5, 2.25, -3.125 };
    // The same files in the C locale, to compare with.
    ASSERT_EQ(vyk_intrinsics_write_text(&in, path("intrinsics_c.txt").c_str()), 1);
    ASSERT_EQ(vyk_calib_write_text(calib.get(), path("calib_c.txt").c_str()), 1);
    ASSERT_EQ(vyk_camera_write_text(path("camera_c.txt").c_str(), &K, &R, &t), 1);

    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const char* names[] = { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8" };
    const char* used = nullptr;
    for (const char* name : names)
        if (std::setlocale(LC_ALL, name)) {
            used = name;
            break;
        }
    if (!used)
        GTEST_SKIP() << "no comma-decimal locale installed (tools/install-deps.sh makes de_DE.UTF-8)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    const int written = vyk_intrinsics_write_text(&in, path("intrinsics.txt").c_str())
        + vyk_calib_write_text(calib.get(), path("calib.txt").c_str())
        + vyk_camera_write_text(path("camera.txt").c_str(), &K, &R, &t);
    VykIntrinsics in_back;
    vyk_intrinsics_init(&in_back);
    CalibPtr calib_back(vyk_calib_new());
    VykMat3 K_back, R_back;
    VykVec3 t_back;
    const int read_back = vyk_intrinsics_read_text(&in_back, path("intrinsics.txt").c_str())
        + vyk_calib_read_text(calib_back.get(), path("calib.txt").c_str())
        + vyk_camera_read_text(path("camera.txt").c_str(), &K_back, &R_back, &t_back);
    std::setlocale(LC_ALL, saved.c_str());

    ASSERT_STREQ(probe, "0,5") << "the locale " << used << " does not use a decimal comma";
    EXPECT_EQ(written, 3);
    EXPECT_EQ(read(path("intrinsics.txt")), read(path("intrinsics_c.txt")));
    EXPECT_EQ(read(path("calib.txt")), read(path("calib_c.txt")));
    EXPECT_EQ(read(path("camera.txt")), read(path("camera_c.txt")));
    ASSERT_EQ(read_back, 3);
    EXPECT_EQ(in_back.focal, 12.5);
    EXPECT_EQ(in_back.centre_y, 383.5);
    EXPECT_EQ(in_back.radial, 1.5e-7);
    EXPECT_EQ(0, std::memcmp(&calib_back->pose, &calib->pose, sizeof(VykMat4)));
    ASSERT_EQ(calib_back->pair_count, 3);
    EXPECT_EQ(calib_back->pair_image[2].y, calib->pair_image[2].y);
    EXPECT_EQ(0, std::memcmp(&K_back, &K, sizeof K));
    EXPECT_EQ(t_back.z, -3.125);
}

VykCalib* read_description(std::string text)
{
    VykStream* stream = vyk_memstream_new(text.data(), static_cast<int64_t>(text.size()));
    VykCalib* calib = vyk_calib_read_camera_description(stream);
    vyk_memstream_free(stream);
    return calib;
}

TEST(CameraDescription, BuildsACalibratedRecord)
{
    const std::vector<std::string> lines
        = { "0 -500 400", "0 0.78 -0.62", "2 0 0", "0 0.62 0.78", "1", "0.01 0.01", "640 480", "10" };
    auto text = [&](int replace, const std::string& with) {
        std::string out;
        for (int i = 0; i < static_cast<int>(lines.size()); ++i)
            if (i != replace || !with.empty())
                out += (i == replace ? with : lines[i]) + "\n";
        return out;
    };
    CalibPtr plain(read_description(text(-1, "")));
    CalibPtr commented(read_description("; written by a tool\n" + text(2, "; between\n2 0 0")));
    ASSERT_TRUE(plain);
    ASSERT_TRUE(commented);
    EXPECT_EQ(0, std::memcmp(&plain->intrinsic, &commented->intrinsic, sizeof(VykMat4)));
    EXPECT_EQ(0, std::memcmp(&plain->pose, &commented->pose, sizeof(VykMat4)));
    EXPECT_EQ(plain->calibrated, 1);
    EXPECT_EQ(plain->mean_error, 0.0);
    EXPECT_EQ(plain->intrinsic.m[0], 1000.0); // 10 / 0.01
    EXPECT_EQ(plain->intrinsic.m[8], -320.0);
    EXPECT_EQ(plain->intrinsic.m[9], -240.0);
    // Rows right, -up, -direction (normalised); translation -(row . C).
    const double n = std::hypot(0.62, 0.78);
    EXPECT_EQ(plain->pose.m[0], 1.0);
    EXPECT_NEAR(plain->pose.m[5], -0.62 / n, 1e-12);
    EXPECT_NEAR(plain->pose.m[13], -(500 * 0.62 / n - 400 * 0.78 / n), 1e-9);

    const struct {
        int line;
        const char* with;
    } bad[] = { { 7, "" }, // seven lines only
        { 0, "0 -500" }, { 5, "0 0.01" }, { 6, "-640 480" }, { 1, "0 0.78 x" }, { 3, "nan 0 1" } };
    for (const auto& b : bad) {
        const std::string t = text(b.line, b.with);
        EXPECT_EQ(read_description(t), nullptr) << t;
    }
    EXPECT_EQ(read_description(""), nullptr);
}

} // namespace
