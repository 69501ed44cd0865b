#include "calibration/calib_record.h"

#include "libvyk/mat4.h"
#include "libvyk/mem.h"
#include "libvyk/quat.h"
#include "libvyk/stream.h"
#include "libvyk/stream_memory.h"
#include "libvyk/vec_array.h"
#include "libvyk/view.h"

#include "calibration/tests/calib_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

using vyk_test::CalibPtr;

Bytes read_file(const std::string& name)
{
    std::ifstream in(std::string(VYK_TEST_DATA) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The record the golden files hold.
CalibPtr golden_record()
{
    CalibPtr c(vyk_calib_new());
    c->calibrated = 1;
    const double K[16] = { 1000, 0, 0, 0, 0.5, -1000, 0, 0, -320, -240, -1, 0, 0, 0, 0, 1 };
    const double P[16] = { 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 12.5, -7.25, -600, 1 };
    std::memcpy(c->intrinsic.m, K, sizeof K);
    std::memcpy(c->pose.m, P, sizeof P);
    const int present[4] = { 1, 0, 1, 1 };
    const VykVec2 image[4] = { { 100.5, 200.25 }, { 0, 0 }, { 540, 410.75 }, { 90, 400 } };
    const VykVec3 model[4] = { { -125, -85, 0 }, { 125, -85, 0 }, { 125, 85, 0 }, { -125, 85, 0 } };
    for (int k = 0; k < 4; ++k) {
        c->mark_present[k] = present[k];
        c->mark_image[k] = image[k];
        c->mark_model[k] = model[k];
    }
    c->pair_count = 2;
    c->pair_image = static_cast<VykVec2*>(vyk_mem_alloc(2 * sizeof(VykVec2)));
    c->pair_model = static_cast<VykVec3*>(vyk_mem_alloc(2 * sizeof(VykVec3)));
    c->pair_image[0] = { 10, 20 };
    c->pair_image[1] = { 30.5, -40.25 };
    c->pair_model[0] = { 1, 2, 0 };
    c->pair_model[1] = { -3, 4.5, 0 };
    c->ellipse_count = 1;
    c->ellipse_image = static_cast<VykEllipse*>(vyk_mem_alloc(sizeof(VykEllipse)));
    c->ellipse_model = static_cast<VykEllipse*>(vyk_mem_alloc(sizeof(VykEllipse)));
    c->ellipse_image[0] = { { 12, 8.5 }, { 100, 50 }, 0.25 };
    c->ellipse_model[0] = { { 10, 10 }, { 1, 2 }, 0 };
    c->mean_error = 0.375;
    return c;
}

Bytes write(const VykCalib* c, int order = 1)
{
    VykStream* s = vyk_memstream_new(nullptr, 0);
    vyk_stream_set_byte_order(s, order);
    EXPECT_EQ(vyk_calib_write(c, s), 1);
    const uint8_t* data = vyk_memstream_get_data(s);
    Bytes out(data, data + vyk_memstream_get_size(s));
    vyk_memstream_free(s);
    return out;
}

// Reads the bytes into a fresh record; the record is returned also after a failure so that the
// caller can free it (and the leak checker can see that nothing stays behind).
CalibPtr read(const Bytes& bytes, int* ok, int order = 1)
{
    CalibPtr c(vyk_calib_new());
    Bytes copy = bytes;
    VykStream* s = vyk_memstream_new(copy.empty() ? nullptr : copy.data(), static_cast<int64_t>(copy.size()));
    vyk_stream_set_byte_order(s, order);
    *ok = vyk_calib_read(c.get(), s);
    vyk_memstream_free(s);
    return c;
}

void expect_same(const VykCalib& a, const VykCalib& b)
{
    EXPECT_EQ(a.calibrated, b.calibrated);
    EXPECT_EQ(0, std::memcmp(&a.intrinsic, &b.intrinsic, sizeof a.intrinsic));
    EXPECT_EQ(0, std::memcmp(&a.pose, &b.pose, sizeof a.pose));
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(a.mark_present[k], b.mark_present[k]);
        EXPECT_EQ(0, std::memcmp(&a.mark_image[k], &b.mark_image[k], sizeof(VykVec2)));
        EXPECT_EQ(0, std::memcmp(&a.mark_model[k], &b.mark_model[k], sizeof(VykVec3)));
    }
    ASSERT_EQ(a.pair_count, b.pair_count);
    ASSERT_EQ(a.ellipse_count, b.ellipse_count);
    if (a.pair_count > 0) {
        EXPECT_EQ(0, std::memcmp(a.pair_image, b.pair_image, sizeof(VykVec2) * a.pair_count));
        EXPECT_EQ(0, std::memcmp(a.pair_model, b.pair_model, sizeof(VykVec3) * a.pair_count));
    }
    if (a.ellipse_count > 0) {
        EXPECT_EQ(0, std::memcmp(a.ellipse_image, b.ellipse_image, sizeof(VykEllipse) * a.ellipse_count));
        EXPECT_EQ(0, std::memcmp(a.ellipse_model, b.ellipse_model, sizeof(VykEllipse) * a.ellipse_count));
    }
    EXPECT_EQ(0, std::memcmp(&a.mean_error, &b.mean_error, sizeof(double)));
}

// Little-endian chunk builder for damaged records.
struct Builder {
    Bytes b;
    Builder& u8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    Builder& u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Builder& f64(double v, int n = 1)
    {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int k = 0; k < n; ++k)
            for (int i = 0; i < 8; ++i)
                b.push_back(static_cast<uint8_t>(u >> (8 * i)));
        return *this;
    }
};

Bytes chunk(uint32_t tag, const Bytes& payload, int64_t size_adjust = 0)
{
    Builder h;
    h.u32(tag).u32(static_cast<uint32_t>(8 + static_cast<int64_t>(payload.size()) + size_adjust));
    h.b.insert(h.b.end(), payload.begin(), payload.end());
    return h.b;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes camera_leaf(double value = 1.0)
{
    return chunk(0x2110, Builder().u8(1).f64(value, 32).b);
}

Bytes pairs_leaf(uint32_t n, int values)
{
    return chunk(0x2130, Builder().u32(n).f64(2.0, values).b);
}

} // namespace

TEST(CalibRecord, WritesGoldenBytes)
{
    CalibPtr c = golden_record();
    const Bytes le = read_file("calib_record_le.bin"), be = read_file("calib_record_be.bin");
    ASSERT_EQ(le.size(), 645u);
    EXPECT_EQ(write(c.get(), 1), le);
    EXPECT_EQ(write(c.get(), 0), be);
    for (int order : { 1, 0 }) {
        int ok = 0;
        CalibPtr r = read(order ? le : be, &ok, order);
        ASSERT_EQ(ok, 1);
        expect_same(*r, *c);
    }
}

TEST(CalibRecord, NewRecordRoundTrip)
{
    CalibPtr fresh(vyk_calib_new());
    EXPECT_EQ(fresh->calibrated, 0);
    EXPECT_TRUE(std::isinf(fresh->mean_error) && fresh->mean_error > 0);
    VykMat4 I;
    vyk_mat4_identity(&I);
    EXPECT_EQ(0, std::memcmp(&fresh->intrinsic, &I, sizeof I));
    EXPECT_EQ(0, std::memcmp(&fresh->pose, &I, sizeof I));
    int ok = 0;
    CalibPtr r = read(write(fresh.get()), &ok);
    ASSERT_EQ(ok, 1);
    expect_same(*r, *fresh);
    // Zero counts allocate nothing.
    EXPECT_EQ(r->pair_image, nullptr);
    EXPECT_EQ(r->pair_model, nullptr);
    EXPECT_EQ(r->ellipse_image, nullptr);
    EXPECT_EQ(r->ellipse_model, nullptr);
}

// Well-formed variations: missing leaves keep the fresh record's values (the error reads as 0),
// leaves in any order, unknown leaves and containers skipped.
TEST(CalibRecord, ReadsVariantsOfTheChunk)
{
    int ok = 0;
    CalibPtr only_camera = read(chunk(0x80002100, camera_leaf(2.0)), &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(only_camera->mean_error, 0.0);
    EXPECT_EQ(only_camera->calibrated, 1);
    EXPECT_EQ(only_camera->pose.m[15], 2.0);

    const Bytes err = chunk(0x2150, Builder().f64(std::numeric_limits<double>::infinity()).b);
    const Bytes mixed = chunk(0x80002100,
        concat({ pairs_leaf(1, 5), chunk(0x2118, Bytes(5, 0xee)), err, chunk(0x40001234, chunk(0x2110, Bytes(3, 0))),
            camera_leaf() }));
    CalibPtr r = read(mixed, &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(r->pair_count, 1);
    EXPECT_EQ(r->pair_model[0].z, 2.0);
    EXPECT_TRUE(std::isinf(r->mean_error));
    EXPECT_EQ(r->calibrated, 1);
}

// Damaged chunks are refused; the leak checker of the sanitizer build sees that a refused record
// still frees everything it allocated.
TEST(CalibRecord, RefusesDamagedChunks)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        { "wrong container tag", chunk(0x80002101, camera_leaf()) },
        { "camera leaf too short", chunk(0x80002100, chunk(0x2110, Builder().u8(1).f64(1.0, 31).b)) },
        { "pair size disagrees with count", chunk(0x80002100, pairs_leaf(2, 9)) },
        { "negative pair count", chunk(0x80002100, pairs_leaf(0xffffffffu, 0)) },
        { "pair count wrapping 32 bits", chunk(0x80002100, pairs_leaf(0x40000000u, 0)) },
        { "pair leaf without count", chunk(0x80002100, chunk(0x2130, Bytes(2, 0))) },
        { "ellipse count wrapping 32 bits", chunk(0x80002100, chunk(0x2140, Builder().u32(0x33333334u).b)) },
        { "repeated pair leaf", chunk(0x80002100, concat({ pairs_leaf(1, 5), pairs_leaf(1, 5) })) },
        { "repeated ellipse leaf",
            chunk(0x80002100,
                concat({ chunk(0x2140, Builder().u32(1).f64(3.0, 10).b), chunk(0x2140, Builder().u32(1).f64(3.0, 10).b) })) },
        { "leaf passing its container", chunk(0x80002100, camera_leaf(), -4) },
        { "container passing the data", chunk(0x80002100, camera_leaf(), 8) },
        { "not-a-number in the pose", chunk(0x80002100, camera_leaf(nan)) },
        { "infinite ellipse",
            chunk(0x80002100,
                chunk(0x2140, Builder().u32(1).f64(3.0, 9).f64(std::numeric_limits<double>::infinity()).b)) },
        { "not-a-number error", chunk(0x80002100, chunk(0x2150, Builder().f64(nan).b)) },
        { "error of wrong size", chunk(0x80002100, chunk(0x2150, Builder().f64(1.0).u8(0).b)) },
    };
    for (const Case& c : cases) {
        int ok = 1;
        CalibPtr r = read(c.bytes, &ok);
        EXPECT_EQ(ok, 0) << c.what;
    }
}

TEST(CalibRecord, RefusesEveryTruncation)
{
    CalibPtr c = golden_record();
    const Bytes full = write(c.get());
    for (size_t n = 0; n < full.size(); ++n) {
        int ok = 1;
        CalibPtr r = read(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)), &ok);
        EXPECT_EQ(ok, 0) << n;
    }
}

TEST(CalibRecord, DuplicateIsDeep)
{
    CalibPtr c = golden_record();
    CalibPtr d(vyk_calib_duplicate(c.get()));
    ASSERT_TRUE(d);
    expect_same(*d, *c);
    EXPECT_NE(d->pair_image, c->pair_image);
    EXPECT_NE(d->ellipse_model, c->ellipse_model);
    d->pair_image[0].x = -1;
    EXPECT_EQ(c->pair_image[0].x, 10);
    CalibPtr fresh(vyk_calib_new());
    CalibPtr e(vyk_calib_duplicate(fresh.get()));
    EXPECT_EQ(e->pair_image, nullptr);
    EXPECT_EQ(e->ellipse_image, nullptr);
    EXPECT_EQ(vyk_calib_duplicate(nullptr), nullptr);
}

TEST(CalibRecord, ScaleAdaptsImageSideOnly)
{
    CalibPtr c = golden_record();
    CalibPtr before(vyk_calib_duplicate(c.get()));
    vyk_calib_scale(c.get(), 0.5);
    EXPECT_EQ(c->intrinsic.m[0], 500);
    EXPECT_EQ(c->intrinsic.m[5], -500);
    EXPECT_EQ(c->intrinsic.m[4], 0.25); // skew
    EXPECT_EQ(c->intrinsic.m[8], -160);
    EXPECT_EQ(c->intrinsic.m[9], -120);
    EXPECT_EQ(c->intrinsic.m[10], -1);
    EXPECT_EQ(c->mark_image[0].x, 50.25);
    EXPECT_EQ(c->mark_image[2].y, 205.375);
    EXPECT_EQ(c->pair_image[1].y, -20.125);
    EXPECT_EQ(c->ellipse_image[0].axes.x, 6);
    EXPECT_EQ(c->ellipse_image[0].centre.y, 25);
    EXPECT_EQ(c->ellipse_image[0].angle, 0.25);
    EXPECT_EQ(0, std::memcmp(&c->pose, &before->pose, sizeof c->pose));
    EXPECT_EQ(0, std::memcmp(c->pair_model, before->pair_model, 2 * sizeof(VykVec3)));
    EXPECT_EQ(0, std::memcmp(c->ellipse_model, before->ellipse_model, sizeof(VykEllipse)));
    EXPECT_EQ(0, std::memcmp(c->mark_model, before->mark_model, sizeof c->mark_model));
    // An absent mark keeps its (meaningless) position.
    c->mark_image[1] = { 8, 8 };
    c->mark_present[1] = 0;
    vyk_calib_scale(c.get(), 2);
    EXPECT_EQ(c->mark_image[1].x, 8);
}

TEST(CalibRecord, CameraAccessors)
{
    CalibPtr c = golden_record();
    VykMat3 A, R;
    VykVec3 t;
    vyk_calib_get_camera(c.get(), &A, &R, &t);
    EXPECT_EQ(A.m[6], -320);
    EXPECT_EQ(R.m[1], 1);
    EXPECT_EQ(t.z, -600);

    VykMat4 M, expected;
    vyk_calib_matrix(c.get(), &M);
    vyk_mat4_mul(&expected, &c->intrinsic, &c->pose);
    EXPECT_EQ(0, std::memcmp(&M, &expected, sizeof M));
    VykMat4 I;
    vyk_mat4_identity(&I);
    vyk_calib_matrix(nullptr, &M);
    EXPECT_EQ(0, std::memcmp(&M, &I, sizeof M));
    CalibPtr fresh(vyk_calib_new());
    vyk_calib_matrix(fresh.get(), &M);
    EXPECT_EQ(0, std::memcmp(&M, &I, sizeof M));
    EXPECT_EQ(vyk_calib_fov(fresh.get()), 0.0);
    EXPECT_NEAR(vyk_calib_fov(c.get()), 2 * std::atan(320.0 / 1000.0), 1e-15);

    VykView view {};
    EXPECT_EQ(vyk_calib_to_view(fresh.get(), &view), 0);
    ASSERT_EQ(vyk_calib_to_view(c.get(), &view), 1);
    EXPECT_NEAR(view.fovy, 2 * std::atan(240.0 / 1000.0), 1e-15);
    EXPECT_EQ(view.translation.x, 12.5);
    VykMat3 Rv;
    vyk_view_get_rotation_matrix(&view, &Rv);
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(Rv.m[k], R.m[k], 1e-15);

    vyk_calib_set_camera(fresh.get(), &A, &R, &t);
    EXPECT_EQ(fresh->calibrated, 0);
    EXPECT_EQ(0, std::memcmp(&fresh->pose, &c->pose, sizeof c->pose));
    EXPECT_EQ(0, std::memcmp(&fresh->intrinsic, &c->intrinsic, sizeof c->intrinsic));

    VykArray* image = vyk_calib_image_points(c.get());
    VykArray* model = vyk_calib_model_points(c.get());
    ASSERT_EQ(vyk_vec2array_count(image), 2);
    ASSERT_EQ(vyk_vec3array_count(model), 2);
    EXPECT_EQ(vyk_vec2array_at(image, 1)->x, 30.5);
    EXPECT_EQ(vyk_vec3array_at(model, 1)->y, 4.5);
    vyk_vec2array_free(image);
    vyk_vec3array_free(model);
}
