// Reads any input as a project file into a fresh document; a project that was read is saved again
// and must read back.
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/tests/processor_limit.h"
#include "libvqt/vqt/library_init.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Saving commits its file with a sync, which takes milliseconds on a disk: the files go to a
// memory file system where there is one.
QString scratchTemplate()
{
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    const QString base = memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath();
    return base + QStringLiteral("/project_file_fuzz-XXXXXX");
}

// A document whose worker's pool has no threads of its own: reading and saving need no step of the
// pipeline, and a pool of one thread per processor, started and joined for every document, costs
// more than everything else the target does.
std::unique_ptr<VDocument> newDocument()
{
    ProcessorLimit one(1);
    return std::make_unique<VDocument>();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "project_file_fuzz";
    static char* argv[] = { name, nullptr };
    // The application object ends at exit, and with it the icon registry the commands use. Without
    // the glib event loop: it keeps what the event dispatcher of each document's worker thread
    // allocated in caches of its own, which libFuzzer takes for memory that the input leaked (it
    // gives up looking for leaks after a thousand of them).
    static const bool ready
        = qputenv("QT_QPA_PLATFORM", "offscreen") && qputenv("QT_NO_GLIB", "1") && Vqt::initLibrary();
    static QGuiApplication app(argc, argv);
    (void)ready;
    static QTemporaryDir dir(scratchTemplate());
    if (!dir.isValid()) {
        std::fprintf(stderr, "project_file_fuzz: no scratch folder\n");
        std::abort();
    }
    const QString input = dir.filePath(QStringLiteral("input.v3d"));
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const std::unique_ptr<VDocument> doc = newDocument();
    if (doc->load(input)) {
        const QString output = dir.filePath(QStringLiteral("output.v3d"));
        if (doc->save(output) && !newDocument()->load(output))
            std::abort();
    }
    return 0;
}
