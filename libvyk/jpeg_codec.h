// JPEG reading (full size or reduced for previews), writing and lossless re-orientation over
// VykStreams, with libjpeg doing the coding through 4096-byte stream buffers.
//
// Readers return a new image owned by the caller: gray-8 or RGB-24 at full size; gray-8 or
// RGBA-32 (alpha 0) when scaled. Writers take gray-8, RGB-24 and studio-range YCbCr-24 as they
// are and indexed-8, BGR-24, RGBA-32, BGRA-32 and YCbCr with alpha as RGB. Library errors print
// the library's message and fail without an image error code. The stream functions never close
// their streams; the file wrappers save through a temporary file (image_file.h). Every function
// is reentrant.
#pragma once

#include "libvyk/image.h"

struct VykStream;

// Null for damaged data or an empty stream (no code), more than three components (error 3),
// images beyond the decoder size limit or out of memory (error 1). Damaged is also a picture that
// would decode only in part: data that end before its last rows or scans, or coded data that
// stop decoding. A file that lacks only its end marker still decodes, in one scan or several.
// Reports progress on the stream's tracker.
VykImage* vyk_image_read_jpeg(VykStream* stream);
// Decodes at 1/1, 1/2, 1/4 or 1/8 with the fast integer DCT: the scale halves while twice the
// scaled width and height both exceed the wanted ones. Fails as the full-size reader does.
VykImage* vyk_image_read_jpeg_scaled(VykStream* stream, unsigned wanted_width, unsigned wanted_height);
// Quality is clamped to 1..100. 1, or 0: error 3 for a refused format, 1 when a conversion fails.
int vyk_image_write_jpeg(const VykImage* image, VykStream* stream, int quality);

// Re-orients JPEG data without decoding it, keeping every marker: codes 1 and 6 rotate by 270
// degrees, 2 and 5 by 180, 3 and 4 by 90 clockwise, 7 flip left-right, 8 flip top-bottom,
// 9 transpose, 10 transverse; other codes copy. 1, or 0 on failure.
int vyk_jpeg_transform(VykStream* source, VykStream* destination, int code);
// The library's transformation for an orientation code (TurboJPEG's operation numbers, which
// equal the classic transformation codes).
int vyk_jpeg_transform_code(int code);

// Null or 0, without an error code, when the file cannot be opened or made.
VykImage* vyk_image_load_jpeg(const char* path);
// The scaled reader for a 320 x 240 preview.
VykImage* vyk_image_load_jpeg_preview(const char* path);
int vyk_image_save_jpeg(const VykImage* image, const char* path, int quality);
