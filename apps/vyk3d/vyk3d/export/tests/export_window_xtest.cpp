// The exports in the running window, started from the File menu's Export submenu with the file
// dialog answered here: a textured model read back from its scene file, the JPEG series of the
// calibrated, masked photographs (one without pixels left out and named), the SWF and QuickTime VR
// movies, a project without calibrated photographs and a cancelled dialog.
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "apps/vyk3d/vyk3d/export/export_data.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/tests/dialog_script.h"
#include "apps/vyk3d/vyk3d/tests/main_window_fixture.h"
#include "calibration/calib_record.h"
#include "component/name.h"
#include "geometry/mesh.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/settings.h"
#include "libvyk/image_convert.h"
#include "libvyk/mat4.h"
#include "libvyk/ustring.h"
#include "vqt_test_support.h"
#include "webviewer/document.h"
#include "webviewer/scene_file.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <memory>

namespace {

using frame_test::DialogScript;
using frame_test::Handler;
using frame_test::reject;
using frame_test::typeFile;

Handler okBox()
{
    // Fails the test when the shown widget is not a message box.
    return [](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        // Clicks OK if the box has that button, and otherwise accepts the box directly.
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->accept();
    };
}

// The Export submenu's action of the export at index (registration order).
QAction* exportAction(VMainWindow* window, int index)
{
    // The submenu is matched by its translated title, with frame_test::plain applied to both
    // sides, so the lookup follows the loaded language.
    const QString title = frame_test::plain(Vqt::translate("GUI_Menubar:Export_PUT"));
    for (QAction* top : window->menuBar()->actions()) {
        if (!top->menu())
            continue;
        for (QAction* entry : top->menu()->actions()) {
            if (entry->menu() && frame_test::plain(entry->text()) == title) {
                // QList::value gives null past the end, which keeps an out-of-range index from
                // reaching the subscript. The action is returned only if it sits in the Export
                // submenu, so a test cannot trigger one from elsewhere.
                QAction* wanted = window->exporters().value(index) ? window->exporters()[index]->action() : nullptr;
                return entry->menu()->actions().contains(wanted) ? wanted : nullptr;
            }
        }
    }
    // No top-level menu holds the Export submenu.
    return nullptr;
}

// Photograph i: 64 x 48 colours, object bit on a disc.
doc_test::ImagePtr photoPixels(int i)
{
    return doc_test::makeImage(64, 48, [i](int x, int y) {
        // A disc of radius 18 about the centre (32, 24). Its pixels get alpha 255, the object bit,
        // and the rest get 0.
        const bool inside = (x - 32) * (x - 32) + (y - 24) * (y - 24) < 18 * 18;
        // Red rises by 4 per column and green by 5 per row, at most 252 and 235, so each fits in a
        // byte. Blue is 60 * i, so each photograph differs.
        return (inside ? 0xff000000u : 0u) | (uint32_t(x * 4) << 16) | (uint32_t(y * 5) << 8) | uint32_t(60 * i);
    });
}

VykCalib* calibration(double angle)
{
    VykCalib* record = vyk_calib_new();
    record->calibrated = 1;
    vyk_mat4_identity(&record->intrinsic);
    record->intrinsic.m[0] = 80;
    // The diagonal entries are 80 and -80, with opposite signs on the two axes.
    record->intrinsic.m[5] = -80;
    record->intrinsic.m[8] = 32;
    // 32 and 24 are half of the photographs' 64 x 48.
    record->intrinsic.m[9] = 24;
    vyk_mat4_identity(&record->pose);
    vyk_mat4_rotate_y(&record->pose, angle);
    // The pose is turned about y by angle and moved 40 units along the element set here.
    record->pose.m[14] = -40;
    return record;
}

class ExportWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window_ = frame_test::openMainWindow(frame_test::WindowSetup().withoutStartChoice());
        // An ASSERT inside a helper returns only from that helper, so HasFailure is checked to
        // stop SetUp too.
        ASSERT_FALSE(HasFailure()) << "the window did not show";
        // One scratch folder per test, named after the test.
        dir_ = vqt_test::scratchDir(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        doc_ = window_->document();
        for (int i = 0; i < 3; ++i) {
            // The references are held by the fixture, so the photographs live as long as the test.
            images_[i].reset(new doc_test::ImageRef);
            (*images_[i])->setPixels(photoPixels(i).release(), true);
            doc_->addImage(images_[i]->get());
        }
        // Refreshes which actions are enabled now that the photographs are in the document, and
        // the tests check isEnabled.
        window_->updateStates();
    }
    // The window goes first, and the image references are released afterwards by the fixture's
    // destructor.
    void TearDown() override { window_.reset(); }

    QString path(const QString& name) const { return dir_ + "/" + name; }
    QStringList files() const { return QDir(dir_).entryList(QDir::Files, QDir::Name); }

    void calibrateFirstAndLast()
    {
        // Photograph 1 stays uncalibrated, so it is in none of the exports.
        doc_->imageList()->at(0)->setCalibration(calibration(0));
        doc_->imageList()->at(2)->setCalibration(calibration(0.5));
    }

    QString dir_;
    std::unique_ptr<VMainWindow> window_;
    VDocument* doc_ = nullptr;
    std::unique_ptr<doc_test::ImageRef> images_[3];
};

TEST_F(ExportWindow, MoviesOfAProjectWithoutCalibratedPhotographsOrACancelledDialogWriteNothing)
{
    // In registration order, 0 is the scene export, 1 the JPEG series, and 2 and 3 the two movies.
    QAction* jpeg = exportAction(window_.get(), 1);
    ASSERT_NE(jpeg, nullptr);
    ASSERT_TRUE(jpeg->isEnabled());
    {
        // With no calibrated photograph, only the no-frames message appears and no file dialog
        // follows.
        DialogScript script({ okBox() });
        jpeg->trigger();
        EXPECT_EQ(script.shown(), 1);
        ASSERT_EQ(script.texts().size(), 1);
        EXPECT_EQ(script.texts()[0].trimmed(), Vqt::translate("ACN_ExportMovie:NoFrames_MSG"));
    }
    calibrateFirstAndLast();
    // The file dialog names what is exported: the series is no movie.
    const char* titles[]
        = { nullptr, "ACN_ExportJpeg:DlgTitle", "ACN_ExportMovie:DlgTitle", "ACN_ExportMovie:DlgTitle" };
    // Each file dialog is cancelled after its title is taken, and the title tells the series
    // dialog from the movie one.
    for (int index : { 1, 2, 3 }) {
        QString title;
        DialogScript script({ [&](QWidget* w) {
            title = w->windowTitle();
            reject()(w);
        } });
        exportAction(window_.get(), index)->trigger();
        EXPECT_EQ(script.shown(), 1);
        EXPECT_EQ(script.unexpected(), 0);
        EXPECT_EQ(title, Vqt::translate(titles[index])) << index;
    }
    // Pins the English text, which shows that the translations are loaded.
    EXPECT_EQ(Vqt::translate("ACN_ExportJpeg:DlgTitle"), "Export JPEG Series");
    // Neither the message nor the cancelled dialogs leave a file behind.
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(ExportWindow, JpegSeriesHoldsTheMaskedPhotographsOfTheCalibratedImagesInListOrder)
{
    calibrateFirstAndLast();
    {
        // The save dialog is answered with this name, and the frames are numbered from its base
        // name without the extension.
        DialogScript script({ typeFile(path("series.jpg")) });
        exportAction(window_.get(), 1)->trigger();
        EXPECT_EQ(script.unexpected(), 0);
    }
    // Two calibrated photographs give two frames, in list order: image 0, then image 2.
    ASSERT_EQ(files(), (QStringList { "series   0.jpg", "series   1.jpg" }));
    for (int frame = 0; frame < 2; ++frame) {
        const int imageIndex = frame == 0 ? 0 : 2;
        QImage written(path(QString("series   %1.jpg").arg(frame)));
        // Frames are 320 x 240, although the photographs are 64 x 48.
        ASSERT_EQ(written.size(), QSize(320, 240));
        double error = 0;
        const doc_test::ImagePtr photo = photoPixels(imageIndex);
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                // Picks the nearest source pixel by integer scaling: x = 100 gives 100 * 64 / 320
                // = 20, and y = 100 gives 100 * 48 / 240 = 20.
                const uint8_t* p = photo->pixels + ((y * 48 / 240) * 64 + x * 64 / 320) * 4;
                // The bytes are B, G, R, A in memory, hence p[2], p[1], p[0]. A pixel without the
                // object bit is expected to be the white background.
                const QRgb expected = p[3] ? qRgb(p[2], p[1], p[0]) : qRgb(255, 255, 255);
                const QRgb got = written.pixel(x, y);
                error += std::abs(qRed(got) - qRed(expected)) + std::abs(qGreen(got) - qGreen(expected))
                    + std::abs(qBlue(got) - qBlue(expected));
            }
        }
        // A mean absolute error per channel below 4 leaves room for JPEG loss.
        EXPECT_LT(error / (320 * 240 * 3), 4.0) << frame;
    }
    // Exporting only reads the document, so no change bit is left set.
    EXPECT_EQ(doc_->changeBits(), 0u);
    // Again: one question for the whole series.
    {
        // The second run finds the existing files and asks once for the whole series. Yes
        // overwrites them, leaving the same two names.
        DialogScript script({ typeFile(path("series.jpg")), [](QWidget* w) {
                                 auto* box = qobject_cast<QMessageBox*>(w);
                                 ASSERT_TRUE(box);
                                 ASSERT_TRUE(box->button(QMessageBox::Yes));
                                 box->button(QMessageBox::Yes)->click();
                             } });
        exportAction(window_.get(), 1)->trigger();
        EXPECT_EQ(script.shown(), 2);
        EXPECT_EQ(script.unexpected(), 0);
    }
    EXPECT_EQ(files(), (QStringList { "series   0.jpg", "series   1.jpg" }));
}

// A calibrated photograph without pixels gives no frame: the series goes on without a gap in its
// numbering, and the user is told which photograph was left out.
TEST_F(ExportWindow, ASeriesLeavesOutAPhotographWithoutPixelsAndSaysWhich)
{
    calibrateFirstAndLast();
    // A calibrated photograph without pixels, added fourth, hence the name blank (4) in the
    // message.
    doc_test::ImageRef blank;
    auto* named = dynamic_cast<Vcom::IName*>(blank.get());
    ASSERT_TRUE(named);
    named->setName(Vfc::String("blank"));
    blank->setCalibration(calibration(0.25));
    doc_->addImage(blank.get());
    // The save dialog comes first, then one message box that names what was left out.
    DialogScript script({ typeFile(path("series.jpg")), okBox() });
    exportAction(window_.get(), 1)->trigger();
    EXPECT_EQ(script.unexpected(), 0);
    ASSERT_EQ(script.texts().size(), 1);
    EXPECT_TRUE(script.texts()[0].contains("blank (4)")) << script.texts()[0].toStdString();
    // Only frames 0 and 1 exist, with no gap for the blank photograph.
    EXPECT_EQ(files(), (QStringList { "series   0.jpg", "series   1.jpg" }));
    // The read bracket is closed once the export has finished.
    EXPECT_FALSE(doc_->isReading());
}

TEST_F(ExportWindow, FlashAndQuickTimeMoviesAreWritten)
{
    calibrateFirstAndLast();
    for (int index : { 2, 3 }) {
        DialogScript script({ typeFile(path(index == 2 ? "movie.swf" : "movie.mov")) });
        exportAction(window_.get(), index)->trigger();
        EXPECT_EQ(script.unexpected(), 0);
    }
    // Listed in name order.
    ASSERT_EQ(files(), (QStringList { "movie.mov", "movie.swf" }));
    QFile swf(path("movie.swf"));
    ASSERT_TRUE(swf.open(QIODevice::ReadOnly));
    const QByteArray header = swf.read(8);
    // FWS starts an uncompressed SWF, and bytes 4 to 7 hold the file length, little-endian.
    EXPECT_TRUE(header.startsWith("FWS"));
    // The top byte is widened to uint32_t before the shift by 24, so the result stays unsigned.
    const uint32_t length = uint8_t(header[4]) | uint8_t(header[5]) << 8 | uint8_t(header[6]) << 16 | uint32_t(uint8_t(header[7])) << 24;
    EXPECT_EQ(length, swf.size());
    QFile mov(path("movie.mov"));
    ASSERT_TRUE(mov.open(QIODevice::ReadOnly));
    const QByteArray bytes = mov.readAll();
    // The file opens with the moov atom: bytes 0 to 3 give its size and bytes 4 to 7 its type.
    EXPECT_EQ(bytes.mid(4, 4), "moov");
    EXPECT_EQ(bytes.count("jpeg"), 1);
    EXPECT_TRUE(bytes.contains("obji"));
}

TEST_F(ExportWindow, TexturedModelComesBackFromTheSceneFile)
{
    calibrateFirstAndLast();
    // Only photograph 2's camera is exported, under the name side.
    doc_->imageList()->at(0)->setExportCamera(false);
    doc_->imageList()->at(2)->setExportCamera(true);
    doc_->imageList()->at(2)->setCameraName("side");
    // A square of two triangles with a gradient texture.
    V3dMesh* mesh = v3d_mesh_new(4, 4, 2);
    // The last corner has z = 3.3, so the z values are checked too.
    const VykVec3 corners[4] = { { 0, 0, 0 }, { 10, 0, 0 }, { 10, 10, 0 }, { 0, 10, 3.3 } };
    const VykVec2 uv[4] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
    const int triangles[6] = { 0, 1, 2, 0, 2, 3 };
    // The counts are set here, after allocation, to the numbers actually filled in.
    mesh->vertex_count = mesh->texcoord_count = 4;
    mesh->triangle_count = 2;
    for (int i = 0; i < 4; ++i) {
        mesh->vertices[i] = corners[i];
        mesh->texcoords[i] = uv[i];
    }
    for (int i = 0; i < 6; ++i)
        mesh->triangles[i] = mesh->texcoord_triangles[i] = triangles[i];
    doc_test::ImagePtr texture = doc_test::makeImage(64, 64, [](int x, int y) {
        return 0xff000000u | (uint32_t(x * 4) << 16) | (uint32_t(y * 4) << 8) | uint32_t((x + y) * 2);
    });
    // The lock is held only while the mesh and texture are set, and it is released before the
    // window refreshes its actions.
    VMesh* holder = doc_->lockMesh();
    holder->setTexMesh(mesh, nullptr);
    holder->setTexture(vyk_image_convert(texture.get(), VYK_PIXEL_BGRA32));
    holder->unlock();
    window_->updateStates();
    QAction* vyk = exportAction(window_.get(), 0);
    ASSERT_NE(vyk, nullptr);
    ASSERT_TRUE(vyk->isEnabled());
    {
        DialogScript script({ typeFile(path("model.vyk")) });
        vyk->trigger();
        EXPECT_EQ(script.unexpected(), 0);
    }
    VfkDocument* scene = vfk_document_load(path("model.vyk").toUtf8().constData());
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->meshes, nullptr);
    ASSERT_EQ(scene->meshes->vertex_count, 4);
    // With 10 as the largest magnitude, the step is 10 / 32767, about 0.000305.
    const double step = 10.0 / 32767; // 16 bits over the largest magnitude
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(scene->meshes->vertices[3 * i], corners[i].x, step);
        EXPECT_NEAR(scene->meshes->vertices[3 * i + 1], corners[i].y, step);
        EXPECT_NEAR(scene->meshes->vertices[3 * i + 2], corners[i].z, step);
    }
    ASSERT_NE(scene->textures, nullptr);
    std::vector<uint8_t> rgba(64 * 64 * 4);
    // Read back as RGBA rows, while the source is B, G, R, A, so channel c is compared with source
    // byte 2 - c.
    ASSERT_TRUE(vfk_texture_get_rgba_rows(scene->textures, 64, 64, rgba.data()));
    double squared = 0;
    for (int i = 0; i < 64 * 64; ++i) {
        for (int c = 0; c < 3; ++c) {
            const double d = double(rgba[4 * i + c]) - texture->pixels[4 * i + 2 - c];
            squared += d * d;
        }
    }
    // PSNR from the mean squared error over 64 * 64 * 3 samples, where 30 dB leaves room for loss
    // in the stored texture.
    const double psnr = 10 * std::log10(255.0 * 255.0 / (squared / (64 * 64 * 3)));
    EXPECT_GE(psnr, 30.0);
    int cameras = 0;
    for (VfkCamera* camera = scene->cameras; camera; camera = camera->next, ++cameras) {
        char name[32];
        vyk_string_to_latin1(camera->name, sizeof name, name);
        EXPECT_STREQ(name, "side");
    }
    // Only the camera of photograph 2 is written.
    EXPECT_EQ(cameras, 1);
    vfk_document_free(scene);
}

} // namespace
