// VImageIcon: thumbnails fitted into the requested box and when they are kept, which preview they
// show, the change signal, and the component's identity and registration.
#include "apps/vyk3d/vyk3d/document/image.h"
#include "apps/vyk3d/vyk3d/imagelist/image_icon.h"
#include "component/registry.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <memory>
#include <vector>

namespace {

// An image whose previews are pictures of sizes chosen by the test: preview k is filled with the
// colour 0x10 * (k + 1) in red. It records the mask bits its mask view was asked to show.
class PreviewImage : public VImage
{
public:
    void setPreview(int kind, int w, int h)
    {
        QImage picture(w, h, QImage::Format_RGB32);
        picture.fill(QColor(0x10 * (kind + 1), 0x80, 0x40));
        previews_[kind] = QPixmap::fromImage(picture);
    }
    QPixmap* pixmap(int index) override
    {
        ++asked_[index];
        return &previews_[index];
    }
    void makeOverlay(int kind) override { overlays.push_back(kind); }
    int asked(int kind) const { return asked_[kind]; }

    std::vector<int> overlays;

private:
    QPixmap previews_[3];
    int asked_[3] = {};
};

struct ChangeCounter : Vcom::Slots<> {
    int count = 0;
    Vyk3dApp::IThumbnail* last = nullptr;
    void onChanged(Vyk3dApp::IThumbnail* thumbnail)
    {
        ++count;
        last = thumbnail;
    }
};

// The icon and the image, each released by the fixture.
class Icon : public ::testing::Test
{
protected:
    void SetUp() override
    {
        image = new PreviewImage;
        icon = new VImageIcon;
        icon->changedSignal()->connect(&changes, &ChangeCounter::onChanged);
    }
    void TearDown() override
    {
        icon->Release();
        image->Release();
    }

    PreviewImage* image = nullptr;
    VImageIcon* icon = nullptr;
    ChangeCounter changes;
};

struct FitCase {
    int pw, ph, w, h;
    int tw, th;
    bool kept;
};

TEST_F(Icon, FitsThePreviewIntoTheBoxAndKeepsOnlyAThumbnailThatFillsIt)
{
    const FitCase cases[] = {
        { 1024, 768, 192, 144, 192, 144, true },
        { 768, 1024, 192, 144, 108, 144, false },
        { 1024, 683, 192, 144, 192, 128, false },
        // Wider than high, but the box is the narrow side: the height limits.
        { 400, 300, 100, 40, 53, 40, false },
        // Square previews count as "not wider".
        { 500, 500, 192, 144, 144, 144, false },
        { 500, 500, 100, 144, 100, 100, false },
        { 192, 144, 192, 144, 192, 144, true },
    };
    icon->setImage(image);
    for (const FitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph << " in " << c.w << "x" << c.h);
        image->setPreview(0, c.pw, c.ph);
        icon->setIconIndex(1);
        icon->setIconIndex(0);
        const QPixmap* first = icon->thumbnail(c.w, c.h);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->size(), QSize(c.tw, c.th));
        const qint64 key = first->cacheKey();
        const int asked = image->asked(0);
        const QPixmap* second = icon->thumbnail(c.w, c.h);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->size(), QSize(c.tw, c.th));
        EXPECT_EQ(second->cacheKey() == key, c.kept);
        EXPECT_EQ(image->asked(0) == asked, c.kept);
    }
}

TEST_F(Icon, KeptThumbnailIsMadeAgainAfterEveryKindOfChange)
{
    icon->setImage(image);
    image->setPreview(0, 1024, 768);
    const qint64 key = icon->thumbnail(192, 144)->cacheKey();
    EXPECT_EQ(icon->thumbnail(192, 144)->cacheKey(), key);

    const std::vector<std::pair<const char*, Vcom::Signal<Vyk3dApp::IImage*>*>> sources = {
        { "pixels", image->dataChangedSignal() },
        { "object mask", image->objectMaskChangedSignal() },
        { "texture-on mask", image->textureOnMaskChangedSignal() },
        { "texture-off mask", image->textureOffMaskChangedSignal() },
        { "detail mask", image->detailMaskChangedSignal() },
        { "calibration", image->calibChangedSignal() },
    };
    qint64 previous = key;
    for (const auto& [name, signal] : sources) {
        SCOPED_TRACE(name);
        const int before = changes.count;
        signal->emitSignal(image);
        EXPECT_EQ(changes.count, before + 1);
        const qint64 now = icon->thumbnail(192, 144)->cacheKey();
        EXPECT_NE(now, previous);
        previous = now;
        EXPECT_EQ(icon->thumbnail(192, 144)->cacheKey(), now);
    }
    // A request of another size drops the kept one as well.
    EXPECT_EQ(icon->thumbnail(96, 72)->size(), QSize(96, 72));
    EXPECT_NE(icon->thumbnail(192, 144)->cacheKey(), previous);
}

TEST_F(Icon, PreviewOfExactlyTheRequestedSizeIsCopiedPixelForPixel)
{
    icon->setImage(image);
    QImage picture(192, 144, QImage::Format_RGB32);
    for (int y = 0; y < 144; ++y) {
        for (int x = 0; x < 192; ++x)
            picture.setPixel(x, y, qRgb(x, y, (x * y) & 0xff));
    }
    // A scaled copy of this picture would blur its one-pixel pattern.
    *image->pixmap(0) = QPixmap::fromImage(picture);
    const QPixmap* made = icon->thumbnail(192, 144);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->toImage().convertToFormat(QImage::Format_RGB32), picture);
}

TEST_F(Icon, IconIndexChoosesThePreviewAndMaskIndexGoesToTheImage)
{
    icon->setImage(image);
    for (int kind = 0; kind < 3; ++kind)
        image->setPreview(kind, 192, 144);
    for (int kind : { 1, 2, 0 }) {
        icon->setIconIndex(kind);
        EXPECT_EQ(QColor(icon->thumbnail(192, 144)->toImage().pixel(5, 5)).red(), 0x10 * (kind + 1));
    }
    icon->setMaskIndex(3);
    icon->setMaskIndex(1);
    EXPECT_EQ(image->overlays, (std::vector<int> { 3, 1 }));
}

TEST_F(Icon, SameIndexTwiceAnnouncesOnce)
{
    icon->setImage(image);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(changes.last, static_cast<Vyk3dApp::IThumbnail*>(icon));
    icon->setIconIndex(2);
    icon->setIconIndex(2);
    EXPECT_EQ(changes.count, 2);
    icon->setMaskIndex(1);
    icon->setMaskIndex(1);
    EXPECT_EQ(changes.count, 3);
    EXPECT_EQ(image->overlays.size(), 1u);
    icon->setIconIndex(0);
    icon->setMaskIndex(0);
    EXPECT_EQ(changes.count, 5);
}

TEST_F(Icon, NoThumbnailWithoutImageOrWithoutPixels)
{
    EXPECT_EQ(icon->thumbnail(192, 144), nullptr);
    EXPECT_EQ(icon->pixmap(192, 144), nullptr);

    icon->setImage(image);
    // Previews without width or height, or a box without one, give nothing and divide by nothing.
    const QSize empty[] = { { 0, 0 }, { 0, 144 }, { 192, 0 }, { 0, 10 } };
    for (const QSize& size : empty) {
        image->setPreview(0, size.width(), size.height());
        icon->setIconIndex(1);
        icon->setIconIndex(0);
        EXPECT_EQ(icon->thumbnail(192, 144), nullptr) << size.width() << "x" << size.height();
    }
    image->setPreview(0, 640, 480);
    EXPECT_EQ(icon->thumbnail(0, 144), nullptr);
    EXPECT_EQ(icon->thumbnail(192, 0), nullptr);
    EXPECT_NE(icon->thumbnail(192, 144), nullptr);

    // Dropping the image drops the thumbnail.
    icon->setImage(nullptr);
    EXPECT_EQ(icon->thumbnail(192, 144), nullptr);
}

TEST_F(Icon, ImageIsHeldWithOneReferenceAndItsSignalsAreLeftWithIt)
{
    image->AddRef();
    const int before = image->refCount();
    icon->setImage(image);
    EXPECT_EQ(image->refCount(), before + 1);
    auto* other = new PreviewImage;
    icon->setImage(other);
    EXPECT_EQ(image->refCount(), before);
    const int count = changes.count;
    image->dataChangedSignal()->emitSignal(image);
    EXPECT_EQ(changes.count, count);
    other->dataChangedSignal()->emitSignal(other);
    EXPECT_EQ(changes.count, count + 1);
    icon->setImage(nullptr);
    other->Release();
    image->Release();
}

// The icon's own image set again while the icon holds its only reference: it stays and is still
// followed.
TEST_F(Icon, ItsOwnImageSetAgainStaysWhenOnlyTheIconHoldsIt)
{
    auto* only = new PreviewImage;
    icon->setImage(only);
    only->Release();
    ASSERT_EQ(only->refCount(), 1);
    icon->setImage(icon->image());
    ASSERT_EQ(icon->image(), only);
    EXPECT_EQ(only->refCount(), 1);
    const int count = changes.count;
    only->dataChangedSignal()->emitSignal(only);
    EXPECT_EQ(changes.count, count + 1);
}

TEST_F(Icon, ThumbnailInterfaceHandsTheCallerItsOwnCopy)
{
    icon->setImage(image);
    image->setPreview(0, 1024, 768);
    std::unique_ptr<QPixmap> copy(icon->pixmap(192, 144));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), icon->thumbnail(192, 144));
    EXPECT_EQ(copy->size(), QSize(192, 144));
    EXPECT_EQ(copy->cacheKey(), icon->thumbnail(192, 144)->cacheKey());
    // The caller may paint on its copy: the kept thumbnail stays as it was.
    {
        QPainter painter(copy.get());
        painter.fillRect(0, 0, 192, 144, Qt::black);
    }
    EXPECT_NE(icon->thumbnail(192, 144)->toImage().pixel(3, 3), qRgb(0, 0, 0));
}

TEST(ImageIconComponent, IsMadeByClassIdAndAnswersItsTwoInterfaces)
{
    Vyk3dApp::IThumbnail* thumbnail = nullptr;
    ASSERT_TRUE(Vcom::createInstance(CLSID_VImageIcon, Vyk3dApp::IID_IThumbnail,
        reinterpret_cast<void**>(&thumbnail), __FILE__, __LINE__));
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_STREQ(thumbnail->className(), "VImageIcon");
    EXPECT_TRUE(Vcom::guidEquals(*thumbnail->classId(), CLSID_VImageIcon));
    EXPECT_EQ(thumbnail->refCount(), 1);

    void* out = nullptr;
    EXPECT_TRUE(thumbnail->QueryInterface(Vcom::IID_IUnknown, &out));
    EXPECT_EQ(out, static_cast<Vcom::IUnknown*>(thumbnail));
    EXPECT_EQ(thumbnail->refCount(), 2);
    thumbnail->Release();
    out = reinterpret_cast<void*>(1);
    EXPECT_FALSE(thumbnail->QueryInterface(Vyk3dApp::IID_IImage, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(thumbnail->refCount(), 1);
    EXPECT_EQ(thumbnail->Release(), 0);

    // A class that does not offer the interface asked for is not made at all.
    const size_t live = Vcom::CClassRegistry::instance()->liveObjectCount();
    Vyk3dApp::IImage* image = nullptr;
    EXPECT_FALSE(Vcom::createInstance(
        CLSID_VImageIcon, Vyk3dApp::IID_IImage, reinterpret_cast<void**>(&image), __FILE__, __LINE__));
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(Vcom::CClassRegistry::instance()->liveObjectCount(), live);
}

} // namespace
