// VExportVyk: the scene export to the web-viewer scene file ("VYK", extension "vyk"). Its action
// runs the main window's scene export, for which the constructor installs the window's scene hooks:
// the file type, the scene builder (scene_builder.h) and the writer, which finishes the materials,
// writes the scene and, when the templates folder holds our page template, the web page beside it.
//
// Page template: "default.html" with the marker VEXPORT_APPLET_MARKER where the applet tag goes
// (without a marker the tag opens the page); "default.txt" gives the applet's name, archive and
// code as "name=...", "archive=..." and "code=..." lines. The page is the scene file's base name
// followed by ".html"; its parameter "scene" names the scene file.
//
// GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/export/export_data.h"

inline constexpr char VEXPORT_APPLET_MARKER[] = "<!-- applet -->";

// Texture formats and the shader of the option bit 64.
constexpr int VEXPORT_FORMAT_EMB_RAW = int(0x80000001u);
constexpr int VEXPORT_FORMAT_EMB_PDCT = int(0x80000002u);
constexpr int VEXPORT_FORMAT_EMB_JPEG = int(0x80000003u);
constexpr int VEXPORT_SHADER_ID = 0x10000;
constexpr unsigned VEXPORT_OPTION_SPECULAR = 32;
constexpr unsigned VEXPORT_OPTION_METAL = 64;

class VExportVyk : public VExport3dData
{
public:
    explicit VExportVyk(VWindowIfce* window);

    // Sets every material's shading (and the shader for bit 64), gives textured materials their
    // texture's average colour, then writes the document.
    bool write(VfkDocument* document, VykStream* stream) override;
    // Writes the web page of the scene file from the template; true also when there is no
    // template (nothing to write).
    bool writePage(const QString& sceneFileName);
};
