// Pixel format conversion, cloning and colour quantisation of images.
//
// Every function returns a new image owned by the caller (vyk_image_free) and never changes its
// source. Conversions are exact integer arithmetic; each (target, source) pair has its own loop.
// Failures set the image error code (per thread) as described below. All functions may run on any
// thread, several at once on different images.
#pragma once

#include "libvyk/image.h"

// A new image of the same size in format. Null with error 6 for a null image or a zero format
// word; null without touching the error code for a format word that is not one of the twelve.
// Indexed-8 targets are quantised to 256 colours.
VykImage* vyk_image_convert(const VykImage* image, VykPixelFormat format);
// A deep copy (the conversion to the image's own format); null with error 0 for null.
VykImage* vyk_image_clone(const VykImage* image);
// A new indexed-8 image whose palette holds at most n colours (octree quantiser).
VykImage* vyk_image_quantize(const VykImage* image, int n);
