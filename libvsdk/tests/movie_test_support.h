// Helpers of the movie writer tests: frames, writing a movie into memory, and small independent
// readers of what the writers produce (SWF tags and shapes, QuickTime atoms and QT atom
// containers), written from the published formats rather than from the writers' code.
#pragma once

#include "libvyk/image.h"
#include "libvyk/jpeg_codec.h"
#include "libvyk/stream_memory.h"
#include "libvyk/tests/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace movie_test {

using Bytes = std::vector<uint8_t>;
using vyk_test::ImagePtr;
using StreamPtr = vyk_test::Owned<VykStream, vyk_memstream_free>;

// A smooth frame that differs with k, so every frame codes to other bytes.
inline ImagePtr make_frame(int w, int h, int k, VykPixelFormat format = VYK_PIXEL_RGB24)
{
    ImagePtr image(vyk_image_new(format, w, h));
    const int bpp = static_cast<int>(format >> 28);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = image->pixels + (static_cast<size_t>(y) * w + x) * bpp;
            const int rgb[3] = { (x * 255 / (w > 1 ? w - 1 : 1) + 16 * k) & 255,
                y * 255 / (h > 1 ? h - 1 : 1), (128 + 40 * k) & 255 };
            for (int c = 0; c < 3; ++c)
                p[(format >> (24 - 4 * c)) & 0xf] = static_cast<uint8_t>(rgb[c]);
            if (bpp == 4)
                p[(format >> 12) & 0xf] = 255;
        }
    return image;
}

// Runs write on a growing memory stream and returns what it wrote; result gets its return value.
inline Bytes write_to_memory(const std::function<int(VykStream*)>& write, int* result = nullptr)
{
    StreamPtr stream(vyk_memstream_new(nullptr, 0));
    const int r = write(stream.get());
    if (result)
        *result = r;
    const uint8_t* data = vyk_memstream_get_data(stream.get());
    return Bytes(data, data + vyk_memstream_get_size(stream.get()));
}

inline ImagePtr decode_jpeg(const uint8_t* data, size_t n)
{
    Bytes copy(data, data + n);
    StreamPtr stream(vyk_memstream_new(copy.data(), static_cast<int64_t>(copy.size())));
    return ImagePtr(vyk_image_read_jpeg(stream.get()));
}

inline uint32_t le16(const uint8_t* p)
{
    return p[0] | p[1] << 8;
}

inline uint32_t le32(const uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline uint32_t be16(const uint8_t* p)
{
    return p[0] << 8 | p[1];
}

inline uint32_t be32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

inline float bef32(const uint8_t* p)
{
    const uint32_t bits = be32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline std::string fourcc(uint32_t code)
{
    return { static_cast<char>(code >> 24), static_cast<char>(code >> 16), static_cast<char>(code >> 8),
        static_cast<char>(code) };
}

// ---- SWF ----

// Reads bit fields most significant bit first.
class BitReader
{
public:
    BitReader(const uint8_t* data, size_t size)
        : data_(data)
        , size_(size)
    {
    }
    uint32_t u(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            if (bit_ / 8 >= size_) {
                overrun = true;
                return 0;
            }
            v = v << 1 | ((data_[bit_ / 8] >> (7 - bit_ % 8)) & 1u);
            ++bit_;
        }
        return v;
    }
    int32_t s(int n)
    {
        if (n == 0)
            return 0;
        const uint32_t v = u(n);
        return n < 32 && (v >> (n - 1)) ? static_cast<int32_t>(v | ~((1u << n) - 1))
                                        : static_cast<int32_t>(v);
    }
    // Bytes used so far, the last one counted whole.
    size_t bytes_used() const { return (bit_ + 7) / 8; }
    bool overrun = false;

private:
    const uint8_t* data_;
    size_t size_;
    size_t bit_ = 0;
};

struct SwfRect {
    int32_t xmin, xmax, ymin, ymax;
    int bits;
};

inline SwfRect read_rect(BitReader& r)
{
    SwfRect rect {};
    rect.bits = static_cast<int>(r.u(5));
    rect.xmin = r.s(rect.bits);
    rect.xmax = r.s(rect.bits);
    rect.ymin = r.s(rect.bits);
    rect.ymax = r.s(rect.bits);
    return rect;
}

struct SwfTag {
    int code;
    uint32_t length;
    int header_size; // 2 short, 6 long
    size_t body; // offset of the body in the file
};

struct SwfFile {
    bool ok = false; // the header and every tag lie inside the file, ending with End at its end
    std::string signature;
    int version = 0;
    uint32_t length = 0;
    SwfRect frame {};
    uint32_t rate = 0; // 8.8 fixed point
    uint32_t count = 0;
    std::vector<SwfTag> tags;
};

inline SwfFile parse_swf(const Bytes& file)
{
    SwfFile swf;
    if (file.size() < 8)
        return swf;
    swf.signature.assign(file.begin(), file.begin() + 3);
    swf.version = file[3];
    swf.length = le32(&file[4]);
    BitReader r(&file[8], file.size() - 8);
    swf.frame = read_rect(r);
    size_t at = 8 + r.bytes_used();
    if (r.overrun || at + 4 > file.size())
        return swf;
    swf.rate = le16(&file[at]);
    swf.count = le16(&file[at + 2]);
    at += 4;
    while (at + 2 <= file.size()) {
        const uint32_t head = le16(&file[at]);
        SwfTag tag { static_cast<int>(head >> 6), head & 0x3f, 2, 0 };
        if (tag.length == 0x3f) {
            if (at + 6 > file.size())
                return swf;
            tag.length = le32(&file[at + 2]);
            tag.header_size = 6;
        }
        tag.body = at + tag.header_size;
        if (tag.body + tag.length > file.size())
            return swf;
        swf.tags.push_back(tag);
        at = tag.body + tag.length;
        if (tag.code == 0) {
            swf.ok = at == file.size();
            return swf;
        }
    }
    return swf;
}

// The parts of a DefineShape that the writer fills in.
struct SwfShape {
    bool ok = false;
    uint32_t id = 0;
    SwfRect bounds {};
    uint32_t fill_type = 0;
    uint32_t bitmap = 0;
    int32_t scale_x = 0, scale_y = 0; // 16.16
    bool rotates = false;
    int32_t translate_x = 0, translate_y = 0;
    uint32_t fill0 = 0, fill1 = 0; // fill styles chosen by the style change records
    std::vector<std::pair<int32_t, int32_t>> path; // pen positions, starting at the origin
};

inline SwfShape parse_shape(const uint8_t* body, size_t n)
{
    SwfShape shape;
    if (n < 3)
        return shape;
    shape.id = le16(body);
    BitReader r(body + 2, n - 2);
    shape.bounds = read_rect(r);
    size_t at = 2 + r.bytes_used();
    if (at + 4 > n || body[at] != 1)
        return shape;
    shape.fill_type = body[at + 1];
    shape.bitmap = le16(body + at + 2);
    at += 4;
    BitReader m(body + at, n - at);
    if (m.u(1)) {
        const int bits = static_cast<int>(m.u(5));
        shape.scale_x = m.s(bits);
        shape.scale_y = m.s(bits);
    }
    if (m.u(1)) {
        shape.rotates = true;
        const int bits = static_cast<int>(m.u(5));
        m.s(bits);
        m.s(bits);
    }
    const int tbits = static_cast<int>(m.u(5));
    shape.translate_x = m.s(tbits);
    shape.translate_y = m.s(tbits);
    at += m.bytes_used();
    if (at + 1 > n || body[at] != 0) // line styles
        return shape;
    ++at;
    BitReader b(body + at, n - at);
    const int fill_bits = static_cast<int>(b.u(4));
    const int line_bits = static_cast<int>(b.u(4));
    int32_t x = 0, y = 0;
    shape.path.push_back({ 0, 0 });
    while (!b.overrun) {
        if (b.u(1) == 0) {
            const uint32_t flags = b.u(5);
            if (flags == 0) {
                shape.ok = !b.overrun && at + b.bytes_used() == n;
                return shape;
            }
            if (flags & 0x10) // new styles: not written by us
                return shape;
            if (flags & 1) {
                const int mbits = static_cast<int>(b.u(5));
                x = b.s(mbits);
                y = b.s(mbits);
                shape.path.push_back({ x, y });
            }
            if (flags & 2)
                shape.fill0 = b.u(fill_bits);
            if (flags & 4)
                shape.fill1 = b.u(fill_bits);
            if (flags & 8)
                b.u(line_bits);
        } else if (b.u(1) == 1) {
            const int bits = static_cast<int>(b.u(4)) + 2;
            if (b.u(1)) {
                x += b.s(bits);
                y += b.s(bits);
            } else if (b.u(1)) {
                y += b.s(bits);
            } else {
                x += b.s(bits);
            }
            shape.path.push_back({ x, y });
        } else {
            return shape; // curves: not written by us
        }
    }
    return shape;
}

// ---- QuickTime ----

struct Atom {
    std::string path; // types from the top, '/'-separated; a repeated 'trak' gets its number
    uint32_t size;
    size_t offset; // of the header
};

inline bool is_container(const std::string& type)
{
    for (const char* t : { "moov", "trak", "edts", "tref", "mdia", "minf", "dinf", "stbl", "udta", "gmhd" })
        if (type == t)
            return true;
    return false;
}

// Every atom in file order; false when an atom does not fit its parent.
inline bool parse_atoms(
    const Bytes& file, size_t begin, size_t end, const std::string& parent, std::vector<Atom>& out)
{
    int traks = 0;
    while (begin < end) {
        if (end - begin < 8)
            return false;
        const uint32_t size = be32(&file[begin]);
        std::string type = fourcc(be32(&file[begin + 4]));
        if (size < 8 || size > end - begin)
            return false;
        std::string name = type == "trak" ? "trak" + std::to_string(++traks) : type;
        const std::string path = parent.empty() ? name : parent + "/" + name;
        out.push_back({ path, size, begin });
        if (is_container(type) && !parse_atoms(file, begin + 8, begin + size, path, out))
            return false;
        begin += size;
    }
    return true;
}

inline std::vector<Atom> atoms_of(const Bytes& file)
{
    std::vector<Atom> atoms;
    EXPECT_TRUE(parse_atoms(file, 0, file.size(), "", atoms));
    return atoms;
}

inline const Atom* find_atom(const std::vector<Atom>& atoms, const std::string& path)
{
    for (const Atom& a : atoms)
        if (a.path == path)
            return &a;
    return nullptr;
}

struct QtAtom {
    std::string path; // types from the root 'sean', '/'-separated
    uint32_t size;
    uint32_t id;
    uint32_t children;
    size_t data; // offset of the data (after the 20-byte header)
};

// The atoms of a QT atom container at offset begin of n bytes; false when the container header
// is not 12 zero bytes, the root is not 'sean', a child count disagrees or an atom overruns.
inline bool parse_qt_atoms(const Bytes& bytes, size_t begin, size_t n, std::vector<QtAtom>& out)
{
    if (n < 12 + 20)
        return false;
    for (size_t i = 0; i < 12; ++i)
        if (bytes[begin + i] != 0)
            return false;
    std::function<bool(size_t, size_t, const std::string&, uint32_t&)> walk
        = [&](size_t at, size_t end, const std::string& parent, uint32_t& count) {
              count = 0;
              while (at < end) {
                  if (end - at < 20)
                      return false;
                  QtAtom a;
                  a.size = be32(&bytes[at]);
                  a.path = (parent.empty() ? "" : parent + "/") + fourcc(be32(&bytes[at + 4]));
                  a.id = be32(&bytes[at + 8]);
                  a.children = be16(&bytes[at + 14]);
                  a.data = at + 20;
                  if (a.size < 20 || a.size > end - at || be16(&bytes[at + 12]) || be32(&bytes[at + 16]))
                      return false;
                  const size_t index = out.size();
                  out.push_back(a);
                  if (a.children) {
                      uint32_t found = 0;
                      if (!walk(at + 20, at + a.size, a.path, found) || found != a.children)
                          return false;
                  }
                  at += out[index].size;
                  ++count;
              }
              return true;
          };
    uint32_t roots = 0;
    return walk(begin + 12, begin + n, "", roots) && roots == 1 && out.front().path == "sean";
}

} // namespace movie_test
