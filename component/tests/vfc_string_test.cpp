#include "component/vfc_string.h"

#include "libvyk/ustring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VfcString, ComparesTheSameWayForEveryMixOfOperands)
{
    const Vfc::String a("a"), b("b");
    EXPECT_TRUE(a < b && !(a > b) && a != b && !(a == b));
    EXPECT_TRUE(a < "b" && !(a > "b") && a != "b" && !(a == "b"));
    EXPECT_TRUE("a" < b && !("a" > b) && "a" != b && !("a" == b));
    EXPECT_TRUE(Vfc::String("same") == Vfc::String("same"));
    EXPECT_TRUE(Vfc::String() == "");
    EXPECT_EQ(Vfc::String().length(), 0);
    // A common prefix: the shorter text sorts first.
    EXPECT_TRUE(Vfc::String("ab") < "abc");
}

TEST(VfcString, CopiesAreIndependentAndNullEmptiesOrIsIgnored)
{
    Vfc::String original("base");
    Vfc::String copy(original);
    copy += "-x";
    EXPECT_TRUE(original == "base");
    EXPECT_TRUE(copy == "base-x");

    Vfc::String assigned;
    assigned = original;
    original += copy;
    EXPECT_TRUE(assigned == "base");
    assigned = assigned;
    EXPECT_TRUE(assigned == "base");

    Vfc::String fromHandle(original.handle());
    EXPECT_TRUE(fromHandle == "basebase-x");

    assigned += static_cast<const char*>(nullptr);
    assigned += static_cast<const VykString*>(nullptr);
    EXPECT_TRUE(assigned == "base");
    assigned = static_cast<const char*>(nullptr);
    EXPECT_EQ(assigned.length(), 0);
    copy = static_cast<const VykString*>(nullptr);
    EXPECT_EQ(copy.length(), 0);
}

TEST(VfcString, CStrGivesAFreshLatin1CopyEachTime)
{
    Vfc::String text("caf\xe9");
    const char* first = text.c_str();
    EXPECT_STREQ(first, "caf\xe9");
    const char* second = text.c_str();
    EXPECT_STREQ(second, "caf\xe9");
    EXPECT_NE(first, second);
}

TEST(VfcString, FormatHasNoLengthLimit)
{
    EXPECT_TRUE(Vfc::format("%d-%s", 42, "x") == "42-x");
    const std::string longText(5000, 'q');
    Vfc::String formatted = Vfc::format("<%s>", longText.c_str());
    EXPECT_EQ(formatted.length(), 5002);
    EXPECT_EQ(std::string(formatted.c_str()), "<" + longText + ">");
    EXPECT_EQ(Vfc::format("%s", "").length(), 0);
}

} // namespace
