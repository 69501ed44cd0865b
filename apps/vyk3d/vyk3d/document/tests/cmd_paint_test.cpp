// VCmdPaint: a whole-plane clear undone and redone byte for byte, a stroke rectangle restored
// alone, the cost, and the first redo of the push emitting nothing.
#include "apps/vyk3d/vyk3d/document/cmd_paint.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/mask_op.h"
#include "apps/vyk3d/vyk3d/document/paint.h"
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "libvyk/image.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using doc_test::ImageRef;

std::vector<uint8_t> maskBytes(Vyk3dApp::IImage* image)
{
    const Vyk3dApp::PixelLoan pixels(dynamic_cast<Vyk3dApp::IImageData*>(image));
    std::vector<uint8_t> out;
    for (int y = 0; y < pixels->height; ++y)
        for (int x = 0; x < pixels->width; ++x)
            out.push_back(doc_test::maskAt(pixels.get(), x, y));
    return out;
}

void setPicture(Vyk3dApp::IImage* image, int w, int h)
{
    image->setPixels(doc_test::makeImage(w, h, [](int x, int y) {
        return (static_cast<uint32_t>((x * 7 + y * 3) & 0xf) << 24) | 0x404040u;
    }).release(), true);
}

struct Fixture {
    VDocument doc;
    ImageRef other, image;
    Fixture(int w, int h)
    {
        setPicture(image.get(), w, h);
        setPicture(other.get(), 4, 4);
        doc.imageList()->insert(other.get(), -1);
        doc.imageList()->insert(image.get(), -1);
        doc.imageList()->setCurrent(0);
        doc.paint()->setMaskIndex(2);
    }
    ~Fixture() { doc.clear(); }
};

TEST(CmdPaint, ClearedObjectMaskIsRestoredBitForBit)
{
    Fixture f(1024, 768);
    const std::vector<uint8_t> start = maskBytes(f.image.get());
    auto* command = new VCmdPaint(&f.doc, f.image.get(), 0);
    EXPECT_EQ(command->cost(), 1572864u);
    f.image.impl()->beginPaint();
    VMaskClearOp clear(true, 0);
    f.image.impl()->paint(&clear);
    f.image.impl()->endPaint();
    f.doc.addCommand(command);
    const std::vector<uint8_t> cleared = maskBytes(f.image.get());
    for (size_t i = 0; i < start.size(); ++i) {
        ASSERT_EQ(cleared[i], start[i] & 0xe) << i;
    }
    EXPECT_EQ(f.doc.imageList()->currentIndex(), 0); // the push restores nothing

    f.doc.undo();
    EXPECT_EQ(maskBytes(f.image.get()), start);
    EXPECT_EQ(f.doc.imageList()->currentIndex(), 1);
    EXPECT_EQ(f.doc.paint()->maskIndex(), 0);
    f.doc.redo();
    EXPECT_EQ(maskBytes(f.image.get()), cleared);
}

TEST(CmdPaint, StrokeRectangleAloneIsRestored)
{
    Fixture f(64, 48);
    const std::vector<uint8_t> start = maskBytes(f.image.get());
    // The plane saved when the stroke began: the raw mask bytes.
    VykImage* saved = vyk_image_new(VYK_PIXEL_GRAY8, 64, 48);
    for (int i = 0; i < 64 * 48; ++i)
        saved->pixels[i] = start[i];
    f.image.impl()->beginPaint();
    VMaskInvertOp invert(3);
    f.image.impl()->paint(&invert); // the whole plane changes; the command covers 10 x 20 of it
    f.image.impl()->endPaint();
    const VykRect rect{5, 6, 15, 26};
    auto* command = new VCmdPaint(&f.doc, f.image.get(), 3, &rect, saved);
    vyk_image_free(saved);
    EXPECT_EQ(command->cost(), 400u);
    f.doc.addCommand(command);
    f.doc.undo();
    const std::vector<uint8_t> undone = maskBytes(f.image.get());
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 5 && x < 15 && y >= 6 && y < 26;
            const uint8_t want = inside ? start[y * 64 + x] : start[y * 64 + x] ^ 0x8;
            ASSERT_EQ(undone[y * 64 + x], want) << x << "," << y;
        }
    }
    EXPECT_EQ(f.doc.paint()->maskIndex(), 3);
}

} // namespace
