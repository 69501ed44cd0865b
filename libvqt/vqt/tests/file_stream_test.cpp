#include "libvqt/vqtcore/file_stream.h"

#include "libvyk/stream.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(FileStream, ModesReadWriteBothAndAppend)
{
    const QString dir = vqt_test::scratchDir("modes");
    const QString path = dir + "/data.bin";
    writeFile(path, "abcdef");

    VykStream* reader = Vqt::openStream(path, 0);
    ASSERT_NE(reader, nullptr);
    char buffer[8] = {};
    EXPECT_EQ(vyk_stream_read(reader, buffer, 4), 4);
    EXPECT_EQ(QByteArray(buffer, 4), "abcd");
    EXPECT_EQ(vyk_stream_tell(reader), 4);
    EXPECT_EQ(vyk_stream_write(reader, "x", 1), 0); // read only
    Vqt::closeStream(reader);

    VykStream* both = Vqt::openStream(path, 2);
    ASSERT_NE(both, nullptr);
    ASSERT_TRUE(vyk_stream_seek(both, 2, 0));
    EXPECT_EQ(vyk_stream_write(both, "XY", 2), 2);
    ASSERT_TRUE(vyk_stream_seek(both, -1, 1));
    EXPECT_EQ(vyk_stream_read(both, buffer, 1), 1);
    EXPECT_EQ(buffer[0], 'Y');
    Vqt::closeStream(both);
    EXPECT_EQ(readAll(path), "abXYef");

    VykStream* append = Vqt::openStream(path, 3);
    ASSERT_NE(append, nullptr);
    EXPECT_EQ(vyk_stream_write(append, "gh", 2), 2);
    Vqt::closeStream(append);
    EXPECT_EQ(readAll(path), "abXYefgh");

    VykStream* writer = Vqt::openStream(path, 1);
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(vyk_stream_write_u32(writer, 0x01020304u));
    EXPECT_FALSE(vyk_stream_error(writer));
    Vqt::closeStream(writer);
    EXPECT_EQ(readAll(path), QByteArray("\x04\x03\x02\x01", 4));
}

TEST(FileStream, SeekFromEveryOrigin)
{
    const QString path = vqt_test::scratchDir("seek") + "/data.bin";
    writeFile(path, "0123456789");
    VykStream* stream = Vqt::openStream(path, 0);
    ASSERT_NE(stream, nullptr);
    struct Case {
        int64_t offset;
        int whence;
        int ok;
        int64_t position;
    };
    const Case cases[] = {
        { 3, 0, 1, 3 }, { 2, 1, 1, 5 }, { 0, 2, 1, 10 }, { -4, 2, 1, 6 },
        { -20, 1, 0, 6 }, // before the start: refused, position kept
        { 0, 3, 0, 6 }, // unknown origin
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " from " << c.whence);
        EXPECT_EQ(vyk_stream_seek(stream, c.offset, c.whence), c.ok);
        EXPECT_EQ(vyk_stream_tell(stream), c.position);
    }
    Vqt::closeStream(stream);
}

TEST(FileStream, FailuresLeaveNothingOpen)
{
    const QString dir = vqt_test::scratchDir("failures");
    const QString never = dir + "/never.bin";
    EXPECT_EQ(Vqt::openStream(never, 4), nullptr);
    EXPECT_EQ(Vqt::openStream(never, -1), nullptr);
    EXPECT_FALSE(QFile::exists(never)); // an unknown mode does not touch the file system
    EXPECT_EQ(Vqt::openStream(dir + "/missing.bin", 0), nullptr);
    EXPECT_EQ(Vqt::openStream(dir + "/no/such/folder/x.bin", 1), nullptr);
    Vqt::closeStream(nullptr);
    EXPECT_FALSE(Vqt::commitStream(nullptr));
}

TEST(FileStream, ReplacingWriterCommitsOrKeepsTheOldFile)
{
    const QString dir = vqt_test::scratchDir("replace");
    const QString path = dir + "/project.bin";
    writeFile(path, "old contents");

    // Abandoned: the target keeps its old contents and no temporary file stays behind.
    VykStream* abandoned = Vqt::openReplaceStream(path);
    ASSERT_NE(abandoned, nullptr);
    vyk_stream_write(abandoned, "new", 3);
    Vqt::closeStream(abandoned);
    EXPECT_EQ(readAll(path), "old contents");
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList { "project.bin" });

    // A short transfer seen by the stream makes the commit fail and keeps the old file.
    VykStream* failing = Vqt::openReplaceStream(path);
    ASSERT_NE(failing, nullptr);
    vyk_stream_write(failing, "partial", 7);
    failing->short_transfer = 1;
    EXPECT_FALSE(Vqt::commitStream(failing));
    EXPECT_EQ(readAll(path), "old contents");

    // Committed: the new contents replace the old ones, written with a seek back as chunk
    // writers do.
    VykStream* stream = Vqt::openReplaceStream(path);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(vyk_stream_write(stream, "new ????", 8), 8);
    ASSERT_TRUE(vyk_stream_seek(stream, 4, 0));
    EXPECT_EQ(vyk_stream_write(stream, "data", 4), 4);
    EXPECT_TRUE(Vqt::commitStream(stream));
    EXPECT_EQ(readAll(path), "new data");
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList { "project.bin" });
}

} // namespace
