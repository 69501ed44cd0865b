// VMesh: the holder of the pipeline's mesh results: the progressive mesh with its collapse map,
// the texture mesh with its atlas, the texture image, the target vertex count and a centre and
// scale per mesh for the 3-D view.
//
// The results form a chain (map after mesh, texture mesh and atlas after map, texture after
// texture mesh); every setter and clear discards the later links. The clears do nothing while
// the auto-clear flag is off.
//
// Ownership: the holder owns every object it was given; the getters lend them. currentMesh()
// returns a new mesh for the caller. Created directly or by class ID (CLSID_VMesh).
// Threads: every caller holds the component lock (Vcom::ILock) while it uses the holder or the
// objects it lends; the holder takes no lock itself.
#pragma once

#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/step_inputs.h"
#include "component/lock.h"
#include "component/name.h"
#include "component/transform.h"
#include "component/tree.h"
#include "libvyk/math_types.h"

#include <cstdint>

struct V3dChartList;
struct V3dMesh;
struct V3dVertexMap;
struct VykImage;
struct VykProgress;
struct VykStream;

// The holder's container in the project file and its children. 0x4003, 0x4004 and 0x4006 are
// leaves to generic readers; their bodies are the chunks and bytes the holder wrote.
constexpr unsigned VCHUNK_MESH = 0x80004002u;
constexpr unsigned VCHUNK_MESH_PROGRESSIVE = 0x4003u;
constexpr unsigned VCHUNK_MESH_TEXTURED = 0x4004u;
constexpr unsigned VCHUNK_MESH_VERTICES = 0x4005u;
constexpr unsigned VCHUNK_MESH_TEXTURE = 0x4006u;

// A stored texture of more pixels than this is refused.
constexpr int64_t VMESH_TEXTURE_MAX_PIXELS = int64_t(1) << 26;
// Larger textures are shrunk on loading so that their longer side has this length.
constexpr int VMESH_TEXTURE_MAX_SIDE = 512;

class VMesh : public virtual Vcom::CName,
              public virtual Vcom::CTree,
              public virtual Vcom::CLock,
              public virtual Vcom::CTransform
{
public:
    VMesh();
    ~VMesh() override;

    bool QueryInterface(const GUID& interfaceId, void** out) override;
    const char* className() override;
    const GUID* classId() override;

    V3dMesh* progMesh();
    V3dVertexMap* progMap();
    V3dMesh* texMesh();
    V3dChartList* atlas();
    VykImage* texture();
    int vertices();
    void progMeshScale(VykVec3* out);
    void progMeshCenter(VykVec3* out);
    void texMeshScale(VykVec3* out);
    void texMeshCenter(VykVec3* out);
    void setProgMeshCenter(const VykVec3& centre);
    void setTexMeshCenter(const VykVec3& centre);

    // Each takes its objects and drops the results that depended on the old ones.
    void setProgMesh(V3dMesh* mesh, V3dVertexMap* map);
    // The target vertex count becomes the texture mesh's vertex count.
    void setTexMesh(V3dMesh* mesh, V3dChartList* atlas);
    void setTexture(VykImage* texture);
    // Clamped to the progressive mesh's vertex count, then raised to at least 100.
    void setVertices(int n);
    // Returns the previous flag.
    bool setAutoClear(bool on);

    // What each result was made from and its version (step_inputs.h), by the step that makes it:
    // 5 the progressive mesh, 6 its map, 7 the texture mesh with its atlas, 8 the texture; empty
    // while the result is missing. A setter gives what it sets a new version and unknown inputs.
    VResultStamp stamp(int step);
    // Nothing while the step's result is missing or for other steps.
    void setStamp(int step, const VResultStamp& stamp);

    void clearProgMesh();
    void clearProgMap();
    void clearTexMesh();
    void clearTexture();

    // A copy of the texture mesh, else the progressive mesh at the target vertex count, else null.
    V3dMesh* currentMesh();

    // Writes nothing and succeeds without progressive mesh and map.
    bool save(VykStream* stream, VykProgress* progress);
    // False for a foreign container, an unreadable or oversized child, a second texture or a
    // stream error; what was read before the failure stays set.
    bool load(VykStream* stream, VykProgress* progress);

private:
    struct Data;
    Data* d_;
};
