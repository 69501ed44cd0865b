#include "image_edit_handler.h"

#include "cmd_image_changed.h"
#include "cmd_remove_image.h"
#include "document.h"
#include "image_list.h"
#include "libvqt/vqtcore/image_interfaces.h"

#include "libvqt/vqtcore/image_bridge.h"
#include "libvyk/image.h"
#include "libvyk/image_file.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QObject>

namespace {

constexpr int kMaskByte = 3;

// The clipboard's picture; null when there is none, it is empty or larger than any decoder takes.
QImage clipboardPicture()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    if (!data || !data->hasImage())
        return QImage();
    const QImage picture = clipboard->image(QClipboard::Clipboard);
    if (picture.isNull() || int64_t(picture.width()) * picture.height() > vyk_image_get_max_pixels())
        return QImage();
    return picture;
}

Vyk3dApp::IImageData* dataOf(Vyk3dApp::IImage* image)
{
    return dynamic_cast<Vyk3dApp::IImageData*>(image);
}

} // namespace

struct VImageEditHandler::Data {
    VDocument* document = nullptr;
};

VImageEditHandler::VImageEditHandler(VDocument* document)
    : d_(new Data)
{
    d_->document = document;
}

VImageEditHandler::~VImageEditHandler()
{
    delete d_;
}

bool VImageEditHandler::canCut()
{
    return d_->document->imageList()->canCut();
}

void VImageEditHandler::cut()
{
    if (!copyCurrent())
        return;
    d_->document->addCommand(new VCmdRemoveImage(d_->document, d_->document->imageList()->current()));
}

bool VImageEditHandler::canCopy()
{
    return d_->document->imageList()->canCopy();
}

void VImageEditHandler::copy()
{
    copyCurrent();
}

bool VImageEditHandler::copyCurrent()
{
    Vyk3dApp::IImage* image = d_->document->imageList()->current();
    Vyk3dApp::IImageData* data = image ? dataOf(image) : nullptr;
    if (!data)
        return false;
    Vyk3dApp::PixelLoan pixels(data);
    if (!pixels)
        return false;
    const QImage picture = VqtImageBridge(pixels.get()).toQImage();
    pixels.reset();
    if (picture.isNull())
        return false;
    // The mask byte sits where a picture keeps its alpha: the clipboard gets an opaque picture.
    QGuiApplication::clipboard()->setImage(
        picture.convertToFormat(QImage::Format_RGB32), QClipboard::Clipboard);
    return true;
}

bool VImageEditHandler::canPaste()
{
    return d_->document->imageList()->canPaste() && !clipboardPicture().isNull();
}

void VImageEditHandler::paste()
{
    const QImage picture = clipboardPicture();
    if (picture.isNull())
        return;
    VDocument* document = d_->document;
    VChangeBracket change(document, VChangePixels | VChangeMasks);
    if (Vyk3dApp::IImage* image = document->imageList()->current()) {
        Vyk3dApp::PixelLoan pixels(dataOf(image));
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
        if (pixels && rgb.width() == image->width() && rgb.height() == image->height()) {
            // The picture's colours with the image's own mask bytes.
            VykImage* masks = vyk_image_extract_channel(pixels.get(), kMaskByte);
            VqtImageBridge bridge(rgb);
            VykImage* replaced = bridge.takeImage();
            if (replaced && masks)
                vyk_image_insert_channel(replaced, masks, kMaskByte);
            vyk_image_free(masks);
            pixels.reset();
            if (replaced)
                document->addCommand(new VCmdImageChanged(document, image, replaced, true, true));
        } else {
            pixels.reset();
            document->addImage(picture,
                QCoreApplication::translate("VImageEditHandler", "Pasted image", "ACN_Paste:Pasted"));
        }
    }
}

bool VImageEditHandler::canPasteAsNew()
{
    return !clipboardPicture().isNull();
}

void VImageEditHandler::pasteAsNew()
{
    const QImage picture = clipboardPicture();
    if (picture.isNull())
        return;
    d_->document->addImage(
        picture, QCoreApplication::translate("VImageEditHandler", "Pasted image", "ACN_PasteAsNew:Pasted"));
}

bool VImageEditHandler::canDelete()
{
    return d_->document->imageList()->canDelete();
}

void VImageEditHandler::deleteImage()
{
    if (Vyk3dApp::IImage* image = d_->document->imageList()->current())
        d_->document->addCommand(new VCmdRemoveImage(d_->document, image));
}

namespace {

// Ties the handler to the document's lifetime.
class EditHandlerHolder : public QObject
{
public:
    explicit EditHandlerHolder(VDocument* document)
        : QObject(document)
        , handler(document)
    {
    }

    VImageEditHandler handler;
};

} // namespace

VImageEditHandler* VDocument::editHandler()
{
    for (QObject* child : children()) {
        if (auto* holder = dynamic_cast<EditHandlerHolder*>(child))
            return &holder->handler;
    }
    return &(new EditHandlerHolder(this))->handler;
}
