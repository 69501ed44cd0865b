#include "libvyk/stream_file.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_all(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class FileStream : public testing::Test
{
protected:
    void SetUp() override
    {
        dir = fs::path(testing::TempDir())
            / ("vyk_file_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        target = dir / "out.bin";
    }
    void TearDown() override { fs::remove_all(dir); }
    size_t entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }

    fs::path dir;
    fs::path target;
};

TEST_F(FileStream, ModesOpenAsTheirNamesSay)
{
    EXPECT_EQ(vyk_filestream_open(target.c_str(), 4), nullptr);
    EXPECT_EQ(vyk_filestream_open(target.c_str(), -1), nullptr);
    EXPECT_FALSE(fs::exists(target)) << "a bad mode must not touch the file system";
    EXPECT_EQ(vyk_filestream_open(target.c_str(), 0), nullptr) << "no such file";

    struct Step {
        int mode;
        const char* text;
        const char* content;
    } steps[] = { { 1, "abc", "abc" }, { 3, "de", "abcde" }, { 2, "x", "x" }, { 1, "", "" } };
    for (const Step& step : steps) {
        VykStream* s = vyk_filestream_open(target.c_str(), step.mode);
        ASSERT_NE(s, nullptr) << step.mode;
        vyk_stream_printf(s, "%s", step.text);
        vyk_filestream_close(s);
        EXPECT_EQ(read_all(target), step.content) << step.mode;
    }
}

TEST_F(FileStream, EndOfFileIsAShortReadNotAnError)
{
    write_all(target, "abc");
    VykStream* s = vyk_filestream_open(target.c_str(), 0);
    ASSERT_NE(s, nullptr);
    char buffer[8];
    EXPECT_EQ(vyk_stream_read(s, buffer, 8), 3);
    EXPECT_EQ(vyk_stream_error(s), 0);
    EXPECT_TRUE(vyk_stream_seek(s, -1, 2));
    EXPECT_EQ(vyk_stream_tell(s), 2);
    EXPECT_FALSE(vyk_stream_seek(s, 0, 7));
    EXPECT_EQ(vyk_stream_write(s, "x", 1), 0) << "opened for reading";
    vyk_filestream_close(s);
    EXPECT_EQ(vyk_filestream_wrap(nullptr), nullptr);
    vyk_filestream_close(nullptr);
}

TEST_F(FileStream, ReplacingWritesBesideTheTargetUntilCommitted)
{
    write_all(target, "old");
    VykStream* s = vyk_filestream_open_replace(target.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(vyk_stream_write_cstring(s, "new"));
    EXPECT_EQ(read_all(target), "old") << "the target stays untouched while writing";
    EXPECT_EQ(entries(), 2u);
    EXPECT_TRUE(vyk_filestream_commit(s));
    EXPECT_EQ(read_all(target), std::string("new", 4));
    EXPECT_EQ(entries(), 1u) << "no temporary file is left behind";
}

TEST_F(FileStream, AnUncommittedReplacementLeavesTheOldFile)
{
    write_all(target, "old");
    VykStream* s = vyk_filestream_open_replace(target.c_str());
    ASSERT_NE(s, nullptr);
    vyk_stream_write_cstring(s, "half");
    vyk_filestream_close(s);
    EXPECT_EQ(read_all(target), "old");
    EXPECT_EQ(entries(), 1u);

    s = vyk_filestream_open_replace(target.c_str());
    ASSERT_NE(s, nullptr);
    vyk_stream_read_u32(s); // a short typed transfer puts the stream in error
    EXPECT_FALSE(vyk_filestream_commit(s));
    EXPECT_EQ(read_all(target), "old");
    EXPECT_EQ(entries(), 1u);

    EXPECT_EQ(vyk_filestream_open_replace((dir / "missing" / "x.bin").c_str()), nullptr);
    EXPECT_FALSE(vyk_filestream_commit(nullptr));
}

} // namespace
