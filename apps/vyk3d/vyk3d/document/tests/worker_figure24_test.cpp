// The whole road on a folder of real-looking photographs (the figure24 samples), for the report of
// tests/data/figure24_run.py: runs only when VYK_FIGURE24_DIR names the folder. The photographs
// are loaded, masked automatically, then processed at the default settings; the test writes each
// step's time, every photograph's calibrated camera and the model's surface to
// VYK_FIGURE24_OUT (default: figure24_result.txt in the working folder).
#include "pipeline_test_support.h"

#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"

#include "geometry/mesh.h"
#include "libvqt/vqtcore/vqt_string.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

// Receives the worker's progress events and adds up, per step label, the seconds between each
// Begin and the End that follows it; any other event goes to QObject's own handling.
class StepTimes : public QObject
{
public:
    QElapsedTimer clock;
    QString text;
    double begun = 0;
    std::map<QString, double> seconds;

    bool event(QEvent* e) override
    {
        if (e->type() != VProgressEventType)
            return QObject::event(e);
        auto* p = static_cast<VProgressEvent*>(e);
        const double now = clock.nsecsElapsed() * 1e-9;
        // A Text event keeps only its first three words. On End, labels starting with Loading or
        // Calibrating are cut to that one word, so every photograph's time adds into a single
        // entry. For example, "Calibrating view_01.jpg now" counts under "Calibrating", while
        // other steps keep their three-word label.
        if (p->kind == VProgressEvent::Begin)
            begun = now;
        else if (p->kind == VProgressEvent::Text)
            text = p->text.section(' ', 0, 2);
        else if (p->kind == VProgressEvent::End)
            seconds[text.startsWith(QLatin1String("Loading")) || text.startsWith(QLatin1String("Calibrating"))
                    ? text.section(' ', 0, 0)
                    : text]
                += now - begun;
        // Progress events are taken here and never reach QObject::event.
        return true;
    }
};

TEST(WorkerFigure24, WholeRoadOnTheSamplePhotographs)
{
    const char* dir = std::getenv("VYK_FIGURE24_DIR");
    // An empty value counts as unset.
    if (!dir || !*dir)
        GTEST_SKIP() << "VYK_FIGURE24_DIR not set";
    const char* out = std::getenv("VYK_FIGURE24_OUT");
    QDir folder(QString::fromUtf8(dir));
    QStringList files;
    // Only view_*.jpg files are used, sorted by name, so the output order follows the file names.
    for (const QString& name : folder.entryList({ QStringLiteral("view_*.jpg") }, QDir::Files, QDir::Name))
        files << folder.filePath(name);
    ASSERT_FALSE(files.isEmpty());

    StepTimes times;
    times.clock.start();
    VDocument doc;
    doc.workerThread()->setEventReceiver(&times);
    doc.loadImages(files, QStringLiteral("objects"));
    // The masking loop runs over the images present, so it waits up to ten minutes until every
    // file has become an image.
    ASSERT_TRUE(pipeline_test::waitFor([&] { return doc.imageList()->count() == files.size(); }, 600000));
    QElapsedTimer masking;
    masking.start();
    for (int i = 0; i < doc.imageList()->count(); ++i) {
        // Each photograph's automatic mask is set inside its own begin/end pair marked
        // VChangeMasks.
        doc.beginChange(VChangeMasks);
        doc.imageList()->at(i)->autoMask();
        doc.endChange();
    }
    // The test times masking itself, with no progress events, and sets that entry directly.
    times.seconds[QStringLiteral("Automatic masks")] = masking.nsecsElapsed() * 1e-9;
    doc.setStep(3);
    // The wait ends once the document has a texture, or after twenty minutes, when the worker's
    // target is printed.
    ASSERT_TRUE(pipeline_test::waitFor([&] { return doc.hasTexture(); }, 1200000))
        << "target " << doc.workerThread()->target();

    FILE* f = std::fopen(out && *out ? out : "figure24_result.txt", "w");
    ASSERT_NE(f, nullptr);
    for (const auto& [name, s] : times.seconds)
        std::fprintf(f, "step %s\t%.3f\n", qPrintable(name), s);
    for (int i = 0; i < doc.imageList()->count(); ++i) {
        Vyk3dApp::IImage* image = doc.imageList()->at(i);
        VCalib* calib = image->calib();
        VykMat4 pose, a;
        calib->pose(&pose);
        calib->intrinsicMatrix(&a);
        const bool ok = calib->isCalibrated();
        // calib() hands the calibration back locked, so it is unlocked only after pose, matrix and
        // flag are read.
        calib->unlock();
        const QString name = VqtString(dynamic_cast<Vcom::IName*>(image)->getName()).toQString();
        // The focal length in pixels of the photograph as loaded, its width, and the rows of [R|t].
        std::fprintf(f, "camera %s %d %.6f %d", qPrintable(name), ok ? 1 : 0, a.m[0], image->width());
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                std::fprintf(f, " %.9g", pose.m[4 * c + r]);
        std::fprintf(f, "\n");
    }
    VMesh* holder = doc.lockMesh();
    // Prefer the textured mesh, and fall back to the progressive one when there is none.
    const V3dMesh* mesh = holder->texMesh() ? holder->texMesh() : holder->progMesh();
    for (int i = 0; i < mesh->vertex_count; ++i)
        std::fprintf(f, "v %.5f %.5f %.5f\n", mesh->vertices[i].x, mesh->vertices[i].y, mesh->vertices[i].z);
    for (int i = 0; i < mesh->triangle_count; ++i)
        std::fprintf(f, "f %d %d %d\n", mesh->triangles[3 * i], mesh->triangles[3 * i + 1], mesh->triangles[3 * i + 2]);
    // The vertex and triangle arrays belong to the locked holder, so it is unlocked only after
    // both are written.
    holder->unlock();
    std::fclose(f);
}

} // namespace
