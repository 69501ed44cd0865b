#include "libvqt/vqtcore/vqt_string.h"

#include "component/vfc_string.h"
#include "libvyk/ustring.h"

#include <gtest/gtest.h>

namespace {

TEST(VqtString, ConvertsBetweenTheThreeStrings)
{
    const QString text = QStringLiteral("Grüße \u20ac");
    VqtString fromQt(text);
    EXPECT_EQ(vyk_string_length(fromQt.handle()), text.size());
    EXPECT_EQ(vyk_string_char_at(fromQt.handle(), 6), 0x20ac);
    EXPECT_EQ(fromQt.toQString(), text);
    EXPECT_EQ(fromQt.toVfcString().length(), text.size());

    EXPECT_EQ(VqtString("abc").toQString(), QStringLiteral("abc"));
    EXPECT_EQ(VqtString(static_cast<const char*>(nullptr)).toQString(), QString());
    EXPECT_TRUE(VqtString(QString()).toQString().isEmpty());
    EXPECT_TRUE(VqtString().toQString().isEmpty());

    // Sharing a foundation string never lets a change reach it.
    Vfc::String vfc("shared");
    VqtString shared(vfc);
    EXPECT_EQ(shared.toQString(), QStringLiteral("shared"));
    vyk_string_set_latin1(shared.handle(), "changed");
    EXPECT_EQ(VqtString(vfc).toQString(), QStringLiteral("shared"));
    VqtString fromHandle(vfc.handle());
    EXPECT_EQ(fromHandle.toVfcString(), vfc);
}

} // namespace
