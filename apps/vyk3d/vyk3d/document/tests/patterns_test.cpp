// VPatterns: restoring and storing the list in the user settings (with names holding ':'),
// adding and unique names, the current index and its signal, the project chunk and damaged ones.
#include "apps/vyk3d/vyk3d/document/patterns.h"
#include "libvqt/vqt/app.h"
#include "libvqt/vqtcore/settings.h"
#include "libvyk/stream_memory.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace {

QSettings* settings()
{
    return VqtApp::instance()->settings();
}

void setList(const char* list, int current = -100)
{
    settings()->setValue("/Pattern_List", QString::fromUtf8(list));
    if (current == -100)
        settings()->remove("/Current_Pattern");
    else
        settings()->setValue("/Current_Pattern", current);
}

QStringList names(const VPatterns& patterns)
{
    QStringList out;
    for (int i = 0; i < patterns.count(); ++i)
        out << patterns.at(i)->name;
    return out;
}

std::vector<uint8_t> saved(const VPatterns& patterns)
{
    VykStream* stream = vyk_memstream_new(nullptr, 64);
    EXPECT_TRUE(patterns.save(stream, nullptr));
    const uint8_t* data = vyk_memstream_get_data(stream);
    std::vector<uint8_t> bytes(data, data + vyk_memstream_get_size(stream));
    vyk_memstream_free(stream);
    return bytes;
}

bool loadFrom(std::vector<uint8_t> bytes, VPatterns* patterns)
{
    VykStream* stream = vyk_memstream_new(bytes.data(), static_cast<int64_t>(bytes.size()));
    const bool ok = patterns->load(stream, nullptr);
    vyk_memstream_free(stream);
    return ok;
}

struct RawLeaf {
    uint32_t tag;
    std::vector<uint8_t> payload;
};

std::vector<uint8_t> rawPattern(const std::vector<RawLeaf>& leaves)
{
    std::vector<uint8_t> out(8);
    auto put = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    for (const RawLeaf& leaf : leaves) {
        put(leaf.tag);
        put(static_cast<uint32_t>(8 + leaf.payload.size()));
        out.insert(out.end(), leaf.payload.begin(), leaf.payload.end());
    }
    const uint32_t head[2] = {0x80001200u, static_cast<uint32_t>(out.size())};
    std::memcpy(out.data(), head, 8);
    return out;
}

std::vector<uint8_t> floatBytes(float f)
{
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &f, 4);
    return b;
}

TEST(Patterns, NoSettingsGiveTheSixPredefinedPapersWithA4Current)
{
    settings()->remove("/Pattern_List");
    settings()->remove("/Current_Pattern");
    VPatterns patterns;
    patterns.restoreSettings();
    ASSERT_EQ(patterns.count(), 6);
    EXPECT_EQ(patterns.current(), 1);
    EXPECT_EQ(patterns.at(1)->name, "A4 Paper");
    EXPECT_TRUE(patterns.at(1)->predefined);
    EXPECT_EQ(patterns.at(3)->height, 15.763);
    EXPECT_EQ(patterns.at(5)->name, "Letter Paper");
}

// The predefined papers of a list written in one language read in the language of the texts; the
// user's own patterns, and a predefined one of no paper's size, keep their names.
TEST(Patterns, PredefinedPapersAreNamedInTheLanguageOfTheTexts)
{
    const char* english = "1:A5 Paper:18.9:13.3:1:A4 Paper:27:19:1:B4 Paper:32.2:22.8:1:B5 Paper:22.4:15.763:"
                          "1:Legal Paper:27:19:1:Letter Paper:26.2:18.437:0:Desk:22.4:15.763";
    const QStringList germanNames
        = {"A5-Papier", "A4-Papier", "B4-Papier", "B5-Papier", "Legal-Papier", "Letter-Papier", "Desk"};
    const QStringList englishNames
        = {"A5 Paper", "A4 Paper", "B4 Paper", "B5 Paper", "Legal Paper", "Letter Paper", "Desk"};
    {
        vqt_test::ScopedGerman german;
        setList(english, 4);
        VPatterns patterns;
        patterns.restoreSettings();
        EXPECT_EQ(names(patterns), germanNames);
        EXPECT_EQ(patterns.current(), 4);
        // By its name where that names a paper: alone, Legal is not taken for A4 of its size.
        setList("1:Legal Paper:27:19", 0);
        VPatterns legal;
        legal.restoreSettings();
        EXPECT_EQ(names(legal), QStringList{"Legal-Papier"});
        patterns.saveSettings();
    }
    // Stored in German, read in English again.
    VPatterns patterns;
    patterns.restoreSettings();
    EXPECT_EQ(names(patterns), englishNames);

    const struct {
        const char* list;
        QStringList want;
    } cases[] = {
        // By the paper's name in the other language, whatever their order among papers of one size;
        // by size in table order where the name is no paper's in any language the program has.
        {"1:A4-Papier:27:19:1:Legal-Papier:27:19:1:Carta A5:18.9:13.3", {"A4 Paper", "Legal Paper", "A5 Paper"}},
        {"1:Legal-Papier:27:19:1:A4-Papier:27:19", {"Legal Paper", "A4 Paper"}},
        // Not the user's: not predefined, of no paper's size, or a name a user pattern has.
        {"0:A4-Papier:27:19:1:Board:50:40", {"A4-Papier", "Board"}},
        {"0:a4 paper:10:10:1:A4-Papier:27:19", {"a4 paper", "A4-Papier"}},
    };
    for (const auto& c : cases) {
        setList(c.list, 0);
        VPatterns again;
        again.restoreSettings();
        EXPECT_EQ(names(again), c.want) << c.list;
    }
}

// A stored list reads back to itself: whether a paper's name is free is judged on the list as it
// stands after the renames, and a predefined pattern under a paper's name in other letter case is
// that paper, as names compare everywhere in the list.
TEST(Patterns, RenamedPapersReadBackToTheSameList)
{
    const struct {
        bool german;
        const char* list;
        const char* want; // the names joined by " | "
    } cases[] = {
        // A paper's name in other letter case names that paper, before any size: the first pattern
        // is the other paper of its size.
        { false, "1:p:27:19:1:A4 PapEr:27:19", "Legal Paper | A4 Paper" },
        { false, "1:legal paper:27:19:1:a4 paper:32.2:22.8", "Legal Paper | A4 Paper" },
        // The paper's own spelling is taken before other letter case.
        { false, "1:a4 paper:27:19:1:A4 Paper:27:19", "Legal Paper | A4 Paper" },
        // The German name is held by another paper's pattern, which is renamed to its own paper.
        { true, "1:A4 Paper:27:19:1:A4-Papier:27:19", "A4-Papier | Legal-Papier" },
        { true, "1:B4 Paper:27:19:1:B4-Papier:18.9:13.3", "B4-Papier | A5-Papier" },
        // Unless a user's pattern holds that one's new name: then it keeps its own, which in turn
        // holds the first one's.
        { true, "1:A4 Paper:27:19:1:A4-Papier:27:19:0:Legal-Papier:5:5",
            "A4 Paper | A4-Papier | Legal-Papier" },
    };
    for (const auto& c : cases) {
        std::optional<vqt_test::ScopedGerman> german;
        if (c.german)
            german.emplace();
        setList(c.list, 1);
        VPatterns patterns;
        patterns.restoreSettings();
        EXPECT_EQ(names(patterns).join(" | ").toStdString(), c.want) << c.list;
        patterns.saveSettings();
        VPatterns again;
        again.restoreSettings();
        EXPECT_EQ(names(again).join(" | ").toStdString(), c.want) << c.list;
        EXPECT_EQ(again.current(), 1) << c.list;
    }
}

// A project's pattern written while the program spoke the other language: a predefined paper under
// its name in any language the program has, at the paper's size, is that paper of the list, made
// current without a new entry, and the list stored then reads back in either language with the six
// papers under that language's names. At another size the name is a name like any other.
TEST(Patterns, AProjectsPaperFromTheOtherLanguageAddsNothing)
{
    const auto chunkOf = [](const QString& name, double width, double height) {
        VPatterns one;
        one.add(VPattern { false, name, width, height });
        return saved(one);
    };
    const QStringList german
        = { "A5-Papier", "A4-Papier", "B4-Papier", "B5-Papier", "Legal-Papier", "Letter-Papier" };
    const QStringList english
        = { "A5 Paper", "A4 Paper", "B4 Paper", "B5 Paper", "Legal Paper", "Letter Paper" };
    const struct {
        bool german;
        const char* name;
        double width, height;
        int current;
        const char* added; // the user's pattern the project adds, if any
    } cases[] = {
        { true, "A4 Paper", 27, 19, 1, nullptr },
        { true, "legal paper", 27, 19, 4, nullptr },
        { true, "B5-PAPIER", 22.4, 15.763, 3, nullptr },
        { false, "Letter Paper", 26.2, 18.437, 5, nullptr },
        { true, "A4 Paper", 20, 10, 6, "A4 Paper" },
        { true, "Legal Paper", 32.2, 22.8, 6, "Legal Paper" },
        { false, "A4-Papier", 27, 19, 1, nullptr },
        { false, "legal-papier", 27, 19, 4, nullptr },
        { false, "B4-Papier", 32.2, 22.8, 2, nullptr },
        { false, "A4-Papier", 20, 10, 6, "A4-Papier" },
    };
    for (const auto& c : cases) {
        std::optional<vqt_test::ScopedGerman> inGerman;
        if (c.german)
            inGerman.emplace();
        setList("");
        VPatterns patterns;
        patterns.restoreSettings();
        QSignalSpy spy(&patterns, &VPatterns::qsignalCurrentChanged);
        ASSERT_TRUE(loadFrom(chunkOf(c.name, c.width, c.height), &patterns)) << c.name;
        QStringList want = c.german ? german : english;
        if (c.added)
            want << c.added;
        EXPECT_EQ(names(patterns), want) << c.name;
        EXPECT_EQ(patterns.current(), c.current) << c.name;
        EXPECT_EQ(spy.count(), 0) << c.name;
    }

    // Opened in German and stored: the list reads back in German, and in English again.
    {
        vqt_test::ScopedGerman inGerman;
        setList("");
        VPatterns patterns;
        patterns.restoreSettings();
        ASSERT_TRUE(loadFrom(chunkOf("A4 Paper", 27, 19), &patterns));
        patterns.saveSettings();
        VPatterns again;
        again.restoreSettings();
        EXPECT_EQ(names(again), german);
        EXPECT_EQ(again.current(), 1);
    }
    VPatterns again;
    again.restoreSettings();
    EXPECT_EQ(names(again), english);
    EXPECT_EQ(again.current(), 1);

    // Opened in English and stored, then opened in German: back again, nothing is added either.
    setList("");
    {
        VPatterns patterns;
        patterns.restoreSettings();
        ASSERT_TRUE(loadFrom(chunkOf("A4-Papier", 27, 19), &patterns));
        patterns.saveSettings();
    }
    {
        vqt_test::ScopedGerman inGerman;
        VPatterns patterns;
        patterns.restoreSettings();
        ASSERT_TRUE(loadFrom(chunkOf("A4 Paper", 27, 19), &patterns));
        EXPECT_EQ(names(patterns), german);
        EXPECT_EQ(patterns.current(), 1);
    }
}

TEST(Patterns, RestoringTheList)
{
    const struct {
        const char* list;
        int current;
        QStringList want;
        int wantCurrent;
    } cases[] = {
        {"0:Desk:27:19:1:Board:0:5", 0, {"Desk"}, 0}, // Board has no width
        {"0:Desk:27:19:x:Board:1:1", 0, {"Desk"}, 0}, // reading stops at x
        {"0:Desk:27:19:1:Board:2", 0, {"Desk"}, 0}, // too few fields
        {"0:A:1:1:0:B:2:2", 1, {"A", "B"}, 1},
        {"0:A:1:1:0:B:2:2", 2, {"A", "B"}, 0},
        {"0:A:1:1:0:B:2:2", -1, {"A", "B"}, 0},
        {"0:A\\:B:1:1:0:C\\\\:2:2", 0, {"A:B", "C\\"}, 0},
        {"0:A\\B:1:1", 0, {"A\\B"}, 0}, // a lone '\' of an older list stays
        {"0:Inf:inf:1:0:Nan:1:nan:0:Ok:1e-3:2e+3:0:Big:1e400:1", 0, {"Ok"}, 0}, // no finite size
        {"x", 3, {"A5 Paper", "A4 Paper", "B4 Paper", "B5 Paper", "Legal Paper", "Letter Paper"}, 1},
    };
    for (const auto& c : cases) {
        setList(c.list, c.current);
        VPatterns patterns;
        patterns.restoreSettings();
        EXPECT_EQ(names(patterns), c.want) << c.list;
        EXPECT_EQ(patterns.current(), c.wantCurrent) << c.list;
    }
}

TEST(Patterns, SavedListReadsBackAndNamesWithColonsOrNoneShiftNothing)
{
    setList("1:A4 Paper:27:19:0:Desk:22.4:15.763");
    VPatterns patterns;
    patterns.restoreSettings();
    ASSERT_EQ(patterns.count(), 2);
    patterns.saveSettings();
    EXPECT_EQ(settings()->value("/Pattern_List").toString(), "1:A4 Paper:27:19:0:Desk:22.4:15.763");

    // Names read from a project file may hold ':' or be empty.
    patterns.add(VPattern{false, "a:b\\", 10, 5});
    patterns.add(VPattern{false, "", 11, 6});
    patterns.add(VPattern{false, "Last", 12, 7});
    patterns.setCurrent(2);
    patterns.saveSettings();
    VPatterns again;
    again.restoreSettings();
    EXPECT_EQ(names(again), (QStringList{"A4 Paper", "Desk", "a:b\\", "Last"}));
    EXPECT_EQ(again.at(3)->width, 12);
    EXPECT_EQ(again.current(), 2);
}

TEST(Patterns, DescriptionNamesHeightThenWidth)
{
    const struct {
        VPattern pattern;
        const char* want;
    } cases[] = {
        {VPattern{false, "Desk", 27, 19}, "Desk (19cm x 27cm)"},
        {VPattern{true, "B5", 22.4, 15.763}, "B5 (15.763cm x 22.4cm)"},
        {VPattern{false, "Fine", 1.0 / 3, 1234567.8}, "Fine (1.23457e+06cm x 0.333333cm)"},
        {VPattern{false, "%2 %1", 2, 1}, "%2 %1 (1cm x 2cm)"}, // a name is not a template
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.pattern.description(), c.want) << c.want;
}

TEST(Patterns, AddFindsSameNameAndSizeOrMakesTheNameUnique)
{
    VPatterns patterns;
    EXPECT_EQ(patterns.add(VPattern{true, "Desk", 27, 19}), 0);
    EXPECT_EQ(patterns.add(VPattern{false, "DESK", 27.0005, 18.9995}), 0);
    EXPECT_EQ(patterns.count(), 1);
    EXPECT_TRUE(patterns.at(0)->predefined);
    EXPECT_EQ(patterns.add(VPattern{false, "desk", 20, 10}), 1);
    EXPECT_EQ(patterns.at(1)->name, "desk 1");
    EXPECT_EQ(patterns.find("DESK 1"), 1);
    EXPECT_EQ(patterns.findSize(20.0009, 10), 1);
    EXPECT_EQ(patterns.findSize(20.002, 10), -1);
}

TEST(Patterns, UniqueName)
{
    VPatterns patterns;
    patterns.add(VPattern{false, "A4 Paper", 1, 1});
    patterns.add(VPattern{false, "A4 Paper 1", 2, 2});
    patterns.add(VPattern{false, "Board 3", 3, 3});
    const struct {
        const char* name;
        const char* want;
    } cases[] = {
        {"Board", "Board 4"},
        {"Desk", "Desk 1"},
        {"A4 Paper", "A4 Paper 2"},
        {"Board 3", "Board 4"},
        {"Board 7", "Board 7"},
        {"X12", "X12"}, // the whole name is the suffix area; no "X" name is in the list
        {"", " 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(patterns.uniqueName(c.name), c.want) << c.name;
}

TEST(Patterns, FullListReplacesItsLastPattern)
{
    VPatterns patterns;
    for (int i = 0; i < 64; ++i)
        patterns.add(VPattern{false, QString("P%1").arg(i), 1.0 + i, 1});
    EXPECT_EQ(patterns.add(VPattern{false, "New", 100, 100}), 63);
    EXPECT_EQ(patterns.count(), 64);
    EXPECT_EQ(patterns.at(63)->name, "New");
}

TEST(Patterns, SetCurrentSignalsOnlyOnChange)
{
    VPatterns patterns;
    patterns.add(VPattern{false, "A", 1, 1});
    patterns.add(VPattern{false, "B", 2, 2});
    QSignalSpy spy(&patterns, &VPatterns::qsignalCurrentChanged);
    patterns.setCurrent(-1);
    EXPECT_EQ(spy.count(), 0);
    patterns.setCurrent(1);
    EXPECT_EQ(spy.count(), 1);
    patterns.setCurrent(2);
    EXPECT_EQ(patterns.current(), 0);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(patterns.hasCurrent());
    EXPECT_EQ(patterns.at(2), nullptr);
    patterns.clear();
    EXPECT_FALSE(patterns.hasCurrent());
    EXPECT_EQ(patterns.currentWidth(), 0);
    EXPECT_EQ(patterns.currentScale(), 1);
}

TEST(Patterns, CurrentScale)
{
    VPatterns patterns;
    patterns.add(VPattern{false, "Half wide", 13.5, 19});
    EXPECT_EQ(patterns.currentScale(), 0.5);
    EXPECT_EQ(patterns.currentWidth(), 13.5);
}

TEST(Patterns, ChunkOfDeskIsFiftyBytesAndLoadsBackWithoutNewEntry)
{
    VPatterns patterns;
    patterns.add(VPattern{false, "A", 1, 1});
    patterns.add(VPattern{false, "Desk", 27, 19});
    patterns.setCurrent(1);
    const std::vector<uint8_t> bytes = saved(patterns);
    ASSERT_EQ(bytes.size(), 50u);
    patterns.setCurrent(0);
    QSignalSpy spy(&patterns, &VPatterns::qsignalCurrentChanged);
    ASSERT_TRUE(loadFrom(bytes, &patterns));
    EXPECT_EQ(patterns.count(), 2);
    EXPECT_EQ(patterns.current(), 1);
    EXPECT_EQ(spy.count(), 0);

    VPatterns fresh;
    ASSERT_TRUE(loadFrom(bytes, &fresh));
    ASSERT_EQ(fresh.count(), 1);
    EXPECT_EQ(fresh.at(0)->name, "Desk");
    EXPECT_FALSE(fresh.at(0)->predefined);
}

TEST(Patterns, ChunkVariants)
{
    const std::vector<uint8_t> latin1{'B', 0xe4, 'r', 0};
    const std::vector<uint8_t> utf16{'Z', 0, 0, 0};
    const struct {
        std::vector<RawLeaf> leaves;
        bool ok;
        const char* name;
        double width, height;
    } cases[] = {
        {{{0x1202, floatBytes(20)}, {0x1203, floatBytes(10)}}, true, "", 20, 10},
        {{{0x1201, latin1}, {0x1209, {1, 2, 3}}}, true, "B\xc3\xa4r", 27, 19},
        {{{0x1201, latin1}, {0x1204, utf16}, {0x1202, floatBytes(1)}, {0x1202, floatBytes(2)}}, true, "Z", 2, 19},
        // Damaged: names that do not fill or do not end in their leaf, wrong sizes.
        {{{0x1204, {'Z', 0, 0, 0, 0, 0}}}, false, "", 0, 0},
        {{{0x1204, {'Z', 0}}}, false, "", 0, 0},
        {{{0x1201, {'a', 'b'}}}, false, "", 0, 0},
        {{{0x1201, {'a', 0, 0}}}, false, "", 0, 0},
        {{{0x1201, std::vector<uint8_t>(200, 'a')}}, false, "", 0, 0},
        {{{0x1202, {0, 0, 0x80, 0x41, 0}}}, false, "", 0, 0},
        {{{0x1202, floatBytes(0)}}, false, "", 0, 0},
        {{{0x1203, floatBytes(-3)}}, false, "", 0, 0},
        {{{0x1203, floatBytes(std::numeric_limits<float>::infinity())}}, false, "", 0, 0},
        {{{0x1202, floatBytes(std::numeric_limits<float>::quiet_NaN())}}, false, "", 0, 0},
    };
    int i = 0;
    for (const auto& c : cases) {
        VPatterns patterns;
        patterns.add(VPattern{false, "Kept", 5, 5});
        EXPECT_EQ(loadFrom(rawPattern(c.leaves), &patterns), c.ok) << i;
        if (c.ok) {
            ASSERT_EQ(patterns.count(), 2) << i;
            EXPECT_EQ(patterns.current(), 1);
            EXPECT_EQ(patterns.at(1)->name, QString::fromUtf8(c.name)) << i;
            EXPECT_NEAR(patterns.at(1)->width, c.width, 1e-6) << i;
            EXPECT_NEAR(patterns.at(1)->height, c.height, 1e-6) << i;
        } else {
            EXPECT_EQ(patterns.count(), 1) << i;
            EXPECT_EQ(patterns.current(), 0) << i;
        }
        ++i;
    }
    std::vector<uint8_t> other = rawPattern({});
    other[1] = 0x13;
    VPatterns patterns;
    EXPECT_FALSE(loadFrom(other, &patterns));
}

} // namespace
