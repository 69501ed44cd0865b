#include "apps/vyk3d/vyk3d/document/image_group.h"

#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/calibrate_all.h"
#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/record_io.h"
#include "calibration/marker_set.h"
#include "libvyk/chunk.h"
#include "libvyk/progress.h"
#include "libvyk/stream.h"
#include "libvyk/ustring.h"
#include "libvyk/vec.h"

#include <mutex>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

bool allFinite(const double* values, int n)
{
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(values[i]))
            return false;
    }
    return true;
}

// A colour component stored as a fraction: truncated to 0..255.
int colourComponent(double fraction)
{
    const double v = fraction * 255;
    return v <= 0 ? 0 : v >= 255 ? 255 : static_cast<int>(v);
}

struct StringDeleter {
    void operator()(VykString* s) const { vyk_string_free(s); }
};

} // namespace

struct VPlane::Data {
    VykString* name = nullptr;
    VykVec4 point = { 0, 0, 0, 0 };
    VykVec3 normal = { 1, 0, 0 };
};

VPlane::VPlane()
    : d_(new Data)
{
}

VPlane::VPlane(const VPlane& other)
    : QObject()
    , d_(new Data(*other.d_))
{
    if (d_->name)
        d_->name = vyk_string_copy(d_->name);
}

VPlane::~VPlane()
{
    vyk_string_free(d_->name);
    delete d_;
}

const VykString* VPlane::name() const
{
    return d_->name;
}

void VPlane::setName(const VykString* name)
{
    VykString* copy = name ? vyk_string_copy(name) : nullptr;
    vyk_string_free(d_->name);
    d_->name = copy;
}

void VPlane::point(VykVec4* out) const
{
    *out = d_->point;
}

void VPlane::setPoint(const VykVec4& point)
{
    d_->point = point;
}

void VPlane::normal(VykVec3* out) const
{
    *out = d_->normal;
}

void VPlane::setNormal(const VykVec3& normal)
{
    d_->normal = normal;
}

double VPlane::distance(const VykVec3& p) const
{
    const VykVec3 d = { p.x - d_->point.x, p.y - d_->point.y, p.z - d_->point.z };
    return vyk_vec3_dot(&d, &d_->normal);
}

bool VPlane::save(VykStream* stream) const
{
    VykChunk chunk {};
    if (!vyk_chunk_begin(&chunk, VCHUNK_PLANE, stream))
        return false;
    if (d_->name && !vyk_chunk_write_string(VCHUNK_PLANE_NAME, d_->name, stream))
        return false;
    if (!vyk_chunk_write_vec4(VCHUNK_PLANE_POINT, &d_->point.x, stream)
        || !vyk_chunk_write_vec3(VCHUNK_PLANE_NORMAL, &d_->normal.x, stream))
        return false;
    return vyk_chunk_end(&chunk, stream) != 0;
}

bool VPlane::load(VykStream* stream, VykProgress* progress)
{
    VykChunk chunk {};
    if (!vyk_chunk_open(&chunk, VCHUNK_PLANE, stream))
        return false;
    while (vyk_chunk_next(&chunk, stream)) {
        if (vyk_progress_is_cancelled(progress))
            return false;
        switch (chunk.tag) {
        case VCHUNK_PLANE_NAME: {
            std::unique_ptr<VykString, StringDeleter> name(vyk_string_new());
            if (!name || !vdoc_read_leaf_string(&chunk, stream, name.get())
                || chunk.size != vdoc_string_leaf_size(vyk_string_length(name.get())))
                return false;
            setName(name.get());
            break;
        }
        case VCHUNK_PLANE_POINT: {
            VykVec4 p;
            if (chunk.size != 40 || !vyk_stream_read_vec4(stream, &p.x) || !allFinite(&p.x, 4))
                return false;
            d_->point = p;
            break;
        }
        case VCHUNK_PLANE_NORMAL: {
            VykVec3 n;
            if (chunk.size != 32 || !vyk_stream_read_vec3(stream, &n.x) || !allFinite(&n.x, 3))
                return false;
            d_->normal = n;
            break;
        }
        default:
            break;
        }
        if (vyk_stream_error(stream))
            return false;
    }
    if (chunk.cursor != chunk.end)
        return false;
    return vyk_chunk_skip(&chunk, stream) != 0;
}

struct VImageGroup::Data {
    VykMarkerSet* markers = nullptr;
    bool registered = false;
    bool calibrated = false;
    QColor color = QColor(Qt::red);
    std::vector<VPlane*> planes;
    std::recursive_mutex mutex; // not QRecursiveMutex, whose locking the thread checker cannot see
    Vcom::Signal<Vyk3dApp::IImageGroup*> textureDataChanged;
    Vcom::Signal<Vyk3dApp::IImageGroup*> voxelMaskChanged;
    Vcom::Signal<Vyk3dApp::IImageGroup*> textureMaskChanged;
    Vcom::Signal<Vyk3dApp::IImageGroup*> detailMaskChanged;
    Vcom::Signal<Vyk3dApp::IImageGroup*> calibrationChanged;
    Vcom::Signal<Vyk3dApp::IImageGroup*> colorChanged;
    Vcom::Signal<Vyk3dApp::IImage*> imageAdded;
    Vcom::Signal<Vyk3dApp::IImage*> imageRemoved;
};

VImageGroup::VImageGroup()
    : d_(new Data)
{
}

VImageGroup::~VImageGroup()
{
    disconnectAll();
    for (VPlane* plane : d_->planes)
        delete plane;
    vyk_markerset_free(d_->markers);
    delete d_;
}

bool VImageGroup::QueryInterface(const GUID& interfaceId, void** out)
{
    using Vcom::guidEquals;
    if (guidEquals(interfaceId, Vcom::IID_IUnknown))
        return offerInterface(static_cast<Vcom::IUnknown*>(this), out);
    if (guidEquals(interfaceId, Vcom::IID_IName))
        return offerInterface(static_cast<Vcom::IName*>(this), out);
    if (guidEquals(interfaceId, Vcom::IID_ILock))
        return offerInterface(static_cast<Vcom::ILock*>(this), out);
    if (guidEquals(interfaceId, Vcom::IID_ITransform))
        return offerInterface(static_cast<Vcom::ITransform*>(this), out);
    if (guidEquals(interfaceId, Vcom::IID_ITree))
        return offerInterface(static_cast<Vcom::ITree*>(this), out);
    if (guidEquals(interfaceId, Vyk3dApp::IID_IImageGroup))
        return offerInterface(static_cast<Vyk3dApp::IImageGroup*>(this), out);
    return refuseInterface(out);
}

const char* VImageGroup::className()
{
    return "VImageGroup";
}

const GUID* VImageGroup::classId()
{
    return &CLSID_VImageGroup;
}

bool VImageGroup::hasParentTransform()
{
    return d_->registered;
}

bool VImageGroup::addChild(Vcom::IUnknown* child)
{
    Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
    if (!Vcom::CTree::addChild(child))
        return false;
    if (const auto image = Vcom::query<Vyk3dApp::IImage>(child, Vyk3dApp::IID_IImage)) {
        subscribe(image.get());
        d_->imageAdded.emitSignal(image.get());
    }
    return true;
}

bool VImageGroup::removeChild(Vcom::IUnknown* child)
{
    Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
    if (!child)
        return false;
    // The query's reference keeps the image alive past the tree's release.
    const auto image = Vcom::query<Vyk3dApp::IImage>(child, Vyk3dApp::IID_IImage);
    const bool removed = Vcom::CTree::removeChild(child);
    if (removed && image) {
        unsubscribe(image.get());
        d_->imageRemoved.emitSignal(image.get());
    }
    return removed;
}

void VImageGroup::subscribe(Vyk3dApp::IImage* image)
{
    image->dataChangedSignal()->connect(this, &VImageGroup::onData);
    image->objectMaskChangedSignal()->connect(this, &VImageGroup::onObjectMask);
    image->textureOnMaskChangedSignal()->connect(this, &VImageGroup::onTextureMask);
    image->textureOffMaskChangedSignal()->connect(this, &VImageGroup::onTextureMask);
    image->detailMaskChangedSignal()->connect(this, &VImageGroup::onDetailMask);
    image->calibChangedSignal()->connect(this, &VImageGroup::onCalib);
}

void VImageGroup::unsubscribe(Vyk3dApp::IImage* image)
{
    Vcom::SignalBase<>* lists[] = { image->dataChangedSignal(), image->objectMaskChangedSignal(),
        image->textureOnMaskChangedSignal(), image->textureOffMaskChangedSignal(),
        image->detailMaskChangedSignal(), image->calibChangedSignal() };
    for (Vcom::SignalBase<>* signal : lists) {
        signal->removeReceiver(this);
        removeSender(signal);
    }
}

void VImageGroup::onData(Vyk3dApp::IImage* image)
{
    if (d_->registered && image->useForTexture())
        d_->textureDataChanged.emitSignal(this);
}

void VImageGroup::onObjectMask(Vyk3dApp::IImage* image)
{
    if (d_->registered && image->useForVoxel())
        d_->voxelMaskChanged.emitSignal(this);
}

void VImageGroup::onTextureMask(Vyk3dApp::IImage* image)
{
    if (d_->registered && image->useForTexture())
        d_->textureMaskChanged.emitSignal(this);
}

void VImageGroup::onDetailMask(Vyk3dApp::IImage*)
{
    if (d_->registered)
        d_->detailMaskChanged.emitSignal(this);
}

void VImageGroup::onCalib(Vyk3dApp::IImage*)
{
    if (d_->registered)
        d_->calibrationChanged.emitSignal(this);
}

QColor VImageGroup::color()
{
    return d_->color;
}

void VImageGroup::setColor(const QColor& color)
{
    if (color == d_->color)
        return;
    d_->color = color;
    d_->colorChanged.emitSignal(this);
}

bool VImageGroup::save(VykStream* stream, VykProgress*)
{
    VykChunk chunk {};
    if (!vyk_chunk_begin(&chunk, VCHUNK_GROUP, stream))
        return false;
    const Vfc::String name = getName();
    VykMat4 matrix;
    getMatrix(&matrix);
    const double colour[3] = { d_->color.red() / 255.0, d_->color.green() / 255.0, d_->color.blue() / 255.0 };
    if (!vyk_chunk_write_string(VCHUNK_GROUP_NAME, name.handle(), stream)
        || !vyk_chunk_write_mat4(VCHUNK_GROUP_MATRIX, matrix.m, stream)
        || !vyk_chunk_write_flag(VCHUNK_GROUP_REGISTERED, d_->registered ? 1 : 0, stream)
        || !vyk_chunk_write_vec3(VCHUNK_GROUP_COLOR, colour, stream))
        return false;
    for (const VPlane* plane : d_->planes)
        plane->save(stream);
    return vyk_chunk_end(&chunk, stream) != 0;
}

bool VImageGroup::load(VykStream* stream, VykProgress* progress)
{
    VykChunk chunk {};
    if (!vyk_chunk_open(&chunk, VCHUNK_GROUP, stream))
        return false;
    d_->registered = false;
    while (vyk_chunk_next(&chunk, stream)) {
        if (vyk_progress_is_cancelled(progress))
            return false;
        switch (chunk.tag) {
        case VCHUNK_GROUP_NAME: {
            std::unique_ptr<VykString, StringDeleter> name(vyk_string_new());
            if (!name || !vdoc_read_leaf_string(&chunk, stream, name.get()))
                return false;
            setName(Vfc::String(name.get()));
            if (chunk.size != vdoc_string_leaf_size(vyk_string_length(name.get())))
                return false;
            break;
        }
        case VCHUNK_GROUP_COLOR: {
            double c[3];
            if (chunk.size != 32 || !vyk_stream_read_vec3(stream, c) || !allFinite(c, 3))
                return false;
            d_->color = QColor(colourComponent(c[0]), colourComponent(c[1]), colourComponent(c[2]));
            break;
        }
        case VCHUNK_GROUP_MATRIX: {
            VykMat4 matrix;
            if (chunk.size != 136 || !vyk_stream_read_mat4(stream, matrix.m) || !allFinite(matrix.m, 16))
                return false;
            setMatrix(&matrix);
            break;
        }
        case VCHUNK_GROUP_REGISTERED:
            if (chunk.size != 8)
                return false;
            d_->registered = true;
            break;
        case VCHUNK_PLANE: {
            VPlane plane;
            if (!plane.load(stream, progress))
                return false;
            addPlane(plane);
            break;
        }
        default:
            break;
        }
        if (vyk_stream_error(stream))
            return false;
    }
    if (vyk_stream_error(stream) || chunk.cursor != chunk.end)
        return false;
    return vyk_chunk_skip(&chunk, stream) != 0;
}

bool VImageGroup::calibrate(VykProgress* progress)
{
    std::lock_guard guard(d_->mutex);
    vyk_markerset_free(d_->markers);
    d_->markers = vyk_markerset_new();
    d_->calibrated = d_->markers && vdoc_calibrate_images(images(), d_->markers, progress);
    return d_->calibrated;
}

bool VImageGroup::isCalibrated()
{
    return d_->calibrated;
}

VykMarkerSet* VImageGroup::markerSet()
{
    return d_->markers;
}

void VImageGroup::setRegistered(bool on)
{
    d_->registered = on;
}

bool VImageGroup::isRegistered()
{
    return d_->registered;
}

bool VImageGroup::markerPosition(const char* name, VykVec4* out)
{
    if (!d_->markers)
        return false;
    std::lock_guard guard(d_->mutex);
    return vyk_markerset_marker_position(d_->markers, name, out) != 0;
}

VykArray* VImageGroup::markerPositions()
{
    if (!d_->markers)
        return nullptr;
    std::lock_guard guard(d_->mutex);
    return vyk_markerset_positions(d_->markers);
}

QList<Vyk3dApp::IImage*> VImageGroup::images()
{
    QList<Vyk3dApp::IImage*> list;
    // createChildIterator hands out a reference.
    const auto children = Vcom::Ref<Vcom::IIterator>::adopt(createChildIterator());
    if (!children)
        return list;
    for (children->reset(); !children->atEnd(); children->next()) {
        // The tree holds the image; the list does not.
        if (const auto image = Vcom::query<Vyk3dApp::IImage>(children->current(), Vyk3dApp::IID_IImage))
            list.append(image.get());
    }
    return list;
}

VPlane* VImageGroup::findPlane(const VykVec3& point, double distance)
{
    for (VPlane* plane : d_->planes) {
        if (std::fabs(plane->distance(point) - distance) <= 1e-8)
            return plane;
    }
    return nullptr;
}

void VImageGroup::addPlane(const VPlane& plane)
{
    d_->planes.push_back(new VPlane(plane));
}

void VImageGroup::removePlane(VPlane* plane)
{
    auto it = std::find(d_->planes.begin(), d_->planes.end(), plane);
    if (it != d_->planes.end())
        d_->planes.erase(it);
}

int VImageGroup::planeCount()
{
    return static_cast<int>(d_->planes.size());
}

VPlane* VImageGroup::planeAt(int index)
{
    return index >= 0 && index < planeCount() ? d_->planes[index] : nullptr;
}

void VImageGroup::clipBox(VykVec3* min, VykVec3*)
{
    if (!d_->planes.empty() && min && min->z < 0)
        min->z = 0;
}

void VImageGroup::computeFrustums(const VykVec3& target)
{
    for (Vyk3dApp::IImage* image : images()) {
        VLocked calib(image->calib());
        calib->computeFrustum(target);
    }
}

bool VImageGroup::frustumBounds(VykVec3* min, VykVec3* max)
{
    const QList<Vyk3dApp::IImage*> list = images();
    if (list.isEmpty())
        return false;
    std::vector<VykVec3> corners;
    for (Vyk3dApp::IImage* image : list) {
        const auto transform = Vcom::query<Vcom::ITransform>(image, Vcom::IID_ITransform);
        if (!transform)
            continue;
        const bool registered = transform->hasParentTransform();
        if (!image->isCalibrated() || !image->useForVoxel() || !registered)
            continue;
        VykVec3 four[4];
        bool available = false;
        {
            VLocked calib(image->calib());
            available = calib->frustumCorners(four);
        }
        if (available)
            corners.insert(corners.end(), four, four + 4);
    }
    vyk_vec3_bounds(min, max, static_cast<int>(corners.size()), corners.data());
    return true;
}

Vcom::Signal<Vyk3dApp::IImage*>* VImageGroup::imageAddedSignal()
{
    return &d_->imageAdded;
}

Vcom::Signal<Vyk3dApp::IImage*>* VImageGroup::imageRemovedSignal()
{
    return &d_->imageRemoved;
}

Vcom::Signal<Vyk3dApp::IImageGroup*>* VImageGroup::textureDataChangedSignal()
{
    return &d_->textureDataChanged;
}

Vcom::Signal<Vyk3dApp::IImageGroup*>* VImageGroup::voxelMaskChangedSignal()
{
    return &d_->voxelMaskChanged;
}

Vcom::Signal<Vyk3dApp::IImageGroup*>* VImageGroup::textureMaskChangedSignal()
{
    return &d_->textureMaskChanged;
}

Vcom::Signal<Vyk3dApp::IImageGroup*>* VImageGroup::detailMaskChangedSignal()
{
    return &d_->detailMaskChanged;
}

Vcom::Signal<Vyk3dApp::IImageGroup*>* VImageGroup::calibrationChangedSignal()
{
    return &d_->calibrationChanged;
}

Vcom::Signal<Vyk3dApp::IImageGroup*>* VImageGroup::colorChangedSignal()
{
    return &d_->colorChanged;
}

void vdoc_give_ground_plane(Vyk3dApp::IImageGroup* group)
{
    if (!group)
        return;
    const VykVec3 down { 0, 0, -1 };
    VykVec3 normal {};
    if (VPlane* found = group->findPlane({ 0, 0, 0 }, 0)) {
        found->normal(&normal);
        if (normal.x == down.x && normal.y == down.y && normal.z == down.z)
            return;
    }
    VPlane ground;
    ground.setPoint({ 0, 0, 0, 0 });
    ground.setNormal(down);
    group->addPlane(ground);
}
