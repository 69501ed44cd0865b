// The chunk tree of a project file, for the structure-aware mutator of the project file's fuzz
// target: an input is split into its chunks (little-endian tag and size, the size counting the
// 8-byte header), one node of the tree is changed, and the tree is written out again with every
// enclosing size recomputed. A byte mutation of the whole file rarely survives the nested sizes;
// a change made on the tree reaches the record readers.
//
// A chunk's payload is taken for children wherever it splits exactly into complete chunks (the
// file does not mark containers reliably: some tags from 0x40000000 up carry plain data and some
// smaller tags carry chunks). A payload that begins with the PNG signature is split into its PNG
// chunks (big-endian length, type, data, CRC), whose CRCs are recomputed on writing.
//
// Plain values and functions; reentrant. The byte mutator is passed in (the fuzzer's own in the
// fuzz target), so that the tree code builds and runs without the fuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace chunk_tree {

struct Node {
    enum Form : uint8_t {
        Leaf, // bytes is the payload
        Container, // children are chunks
        Png, // children are PNG chunks; bytes follow the last whole one
    };
    uint32_t tag = 0; // a PNG chunk: its type, the first letter in the high byte
    Form form = Leaf;
    std::vector<uint8_t> bytes; // a leaf's payload, a PNG chunk's data, the bytes after a PNG
    std::vector<Node> children;
};

// The chunks the input begins with, and the bytes after the last whole one.
struct Tree {
    std::vector<Node> chunks;
    std::vector<uint8_t> tail;
};

// False when the input does not begin with a whole chunk. Containers nest at most kMaxDepth deep;
// deeper payloads stay leaves.
constexpr int kMaxDepth = 24;
bool parse(const uint8_t* data, size_t size, Tree* tree);
// The file of the tree: every size recomputed, every PNG chunk with its CRC.
std::vector<uint8_t> write(const Tree& tree);

// Changes data[0, size) in place, within max_size bytes, and returns its new size (like
// LLVMFuzzerMutate).
using ByteMutator = size_t (*)(uint8_t* data, size_t size, size_t max_size);

struct Mutator {
    ByteMutator bytes = nullptr;
    // Tags a chunk may be given (besides those of the input itself).
    const uint32_t* tags = nullptr;
    size_t tag_count = 0;
};

// One change of the tree of data (a leaf's bytes, a PNG's pixels, a child inserted, deleted,
// duplicated or swapped, a tag replaced), written back into data; an input that does not parse,
// and now and then any input, gets a plain byte mutation. The same seed and input give the same
// result wherever the byte mutator does. Returns the new size, at most max_size.
size_t mutate(const Mutator& mutator, uint8_t* data, size_t size, size_t max_size, unsigned seed);
// A chunk of the second input put into the tree of the first (in place of a chunk or beside
// one), into out; 0 when either input does not parse or the result would not fit.
size_t cross_over(const uint8_t* first, size_t first_size, const uint8_t* second, size_t second_size,
    uint8_t* out, size_t max_out, unsigned seed);

} // namespace chunk_tree
