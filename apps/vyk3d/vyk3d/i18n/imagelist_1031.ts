<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>GUI_ImageList</name>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Bildliste&lt;/b&gt;&lt;p&gt;Alle Fotos des Projekts in ihrer Reihenfolge. Ein Klick auf ein Bild wählt es zur Bearbeitung; ziehen Sie es an eine andere Stelle, um die Reihenfolge zu ändern. Unter jedem Bild: wie gut es kalibriert ist, ob es für das 3D-Modell und für die Textur verwendet wird, und die Nadel, die das Foto markiert, zu dem Sie zurückwechseln.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>GUI_ListView</name>
    <message>
        <source>UseVox_TTT</source>
        <translation>Dieses Foto für das 3D-Modell verwenden (Klick schaltet um)</translation>
    </message>
    <message>
        <source>UseTex_TTT</source>
        <translation>Dieses Foto für die Textur verwenden (Klick schaltet um)</translation>
    </message>
    <message>
        <source>CalMeas_TTT</source>
        <translation>Kalibrierqualität dieses Fotos</translation>
    </message>
    <message>
        <source>SetSticky_TTT</source>
        <translation>Dieses Foto anheften: der Befehl zum angehefteten Bild wechselt zu ihm zurück</translation>
    </message>
</context>
</TS>
