#include "step_inputs.h"

#include "calib.h"
#include "document.h"
#include "image_group.h"
#include "mesh_holder.h"
#include "pipeline_steps.h"
#include "processing_settings.h"
#include "scene.h"
#include "voxel.h"
#include "voxel_manager.h"

#include "calibration/calib_record.h"
#include "calibration/conic.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "libvyk/array.h"
#include "libvyk/mat4.h"

#include <atomic>
#include <cstring>

namespace {

constexpr uint64_t kMultiplier = 0x9e3779b97f4a7c15u;

uint64_t mix(uint64_t h)
{
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9u;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebu;
    h ^= h >> 31;
    return h;
}

// Markers between the parts of a fingerprint, so that data of one kind cannot pass for another.
enum Part : uint64_t {
    kStep = 0x5354455000000000u,
    kGroup,
    kImage,
    kVoxel,
    kMesh,
    kMap,
    kTexMesh,
    kVertices,
    kManual,
    kAutomatic,
};

void addMatrix(VInputHash& h, const VykMat4& m)
{
    h.addDoubles(m.m, 16);
}

void addString(VInputHash& h, const QString& text)
{
    h.addBytes(text.constData(), size_t(text.size()) * sizeof(QChar));
}

bool inRegisteredGroup(Vyk3dApp::IImage* image)
{
    auto* transform = dynamic_cast<Vcom::ITransform*>(image);
    return transform && transform->hasParentTransform();
}

// The camera a step reads of a calibrated image: the record's intrinsic matrix and the image's
// world matrix (its pose placed by its group).
void addCamera(VInputHash& h, Vyk3dApp::IImage* image)
{
    {
        VLocked calib(image->calib());
        const VykCalib* record = calib->camera();
        h.add(record != nullptr);
        if (record) {
            h.add(record->calibrated);
            addMatrix(h, record->intrinsic);
            addMatrix(h, record->pose);
        }
    }
    VykMat4 world;
    vyk_mat4_identity(&world);
    if (auto* transform = dynamic_cast<Vcom::ITransform*>(image))
        transform->worldMatrix(&world);
    addMatrix(h, world);
}

// What the voxel step reads of the groups besides its images' placement: which groups there are,
// which is active and registered, where each stands, its planes, and the scene box their cameras
// give. The other steps read the groups only through the placement and registration of their
// images.
void addGroups(VInputHash& h, VScene* scene)
{
    h.add(uint64_t(kGroup));
    addString(h, scene->activeGroupName());
    for (int i = 0; i < scene->groupCount(); ++i) {
        const Vcom::Ref<Vyk3dApp::IImageGroup> group = scene->groupAt(i);
        if (!group)
            continue;
        h.add(uint64_t(kGroup));
        addString(h, vdoc_group_name(group.get()));
        auto* own = dynamic_cast<VImageGroup*>(group.get());
        h.add(own && own->isRegistered());
        VykMat4 matrix;
        vyk_mat4_identity(&matrix);
        if (auto* transform = dynamic_cast<Vcom::ITransform*>(group.get()))
            transform->getMatrix(&matrix);
        addMatrix(h, matrix);
        for (int p = 0; own && p < own->planeCount(); ++p) {
            const VPlane* plane = own->planeAt(p);
            VykVec4 point {};
            VykVec3 normal {};
            plane->point(&point);
            plane->normal(&normal);
            const double values[7] = { point.x, point.y, point.z, point.w, normal.x, normal.y, normal.z };
            h.addDoubles(values, 7);
        }
    }
    VykVec3 centre, size;
    scene->box(&centre, &size);
    VykVec3 lo {}, hi {};
    scene->clipBox(&lo, &hi);
    const double box[12]
        = { centre.x, centre.y, centre.z, size.x, size.y, size.z, lo.x, lo.y, lo.z, hi.x, hi.y, hi.z };
    h.addDoubles(box, 12);
}

bool takesPart(Vyk3dApp::IImage* image, const VPipelineStep& step)
{
    if (!image->isCalibrated() || !inRegisteredGroup(image))
        return false;
    switch (step.images) {
    case VStepImages::Shape:
        return image->useForVoxel();
    case VStepImages::Texture:
        return image->useForTexture();
    // A photograph without a pixel of the plane weighs nothing.
    case VStepImages::Detail:
        return image->contentHash(step.planes) != 0;
    default:
        return false;
    }
}

// The images the step reads, in the order of the scene's tree, with what it reads of each.
void addImages(VInputHash& h, VScene* scene, const VPipelineStep& step)
{
    for (int i = 0; i < scene->groupCount(); ++i) {
        const Vcom::Ref<Vyk3dApp::IImageGroup> group = scene->groupAt(i);
        if (!group)
            continue;
        for (Vyk3dApp::IImage* image : group->images()) {
            if (!image || !takesPart(image, step))
                continue;
            h.add(uint64_t(kImage));
            h.add(image->width());
            h.add(image->height());
            if (step.reads & VChangeCalibration)
                addCamera(h, image);
            if (step.reads & (VChangePixels | VChangeMasks))
                h.add(image->contentHash(step.planes));
        }
    }
}

VResultStamp voxelStamp(VDocument* document)
{
    const auto model = document->voxelManager()->voxel();
    auto* voxel = dynamic_cast<VVoxel*>(model.get());
    return voxel ? voxel->stamp() : VResultStamp();
}

} // namespace

void VInputHash::add(uint64_t value)
{
    hash_ = mix((hash_ ^ value) * kMultiplier + 1);
}

void VInputHash::add(double value)
{
    if (value == 0)
        value = 0; // -0.0
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    add(bits);
}

void VInputHash::addBytes(const void* data, size_t bytes)
{
    add(uint64_t(bytes));
    const auto* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, p + i, 8);
        hash_ = (hash_ ^ word) * kMultiplier;
        hash_ ^= hash_ >> 32;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p + i, bytes - i);
    add(tail);
}

void VInputHash::addDoubles(const double* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        add(values[i]);
}

uint64_t vdoc_new_version()
{
    static std::atomic<uint64_t> next { 1 };
    return next.fetch_add(1, std::memory_order_relaxed);
}

uint64_t vdoc_step_inputs(VDocument* document, const VProcessingSettings& settings, int step)
{
    const VPipelineStep* s = vPipelineStep(step);
    if (!document || !s || s->images == VStepImages::Each || step == kFirstPipelineStep)
        return 0;
    VInputHash h;
    h.add(uint64_t(kStep) + uint64_t(step));
    if (s->settingsFields)
        s->settingsFields(h, settings);
    VScene* scene = document->scene();
    if ((s->reads & VChangeGroups) && (s->makes & VChangeVoxel))
        addGroups(h, scene);
    if (s->images != VStepImages::None)
        addImages(h, scene, *s);
    if (s->reads & VChangeVoxel) {
        h.add(uint64_t(kVoxel));
        h.add(voxelStamp(document).version);
    }
    if (s->reads & (VChangeMesh | VChangeProgMap | VChangeTexMesh | VChangeVertexCount)) {
        VLocked holder(document->lockMesh());
        if (s->reads & VChangeMesh) {
            h.add(uint64_t(kMesh));
            h.add(holder->progMesh() ? holder->stamp(5).version : 0);
        }
        if (s->reads & VChangeProgMap) {
            h.add(uint64_t(kMap));
            h.add(holder->progMap() ? holder->stamp(6).version : 0);
        }
        if (s->reads & VChangeTexMesh) {
            h.add(uint64_t(kTexMesh));
            h.add(holder->texMesh() ? holder->stamp(7).version : 0);
        }
        if (s->reads & VChangeVertexCount) {
            h.add(uint64_t(kVertices));
            h.add(holder->vertices());
        }
    }
    return h.value();
}

uint64_t vdoc_calib_inputs(VDocument* document, const VProcessingSettings& settings, Vyk3dApp::IImage* image)
{
    if (!document || !image)
        return 0;
    VLocked calib(image->calib());
    return vdoc_calib_inputs(document, settings, image, calib.get());
}

uint64_t vdoc_calib_inputs(
    VDocument* document, const VProcessingSettings& settings, Vyk3dApp::IImage* image, VCalib* calib)
{
    const VPipelineStep* s = vPipelineStep(3);
    if (!document || !image || !calib || !s)
        return 0;
    VInputHash h;
    h.add(uint64_t(kStep) + 3);
    s->settingsFields(h, settings);
    const VykIntrinsics intrinsics = document->defaultIntrinsics();
    const double values[7] = { intrinsics.focal, intrinsics.centre_x, intrinsics.centre_y, intrinsics.aspect,
        intrinsics.skew, intrinsics.radial, intrinsics.pixel_size };
    h.addDoubles(values, 7);
    h.add(image->width());
    h.add(image->height());
    if (calib->isManual()) {
        // The points placed by hand, in their order, with the pattern ellipse stored at each.
        h.add(uint64_t(kManual));
        if (const VykArray* points = calib->points())
            h.addBytes(points->data, size_t(points->count) * sizeof(VykVec2));
        if (const VykArray* ellipses = calib->correspondences())
            h.addBytes(ellipses->data, size_t(ellipses->count) * sizeof(VykEllipse));
        return h.value();
    }
    h.add(uint64_t(kAutomatic));
    h.add(image->contentHash(s->planes));
    return h.value();
}
