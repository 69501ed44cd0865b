<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ACN_CalibCalibTool</name>
    <message>
        <source>TTT</source>
        <translation>Kalibrierpunkte</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Kalibrier&amp;punkte</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Kalibrierpunkte&lt;/b&gt;&lt;p&gt;Setzt, entfernt und verschiebt die manuellen Kalibrierpunkte des aktuellen Fotos.&lt;/p&gt;</translation>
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
        <translation>Foto kalibrieren</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Kal&amp;ibrieren</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Kalibrieren&lt;/b&gt;&lt;p&gt;Kalibriert das aktuelle Foto erneut und verwendet dabei seine manuellen Punkte, wenn die manuelle Kalibrierung eingeschaltet ist.&lt;/p&gt;</translation>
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
        <translation>Manuelle Kalibrierung</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Manuelle Kalibrierung</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Manuelle Kalibrierung&lt;/b&gt;&lt;p&gt;Schaltet die manuelle Kalibrierung des aktuellen Fotos ein oder aus. Solange sie eingeschaltet ist, setzt ein Klick auf einen Kreis des Musters einen Punkt in dessen Mitte, ein Klick auf einen Punkt entfernt ihn, und mit gedrückter Strg-Taste lässt sich ein Punkt an eine andere Stelle ziehen. Jede Änderung hebt die Kalibrierung des Fotos auf, bis Sie es erneut kalibrieren.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
</TS>
