// The image leaf of the tagged chunk format: a leaf whose payload is a complete PNG file.
//
// Reading needs no function of its own: after vyk_chunk_next has stopped on the leaf, the stream
// stands on the PNG data and vyk_image_read_png (or vyk_image_read with the PNG type) decodes it.
// Reentrant; one thread uses a stream at a time.
#pragma once

#include "libvyk/image.h"

#include <cstdint>

struct VykStream;

// Writes the leaf (tag, 8 + length, the PNG bytes) in the stream's byte order. The image is
// encoded into memory first, so the header carries the exact length. 1, or 0 when the image
// cannot be encoded (nothing is written then), the PNG is too large for a chunk, or a write fails.
int vyk_chunk_write_image(uint32_t tag, const VykImage* image, VykStream* stream);
