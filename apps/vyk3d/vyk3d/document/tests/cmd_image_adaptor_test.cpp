// The edit adaptor and its manager: a pen stroke recorded as one paint command with the pen's
// icon, strokes that change nothing and cancelled strokes recorded as nothing, adjustments as one
// image command, and the manager's signals on a new current image.
#include "apps/vyk3d/vyk3d/document/cmd_image_adaptor.h"
#include "apps/vyk3d/vyk3d/document/cmd_image_adaptor_manager.h"
#include "apps/vyk3d/vyk3d/document/cmd_image_changed.h"
#include "apps/vyk3d/vyk3d/document/cmd_paint.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/mask_op.h"
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "libvqt/vqtcore/undo_command.h"
#include "libvqt/vqtcore/undo_stack.h"
#include "libvyk/image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using doc_test::ImageRef;

std::vector<uint8_t> pixelBytes(Vyk3dApp::IImage* image)
{
    const Vyk3dApp::PixelLoan pixels(dynamic_cast<Vyk3dApp::IImageData*>(image));
    return std::vector<uint8_t>(pixels->pixels, pixels->pixels + pixels->width * pixels->height * 4);
}

struct Edit {
    VDocument doc;
    ImageRef image;
    VCmdImageAdaptor* adaptor = new VCmdImageAdaptor;

    Edit()
    {
        image->setPixels(doc_test::makeImage(10, 10, [](int x, int) { return x < 5 ? 0xff406080u : 0x00406080u; }).release(), true);
        doc.imageList()->insert(image.get(), -1);
        adaptor->setImage(image.get());
        adaptor->setDocument(&doc);
    }
    ~Edit()
    {
        adaptor->Release();
        doc.clear();
    }
    QList<QtCommand*> commands() const { return doc.undoStack()->undoCommands(); }
};

TEST(CmdImageAdaptor, PenStrokePushesOnePaintCommandWithThePensIcon)
{
    Edit e;
    const std::vector<uint8_t> before = pixelBytes(e.image.get());
    e.adaptor->beginPaint();
    VMaskPenOp pen(QRect(0, 0, 10, 10), false, 0);
    e.adaptor->paint(&pen);
    e.adaptor->endPaint();
    ASSERT_EQ(e.commands().size(), 1);
    auto* command = qobject_cast<VCmdPaint*>(e.commands().front());
    ASSERT_NE(command, nullptr);
    QtCommand withPenIcon(QStringLiteral("x"));
    withPenIcon.setIcon(pen.icon());
    EXPECT_EQ(command->icon().toImage(), withPenIcon.icon().toImage());
    EXPECT_LE(command->cost(), 200u);
    e.doc.undo();
    EXPECT_EQ(pixelBytes(e.image.get()), before);
}

TEST(CmdImageAdaptor, StrokesChangingNothingOrCancelledPushNothing)
{
    Edit e;
    const std::vector<uint8_t> before = pixelBytes(e.image.get());
    // Painting bit 0 where it is already set.
    e.adaptor->beginPaint();
    VMaskPenOp same(QRect(0, 0, 4, 4), false, 0);
    e.adaptor->paint(&same);
    e.adaptor->endPaint();
    EXPECT_TRUE(e.commands().isEmpty());

    e.adaptor->beginPaint();
    VMaskPenOp erase(QRect(0, 0, 10, 10), true, 0);
    e.adaptor->paint(&erase);
    e.adaptor->cancelPaint();
    EXPECT_TRUE(e.commands().isEmpty());
    EXPECT_EQ(pixelBytes(e.image.get()), before);
}

TEST(CmdImageAdaptor, AdjustmentPushesOneImageCommand)
{
    Edit e;
    const std::vector<uint8_t> before = pixelBytes(e.image.get());
    auto* adjust = static_cast<Vyk3dApp::IImageAdjust*>(e.adaptor);
    adjust->beginAdjust();
    adjust->brightnessContrast(20, 0);
    adjust->rgb(10, 0, 0, 50);
    adjust->endAdjust();
    ASSERT_EQ(e.commands().size(), 1);
    EXPECT_NE(qobject_cast<VCmdImageChanged*>(e.commands().front()), nullptr);
    const std::vector<uint8_t> after = pixelBytes(e.image.get());
    EXPECT_NE(after, before);
    for (size_t i = 3; i < after.size(); i += 4)
        ASSERT_EQ(after[i], before[i]); // the mask is never adjusted
    e.doc.undo();
    EXPECT_EQ(pixelBytes(e.image.get()), before);
    e.doc.redo();
    EXPECT_EQ(pixelBytes(e.image.get()), after);
}

struct AdaptorLog : Vcom::Slots<> {
    void onAdjust(Vyk3dApp::IImageAdjust* a) { names.push_back(a ? "adjust" : "adjust null"); }
    void onPaint(Vyk3dApp::IImagePaint* p) { names.push_back(p ? "paint" : "paint null"); }
    std::vector<std::string> names;
};

TEST(CmdImageAdaptor, ManagerAnnouncesAdjustThenPaintOnANewCurrentImage)
{
    VDocument doc;
    AdaptorLog log;
    doc.imageAdaptorManager()->adjustAdaptorChangedSignal()->connect(&log, &AdaptorLog::onAdjust);
    doc.imageAdaptorManager()->paintAdaptorChangedSignal()->connect(&log, &AdaptorLog::onPaint);
    ImageRef image;
    image->setPixels(doc_test::makeImage(4, 4, [](int, int) { return 0u; }).release(), true);
    doc.imageList()->insert(image.get(), -1);
    doc.imageList()->setCurrent(0);
    doc.imageList()->setCurrent(-1);
    EXPECT_EQ(log.names, (std::vector<std::string>{"adjust", "paint", "adjust null", "paint null"}));
    doc.clear();
}

} // namespace
