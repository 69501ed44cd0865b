// The calibration pattern's drawing: its boxes at 300 and 600 dpi, the drawing on a 300-dpi image
// (discs, ring, centre picture with its own colours, labels), the scale and placement on a page,
// refused sizes, and agreement with the calibration's model of the pattern and its mark finder.
#include "apps/vyk3d/vyk3d/patterns/pattern_drawing.h"
#include "calibration/pattern_features.h"
#include "calibration/pattern_model.h"
#include "libvqt/vqtcore/image_bridge.h"
#include "libvyk/array.h"
#include "libvyk/image.h"
#include "pattern_test_support.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTransform>

#include <cmath>
#include <limits>
#include <set>
#include <utility>

namespace {

using pattern_test::Blob;

constexpr QRgb kGrey = 0xff808080;

QImage greyImage(int w, int h, double dpi = 300)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(kGrey);
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

// The drawing at the origin of a 300-dpi image just large enough for it.
QImage unitsImage()
{
    QImage image = greyImage(3189, 2245);
    QPainter painter(&image);
    drawCalibrationPatternUnits(&painter, 300, 300);
    return image;
}

QPointF centreOf(const QRect& box)
{
    return { box.x() + box.width() / 2.0, box.y() + box.height() / 2.0 };
}

TEST(PatternGeometry, BoxesAreWholePixelsOfTheResolution)
{
    const struct {
        double dpi;
        int disc;
        QPoint box25x17;
        int dot;
    } cases[] = {
        { 300, 236, { 2952, 2007 }, 11 },
        { 600, 472, { 5905, 4015 }, 23 },
        { 72, 56, { 708, 481 }, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        const VPatternGeometry g = calibrationPatternGeometry(c.dpi, c.dpi);
        EXPECT_NEAR(g.cx, c.dpi / 2.54, 1e-9);
        for (const QRect& box : g.discs)
            EXPECT_EQ(box.size(), QSize(c.disc, c.disc));
        // The corner boxes (25, 0) and (25, 17) are drawn twice.
        EXPECT_EQ(g.discs[9].topLeft(), c.box25x17);
        EXPECT_EQ(g.discs[17].topLeft(), c.box25x17);
        EXPECT_EQ(g.discs[5], g.discs[13]);
        std::set<std::pair<int, int>> distinct;
        for (const QRect& box : g.discs)
            distinct.insert({ box.x(), box.y() });
        EXPECT_EQ(distinct.size(), 16u);
        for (const QRect& box : g.ring)
            EXPECT_EQ(box.size(), QSize(c.dot, c.dot));
        // Ring dot 0 at the right-hand end of the horizontal diameter, dot 6 at the bottom, each
        // within the two truncations (corner and size) of a whole pixel.
        const QPointF dot0 = centreOf(g.ring[0]);
        const QPointF dot6 = centreOf(g.ring[6]);
        EXPECT_NEAR(dot0.x() / g.cx, 22.5, 2 / g.cx);
        EXPECT_NEAR(dot0.y() / g.cy, 9.5, 2 / g.cy);
        EXPECT_NEAR(dot6.x() / g.cx, 13.5, 2 / g.cx);
        EXPECT_NEAR(dot6.y() / g.cy, 18.5, 2 / g.cy);
        // The picture's system is 300-dpi pixels whatever the device.
        EXPECT_EQ(g.picture, QPoint(1294, 972));
    }
}

TEST(PatternDrawing, DiscsRingPictureAndLabelsOnA300DpiImage)
{
    const QImage image = unitsImage();
    const VPatternGeometry g = calibrationPatternGeometry(300, 300);
    const std::vector<Blob> blobs = pattern_test::darkBlobs(image);

    // Sixteen discs of 2 units centred on the table's positions.
    const double discArea = M_PI * 118 * 118;
    const std::vector<Blob> discs = pattern_test::blobsOfArea(blobs, 0.9 * discArea, 1.1 * discArea);
    ASSERT_EQ(discs.size(), 16u);
    for (const QPointF& u : pattern_test::discTable()) {
        const Blob* b = pattern_test::nearest(discs, { u.x() * g.cx, u.y() * g.cy });
        EXPECT_NEAR(b->x, u.x() * g.cx, 0.5) << u.x() << "," << u.y();
        EXPECT_NEAR(b->y, u.y() * g.cy, 0.5) << u.x() << "," << u.y();
    }

    // 24 dots on the circle of radius 9 units, every 15 degrees.
    const std::vector<Blob> dots = pattern_test::blobsOfArea(blobs, 60, 140);
    ASSERT_EQ(dots.size(), 24u);
    for (int i = 0; i < 24; ++i) {
        const double a = i * M_PI / 12;
        const QPointF want((13.5 + 9 * std::cos(a)) * g.cx, (9.5 + 9 * std::sin(a)) * g.cy);
        const Blob* b = pattern_test::nearest(dots, want);
        EXPECT_LT(std::hypot(b->x - want.x(), b->y - want.y()), 1.5) << i;
    }

    // The picture covers 600 x 307 pixels from 150 above the centre row (1122) to 157 below it,
    // its white drawn over the grey.
    QRect picture;
    int white = 0, black = 0;
    for (int y = 800; y < 1450; ++y) {
        for (int x = 1100; x < 2100; ++x) {
            const QRgb c = image.pixel(x, y);
            if (c == kGrey)
                continue;
            picture |= QRect(x, y, 1, 1);
            white += c == 0xffffffff;
            black += c == 0xff000000;
        }
    }
    EXPECT_EQ(picture, QRect(1294, 972, 600, 307));
    EXPECT_EQ(picture.top(), 1122 - 150);
    EXPECT_EQ(picture.bottom() + 1, 1122 + 157);
    EXPECT_GT(white, 600 * 307 / 2);
    EXPECT_GT(black, 1000);
    EXPECT_EQ(white + black, 600 * 307);

    // Each label's ink stands centred in its box, the four glyphs told apart.
    QImage glyphs[4];
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i + 1);
        QRect ink;
        for (const Blob& b : blobs)
            if (g.labels[i].contains(b.box))
                ink |= b.box;
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GT(ink.height(), 60); // 32 points at 300 dpi: 133 pixels per line
        EXPECT_LT(ink.height(), 140);
        EXPECT_NEAR(ink.center().x(), centreOf(g.labels[i]).x(), 20);
        EXPECT_NEAR(ink.center().y(), centreOf(g.labels[i]).y(), 20);
        glyphs[i] = image.copy(ink);
    }
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(glyphs[i], glyphs[j]) << i << " " << j;
}

TEST(PatternDrawing, ScaledByTheSmallerRatioAndCentredOnThePage)
{
    const struct {
        int pageW, pageH;
        double width, height;
        double scale; // cm per unit
    } cases[] = {
        { 3508, 2480, 27, 19, 1 }, // A4 landscape
        { 3508, 2480, 13.5, 19, 0.5 },
        { 3508, 4961, 27, 38, 1 }, // A3 portrait
        { 3508, 2480, 20, 10, 10.0 / 19 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        QImage image = greyImage(c.pageW, c.pageH);
        QPainter painter(&image);
        ASSERT_TRUE(drawCalibrationPattern(&painter, 300, 300, c.pageW, c.pageH, c.width, c.height));
        painter.end();
        const pattern_test::Placement place = pattern_test::placement(300, 300, c.pageW, c.pageH, c.width, c.height);
        EXPECT_NEAR(place.scale, c.scale, 0.001);
        const double r = 118.11 * c.scale;
        const std::vector<Blob> discs
            = pattern_test::blobsOfArea(pattern_test::darkBlobs(image), 0.8 * M_PI * r * r, 1.2 * M_PI * r * r);
        ASSERT_EQ(discs.size(), 16u);
        // 0.2 mm at 300 dpi.
        const double tolerance = 0.2 / 25.4 * 300;
        for (const QPointF& u : pattern_test::discTable()) {
            const QPointF want = place.at(u.x(), u.y());
            const Blob* b = pattern_test::nearest(discs, want);
            EXPECT_LT(std::hypot(b->x - want.x(), b->y - want.y()), tolerance) << u.x() << "," << u.y();
        }
        // Centred: the outer discs stand as far from the left edge as from the right one.
        const Blob* left = pattern_test::nearest(discs, place.at(1, 1));
        const Blob* right = pattern_test::nearest(discs, place.at(26, 18));
        EXPECT_NEAR(left->x + right->x, c.pageW, 2);
        EXPECT_NEAR(left->y + right->y, c.pageH, 2);
        EXPECT_NEAR((right->x - left->x) / (25 * 300 / 2.54), c.scale, 0.001);
    }
}

TEST(PatternDrawing, SizesThatDoNotFitDrawNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        int pageW, pageH;
        double width, height;
    } cases[] = {
        { 2480, 3508, 27, 19 }, // portrait A4: 21 cm across
        { 3508, 2480, 29.8, 19 }, // a millimetre wider than the page
        { 3508, 2480, nan, 19 },
        { 3508, 2480, 27, inf },
        { 3508, 2480, 0, 19 },
        { 3508, 2480, 27, -1 },
        { 3508, 2480, 1e-9, 1e-9 }, // below a pixel
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        QImage image = greyImage(c.pageW, c.pageH);
        QPainter painter(&image);
        EXPECT_FALSE(drawCalibrationPattern(&painter, 300, 300, c.pageW, c.pageH, c.width, c.height));
        painter.end();
        EXPECT_FALSE(calibrationPatternFits(300, 300, c.pageW, c.pageH, c.width, c.height));
        QImage untouched = greyImage(c.pageW, c.pageH);
        EXPECT_EQ(image, untouched);
    }
    EXPECT_TRUE(calibrationPatternFits(300, 300, 3508, 2480, 29.7, 19));
}

// The drawing's discs, in millimetres about the centre with y up, are the calibration's marks.
TEST(PatternModel, DiscsAreTheCalibrationsMarks)
{
    const VPatternGeometry g = calibrationPatternGeometry(254, 254); // 100 pixels per unit
    std::set<std::pair<long, long>> drawn;
    for (const QRect& box : g.discs) {
        const QPointF c = centreOf(box);
        drawn.insert({ std::lround((c.x() / g.cx - 13.5) * 10), std::lround((9.5 - c.y() / g.cy) * 10) });
    }
    VykVec2 marks[16];
    vyk_pattern_marks(marks);
    std::set<std::pair<long, long>> model;
    for (const VykVec2& m : marks)
        model.insert({ std::lround(m.x), std::lround(m.y) });
    EXPECT_EQ(drawn, model);
    // And the disc table of the tests is the same.
    std::set<std::pair<long, long>> table;
    for (const QPointF& u : pattern_test::discTable())
        table.insert({ std::lround((u.x() - 13.5) * 10), std::lround((9.5 - u.y()) * 10) });
    EXPECT_EQ(table, model);
}

// Seen in perspective, the drawing's discs are found by the calibration's feature detection and
// the mark finder names the corner that stands where the model puts it.
TEST(PatternModel, MarkFinderNamesTheCornerOnAPerspectiveView)
{
    // An A4 sheet in landscape with its white margin about the pattern, as printed.
    QImage paper = greyImage(3508, 2480);
    paper.fill(Qt::white);
    {
        QPainter painter(&paper);
        ASSERT_TRUE(drawCalibrationPattern(&painter, 300, 300, paper.width(), paper.height(), 27, 19));
    }
    const pattern_test::Placement place = pattern_test::placement(300, 300, paper.width(), paper.height(), 27, 19);
    const double w = paper.width();
    const double h = paper.height();
    const QPolygonF sheet({ { 0, 0 }, { w, 0 }, { w, h }, { 0, h } });
    const struct {
        QPolygonF view; // where the sheet's corners top-left, top-right, bottom-right, bottom-left land
    } cases[] = {
        { QPolygonF({ { 260, 180 }, { 1010, 200 }, { 1180, 700 }, { 90, 660 } }) },
        { QPolygonF({ { 1100, 150 }, { 1150, 780 }, { 200, 720 }, { 300, 120 } }) }, // turned by a quarter
    };
    for (const auto& c : cases) {
        QTransform toView;
        ASSERT_TRUE(QTransform::quadToQuad(sheet, c.view, toView));
        QImage view(1280, 960, QImage::Format_RGB32);
        view.fill(0xff6a6a6a);
        {
            QPainter painter(&view);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.setTransform(toView);
            painter.drawImage(0, 0, paper);
        }
        VqtImageBridge bridge(view);
        VykArray* ellipses = vyk_calib_detect_features(bridge.image(), nullptr);
        ASSERT_NE(ellipses, nullptr);
        std::vector<VykVec2> centres;
        for (int i = 0; i < vyk_array_count(ellipses); ++i)
            centres.push_back(static_cast<VykEllipse*>(vyk_array_at(ellipses, i))->centre);
        vyk_array_free(ellipses);
        VykMarkFinderHandle* finder = vyk_markfinder_new(960 / 256.0, 4000);
        const int code = vyk_markfinder_run(finder, static_cast<int>(centres.size()), centres.data());
        VykVec2 corners[3];
        VykVec3 model[3];
        vyk_markfinder_corner_image_points(finder, corners);
        vyk_markfinder_corner_model_points(finder, model);
        vyk_markfinder_free(finder);
        ASSERT_NE(code, 0);
        for (int i = 0; i < 3; ++i) {
            // Model millimetres about the centre, y up, to drawing units, to the page, to the view.
            const QPointF want = toView.map(place.at(13.5 + model[i].x / 10, 9.5 - model[i].y / 10));
            EXPECT_LT(std::hypot(corners[i].x - want.x(), corners[i].y - want.y()), 3.0)
                << "corner " << i << " of code " << code;
        }
    }
}

} // namespace
