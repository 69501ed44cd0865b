#include "component/guid.h"

#include <gtest/gtest.h>

namespace {

constexpr GUID kBase = { 0x75C7CEF1, 0xD0C3, 0x41E6, { 0xBD, 0xCF, 0x56, 0xDD, 0x08, 0x71, 0x2A, 0x2E } };

GUID with(void (*change)(GUID&))
{
    GUID g = kBase;
    change(g);
    return g;
}

struct OrderCase {
    const char* what;
    GUID smaller;
    GUID larger;
};

TEST(Guid, OrderComparesEveryFieldUnsignedInTurn)
{
    const OrderCase cases[] = {
        { "Data1 high bit", kBase, with([](GUID& g) { g.Data1 = 0x80000000u; }) },
        { "Data2 0x7FFF < 0x8000", with([](GUID& g) { g.Data2 = 0x7FFF; }),
            with([](GUID& g) { g.Data2 = 0x8000; }) },
        { "Data3 decides after equal Data2", with([](GUID& g) { g.Data3 = 1; }),
            with([](GUID& g) { g.Data3 = 0xFFFF; }) },
        { "Data4 byte 0x7F < 0x80", with([](GUID& g) { g.Data4[5] = 0x7F; }),
            with([](GUID& g) { g.Data4[5] = 0x80; }) },
        { "last Data4 byte", kBase, with([](GUID& g) { g.Data4[7] = 0x2F; }) },
        { "Data1 outranks Data2", with([](GUID& g) { g.Data2 = 0xFFFF; }), with([](GUID& g) {
             g.Data1 += 1;
             g.Data2 = 0;
         }) },
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(Vcom::guidLess(c.smaller, c.larger));
        EXPECT_FALSE(Vcom::guidLess(c.larger, c.smaller));
        EXPECT_FALSE(Vcom::guidEquals(c.smaller, c.larger));
    }
    EXPECT_FALSE(Vcom::guidLess(kBase, kBase));
    EXPECT_TRUE(Vcom::guidEquals(kBase, with([](GUID&) {})));
}

TEST(Guid, PrintsLowerCaseWithoutBraces)
{
    testing::internal::CaptureStdout();
    Vcom::printGuid(kBase);
    Vcom::printGuid(GUID { 0x1, 0x2, 0x3, { 0, 0, 0, 0, 0, 0, 0, 0xa } });
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "75c7cef1-d0c3-41e6-bdcf-56dd08712a2e00000001-0002-0003-0000-00000000000a");
}

} // namespace
