// Helpers of the pattern tests: the dark regions of a drawing with their centroids, the disc
// table in units, and the pattern's scale and placement on a page as the printing code computes
// them.
#pragma once

#include <QImage>
#include <QRect>

#include <cmath>
#include <cstdint>
#include <vector>

namespace pattern_test {

// The sixteen disc centres in units (x across, y down the page), by corner group.
inline const std::vector<QPointF>& discTable()
{
    static const std::vector<QPointF> table = {
        { 1, 1 }, { 4, 1 }, { 7, 1 }, { 1, 4 }, { 1, 7 }, // top left
        { 23, 1 }, { 26, 1 }, { 26, 4 }, { 26, 7 }, // top right
        { 23, 18 }, { 26, 18 }, { 26, 15 }, // bottom right
        { 1, 15 }, { 1, 18 }, { 4, 18 }, { 7, 18 }, // bottom left
    };
    return table;
}

struct Blob {
    double x = 0; // centroid of the pixel centres (index + 0.5)
    double y = 0;
    int64_t area = 0;
    QRect box;
};

// The 4-connected regions of pixels darker than the threshold.
inline std::vector<Blob> darkBlobs(const QImage& source, int threshold = 100)
{
    const QImage image = source.convertToFormat(QImage::Format_Grayscale8);
    const int w = image.width();
    const int h = image.height();
    std::vector<uint8_t> seen(static_cast<size_t>(w) * h, 0);
    std::vector<Blob> blobs;
    std::vector<QPoint> stack;
    for (int y0 = 0; y0 < h; ++y0) {
        for (int x0 = 0; x0 < w; ++x0) {
            const size_t i0 = static_cast<size_t>(y0) * w + x0;
            if (seen[i0] || image.constScanLine(y0)[x0] >= threshold)
                continue;
            Blob blob;
            double sx = 0, sy = 0;
            int left = x0, right = x0, top = y0, bottom = y0;
            seen[i0] = 1;
            stack.assign(1, QPoint(x0, y0));
            while (!stack.empty()) {
                const QPoint p = stack.back();
                stack.pop_back();
                ++blob.area;
                sx += p.x() + 0.5;
                sy += p.y() + 0.5;
                left = std::min(left, p.x());
                right = std::max(right, p.x());
                top = std::min(top, p.y());
                bottom = std::max(bottom, p.y());
                const QPoint next[4] = { { p.x() + 1, p.y() }, { p.x() - 1, p.y() }, { p.x(), p.y() + 1 },
                    { p.x(), p.y() - 1 } };
                for (const QPoint& q : next) {
                    if (q.x() < 0 || q.y() < 0 || q.x() >= w || q.y() >= h)
                        continue;
                    const size_t i = static_cast<size_t>(q.y()) * w + q.x();
                    if (!seen[i] && image.constScanLine(q.y())[q.x()] < threshold) {
                        seen[i] = 1;
                        stack.push_back(q);
                    }
                }
            }
            blob.x = sx / blob.area;
            blob.y = sy / blob.area;
            blob.box = QRect(QPoint(left, top), QPoint(right, bottom));
            blobs.push_back(blob);
        }
    }
    return blobs;
}

// The blobs whose area lies between the bounds.
inline std::vector<Blob> blobsOfArea(const std::vector<Blob>& blobs, double low, double high)
{
    std::vector<Blob> out;
    for (const Blob& b : blobs)
        if (b.area > low && b.area < high)
            out.push_back(b);
    return out;
}

// Where the printing code puts a drawing position of u units across and v down on a page of
// pageWidth x pageHeight pixels at the given resolution, for a pattern of width x height cm.
struct Placement {
    double cx, cy, scale, left, top;
    QPointF at(double u, double v) const { return { left + u * cx * scale, top + v * cy * scale }; }
};

inline Placement placement(double dpiX, double dpiY, int pageWidth, int pageHeight, double width, double height)
{
    Placement p;
    p.cx = dpiX / 2.54;
    p.cy = dpiY / 2.54;
    const double sx = std::trunc(p.cx * width) / (27 * p.cx);
    const double sy = std::trunc(p.cy * height) / (19 * p.cy);
    p.scale = std::min(sx, sy);
    p.left = (pageWidth - 27 * p.cx * p.scale) / 2;
    p.top = (pageHeight - 19 * p.cy * p.scale) / 2;
    return p;
}

// The blob nearest to the point, or null.
inline const Blob* nearest(const std::vector<Blob>& blobs, QPointF p)
{
    const Blob* best = nullptr;
    double bestDistance = 0;
    for (const Blob& b : blobs) {
        const double d = std::hypot(b.x - p.x(), b.y - p.y());
        if (!best || d < bestDistance) {
            best = &b;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace pattern_test
