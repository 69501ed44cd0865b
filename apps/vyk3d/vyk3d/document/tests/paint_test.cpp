// VPaint: setters notify only on a change, toggling, the start-up calls of a new observer, and
// observers destroyed or added twice.
#include "apps/vyk3d/vyk3d/document/paint.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records "<value name>=<value>" for each call.
class Recorder : public VPaintObserver
{
public:
    void slotModeChanged(VPaint* p) override { calls.push_back("mode=" + std::to_string(p->mode())); }
    void slotMaskIndexChanged(VPaint* p) override
    {
        calls.push_back("mask=" + std::to_string(p->maskIndex()));
    }
    void slotDisplayColorChanged(VPaint* p) override
    {
        calls.push_back("color=" + std::to_string(p->displayColor()));
    }
    void slotDisplayInverseChanged(VPaint* p) override
    {
        calls.push_back("inverse=" + std::to_string(p->displayInverse()));
    }
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

TEST(Paint, NewObserverIsBroughtInStepColourFirstModeLast)
{
    VPaint paint;
    Recorder r;
    paint.addObserver(&r);
    EXPECT_EQ(r.calls, (Calls{"color=0", "inverse=0", "mask=0", "mode=0"}));
}

TEST(Paint, OnlyChangesReachObserversWithTheValueAlreadyStored)
{
    VPaint paint;
    Recorder r;
    paint.addObserver(&r);
    r.calls.clear();
    paint.setMode(0);
    paint.setMaskIndex(0);
    paint.setDisplayColor(0);
    paint.setDisplayInverse(false);
    EXPECT_TRUE(r.calls.empty());
    paint.setMaskIndex(3);
    paint.setDisplayColor(2);
    paint.setDisplayInverse(true);
    paint.setMode(1);
    paint.setMode(1);
    EXPECT_EQ(r.calls, (Calls{"mask=3", "color=2", "inverse=1", "mode=1"}));
}

TEST(Paint, ToggleMode)
{
    const struct {
        int from, to;
    } cases[] = {{0, 1}, {1, 0}, {5, 1}, {-1, 1}};
    for (const auto& c : cases) {
        VPaint paint;
        paint.setMode(c.from);
        paint.toggleMode();
        EXPECT_EQ(paint.mode(), c.to) << c.from;
    }
}

TEST(Paint, DestroyedObserverHearsNothingAndTwiceAddedHearsTwice)
{
    VPaint paint;
    Recorder twice;
    paint.addObserver(&twice);
    paint.addObserver(&twice);
    {
        auto gone = std::make_unique<Recorder>();
        paint.addObserver(gone.get());
    }
    twice.calls.clear();
    paint.setDisplayColor(1);
    EXPECT_EQ(twice.calls, (Calls{"color=1", "color=1"}));
}

TEST(Paint, ObserverOutlivingThePaintStateIsForgotten)
{
    Recorder r;
    {
        VPaint paint;
        paint.addObserver(&r);
    }
    // Destroying r afterwards must not touch the freed signals (checked by the sanitizer).
    EXPECT_EQ(r.calls.size(), 4u);
}

} // namespace
