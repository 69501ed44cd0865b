#include "libvqt/vqtcore/pixmap_registry.h"

#include "libvqt/vqt/library_pictures.h"
#include "libvqt/vqt/tab_icon.h"
#include "libvyk/image.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPalette>
#include <QTabBar>

#include <cstring>

namespace {

const char* const kTwoColours[] = {
    "2 1 2 1",
    "k c #000000",
    "w c #FFFFFF",
    "kw",
};

const char* const kBlue[] = {
    "1 1 1 1",
    "b c #0000FF",
    "b",
};

// Registered before any lookup of the process; "late" is registered by a test after lookups.
class RegisterPictures : public testing::Environment
{
public:
    void SetUp() override
    {
        first = Vqt::registerImage("vqttest", "two", kTwoColours);
        second = Vqt::registerImage("vqttest", "two", kBlue);
        const VqtImageEntry entries[] = { { "vqttest", "blue", kBlue }, { "vqttest", "two", kBlue } };
        table = Vqt::registerImages(entries, 2);
    }
    static inline bool first = false;
    static inline bool second = true;
    static inline bool table = true;
};
const testing::Environment* const kRegister = testing::AddGlobalTestEnvironment(new RegisterPictures);

bool isPlaceholder(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage();
    if (image.size() != QSize(32, 32))
        return false;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (image.pixel(x, y) != qRgb(255, 0, 0))
                return false;
    return true;
}

TEST(PixmapRegistry, DuplicateRegistrationKeepsTheFirstPicture)
{
    EXPECT_TRUE(RegisterPictures::first);
    EXPECT_FALSE(RegisterPictures::second);
    EXPECT_FALSE(RegisterPictures::table); // "blue" was new, "two" was not
    const QImage two = Vqt::pixmap("vqttest", "two").toImage();
    ASSERT_EQ(two.size(), QSize(2, 1));
    EXPECT_EQ(two.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(two.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(Vqt::pixmap("vqttest", "blue").toImage().pixel(0, 0), qRgb(0, 0, 255));
}

TEST(PixmapRegistry, LookupsReturnOneObjectPerName)
{
    const QPixmap& a = Vqt::pixmap("vqttest", "two");
    EXPECT_EQ(&a, &Vqt::pixmap("vqttest", "two"));
    const VykImage* image = Vqt::image("vqttest", "two");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image, Vqt::image("vqttest", "two"));
    EXPECT_EQ(image->format, VYK_PIXEL_BGRA32);
    const uint8_t expected[8] = { 0, 0, 0, 255, 255, 255, 255, 255 };
    EXPECT_EQ(std::memcmp(image->pixels, expected, 8), 0);
}

TEST(PixmapRegistry, UnknownAndLateNamesGiveTheRedPlaceholder)
{
    const QPixmap& unknown = Vqt::pixmap("vqttest", "never registered");
    EXPECT_TRUE(isPlaceholder(unknown));
    EXPECT_EQ(&unknown, &Vqt::pixmap("libvqt", "no such picture"));
    const VykImage* image = Vqt::image("nogroup", "noname");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 32);
    EXPECT_EQ(image->pixels[0], 0); // blue
    EXPECT_EQ(image->pixels[2], 255); // red

    // The set of names is frozen at the first lookup.
    EXPECT_TRUE(Vqt::registerImage("vqttest", "late", kBlue));
    EXPECT_EQ(&Vqt::pixmap("vqttest", "late"), &unknown);
}

TEST(PixmapRegistry, LibraryPicturesAreRegisteredOnce)
{
    ASSERT_EQ(kLibraryPictureCount, 14);
    const char* const names[14] = { "action_alphatrimap_off", "action_alphatrimap_on", "action_undo",
        "action_redo", "action_remove", "action_calib_calib", "action_paint_pen", "action_paint_pen_inc",
        "action_paint_pen_dec", "action_paint_poly", "action_paint_rect", "action_zoom_in", "action_zoom_out",
        "action_zoom_fit" };
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_STREQ(kLibraryPictures[i].name, names[i]);
        EXPECT_STREQ(kLibraryPictures[i].group, "libvqt");
        const QPixmap& pixmap = Vqt::pixmap("libvqt", names[i]);
        EXPECT_EQ(pixmap.size(), QSize(32, 32));
        EXPECT_FALSE(isPlaceholder(pixmap));
        EXPECT_TRUE(pixmap.hasAlpha()); // drawn on a transparent ground
    }
    EXPECT_FALSE(Vqt::registerImages(kLibraryPictures, kLibraryPictureCount));
}

// The application's palette for one test.
class PaletteScope
{
public:
    explicit PaletteScope(const QColor& window)
        : saved_(QApplication::palette())
    {
        QPalette palette = saved_;
        palette.setColor(QPalette::Active, QPalette::Window, window);
        QApplication::setPalette(palette);
    }
    ~PaletteScope() { QApplication::setPalette(saved_); }

private:
    QPalette saved_;
};

TEST(IconPixmaps, DisabledPictureFadesDarkPixelsToTheBackground)
{
    PaletteScope palette(QColor(200, 100, 40));
    QImage source(4, 1, QImage::Format_ARGB32);
    source.setPixel(0, 0, qRgba(0, 0, 0, 255));
    source.setPixel(1, 0, qRgba(255, 255, 255, 255));
    source.setPixel(2, 0, qRgba(128, 128, 128, 255));
    source.setPixel(3, 0, qRgba(0, 0, 0, 0)); // outside the mask
    QPixmap disabled, normal, active;
    Vqt::deriveIconPixmaps(QPixmap::fromImage(source), disabled, normal, active);
    const QImage d = disabled.toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(d.pixel(0, 0), qRgba(200, 100, 40, 255));
    EXPECT_EQ(d.pixel(1, 0), qRgba(255, 255, 255, 255));
    // L = 128: t = 128 / 255, so each channel lies half-way between the background and the grey.
    const double t = 128 / 255.0;
    EXPECT_EQ(d.pixel(2, 0),
        qRgba(int(200 * (1 - t) + 128 * t), int(100 * (1 - t) + 128 * t), int(40 * (1 - t) + 128 * t), 255));
    EXPECT_EQ(qAlpha(d.pixel(3, 0)), 0);
    EXPECT_EQ(normal.toImage().convertToFormat(QImage::Format_ARGB32).pixel(2, 0), qRgba(128, 128, 128, 255));
    EXPECT_EQ(active.toImage().convertToFormat(QImage::Format_ARGB32).pixel(0, 0), qRgba(0, 0, 0, 255));
}

TEST(IconPixmaps, CompletingAnIconAddsDisabledAndActivePictures)
{
    PaletteScope palette(QColor(10, 20, 30));
    QIcon empty;
    Vqt::completeIconSet(empty);
    EXPECT_TRUE(empty.isNull());

    // A transparent pixel keeps the alpha channel, so the mask is the picture's own (the heuristic
    // mask of an opaque picture would take the black corner for background).
    QImage picture(3, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(0, 0, 0, 255));
    picture.setPixel(1, 0, qRgba(255, 255, 255, 255));
    picture.setPixel(2, 0, qRgba(0, 0, 0, 0));
    const QPixmap source = QPixmap::fromImage(picture);
    QIcon icon(source);
    EXPECT_TRUE(icon.availableSizes(QIcon::Disabled).isEmpty());
    Vqt::completeIconSet(icon);
    EXPECT_EQ(icon.availableSizes(QIcon::Disabled), QList<QSize> { QSize(3, 1) });
    EXPECT_EQ(icon.availableSizes(QIcon::Active), QList<QSize> { QSize(3, 1) });
    const QImage disabled = icon.pixmap(QSize(3, 1), QIcon::Disabled).toImage();
    EXPECT_EQ(disabled.pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(disabled.pixel(1, 0), qRgb(255, 255, 255));
    // Completing again derives from the normal picture only, so nothing changes.
    Vqt::completeIconSet(icon);
    EXPECT_EQ(icon.pixmap(QSize(3, 1), QIcon::Disabled).toImage().pixel(0, 0), qRgb(10, 20, 30));

    QAction action;
    action.setIcon(QIcon(source));
    Vqt::completeActionIcon(&action);
    EXPECT_EQ(action.icon().availableSizes(QIcon::Disabled).size(), 1);
    QTabBar tabs;
    tabs.addTab(QIcon(source), "tab");
    Vqt::completeTabIcon(&tabs, 0);
    Vqt::completeTabIcon(&tabs, 5);
    EXPECT_EQ(tabs.tabIcon(0).availableSizes(QIcon::Disabled).size(), 1);
}

} // namespace
