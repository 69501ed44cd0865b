<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>ACN_Personalize</name>
    <message>
        <source>HELP</source>
        <translation>hhp://languages.html</translation>
    </message>
</context>
<context>
    <name>DLG_Img</name>
    <message>
        <source>Title</source>
        <translation>Image Properties</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Properties</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Width:</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>Height:</translation>
    </message>
    <message>
        <source>FileName</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>ImageGroup</source>
        <translation>Image Group:</translation>
    </message>
    <message>
        <source>Reconstruction</source>
        <translation>Reconstruction</translation>
    </message>
    <message>
        <source>UseForVoxel</source>
        <translation>Use for Voxel</translation>
    </message>
    <message>
        <source>UseForTexture</source>
        <translation>Use for Texturing</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>ExportCamera</source>
        <translation>Export Camera</translation>
    </message>
    <message>
        <source>CameraName</source>
        <translation>Camera Name:</translation>
    </message>
    <message>
        <source>HELP</source>
        <translation>hhp://image_properties.html</translation>
    </message>
</context>
<context>
    <name>DLG_ImgGroup</name>
    <message>
        <source>Title</source>
        <translation>Edit Image Group</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Group name</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Group color</translation>
    </message>
    <message>
        <source>ActiveGroupName</source>
        <translation>Active Group</translation>
    </message>
    <message>
        <source>GroupImages</source>
        <translation>Group images</translation>
    </message>
    <message>
        <source>HELP</source>
        <translation>hhp://image_group.html</translation>
    </message>
</context>
<context>
    <name>DLG_ObjectBrowser</name>
    <message>
        <source>Title</source>
        <translation>Object Browser</translation>
    </message>
    <message>
        <source>AllObjects</source>
        <translation>All Objects</translation>
    </message>
    <message>
        <source>MergeView</source>
        <translation>Merge View</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Don't know how to display...</translation>
    </message>
</context>
<context>
    <name>DLG_Personalize</name>
    <message>
        <source>Title</source>
        <translation>Languages</translation>
    </message>
    <message>
        <source>LangBox</source>
        <translation>Language Settings:</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Down</translation>
    </message>
    <message>
        <source>Restart_MSG</source>
        <translation>The new language order takes effect the next time you start the program.</translation>
    </message>
</context>
<context>
    <name>DLG_Pref</name>
    <message>
        <source>Title</source>
        <translation>Preferences</translation>
    </message>
    <message>
        <source>TabTool</source>
        <translation>Tool Settings</translation>
    </message>
    <message>
        <source>TabUI</source>
        <translation>UI Settings</translation>
    </message>
    <message>
        <source>GroupMessages</source>
        <translation>Messages</translation>
    </message>
    <message>
        <source>HELP</source>
        <translation>hhp://preferences.html</translation>
    </message>
    <message>
        <source>HELP_UI</source>
        <translation>hhp://preferences.html</translation>
    </message>
    <message>
        <source>Calibration</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>FocalLenAcc</source>
        <translation>Focal length accuracy:</translation>
    </message>
    <message>
        <source>Percent</source>
        <translation>%</translation>
    </message>
    <message>
        <source>Reconstruction</source>
        <translation>3D Reconstruction</translation>
    </message>
    <message>
        <source>VoxelRes</source>
        <translation>Resolution:</translation>
    </message>
    <message>
        <source>MeshSmooth</source>
        <translation>Smoothing:</translation>
    </message>
    <message>
        <source>TexReconstr</source>
        <translation>Texture Reconstruction</translation>
    </message>
    <message>
        <source>TexEnabled</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source>TexWidth</source>
        <translation>Texture Width:</translation>
    </message>
    <message>
        <source>TexHeight</source>
        <translation>Texture Height:</translation>
    </message>
    <message>
        <source>TexMaxDeform</source>
        <translation>Max. Deformation:</translation>
    </message>
    <message>
        <source>TexMaxRatio</source>
        <translation>Max. Border/Area Ratio:</translation>
    </message>
    <message>
        <source>TexSampling</source>
        <translation>Oversampling:</translation>
    </message>
    <message>
        <source>Magnifier</source>
        <translation>Magnifier</translation>
    </message>
    <message>
        <source>UseMagnifier</source>
        <translation>Use Magnifier</translation>
    </message>
    <message>
        <source>MagnifierSize</source>
        <translation>Window Size:</translation>
    </message>
    <message>
        <source>MagnifierZoom</source>
        <translation>Zoom Factor:</translation>
    </message>
</context>
<context>
    <name>DLG_StartChoice</name>
    <message>
        <source>Title</source>
        <translation>Getting Started</translation>
    </message>
    <message>
        <source>Choices</source>
        <translation>Choices</translation>
    </message>
    <message>
        <source>RecentFiles</source>
        <translation>Recent Files</translation>
    </message>
    <message>
        <source>HELP</source>
        <translation>hhp://start_choice.html</translation>
    </message>
</context>
</TS>
