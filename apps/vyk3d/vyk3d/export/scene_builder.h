// The scene builder of the scene export: fills a web-viewer scene document with the model of the
// project: the textured mesh (else the progressive mesh at its target vertex count) as one mesh
// with one material, the texture embedded in the export's current format, a mesh node, a camera
// node per calibrated photograph marked for export (named by its camera name) and a light node when
// the light is on.
//
// Node types: VSCENE_NODE_MESH, VSCENE_NODE_CAMERA and VSCENE_NODE_LIGHT; a node's object id is the
// id of its mesh, camera or light. Camera nodes carry the camera's centre as translation and the
// rotation from camera to world coordinates as axis and angle.
//
// GUI thread; the mesh holder and the images are locked while they are read.
#pragma once

class VDocument;
class VExport3dData;
struct VfkDocument;

enum {
    VSCENE_NODE_MESH = 1,
    VSCENE_NODE_CAMERA = 2,
    VSCENE_NODE_LIGHT = 3,
};

// False when the document has no mesh or memory runs out; the scene may then hold part of the
// model.
bool vykBuildScene(VExport3dData* data, VDocument* document, VfkDocument* scene);
