// PNG reading and writing over a VykStream, with libpng doing the format work.
//
// Reading returns a gray-8, RGB-24 or RGBA-32 image owned by the caller (16-bit samples keep
// their high byte, palettes expand to RGB, transparency to alpha where the file is in colour;
// gray files drop alpha). Writing takes gray-8, RGB-24, BGR-24, RGBA-32 and BGRA-32 at a zlib
// level (-1 the library's default, others clamped to 0..9). The stream functions never close
// their stream; the file wrappers save through a temporary file (image_file.h). Every function
// is reentrant.
#pragma once

#include "libvyk/image.h"

struct VykStream;

// Null for damaged or truncated data (no error code), images beyond the decoder size limit or
// out of memory (error 1).
VykImage* vyk_image_read_png(VykStream* stream);
// 1, or 0: error 3 for another pixel format (nothing written), no code for a failed write.
int vyk_image_write_png(const VykImage* image, VykStream* stream, int level);
// Null or 0, without an error code, when the file cannot be opened or made.
VykImage* vyk_image_load_png(const char* path);
int vyk_image_save_png(const VykImage* image, const char* path, int level);
