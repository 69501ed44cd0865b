// The main road in the running window: photographs of a textured ball go through the pipeline to
// the textured model, and the 3-D tab shows it from the first photograph's camera, then from the
// current photograph's; with the cameras shown, their frustums appear in the group's colour.
#include "apps/vyk3d/vyk3d/3dwgt/v3d_view.h"
#include "apps/vyk3d/vyk3d/3dwgt/v3d_wgt.h"

#include "3dwgt_test_support.h"
#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_group.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "apps/vyk3d/vyk3d/document/tests/figure_fixture.h"
#include "apps/vyk3d/vyk3d/document/worker_thread.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/tests/main_window_fixture.h"
#include "libvqt/vqtcore/settings.h"
#include "libvyk/view.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTabBar>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// Takes the worker's progress and message events, so that no message box waits for a click.
class Swallow : public QObject
{
protected:
    bool event(QEvent* e) override { return e->type() == 1001 || e->type() == 1002 || QObject::event(e); }
};

bool waitFor(const std::function<bool()>& done, int ms)
{
    return frame_test::waitFor(done, ms);
}

bool sameView(const VykView* a, const VykView* b)
{
    const double* p = &a->rotation.x;
    const double* q = &b->rotation.x;
    for (int k = 0; k < 4; ++k)
        if (std::fabs(p[k] - q[k]) > 1e-9)
            return false;
    return std::fabs(a->translation.x - b->translation.x) < 1e-6 && std::fabs(a->translation.y - b->translation.y) < 1e-6
        && std::fabs(a->translation.z - b->translation.z) < 1e-6;
}

VykView* calibView(VDocument* document, Vyk3dApp::IImage* image)
{
    (void)document;
    VCalib* calib = image->calib();
    VykView* view = calib->view();
    calib->unlock();
    return view;
}

int pixelsOfColour(const VykImage* frame, const QColor& c)
{
    int n = 0;
    for (int i = 0; i < frame->width * frame->height; ++i) {
        const uint8_t* p = frame->pixels + 4 * size_t(i);
        n += std::abs(p[0] - c.red()) <= 1 && std::abs(p[1] - c.green()) <= 1 && std::abs(p[2] - c.blue()) <= 1;
    }
    return n;
}

TEST(MainRoad, PhotographsBecomeTheTexturedModelOfTheThreeDTab)
{
    const char* tmp = std::getenv("TEST_TMPDIR");
    QDir dir(tmp && *tmp ? QString::fromUtf8(tmp) : QDir::tempPath());
    dir.mkpath(QStringLiteral("view3d_main_road"));
    const QStringList files
        = figure_fixture::writePhotographs(dir.filePath(QStringLiteral("view3d_main_road")), 8, 640, 480);

    auto window = frame_test::openMainWindow(frame_test::WindowSetup().withoutStartChoice());
    ASSERT_FALSE(HasFailure());
    VDocument* document = window->document();
    Swallow swallow;
    document->workerThread()->setEventReceiver(&swallow);
    window->openImages(files);
    auto* tabs = window->findChild<QTabBar*>("tabWgt");
    ASSERT_TRUE(tabs);
    tabs->setCurrentIndex(3);
    ASSERT_TRUE(waitFor([&] { return document->hasTexture(); }, 300000));
    ASSERT_TRUE(waitFor([&] { return document->imageList()->count() == 8; }, frame_test::waitTimeoutMs));
    EXPECT_EQ(document->step(), 3);

    V3dWgt* widget = window->get3dView()->widget();
    ASSERT_TRUE(waitFor([&] { return widget->isVisible() && widget->textureCopy(); }, frame_test::waitTimeoutMs));
    frame_test::settle();

    // The view stands at a photograph's camera: the first one's, or the current one's once that
    // was calibrated.
    Vyk3dApp::IImage* first = document->imageList()->find(1);
    ASSERT_TRUE(first && first->isCalibrated());
    bool atACamera = false;
    for (int i = 0; i < document->imageList()->count(); ++i) {
        VykView* view = calibView(document, document->imageList()->at(i));
        atACamera = atACamera || sameView(widget->view(), view);
        vyk_view_free(view);
    }
    EXPECT_TRUE(atACamera);

    // The frame shows the textured ball: many drawn pixels of more than one colour.
    test3dwgt::ImagePtr frame(widget->grabImage());
    ASSERT_TRUE(frame);
    int drawn = 0;
    double sum = 0.0, sumSq = 0.0;
    for (int i = 0; i < frame->width * frame->height; ++i) {
        const uint8_t* p = frame->pixels + 4 * size_t(i);
        if (!p[3])
            continue;
        ++drawn;
        sum += p[0];
        sumSq += double(p[0]) * p[0];
    }
    ASSERT_GT(drawn, frame->width * frame->height / 50);
    const double mean = sum / drawn;
    EXPECT_GT(sumSq / drawn - mean * mean, 100.0) << "one flat colour";

    // Cameras in the group's colour, drawn at half its intensity. The view first steps back along
    // its axis: from a photograph's own camera the others lie outside the picture, and its own
    // frustum runs along the picture's border, where a slightly different calibration loses it.
    QColor colour;
    {
        const auto group = document->scene()->findGroup(first->groupName());
        ASSERT_TRUE(group);
        colour = group->color();
    }
    const QColor shown(colour.red() / 2, colour.green() / 2, colour.blue() / 2);
    VykView back = *widget->view();
    const VykVec3& t = back.translation;
    back.translation.z -= 2.0 * std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
    widget->setView(&back);
    frame_test::settle();
    test3dwgt::ImagePtr stepBack(widget->grabImage());
    ASSERT_TRUE(stepBack);
    const int before = pixelsOfColour(stepBack.get(), shown);
    document->setShading(document->shading() | 0x20);
    int withCameras = 0;
    EXPECT_TRUE(waitFor(
        [&] {
            test3dwgt::ImagePtr grabbed(widget->grabImage());
            withCameras = grabbed ? pixelsOfColour(grabbed.get(), shown) : 0;
            return withCameras > before + 50;
        },
        frame_test::waitTimeoutMs))
        << withCameras << " pixels of the cameras' colour, " << before << " before";

    // The view follows the current photograph.
    document->imageList()->setCurrent(4);
    VykView* fifth = calibView(document, document->imageList()->at(4));
    EXPECT_TRUE(sameView(widget->view(), fifth));
    vyk_view_free(fifth);
    document->workerThread()->setEventReceiver(nullptr);
}

} // namespace
