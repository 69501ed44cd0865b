#include "libvyk/path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(Path, SplitIntoDirectoryNameAndExtension)
{
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
        const char* ext;
    } cases[] = {
        { "C:\\photos\\img.001.jpg", "C:\\photos", "img.001", "jpg" },
        { "a/b.c/file", "a/b.c", "file", "" },
        { "a\\b/c.txt", "a", "b/c", "txt" }, // the backslash wins
        { "/home/user/shot.png", "/home/user", "shot", "png" },
        { "a.jpeg", "", "a", "jpeg" },
        { "noext", "", "noext", "" },
        { "dir/.hidden", "dir", "", "hidden" },
        { "dir/", "dir", "", "" },
        { "", "", "", "" },
    };
    for (const Case& c : cases) {
        char dir[64], name[64], ext[64];
        vyk_path_split(dir, sizeof dir, name, sizeof name, ext, sizeof ext, c.path);
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
}

TEST(Path, SplitCutsToTheBuffersAndSkipsNullOnes)
{
    char name[4];
    vyk_path_split(nullptr, 0, name, sizeof name, nullptr, 0, "/tmp/photo.jpg");
    EXPECT_STREQ(name, "pho");
    char one[1] = { 'x' };
    vyk_path_split(one, 1, nullptr, 0, nullptr, 0, "/tmp/photo.jpg");
    EXPECT_STREQ(one, "");
}

TEST(Path, ExtensionIsUpperCasedFromTheLastDot)
{
    struct Case {
        const char* path;
        int found;
        const char* ext;
    } cases[] = {
        { "x.tar.gz", 1, ".GZ" }, { "dir.old\\README", 1, ".OLD\\README" }, { "README", 0, "" },
        { "photo.JpEg", 1, ".JPEG" },
        { "caf\xc3\xa9.t\xc3\xa9", 1, ".T\xc3\xa9" }, // bytes beyond ASCII stay as they are
    };
    for (const Case& c : cases) {
        char buffer[256];
        EXPECT_EQ(vyk_path_extension(buffer, c.path), c.found) << c.path;
        EXPECT_STREQ(buffer, c.ext) << c.path;
    }
    std::string long_path = "x." + std::string(400, 'a');
    char buffer[256];
    EXPECT_EQ(vyk_path_extension(buffer, long_path.c_str()), 1);
    EXPECT_EQ(std::string(buffer), "." + std::string(254, 'A'));
}

std::vector<std::string> g_seen;
int g_stop_after = 0;

int collect(const char* dir, const char* name, int is_directory)
{
    EXPECT_NE(std::string(dir), "");
    g_seen.push_back(std::string(name) + (is_directory ? "/" : ""));
    return static_cast<int>(g_seen.size()) != g_stop_after;
}

TEST(Path, DirectoryListingMatchesThePatternAndStopsOnRequest)
{
    namespace fs = std::filesystem;
    fs::path dir = fs::path(testing::TempDir()) / "vyk_dir_list";
    fs::remove_all(dir);
    fs::create_directories(dir / "sub.jpg");
    for (const char* f : { "a.jpg", "b.png", "c.jpg", ".d.jpg" })
        std::ofstream(dir / f) << "x";

    struct Case {
        const char* pattern;
        int stop_after;
        std::vector<std::string> expected; // sorted
    } cases[] = {
        { "*.jpg", 0, { ".d.jpg", "a.jpg", "c.jpg", "sub.jpg/" } },
        { "*", 0, { ".d.jpg", "a.jpg", "b.png", "c.jpg", "sub.jpg/" } },
        { "?.png", 0, { "b.png" } },
        { "*.tif", 0, {} },
    };
    for (const Case& c : cases) {
        g_seen.clear();
        g_stop_after = c.stop_after;
        EXPECT_EQ(vyk_dir_list(dir.c_str(), c.pattern, collect), 0) << c.pattern;
        std::sort(g_seen.begin(), g_seen.end());
        EXPECT_EQ(g_seen, c.expected) << c.pattern;
    }
    g_seen.clear();
    g_stop_after = 1;
    EXPECT_EQ(vyk_dir_list(dir.c_str(), "*", collect), 0);
    EXPECT_EQ(g_seen.size(), 1u) << "a callback that returns 0 at once sees one entry";

    EXPECT_EQ(vyk_dir_list((dir / "missing").c_str(), "*", collect), -1);
    std::string too_long(2100, 'a');
    EXPECT_EQ(vyk_dir_list(dir.c_str(), too_long.c_str(), collect), -1);
    fs::remove_all(dir);
}

} // namespace
