// TGA reading and writing over a VykStream (little endian).
//
// Reading accepts colour-mapped and true-colour files, raw or run-length coded (types 1, 2, 9,
// 10), of 8, 24 and 32 bits per pixel, in any origin corner, and returns an indexed-8, BGR-24 or
// BGRA-32 image owned by the caller. Writing produces uncompressed top-left files. The stream
// functions never close their stream; the file wrappers save through a temporary file
// (image_file.h). Failures set the image error code. All functions are reentrant.
#pragma once

#include "libvyk/image.h"

struct VykStream;

// Null on failure: 3 unsupported image type, 9 unsupported depth, 10 bad colour map, 5 a zero
// size, 1 too large or out of memory, 8 truncated data or runs past the last pixel.
VykImage* vyk_image_read_tga(VykStream* stream);
// 1, or 0: error 3 for a format without TGA layout (nothing written), 8 when a write fails.
int vyk_image_write_tga(const VykImage* image, VykStream* stream);
// Error 2 when the file cannot be opened or made.
VykImage* vyk_image_load_tga(const char* path);
int vyk_image_save_tga(const VykImage* image, const char* path);
