#include "apps/vyk3d/vyk3d/document/scene.h"

#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "calibration/focus_point.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "libvyk/mat4.h"
#include "libvyk/vec.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

QString defaultGroupName()
{
    return QCoreApplication::translate("VScene", "Default", "Default:Default");
}

Vcom::Ref<Vcom::ITransform> transformOf(Vcom::IUnknown* object)
{
    return Vcom::query<Vcom::ITransform>(object, Vcom::IID_ITransform);
}

// A group's registered flag, or an image's inherited one.
bool isRegistered(Vcom::IUnknown* object)
{
    const auto transform = transformOf(object);
    return transform && transform->hasParentTransform();
}

void setLocal(Vcom::IUnknown* object, const VykMat4& matrix)
{
    if (const auto transform = transformOf(object))
        transform->setMatrix(&matrix);
}

VykMat4 localOf(Vcom::IUnknown* object)
{
    VykMat4 matrix;
    vyk_mat4_identity(&matrix);
    if (const auto transform = transformOf(object))
        transform->getMatrix(&matrix);
    return matrix;
}

VykMat4 identity()
{
    VykMat4 m;
    vyk_mat4_identity(&m);
    return m;
}

} // namespace

QString vdoc_group_name(Vyk3dApp::IImageGroup* group)
{
    const auto name = Vcom::query<Vcom::IName>(group, Vcom::IID_IName);
    return name ? VqtString(name->getName()).toQString() : QString();
}

struct VScene::Data {
    int groupCount = 0;
    Vyk3dApp::IImageGroup* active = nullptr;
    QString defaultName = defaultGroupName();
    Vcom::Signal<Vyk3dApp::IImageGroup*> groupAdded;
    Vcom::Signal<Vyk3dApp::IImageGroup*> groupRemoved;
    Vcom::Signal<Vyk3dApp::IImageGroup*> activeChanged;
    Vcom::Signal<Vyk3dApp::IImage*> imageAdded;
    Vcom::Signal<Vyk3dApp::IImage*> imageRemoved;
    Vcom::Signal<Vyk3dApp::IScene*> textureDataChanged;
    Vcom::Signal<Vyk3dApp::IScene*> voxelMaskChanged;
    Vcom::Signal<Vyk3dApp::IScene*> textureMaskChanged;
    Vcom::Signal<Vyk3dApp::IScene*> detailMaskChanged;
    Vcom::Signal<Vyk3dApp::IScene*> calibrationChanged;
};

VScene::VScene()
    : d_(new Data)
{
}

VScene::~VScene()
{
    disconnectAll();
    delete d_;
}

bool VScene::QueryInterface(const GUID& interfaceId, void** out)
{
    using Vcom::guidEquals;
    if (guidEquals(interfaceId, Vcom::IID_IUnknown))
        return offerInterface(static_cast<Vcom::IUnknown*>(this), out);
    if (guidEquals(interfaceId, Vyk3dApp::IID_IScene))
        return offerInterface(static_cast<Vyk3dApp::IScene*>(this), out);
    if (guidEquals(interfaceId, Vcom::IID_ILock))
        return offerInterface(static_cast<Vcom::ILock*>(this), out);
    if (guidEquals(interfaceId, Vcom::IID_ITree))
        return offerInterface(static_cast<Vcom::ITree*>(this), out);
    if (guidEquals(interfaceId, Vcom::IID_ITransform))
        return offerInterface(static_cast<Vcom::ITransform*>(this), out);
    return refuseInterface(out);
}

const char* VScene::className()
{
    return "VScene";
}

const GUID* VScene::classId()
{
    return &CLSID_VScene;
}

QList<Vyk3dApp::IImageGroup*> VScene::groups()
{
    QList<Vyk3dApp::IImageGroup*> list;
    // createChildIterator hands out a reference.
    const auto children = Vcom::Ref<Vcom::IIterator>::adopt(createChildIterator());
    if (!children)
        return list;
    for (children->reset(); !children->atEnd(); children->next()) {
        // The list lends the groups: the tree holds them.
        if (const auto group
            = Vcom::query<Vyk3dApp::IImageGroup>(children->current(), Vyk3dApp::IID_IImageGroup))
            list.append(group.get());
    }
    return list;
}

void VScene::clipBox(VykVec3* min, VykVec3* max)
{
    Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
    for (Vyk3dApp::IImageGroup* group : groups()) {
        if (isRegistered(group))
            group->clipBox(min, max);
    }
}

Vcom::Ref<Vyk3dApp::IImageGroup> VScene::findGroup(const QString& name)
{
    Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
    for (Vyk3dApp::IImageGroup* group : groups()) {
        if (vdoc_group_name(group) == name)
            return Vcom::Ref<Vyk3dApp::IImageGroup>::share(group);
    }
    return nullptr;
}

bool VScene::addGroup(Vyk3dApp::IImageGroup* group)
{
    if (!group)
        return false;
    Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
    if (findGroup(vdoc_group_name(group)))
        return false;
    if (!addChild(group))
        return false;
    d_->groupAdded.emitSignal(group);
    group->imageAddedSignal()->connect(this, &VScene::onImageAdded);
    group->imageRemovedSignal()->connect(this, &VScene::onImageRemoved);
    group->textureDataChangedSignal()->connect(this, &VScene::onTextureDataChanged);
    group->voxelMaskChangedSignal()->connect(this, &VScene::onVoxelMaskChanged);
    group->textureMaskChangedSignal()->connect(this, &VScene::onTextureMaskChanged);
    group->detailMaskChangedSignal()->connect(this, &VScene::onDetailMaskChanged);
    group->calibrationChangedSignal()->connect(this, &VScene::onCalibrationChanged);
    group->colorChangedSignal()->connect(this, &VScene::onGroupColorChanged);
    if (++d_->groupCount == 1) {
        group->setRegistered(true);
        if (d_->active != group) {
            d_->active = group;
            d_->activeChanged.emitSignal(group);
        }
    } else if (!isRegistered(group)) {
        setLocal(group, identity());
    }
    return true;
}

void VScene::removeGroup(Vyk3dApp::IImageGroup* group)
{
    if (!group)
        return;
    Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
    // Keeps the group alive past the tree's release, until the signals have run.
    const auto held = Vcom::Ref<Vyk3dApp::IImageGroup>::share(group);
    if (removeChild(group)) {
        --d_->groupCount;
        d_->groupRemoved.emitSignal(group);
        Vcom::SignalBase<>* lists[] = { group->imageAddedSignal(), group->imageRemovedSignal(),
            group->textureDataChangedSignal(), group->voxelMaskChangedSignal(), group->textureMaskChangedSignal(),
            group->detailMaskChangedSignal(), group->calibrationChangedSignal(), group->colorChangedSignal() };
        for (Vcom::SignalBase<>* signal : lists) {
            signal->removeReceiver(this);
            removeSender(signal);
        }
    }
    if (group == d_->active) {
        const QList<Vyk3dApp::IImageGroup*> rest = groups();
        Vyk3dApp::IImageGroup* first = rest.isEmpty() ? nullptr : rest.first();
        if (first) {
            first->setRegistered(true);
            setLocal(first, identity());
        }
        if (first != d_->active) {
            d_->active = first;
            d_->activeChanged.emitSignal(first);
        }
    }
    if (d_->groupCount == 0 && d_->active) {
        d_->active = nullptr;
        d_->activeChanged.emitSignal(nullptr);
    }
}

Vyk3dApp::IImageGroup* VScene::activeGroup()
{
    return d_->active;
}

void VScene::setActiveGroup(const VykString* name)
{
    const QString groupName = VqtString(name).toQString();
    {
        Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
        const auto found = findGroup(groupName);
        if (!found || found.get() == d_->active)
            return;
        if (isRegistered(found.get())) {
            // The registered groups keep their placement relative to each other; the new active
            // group becomes the world frame. A group's matrix maps world to group coordinates
            // and composes as local x parent, so the change of frame multiplies from the right.
            VykMat4 inverse = localOf(found.get());
            vyk_mat4_invert(&inverse);
            for (Vyk3dApp::IImageGroup* group : groups()) {
                if (!isRegistered(group))
                    continue;
                const VykMat4 local = localOf(group);
                VykMat4 moved;
                vyk_mat4_mul(&moved, &local, &inverse);
                setLocal(group, moved);
            }
            setLocal(found.get(), identity());
        } else {
            for (Vyk3dApp::IImageGroup* group : groups())
                group->setRegistered(false);
            found->setRegistered(true);
        }
        d_->active = found.get();
        d_->activeChanged.emitSignal(found.get());
    }
    updateSceneSize();
    emit activeGroupChanged(groupName);
}

QColor VScene::nextGroupColor()
{
    int h, s, v;
    QColor(187, 215, 238).getHsv(&h, &s, &v);
    // 40.375 degrees a group; the sum wraps by its low eight bits.
    const int shift = d_->groupCount * 14535 / 360;
    if (h == -1)
        v = (v + shift) & 255;
    else
        h = (h + shift) & 255;
    return QColor::fromHsv(h, s, v);
}

QString VScene::activeGroupName()
{
    return d_->active ? vdoc_group_name(d_->active) : d_->defaultName;
}

int VScene::groupCount()
{
    return d_->groupCount;
}

Vcom::Ref<Vyk3dApp::IImageGroup> VScene::groupAt(int index)
{
    Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
    const QList<Vyk3dApp::IImageGroup*> list = groups();
    if (index < 0 || index >= list.size())
        return nullptr;
    return Vcom::Ref<Vyk3dApp::IImageGroup>::share(list[index]);
}

VykVec3 VScene::center()
{
    VykVec3 centre, size;
    box(&centre, &size);
    return centre;
}

VykVec3 VScene::size()
{
    VykVec3 centre, size;
    box(&centre, &size);
    return size;
}

double VScene::viewScale()
{
    const VykVec3 s = size();
    return vyk_vec3_length(&s);
}

void VScene::box(VykVec3* centre, VykVec3* size)
{
    // Measured at every read: a box kept between reads goes stale whenever its inputs change by a
    // path that does not measure again (a group placed and registered, a group removed, a change
    // undone), and the model carved in it with it.
    Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
    *centre = { 0, 0, 0 };
    *size = { 1000, 1000, 1000 };
    const QList<Vyk3dApp::IImageGroup*> list = groups();
    std::vector<VykMat4> poses;
    for (Vyk3dApp::IImageGroup* group : list) {
        for (Vyk3dApp::IImage* image : group->images()) {
            if (!image->isCalibrated() || !isRegistered(image) || !image->useForVoxel())
                continue;
            VykMat4 pose;
            vyk_mat4_identity(&pose);
            {
                VLocked calib(image->calib());
                calib->pose(&pose);
            }
            poses.push_back(pose);
        }
    }
    // The box is the cameras', not their order's: in an order of their own, the sums of the
    // focus point come out the same to the last bit however the photographs were arranged
    // (and the voxel model carved in the box with them). Ordered by their bytes, a total order
    // also over values that are not numbers, which a comparison of the values is not.
    std::sort(poses.begin(), poses.end(),
        [](const VykMat4& a, const VykMat4& b) { return std::memcmp(a.m, b.m, sizeof a.m) < 0; });
    VykVec3 p = { 0, 0, 0 };
    if (VykFocusPoint* focus = vyk_focuspoint_new()) {
        for (const VykMat4& pose : poses)
            vyk_focuspoint_add_camera(focus, &pose);
        vyk_focuspoint_compute(focus, &p);
        vyk_focuspoint_free(focus);
    }
    if (poses.size() < 2)
        return;
    std::vector<VykVec3> points = { p };
    for (Vyk3dApp::IImageGroup* group : list) {
        if (!isRegistered(group))
            continue;
        // Also the frustums the 3-D view draws, at the distance of the focus point.
        group->computeFrustums(p);
        VykVec3 lo, hi;
        if (group->frustumBounds(&lo, &hi)) {
            points.push_back(lo);
            points.push_back(hi);
        }
    }
    VykVec3 lo, hi;
    vyk_vec3_bounds(&lo, &hi, static_cast<int>(points.size()), points.data());
    *centre = { (lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2 };
    *size = { hi.x - lo.x, hi.y - lo.y, hi.z - lo.z };
}

void VScene::updateSceneSize()
{
    emit viewScaleChanged(viewScale());
}

void VScene::removeEmptyGroups()
{
    const QString remembered = d_->active ? vdoc_group_name(d_->active) : QString();
    const bool hadActive = d_->active != nullptr;
    for (Vyk3dApp::IImageGroup* group : groups()) {
        if (group->images().isEmpty())
            removeGroup(group);
    }
    if (hadActive && d_->active && vdoc_group_name(d_->active) != remembered)
        emit activeGroupChanged(vdoc_group_name(d_->active));
}

bool VScene::saveGroups(VykStream* stream, VykProgress* progress)
{
    for (Vyk3dApp::IImageGroup* group : groups()) {
        if (!group->save(stream, progress))
            return false;
    }
    return true;
}

void VScene::setDefaultGroupName(const QString& name)
{
    d_->defaultName = name;
}

void VScene::clear()
{
    Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
    d_->defaultName = defaultGroupName();
    if (d_->active) {
        d_->active = nullptr;
        d_->activeChanged.emitSignal(nullptr);
    }
    d_->groupCount = 0;
    disconnectAll();
    removeAllChildren();
}

Vcom::Signal<Vyk3dApp::IImageGroup*>* VScene::groupAddedSignal()
{
    return &d_->groupAdded;
}

Vcom::Signal<Vyk3dApp::IImageGroup*>* VScene::groupRemovedSignal()
{
    return &d_->groupRemoved;
}

Vcom::Signal<Vyk3dApp::IImageGroup*>* VScene::activeGroupChangedSignal()
{
    return &d_->activeChanged;
}

Vcom::Signal<Vyk3dApp::IImage*>* VScene::imageAddedSignal()
{
    return &d_->imageAdded;
}

void VScene::onImageAdded(Vyk3dApp::IImage* image)
{
    updateSceneSize();
    d_->imageAdded.emitSignal(image);
}

Vcom::Signal<Vyk3dApp::IImage*>* VScene::imageRemovedSignal()
{
    return &d_->imageRemoved;
}

void VScene::onImageRemoved(Vyk3dApp::IImage* image)
{
    updateSceneSize();
    d_->imageRemoved.emitSignal(image);
}

Vcom::Signal<Vyk3dApp::IScene*>* VScene::textureDataChangedSignal()
{
    return &d_->textureDataChanged;
}

void VScene::onTextureDataChanged(Vyk3dApp::IImageGroup*)
{
    d_->textureDataChanged.emitSignal(this);
}

Vcom::Signal<Vyk3dApp::IScene*>* VScene::voxelMaskChangedSignal()
{
    return &d_->voxelMaskChanged;
}

void VScene::onVoxelMaskChanged(Vyk3dApp::IImageGroup*)
{
    d_->voxelMaskChanged.emitSignal(this);
}

Vcom::Signal<Vyk3dApp::IScene*>* VScene::textureMaskChangedSignal()
{
    return &d_->textureMaskChanged;
}

void VScene::onTextureMaskChanged(Vyk3dApp::IImageGroup*)
{
    d_->textureMaskChanged.emitSignal(this);
}

Vcom::Signal<Vyk3dApp::IScene*>* VScene::detailMaskChangedSignal()
{
    return &d_->detailMaskChanged;
}

void VScene::onDetailMaskChanged(Vyk3dApp::IImageGroup*)
{
    d_->detailMaskChanged.emitSignal(this);
}

Vcom::Signal<Vyk3dApp::IScene*>* VScene::calibrationChangedSignal()
{
    return &d_->calibrationChanged;
}

void VScene::onCalibrationChanged(Vyk3dApp::IImageGroup*)
{
    updateSceneSize();
    d_->calibrationChanged.emitSignal(this);
}

void VScene::onGroupColorChanged(Vyk3dApp::IImageGroup* group)
{
    Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
    const QString name = vdoc_group_name(group);
    if (findGroup(name))
        emit colorChanged(name);
}
