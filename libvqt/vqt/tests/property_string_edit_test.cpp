/*
 * Checks that VqtPropertyStringEdit keeps its object name, shows its property's value and later
 * changes, and writes typed text back. Once the edit is destroyed, the property's setter works
 * alone.
 */
#include "libvqt/vqt/property_string_edit.h"

#include "component/property.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

namespace {

TEST(PropertyStringEdit, EditsItsOwnPropertyBothWays)
{
    Vfc::String value = "first";
    VStringProperty property(
        "Vfc::String", "name", "image", [&] { return value; }, [&](const Vfc::String& v) { value = v; });
    auto edit = std::make_unique<VqtPropertyStringEdit>(&property, nullptr, "nameEdit");
    EXPECT_EQ(edit->objectName(), "nameEdit");
    EXPECT_EQ(edit->text(), "first");
    property.setValue(Vfc::String("second"));
    EXPECT_EQ(edit->text(), "second");
    edit->show();
    edit->setFocus();
    // end(false) puts the cursor after the last character without selecting, so the typed "!" is
    // appended.
    edit->end(false);
    QTest::keyClicks(edit.get(), "!");
    EXPECT_EQ(std::string(value.c_str()), "second!");

    // The connector goes with the edit: later changes reach nothing.
    edit.reset();
    property.setValue(Vfc::String("third"));
    EXPECT_EQ(std::string(value.c_str()), "third");
}

} // namespace
