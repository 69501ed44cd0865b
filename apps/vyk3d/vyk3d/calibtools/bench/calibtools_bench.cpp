// The calibration tools on the rendered pattern photograph (800 x 600) in a work view at zoom 1: a
// click on a disc (the ellipse search under the calibration's lock, then the point placed) and the
// click removing it again; and the overlay drawn into an 800 x 600 picture for a calibrated image
// with 24 manual points and ellipses, 300 point pairs and 100 ellipse pairs.
// Offscreen platform unless QT_QPA_PLATFORM names another.
#include "apps/vyk3d/vyk3d/calibtools/calib_overlay.h"
#include "apps/vyk3d/vyk3d/calibtools/manual_calib_tool.h"
#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/workview/calib_canvas.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "calibration/calib_record.h"
#include "libvqt/vqtcore/image_interfaces.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// Builds one QApplication on first call and returns it on every later call; the offscreen platform
// has to be set before construction because the application picks its platform then, and argc and
// argv are static because QApplication keeps referring to them for its whole life.
QApplication* application()
{
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "calibtools_bench";
        static char* argv[] = { name, nullptr };
        return new QApplication(argc, argv);
    }();
    return app;
}

const char* kPhoto = VYK_SOURCE_DIR "/apps/vyk3d/vyk3d/calibtools/tests/data/pattern_photo.png";

struct Scene {
    Scene()
        : view(&document)
    {
        canvas = new VCalibCanvas(&view, "calibCanvas");
        // The connection is made before the photograph is added and made current, so the canvas is
        // given the image when setCurrent(0) runs.
        document.imageList()->currentImageChangedSignal()->connect(
            static_cast<VImageCanvas*>(canvas), &VImageCanvas::setImage);
        view.setCanvas(canvas);
        document.addImage(QImage(QString::fromUtf8(kPhoto)), QStringLiteral("pattern"));
        document.imageList()->setCurrent(0);
        tool = std::make_unique<VManualCalibTool>(&document, nullptr, canvas, &view);
        // Switches the current image's calibration to manual points, which the tool's clicks and
        // the overlay's crosses work on.
        image()->setManualCalib(true);
    }
    // The tool is freed before document.clear() runs, so it is gone before the document drops its
    // images; member destruction alone would free it only after the clear.
    ~Scene()
    {
        tool.reset();
        document.clear();
    }
    Vyk3dApp::IImage* image() { return document.imageList()->current(); }

    VDocument document;
    VWorkView view;
    VCalibCanvas* canvas = nullptr;
    std::unique_ptr<VManualCalibTool> tool;
};

// The second click at the same spot takes away the point the first one placed, so each iteration
// starts from the same calibration and counts as two items.
void BM_ClickOnDiscAndRemove(benchmark::State& state)
{
    application();
    Scene scene;
    for (auto _ : state) {
        scene.tool->placePoint(375, 236);
        scene.tool->placePoint(375, 236);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ClickOnDiscAndRemove)->Unit(benchmark::kMicrosecond);

void BM_PaintOverlay(benchmark::State& state)
{
    application();
    Scene scene;
    {
        // The lock lasts only for this block; the painting loop below relies on paint taking the
        // lock itself.
        VLocked calib(scene.image()->calib());
        VykCalib* record = vyk_calib_new();
        record->calibrated = 1;
        record->intrinsic.m[0] = 520;
        record->intrinsic.m[5] = 520;
        record->intrinsic.m[8] = 396;
        record->intrinsic.m[9] = 303;
        record->pose.m[14] = 420;
        // Marks 1 and 4 are present, so the overlay draws the labels "1" and "4" where the record
        // puts them.
        record->mark_present[0] = record->mark_present[3] = 1;
        record->pair_count = 300;
        record->pair_image = static_cast<VykVec2*>(std::malloc(300 * sizeof(VykVec2)));
        record->pair_model = static_cast<VykVec3*>(std::malloc(300 * sizeof(VykVec3)));
        // A 20 x 15 grid: model points are 10 apart on z = 0, and image points are 12 apart from
        // (400, 300) and shifted by (1.5, -1). For example, i = 21 gives model (10, 10, 0) and
        // image (413.5, 311).
        for (int i = 0; i < 300; ++i) {
            record->pair_model[i] = { double(i % 20) * 10, double(i / 20) * 10, 0 };
            record->pair_image[i] = { 400 + i % 20 * 12.0 + 1.5, 300 + i / 20 * 12.0 - 1.0 };
        }
        record->ellipse_count = 100;
        record->ellipse_image = static_cast<VykEllipse*>(std::malloc(100 * sizeof(VykEllipse)));
        record->ellipse_model = static_cast<VykEllipse*>(std::malloc(100 * sizeof(VykEllipse)));
        // A 10 x 10 grid of ellipses, 20 apart in the model and 25 apart in the image, with the
        // last one (i = 99) centred at (625, 525).
        for (int i = 0; i < 100; ++i) {
            record->ellipse_model[i] = { { 4, 4 }, { double(i % 10) * 20, double(i / 10) * 20 }, 0 };
            record->ellipse_image[i] = { { 5, 4 }, { 400 + i % 10 * 25.0, 300 + i / 10 * 25.0 }, 0.3 };
        }
        // Manual points in 6 columns and 4 rows, 45 apart from (270, 230) to (495, 365); each one
        // is placed together with its ellipse.
        for (int i = 0; i < 24; ++i) {
            const VykEllipse e { { 12, 10 }, { 270 + i % 6 * 45.0, 230 + i / 6 * 45.0 }, 0.2 };
            calib->movePoint(e.centre, &e, 6.0);
        }
        calib->setCamera(record);
    }
    // One target is reused by every iteration; each iteration's painter begins and ends painting
    // on it.
    QImage target(800, 600, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&target);
        VCalibOverlay::paint(&painter, scene.image(), 1.0);
    }
}
BENCHMARK(BM_PaintOverlay)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
