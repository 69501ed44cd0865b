// The web-viewer export's writer: shading, the textures' average colour as diffuse colour, the
// metal shader of option bit 64 and the specular setting of bit 32; and the web page from the
// template.
#include "apps/vyk3d/vyk3d/export/export_vyk.h"
#include "libvyk/stream.h"
#include "libvyk/stream_memory.h"
#include "libvyk/ustring.h"
#include "webviewer/applet.h"
#include "webviewer/document.h"
#include "webviewer/scene_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Owns a webviewer document for one test. Materials get ids 1, 2, 3 and so on in the order
// addMaterial is called.
struct Scene {
    Scene() { doc = vfk_document_new(); }
    ~Scene() { vfk_document_free(doc); }
    VfkMaterial* addMaterial(int textureId)
    {
        VfkMaterial* m = vfk_material_new(++materials);
        // The tests use texture id 0 for a material without a texture and 9 for an id that no
        // added texture has.
        m->tex_map.texture_id = textureId;
        // Every material starts with diffuse (0.25, 0.5, 0.75), so an untouched colour is easy to
        // tell from one the export replaced.
        m->diffuse[0] = 0.25f;
        m->diffuse[1] = 0.5f;
        m->diffuse[2] = 0.75f;
        vfk_document_add_material(doc, m);
        return m;
    }
    void addTexture(int id, const std::vector<uint32_t>& rgba)
    {
        VfkTexture* t = vfk_texture_new(id);
        t->kind = VFK_TEXKIND_RAW;
        std::vector<uint8_t> bytes;
        for (uint32_t v : rgba) {
            // Each value is 0xRRGGBBAA and is split from its most significant byte, giving the
            // bytes R, G, B, A.
            for (int s : { 24, 16, 8, 0 })
                bytes.push_back(uint8_t(v >> s));
        }
        // A single row as wide as the number of texels.
        vfk_texture_set_rgba(t, int(rgba.size()), 1, bytes.data());
        vfk_document_add_texture(doc, t);
    }
    // Writes through the export into memory; the file's bytes.
    std::vector<uint8_t> write(VExportVyk& vyk, bool* ok)
    {
        // The bytes are copied out before the stream is freed, so the returned vector does not
        // depend on the stream.
        VykStream* stream = vyk_memstream_new(nullptr, 0);
        *ok = vyk.write(doc, stream);
        const uint8_t* data = vyk_memstream_get_data(stream);
        std::vector<uint8_t> bytes(data, data + vyk_memstream_get_size(stream));
        vyk_memstream_free(stream);
        return bytes;
    }
    VfkDocument* doc;
    int materials = 0;
};

TEST(WebViewerExport, MaterialsGetShadingOneAndTheirTexturesAverageColour)
{
    Scene scene;
    scene.addTexture(1, { 0x000000ff, 0x806040ff, 0x4020c0ff }); // black texels do not count
    // Texture 2 has only black texels, so its average has nothing to count, and the material's
    // diffuse is expected to be 0.
    scene.addTexture(2, { 0x000000ff, 0x000000ff });
    VfkMaterial* textured = scene.addMaterial(1);
    VfkMaterial* black = scene.addMaterial(2);
    VfkMaterial* plain = scene.addMaterial(0);
    VfkMaterial* dangling = scene.addMaterial(9);
    VExportVyk vyk(nullptr);
    bool ok = false;
    const std::vector<uint8_t> bytes = scene.write(vyk, &ok);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(bytes.empty());
    // Two textures were added, so a null third entry means the default options appended no shader.
    EXPECT_EQ(scene.doc->textures->next->next, nullptr); // no shader added
    for (VfkMaterial* m : { textured, black, plain, dangling })
        EXPECT_EQ(m->shading, 1);
    // The average of the non-black texels is divided by 256: red (128 + 64) / 2 / 256 = 0.375,
    // green 64 / 256 = 0.25 and blue 128 / 256 = 0.5.
    EXPECT_FLOAT_EQ(textured->diffuse[0], (0x80 + 0x40) / 2.0f / 256);
    EXPECT_FLOAT_EQ(textured->diffuse[1], (0x60 + 0x20) / 2.0f / 256);
    EXPECT_FLOAT_EQ(textured->diffuse[2], (0x40 + 0xc0) / 2.0f / 256);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(black->diffuse[c], 0.0f);
        // A material without a texture, or with a texture id absent from the document, keeps its
        // starting colour.
        EXPECT_EQ(plain->diffuse[c], 0.25f * (c + 1));
        EXPECT_EQ(dangling->diffuse[c], 0.25f * (c + 1));
    }
}

TEST(WebViewerExport, OptionBitsAddOneMetalShaderPerMaterialAndSpecularShading)
{
    Scene scene;
    scene.addTexture(1, { 0x808080ff });
    VfkMaterial* a = scene.addMaterial(1);
    VfkMaterial* b = scene.addMaterial(0);
    VExportVyk vyk(nullptr);
    // 14 with the metal and specular bits added.
    vyk.setOptions(14 | VEXPORT_OPTION_METAL | VEXPORT_OPTION_SPECULAR);
    bool ok = false;
    const std::vector<uint8_t> bytes = scene.write(vyk, &ok);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(bytes.empty());
    // The document's own texture first, then one shader per material.
    const VfkTexture* t = scene.doc->textures;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, VFK_TEXKIND_RAW);
    int shaders = 0;
    // Every entry after the document's texture must be an appended shader, and all of them share
    // one id.
    for (t = t->next; t; t = t->next, ++shaders) {
        EXPECT_EQ(t->id, VEXPORT_SHADER_ID);
        EXPECT_EQ(t->kind, VFK_TEXKIND_SHADER);
        char name[16];
        // The name is converted to Latin-1 into a 16-byte buffer.
        vyk_string_to_latin1(t->file_name, sizeof name, name);
        EXPECT_STREQ(name, "Metal");
        // 36 bytes are nine 4-byte words.
        ASSERT_EQ(t->shader_size, 36);
        // 0.02 as a big-endian float, the word 0x202030 after four reals and a zero word, 10.7 last.
        const std::vector<uint8_t> head(t->shader_data, t->shader_data + 4);
        EXPECT_EQ(head, (std::vector<uint8_t> { 0x3c, 0xa3, 0xd7, 0x0a }));
        const std::vector<uint8_t> word(t->shader_data + 20, t->shader_data + 24);
        EXPECT_EQ(word, (std::vector<uint8_t> { 0x00, 0x20, 0x20, 0x30 }));
        const std::vector<uint8_t> tail(t->shader_data + 32, t->shader_data + 36);
        EXPECT_EQ(tail, (std::vector<uint8_t> { 0x41, 0x2b, 0x33, 0x33 }));
    }
    // Two materials give two shaders, even though only one of them has a texture.
    EXPECT_EQ(shaders, 2);
    for (VfkMaterial* m : { a, b }) {
        // Each material's environment map points at the shared shader id.
        EXPECT_EQ(m->env_map.texture_id, VEXPORT_SHADER_ID);
        EXPECT_EQ(m->env_map.first_u, 1);
        EXPECT_EQ(m->env_map.second_v, 0);
        // With both bits set, shading is 4 instead of the default 1.
        EXPECT_EQ(m->shading, 4);
        EXPECT_EQ(m->specular[0], 1.0f);
        EXPECT_EQ(m->spec_param[0], 40);
        EXPECT_EQ(m->spec_param[1], 0.3);
    }
}

TEST(WebViewerExport, PageReplacesTheTemplatesMarkerWithTheAppletTag)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A template whose body is only the marker line.
    const QByteArray page = "<html><body>\n" + QByteArray(VEXPORT_APPLET_MARKER) + "\n</body></html>\n";
    QFile html(dir.filePath("default.html"));
    ASSERT_TRUE(html.open(QIODevice::WriteOnly));
    html.write(page);
    html.close();
    QFile text(dir.filePath("default.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // Applet attributes come as key=value lines and appear in the tag in this order.
    text.write("name=viewer\narchive=viewer.jar\ncode=Viewer.class\n");
    text.close();
    VExportVyk vyk(nullptr);
    // The templates folder does not exist: writePage counts having no template as success and
    // writes no page.
    vyk.setTemplatesFolder(dir.filePath("none"));
    EXPECT_TRUE(vyk.writePage(dir.filePath("model.vyk"))); // no template: nothing to write
    EXPECT_FALSE(QFile::exists(dir.filePath("model.html")));
    vyk.setTemplatesFolder(dir.path());
    // The page is written beside the scene file, under its base name with .html.
    ASSERT_TRUE(vyk.writePage(dir.filePath("model.vyk")));
    QFile result(dir.filePath("model.html"));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    // The marker line becomes the applet tag. Width 320 and height 240 are not in the text
    // template, and the scene parameter is the scene's bare file name, relative to the page.
    EXPECT_EQ(result.readAll(),
        "<html><body>\n"
        "<applet name=\"viewer\" archive=\"viewer.jar\" code=\"Viewer.class\" width=\"320\" height=\"240\">\n"
        "<param name=\"scene\" value=\"model.vyk\">\n"
        "</applet>\n"
        "\n</body></html>\n");
}

} // namespace
