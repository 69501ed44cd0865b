#include "geometry/volume.h"

#include "geometry/volume_detail.h"
#include "libvyk/stream_memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

struct VolumeDeleter {
    void operator()(V3dVolume* v) const { v3d_volume_free(v); }
};
using VolumePtr = std::unique_ptr<V3dVolume, VolumeDeleter>;

VolumePtr make(int storage, int nx, int ny, int nz)
{
    return VolumePtr(v3d_volume_new(storage, nx, ny, nz));
}

std::vector<uint8_t> row_of(const V3dVolume* v, int z, int y)
{
    std::vector<uint8_t> r(static_cast<size_t>(v->nx));
    v3d_volume_get_row(v, z, y, r.data());
    return r;
}

// A row of runs given as (length, value) pairs.
std::vector<uint8_t> runs(std::initializer_list<std::pair<int, uint8_t>> list)
{
    std::vector<uint8_t> r;
    for (auto [n, v] : list)
        r.insert(r.end(), static_cast<size_t>(n), v);
    return r;
}

TEST(Volume, NewVolumesAreFullAndRunLengthRowsUniform)
{
    for (int storage : { V3D_STORAGE_RAW, V3D_STORAGE_RLE }) {
        VolumePtr v = make(storage, 5, 4, 3);
        ASSERT_TRUE(v);
        EXPECT_EQ(v3d_volume_count(v.get()), 60);
        EXPECT_EQ(v->voxel_size.x, 1.0);
        EXPECT_EQ(v->centre.z, 0.0);
    }
    VolumePtr v = make(V3D_STORAGE_RLE, 5, 4, 3);
    int count = -1;
    EXPECT_EQ(v3d_volume_row_encoding(v.get(), 2, 3, &count), nullptr);
    EXPECT_EQ(count, 1); // the fill byte
    EXPECT_EQ(v3d_volume_row_encoding(v.get(), 3, 0, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(v3d_volume_storage_size(v.get()), 12 * 2);

    VolumePtr wide = make(V3D_STORAGE_RAW, 5000, 1, 1);
    EXPECT_EQ(wide->nx, V3D_VOLUME_MAX_NX);
    EXPECT_EQ(v3d_volume_new(V3D_STORAGE_RAW, 4, -1, 4), nullptr);
    EXPECT_EQ(v3d_volume_new(2, 4, 4, 4), nullptr);
}

TEST(Volume, LongRunsEncodeAsPairsOfAtMost255)
{
    struct Case {
        std::vector<uint8_t> row;
        std::vector<uint8_t> encoded;
    };
    const Case cases[] = {
        { runs({ { 255, 7 }, { 1, 0 } }), { 255, 7, 1, 0, 0 } },
        { runs({ { 256, 7 }, { 1, 0 } }), { 255, 7, 1, 7, 1, 0, 0 } },
        { runs({ { 510, 7 }, { 2, 3 } }), { 255, 7, 255, 7, 2, 3, 0 } },
        { runs({ { 1, 2 }, { 511, 9 } }), { 1, 2, 255, 9, 255, 9, 1, 9, 0 } },
        { runs({ { 1, 0 }, { 1, 1 }, { 1, 0 } }), { 1, 0, 1, 1, 1, 0, 0 } },
    };
    for (const Case& c : cases) {
        const int nx = static_cast<int>(c.row.size());
        VolumePtr v = make(V3D_STORAGE_RLE, nx, 2, 2);
        v3d_volume_set_row(v.get(), 1, 1, c.row.data());
        int count = 0;
        const uint8_t* s = v3d_volume_row_encoding(v.get(), 1, 1, &count);
        ASSERT_NE(s, nullptr) << nx;
        EXPECT_EQ(std::vector<uint8_t>(s, s + count), c.encoded) << nx;
        EXPECT_EQ(row_of(v.get(), 1, 1), c.row) << nx;
        for (int x = 0; x < nx; ++x)
            ASSERT_EQ(v3d_volume_get_voxel(v.get(), x, 1, 1), c.row[static_cast<size_t>(x)]) << x;
    }
}

TEST(Volume, SettingOneVoxelOfAUniformRowAndBack)
{
    VolumePtr v = make(V3D_STORAGE_RLE, 10, 1, 1);
    for (int x : { 0, 4, 9 }) {
        v3d_volume_set_voxel(v.get(), x, 0, 0, 0);
        int count = 0;
        const uint8_t* s = v3d_volume_row_encoding(v.get(), 0, 0, &count);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(count, (x == 0 || x == 9) ? 5 : 7);
        EXPECT_EQ(v3d_volume_get_voxel(v.get(), x, 0, 0), 0);
        v3d_volume_set_voxel(v.get(), x, 0, 0, 1);
        EXPECT_EQ(v3d_volume_row_encoding(v.get(), 0, 0, &count), nullptr);
        EXPECT_EQ(count, 1);
    }
}

TEST(Volume, RawAndRunLengthAgreeUnderRandomEdits)
{
    std::mt19937 rng(7);
    VolumePtr raw = make(V3D_STORAGE_RAW, 37, 6, 5);
    VolumePtr rle = make(V3D_STORAGE_RLE, 37, 6, 5);
    std::vector<uint8_t> row(37);
    for (int step = 0; step < 2000; ++step) {
        int x = static_cast<int>(rng() % 41) - 2, y = static_cast<int>(rng() % 8) - 1,
            z = static_cast<int>(rng() % 7) - 1;
        uint8_t value = static_cast<uint8_t>(rng() % 3);
        if (rng() % 4 == 0) {
            for (auto& b : row)
                b = rng() % 5 ? value : static_cast<uint8_t>(rng() % 256);
            v3d_volume_set_row(raw.get(), z, y, row.data());
            v3d_volume_set_row(rle.get(), z, y, row.data());
        } else {
            v3d_volume_set_voxel(raw.get(), x, y, z, value);
            v3d_volume_set_voxel(rle.get(), x, y, z, value);
        }
        ASSERT_EQ(v3d_volume_get_voxel(raw.get(), x, y, z), v3d_volume_get_voxel(rle.get(), x, y, z));
    }
    EXPECT_EQ(v3d_volume_compare(raw.get(), rle.get()), 0);
    EXPECT_EQ(v3d_volume_count(raw.get()), v3d_volume_count(rle.get()));
    VolumePtr back = VolumePtr(v3d_volume_convert(rle.get(), V3D_STORAGE_RAW));
    EXPECT_EQ(v3d_volume_compare(back.get(), raw.get()), 0);
    // Rows out of range read as zeros and are not written.
    EXPECT_EQ(row_of(rle.get(), 5, 0), std::vector<uint8_t>(37, 0));
    EXPECT_EQ(v3d_volume_get_voxel(rle.get(), 37, 0, 0), 0);
    EXPECT_EQ(v3d_volume_compare(raw.get(), make(V3D_STORAGE_RAW, 37, 6, 4).get()), -1);
}

TEST(Volume, GeometryOfCentresAndIndices)
{
    VolumePtr v = make(V3D_STORAGE_RAW, 4, 5, 2);
    VykVec3 extent { 8.0, 5.0, 1.0 };
    v3d_volume_set_extent(v.get(), &extent);
    VykVec3 centre { 10.0, 0.0, -1.0 };
    v3d_volume_set_centre(v.get(), &centre);
    struct Case {
        double i, j, k;
        VykVec3 p;
    };
    const Case cases[] = {
        { 0, 0, 0, { 10 - 3, -2, -1.25 } },
        { 3, 4, 1, { 10 + 3, 2, -0.75 } },
        { -0.5, -0.5, -0.5, { 10 - 4, -2.5, -1.5 } },
        { 1.5, 2, 0.5, { 10, 0, -1 } },
    };
    for (const Case& c : cases) {
        VykVec3 p;
        v3d_volume_voxel_position(v.get(), c.i, c.j, c.k, &p);
        EXPECT_DOUBLE_EQ(p.x, c.p.x);
        EXPECT_DOUBLE_EQ(p.y, c.p.y);
        EXPECT_DOUBLE_EQ(p.z, c.p.z);
    }
    int i = 0, j = 0, k = 0;
    VykVec3 p { 10 - 4.5, 2.4, -1.01 };
    v3d_volume_voxel_index(v.get(), &p, &i, &j, &k);
    EXPECT_EQ(i, 0); // -0.25 truncates toward zero
    EXPECT_EQ(j, 4);
    EXPECT_EQ(k, 0);
    EXPECT_TRUE(v3d_volume_contains_point(v.get(), &p));
    VykVec3 nan { NAN, 0, -1 };
    v3d_volume_voxel_index(v.get(), &nan, &i, nullptr, nullptr);
    EXPECT_EQ(i, -1);
    EXPECT_FALSE(v3d_volume_contains_point(v.get(), &nan));
    EXPECT_TRUE(v3d_volume_contains_index(v.get(), -0.9, 4.9, 1.0));
    EXPECT_FALSE(v3d_volume_contains_index(v.get(), 0, 5.0, 0));
    EXPECT_FALSE(v3d_volume_contains_index(v.get(), NAN, 0, 0));
    VykVec3 lo, hi;
    v3d_volume_bounds(v.get(), &lo, &hi);
    EXPECT_DOUBLE_EQ(lo.x, 6.0);
    EXPECT_DOUBLE_EQ(hi.y, 2.5);
    v3d_volume_bounds(nullptr, &lo, &hi);
    EXPECT_EQ(hi.x, 0.0);
}

TEST(Volume, OccupiedBoundsAndCentroid)
{
    VolumePtr v = make(V3D_STORAGE_RLE, 6, 6, 6);
    for (int z = 0; z < 6; ++z)
        for (int y = 0; y < 6; ++y)
            v3d_volume_set_row(v.get(), z, y, std::vector<uint8_t>(6, 0).data());
    VykVec3 lo, hi, c, v0;
    v3d_volume_voxel_position(v.get(), 0, 0, 0, &v0);
    v3d_volume_occupied_bounds(v.get(), &lo, &hi);
    v3d_volume_centroid(v.get(), &c);
    EXPECT_EQ(lo.x, v0.x);
    EXPECT_EQ(hi.z, v0.z);
    EXPECT_EQ(c.y, v0.y);

    v3d_volume_set_voxel(v.get(), 1, 2, 3, 1);
    v3d_volume_set_voxel(v.get(), 4, 2, 5, 1);
    v3d_volume_occupied_bounds(v.get(), &lo, &hi);
    EXPECT_DOUBLE_EQ(lo.x, -2.0 + 0.0); // face of voxel 1: (1 - 0.5 - 3 + 0.5)
    EXPECT_DOUBLE_EQ(hi.x, 2.0);
    EXPECT_DOUBLE_EQ(lo.y, -1.0);
    EXPECT_DOUBLE_EQ(hi.y, 0.0);
    EXPECT_DOUBLE_EQ(lo.z, 0.0);
    EXPECT_DOUBLE_EQ(hi.z, 3.0);
    v3d_volume_centroid(v.get(), &c);
    EXPECT_DOUBLE_EQ(c.x, 0.0); // mean index 2.5
    EXPECT_DOUBLE_EQ(c.z, 1.5); // mean index 4
}

TEST(Volume, CropClipsFlipsAndCentres)
{
    VolumePtr v = make(V3D_STORAGE_RAW, 8, 8, 8);
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                v3d_volume_set_voxel(v.get(), x, y, z, static_cast<uint8_t>(x + 8 * y + 64 * (z & 1)));
    struct Case {
        int x0, sx;
        int nx, first; // expected size and first source column
    };
    const Case cases[] = {
        { 2, 3, 3, 2 },
        { 5, -3, 3, 2 },
        { -2, 4, 4, 0 },
        { 6, 10, 2, 6 },
        { 7, 0, 1, 7 },
        { 20, 5, 1, 20 },
    };
    for (const Case& c : cases) {
        VolumePtr out(v3d_volume_crop(v.get(), V3D_STORAGE_RLE, c.x0, 1, 0, c.sx, 2, 8));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->nx, c.nx) << c.x0 << " " << c.sx;
        EXPECT_EQ(out->ny, 2);
        for (int x = 0; x < out->nx; ++x) {
            int sx = c.first + x;
            uint8_t expect = sx < 8 ? static_cast<uint8_t>(sx + 8 * 2 + 64) : 0;
            EXPECT_EQ(v3d_volume_get_voxel(out.get(), x, 1, 1), expect) << c.x0 << " " << c.sx;
        }
        if (c.first < 8) {
            // The crop's centre lies midway between its first and last voxel, so voxels keep
            // their world positions.
            VykVec3 a, b;
            v3d_volume_voxel_position(v.get(), c.first, 1, 0, &a);
            v3d_volume_voxel_position(out.get(), 0, 0, 0, &b);
            EXPECT_DOUBLE_EQ(a.x, b.x);
            EXPECT_DOUBLE_EQ(a.y, b.y);
            EXPECT_DOUBLE_EQ(a.z, b.z);
        }
    }
}

TEST(Volume, MajorityFilter)
{
    VolumePtr v = make(V3D_STORAGE_RLE, 7, 7, 7);
    // A full block with a hole in its middle and one isolated voxel beside it.
    for (int z = 0; z < 7; ++z)
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x)
                v3d_volume_set_voxel(v.get(), x, y, z, 0);
    for (int z = 1; z <= 5; ++z)
        for (int y = 1; y <= 3; ++y)
            for (int x = 1; x <= 3; ++x)
                v3d_volume_set_voxel(v.get(), x, y, z, 1);
    v3d_volume_set_voxel(v.get(), 2, 2, 3, 0);
    v3d_volume_set_voxel(v.get(), 5, 5, 3, 1);
    v3d_volume_set_voxel(v.get(), 3, 0, 0, 1); // slice 0 is left alone
    v3d_volume_set_voxel(v.get(), 0, 3, 3, 1); // an edge column is cleared
    const int64_t ones = v3d_volume_majority_filter(v.get());
    EXPECT_EQ(v3d_volume_get_voxel(v.get(), 2, 2, 3), 1);
    EXPECT_EQ(v3d_volume_get_voxel(v.get(), 5, 5, 3), 0);
    EXPECT_EQ(v3d_volume_get_voxel(v.get(), 3, 0, 0), 1);
    EXPECT_EQ(v3d_volume_get_voxel(v.get(), 0, 3, 3), 0);
    // Corner voxels of the block have 3 neighbours + themselves = 4 > 3 and stay; the ends of the
    // block (z = 1 and 5) keep their 3 x 3 too.
    EXPECT_EQ(v3d_volume_get_voxel(v.get(), 1, 1, 1), 1);
    EXPECT_EQ(ones, v3d_volume_count(v.get()) - 1);

    VolumePtr thin = make(V3D_STORAGE_RAW, 4, 4, 2);
    EXPECT_EQ(v3d_volume_majority_filter(thin.get()), 0);
    EXPECT_EQ(v3d_volume_count(thin.get()), 32);
}

// Grants the volume's working memory to so many requests, all of them when negative, for the
// life of the object.
struct MemoryGrants {
    explicit MemoryGrants(int64_t count) { v3d_detail::volume_grant_memory(count); }
    ~MemoryGrants() { v3d_detail::volume_grant_memory(-1); }
};

// A filter that finds no memory, for its slices or for a run-length row it stores, says so (-1)
// instead of counting voxels over rows it left unfiltered. Each of its requests fails in turn;
// with all of them granted it filters as it does without the count.
TEST(Volume, MajorityFilterReportsMemoryRunningOut)
{
    std::mt19937 random(11);
    VolumePtr source = make(V3D_STORAGE_RAW, 12, 10, 8);
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x)
                v3d_volume_set_voxel(source.get(), x, y, z, random() % 3 != 0);
    for (int storage : { V3D_STORAGE_RAW, V3D_STORAGE_RLE }) {
        SCOPED_TRACE(storage);
        VolumePtr reference(v3d_volume_convert(source.get(), storage));
        v3d_detail::volume_grant_memory(INT64_MAX);
        const int64_t ones = v3d_volume_majority_filter(reference.get());
        const int64_t requests = v3d_detail::volume_grant_memory(-1);
        ASSERT_GT(ones, 0);
        // The slices; for run-length storage also every row the filter leaves mixed.
        EXPECT_EQ(requests > 1, storage == V3D_STORAGE_RLE);
        for (int64_t granted = 0; granted < requests; ++granted) {
            VolumePtr v(v3d_volume_convert(source.get(), storage));
            MemoryGrants grants(granted);
            EXPECT_EQ(v3d_volume_majority_filter(v.get()), -1) << granted;
        }
        VolumePtr v(v3d_volume_convert(source.get(), storage));
        MemoryGrants grants(requests);
        EXPECT_EQ(v3d_volume_majority_filter(v.get()), ones);
        EXPECT_EQ(v3d_volume_compare(v.get(), reference.get()), 0);
    }
}

TEST(Volume, ClearBorderCountsWhatIsLeft)
{
    for (int storage : { V3D_STORAGE_RAW, V3D_STORAGE_RLE }) {
        VolumePtr v = make(storage, 5, 4, 6);
        EXPECT_EQ(v3d_volume_clear_border(v.get()), 3 * 2 * 4);
        EXPECT_EQ(v3d_volume_get_voxel(v.get(), 1, 1, 0), 0);
        EXPECT_EQ(v3d_volume_get_voxel(v.get(), 4, 1, 1), 0);
        EXPECT_EQ(v3d_volume_get_voxel(v.get(), 3, 2, 4), 1);
    }
}

TEST(Volume, ResampleIntoAFinerGrid)
{
    VolumePtr src = make(V3D_STORAGE_RAW, 4, 4, 4);
    v3d_volume_set_voxel(src.get(), 1, 2, 3, 0);
    VolumePtr dst = make(V3D_STORAGE_RLE, 8, 8, 8);
    VykVec3 half { 0.5, 0.5, 0.5 };
    dst->voxel_size = half;
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y)
            v3d_volume_set_row(dst.get(), z, y, std::vector<uint8_t>(8, 5).data());
    ASSERT_EQ(v3d_volume_resample_into(dst.get(), src.get()), 1);
    // Source centres (i - 1.5) land in destination voxels 2i + 1 of half size, so exactly 64
    // destination voxels are written and voxel (3, 5, 7) holds the source's 0.
    int64_t written = 0;
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                written += v3d_volume_get_voxel(dst.get(), x, y, z) != 5;
    EXPECT_EQ(written, 64);
    EXPECT_EQ(v3d_volume_get_voxel(dst.get(), 3, 5, 7), 0);
    EXPECT_EQ(v3d_volume_get_voxel(dst.get(), 1, 1, 1), 1);
    EXPECT_EQ(v3d_volume_resample_into(nullptr, src.get()), 0);
}

TEST(Volume, HalvingAndQuartering)
{
    VolumePtr v = make(V3D_STORAGE_RAW, 16, 16, 16);
    // Value 8 everywhere except one 2 x 2 x 2 block holding 1 to 8 (sum 36).
    for (int z = 0; z < 16; ++z)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                v3d_volume_set_voxel(v.get(), x, y, z, 8);
    int n = 1;
    for (int z = 4; z < 6; ++z)
        for (int y = 4; y < 6; ++y)
            for (int x = 4; x < 6; ++x)
                v3d_volume_set_voxel(v.get(), x, y, z, static_cast<uint8_t>(n++));
    VolumePtr q(v3d_volume_convert(v.get(), V3D_STORAGE_RAW));
    EXPECT_EQ(v3d_volume_halve(v.get()), 8);
    EXPECT_EQ(v->nz, 8);
    EXPECT_EQ(v3d_volume_get_voxel(v.get(), 2, 2, 2), 36 >> 3);
    EXPECT_EQ(v3d_volume_get_voxel(v.get(), 3, 2, 2), 8);
    EXPECT_EQ(v3d_volume_get_voxel(v.get(), 0, 2, 2), 0);
    EXPECT_EQ(v3d_volume_get_voxel(v.get(), 2, 7, 2), 0);
    EXPECT_EQ(v3d_volume_quarter(q.get()), 4);
    // Block (1, 1, 1) covers 4..7: 56 voxels of 8 and the 36 above: (448 + 36 + 32) >> 6 = 8.
    EXPECT_EQ(v3d_volume_get_voxel(q.get(), 1, 1, 1), 8);
    EXPECT_EQ(v3d_volume_get_voxel(q.get(), 3, 1, 1), 0);
    VolumePtr rle = make(V3D_STORAGE_RLE, 8, 8, 8);
    EXPECT_EQ(v3d_volume_halve(rle.get()), 0);
    EXPECT_EQ(rle->nx, 8);
}

std::vector<uint8_t> write_bytes(const V3dVolume* v, int byte_order = 1)
{
    VykStream* s = vyk_memstream_new(nullptr, 0);
    vyk_stream_set_byte_order(s, byte_order);
    EXPECT_EQ(v3d_volume_write(v, s), 1);
    std::vector<uint8_t> out(
        vyk_memstream_get_data(s), vyk_memstream_get_data(s) + vyk_memstream_get_size(s));
    vyk_memstream_free(s);
    return out;
}

VolumePtr read_bytes(std::vector<uint8_t> bytes, int byte_order = 1)
{
    VykStream* s
        = vyk_memstream_new(bytes.empty() ? nullptr : bytes.data(), static_cast<int64_t>(bytes.size()));
    vyk_stream_set_byte_order(s, byte_order);
    VolumePtr v(v3d_volume_read(s));
    vyk_memstream_free(s);
    return v;
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A small volume with every kind of row: uniform rows of two values and rows of long runs.
VolumePtr sample(int storage)
{
    VolumePtr v = make(storage, 600, 3, 2);
    const std::vector<uint8_t> rows[] = {
        runs({ { 255, 1 }, { 345, 0 } }),
        runs({ { 256, 0 }, { 344, 1 } }),
        runs({ { 510, 1 }, { 90, 2 } }),
        runs({ { 511, 3 }, { 89, 1 } }),
        std::vector<uint8_t>(600, 0),
    };
    for (int i = 0; i < 5; ++i)
        v3d_volume_set_row(v.get(), i / 3, i % 3, rows[i].data());
    v->voxel_size = { 0.5, 0.25, 2.0 };
    v->centre = { 1.0, -2.0, 3.5 };
    return v;
}

TEST(VolumeChunk, RoundTripsBothStoragesAndByteOrders)
{
    for (int storage : { V3D_STORAGE_RAW, V3D_STORAGE_RLE }) {
        for (int order : { 0, 1 }) {
            VolumePtr v = sample(storage);
            std::vector<uint8_t> bytes = write_bytes(v.get(), order);
            VolumePtr back = read_bytes(bytes, order);
            ASSERT_TRUE(back) << storage << " " << order;
            EXPECT_EQ(back->storage, storage);
            EXPECT_EQ(v3d_volume_compare(back.get(), v.get()), 0);
            EXPECT_EQ(back->voxel_size.y, 0.25);
            EXPECT_EQ(back->centre.z, 3.5);
            EXPECT_EQ(write_bytes(back.get(), order), bytes);
        }
    }
}

TEST(VolumeChunk, LayoutOfAFreshRunLengthVolume)
{
    VolumePtr v = make(V3D_STORAGE_RLE, 4, 2, 3);
    std::vector<uint8_t> bytes = write_bytes(v.get());
    ASSERT_EQ(bytes.size(), 69u + 6 * 2);
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 9)),
        (std::vector<uint8_t> { 0x30, 0x00, 0x40, 0x40, 69 + 12, 0, 0, 0, 1 }));
    for (size_t i = 69; i < bytes.size(); i += 2) {
        EXPECT_EQ(bytes[i], 0);
        EXPECT_EQ(bytes[i + 1], 1);
    }
    // A uniform row spelled out as pairs reads back as a fill byte.
    bytes.insert(bytes.begin() + 69, { 4, 1, 0 });
    bytes.erase(bytes.begin() + 72, bytes.begin() + 74);
    put32(bytes, 4, static_cast<uint32_t>(bytes.size()));
    VolumePtr back = read_bytes(bytes);
    ASSERT_TRUE(back);
    int fill = 0;
    EXPECT_EQ(v3d_volume_row_encoding(back.get(), 0, 0, &fill), nullptr);
    EXPECT_EQ(fill, 1);
}

TEST(VolumeChunk, DamagedChunksAreRefused)
{
    const std::vector<uint8_t> rle = write_bytes(make(V3D_STORAGE_RLE, 4, 2, 2).get());
    const std::vector<uint8_t> raw = write_bytes(make(V3D_STORAGE_RAW, 4, 2, 2).get());
    struct Case {
        const char* what;
        std::vector<uint8_t> base;
        size_t at; // patch offset
        std::vector<uint8_t> patch;
    };
    auto le = [](uint32_t v) {
        return std::vector<uint8_t> { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24) };
    };
    const Case cases[] = {
        { "other tag", rle, 0, le(0x40400031) },
        { "size below the header", rle, 4, le(60) },
        { "storage 2", rle, 8, { 2 } },
        { "nx 0", rle, 9, le(0) },
        { "nx negative", rle, 9, le(0xffffffff) },
        { "nx 2049", raw, 9, le(2049) },
        { "ny huge", rle, 13, le(0x7fffffff) },
        { "nz huge", raw, 17, le(0x7fffffff) },
        { "ny negative", rle, 13, le(0x80000000) },
        { "counts above nx", rle, 69, { 3, 1, 2, 1, 0 } },
        { "counts below nx", rle, 69, { 3, 1, 0 } },
        { "chunk shorter than the data", raw, 4, le(69 + 15) },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = c.base;
        std::copy(c.patch.begin(), c.patch.end(), b.begin() + static_cast<long>(c.at));
        EXPECT_FALSE(read_bytes(b)) << c.what;
    }
    // Every truncation of both files fails cleanly; the whole files read.
    for (const auto* file : { &rle, &raw }) {
        for (size_t n = 0; n < file->size(); ++n)
            EXPECT_FALSE(
                read_bytes(std::vector<uint8_t>(file->begin(), file->begin() + static_cast<long>(n))))
                << n;
        EXPECT_TRUE(read_bytes(*file));
    }
    EXPECT_EQ(v3d_volume_read(nullptr), nullptr);
    EXPECT_EQ(v3d_volume_write(nullptr, nullptr), 0);
}

} // namespace
