// Scan-line seed fill of a 4-connected image region, with membership and marking left to the
// caller's callbacks.
//
// The span stack is made for one call and freed at its end, so the depth is bounded only by
// memory. The fill touches the image only through the callbacks; it takes no lock and may run on
// any thread for an image that thread owns.
#pragma once

struct VykImage;

// test: nonzero when the pixel belongs to the region and is not yet marked; set: marks it. Both
// get the address of the pixel's first byte, its position and the caller's pointer. After set,
// test must answer 0 for that pixel.
typedef int (*VykFloodTest)(void* pixel, int x, int y, void* user);
typedef void (*VykFloodSet)(void* pixel, int x, int y, void* user);

// The number of pixels marked: 0 without a call of set when the seed lies outside the image or
// test rejects it (or when the span stack cannot be made).
int vyk_image_flood_fill(VykImage* image, int x, int y, VykFloodTest test, VykFloodSet set, void* user);
