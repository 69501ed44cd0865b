#include "scene_test_support.h"

#include "webviewer/applet.h"

#include <gtest/gtest.h>

using namespace vfk_test;

namespace {

struct AppletDeleter {
    void operator()(VfkApplet* a) const { vfk_applet_free(a); }
};
using AppletPtr = std::unique_ptr<VfkApplet, AppletDeleter>;

std::string write_page(const VfkApplet* applet, std::string page_template)
{
    VykStream* in = vyk_memstream_new(page_template.empty() ? nullptr : page_template.data(),
        static_cast<int64_t>(page_template.size()));
    VykStream* out = vyk_memstream_new(nullptr, 0);
    std::string page;
    if (vfk_applet_write(applet, in, out))
        page.assign(reinterpret_cast<const char*>(vyk_memstream_get_data(out)), static_cast<size_t>(vyk_memstream_get_size(out)));
    vyk_memstream_free(in);
    vyk_memstream_free(out);
    return page;
}

AppletPtr viewer_applet()
{
    AppletPtr a(vfk_applet_new());
    set_name(a->name, "viewer");
    set_name(a->archive, "viewer.jar");
    set_name(a->code, "Viewer.class");
    vfk_applet_set_param(a.get(), text("scene").get(), text("model.vyk").get());
    return a;
}

const char* const kTag = "<applet name=\"viewer\" archive=\"viewer.jar\" code=\"Viewer.class\" width=\"320\" height=\"240\">\n"
                         "<param name=\"scene\" value=\"model.vyk\">\n"
                         "</applet>\n";

} // namespace

TEST(Applet, WritesTheFourLinePageOverAnEmptyTemplate)
{
    AppletPtr a = viewer_applet();
    EXPECT_EQ(a->width, 320);
    EXPECT_EQ(a->height, 240);
    EXPECT_EQ(write_page(a.get(), ""), kTag);
    // Offsets 0 and 0 put the tag first and the whole template after it.
    EXPECT_EQ(write_page(a.get(), "<html></html>"), std::string(kTag) + "<html></html>");
}

TEST(Applet, TheTagReplacesTheStretchBetweenTheOffsets)
{
    AppletPtr a = viewer_applet();
    a->s_offs = 10;
    a->e_offs = 20;
    const std::string page_template = "0123456789ABCDEFGHIJabcdefghij";
    EXPECT_EQ(write_page(a.get(), page_template), "0123456789" + std::string(kTag) + "abcdefghij");
    // Offsets past a short template: what there is, then the tag.
    EXPECT_EQ(write_page(a.get(), "short"), "short" + std::string(kTag));
}

TEST(Applet, ParametersKeepTheirPlaceAndCompareAsWholeTexts)
{
    AppletPtr a = viewer_applet();
    vfk_applet_set_param(a.get(), text("quality").get(), text("high").get());
    vfk_applet_set_param(a.get(), text("scene").get(), text("other.vyk").get());
    ASSERT_EQ(a->param_count, 2);
    EXPECT_EQ(utf8(a->params[0].name), "scene");
    EXPECT_EQ(utf8(a->params[0].value), "other.vyk");
    StringPtr value(vyk_string_new());
    EXPECT_EQ(vfk_applet_get_param(a.get(), text("quality").get(), value.get()), 1);
    EXPECT_EQ(utf8(value.get()), "high");

    // Names that share a Latin-1 form ("?" for both) stay two names.
    vfk_applet_set_param(a.get(), text("\u4e2d").get(), text("1").get());
    vfk_applet_set_param(a.get(), text("\u6587").get(), text("2").get());
    EXPECT_EQ(a->param_count, 4);
    EXPECT_EQ(utf8(vfk_applet_find_param(a.get(), text("\u4e2d").get())), "1");
    EXPECT_EQ(vfk_applet_find_param(a.get(), text("?").get()), nullptr);

    EXPECT_EQ(vfk_applet_remove_param(a.get(), text("missing").get()), 0);
    EXPECT_EQ(a->param_count, 4);
    EXPECT_EQ(vfk_applet_remove_param(a.get(), text("quality").get()), 1);
    ASSERT_EQ(a->param_count, 3);
    EXPECT_EQ(utf8(a->params[1].name), "\u4e2d");
    EXPECT_EQ(vfk_applet_get_param(a.get(), text("quality").get(), value.get()), 0);
    vfk_applet_clear_params(a.get());
    EXPECT_EQ(a->param_count, 0);
}

TEST(Applet, TextsAreEscapedForHtml)
{
    AppletPtr a(vfk_applet_new());
    set_name(a->name, "a\"b<c>&d");
    vfk_applet_set_param(a.get(), text("x\"").get(), text("<script>").get());
    const std::string page = write_page(a.get(), "");
    EXPECT_NE(page.find("name=\"a&quot;b&lt;c&gt;&amp;d\""), std::string::npos);
    EXPECT_NE(page.find("<param name=\"x&quot;\" value=\"&lt;script&gt;\">"), std::string::npos);
    EXPECT_EQ(page.find("<script>"), std::string::npos);
}

TEST(Applet, DumpPrintsTheRecord)
{
    AppletPtr a = viewer_applet();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    vfk_applet_dump(a.get());
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("VfkApplet:\n   name: viewer\narchive: viewer.jar\n"), std::string::npos);
    EXPECT_NE(out.find(" s_offs: 0x0\n"), std::string::npos);
    EXPECT_NE(out.find("   \"scene\" = \"model.vyk\"\n"), std::string::npos);
}
