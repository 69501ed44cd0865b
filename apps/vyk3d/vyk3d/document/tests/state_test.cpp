// State objects: the images and print states follow their lists, groups stay false until a
// member signals, ask members up to the first false one and read the idle state only then.
#include "apps/vyk3d/vyk3d/document/can_print_state.h"
#include "apps/vyk3d/vyk3d/document/has_images_state.h"
#include "apps/vyk3d/vyk3d/document/idle_state.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/patterns.h"
#include "apps/vyk3d/vyk3d/document/state_group.h"
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

// A state answering a settable value and counting the questions; signals only when told to.
class FixedState : public VState
{
public:
    explicit FixedState(bool valid)
        : VState(nullptr, "fixed")
        , valid(valid)
    {
    }
    bool isValid() override
    {
        ++asked;
        return valid;
    }
    void change(bool v)
    {
        valid = v;
        emit qsignalStateChanged(v);
    }
    bool valid;
    int asked = 0;
};

class Window : public QObject, public VLockUpSource
{
public:
    bool isLockedUp() const override { return locked; }
    bool locked = false;
};

QList<bool> values(const QSignalSpy& spy)
{
    QList<bool> out;
    for (const QList<QVariant>& args : spy)
        out << args.at(0).toBool();
    return out;
}

TEST(State, HasImagesFollowsTheList)
{
    auto* list = new VImageList;
    auto* state = new VHasImagesState(list);
    EXPECT_EQ(state->parent(), list);
    EXPECT_FALSE(state->isValid());
    QSignalSpy spy(state, &VState::qsignalStateChanged);
    doc_test::ImageRef a, b;
    list->insert(a.get(), -1);
    list->insert(b.get(), -1);
    list->remove(a.get());
    list->remove(b.get());
    list->insert(a.get(), -1);
    list->clear();
    EXPECT_EQ(values(spy), (QList<bool>{true, false, true, false}));
    delete list; // takes the state with it
}

TEST(State, CanPrintFollowsTheCurrentPattern)
{
    auto* patterns = new VPatterns;
    patterns->add(VPattern{false, "A", 1, 1});
    patterns->add(VPattern{false, "B", 2, 2});
    auto* state = new VCanPrintState(patterns);
    EXPECT_TRUE(state->isValid()); // already true when made
    QSignalSpy spy(state, &VState::qsignalStateChanged);
    patterns->setCurrent(1);
    EXPECT_EQ(spy.count(), 0);
    // Only setCurrent re-checks: emptying the list is seen at the next selection.
    patterns->clear();
    EXPECT_TRUE(state->isValid());
    patterns->setCurrent(5);
    EXPECT_EQ(values(spy), (QList<bool>{false}));
    delete patterns;
}

TEST(State, GroupIsFalseUntilAMemberSignals)
{
    FixedState a(true), b(true);
    VStateGroup empty(nullptr, "empty");
    EXPECT_FALSE(empty.isValid());
    VStateGroup group(nullptr, "group");
    group.addState(&a);
    group.addState(&b);
    EXPECT_FALSE(group.isValid());
    EXPECT_EQ(a.asked + b.asked, 0);
    QSignalSpy spy(&group, &VState::qsignalStateChanged);
    b.change(true);
    EXPECT_TRUE(group.isValid());
    b.change(false);
    b.change(false);
    a.change(true);
    EXPECT_EQ(values(spy), (QList<bool>{true, false}));
}

TEST(State, GroupStopsAtTheFirstFalseMember)
{
    FixedState first(false), second(true);
    VStateGroup group(nullptr, nullptr);
    group.addState(&first);
    group.addState(&second);
    second.change(true);
    EXPECT_EQ(first.asked, 1);
    EXPECT_EQ(second.asked, 0);
}

TEST(State, IdleIsReadOnlyWhileAnotherMemberChanges)
{
    Window window;
    auto* idle = new VIdleState(&window, &window);
    FixedState images(false);
    VStateGroup idleOnly(nullptr, nullptr), both(nullptr, nullptr);
    idleOnly.addState(idle);
    both.addState(idle);
    both.addState(&images);
    QSignalSpy idleSpy(&idleOnly, &VState::qsignalStateChanged);
    QSignalSpy spy(&both, &VState::qsignalStateChanged);

    window.locked = true;
    images.change(true);
    EXPECT_FALSE(idle->isValid());
    EXPECT_FALSE(both.isValid());
    window.locked = false; // unlocking recomputes nothing
    EXPECT_FALSE(both.isValid());
    images.change(true);
    EXPECT_TRUE(both.isValid());
    EXPECT_EQ(values(spy), (QList<bool>{true}));
    EXPECT_EQ(idleSpy.count(), 0);
}

} // namespace
