<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>ACN_ExportFlash</name>
    <message>
        <source>TTT</source>
        <translation>Export as Flash movie</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Flash movie...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Export as Flash movie&lt;/b&gt;&lt;p&gt;Writes the frames into one SWF movie that plays at 12 frames per second.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
    <message>
        <source>Filetype</source>
        <translation>Flash movies</translation>
    </message>
</context>
<context>
    <name>ACN_ExportJpeg</name>
    <message>
        <source>TTT</source>
        <translation>Export as JPEG series</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;JPEG series...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Export as JPEG series&lt;/b&gt;&lt;p&gt;Writes one numbered JPEG file per frame: the calibrated photographs with everything outside their masks in the background colour.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
    <message>
        <source>Filetype</source>
        <translation>JPEG series</translation>
    </message>
    <message>
        <source>DlgTitle</source>
        <translation>Export JPEG Series</translation>
    </message>
</context>
<context>
    <name>ACN_ExportMovie</name>
    <message>
        <source>DlgTitle</source>
        <translation>Export Movie</translation>
    </message>
    <message>
        <source>NoFrames_MSG</source>
        <translation>There is nothing to export: no photograph is calibrated.</translation>
    </message>
    <message>
        <source>NoMesh_MSG</source>
        <translation>Rendering the frames needs a model. Build the model first.</translation>
    </message>
    <message>
        <source>NoCamera_MSG</source>
        <translation>Rendering the frames needs a calibrated photograph for every view.</translation>
    </message>
    <message>
        <source>BadName_ERR</source>
        <translation>The file name %1 cannot be used for this file type.</translation>
    </message>
    <message>
        <source>Failed_ERR</source>
        <translation>The export to %1 failed.</translation>
    </message>
    <message>
        <source>LeftOut_MSG</source>
        <translation>These photographs have no image data and are left out of the export:
%1</translation>
    </message>
</context>
<context>
    <name>ACN_ExportQtvr</name>
    <message>
        <source>TTT</source>
        <translation>Export as QuickTime VR object movie</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;QuickTime VR object movie...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Export as QuickTime VR object movie&lt;/b&gt;&lt;p&gt;Writes the frames into one object movie in which the viewer turns the object by dragging.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
    <message>
        <source>Filetype</source>
        <translation>QuickTime movies</translation>
    </message>
</context>
<context>
    <name>ACN_ExportVyk</name>
    <message>
        <source>TTT</source>
        <translation>Export as web-viewer scene</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Web-viewer scene...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Export as web-viewer scene&lt;/b&gt;&lt;p&gt;Writes the model with its texture and the cameras of the photographs marked for export into a scene file that a web page can show.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
    <message>
        <source>Filetype</source>
        <translation>Web-viewer scenes</translation>
    </message>
</context>
<context>
    <name>DLG_Export</name>
    <message>
        <source>NoTexture</source>
        <translation>No texture</translation>
    </message>
    <message>
        <source>BmpFormat</source>
        <translation>BMP file</translation>
    </message>
    <message>
        <source>JpegFormat</source>
        <translation>JPEG file</translation>
    </message>
    <message>
        <source>PngFormat</source>
        <translation>PNG file</translation>
    </message>
    <message>
        <source>PsdFormat</source>
        <translation>PSD file</translation>
    </message>
    <message>
        <source>TiffFormat</source>
        <translation>TIFF file</translation>
    </message>
    <message>
        <source>TgaFormat</source>
        <translation>TGA file</translation>
    </message>
    <message>
        <source>EmbPdct</source>
        <translation>Embedded, progressive</translation>
    </message>
    <message>
        <source>EmbJpeg</source>
        <translation>Embedded, JPEG</translation>
    </message>
    <message>
        <source>EmbRaw</source>
        <translation>Embedded, uncompressed</translation>
    </message>
</context>
</TS>
