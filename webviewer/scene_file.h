// The web-viewer scene file: the magic word 0x8056594B, then one compressed block (zstream.h)
// holding a big-endian chunk stream whose single top container carries the same tag. Inside come
// the version, info, PID words and animation, the node trees, cameras, lights, materials, meshes,
// the texture and shader containers (each texture with its size or a preview), and last the
// texture data, so a viewer can show the scene while the file still arrives.
//
// Writing changes the document: nodes with a target get the rotation axis (0, 0, -1) and angle 0,
// a PDCT texture's quality is clamped and its coefficient buffers are freed after its data. A
// document is written once after it was built.
//
// Reading treats the file as outside input: every count, index, width and text is checked against
// its leaf and the data before anything is allocated; a damaged file fails cleanly. The functions
// keep no state of their own; one thread uses a document and a stream at a time.
#pragma once

#include <cstdint>

struct VfkDocument;
struct VykStream;

constexpr uint32_t VFK_MAGIC = 0x8056594Bu;
constexpr uint32_t VFK_VERSION = 0x00001010u;
constexpr uint32_t VFK_NAME = 0x00001020u;
constexpr uint32_t VFK_ID = 0x00001030u;
constexpr uint32_t VFK_INFO_LATIN1 = 0x00010000u;
constexpr uint32_t VFK_PIDDATA = 0x00010010u;
constexpr uint32_t VFK_INFO = 0x00010020u;
constexpr uint32_t VFK_ANIMATION = 0x00010030u;
constexpr uint32_t VFK_MATERIAL = 0x80201000u;
constexpr uint32_t VFK_MATERIAL_SHADING = 0x00201010u;
constexpr uint32_t VFK_MATERIAL_AMBIENT = 0x00201020u;
constexpr uint32_t VFK_MATERIAL_DIFFUSE = 0x00201030u;
constexpr uint32_t VFK_MATERIAL_SPECULAR = 0x00201040u;
constexpr uint32_t VFK_MATERIAL_SPEC_PARAM = 0x00201050u;
constexpr uint32_t VFK_MATERIAL_TRANSPARENCY = 0x00201060u;
constexpr uint32_t VFK_MATERIAL_TEX_MAP = 0x00201070u;
constexpr uint32_t VFK_MATERIAL_ENV_MAP = 0x00201080u;
constexpr uint32_t VFK_TEXTURE = 0x80202000u;
constexpr uint32_t VFK_TEXTURE_FILE_DATA = 0x00202010u;
constexpr uint32_t VFK_TEXTURE_RGBA_DATA = 0x00202020u;
constexpr uint32_t VFK_TEXTURE_RGBA_UPD_DATA = 0x00202021u;
constexpr uint32_t VFK_TEXTURE_JPEG_DATA = 0x00202030u;
constexpr uint32_t VFK_TEXTURE_JPEG_UPD_DATA = 0x00202031u;
constexpr uint32_t VFK_TEXTURE_PDCT_DATA = 0x00202040u;
constexpr uint32_t VFK_TEXTURE_PDCT_UPD_DATA = 0x00202041u;
constexpr uint32_t VFK_SHADER = 0x80202800u;
constexpr uint32_t VFK_SHADER_NAME = 0x00202810u;
constexpr uint32_t VFK_SHADER_DATA = 0x00202820u;
constexpr uint32_t VFK_MESH = 0x80203000u;
constexpr uint32_t VFK_MESH_HEADER = 0x00203010u;
constexpr uint32_t VFK_MESH_COLOR = 0x00203020u;
constexpr uint32_t VFK_MESH_VERTICES = 0x00203030u;
constexpr uint32_t VFK_MESH_VERTICES_QUANT = 0x00203031u;
constexpr uint32_t VFK_MESH_TRIANGLES = 0x00203040u;
constexpr uint32_t VFK_MESH_TEXCOORDS = 0x00203050u;
constexpr uint32_t VFK_CAMERA = 0x80204000u;
constexpr uint32_t VFK_CAMERA_FOV = 0x00204010u;
constexpr uint32_t VFK_CAMERA_NEAR_FAR = 0x00204020u;
constexpr uint32_t VFK_LIGHT = 0x80205000u;
constexpr uint32_t VFK_LIGHT_COLOR = 0x00205010u;
constexpr uint32_t VFK_LIGHT_SPOT_LIGHT = 0x00205020u;
constexpr uint32_t VFK_LIGHT_OFF = 0x00205030u;
constexpr uint32_t VFK_LIGHT_MULTIPLIER = 0x00205040u;
constexpr uint32_t VFK_LIGHT_FALLOFF = 0x00205050u;
constexpr uint32_t VFK_LIGHT_ANGLES = 0x00205060u;
constexpr uint32_t VFK_LIGHT_RANGES = 0x00205070u;
constexpr uint32_t VFK_NODE = 0x80206000u;
constexpr uint32_t VFK_NODE_HEADER = 0x00206010u;
constexpr uint32_t VFK_NODE_PIVOT = 0x00206020u;
constexpr uint32_t VFK_NODE_BOUNDING_BOX = 0x00206030u;
constexpr uint32_t VFK_NODE_KINEMATIC = 0x00206040u;
constexpr uint32_t VFK_NODE_TARGET = 0x00206050u;
constexpr uint32_t VFK_TRACK = 0x80207000u;
constexpr uint32_t VFK_TRACK_HEADER = 0x00207010u;
constexpr uint32_t VFK_TRACK_KEY_1D = 0x00207020u;
constexpr uint32_t VFK_TRACK_KEY_2D = 0x00207030u;
constexpr uint32_t VFK_TRACK_KEY_3D = 0x00207040u;

// Nodes nest at most this deep in a file that reads.
constexpr int VFK_MAX_NODE_DEPTH = 256;

// Writes the file at the stream's position; 1 on success, 0 on failure (a failed compression or
// parent write included; the block is closed anyway, so the output is then incomplete). The
// stream is big-endian for the call and gets its byte order back afterwards.
int vfk_document_write(VfkDocument* doc, VykStream* stream);
// Reads a file into doc, which must be new and empty; 1 on success, 0 for a damaged file (doc
// then holds what was read so far and is freed by the caller).
int vfk_document_read(VfkDocument* doc, VykStream* stream);
// Renumbers the ids and writes the file through a temporary file that replaces path only when
// everything was written; 1 or 0 (an existing file then stays as it was).
int vfk_document_save(VfkDocument* doc, const char* path);
// A new document read from the file, or null.
VfkDocument* vfk_document_load(const char* path);
// The name of a tag, "***UNKNOWN***" for any other.
const char* vfk_chunk_name(uint32_t tag);
