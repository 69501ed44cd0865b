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

TEST(Name, DestroyingTheObjectDisconnectsItsReceivers)
{
    Vcom::CName* object = new Vcom::CName;
    auto* watcher = new NameWatcher;
    object->nameChangedSignal()->connect(watcher, &NameWatcher::onChanged);
    object->Release();
    // The watcher's sender set no longer names the destroyed signal.
    delete watcher;
    SUCCEED();
}

} // namespace
