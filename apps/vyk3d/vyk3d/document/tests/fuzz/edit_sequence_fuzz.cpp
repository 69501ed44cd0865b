// Drives the edits of the sequence test from the input's bytes (one byte a choice, and past the end
// choices drawn from the input): the project, the edits with the worker running between them, then
// the check that every result the document holds after the pipeline settled is the one a clean
// document with the same inputs builds. A difference aborts, with the edits that led to it and the
// input that replays them (the test's VYK_EDIT_INPUT).
//
// VYK_EDIT_COUNTS=path: after each input the process writes to path.<process id> how many inputs it
// ran, how often each kind of edit was drawn and made, and how often each pause between edits came.
#include "apps/vyk3d/vyk3d/document/tests/edit_sequences.h"
#include "libvqt/vqt/library_init.h"

#include <QApplication>
#include <QByteArray>
#include <QFileInfo>
#include <QTemporaryDir>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

// Bounds one input's run time; the bytes of a longer input are left.
constexpr int kMaxEdits = 24;

// Saving commits its file with a sync, which takes milliseconds on a disk: the files go to a
// memory file system where there is one.
QString scratchTemplate()
{
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    const QString base = memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath();
    return base + QStringLiteral("/edit_sequence_fuzz-XXXXXX");
}

// The pauses after an edit, as the log tells them ("  run 40 ms", "  run until settled").
constexpr int kPauses[] = { 0, 10, 40, 150, 400, 1000, -1 };

struct Counts {
    long inputs = 0;
    long edits = 0;
    std::array<long, edit_sequences::kKinds> drawn {};
    std::array<long, edit_sequences::kKinds> made {};
    std::array<long, std::size(kPauses)> pauses {};

    void add(const edit_sequences::Outcome& outcome)
    {
        ++inputs;
        edits += outcome.edits;
        for (int k = 0; k < edit_sequences::kKinds; ++k) {
            drawn[size_t(k)] += outcome.kindsDrawn[size_t(k)];
            made[size_t(k)] += outcome.kindsMade[size_t(k)];
        }
        size_t at = 0;
        while ((at = outcome.log.find("\n  run ", at)) != std::string::npos) {
            at += 7;
            const int ms
                = outcome.log.compare(at, 13, "until settled") == 0 ? -1 : std::atoi(&outcome.log[at]);
            for (size_t p = 0; p < std::size(kPauses); ++p)
                pauses[p] += kPauses[p] == ms;
        }
    }

    void write(const char* path) const
    {
        const std::string name = std::string(path) + '.' + std::to_string(getpid());
        FILE* f = std::fopen(name.c_str(), "w");
        if (!f)
            return;
        std::fprintf(f, "inputs %ld\nedits %ld\n", inputs, edits);
        for (int k = 0; k < edit_sequences::kKinds; ++k)
            std::fprintf(f, "kind %s: drawn %ld made %ld\n", edit_sequences::kKindNames[k], drawn[size_t(k)],
                made[size_t(k)]);
        for (size_t p = 0; p < std::size(kPauses); ++p) {
            if (kPauses[p] < 0)
                std::fprintf(f, "pause until settled: %ld\n", pauses[p]);
            else
                std::fprintf(f, "pause %d ms: %ld\n", kPauses[p], pauses[p]);
        }
        std::fclose(f);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // No project for no input: the corpus run's empty prefix costs nothing.
    if (size == 0)
        return 0;
    static int argc = 1;
    static char name[] = "edit_sequence_fuzz";
    static char* argv[] = { name, nullptr };
    // Without the glib event loop: see the project file's target.
    static const bool ready
        = qputenv("QT_QPA_PLATFORM", "offscreen") && qputenv("QT_NO_GLIB", "1") && Vqt::initLibrary();
    static QApplication app(argc, argv);
    (void)ready;
    static QTemporaryDir scratch(scratchTemplate());
    if (!scratch.isValid()) {
        std::fprintf(stderr, "edit_sequence_fuzz: no scratch folder\n");
        std::abort();
    }
    static const char* countsPath = std::getenv("VYK_EDIT_COUNTS");
    static Counts counts;
    // The defaults: every result the clean document's to the last bit, the texture's too.
    const edit_sequences::Tolerances tolerances;
    edit_sequences::Choices choices(data, size);
    const edit_sequences::Outcome outcome
        = edit_sequences::run(choices, kMaxEdits, scratch.path(), tolerances);
    if (countsPath && *countsPath) {
        counts.add(outcome);
        counts.write(countsPath);
    }
    if (!outcome.settled || !outcome.differences.empty()) {
        std::fprintf(stderr,
            "edit_sequence_fuzz: %d edits:\n%sas an input: VYK_EDIT_INPUT=%s\ndifferences:\n%s",
            outcome.edits, outcome.log.c_str(),
            QByteArray::fromStdString(outcome.choices).toHex().constData(), outcome.differences.c_str());
        std::abort();
    }
    return 0;
}
