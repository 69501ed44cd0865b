// Vyk3dApp::PixelLoan: one acquirePixels per loan, given back once, and only when a store was lent.
#include "libvqt/vqtcore/image_interfaces.h"

#include "2d_test_support.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>
#include <vector>

namespace {

using test2d::ImageSource;
using test2d::patternImage;

static_assert(
    !std::is_copy_constructible_v<Vyk3dApp::PixelLoan> && !std::is_copy_assignable_v<Vyk3dApp::PixelLoan>);
static_assert(std::is_nothrow_move_constructible_v<Vyk3dApp::PixelLoan>);

// The test's own reference on a source. The source counts every releasePixels, lent or not, so a
// loan that gives back what it was never lent shows as a negative count.
struct SourceRef {
    ImageSource* source;
    explicit SourceRef(VykImage* image)
        : source(new ImageSource(image))
    {
    }
    ~SourceRef() { source->Release(); }
};

TEST(PixelLoan, GivesBackOnlyWhatItWasLent)
{
    SourceRef empty(nullptr);
    {
        Vyk3dApp::PixelLoan loan(empty.source);
        EXPECT_FALSE(loan);
        EXPECT_EQ(loan.get(), nullptr);
        loan.reset();
        Vyk3dApp::PixelLoan noSource(nullptr);
        EXPECT_FALSE(noSource);
        Vyk3dApp::PixelLoan none;
        EXPECT_FALSE(none);
    }
    EXPECT_EQ(empty.source->acquired, 0);

    SourceRef full(patternImage(4, 3));
    {
        Vyk3dApp::PixelLoan loan(full.source);
        ASSERT_TRUE(loan);
        EXPECT_EQ(loan.get(), full.source->image());
        EXPECT_EQ(loan->width, 4);
        EXPECT_EQ(full.source->acquired, 1);
        // Given back early, and not again at the end of the scope.
        loan.reset();
        EXPECT_FALSE(loan);
        EXPECT_EQ(full.source->acquired, 0);
        loan.reset();
    }
    EXPECT_EQ(full.source->acquired, 0);
}

TEST(PixelLoan, MoveHandsTheLoanOn)
{
    SourceRef a(patternImage(4, 3));
    SourceRef b(patternImage(2, 2));
    {
        Vyk3dApp::PixelLoan first(a.source);
        Vyk3dApp::PixelLoan moved(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(moved.get(), a.source->image());
        EXPECT_EQ(a.source->acquired, 1);

        // An assignment gives back the loan the target held and takes over the other.
        Vyk3dApp::PixelLoan other(b.source);
        EXPECT_EQ(b.source->acquired, 1);
        other = std::move(moved);
        EXPECT_FALSE(moved);
        EXPECT_EQ(other.get(), a.source->image());
        EXPECT_EQ(b.source->acquired, 0);
        EXPECT_EQ(a.source->acquired, 1);

        // Loans in a growing container move with it: none is given back twice or lost.
        std::vector<Vyk3dApp::PixelLoan> loans;
        for (int i = 0; i < 9; ++i)
            loans.emplace_back(b.source);
        EXPECT_EQ(b.source->acquired, 9);
        loans.erase(loans.begin());
        EXPECT_EQ(b.source->acquired, 8);
    }
    EXPECT_EQ(a.source->acquired, 0);
    EXPECT_EQ(b.source->acquired, 0);
}

} // namespace
