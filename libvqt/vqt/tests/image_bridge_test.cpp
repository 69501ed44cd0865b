#include "libvqt/vqtcore/image_bridge.h"

#include "libvqt/vqt/resource_locator.h"
#include "libvqt/vqtcore/pixmap_registry.h"
#include "libvyk/image.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstring>
#include <vector>

namespace {

const QString kData = QStringLiteral(VYK_TEST_DATA "/bridge/");

// Pillow's decoding of a fixture: width, height and BGRA bytes.
struct Expected {
    int width = 0;
    int height = 0;
    QByteArray bgra;
};

Expected expectedOf(const QString& name)
{
    QFile file(kData + name + ".bgra");
    Expected e;
    if (!file.open(QIODevice::ReadOnly))
        return e;
    const QByteArray all = file.readAll();
    if (all.size() < 8)
        return e;
    std::memcpy(&e.width, all.constData(), 4);
    std::memcpy(&e.height, all.constData() + 4, 4);
    e.bgra = all.mid(8);
    return e;
}

QByteArray bytesOf(const QImage& image)
{
    QByteArray bytes;
    for (int y = 0; y < image.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4);
    return bytes;
}

// Finds pictures in the fixture folder, as the language-folder locator does in its folders.
class FixtureLocator : public VqtResourceLocator
{
public:
    QString findDirectory(const QString&) override { return QString(); }
    QString findFile(const QString& name) override
    {
        const QString path = kData + name;
        return QFile::exists(path) ? path : QString();
    }
};

class LoadImage : public testing::TestWithParam<const char*>
{
};

TEST_P(LoadImage, GivesPillowsBgraBytes)
{
    const QString name = QString::fromLatin1(GetParam());
    FixtureLocator locator;
    const QImage image = locator.loadImage(name + ".png");
    const Expected expected = expectedOf(name);
    ASSERT_FALSE(image.isNull());
    ASSERT_FALSE(expected.bgra.isEmpty());
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(image.width(), expected.width);
    EXPECT_EQ(image.height(), expected.height);
    EXPECT_EQ(bytesOf(image), expected.bgra);
}

INSTANTIATE_TEST_SUITE_P(PngColourTypes, LoadImage,
    testing::Values("gray1", "gray2", "gray4", "gray8", "gray16", "gray8_trns", "rgb8", "rgb16", "rgb8_trns",
        "palette1", "palette2", "palette4", "palette8", "palette2_trns", "gray_alpha8", "rgba8",
        "rgba8_interlaced"));

TEST(LoadImageFailures, UnknownTypeMissingFileAndDamagedDataGiveNull)
{
    const QString dir = vqt_test::scratchDir("damaged");
    QFile::copy(kData + "rgb8.png", dir + "/cut.png");
    QFile cut(dir + "/cut.png");
    ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
    cut.resize(cut.size() / 2);
    cut.close();
    QFile::copy(kData + "rgb8.png", dir + "/picture.gif");

    class DirLocator : public VqtResourceLocator
    {
    public:
        explicit DirLocator(const QString& dir)
            : dir_(dir)
        {
        }
        QString findDirectory(const QString&) override { return QString(); }
        QString findFile(const QString& name) override
        {
            return QFile::exists(dir_ + "/" + name) ? dir_ + "/" + name : QString();
        }

    private:
        QString dir_;
    } locator(dir);
    EXPECT_TRUE(locator.loadImage("cut.png").isNull());
    EXPECT_TRUE(locator.loadImage("picture.gif").isNull());
    EXPECT_TRUE(locator.loadImage("absent.png").isNull());
}

// The XPM fixture as the string table a compiled-in picture is.
struct XpmTable {
    std::vector<QByteArray> lines;
    std::vector<const char*> table;
};

XpmTable& fixtureXpm()
{
    static XpmTable xpm = [] {
        XpmTable t;
        QFile file(kData + "picture.xpm");
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                const int open = line.indexOf('"');
                const int close = line.lastIndexOf('"');
                if (open >= 0 && close > open)
                    t.lines.push_back(line.mid(open + 1, close - open - 1));
            }
        }
        for (const QByteArray& line : t.lines)
            t.table.push_back(line.constData());
        return t;
    }();
    return xpm;
}

// Registration belongs before the first lookup of the process.
class RegisterFixture : public testing::Environment
{
public:
    void SetUp() override { Vqt::registerImage("vqttest", "picture", fixtureXpm().table.data()); }
};
const testing::Environment* const kRegister = testing::AddGlobalTestEnvironment(new RegisterFixture);

TEST(RegistryImage, XpmGivesPillowsBgraBytes)
{
    ASSERT_FALSE(fixtureXpm().table.empty());
    const VykImage* image = Vqt::image("vqttest", "picture");
    const Expected expected = expectedOf("picture");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format, VYK_PIXEL_BGRA32);
    ASSERT_EQ(image->width, expected.width);
    ASSERT_EQ(image->height, expected.height);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image->pixels), expected.bgra.size()), expected.bgra);
}

TEST(ImageBridge, ToolkitImagesOfAnyDepthBecomeBgra32)
{
    QImage rgb(3, 2, QImage::Format_RGB888);
    rgb.fill(QColor(10, 20, 30));
    rgb.setPixelColor(2, 1, QColor(200, 150, 100));
    QImage indexed(3, 2, QImage::Format_Indexed8);
    indexed.setColorTable({ qRgb(10, 20, 30), qRgb(200, 150, 100) });
    indexed.fill(0);
    indexed.setPixel(2, 1, 1);
    for (const QImage& source : { rgb, indexed }) {
        VqtImageBridge bridge(source);
        const VykImage* image = bridge.image();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->format, VYK_PIXEL_BGRA32);
        EXPECT_EQ(image->width, 3);
        EXPECT_EQ(image->height, 2);
        const uint8_t first[4] = { 30, 20, 10, 255 };
        const uint8_t last[4] = { 100, 150, 200, 255 };
        EXPECT_EQ(std::memcmp(image->pixels, first, 4), 0);
        EXPECT_EQ(std::memcmp(image->pixels + 5 * 4, last, 4), 0);
    }
    EXPECT_EQ(VqtImageBridge(QImage()).image(), nullptr);
}

TEST(ImageBridge, FoundationImagesConvertAndOutliveTheBridge)
{
    VykImage* gray = vyk_image_new(VYK_PIXEL_GRAY8, 2, 2);
    const uint8_t values[4] = { 0, 64, 128, 255 };
    std::memcpy(gray->pixels, values, 4);
    QImage copy;
    {
        VqtImageBridge bridge(gray);
        ASSERT_NE(bridge.image(), nullptr);
        EXPECT_EQ(bridge.image()->format, VYK_PIXEL_BGRA32);
        copy = bridge.toQImage();
        EXPECT_EQ(bridge.toPixmap().size(), QSize(2, 2));
    }
    vyk_image_free(gray);
    ASSERT_EQ(copy.size(), QSize(2, 2));
    EXPECT_EQ(copy.pixel(1, 1), qRgba(255, 255, 255, 255));
    EXPECT_EQ(copy.pixel(1, 0), qRgba(64, 64, 64, 255));
    VqtImageBridge empty(static_cast<const VykImage*>(nullptr));
    EXPECT_TRUE(empty.toQImage().isNull());
    EXPECT_TRUE(empty.toPixmap().isNull());
}

} // namespace
