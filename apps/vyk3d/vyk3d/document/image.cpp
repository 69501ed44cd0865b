#include "apps/vyk3d/vyk3d/document/image.h"

#include "apps/vyk3d/vyk3d/document/background_removal.h"
#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_private.h"
#include "apps/vyk3d/vyk3d/document/mask_op.h"
#include "apps/vyk3d/vyk3d/document/step_inputs.h"
#include "component/property.h"
#include "libvqt/vqtcore/file_stream.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "libvyk/color_adjust.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/image_file.h"
#include "libvyk/image_ops.h"
#include "libvyk/mat4.h"
#include "libvyk/rect.h"

#include <QCoreApplication>

#include <atomic>
#include <cstring>

namespace {

// Identities of the images of this run, in creation order.
std::atomic<int> nextImageId { 0 };

constexpr unsigned kMaskShift = 24; // changed bits of the mask byte of a BGRA32 pixel

bool hasAlphaByte(unsigned format)
{
    return (format >> 28) == 4 && ((format >> 12) & 0xf) != 0xf;
}

} // namespace

VImage::VImage()
    : d_(new Data)
{
    d_->id = nextImageId++;
    d_->calib = Vcom::Ref<VCalib>::adopt(new VCalib);
    addChild(static_cast<Vcom::ITree*>(d_->calib.get()));
    d_->calib->changedSignal()->connect(this, &VImage::onCalibChanged);

    add(new VIntProperty("int", "width", "image", [this] { return width(); }));
    add(new VIntProperty("int", "height", "image", [this] { return height(); }));
    add(new VStringProperty(
        "Vfc::String", "name", "image", [this] { return getName(); },
        [this](const Vfc::String& name) { setName(name); }));
    add(new VBoolProperty(
        "bool", "exportcamera", "image", [this] { return exportCamera(); },
        [this](const bool& on) { setExportCamera(on); }));
    add(new VStringProperty(
        "Vfc::String", "cameraname", "image", [this] { return cameraName(); },
        [this](const Vfc::String& name) { setCameraName(name); }));
}

void VImage::Data::touched()
{
    Vfc::Locker guard(&dataMutex);
    ++writes;
}

void VImage::Data::replacePixels(VykImage* store)
{
    Vfc::Locker guard(&dataMutex);
    ++writes;
    if (pixels && pixels != store) {
        if (acquireCount > 0)
            retiredPixels.push_back(pixels);
        else
            vyk_image_free(pixels);
    }
    pixels = store;
}

VImage::~VImage()
{
    disconnectAll();
    vyk_image_free(d_->pixels);
    for (VykImage* retired : d_->retiredPixels)
        vyk_image_free(retired);
    for (QPixmap* pixmap : d_->pixmaps)
        delete pixmap;
    // The tree keeps its own reference to the calibration and lets go of it with the tree.
    d_->calib.reset();
    delete d_;
}

bool VImage::QueryInterface(const GUID& interfaceId, void** out)
{
    using Vcom::guidEquals;
    if (guidEquals(interfaceId, Vcom::IID_IUnknown))
        return offerInterface(static_cast<Vcom::IUnknown*>(this), out);
    if (guidEquals(interfaceId, Vcom::IID_IName))
        return offerInterface(static_cast<Vcom::IName*>(this), out);
    if (guidEquals(interfaceId, Vcom::IID_ITree))
        return offerInterface(static_cast<Vcom::ITree*>(this), out);
    if (guidEquals(interfaceId, Vcom::IID_ITransform))
        return offerInterface(static_cast<Vcom::ITransform*>(this), out);
    if (guidEquals(interfaceId, Vcom::IID_IProperties))
        return offerInterface(static_cast<Vcom::IProperties*>(this), out);
    if (guidEquals(interfaceId, Vyk3dApp::IID_IImageData))
        return offerInterface(static_cast<Vyk3dApp::IImageData*>(this), out);
    if (guidEquals(interfaceId, Vyk3dApp::IID_IImage))
        return offerInterface(static_cast<Vyk3dApp::IImage*>(this), out);
    if (guidEquals(interfaceId, Vyk3dApp::IID_IImagePaint))
        return offerInterface(static_cast<Vyk3dApp::IImagePaint*>(this), out);
    if (guidEquals(interfaceId, Vyk3dApp::IID_IImageAdjust))
        return offerInterface(static_cast<Vyk3dApp::IImageAdjust*>(this), out);
    return refuseInterface(out);
}

const char* VImage::className()
{
    return "VImage";
}

const GUID* VImage::classId()
{
    return &CLSID_VImage;
}

void VImage::worldMatrix(VykMat4* matrix)
{
    if (!matrix)
        return;
    VykMat4 pose;
    vyk_mat4_identity(&pose);
    VykMat4 placement;
    {
        auto calib = VLocked<VCalib>::acquire(d_->calib.get());
        calib->pose(&pose);
        Vcom::CTransform::worldMatrix(&placement);
    }
    vyk_mat4_mul(matrix, &pose, &placement);
}

void VImage::setPixels(VykImage* pixels, bool alphaIsMask)
{
    takePixels(pixels, alphaIsMask, false);
}

void VImage::takePixels(VykImage* pixels, bool alphaIsMask, bool maskStored)
{
    if (!pixels)
        return;
    // Pixels lent out by acquirePixels stay alive until they are released.
    d_->replacePixels(nullptr);
    if (pixels->format != VYK_PIXEL_BGRA32) {
        VykImage* converted = vyk_image_convert(pixels, VYK_PIXEL_BGRA32);
        vyk_image_free(pixels);
        if (!converted)
            return;
        pixels = converted;
    }
    d_->replacePixels(pixels);
    vdoc_thumbnail_size(pixels->width, pixels->height, &d_->thumbWidth, &d_->thumbHeight);

    const int longer = std::max(pixels->width, pixels->height);
    scale(longer <= 1024 ? 1.0 : 1024.0 / longer);

    if (alphaIsMask) {
        bool any = false;
        uint8_t* mask = d_->pixels->pixels + 3;
        const size_t count = static_cast<size_t>(d_->pixels->width) * d_->pixels->height;
        for (size_t i = 0; i < count; ++i, mask += 4) {
            *mask = *mask > 126 ? 1 : 0;
            any = any || *mask;
        }
        if (!any && !maskStored)
            autoMask();
    } else if (!maskStored && !hasMask()) {
        autoMask();
    }

    d_->touched();
    Vyk3dApp::IImage* self = this;
    d_->dataChanged.emitSignal(self);
    d_->objectMaskChanged.emitSignal(self);
    if (!alphaIsMask) {
        d_->textureOnMaskChanged.emitSignal(self);
        d_->textureOffMaskChanged.emitSignal(self);
        d_->detailMaskChanged.emitSignal(self);
    }
}

bool VImage::load(const QString& fileName, int fileType)
{
    VykStream* stream = Vqt::openStream(fileName, 0);
    if (!stream)
        return false;
    VykImage* image = vyk_image_read(stream, fileType, 0);
    Vqt::closeStream(stream);
    if (!image)
        return false;
    setPixels(image, true);
    return true;
}

bool VImage::hasMask()
{
    if (!d_->pixels)
        return false;
    const uint8_t* mask = d_->pixels->pixels + 3;
    const size_t count = static_cast<size_t>(d_->pixels->width) * d_->pixels->height;
    for (size_t i = 0; i < count; ++i, mask += 4) {
        if (*mask)
            return true;
    }
    return false;
}

void VImage::autoMask()
{
    if (!d_->pixels)
        return;
    vdoc_remove_background(d_->pixels);
    d_->touched();
    d_->objectMaskChanged.emitSignal(this);
}

void VImage::scale(double factor)
{
    if (!d_->pixels)
        return;
    Vcom::Slots<>::lock();
    const int w = static_cast<int>(factor * d_->pixels->width);
    const int h = static_cast<int>(factor * d_->pixels->height);
    // The factor 1 leaves the pixels as they are; a resize would only copy them.
    if (w != d_->pixels->width || h != d_->pixels->height) {
        if (VykImage* resized = vyk_image_resize(d_->pixels, w, h))
            d_->replacePixels(resized);
    }
    rebuildThumbnail();
    Vcom::Slots<>::unlock();
    VLocked<VCalib>::acquire(d_->calib.get())->scale(factor);
}

VCalib* VImage::calib()
{
    // The caller unlocks it.
    d_->calib->lock();
    return d_->calib.get();
}

void VImage::setCalibration(VykCalib* record)
{
    VLocked<VCalib>::acquire(d_->calib.get())->setCamera(record);
}

void VImage::setCalibQuality(double quality)
{
    d_->quality = quality;
}

void VImage::setExportCamera(const bool& on)
{
    if (on == d_->exportCamera)
        return;
    d_->exportCamera = on;
    emit exportCameraChanged(d_->id, on);
}

void VImage::setCameraName(const Vfc::String& name)
{
    if (name == d_->cameraName)
        return;
    d_->cameraName = name;
    emit cameraNameChanged(d_->id, VqtString(name).toQString());
}

Vfc::String VImage::cameraName()
{
    return d_->cameraName;
}

void VImage::setGroupName(const QString& name)
{
    if (name == d_->groupName)
        return;
    d_->groupName = name;
    d_->groupChanged.emitSignal({ d_->id, name });
}

void VImage::setUseForVoxel(bool on)
{
    if (on == d_->useForVoxel)
        return;
    d_->useForVoxel = on;
    d_->useForVoxelChanged.emitSignal(this);
}

void VImage::setUseForTexture(bool on)
{
    if (on == d_->useForTexture)
        return;
    d_->useForTexture = on;
    d_->useForTextureChanged.emitSignal(this);
}

bool VImage::setData(const VykImage* source, bool maskChanged)
{
    VykImage* pixels = d_->pixels;
    if (!pixels)
        return false;
    // A source of another size or format would be read past its end.
    if (!source || !source->pixels || source->format != pixels->format || source->width != pixels->width
        || source->height != pixels->height)
        return false;
    std::memcpy(pixels->pixels, source->pixels, static_cast<size_t>(pixels->width) * pixels->height * 4);
    d_->touched();
    rebuildThumbnail();
    rebuildCalibOverlay();
    if (maskChanged)
        emitMaskSignals(0xf);
    d_->dataChanged.emitSignal(this);
    return true;
}

void VImage::emitMaskSignals(unsigned maskBits)
{
    Vyk3dApp::IImage* self = this;
    if ((maskBits & 1) && d_->useForVoxel)
        d_->objectMaskChanged.emitSignal(self);
    if (d_->useForTexture) {
        if (maskBits & 2)
            d_->textureOnMaskChanged.emitSignal(self);
        if (maskBits & 4)
            d_->textureOffMaskChanged.emitSignal(self);
    }
    if (maskBits & 8)
        d_->detailMaskChanged.emitSignal(self);
}

void VImage::setManualCalib(bool on)
{
    bool switched = false;
    {
        auto calib = VLocked<VCalib>::acquire(d_->calib.get());
        switched = calib->isManual() != on;
        if (switched)
            calib->enableManual(on);
    }
    if (!switched)
        return;
    rebuildCalibOverlay();
    d_->calibChanged.emitSignal(this);
}

void VImage::setMarkerMode(bool on)
{
    if (on == d_->markerMode)
        return;
    d_->markerMode = on;
    rebuildCalibOverlay();
    d_->calibChanged.emitSignal(this);
}

bool VImage::markerMode()
{
    return d_->markerMode;
}

int VImage::id()
{
    return d_->id;
}

const QString& VImage::groupName()
{
    return d_->groupName;
}

int VImage::width()
{
    return d_->pixels ? d_->pixels->width : 0;
}

int VImage::height()
{
    return d_->pixels ? d_->pixels->height : 0;
}

VykImage* VImage::maskPlane(int bit)
{
    if (!d_->pixels)
        return nullptr;
    VykRect all;
    vyk_rect_set(&all, 0, 0, d_->pixels->width, d_->pixels->height);
    return maskPlane(bit, &all);
}

VykImage* VImage::maskPlane(int bit, const VykRect* rect)
{
    if (!d_->pixels || !rect || bit < 0 || bit > 7)
        return nullptr;
    VykRect r;
    vyk_rect_normalize(&r, rect);
    const int w = r.x1 - r.x0;
    const int h = r.y1 - r.y0;
    VykImage* plane = vyk_image_new(VYK_PIXEL_GRAY8, w, h);
    if (!plane)
        return nullptr;
    std::memset(plane->pixels, 0, static_cast<size_t>(w) * h);
    const uint8_t m = static_cast<uint8_t>(1u << bit);
    const VykImage* pixels = d_->pixels;
    for (int y = std::max(0, -r.y0); y < h && r.y0 + y < pixels->height; ++y) {
        uint8_t* out = plane->pixels + static_cast<size_t>(y) * w;
        for (int x = std::max(0, -r.x0); x < w && r.x0 + x < pixels->width; ++x) {
            const size_t at = (static_cast<size_t>(r.y0 + y) * pixels->width + (r.x0 + x)) * 4 + 3;
            out[x] = (pixels->pixels[at] & m) ? 255 : 0;
        }
    }
    return plane;
}

bool VImage::isCalibrated()
{
    return VLocked<VCalib>::acquire(d_->calib.get())->isCalibrated();
}

void VImage::setCalibFixed(bool on)
{
    if (on == d_->calibFixed)
        return;
    d_->calibFixed = on;
    d_->calibChanged.emitSignal(this);
}

bool VImage::calibFixed()
{
    return d_->calibFixed;
}

double VImage::calibQuality()
{
    return d_->quality;
}

bool VImage::exportCamera()
{
    return d_->exportCamera;
}

QString VImage::displayCameraName(bool useDefault)
{
    if (d_->cameraName.length() > 0 || !useDefault)
        return VqtString(d_->cameraName).toQString();
    return QCoreApplication::translate("VImage", "Camera %1", "DLG_Export:CameraDef").arg(d_->id + 1);
}

bool VImage::useForVoxel()
{
    return d_->useForVoxel;
}

bool VImage::useForTexture()
{
    return d_->useForTexture;
}

int VImage::thumbnailWidth()
{
    return d_->thumbWidth;
}

int VImage::thumbnailHeight()
{
    return d_->thumbHeight;
}

VykImage* VImage::pixelsWithAlpha(unsigned format)
{
    if (!d_->pixels || !hasAlphaByte(format))
        return nullptr;
    VykImage* copy = vyk_image_clone(d_->pixels);
    if (!copy)
        return nullptr;
    uint8_t* alpha = copy->pixels + 3;
    const size_t count = static_cast<size_t>(copy->width) * copy->height;
    for (size_t i = 0; i < count; ++i, alpha += 4)
        *alpha = (*alpha & 1) ? 255 : 0;
    if (format == VYK_PIXEL_BGRA32)
        return copy;
    VykImage* converted = vyk_image_convert(copy, format);
    vyk_image_free(copy);
    return converted;
}

bool VImage::isPainting()
{
    return d_->paintDepth > 0;
}

Vcom::Signal<Vyk3dApp::ImageGroupChange>* VImage::groupChangedSignal()
{
    return &d_->groupChanged;
}

Vcom::Signal<Vyk3dApp::IImage*>* VImage::dataChangedSignal()
{
    return &d_->dataChanged;
}

Vcom::Signal<Vyk3dApp::IImage*>* VImage::objectMaskChangedSignal()
{
    return &d_->objectMaskChanged;
}

Vcom::Signal<Vyk3dApp::IImage*>* VImage::textureOnMaskChangedSignal()
{
    return &d_->textureOnMaskChanged;
}

Vcom::Signal<Vyk3dApp::IImage*>* VImage::textureOffMaskChangedSignal()
{
    return &d_->textureOffMaskChanged;
}

Vcom::Signal<Vyk3dApp::IImage*>* VImage::detailMaskChangedSignal()
{
    return &d_->detailMaskChanged;
}

Vcom::Signal<Vyk3dApp::IImage*>* VImage::calibChangedSignal()
{
    return &d_->calibChanged;
}

Vcom::Signal<Vyk3dApp::IImage*>* VImage::useForVoxelChangedSignal()
{
    return &d_->useForVoxelChanged;
}

Vcom::Signal<Vyk3dApp::IImage*>* VImage::useForTextureChangedSignal()
{
    return &d_->useForTextureChanged;
}

const VykImage* VImage::acquirePixels()
{
    Vfc::Locker guard(&d_->dataMutex);
    if (d_->pixels)
        ++d_->acquireCount;
    return d_->pixels;
}

void VImage::releasePixels()
{
    Vfc::Locker guard(&d_->dataMutex);
    // A release without an outstanding loan (a reader that was lent nothing) must not count: a
    // count below zero would let a later replacement free a store that is still lent out.
    if (d_->acquireCount <= 0)
        return;
    --d_->acquireCount;
    // The loans do not say which store they hold: retired stores go with the last of them.
    if (d_->acquireCount == 0) {
        for (VykImage* retired : d_->retiredPixels)
            vyk_image_free(retired);
        d_->retiredPixels.clear();
    }
}

uint64_t VImage::contentHash(unsigned planes)
{
    Vfc::Locker guard(&d_->dataMutex);
    const VykImage* pixels = d_->pixels;
    if (!pixels || pixels->format != VYK_PIXEL_BGRA32 || !pixels->pixels)
        return 0;
    for (const Data::PlaneHash& cached : d_->planeHashes) {
        if (cached.planes == planes && cached.writes == d_->writes)
            return cached.hash;
    }
    // The chosen bits of each BGRA pixel (the colour bytes, bits of the mask byte), two pixels a
    // word, in four lanes whose products do not wait on each other. Bytes that are not chosen are
    // not read: a step may read the colours while the mask byte is painted.
    const uint32_t select = ((planes & VPlaneColour) ? 0x00ffffffu : 0u) | ((planes & VPlaneMasks) << 24);
    const bool colour = (select & 0x00ffffffu) != 0, mask = (select >> 24) != 0;
    const size_t count = size_t(pixels->width) * size_t(pixels->height);
    const uint8_t* p = pixels->pixels;
    const auto pixel = [&](size_t i) -> uint64_t {
        const uint8_t* q = p + 4 * i;
        uint32_t v = 0;
        if (colour)
            v = uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16;
        if (mask)
            v |= uint32_t(q[3]) << 24;
        return v & select;
    };
    constexpr uint64_t kOdd = 0x9e3779b97f4a7c15u;
    uint64_t lane[4] = { 0x243f6a8885a308d3u, 0x13198a2e03707344u, 0xa4093822299f31d0u, 0x082efa98ec4e6c89u };
    uint64_t any = 0;
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        for (int k = 0; k < 4; ++k) {
            const uint64_t word = pixel(i + 2 * k) | pixel(i + 2 * k + 1) << 32;
            any |= word;
            lane[k] = (lane[k] ^ word) * kOdd;
            lane[k] ^= lane[k] >> 29;
        }
    }
    for (; i < count; ++i) {
        const uint64_t word = pixel(i);
        any |= word;
        lane[0] = (lane[0] ^ word) * kOdd;
        lane[0] ^= lane[0] >> 29;
    }
    uint64_t result = 0;
    if (any) {
        VInputHash h;
        for (const uint64_t l : lane)
            h.add(l);
        h.add(pixels->width);
        h.add(pixels->height);
        h.add(planes);
        result = h.value();
    }
    Data::PlaneHash& slot = d_->planeHashes[d_->nextPlaneHash];
    d_->nextPlaneHash = (d_->nextPlaneHash + 1) % 4;
    slot = { planes, d_->writes, result };
    return result;
}

int VImage::acquireCount()
{
    Vfc::Locker guard(&d_->dataMutex);
    return d_->acquireCount;
}

Vcom::Signal<Vyk3dApp::IImageData*>* VImage::pixelsChangedSignal()
{
    return &d_->pixelsChanged;
}

Vcom::Signal<Vyk3dApp::IImageData*>* VImage::pixelsReleasedSignal()
{
    return &d_->pixelsReleased;
}

void VImage::beginPaint()
{
    ++d_->paintDepth;
    d_->changedBits = 0;
}

void VImage::endPaint()
{
    --d_->paintDepth;
    const unsigned bits = (d_->changedBits >> kMaskShift) & 0xff;
    d_->changedBits = 0;
    Vcom::Signal<Vyk3dApp::IImage*>* bitSignals[4] = { &d_->objectMaskChanged, &d_->textureOnMaskChanged,
        &d_->textureOffMaskChanged, &d_->detailMaskChanged };
    for (int bit = 0; bit < 4; ++bit) {
        if (bits & (1u << bit)) {
            makeOverlay(bit);
            bitSignals[bit]->emitSignal(this);
        }
    }
}

void VImage::cancelPaint()
{
    --d_->paintDepth;
    d_->changedBits = 0;
}

void VImage::paint(VMaskOp* op)
{
    if (!op)
        return;
    op->apply(d_->pixels);
    d_->touched();
    d_->changedBits |= op->changedBits();
}

void VImage::beginAdjust()
{
    beginPaint();
}

void VImage::endAdjust()
{
    endPaint();
}

void VImage::cancelAdjust()
{
    cancelPaint();
}

void VImage::brightnessContrast(double brightness, double contrast)
{
    if (!d_->pixels)
        return;
    vyk_image_brightness_contrast_inplace(
        d_->pixels, static_cast<int>(brightness), static_cast<int>(contrast));
    d_->touched();
    rebuildThumbnail();
    rebuildCalibOverlay();
    d_->dataChanged.emitSignal(this);
}

void VImage::rgb(double red, double green, double blue, double fourth)
{
    if (!d_->pixels)
        return;
    vyk_image_adjust_rgb_inplace(d_->pixels, static_cast<int>(red), static_cast<int>(green),
        static_cast<int>(blue), static_cast<int>(fourth));
    d_->touched();
    rebuildThumbnail();
    rebuildCalibOverlay();
    d_->dataChanged.emitSignal(this);
    if (fourth != 0)
        emitMaskSignals(0xf);
}

void VImage::onCalibChanged(VCalib*)
{
    rebuildCalibOverlay();
    d_->calibChanged.emitSignal(this);
}
