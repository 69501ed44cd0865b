// Sequences of edits with the worker running between them: once the pipeline has settled, every
// result the document holds is the one a new document given the same inputs builds. A few fixed
// seeds run here; VYK_EDIT_SEQUENCES=n runs n more from VYK_EDIT_SEED (default 1000) on, and
// VYK_EDIT_SEED=s alone replays the one sequence s, each of VYK_EDIT_COUNT edits (default as
// here); VYK_EDIT_INPUT replays an input of the fuzz target. A failing sequence prints its seed and
// edits.
#include "edit_sequences.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kEdits = 8;

// The results of the clean document are built by the same code from the same data: the voxels,
// the meshes, the collapse order, the atlas and the calibrations come out the same to the last
// bit; the texture's channels may differ by a level where its pool's jobs sum in another order.
edit_sequences::Tolerances tolerances()
{
    edit_sequences::Tolerances t;
    t.position = 1e-9;
    t.calibration = 1e-9;
    t.texel = 1;
    return t;
}

// Runs the sequence of the seed; true when it passed.
bool runSeed(
    uint64_t seed, int edits, int* madeEdits = nullptr, bool* textured = nullptr, int* calibrated = nullptr)
{
    QTemporaryDir scratch(
        QDir(qEnvironmentVariable("TEST_TMPDIR", QDir::tempPath())).filePath("edits-XXXXXX"));
    edit_sequences::Choices choices(seed);
    const edit_sequences::Outcome outcome = edit_sequences::run(choices, edits, scratch.path(), tolerances());
    if (madeEdits)
        *madeEdits = outcome.edits;
    if (textured)
        *textured = outcome.texture;
    if (calibrated)
        *calibrated = outcome.calibrated;
    const bool passed = outcome.settled && outcome.differences.empty();
    EXPECT_TRUE(passed) << "seed " << seed << " (replay: VYK_EDIT_SEED=" << seed << "), " << outcome.edits
                        << " edits:\n"
                        << outcome.log << "differences:\n"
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
    const edit_sequences::Outcome outcome = edit_sequences::run(choices, 1000, scratch.path(), tolerances());
    std::printf("%s", outcome.log.c_str());
    EXPECT_TRUE(outcome.settled && outcome.differences.empty()) << outcome.edits << " edits:\n"
                                                                << outcome.log << "differences:\n"
                                                                << outcome.differences;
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
