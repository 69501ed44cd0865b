#include "apps/vyk3d/vyk3d/document/scene.h"

#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "calibration/focus_point.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "libvyk/mat4.h"
#include "libvyk/vec.h"

#include <QCoreApplication>

#include <vector>

namespace {

QString defaultGroupName()
{
    return QCoreApplication::translate("VScene", "Default", "Default:Default");
}

Vcom::ITransform* transformOf(Vcom::IUnknown* object)
{
    void* pointer = nullptr;
    return object->QueryInterface(Vcom::IID_ITransform, &pointer) ? static_cast<Vcom::ITransform*>(pointer)
                                                                   : nullptr;
}

// A group's registered flag, or an image's inherited one.
bool isRegistered(Vcom::IUnknown* object)
{
    Vcom::ITransform* transform = transformOf(object);
    if (!transform)
        return false;
    const bool registered = transform->hasParentTransform();
    transform->Release();
    return registered;
}

void setLocal(Vcom::IUnknown* object, const VykMat4& matrix)
{
    if (Vcom::ITransform* transform = transformOf(object)) {
        transform->setMatrix(&matrix);
        transform->Release();
    }
}

VykMat4 localOf(Vcom::IUnknown* object)
{
    VykMat4 matrix;
    vyk_mat4_identity(&matrix);
    if (Vcom::ITransform* transform = transformOf(object)) {
        transform->getMatrix(&matrix);
        transform->Release();
    }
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
    void* pointer = nullptr;
    if (!group || !group->QueryInterface(Vcom::IID_IName, &pointer))
        return QString();
    auto* name = static_cast<Vcom::IName*>(pointer);
    const QString text = VqtString(name->getName()).toQString();
    name->Release();
    return text;
}

struct VScene::Data {
    int groupCount = 0;
    Vyk3dApp::IImageGroup* active = nullptr;
    VykVec3 centre = { 0, 0, 0 };
    VykVec3 size = { 1000, 1000, 1000 };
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
    Vcom::IIterator* children = createChildIterator();
    if (!children)
        return list;
    for (children->reset(); !children->atEnd(); children->next()) {
        void* pointer = nullptr;
        if (children->current()->QueryInterface(Vyk3dApp::IID_IImageGroup, &pointer)) {
            auto* group = static_cast<Vyk3dApp::IImageGroup*>(pointer);
            list.append(group);
            group->Release(); // the tree holds it
        }
    }
    children->Release();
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

Vyk3dApp::IImageGroup* VScene::findGroup(const QString& name)
{
    Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
    for (Vyk3dApp::IImageGroup* group : groups()) {
        if (vdoc_group_name(group) == name) {
            group->AddRef();
            return group;
        }
    }
    return nullptr;
}

bool VScene::addGroup(Vyk3dApp::IImageGroup* group)
{
    if (!group)
        return false;
    Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
    if (Vyk3dApp::IImageGroup* existing = findGroup(vdoc_group_name(group))) {
        existing->Release();
        return false;
    }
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
    group->AddRef();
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
    group->Release();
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
        Vyk3dApp::IImageGroup* found = findGroup(groupName);
        if (!found)
            return;
        if (found == d_->active) {
            found->Release();
            return;
        }
        if (isRegistered(found)) {
            // The registered groups keep their placement relative to each other; the new active
            // group becomes the world frame. A group's matrix maps world to group coordinates
            // and composes as local x parent, so the change of frame multiplies from the right.
            VykMat4 inverse = localOf(found);
            vyk_mat4_invert(&inverse);
            for (Vyk3dApp::IImageGroup* group : groups()) {
                if (!isRegistered(group))
                    continue;
                const VykMat4 local = localOf(group);
                VykMat4 moved;
                vyk_mat4_mul(&moved, &local, &inverse);
                setLocal(group, moved);
            }
            setLocal(found, identity());
        } else {
            for (Vyk3dApp::IImageGroup* group : groups())
                group->setRegistered(false);
            found->setRegistered(true);
        }
        d_->active = found;
        d_->activeChanged.emitSignal(found);
        found->Release();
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

Vyk3dApp::IImageGroup* VScene::groupAt(int index)
{
    Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
    const QList<Vyk3dApp::IImageGroup*> list = groups();
    if (index < 0 || index >= list.size())
        return nullptr;
    list[index]->AddRef();
    return list[index];
}

VykVec3 VScene::center()
{
    return d_->centre;
}

VykVec3 VScene::size()
{
    return d_->size;
}

double VScene::viewScale()
{
    return vyk_vec3_length(&d_->size);
}

void VScene::updateSceneSize()
{
    {
        Vcom::CLocker guard(static_cast<Vcom::ILock*>(this));
        VykFocusPoint* focus = vyk_focuspoint_new();
        int cameras = 0;
        const QList<Vyk3dApp::IImageGroup*> list = groups();
        for (Vyk3dApp::IImageGroup* group : list) {
            for (Vyk3dApp::IImage* image : group->images()) {
                if (!image->isCalibrated() || !isRegistered(image) || !image->useForVoxel())
                    continue;
                VykMat4 pose;
                vyk_mat4_identity(&pose);
                VCalib* calib = image->calib();
                calib->pose(&pose);
                calib->unlock();
                if (focus)
                    vyk_focuspoint_add_camera(focus, &pose);
                ++cameras;
            }
        }
        d_->centre = { 0, 0, 0 };
        d_->size = { 1000, 1000, 1000 };
        VykVec3 p = { 0, 0, 0 };
        if (focus)
            vyk_focuspoint_compute(focus, &p);
        if (cameras > 1) {
            std::vector<VykVec3> points = { p };
            for (Vyk3dApp::IImageGroup* group : list) {
                if (!isRegistered(group))
                    continue;
                group->computeFrustums(p);
                VykVec3 lo, hi;
                if (group->frustumBounds(&lo, &hi)) {
                    points.push_back(lo);
                    points.push_back(hi);
                }
            }
            VykVec3 lo, hi;
            vyk_vec3_bounds(&lo, &hi, static_cast<int>(points.size()), points.data());
            d_->centre = { (lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2 };
            d_->size = { hi.x - lo.x, hi.y - lo.y, hi.z - lo.z };
        }
        vyk_focuspoint_free(focus);
    }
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
    d_->centre = { 0, 0, 0 };
    d_->size = { 1000, 1000, 1000 };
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
    if (Vyk3dApp::IImageGroup* found = findGroup(name)) {
        found->Release();
        emit colorChanged(name);
    }
}
