// The chunk tree of the project file's fuzz target (fuzz/chunk_tree.h): a saved project parses
// into its records and writes back byte for byte, and mutations on the tree keep every size and
// every embedded PNG's checksums, stay within the bound and depend on the seed alone.
#include "apps/vyk3d/vyk3d/document/image.h"
#include "apps/vyk3d/vyk3d/document/tests/fuzz/chunk_tree.h"
#include "project_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

using project_test::Bytes;
using project_test::chunk;
using project_test::operator+;

constexpr uint32_t kTagProject = 0x80443356u;

// A stand-in for the fuzzer's byte mutator, drawing from a state the test sets: overwrites a
// byte, or cuts the data or extends it by a few bytes.
uint64_t standInState = 0;

size_t standInMutate(uint8_t* data, size_t size, size_t max_size)
{
    standInState = standInState * 6364136223846793005ull + 1442695040888963407ull;
    const uint64_t r = standInState >> 16;
    switch (r % 3) {
    case 0:
        if (size > 0)
            data[(r >> 8) % size] ^= uint8_t(1 + (r >> 40) % 255);
        return size;
    case 1:
        return size > 0 ? size - 1 - (r >> 8) % size : 0;
    default: {
        const size_t n = std::min<size_t>(max_size, size + 1 + (r >> 8) % 8);
        std::fill(data + size, data + n, uint8_t(r >> 32));
        return n;
    }
    }
}

// A project with every kind of record: groups, images with PNG leaves, calibrations, markers,
// settings, a voxel model, meshes, an atlas and a texture.
Bytes savedProject()
{
    QTemporaryDir dir;
    VDocument doc;
    project_test::fillDocument(doc, 2, { QStringLiteral("turntable") }, 16, 12, 16, 8);
    const QString path = dir.filePath(QStringLiteral("p.v3d"));
    return doc.save(path) ? project_test::readFile(path) : Bytes();
}

// Whether the bytes are whole chunks with right sizes and PNG checksums throughout: then they
// parse into a tree that writes back to the same bytes.
bool wellFormed(const Bytes& bytes)
{
    chunk_tree::Tree tree;
    return chunk_tree::parse(bytes.data(), bytes.size(), &tree) && chunk_tree::write(tree) == bytes;
}

const chunk_tree::Node* findPng(const std::vector<chunk_tree::Node>& nodes)
{
    for (const chunk_tree::Node& node : nodes) {
        if (node.form == chunk_tree::Node::Png)
            return &node;
        if (const chunk_tree::Node* inner = findPng(node.children))
            return inner;
    }
    return nullptr;
}

Bytes mutated(const Bytes& input, size_t max_size, unsigned seed)
{
    static const uint32_t tags[] = { kTagProject, 0x80002000u, 0x2009u };
    const chunk_tree::Mutator mutator { standInMutate, tags, std::size(tags) };
    Bytes data(input);
    data.resize(std::max(max_size, input.size()));
    standInState = seed;
    data.resize(chunk_tree::mutate(mutator, data.data(), input.size(), max_size, seed));
    return data;
}

TEST(ChunkTree, SavedProjectParsesIntoItsRecordsAndWritesBackByteForByte)
{
    const Bytes file = savedProject();
    ASSERT_FALSE(file.empty());
    chunk_tree::Tree tree;
    ASSERT_TRUE(chunk_tree::parse(file.data(), file.size(), &tree));
    ASSERT_EQ(tree.chunks.size(), 1u);
    EXPECT_TRUE(tree.tail.empty());
    const chunk_tree::Node& project = tree.chunks[0];
    EXPECT_EQ(project.tag, kTagProject);
    ASSERT_EQ(project.form, chunk_tree::Node::Container);
    const auto image = std::find_if(project.children.begin(), project.children.end(),
        [](const chunk_tree::Node& n) { return n.tag == VCHUNK_IMAGE; });
    ASSERT_NE(image, project.children.end());
    EXPECT_EQ(image->form, chunk_tree::Node::Container);
    const chunk_tree::Node* png = findPng(image->children);
    ASSERT_NE(png, nullptr);
    ASSERT_FALSE(png->children.empty());
    EXPECT_EQ(png->children.front().tag, 0x49484452u); // IHDR
    EXPECT_EQ(chunk_tree::write(tree), file);

    // A file cut inside its first chunk has no tree; one with bytes after its last chunk keeps them.
    EXPECT_FALSE(chunk_tree::parse(file.data(), file.size() - 1, &tree));
    Bytes longer = file;
    longer.push_back(7);
    ASSERT_TRUE(chunk_tree::parse(longer.data(), longer.size(), &tree));
    EXPECT_EQ(tree.tail, Bytes { 7 });
    EXPECT_EQ(chunk_tree::write(tree), longer);
}

TEST(ChunkTree, MutationsKeepSizesAndChecksumsWithinTheBound)
{
    const Bytes file = savedProject();
    ASSERT_FALSE(file.empty());
    const size_t max_size = file.size() + 4096;
    int kept = 0, changed = 0;
    constexpr int kRuns = 400;
    for (unsigned seed = 1; seed <= kRuns; ++seed) {
        const Bytes out = mutated(file, max_size, seed);
        ASSERT_LE(out.size(), max_size) << seed;
        kept += wellFormed(out);
        changed += out != file;
    }
    // One mutation in eight is a plain byte mutation of the whole file, which may break a size or
    // a checksum.
    EXPECT_GE(kept, kRuns * 3 / 4);
    EXPECT_GE(changed, kRuns * 9 / 10);

    // A tight bound is kept too.
    for (unsigned seed = 1; seed <= 50; ++seed)
        EXPECT_LE(mutated(file, file.size(), seed).size(), file.size()) << seed;
}

TEST(ChunkTree, TheSameSeedGivesTheSameMutation)
{
    const Bytes file = savedProject();
    ASSERT_FALSE(file.empty());
    int differ = 0;
    for (unsigned seed = 1; seed <= 50; ++seed) {
        const Bytes a = mutated(file, file.size() + 4096, seed);
        EXPECT_EQ(mutated(file, file.size() + 4096, seed), a) << seed;
        differ += mutated(file, file.size() + 4096, seed + 1000) != a;
    }
    EXPECT_GE(differ, 45);
}

TEST(ChunkTree, InputWithoutAWholeChunkGetsAPlainMutation)
{
    const Bytes junk = { 1, 2, 3, 4, 5 };
    for (unsigned seed = 1; seed <= 10; ++seed) {
        const Bytes out = mutated(junk, 64, seed);
        EXPECT_LE(out.size(), 64u);
        EXPECT_NE(out, junk) << seed;
    }
}

TEST(ChunkTree, CrossOverPutsAChunkOfOneFileIntoTheOther)
{
    const Bytes file = savedProject();
    const Bytes small
        = chunk(kTagProject, chunk(0x1002u, Bytes(4, 0)) + chunk(0x80001400u, chunk(0x1450u, {})));
    ASSERT_FALSE(file.empty());
    Bytes out(file.size() + small.size());
    int grown = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const size_t n = chunk_tree::cross_over(
            small.data(), small.size(), file.data(), file.size(), out.data(), out.size(), seed);
        if (n == 0)
            continue;
        const Bytes result(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_TRUE(wellFormed(result)) << seed;
        grown += n > small.size();
    }
    EXPECT_GE(grown, 10);
    const Bytes junk = { 1, 2, 3 };
    EXPECT_EQ(
        chunk_tree::cross_over(junk.data(), junk.size(), file.data(), file.size(), out.data(), out.size(), 1),
        0u);
}

} // namespace
