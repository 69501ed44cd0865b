// The edit handler through the X server's clipboard: copy read back by another program, paste
// onto the image or as a new image, cut and undo, and the cases that change nothing.
#include "apps/vyk3d/vyk3d/document/image_edit_handler.h"
#include "apps/vyk3d/vyk3d/document/tests/doc_test_support.h"
#include "apps/vyk3d/vyk3d/document/tests/project_support.h"
#include "libvqt/vqt/tests/support/vqt_test_support.h"
#include "libvqt/vqtcore/undo_stack.h"
#include "libvyk/image_file.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>

namespace {

using namespace project_test;

// Pixels of image i as BGRA bytes.
std::vector<uint8_t> pixelsOf(Vyk3dApp::IImage* image)
{
    const Vyk3dApp::PixelLoan pixels(dynamic_cast<Vyk3dApp::IImageData*>(image));
    return std::vector<uint8_t>(pixels->pixels, pixels->pixels + size_t(pixels->width) * pixels->height * 4);
}

void putOnClipboard(const QImage& picture)
{
    QGuiApplication::clipboard()->setImage(picture);
    ASSERT_TRUE(vqt_test::waitFor([] { return QGuiApplication::clipboard()->mimeData()->hasImage(); }));
}

class EditHandler : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QGuiApplication::clipboard()->clear();
        fillDocument(doc, 2, { QStringLiteral("turntable") }, 32, 24, 4, 8);
        doc.imageList()->setCurrent(1);
        handler = doc.editHandler();
    }
    VDocument doc;
    VImageEditHandler* handler = nullptr;
};

TEST_F(EditHandler, CopyPutsTheImageOnTheClipboardAsAPng)
{
    EXPECT_FALSE(handler->canPasteAsNew());
    ASSERT_TRUE(handler->canCopy());
    handler->copy();
    QCoreApplication::processEvents();
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), { "-selection", "clipboard", "-t", "image/png", "-o" });
    // The clipboard owner is this process: serve its requests while xclip waits.
    ASSERT_TRUE(vqt_test::waitFor([&] { return xclip.state() == QProcess::NotRunning; }));
    const QImage png = QImage::fromData(xclip.readAllStandardOutput(), "PNG");
    EXPECT_EQ(xclip.readAllStandardError(), QByteArray());
    ASSERT_FALSE(png.isNull());
    ASSERT_EQ(png.size(), QSize(32, 24));
    const std::vector<uint8_t> pixels = pixelsOf(doc.imageList()->current());
    for (int y = 0; y < 24; y += 5) {
        for (int x = 0; x < 32; x += 3) {
            const QRgb c = png.pixel(x, y);
            const uint8_t* p = &pixels[(size_t(y) * 32 + x) * 4];
            EXPECT_EQ(qBlue(c), p[0]);
            EXPECT_EQ(qGreen(c), p[1]);
            EXPECT_EQ(qRed(c), p[2]);
        }
    }
    EXPECT_TRUE(handler->canPaste());
    EXPECT_TRUE(handler->canPasteAsNew());
}

TEST_F(EditHandler, PasteOfTheSameSizeReplacesColoursKeepsMasksInOneUndoStep)
{
    Vyk3dApp::IImage* image = doc.imageList()->current();
    const std::vector<uint8_t> before = pixelsOf(image);
    putOnClipboard(picture(32, 24, 99));
    const int commands = int(doc.undoStack()->undoCommands().size());
    handler->paste();
    EXPECT_EQ(int(doc.undoStack()->undoCommands().size()), commands + 1);
    EXPECT_EQ(doc.imageList()->count(), 2);
    const std::vector<uint8_t> after = pixelsOf(image);
    const QImage expected = picture(32, 24, 99);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 32; ++x) {
            const size_t at = (size_t(y) * 32 + x) * 4;
            const QRgb c = expected.pixel(x, y);
            ASSERT_EQ(after[at], qBlue(c));
            ASSERT_EQ(after[at + 2], qRed(c));
            ASSERT_EQ(after[at + 3], before[at + 3]) << x << "," << y;
        }
    }
    doc.undo();
    EXPECT_EQ(pixelsOf(image), before);
}

TEST_F(EditHandler, OtherSizesAndPasteAsNewAddImages)
{
    putOnClipboard(picture(20, 10, 3));
    Vyk3dApp::IImage* current = doc.imageList()->current();
    const std::vector<uint8_t> before = pixelsOf(current);
    handler->paste();
    ASSERT_EQ(doc.imageList()->count(), 3);
    EXPECT_EQ(pixelsOf(current), before);
    Vyk3dApp::IImage* added = doc.imageList()->at(2);
    EXPECT_EQ(added->width(), 20);
    const QString pasted
        = QCoreApplication::translate("VImageEditHandler", "Pasted image", "ACN_Paste:Pasted");
    EXPECT_EQ(QString::fromUtf8(dynamic_cast<Vcom::IName*>(added)->getName().c_str()), pasted);

    handler->pasteAsNew();
    ASSERT_EQ(doc.imageList()->count(), 4);
    EXPECT_EQ(doc.imageList()->at(3)->height(), 10);
    // Paste and Paste as new name the image alike.
    EXPECT_EQ(QString::fromUtf8(dynamic_cast<Vcom::IName*>(doc.imageList()->at(3))->getName().c_str()), pasted);
}

TEST_F(EditHandler, CutThenUndoBringsTheImageBackAtItsPosition)
{
    Vyk3dApp::IImage* image = doc.imageList()->current();
    image->AddRef();
    ASSERT_TRUE(handler->canCut());
    handler->cut();
    EXPECT_EQ(doc.imageList()->count(), 1);
    EXPECT_TRUE(handler->canPasteAsNew());
    doc.undo();
    ASSERT_EQ(doc.imageList()->count(), 2);
    EXPECT_EQ(doc.imageList()->at(1), image);
    image->Release();

    ASSERT_TRUE(handler->canDelete());
    doc.imageList()->setCurrent(0);
    handler->deleteImage();
    EXPECT_EQ(doc.imageList()->count(), 1);
}

TEST_F(EditHandler, NothingChangesWithoutImagePictureOrPixels)
{
    const int commands = int(doc.undoStack()->undoCommands().size());
    // No picture on the clipboard.
    EXPECT_FALSE(handler->canPaste());
    handler->paste();
    handler->pasteAsNew();
    EXPECT_EQ(doc.imageList()->count(), 2);

    // No current image.
    putOnClipboard(picture(32, 24, 5));
    doc.imageList()->setCurrent(-1);
    EXPECT_FALSE(handler->canPaste());
    EXPECT_FALSE(handler->canCopy());
    handler->paste();
    handler->copy();
    handler->cut();
    EXPECT_EQ(doc.imageList()->count(), 2);

    // An image without pixels: nothing copied, nothing removed.
    doc_test::ImageRef empty;
    doc.addImage(empty.get());
    doc.imageList()->setCurrent(2);
    QGuiApplication::clipboard()->clear();
    const int withEmpty = int(doc.undoStack()->undoCommands().size());
    handler->cut();
    EXPECT_EQ(doc.imageList()->count(), 3);
    EXPECT_EQ(int(doc.undoStack()->undoCommands().size()), withEmpty);
    EXPECT_FALSE(handler->canPasteAsNew());
    EXPECT_EQ(withEmpty, commands + 1);
}

TEST_F(EditHandler, PicturesBeyondTheImageSizeCapAreRefused)
{
    putOnClipboard(picture(32, 24, 7));
    const int64_t cap = vyk_image_get_max_pixels();
    vyk_image_set_max_pixels(32 * 24 - 1);
    EXPECT_FALSE(handler->canPaste());
    EXPECT_FALSE(handler->canPasteAsNew());
    handler->paste();
    handler->pasteAsNew();
    vyk_image_set_max_pixels(cap);
    EXPECT_EQ(doc.imageList()->count(), 2);
    EXPECT_TRUE(handler->canPasteAsNew());
}

} // namespace
