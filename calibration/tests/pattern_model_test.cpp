#include "calibration/pattern_model.h"

#include "calibration/lines.h"
#include "calibration/robust.h"

#include "libvyk/array.h"
#include "libvyk/mem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kTol = 3.0;

// The pattern seen straight from the front: 2 pixels per millimetre, image y downwards.
VykVec2 front(const VykVec2& m)
{
    return { 400.0 + 2.0 * m.x, 300.0 - 2.0 * m.y };
}

std::vector<VykVec2> front_marks()
{
    VykVec2 marks[16];
    vyk_pattern_marks(marks);
    std::vector<VykVec2> out;
    for (const VykVec2& m : marks)
        out.push_back(front(m));
    return out;
}

// Moves the inner marks of side k off their line by +-offset pixels (alternating), so the side's
// row fits worse than the others.
void roughen_side(std::vector<VykVec2>& centres, int side, double offset)
{
    VykVec3 marks[5];
    vyk_pattern_side_marks(side, marks, 5);
    for (int i = 1; i < 4; ++i) {
        const VykVec2 p = front({ marks[i].x, marks[i].y });
        for (VykVec2& c : centres)
            if (std::fabs(c.x - p.x) < 1e-9 && std::fabs(c.y - p.y) < 1e-9) {
                const double s = (i % 2 ? 1.0 : -1.0) * offset;
                // Across the side: sides 0 and 2 are vertical in the image, 1 and 3 horizontal.
                if (side % 2 == 0)
                    c.x += s;
                else
                    c.y += s;
            }
    }
}

TEST(PatternModel, MatchesThePrintedDrawing)
{
    // Disc centres of the printed drawing in centimetres from its top-left corner, by corner group
    // (bottom right, top right, top left, bottom left); the model is in millimetres about the
    // drawing's centre (13.5, 9.5) with y towards the top of the page.
    const double printed[16][2]
        = { { 23, 18 }, { 26, 18 }, { 26, 15 }, { 23, 1 }, { 26, 1 }, { 26, 4 }, { 26, 7 }, { 1, 1 },
              { 4, 1 }, { 7, 1 }, { 1, 4 }, { 1, 7 }, { 1, 15 }, { 1, 18 }, { 4, 18 }, { 7, 18 } };
    VykVec2 marks[16];
    EXPECT_EQ(vyk_pattern_marks(marks), 4);
    const VykVec3* table = vyk_pattern_init_marks();
    for (int i = 0; i < 16; ++i) {
        EXPECT_DOUBLE_EQ(marks[i].x, (printed[i][0] - 13.5) * 10.0) << i;
        EXPECT_DOUBLE_EQ(marks[i].y, (9.5 - printed[i][1]) * 10.0) << i;
        EXPECT_EQ(table[i].x, marks[i].x);
        EXPECT_EQ(table[i].y, marks[i].y);
        EXPECT_EQ(table[i].z, 0.0);
    }
    // Every side runs from its corner to the next one and holds five of the marks, three of them
    // 30 apart at the dense end.
    for (int k = 0; k < 4; ++k) {
        VykVec3 side[5];
        vyk_pattern_side_marks(k, side, 5);
        VykVec2 from, to;
        vyk_pattern_corner_point(&from, k);
        vyk_pattern_corner_point(&to, k + 1);
        EXPECT_EQ(side[0].x, from.x);
        EXPECT_EQ(side[0].y, from.y);
        EXPECT_EQ(side[4].x, to.x);
        EXPECT_EQ(side[4].y, to.y);
        VykVec3 last4[4];
        vyk_pattern_side_marks(k, last4, 4);
        EXPECT_EQ(last4[0].x, side[1].x);
        EXPECT_EQ(last4[0].y, side[1].y);
        for (const VykVec3& m : side)
            EXPECT_GE(vyk_vec3_find(table, 16, &m), 0);
    }
    VykArray* ellipses = vyk_pattern_model_ellipses();
    ASSERT_EQ(vyk_array_count(ellipses), 16);
    const auto* e = static_cast<const VykEllipse*>(ellipses->data);
    EXPECT_EQ(e[5].axes.x, 10.0);
    EXPECT_EQ(e[5].axes.y, 10.0);
    EXPECT_EQ(e[5].centre.x, marks[5].x);
    vyk_array_free(ellipses);
}

TEST(PatternModel, FindsPointsWithinTheTolerance)
{
    const VykVec3 points[3] = { { 1, 2, 3 }, { 4, 5, 6 }, { 4, 5, 6 } };
    const VykVec3 near { 4.0, 5.0, 6.0 + 2e-5 }, far { 4.0, 5.0, 6.0 + 1e-4 };
    EXPECT_EQ(vyk_vec3_find(points, 3, &near), 1);
    EXPECT_EQ(vyk_vec3_find(points, 3, &far), -1);
}

TEST(MarkFinder, FrontViewGivesFourRowsAndNamesTheCorner)
{
    const std::vector<VykVec2> centres = front_marks();
    VykRansac ransac(2 * kTol, 0.9999999999999999, 4000);
    VykPtrArray* rows = vyk_markrows_find(16, centres.data(), &ransac);
    ASSERT_EQ(vyk_ptrarray_count(rows), 4);
    for (int i = 0; i < 4; ++i) {
        auto* row = static_cast<VykRow*>(vyk_ptrarray_get(rows, i));
        EXPECT_EQ(row->n, 5);
        // Opposite rows are parallel and never meet.
        for (int j = 0; j < 4; ++j) {
            auto* other = static_cast<VykRow*>(vyk_ptrarray_get(rows, j));
            const double cross = row->line[0] * other->line[1] - row->line[1] * other->line[0];
            if (i != j && std::fabs(cross) < 1e-9) {
                EXPECT_EQ(vyk_rows_intersect(nullptr, nullptr, row, other, kTol), 0);
            }
        }
    }
    for (int i = 0; i < 4; ++i)
        vyk_row_free(static_cast<VykRow*>(vyk_ptrarray_get(rows, i)));
    vyk_ptrarray_free(rows);

    VykMarkFinderHandle* finder = vyk_markfinder_new(kTol, 4000);
    const int code = vyk_markfinder_run(finder, 16, centres.data());
    ASSERT_NE(code, 0);
    VykVec2 corners[3], image[9];
    VykVec3 cornerModel[3], model[9];
    ASSERT_TRUE(vyk_markfinder_corner_image_points(finder, corners));
    ASSERT_TRUE(vyk_markfinder_corner_model_points(finder, cornerModel));
    ASSERT_TRUE(vyk_markfinder_image_points(finder, image));
    ASSERT_TRUE(vyk_markfinder_model_points(finder, model));
    for (int i = 0; i < 3; ++i) {
        VykVec2 c;
        vyk_pattern_corner_point(&c, i + code - 2);
        EXPECT_EQ(cornerModel[i].x, c.x);
        EXPECT_EQ(cornerModel[i].y, c.y);
        EXPECT_NEAR(corners[i].x, front(c).x, 1e-9);
        EXPECT_NEAR(corners[i].y, front(c).y, 1e-9);
    }
    for (int i = 0; i < 9; ++i) {
        const VykVec2 p = front({ model[i].x, model[i].y });
        EXPECT_NEAR(image[i].x, p.x, 1e-9) << i;
        EXPECT_NEAR(image[i].y, p.y, 1e-9) << i;
    }
    // Five marks of the side into the corner, then four away from it.
    EXPECT_EQ(model[4].x, cornerModel[1].x);
    EXPECT_EQ(model[4].y, cornerModel[1].y);
    EXPECT_EQ(model[8].x, cornerModel[2].x);
    EXPECT_EQ(model[8].y, cornerModel[2].y);
    int count = 0;
    VykVec2* segments = nullptr;
    finder->finder->segments(&count, &segments);
    EXPECT_EQ(count, 4);
    vyk_mem_free(segments);
    vyk_markfinder_free(finder);
}

// The best-fitting row is paired first with the next best that meets it: the rough sides decide
// which corner is named.
struct PairOrderCase {
    double rough[4]; // across-line offset of the inner marks per side, pixels
    int code;
};

class MarkFinderPairOrder : public ::testing::TestWithParam<PairOrderCase>
{
};

TEST_P(MarkFinderPairOrder, NamesTheCornerOfTheBestAdjacentRows)
{
    const PairOrderCase& c = GetParam();
    std::vector<VykVec2> centres = front_marks();
    for (int k = 0; k < 4; ++k)
        roughen_side(centres, k, c.rough[k]);
    VykVec2 corners[3], image[9];
    VykVec3 model[9];
    EXPECT_EQ(vyk_markfinder_search(16, centres.data(), corners, kTol, model, image, nullptr, nullptr, 4000),
        c.code);
}

INSTANTIATE_TEST_SUITE_P(Cases, MarkFinderPairOrder,
    ::testing::Values(
        // Best side 1, next best its opposite side 3 (parallel, skipped), then side 0: corner c1.
        PairOrderCase { { 1.0, 0.0, 1.5, 0.5 }, 2 },
        // Best side 1, then side 2: corner c2.
        PairOrderCase { { 1.0, 0.0, 0.5, 1.5 }, 3 },
        // Best side 3, then side 1 (skipped), then side 2: corner c3.
        PairOrderCase { { 1.5, 0.5, 1.0, 0.0 }, 4 },
        // Best side 0, then side 3: corner c0.
        PairOrderCase { { 0.0, 1.5, 1.0, 0.5 }, 1 }));

TEST(MarkFinder, EdgeCasesGiveNoCorner)
{
    // Two rows crossing at their middle marks: they meet at an inner mark.
    std::vector<VykVec2> cross;
    const double xs[5] = { 0, 30, 60, 220, 250 };
    for (double x : xs)
        cross.push_back({ 100 + x, 300 });
    for (double y : xs)
        if (y != 60)
            cross.push_back({ 160, 240 + y });
    VykVec2 corners[3], image[9];
    VykVec3 model[9];
    EXPECT_EQ(vyk_markfinder_search(9, cross.data(), corners, kTol, model, image, nullptr, nullptr, 4000), 0);
    // Too few points, or no five in a row.
    EXPECT_EQ(vyk_markfinder_search(4, cross.data(), corners, kTol, model, image, nullptr, nullptr, 4000), 0);
    std::vector<VykVec2> scatter;
    for (int i = 0; i < 20; ++i)
        scatter.push_back({ 37.0 * i, 13.0 * i * i });
    EXPECT_EQ(
        vyk_markfinder_search(20, scatter.data(), corners, kTol, model, image, nullptr, nullptr, 4000), 0);

    // A finder that found nothing copies no pairs, only the corner points.
    VykMarkFinderHandle* finder = vyk_markfinder_new(kTol, 4000);
    EXPECT_EQ(vyk_markfinder_run(finder, 20, scatter.data()), 0);
    VykVec3 untouched[9] = {};
    untouched[0].x = 42.0;
    EXPECT_EQ(vyk_markfinder_model_points(finder, untouched), 0);
    EXPECT_EQ(vyk_markfinder_corner_model_points(finder, untouched), 0);
    EXPECT_EQ(untouched[0].x, 42.0);
    vyk_markfinder_free(finder);
}

TEST(MarkFinder, IdentifyRejectsRowsThatAreNotOneLongAndOneShort)
{
    // Rows of the reference spacings meeting at (0, 0): long along x, short along y.
    const double longX[5] = { 0, 30, 60, 220, 250 }, shortY[5] = { 0, 30, 60, 140, 170 };
    std::vector<VykVec2> a, b, c;
    for (int i = 0; i < 5; ++i) {
        a.push_back({ longX[i], 0 });
        b.push_back({ 0, shortY[i] });
        c.push_back({ 0, longX[i] });
    }
    VykRow* longRow = vyk_row_new(5, a.data());
    VykRow* shortRow = vyk_row_new(5, b.data());
    VykRow* longRow2 = vyk_row_new(5, c.data());
    VykVec2 corners[3], image[9];
    VykVec3 model[9];
    const int i0 = longRow->points[0].x == 0 ? 0 : 4;
    const int j0 = shortRow->points[0].y == 0 ? 0 : 4;
    const int k0 = longRow2->points[0].y == 0 ? 0 : 4;
    // Long then short, short then long: the same corner (dense ends meet: c2).
    EXPECT_EQ(vyk_markrows_identify(longRow, shortRow, i0, j0, corners, kTol, model, image), 3);
    EXPECT_EQ(vyk_markrows_identify(shortRow, longRow, j0, i0, corners, kTol, model, image), 3);
    // Two long rows or two short rows do not fit the pattern.
    EXPECT_EQ(vyk_markrows_identify(longRow, longRow2, i0, k0, corners, kTol, model, image), 0);
    EXPECT_EQ(vyk_markrows_identify(shortRow, shortRow, j0, j0, corners, kTol, model, image), 0);
    // The references: 9 / b^2 for rows 0, 3, b, b + 3 (b = 22 long, 14 short).
    const double rL = vyk_markrow_cross_ratio(vyk_pattern_reference_row(0));
    const double rS = vyk_markrow_cross_ratio(vyk_pattern_reference_row(1));
    EXPECT_NEAR(rL, 9.0 / 484.0, 1e-12);
    EXPECT_NEAR(rS, 9.0 / 196.0, 1e-12);
    vyk_row_free(longRow);
    vyk_row_free(shortRow);
    vyk_row_free(longRow2);
}

TEST(MarkFinder, CornerModelPointsFollowTheCode)
{
    // Code 3 (corner c2) gives the corner marks of c1, c2 and c3.
    VykMarkFinderHandle* handle = vyk_markfinder_new(kTol, 4000);
    handle->finder->code = 3;
    VykVec3 out[3];
    ASSERT_EQ(vyk_markfinder_corner_model_points(handle, out), 1);
    const double expected[3][2] = { { 125, 85 }, { -125, 85 }, { -125, -85 } };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i].x, expected[i][0]);
        EXPECT_EQ(out[i].y, expected[i][1]);
        EXPECT_EQ(out[i].z, 0.0);
    }
    vyk_markfinder_free(handle);
}

TEST(MarkFinder, ExtraPointsNearARowKeepTheCornerMarks)
{
    // A stray centre slightly off each side's line (inside the row search's band) makes six
    // candidates per row; trimming it must not lose the row's corner marks.
    std::vector<VykVec2> centres = front_marks();
    centres.push_back(front({ 15, 85 + 1.2 }));
    centres.push_back(front({ 15, -85 - 1.2 }));
    centres.push_back(front({ 125 + 1.2, -15 }));
    centres.push_back(front({ -125 - 1.2, -15 }));
    VykRansac ransac(2 * kTol, 0.9999999999999999, 4000);
    VykPtrArray* rows = vyk_markrows_find(static_cast<int>(centres.size()), centres.data(), &ransac);
    EXPECT_EQ(vyk_ptrarray_count(rows), 4);
    for (int i = 0; i < vyk_ptrarray_count(rows); ++i) {
        auto* row = static_cast<VykRow*>(vyk_ptrarray_get(rows, i));
        // Both ends of every row are corner marks (|x| = 125 and |y| = 85 in the model).
        for (const VykVec2& end : { row->points[0], row->points[4] }) {
            EXPECT_NEAR(std::fabs(end.x - 400.0), 250.0, 1e-9);
            EXPECT_NEAR(std::fabs(end.y - 300.0), 170.0, 1e-9);
        }
        vyk_row_free(row);
    }
    vyk_ptrarray_free(rows);
    VykVec2 corners[3], image[9];
    VykVec3 model[9];
    const int code = vyk_markfinder_search(static_cast<int>(centres.size()), centres.data(), corners, kTol,
        model, image, nullptr, nullptr, 4000);
    ASSERT_NE(code, 0);
    for (int i = 0; i < 9; ++i) {
        const VykVec2 p = front({ model[i].x, model[i].y });
        EXPECT_NEAR(image[i].x, p.x, 1e-9) << i;
        EXPECT_NEAR(image[i].y, p.y, 1e-9) << i;
    }
}

TEST(EllipsePairs, MatchesEveryFeatureAtAPairUntilFull)
{
    const VykVec2 image[3] = { { 10, 10 }, { 20, 20 }, { 30, 30 } };
    const VykVec3 model[3] = { { 1, 2, 0 }, { 3, 4, 0 }, { 5, 6, 0 } };
    const VykEllipse features[4] = { { { 5, 4 }, { 20, 20 }, 0.1 }, { { 6, 3 }, { 10, 10 }, 0.2 },
        { { 7, 2 }, { 20, 20 + 1e-5 }, 0.3 }, { { 8, 1 }, { 30, 30 }, 0.4 } };
    VykEllipse outImage[3], outModel[3];
    // Pair 0 takes feature 1; pair 1 takes features 0 and 2 (both at its point); the output is
    // then full and pair 2 gets nothing.
    ASSERT_EQ(vyk_calib_match_ellipses(3, outImage, outModel, image, model, 4, features), 3);
    EXPECT_EQ(outImage[0].angle, 0.2);
    EXPECT_EQ(outImage[1].angle, 0.1);
    EXPECT_EQ(outImage[2].angle, 0.3);
    EXPECT_EQ(outModel[1].centre.x, 3.0);
    EXPECT_EQ(outModel[1].axes.x, 10.0);
    // A feature 1e-3 away is no match.
    const VykEllipse off { { 1, 1 }, { 10.001, 10 }, 0 };
    EXPECT_EQ(vyk_calib_match_ellipses(3, outImage, outModel, image, model, 1, &off), 0);
}

TEST(EllipsePairs, ExtendingNeedsMoreThanEightFeaturesAndAUsefulCamera)
{
    // Camera seeing the pattern from the front at 2 pixels per millimetre (as front()).
    const VykMat3 K { { 2, 0, 0, 0, -2, 0, -400, -300, -1 } };
    const VykMat3 R { { 1, 0, 0, 0, 1, 0, 0, 0, 1 } };
    const VykVec3 t { 0, 0, -1 };
    const std::vector<VykVec2> features = front_marks();
    std::vector<VykVec2> image(features.begin(), features.begin() + 9);
    std::vector<VykVec3> model;
    for (int i = 0; i < 9; ++i)
        model.push_back(vyk_pattern_init_marks()[i]);
    int count = 0;
    VykVec2* outImage = nullptr;
    VykVec3* outModel = nullptr;
    EXPECT_EQ(vyk_calib_extend_pairs(&count, &outImage, &outModel, &K, &R, &t, 8, features.data(), 9,
                  image.data(), model.data(), kTol),
        0);
    ASSERT_EQ(vyk_calib_extend_pairs(&count, &outImage, &outModel, &K, &R, &t, 16, features.data(), 9,
                  image.data(), model.data(), kTol),
        1);
    EXPECT_EQ(count, 16);
    vyk_mem_free(outImage);
    vyk_mem_free(outModel);
    // A camera that projects every mark far away from every feature keeps only the current pairs.
    const VykVec3 away { 500, 0, -1 };
    ASSERT_EQ(vyk_calib_extend_pairs(&count, &outImage, &outModel, &K, &R, &away, 16, features.data(), 9,
                  image.data(), model.data(), kTol),
        1);
    EXPECT_EQ(count, 9);
    vyk_mem_free(outImage);
    vyk_mem_free(outModel);
}

} // namespace
