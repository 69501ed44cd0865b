/*
 * Fills the scene in a fixed order: the model first (mesh, material and texture id 1, mesh node id
 * 1), then the camera nodes numbered from 2, then the light node with the next free id. For
 * example, three exported calibrated photographs give camera nodes 2, 3 and 4 and a light node 5.
 * Document data is read only while its lock is held: the mesh holder, each image's calibration and
 * the lighting. It is copied out before the lock ends. A step that fails leaves the earlier steps'
 * objects in the scene.
 */
#include "apps/vyk3d/vyk3d/export/scene_builder.h"

#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/lighting.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "apps/vyk3d/vyk3d/export/export_data.h"
#include "geometry/mesh.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/quat.h"
#include "libvyk/ustring.h"
#include "libvyk/view.h"
#include "webviewer/document.h"

#include <QString>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int embeddedFormatBase = int(0x80000000u);
constexpr double radiansToDegrees = 180.0 / M_PI;


void setName(VykString* name, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    vyk_string_set_utf8(name, int(bytes.size()), bytes.constData());
}

// The texture kind the current format embeds: raw, PDCT or JPEG; 0 for none or a file format.
int embeddedKind(const VExport3dData* data)
{
    const int id = data->currentFormatId();
    // An id with bit 31 clear is a file format, which gives 0 at once. Otherwise the low byte is
    // kept only when it is one of the three embedded kinds.
    if ((id & embeddedFormatBase) == 0)
        return 0;
    const int kind = id & 0xff;
    return kind == VFK_TEXKIND_RAW || kind == VFK_TEXKIND_PDCT || kind == VFK_TEXKIND_JPEG ? kind : 0;
}

// The texture record of the image in the kind; null when it cannot be made.
VfkTexture* makeTexture(const VykImage* image, int kind, int quality)
{
    // The image is converted to RGBA32 first. VykImagePtr releases the converted copy when the
    // function returns, on every path.
    VykImagePtr rgba(vyk_image_convert(image, VYK_PIXEL_RGBA32));
    if (!rgba)
        return nullptr;
    // The texture always gets id 1, which addModel copies into the material's texture map.
    VfkTexture* texture = vfk_texture_new(1);
    if (!texture)
        return nullptr;
    texture->kind = kind;
    texture->quality = quality;
    setName(texture->name, QStringLiteral("Texture"));
    if (!vfk_texture_set_rgba(texture, rgba->width, rgba->height, rgba->pixels)) {
        vfk_texture_free(texture);
        return nullptr;
    }
    return texture;
}

// Mesh 1 of material 1; texture coordinates only when textured.
VfkMesh* makeMesh(const V3dMesh* source, bool textured)
{
    VfkMesh* mesh = vfk_mesh_new(1);
    if (!mesh)
        return nullptr;
    setName(mesh->name, QStringLiteral("Model"));
    // Vertices are flattened to x, y, z per vertex: vertex i fills xyz[3i] to xyz[3i+2].
    std::vector<double> xyz(size_t(source->vertex_count) * 3);
    for (int i = 0; i < source->vertex_count; ++i) {
        xyz[3 * i] = source->vertices[i].x;
        xyz[3 * i + 1] = source->vertices[i].y;
        xyz[3 * i + 2] = source->vertices[i].z;
    }
    // Texture coordinates are used only when the caller asks for them and the mesh has both the
    // coordinates and their triangles. Otherwise every texture index is 0.
    const bool withTexcoords = textured && source->texcoords && source->texcoord_triangles;
    std::vector<VfkTriangle> triangles(size_t(source->triangle_count));
    for (int i = 0; i < source->triangle_count; ++i) {
        VfkTriangle& t = triangles[i];
        for (int c = 0; c < 3; ++c) {
            // Triangle i takes entries 3i to 3i+2 of the flat index arrays. Triangle 2, for
            // example, uses entries 6, 7 and 8.
            t.v[c] = source->triangles[3 * i + c];
            t.t[c] = withTexcoords ? source->texcoord_triangles[3 * i + c] : 0;
        }
        t.material = 1;
        t.spare = 0;
    }
    bool ok = vfk_mesh_set_vertices(mesh, source->vertex_count, xyz.data())
        && vfk_mesh_set_triangles(mesh, source->triangle_count, triangles.data());
    if (ok && withTexcoords) {
        std::vector<double> uv(size_t(source->texcoord_count) * 2);
        for (int i = 0; i < source->texcoord_count; ++i) {
            uv[2 * i] = source->texcoords[i].x;
            uv[2 * i + 1] = source->texcoords[i].y;
        }
        ok = vfk_mesh_set_texcoords(mesh, source->texcoord_count, uv.data());
    }
    // Any failed set frees the mesh, so the caller gets either a complete mesh or null.
    if (!ok) {
        vfk_mesh_free(mesh);
        return nullptr;
    }
    return mesh;
}

// The model: material, texture, mesh and mesh node. False without a mesh.
bool addModel(VExport3dData* data, VDocument* document, VfkDocument* scene)
{
    VLocked holder(document->lockMesh());
    // The textured mesh stays the holder's. The fallback current mesh is owned here and freed by
    // v3d_mesh_free when the function returns.
    const V3dMesh* source = holder->texMesh();
    // textured stays false for the fallback mesh, so that mesh never gets a texture or texture
    // coordinates.
    const bool textured = source != nullptr;
    std::unique_ptr<V3dMesh, void (*)(V3dMesh*)> current(nullptr, v3d_mesh_free);
    if (!source) {
        current.reset(holder->currentMesh());
        source = current.get();
    }
    bool ok = source != nullptr;
    VfkTexture* texture = nullptr;
    const int kind = embeddedKind(data);
    if (ok && textured && kind && holder->texture())
        texture = makeTexture(holder->texture(), kind, data->quality());
    // The mesh gets texture coordinates only when a texture was actually made. A missing or failed
    // texture gives an untextured mesh.
    VfkMesh* mesh = ok ? makeMesh(source, textured && texture) : nullptr;
    // Unlocked only after the texture and mesh records are made, because both read data the holder
    // owns.
    holder.unlock();
    VfkMaterial* material = ok ? vfk_material_new(1) : nullptr;
    VfkNode* node = ok ? vfk_node_new(1, VSCENE_NODE_MESH, 1) : nullptr;
    ok = mesh && material && node;
    // Frees every part on failure, so nothing half-made enters the scene. On success the add calls
    // below take the parts.
    if (!ok) {
        vfk_texture_free(texture);
        vfk_mesh_free(mesh);
        vfk_material_free(material);
        vfk_node_free(node);
        return false;
    }
    setName(material->name, QStringLiteral("Material"));
    if (texture) {
        material->tex_map.texture_id = texture->id;
        vfk_document_add_texture(scene, texture);
    }
    vfk_document_add_material(scene, material);
    vfk_document_add_mesh(scene, mesh);
    setName(node->name, QStringLiteral("Model"));
    vfk_document_add_node(scene, node, nullptr);
    return true;
}

// A node placed like the camera: its centre, and the camera-to-world rotation as axis and angle.
void placeLikeCamera(VfkNode* node, const VykView* view)
{
    VykVec3 centre;
    vyk_view_get_position(view, &centre);
    node->translation[0] = centre.x;
    node->translation[1] = centre.y;
    node->translation[2] = centre.z;
    const VykQuat& q = view->rotation;
    // Negating x, y and z gives the conjugate, which is the inverse of a unit quaternion. The node
    // therefore gets the view's rotation turned around.
    const VykQuat inverse { -q.x, -q.y, -q.z, q.w };
    // The axis and angle start at the z axis and 0.
    VykVec3 axis { 0, 0, 1 };
    double angle = 0;
    vyk_quat_to_axis_angle(&inverse, &axis, &angle);
    node->axis[0] = axis.x;
    node->axis[1] = axis.y;
    node->axis[2] = axis.z;
    node->angle = angle;
}

bool addCameras(VDocument* document, VfkDocument* scene, int* nextNodeId)
{
    VImageList* list = document->imageList();
    int cameraId = 1;
    for (int i = 0; i < list->count(); ++i) {
        Vyk3dApp::IImage* image = list->at(i);
        // Skips empty entries, photographs not marked for export and, below, uncalibrated ones.
        // Camera ids count only exported cameras, so they run 1, 2, 3 without gaps.
        if (!image || !image->exportCamera())
            continue;
        VykView* view = nullptr;
        {
            VLocked calib(image->calib());
            // The view is taken while the calibration is locked. It is freed here on every path
            // after it is used.
            view = image->isCalibrated() ? calib->view() : nullptr;
        }
        if (!view)
            continue;
        VfkCamera* camera = vfk_camera_new(cameraId);
        // Node ids come from the shared counter, which the light uses after the last camera.
        VfkNode* node = camera ? vfk_node_new((*nextNodeId)++, VSCENE_NODE_CAMERA, cameraId) : nullptr;
        // An allocation failure stops the loop. Cameras already added stay in the scene.
        if (!node) {
            vfk_camera_free(camera);
            vyk_view_free(view);
            return false;
        }
        const QString name = image->displayCameraName(true);
        setName(camera->name, name);
        // The viewer takes the field of view in degrees: a fovy of 0.5 radian gives about 28.6.
        camera->fov = view->fovy * radiansToDegrees;
        // A near distance of 0 or less keeps the camera's default.
        if (view->znear > 0)
            camera->near_dist = view->znear;
        // A far distance is taken only beyond the near distance in effect, so a zfar of 0 keeps
        // the default.
        if (view->zfar > camera->near_dist)
            camera->far_dist = view->zfar;
        setName(node->name, name);
        placeLikeCamera(node, view);
        vyk_view_free(view);
        vfk_document_add_camera(scene, camera);
        vfk_document_add_node(scene, node, nullptr);
        ++cameraId;
    }
    return true;
}

bool addLight(VDocument* document, VfkDocument* scene, int nodeId)
{
    bool on = false;
    VykVec3 colour, direction;
    {
        // The lighting is copied out under its lock and used after the lock ends.
        VLocked lighting(document->lockLighting());
        on = lighting->isEnabled();
        lighting->color(&colour);
        lighting->direction(&direction);
    }
    // With the light off nothing is added, and that counts as success.
    if (!on)
        return true;
    VfkLight* light = vfk_light_new(1);
    VfkNode* node = light ? vfk_node_new(nodeId, VSCENE_NODE_LIGHT, 1) : nullptr;
    if (!node) {
        vfk_light_free(light);
        return false;
    }
    setName(light->name, QStringLiteral("Light"));
    // The colour is narrowed to single precision for the light record.
    light->color[0] = float(colour.x);
    light->color[1] = float(colour.y);
    light->color[2] = float(colour.z);
    setName(node->name, QStringLiteral("Light"));
    // A directional light: the node sits on the unit sphere in the light's direction.
    node->translation[0] = direction.x;
    node->translation[1] = direction.y;
    node->translation[2] = direction.z;
    vfk_document_add_light(scene, light);
    vfk_document_add_node(scene, node, nullptr);
    return true;
}

} // namespace

bool vykBuildScene(VExport3dData* data, VDocument* document, VfkDocument* scene)
{
    if (!data || !document || !scene)
        return false;
    if (!addModel(data, document, scene))
        return false;
    // Camera node ids start at 2 because the model's mesh node has id 1.
    int nextNodeId = 2;
    if (!addCameras(document, scene, &nextNodeId))
        return false;
    return addLight(document, scene, nextNodeId);
}
