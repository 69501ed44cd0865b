/*
 * Implements the image icon: fitted thumbnails of one image's previews, cached in a pixmap the
 * icon owns. thumbnail() fetches the preview that the icon index picks, fits it into the requested
 * box with fitInto, and keeps the result until the dirty flag or a different size discards it.
 * setImage connects six of the image's change signals to changed(). changed() is also called by
 * the setters; it sets the dirty flag and then emits the icon's own signal.
 */
#include "apps/vyk3d/vyk3d/imagelist/image_icon.h"

#include "component/registry.h"

#include <QImage>
#include <QPixmap>

#include <cstdint>

namespace {

// Lives in this file, beside the class it makes: whatever uses the icon links this object and with
// it the registration.
const Vcom::CRegistrar imageIconRegistrar(CLSID_VImageIcon, &Vcom::classFactory<VImageIcon>);

// The size that fits into (w, h) with the aspect ratio of pw x ph, in integer arithmetic whose
// divisions truncate. All four are positive.
void fitInto(int pw, int ph, int w, int h, int* tw, int* th)
{
    // A wider-than-tall preview fills the width first: 1024 x 768 into 192 x 144 gives 192 x 144.
    // A portrait 768 x 1024 takes the other branch: height 144, width 768 * 144 / 1024 = 108. The
    // 64-bit products keep large sizes from overflowing int.
    if (ph < pw) {
        *tw = w;
        *th = static_cast<int>(static_cast<int64_t>(w) * ph / pw);
        if (h < *th) {
            *tw = static_cast<int>(static_cast<int64_t>(w) * h / *th);
            *th = h;
        }
    } else {
        *th = h;
        const int scaledWidth = static_cast<int>(static_cast<int64_t>(pw) * h / ph);
        if (w < scaledWidth) {
            *th = static_cast<int>(static_cast<int64_t>(w) * h / scaledWidth);
            *tw = w;
        } else {
            *tw = scaledWidth;
        }
    }
}

} // namespace

struct VImageIcon::Data {
    Vcom::Ref<Vyk3dApp::IImage> image;
    int maskIndex = 0;
    int iconIndex = 0;
    // Owned by the icon. It holds the fitted size, so a thumbnail narrower or shorter than the box
    // never matches the next request and is rebuilt each time.
    QPixmap* cached = nullptr;
    bool dirty = true;
    Vcom::Signal<Vyk3dApp::IThumbnail*> changed;
};

VImageIcon::VImageIcon()
    : d_(new Data)
{
}

VImageIcon::~VImageIcon()
{
    // Disconnected before the image may go with the last reference.
    disconnectAll();
    delete d_->cached;
    delete d_;
}

bool VImageIcon::QueryInterface(const GUID& interfaceId, void** out)
{
    using Vcom::guidEquals;
    if (guidEquals(interfaceId, Vcom::IID_IUnknown))
        return offerInterface(static_cast<Vcom::IUnknown*>(this), out);
    if (guidEquals(interfaceId, Vyk3dApp::IID_IThumbnail))
        return offerInterface(static_cast<Vyk3dApp::IThumbnail*>(this), out);
    return refuseInterface(out);
}

const char* VImageIcon::className()
{
    return "VImageIcon";
}

const GUID* VImageIcon::classId()
{
    return &CLSID_VImageIcon;
}

QPixmap* VImageIcon::pixmap(int w, int h)
{
    const QPixmap* made = thumbnail(w, h);
    // A copy, so the caller can own and delete it while the cache stays with the icon.
    return made ? new QPixmap(*made) : nullptr;
}

Vcom::Signal<Vyk3dApp::IThumbnail*>* VImageIcon::changedSignal()
{
    return &d_->changed;
}

const QPixmap* VImageIcon::thumbnail(int w, int h)
{
    if (!d_->image)
        return nullptr;
    if (d_->cached && (d_->dirty || d_->cached->width() != w || d_->cached->height() != h)) {
        delete d_->cached;
        d_->cached = nullptr;
    }
    if (d_->cached)
        return d_->cached;
    // Cleared before the preview is fetched, so a change signalled while the thumbnail is rebuilt
    // marks it dirty again.
    d_->dirty = false;
    const QPixmap* preview = d_->image->pixmap(d_->iconIndex);
    if (!preview)
        return nullptr;
    const int pw = preview->width();
    const int ph = preview->height();
    // A preview or a box without pixels has no thumbnail (and nothing to divide by).
    if (pw <= 0 || ph <= 0 || w <= 0 || h <= 0)
        return nullptr;
    // An exact fit copies the preview without scaling.
    if (pw == w && ph == h) {
        d_->cached = new QPixmap(*preview);
        return d_->cached;
    }
    int tw = 0;
    int th = 0;
    fitInto(pw, ph, w, h, &tw, &th);
    if (tw <= 0 || th <= 0)
        return nullptr;
    const QImage scaled = preview->toImage().scaled(tw, th, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    d_->cached = new QPixmap(QPixmap::fromImage(scaled));
    return d_->cached;
}

void VImageIcon::setImage(Vyk3dApp::IImage* image)
{
    if (d_->image)
        disconnectAll();
    // share takes a reference of its own, which the icon holds until the next setImage or its own
    // deletion.
    d_->image = Vcom::Ref<Vyk3dApp::IImage>::share(image);
    if (image) {
        image->dataChangedSignal()->connect(this, &VImageIcon::onImageChanged);
        image->objectMaskChangedSignal()->connect(this, &VImageIcon::onImageChanged);
        image->calibChangedSignal()->connect(this, &VImageIcon::onImageChanged);
        image->textureOnMaskChangedSignal()->connect(this, &VImageIcon::onImageChanged);
        image->textureOffMaskChangedSignal()->connect(this, &VImageIcon::onImageChanged);
        image->detailMaskChangedSignal()->connect(this, &VImageIcon::onImageChanged);
    }
    changed();
}

Vyk3dApp::IImage* VImageIcon::image() const
{
    return d_->image.get();
}

void VImageIcon::setIconIndex(int index)
{
    if (index == d_->iconIndex)
        return;
    d_->iconIndex = index;
    changed();
}

int VImageIcon::iconIndex() const
{
    return d_->iconIndex;
}

void VImageIcon::setMaskIndex(int index)
{
    if (index == d_->maskIndex)
        return;
    d_->maskIndex = index;
    if (d_->image)
        d_->image->makeOverlay(index);
    changed();
}

int VImageIcon::maskIndex() const
{
    return d_->maskIndex;
}

void VImageIcon::onImageChanged(Vyk3dApp::IImage*)
{
    changed();
}

void VImageIcon::changed()
{
    // The flag is set before the signal is emitted, so a listener that asks for the thumbnail at
    // once gets a rebuilt one.
    d_->dirty = true;
    d_->changed.emitSignal(static_cast<Vyk3dApp::IThumbnail*>(this));
}
