<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>ACN_Light</name>
    <message>
        <source>TTT</source>
        <translation>Adjust the light that shines on the model</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Lig&amp;ht...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Light&lt;/b&gt;&lt;p&gt;Opens a dialog in which you switch the light on or off and choose its colour and direction. The view follows every change at once.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_Navigate3d</name>
    <message>
        <source>TTT</source>
        <translation>Turn, move and zoom the model</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Navigate</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Navigate&lt;/b&gt;&lt;p&gt;Drag with the left button to turn the model, with Shift held to move it; drag with the right button or turn the wheel to come closer or go farther.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>DLG_Light</name>
    <message>
        <source>Title</source>
        <translation>Adjust Light Source</translation>
    </message>
    <message>
        <source>OnOff</source>
        <translation>Light On/Off</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Light Color</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Light Position</translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation>Vertical</translation>
    </message>
    <message>
        <source>LightColor_WTT</source>
        <translation>&lt;b&gt;Light colour&lt;/b&gt;&lt;p&gt;Click to choose the colour of the light.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>LightEnabled_WTT</source>
        <translation>&lt;b&gt;Light on or off&lt;/b&gt;&lt;p&gt;With the light off, the model is lit evenly from the viewer and shows its texture unshaded.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Horizontal_WTT</source>
        <translation>&lt;b&gt;Horizontal angle&lt;/b&gt;&lt;p&gt;Turns the light around the model, in degrees.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Vertical_WTT</source>
        <translation>&lt;b&gt;Vertical angle&lt;/b&gt;&lt;p&gt;Raises or lowers the light, in degrees.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HELP</source>
        <translation>hhp://light.html</translation>
    </message>
</context>
<context>
    <name>GUI_3dView</name>
    <message>
        <source>TexCheck_WTT</source>
        <translation>Compute texture</translation>
    </message>
    <message>
        <source>GenImg_BTT</source>
        <translation>Generate Image</translation>
    </message>
    <message>
        <source>GenImg_WTT</source>
        <translation>&lt;b&gt;Generate Image&lt;/b&gt;&lt;p&gt;Adds the current view of the model to the project as a new, already calibrated photograph.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Generated</source>
        <translation>Generated view</translation>
    </message>
</context>
</TS>
