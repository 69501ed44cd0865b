// Helpers of the calibration tool tests: a paint device that records what is drawn on it (lines
// with their pen colour, texts with position, weight and colour, pixmaps) and the plus crosses
// among its lines, the fixtures of tests/data, and camera records made from a K, R, t camera.
#pragma once

#include "calibration/calib_record.h"
#include "libvyk/math_types.h"

#include <QFile>
#include <QFont>
#include <QLine>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <vector>

namespace calibtools_test {

// Records what a QPainter draws so that tests can check it, and loads the tests' data files. A
// RecordingDevice hands its one RecordingEngine to QPainter. The painter reports pen, font and
// transform changes to the engine before each draw call, and the engine stores lines, texts and
// pixmap rectangles in device coordinates. Tests read back the lines of one colour with linesOf
// and count crosses with crossesAt. loadDiscs and loadProjection read text fixtures, and give
// empty or zeroed results when a file cannot be opened.
inline QString dataPath(const QString& name)
{
    return QStringLiteral(VYK_TEST_DATA "/") + name;
}

struct DrawnLine {
    QLineF line;
    QColor colour;
};

struct DrawnText {
    QPointF at;
    QString text;
    int weight;
    QColor colour;
    bool antialiased;
};

struct DrawnPixmap {
    QRectF rect;
};

class RecordingEngine : public QPaintEngine
{
public:
    // With all features claimed, QPainter can pass lines, texts and pixmaps straight to this
    // engine instead of emulating them.
    RecordingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // Pen, font and transform are cached only when their dirty flag is set, so each draw call
    // records the state that was last set.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyPen)
            pen_ = state.pen();
        if (state.state() & DirtyFont)
            font_ = state.font();
        if (state.state() & DirtyTransform)
            transform_ = state.transform();
    }
    // Lines are mapped through the cached transform and stored in device coordinates. For example,
    // after translate(10, 0), the line (0,0)-(5,0) is recorded as (10,0)-(15,0).
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            this->lines.push_back({ transform_.map(lines[i]), pen_.color() });
    }
    void drawLines(const QLine* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            this->lines.push_back({ transform_.map(QLineF(lines[i])), pen_.color() });
    }
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override
    {
        pixmaps.push_back({ transform_.mapRect(r) });
    }
    // The weight comes from the item's font but the colour comes from the pen. antialiased is true
    // only when the font's style strategy includes PreferAntialias.
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        texts.push_back({ transform_.map(p), item.text(), item.font().weight(), pen_.color(),
            bool(item.font().styleStrategy() & QFont::PreferAntialias) });
    }
    // Polygons are accepted but not recorded, so filled shapes leave no trace.
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { }
    Type type() const override { return QPaintEngine::User; }

    std::vector<DrawnLine> lines;
    std::vector<DrawnText> texts;
    std::vector<DrawnPixmap> pixmaps;

private:
    QPen pen_;
    QFont font_;
    QTransform transform_;
};

class RecordingDevice : public QPaintDevice
{
public:
    // The engine is mutable because this const method must return a non-const pointer to it.
    QPaintEngine* paintEngine() const override { return &engine; }
    // The device reports 2000 by 2000 pixels at 96 dpi, and any metric not listed here as 0.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return 2000;
        case PdmHeight:
            return 2000;
        case PdmWidthMM:
        case PdmHeightMM:
            return 500;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }
    // Uses exact QColor equality and keeps the drawing order.
    std::vector<DrawnLine> linesOf(const QColor& colour) const
    {
        std::vector<DrawnLine> out;
        for (const DrawnLine& l : engine.lines)
            if (l.colour == colour)
                out.push_back(l);
        return out;
    }
    mutable RecordingEngine engine;
};

// Plus crosses centred on (X, Y) with half-length l, among the lines of one colour.
inline int crossesAt(const std::vector<DrawnLine>& lines, QPoint c, int l)
{
    // Each line is rounded with toLine and compared endpoint by endpoint, so a line drawn in
    // reverse does not match. With c = (100, 50) and l = 5, the horizontal must be
    // (95,50)-(105,50). The smaller of the two counts is the number of complete crosses, so a
    // horizontal with no vertical counts 0.
    int horizontal = 0, vertical = 0;
    for (const DrawnLine& d : lines) {
        const QLine line = d.line.toLine();
        if (line == QLine(c.x() - l, c.y(), c.x() + l, c.y()))
            ++horizontal;
        if (line == QLine(c.x(), c.y() - l, c.x(), c.y() + l))
            ++vertical;
    }
    return std::min(horizontal, vertical);
}

// cv2.fitEllipse of each disc of pattern_photo.png: centre, full axes, angle in degrees.
struct DiscEllipse {
    double x, y, a, b, angle;
};

// Lines without exactly five fields are skipped.
inline std::vector<DiscEllipse> loadDiscs()
{
    std::vector<DiscEllipse> discs;
    QFile file(dataPath("disc_ellipses.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return discs;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split(' ', Qt::SkipEmptyParts);
        if (f.size() == 5)
            discs.push_back(
                { f[0].toDouble(), f[1].toDouble(), f[2].toDouble(), f[3].toDouble(), f[4].toDouble() });
    }
    return discs;
}

// projection.txt: K, R (rows), t and model points with cv2.projectPoints's image positions.
struct Projection {
    double K[9];
    double R[9];
    double t[3];
    std::vector<VykVec3> model;
    std::vector<VykVec2> image;

    // A calibrated record of this camera (intrinsic K, pose [R | t]), without pairs.
    VykCalib* record() const
    {
        // The file gives K and R row by row, and each entry is written to m[col * 3 + row]. For
        // example, K[2] (row 0, column 2) goes to A.m[6].
        VykCalib* calib = vyk_calib_new();
        VykMat3 A, Rm;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                A.m[col * 3 + row] = K[row * 3 + col];
                Rm.m[col * 3 + row] = R[row * 3 + col];
            }
        const VykVec3 tv { t[0], t[1], t[2] };
        vyk_calib_set_camera(calib, &A, &Rm, &tv);
        // The flag is set after the camera, and the new record goes to the caller.
        calib->calibrated = 1;
        return calib;
    }
    // K (R X + t), divided by its third coordinate.
    VykVec2 project(const VykVec3& X) const
    {
        // R is read row-major, so c holds camera coordinates. If p[2] is 0, the division yields an
        // infinite or NaN result.
        double c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = R[i * 3] * X.x + R[i * 3 + 1] * X.y + R[i * 3 + 2] * X.z + t[i];
        double p[3];
        for (int i = 0; i < 3; ++i)
            p[i] = K[i * 3] * c[0] + K[i * 3 + 1] * c[1] + K[i * 3 + 2] * c[2];
        return { p[0] / p[2], p[1] / p[2] };
    }
};

inline Projection loadProjection()
{
    // Zero-initialised, so a missing file or a short line leaves zeros in K, R and t.
    Projection p {};
    QFile file(dataPath("projection.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return p;
    QTextStream in(&file);
    auto numbers = [&] {
        std::vector<double> v;
        for (const QString& s : in.readLine().split(' ', Qt::SkipEmptyParts))
            v.push_back(s.toDouble());
        return v;
    };
    // The first three lines hold K, R and t in that order, and numbers beyond 9, 9 and 3 are
    // ignored.
    const std::vector<double> K = numbers(), R = numbers(), t = numbers();
    for (int i = 0; i < 9 && i < int(K.size()); ++i)
        p.K[i] = K[size_t(i)];
    for (int i = 0; i < 9 && i < int(R.size()); ++i)
        p.R[i] = R[size_t(i)];
    for (int i = 0; i < 3 && i < int(t.size()); ++i)
        p.t[i] = t[size_t(i)];
    while (!in.atEnd()) {
        const std::vector<double> v = numbers();
        // Only rows of five numbers, X Y Z u v, are kept, so model and image always have the same
        // length.
        if (v.size() == 5) {
            p.model.push_back({ v[0], v[1], v[2] });
            p.image.push_back({ v[3], v[4] });
        }
    }
    return p;
}

} // namespace calibtools_test
