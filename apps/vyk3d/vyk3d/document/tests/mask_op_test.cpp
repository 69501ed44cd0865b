// Mask operations on small pictures; morphology checked against scipy and the fill against
// OpenCV (fixtures of tests/data/make_document_fixtures.py).
#include "apps/vyk3d/vyk3d/document/mask_op.h"
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "libvyk/image.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

using doc_test::ImagePtr;
using doc_test::loadFixture;
using doc_test::makeImage;
using doc_test::maskAt;
using Pixels = std::set<std::pair<int, int>>;

// Pixels whose mask byte has bit b, as (x, y).
Pixels withBit(const VykImage* image, int bit)
{
    Pixels set;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            if (maskAt(image, x, y) & (1 << bit))
                set.insert({ x, y });
        }
    }
    return set;
}

// Pixels of a gray fixture above 127.
Pixels fromPlane(const VykImage* plane)
{
    Pixels set;
    for (int y = 0; y < plane->height; ++y) {
        for (int x = 0; x < plane->width; ++x) {
            if (plane->pixels[static_cast<size_t>(y) * plane->width + x] > 127)
                set.insert({ x, y });
        }
    }
    return set;
}

Pixels rows(std::initializer_list<std::tuple<int, int, int>> spans)
{
    Pixels set;
    for (auto [y, x0, x1] : spans) {
        for (int x = x0; x <= x1; ++x)
            set.insert({ x, y });
    }
    return set;
}

ImagePtr blank(int w, int h, uint8_t mask = 0)
{
    return makeImage(w, h, [=](int, int) { return uint32_t(mask) << 24; });
}

VykRect rect(int x0, int y0, int x1, int y1)
{
    return VykRect { x0, y0, x1, y1 };
}

bool sameRect(const VykRect& a, const VykRect& b)
{
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

TEST(MaskOp, PenRectangleAndLineShapes)
{
    struct Case {
        const char* what;
        std::function<VMaskOp*()> make;
        Pixels expected;
        VykRect reported;
    };
    Pixels disc5;
    for (int y = 10; y <= 14; ++y)
        for (int x = 10; x <= 14; ++x)
            if ((12 - x) * (12 - x) + (12 - y) * (12 - y) < 6)
                disc5.insert({ x, y });
    const Case cases[] = {
        { "even pen: rows of 2, 4, 4, 2", [] { return new VMaskPenOp(QRect(QPoint(10, 10), QPoint(13, 13)), false, 2); },
            rows({ { 10, 11, 12 }, { 11, 10, 13 }, { 12, 10, 13 }, { 13, 11, 12 } }), rect(10, 10, 14, 14) },
        { "odd pen: 21 pixels", [] { return new VMaskPenOp(QRect(QPoint(10, 10), QPoint(14, 14)), false, 2); },
            disc5, rect(10, 10, 15, 15) },
        { "pen of one pixel", [] { return new VMaskPenOp(QRect(QPoint(3, 4), QPoint(3, 4)), false, 2); },
            rows({ { 4, 3, 3 } }), rect(3, 4, 4, 5) },
        { "pen wholly outside", [] { return new VMaskPenOp(QRect(QPoint(3, 40), QPoint(3, 40)), false, 2); }, {},
            rect(0, 0, 0, 0) },
        { "pen over the edge is clipped", [] { return new VMaskPenOp(QRect(QPoint(-2, -2), QPoint(1, 1)), false, 2); },
            rows({ { 0, 0, 1 }, { 1, 0, 0 } }), rect(0, 0, 2, 2) },
        { "rectangle: right column and bottom row excluded",
            [] { return new VMaskRectOp(QRect(QPoint(2, 3), QPoint(5, 7)), false, 2); },
            rows({ { 3, 2, 4 }, { 4, 2, 4 }, { 5, 2, 4 }, { 6, 2, 4 } }), rect(2, 3, 6, 8) },
        { "rectangle given backwards", [] { return new VMaskRectOp(QRect(QPoint(5, 7), QPoint(2, 3)), false, 2); },
            rows({ { 3, 2, 4 }, { 4, 2, 4 }, { 5, 2, 4 }, { 6, 2, 4 } }), rect(2, 3, 6, 8) },
        { "line of one step", [] { return new VMaskLineOp(QPoint(5, 5), QPoint(6, 5), 1, false, 2); },
            rows({ { 5, 5, 6 } }), rect(5, 5, 7, 6) },
        { "shallow line", [] { return new VMaskLineOp(QPoint(0, 0), QPoint(3, 1), 1, false, 2); },
            rows({ { 0, 0, 0 }, { 1, 1, 3 } }), rect(0, 0, 4, 2) },
        { "steep line backwards", [] { return new VMaskLineOp(QPoint(1, 3), QPoint(0, 0), 1, false, 2); },
            rows({ { 0, 0, 0 }, { 1, 1, 1 }, { 2, 1, 1 }, { 3, 1, 1 } }), rect(0, 0, 2, 4) },
        { "line of a point with width 2", [] { return new VMaskLineOp(QPoint(4, 4), QPoint(4, 4), 2, false, 2); },
            rows({ { 3, 3, 4 }, { 4, 3, 4 } }), rect(3, 3, 5, 5) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImagePtr image = blank(20, 20, 0x01);
        std::unique_ptr<VMaskOp> op(c.make());
        op->apply(image.get());
        EXPECT_EQ(withBit(image.get(), 2), c.expected);
        EXPECT_EQ(withBit(image.get(), 0).size(), 400u); // other bits untouched
        EXPECT_TRUE(sameRect(op->changedRect(), c.reported))
            << op->changedRect().x0 << "," << op->changedRect().y0 << "," << op->changedRect().x1 << ","
            << op->changedRect().y1;
        EXPECT_EQ(op->changedBits(), c.expected.empty() && c.reported.x1 == 0 ? 0u : 4u << 24);
    }
}

TEST(MaskOp, ErasingRectangleClearsOutsideAndReportsTheWholeImage)
{
    ImagePtr image = blank(10, 10, 0x0f);
    VMaskRectOp op(QRect(QPoint(2, 3), QPoint(5, 7)), true, 1);
    op.apply(image.get());
    Pixels kept = withBit(image.get(), 1);
    EXPECT_EQ(kept, rows({ { 3, 2, 4 }, { 4, 2, 4 }, { 5, 2, 4 }, { 6, 2, 4 } }));
    EXPECT_EQ(withBit(image.get(), 0).size(), 100u);
    EXPECT_TRUE(sameRect(op.changedRect(), rect(0, 0, 10, 10)));
}

TEST(MaskOp, ErasingPenClearsOnlyItsBit)
{
    ImagePtr image = blank(20, 20, 0x0f);
    VMaskPenOp op(QRect(QPoint(10, 10), QPoint(13, 13)), true, 3);
    op.apply(image.get());
    EXPECT_EQ(withBit(image.get(), 3).size(), 400u - 12u);
    EXPECT_EQ(withBit(image.get(), 2).size(), 400u);
}

TEST(MaskOp, PolygonEvenOddBowTie)
{
    ImagePtr image = blank(12, 12);
    // A bow tie: the two triangles meet at (5, 5).
    QPolygon tie;
    tie << QPoint(0, 0) << QPoint(10, 10) << QPoint(10, 0) << QPoint(0, 10);
    VMaskPolyOp op(tie, false, 0);
    op.apply(image.get());
    const Pixels set = withBit(image.get(), 0);
    // Row 2 crosses the left triangle between x 0..2 and the right between 8..10.
    EXPECT_TRUE(set.count({ 1, 2 }));
    EXPECT_TRUE(set.count({ 9, 2 }));
    EXPECT_FALSE(set.count({ 5, 2 }));
    // Row 10 is the lower edge: excluded; row 0 spans the top edges' crossing points only.
    for (int x = 0; x < 12; ++x)
        EXPECT_FALSE(set.count({ x, 10 }));
    EXPECT_FALSE(set.count({ 11, 5 }));
    EXPECT_TRUE(sameRect(op.changedRect(), rect(0, 0, 11, 11)));

    // A square drawn twice over itself covers its inside an even number of times: nothing set.
    ImagePtr twice = blank(12, 12);
    QPolygon doubled;
    doubled << QPoint(2, 2) << QPoint(8, 2) << QPoint(8, 8) << QPoint(2, 8) << QPoint(2, 2) << QPoint(8, 2)
            << QPoint(8, 8) << QPoint(2, 8);
    VMaskPolyOp again(doubled, false, 0);
    again.apply(twice.get());
    EXPECT_FALSE(withBit(twice.get(), 0).count({ 5, 5 }));
}

TEST(MaskOp, GrowAndShrinkEqualScipyWithTheCross)
{
    ImagePtr input = loadFixture("morph_input.png");
    ImagePtr grown = loadFixture("morph_grow.png");
    ImagePtr shrunk = loadFixture("morph_shrink.png");
    ASSERT_TRUE(input && grown && shrunk);
    auto fromInput = [&](uint8_t others) {
        return makeImage(input->width, input->height, [&](int x, int y) {
            const bool on = input->pixels[static_cast<size_t>(y) * input->width + x] > 127;
            return uint32_t((on ? 4 : 0) | others) << 24;
        });
    };
    ImagePtr image = fromInput(0x09);
    VMaskGrowOp grow(2);
    grow.apply(image.get());
    EXPECT_EQ(withBit(image.get(), 2), fromPlane(grown.get()));
    EXPECT_EQ(withBit(image.get(), 0).size(), static_cast<size_t>(input->width * input->height));

    image = fromInput(0x09);
    VMaskShrinkOp shrink(2);
    shrink.apply(image.get());
    EXPECT_EQ(withBit(image.get(), 2), fromPlane(shrunk.get()));
    EXPECT_EQ(withBit(image.get(), 3).size(), static_cast<size_t>(input->width * input->height));
    EXPECT_TRUE(sameRect(shrink.changedRect(), rect(0, 0, input->width, input->height)));

    // A single pixel grows into a plus and shrinks away; a full image stays full.
    ImagePtr dot = makeImage(5, 5, [](int x, int y) { return x == 2 && y == 2 ? 0x01000000u : 0u; });
    VMaskGrowOp growDot(0);
    growDot.apply(dot.get());
    EXPECT_EQ(withBit(dot.get(), 0), (Pixels { { 2, 2 }, { 1, 2 }, { 3, 2 }, { 2, 1 }, { 2, 3 } }));
    ImagePtr full = blank(4, 3, 1);
    VMaskShrinkOp shrinkFull(0);
    shrinkFull.apply(full.get());
    EXPECT_EQ(withBit(full.get(), 0).size(), 12u);
}

// The fill fixture: colours from fill_input.png, the bit from a plane.
ImagePtr fillPicture(const char* bitPlane)
{
    ImagePtr rgb = loadFixture("fill_input.png");
    ImagePtr bit = loadFixture(bitPlane);
    if (!rgb || !bit)
        return nullptr;
    return makeImage(rgb->width, rgb->height, [&](int x, int y) {
        const uint8_t* p = rgb->pixels + (static_cast<size_t>(y) * rgb->width + x) * 3;
        const bool on = bit->pixels[static_cast<size_t>(y) * bit->width + x] > 127;
        return (uint32_t(on ? 0x21 : 0x20) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    });
}

TEST(MaskOp, FillEqualsOpenCvFloodFill)
{
    struct Case {
        const char* what;
        const char* bit;
        QPoint seed;
        int tolerance;
        bool erase;
        const char* expected;
    };
    const Case cases[] = {
        { "painting does not spread into pixels that have the bit", "fill_bit.png", { 1, 1 }, 12, false,
            "fill_paint_t12.png" },
        { "erasing spreads over pixels that have it", "fill_erase_bit.png", { 0, 17 }, 20, true,
            "fill_erase_t20.png" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImagePtr image = fillPicture(c.bit);
        ImagePtr expected = loadFixture(c.expected);
        ASSERT_TRUE(image && expected);
        VMaskFillOp op(c.seed, c.tolerance, c.erase, 0);
        op.apply(image.get());
        EXPECT_EQ(withBit(image.get(), 0), fromPlane(expected.get()));
        EXPECT_EQ(withBit(image.get(), 5).size(), static_cast<size_t>(image->width * image->height));
        EXPECT_EQ(op.changedBits(), 1u << 24);
    }

    // Tolerance 0 takes only the seed's exact colour; a seed outside does nothing at all.
    ImagePtr image = makeImage(4, 1, [](int x, int) { return x == 2 ? 0x000001u : 0u; });
    VMaskFillOp exact(QPoint(0, 0), 0, false, 0);
    exact.apply(image.get());
    EXPECT_EQ(withBit(image.get(), 0), (Pixels { { 0, 0 }, { 1, 0 } }));
    VMaskFillOp outside(QPoint(4, 0), 255, false, 0);
    outside.apply(image.get());
    EXPECT_EQ(outside.changedBits(), 0u);
}

TEST(MaskOp, BlitImportClearAndInvertTouchOnlyTheirBit)
{
    ImagePtr plane(vyk_image_new(VYK_PIXEL_GRAY8, 2, 2));
    const uint8_t values[4] = { 255, 0, 0x02, 0xfd };
    std::copy(values, values + 4, plane->pixels);

    ImagePtr image = blank(4, 3, 0x05);
    const VykRect at = { 3, 1, 5, 3 };
    VMaskBlitOp blit(plane.get(), &at, 1);
    blit.apply(image.get());
    // Bit 1 of each source byte lands from (3, 1) on; what falls outside is not written.
    EXPECT_EQ(maskAt(image.get(), 3, 1), 0x07);
    EXPECT_EQ(maskAt(image.get(), 3, 2), 0x07);
    EXPECT_EQ(maskAt(image.get(), 2, 1), 0x05);
    EXPECT_TRUE(sameRect(blit.changedRect(), rect(3, 1, 4, 3)));

    ImagePtr target = blank(2, 2, 0x0f);
    VMaskImportOp import(plane.get(), 0);
    import.apply(target.get());
    EXPECT_EQ(maskAt(target.get(), 0, 0), 0x0f);
    EXPECT_EQ(maskAt(target.get(), 1, 0), 0x0e);
    EXPECT_EQ(maskAt(target.get(), 0, 1), 0x0e);
    EXPECT_EQ(maskAt(target.get(), 1, 1), 0x0f);

    // A source that is not gray copies nothing, yet reports.
    ImagePtr colour = blank(2, 2, 0);
    ImagePtr untouched = blank(2, 2, 0x0f);
    VMaskImportOp wrong(colour.get(), 0);
    wrong.apply(untouched.get());
    EXPECT_EQ(withBit(untouched.get(), 0).size(), 4u);
    EXPECT_EQ(wrong.changedBits(), 1u << 24);

    ImagePtr cleared = blank(3, 3, 0x0b);
    VMaskClearOp clear(true, 3);
    clear.apply(cleared.get());
    EXPECT_EQ(maskAt(cleared.get(), 1, 1), 0x03);
    VMaskClearOp fill(false, 2);
    fill.apply(cleared.get());
    EXPECT_EQ(maskAt(cleared.get(), 2, 2), 0x07);

    ImagePtr pattern = makeImage(3, 3, [](int x, int y) { return uint32_t((x + y) & 0x0f) << 24; });
    ImagePtr original = makeImage(3, 3, [](int x, int y) { return uint32_t((x + y) & 0x0f) << 24; });
    VMaskInvertOp invert(1);
    invert.apply(pattern.get());
    EXPECT_NE(withBit(pattern.get(), 1), withBit(original.get(), 1));
    invert.apply(pattern.get());
    EXPECT_EQ(std::vector<uint8_t>(pattern->pixels, pattern->pixels + 36),
        std::vector<uint8_t>(original->pixels, original->pixels + 36));
}

TEST(MaskOp, NamesAndIconsNeverFail)
{
    VMaskPenOp pen(QRect(), false, 0);
    VMaskFillOp fill(QPoint(), 0, false, 0);
    EXPECT_EQ(pen.name(), QStringLiteral("pen"));
    EXPECT_EQ(fill.name(), QStringLiteral("fill"));
    // Pictures nobody registered yet come back from the registry, never a failure.
    fill.icon();
    pen.icon();
    EXPECT_EQ(pen.changedBits(), 0u);
}

} // namespace
