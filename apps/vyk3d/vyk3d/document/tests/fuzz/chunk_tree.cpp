#include "apps/vyk3d/vyk3d/document/tests/fuzz/chunk_tree.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace chunk_tree {

namespace {

constexpr uint8_t kPngSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
constexpr uint32_t kIhdr = 0x49484452u;
constexpr uint32_t kIdat = 0x49444154u;
// PNG chunk types a PNG chunk may be given: the critical ones and the ancillary ones the decoder
// looks at.
constexpr uint32_t kPngTypes[] = { kIhdr, 0x504c5445u /* PLTE */, kIdat, 0x49454e44u /* IEND */,
    0x74524e53u /* tRNS */, 0x67414d41u /* gAMA */, 0x73524742u /* sRGB */, 0x69434350u /* iCCP */,
    0x73424954u /* sBIT */, 0x624b4744u /* bKGD */, 0x70485973u /* pHYs */, 0x74455874u /* tEXt */ };
// Bounds of what a mutation may make of one piece: a leaf grows by at most about its own size, the
// pixels of an embedded picture are inflated only up to this.
constexpr size_t kMaxGrowth = 64;
constexpr size_t kMaxPixelBytes = size_t { 1 } << 22;
// One mutation in kPlainOneIn is a plain byte mutation of the whole input, so that damage the tree
// cannot express (a wrong size, a broken CRC) still occurs.
constexpr unsigned kPlainOneIn = 8;
constexpr int kAttempts = 4;

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void put_le32(std::vector<uint8_t>& out, uint32_t v)
{
    const uint8_t bytes[4] = { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24) };
    out.insert(out.end(), bytes, bytes + 4);
}

void put_be32(std::vector<uint8_t>& out, uint32_t v)
{
    const uint8_t bytes[4] = { uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v) };
    out.insert(out.end(), bytes, bytes + 4);
}

size_t parse_chunks(const uint8_t* data, size_t size, int depth, std::vector<Node>* out);

void parse_png(const uint8_t* data, size_t size, Node* node)
{
    node->form = Node::Png;
    size_t at = sizeof kPngSignature;
    while (size - at >= 12) {
        const uint32_t length = be32(data + at);
        if (length > size - at - 12)
            break;
        Node chunk;
        chunk.tag = be32(data + at + 4);
        chunk.bytes.assign(data + at + 8, data + at + 8 + length);
        node->children.push_back(std::move(chunk));
        at += 12 + size_t { length };
    }
    node->bytes.assign(data + at, data + size);
}

void parse_payload(const uint8_t* data, size_t size, int depth, Node* node)
{
    if (size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0) {
        parse_png(data, size, node);
        return;
    }
    if (size >= 8 && depth < kMaxDepth) {
        if (parse_chunks(data, size, depth + 1, &node->children) == size) {
            node->form = Node::Container;
            return;
        }
        node->children.clear();
    }
    node->form = Node::Leaf;
    node->bytes.assign(data, data + size);
}

// The whole chunks data begins with, appended to out; returns the bytes they take.
size_t parse_chunks(const uint8_t* data, size_t size, int depth, std::vector<Node>* out)
{
    size_t at = 0;
    while (size - at >= 8) {
        const uint32_t length = le32(data + at + 4);
        if (length < 8 || length > size - at)
            break;
        Node node;
        node.tag = le32(data + at);
        parse_payload(data + at + 8, length - 8, depth, &node);
        out->push_back(std::move(node));
        at += length;
    }
    return at;
}

void write_node(const Node& node, std::vector<uint8_t>& out);

void write_payload(const Node& node, std::vector<uint8_t>& out)
{
    switch (node.form) {
    case Node::Leaf:
        out.insert(out.end(), node.bytes.begin(), node.bytes.end());
        break;
    case Node::Container:
        for (const Node& child : node.children)
            write_node(child, out);
        break;
    case Node::Png:
        out.insert(out.end(), kPngSignature, kPngSignature + sizeof kPngSignature);
        for (const Node& chunk : node.children) {
            put_be32(out, static_cast<uint32_t>(chunk.bytes.size()));
            const size_t type = out.size();
            put_be32(out, chunk.tag);
            out.insert(out.end(), chunk.bytes.begin(), chunk.bytes.end());
            const uLong crc
                = crc32(crc32(0, Z_NULL, 0), out.data() + type, static_cast<uInt>(out.size() - type));
            put_be32(out, static_cast<uint32_t>(crc));
        }
        out.insert(out.end(), node.bytes.begin(), node.bytes.end());
        break;
    }
}

void write_node(const Node& node, std::vector<uint8_t>& out)
{
    const size_t start = out.size();
    put_le32(out, node.tag);
    put_le32(out, 0);
    write_payload(node, out);
    const uint32_t size = static_cast<uint32_t>(out.size() - start);
    for (int i = 0; i < 4; ++i)
        out[start + 4 + i] = uint8_t(size >> (8 * i));
}

// splitmix64: the mutations depend on the seed alone.
class Random
{
public:
    explicit Random(unsigned seed)
        : state_(seed)
    {
    }
    uint64_t next()
    {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // 0 for n 0.
    size_t below(size_t n) { return n ? static_cast<size_t>(next() % n) : 0; }
    bool one_in(unsigned n) { return below(n) == 0; }

private:
    uint64_t state_;
};

// A list of siblings in the tree: the top-level chunks, a container's children or a PNG's chunks.
struct List {
    std::vector<Node>* nodes;
    bool png;
};

// Every node with the list that holds it, in file order.
struct Place {
    List list;
    size_t index;
    Node& node() const { return (*list.nodes)[index]; }
};

void collect(List list, std::vector<Place>* places, std::vector<List>* lists)
{
    lists->push_back(list);
    for (size_t i = 0; i < list.nodes->size(); ++i) {
        places->push_back({ list, i });
        Node& node = (*list.nodes)[i];
        if (node.form != Node::Leaf)
            collect({ &node.children, node.form == Node::Png }, places, lists);
    }
}

void collect_tags(const std::vector<Node>& nodes, std::vector<uint32_t>* tags)
{
    for (const Node& node : nodes) {
        tags->push_back(node.tag);
        if (node.form == Node::Container)
            collect_tags(node.children, tags);
    }
}

// Mutates bytes within max_size (and at most about doubling them); false when nothing could be.
bool mutate_bytes(const Mutator& m, std::vector<uint8_t>& bytes, size_t max_size)
{
    const size_t size = bytes.size();
    const size_t limit = std::max(size, std::min(max_size, 2 * size + kMaxGrowth));
    if (limit == 0 || !m.bytes)
        return false;
    bytes.resize(limit);
    bytes.resize(std::min(limit, m.bytes(bytes.data(), size, limit)));
    return true;
}

// Inflates the picture's pixel data, mutates it and deflates it into one IDAT chunk: the decoder
// then gets past the checksums of the compressed stream. False when there is no data to inflate.
bool mutate_pixels(const Mutator& m, Node& png)
{
    std::vector<uint8_t> packed;
    size_t first = png.children.size();
    size_t bound = size_t { 1 } << 20;
    for (size_t i = 0; i < png.children.size(); ++i) {
        const Node& chunk = png.children[i];
        if (chunk.tag == kIdat) {
            first = std::min(first, i);
            packed.insert(packed.end(), chunk.bytes.begin(), chunk.bytes.end());
        } else if (chunk.tag == kIhdr && chunk.bytes.size() >= 8) {
            // Up to 8 bytes a pixel, and a filter byte a row in each of up to 8 interlace passes.
            const uint64_t w = be32(chunk.bytes.data()), h = be32(chunk.bytes.data() + 4);
            if (w > 0 && h > 0 && w < kMaxPixelBytes && h < kMaxPixelBytes)
                bound = static_cast<size_t>(std::min<uint64_t>(h * (8 * w + 8), kMaxPixelBytes));
        }
    }
    if (packed.empty())
        return false;
    std::vector<uint8_t> pixels(bound);
    uLongf length = bound;
    if (uncompress(pixels.data(), &length, packed.data(), static_cast<uLong>(packed.size())) != Z_OK)
        return false;
    pixels.resize(length);
    if (!mutate_bytes(m, pixels, length + kMaxGrowth))
        return false;
    uLongf packed_length = compressBound(static_cast<uLong>(pixels.size()));
    packed.resize(packed_length);
    if (compress2(packed.data(), &packed_length, pixels.data(), static_cast<uLong>(pixels.size()), 6) != Z_OK)
        return false;
    packed.resize(packed_length);
    png.children[first].bytes = std::move(packed);
    for (size_t i = png.children.size(); i-- > first + 1;) {
        if (png.children[i].tag == kIdat)
            png.children.erase(png.children.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return true;
}

Node fresh_leaf(Random& random, uint32_t tag)
{
    static constexpr size_t kSizes[] = { 0, 4, 8, 12, 16, 24, 32, 64 };
    Node node;
    node.tag = tag;
    node.bytes.resize(kSizes[random.below(std::size(kSizes))]);
    for (uint8_t& b : node.bytes)
        b = static_cast<uint8_t>(random.next());
    return node;
}

uint32_t pick_tag(const Mutator& m, Random& random, const std::vector<uint32_t>& seen)
{
    if (m.tag_count && (seen.empty() || random.one_in(2)))
        return m.tags[random.below(m.tag_count)];
    return seen.empty() ? static_cast<uint32_t>(random.next()) : seen[random.below(seen.size())];
}

enum Op { Bytes, Pixels, Flatten, Insert, Remove, Duplicate, Swap, Retag, OpCount };
constexpr int kOpWeights[OpCount] = { 8, 3, 1, 2, 2, 1, 1, 2 };

Op pick_op(Random& random)
{
    int total = 0;
    for (int w : kOpWeights)
        total += w;
    int r = static_cast<int>(random.below(static_cast<size_t>(total)));
    for (int op = 0; op < OpCount; ++op) {
        if (r < kOpWeights[op])
            return static_cast<Op>(op);
        r -= kOpWeights[op];
    }
    return Bytes;
}

// One place of those that pass the test, or null.
template <class Test> const Place* pick_place(Random& random, const std::vector<Place>& places, Test test)
{
    std::vector<const Place*> fit;
    for (const Place& place : places) {
        if (test(place))
            fit.push_back(&place);
    }
    return fit.empty() ? nullptr : fit[random.below(fit.size())];
}

template <class Test> const List* pick_list(Random& random, const std::vector<List>& lists, Test test)
{
    std::vector<const List*> fit;
    for (const List& list : lists) {
        if (test(list))
            fit.push_back(&list);
    }
    return fit.empty() ? nullptr : fit[random.below(fit.size())];
}

// Applies one operation to the tree; false when the tree offers no place for it. size is the
// tree's written size, max_size the bound of the result.
bool apply(const Mutator& m, Random& random, Op op, Tree& tree, size_t size, size_t max_size)
{
    std::vector<Place> places;
    std::vector<List> lists;
    collect({ &tree.chunks, false }, &places, &lists);
    const size_t room = max_size > size ? max_size - size : 0;
    switch (op) {
    case Bytes: {
        const Place* place
            = pick_place(random, places, [](const Place& p) { return p.node().form == Node::Leaf; });
        if (!place)
            return false;
        std::vector<uint8_t>& bytes = place->node().bytes;
        return mutate_bytes(m, bytes, bytes.size() + room);
    }
    case Pixels: {
        const Place* place
            = pick_place(random, places, [](const Place& p) { return p.node().form == Node::Png; });
        return place && mutate_pixels(m, place->node());
    }
    case Flatten: {
        // A record whose children are damaged inside an intact file.
        const Place* place = pick_place(
            random, places, [](const Place& p) { return !p.list.png && p.node().form != Node::Leaf; });
        if (!place)
            return false;
        Node& node = place->node();
        std::vector<uint8_t> payload;
        write_payload(node, payload);
        node.children.clear();
        node.form = Node::Leaf;
        node.bytes = std::move(payload);
        mutate_bytes(m, node.bytes, node.bytes.size() + room);
        return true;
    }
    case Insert: {
        const List* list = pick_list(random, lists, [](const List&) { return true; });
        std::vector<uint32_t> seen;
        collect_tags(tree.chunks, &seen);
        Node node;
        const Place* source
            = pick_place(random, places, [&](const Place& p) { return p.list.png == list->png; });
        if (list->png)
            node = source && random.one_in(2)
                ? source->node()
                : fresh_leaf(random, kPngTypes[random.below(std::size(kPngTypes))]);
        else
            node = source && random.one_in(2) ? source->node() : fresh_leaf(random, pick_tag(m, random, seen));
        const size_t at = random.below(list->nodes->size() + 1);
        list->nodes->insert(list->nodes->begin() + static_cast<std::ptrdiff_t>(at), std::move(node));
        return true;
    }
    case Remove: {
        if (places.empty())
            return false;
        const Place& place = places[random.below(places.size())];
        place.list.nodes->erase(place.list.nodes->begin() + static_cast<std::ptrdiff_t>(place.index));
        return true;
    }
    case Duplicate: {
        if (places.empty())
            return false;
        const Place& place = places[random.below(places.size())];
        Node copy = place.node();
        place.list.nodes->insert(
            place.list.nodes->begin() + static_cast<std::ptrdiff_t>(place.index), std::move(copy));
        return true;
    }
    case Swap: {
        const List* list = pick_list(random, lists, [](const List& l) { return l.nodes->size() >= 2; });
        if (!list)
            return false;
        const size_t a = random.below(list->nodes->size());
        const size_t b = random.below(list->nodes->size());
        std::swap((*list->nodes)[a], (*list->nodes)[b]);
        return a != b;
    }
    case Retag: {
        if (places.empty())
            return false;
        const Place& place = places[random.below(places.size())];
        if (place.list.png) {
            place.node().tag = kPngTypes[random.below(std::size(kPngTypes))];
        } else {
            std::vector<uint32_t> seen;
            collect_tags(tree.chunks, &seen);
            place.node().tag = pick_tag(m, random, seen);
        }
        return true;
    }
    case OpCount:
        break;
    }
    return false;
}

size_t plain(const Mutator& m, uint8_t* data, size_t size, size_t max_size)
{
    return m.bytes ? m.bytes(data, size, max_size) : size;
}

} // namespace

bool parse(const uint8_t* data, size_t size, Tree* tree)
{
    tree->chunks.clear();
    const size_t used = parse_chunks(data, size, 0, &tree->chunks);
    tree->tail.assign(data + used, data + size);
    return !tree->chunks.empty();
}

std::vector<uint8_t> write(const Tree& tree)
{
    std::vector<uint8_t> out;
    for (const Node& node : tree.chunks)
        write_node(node, out);
    out.insert(out.end(), tree.tail.begin(), tree.tail.end());
    return out;
}

size_t mutate(const Mutator& m, uint8_t* data, size_t size, size_t max_size, unsigned seed)
{
    Random random(seed);
    Tree tree;
    if (random.one_in(kPlainOneIn) || !parse(data, size, &tree))
        return plain(m, data, size, max_size);
    const size_t written = write(tree).size();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        Tree copy = tree;
        if (!apply(m, random, pick_op(random), copy, written, max_size))
            continue;
        const std::vector<uint8_t> out = write(copy);
        if (out.empty() || out.size() > max_size)
            continue;
        std::memcpy(data, out.data(), out.size());
        return out.size();
    }
    return plain(m, data, size, max_size);
}

size_t cross_over(const uint8_t* first, size_t first_size, const uint8_t* second, size_t second_size,
    uint8_t* out, size_t max_out, unsigned seed)
{
    Random random(seed);
    Tree into, from;
    if (!parse(first, first_size, &into) || !parse(second, second_size, &from))
        return 0;
    std::vector<Place> sources;
    std::vector<List> unused;
    collect({ &from.chunks, false }, &sources, &unused);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        Tree copy = into;
        std::vector<Place> places;
        std::vector<List> lists;
        collect({ &copy.chunks, false }, &places, &lists);
        const Place& source = sources[random.below(sources.size())];
        const List* list = pick_list(random, lists, [&](const List& l) { return l.png == source.list.png; });
        if (!list)
            continue;
        const size_t at = random.below(list->nodes->size() + 1);
        if (at < list->nodes->size() && random.one_in(2))
            (*list->nodes)[at] = source.node();
        else
            list->nodes->insert(list->nodes->begin() + static_cast<std::ptrdiff_t>(at), source.node());
        const std::vector<uint8_t> bytes = write(copy);
        if (bytes.empty() || bytes.size() > max_out)
            continue;
        std::memcpy(out, bytes.data(), bytes.size());
        return bytes.size();
    }
    return 0;
}

} // namespace chunk_tree
