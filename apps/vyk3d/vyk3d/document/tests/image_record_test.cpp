// The image record of the project file: round trip, the records Pillow wrote
// (tests/data/make_document_fixtures.py), scaling on reading and damaged records.
#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "calibration/calib_record.h"
#include "calibration/conic.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "libvyk/array.h"
#include "libvyk/chunk.h"
#include "libvyk/png_codec.h"
#include "libvyk/stream_memory.h"
#include "libvyk/ustring.h"
#include "libvyk/vec_array.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

using doc_test::ImagePtr;
using doc_test::ImageRef;
using doc_test::makeImage;
using doc_test::maskAt;
using Bytes = std::vector<uint8_t>;

Bytes readFile(const std::string& name)
{
    std::ifstream in(doc_test::dataPath(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

Bytes chunk(uint32_t tag, const Bytes& payload)
{
    Bytes out;
    put32(out, tag);
    put32(out, static_cast<uint32_t>(payload.size() + 8));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes utf16(const char* text)
{
    Bytes out;
    for (const char* p = text; *p; ++p) {
        out.push_back(static_cast<uint8_t>(*p));
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes written(Vyk3dApp::IImage* image)
{
    VykStream* s = vyk_memstream_new(nullptr, 1024);
    EXPECT_TRUE(image->write(s, nullptr));
    Bytes bytes(vyk_memstream_get_data(s), vyk_memstream_get_data(s) + vyk_memstream_get_size(s));
    vyk_memstream_free(s);
    return bytes;
}

bool readInto(Vyk3dApp::IImage* image, Bytes bytes)
{
    VykStream* s = vyk_memstream_new(bytes.data(), static_cast<int64_t>(bytes.size()));
    const bool ok = image->read(s, nullptr);
    vyk_memstream_free(s);
    return ok;
}

// The leaves directly inside the record: (tag, size) in file order, and the payload of one tag.
std::vector<std::pair<uint32_t, uint32_t>> leaves(
    const Bytes& record, uint32_t want = 0, Bytes* payload = nullptr)
{
    std::vector<std::pair<uint32_t, uint32_t>> out;
    size_t at = 8;
    while (at + 8 <= record.size()) {
        uint32_t tag, size;
        std::memcpy(&tag, &record[at], 4);
        std::memcpy(&size, &record[at + 4], 4);
        out.push_back({ tag, size });
        if (tag == want && payload)
            payload->assign(record.begin() + at + 8, record.begin() + at + size);
        at += size;
    }
    return out;
}

std::string text(const Vfc::String& s)
{
    return VqtString(s).toQString().toStdString();
}

class ImageRecord : public doc_test::NoLeftoverComponents
{
};

TEST_F(ImageRecord, WriteThenReadRestoresEveryStoredField)
{
    ImageRef image;
    image->setPixels(
        makeImage(30, 20, [](int x, int y) { return (uint32_t((x * y) % 16) << 24) | (x * 8 << 8) | y; })
            .release(),
        false);
    Vcom::IName* name = nullptr;
    ASSERT_TRUE(image->QueryInterface(Vcom::IID_IName, reinterpret_cast<void**>(&name)));
    name->setName(Vfc::String("front view"));
    name->Release();
    image->setUseForVoxel(false);
    image->setUseForTexture(false);
    image->setCalibFixed(true);
    image->setExportCamera(false);
    image->setCameraName(Vfc::String("cam 1"));
    image->setGroupName(QStringLiteral("second"));
    VykCalib* record = vyk_calib_new();
    record->calibrated = 1;
    record->intrinsic.m[0] = 900;
    record->mean_error = 0.25;
    record->pose.m[14] = -300;
    image->setCalibration(record);
    image->setManualCalib(true);
    VCalib* calib = image->calib();
    calib->addPoint({ 3, 4 }, 1);
    calib->unlock();
    // A marker arrives the way markers do: from a record.
    {
        Bytes marker = chunk(VCHUNK_CALIB_MARKER,
            chunk(VCHUNK_CALIB_MARKER_POSITION, Bytes(16, 0)) + chunk(VCHUNK_CALIB_MARKER_NAME, utf16("m1")));
        std::memcpy(&marker[16], "\0\0\0\0\0\0\x24\x40", 8); // x = 10.0
        VykStream* s = vyk_memstream_new(marker.data(), static_cast<int64_t>(marker.size()));
        calib = image->calib();
        ASSERT_TRUE(calib->loadMarker(s, nullptr));
        calib->unlock();
        vyk_memstream_free(s);
    }

    const Bytes bytes = written(image.get());
    ImageRef copy;
    ASSERT_TRUE(readInto(copy.get(), bytes));

    Vcom::IName* copyName = nullptr;
    ASSERT_TRUE(copy->QueryInterface(Vcom::IID_IName, reinterpret_cast<void**>(&copyName)));
    EXPECT_EQ(text(copyName->getName()), "front view");
    copyName->Release();
    EXPECT_FALSE(copy->useForVoxel());
    EXPECT_FALSE(copy->useForTexture());
    EXPECT_TRUE(copy->calibFixed());
    EXPECT_FALSE(copy->exportCamera());
    EXPECT_EQ(text(copy->cameraName()), "cam 1");
    EXPECT_EQ(copy->groupName(), QStringLiteral("second"));
    {
        const Vyk3dApp::PixelLoan a(image.impl());
        const Vyk3dApp::PixelLoan b(copy.impl());
        ASSERT_EQ(b->width, 30);
        EXPECT_EQ(Bytes(a->pixels, a->pixels + 30 * 20 * 4), Bytes(b->pixels, b->pixels + 30 * 20 * 4));
    }

    calib = copy->calib();
    ASSERT_NE(calib->camera(), nullptr);
    EXPECT_TRUE(calib->isCalibrated());
    EXPECT_EQ(calib->camera()->intrinsic.m[0], 900);
    EXPECT_EQ(calib->camera()->mean_error, 0.25);
    // The manual point comes back, not rebuilt from the record's pairs (which hold none here).
    EXPECT_TRUE(calib->isManual());
    ASSERT_EQ(vyk_vec2array_count(calib->points()), 1);
    EXPECT_EQ(vyk_vec2array_at(calib->points(), 0)->x, 3);
    EXPECT_EQ(vyk_vec2array_at(calib->points(), 0)->y, 4);
    ASSERT_EQ(calib->markers().size(), 1u);
    EXPECT_EQ(calib->markers().front().position().x, 10.0);
    calib->unlock();
}

TEST_F(ImageRecord, ChunkLayoutOfADefaultImage)
{
    ImageRef image;
    image->setPixels(makeImage(4, 3, [](int, int) { return 0x01ffffffu; }).release(), true);
    Vcom::IName* name = nullptr;
    ASSERT_TRUE(image->QueryInterface(Vcom::IID_IName, reinterpret_cast<void**>(&name)));
    name->setName(Vfc::String("ab"));
    name->Release();
    const Bytes bytes = written(image.get());
    const auto layout = leaves(bytes);
    ASSERT_EQ(layout.size(), 5u);
    EXPECT_EQ(layout[0], std::make_pair(VCHUNK_IMAGE_NAME, 14u));
    EXPECT_EQ(layout[1], std::make_pair(VCHUNK_IMAGE_SIZE, 16u));
    EXPECT_EQ(layout[2].first, VCHUNK_IMAGE_PNG_MASK);
    EXPECT_EQ(layout[3], std::make_pair(VCHUNK_IMAGE_CAMERA_NAME, 10u));
    EXPECT_EQ(layout[4], std::make_pair(VCHUNK_IMAGE_GROUP_NAME, 10u));
    uint32_t size;
    std::memcpy(&size, &bytes[4], 4);
    EXPECT_EQ(size, bytes.size());
}

TEST_F(ImageRecord, PngPayloadAlphaIsTheMaskByteAsPillowSeesIt)
{
    const Bytes expected = readFile("record_png_mask_rgba.bin");
    ASSERT_EQ(expected.size(), 8u * 6 * 4);
    ImageRef image;
    ASSERT_TRUE(readInto(image.get(), readFile("record_png_mask.bin")));
    EXPECT_EQ(image->groupName(), QStringLiteral("group A"));
    EXPECT_EQ(text(image->cameraName()), "cam");
    // The mask bytes are the PNG's alpha, untouched (13 is object, texture off and detail).
    {
        const Vyk3dApp::PixelLoan pixels(image.impl());
        for (int i = 0; i < 48; ++i) {
            EXPECT_EQ(pixels->pixels[4 * i + 2], expected[4 * i]);
            EXPECT_EQ(pixels->pixels[4 * i + 3], expected[4 * i + 3]);
        }
        EXPECT_EQ(maskAt(pixels.get(), 0, 0), 13);
    }

    // Our own record carries the same bytes as Pillow read from its PNG.
    Bytes png;
    leaves(written(image.get()), VCHUNK_IMAGE_PNG_MASK, &png);
    VykStream* s = vyk_memstream_new(png.data(), static_cast<int64_t>(png.size()));
    ImagePtr decoded(vyk_image_read_png(s));
    vyk_memstream_free(s);
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(decoded->format, VYK_PIXEL_RGBA32);
    EXPECT_EQ(Bytes(decoded->pixels, decoded->pixels + expected.size()), expected);
}

TEST_F(ImageRecord, LegacyRecords)
{
    ImageRef alpha;
    ASSERT_TRUE(readInto(alpha.get(), readFile("record_png_alpha.bin")));
    ImagePtr plane = doc_test::loadFixture("record_png_alpha_mask.png");
    ImagePtr object(alpha->maskPlane(0));
    ASSERT_TRUE(plane && object);
    EXPECT_EQ(Bytes(object->pixels, object->pixels + 48), Bytes(plane->pixels, plane->pixels + 48));
    EXPECT_FALSE(alpha->useForVoxel());
    EXPECT_FALSE(alpha->useForTexture());
    EXPECT_TRUE(alpha->calibFixed());
    EXPECT_FALSE(alpha->exportCamera());
    Vcom::IName* name = nullptr;
    ASSERT_TRUE(alpha->QueryInterface(Vcom::IID_IName, reinterpret_cast<void**>(&name)));
    EXPECT_EQ(text(name->getName()), "legacy");
    name->Release();

    ImageRef raw;
    ASSERT_TRUE(readInto(raw.get(), readFile("record_raw.bin")));
    const Bytes rgba = readFile("record_raw_rgba.bin");
    ImagePtr copy(raw->pixelsWithAlpha(VYK_PIXEL_RGBA32));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->width, 8);
    EXPECT_EQ(Bytes(copy->pixels, copy->pixels + rgba.size()), rgba);
}

TEST_F(ImageRecord, LargePictureReadsAt1024WithTheCalibrationScaledByHalf)
{
    ImagePtr big(vyk_image_new(VYK_PIXEL_RGBA32, 2048, 1536));
    std::memset(big->pixels, 1, static_cast<size_t>(2048) * 1536 * 4);
    VykStream* png = vyk_memstream_new(nullptr, 1 << 16);
    ASSERT_TRUE(vyk_image_write_png(big.get(), png, 1));
    const Bytes pngBytes(
        vyk_memstream_get_data(png), vyk_memstream_get_data(png) + vyk_memstream_get_size(png));
    vyk_memstream_free(png);

    VykCalib* record = vyk_calib_new();
    record->calibrated = 1;
    record->intrinsic.m[0] = 2000;
    VykStream* calibStream = vyk_memstream_new(nullptr, 1024);
    ASSERT_TRUE(vyk_calib_write(record, calibStream));
    const Bytes calibBytes(vyk_memstream_get_data(calibStream),
        vyk_memstream_get_data(calibStream) + vyk_memstream_get_size(calibStream));
    vyk_memstream_free(calibStream);
    vyk_calib_free(record);

    ImageRef image;
    ASSERT_TRUE(
        readInto(image.get(), chunk(VCHUNK_IMAGE, chunk(VCHUNK_IMAGE_PNG_MASK, pngBytes) + calibBytes)));
    EXPECT_EQ(image->width(), 1024);
    EXPECT_EQ(image->height(), 768);
    VCalib* calib = image->calib();
    ASSERT_NE(calib->camera(), nullptr);
    EXPECT_EQ(calib->camera()->intrinsic.m[0], 1000);
    calib->unlock();
}

TEST_F(ImageRecord, DamagedRecordsFailCleanly)
{
    const Bytes name = chunk(VCHUNK_IMAGE_NAME, utf16("x"));
    Bytes hugeRaw;
    put32(hugeRaw, 0x40000000);
    put32(hugeRaw, 0x40000000);
    Bytes unterminated(200, 'a');
    Bytes hugePng = readFile("record_png_mask.bin");
    struct Case {
        const char* what;
        Bytes record;
    };
    std::vector<Case> cases = {
        { "size leaf of 20 bytes", chunk(VCHUNK_IMAGE, chunk(VCHUNK_IMAGE_SIZE, Bytes(12, 1))) },
        { "zero width", chunk(VCHUNK_IMAGE, chunk(VCHUNK_IMAGE_SIZE, Bytes(8, 0))) },
        { "raw pixels whose size overflows 32 bits",
            chunk(VCHUNK_IMAGE, chunk(VCHUNK_IMAGE_SIZE, hugeRaw) + chunk(VCHUNK_IMAGE_RGBA, Bytes(8, 0))) },
        { "raw pixels before any size", chunk(VCHUNK_IMAGE, chunk(VCHUNK_IMAGE_RGBA, Bytes(8, 0))) },
        { "8-bit name without terminator in 128 bytes",
            chunk(VCHUNK_IMAGE, chunk(VCHUNK_IMAGE_NAME8, unterminated)) },
        { "8-bit name of the wrong size",
            chunk(VCHUNK_IMAGE, chunk(VCHUNK_IMAGE_NAME8, Bytes { 'a', 0, 0 })) },
        { "name without terminator in its leaf",
            chunk(VCHUNK_IMAGE, chunk(VCHUNK_IMAGE_NAME, Bytes { 'a', 0 }) + name) },
        { "name of the wrong size", chunk(VCHUNK_IMAGE, chunk(VCHUNK_IMAGE_NAME, utf16("x") + Bytes(2, 0))) },
        { "flag with a payload", chunk(VCHUNK_IMAGE, chunk(VCHUNK_IMAGE_NO_VOXEL, Bytes(4, 0))) },
        { "PNG that does not decode", chunk(VCHUNK_IMAGE, chunk(VCHUNK_IMAGE_PNG_MASK, Bytes(40, 7))) },
        { "damaged calibration", chunk(VCHUNK_IMAGE, chunk(VYK_CHUNK_CALIB, chunk(0x2110, Bytes(3, 0)))) },
        { "another container", chunk(0x80002001, name) },
    };
    // A child whose size runs past its container.
    Bytes past = chunk(VCHUNK_IMAGE, name + name);
    past[8 + 4] = 200;
    cases.push_back({ "child running past the record", past });
    // The widest raw size: its byte count does not fit 64 signed bits.
    Bytes widestRaw;
    put32(widestRaw, 0x7FFFFFFF);
    put32(widestRaw, 0x7FFFFFFF);
    cases.push_back({ "raw pixels of 2^31-1 x 2^31-1",
        chunk(VCHUNK_IMAGE, chunk(VCHUNK_IMAGE_SIZE, widestRaw) + chunk(VCHUNK_IMAGE_RGBA, Bytes(8, 0))) });
    // PNGs announcing far more pixels than a record may hold: width and height patched in IHDR.
    {
        size_t at = 0;
        for (size_t i = 0; i + 4 < hugePng.size(); ++i) {
            if (std::memcmp(&hugePng[i], "IHDR", 4) == 0) {
                at = i + 4;
                break;
            }
        }
        ASSERT_NE(at, 0u);
        const uint8_t big[8] = { 0, 0, 0x80, 0, 0, 0, 0x80, 0 };
        std::memcpy(&hugePng[at], big, 8);
        cases.push_back({ "PNG of 32768 x 32768", hugePng });
        // Sides near 2^32, whose product does not fit 64 signed bits.
        std::memset(&hugePng[at], 0xFF, 8);
        cases.push_back({ "PNG of 2^32-1 x 2^32-1", hugePng });
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageRef image;
        EXPECT_FALSE(readInto(image.get(), c.record));
    }

    // Every cut of a valid record fails and reads nothing past the cut.
    const Bytes valid = readFile("record_png_mask.bin");
    for (size_t n = 0; n < valid.size(); ++n) {
        ImageRef image;
        EXPECT_FALSE(readInto(image.get(), Bytes(valid.begin(), valid.begin() + n))) << n;
    }
}

// A manual points leaf: the counts n and m, then the doubles as given (which need not match them).
Bytes manualPointsLeaf(int32_t n, int32_t m, const std::vector<double>& values)
{
    Bytes payload;
    put32(payload, static_cast<uint32_t>(n));
    put32(payload, static_cast<uint32_t>(m));
    for (double v : values) {
        uint8_t bytes[8];
        std::memcpy(bytes, &v, 8);
        payload.insert(payload.end(), bytes, bytes + 8);
    }
    return chunk(VCHUNK_CALIB_MANUAL_POINTS, payload);
}

TEST_F(ImageRecord, ManualPointsLeafReadsInOrderOrFailsTheRecord)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const int most = VCALIB_MAX_MANUAL_POINTS;
    struct Case {
        const char* what;
        Bytes leaf;
        bool reads;
    };
    const Case cases[] = {
        { "two points, one ellipse", manualPointsLeaf(2, 1, { 5, 6, 1, 2, 3, 2, 1, 2, 0.5 }), true },
        { "no points", manualPointsLeaf(0, 0, {}), true },
        { "leaf shorter than its counts", chunk(VCHUNK_CALIB_MANUAL_POINTS, Bytes(4, 0)), false },
        { "point count beyond the leaf", manualPointsLeaf(2, 0, { 1, 2 }), false },
        { "ellipse count beyond the leaf", manualPointsLeaf(0, 1, { 1, 2, 3, 4 }), false },
        { "leaf longer than its counts", manualPointsLeaf(1, 0, { 1, 2, 3 }), false },
        // -16 bytes of points and 40 of ellipses add up to the leaf's size.
        { "negative point count", manualPointsLeaf(-1, 1, { 1, 2, 3 }), false },
        { "negative ellipse count", manualPointsLeaf(5, -2, {}), false },
        // 16 x 2^28 bytes wrap to 0 in 32 bits.
        { "point bytes wrapping 32 bits", manualPointsLeaf(1 << 28, 0, {}), false },
        { "more points than a leaf may hold",
            manualPointsLeaf(most + 1, 0, std::vector<double>(2 * (most + 1), 1.0)), false },
        { "more ellipses than a leaf may hold",
            manualPointsLeaf(0, most + 1, std::vector<double>(5 * (most + 1), 1.0)), false },
        { "point not a number", manualPointsLeaf(1, 0, { 1, nan }), false },
        { "ellipse of infinite angle", manualPointsLeaf(0, 1, { 1, 2, 3, 4, inf }), false },
        { "ellipse of infinite axis", manualPointsLeaf(0, 1, { -inf, 2, 3, 4, 0 }), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageRef image;
        EXPECT_EQ(
            readInto(image.get(), chunk(VCHUNK_IMAGE, chunk(VCHUNK_CALIB_MANUAL, {}) + c.leaf)), c.reads);
    }

    // Without the manual flag, the leaf switches manual calibration on by itself.
    ImageRef image;
    ASSERT_TRUE(readInto(image.get(), chunk(VCHUNK_IMAGE, cases[0].leaf)));
    VCalib* calib = image->calib();
    ASSERT_TRUE(calib->isManual());
    ASSERT_EQ(vyk_vec2array_count(calib->points()), 2);
    EXPECT_EQ(vyk_vec2array_at(calib->points(), 0)->x, 5);
    EXPECT_EQ(vyk_vec2array_at(calib->points(), 1)->y, 2);
    ASSERT_EQ(vyk_array_count(calib->correspondences()), 1);
    const auto* ellipse = static_cast<const VykEllipse*>(vyk_array_at(calib->correspondences(), 0));
    EXPECT_EQ(ellipse->axes.x, 3);
    EXPECT_EQ(ellipse->centre.y, 2);
    EXPECT_EQ(ellipse->angle, 0.5);
    calib->unlock();
}

// A mask the record stores is the user's, empty or not; only a picture that stores no fourth
// byte gets the automatic mask, as it always did.
TEST_F(ImageRecord, StoredMaskStaysEvenEmptyAndOnlyAPictureWithoutAlphaGetsTheAutomaticOne)
{
    // A dark square on a light background, mask bytes 0: what the automatic mask finds is plain.
    const int w = 40, h = 30;
    const auto colour = [&](int x, int y) {
        return x > w / 4 && x < 3 * w / 4 && y > h / 4 && y < 3 * h / 4 ? uint8_t(0x20) : uint8_t(0xe0);
    };
    const auto picture = [&](VykPixelFormat format) {
        ImagePtr image(vyk_image_new(format, w, h));
        const int bytes = format == VYK_PIXEL_RGBA32 ? 4 : 3;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = image->pixels + (static_cast<size_t>(y) * w + x) * bytes;
                std::memset(p, colour(x, y), 3);
                if (bytes == 4)
                    p[3] = 0;
            }
        return image;
    };
    const auto png = [](const VykImage* image) {
        VykStream* s = vyk_memstream_new(nullptr, 1 << 16);
        EXPECT_TRUE(vyk_image_write_png(image, s, 1));
        Bytes bytes(vyk_memstream_get_data(s), vyk_memstream_get_data(s) + vyk_memstream_get_size(s));
        vyk_memstream_free(s);
        return bytes;
    };
    const ImagePtr rgba = picture(VYK_PIXEL_RGBA32);
    const ImagePtr rgb = picture(VYK_PIXEL_RGB24);
    Bytes size;
    put32(size, w);
    put32(size, h);
    struct Case {
        const char* what;
        Bytes pixels;
        bool automatic;
    };
    const Case cases[] = {
        { "mask byte PNG, mask empty", chunk(VCHUNK_IMAGE_PNG_MASK, png(rgba.get())), false },
        { "opacity PNG, all transparent", chunk(VCHUNK_IMAGE_PNG_ALPHA, png(rgba.get())), false },
        { "raw pixels of alpha 0",
            chunk(VCHUNK_IMAGE_SIZE, size)
                + chunk(
                    VCHUNK_IMAGE_RGBA, Bytes(rgba->pixels, rgba->pixels + static_cast<size_t>(w) * h * 4)),
            false },
        { "mask byte PNG without alpha", chunk(VCHUNK_IMAGE_PNG_MASK, png(rgb.get())), true },
        { "opacity PNG without alpha", chunk(VCHUNK_IMAGE_PNG_ALPHA, png(rgb.get())), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageRef image;
        ASSERT_TRUE(readInto(image.get(), chunk(VCHUNK_IMAGE, c.pixels)));
        const Vyk3dApp::PixelLoan pixels(image.impl());
        ASSERT_EQ(pixels->width, w);
        EXPECT_EQ(maskAt(pixels.get(), 0, 0), 0);
        EXPECT_EQ(maskAt(pixels.get(), w / 2, h / 2), c.automatic ? 1 : 0);
    }
}

TEST_F(ImageRecord, MarkerWithoutNameIsDroppedAndReadingGoesOn)
{
    const Bytes record = chunk(VCHUNK_IMAGE,
        chunk(VCHUNK_CALIB_MARKER, chunk(VCHUNK_CALIB_MARKER_POSITION, Bytes(16, 0)))
            + chunk(VCHUNK_IMAGE_GROUP_NAME, utf16("g")));
    ImageRef image;
    ASSERT_TRUE(readInto(image.get(), record));
    EXPECT_EQ(image->groupName(), QStringLiteral("g"));
    VCalib* calib = image->calib();
    EXPECT_FALSE(calib->hasMarkers());
    calib->unlock();
}

} // namespace
