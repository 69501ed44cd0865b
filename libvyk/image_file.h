// Image file types and the codec dispatch: reading and writing images by numeric file type on any
// stream, and loading and saving them by file name with the codec chosen by the extension.
//
// Read functions return a new image owned by the caller (vyk_image_free); write functions return 1
// on success and 0 on failure. Failures leave their reason in the image error code (image.h).
// Saving by file name writes a temporary file beside the target and renames it over the target
// only when everything was written, so a failed save leaves an existing file as it was.
//
// The decoder size limit is process-wide; everything else keeps no state, and loads and saves may
// run on several threads at once.
#pragma once

#include "libvyk/image.h"

#include <cstdint>

struct VykStream;

enum {
    VYK_IMAGE_FILE_UNKNOWN = 0,
    VYK_IMAGE_FILE_BMP = 1,
    VYK_IMAGE_FILE_JPEG = 2,
    VYK_IMAGE_FILE_PCD = 3,
    VYK_IMAGE_FILE_PNG = 4,
    VYK_IMAGE_FILE_PSD = 5,
    VYK_IMAGE_FILE_TIFF = 6,
    VYK_IMAGE_FILE_TGA = 7,
    VYK_IMAGE_FILE_XPM = 8,
};

// The file type of an extension ("jpg", ".TIF"; one leading dot skipped, compared without case),
// or 0.
int vyk_image_type_from_ext(const char* extension);

// Reads an image of the type; a nonzero format converts the result to it (red and blue swapped in
// place between RGB and BGR orders, vyk_image_convert otherwise). A type without reader: error 3.
VykImage* vyk_image_read(VykStream* stream, int type, VykPixelFormat format);
// Writes the image as the type (JPEG at quality 95, PNG at the default level). Unknown type:
// error 3. The PhotoCD type has no writer: 0 without an error code.
int vyk_image_write(const VykImage* image, VykStream* stream, int type);

// By file name: error 3 for a name without a known extension, 2 when the file cannot be opened.
VykImage* vyk_image_load(const char* path, VykPixelFormat format);
// A failed save reports 3 (type or pixel format refused), 2 (file cannot be made) or the codec's
// code, 8 when the codec gave none; the target is untouched then.
int vyk_image_save(const VykImage* image, const char* path);

// The largest width x height any decoder accepts (default 1 << 28); larger images fail with
// error 1 before their pixels are allocated. Values below 1 are taken as 1.
void vyk_image_set_max_pixels(int64_t count);
int64_t vyk_image_get_max_pixels(void);

// For the codecs: 1 when width and height are positive and their product is within the limit.
int vyk_image_size_allowed(int64_t width, int64_t height);
// For the codecs: 1 when at least count more bytes can be read from the stream's current
// position (the last of them is read once); the position is unchanged afterwards.
int vyk_image_stream_holds(VykStream* stream, int64_t count);
