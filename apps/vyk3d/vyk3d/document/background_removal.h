// Automatic background removal: a guess at the object's silhouette for a photograph without a
// usable mask.
//
// The object is assumed to stand in the middle of the picture on a background that reaches all
// four borders. Each pass marks every pixel as object (mask byte 1), then floods the background
// from the middle of the left, top, right and bottom border (in this order), 4-connected, over
// pixels whose red, green and blue each lie within a tolerance of the seed's, clearing their mask
// byte. The tolerance grows pass by pass (38, 51, 63, ... 229) until the fills together cleared at
// least five eighths of the picture, at most 16 passes; the last pass's mask stays. Bits 1 to 7 of
// every mask byte end up 0.
//
// The pixels are a BGRA32 image changed in place; the removal runs in the calling thread and
// touches nothing else.
#pragma once

struct VykImage;

// The number of passes run; 0 for null or an image that is not BGRA32 or is empty.
int vdoc_remove_background(VykImage* pixels);
