<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>ACN_CalibCalibTool</name>
    <message>
        <source>TTT</source>
        <translation>Calibration points</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Calibration &amp;Points</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Calibration Points&lt;/b&gt;&lt;p&gt;Places, removes and moves the manual calibration points of the current photograph.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_Calibrate</name>
    <message>
        <source>TTT</source>
        <translation>Calibrate the photograph</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Cali&amp;brate</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Calibrate&lt;/b&gt;&lt;p&gt;Calibrates the current photograph again, using its manual points when manual calibration is on.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_ManualCalib</name>
    <message>
        <source>TTT</source>
        <translation>Manual calibration</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Man&amp;ual Calibration</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Manual Calibration&lt;/b&gt;&lt;p&gt;Switches manual calibration of the current photograph on or off. While it is on, a click on a circle of the pattern places a point at the circle's centre, a click on a point removes it, and with Ctrl held a point can be dragged to another place. Each change leaves the photograph uncalibrated until you calibrate it again.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
</TS>
