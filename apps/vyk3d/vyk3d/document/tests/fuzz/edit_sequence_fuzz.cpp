// Drives the edits of the sequence test from the input's bytes (one byte a choice): the project,
// the edits with the worker running between them, then the check that every result the document
// holds after the pipeline settled is the one a clean document with the same inputs builds. A
// difference aborts, with the edits that led to it.
#include "apps/vyk3d/vyk3d/document/tests/edit_sequences.h"
#include "libvqt/vqt/library_init.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Bounds one input's run time; the bytes of a longer input are left.
constexpr int kMaxEdits = 24;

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
    static QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/edit_sequence_fuzz-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "edit_sequence_fuzz: no scratch folder\n");
        std::abort();
    }
    // The defaults: every result the clean document's to the last bit, the texture's too.
    const edit_sequences::Tolerances tolerances;
    edit_sequences::Choices choices(data, size);
    const edit_sequences::Outcome outcome
        = edit_sequences::run(choices, kMaxEdits, scratch.path(), tolerances);
    if (!outcome.settled || !outcome.differences.empty()) {
        std::fprintf(stderr, "edit_sequence_fuzz: %d edits:\n%sdifferences:\n%s", outcome.edits,
            outcome.log.c_str(), outcome.differences.c_str());
        std::abort();
    }
    return 0;
}
