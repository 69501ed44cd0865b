// A photograph whose file decodes only in part (a JPEG cut short by a copy that did not finish) is
// not added half gray: the load step names it in the message of a file it cannot read, and the
// photographs queued with it load. A file that does not load leaves the project unmodified.
#include "pipeline_test_support.h"

#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/scene.h"

#include "libvqt/vqtcore/vqt_string.h"
#include "libvyk/image.h"
#include "libvyk/jpeg_codec.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

namespace {

// This test program's own folder: the programs that ctest runs side by side write files of the
// same names (a whole and a truncated photograph) each into their own.
QString tempDir()
{
    static const QString dir = vqt_test::scratchDir(QStringLiteral("damaged_photo"));
    return dir;
}

// A JPEG of varied content, as big as a few MCU rows of a photograph.
QByteArray photoJpeg()
{
    constexpr int w = 96, h = 64;
    VykImage* image = vyk_image_new(VYK_PIXEL_RGB24, w, h);
    for (int i = 0; i < w * h; ++i) {
        uint8_t* p = image->pixels + 3 * i;
        p[0] = static_cast<uint8_t>(i * 7);
        p[1] = static_cast<uint8_t>(i / w * 3);
        p[2] = static_cast<uint8_t>(i % w * 2);
    }
    const QString path = tempDir() + "/source.jpg";
    EXPECT_EQ(vyk_image_save_jpeg(image, path.toUtf8().constData(), 90), 1);
    vyk_image_free(image);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = tempDir() + "/" + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
}

QString imageName(Vyk3dApp::IImage* image)
{
    return VqtString(dynamic_cast<Vcom::IName*>(image)->getName()).toQString();
}

TEST(DamagedPhoto, ATruncatedJpegIsNamedAndNotAdded)
{
    const QByteArray jpeg = photoJpeg();
    ASSERT_GT(jpeg.size(), 1000);
    const QString whole = writeFile(QStringLiteral("whole.jpg"), jpeg);
    const QString truncated = writeFile(QStringLiteral("truncated.jpg"), jpeg.left(jpeg.size() / 2));
    // Only the end marker missing: every row is in the file.
    const QString unended = writeFile(QStringLiteral("unended.jpg"), jpeg.left(jpeg.size() - 2));

    pipeline_test::EventLog log;
    VDocument doc;
    doc.workerThread()->setEventReceiver(&log);
    doc.setStep(0); // the pipeline only loads
    doc.loadImages({ whole, truncated, unended }, QStringLiteral("objects"));
    ASSERT_TRUE(pipeline_test::waitFor([&] { return !doc.isLoadingImages(); }));
    vqt_test::settle(); // the message, posted as the result was applied

    ASSERT_EQ(doc.imageList()->count(), 2);
    EXPECT_EQ(imageName(doc.imageList()->at(0)), QStringLiteral("whole.jpg"));
    EXPECT_EQ(imageName(doc.imageList()->at(1)), QStringLiteral("unended.jpg"));
    const std::vector<pipeline_test::Recorded> messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, 2);
    EXPECT_EQ(messages[0].number, 0);
    EXPECT_TRUE(messages[0].text.contains(truncated)) << qPrintable(messages[0].text);
}

// A saved project given a file that does not load is still as saved: no question at quit, since
// nothing was added. One that loads marks it.
TEST(DamagedPhoto, AFileThatDoesNotLoadLeavesTheProjectUnmodified)
{
    const struct {
        const char* name;
        QByteArray bytes;
        int added;
    } cases[] = {
        { "empty.jpg", QByteArray(), 0 },
        { "truncated.jpg", photoJpeg().left(400), 0 },
        { "whole.jpg", photoJpeg(), 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeFile(QString::fromLatin1(c.name), c.bytes);
        pipeline_test::EventLog log;
        VDocument doc;
        doc.workerThread()->setEventReceiver(&log);
        doc.setStep(0); // the pipeline only loads
        QImage picture(16, 12, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        doc.addImage(picture, QStringLiteral("saved"));
        doc.setModified(false);

        doc.loadImages({ file }, doc.scene()->activeGroupName());
        ASSERT_TRUE(pipeline_test::waitFor([&] { return !doc.isLoadingImages(); }));
        vqt_test::settle();
        EXPECT_EQ(doc.imageList()->count(), 1 + c.added);
        EXPECT_EQ(doc.isModified(), c.added > 0);
        EXPECT_EQ(log.messages().size(), c.added > 0 ? 0u : 1u);
        doc.clear();
    }
}

} // namespace
