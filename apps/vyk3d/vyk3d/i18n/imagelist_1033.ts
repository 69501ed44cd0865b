<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>GUI_ImageList</name>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Image list&lt;/b&gt;&lt;p&gt;Every photograph of the project, in list order. Click a picture to work on it; drag it to another place to change the order. Below each picture: how well it is calibrated, whether it is used for the 3-D model and for the texture, and the pin that marks the photograph you switch back to.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>GUI_ListView</name>
    <message>
        <source>UseVox_TTT</source>
        <translation>Use this photograph for the 3-D model (click to switch)</translation>
    </message>
    <message>
        <source>UseTex_TTT</source>
        <translation>Use this photograph for the texture (click to switch)</translation>
    </message>
    <message>
        <source>CalMeas_TTT</source>
        <translation>Calibration quality of this photograph</translation>
    </message>
    <message>
        <source>SetSticky_TTT</source>
        <translation>Pin this photograph: the sticky-image command switches back to it</translation>
    </message>
</context>
</TS>
