// VImageIcon: the thumbnail of one photograph at a requested size, kept until the photograph or
// the kind of preview changes.
//
// The icon shows one of the image's three previews (0 the plain picture, 1 the calibration view,
// 2 the mask view, chosen by the document per work step) fitted into the requested box with the
// preview's aspect ratio. A thumbnail that fills the box exactly is cached until the next change;
// one of another aspect ratio is made again at every request. Every change of the image (pixels,
// the four mask bits, calibration), of the icon index or of the mask index marks the icon dirty
// and emits changedSignal() with the icon's thumbnail interface.
//
// Ownership: a component born with one reference (the creator's); it holds one reference on its
// image. thumbnail() returns a pixmap the icon keeps; the interface's pixmap() returns a new one
// for the caller, as every thumbnail interface does. Created directly or by class ID
// (CLSID_VImageIcon, registered before main).
// Threads: GUI thread; the image's signals must reach it there (the previews are pixmaps).
#pragma once

#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/voxel.h"
#include "component/guid.h"
#include "component/signal.h"
#include "component/unknown.h"
#include "libvqt/vqtcore/image_interfaces.h"

class QPixmap;

inline constexpr GUID CLSID_VImageIcon
    = { 0xBBFF094E, 0x0607, 0x471E, { 0x9F, 0xBA, 0xD1, 0x14, 0x7F, 0xA3, 0x46, 0xD9 } };

class VImageIcon : public virtual Vcom::IUnknown, public virtual Vyk3dApp::IThumbnail, public Vcom::Slots<>
{
public:
    VImageIcon();
    ~VImageIcon() override;

    // Vcom::IUnknown and Vyk3dApp::IThumbnail only.
    bool QueryInterface(const GUID& interfaceId, void** out) override;
    const char* className() override;
    const GUID* classId() override;

    // Vyk3dApp::IThumbnail: a new copy of thumbnail(w, h) for the caller, null when there is none.
    QPixmap* pixmap(int w, int h) override;
    Vcom::Signal<Vyk3dApp::IThumbnail*>* changedSignal() override;

    // The cached thumbnail fitted into w x h, owned by the icon and valid until the next request
    // or change; null without an image, or when the preview or the box has no pixels.
    const QPixmap* thumbnail(int w, int h);

    // Null allowed. Always marks the icon dirty and announces the change.
    void setImage(Vyk3dApp::IImage* image);
    Vyk3dApp::IImage* image() const;
    // 0 plain picture, 1 calibration view, 2 mask view; the same value again changes nothing.
    void setIconIndex(int index);
    int iconIndex() const;
    // The mask bit the image's mask view shows; the same value again changes nothing.
    void setMaskIndex(int index);
    int maskIndex() const;

private:
    struct Data;
    Data* d_;

    void onImageChanged(Vyk3dApp::IImage* image);
    void changed();
};
