// VImageEditHandler: the Cut, Copy, Paste, Paste as new and Delete actions on the current image,
// exchanging it with the system clipboard as a picture. A pasted picture of the image's size
// replaces its colours and keeps its masks (one undo step); any other picture becomes a new
// image. Removal goes through the undoable remove command.
//
// Ownership: the document owns the handler (VDocument::editHandler). GUI thread only.
#pragma once

class QImage;
class VDocument;

class VImageEditHandler
{
public:
    explicit VImageEditHandler(VDocument* document);
    virtual ~VImageEditHandler();
    VImageEditHandler(const VImageEditHandler&) = delete;
    VImageEditHandler& operator=(const VImageEditHandler&) = delete;

    virtual bool canCut();
    virtual void cut();
    virtual bool canCopy();
    virtual void copy();
    virtual bool canPaste();
    virtual void paste();
    virtual bool canPasteAsNew();
    virtual void pasteAsNew();
    virtual bool canDelete();
    // Requires a current image (canDelete).
    virtual void deleteImage();

private:
    // Puts the current image on the clipboard; false when there is none or it has no pixels.
    bool copyCurrent();

    struct Data;
    Data* d_;
};
