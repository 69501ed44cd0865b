// PhotoCD image pack reader: one of the three lowest resolutions (1: 192 x 128, 2: 384 x 256,
// 3: 768 x 512) as an RGB-24 image owned by the caller, turned as the file's orientation says.
//
// The conversion tables are built once on first use and then only read; every function is safe
// from several threads.
#pragma once

#include "libvyk/image.h"

struct VykStream;

// Null for a resolution outside 1 to 3, a failed seek or a file without the image pack
// signature (no error code), and for truncated image data (error 8).
VykImage* vyk_image_read_pcd(VykStream* stream, int resolution);
VykImage* vyk_image_load_pcd(const char* path, int resolution);
// Three gray-8 images of one size (luma and the two chroma planes) to RGB-24; null otherwise.
VykImage* vyk_pcd_ycc_to_rgb(const VykImage* luma, const VykImage* c1, const VykImage* c2);
void vyk_pcd_init_tables(void);
