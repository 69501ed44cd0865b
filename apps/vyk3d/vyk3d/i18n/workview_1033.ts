<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>GUI_3dView</name>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;3-D view&lt;/b&gt;&lt;p&gt;The model built from the photographs. Drag to turn it, use the tools to move, zoom and light it.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>GUI_AdjustView</name>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Adjust&lt;/b&gt;&lt;p&gt;The current photograph. Choose an adjustment tool to change its brightness, contrast or colours. Drag with Shift held to move the picture, turn the wheel to zoom, double-click the middle button for 100 %.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>GUI_CalibrateView</name>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Calibrate&lt;/b&gt;&lt;p&gt;The current photograph with the marks found on the calibration pattern. With the manual calibration tool you place, move and remove marker points. Drag with Shift held to move the picture, turn the wheel to zoom.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>GUI_MaskView</name>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Mask&lt;/b&gt;&lt;p&gt;The current photograph with the chosen mask shown in colour. Paint the mask with the pen, line, fill, rectangle and polygon tools; Space switches between painting and erasing. Drag with Shift held to move the picture, turn the wheel to zoom.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>GUI_TextureView</name>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Texture&lt;/b&gt;&lt;p&gt;The texture of the model as one picture. Turn the wheel to zoom, drag with Shift held to move it.&lt;/p&gt;</translation>
    </message>
</context>
</TS>
