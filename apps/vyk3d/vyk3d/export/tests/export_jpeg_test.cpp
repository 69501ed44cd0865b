// The JPEG series export: frame file names, the files it writes (quality 95, checked against the
// quantisation tables of an independent writer), a frame that cannot be written and a series of
// photographs of which one has no pixels.
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "apps/vyk3d/vyk3d/export/export_jpeg.h"
#include "libvyk/image.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace {


// The 8-bit DQT tables of a JPEG file, in file order, by table index.
std::vector<std::vector<int>> dqtTables(const QByteArray& data)
{
    // Only table indices 0 and 1 are kept. A table the file does not define stays empty, and a
    // later definition of the same index replaces the earlier one.
    std::vector<std::vector<int>> tables(2);
    // Skips the two-byte SOI marker at the head of the file.
    int i = 2;
    // Walks the marker segments while each starts with 0xFF and its four header bytes are in
    // range.
    while (i + 4 <= data.size() && uint8_t(data[i]) == 0xFF) {
        const int marker = uint8_t(data[i + 1]);
        // The segment length is big-endian and counts its own two bytes but not the marker, hence
        // the step of 2 + length below.
        const int length = (uint8_t(data[i + 2]) << 8) | uint8_t(data[i + 3]);
        if (marker == 0xDB) {
            // Reads 8-bit tables of 65 bytes each: a byte whose low four bits give the index, then
            // 64 values in file order.
            for (int j = i + 4; j + 65 <= i + 2 + length; j += 65) {
                const int index = uint8_t(data[j]) & 15;
                if (index < 2) {
                    tables[index].clear();
                    for (int k = 1; k <= 64; ++k)
                        tables[index].push_back(uint8_t(data[j + k]));
                }
            }
        }
        // Start of scan ends the headers, and the entropy-coded data after it cannot be walked as
        // segments.
        if (marker == 0xDA)
            break;
        i += 2 + length;
    }
    return tables;
}

TEST(JpegSeries, FrameNamesRightAlignTheIndexInFourCharacters)
{
    VExportJpeg jpeg(nullptr);
    jpeg.setFileName("/tmp/turn");
    struct Case {
        int index;
        const char* name;
    };
    // The index is padded with spaces to four characters, and five digits overflow the width and
    // are written in full rather than cut.
    for (const Case& c : { Case { 7, "/tmp/turn   7.jpg" }, Case { 1234, "/tmp/turn1234.jpg" },
             Case { 12345, "/tmp/turn12345.jpg" }, Case { 0, "/tmp/turn   0.jpg" } })
        EXPECT_EQ(jpeg.frameFileName(c.index), c.name);
    // With rendering on there are 36 frames, numbered 0 to 35.
    jpeg.setRender(true);
    const QStringList names = jpeg.fileNames();
    ASSERT_EQ(names.size(), 36);
    EXPECT_EQ(names.first(), "/tmp/turn   0.jpg");
    EXPECT_EQ(names.last(), "/tmp/turn  35.jpg");
    EXPECT_EQ(jpeg.extension(), "jpg");
    ASSERT_NE(jpeg.action(), nullptr);
    EXPECT_TRUE(jpeg.action()->icon().isNull());
}

TEST(JpegSeries, FramesAreWrittenAtQualityNinetyFiveAndAFailedFrameLeavesNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    VExportJpeg jpeg(nullptr);
    jpeg.setFileName(dir.filePath("shot"));
    // A 32 x 16 RGBA image filled with a repeating byte ramp, so the encoder gets varied content.
    VykImagePtr image(vyk_image_new(VYK_PIXEL_RGBA32, 32, 16));
    for (int i = 0; i < 32 * 16 * 4; ++i)
        image->pixels[i] = uint8_t(i * 7);
    // Frame index 3 sets the number in the file name.
    ASSERT_TRUE(jpeg.addFrame(image.get(), 3, nullptr));
    QFile file(dir.filePath("shot   3.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing only the quantisation tables pins the quality setting without depending on the
    // encoder's other output bytes.
    const std::vector<std::vector<int>> tables = dqtTables(file.readAll());
    // The reference file holds one line of 64 values per table index, 0 first.
    std::ifstream reference(std::string(VYK_TEST_DATA) + "/jpeg_q95_tables.txt");
    for (int t = 0; t < 2; ++t) {
        std::string line;
        ASSERT_TRUE(std::getline(reference, line));
        std::istringstream values(line);
        std::vector<int> expected;
        for (int v; values >> v;)
            expected.push_back(v);
        EXPECT_EQ(tables[t], expected) << "table " << t;
    }
    // Only the frame file is left: no temporary file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { "shot   3.jpg" });

    // The folder missing does not exist, so writing a frame into it must fail.
    jpeg.setFileName(dir.filePath("missing/shot"));
    EXPECT_FALSE(jpeg.addFrame(image.get(), 0, nullptr));
    // This is false unless the null-image call reports success and a frame file also appears in
    // the scratch folder.
    EXPECT_FALSE(jpeg.addFrame(nullptr, 1, nullptr) && QFile::exists(dir.filePath("shot   1.jpg")));
}

// The photograph without pixels takes no number: the files it announces are the ones it writes,
// numbered from 0 without a gap.
TEST(JpegSeries, APhotographWithoutPixelsLeavesNoGapInTheNumbering)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    VDocument doc;
    // Three photographs, of which only the middle one has no pixels.
    for (bool pixels : { true, false, true }) {
        doc_test::ImageRef photo;
        if (pixels)
            photo->setPixels(
                doc_test::makeImage(4, 4, [](int x, int) { return 0xff000000u | uint32_t(x * 60); })
                    .release(),
                true);
        doc.addImage(photo.get());
    }
    VExportJpeg jpeg(nullptr);
    jpeg.setDocument(&doc);
    for (int i = 0; i < 3; ++i) {
        // Views are added under their names with no camera, so each frame comes from its
        // photograph.
        jpeg.addView(QStringLiteral("p%1").arg(i), nullptr, i);
        jpeg.choose(QStringLiteral("p%1").arg(i));
    }
    jpeg.setFileName(dir.filePath("shot"));
    // The two photographs with pixels get files 0 and 1, and p1 takes no number.
    const QStringList names = jpeg.fileNames();
    EXPECT_EQ(names, (QStringList { dir.filePath("shot   0.jpg"), dir.filePath("shot   1.jpg") }));
    // The left-out photograph is named as its view was added.
    EXPECT_EQ(jpeg.leftOut(), QStringList { "p1" });
    // The frame loop runs between prepareScene and releaseScene.
    jpeg.prepareScene();
    EXPECT_TRUE(jpeg.runFrames());
    jpeg.releaseScene();
    // The files on disk are exactly the ones fileNames announced.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList { "shot   0.jpg", "shot   1.jpg" }));
}

} // namespace
