// Typed stream input and output at the volume of a project file: the million vertices of a mesh
// written and read as doubles, a chunk tree of many small leaves, and string handles created,
// shared and converted as the component layer does.
#include "libvyk/chunk.h"
#include "libvyk/stream.h"
#include "libvyk/stream_memory.h"
#include "libvyk/ustring.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kVertices = 1000000;

void write_doubles(benchmark::State& state)
{
    const int order = static_cast<int>(state.range(0));
    for (auto _ : state) {
        VykStream* s = vyk_memstream_new(nullptr, 65536);
        vyk_stream_set_byte_order(s, order);
        for (int i = 0; i < kVertices; ++i) {
            const double v[3] = { i * 0.5, -i * 0.25, i * 2.0 };
            vyk_stream_write_vec3(s, v);
        }
        benchmark::DoNotOptimize(vyk_memstream_get_size(s));
        vyk_memstream_free(s);
    }
    state.SetBytesProcessed(state.iterations() * kVertices * 24);
}
BENCHMARK(write_doubles)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void read_doubles(benchmark::State& state)
{
    VykStream* s = vyk_memstream_new(nullptr, 0);
    vyk_stream_set_byte_order(s, static_cast<int>(state.range(0)));
    for (int i = 0; i < 3 * kVertices; ++i)
        vyk_stream_write_double(s, i);
    for (auto _ : state) {
        vyk_stream_seek(s, 0, 0);
        double sum = 0, v[3];
        for (int i = 0; i < kVertices; ++i) {
            vyk_stream_read_vec3(s, v);
            sum += v[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    vyk_memstream_free(s);
    state.SetBytesProcessed(state.iterations() * kVertices * 24);
}
BENCHMARK(read_doubles)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void chunk_tree(benchmark::State& state)
{
    constexpr int kLeaves = 100000;
    for (auto _ : state) {
        VykStream* s = vyk_memstream_new(nullptr, 65536);
        VykChunk root = {};
        vyk_chunk_begin(&root, 0x40000001, s);
        for (int i = 0; i < kLeaves; ++i) {
            VykChunk box = {};
            vyk_chunk_begin(&box, 0x40000002, s);
            vyk_chunk_write_u32(0x10, static_cast<uint32_t>(i), s);
            vyk_chunk_write_double(0x11, i * 0.5, s);
            vyk_chunk_end(&box, s);
        }
        vyk_chunk_end(&root, s);
        vyk_stream_seek(s, 0, 0);
        VykChunk read;
        vyk_chunk_open(&read, 0x40000001, s);
        uint64_t sum = 0;
        while (vyk_chunk_next(&read, s)) {
            VykChunk box;
            vyk_chunk_open(&box, 0x40000002, s);
            while (vyk_chunk_next(&box, s))
                if (box.tag == 0x10)
                    sum += vyk_stream_read_u32(s);
            vyk_chunk_skip(&box, s);
        }
        benchmark::DoNotOptimize(sum);
        vyk_memstream_free(s);
    }
    state.SetItemsProcessed(state.iterations() * kLeaves);
}
BENCHMARK(chunk_tree)->Unit(benchmark::kMillisecond);

void string_share(benchmark::State& state)
{
    VykString* name = vyk_string_new_latin1("Image 0042 of the front turntable series");
    for (auto _ : state) {
        VykString* copy = vyk_string_copy(name);
        benchmark::DoNotOptimize(vyk_string_length(copy));
        vyk_string_free(copy);
    }
    vyk_string_free(name);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(string_share);

void string_convert(benchmark::State& state)
{
    std::vector<char> utf8(256);
    for (auto _ : state) {
        VykString* s = vyk_string_new_latin1("Stra\xdf"
                                             "e der Kalibrierung, Bild 17");
        vyk_string_append(s, s);
        benchmark::DoNotOptimize(vyk_string_to_utf8(s, static_cast<int>(utf8.size()), utf8.data()));
        vyk_string_free(s);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(string_convert);

} // namespace
