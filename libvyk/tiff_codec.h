// TIFF reading and writing over a VykStream, with libtiff doing the format work.
//
// Reading decodes the first image of anything libtiff's RGBA reader understands into a 32-bit
// image with red, green, blue and alpha bytes in that memory order (RGBA-32 on little-endian
// hosts), top row first. Writing produces uncompressed 8-bit files from gray-8, RGB, RGBA and
// YCbCr images (studio-range YCbCr is written unsubsampled with its reference range, so any
// reader restores the colours). The stream functions never close their stream; the file wrappers
// save through a temporary file (image_file.h). Every function is reentrant.
#pragma once

#include "libvyk/image.h"

struct VykStream;

// Null: error 2 when the data is not a TIFF file, 8 when decoding fails, 1 for images beyond the
// decoder size limit or out of memory.
VykImage* vyk_image_read_tiff(VykStream* stream);
// 1, or 0: error 3 for a refused format (nothing written), 1 when a conversion fails, no code
// for a failed write.
int vyk_image_write_tiff(const VykImage* image, VykStream* stream);
// Null or 0 when the file cannot be opened or made (no error code).
VykImage* vyk_image_load_tiff(const char* path);
int vyk_image_save_tiff(const VykImage* image, const char* path);
