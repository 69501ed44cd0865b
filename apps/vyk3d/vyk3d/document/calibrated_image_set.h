// VCalibratedImageSet: the calibrated photographs of a component tree that are chosen for the
// voxel model or for the texture, with what carving and colour sampling read of them.
//
// An image qualifies when it is calibrated, belongs to a registered group and is chosen for the
// selection. Per image the set keeps the pixels (acquired, so that they stay while the set
// lives), optionally one mask plane, the projection matrix (intrinsics x world), the world matrix
// and its rotation block. Arrays are in the order the tree iterator visits the images.
//
// Ownership: the set holds references on the root and on every image, owns the mask planes and
// the arrays, and gives everything back in its destructor. The mask planes have an empty outermost
// row and column on each side, so voxels that project beyond a photograph are carved away.
// Threads: built and used on one thread; each image's calibration is locked only while its matrix
// is read.
#pragma once

#include "component/unknown.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvyk/math_types.h"

#include <vector>

struct VykImage;

class VCalibratedImageSet
{
public:
    enum Selection { Voxel = 0, Texture = 1 };

    // maskBit -1: no masks.
    VCalibratedImageSet(Vcom::IUnknown* root, Selection selection, int maskBit);
    ~VCalibratedImageSet();
    VCalibratedImageSet(const VCalibratedImageSet&) = delete;
    VCalibratedImageSet& operator=(const VCalibratedImageSet&) = delete;

    int count() const { return static_cast<int>(images_.size()); }
    Vyk3dApp::IImage* image(int i) const { return images_[i].get(); }
    // 8-bit planes, 255 where the bit is set; null entries without masks.
    const VykImage* const* masks() const { return masks_.data(); }
    // BGRA32 pixels (null when an image has none).
    const VykImage* pixels(int i) const { return pixels_[i].get(); }
    const VykMat4* matrices() const { return matrices_.data(); }
    const VykMat4& worldMatrix(int i) const { return worlds_[i]; }
    const VykMat3& rotation(int i) const { return rotations_[i]; }

private:
    Vcom::Ref<Vcom::IUnknown> root_;
    std::vector<Vcom::Ref<Vyk3dApp::IImage>> images_;
    std::vector<VykImage*> masks_;
    std::vector<Vyk3dApp::PixelLoan> pixels_;
    std::vector<VykMat4> matrices_;
    std::vector<VykMat4> worlds_;
    std::vector<VykMat3> rotations_;
};
