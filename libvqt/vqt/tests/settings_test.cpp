/*
 * Checks preferences, the user text and the message boxes. Preferences 1 to 7 each map to a key
 * and read true while unset. Other numbers read false and store nothing. The user text is cached
 * per process. Message box buttons are normalised before a box shows, and the box returns the code
 * of the button clicked or escaped.
 */
#include "libvqt/vqtcore/settings.h"

#include "libvqt/vqt/app.h"
#include "libvqt/vqt/message_box.h"
#include "libvqt/vqtcore/key_translator.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

TEST(Preferences, FreshStoreGivesTrueForTheSevenAndFalseOutside)
{
    VqtSettings fresh("vyk.example", "Fresh 1.0", 0);
    for (int number = 1; number <= 7; ++number)
        EXPECT_TRUE(fresh.preference(number)) << number;
    EXPECT_FALSE(fresh.preference(0));
    EXPECT_FALSE(fresh.preference(8));
    EXPECT_FALSE(fresh.preference(-1));
    fresh.setPreference(8, false);
    fresh.setPreference(0, false);
    // Writing numbers outside 1 to 7 leaves no key behind, not even one holding false.
    EXPECT_TRUE(fresh.allKeys().isEmpty());
}

TEST(Preferences, WritesTheKeyOfTheNumber)
{
    VqtSettings settings("vyk.example", "Prefs 1.0", 0);
    // VqtPrefCheckBitPlanes is preference 3. Writing false through the constant reads back false
    // by number and under /CheckBitPlanes, while preference 4 keeps its unset true.
    settings.setPreference(VqtPrefCheckBitPlanes, false);
    EXPECT_FALSE(settings.preference(3));
    EXPECT_EQ(settings.value("/CheckBitPlanes").toBool(), false);
    EXPECT_TRUE(settings.preference(4));
    settings.setPreference(3, true);
    EXPECT_TRUE(settings.preference(3));
    // Listed in number order: number n maps to keys[n - 1], so 6 gives /ShowStartChoice.
    const char* const keys[] = { "/CheckTextureSize", "/CheckEmptyVoxel", "/CheckBitPlanes", "/ShowSplash",
        "/CheckSmallObject", "/ShowStartChoice", "/CheckShowNoMemory" };
    for (int number = 1; number <= 7; ++number)
        EXPECT_EQ(Vqt::preferenceKey(number), keys[number - 1]);
    EXPECT_TRUE(Vqt::preferenceKey(9).isEmpty());
}

TEST(Preferences, TextsComeFromTheirKeysInBothLanguages)
{
    // Preferences 4 and 6 have no message and 7 has no help; numbers 0 and 8 give empty texts too.
    EXPECT_TRUE(Vqt::preferenceMessage(4).isEmpty());
    EXPECT_TRUE(Vqt::preferenceMessage(6).isEmpty());
    EXPECT_TRUE(Vqt::preferenceHelp(7).isEmpty());
    EXPECT_TRUE(Vqt::preferenceLabel(0).isEmpty());
    EXPECT_TRUE(Vqt::preferenceHelp(8).isEmpty());
    EXPECT_EQ(Vqt::preferenceLabel(6), Vqt::translate("DLG_Pref:Show_Start_Choice_MSG"));
    EXPECT_EQ(Vqt::preferenceLabel(6), "Show the start choice at start-up");
    EXPECT_EQ(Vqt::preferenceMessage(3), Vqt::translate("DLG_Pref:NoTrueColorDetected_MSG"));
    EXPECT_EQ(Vqt::preferenceHelp(3), Vqt::translate("DLG_Pref:NoTrueColor_HELP"));
    for (int number = 1; number <= 7; ++number)
        EXPECT_FALSE(Vqt::preferenceLabel(number).isEmpty()) << number;
    // While this object lives, the same call returns the German label.
    vqt_test::ScopedGerman german;
    EXPECT_EQ(Vqt::preferenceLabel(6), "Startauswahl beim Programmstart zeigen");
}

TEST(UserText, IsReadOnceAndCachedForTheProcess)
{
    VqtSettings* settings = VqtApp::instance()->settings();
    settings->setUserText("Made with care");
    EXPECT_EQ(settings->value("/Usertext").toString(), "Made with care");
    // Writing the stored value directly bypasses the cache, so userText keeps returning the
    // earlier text.
    settings->setValue("/Usertext", "changed behind our back");
    EXPECT_EQ(settings->userText(), "Made with care");
    VqtSettings other("vyk.example", "VqtTest 2.6", 0);
    EXPECT_EQ(other.userText(), "Made with care"); // the cache is shared
}

TEST(MessageBoxes, ButtonsAreNormalised)
{
    using namespace Vqt;
    struct Case {
        int in[3];
        int out[3];
    };
    // Each row gives the input, then the expected output. Yes moves first as default and Cancel
    // goes last as escape; without Cancel, No becomes the escape. Flags given on the input are
    // replaced, as in row four. Row five keeps only Yes, row six keeps a single Cancel, and No, No
    // gives one No as escape.
    const Case cases[] = {
        { { Cancel, Yes, No }, { Yes | Default, No, Cancel | Escape } },
        { { No, Yes, 0 }, { Yes | Default, No | Escape, 0 } },
        { { Ok, 0, 0 }, { Ok | Default, 0, 0 } },
        { { Ok | Escape, Cancel | Default, 0 }, { Ok | Default, Cancel | Escape, 0 } },
        { { Yes, Ok, Abort }, { Yes | Default, 0, 0 } },
        { { Retry, Cancel, Cancel }, { Cancel | Escape, 0, 0 } },
        { { No, No, 0 }, { No | Escape, 0, 0 } },
        { { 0, 0, 0 }, { 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        int b0 = c.in[0], b1 = c.in[1], b2 = c.in[2];
        normalizeButtons(b0, b1, b2);
        EXPECT_EQ(b0, c.out[0]) << c.in[0] << "," << c.in[1] << "," << c.in[2];
        EXPECT_EQ(b1, c.out[1]) << c.in[0] << "," << c.in[1] << "," << c.in[2];
        EXPECT_EQ(b2, c.out[2]) << c.in[0] << "," << c.in[1] << "," << c.in[2];
    }
}

TEST(MessageBoxes, WarningShowsNormalisedButtonsAndReturnsTheChosenCode)
{
    QMessageBox* seen = nullptr;
    QString text;
    vqt_test::ModalWatcher watcher([&](QWidget* modal) {
        seen = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(seen, nullptr);
        text = seen->text();
        EXPECT_EQ(seen->icon(), QMessageBox::Warning);
        EXPECT_EQ(seen->windowTitle(), "Caption");
        const QList<QAbstractButton*> buttons = seen->buttons();
        EXPECT_EQ(buttons.size(), 3);
        // Passed Yes, No, Cancel: the flags added by normalising show here as the box's default
        // and escape buttons.
        EXPECT_EQ(seen->defaultButton(), seen->button(QMessageBox::Yes));
        EXPECT_EQ(seen->escapeButton(), seen->button(QMessageBox::Cancel));
        seen->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(Vqt::warning(nullptr, "Caption", "Really?", Vqt::Yes, Vqt::No, Vqt::Cancel), Vqt::No);
    EXPECT_EQ(text, "Really?  ");
}

TEST(MessageBoxes, EscapeAnswersWithTheEscapeButton)
{
    // Escape answers with the escape button. With No and Yes, normalising makes No the escape;
    // with Ok and Cancel, it makes Cancel the escape.
    vqt_test::ModalWatcher watcher([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_EQ(Vqt::information(nullptr, "Caption", "Text", Vqt::No, Vqt::Yes, 0), Vqt::No);
    vqt_test::ModalWatcher second([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_EQ(Vqt::critical(nullptr, "Caption", "Text", Vqt::Ok, Vqt::Cancel, 0), Vqt::Cancel);
}

TEST(MessageBoxes, ToolkitButtonsReadGermanUnderTheGermanFolder)
{
    vqt_test::ScopedGerman german;
    QStringList texts;
    vqt_test::ModalWatcher watcher([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        texts << box->button(QMessageBox::Yes)->text() << box->button(QMessageBox::No)->text();
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(Vqt::information(nullptr, "Titel", "Text", Vqt::Yes, Vqt::No, 0), Vqt::Yes);
    EXPECT_EQ(texts, (QStringList { "&Ja", "&Nein" }));
}

} // namespace
