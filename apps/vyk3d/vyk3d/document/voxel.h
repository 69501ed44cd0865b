// VVoxel: the carved voxel model of the document, with the cache of its surface colours, a cropped
// working copy for the spherical eraser, a top-view thumbnail and its project-file chunk.
//
// Colour records (VVoxelColour, 16 bytes) sit in the colour cache under the linear voxel index
// x + nx (y + ny z) of the volume; each holds the voxel centre's world position and the mean
// colour of the texture images that see the voxel's exposed faces (black when none does).
//
// Ownership: the model owns its volume, its crop volume, the colour records and the cache; the
// pointers volume(), cropVolume() and colours() hand out stay owned by the model and live until
// the volume is replaced or loaded. pixmap() returns a new QPixmap for the caller. Created
// directly or by class ID (CLSID_VVoxel).
// Threads: setScene and the thumbnail take the component lock; the colour cache is built by
// whichever thread asks first, so callers of colours() on two threads serialise themselves.
#pragma once

#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/step_inputs.h"
#include "component/lock.h"
#include "component/name.h"
#include "component/signal.h"
#include "component/transform.h"
#include "component/tree.h"
#include "libvyk/math_types.h"

#include <cstdint>

class QPixmap;
struct V3dVolume;
struct VykHashTable;
struct VykProgress;
struct VykStream;

// Container tag of the voxel model in the project file; it holds one volume chunk.
constexpr unsigned VCHUNK_VOXEL = 0x80003000u;

struct VVoxelColour {
    float x, y, z;
    uint8_t red, green, blue, zero;
};
static_assert(sizeof(VVoxelColour) == 16);

namespace Vyk3dApp {

class IThumbnail : public virtual Vcom::IUnknown
{
public:
    // A new picture of w x h pixels; the caller owns it.
    virtual QPixmap* pixmap(int w, int h) = 0;
    virtual Vcom::Signal<IThumbnail*>* changedSignal() = 0;
};

class IVoxel : public virtual Vcom::IUnknown
{
public:
    virtual V3dVolume* volume() = 0;
    virtual V3dVolume* cropVolume() = 0;
    // True, and nothing written, without a volume.
    virtual bool save(VykStream* stream, VykProgress* progress) = 0;
    virtual void setCropBox(int x0, int y0, int z0, int sx, int sy, int sz) = 0;
    // Clears the ball of radius r about crop-volume voxel (x, y, z); returns the voxels cleared.
    virtual int erase(int x, int y, int z, int r) = 0;
    virtual void commitErase() = 0;
    // Built on first use; null without a volume.
    virtual VykHashTable* colours() = 0;
    virtual void colourCentroid(VykVec3* out) = 0;
    virtual Vcom::Signal<IVoxel*>* volumeChangedSignal() = 0;
    virtual Vcom::Signal<IVoxel*>* cropChangedSignal() = 0;
    virtual Vcom::Signal<IVoxel*>* coloursChangedSignal() = 0;
    virtual Vcom::Signal<IVoxel*>* erasedSignal() = 0;
};

} // namespace Vyk3dApp

class VVoxel : public virtual Vcom::CName,
               public virtual Vcom::CTree,
               public virtual Vcom::CLock,
               public virtual Vcom::CTransform,
               public virtual Vyk3dApp::IThumbnail,
               public virtual Vyk3dApp::IVoxel
{
public:
    VVoxel();
    ~VVoxel() override;

    bool QueryInterface(const GUID& interfaceId, void** out) override;
    const char* className() override;
    const GUID* classId() override;

    // Vyk3dApp::IVoxel
    V3dVolume* volume() override;
    V3dVolume* cropVolume() override;
    bool save(VykStream* stream, VykProgress* progress) override;
    void setCropBox(int x0, int y0, int z0, int sx, int sy, int sz) override;
    int erase(int x, int y, int z, int r) override;
    void commitErase() override;
    VykHashTable* colours() override;
    void colourCentroid(VykVec3* out) override;
    Vcom::Signal<Vyk3dApp::IVoxel*>* volumeChangedSignal() override;
    Vcom::Signal<Vyk3dApp::IVoxel*>* cropChangedSignal() override;
    Vcom::Signal<Vyk3dApp::IVoxel*>* coloursChangedSignal() override;
    Vcom::Signal<Vyk3dApp::IVoxel*>* erasedSignal() override;

    // Vyk3dApp::IThumbnail: a top view of the surface colours (x right, y down) on a dark gray
    // background.
    QPixmap* pixmap(int w, int h) override;
    Vcom::Signal<Vyk3dApp::IThumbnail*>* changedSignal() override;

    // The tree root whose texture images give the colours; the model holds a reference.
    void setScene(Vcom::IUnknown* scene);
    // Takes the volume (null allowed); drops the crop volume and the colours. The model gets a new
    // version and unknown inputs.
    void setVolume(V3dVolume* volume);
    // What the model was made from and its version (step_inputs.h); the version changes with
    // every change of the volume, committed erasing included. Under the component lock.
    VResultStamp stamp();
    void setInputs(uint64_t inputs);
    // False, and no volume, for a missing or foreign chunk, an unreadable volume or a stream error.
    bool load(VykStream* stream, VykProgress* progress);

private:
    struct Data;
    Data* d_;

    void discard();
    void updateColours(int x0, int y0, int z0, int sx, int sy, int sz, bool remove);
};

// Background of thumbnail pixels that no surface voxel reaches, 0xAARRGGBB.
constexpr uint32_t VVOXEL_THUMBNAIL_BACKGROUND = 0xFF404040u;
