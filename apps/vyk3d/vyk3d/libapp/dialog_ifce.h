// The component interfaces of the dialog library: Vcom::IDialog, through which every dialog made
// by name is handed out, and App::IImagePixels, the target the background thresholds dialog
// needs; with the class IDs the dialogs register under.
//
// A dialog's caller owns the one reference App::createDialog hands out; releasing the last
// reference destroys the dialog and its window. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "component/guid.h"
#include "component/signal.h"
#include "component/unknown.h"
#include "libvqt/vqtcore/image_interfaces.h"

#include <QtPlugin>

struct VykImage;

namespace Vcom {

inline constexpr GUID IID_IDialog
    = { 0x7C1FB0B8, 0x6F80, 0x4D09, { 0x81, 0x17, 0x79, 0x70, 0x9A, 0xCC, 0x36, 0x99 } };

class IDialog : public virtual IUnknown
{
public:
    // Hands the dialog the component it works on (null allowed); the dialog is enabled only while
    // the target offers the interface the dialog needs.
    virtual void setTarget(IUnknown* target) = 0;
    // Runs the dialog modally: 1 when accepted, 0 when rejected.
    virtual int exec() = 0;
    virtual void hide() = 0;
    // Two signals for the dialog's clients. Nothing in the program connects to them or emits
    // them; they carry the dialog.
    virtual Signal<IDialog*>* firstSignal() = 0;
    virtual Signal<IDialog*>* secondSignal() = 0;
};

} // namespace Vcom

Q_DECLARE_INTERFACE(Vcom::IDialog, "Vcom::IDialog")

namespace App {

inline constexpr GUID IID_IImagePixels
    = { 0x77569644, 0xE292, 0x4373, { 0xA9, 0x98, 0x45, 0x51, 0x20, 0x72, 0x54, 0xB8 } };

// Pixels that can be read (Vyk3dApp::IImageData) and replaced.
class IImagePixels : public virtual Vcom::IUnknown, public virtual Vyk3dApp::IImageData
{
public:
    // Replaces the pixels by a copy of image; the caller keeps image.
    virtual void replacePixels(const VykImage* image) = 0;
};

// The thresholds and brightness-contrast dialogs share one class ID; the brightness-contrast
// dialog registers last, so creation by that ID yields it.
inline constexpr GUID CLSID_BcDlg
    = { 0x6EE7B02F, 0xE93D, 0x4E56, { 0xB5, 0x8C, 0x5F, 0x1F, 0x30, 0x31, 0x32, 0x73 } };
inline constexpr GUID CLSID_BgThresholdsDlg = CLSID_BcDlg;
inline constexpr GUID CLSID_RgbDlg
    = { 0x7B3A6041, 0xAB94, 0x47CB, { 0xA8, 0x00, 0x89, 0x12, 0xEE, 0x7B, 0x2D, 0xE0 } };

} // namespace App
