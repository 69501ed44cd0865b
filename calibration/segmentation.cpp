#include "calibration/segmentation.h"

#include "calibration/int_matrix.h"
#include "libvyk/byte_matrix_filter.h"
#include "libvyk/debug.h"
#include "libvyk/image.h"
#include "libvyk/image_ops.h"
#include "libvyk/mem.h"
#include "libvyk/random.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kMaxWidth = 32767; // the edge offset W + 1 must fit 16 signed bits

int bytes_per_pixel(const VykImage* image)
{
    return static_cast<int>(image->format >> 28);
}

struct UniverseDeleter {
    void operator()(VykUniverse* u) const { vyk_universe_free(u); }
};
using UniversePtr = std::unique_ptr<VykUniverse, UniverseDeleter>;

using ImagePtr = VykImagePtr;

struct EdgesDeleter {
    void operator()(VykSegEdge* edges) const { vyk_mem_free(edges); }
};
using EdgesPtr = std::unique_ptr<VykSegEdge, EdgesDeleter>;

} // namespace

VykUniverse* vyk_universe_new(int n)
{
    if (n < 0)
        return nullptr;
    VykUniverse* u
        = static_cast<VykUniverse*>(vyk_mem_alloc(sizeof(VykUniverse) * static_cast<size_t>(n ? n : 1)));
    if (!u)
        return nullptr;
    for (int i = 0; i < n; ++i)
        u[i] = VykUniverse { &u[i], 0, 0.0f, 1 };
    return u;
}

void vyk_universe_free(VykUniverse* elements)
{
    vyk_mem_free(elements);
}

VykUniverse* vyk_universe_find_compress(VykUniverse* element)
{
    if (!element)
        return nullptr;
    VykUniverse* root = element;
    while (root->parent != root)
        root = root->parent;
    element->parent = root;
    return root;
}

void vyk_universe_compress_all(int n, VykUniverse* elements)
{
    if (!elements)
        return;
    for (int i = 0; i < n; ++i) {
        VykUniverse* root = &elements[i];
        while (root->parent != root)
            root = root->parent;
        for (VykUniverse* e = &elements[i]; e != root;) {
            VykUniverse* next = e->parent;
            e->parent = root;
            e = next;
        }
    }
}

void vyk_universe_find_pair(VykUniverse* a, VykUniverse* b, VykUniverse** root_a, VykUniverse** root_b)
{
    if (!a || !b || !root_a || !root_b)
        return;
    *root_a = vyk_universe_find_compress(a);
    // Two pixels hanging under one node, or one under the other, share the root found.
    const bool shared = a->parent == b->parent || a->parent == b || b->parent == a;
    *root_b = shared ? *root_a : vyk_universe_find_compress(b);
}

int vyk_universe_size(const VykUniverse* element)
{
    return element ? element->size : 0;
}

VykUniverse* vyk_universe_join(VykUniverse* a, VykUniverse* b)
{
    if (!a || !b)
        return a ? a : b;
    if (a->rank < b->rank) {
        a->parent = b;
        b->size += a->size;
        return b;
    }
    b->parent = a;
    a->size += b->size;
    if (a->rank == b->rank)
        ++a->rank;
    return a;
}

VykSegEdge* vyk_segment_build_graph(int* edge_count, const VykImage* gray)
{
    if (edge_count)
        *edge_count = 0;
    if (!edge_count || !gray || !gray->pixels || bytes_per_pixel(gray) != 1)
        return nullptr;
    const int64_t w = gray->width, h = gray->height;
    if (w < 1 || h < 1 || w > kMaxWidth)
        return nullptr;
    const int64_t count = h * (4 * w - 3) - 3 * w + 2;
    if (count > INT_MAX)
        return nullptr;
    VykSegEdge* edges = static_cast<VykSegEdge*>(
        vyk_mem_alloc(sizeof(VykSegEdge) * static_cast<size_t>(count ? count : 1)));
    if (!edges)
        return nullptr;
    const int16_t right = 1, down = static_cast<int16_t>(w), diag = static_cast<int16_t>(w + 1),
                  anti = static_cast<int16_t>(w - 1);
    VykSegEdge* e = edges;
    for (int64_t y = 0; y + 1 < h; ++y) {
        const int32_t row = static_cast<int32_t>(y * w);
        for (int32_t x = 0; x + 1 < w; ++x) {
            *e++ = { row + x, right, 0 };
            *e++ = { row + x, down, 0 };
            *e++ = { row + x, diag, 0 };
            *e++ = { row + x + 1, anti, 0 };
        }
        *e++ = { row + static_cast<int32_t>(w) - 1, down, 0 };
    }
    const int32_t last = static_cast<int32_t>((h - 1) * w);
    for (int32_t x = 0; x + 1 < w; ++x)
        *e++ = { last + x, right, 0 };
    *edge_count = static_cast<int>(count);
    vyk_segment_set_weights(*edge_count, edges, gray);
    return edges;
}

void vyk_segment_set_weights(int edge_count, VykSegEdge* edges, const VykImage* gray)
{
    if (!edges || !gray || !gray->pixels)
        return;
    const uint8_t* p = gray->pixels;
    for (int i = 0; i < edge_count; ++i) {
        const int a = edges[i].a;
        edges[i].weight = static_cast<int16_t>(std::abs(int(p[a]) - int(p[a + edges[i].offset])));
    }
}

void vyk_segment_sort_edges(int edge_count, VykSegEdge* edges)
{
    if (!edges || edge_count < 2)
        return;
    int start[256] = {};
    for (int i = 0; i < edge_count; ++i)
        ++start[edges[i].weight & 0xff];
    for (int sum = 0, v = 0; v < 256; ++v) {
        const int n = start[v];
        start[v] = sum;
        sum += n;
    }
    std::vector<VykSegEdge> scratch(edges, edges + edge_count);
    for (const VykSegEdge& e : scratch)
        edges[start[e.weight & 0xff]++] = e;
}

int vyk_segment_graph(int edge_count, VykSegEdge* edges, int vertex_count, VykUniverse** forest, float k)
{
    if (forest)
        *forest = nullptr;
    vyk_segment_sort_edges(edge_count, edges);
    VykUniverse* u = vyk_universe_new(vertex_count);
    if (!u)
        return -1;
    for (int i = 0; i < vertex_count; ++i)
        u[i].threshold = k;
    int merges = 0;
    for (int i = 0; i < edge_count; ++i) {
        const VykSegEdge& e = edges[i];
        VykUniverse* a = vyk_universe_find_compress(&u[e.a]);
        VykUniverse* b = vyk_universe_find_compress(&u[e.a + e.offset]);
        if (a == b || e.weight > a->threshold || e.weight > b->threshold)
            continue;
        VykUniverse* root = vyk_universe_join(a, b);
        root->threshold = static_cast<float>(double(k) / root->size + e.weight);
        ++merges;
    }
    if (forest)
        *forest = u;
    else
        vyk_universe_free(u);
    return vertex_count - merges;
}

int vyk_segment_image(const VykImage* image, float k, VykUniverse** forest)
{
    if (forest)
        *forest = nullptr;
    if (!image || !image->pixels || !forest)
        return -1;
    const int n = bytes_per_pixel(image);
    if (n < 1)
        return -1;
    ImagePtr first(vyk_image_extract_channel(image, 0));
    if (!first)
        return -1;
    int edge_count = 0;
    EdgesPtr edges(vyk_segment_build_graph(&edge_count, first.get()));
    first.reset();
    if (!edges)
        return -1;
    const int pixels = image->width * image->height; // fits: the width is below 32768 and H*W edges fit
    std::vector<UniversePtr> channels;
    for (int c = 0; c < n; ++c) {
        ImagePtr gray(vyk_image_extract_channel(image, c));
        if (!gray)
            return -1;
        vyk_segment_set_weights(edge_count, edges.get(), gray.get());
        VykUniverse* channel = nullptr;
        if (vyk_segment_graph(edge_count, edges.get(), pixels, &channel, k) < 0)
            return -1;
        channels.emplace_back(channel);
    }
    UniversePtr combined(vyk_universe_new(pixels));
    if (!combined)
        return -1;
    for (UniversePtr& channel : channels)
        vyk_universe_compress_all(pixels, channel.get());
    int count = pixels;
    VykUniverse* u = combined.get();
    for (int i = 0; i < edge_count; ++i) {
        const int a = edges.get()[i].a, b = a + edges.get()[i].offset;
        bool together = true;
        for (const UniversePtr& channel : channels)
            together = together && channel.get()[a].parent == channel.get()[b].parent;
        if (!together)
            continue;
        VykUniverse* ra = vyk_universe_find_compress(&u[a]);
        VykUniverse* rb = vyk_universe_find_compress(&u[b]);
        if (ra == rb)
            continue;
        vyk_universe_join(ra, rb);
        --count;
    }
    *forest = combined.release();
    return count;
}

VykRegions* vyk_image_segment_graph(const VykImage* image, double k)
{
    VykUniverse* raw = nullptr;
    if (vyk_segment_image(image, static_cast<float>(k), &raw) < 0)
        return nullptr;
    UniversePtr forest(raw);
    const int w = image->width, h = image->height;
    VykRegions* set = vyk_regions_alloc(w, h);
    if (!set)
        return nullptr;
    // Label store per root (0 = unlabelled, else region index + 1); kept apart from the float
    // threshold so that label numbers above 2^24 stay exact.
    std::vector<int32_t> label(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    VykUniverse* u = forest.get();
    for (int y = 0; y < h; ++y) {
        int32_t* row = set->labels->rows[y];
        for (int x = 0; x < w; ++x) {
            VykUniverse* root = vyk_universe_find_compress(&u[y * w + x]);
            int32_t& stored = label[static_cast<size_t>(root - u)];
            if (stored == 0) {
                VykRegion* region = vyk_region_new();
                if (!region || !vyk_ptrarray_append(set->regions, region)) {
                    vyk_region_free(region);
                    vyk_regions_free(set);
                    return nullptr;
                }
                stored = vyk_ptrarray_count(set->regions);
            }
            row[x] = stored - 1;
        }
        // Each stretch of one label goes in as one run: the same pixels as adding them one by
        // one, without searching the region's runs for every pixel.
        for (int x0 = 0; x0 < w;) {
            int x1 = x0 + 1;
            while (x1 < w && row[x1] == row[x0])
                ++x1;
            vyk_region_add_run(static_cast<VykRegion*>(vyk_ptrarray_get(set->regions, row[x0])), y, x0, x1);
            x0 = x1;
        }
        vyk_trace("scanline %i\n", y);
    }
    return set;
}

VykImage* vyk_image_segment_preview(const VykImage* image)
{
    if (!image)
        return nullptr;
    const int64_t w = image->width, h = image->height;
    if (w < 1 || h < 1)
        return nullptr;
    const int rw = static_cast<int>(w > h ? 320 : w * 320 / h);
    const int rh = static_cast<int>(w > h ? h * 320 / w : 320);
    VykImage* filtered = nullptr;
    {
        ImagePtr resized(vyk_image_resize(image, rw, rh));
        if (!resized)
            return nullptr;
        filtered = vyk_image_median_filter(resized.get());
    }
    if (!filtered)
        return nullptr;
    VykRegions* set = vyk_image_segment_graph(filtered, 3500.0);
    if (set && set->regions) {
        const int count = vyk_ptrarray_count(set->regions);
        vyk_debug_print("%i regions detected...\n", count);
        for (int i = 0; i < count; ++i) {
            const uint32_t r1 = static_cast<uint32_t>(vyk_rand() % 255);
            const uint32_t r2 = static_cast<uint32_t>(vyk_rand() % 255);
            const uint32_t r3 = static_cast<uint32_t>(vyk_rand() % 255);
            vyk_region_draw(static_cast<const VykRegion*>(vyk_ptrarray_get(set->regions, i)), filtered,
                r1 * 65536 + r2 * 256 + r3, 0xFFFFFF);
        }
    }
    if (set)
        vyk_regions_free(set);
    return filtered;
}
