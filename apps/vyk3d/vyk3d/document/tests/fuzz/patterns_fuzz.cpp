// Reads any input as a calibration pattern chunk, into an empty list (a document whose list the
// settings have not filled) and into the predefined papers (the program's list on a first start),
// those once in English and once with the German texts installed. The papers' names in every
// language come from the program's language folders, so that a paper under another language's name
// is looked up. A pattern that was taken is current, has a finite positive size, adds at most one
// entry and is written again.
#include "apps/vyk3d/vyk3d/document/patterns.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvyk/stream_memory.h"

#include <QCoreApplication>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The German texts, installed while a pass runs in German. The application object and the
// translator live until the process ends.
VqtKeyTranslator* german()
{
    static VqtKeyTranslator* const translator = [] {
        static int argc = 1;
        static char name[] = "patterns_fuzz";
        static char* argv[] = { name, nullptr };
        new QCoreApplication(argc, argv);
        Vqt::setLanguageFolders({ QStringLiteral(VYK_APP_DIR "/1033"), QStringLiteral(VYK_APP_DIR "/1031") });
        auto* german = new VqtKeyTranslator(nullptr, QStringLiteral("app.qm"));
        if (!german->load(QStringLiteral(VYK_APP_DIR "/1031/app.qm")))
            std::abort();
        return german;
    }();
    return translator;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VqtKeyTranslator* inGerman = german();
    const struct {
        bool papers;
        bool german;
    } passes[] = { { false, false }, { true, false }, { true, true } };
    for (const auto& pass : passes) {
        std::vector<uint8_t> bytes(data, data + size);
        VykStream* stream = vyk_memstream_new(bytes.data(), static_cast<int64_t>(bytes.size()));
        if (!stream)
            return 0;
        if (pass.german)
            QCoreApplication::installTranslator(inGerman);
        VPatterns patterns;
        // Without the application's settings the list becomes the predefined papers.
        if (pass.papers)
            patterns.restoreSettings();
        const int before = patterns.count();
        if (patterns.load(stream, nullptr)) {
            const VPattern* p = patterns.at(patterns.current());
            if (!p || !std::isfinite(p->width) || !(p->width > 0) || !(p->height > 0)
                || patterns.count() > before + 1)
                std::abort();
            VykStream* out = vyk_memstream_new(nullptr, 256);
            patterns.save(out, nullptr);
            vyk_memstream_free(out);
        }
        vyk_memstream_free(stream);
        if (pass.german)
            QCoreApplication::removeTranslator(inGerman);
    }
    return 0;
}
