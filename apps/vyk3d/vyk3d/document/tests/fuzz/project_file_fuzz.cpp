// Reads any input as a project file into a document; a project that was read is saved again and
// must read back.
#include "apps/vyk3d/vyk3d/document/document.h"
#include "libvqt/vqt/library_init.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "project_file_fuzz";
    static char* argv[] = { name, nullptr };
    // The application object ends at exit, and with it the icon registry the commands use.
    static const bool ready = qputenv("QT_QPA_PLATFORM", "offscreen") && Vqt::initLibrary();
    static QGuiApplication app(argc, argv);
    (void)ready;
    static QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("input.v3d"));
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    VDocument doc;
    if (doc.load(input)) {
        const QString output = dir.filePath(QStringLiteral("output.v3d"));
        if (doc.save(output)) {
            VDocument again;
            if (!again.load(output))
                std::abort();
        }
    }
    return 0;
}
