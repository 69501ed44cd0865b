// Integer rectangles.
//
// VykRect is a plain value: x0, y0 inclusive, x1, y1 exclusive. Corners are not kept ordered;
// vyk_rect_normalize orders them. A rectangle is empty only when both corners coincide, so one of
// zero width but nonzero height is not empty. Functions write their result into the record named
// first (which may be the same record as an input) and do nothing, or return 0, for a null record.
// Every function is reentrant.
#pragma once

#include <cstdint>

struct VykRect {
    int32_t x0;
    int32_t y0;
    int32_t x1;
    int32_t y1;
};

void vyk_rect_zero(VykRect* rect);
VykRect* vyk_rect_set(VykRect* rect, int x0, int y0, int x1, int y1);
VykRect* vyk_rect_set_xywh(VykRect* rect, int x, int y, int w, int h);
// Moves the first corner to (x, y) and the second by the same amount.
VykRect* vyk_rect_move_to(VykRect* rect, int x, int y);
void vyk_rect_copy(VykRect* dst, const VykRect* src);
void vyk_rect_assign(VykRect* dst, const VykRect* src);

void vyk_rect_normalize(VykRect* out, const VykRect* in);
void vyk_rect_translate(VykRect* out, const VykRect* in, int dx, int dy);
// Shrinks in symmetrically about its centre until it lies inside bounds (given in normal order).
void vyk_rect_fit_inside(VykRect* out, const VykRect* in, const VykRect* bounds);

int vyk_rect_is_empty(const VykRect* rect);
// Either corner order is accepted for the containment and equality tests.
int vyk_rect_contains(const VykRect* rect, int x, int y);
int vyk_rect_equal(const VykRect* a, const VykRect* b);

int vyk_rect_width(const VykRect* rect);
int vyk_rect_height(const VykRect* rect);
// The pair functions store two ints: (width, height), (min x, min y), (max x, max y), centre.
void vyk_rect_get_size(const VykRect* rect, int* size);
void vyk_rect_get_min(const VykRect* rect, int* point);
void vyk_rect_get_max(const VykRect* rect, int* point);
void vyk_rect_get_center(const VykRect* rect, int* point);
// Keeps the size (an odd extent loses one) and centres the rectangle at (x, y), normalised.
void vyk_rect_center_at(VykRect* rect, int x, int y);
// Scales the extent about the centre; the corner order of the input is kept.
void vyk_rect_scale(VykRect* rect, double factor);

// The overlap in normal order; all zero when an input is empty or they do not overlap.
void vyk_rect_intersect(VykRect* out, const VykRect* a, const VykRect* b);
// The bounding rectangle of both; an empty input is ignored.
void vyk_rect_union(VykRect* out, const VykRect* a, const VykRect* b);
int vyk_rect_area(const VykRect* rect);

// Writes "x: %d, y: %d, w: %d, h: %d\n" (or "invalid\n" for null) to the debug output.
void vyk_rect_print(const VykRect* rect);
