/*
 * Integer rectangle helpers on VykRect records holding two corners (x0, y0) and (x1, y1) in either
 * order. Most queries accept unordered corners: widths are absolute differences, containment tests
 * both directions, equality matches corners in either order, and intersection normalises first.
 * Null arguments are checked throughout, giving no write, 0, or an empty side. A rectangle counts
 * as empty only when both corner pairs coincide.
 */
#include "libvyk/rect.h"

#include "libvyk/debug.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Extents are taken in 64 bits so that corners far apart do not overflow while subtracting.
int32_t extent(int32_t a, int32_t b)
{
    return static_cast<int32_t>(std::llabs(static_cast<int64_t>(b) - a));
}

bool is_empty(const VykRect& r)
{
    // Zero width alone is not empty: (0, 0, 0, 5) counts as non-empty.
    return r.x0 == r.x1 && r.y0 == r.y1;
}

VykRect normalized(const VykRect& r)
{
    return { std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1), std::max(r.y0, r.y1) };
}

bool in_span(int32_t v, int32_t a, int32_t b)
{
    // Half-open in either direction: with a = 10 and b = 2, v counts for 2 through 9.
    return (a <= v && v < b) || (b <= v && v < a);
}

bool same_pair(int32_t a0, int32_t a1, int32_t b0, int32_t b1)
{
    // The pairs match in either order, so (2, 8) equals (8, 2).
    return (a0 == b0 && a1 == b1) || (a0 == b1 && a1 == b0);
}

// Scales one axis about its centre; the offset of 0.5 and truncation toward zero are the rounding
// rule callers rely on.
void scale_axis(int32_t& lo, int32_t& hi, double factor)
{
    // Example: lo 0, hi 10 and factor 2 give c = 5 and e = 10, so lo truncates -4.5 to -4 and hi
    // truncates 15.5 to 15.
    const double c = (static_cast<double>(lo) + hi) * 0.5;
    const double e = (hi - c) * factor;
    lo = static_cast<int32_t>(c - e + 0.5);
    hi = static_cast<int32_t>(c + e + 0.5);
}

} // namespace

void vyk_rect_zero(VykRect* rect)
{
    if (rect)
        *rect = { 0, 0, 0, 0 };
}

VykRect* vyk_rect_set(VykRect* rect, int x0, int y0, int x1, int y1)
{
    if (rect)
        *rect = { x0, y0, x1, y1 };
    return rect;
}

VykRect* vyk_rect_set_xywh(VykRect* rect, int x, int y, int w, int h)
{
    return vyk_rect_set(rect, x, y, x + w, y + h);
}

VykRect* vyk_rect_move_to(VykRect* rect, int x, int y)
{
    if (rect) {
        // x1 and y1 move by the offset from the old corner before x0 and y0 are overwritten, which
        // keeps the size.
        rect->x1 += x - rect->x0;
        rect->y1 += y - rect->y0;
        rect->x0 = x;
        rect->y0 = y;
    }
    return rect;
}

void vyk_rect_copy(VykRect* dst, const VykRect* src)
{
    if (dst && src)
        *dst = *src;
}

void vyk_rect_assign(VykRect* dst, const VykRect* src)
{
    vyk_rect_copy(dst, src);
}

void vyk_rect_normalize(VykRect* out, const VykRect* in)
{
    if (out && in)
        *out = normalized(*in);
}

void vyk_rect_translate(VykRect* out, const VykRect* in, int dx, int dy)
{
    if (out && in)
        *out = { in->x0 + dx, in->y0 + dy, in->x1 + dx, in->y1 + dy };
}

void vyk_rect_fit_inside(VykRect* out, const VykRect* in, const VykRect* bounds)
{
    if (!out || !in || !bounds)
        return;
    VykRect r = *in;
    // A side pushed past the bounds shifts the rectangle back by the overshoot, keeping its size.
    // The x1 and y1 checks run last, so a rectangle wider or taller than the bounds ends up
    // aligned to x1 or y1.
    if (r.x0 < bounds->x0) {
        r.x1 -= bounds->x0 - r.x0;
        r.x0 = bounds->x0;
    }
    if (r.x1 > bounds->x1) {
        r.x0 += r.x1 - bounds->x1;
        r.x1 = bounds->x1;
    }
    if (r.y0 < bounds->y0) {
        r.y1 -= bounds->y0 - r.y0;
        r.y0 = bounds->y0;
    }
    if (r.y1 > bounds->y1) {
        r.y0 += r.y1 - bounds->y1;
        r.y1 = bounds->y1;
    }
    *out = r;
}

int vyk_rect_is_empty(const VykRect* rect)
{
    return rect && is_empty(*rect) ? 1 : 0;
}

int vyk_rect_contains(const VykRect* rect, int x, int y)
{
    return rect && in_span(x, rect->x0, rect->x1) && in_span(y, rect->y0, rect->y1) ? 1 : 0;
}

int vyk_rect_equal(const VykRect* a, const VykRect* b)
{
    if (!a || !b)
        return 0;
    return same_pair(a->x0, a->x1, b->x0, b->x1) && same_pair(a->y0, a->y1, b->y0, b->y1) ? 1 : 0;
}

int vyk_rect_width(const VykRect* rect)
{
    return rect ? extent(rect->x0, rect->x1) : 0;
}

int vyk_rect_height(const VykRect* rect)
{
    return rect ? extent(rect->y0, rect->y1) : 0;
}

void vyk_rect_get_size(const VykRect* rect, int* size)
{
    if (rect && size) {
        size[0] = vyk_rect_width(rect);
        size[1] = vyk_rect_height(rect);
    }
}

void vyk_rect_get_min(const VykRect* rect, int* point)
{
    if (rect && point) {
        point[0] = std::min(rect->x0, rect->x1);
        point[1] = std::min(rect->y0, rect->y1);
    }
}

void vyk_rect_get_max(const VykRect* rect, int* point)
{
    if (rect && point) {
        point[0] = std::max(rect->x0, rect->x1);
        point[1] = std::max(rect->y0, rect->y1);
    }
}

void vyk_rect_get_center(const VykRect* rect, int* point)
{
    if (rect && point) {
        // The sum is taken in 64 bits, and the division truncates toward zero, so corners -3 and 0
        // give -1.
        point[0] = static_cast<int>((static_cast<int64_t>(rect->x0) + rect->x1) / 2);
        point[1] = static_cast<int>((static_cast<int64_t>(rect->y0) + rect->y1) / 2);
    }
}

void vyk_rect_center_at(VykRect* rect, int x, int y)
{
    if (!rect)
        return;
    // Half extents truncate, so an odd width of 5 becomes 4 after re-centring.
    const int hw = vyk_rect_width(rect) / 2;
    const int hh = vyk_rect_height(rect) / 2;
    *rect = normalized({ x - hw, y - hh, x + hw, y + hh });
}

void vyk_rect_scale(VykRect* rect, double factor)
{
    if (!rect)
        return;
    scale_axis(rect->x0, rect->x1, factor);
    scale_axis(rect->y0, rect->y1, factor);
}

void vyk_rect_intersect(VykRect* out, const VykRect* a, const VykRect* b)
{
    if (!out)
        return;
    if (!a || !b || is_empty(*a) || is_empty(*b)) {
        *out = { 0, 0, 0, 0 };
        return;
    }
    const VykRect p = normalized(*a);
    const VykRect q = normalized(*b);
    // Overlap must be strict on both axes: rectangles that only share an edge, such as x 0..5 and
    // 5..10, intersect to the zero rectangle.
    if (q.x0 < p.x1 && q.y0 < p.y1 && p.x0 < q.x1 && p.y0 < q.y1)
        *out = { std::max(p.x0, q.x0), std::max(p.y0, q.y0), std::min(p.x1, q.x1), std::min(p.y1, q.y1) };
    else
        *out = { 0, 0, 0, 0 };
}

void vyk_rect_union(VykRect* out, const VykRect* a, const VykRect* b)
{
    if (!out)
        return;
    const bool a_empty = !a || is_empty(*a);
    const bool b_empty = !b || is_empty(*b);
    // An empty or null side leaves the other unchanged; two empties give the zero rectangle.
    if (a_empty) {
        *out = b_empty ? VykRect { 0, 0, 0, 0 } : *b;
        return;
    }
    if (b_empty) {
        *out = *a;
        return;
    }
    *out = { std::min(a->x0, b->x0), std::min(a->y0, b->y0), std::max(a->x1, b->x1), std::max(a->y1, b->y1) };
}

int vyk_rect_area(const VykRect* rect)
{
    if (!rect)
        return 0;
    // The product is formed in 64 bits before narrowing to int.
    return static_cast<int>(static_cast<int64_t>(vyk_rect_width(rect)) * vyk_rect_height(rect));
}

void vyk_rect_print(const VykRect* rect)
{
    if (!rect) {
        vyk_debug_print("invalid\n");
        return;
    }
    // Prints the first corner and the absolute extents, so unordered corners still show a positive
    // w and h.
    vyk_debug_print(
        "x: %d, y: %d, w: %d, h: %d\n", rect->x0, rect->y0, vyk_rect_width(rect), vyk_rect_height(rect));
}
