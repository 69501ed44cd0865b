// VScene: the root of the document's component tree, whose children are the image groups.
//
// The scene keeps the active group (the world frame, and the group of newly opened photographs),
// refuses two groups of one name, hands out the colours of new groups, measures the scene box from
// the calibrated cameras of the registered groups, and gathers the change signals of all groups
// into scene signals for the document. The box is measured whenever it is read, so it is always
// the one today's cameras and groups give; updateSceneSize only tells the 3-D view.
//
// Ownership: created by class ID (CLSID_VScene); it holds a reference on each group through the
// tree. findGroup and groupAt hand out a reference (a Vcom::Ref); activeGroup lends its pointer.
// Threads: every operation on the children or the record runs under the component lock; relayed
// signals arrive and are emitted on the thread that changed the image. The box is read under the
// component lock and each camera's calibration lock, also by the worker's voxel step.
#pragma once

#include "apps/vyk3d/vyk3d/document/image_group.h"
#include "component/lock.h"
#include "component/signal.h"
#include "component/transform.h"
#include "component/tree.h"

#include <QColor>
#include <QObject>
#include <QString>

namespace Vyk3dApp {

class IScene : public virtual Vcom::IUnknown
{
public:
    // Every registered group's clipBox, in child order.
    virtual void clipBox(VykVec3* min, VykVec3* max) = 0;
    // The group of that name, or empty.
    virtual Vcom::Ref<IImageGroup> findGroup(const QString& name) = 0;
    // False, and nothing changed, when a group of that name is in the scene.
    virtual bool addGroup(IImageGroup* group) = 0;
    virtual void removeGroup(IImageGroup* group) = 0;
    virtual IImageGroup* activeGroup() = 0;
    virtual void setActiveGroup(const VykString* name) = 0;
    virtual QColor nextGroupColor() = 0;
    virtual QString activeGroupName() = 0;
};

} // namespace Vyk3dApp

class VScene : public QObject,
               public virtual Vcom::CTransform,
               public virtual Vcom::CTree,
               public virtual Vcom::CLock,
               public virtual Vyk3dApp::IScene,
               public Vcom::Slots<>
{
    Q_OBJECT

public:
    VScene();
    ~VScene() override;

    bool QueryInterface(const GUID& interfaceId, void** out) override;
    const char* className() override;
    const GUID* classId() override;

    void clipBox(VykVec3* min, VykVec3* max) override;
    Vcom::Ref<Vyk3dApp::IImageGroup> findGroup(const QString& name) override;
    bool addGroup(Vyk3dApp::IImageGroup* group) override;
    void removeGroup(Vyk3dApp::IImageGroup* group) override;
    Vyk3dApp::IImageGroup* activeGroup() override;
    void setActiveGroup(const VykString* name) override;
    QColor nextGroupColor() override;
    QString activeGroupName() override;

    int groupCount();
    // The group at that place in child order, or empty.
    Vcom::Ref<Vyk3dApp::IImageGroup> groupAt(int index);
    // The scene box: about the point the used cameras look at, wide enough for their frustums at
    // its distance; centre (0, 0, 0) and size (1000, 1000, 1000) with fewer than two cameras. box
    // gives both of one measurement.
    void box(VykVec3* centre, VykVec3* size);
    VykVec3 center();
    VykVec3 size();
    // The length of the size vector.
    double viewScale();
    void removeEmptyGroups();
    bool saveGroups(VykStream* stream, VykProgress* progress);
    void setDefaultGroupName(const QString& name);
    void clear();

    virtual Vcom::Signal<Vyk3dApp::IImageGroup*>* groupAddedSignal();
    virtual Vcom::Signal<Vyk3dApp::IImageGroup*>* groupRemovedSignal();
    virtual Vcom::Signal<Vyk3dApp::IImageGroup*>* activeGroupChangedSignal();
    virtual Vcom::Signal<Vyk3dApp::IImage*>* imageAddedSignal();
    virtual void onImageAdded(Vyk3dApp::IImage* image);
    virtual Vcom::Signal<Vyk3dApp::IImage*>* imageRemovedSignal();
    virtual void onImageRemoved(Vyk3dApp::IImage* image);
    virtual Vcom::Signal<Vyk3dApp::IScene*>* textureDataChangedSignal();
    virtual void onTextureDataChanged(Vyk3dApp::IImageGroup* group);
    virtual Vcom::Signal<Vyk3dApp::IScene*>* voxelMaskChangedSignal();
    virtual void onVoxelMaskChanged(Vyk3dApp::IImageGroup* group);
    virtual Vcom::Signal<Vyk3dApp::IScene*>* textureMaskChangedSignal();
    virtual void onTextureMaskChanged(Vyk3dApp::IImageGroup* group);
    virtual Vcom::Signal<Vyk3dApp::IScene*>* detailMaskChangedSignal();
    virtual void onDetailMaskChanged(Vyk3dApp::IImageGroup* group);
    virtual Vcom::Signal<Vyk3dApp::IScene*>* calibrationChangedSignal();
    virtual void onCalibrationChanged(Vyk3dApp::IImageGroup* group);
    virtual void onGroupColorChanged(Vyk3dApp::IImageGroup* group);

public slots:
    // Emits viewScaleChanged with the box as it stands.
    void updateSceneSize();

signals:
    void colorChanged(const QString& groupName);
    void activeGroupChanged(const QString& groupName);
    void viewScaleChanged(double scale);

private:
    struct Data;
    Data* d_;

    QList<Vyk3dApp::IImageGroup*> groups();
};

// The name of a group as the toolkit's string.
QString vdoc_group_name(Vyk3dApp::IImageGroup* group);
