// JPEG coding of one movie frame into memory, shared by the movie writers.
//
// Any image the foundation's JPEG writer takes is accepted; gray images are coded as colour so
// that every frame of a movie has three components. Reentrant.
#pragma once

#include <cstdint>
#include <vector>

struct VykImage;

// Replaces out with the JPEG file of the image at the quality (1 to 100). 1 on success; 0 for a
// null or empty image, a refused format or when memory runs out (out is then empty).
int vsdk_encode_jpeg_frame(const VykImage* image, int quality, std::vector<uint8_t>& out);
