#include "libvsdk/qtvr_writer.h"

#include "libvsdk/tests/movie_test_support.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace movie_test;

namespace {

struct Movie {
    Bytes file;
    std::vector<Atom> atoms;
    std::vector<size_t> jpeg_sizes;

    // The atom's bytes after its 8-byte header.
    const uint8_t* body(const std::string& path) const
    {
        const Atom* a = find_atom(atoms, path);
        EXPECT_TRUE(a) << path;
        return a ? &file[a->offset + 8] : nullptr;
    }
    uint32_t size(const std::string& path) const
    {
        const Atom* a = find_atom(atoms, path);
        return a ? a->size : 0;
    }
};

Movie write_movie(int frames, int w = 32, int h = 24)
{
    Movie movie;
    int result = 0;
    movie.file = write_to_memory(
        [&](VykStream* s) {
            VsdkQtvr* q = vsdk_qtvr_new(s, w, h);
            EXPECT_TRUE(q);
            for (int k = 0; k < frames; ++k) {
                ImagePtr image = make_frame(w, h, k, k % 2 ? VYK_PIXEL_BGRA32 : VYK_PIXEL_RGB24);
                EXPECT_EQ(vsdk_qtvr_add_frame(q, image.get()), 1);
            }
            return vsdk_qtvr_finish(q);
        },
        &result);
    EXPECT_EQ(result, 1);
    movie.atoms = atoms_of(movie.file);
    // The video samples, found through the sample table.
    if (const uint8_t* stsz = movie.body("moov/trak1/mdia/minf/stbl/stsz"))
        for (uint32_t i = 0; i < be32(stsz + 8); ++i)
            movie.jpeg_sizes.push_back(be32(stsz + 12 + 4 * i));
    return movie;
}

TEST(QtvrWriter, AtomTreeHasTheMovieBeforeItsData)
{
    const Movie movie = write_movie(3);
    const size_t jpeg = std::accumulate(movie.jpeg_sizes.begin(), movie.jpeg_sizes.end(), size_t { 0 });
    ASSERT_EQ(movie.jpeg_sizes.size(), 3u);
    const std::string v = "moov/trak1/", r = "moov/trak2/", o = "moov/trak3/";
    const std::vector<std::pair<std::string, size_t>> expected = {
        { "moov", 1980 },
        { "moov/mvhd", 108 },
        { "moov/trak1", 530 },
        { v + "tkhd", 92 },
        { v + "edts", 36 },
        { v + "edts/elst", 28 },
        { v + "mdia", 394 },
        { v + "mdia/mdhd", 32 },
        { v + "mdia/hdlr", 38 },
        { v + "mdia/minf", 316 },
        { v + "mdia/minf/vmhd", 20 },
        { v + "mdia/minf/hdlr", 38 },
        { v + "mdia/minf/dinf", 36 },
        { v + "mdia/minf/dinf/dref", 28 },
        { v + "mdia/minf/stbl", 214 },
        { v + "mdia/minf/stbl/stsd", 102 },
        { v + "mdia/minf/stbl/stts", 24 },
        { v + "mdia/minf/stbl/stsc", 28 },
        { v + "mdia/minf/stbl/stsz", 32 },
        { v + "mdia/minf/stbl/stco", 20 },
        { "moov/trak2", 823 },
        { r + "tkhd", 92 },
        { r + "edts", 36 },
        { r + "edts/elst", 28 },
        { r + "tref", 20 },
        { r + "tref/obje", 12 },
        { r + "mdia", 667 },
        { r + "mdia/mdhd", 32 },
        { r + "mdia/hdlr", 45 },
        { r + "mdia/minf", 582 },
        { r + "mdia/minf/gmhd", 32 },
        { r + "mdia/minf/gmhd/gmin", 24 },
        { r + "mdia/minf/hdlr", 38 },
        { r + "mdia/minf/dinf", 36 },
        { r + "mdia/minf/dinf/dref", 28 },
        { r + "mdia/minf/stbl", 468 },
        { r + "mdia/minf/stbl/stsd", 364 },
        { r + "mdia/minf/stbl/stts", 24 },
        { r + "mdia/minf/stbl/stsc", 28 },
        { r + "mdia/minf/stbl/stsz", 24 },
        { r + "mdia/minf/stbl/stco", 20 },
        { "moov/trak3", 491 },
        { o + "tkhd", 92 },
        { o + "edts", 36 },
        { o + "edts/elst", 28 },
        { o + "tref", 20 },
        { o + "tref/imgt", 12 },
        { o + "mdia", 335 },
        { o + "mdia/mdhd", 32 },
        { o + "mdia/hdlr", 45 },
        { o + "mdia/minf", 250 },
        { o + "mdia/minf/gmhd", 32 },
        { o + "mdia/minf/gmhd/gmin", 24 },
        { o + "mdia/minf/hdlr", 38 },
        { o + "mdia/minf/dinf", 36 },
        { o + "mdia/minf/dinf/dref", 28 },
        { o + "mdia/minf/stbl", 136 },
        { o + "mdia/minf/stbl/stsd", 32 },
        { o + "mdia/minf/stbl/stts", 24 },
        { o + "mdia/minf/stbl/stsc", 28 },
        { o + "mdia/minf/stbl/stsz", 24 },
        { o + "mdia/minf/stbl/stco", 20 },
        { "moov/udta", 20 },
        { "moov/udta/ctyp", 12 },
        { "mdat", 8 + jpeg + 80 + 140 },
    };
    ASSERT_EQ(movie.atoms.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(movie.atoms[i].path, expected[i].first) << i;
        EXPECT_EQ(movie.atoms[i].size, expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(movie.file.size(), 1980 + movie.size("mdat"));
}

TEST(QtvrWriter, TracksShareOneClockAndReferToEachOther)
{
    const Movie movie = write_movie(5);
    const uint32_t duration = 5 * 60;
    const uint8_t* mvhd = movie.body("moov/mvhd");
    EXPECT_EQ(be32(mvhd + 12), 600u) << "time scale";
    EXPECT_EQ(be32(mvhd + 16), duration);
    EXPECT_EQ(be32(mvhd + 96), 4u) << "next track id";
    struct Track {
        const char* trak;
        uint32_t id;
        const char* handler;
        uint32_t volume;
        const char* reference;
        uint32_t referred;
        uint32_t samples, sample_duration;
    } tracks[] = {
        { "moov/trak1/", 1, "vide", 0, nullptr, 0, 5, 60 },
        { "moov/trak2/", 2, "qtvr", 0x100, "obje", 3, 1, duration },
        { "moov/trak3/", 3, "obje", 0, "imgt", 1, 1, duration },
    };
    for (const Track& t : tracks) {
        SCOPED_TRACE(t.handler);
        const std::string p = t.trak;
        const uint8_t* tkhd = movie.body(p + "tkhd");
        EXPECT_EQ(be32(tkhd) & 1, 1u) << "enabled";
        EXPECT_EQ(be32(tkhd + 12), t.id);
        EXPECT_EQ(be32(tkhd + 20), duration);
        EXPECT_EQ(be16(tkhd + 36), t.volume);
        EXPECT_EQ(be32(tkhd + 76), 32u << 16) << "width";
        EXPECT_EQ(be32(tkhd + 80), 24u << 16) << "height";
        const uint8_t* mdhd = movie.body(p + "mdia/mdhd");
        EXPECT_EQ(be32(mdhd + 12), 600u);
        EXPECT_EQ(be32(mdhd + 16), duration);
        const uint8_t* hdlr = movie.body(p + "mdia/hdlr");
        EXPECT_EQ(fourcc(be32(hdlr + 4)), "mhlr");
        EXPECT_EQ(fourcc(be32(hdlr + 8)), t.handler);
        const uint8_t* stts = movie.body(p + "mdia/minf/stbl/stts");
        EXPECT_EQ(be32(stts + 4), 1u);
        EXPECT_EQ(be32(stts + 8), t.samples);
        EXPECT_EQ(be32(stts + 12), t.sample_duration);
        const uint8_t* elst = movie.body(p + "edts/elst");
        EXPECT_EQ(be32(elst + 8), duration);
        EXPECT_EQ(be32(elst + 16), 0x10000u) << "rate 1.0";
        if (t.reference) {
            EXPECT_EQ(be32(movie.body(p + "tref/" + t.reference)), t.referred);
        }
    }
    EXPECT_EQ(fourcc(be32(movie.body("moov/udta/ctyp"))), "qtvr");
    const uint8_t* jpeg = movie.body("moov/trak1/mdia/minf/stbl/stsd") + 8;
    EXPECT_EQ(fourcc(be32(jpeg + 4)), "jpeg");
    EXPECT_EQ(be16(jpeg + 14), 1u) << "data reference";
    EXPECT_EQ(be32(jpeg + 28), 512u) << "normal spatial quality";
    EXPECT_EQ(be16(jpeg + 32), 32u);
    EXPECT_EQ(be16(jpeg + 34), 24u);
    EXPECT_EQ(be16(jpeg + 82), 24u) << "depth";
    const uint8_t* obje = movie.body("moov/trak3/mdia/minf/stbl/stsd") + 8;
    EXPECT_EQ(be32(obje), 16u);
    EXPECT_EQ(fourcc(be32(obje + 4)), "obje");
    EXPECT_EQ(be16(obje + 14), 1u);
}

TEST(QtvrWriter, SamplesLieInTheDataWhereTheTablesSay)
{
    const Movie movie = write_movie(4, 24, 16);
    const Atom* mdat = find_atom(movie.atoms, "mdat");
    ASSERT_TRUE(mdat);
    size_t at = be32(movie.body("moov/trak1/mdia/minf/stbl/stco") + 8);
    EXPECT_EQ(at, mdat->offset + 8);
    for (size_t size : movie.jpeg_sizes) {
        ASSERT_LE(at + size, movie.file.size());
        ImagePtr frame = decode_jpeg(&movie.file[at], size);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, 24);
        EXPECT_EQ(frame->height, 16);
        at += size;
    }
    struct Sample {
        const char* trak;
        uint32_t size;
        const char* root_child;
    } samples[] = { { "moov/trak2/", 80, "sean/ndhd" }, { "moov/trak3/", 140, "sean/obji" } };
    for (const Sample& s : samples) {
        EXPECT_EQ(be32(movie.body(std::string(s.trak) + "mdia/minf/stbl/stco") + 8), at);
        EXPECT_EQ(be32(movie.body(std::string(s.trak) + "mdia/minf/stbl/stsz") + 12), s.size);
        std::vector<QtAtom> qt;
        ASSERT_TRUE(parse_qt_atoms(movie.file, at, s.size, qt));
        ASSERT_EQ(qt.size(), 2u);
        EXPECT_EQ(qt[1].path, s.root_child);
        EXPECT_EQ(qt[1].id, 1u);
        at += s.size;
    }
    EXPECT_EQ(at, movie.file.size());
}

TEST(QtvrWriter, WorldAndNodeDescribeOneObjectNode)
{
    const Movie movie = write_movie(2);
    const Atom* stsd = find_atom(movie.atoms, "moov/trak2/mdia/minf/stbl/stsd");
    ASSERT_TRUE(stsd);
    const size_t entry = stsd->offset + 16;
    EXPECT_EQ(be32(&movie.file[entry]), 16u + 332u) << "description size";
    EXPECT_EQ(fourcc(be32(&movie.file[entry + 4])), "qtvr");
    for (int i = 8; i < 14; ++i)
        EXPECT_EQ(movie.file[entry + i], 0) << "reserved";
    EXPECT_EQ(be16(&movie.file[entry + 14]), 1u) << "data reference";
    std::vector<QtAtom> world;
    ASSERT_TRUE(parse_qt_atoms(movie.file, entry + 16, 332, world));
    struct Expect {
        const char* path;
        uint32_t size, id, children;
    } expected[] = {
        { "sean", 320, 1, 3 },
        { "sean/vrsc", 44, 1, 0 },
        { "sean/imgp", 172, 1, 2 },
        { "sean/imgp/impn", 76, 1, 0 },
        { "sean/imgp/impn", 76, 2, 0 },
        { "sean/vrnp", 84, 1, 1 },
        { "sean/vrnp/vrni", 64, 1, 1 },
        { "sean/vrnp/vrni/nloc", 44, 1, 0 },
    };
    ASSERT_EQ(world.size(), std::size(expected));
    for (size_t i = 0; i < world.size(); ++i) {
        EXPECT_EQ(world[i].path, expected[i].path);
        EXPECT_EQ(world[i].size, expected[i].size) << expected[i].path;
        EXPECT_EQ(world[i].id, expected[i].id) << expected[i].path;
        EXPECT_EQ(world[i].children, expected[i].children) << expected[i].path;
    }
    const uint8_t* vrsc = &movie.file[world[1].data];
    EXPECT_EQ(be16(vrsc), 2u);
    EXPECT_EQ(be16(vrsc + 2), 0u);
    EXPECT_EQ(be32(vrsc + 4), 0u) << "name atom";
    EXPECT_EQ(be32(vrsc + 8), 1u) << "default node";
    for (int k : { 3, 4 }) {
        const uint8_t* impn = &movie.file[world[k].data];
        const bool first = k == 3;
        EXPECT_EQ(be16(impn), 2u);
        EXPECT_EQ(be32(impn + 4), first ? 2u : 1u) << "imaging mode";
        EXPECT_EQ(be32(impn + 8), 7u) << "valid flags";
        EXPECT_EQ(be32(impn + 12), 2u) << "correction";
        EXPECT_EQ(be32(impn + 16), first ? 256u : 768u) << "quality";
        EXPECT_EQ(be32(impn + 20), first ? 1u : 0u) << "direct draw";
        for (int i = 24; i < 56; ++i)
            EXPECT_EQ(impn[i], 0);
    }
    const uint8_t* nloc = &movie.file[world[7].data];
    EXPECT_EQ(be16(nloc), 2u);
    EXPECT_EQ(fourcc(be32(nloc + 4)), "obje");
    for (int i = 8; i < 24; ++i)
        EXPECT_EQ(nloc[i], 0);

    const size_t sample = be32(movie.body("moov/trak2/mdia/minf/stbl/stco") + 8);
    std::vector<QtAtom> node;
    ASSERT_TRUE(parse_qt_atoms(movie.file, sample, 80, node));
    ASSERT_EQ(node.size(), 2u);
    EXPECT_EQ(node[1].size, 48u);
    const uint8_t* ndhd = &movie.file[node[1].data];
    EXPECT_EQ(be16(ndhd), 2u);
    EXPECT_EQ(fourcc(be32(ndhd + 4)), "obje");
    EXPECT_EQ(be32(ndhd + 8), 1u) << "node id";
    for (int i = 12; i < 28; ++i)
        EXPECT_EQ(ndhd[i], 0);
}

TEST(QtvrWriter, ObjectHasAColumnPerFrameAroundAFullTurn)
{
    const Movie movie = write_movie(36, 16, 8);
    const size_t sample = be32(movie.body("moov/trak3/mdia/minf/stbl/stco") + 8);
    std::vector<QtAtom> qt;
    ASSERT_TRUE(parse_qt_atoms(movie.file, sample, 140, qt));
    ASSERT_EQ(qt.size(), 2u);
    ASSERT_EQ(qt[1].size, 20u + 88u);
    const uint8_t* obji = &movie.file[qt[1].data];
    const uint32_t words[] = { 2, 0, 1, 1, 1, 1 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(be16(obji + 2 * i), words[i]) << "field " << i;
    EXPECT_EQ(be32(obji + 12), 60u) << "view duration: one frame";
    const uint32_t columns = be32(obji + 16);
    EXPECT_EQ(columns, 36u);
    EXPECT_EQ(be32(obji + 20), 1u) << "rows";
    const float floats[] = { 180, 0, 360, 0, 90, -20, 90, 8, 180, 180, 0, 0, 1, 1 };
    const char* names[] = { "motion scale", "min pan", "max pan", "default pan", "min tilt", "max tilt",
        "default tilt", "min fov", "fov", "default fov", "centre h", "centre v", "view rate", "frame rate" };
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(bef32(obji + 24 + 4 * i), floats[i]) << names[i];
    EXPECT_EQ(be32(obji + 80), 0u) << "animation";
    EXPECT_EQ(be32(obji + 84), 0x45u) << "control";
    // Frame k starts at k * 60 and shows the object turned by a column's share of the pan range.
    const uint8_t* stts = movie.body("moov/trak1/mdia/minf/stbl/stts");
    ASSERT_EQ(be32(stts + 8), columns);
    const float per_column = (bef32(obji + 32) - bef32(obji + 28)) / static_cast<float>(columns);
    for (int k = 0; k < 36; ++k)
        EXPECT_FLOAT_EQ(per_column * static_cast<float>(k), 10.0f * static_cast<float>(k));
}

TEST(QtvrWriter, RefusedFramesAreReportedAndNotCounted)
{
    ImagePtr good = make_frame(8, 6, 0), wrong = make_frame(6, 8, 0);
    VykImage no_pixels = *good;
    no_pixels.pixels = nullptr;
    struct Case {
        const char* what;
        const VykImage* image;
    } cases[] = { { "no image", nullptr }, { "another size", wrong.get() }, { "no pixels", &no_pixels } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int result = 0;
        const Bytes file = write_to_memory(
            [&](VykStream* s) {
                VsdkQtvr* q = vsdk_qtvr_new(s, 8, 6);
                EXPECT_EQ(vsdk_qtvr_add_frame(q, good.get()), 1);
                EXPECT_EQ(vsdk_qtvr_add_frame(q, c.image), 0);
                return vsdk_qtvr_finish(q);
            },
            &result);
        EXPECT_EQ(result, 1);
        const std::vector<Atom> atoms = atoms_of(file);
        const Atom* stsz = find_atom(atoms, "moov/trak1/mdia/minf/stbl/stsz");
        ASSERT_TRUE(stsz);
        EXPECT_EQ(be32(&file[stsz->offset + 16]), 1u) << "only the frame added counts";
    }
    StreamPtr stream(vyk_memstream_new(nullptr, 0));
    struct Size {
        int w, h;
    } bad_sizes[] = { { 0, 6 }, { 8, 0 }, { -1, 6 }, { VSDK_QTVR_MAX_SIDE + 1, 6 } };
    for (const Size& s : bad_sizes)
        EXPECT_EQ(vsdk_qtvr_new(stream.get(), s.w, s.h), nullptr) << s.w << " x " << s.h;
    EXPECT_EQ(vsdk_qtvr_new(nullptr, 8, 6), nullptr);
    EXPECT_EQ(vsdk_qtvr_add_frame(nullptr, good.get()), 0);
    EXPECT_EQ(vsdk_qtvr_finish(nullptr), 0);
    vsdk_qtvr_free(nullptr);
    // A movie without frames is no movie: nothing is written.
    EXPECT_EQ(vsdk_qtvr_finish(vsdk_qtvr_new(stream.get(), 8, 6)), 0);
    VsdkQtvr* abandoned = vsdk_qtvr_new(stream.get(), 8, 6);
    EXPECT_EQ(vsdk_qtvr_add_frame(abandoned, good.get()), 1);
    vsdk_qtvr_free(abandoned);
    EXPECT_EQ(vyk_memstream_get_size(stream.get()), 0);
}

TEST(QtvrWriter, AFailingStreamIsReported)
{
    ImagePtr image = make_frame(16, 16, 0);
    uint8_t small[256];
    StreamPtr stream(vyk_memstream_new(small, sizeof small));
    VsdkQtvr* q = vsdk_qtvr_new(stream.get(), 16, 16);
    ASSERT_EQ(vsdk_qtvr_add_frame(q, image.get()), 1);
    EXPECT_EQ(vsdk_qtvr_finish(q), 0);
}

} // namespace
