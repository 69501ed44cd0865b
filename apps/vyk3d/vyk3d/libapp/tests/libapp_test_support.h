// Helpers of the dialog library's tests: an adjustment target that records every call, a pixel
// target that the thresholds dialog can work on (the program has none).
#pragma once

#include "apps/vyk3d/vyk3d/libapp/dialog_ifce.h"
#include "libvyk/image.h"

#include <cstring>
#include <string>
#include <vector>

namespace libapp_test {

// Records the calls of Vyk3dApp::IImageAdjust in order.
class AdjustRecorder : public Vyk3dApp::IImageAdjust
{
public:
    struct Call {
        std::string name;
        std::vector<double> args;
        bool operator==(const Call&) const = default;
    };

    // Answers IUnknown and IImageAdjust by handing out this object cast to the matching interface;
    // any other id goes to refuseInterface.
    bool QueryInterface(const GUID& interfaceId, void** out) override
    {
        if (Vcom::guidEquals(interfaceId, Vcom::IID_IUnknown))
            return offerInterface(static_cast<Vcom::IUnknown*>(this), out);
        if (Vcom::guidEquals(interfaceId, Vyk3dApp::IID_IImageAdjust))
            return offerInterface(static_cast<Vyk3dApp::IImageAdjust*>(this), out);
        return refuseInterface(out);
    }
    const char* className() override { return "AdjustRecorder"; }
    // Reports the adjustment interface id as its class id, since the recorder has no id of its
    // own.
    const GUID* classId() override { return &Vyk3dApp::IID_IImageAdjust; }

    // Each adjustment call appends one Call in arrival order: begin, end and cancel carry no
    // arguments, bc holds brightness then contrast, and rgb holds its four values.
    void beginAdjust() override { calls.push_back({ "begin", {} }); }
    void endAdjust() override { calls.push_back({ "end", {} }); }
    void cancelAdjust() override { calls.push_back({ "cancel", {} }); }
    void brightnessContrast(double b, double c) override { calls.push_back({ "bc", { b, c } }); }
    void rgb(double r, double g, double b, double a) override { calls.push_back({ "rgb", { r, g, b, a } }); }

    // Compares each recorded name's contents with name; for recorded begin, bc, bc, end,
    // count("bc") gives 2.
    int count(const char* name) const
    {
        int n = 0;
        for (const Call& c : calls)
            n += c.name == name;
        return n;
    }

    // Public so tests can compare the whole sequence against an expected vector through Call's
    // defaulted equality.
    std::vector<Call> calls;
};

// Pixels that can be read and replaced; counts the replacements.
class PixelTarget : public App::IImagePixels
{
public:
    // Takes ownership of image, which the destructor frees.
    explicit PixelTarget(VykImage* image)
        : image_(image)
    {
    }
    ~PixelTarget() override { vyk_image_free(image_); }

    // Offers IImageData as well as IImagePixels, so a query for either reaches the same pixels.
    bool QueryInterface(const GUID& interfaceId, void** out) override
    {
        if (Vcom::guidEquals(interfaceId, Vcom::IID_IUnknown))
            return offerInterface(static_cast<Vcom::IUnknown*>(this), out);
        if (Vcom::guidEquals(interfaceId, Vyk3dApp::IID_IImageData))
            return offerInterface(static_cast<Vyk3dApp::IImageData*>(this), out);
        if (Vcom::guidEquals(interfaceId, App::IID_IImagePixels))
            return offerInterface(static_cast<App::IImagePixels*>(this), out);
        return refuseInterface(out);
    }
    const char* className() override { return "PixelTarget"; }
    const GUID* classId() override { return &App::IID_IImagePixels; }

    // Hands out the held image itself; since releasePixels does nothing, a loan needs no
    // bookkeeping.
    const VykImage* acquirePixels() override { return image_; }
    void releasePixels() override { }
    Vcom::Signal<Vyk3dApp::IImageData*>* pixelsChangedSignal() override { return &changed_; }
    Vcom::Signal<Vyk3dApp::IImageData*>* pixelsReleasedSignal() override { return &released_; }

    void replacePixels(const VykImage* image) override
    {
        ++replacements;
        // The copy is made before the held image is freed, so passing the held image back in still
        // works; the caller keeps ownership of its argument.
        VykImage* copy = vyk_image_new(image->format, image->width, image->height);
        vyk_image_set_pixels(copy, image->pixels, image->format);
        vyk_image_free(image_);
        image_ = copy;
        // Listeners get this object only after image_ points at the new pixels.
        changed_.emitSignal(this);
    }

    std::vector<uint8_t> bytes() const
    {
        // Rows are taken as tightly packed, with the format's top four bits used as the per-pixel
        // byte count; a 64 by 48 image with 4 there gives 12288 bytes.
        const size_t n = size_t(image_->width) * image_->height * (image_->format >> 28);
        return std::vector<uint8_t>(image_->pixels, image_->pixels + n);
    }

    int replacements = 0;

private:
    VykImage* image_;
    Vcom::Signal<Vyk3dApp::IImageData*> changed_;
    Vcom::Signal<Vyk3dApp::IImageData*> released_;
};

} // namespace libapp_test
