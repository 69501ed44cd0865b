#include "libvyk/dynlib.h"

#include <gtest/gtest.h>

namespace {

TEST(DynLibTest, OpensLooksUpAndCloses)
{
    VykDynLib* library = vyk_dynlib_open("libm.so.6");
    ASSERT_TRUE(library);
    auto* cosine = reinterpret_cast<double (*)(double)>(vyk_dynlib_symbol(library, "cos"));
    ASSERT_TRUE(cosine);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(vyk_dynlib_symbol(library, "no_such_export_here"), nullptr);
    EXPECT_NE(vyk_dynlib_close(library), 0);
}

TEST(DynLibTest, FailuresAndNulls)
{
    EXPECT_EQ(vyk_dynlib_open("/nonexistent/libnothing.so"), nullptr);
    EXPECT_EQ(vyk_dynlib_open(nullptr), nullptr);
    EXPECT_EQ(vyk_dynlib_symbol(nullptr, "cos"), nullptr);
    EXPECT_EQ(vyk_dynlib_close(nullptr), 0);
}

} // namespace
