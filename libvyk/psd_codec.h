// PSD reading and writing of the flattened image over a VykStream (big endian; the
// stream's byte order is restored afterwards).
//
// Reading accepts 8-bit grayscale (1 channel), RGB (3) and RGB with alpha (4), raw or PackBits,
// and returns a gray-8, RGB-24 or RGBA-32 image owned by the caller. Writing produces raw files.
// The stream functions never close their stream; the file wrappers save through a temporary file
// (image_file.h). No image error code is set. All functions are reentrant.
#pragma once

#include "libvyk/image.h"

struct VykStream;

VykImage* vyk_image_read_psd(VykStream* stream);
// Gray-8, RGB-24 and RGBA-32 are written as they are, other three-byte formats as RGB-24 and the
// rest as RGBA-32. 1, or 0 for a null image, a failed conversion or a failed write.
int vyk_image_write_psd(const VykImage* image, VykStream* stream);
VykImage* vyk_image_load_psd(const char* path);
int vyk_image_save_psd(const VykImage* image, const char* path);
