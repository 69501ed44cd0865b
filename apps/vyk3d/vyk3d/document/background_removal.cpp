#include "apps/vyk3d/vyk3d/document/background_removal.h"

#include "libvyk/flood_fill.h"
#include "libvyk/image.h"

#include <cstdlib>
#include <cstring>

namespace {

struct Seed {
    int red, green, blue;
    int tolerance;
};

// A pixel still marked as object whose colour lies within the tolerance of the seed's.
int isBackground(void* pixel, int, int, void* user)
{
    const auto* p = static_cast<const uint8_t*>(pixel);
    const auto* s = static_cast<const Seed*>(user);
    return (p[3] & 1) && std::abs(p[2] - s->red) <= s->tolerance
        && std::abs(p[1] - s->green) <= s->tolerance && std::abs(p[0] - s->blue) <= s->tolerance;
}

void markBackground(void* pixel, int, int, void*)
{
    auto* p = static_cast<uint8_t*>(pixel);
    p[3] = static_cast<uint8_t>(p[3] & 254);
}

} // namespace

int vdoc_remove_background(VykImage* pixels)
{
    if (!pixels || pixels->format != VYK_PIXEL_BGRA32 || !pixels->pixels || pixels->width <= 0
        || pixels->height <= 0)
        return 0;
    const int w = pixels->width;
    const int h = pixels->height;
    const int64_t threshold = static_cast<int64_t>(w) * h * 5 / 8;
    const size_t count = static_cast<size_t>(w) * h;
    const int seeds[4][2] = { { 0, h / 2 }, { w / 2, 0 }, { w - 1, h / 2 }, { w / 2, h - 1 } };
    int offset = 2550;
    int passes = 0;
    for (;;) {
        uint8_t* mask = pixels->pixels + 3;
        for (size_t i = 0; i < count; ++i, mask += 4)
            *mask = 1;
        offset += 1275;
        ++passes;
        int64_t cleared = 0;
        for (const auto& seed : seeds) {
            const uint8_t* p = pixels->pixels + (static_cast<size_t>(seed[1]) * w + seed[0]) * 4;
            Seed reference = { p[2], p[1], p[0], offset / 100 };
            cleared += vyk_image_flood_fill(pixels, seed[0], seed[1], isBackground, markBackground,
                &reference);
        }
        if (cleared >= threshold || offset >= 22950)
            return passes;
    }
}
