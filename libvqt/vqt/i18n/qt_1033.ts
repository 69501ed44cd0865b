<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>DLG_Pref</name>
    <message>
        <source>OglTexSize_MSG</source>
        <translation>Warn when a texture is too large for OpenGL</translation>
    </message>
    <message>
        <source>EmptyVoxel_MSG</source>
        <translation>Warn when the voxel model is empty</translation>
    </message>
    <message>
        <source>EmptyVoxel_HELP</source>
        <translation>hhp://warn_empty_model.html</translation>
    </message>
    <message>
        <source>NoTrueColorDetected_MSG</source>
        <translation>The display shows fewer than 24 bits per pixel. Colours may look wrong.</translation>
    </message>
    <message>
        <source>NoTrueColor_MSG</source>
        <translation>Warn when the display has no true colour</translation>
    </message>
    <message>
        <source>NoTrueColor_HELP</source>
        <translation>hhp://warn_colour_depth.html</translation>
    </message>
    <message>
        <source>Show_Splash_MSG</source>
        <translation>Show the splash screen at start-up</translation>
    </message>
    <message>
        <source>SmallObject_MSG</source>
        <translation>Warn when the object is small in the images</translation>
    </message>
    <message>
        <source>SmallObject_HELP</source>
        <translation>hhp://warn_small_object.html</translation>
    </message>
    <message>
        <source>Show_Start_Choice_MSG</source>
        <translation>Show the start choice at start-up</translation>
    </message>
    <message>
        <source>Show_NotEnoughMemory_MSG</source>
        <translation>Warn when memory runs out</translation>
    </message>
</context>
<context>
    <name>GUI_3dView</name>
    <message>
        <source>OglTexSize_MSG</source>
        <translation>The texture is larger than your OpenGL driver accepts. It is shown at a reduced size of %1 x %2 pixels instead of %3 x %4 pixels.</translation>
    </message>
    <message>
        <source>OglTexSize_HELP</source>
        <translation>hhp://warn_texture_size.html</translation>
    </message>
</context>
<context>
    <name>GUI_Common</name>
    <message>
        <source>AppName</source>
        <translation>Vyk3D</translation>
    </message>
    <message>
        <source>NoHelp_MSG</source>
        <translation>The help for this topic could not be opened.</translation>
    </message>
    <message>
        <source>OverWriteOneFile_MSG</source>
        <translation>The file:%1exists, continue and overwrite?</translation>
    </message>
    <message>
        <source>OverWriteSeveralFiles_MSG</source>
        <translation>The files:%1exist, continue and overwrite?</translation>
    </message>
</context>
<context>
    <name>GUI_Workerthread</name>
    <message>
        <source>EmptyVoxel_MSG</source>
        <translation>The voxel model is empty: nothing was left after the image %1. Check the masks and the calibration of the images.</translation>
    </message>
    <message>
        <source>SmallObject_MSG</source>
        <translation>The object covers only a small part of the images. The model may lack detail.</translation>
    </message>
    <message>
        <source>NotEnoughMemory_MSG</source>
        <translation>There is not enough memory to finish this step.</translation>
    </message>
</context>
</TS>
