#include "apps/vyk3d/vyk3d/frame/edit_commands.h"

#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_edit_handler.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow_p.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>

namespace {

bool clipboardHoldsImage()
{
    const QClipboard* clipboard = QApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    return data && data->hasImage() && !clipboard->image(QClipboard::Clipboard).isNull();
}

} // namespace

VEditCommands::VEditCommands(VMainWindow* window, VMainWindowPrivate* d)
    : QObject(window)
    , d(d)
{
}

void VEditCommands::editCut()
{
    VImageEditHandler* handler = d->document->editHandler();
    if (!handler->canCut())
        return;
    VChangeBracket change(d->document, VChangeAll);
    handler->cut();
}

void VEditCommands::editCopy()
{
    VImageEditHandler* handler = d->document->editHandler();
    if (handler->canCopy())
        handler->copy();
}

void VEditCommands::editPaste()
{
    VImageEditHandler* handler = d->document->editHandler();
    if (!handler->canPaste())
        return;
    VChangeBracket change(d->document, VChangeAll);
    handler->paste();
}

void VEditCommands::editPasteAsNew()
{
    VImageEditHandler* handler = d->document->editHandler();
    if (!handler->canPasteAsNew())
        return;
    VChangeBracket change(d->document, VChangeAll);
    handler->pasteAsNew();
}

void VEditCommands::editDelete()
{
    VImageEditHandler* handler = d->document->editHandler();
    if (!handler->canDelete())
        return;
    VChangeBracket change(d->document, VChangeAll);
    handler->deleteImage();
}

void VEditCommands::updateClipboardActions()
{
    const bool image = clipboardHoldsImage();
    d->enable(Paste, image);
    d->enable(PasteAsNew, image);
}
