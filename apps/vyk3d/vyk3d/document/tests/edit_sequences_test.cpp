// Sequences of edits with the worker running between them: once the pipeline has settled, every
// result the document holds is the one a new document given the same inputs builds. A few fixed
// seeds run here; VYK_EDIT_SEQUENCES=n runs n more from VYK_EDIT_SEED (default 1000) on, and
// VYK_EDIT_SEED=s alone replays the one sequence s, each of VYK_EDIT_COUNT edits (default as
// here); VYK_EDIT_INPUT replays an input of the fuzz target, and VYK_EDIT_FROM_START begins the
// edits while the pipeline builds its first results. A failing sequence prints its seed, its edits
// and its choices as an input.
#include "edit_sequences.h"

#include "geometry/volume.h"
#include "libvyk/mat4.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kEdits = 8;

// The results of the clean document are built by the same code from the same data: the voxels,
// the meshes, the collapse order, the atlas, the texture and the calibrations come out the same to
// the last bit (the texture sums its cameras in an order of their own, not the photographs').
edit_sequences::Tolerances tolerances()
{
    edit_sequences::Tolerances t;
    t.position = 1e-9;
    t.calibration = 1e-9;
    t.texel = 0;
    return t;
}

// Runs the sequence of the seed; true when it passed.
bool runSeed(
    uint64_t seed, int edits, int* madeEdits = nullptr, bool* textured = nullptr, int* calibrated = nullptr)
{
    QTemporaryDir scratch(
        QDir(qEnvironmentVariable("TEST_TMPDIR", QDir::tempPath())).filePath("edits-XXXXXX"));
    edit_sequences::Choices choices(seed);
    const edit_sequences::Outcome outcome = edit_sequences::run(
        choices, edits, scratch.path(), tolerances(), !qEnvironmentVariableIsSet("VYK_EDIT_FROM_START"));
    if (madeEdits)
        *madeEdits = outcome.edits;
    if (textured)
        *textured = outcome.texture;
    if (calibrated)
        *calibrated = outcome.calibrated;
    const bool passed = outcome.settled && outcome.differences.empty();
    EXPECT_TRUE(passed) << "seed " << seed << " (replay: VYK_EDIT_SEED=" << seed << "), " << outcome.edits
                        << " edits:\n"
                        << outcome.log << "as an input: VYK_EDIT_INPUT="
                        << QByteArray::fromStdString(outcome.choices).toHex().constData()
                        << "\ndifferences:\n"
                        << outcome.differences;
    return passed;
}

// A few fixed sequences, as CI runs them.
TEST(EditSequences, FixedSeeds)
{
    int textured = 0;
    const uint64_t seeds[] = { 1, 2, 3 };
    for (uint64_t seed : seeds) {
        bool texture = false;
        runSeed(seed, kEdits, nullptr, &texture);
        textured += texture;
    }
    // The fixture and the edits mostly reach a texture: a change that stops them short would
    // leave most results uncompared.
    EXPECT_GE(textured, 2);
}

// An input's bytes are its choices, each taken modulo the choice's count; past its end the choices
// are drawn from the input, varied and the same on every run, and its made choices replay it.
TEST(EditSequences, ChoicesOfAnInput)
{
    const struct {
        std::vector<uint8_t> bytes;
        std::vector<int> counts;
        std::vector<int> picked;
    } cases[] = {
        { { 3, 1, 7 }, { 20, 2, 8 }, { 3, 1, 7 } },
        { { 23, 5, 255 }, { 20, 2, 8 }, { 3, 1, 7 } },
        // A choice of one way takes its byte too.
        { { 9, 4 }, { 1, 8 }, { 0, 4 } },
    };
    for (const auto& c : cases) {
        edit_sequences::Choices choices(c.bytes.data(), c.bytes.size());
        for (size_t k = 0; k < c.counts.size(); ++k)
            EXPECT_EQ(choices.pick(c.counts[k]), c.picked[k]) << k;
        EXPECT_TRUE(choices.used());
    }

    // One byte: an edit, then its choices and its pause from past the end.
    const uint8_t one[] = { 17 };
    edit_sequences::Choices a(one, 1), b(one, 1);
    EXPECT_EQ(a.pick(20), 17);
    EXPECT_EQ(b.pick(20), 17);
    std::vector<int> drawn;
    for (int k = 0; k < 64; ++k) {
        drawn.push_back(a.pick(8));
        EXPECT_EQ(b.pick(8), drawn.back()) << k;
    }
    EXPECT_GE(std::set<int>(drawn.begin(), drawn.end()).size(), 6u);
    const std::string made = a.made();
    ASSERT_EQ(made.size(), 65u);
    edit_sequences::Choices replay(reinterpret_cast<const uint8_t*>(made.data()), made.size());
    EXPECT_EQ(replay.pick(20), 17);
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ(replay.pick(8), drawn[size_t(k)]) << k;
    EXPECT_TRUE(replay.used());
    EXPECT_EQ(replay.made(), made);
    // Another input goes on otherwise past its end.
    const uint8_t other[] = { 17, 0 };
    edit_sequences::Choices c(other, 2);
    c.pick(20);
    c.pick(8);
    std::vector<int> drawnOther;
    for (int k = 0; k < 63; ++k)
        drawnOther.push_back(c.pick(8));
    EXPECT_NE(drawnOther, std::vector<int>(drawn.begin() + 1, drawn.end()));
}

// Replays an input of the fuzz target (a file, or its bytes in hexadecimal) given in
// VYK_EDIT_INPUT.
TEST(EditSequences, InputFromTheEnvironment)
{
    const QByteArray given = qgetenv("VYK_EDIT_INPUT");
    if (given.isEmpty())
        GTEST_SKIP() << "VYK_EDIT_INPUT not set";
    QFile file(QString::fromLocal8Bit(given));
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray::fromHex(given);
    QTemporaryDir scratch(
        QDir(qEnvironmentVariable("TEST_TMPDIR", QDir::tempPath())).filePath("edits-XXXXXX"));
    edit_sequences::Choices choices(
        reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    // VYK_EDIT_FROM_START: the edits begin while the pipeline builds its first results.
    const edit_sequences::Outcome outcome = edit_sequences::run(
        choices, 1000, scratch.path(), tolerances(), !qEnvironmentVariableIsSet("VYK_EDIT_FROM_START"));
    std::printf("%s", outcome.log.c_str());
    EXPECT_TRUE(outcome.settled && outcome.differences.empty())
        << outcome.edits << " edits:\n"
        << outcome.log
        << "as an input: VYK_EDIT_INPUT=" << QByteArray::fromStdString(outcome.choices).toHex().constData()
        << "\ndifferences:\n"
        << outcome.differences;
}

// Sequences that showed a fault, as the choices they made (Choices::made), each replayed as it
// was found. The first (seeded 1132, begun while the pipeline built its first results): after
// thirty edits the model was the clean document's bit for bit, yet its mesh collapsed in another
// order. The scene box summed the cameras in the order the photographs stood in their groups, which
// a removal and its undo change: the box, and so the model's grid and the mesh's vertices, moved in
// their last bits, and the collapse order turns on those. The second (settled first, and between
// its edits): a photograph of the second group removed, the removal undone and that group made
// active. The texture blended the cameras in the order the photographs stood in the group, which
// put the one brought back last, and 215 of its channels came out a level apart.
TEST(EditSequences, RecordedSequences)
{
    const struct {
        const char* name;
        bool fromStart;
        const char* choices;
    } cases[] = {
        { "a scene box of the photographs' order", true,
            "0400010a0006021006010a0108040a000c0013011305070001000200964e1d0002020000040305120002050400020005"
            "0102040701010002011d100d57210000050301020104030602020f06040d000e000313050707020103023b201d781806"
            "1f360f0410050401070001030b000b010302090008010202050a00010112020104120002010108010105000600020404"
            "00040c060106080100040125340d45231503" },
        { "a texture of the photographs' order", false, "100507120001070e0007" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = QByteArray::fromHex(c.choices);
        QTemporaryDir scratch(
            QDir(qEnvironmentVariable("TEST_TMPDIR", QDir::tempPath())).filePath("edits-XXXXXX"));
        edit_sequences::Choices choices(
            reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        const edit_sequences::Outcome outcome
            = edit_sequences::run(choices, 1000, scratch.path(), tolerances(), !c.fromStart);
        EXPECT_TRUE(outcome.settled && outcome.differences.empty()) << outcome.log << "differences:\n"
                                                                    << outcome.differences;
    }
}

// The second group placed and registered beside the active one, as the calibrate-all job aligns
// it: the box the model is carved in takes its cameras in, so the results are a clean document's,
// and a photograph's use for the shape switched off and on again gives the model back, on the
// same grid.
TEST(EditSequences, AGroupPlacedAndRegisteredGivesTheCleanResults)
{
    auto doc = edit_sequences::makeDocument();
    doc->setStep(3);
    ASSERT_TRUE(edit_sequences::settle(*doc));
    {
        VChangeBracket change(doc.get(), VChangeCalibration | VChangeGroups);
        const auto second = doc->scene()->findGroup(QStringLiteral("second"));
        ASSERT_TRUE(second);
        VykMat4 placement;
        vyk_mat4_identity(&placement);
        vyk_mat4_rotate_z(&placement, 0.05);
        placement.m[12] = 8;
        placement.m[13] = -6;
        dynamic_cast<Vcom::ITransform*>(second.get())->setMatrix(&placement);
        second->setRegistered(true);
    }
    ASSERT_TRUE(edit_sequences::settle(*doc));
    ASSERT_TRUE(doc->hasVoxel());
    {
        auto clean = edit_sequences::cleanCopy(*doc);
        clean->setStep(3);
        ASSERT_TRUE(edit_sequences::settle(*clean));
        const edit_sequences::Differences differences = edit_sequences::compare(*doc, *clean, tolerances());
        EXPECT_TRUE(differences.empty()) << differences.text();
    }

    // The voxels and where the grid stands.
    const auto model = [](VDocument& d) {
        std::pair<results_test::Voxels, std::vector<double>> out { results_test::voxelsOf(d), {} };
        const auto voxel = d.voxelManager()->voxel();
        if (const V3dVolume* v = voxel ? voxel->volume() : nullptr)
            out.second = { v->centre.x, v->centre.y, v->centre.z, v->voxel_size.x, v->voxel_size.y,
                v->voxel_size.z };
        return out;
    };
    const auto before = model(*doc);
    Vyk3dApp::IImage* image = doc->imageList()->at(0);
    doc->setImageUse(image, VImageUse::Shape, false);
    ASSERT_TRUE(edit_sequences::settle(*doc));
    doc->setImageUse(image, VImageUse::Shape, true);
    ASSERT_TRUE(edit_sequences::settle(*doc));
    const auto after = model(*doc);
    EXPECT_TRUE(after.first == before.first) << "the voxels";
    EXPECT_EQ(after.second, before.second) << "the grid";
}

TEST(EditSequences, ManyFromTheEnvironment)
{
    const QByteArray many = qgetenv("VYK_EDIT_SEQUENCES");
    const QByteArray one = qgetenv("VYK_EDIT_SEED");
    if (many.isEmpty() && one.isEmpty())
        GTEST_SKIP() << "VYK_EDIT_SEQUENCES or VYK_EDIT_SEED not set";
    const uint64_t first = one.isEmpty() ? 1000 : one.toULongLong();
    const int count = many.isEmpty() ? 1 : many.toInt();
    const int edits = qEnvironmentVariableIsSet("VYK_EDIT_COUNT")
        ? qEnvironmentVariableIntValue("VYK_EDIT_COUNT")
        : kEdits;
    int failed = 0, textured = 0, total = 0;
    for (int k = 0; k < count; ++k) {
        int made = 0, calibrated = 0;
        bool texture = false;
        failed += !runSeed(first + uint64_t(k), edits, &made, &texture, &calibrated);
        textured += texture;
        total += made;
        std::printf("seed %llu: %d edits, %d calibrated by the step%s\n",
            static_cast<unsigned long long>(first + k), made, calibrated, texture ? ", textured" : "");
        std::fflush(stdout);
    }
    std::printf("%d sequences, %d edits, %d textured, %d failed\n", count, total, textured, failed);
}

} // namespace
