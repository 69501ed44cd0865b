// The texture copy for the driver: a copy in the corner or a scaled copy, and the one warning to
// the main widget when the texture had to be scaled or was refused.
#include "apps/vyk3d/vyk3d/3dwgt/texture_copy.h"

#include "3dwgt_test_support.h"
#include "apps/vyk3d/vyk3d/document/message_event.h"
#include "libvqt/vqt/app.h"
#include "libvqt/vqtcore/settings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

namespace {

using test3dwgt::ImagePtr;

// Stands in as the application's main widget, so that every warning posted to it is recorded. Each
// VMessageEvent is kept by value, and the event then goes on to QWidget as usual.
class MessageCatcher : public QWidget
{
public:
    QList<VMessageEvent> messages;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == VMessageEventType)
            messages.append(*static_cast<VMessageEvent*>(e));
        return QWidget::event(e);
    }
};

// Before each test, installs the catcher as main widget and turns the texture-size check
// preference on. TearDown unhooks the catcher and turns the preference back on, because one test
// switches it off.
class TextureCopy : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test3dwgt::loadApplication();
        VqtApp::instance()->setMainWidget(&catcher);
        VqtApp::instance()->settings()->setPreference(VqtPrefCheckTextureSize, true);
    }
    void TearDown() override
    {
        VqtApp::instance()->setMainWidget(nullptr);
        VqtApp::instance()->settings()->setPreference(VqtPrefCheckTextureSize, true);
    }
    // Warnings arrive as posted events, so processEvents must deliver them before the list is
    // read; otherwise the list could still be empty.
    QList<VMessageEvent> posted()
    {
        QCoreApplication::processEvents();
        return catcher.messages;
    }
    MessageCatcher catcher;
};

const auto any = [](int, int) { return true; };

TEST_F(TextureCopy, AFittingTextureSitsInTheCorner)
{
    ImagePtr texture(test3dwgt::checkerTexture(1000, 600));
    V3dTextureFit fit;
    // A limit of 4096 leaves room for 1024 x 1024, so the texture is copied unscaled. The factors
    // are the used share of each side: 1000 / 1024 = 0.9765625 and 600 / 1024 = 0.5859375.
    ImagePtr copy(v3d_texture_copy(texture.get(), 4096, any, &fit));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->format, VYK_PIXEL_RGB24);
    EXPECT_EQ(copy->width, 1024);
    EXPECT_EQ(copy->height, 1024);
    EXPECT_EQ(fit.sx, 0.9765625);
    EXPECT_EQ(fit.sy, 0.5859375);
    // The last texel of the texture, and black beyond it.
    const uint8_t* last = copy->pixels + (size_t(599) * 1024 + 999) * 3;
    const QColor cell = test3dwgt::checkerColour(7, 7);
    EXPECT_EQ(last[0], cell.red());
    EXPECT_EQ(last[1], cell.green());
    EXPECT_EQ(last[2], cell.blue());
    EXPECT_EQ(last[3], 0);
    EXPECT_TRUE(posted().isEmpty());
}

TEST_F(TextureCopy, ATooLargeTextureIsScaledWithOneWarning)
{
    ImagePtr texture(test3dwgt::checkerTexture(1000, 600));
    V3dTextureFit fit;
    // A limit of 512 is below 1000, so the texture is scaled to fill 512 x 512 and both factors
    // become 1.
    ImagePtr copy(v3d_texture_copy(texture.get(), 512, any, &fit));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->width, 512);
    EXPECT_EQ(copy->height, 512);
    EXPECT_EQ(fit.sx, 1.0);
    EXPECT_EQ(fit.sy, 1.0);
    const QList<VMessageEvent> messages = posted();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].kind, 1);
    EXPECT_EQ(messages[0].number, VqtPrefCheckTextureSize);
    EXPECT_EQ(messages[0].buttons, 2);
    // The text is filled in with the copy's size first, then the texture's size.
    EXPECT_EQ(messages[0].text, Vqt::preferenceMessage(VqtPrefCheckTextureSize).arg(512).arg(512).arg(1000).arg(600));
    EXPECT_TRUE(messages[0].text.contains("512 x 512") && messages[0].text.contains("1000 x 600"));

    // With the preference off nothing is said.
    VqtApp::instance()->settings()->setPreference(VqtPrefCheckTextureSize, false);
    catcher.messages.clear();
    ImagePtr again(v3d_texture_copy(texture.get(), 512, any, &fit));
    EXPECT_TRUE(again);
    EXPECT_TRUE(posted().isEmpty());
}

TEST_F(TextureCopy, ARefusedTextureGivesNoCopyAndTheWarning)
{
    ImagePtr texture(test3dwgt::checkerTexture(64, 32));
    V3dTextureFit fit;
    // A driver that refuses every size gives no copy but still one warning. A null texture gives
    // no copy as well.
    EXPECT_FALSE(v3d_texture_copy(texture.get(), 1024, [](int, int) { return false; }, &fit));
    EXPECT_EQ(posted().size(), 1);
    EXPECT_FALSE(v3d_texture_copy(nullptr, 1024, any, &fit));
}

} // namespace
