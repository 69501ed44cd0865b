// The compressed block of the web-viewer scene file: a VykStream whose bytes travel as one zlib
// stream behind two words, the compressed size C and the raw size R, in the parent's byte order.
//
// Writing (mode 0) collects everything in memory (seek and tell work inside it); the close
// compresses at level 9 and writes C, R and the data to the parent. Reading (mode 1) reads C, R
// and the data at the parent's position at once, inflates them into an R-byte buffer and serves
// reads, seeks and tells from it. A write stream refuses reads and a read stream refuses writes.
//
// Reading is bounded: R may be at most VFK_ZSTREAM_MAX_RATIO times C (more than zlib can reach)
// and VFK_ZSTREAM_MAX_RAW bytes, the C bytes must be in the parent, and the data must inflate to
// exactly R bytes; otherwise the open fails.
//
// Ownership: the stream belongs to the caller and ends with vfk_zstream_close; the parent stays
// the caller's. One thread uses a stream at a time.
#pragma once

#include <cstdint>

struct VykStream;

constexpr int64_t VFK_ZSTREAM_MAX_RATIO = 1100;
constexpr int64_t VFK_ZSTREAM_MAX_RAW = int64_t(1) << 31;

// mode 0 write, 1 read; null when out of memory or, reading, when the block is damaged.
VykStream* vfk_zstream_open(VykStream* parent, int mode);
// Writing: compresses and writes the block; 1 when everything was written (also after a
// failure the stream is freed). Reading: frees the stream, 1. 0 for null.
int vfk_zstream_close(VykStream* stream);
