#include "apps/vyk3d/vyk3d/document/calibrated_image_set.h"

#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "component/transform.h"
#include "component/tree.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvyk/image.h"
#include "libvyk/mat4.h"

#include <algorithm>
#include <utility>

namespace {

bool inRegisteredGroup(Vcom::IUnknown* object)
{
    auto transform = Vcom::query<Vcom::ITransform>(object, Vcom::IID_ITransform);
    return transform && transform->hasParentTransform();
}

// The 4-wide carving kernel reads the nearest border pixel for a voxel that projects beyond the
// photograph; an empty border makes every kernel clear such voxels.
void clearBorder(VykImage* mask)
{
    if (!mask || mask->format != VYK_PIXEL_GRAY8 || mask->width <= 0 || mask->height <= 0)
        return;
    const size_t w = static_cast<size_t>(mask->width);
    const size_t h = static_cast<size_t>(mask->height);
    std::fill_n(mask->pixels, w, 0);
    std::fill_n(mask->pixels + (h - 1) * w, w, 0);
    for (size_t y = 0; y < h; ++y) {
        mask->pixels[y * w] = 0;
        mask->pixels[y * w + w - 1] = 0;
    }
}

} // namespace

VCalibratedImageSet::VCalibratedImageSet(Vcom::IUnknown* root, Selection selection, int maskBit)
    : root_(Vcom::Ref<Vcom::IUnknown>::share(root))
{
    Vcom::Ref<Vcom::IIterator> it;
    if (auto tree = Vcom::query<Vcom::ITree>(root_.get(), Vcom::IID_ITree))
        it = Vcom::Ref<Vcom::IIterator>::adopt(Vcom::createTreeIterator(tree.get(), 0));
    if (!it)
        return;
    for (it->reset(); !it->atEnd(); it->next()) {
        auto image = Vcom::query<Vyk3dApp::IImage>(it->current(), Vyk3dApp::IID_IImage);
        if (!image)
            continue;
        const bool chosen = selection == Voxel ? image->useForVoxel() : image->useForTexture();
        if (image->isCalibrated() && inRegisteredGroup(image.get()) && chosen)
            images_.push_back(std::move(image));
    }
    it.reset();

    const size_t n = images_.size();
    masks_.assign(n, nullptr);
    pixels_.resize(n);
    matrices_.resize(n);
    worlds_.resize(n);
    rotations_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        Vyk3dApp::IImage* image = images_[i].get();
        if (maskBit >= 0) {
            masks_[i] = image->maskPlane(maskBit);
            clearBorder(masks_[i]);
        }
        if (auto data = Vcom::query<Vyk3dApp::IImageData>(image, Vyk3dApp::IID_IImageData))
            pixels_[i] = Vyk3dApp::PixelLoan(data.get());
        VykMat4& world = worlds_[i];
        vyk_mat4_identity(&world);
        if (auto transform = Vcom::query<Vcom::ITransform>(image, Vcom::IID_ITransform))
            transform->worldMatrix(&world);
        VykMat4 intrinsic;
        VLocked(image->calib())->intrinsicMatrix(&intrinsic);
        vyk_mat4_mul(&matrices_[i], &intrinsic, &world);
        for (int c = 0; c < 3; ++c) {
            for (int r = 0; r < 3; ++r)
                rotations_[i].m[3 * c + r] = world.m[4 * c + r];
        }
    }
}

VCalibratedImageSet::~VCalibratedImageSet()
{
    for (size_t i = 0; i < images_.size(); ++i) {
        pixels_[i].reset();
        vyk_image_free(masks_[i]);
        images_[i].reset();
    }
}
