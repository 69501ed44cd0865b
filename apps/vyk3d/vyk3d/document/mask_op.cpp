#include "apps/vyk3d/vyk3d/document/mask_op.h"

#include "apps/vyk3d/vyk3d/document/icons.h"
#include "libvyk/byte_matrix.h"
#include "libvyk/byte_matrix_filter.h"
#include "libvyk/flood_fill.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kMaskByte = 3; // position of the mask byte in a BGRA32 pixel

bool usable(const VykImage* pixels)
{
    return pixels && pixels->format == VYK_PIXEL_BGRA32 && pixels->pixels && pixels->width > 0
        && pixels->height > 0;
}

uint8_t* maskAt(VykImage* pixels, int x, int y)
{
    return pixels->pixels + (static_cast<size_t>(y) * pixels->width + x) * 4 + kMaskByte;
}

// Sets the mask bytes of the pixels x0 <= x < x1 of row y (already clipped).
void setSpan(VykImage* pixels, int y, int x0, int x1, uint8_t keep, uint8_t value)
{
    uint8_t* p = maskAt(pixels, x0, y);
    for (int x = x0; x < x1; ++x, p += 4)
        *p = static_cast<uint8_t>((*p & keep) | value);
}

struct BytematDeleter {
    void operator()(VykByteMatrix* m) const { vyk_bytemat_free(m); }
};


VykImage* copyGray(const VykImage* source)
{
    return source ? vyk_image_clone(source) : nullptr;
}

// Grow and shrink: the bit as a 0/1 plane through one morphology step of the foundation.
void morphology(VykImage* pixels, int bit, bool erode)
{
    const int w = pixels->width;
    const int h = pixels->height;
    std::unique_ptr<VykByteMatrix, BytematDeleter> plane(vyk_bytemat_new(w, h));
    if (!plane)
        return;
    const uint8_t m = static_cast<uint8_t>(1u << bit);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = maskAt(pixels, 0, y);
        uint8_t* row = plane->rows[y];
        for (int x = 0; x < w; ++x, p += 4) {
            row[x] = (*p & m) ? 1 : 0;
            *p = static_cast<uint8_t>(*p & ~m);
        }
    }
    if (erode)
        vyk_bytemat_erode_inplace(plane.get());
    else
        vyk_bytemat_dilate_inplace(plane.get());
    for (int y = 0; y < h; ++y) {
        uint8_t* p = maskAt(pixels, 0, y);
        const uint8_t* row = plane->rows[y];
        for (int x = 0; x < w; ++x, p += 4)
            *p = static_cast<uint8_t>(*p | (row[x] ? m : 0));
    }
}

struct FillTarget {
    int red, green, blue;
    int tolerance;
    uint8_t m;
    uint8_t member; // the bit's value that a pixel of the region shows
};

int fillTest(void* pixel, int, int, void* user)
{
    const auto* p = static_cast<const uint8_t*>(pixel);
    const auto* t = static_cast<const FillTarget*>(user);
    return (p[kMaskByte] & t->m) == t->member && std::abs(p[2] - t->red) <= t->tolerance
        && std::abs(p[1] - t->green) <= t->tolerance && std::abs(p[0] - t->blue) <= t->tolerance;
}

void fillSet(void* pixel, int, int, void* user)
{
    auto* p = static_cast<uint8_t*>(pixel);
    const auto* t = static_cast<const FillTarget*>(user);
    p[kMaskByte] = static_cast<uint8_t>(p[kMaskByte] ^ t->m);
}

} // namespace

void VMaskOp::report(const VykImage* pixels, int bit, int x, int y, int w, int h)
{
    changedBits_ = (1u << bit) << (8 * kMaskByte);
    VykRect rect;
    vyk_rect_set_xywh(&rect, x, y, w, h);
    VykRect bounds;
    vyk_rect_set(&bounds, 0, 0, pixels->width, pixels->height);
    vyk_rect_intersect(&changedRect_, &rect, &bounds);
}

void VMaskOp::reportWholeImage(const VykImage* pixels, int bit)
{
    report(pixels, bit, 0, 0, pixels->width, pixels->height);
}

void VMaskOp::clearReport()
{
    changedBits_ = 0;
    vyk_rect_zero(&changedRect_);
}

VMaskPenOp::VMaskPenOp(const QRect& box, bool erase, int bit)
    : box_(box)
    , erase_(erase)
    , bit_(bit)
{
}

void VMaskPenOp::apply(VykImage* pixels)
{
    clearReport();
    if (!usable(pixels))
        return;
    const int w = pixels->width;
    const int left = box_.left();
    const int top = box_.top();
    const int bottom = box_.bottom();
    const int d = box_.right() - left + 1;
    const int r = d / 2;
    const int y0 = std::max(top, 0);
    const int y1 = std::min(bottom, pixels->height - 1);
    if (y0 > y1)
        return;
    const uint8_t m = static_cast<uint8_t>(1u << bit_);
    const uint8_t keep = static_cast<uint8_t>(~m);
    const uint8_t value = erase_ ? 0 : m;
    if (d == 1) {
        if (left >= 0 && left < w)
            setSpan(pixels, y0, left, left + 1, keep, value);
    } else if (d % 2 == 0) {
        for (int y = y0; y <= y1; ++y) {
            const double k = y - top + 0.5 - r;
            const double q = static_cast<double>(r) * r - k * k;
            if (q < 0)
                continue;
            const int half = static_cast<int>(std::sqrt(q) + 0.5);
            const int x0 = std::max(left + (r - half), 0);
            const int x1 = std::min(left + d - (r - half), w);
            if (x0 < x1)
                setSpan(pixels, y, x0, x1, keep, value);
        }
    } else if (d > 1) {
        const int limit = d * d / 4;
        const int x0 = std::max(left, 0);
        const int x1 = std::min(w, left + d);
        for (int y = y0; y <= y1; ++y) {
            const int dy = top + r - y;
            uint8_t* p = x0 < x1 ? maskAt(pixels, x0, y) : nullptr;
            for (int x = x0; x < x1; ++x, p += 4) {
                const int dx = left + r - x;
                if (dx * dx + dy * dy < limit)
                    *p = static_cast<uint8_t>((*p & keep) | value);
            }
        }
    }
    report(pixels, bit_, left, top, d, bottom - top + 1);
}

QString VMaskPenOp::name() const
{
    return QStringLiteral("pen");
}

const QPixmap& VMaskPenOp::icon() const
{
    return vdoc_icon("libvqt", "action_paint_pen");
}

VMaskRectOp::VMaskRectOp(const QRect& rect, bool erase, int bit)
    : rect_(rect)
    , erase_(erase)
    , bit_(bit)
{
}

void VMaskRectOp::apply(VykImage* pixels)
{
    clearReport();
    if (!usable(pixels))
        return;
    const int w = pixels->width;
    const int h = pixels->height;
    const int left = std::max(std::min(rect_.left(), rect_.right()), 0);
    const int right = std::min(std::max(rect_.left(), rect_.right()), w);
    const int top = std::max(std::min(rect_.top(), rect_.bottom()), 0);
    const int bottom = std::min(std::max(rect_.top(), rect_.bottom()), h);
    if (right < left || bottom < top)
        return;
    const uint8_t m = static_cast<uint8_t>(1u << bit_);
    const uint8_t keep = static_cast<uint8_t>(~m);
    if (!erase_) {
        for (int y = top; y < bottom; ++y) {
            if (left < right)
                setSpan(pixels, y, left, right, keep, m);
        }
        report(pixels, bit_, left, top, right - left + 1, bottom - top + 1);
        return;
    }
    for (int y = 0; y < h; ++y) {
        if (y < top || y >= bottom) {
            setSpan(pixels, y, 0, w, keep, 0);
        } else {
            setSpan(pixels, y, 0, left, keep, 0);
            setSpan(pixels, y, right, w, keep, 0);
        }
    }
    reportWholeImage(pixels, bit_);
}

QString VMaskRectOp::name() const
{
    return QStringLiteral("rect");
}

const QPixmap& VMaskRectOp::icon() const
{
    return vdoc_icon("libvqt", "action_paint_rect");
}

VMaskLineOp::VMaskLineOp(const QPoint& from, const QPoint& to, int width, bool erase, int bit)
    : from_(from)
    , to_(to)
    , width_(width)
    , erase_(erase)
    , bit_(bit)
{
}

void VMaskLineOp::apply(VykImage* pixels)
{
    clearReport();
    if (!usable(pixels))
        return;
    const int w = width_;
    VykRect joined = { 0, 0, 0, 0 };
    unsigned bits = 0;
    auto stamp = [&](int x, int y) {
        VMaskPenOp pen(QRect(QPoint(x - w / 2, y - w / 2), QPoint(x + w - w / 2 - 1, y + w - w / 2 - 1)),
            erase_, bit_);
        pen.apply(pixels);
        const VykRect rect = pen.changedRect();
        vyk_rect_union(&joined, &joined, &rect);
        bits |= pen.changedBits();
    };
    QPoint a = from_;
    QPoint b = to_;
    if (a == b) {
        stamp(a.x(), a.y());
    } else if (std::abs(b.x() - a.x()) > std::abs(b.y() - a.y())) {
        if (b.x() < a.x())
            std::swap(a, b);
        const int dx = std::abs(b.x() - a.x());
        const int dy = std::abs(b.y() - a.y());
        const int step = b.y() > a.y() ? 1 : -1;
        int e = -(dx / 2);
        int y = a.y();
        for (int x = a.x(); x <= b.x(); ++x) {
            stamp(x, y);
            e += dy;
            if (e >= 0 && dy != 0) {
                y += step;
                e -= dx;
            }
        }
    } else {
        if (b.y() < a.y())
            std::swap(a, b);
        const int dx = std::abs(b.x() - a.x());
        const int dy = std::abs(b.y() - a.y());
        const int step = b.x() > a.x() ? 1 : -1;
        int e = -(dy / 2);
        int x = a.x();
        for (int y = a.y(); y <= b.y(); ++y) {
            stamp(x, y);
            e += dx;
            if (e >= 0 && dx != 0) {
                x += step;
                e -= dy;
            }
        }
    }
    changedBits_ = bits;
    VykRect bounds;
    vyk_rect_set(&bounds, 0, 0, pixels->width, pixels->height);
    vyk_rect_intersect(&changedRect_, &joined, &bounds);
}

QString VMaskLineOp::name() const
{
    return QStringLiteral("line");
}

const QPixmap& VMaskLineOp::icon() const
{
    return vdoc_icon("libvyk3d", "action_paint_line");
}

VMaskPolyOp::VMaskPolyOp(const QPolygon& points, bool erase, int bit)
    : points_(points)
    , erase_(erase)
    , bit_(bit)
{
}

void VMaskPolyOp::apply(VykImage* pixels)
{
    clearReport();
    if (!usable(pixels))
        return;
    const int w = pixels->width;
    const int n = static_cast<int>(points_.size());
    const uint8_t m = static_cast<uint8_t>(1u << bit_);
    const uint8_t keep = static_cast<uint8_t>(~m);
    const uint8_t value = erase_ ? 0 : m;
    std::vector<int> crossings;
    crossings.reserve(static_cast<size_t>(n));
    for (int y = 0; y < pixels->height && n > 0; ++y) {
        crossings.clear();
        for (int i = 0; i < n; ++i) {
            const QPoint& p = points_[(i + n - 1) % n];
            const QPoint& q = points_[i];
            const QPoint& upper = p.y() <= q.y() ? p : q;
            const QPoint& lower = p.y() <= q.y() ? q : p;
            if (upper.y() <= y && y < lower.y()) {
                const int64_t num = static_cast<int64_t>(y - upper.y()) * (lower.x() - upper.x());
                crossings.push_back(upper.x() + static_cast<int>(num / (lower.y() - upper.y())));
            }
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const int x0 = std::max(0, crossings[k]);
            const int x1 = std::min(w - 1, crossings[k + 1]);
            if (x0 <= x1)
                setSpan(pixels, y, x0, x1 + 1, keep, value);
        }
    }
    const QRect bounds = n > 0 ? points_.boundingRect() : QRect();
    report(pixels, bit_, bounds.left(), bounds.top(), n > 0 ? bounds.width() : 0,
        n > 0 ? bounds.height() : 0);
}

QString VMaskPolyOp::name() const
{
    return QStringLiteral("poly");
}

const QPixmap& VMaskPolyOp::icon() const
{
    return vdoc_icon("libvqt", "action_paint_poly");
}

VMaskGrowOp::VMaskGrowOp(int bit)
    : bit_(bit)
{
}

void VMaskGrowOp::apply(VykImage* pixels)
{
    clearReport();
    if (!usable(pixels))
        return;
    morphology(pixels, bit_, false);
    reportWholeImage(pixels, bit_);
}

QString VMaskGrowOp::name() const
{
    return QStringLiteral("grow");
}

const QPixmap& VMaskGrowOp::icon() const
{
    return vdoc_icon("libvyk3d", "action_mask_positive");
}

VMaskShrinkOp::VMaskShrinkOp(int bit)
    : bit_(bit)
{
}

void VMaskShrinkOp::apply(VykImage* pixels)
{
    clearReport();
    if (!usable(pixels))
        return;
    morphology(pixels, bit_, true);
    reportWholeImage(pixels, bit_);
}

QString VMaskShrinkOp::name() const
{
    return QStringLiteral("shrink");
}

const QPixmap& VMaskShrinkOp::icon() const
{
    return vdoc_icon("libvyk3d", "action_mask_positive");
}

VMaskInvertOp::VMaskInvertOp(int bit)
    : bit_(bit)
{
}

void VMaskInvertOp::apply(VykImage* pixels)
{
    clearReport();
    if (!usable(pixels))
        return;
    const uint8_t m = static_cast<uint8_t>(1u << bit_);
    uint8_t* p = maskAt(pixels, 0, 0);
    const size_t count = static_cast<size_t>(pixels->width) * pixels->height;
    for (size_t i = 0; i < count; ++i, p += 4)
        *p = static_cast<uint8_t>(*p ^ m);
    reportWholeImage(pixels, bit_);
}

QString VMaskInvertOp::name() const
{
    return QStringLiteral("invert");
}

const QPixmap& VMaskInvertOp::icon() const
{
    return vdoc_icon("libvyk3d", "action_mask_negative");
}

VMaskBlitOp::VMaskBlitOp(const VykImage* source, const VykRect* position, int bit)
    : source_(copyGray(source))
    , position_(position ? *position : VykRect { 0, 0, 0, 0 })
    , bit_(bit)
{
}

VMaskBlitOp::~VMaskBlitOp()
{
    vyk_image_free(source_);
}

void VMaskBlitOp::apply(VykImage* pixels)
{
    clearReport();
    if (!usable(pixels))
        return;
    const uint8_t m = static_cast<uint8_t>(1u << bit_);
    const uint8_t keep = static_cast<uint8_t>(~m);
    if (source_ && source_->format == VYK_PIXEL_GRAY8) {
        const int x0 = position_.x0;
        const int y0 = position_.y0;
        for (int sy = std::max(0, -y0); sy < source_->height && y0 + sy < pixels->height; ++sy) {
            const int sx0 = std::max(0, -x0);
            const int sx1 = std::min(source_->width, pixels->width - x0);
            if (sx0 >= sx1)
                continue;
            const uint8_t* s = source_->pixels + static_cast<size_t>(sy) * source_->width + sx0;
            uint8_t* p = maskAt(pixels, x0 + sx0, y0 + sy);
            for (int sx = sx0; sx < sx1; ++sx, ++s, p += 4)
                *p = static_cast<uint8_t>((*p & keep) | (*s & m));
        }
    }
    changedBits_ = (1u << bit_) << (8 * kMaskByte);
    VykRect bounds;
    vyk_rect_set(&bounds, 0, 0, pixels->width, pixels->height);
    vyk_rect_intersect(&changedRect_, &position_, &bounds);
}

QString VMaskBlitOp::name() const
{
    return QStringLiteral("mask");
}

const QPixmap& VMaskBlitOp::icon() const
{
    return vdoc_icon("libvyk3d", "action_mask_positive");
}

VMaskImportOp::VMaskImportOp(const VykImage* source, int bit)
    : source_(copyGray(source))
    , bit_(bit)
{
}

VMaskImportOp::~VMaskImportOp()
{
    vyk_image_free(source_);
}

void VMaskImportOp::apply(VykImage* pixels)
{
    clearReport();
    if (!usable(pixels))
        return;
    if (source_ && source_->format == VYK_PIXEL_GRAY8) {
        const uint8_t m = static_cast<uint8_t>(1u << bit_);
        const uint8_t keep = static_cast<uint8_t>(~m);
        const size_t count = std::min(static_cast<size_t>(source_->width) * source_->height,
            static_cast<size_t>(pixels->width) * pixels->height);
        const uint8_t* s = source_->pixels;
        uint8_t* p = maskAt(pixels, 0, 0);
        for (size_t i = 0; i < count; ++i, ++s, p += 4)
            *p = static_cast<uint8_t>((*p & keep) | (*s & m));
    }
    reportWholeImage(pixels, bit_);
}

QString VMaskImportOp::name() const
{
    return QStringLiteral("mask");
}

const QPixmap& VMaskImportOp::icon() const
{
    return vdoc_icon("libvyk3d", "action_mask_positive");
}

VMaskClearOp::VMaskClearOp(bool clear, int bit)
    : clear_(clear)
    , bit_(bit)
{
}

void VMaskClearOp::apply(VykImage* pixels)
{
    clearReport();
    if (!usable(pixels))
        return;
    const uint8_t m = static_cast<uint8_t>(1u << bit_);
    for (int y = 0; y < pixels->height; ++y)
        setSpan(pixels, y, 0, pixels->width, static_cast<uint8_t>(~m), clear_ ? 0 : m);
    reportWholeImage(pixels, bit_);
}

QString VMaskClearOp::name() const
{
    return QStringLiteral("mask");
}

const QPixmap& VMaskClearOp::icon() const
{
    return vdoc_icon("libvyk3d", "action_mask_positive");
}

VMaskFillOp::VMaskFillOp(const QPoint& seed, int tolerance, bool erase, int bit)
    : seed_(seed)
    , tolerance_(tolerance)
    , erase_(erase)
    , bit_(bit)
{
}

void VMaskFillOp::apply(VykImage* pixels)
{
    clearReport();
    if (!usable(pixels))
        return;
    const int x = seed_.x();
    const int y = seed_.y();
    if (x < 0 || y < 0 || x >= pixels->width || y >= pixels->height)
        return;
    const uint8_t* seed = maskAt(pixels, x, y) - kMaskByte;
    FillTarget target;
    target.red = seed[2];
    target.green = seed[1];
    target.blue = seed[0];
    target.tolerance = tolerance_;
    target.m = static_cast<uint8_t>(1u << bit_);
    target.member = erase_ ? target.m : 0;
    vyk_image_flood_fill(pixels, x, y, fillTest, fillSet, &target);
    reportWholeImage(pixels, bit_);
}

QString VMaskFillOp::name() const
{
    return QStringLiteral("fill");
}

const QPixmap& VMaskFillOp::icon() const
{
    return vdoc_icon("libvyk3d", "action_paint_fill");
}
