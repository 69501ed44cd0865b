#include "libvyk/chunk.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "libvyk/rect.h"
#include "libvyk/stream_memory.h"
#include "libvyk/ustring.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kRoot = 0x40000001;
constexpr uint32_t kInner = 0x40000002;
constexpr uint32_t kUnknownBox = 0x40000099;
constexpr uint32_t kByte = 0x10;
constexpr uint32_t kWord = 0x11;
constexpr uint32_t kText = 0x12;
constexpr uint32_t kUnknownLeaf = 0x99;

void put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

Bytes header(uint32_t tag, uint32_t size)
{
    Bytes b;
    put32(b, tag);
    put32(b, size);
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes leaf32(uint32_t tag, uint32_t value)
{
    Bytes b = header(tag, 12);
    put32(b, value);
    return b;
}

Bytes box(uint32_t tag, const Bytes& payload)
{
    return cat({ header(tag, static_cast<uint32_t>(8 + payload.size())), payload });
}

Bytes contents(VykStream* s)
{
    const uint8_t* data = vyk_memstream_get_data(s);
    return Bytes(data, data + vyk_memstream_get_size(s));
}

// A reader in the way every reader of the format works. It knows kRoot, kInner, kByte, kWord and
// kText, lists what it read, and fails when anything is damaged.
struct Reader {
    VykStream* s;
    std::vector<std::string> seen;
    int depth = 0;

    bool read_container(uint32_t tag)
    {
        VykChunk chunk;
        if (!vyk_chunk_open(&chunk, tag, s) || ++depth > 16)
            return false;
        bool ok = true;
        while (ok && vyk_chunk_next(&chunk, s)) {
            switch (chunk.tag) {
            case kInner:
                ok = read_container(kInner);
                break;
            case kByte:
                ok = chunk.size == 9;
                seen.push_back("byte " + std::to_string(vyk_stream_read_u8(s)));
                break;
            case kWord:
                ok = chunk.size == 12;
                seen.push_back("word " + std::to_string(vyk_stream_read_u32(s)));
                break;
            case kText: {
                VykString* text = vyk_string_new();
                ok = vyk_stream_read_string(s, text) && vyk_stream_tell(s) <= chunk.cursor;
                seen.push_back("text " + std::to_string(vyk_string_length(text)));
                vyk_string_free(text);
                break;
            }
            default:
                break;
            }
            ok = ok && !vyk_stream_error(s);
        }
        --depth;
        return ok && chunk.cursor == chunk.end && vyk_chunk_skip(&chunk, s);
    }
};

bool read_bytes(const Bytes& bytes, std::vector<std::string>* seen = nullptr)
{
    VykStream* s = vyk_memstream_new(const_cast<uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()));
    Reader reader { s, {} };
    bool ok = reader.read_container(kRoot);
    if (seen)
        *seen = reader.seen;
    vyk_memstream_free(s);
    return ok;
}

TEST(Chunk, NestedContainersGetBackPatchedSizesInEitherByteOrder)
{
    struct Case {
        int order;
        Bytes expected;
    } cases[] = {
        { 1,
            { 0x01, 0, 0, 0x40, 25, 0, 0, 0, 0x10, 0, 0, 0, 9, 0, 0, 0, 0xAB, 0x02, 0, 0, 0x40, 8, 0, 0,
                0 } },
        { 0,
            { 0x40, 0, 0, 0x01, 0, 0, 0, 25, 0, 0, 0, 0x10, 0, 0, 0, 9, 0xAB, 0x40, 0, 0, 0x02, 0, 0, 0,
                8 } },
    };
    for (const Case& c : cases) {
        VykStream* s = vyk_memstream_new(nullptr, 0);
        vyk_stream_set_byte_order(s, c.order);
        VykChunk root = {}, inner = {};
        ASSERT_TRUE(vyk_chunk_begin(&root, kRoot, s));
        ASSERT_TRUE(vyk_chunk_write_u8(kByte, 0xAB, s));
        ASSERT_TRUE(vyk_chunk_begin(&inner, kInner, s));
        ASSERT_TRUE(vyk_chunk_end(&inner, s));
        ASSERT_TRUE(vyk_chunk_end(&root, s));
        EXPECT_EQ(contents(s), c.expected) << "byte order " << c.order;
        EXPECT_EQ(vyk_stream_tell(s), 25) << "the writer continues behind the container";
        vyk_memstream_free(s);
    }
}

TEST(Chunk, LeavesHaveTheirFixedSizes)
{
    const double d[16] = {};
    VykRect rect = { 1, 2, 3, 4 };
    VykString* empty = vyk_string_new();
    VykString* five = vyk_string_new_latin1("fives");
    struct Case {
        const char* name;
        std::function<int(VykStream*)> write;
        uint32_t size;
    } cases[] = {
        { "flag", [](VykStream* s) { return vyk_chunk_write_flag(1, 7, s); }, 8 },
        { "u8", [](VykStream* s) { return vyk_chunk_write_u8(1, 7, s); }, 9 },
        { "u32", [](VykStream* s) { return vyk_chunk_write_u32(1, 7, s); }, 12 },
        { "s32", [](VykStream* s) { return vyk_chunk_write_s32(1, -7, s); }, 12 },
        { "float", [](VykStream* s) { return vyk_chunk_write_float(1, 7, s); }, 12 },
        { "double", [](VykStream* s) { return vyk_chunk_write_double(1, 7, s); }, 16 },
        { "doubles 5", [&](VykStream* s) { return vyk_chunk_write_doubles(1, 5, d, s); }, 48 },
        { "doubles 0", [&](VykStream* s) { return vyk_chunk_write_doubles(1, 0, d, s); }, 8 },
        { "vec2", [&](VykStream* s) { return vyk_chunk_write_vec2(1, d, s); }, 24 },
        { "vec3", [&](VykStream* s) { return vyk_chunk_write_vec3(1, d, s); }, 32 },
        { "vec4", [&](VykStream* s) { return vyk_chunk_write_vec4(1, d, s); }, 40 },
        { "mat3", [&](VykStream* s) { return vyk_chunk_write_mat3(1, d, s); }, 80 },
        { "mat4", [&](VykStream* s) { return vyk_chunk_write_mat4(1, d, s); }, 136 },
        { "rect", [&](VykStream* s) { return vyk_chunk_write_rect(1, &rect, s); }, 24 },
        { "empty string", [&](VykStream* s) { return vyk_chunk_write_string(1, empty, s); }, 10 },
        { "string", [&](VykStream* s) { return vyk_chunk_write_string(1, five, s); }, 20 },
        { "cstring", [](VykStream* s) { return vyk_chunk_write_cstring(1, "abc", s); }, 12 },
    };
    for (const Case& c : cases) {
        VykStream* s = vyk_memstream_new(nullptr, 0);
        EXPECT_TRUE(c.write(s)) << c.name;
        EXPECT_EQ(vyk_memstream_get_size(s), c.size) << c.name;
        vyk_stream_seek(s, 0, 0);
        VykChunk chunk;
        EXPECT_TRUE(vyk_chunk_open(&chunk, 1, s)) << c.name;
        EXPECT_EQ(chunk.size, c.size) << c.name;
        vyk_memstream_free(s);

        uint8_t small[11];
        s = vyk_memstream_new(small, sizeof small);
        if (c.size > sizeof small) {
            EXPECT_FALSE(c.write(s)) << c.name << " into a full stream";
        }
        vyk_memstream_free(s);
        EXPECT_FALSE(c.write(nullptr)) << c.name;
    }
    vyk_string_free(empty);
    vyk_string_free(five);
}

TEST(Chunk, ZeroFlagsAndZeroTagsWriteNothing)
{
    VykStream* s = vyk_memstream_new(nullptr, 0);
    EXPECT_TRUE(vyk_chunk_write_flag(1, 0, s));
    VykChunk chunk = {};
    EXPECT_FALSE(vyk_chunk_begin(&chunk, 0, s));
    EXPECT_EQ(vyk_memstream_get_size(s), 0);
    chunk.tag = kRoot;
    EXPECT_TRUE(vyk_chunk_begin(&chunk, 0, s)) << "the record's own tag is used";
    EXPECT_TRUE(vyk_chunk_end(&chunk, s));
    EXPECT_EQ(contents(s), header(kRoot, 8));
    vyk_memstream_free(s);
}

TEST(Chunk, ReadersSkipUnknownChunksAndLandBehindTheContainer)
{
    Bytes file
        = cat({ box(kRoot,
                    cat({ leaf32(kWord, 5), leaf32(kUnknownLeaf, 6), box(kUnknownBox, leaf32(kWord, 99)),
                        box(kInner, cat({ header(kByte, 9), Bytes { 7 } })), leaf32(kWord, 8) })),
            leaf32(kWord, 1234) });
    VykStream* s = vyk_memstream_new(file.data(), static_cast<int64_t>(file.size()));
    Reader reader { s, {} };
    EXPECT_TRUE(reader.read_container(kRoot));
    EXPECT_EQ(reader.seen, (std::vector<std::string> { "word 5", "byte 7", "word 8" }));
    VykChunk next;
    EXPECT_TRUE(vyk_chunk_open(&next, kWord, s));
    EXPECT_EQ(vyk_stream_read_u32(s), 1234u);
    vyk_memstream_free(s);
}

TEST(Chunk, EmptyContainerAndTagChecks)
{
    Bytes file = cat({ box(kRoot, {}), leaf32(kWord, 1) });
    VykStream* s = vyk_memstream_new(file.data(), static_cast<int64_t>(file.size()));
    VykChunk chunk;
    ASSERT_TRUE(vyk_chunk_open(&chunk, 0, s)) << "tag 0 accepts any chunk";
    EXPECT_FALSE(vyk_chunk_next(&chunk, s));
    EXPECT_TRUE(vyk_chunk_skip(&chunk, s));
    EXPECT_EQ(vyk_stream_tell(s), 8);
    EXPECT_FALSE(vyk_chunk_expect(&chunk, kRoot, s));
    EXPECT_EQ(chunk.tag, kWord);
    EXPECT_EQ(vyk_stream_tell(s), 16) << "a wrong tag still consumes the header";
    vyk_memstream_free(s);
}

TEST(Chunk, DamagedInputFailsCleanly)
{
    Bytes text_without_end = cat({ header(kText, 12), Bytes { 'a', 0, 'b', 0 } });
    Bytes padding = cat({ leaf32(kWord, 1), leaf32(kWord, 2), leaf32(kWord, 3), leaf32(kWord, 4) });
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        { "leaf size 4", box(kRoot, cat({ header(kWord, 4), Bytes { 0, 0, 0, 0 } })) },
        { "leaf size 0", box(kRoot, cat({ header(kWord, 0), leaf32(kWord, 1) })) },
        // Data follows the root in these two, so only the container's end can catch the child.
        { "child larger than its container",
            cat({ box(kRoot, cat({ header(kUnknownLeaf, 20), Bytes(4) })), padding }) },
        { "container child larger than its container",
            cat({ box(kRoot, cat({ header(kInner, 40), leaf32(kWord, 1) })), padding }) },
        { "container larger than the data", cat({ header(kRoot, 64), leaf32(kWord, 1) }) },
        { "size that would wrap", cat({ header(kRoot, 0xFFFFFFFF), leaf32(kWord, 1) }) },
        { "leaf size that would wrap", box(kRoot, cat({ header(kWord, 0xFFFFFFF8), Bytes(4) })) },
        { "bytes left over in a container", box(kRoot, cat({ leaf32(kWord, 1), Bytes { 1, 2, 3 } })) },
        { "string without terminator, more chunks behind",
            box(kRoot, cat({ text_without_end, leaf32(kWord, 1) })) },
        { "string without terminator at the end", cat({ header(kRoot, 20), text_without_end }) },
        { "wrong leaf size", box(kRoot, cat({ header(kByte, 12), Bytes(4) })) },
        { "empty input", {} },
    };
    for (const Case& c : cases)
        EXPECT_FALSE(read_bytes(c.bytes)) << c.name;
}

TEST(Chunk, EveryTruncationOfAValidFileFails)
{
    VykStream* s = vyk_memstream_new(nullptr, 0);
    VykChunk root = {}, inner = {};
    VykString* text = vyk_string_new_latin1("text");
    vyk_chunk_begin(&root, kRoot, s);
    vyk_chunk_write_u32(kWord, 42, s);
    vyk_chunk_begin(&inner, kInner, s);
    vyk_chunk_write_string(kText, text, s);
    vyk_chunk_write_u8(kByte, 3, s);
    vyk_chunk_end(&inner, s);
    vyk_chunk_end(&root, s);
    vyk_string_free(text);
    Bytes file = contents(s);
    vyk_memstream_free(s);

    std::vector<std::string> seen;
    ASSERT_TRUE(read_bytes(file, &seen));
    EXPECT_EQ(seen, (std::vector<std::string> { "word 42", "text 4", "byte 3" }));
    for (size_t n = 0; n < file.size(); ++n)
        EXPECT_FALSE(read_bytes(Bytes(file.begin(), file.begin() + static_cast<long>(n)))) << n;
}

// A stream that only counts positions, to reach sizes beyond 32 bits without the memory.
struct Counter {
    int64_t position = 0;
    int64_t end = 0;
};

VykStream* counting_stream(Counter* counter)
{
    return vyk_stream_new(
        counter, nullptr,
        [](void* h, int64_t offset, int whence) {
            auto* c = static_cast<Counter*>(h);
            c->position = (whence == 0 ? 0 : whence == 1 ? c->position : c->end) + offset;
            return 1;
        },
        [](void* h) { return static_cast<Counter*>(h)->position; }, nullptr,
        [](void* h, const void*, int64_t count) {
            auto* c = static_cast<Counter*>(h);
            c->position += count;
            if (c->position > c->end)
                c->end = c->position;
            return count;
        });
}

TEST(Chunk, AChunkBeyond32BitsFailsTheWrite)
{
    Counter counter;
    VykStream* s = counting_stream(&counter);
    VykChunk chunk = {};
    ASSERT_TRUE(vyk_chunk_begin(&chunk, kRoot, s));
    vyk_stream_seek(s, 0xFFFFFFFFll, 0);
    EXPECT_TRUE(vyk_chunk_end(&chunk, s)) << "the largest size that fits";
    vyk_stream_seek(s, 0x100000000ll, 0);
    EXPECT_FALSE(vyk_chunk_end(&chunk, s));
    vyk_stream_free(s);
}

} // namespace
