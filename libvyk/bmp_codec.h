// BMP reading and writing, and the XPM text writer, over a VykStream.
//
// Reading accepts uncompressed files of 1, 8, 24 and 32 bits per pixel and returns indexed-8,
// BGR-24 or BGRA-32 images owned by the caller; writing produces 8-bit (with a 256-entry palette),
// 24-bit or 32-bit bottom-up files. The stream functions never close their stream; the file
// wrappers save through a temporary file (image_file.h). Failures set the image error code. All
// functions are reentrant.
#pragma once

#include "libvyk/image.h"

struct VykStream;

// Null on failure: 5 not a BMP or impossible header values, 3 unsupported planes, compression or
// depth, 1 too large or out of memory, 8 truncated or unreadable data.
VykImage* vyk_image_read_bmp(VykStream* stream);
// 1, or 0: error 3 for a format without BMP layout, 8 when a write fails.
int vyk_image_write_bmp(const VykImage* image, VykStream* stream);
// Error 2 when the file cannot be opened or made.
VykImage* vyk_image_load_bmp(const char* path);
int vyk_image_save_bmp(const VykImage* image, const char* path);

// Writes the image, quantised to at most 256 colours plus a transparent entry, as an XPM text
// image whose array is called name (characters outside A-Z, a-z, 0-9 and _ become _). 1, or 0
// when the conversion or a write fails.
int vyk_image_write_xpm(const VykImage* image, VykStream* stream, const char* name);
// Fills codes[i] (0-terminated, one or two letters) for the indices 0 to largest + 1 of an
// indexed-8 image, where largest is the largest index any pixel uses; returns largest + 2, the
// number of colour entries (0 for an image that is not indexed-8).
int vyk_xpm_make_codes(const VykImage* image, char (*codes)[3]);
