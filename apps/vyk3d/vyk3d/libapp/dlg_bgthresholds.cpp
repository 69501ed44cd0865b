/*
 * Implements the background thresholds dialog as a Vcom component over an IImagePixels target.
 * setTarget keeps a private copy of the target's pixels and points the preview canvas at the
 * target. Each call of changed copies that saved copy again, maps every byte through the table
 * built by thresholdTable, and hands the result to the target. reject puts the saved pixels back
 * before dropping the target. The Private block owns the target reference, the saved image, the
 * canvas and the two dialog signals.
 */
#include "apps/vyk3d/vyk3d/libapp/dlg_bgthresholds.h"

#include "libvqt/vqt/2d_wgt.h"
#include "libvqt/vqt/help.h"
#include "libvqt/vqt/image_canvas.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvyk/image.h"
#include "ui_dlg_bgthresholds_base.h"

#include <algorithm>
#include <cstring>

namespace App {

// Example for bg 50 and fg 100: byte 75 gives 255 * 25 / 50 = 127, byte 51 gives 5, byte 99 gives
// 249. For bg 200 and fg 100, fg is raised to 200, so the table is a plain step at 200.
void thresholdTable(int bg, int fg, uint8_t table[256])
{
    bg = std::max(bg, 0);
    fg = std::min(fg, 255);
    // With equal bounds every byte goes to one of the first two branches, so the division never
    // sees fg - bg of zero.
    if (fg < bg)
        fg = bg;
    for (int i = 0; i < 256; ++i) {
        if (i < bg)
            table[i] = 0;
        else if (i >= fg)
            table[i] = 255;
        else
            table[i] = uint8_t(255 * (i - bg) / (fg - bg));
    }
}

namespace {

// A deep copy in the same format (palette included), or null.
VykImage* copyOf(const VykImage* image)
{
    // Made in the source's own format and size, so the pixel bytes can be copied over unchanged; a
    // failed allocation gives null, and changed then does nothing.
    VykImage* copy = vyk_image_new(image->format, image->width, image->height);
    if (!copy)
        return nullptr;
    vyk_image_set_pixels(copy, image->pixels, image->format);
    if (image->palette)
        vyk_image_set_palette(copy, image->palette);
    return copy;
}

size_t byteCount(const VykImage* image)
{
    // Width times height times the value in the format's top four bits; changed uses this as the
    // number of pixel bytes. An 8 x 8 image with 4 there gives 256.
    return size_t(image->width) * size_t(image->height) * size_t(image->format >> 28);
}

} // namespace

// target is the one reference the dialog holds. saved is the pixel copy taken when the target was
// set; it is owned here and freed by dropSaved. canvas is deleted by the destructor.
struct BgThresholdsDlg::Private {
    Vcom::Ref<IImagePixels> target;
    VykImage* saved = nullptr;
    Vcom::Signal<Vcom::IDialog*> first;
    Vcom::Signal<Vcom::IDialog*> second;
    VqtImageCanvas* canvas = nullptr;

    void dropTarget() { target.reset(); }
    void dropSaved()
    {
        vyk_image_free(saved);
        saved = nullptr;
    }
};

BgThresholdsDlg::BgThresholdsDlg(QWidget* parent, const char* name)
    : BgThresholdsDlgBase(parent, name, false)
    , d(new Private)
{
    // Only a top-level dialog takes its parent's icon.
    if (parent && isWindow())
        setWindowIcon(parent->windowIcon());
    // The canvas is made a child of the preview widget, yet the destructor deletes it itself after
    // detaching it.
    d->canvas = new VqtImageCanvas(ui->Preview2dWgt, "canvas");
    ui->Preview2dWgt->setCanvas(d->canvas);
    // The base makes the sliders drive the spin boxes; a typed value moves its slider too.
    connect(ui->SpinBoxBackground, &QSpinBox::valueChanged, ui->SliderBackground, &QSlider::setValue);
    connect(ui->SpinBoxForeground, &QSpinBox::valueChanged, ui->SliderForeground, &QSlider::setValue);
    // The dialog stays disabled until setTarget gets a component that offers IImagePixels.
    setEnabled(false);
}

BgThresholdsDlg::~BgThresholdsDlg()
{
    // The widget and the canvas let go of each other and of the image source before the canvas is
    // deleted. The target is then dropped without restoring its pixels.
    ui->Preview2dWgt->setCanvas(nullptr);
    d->canvas->setImageSource(nullptr);
    delete d->canvas;
    d->dropTarget();
    d->dropSaved();
    delete d;
}

bool BgThresholdsDlg::QueryInterface(const GUID& interfaceId, void** out)
{
    if (Vcom::guidEquals(interfaceId, Vcom::IID_IUnknown))
        return offerInterface(static_cast<Vcom::IUnknown*>(this), out);
    if (Vcom::guidEquals(interfaceId, Vcom::IID_IDialog))
        return offerInterface(static_cast<Vcom::IDialog*>(this), out);
    return refuseInterface(out);
}

const char* BgThresholdsDlg::className()
{
    return "BgThresholdsDlg";
}

const GUID* BgThresholdsDlg::classId()
{
    return &CLSID_BgThresholdsDlg;
}

// Setting the held target again returns at once, so the pixels saved the first time stay the ones
// Cancel restores. A target without IImagePixels leaves no target, no saved copy, an empty preview
// and a disabled dialog.
void BgThresholdsDlg::setTarget(Vcom::IUnknown* target)
{
    // Components are compared by identity, their Vcom::IUnknown pointer.
    if (target && d->target && static_cast<Vcom::IUnknown*>(d->target.get()) == target)
        return;
    if (!target && !d->target)
        return;
    setEnabled(false);
    d->dropTarget();
    d->dropSaved();
    d->target = Vcom::query<IImagePixels>(target, IID_IImagePixels);
    if (d->target) {
        // The loan gives access to the pixels only inside this statement, and the copy is taken
        // within it. If the loan or the copy fails, saved stays null and changed will not apply
        // anything.
        if (const Vyk3dApp::PixelLoan pixels(d->target.get()); pixels)
            d->saved = copyOf(pixels.get());
    }
    d->canvas->setImageSource(d->target.get());
    // Runs after the new source is set, so the fit uses the new image, or none.
    ui->Preview2dWgt->setZoomFit();
    if (d->target)
        setEnabled(true);
}

int BgThresholdsDlg::exec()
{
    return QDialog::exec();
}

void BgThresholdsDlg::hide()
{
    QDialog::hide();
}

Vcom::Signal<Vcom::IDialog*>* BgThresholdsDlg::firstSignal()
{
    return &d->first;
}

Vcom::Signal<Vcom::IDialog*>* BgThresholdsDlg::secondSignal()
{
    return &d->second;
}

void BgThresholdsDlg::qslotButtonHelpClicked()
{
    // Shows the help topic whose key is translated for the current language.
    VqtHelp::instance()->showTopic(Vqt::translate("DLG_BgThresholds:HELP"), 1);
}

// The sliders are read first, and the work starts from a fresh copy of saved each time, so results
// never build on one another. For example, 30/90 and then 30/40 gives the ramp 30/40 applied to
// the original pixels.
void BgThresholdsDlg::changed()
{
    const int bg = ui->SliderBackground->value();
    const int fg = ui->SliderForeground->value();
    // Nothing is applied without a target, or when no pixels could be saved for it.
    if (!d->target || !d->saved)
        return;
    VykImage* copy = copyOf(d->saved);
    if (!copy)
        return;
    uint8_t table[256];
    thresholdTable(bg, fg, table);
    // Every byte of every pixel, a fourth channel included.
    uint8_t* bytes = copy->pixels;
    const size_t count = byteCount(copy);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = table[bytes[i]];
    // The copy belongs to this method and is freed as soon as the target has been handed it.
    d->target->replacePixels(copy);
    vyk_image_free(copy);
}

// Cancel, Escape and closing the window all reach this method through QDialog. The preview is
// detached first, then the saved pixels are written back, and only then is the target dropped.
void BgThresholdsDlg::reject()
{
    d->canvas->setImageSource(nullptr);
    if (d->target) {
        if (d->saved)
            d->target->replacePixels(d->saved);
        d->dropTarget();
    }
    QDialog::reject();
}

} // namespace App
