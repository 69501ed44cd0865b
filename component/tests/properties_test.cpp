#include "component/properties.h"

#include "component/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts destructions so the test sees which properties the container destroyed.
struct CountedProperty : Vcom::Property {
    CountedProperty(const char* type, const char* name, int& destroyed)
        : Vcom::Property(type, name)
        , destroyed(destroyed)
    {
    }
    ~CountedProperty() override { ++destroyed; }
    int& destroyed;
};

std::vector<std::string> names(const std::vector<Vcom::Property*>& list)
{
    std::vector<std::string> result;
    for (Vcom::Property* p : list)
        result.push_back(p->name().c_str());
    return result;
}

TEST(Properties, FindsAndListsByNameAndTypeAndOwnsWhatItAccepted)
{
    int destroyed = 0;
    Vcom::CProperties* object = new Vcom::CProperties;
    Vcom::IProperties* properties = object;
    for (const char* name : { "width", "height", "name", "exportcamera", "cameraname" })
        EXPECT_TRUE(properties->add(new CountedProperty("image", name, destroyed)));
    EXPECT_TRUE(properties->add(new CountedProperty("other", "zoom", destroyed)));
    CountedProperty duplicate("other", "width", destroyed);
    EXPECT_FALSE(properties->add(&duplicate));

    struct FindCase {
        const char* type;
        const char* name;
        bool found;
    };
    const FindCase finds[] = {
        { "", "width", true },
        { "image", "width", true },
        { "other", "width", false },
        { "", "missing", false },
        { "other", "zoom", true },
        { "image", "zoom", false },
    };
    for (const FindCase& c : finds) {
        SCOPED_TRACE(std::string(c.type) + "/" + c.name);
        Vcom::Property* out = &duplicate;
        EXPECT_EQ(properties->find(c.type, c.name, &out), c.found);
        if (c.found)
            EXPECT_TRUE(out->name() == c.name);
        else
            EXPECT_EQ(out, nullptr);
    }

    std::vector<Vcom::Property*> list = { &duplicate };
    EXPECT_EQ(properties->list("image", list), 5);
    EXPECT_EQ(
        names(list), (std::vector<std::string> { "cameraname", "exportcamera", "height", "name", "width" }));
    EXPECT_EQ(properties->listAll(list), 6);
    EXPECT_EQ(names(list).back(), "zoom");
    EXPECT_EQ(properties->list("none", list), 0);
    EXPECT_TRUE(list.empty());

    object->Release();
    EXPECT_EQ(destroyed, 6);
}

} // namespace
