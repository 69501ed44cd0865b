// The image list's share of a mask stroke and of scrolling: a 1024 x 768 photograph's thumbnail
// fetched again after a mask change (the icon's own 192 x 144 copy of the image's mask view, and the
// image's pixmap made from its new overlay), a portrait thumbnail that is scaled again at every
// request (the fitted size differs from the box), and one item painted. Offscreen platform unless
// QT_QPA_PLATFORM names another.
#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/imagelist/image_icon.h"
#include "apps/vyk3d/vyk3d/imagelist/list_view.h"
#include "apps/vyk3d/vyk3d/imagelist/list_view_item.h"
#include "component/name.h"
#include "component/registry.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvyk/image.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

namespace {

QApplication* application()
{
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "list_view_bench";
        static char* argv[] = { name, nullptr };
        return new QApplication(argc, argv);
    }();
    return app;
}

// A photograph with a gradient and a mask disc.
Vcom::Ref<Vyk3dApp::IImage> newPhoto(int w, int h)
{
    auto image = Vcom::create<Vyk3dApp::IImage>(CLSID_VImage, Vyk3dApp::IID_IImage, __FILE__, __LINE__);
    dynamic_cast<Vcom::IName*>(image.get())->setName(Vfc::String("photo"));
    VykImage* pixels = vyk_image_new(VYK_PIXEL_BGRA32, w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = pixels->pixels + (static_cast<size_t>(y) * w + x) * 4;
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x + y);
            const int dx = x - w / 2;
            const int dy = y - h / 2;
            p[3] = dx * dx + dy * dy < h * h / 9 ? 1 : 0;
        }
    }
    image->setPixels(pixels, false);
    return image;
}

void BM_ThumbnailAfterMaskChange(benchmark::State& state)
{
    application();
    Vcom::Ref<Vyk3dApp::IImage> image = newPhoto(1024, 768);
    auto icon = Vcom::Ref<VImageIcon>::adopt(new VImageIcon);
    icon->setImage(image.get());
    icon->setIconIndex(2);
    for (auto _ : state) {
        // What the end of a stroke does: the overlay of the painted bit, then its signal.
        image->makeOverlay(0);
        image->objectMaskChangedSignal()->emitSignal(image.get());
        benchmark::DoNotOptimize(icon->thumbnail(192, 144));
    }
}
BENCHMARK(BM_ThumbnailAfterMaskChange)->Unit(benchmark::kMicrosecond);

void BM_PortraitThumbnailRequest(benchmark::State& state)
{
    application();
    Vcom::Ref<Vyk3dApp::IImage> image = newPhoto(768, 1024);
    auto icon = Vcom::Ref<VImageIcon>::adopt(new VImageIcon);
    icon->setImage(image.get());
    for (auto _ : state)
        benchmark::DoNotOptimize(icon->thumbnail(192, 144));
}
BENCHMARK(BM_PortraitThumbnailRequest)->Unit(benchmark::kMicrosecond);

void BM_PaintItem(benchmark::State& state)
{
    application();
    VImageList list;
    Vcom::Ref<Vyk3dApp::IImage> image = newPhoto(1024, 768);
    image->setCalibQuality(0.55);
    {
        VListView view(nullptr, &list, nullptr);
        list.insert(image.get(), 0);
        VListViewItem* item = view.listItem(0);
        QImage target(192, 184, QImage::Format_RGB32);
        for (auto _ : state) {
            QPainter painter(&target);
            item->paint(&painter, QRect(0, 0, 192, 184), false, view.palette(), view.font(), view.wordWrap());
        }
        list.clear();
    }
}
BENCHMARK(BM_PaintItem)->Unit(benchmark::kMicrosecond);

} // namespace
