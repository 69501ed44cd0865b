// The movie exports' frame producer: views and their names, the frame count, the background fill,
// the camera path of rendered frames, the masked photograph frames and the photographs left out.
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "apps/vyk3d/vyk3d/document/step_inputs.h"
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "apps/vyk3d/vyk3d/export/export_movie.h"
#include "component/name.h"
#include "geometry/mesh.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/view.h"

#include "libvqt/vqt/tests/support/vqt_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using doc_test::ImagePtr;

// Keeps a copy of every frame it is given, with the document's change bits at that moment and
// whether it was inside a read bracket.
class FrameRecorder : public VExportMovieData
{
public:
    FrameRecorder()
        : VExportMovieData(nullptr)
    {
    }
    QString fileTypeName() const override { return "Test"; }
    QString extension() const override { return "tst"; }
    QStringList fileNames() const override { return {}; }
    bool addFrame(VykImage* image, int index, VykProgress*) override
    {
        frames.emplace_back(vyk_image_convert(image, image->format));
        indices.push_back(index);
        bits.push_back(document() ? document()->changeBits() : 0);
        reading.push_back(document() && document()->isReading());
        return accept;
    }

    std::vector<ImagePtr> frames;
    std::vector<int> indices;
    std::vector<unsigned> bits;
    std::vector<bool> reading;
    bool accept = true;
};

VykView* cameraAt(double x, double y, double z)
{
    VykView* view = vyk_view_new();
    // The centre is -t for the identity rotation.
    const VykVec3 t { -x, -y, -z };
    vyk_view_set_translation(view, &t);
    return view;
}

VykVec3 centreOf(const VykView* view)
{
    VykVec3 c;
    vyk_view_get_position(view, &c);
    return c;
}

void setName(Vyk3dApp::IImage* image, const char* name)
{
    auto* named = Vcom::detail::query<Vcom::IName>(image, Vcom::IID_IName);
    ASSERT_NE(named, nullptr);
    named->setName(Vfc::String(name));
    named->Release();
}

TEST(MovieFrames, FillBackgroundPaintsTransparentPixelsInTheirFormat)
{
    struct Case {
        VykPixelFormat format;
        int red, green, blue, alpha;
    };
    for (const Case& c : { Case { VYK_PIXEL_RGBA32, 0, 1, 2, 3 }, Case { VYK_PIXEL_BGRA32, 2, 1, 0, 3 },
             Case { VYK_PIXEL_ARGB32, 1, 2, 3, 0 } }) {
        ImagePtr image(vyk_image_new(c.format, 2, 1));
        uint8_t* p = image->pixels;
        for (int i = 0; i < 8; ++i)
            p[i] = uint8_t(10 + i);
        p[c.alpha] = 0; // first pixel transparent
        p[4 + c.alpha] = 200;
        VExportMovieData::fillBackground(image.get(), VykVec3 { 1, 0.5, 0 });
        EXPECT_EQ(p[c.red], 255);
        EXPECT_EQ(p[c.green], 127);
        EXPECT_EQ(p[c.blue], 0);
        EXPECT_EQ(p[c.alpha], 0);
        for (int i = 4; i < 8; ++i)
            EXPECT_EQ(p[i], i == 4 + c.alpha ? 200 : 10 + i) << "opaque pixel kept";
    }
    VExportMovieData::fillBackground(nullptr, VykVec3 { 1, 1, 1 });
}

// Photographs of 2 x 2 grey pixels named "x", in a document.
void addPhotographs(VDocument& doc, int count)
{
    for (int i = 0; i < count; ++i) {
        doc_test::ImageRef photo;
        photo->setPixels(doc_test::makeImage(2, 2, [](int, int) { return 0xff808080u; }).release(), true);
        setName(photo.get(), "x");
        doc.addImage(photo.get());
    }
}

TEST(MovieFrames, ViewsAreNamedByImageAndNumberAndCountFramesWithCameras)
{
    VDocument doc;
    addPhotographs(doc, 4);
    FrameRecorder movie;
    movie.setDocument(&doc);
    doc_test::ImageRef front;
    setName(front.get(), "front");
    movie.addImage(front.get(), 0);
    ASSERT_EQ(movie.viewNames(), QStringList { "front (1)" });
    EXPECT_EQ(movie.viewOf("front (1)"), nullptr); // not calibrated
    movie.addView("a (2)", cameraAt(1, 0, 0), 1);
    movie.addView("b (3)", nullptr, 2);
    movie.addView("c (4)", cameraAt(0, 1, 0), 3);
    EXPECT_EQ(movie.frameCount(), 2); // the views with a camera
    movie.choose("b (3)");
    movie.choose("a (2)");
    movie.choose("b (3)");
    EXPECT_EQ(movie.frameCount(), 3);
    EXPECT_TRUE(movie.isChosen("a (2)"));
    movie.unchoose("b (3)");
    EXPECT_EQ(movie.chosenCount(), 1);
    movie.setRender(true);
    EXPECT_EQ(movie.frameCount(), 36);
    movie.setCurrentView("c (4)");
    EXPECT_EQ(movie.currentViewName(), "c (4)");
    movie.setCurrentView("none");
    EXPECT_EQ(movie.currentViewName(), "c (4)");
    EXPECT_EQ(movie.background(), QColor(255, 255, 255));
    movie.setBackground(QColor(255, 127, 0));
    EXPECT_EQ(movie.background(), QColor(255, 127, 0));
}

TEST(MovieFrames, KeyframeCamerasFollowTheChosenViews)
{
    FrameRecorder movie;
    movie.addView("v1", cameraAt(0, 0, 0), 0);
    movie.addView("v2", cameraAt(10, 0, 0), 1);
    movie.addView("v3", cameraAt(10, 10, 0), 2);
    for (const char* name : { "v1", "v2", "v3" })
        movie.choose(name);
    movie.setRender(true);
    movie.setTurntable(false);
    struct Case {
        bool closed;
        double t;
        double x, y; // expected centre
    };
    const Case cases[] = {
        { true, 0.0, 0, 0 },
        { true, 0.5, 10, 5 }, // halfway between the second and third view
        { true, 0.9, 3, 3 }, // 0.7 from the third to the first
        { false, 0.9, 10, 8 }, // 0.8 from the second to the third
    };
    VykView* out = vyk_view_new();
    for (const Case& c : cases) {
        movie.setClosed(c.closed);
        movie.cameraAt(out, c.t);
        const VykVec3 centre = centreOf(out);
        EXPECT_NEAR(centre.x, c.x, 1e-9) << c.t;
        EXPECT_NEAR(centre.y, c.y, 1e-9) << c.t;
    }
    movie.setClosed(true);
    EXPECT_EQ(movie.viewAt(0.5, 0), movie.viewOf("v2"));
    EXPECT_EQ(movie.viewAt(0.9, 1), movie.viewOf("v1")); // past the end wraps to the first
    EXPECT_EQ(movie.viewAt(0.0, -1), movie.viewOf("v3")); // before the start: the last
    vyk_view_free(out);
}

TEST(MovieFrames, TurntableFrameTurnsTheCurrentViewByTenDegreesPerFrame)
{
    FrameRecorder movie;
    movie.addView("v", cameraAt(10, 0, 3), 0);
    movie.setRender(true);
    VykView* out = vyk_view_new();
    double sign = 0;
    for (int e = 0; e < 36; ++e) {
        movie.cameraAt(out, e / 36.0);
        const VykVec3 c = centreOf(out);
        EXPECT_NEAR(std::hypot(c.x, c.y), 10, 1e-9);
        EXPECT_NEAR(c.z, 3, 1e-9);
        const double degrees = std::atan2(c.y, c.x) * 180 / M_PI;
        if (e == 1)
            sign = degrees > 0 ? 1 : -1;
        double expected = std::remainder(sign * 10 * e, 360.0);
        EXPECT_NEAR(std::remainder(degrees - expected, 360.0), 0, 1e-6) << e;
    }
    // The current view itself is left as it was.
    EXPECT_NEAR(centreOf(movie.currentView()).x, 10, 1e-12);
    vyk_view_free(out);
}

TEST(MovieFrames, PhotographFramesPaintUnmaskedPixelsInsideAReadBracket)
{
    VDocument doc;
    doc_test::ImageRef photo;
    // 4 x 2: the left half carries the object bit, the right half no mask bit.
    photo->setPixels(doc_test::makeImage(4, 2, [](int x, int y) {
        const uint32_t mask = x < 2 ? 0xffu : 0u;
        return (mask << 24) | (uint32_t(40 * x + 10) << 16) | (uint32_t(50 * y + 20) << 8) | 0x33u;
    }).release(), true);
    setName(photo.get(), "p");
    doc.addImage(photo.get());
    FrameRecorder movie;
    movie.setDocument(&doc);
    movie.addImage(doc.imageList()->at(0), 0);
    movie.choose("p (1)");
    movie.setWidth(8);
    movie.setHeight(4);
    movie.setBackground(QColor(0, 0, 255));
    movie.prepareScene();
    EXPECT_TRUE(movie.runFrames());
    movie.releaseScene();
    EXPECT_FALSE(doc.isReading());
    ASSERT_EQ(movie.frames.size(), 1u);
    // The frames only read: no input is marked as changing, so no running step is cancelled.
    EXPECT_EQ(movie.bits[0], 0u);
    EXPECT_TRUE(movie.reading[0]);
    const VykImage* frame = movie.frames[0].get();
    ASSERT_EQ(frame->format, VYK_PIXEL_RGBA32);
    ASSERT_EQ(frame->width, 8);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            const uint8_t* p = frame->pixels + (y * 8 + x) * 4;
            if (x < 4) { // photograph pixel (x / 2, y / 2), scaled up
                EXPECT_EQ(p[0], 40 * (x / 2) + 10);
                EXPECT_EQ(p[1], 50 * (y / 2) + 20);
                EXPECT_EQ(p[2], 0x33);
            } else {
                EXPECT_EQ(p[0], 0);
                EXPECT_EQ(p[1], 0);
                EXPECT_EQ(p[2], 255);
            }
        }
    }
}

TEST(MovieFrames, TheFrameLoopStopsAtTheFirstRefusedFrameAndNeedsNoFramesToSucceed)
{
    VDocument doc;
    FrameRecorder movie;
    movie.setDocument(&doc);
    EXPECT_TRUE(movie.runFrames()); // no views: nothing made
    EXPECT_TRUE(movie.frames.empty());

    addPhotographs(doc, 2);
    movie.addImage(doc.imageList()->at(0), 0);
    movie.addImage(doc.imageList()->at(1), 1);
    movie.choose("x (2)");
    movie.choose("x (1)");
    movie.accept = false;
    movie.prepareScene();
    EXPECT_FALSE(movie.runFrames());
    movie.releaseScene();
    EXPECT_EQ(movie.indices, std::vector<int> { 0 });
}

// Photographs without pixels make no frame: the others follow each other without a gap in the
// numbering, the frame count announced to the writer is the number of frames made, and the
// export can name the ones it leaves out.
TEST(MovieFrames, PhotographsWithoutPixelsAreLeftOutWithoutAGapAndNamed)
{
    VDocument doc;
    addPhotographs(doc, 1);
    doc_test::ImageRef empty;
    setName(empty.get(), "empty");
    doc.addImage(empty.get());
    addPhotographs(doc, 2);
    FrameRecorder movie;
    movie.setDocument(&doc);
    for (int i = 0; i < doc.imageList()->count(); ++i)
        movie.addImage(doc.imageList()->at(i), i);
    for (const char* name : { "x (1)", "empty (2)", "x (3)", "gone (9)", "x (4)" })
        movie.choose(name);
    EXPECT_EQ(movie.frameCount(), 3);
    EXPECT_EQ(movie.leftOut(), (QStringList { "empty (2)", "gone (9)" }));
    movie.prepareScene();
    EXPECT_TRUE(movie.runFrames());
    movie.releaseScene();
    EXPECT_EQ(movie.indices, (std::vector<int> { 0, 1, 2 }));

    struct Language {
        const char* folder;
        const char* start;
    };
    for (const Language& language :
        { Language { "1033", "These photographs" }, Language { "1031", "Diese Fotos" } }) {
        vqt_test::ScopedTranslator translator(vqt_test::appDir() + "/" + language.folder + "/app.qm");
        ASSERT_TRUE(translator.loaded()) << language.folder;
        const QString message = movie.leftOutMessage();
        EXPECT_TRUE(message.startsWith(language.start)) << message.toStdString();
        EXPECT_TRUE(message.endsWith(":\nempty (2)\ngone (9)")) << message.toStdString();
    }
    movie.unchoose("empty (2)");
    movie.unchoose("gone (9)");
    EXPECT_TRUE(movie.leftOut().isEmpty());
    EXPECT_TRUE(movie.leftOutMessage().isEmpty());
    movie.choose("empty (2)");
    movie.setRender(true); // rendered frames need no photograph
    EXPECT_TRUE(movie.leftOut().isEmpty());
}

// Rendering makes no image without a model, nor with a mesh recorded as made from other data
// than the document's: the export checks the results before it borrows them.
TEST(MovieFrames, RenderingWithoutAModelMakesNoImage)
{
    const struct {
        const char* document;
        bool mesh;
    } cases[] = { { "without a mesh", false }, { "with a mesh of other data", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        VDocument doc;
        if (c.mesh) {
            VLocked holder(doc.lockMesh());
            holder->setProgMesh(v3d_mesh_new(4, 0, 4), nullptr);
            VResultStamp stamp = holder->stamp(5);
            stamp.inputs = 1; // no data of the document gives it
            holder->setStamp(5, stamp);
        }
        FrameRecorder movie;
        movie.setDocument(&doc);
        movie.addView("v", cameraAt(0, 0, 5), 0);
        movie.setRender(true);
        movie.setFrameCount(3);
        movie.prepareScene();
        VykView* camera = vyk_view_new();
        const ImagePtr frame(movie.renderFrame(camera, nullptr));
        EXPECT_EQ(frame.get(), nullptr);
        EXPECT_FALSE(movie.runFrames());
        vyk_view_free(camera);
        movie.releaseScene();
        EXPECT_TRUE(movie.frames.empty());
    }
}

} // namespace
