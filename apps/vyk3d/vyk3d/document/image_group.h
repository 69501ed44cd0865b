// VImageGroup: the photographs of one set-up of the object on the pattern, and VPlane, a ground
// plane of a group.
//
// The images hang below the group in the component tree; the group's local transform places the
// set-up in the world. A group has a name (Vcom::IName; also stored in each image as its group
// name), a display colour, planes (a group with a plane keeps the voxel box above z = 0), a
// registered flag (the groups that share the active group's world frame) and the results of the
// group calibration. While registered it relays its images' changes as group signals; images and
// their calibrations inherit the flag through Vcom::ITransform::hasParentTransform.
//
// Ownership: created by class ID (CLSID_VImageGroup); the group owns its planes (addPlane stores a
// copy; removePlane hands the plane back to the caller) and its marker set. images() lists the
// image children without references; markerPositions returns a new array for the caller.
//
// Threads: tree changes run under the component lock (Vcom::ILock); a recursive mutex guards the
// marker set. Image signals may arrive on the worker thread; relays run on the emitting thread.
#pragma once

#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "component/lock.h"
#include "component/name.h"
#include "component/signal.h"
#include "component/transform.h"
#include "component/tree.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvyk/math_types.h"

#include <QColor>
#include <QList>
#include <QObject>

struct VykArray;
struct VykMarkerSet;

// Record tags of a group and its planes in the project file.
constexpr unsigned VCHUNK_GROUP = 0x80001400u;
constexpr unsigned VCHUNK_GROUP_NAME = 0x1410u;
constexpr unsigned VCHUNK_GROUP_COLOR = 0x1430u;
constexpr unsigned VCHUNK_GROUP_MATRIX = 0x1440u;
constexpr unsigned VCHUNK_GROUP_REGISTERED = 0x1450u;
constexpr unsigned VCHUNK_PLANE = 0x80001480u;
constexpr unsigned VCHUNK_PLANE_NAME = 0x2u;
constexpr unsigned VCHUNK_PLANE_POINT = 0x4u;
constexpr unsigned VCHUNK_PLANE_NORMAL = 0x6u;

class VPlane : public QObject
{
    Q_OBJECT

public:
    VPlane();
    // Shares the name's text; copies point and normal.
    VPlane(const VPlane& other);
    ~VPlane() override;

    // Null when the plane has no name.
    const VykString* name() const;
    void setName(const VykString* name);
    void point(VykVec4* out) const;
    void setPoint(const VykVec4& point);
    void normal(VykVec3* out) const;
    void setNormal(const VykVec3& normal);
    // (p - point) . normal: the signed distance for a unit normal.
    double distance(const VykVec3& p) const;

    bool save(VykStream* stream) const;
    // False for a damaged record, a cancel, or a point or normal that is not finite.
    bool load(VykStream* stream, VykProgress* progress);

private:
    struct Data;
    Data* d_;
};

namespace Vyk3dApp {

class IImageGroup : public virtual Vcom::IUnknown
{
public:
    virtual QColor color() = 0;
    // Emits the colour signal when the colour changes.
    virtual void setColor(const QColor& color) = 0;
    virtual bool save(VykStream* stream, VykProgress* progress) = 0;
    virtual bool load(VykStream* stream, VykProgress* progress) = 0;
    virtual bool calibrate(VykProgress* progress) = 0;
    virtual bool isCalibrated() = 0;
    virtual VykMarkerSet* markerSet() = 0;
    // No signal.
    virtual void setRegistered(bool on) = 0;
    virtual bool markerPosition(const char* name, VykVec4* out) = 0;
    virtual VykArray* markerPositions() = 0;
    virtual QList<IImage*> images() = 0;
    virtual VPlane* findPlane(const VykVec3& point, double distance) = 0;
    virtual void addPlane(const VPlane& plane) = 0;
    virtual void removePlane(VPlane* plane) = 0;
    virtual void clipBox(VykVec3* min, VykVec3* max) = 0;
    virtual void computeFrustums(const VykVec3& target) = 0;
    virtual bool frustumBounds(VykVec3* min, VykVec3* max) = 0;
    virtual Vcom::Signal<IImage*>* imageAddedSignal() = 0;
    virtual Vcom::Signal<IImage*>* imageRemovedSignal() = 0;
    virtual Vcom::Signal<IImageGroup*>* textureDataChangedSignal() = 0;
    virtual Vcom::Signal<IImageGroup*>* voxelMaskChangedSignal() = 0;
    virtual Vcom::Signal<IImageGroup*>* textureMaskChangedSignal() = 0;
    virtual Vcom::Signal<IImageGroup*>* detailMaskChangedSignal() = 0;
    virtual Vcom::Signal<IImageGroup*>* calibrationChangedSignal() = 0;
    virtual Vcom::Signal<IImageGroup*>* colorChangedSignal() = 0;
};

} // namespace Vyk3dApp

class VImageGroup : public QObject,
                    public virtual Vcom::CName,
                    public virtual Vcom::CLock,
                    public virtual Vcom::CTransform,
                    public virtual Vcom::CTree,
                    public virtual Vyk3dApp::IImageGroup,
                    public Vcom::Slots<>
{
    Q_OBJECT

public:
    VImageGroup();
    ~VImageGroup() override;

    bool QueryInterface(const GUID& interfaceId, void** out) override;
    const char* className() override;
    const GUID* classId() override;

    // The registered flag: what the group's images inherit.
    bool hasParentTransform() override;
    bool addChild(Vcom::IUnknown* child) override;
    bool removeChild(Vcom::IUnknown* child) override;

    QColor color() override;
    void setColor(const QColor& color) override;
    bool save(VykStream* stream, VykProgress* progress) override;
    bool load(VykStream* stream, VykProgress* progress) override;
    // The joint calibration of the group's cameras (vdoc_calibrate_images, calibrate_all.h).
    bool calibrate(VykProgress* progress) override;
    bool isCalibrated() override;
    VykMarkerSet* markerSet() override;
    void setRegistered(bool on) override;
    bool isRegistered();
    bool markerPosition(const char* name, VykVec4* out) override;
    VykArray* markerPositions() override;
    QList<Vyk3dApp::IImage*> images() override;
    VPlane* findPlane(const VykVec3& point, double distance) override;
    void addPlane(const VPlane& plane) override;
    void removePlane(VPlane* plane) override;
    int planeCount();
    VPlane* planeAt(int index);
    void clipBox(VykVec3* min, VykVec3* max) override;
    void computeFrustums(const VykVec3& target) override;
    bool frustumBounds(VykVec3* min, VykVec3* max) override;
    Vcom::Signal<Vyk3dApp::IImage*>* imageAddedSignal() override;
    Vcom::Signal<Vyk3dApp::IImage*>* imageRemovedSignal() override;
    Vcom::Signal<Vyk3dApp::IImageGroup*>* textureDataChangedSignal() override;
    Vcom::Signal<Vyk3dApp::IImageGroup*>* voxelMaskChangedSignal() override;
    Vcom::Signal<Vyk3dApp::IImageGroup*>* textureMaskChangedSignal() override;
    Vcom::Signal<Vyk3dApp::IImageGroup*>* detailMaskChangedSignal() override;
    Vcom::Signal<Vyk3dApp::IImageGroup*>* calibrationChangedSignal() override;
    Vcom::Signal<Vyk3dApp::IImageGroup*>* colorChangedSignal() override;

private:
    struct Data;
    Data* d_;

    void subscribe(Vyk3dApp::IImage* image);
    void unsubscribe(Vyk3dApp::IImage* image);
    void onData(Vyk3dApp::IImage* image);
    void onObjectMask(Vyk3dApp::IImage* image);
    void onTextureMask(Vyk3dApp::IImage* image);
    void onDetailMask(Vyk3dApp::IImage* image);
    void onCalib(Vyk3dApp::IImage* image);
};

// Gives the group the ground plane of photographs on the pattern (point (0, 0, 0, 0), normal
// (0, 0, -1)) unless its first plane through the origin has exactly that normal already: the same
// plane twice carves nothing more, but it changes what the model is recorded as made from.
void vdoc_give_ground_plane(Vyk3dApp::IImageGroup* group);
