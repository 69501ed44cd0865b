#include "scene_test_support.h"

#include "libvyk/image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vfk_test;

namespace {

VfkNode* named_node(int id, const char* name)
{
    VfkNode* n = vfk_node_new(id, 0, 0);
    set_name(n->name, name);
    return n;
}

std::vector<std::string> child_names(const VfkNode* node)
{
    std::vector<std::string> names;
    for (const VfkNode* c = node->children; c; c = c->next)
        names.push_back(utf8(c->name));
    return names;
}

} // namespace

TEST(Document, InitialiserRunsOnceAndNewRecordsHaveTheirDefaults)
{
    EXPECT_EQ(vfk_init(), 1);
    EXPECT_EQ(vfk_init(), 1);
    DocumentPtr doc(vfk_document_new());
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->version, 0x10400u);
    EXPECT_EQ(doc->animation, -1);
    EXPECT_EQ(doc->settings_value, -1);
    EXPECT_TRUE(vyk_string_is_empty(doc->info));

    VfkMaterial* m = vfk_material_new(3);
    EXPECT_EQ(m->shading, 1);
    EXPECT_EQ(m->diffuse[2], 1.0f);
    EXPECT_EQ(m->tex_map.amount, 1.0);
    EXPECT_EQ(m->env_map.texture_id, 0);
    VfkTexture* t = vfk_texture_new(1);
    EXPECT_EQ(t->quality, 70);
    EXPECT_EQ(t->kind, VFK_TEXKIND_NONE);
    VfkMesh* mesh = vfk_mesh_new(1);
    EXPECT_EQ(mesh->quant_bits, 16);
    EXPECT_FLOAT_EQ(mesh->color[0], 0.8f);
    VfkCamera* c = vfk_camera_new(1);
    EXPECT_EQ(c->far_dist, 1000000.0);
    VfkLight* l = vfk_light_new(1);
    EXPECT_EQ(l->on, 1);
    EXPECT_DOUBLE_EQ(l->angles[1], M_PI / 6);
    EXPECT_EQ(l->ranges[1], 100.0);
    VfkNode* n = vfk_node_new(1, 2, 3);
    EXPECT_EQ(n->scale[1], 1.0);
    EXPECT_EQ(n->object_id, 3);
    EXPECT_EQ(vfk_key_new(4, 0.0), nullptr);
    EXPECT_EQ(vfk_key_new(0, 0.0), nullptr);
    vfk_material_free(m);
    vfk_texture_free(t);
    vfk_mesh_free(mesh);
    vfk_camera_free(c);
    vfk_light_free(l);
    vfk_node_free(n);

    uint32_t v = 0;
    EXPECT_EQ(vfk_make_version(&v, 1, 4, 0), 0x10400u);
    EXPECT_EQ(v, 0x10400u);
    EXPECT_EQ(vfk_make_version(nullptr, 2, 0x1FF, 0x103), 0x2FF03u);
}

TEST(Document, ListsAppendFindAndUnlink)
{
    DocumentPtr doc(vfk_document_new());
    VfkMaterial* a = vfk_material_new(5);
    VfkMaterial* b = vfk_material_new(5);
    VfkMaterial* c = vfk_material_new(6);
    set_name(b->name, "shiny");
    for (VfkMaterial* m : { a, b, c })
        vfk_document_add_material(doc.get(), m);
    EXPECT_EQ(vfk_document_find_material(doc.get(), 5), a);
    EXPECT_EQ(vfk_document_find_material_by_name(doc.get(), text("shiny").get()), b);
    EXPECT_EQ(vfk_document_find_material(doc.get(), 7), nullptr);
    EXPECT_EQ(vfk_document_remove_material(doc.get(), a), 1);
    EXPECT_EQ(vfk_document_remove_material(doc.get(), a), 0);
    EXPECT_EQ(doc->materials, b);
    EXPECT_EQ(vfk_document_find_material(doc.get(), 5), b);
    vfk_material_free(a);

    VfkLight* l = vfk_light_new(2);
    vfk_document_add_light(doc.get(), l);
    EXPECT_EQ(vfk_document_find_light(doc.get(), 2), l);
    VfkCamera* cam = vfk_camera_new(9);
    set_name(cam->name, "front");
    vfk_document_add_camera(doc.get(), cam);
    EXPECT_EQ(vfk_document_find_camera_by_name(doc.get(), text("front").get()), cam);

    const uint32_t words[3] = { 1, 2, 3 };
    EXPECT_EQ(vfk_document_set_pid_data(doc.get(), 3, words), 1);
    EXPECT_EQ(doc->pid_words[2], 3u);
    EXPECT_EQ(vfk_document_set_pid_data(doc.get(), 0, words), 1);
    EXPECT_EQ(doc->pid_count, 0);
    VfkSettings* settings = vfk_settings_new();
    vfk_document_set_settings(doc.get(), settings);
    vfk_document_set_settings(doc.get(), settings); // the same record is kept, not freed
    EXPECT_EQ(doc->settings, settings);
    vfk_document_set_settings(doc.get(), vfk_settings_new());
}

TEST(Document, ChildrenByNameTracksInFrontKeysByTime)
{
    VfkNode* parent = named_node(1, "p");
    VfkNode* b1 = named_node(2, "b");
    VfkNode* a = named_node(3, "a");
    VfkNode* b2 = named_node(4, "b");
    for (VfkNode* n : { b1, a, b2 })
        vfk_node_add_child(parent, n);
    EXPECT_EQ(child_names(parent), (std::vector<std::string>{ "a", "b", "b" }));
    EXPECT_EQ(parent->children->next, b1); // the first b added comes first
    EXPECT_EQ(b2->parent, parent);
    EXPECT_EQ(vfk_node_remove_child(parent, a), 1);
    EXPECT_EQ(a->parent, nullptr);
    vfk_node_free(a);

    VfkTrack* t1 = vfk_track_new(1, 0);
    VfkTrack* t2 = vfk_track_new(2, 0);
    vfk_node_add_track(parent, t1);
    vfk_node_add_track(parent, t2);
    EXPECT_EQ(parent->tracks, t2);
    EXPECT_EQ(vfk_node_find_track(parent, 1), t1);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double times[] = { 2.0, nan, 1.0, 2.0, -1.0 };
    std::vector<VfkKey*> keys;
    for (double time : times) {
        keys.push_back(vfk_key_new(1, time));
        vfk_track_add_key(t1, keys.back());
    }
    EXPECT_EQ(t1->key_count, 5);
    const VfkKey* expected[] = { keys[4], keys[2], keys[0], keys[3], keys[1] };
    const VfkKey* k = t1->keys;
    for (const VfkKey* e : expected) {
        ASSERT_EQ(k, e);
        k = k->next;
    }
    EXPECT_EQ(vfk_track_remove_key(t1, keys[2]), 1);
    EXPECT_EQ(vfk_track_remove_key(t1, keys[2]), 0);
    EXPECT_EQ(t1->key_count, 4);
    vfk_key_free(keys[2]);
    vfk_node_free(parent);
}

TEST(Document, ClonesCopyWhatTheyShould)
{
    VfkMaterial* m = vfk_material_new(1);
    set_name(m->name, "mat");
    m->diffuse[0] = 0.5f;
    VfkMaterial* mc = vfk_material_clone(m, 9);
    EXPECT_EQ(mc->id, 9);
    EXPECT_EQ(utf8(mc->name), "mat");
    EXPECT_EQ(mc->diffuse[0], 0.5f);

    VfkMesh* mesh = vfk_mesh_new(1);
    set_name(mesh->name, "mesh");
    mesh->quant_bits = 0;
    const double v[6] = { 1, 2, 3, 4, 5, 6 };
    vfk_mesh_set_vertices(mesh, 2, v);
    VfkMesh* meshc = vfk_mesh_clone(mesh, 2);
    EXPECT_TRUE(vyk_string_is_empty(meshc->name));
    EXPECT_EQ(meshc->quant_bits, 16);
    double back[6];
    EXPECT_EQ(vfk_mesh_get_vertices(meshc, 2, back), 1);
    EXPECT_EQ(back[5], 6.0);
    EXPECT_EQ(vfk_mesh_get_vertices(meshc, 3, back), 0);
    EXPECT_EQ(vfk_mesh_resize_vertices(meshc, 3), 1);
    EXPECT_EQ(meshc->vertices[8], 0.0);
    EXPECT_EQ(meshc->vertices[3], 4.0);

    VfkCamera* cam = vfk_camera_new(1);
    set_name(cam->name, "cam");
    cam->fov = 30;
    VfkCamera* camc = vfk_camera_clone(cam, 2);
    EXPECT_TRUE(vyk_string_is_empty(camc->name));
    EXPECT_EQ(camc->fov, 30.0);
    VfkLight* light = vfk_light_new(1);
    set_name(light->name, "l");
    VfkLight* lightc = vfk_light_clone(light, 2);
    EXPECT_TRUE(vyk_string_is_empty(lightc->name));

    // A node clone numbers its subtree from the counter, a node before its children.
    VfkNode* root = named_node(1, "root");
    VfkNode* first = named_node(2, "a");
    vfk_node_add_child(root, first);
    vfk_node_add_child(first, named_node(3, "x"));
    vfk_node_add_child(root, named_node(4, "b"));
    VfkTrack* track = vfk_track_new(7, 1);
    set_name(track->name, "t");
    vfk_track_add_key(track, vfk_key_new(2, 0.5));
    vfk_node_add_track(first, track);
    int next = 10;
    VfkNode* clone = vfk_node_clone(root, &next);
    EXPECT_EQ(next, 14);
    EXPECT_EQ(clone->id, 10);
    EXPECT_EQ(clone->children->id, 11);
    EXPECT_EQ(clone->children->children->id, 12);
    EXPECT_EQ(clone->children->next->id, 13);
    EXPECT_EQ(clone->children->parent, clone);
    EXPECT_EQ(utf8(clone->children->name), "a");
    ASSERT_TRUE(clone->children->tracks);
    EXPECT_NE(clone->children->tracks, track);
    EXPECT_EQ(utf8(clone->children->tracks->name), "t");
    EXPECT_EQ(clone->children->tracks->key_count, 1);

    vfk_material_free(m);
    vfk_material_free(mc);
    vfk_mesh_free(mesh);
    vfk_mesh_free(meshc);
    vfk_camera_free(cam);
    vfk_camera_free(camc);
    vfk_light_free(light);
    vfk_light_free(lightc);
    vfk_node_free(root);
    vfk_node_free(clone);
}

TEST(Document, RenumberStartsAtOneAndReferencesFollow)
{
    DocumentPtr doc(vfk_document_new());
    VfkNode* root = named_node(40, "root");
    VfkNode* first = named_node(30, "a");
    VfkNode* grand = named_node(20, "x");
    VfkNode* second = named_node(10, "b");
    vfk_document_add_node(doc.get(), root, nullptr);
    vfk_document_add_node(doc.get(), first, root);
    vfk_document_add_node(doc.get(), grand, first);
    vfk_document_add_node(doc.get(), second, root);
    grand->target_id = 10;
    second->object_id = 77; // the mesh
    first->object_id = 5; // a camera of id 5: no mesh has it
    VfkMesh* mesh = vfk_mesh_new(77);
    const double v[9] = {};
    vfk_mesh_set_vertices(mesh, 3, v);
    VfkTriangle t = { { 0, 1, 2 }, { 0, 0, 0 }, 8, 0 };
    vfk_mesh_set_triangles(mesh, 1, &t);
    vfk_document_add_mesh(doc.get(), mesh);
    VfkMaterial* mat = vfk_material_new(8);
    mat->tex_map.texture_id = 12;
    vfk_document_add_material(doc.get(), vfk_material_new(0));
    vfk_document_add_material(doc.get(), mat);
    vfk_document_add_texture(doc.get(), vfk_texture_new(3));
    vfk_document_add_texture(doc.get(), vfk_texture_new(12));
    vfk_document_add_camera(doc.get(), vfk_camera_new(5));

    vfk_document_renumber(doc.get());
    EXPECT_EQ(root->id, 1);
    EXPECT_EQ(first->id, 2);
    EXPECT_EQ(grand->id, 3);
    EXPECT_EQ(second->id, 4);
    EXPECT_EQ(grand->target_id, 4);
    EXPECT_EQ(second->object_id, 1);
    EXPECT_EQ(first->object_id, 5);
    EXPECT_EQ(mesh->id, 1);
    EXPECT_EQ(mat->id, 2);
    EXPECT_EQ(mesh->triangles[0].material, 2);
    EXPECT_EQ(mat->tex_map.texture_id, 2);
    EXPECT_EQ(doc->cameras->id, 5);

    EXPECT_EQ(vfk_document_find_node(doc.get(), 3), grand);
    EXPECT_EQ(vfk_document_find_node_by_name(doc.get(), text("b").get()), second);
    EXPECT_EQ(vfk_document_remove_node(doc.get(), first), 1);
    EXPECT_EQ(vfk_document_find_node(doc.get(), 3), nullptr);
    vfk_node_free(first);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    vfk_document_dump_nodes(doc.get());
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("[root] type=0\n"), std::string::npos);
    EXPECT_NE(out.find("  [b] type=0\n"), std::string::npos);
}

TEST(Document, TextureFilesNameOnlyConvertedTextures)
{
    DocumentPtr doc(vfk_document_new());
    const int kinds[] = { VFK_TEXKIND_PDCT, VFK_TEXKIND_FILE, VFK_TEXKIND_JPEG, VFK_TEXKIND_NONE };
    for (int i = 0; i < 4; ++i) {
        VfkTexture* t = vfk_texture_new(i + 1);
        t->kind = kinds[i];
        if (kinds[i] == VFK_TEXKIND_FILE)
            set_name(t->file_name, "keep.png");
        vfk_document_add_texture(doc.get(), t);
    }
    vfk_document_use_texture_files(doc.get(), "tex", "jpg");
    const VfkTexture* t = doc->textures;
    EXPECT_EQ(utf8(t->file_name), "tex0.jpg");
    EXPECT_EQ(t->kind, VFK_TEXKIND_FILE);
    EXPECT_EQ(utf8(t->next->file_name), "keep.png");
    EXPECT_EQ(utf8(t->next->next->file_name), "tex1.jpg");
    EXPECT_EQ(t->next->next->next->kind, VFK_TEXKIND_NONE);
}

TEST(Document, TexturePixelsAndAverageColour)
{
    VfkTexture* t = vfk_texture_new(1);
    float colour[3] = { 9, 9, 9 };
    vfk_texture_average_color(t, colour);
    EXPECT_EQ(colour[0], 0.0f);
    const uint8_t black_white[8] = { 0, 0, 0, 255, 255, 255, 255, 255 };
    ASSERT_EQ(vfk_texture_set_rgba(t, 2, 1, black_white), 1);
    EXPECT_EQ(t->width, 2);
    vfk_texture_average_color(t, colour);
    for (float c : colour)
        EXPECT_FLOAT_EQ(c, 255.0f / 256.0f);
    const uint8_t black[8] = { 0, 0, 0, 255, 0, 0, 0, 0 };
    vfk_texture_set_rgba(t, 2, 1, black);
    vfk_texture_average_color(t, colour);
    EXPECT_EQ(colour[1], 0.0f);

    const uint8_t pixels[24] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24 };
    vfk_texture_set_rgba(t, 3, 2, pixels);
    uint8_t out[8];
    ASSERT_EQ(vfk_texture_get_rgba_rows(t, 1, 2, out), 1);
    EXPECT_EQ(out[4], 13);
    EXPECT_EQ(vfk_texture_get_rgba_rows(t, 4, 1, out), 0);
    vfk_texture_free(t);
}

TEST(Document, SplittingTextureCoordinates)
{
    // Two triangles share the edge 1-2, whose vertices carry other coordinates in the second.
    VfkMesh* m = vfk_mesh_new(1);
    const double v[12] = { 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0 };
    vfk_mesh_set_vertices(m, 4, v);
    const double uv[12] = { 0, 0, 0.5, 0, 0, 0.5, 0.6, 0, 0, 0.6, 0.6, 0.6 };
    vfk_mesh_set_texcoords(m, 6, uv);
    VfkTriangle t[2] = { { { 0, 1, 2 }, { 0, 1, 2 }, 0, 0 }, { { 1, 3, 2 }, { 3, 5, 4 }, 0, 0 } };
    vfk_mesh_set_triangles(m, 2, t);
    ASSERT_EQ(vfk_mesh_split_texcoords(m), 1);
    EXPECT_EQ(m->vertex_count, 6);
    EXPECT_EQ(m->triangles[1].v[0], 4);
    EXPECT_EQ(m->triangles[1].v[1], 3);
    EXPECT_EQ(m->triangles[1].v[2], 5);
    EXPECT_EQ(m->vertices[3 * 4], 1.0); // a copy of vertex 1
    EXPECT_EQ(vfk_mesh_split_texcoords(m), 1); // already split: nothing more
    EXPECT_EQ(m->vertex_count, 6);

    // Per vertex: numbered by first use, unused vertex 6 dropped, coordinate k of vertex k.
    const double extra[3] = { 9, 9, 9 };
    vfk_mesh_resize_vertices(m, 7);
    std::copy(extra, extra + 3, m->vertices + 18);
    ASSERT_EQ(vfk_mesh_texcoords_per_vertex(m), 1);
    EXPECT_EQ(m->vertex_count, 6);
    EXPECT_EQ(m->texcoord_count, 6);
    for (int i = 0; i < 2; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(m->triangles[i].t[c], m->triangles[i].v[c]);
    EXPECT_EQ(m->triangles[1].v[0], 3);
    EXPECT_EQ(m->texcoords[2 * 3], 0.6);
    EXPECT_EQ(m->vertices[3 * 3], 1.0);

    VfkTriangle bad = { { 0, 1, 9 }, { 0, 0, 0 }, 0, 0 };
    vfk_mesh_set_triangles(m, 1, &bad);
    EXPECT_EQ(vfk_mesh_split_texcoords(m), 0);
    vfk_mesh_free(m);
}
