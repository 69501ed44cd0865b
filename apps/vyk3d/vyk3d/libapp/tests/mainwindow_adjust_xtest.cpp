// The adjust tools in the running window's adjust step: their order and actions, the dialogs they
// open on the current image's adjustment target, one undo command per accepted adjustment with
// exact undo and redo, byte-identical pixels after Cancel, Escape or closing, and the dialog
// without a current image.
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/libapp/bc_tool.h"
#include "apps/vyk3d/vyk3d/libapp/dlg_bc.h"
#include "apps/vyk3d/vyk3d/libapp/dlg_rgb.h"
#include "apps/vyk3d/vyk3d/libapp/rgb_tool.h"
#include "apps/vyk3d/vyk3d/tests/main_window_fixture.h"
#include "apps/vyk3d/vyk3d/workview/adjust_canvas.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/settings.h"
#include "libvqt/vqtcore/undo_stack.h"
#include "libvyk/image.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Each test starts from the fixture's window with its work view and two adjust tools.
class AdjustStep : public frame_test::MainWindowTest
{
protected:
    void SetUp() override
    {
        // Stops here if the base setup failed, so the lines below never use a missing window.
        ASSERT_NO_FATAL_FAILURE(MainWindowTest::SetUp());
        view = window->getWorkView();
        ASSERT_TRUE(view);
        // Tests index tools 0 and 1 as the brightness/contrast and RGB tools, so exactly two must
        // exist.
        ASSERT_EQ(window->tools(0).size(), 2);
    }
    void addPicture(const QColor& colour)
    {
        // Fills a gradient: red rises 3 per column and green 5 per row, both wrapping at 256. With
        // colour (40, 90, 140), pixel (10, 2) is (70, 100, 140).
        QImage picture(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(
                    x, y, qRgb((colour.red() + 3 * x) & 255, (colour.green() + 5 * y) & 255, colour.blue()));
        doc->addImage(picture, QStringLiteral("picture"));
        // The new image becomes current because the dialogs act on the current image; settle lets
        // queued updates run first.
        doc->imageList()->setCurrent(doc->imageList()->count() - 1);
        settle();
    }

    static void settle() { frame_test::settle(); }

    // Copies the current image's bytes through a PixelLoan; gives an empty vector when there is no
    // current image data.
    std::vector<uint8_t> pixels() const
    {
        std::vector<uint8_t> out;
        Vyk3dApp::IImage* image = doc->imageList()->current();
        auto* data = Vcom::detail::query<Vyk3dApp::IImageData>(image, Vyk3dApp::IID_IImageData);
        if (!data)
            return out;
        // The loan lives only for this if statement, so it ends before the Release below drops the
        // queried reference.
        if (const Vyk3dApp::PixelLoan p(data); p)
            out.assign(p->pixels, p->pixels + size_t(p->width) * p->height * (p->format >> 28));
        data->Release();
        return out;
    }
    int commands() const { return int(doc->undoStack()->undoCommands().size()); }

    // Triggers the tool's action and runs work on the dialog of that object name once its loop
    // runs; the dialog must be gone when the action returns. Returns whether it was open.
    bool runDialog(int tool, const char* objectName, const std::function<void(QDialog*)>& work)
    {
        bool opened = false;
        QPointer<QDialog> seen;
        // The zero timer fires once an event loop runs, which is the dialog's own loop while
        // trigger is still running; QPointer becomes null when the dialog is deleted.
        QTimer::singleShot(0, [&] {
            seen = view->findChild<QDialog*>(objectName);
            opened = seen != nullptr;
            if (seen)
                work(seen);
        });
        window->tools(0)[tool]->action()->trigger();
        // Passes only if the dialog was deleted, not just hidden, before trigger returned.
        EXPECT_TRUE(seen.isNull()) << "the dialog outlives its run";
        return opened;
    }

    VWorkView* view = nullptr;
};

// Presses the slider and moves it one step at a time, up to and including to, then releases it.
// From 0 to 3 it visits 1, 2 and 3; when to equals the value, nothing moves.
void drag(QSlider* slider, int to)
{
    slider->setSliderDown(true);
    const int step = to > slider->value() ? 1 : -1;
    for (int v = slider->value() + step; v != to + step; v += step)
        slider->setSliderPosition(v);
    slider->setSliderDown(false);
}

TEST_F(AdjustStep, ToolsComeInOrderWithTheirActions)
{
    const QList<VToolIfce*> tools = window->tools(0);
    ASSERT_TRUE(dynamic_cast<VBcTool*>(tools[0]));
    ASSERT_TRUE(dynamic_cast<VRgbTool*>(tools[1]));
    // The brightness/contrast action hangs on the view, while the RGB action is owned by its tool
    // object.
    EXPECT_EQ(tools[0]->action()->parent(), view);
    EXPECT_EQ(tools[1]->action()->parent(), dynamic_cast<QObject*>(tools[1]));
    EXPECT_FALSE(tools[0]->action()->isCheckable());
    for (VToolIfce* tool : tools) {
        EXPECT_EQ(tool->addToolActions(nullptr), 0);
        EXPECT_EQ(tool->step(), 0);
    }
    // Enabled in the adjust step (the window's adjust tool group also asks for a current image).
    addPicture(QColor(10, 20, 30));
    EXPECT_EQ(doc->step(), 0);
    EXPECT_TRUE(tools[0]->action()->isEnabled());
    EXPECT_TRUE(tools[1]->action()->isEnabled());
}

TEST_F(AdjustStep, OkAddsOneCommandThatUndoAndRedoFollowExactly)
{
    addPicture(QColor(40, 90, 140));
    const std::vector<uint8_t> original = pixels();
    const int before = commands();
    QSignalSpy dataChanged(doc->imageList(), &VImageList::currentDataChanged);
    std::vector<uint8_t> live;
    QImage viewBefore, viewAfter;
    // Tool 1 is the RGB tool.
    const bool opened = runDialog(1, "rgb dialog", [&](QDialog* w) {
        EXPECT_TRUE(w->isEnabled());
        EXPECT_TRUE(dynamic_cast<App::RgbDlg*>(w));
        viewBefore = view->viewport()->grab().toImage();
        drag(w->findChild<QSlider*>("sliderR"), 25);
        settle();
        // Read while the dialog is still open, so a difference from original shows the preview is
        // applied live.
        live = pixels();
        viewAfter = view->viewport()->grab().toImage();
        w->findChild<QPushButton*>("b_accept")->click();
    });
    ASSERT_TRUE(opened);
    EXPECT_NE(live, original);
    EXPECT_GE(dataChanged.count(), 1) << "the thumbnail and views follow the pixel change";
    EXPECT_NE(viewBefore, viewAfter);
    const std::vector<uint8_t> adjusted = pixels();
    EXPECT_EQ(adjusted, live);
    EXPECT_EQ(commands(), before + 1);
    // Undo must give back the exact original bytes, and redo the accepted ones.
    doc->undoStack()->undo();
    EXPECT_EQ(pixels(), original);
    doc->undoStack()->redo();
    EXPECT_EQ(pixels(), adjusted);
}

TEST_F(AdjustStep, OkWithoutAChangeStillAddsOneCommand)
{
    addPicture(QColor(10, 20, 30));
    const int before = commands();
    EXPECT_TRUE(
        runDialog(0, "bc dialog", [](QDialog* w) { w->findChild<QPushButton*>("b_accept")->click(); }));
    EXPECT_EQ(commands(), before + 1);
}

// Each of three exits is run against both tools. Checking changed first proves the preview altered
// the pixels, so the later equality shows they were restored, not just never touched.
TEST_F(AdjustStep, AnyOtherWayOutLeavesPixelsAndUndoStackAlone)
{
    addPicture(QColor(200, 100, 50));
    const std::vector<uint8_t> original = pixels();
    const int before = commands();
    struct Case {
        const char* how;
        std::function<void(QDialog*)> close;
    };
    const Case cases[] = {
        { "Cancel", [](QDialog* w) { w->findChild<QPushButton*>("b_reject")->click(); } },
        { "Escape", [](QDialog* w) { QTest::keyClick(w->findChild<QSlider*>(), Qt::Key_Escape); } },
        { "close", [](QDialog* w) { w->close(); } },
    };
    for (const Case& c : cases) {
        for (int tool : { 0, 1 }) {
            SCOPED_TRACE(std::string(c.how) + (tool ? " rgb" : " bc"));
            bool changed = false;
            runDialog(tool, tool ? "rgb dialog" : "bc dialog", [&](QDialog* w) {
                // Drags whichever slider is found first, to 60.
                drag(w->findChildren<QSlider*>().first(), 60);
                changed = pixels() != original;
                c.close(w);
            });
            EXPECT_TRUE(changed);
            EXPECT_EQ(pixels(), original);
            EXPECT_EQ(commands(), before);
        }
    }
}

TEST_F(AdjustStep, EachActivationMakesItsOwnDialogOnTheCurrentTarget)
{
    addPicture(QColor(10, 20, 30));
    addPicture(QColor(90, 20, 30));
    auto* canvas = dynamic_cast<VAdjustCanvas*>(view->findChild<VAdjustCanvas*>("adjustCanvas"));
    ASSERT_TRUE(canvas);
    doc->imageList()->setCurrent(0);
    settle();
    QDialog* first = nullptr;
    runDialog(0, "bc dialog", [&](QDialog* w) {
        first = w;
        // Rejected, so image 0 keeps its bytes and no command is added.
        w->reject();
    });
    doc->imageList()->setCurrent(1);
    settle();
    // Baselines are taken only after switching, so each comparison reads the image that is current
    // at that moment.
    const std::vector<uint8_t> second = pixels();
    doc->imageList()->setCurrent(0);
    settle();
    const std::vector<uint8_t> firstPixels = pixels();
    doc->imageList()->setCurrent(1);
    settle();
    int before = commands();
    runDialog(0, "bc dialog", [&](QDialog* w) {
        drag(w->findChild<QSlider*>("sliderBrightness"), 30);
        w->findChild<QPushButton*>("b_accept")->click();
    });
    EXPECT_EQ(commands(), before + 1);
    EXPECT_NE(pixels(), second);
    doc->imageList()->setCurrent(0);
    settle();
    // Image 0 is unchanged, so the second dialog worked only on image 1, the target that was
    // current when it opened.
    EXPECT_EQ(pixels(), firstPixels);
    // first is a raw pointer kept only to show that the first dialog opened; it is never
    // dereferenced.
    EXPECT_NE(first, nullptr);
}

TEST_F(AdjustStep, WithoutAnImageTheDialogIsDisabledAndClosingRejects)
{
    ASSERT_EQ(doc->imageList()->current(), nullptr);
    bool disabled = false;
    int result = -1;
    QTimer::singleShot(0, [&] {
        auto* dialog = view->findChild<App::BcDlg*>("bc dialog");
        // A failed ASSERT here leaves only the lambda, so disabled and result keep their starting
        // values and the checks below fail.
        ASSERT_TRUE(dialog);
        disabled = !dialog->isEnabled();
        // finished reports 0, QDialog::Rejected, when the dialog is closed without Accept.
        QObject::connect(dialog, &QDialog::finished, [&](int r) { result = r; });
        dialog->close();
    });
    // The window's tool group is disabled without a current image; the tool's slot still runs.
    QMetaObject::invokeMethod(dynamic_cast<QObject*>(window->tools(0)[0]), "bcDlg");
    EXPECT_TRUE(disabled);
    EXPECT_EQ(result, 0);
}

} // namespace
