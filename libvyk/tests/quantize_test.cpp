#include "libvyk/quantize.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct TreeDeleter {
    void operator()(VykOctree* tree) const { vyk_octree_free(tree); }
};
using TreePtr = std::unique_ptr<VykOctree, TreeDeleter>;

struct Colour {
    uint8_t c[3];
};

void add(VykOctree* tree, Colour colour, int times = 1)
{
    for (int i = 0; i < times; ++i)
        vyk_octree_add_color(tree, colour.c);
}

std::vector<uint8_t> entry(const uint8_t* palette, int i)
{
    return { palette[4 * i], palette[4 * i + 1], palette[4 * i + 2], palette[4 * i + 3] };
}

} // namespace

TEST(Octree, FewColoursKeepTheirOwnEntries)
{
    TreePtr tree(vyk_octree_new());
    ASSERT_TRUE(tree);
    std::vector<Colour> colours;
    for (int i = 0; i < 10; ++i)
        colours.push_back({ { static_cast<uint8_t>(i * 25), static_cast<uint8_t>(255 - i * 20),
            static_cast<uint8_t>(i * i) } });
    for (const Colour& c : colours)
        add(tree.get(), c, 3);
    vyk_octree_reduce(tree.get(), 256);
    EXPECT_EQ(vyk_octree_leaf_count(tree.get()), 10);
    uint8_t palette[1024] = {};
    ASSERT_EQ(vyk_octree_write_palette(tree.get(), palette), 10);
    for (const Colour& c : colours) {
        const int i = vyk_octree_lookup(tree.get(), c.c);
        EXPECT_EQ(entry(palette, i), (std::vector<uint8_t> { c.c[0], c.c[1], c.c[2], 0 }));
    }
}

TEST(Octree, MergesTheCheapestSiblingsFirst)
{
    // Three colours under one level-7 parent (they differ only in bit 0 of each byte).
    const Colour a { { 10, 20, 30 } }, b { { 11, 20, 30 } }, c { { 10, 21, 31 } };
    TreePtr tree(vyk_octree_new());
    add(tree.get(), a, 3);
    add(tree.get(), b, 1);
    add(tree.get(), c, 2);
    EXPECT_EQ(vyk_octree_leaf_count(tree.get()), 3);
    // Costs: a-c 18.44, a-b 37.9, c-b 19.83, so a and c merge.
    vyk_octree_reduce(tree.get(), 2);
    uint8_t palette[1024] = {};
    ASSERT_EQ(vyk_octree_write_palette(tree.get(), palette), 2);
    EXPECT_EQ(entry(palette, 0), (std::vector<uint8_t> { 10, 20, 30, 0 })); // (50, 102, 152) / 5
    EXPECT_EQ(entry(palette, 1), (std::vector<uint8_t> { 11, 20, 30, 0 }));
    EXPECT_EQ(vyk_octree_lookup(tree.get(), c.c), 0); // its own child is gone: the first existing one
    EXPECT_EQ(vyk_octree_lookup(tree.get(), b.c), 1);

    // Down to one leaf: the rest folds into the parent, the count-weighted mean of everything.
    vyk_octree_reduce(tree.get(), 1);
    ASSERT_EQ(vyk_octree_write_palette(tree.get(), palette), 1);
    EXPECT_EQ(entry(palette, 0), (std::vector<uint8_t> { 10, 20, 30, 0 })); // (61, 122, 182) / 6
}

TEST(Octree, AbsentColoursFollowTheFirstExistingChild)
{
    TreePtr tree(vyk_octree_new());
    add(tree.get(), { { 0, 0, 0 } });
    add(tree.get(), { { 255, 255, 255 } });
    uint8_t palette[1024];
    ASSERT_EQ(vyk_octree_write_palette(tree.get(), palette), 2);
    struct Case {
        Colour colour;
        int index;
    };
    const Case cases[] = {
        { { { 255, 0, 0 } }, 0 }, // root child 4 missing: child 0
        { { { 128, 128, 128 } }, 1 }, // root child 7 exists, then the only branch below it
        { { { 200, 255, 255 } }, 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(vyk_octree_lookup(tree.get(), c.colour.c), c.index);
}

TEST(Octree, SumsDoNotWrapAt32Bits)
{
    // 17 million white pixels sum to 4.3e9 per byte, past 2^32.
    TreePtr tree(vyk_octree_new());
    add(tree.get(), { { 255, 255, 255 } }, 17'000'000);
    add(tree.get(), { { 254, 255, 255 } }, 1);
    vyk_octree_reduce(tree.get(), 1);
    uint8_t palette[1024];
    ASSERT_EQ(vyk_octree_write_palette(tree.get(), palette), 1);
    EXPECT_EQ(entry(palette, 0), (std::vector<uint8_t> { 254, 255, 255, 0 })); // truncated mean
}

TEST(Octree, ReduceBelowOneLeafStopsAndFreeReleasesEveryNode)
{
    TreePtr tree(vyk_octree_new());
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 7)
            add(tree.get(),
                { { static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(r ^ g) } });
    EXPECT_GT(vyk_octree_leaf_count(tree.get()), 1000);
    vyk_octree_reduce(tree.get(), 0);
    EXPECT_EQ(vyk_octree_leaf_count(tree.get()), 1);
    // A second tree freed unreduced: the leak checker sees every node released.
    VykOctree* other = vyk_octree_new();
    for (int i = 0; i < 5000; ++i)
        add(other,
            { { static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 4), static_cast<uint8_t>(i * 7) } });
    vyk_octree_free(other);
    vyk_octree_free(nullptr);
}
