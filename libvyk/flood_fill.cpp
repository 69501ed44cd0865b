/*
 * Fills the region one horizontal run at a time. Each popped Span names a row beside an already
 * filled range; that row is scanned left and right from the range, and each new run is pushed
 * toward the next row and, where it overhangs, back toward the row it came from. Filler holds the
 * state these steps share, including the running count.
 */
#include "libvyk/flood_fill.h"

#include "libvyk/image.h"
#include "libvyk/progress.h"

#include <cstddef>
#include <cstdint>

namespace {

// Pixels xl to xr of row y - dy were filled; row y beside them is still to be explored.
struct Span {
    int32_t y, xl, xr, dy;
};

struct Filler {
    VykImage* image;
    VykFloodTest test;
    VykFloodSet set;
    void* user;
    VykStack* stack;
    size_t bpp;
    int count;

    // Rows are taken as packed, width times bpp bytes each, with bpp read from format >> 28. The
    // offset is computed in size_t so large images do not overflow int.
    uint8_t* at(int x, int y) const
    {
        return image->pixels + (static_cast<size_t>(y) * static_cast<size_t>(image->width) + x) * bpp;
    }
    bool accepts(int x, int y) const { return test(at(x, y), x, y, user) != 0; }
    void mark(int x, int y)
    {
        set(at(x, y), x, y, user);
        ++count;
    }
    void push(int y, int xl, int xr, int dy)
    {
        // Spans whose next row lies outside the image are dropped here, so no caller checks bounds
        // above or below.
        if (y + dy < 0 || y + dy >= image->height)
            return;
        const Span s { y, xl, xr, dy };
        vyk_stack_push(stack, &s);
    }
};

} // namespace

int vyk_image_flood_fill(VykImage* image, int x, int y, VykFloodTest test, VykFloodSet set, void* user)
{
    if (!image || !image->pixels || !test || !set)
        return 0;
    if (x < 0 || x >= image->width || y < 0 || y >= image->height)
        return 0;
    Filler f { image, test, set, user, nullptr, static_cast<size_t>(image->format >> 28), 0 };
    if (!f.accepts(x, y))
        return 0;
    f.stack = vyk_stack_new(sizeof(Span), 1024);
    if (!f.stack)
        return 0;
    const int w = image->width;
    // Because the stack is last in, first out, the second span (row y via y + 1 and -1) is popped
    // first and fills the seed row. The first span covers row y + 1 only when it exists.
    f.push(y, x, x, 1);
    f.push(y + 1, x, x, -1);
    Span s;
    while (vyk_stack_pop(f.stack, &s)) {
        const int row = s.y + s.dy;
        const int x1 = s.xl, x2 = s.xr;
        int cx = x1;
        while (cx >= 0 && f.accepts(cx, row)) {
            f.mark(cx, row);
            --cx;
        }
        int l;
        // cx still equal to x1 means x1 was rejected, so no run starts at the left edge and the
        // first pass only skips ahead.
        bool skip_fill = cx >= x1;
        if (!skip_fill) {
            l = cx + 1;
            if (l < x1)
                f.push(row, l, x1 - 1, -s.dy);
            cx = x1 + 1;
        } else {
            l = cx;
        }
        do {
            if (!skip_fill) {
                while (cx < w && f.accepts(cx, row)) {
                    f.mark(cx, row);
                    ++cx;
                }
                f.push(row, l, cx - 1, s.dy);
                // An overhang past x2 is sent back toward the parent row. For example, parent
                // range 4..6 and found run 2..9 push 7..9 with -dy.
                if (cx > x2 + 1)
                    f.push(row, x2 + 1, cx - 1, -s.dy);
            }
            skip_fill = false;
            for (++cx; cx <= x2 && !f.accepts(cx, row); ++cx) { }
            l = cx;
        } while (cx <= x2);
    }
    vyk_stack_free(f.stack);
    return f.count;
}
