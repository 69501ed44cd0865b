// The component interfaces of a photograph of the project: Vyk3dApp::IImage (pixels, mask,
// calibration and the per-image settings), Vyk3dApp::IImageData (the pixels for readers on other
// threads), Vyk3dApp::IImagePaint (the bracket in which mask operations are applied) and
// Vyk3dApp::IImageAdjust (colour adjustments in the same bracket).
//
// The pixels are a BGRA32 VykImage whose fourth byte is the mask byte: bit 0 object, 1 texture
// on, 2 texture off, 3 detail. Changed bits name mask bits at pixel level: bit b is
// (1 << b) << 24.
//
// The application's document implements them all (one component per photograph); the canvases of
// this library only show them. Ownership and threads: as the implementing component documents.
// Vyk3dApp::PixelLoan holds one acquirePixels until its end; callers read pixels through it, never
// pairing acquirePixels and releasePixels by hand.
#pragma once

#include "component/guid.h"
#include "component/signal.h"
#include "component/unknown.h"
#include "component/vfc_string.h"

#include <QString>

#include <cstdint>
#include <utility>

class QPixmap;
class VCalib;
class VMaskOp;
struct VykCalib;
struct VykImage;
struct VykProgress;
struct VykRect;
struct VykStream;

namespace Vyk3dApp {

inline constexpr GUID IID_IImage
    = { 0x9ACC39E1, 0x332E, 0x44DA, { 0xBD, 0x20, 0x1F, 0x17, 0xE5, 0x37, 0xCB, 0x73 } };
inline constexpr GUID IID_IImageData
    = { 0xC7E69F28, 0x2241, 0x4344, { 0xA0, 0x18, 0xE5, 0xA0, 0xE0, 0x3B, 0xFA, 0x64 } };
inline constexpr GUID IID_IImagePaint
    = { 0x31185C1F, 0xA71E, 0x4180, { 0x94, 0x32, 0xF0, 0x44, 0xA7, 0xA0, 0xE0, 0x3B } };
inline constexpr GUID IID_IImageAdjust
    = { 0xAFB3D6B5, 0xCA38, 0x453B, { 0xB8, 0x7E, 0x21, 0x3D, 0x95, 0x97, 0xBC, 0x64 } };

// What the group signal carries: the image's id and its new group name.
struct ImageGroupChange {
    int id;
    QString groupName;
};

class IImage : public virtual Vcom::IUnknown
{
public:
    // Takes the image; see VImage for the mask rules.
    virtual void setPixels(VykImage* pixels, bool alphaIsMask) = 0;
    virtual bool load(const QString& fileName, int fileType) = 0;
    virtual bool read(VykStream* stream, VykProgress* progress) = 0;
    virtual bool write(VykStream* stream, VykProgress* progress) = 0;
    virtual bool hasMask() = 0;
    virtual void autoMask() = 0;
    virtual void scale(double factor) = 0;
    // Locks the calibration and returns it; the caller calls its unlock.
    virtual VCalib* calib() = 0;
    virtual void setCalibration(VykCalib* record) = 0;
    virtual void setCalibQuality(double quality) = 0;
    virtual void setExportCamera(const bool& on) = 0;
    virtual void setCameraName(const Vfc::String& name) = 0;
    virtual Vfc::String cameraName() = 0;
    virtual void setGroupName(const QString& name) = 0;
    virtual void setUseForVoxel(bool on) = 0;
    virtual void setUseForTexture(bool on) = 0;
    // False, and nothing copied, for a source that is not a BGRA32 image of the pixels' size.
    virtual bool setData(const VykImage* source, bool maskChanged) = 0;
    virtual void setManualCalib(bool on) = 0;
    virtual void setMarkerMode(bool on) = 0;
    virtual bool markerMode() = 0;
    virtual int id() = 0;
    virtual const QString& groupName() = 0;
    virtual int width() = 0;
    virtual int height() = 0;
    // 0 thumbnail, 1 calibration overlay, 2 mask overlay; owned by the image; GUI thread.
    virtual QPixmap* pixmap(int index) = 0;
    // New gray images, 255 where the bit is set; the caller frees them.
    virtual VykImage* maskPlane(int bit) = 0;
    virtual VykImage* maskPlane(int bit, const VykRect* rect) = 0;
    virtual bool isCalibrated() = 0;
    virtual void setCalibFixed(bool on) = 0;
    virtual bool calibFixed() = 0;
    virtual double calibQuality() = 0;
    virtual bool exportCamera() = 0;
    virtual QString displayCameraName(bool useDefault) = 0;
    virtual bool useForVoxel() = 0;
    virtual bool useForTexture() = 0;
    virtual int thumbnailWidth() = 0;
    virtual int thumbnailHeight() = 0;
    // A new copy in a four-byte format with alpha 255 where bit 0 is set, else 0.
    virtual VykImage* pixelsWithAlpha(unsigned format) = 0;
    virtual bool isPainting() = 0;
    virtual void makeOverlay(int kind) = 0;
    virtual Vcom::Signal<ImageGroupChange>* groupChangedSignal() = 0;
    virtual Vcom::Signal<IImage*>* dataChangedSignal() = 0;
    virtual Vcom::Signal<IImage*>* objectMaskChangedSignal() = 0;
    virtual Vcom::Signal<IImage*>* textureOnMaskChangedSignal() = 0;
    virtual Vcom::Signal<IImage*>* textureOffMaskChangedSignal() = 0;
    virtual Vcom::Signal<IImage*>* detailMaskChangedSignal() = 0;
    virtual Vcom::Signal<IImage*>* calibChangedSignal() = 0;
    virtual Vcom::Signal<IImage*>* useForVoxelChangedSignal() = 0;
    virtual Vcom::Signal<IImage*>* useForTextureChangedSignal() = 0;
    // A fingerprint of planes of the pixel store: the colour bytes (0x100) and bits of the mask
    // byte (0x1 to 0x80). 0 when every bit chosen is 0 (or there are no pixels), else a hash of
    // those bits and the size that changes with them. Worked out again only after the pixels
    // changed.
    virtual uint64_t contentHash(unsigned planes) = 0;
};

class IImageData : public virtual Vcom::IUnknown
{
public:
    // The pixel store (null without), counted when there is one until releasePixels; a release
    // without an outstanding loan does nothing. Callers hold a PixelLoan instead of pairing these.
    // The store is lent to be read: the image's own operations write it, so that it knows when
    // its pixels changed.
    virtual const VykImage* acquirePixels() = 0;
    virtual void releasePixels() = 0;
    // Nothing is emitted on these.
    virtual Vcom::Signal<IImageData*>* pixelsChangedSignal() = 0;
    virtual Vcom::Signal<IImageData*>* pixelsReleasedSignal() = 0;
};

// One loan of an image's pixel store: acquirePixels when it is made, releasePixels when it ends,
// and only when acquirePixels lent a store (a source without pixels counts nothing and is given
// nothing back). Movable, so the loan can be kept in a container or handed on; the source of a
// move holds nothing. The data source is borrowed: it must outlive the loan.
//     Vyk3dApp::PixelLoan pixels(data);
//     if (pixels)
//         read(pixels.get());
class PixelLoan
{
public:
    PixelLoan() = default;
    explicit PixelLoan(IImageData* data)
        : pixels_(data ? data->acquirePixels() : nullptr)
        , data_(pixels_ ? data : nullptr)
    {
    }
    PixelLoan(PixelLoan&& other) noexcept
        : pixels_(std::exchange(other.pixels_, nullptr))
        , data_(std::exchange(other.data_, nullptr))
    {
    }
    PixelLoan& operator=(PixelLoan&& other) noexcept
    {
        if (this != &other) {
            reset();
            pixels_ = std::exchange(other.pixels_, nullptr);
            data_ = std::exchange(other.data_, nullptr);
        }
        return *this;
    }
    ~PixelLoan() { reset(); }
    PixelLoan(const PixelLoan&) = delete;
    PixelLoan& operator=(const PixelLoan&) = delete;

    // The lent store, to be read; null without pixels.
    const VykImage* get() const { return pixels_; }
    const VykImage* operator->() const { return pixels_; }
    explicit operator bool() const { return pixels_ != nullptr; }

    // Gives the loan back before the end of its scope (the image is about to change its pixels);
    // afterwards holds nothing.
    void reset()
    {
        if (IImageData* data = std::exchange(data_, nullptr)) {
            pixels_ = nullptr;
            data->releasePixels();
        }
    }

private:
    const VykImage* pixels_ = nullptr;
    IImageData* data_ = nullptr;
};

class IImagePaint : public virtual Vcom::IUnknown
{
public:
    virtual void beginPaint() = 0;
    // Announces each mask bit the operations changed since beginPaint, once, bits 0 to 3.
    virtual void endPaint() = 0;
    virtual void cancelPaint() = 0;
    // Applies the operation at once; the image does not keep it.
    virtual void paint(VMaskOp* op) = 0;
};

class IImageAdjust : public virtual Vcom::IUnknown
{
public:
    virtual void beginAdjust() = 0;
    virtual void endAdjust() = 0;
    virtual void cancelAdjust() = 0;
    // Percent values, truncated to int.
    virtual void brightnessContrast(double brightness, double contrast) = 0;
    virtual void rgb(double red, double green, double blue, double fourth) = 0;
};

} // namespace Vyk3dApp
