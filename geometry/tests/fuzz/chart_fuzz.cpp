// Reads a chart list container, and a single chart chunk, from arbitrary bytes in both byte orders;
// every chart that reads has its corners among its vertices and writes back to the same bytes'
// meaning.
#include "geometry/chart.h"
#include "libvyk/stream_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Compares two charts byte for byte. The array lengths come from a's counts, so the count checks
// must pass first, or memcmp could read past the end of b's arrays.
bool same(const V3dChart* a, const V3dChart* b)
{
    return a->vertex_count == b->vertex_count && a->triangle_count == b->triangle_count
        && std::memcmp(a->ids, b->ids, sizeof(int) * a->vertex_count) == 0
        && std::memcmp(a->positions, b->positions, sizeof(VykVec2) * a->vertex_count) == 0
        && std::memcmp(a->tags, b->tags, sizeof(int) * a->triangle_count) == 0
        && std::memcmp(a->corners, b->corners, sizeof(int) * 3 * a->triangle_count) == 0;
}

// Aborts, which the fuzzer reports as a crash, when any of the three corners of any triangle lies
// outside 0 to vertex_count - 1.
void check_corners(const V3dChart* chart)
{
    for (int i = 0; i < 3 * chart->triangle_count; ++i)
        if (chart->corners[i] < 0 || chart->corners[i] >= chart->vertex_count)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    // The same input is read with byte-order setting 1 and then 0, and each pass has its own
    // streams and results.
    for (int order : { 1, 0 }) {
        VykStream* in
            = vyk_memstream_new(bytes.empty() ? nullptr : bytes.data(), static_cast<int64_t>(bytes.size()));
        if (!in)
            return 0;
        vyk_stream_set_byte_order(in, order);
        V3dChartList* list = v3d_chartlist_read(in);
        // Rewinding to the start lets the single-chart read see the same bytes that the list read
        // saw.
        vyk_stream_seek(in, 0, 0);
        V3dChart* single = v3d_chart_read(in);
        vyk_memstream_free(in);
        if (single) {
            check_corners(single);
            v3d_chart_free(single);
        }
        // Only a list that reads is written and read back; the single chart was already checked
        // and freed above.
        if (!list)
            continue;
        for (int i = 0; i < list->count; ++i)
            check_corners(list->charts[i]);
        VykStream* out = vyk_memstream_new(nullptr, 0);
        if (out) {
            vyk_stream_set_byte_order(out, order);
            // A failed write is allowed. Only a list that was written must read back with the same
            // count and with each chart equal.
            if (v3d_chartlist_write(list, out)) {
                vyk_stream_seek(out, 0, 0);
                V3dChartList* back = v3d_chartlist_read(out);
                if (!back || back->count != list->count)
                    std::abort();
                for (int i = 0; i < list->count; ++i)
                    if (!same(back->charts[i], list->charts[i]))
                        std::abort();
                // The charts and the list are freed by separate calls, charts first.
                v3d_chartlist_free_charts(back);
                v3d_chartlist_free(back);
            }
            vyk_memstream_free(out);
        }
        v3d_chartlist_free_charts(list);
        v3d_chartlist_free(list);
    }
    return 0;
}
