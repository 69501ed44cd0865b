<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>ACN_LoadImages</name>
    <message>
        <source>Failed_ERR</source>
        <translation>The image %1 could not be loaded.</translation>
    </message>
</context>
<context>
    <name>GUI_Workerthread</name>
    <message>
        <source>Atlas_MSG</source>
        <translation>Building the texture atlas ...</translation>
    </message>
    <message>
        <source>Calib_MSG</source>
        <translation>Calibrating %1 ...</translation>
    </message>
    <message>
        <source>LoadImg_MSG</source>
        <translation>Loading %1 ...</translation>
    </message>
    <message>
        <source>Map_MSG</source>
        <translation>Generating the texture ...</translation>
    </message>
    <message>
        <source>Mesh_MSG</source>
        <translation>Building the mesh ...</translation>
    </message>
    <message>
        <source>Voxel_MSG</source>
        <translation>Building the voxel model ...</translation>
    </message>
    <message>
        <source>VoxelTooCoarse_MSG</source>
        <translation>The voxel model is empty: its resolution is too coarse for the object, no voxel lies inside it. What all the masks of the photographs used for the shape agree on is too thin, or lies in small parts far apart. In the Mask step, let each of these masks cover the whole object and nothing else; switch Use for Shape (Edit menu) off for photographs whose mask or calibration does not fit.</translation>
    </message>
</context>
</TS>
