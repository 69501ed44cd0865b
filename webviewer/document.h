// The web-viewer scene document: the records that the scene file (scene_file.h) writes and reads,
// the lists that hold them, their ids and the functions that build them.
//
// Materials, textures, meshes, cameras and lights each form a singly linked list in insertion
// order. Nodes form trees: the top-level nodes are a list, every node keeps its children sorted by
// name (equal names in insertion order) and its tracks newest first; a track keeps its keys sorted
// by time (equal times in insertion order; a NaN time sorts after every number). Names are
// VykStrings, empty at creation.
//
// Ownership: every _new and _clone result belongs to the caller until it is added to a document
// (or a node, a track), which then frees it with itself. The remove functions only unlink; the
// record goes back to the caller. Records come from one pool per record type; the arrays of
// vertices, triangles, texture coordinates and PID words from the C heap.
//
// Threads: no locks. One thread works on a document at a time; different documents may be used on
// different threads.
#pragma once

#include <cstdint>

struct VykImage;
struct VykString;
struct VfkPdct;

// Texture kinds.
enum {
    VFK_TEXKIND_NONE = 0,
    VFK_TEXKIND_RAW = 1,
    VFK_TEXKIND_PDCT = 2,
    VFK_TEXKIND_JPEG = 3,
    VFK_TEXKIND_FILE = 4,
    VFK_TEXKIND_SHADER = 5,
};

struct VfkMap {
    int texture_id; // 0: no map
    double amount; // 1
    uint8_t flags;
    double first_u, first_v;
    double second_u, second_v;
};

struct VfkMaterial {
    VfkMaterial* next;
    int id;
    VykString* name;
    int shading; // 1
    float ambient[3]; // 0, 0, 0
    float diffuse[3]; // 1, 1, 1
    float specular[3]; // 1, 1, 1
    double spec_param[2]; // 1, 1
    double transparency; // 0
    VfkMap tex_map;
    VfkMap env_map;
};

struct VfkTexture {
    VfkTexture* next;
    int id;
    VykString* name;
    int quality; // 70; JPEG and PDCT
    int kind; // VFK_TEXKIND_*
    int width, height;
    VykString* file_name; // file textures; the shader name for shaders
    // Codec state: the texture image (owned), the flag of data still to be written or read, and
    // the PDCT codec's working data (owned).
    VykImage* image;
    int pending;
    VfkPdct* pdct;
    uint8_t* shader_data; // owned
    int shader_size;
};

struct VfkTriangle {
    int v[3]; // vertex indices
    int t[3]; // texture coordinate indices
    int material;
    int spare;
};

struct VfkMesh {
    VfkMesh* next;
    int id;
    VykString* name;
    float color[3]; // 0.8, 0.8, 0.8; not in the file
    int vertex_count;
    double* vertices; // x, y, z per vertex
    int triangle_count;
    VfkTriangle* triangles;
    int texcoord_count;
    double* texcoords; // u, v per coordinate
    uint8_t quant_bits; // 16; 0 writes plain vertices
};

struct VfkCamera {
    VfkCamera* next;
    int id;
    VykString* name;
    double fov; // 45
    double near_dist; // 1
    double far_dist; // 1000000
};

struct VfkLight {
    VfkLight* next;
    int id;
    VykString* name;
    int spot; // 0
    int on; // 1
    float color[3]; // 1, 1, 1
    float multiplier; // 1
    uint8_t falloff; // 0
    double angles[2]; // 0, pi / 6
    double ranges[2]; // 0, 100
};

struct VfkKey {
    VfkKey* next;
    int dimension; // 1, 2 or 3
    double time;
    double values[15]; // 5, 10 or 15 used
};

struct VfkTrack {
    VfkTrack* next;
    int id;
    VykString* name;
    int field_a;
    int field_b;
    int key_count;
    VfkKey* keys;
};

struct VfkNode {
    VfkNode* next; // next sibling (or next top-level node)
    VfkNode* parent;
    VfkNode* children;
    int id;
    VykString* name;
    int type;
    int object_id;
    int target_id; // 0: none
    int field_a, field_b;
    double translation[3]; // 0
    double scale[3]; // 1
    double axis[3]; // rotation axis, 0
    double angle; // 0
    uint8_t kinematic;
    double kinematic_params[7];
    double pivot[3];
    double bbox[6]; // first corner x, y, z, second corner x, y, z
    VfkTrack* tracks;
};

// Scene settings: the file format has no chunk for them; a document that carries a record cannot
// be written.
struct VfkSettings {
    VykString* name;
    double values[8];
};

struct VfkDocument {
    uint32_t version; // 0x10400: major * 65536 + minor * 256 + patch
    VykString* info;
    int pid_count;
    uint32_t* pid_words;
    VfkSettings* settings;
    int settings_value; // -1
    VfkMaterial* materials;
    VfkTexture* textures;
    VfkMesh* meshes;
    VfkCamera* cameras;
    VfkLight* lights;
    VfkNode* nodes;
    int32_t animation; // -1: no animation
    double animation_params[4];
};

// Module initialiser: once only (later calls return the stored result); brings up the foundation
// library and registers the exit hook. 1 when usable.
int vfk_init(void);

// Document. Null when out of memory.
VfkDocument* vfk_document_new(void);
void vfk_document_free(VfkDocument* doc);
uint32_t vfk_make_version(uint32_t* out, int major, int minor, int patch);
// Frees the previous words; keeps a copy of count words when count > 0 and words are given. 0 when
// out of memory (the document then has none).
int vfk_document_set_pid_data(VfkDocument* doc, int count, const uint32_t* words);
VfkSettings* vfk_settings_new(void);
void vfk_settings_free(VfkSettings* settings);
// Attaches the record (the document owns it), freeing the former one unless it is the same.
void vfk_document_set_settings(VfkDocument* doc, VfkSettings* settings);
// Materials, textures and meshes get the ids 1, 2, 3, ... in list order (each list on its own),
// the nodes 1, 2, 3, ... over the whole tree, depth first, a node before its children; 0 stays
// "none". References follow: map texture ids, triangle material ids, node target ids, and node
// object ids that name a mesh. A reference goes to the first record that had the id; one that
// names no record is kept. Cameras, lights and tracks keep their ids.
void vfk_document_renumber(VfkDocument* doc);
// Every texture of a kind other than none and file becomes a file texture named prefix, a running
// number from 0, "." and extension (UTF-8). The images are not written.
void vfk_document_use_texture_files(VfkDocument* doc, const char* prefix, const char* extension);

// Lists: add appends, remove unlinks without freeing (0 when the record is not in the list), find
// gives the first record of the id or of an equal name, else null.
void vfk_document_add_material(VfkDocument* doc, VfkMaterial* material);
int vfk_document_remove_material(VfkDocument* doc, VfkMaterial* material);
VfkMaterial* vfk_document_find_material(const VfkDocument* doc, int id);
VfkMaterial* vfk_document_find_material_by_name(const VfkDocument* doc, const VykString* name);
void vfk_document_add_texture(VfkDocument* doc, VfkTexture* texture);
int vfk_document_remove_texture(VfkDocument* doc, VfkTexture* texture);
VfkTexture* vfk_document_find_texture(const VfkDocument* doc, int id);
VfkTexture* vfk_document_find_texture_by_name(const VfkDocument* doc, const VykString* name);
void vfk_document_add_mesh(VfkDocument* doc, VfkMesh* mesh);
int vfk_document_remove_mesh(VfkDocument* doc, VfkMesh* mesh);
VfkMesh* vfk_document_find_mesh(const VfkDocument* doc, int id);
VfkMesh* vfk_document_find_mesh_by_name(const VfkDocument* doc, const VykString* name);
void vfk_document_add_camera(VfkDocument* doc, VfkCamera* camera);
int vfk_document_remove_camera(VfkDocument* doc, VfkCamera* camera);
VfkCamera* vfk_document_find_camera(const VfkDocument* doc, int id);
VfkCamera* vfk_document_find_camera_by_name(const VfkDocument* doc, const VykString* name);
void vfk_document_add_light(VfkDocument* doc, VfkLight* light);
int vfk_document_remove_light(VfkDocument* doc, VfkLight* light);
VfkLight* vfk_document_find_light(const VfkDocument* doc, int id);
VfkLight* vfk_document_find_light_by_name(const VfkDocument* doc, const VykString* name);

// Nodes: a null parent appends at the top level, else the node becomes a child of parent. Find
// searches every tree depth first, a node before its descendants.
void vfk_document_add_node(VfkDocument* doc, VfkNode* node, VfkNode* parent);
int vfk_document_remove_node(VfkDocument* doc, VfkNode* node);
VfkNode* vfk_document_find_node(const VfkDocument* doc, int id);
VfkNode* vfk_document_find_node_by_name(const VfkDocument* doc, const VykString* name);
// One debug line per node, "%s[%s] type=%d", two spaces of indentation per level.
void vfk_document_dump_nodes(const VfkDocument* doc);

// Records. Creating functions give null when out of memory; the material, node and track clones
// copy the name, the mesh, camera and light clones leave it empty (the mesh clone keeps the
// default quantisation bits).
VfkMaterial* vfk_material_new(int id);
VfkMaterial* vfk_material_clone(const VfkMaterial* material, int id);
void vfk_material_free(VfkMaterial* material);

VfkTexture* vfk_texture_new(int id);
void vfk_texture_free(VfkTexture* texture);
// A new red-green-blue-alpha image of width x height from pixels (4 bytes each); 0 on failure.
int vfk_texture_set_rgba(VfkTexture* texture, int width, int height, const uint8_t* pixels);
// The first width pixels of each of the first rows rows, as red-green-blue-alpha, into out; 0 when
// the texture has no image or the request does not fit it.
int vfk_texture_get_rgba_rows(const VfkTexture* texture, int width, int rows, uint8_t* out);
// Mean red, green and blue over the texels that are not pure black, each divided by 256;
// (0, 0, 0) without such texels.
void vfk_texture_average_color(const VfkTexture* texture, float colour[3]);

VfkMesh* vfk_mesh_new(int id);
VfkMesh* vfk_mesh_clone(const VfkMesh* mesh, int id);
void vfk_mesh_free(VfkMesh* mesh);
// Set resizes and copies; get copies only when count equals the record's count; resize keeps the
// prefix and zero-fills the rest. 1 on success, 0 on failure (the mesh unchanged).
int vfk_mesh_set_vertices(VfkMesh* mesh, int count, const double* xyz);
int vfk_mesh_get_vertices(const VfkMesh* mesh, int count, double* xyz);
int vfk_mesh_resize_vertices(VfkMesh* mesh, int count);
int vfk_mesh_set_triangles(VfkMesh* mesh, int count, const VfkTriangle* triangles);
int vfk_mesh_get_triangles(const VfkMesh* mesh, int count, VfkTriangle* triangles);
int vfk_mesh_resize_triangles(VfkMesh* mesh, int count);
int vfk_mesh_set_texcoords(VfkMesh* mesh, int count, const double* uv);
int vfk_mesh_get_texcoords(const VfkMesh* mesh, int count, double* uv);
int vfk_mesh_resize_texcoords(VfkMesh* mesh, int count);
// Makes every vertex carry one texture coordinate: a corner whose vertex is already paired with a
// coordinate farther than 1e-4 from its own gets a copy of the vertex. 0 (nothing changed) when an
// index lies outside its array or memory runs out.
int vfk_mesh_split_texcoords(VfkMesh* mesh);
// Splits, renumbers the vertices in order of first use by the corners, drops unused vertices and
// rebuilds the texture coordinates so that coordinate k belongs to vertex k.
int vfk_mesh_texcoords_per_vertex(VfkMesh* mesh);

VfkCamera* vfk_camera_new(int id);
VfkCamera* vfk_camera_clone(const VfkCamera* camera, int id);
void vfk_camera_free(VfkCamera* camera);
VfkLight* vfk_light_new(int id);
VfkLight* vfk_light_clone(const VfkLight* light, int id);
void vfk_light_free(VfkLight* light);

VfkNode* vfk_node_new(int id, int type, int object_id);
// Copies the subtree with tracks and keys; the clone takes *next_id and the descendants the
// following numbers, a node before its children; *next_id ends past the last one used.
VfkNode* vfk_node_clone(const VfkNode* node, int* next_id);
// Frees the node with its children, tracks and keys (unlink it first).
void vfk_node_free(VfkNode* node);
// Inserts by name after the children of equal name.
void vfk_node_add_child(VfkNode* parent, VfkNode* child);
int vfk_node_remove_child(VfkNode* parent, VfkNode* child);
// The new track comes first.
void vfk_node_add_track(VfkNode* node, VfkTrack* track);
int vfk_node_remove_track(VfkNode* node, VfkTrack* track);
VfkTrack* vfk_node_find_track(const VfkNode* node, int id);

VfkTrack* vfk_track_new(int id, int field_a);
VfkTrack* vfk_track_clone(const VfkTrack* track);
void vfk_track_free(VfkTrack* track);
// Sorted insert after the keys of equal time; the count grows by one.
void vfk_track_add_key(VfkTrack* track, VfkKey* key);
// Unlinks the key (not freed); 0 when it was not there.
int vfk_track_remove_key(VfkTrack* track, VfkKey* key);

// Null for a dimension other than 1, 2 or 3.
VfkKey* vfk_key_new(int dimension, double time);
VfkKey* vfk_key_clone(const VfkKey* key);
void vfk_key_free(VfkKey* key);
// Key ordering: a before b by time; NaN after every number.
int vfk_key_time_before(double a, double b);
