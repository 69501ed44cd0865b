/*
 * Implements the VYK scene export. The constructor registers the three embedded texture formats
 * and, with a window, installs the file hooks: the scene is built by vykBuildScene, written by
 * write(), and then written again as a web page by writePage() beside the target. write adjusts
 * every material before it serializes the scene. writePage combines the template page, the
 * optional key file and the scene's file name into the applet record. It writes the page through a
 * replacing stream that is committed only on success. The helpers turn QStrings into UTF-8 vyk
 * strings and pack the shader bytes.
 */
#include "apps/vyk3d/vyk3d/export/export_vyk.h"

#include "apps/vyk3d/vyk3d/export/scene_builder.h"
#include "apps/vyk3d/vyk3d/hooks/file_hooks.h"
#include "apps/vyk3d/vyk3d/hooks/window_ifce.h"
#include "libvqt/vqt/action.h"
#include "libvqt/vqtcore/file_stream.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/pixmap_registry.h"
#include "libvyk/mem.h"
#include "libvyk/stream.h"
#include "libvyk/ustring.h"
#include "webviewer/applet.h"
#include "webviewer/document.h"
#include "webviewer/scene_file.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned vykFlags = 127;
constexpr unsigned vykOptions = 14;

// The shader's 36 bytes: four single-precision reals, two words, three reals, big-endian.
void putReal(uint8_t*& p, float value)
{
    // memcpy gives the float's bit pattern without breaking aliasing rules. The bytes then go most
    // significant first, so 1.0f (bits 0x3F800000) is written as 3F 80 00 00.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 3; i >= 0; --i)
        *p++ = uint8_t(bits >> (8 * i));
}

// Same byte order as putReal: 0x202030 is written as 00 20 20 30. Each call advances p by four
// bytes.
void putWord(uint8_t*& p, uint32_t value)
{
    for (int i = 3; i >= 0; --i)
        *p++ = uint8_t(value >> (8 * i));
}

// The shader texture of the option bit 64; null when out of memory.
VfkTexture* newMetalShader()
{
    // Four reals, two words and three reals make nine four-byte values, 36 bytes in all, which is
    // exactly what the putReal and putWord calls below fill.
    constexpr int size = 36;
    VfkTexture* shader = vfk_texture_new(VEXPORT_SHADER_ID);
    if (!shader)
        return nullptr;
    shader->kind = VFK_TEXKIND_SHADER;
    vyk_string_set_latin1(shader->file_name, "Metal");
    shader->shader_data = static_cast<uint8_t*>(vyk_mem_alloc(size));
    // Without the data buffer the half-made texture is freed, so the caller gets either a complete
    // shader or null.
    if (!shader->shader_data) {
        vfk_texture_free(shader);
        return nullptr;
    }
    uint8_t* p = shader->shader_data;
    for (float value : { 0.02f, 0.02f, 0.02f, 1.0f })
        putReal(p, value);
    putWord(p, 0);
    putWord(p, 0x202030);
    for (float value : { 9.0f, 6.5f, 10.7f })
        putReal(p, value);
    shader->shader_size = size;
    return shader;
}

VykString* newString(const QString& text)
{
    // Returns null when the string cannot be allocated. The conversion is still done, but nothing
    // is stored.
    VykString* s = vyk_string_new();
    const QByteArray bytes = text.toUtf8();
    if (s)
        vyk_string_set_utf8(s, int(bytes.size()), bytes.constData());
    return s;
}

bool setParam(VfkApplet* applet, const QString& name, const QString& value)
{
    VykString* n = newString(name);
    VykString* v = newString(value);
    // Fails when either string could not be made or the applet refused the parameter. Both
    // temporaries are freed before returning in every case.
    const bool ok = n && v && vfk_applet_set_param(applet, n, v);
    vyk_string_free(n);
    vyk_string_free(v);
    return ok;
}

void assign(VykString* target, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    vyk_string_set_utf8(target, int(bytes.size()), bytes.constData());
}

} // namespace

VExportVyk::VExportVyk(VWindowIfce* window)
    : VExport3dData(window, QStringLiteral("VYK"), QStringLiteral("vyk"), vykFlags)
{
    setOptions(vykOptions);
    addFormat(VEXPORT_FORMAT_EMB_PDCT, Vqt::translate("DLG_Export:EmbPdct"), QString(), true, false);
    addFormat(VEXPORT_FORMAT_EMB_JPEG, Vqt::translate("DLG_Export:EmbJpeg"), QString(), true, false);
    addFormat(VEXPORT_FORMAT_EMB_RAW, Vqt::translate("DLG_Export:EmbRaw"), QString(), false, false);
    auto* action = new VqtAction("ExportVyk", this, "ExportVyk");
    action->setIconSet(QIcon(Vqt::pixmap("libvyk3d", "action_export_vyk")));
    action_ = action;
    if (window) {
        VFileHooks& hooks = window->fileHooks();
        // Gives the dialog filter, for example the translated file type followed by " (*.vyk)".
        hooks.sceneFilter = [](VExport3dData* data) {
            return Vqt::translate("ACN_ExportVyk:Filetype") + QStringLiteral(" (*.") + data->extension()
                + QLatin1Char(')');
        };
        hooks.sceneExtension = [](VExport3dData* data) { return data->extension(); };
        hooks.buildScene = [](VExport3dData* data, VDocument* document, VfkDocument* scene) {
            return vykBuildScene(data, document, scene);
        };
        hooks.writeScene = [](VExport3dData* data, VfkDocument* scene, VykStream* stream) {
            // The window writes through a replacing toolkit file, which knows the target's name.
            auto* file = static_cast<QFileDevice*>(vyk_stream_get_handle(stream));
            // With no handle the target stays empty. The scene is still written, but the folder is
            // left unchanged and no page is written.
            const QString target = file ? file->fileName() : QString();
            data->setSceneFileName(target);
            if (!target.isEmpty())
                data->setFolder(QFileInfo(target).absolutePath());
            if (!data->write(scene, stream))
                return false;
            auto* vyk = dynamic_cast<VExportVyk*>(data);
            // Only a VExportVyk writes a page. Other exports that use these hooks stop after the
            // scene.
            return !vyk || target.isEmpty() || vyk->writePage(target);
        };
    }
    connect(action_, &QAction::triggered, this, &VExportVyk::doExport);
}

bool VExportVyk::write(VfkDocument* document, VykStream* stream)
{
    if (!document)
        return false;
    // Walks the document's linked list of materials, so every material gets the same treatment
    // from the option bits.
    for (VfkMaterial* material = document->materials; material; material = material->next) {
        if (hasOption(VEXPORT_OPTION_METAL)) {
            if (VfkTexture* shader = newMetalShader())
                vfk_document_add_texture(document, shader);
            // Points the environment map at the shader id, whether or not the shader texture could
            // be made just above.
            material->env_map.texture_id = VEXPORT_SHADER_ID;
            material->env_map.flags = 0;
            material->env_map.first_u = material->env_map.first_v = 1;
            material->env_map.second_u = material->env_map.second_v = 0;
        }
        if (hasOption(VEXPORT_OPTION_SPECULAR)) {
            // With specular on, shading 4 with a white specular colour and parameters 40 and 0.3.
            // Otherwise shading 1.
            material->shading = 4;
            material->specular[0] = material->specular[1] = material->specular[2] = 1;
            material->spec_param[0] = 40;
            material->spec_param[1] = 0.3;
        } else {
            material->shading = 1;
        }
        const int textureId = material->tex_map.texture_id;
        // A texture id of 0 means the material has no texture. When the id is set but no texture
        // of that id is found, the diffuse colour is kept.
        if (textureId != 0) {
            if (const VfkTexture* texture = vfk_document_find_texture(document, textureId))
                vfk_texture_average_color(texture, material->diffuse);
        }
    }
    return vfk_document_write(document, stream) == 1;
}

bool VExportVyk::writePage(const QString& sceneFileName)
{
    const QString pageTemplate = templateFile();
    // No template means there is no page to write, which counts as success.
    if (pageTemplate.isEmpty())
        return true;
    QFile templateFileIn(pageTemplate);
    if (!templateFileIn.open(QIODevice::ReadOnly))
        return false;
    const QByteArray templateBytes = templateFileIn.readAll();
    templateFileIn.close();

    // Reuses the export's applet record when it has one. Otherwise a new record is made and handed
    // to setApplet, so later pages start from it.
    VfkApplet* record = applet();
    if (!record) {
        record = vfk_applet_new();
        if (!record)
            return false;
        setApplet(record);
    }
    const QString textFile = templateTextFile();
    QFile text(textFile);
    if (!textFile.isEmpty() && text.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = text.readAll().split('\n');
        for (const QByteArray& raw : lines) {
            // Trimming also drops a trailing carriage return. A line with no "=" or with "=" first
            // is skipped, and keys other than the three are ignored. A later line with the same
            // key overwrites an earlier one. For example "code = Main" gives the key "code" and
            // the value "Main".
            const QString line = QString::fromUtf8(raw).trimmed();
            const int equals = line.indexOf(QLatin1Char('='));
            if (equals <= 0)
                continue;
            const QString key = line.left(equals).trimmed();
            const QString value = line.mid(equals + 1).trimmed();
            if (key == QLatin1String("name"))
                assign(record->name, value);
            else if (key == QLatin1String("archive"))
                assign(record->archive, value);
            else if (key == QLatin1String("code"))
                assign(record->code, value);
        }
    }
    // The page refers to the scene by its bare file name: "/tmp/a/model.vyk" gives "model.vyk".
    if (!setParam(record, QStringLiteral("scene"), QFileInfo(sceneFileName).fileName()))
        return false;
    // Byte offsets in the template as it was read. A marker found at byte 120 gives s_offs 120 and
    // e_offs 135, because the marker is 15 bytes long. Without a marker both are 0.
    const int marker = int(templateBytes.indexOf(VEXPORT_APPLET_MARKER));
    record->s_offs = marker < 0 ? 0 : marker;
    record->e_offs = marker < 0 ? 0 : marker + int(std::strlen(VEXPORT_APPLET_MARKER));

    const QFileInfo scene(sceneFileName);
    // completeBaseName drops only the last suffix, so "/tmp/a/model.v2.vyk" gives
    // "/tmp/a/model.v2.html".
    const QString pageName = scene.absolutePath() + QLatin1Char('/') + scene.completeBaseName() + QStringLiteral(".html");
    // The template is opened again as a stream for vfk_applet_write. The bytes read above were
    // used only to find the marker.
    VykStream* in = Vqt::openStream(pageTemplate, 0);
    VykStream* out = in ? Vqt::openReplaceStream(pageName) : nullptr;
    const bool written = out && vfk_applet_write(record, in, out) == 1;
    Vqt::closeStream(in);
    if (!out)
        return false;
    // A page that failed to write is closed without commitStream.
    if (!written) {
        Vqt::closeStream(out);
        return false;
    }
    return Vqt::commitStream(out);
}
