#include "libvqt/vqt/fonts.h"

#include "libvqt/vqt/about_dlg.h"
#include "libvqt/vqt/background.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QTextEdit>

namespace {

// A symbol font whose letters are boxes, though it claims Latin: what the font matcher may hand
// out for a family the machine lacks. See tests/data/make_symbol_font.py.
QString addSymbolFont()
{
    static const int symbols
        = QFontDatabase::addApplicationFont(QStringLiteral(VYK_TEST_DATA "/vqt_test_symbols.ttf"));
    static const int latin1
        = QFontDatabase::addApplicationFont(QStringLiteral(VYK_TEST_DATA "/vqt_test_symbols_latin1.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(symbols);
    if (families.isEmpty() || QFontDatabase::applicationFontFamilies(latin1) != families)
        return QString();
    return families.first();
}

TEST(Fonts, NamedFontsResolveToAFamilyThatWritesLatin)
{
    const QString symbols = addSymbolFont();
    ASSERT_EQ(symbols, "Vqt Test Symbols");
    // The trap itself: asked for by name, the symbol font is what the database gives, and it
    // claims Latin.
    EXPECT_EQ(QFontInfo(QFont(symbols)).family(), symbols);
    EXPECT_TRUE(QFontDatabase::writingSystems(symbols).contains(QFontDatabase::Latin));
    EXPECT_FALSE(Vqt::fontWritesLatin(QFont(symbols)));

    const QString sans = QFontInfo(Vqt::namedFont({}, QFont::SansSerif)).family();
    struct Case {
        QStringList families;
        QFont::StyleHint hint;
        const char* generic;
    };
    const Case cases[] = {
        { { "impact" }, QFont::SansSerif, "sans-serif" },
        { { "No Such Family 4711", "Verdana" }, QFont::SansSerif, "sans-serif" },
        { { symbols }, QFont::SansSerif, "sans-serif" },
        { { symbols, sans }, QFont::SansSerif, "sans-serif" },
        { { sans, symbols }, QFont::SansSerif, "sans-serif" },
        { { "Times" }, QFont::Serif, "serif" },
        { { symbols, "No Such Family 4711" }, QFont::TypeWriter, "monospace" },
        { {}, QFont::AnyStyle, "sans-serif" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.families.join(", ").toStdString());
        const QFont font = Vqt::namedFont(c.families, c.hint, 31, QFont::Bold, true);
        EXPECT_TRUE(Vqt::fontWritesLatin(font)) << QFontInfo(font).family().toStdString();
        EXPECT_NE(QFontInfo(font).family(), symbols);
        ASSERT_EQ(font.families().size(), 2);
        EXPECT_EQ(font.families().first(), QFontInfo(font).family());
        EXPECT_EQ(font.families().last(), c.generic);
        EXPECT_EQ(font.styleHint(), c.hint);
        EXPECT_EQ(font.pointSize(), 31);
        EXPECT_EQ(font.weight(), QFont::Bold);
        EXPECT_TRUE(font.italic());
    }
    // A family that writes Latin is kept as asked for.
    EXPECT_EQ(Vqt::namedFont({ sans, symbols }, QFont::SansSerif).families().first(), sans);
    // Without a size or weight the application font's stay.
    const QFont plain = Vqt::namedFont({ "impact" }, QFont::SansSerif);
    EXPECT_EQ(plain.pointSizeF(), QFont().pointSizeF());
    EXPECT_EQ(plain.weight(), QFont().weight());
    EXPECT_FALSE(plain.italic());
}

TEST(Fonts, TheWidgetsNamedFontsWriteLatin)
{
    VqtBackground background;
    EXPECT_TRUE(Vqt::fontWritesLatin(background.font()))
        << QFontInfo(background.font()).family().toStdString();
    EXPECT_EQ(background.font().weight(), QFont::Black);
    EXPECT_EQ(background.font().families().last(), "sans-serif");

    VqtAboutDlg about;
    for (const char* name : { "m_version", "m_contact", "m_copyright" }) {
        SCOPED_TRACE(name);
        auto* widget = about.findChild<QWidget*>(name);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(Vqt::fontWritesLatin(widget->font()));
        EXPECT_EQ(widget->font().families().last(), "sans-serif");
    }
    EXPECT_TRUE(about.findChild<QLabel*>("m_version")->font().bold());
    EXPECT_EQ(about.findChild<QLabel*>("m_version")->font().pointSize(), 12);
}

} // namespace
