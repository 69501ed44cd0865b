// Graph-based segmentation of an image into regions of similar intensity: the pixels form a graph
// with 8-connected edges weighted by absolute byte differences, and components are merged in order
// of increasing weight while the weight is at most each side's internal threshold k / size + the
// weight of the last merge. Colour images are segmented channel by channel and the channel
// partitions intersected. Also a painted preview of the segmentation.
//
// Disjoint sets: a VykUniverse array holds one element per pixel (row-major); an element is a root
// when it is its own parent, and threshold and size are valid at roots only.
//
// Ownership: vyk_universe_new and the forests returned by vyk_segment_graph/vyk_segment_image are
// freed with vyk_universe_free; edge arrays from vyk_segment_build_graph with vyk_mem_free; region
// sets with vyk_regions_free; preview images with vyk_image_free.
//
// Threads: the segmentation touches only the images, edges and forests it is given. The preview
// draws its colours from the calling thread's pseudo-random sequence (libvyk/random.h).
//
// Images must be narrower than 32768 pixels (the edge record keeps a 16-bit offset); wider or
// empty images fail (null, -1).
#pragma once

#include "calibration/regions.h"

#include <cstdint>

struct VykImage;

struct VykUniverse {
    VykUniverse* parent; // itself at a root
    int32_t rank;
    float threshold; // internal threshold of the component (roots)
    int32_t size; // pixel count of the component (roots)
};

// One edge between pixel a and pixel a + offset (offset 1, W - 1, W or W + 1).
struct VykSegEdge {
    int32_t a;
    int16_t offset;
    int16_t weight; // 0 to 255
};

VykUniverse* vyk_universe_new(int n);
void vyk_universe_free(VykUniverse* elements);
// The root of the element's tree; the element's own parent becomes that root.
VykUniverse* vyk_universe_find_compress(VykUniverse* element);
// Points every element on every path at its root.
void vyk_universe_compress_all(int n, VykUniverse* elements);
// The roots of a and b.
void vyk_universe_find_pair(VykUniverse* a, VykUniverse* b, VykUniverse** root_a, VykUniverse** root_b);
int vyk_universe_size(const VykUniverse* element);
// Union by rank of two roots; returns the new root.
VykUniverse* vyk_universe_join(VykUniverse* a, VykUniverse* b);

// The 8-connected edges of a one-byte image (weights set), in build order; null for an empty,
// too wide or non-one-byte image or when memory runs out.
VykSegEdge* vyk_segment_build_graph(int* edge_count, const VykImage* gray);
// weight = |I(a) - I(b)| for every edge, from a one-byte image of the graph's size.
void vyk_segment_set_weights(int edge_count, VykSegEdge* edges, const VykImage* gray);
// Stable counting sort by weight.
void vyk_segment_sort_edges(int edge_count, VykSegEdge* edges);
// Sorts the edges and segments the graph; returns the component count, or -1 when the forest
// cannot be created (forest out then null).
int vyk_segment_graph(int edge_count, VykSegEdge* edges, int vertex_count, VykUniverse** forest, float k);
// The intersection of the per-channel segmentations: component count and forest, or -1.
int vyk_segment_image(const VykImage* image, float k, VykUniverse** forest);
// The segmentation as a region set: label = region index (regions in raster order of their first
// pixel). Null on failure.
VykRegions* vyk_image_segment_graph(const VykImage* image, double k);
// The image reduced to 320 pixels on its longer side, median filtered, with every segment painted
// in a pseudo-random colour; the filtered image unpainted when the segmentation fails.
VykImage* vyk_image_segment_preview(const VykImage* image);
