/*
 * Tests the connector that binds a string property to a line edit. Whichever side is attached
 * first, the edit shows the value and nothing is written back. Outside changes show in the edit,
 * and each keystroke writes the text once without resetting the text or the cursor. A connector
 * with one side changes nothing, and once it is destroyed it links nothing. Camera records every
 * write, so a test can compare the exact sequence.
 */
#include "libvqt/vqt/property_string_edit_connector.h"

#include "component/properties.h"
#include "component/property.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

// A component publishing "cameraname" as the image does, with every write recorded.
struct Camera {
    Camera()
    {
        properties = new Vcom::CProperties;
        properties->add(new VStringProperty(
            "Vfc::String", "cameraname", "image", [this] { return value; },
            [this](const Vfc::String& v) {
                value = v;
                writes.push_back(value.c_str());
            }));
        Vcom::Property* found = nullptr;
        properties->find("Vfc::String", "cameraname", &found);
        // The static_cast holds because the only property under that type and name is the
        // VStringProperty added just above, which find hands back through the out-pointer.
        property = static_cast<VStringProperty*>(found);
    }
    ~Camera() { properties->Release(); }
    Vfc::String value = "Canon";
    std::vector<std::string> writes;
    Vcom::CProperties* properties;
    VStringProperty* property = nullptr;
};

TEST(PropertyStringEditConnector, EitherBindingOrderShowsTheValue)
{
    for (bool propertyFirst : { true, false }) {
        Camera camera;
        QLineEdit edit;
        VqtPropertyStringEditConnector connector;
        if (propertyFirst) {
            connector.setStringProperty(camera.property);
            connector.setLineEdit(&edit);
        } else {
            connector.setLineEdit(&edit);
            connector.setStringProperty(camera.property);
        }
        EXPECT_EQ(edit.text(), "Canon") << propertyFirst;
        EXPECT_TRUE(camera.writes.empty());
    }
}

TEST(PropertyStringEditConnector, ChangesFromElsewhereShowAndTypingWritesWithoutEcho)
{
    Camera camera;
    QLineEdit edit;
    VqtPropertyStringEditConnector connector;
    connector.setLineEdit(&edit);
    connector.setStringProperty(camera.property);

    camera.property->setValue(Vfc::String("Nikon"));
    EXPECT_EQ(edit.text(), "Nikon");

    // Typing in the middle: each keystroke is written; the echo neither resets the text nor
    // moves the cursor.
    edit.show();
    edit.setFocus();
    edit.setCursorPosition(3);
    QSignalSpy edits(&edit, &QLineEdit::textChanged);
    QTest::keyClicks(&edit, "XY");
    EXPECT_EQ(edit.text(), "NikXYon");
    EXPECT_EQ(edit.cursorPosition(), 5);
    // Two keys give two textChanged signals, so writing the value back does not set the text a
    // third time.
    EXPECT_EQ(edits.count(), 2);
    // The first write is the outside setValue. Each key then writes once, inserting at position 3:
    // "Nikon", then "NikXon", then "NikXYon".
    EXPECT_EQ(camera.writes, (std::vector<std::string> { "Nikon", "NikXon", "NikXYon" }));

    edit.clear();
    EXPECT_EQ(camera.writes.back(), "");
    EXPECT_EQ(std::string(camera.value.c_str()), "");
}

TEST(PropertyStringEditConnector, OneSidedConnectorIgnoresTheOtherSide)
{
    Camera camera;
    QLineEdit edit("typed");
    {
        VqtPropertyStringEditConnector noProperty;
        noProperty.setLineEdit(&edit);
        edit.setText("more");
        EXPECT_EQ(edit.text(), "more");
    }
    {
        VqtPropertyStringEditConnector noLineEdit;
        noLineEdit.setStringProperty(camera.property);
        camera.property->setValue(Vfc::String("Leica"));
    }
    // Only the outside value was recorded: the edit's "more" never reached the camera, because
    // that connector had no property.
    EXPECT_EQ(camera.writes, (std::vector<std::string> { "Leica" }));
    // The connector is gone: neither side reaches the other any more.
    camera.property->setValue(Vfc::String("Pentax"));
    EXPECT_EQ(edit.text(), "more");
}

} // namespace
