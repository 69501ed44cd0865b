#include "component/name.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct NameWatcher : Vcom::Slots<> {
    void onChanged(Vcom::IName* name) { seen.push_back(name); }
    std::vector<Vcom::IName*> seen;
};

TEST(Name, EmitsOnlyWhenTheNameChanges)
{
    Vcom::CName* object = new Vcom::CName;
    Vcom::IName* name = object;
    NameWatcher watcher;
    name->nameChangedSignal()->connect(&watcher, &NameWatcher::onChanged);

    name->setName("");
    EXPECT_TRUE(watcher.seen.empty());
    name->setName("front");
    name->setName("front");
    ASSERT_EQ(watcher.seen.size(), 1u);
    EXPECT_EQ(watcher.seen[0], name);

    Vfc::String copy = name->getName();
    EXPECT_TRUE(copy == "front");
    copy += "x";
    EXPECT_TRUE(name->getName() == "front");
    name->setName("back");
    EXPECT_EQ(watcher.seen.size(), 2u);
    object->Release();
}

// Counts the receiver's own lock: a signal takes it to remove itself from the receiver's sender
// set, which is how a dying signal makes sure the receiver never reaches it again.
struct CountingWatcher : NameWatcher {
    void lock() override
    {
        ++locks;
        NameWatcher::lock();
    }
    int locks = 0;
};

TEST(Name, DestroyingTheObjectDisconnectsItsReceivers)
{
    Vcom::CName* dying = new Vcom::CName;
    Vcom::CName* staying = new Vcom::CName;
    auto* watcher = new CountingWatcher;
    NameWatcher other;
    dying->nameChangedSignal()->connect(static_cast<NameWatcher*>(watcher), &NameWatcher::onChanged);
    staying->nameChangedSignal()->connect(static_cast<NameWatcher*>(watcher), &NameWatcher::onChanged);
    staying->nameChangedSignal()->connect(&other, &NameWatcher::onChanged);

    watcher->locks = 0;
    dying->Release();
    EXPECT_EQ(watcher->locks, 1) << "the dying signal left the receiver's sender set";

    // The receiver's other connection is untouched.
    staying->setName("left");
    ASSERT_EQ(watcher->seen.size(), 1u);
    EXPECT_EQ(watcher->seen[0], static_cast<Vcom::IName*>(staying));

    // Destroying the receiver now visits only the live signal (the sanitizer sees any other
    // visit), which then no longer calls it.
    delete watcher;
    staying->setName("right");
    EXPECT_EQ(other.seen.size(), 2u);
    staying->Release();
}

} // namespace
