<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ACN_Light</name>
    <message>
        <source>TTT</source>
        <translation>Licht für das Modell einstellen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Lich&amp;t...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Licht&lt;/b&gt;&lt;p&gt;Öffnet einen Dialog, in dem Sie das Licht ein- oder ausschalten und seine Farbe und Richtung wählen. Die Ansicht folgt jeder Änderung sofort.&lt;/p&gt;</translation>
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
        <translation>Modell drehen, verschieben und zoomen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Navigieren</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Navigieren&lt;/b&gt;&lt;p&gt;Ziehen Sie mit der linken Taste, um das Modell zu drehen, mit gedrückter Umschalttaste, um es zu verschieben; ziehen Sie mit der rechten Taste oder drehen Sie das Mausrad, um näher heran- oder wegzugehen.&lt;/p&gt;</translation>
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
        <translation>Lichtquelle einstellen</translation>
    </message>
    <message>
        <source>OnOff</source>
        <translation>Licht ein/aus</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Lichtfarbe</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Lichtrichtung</translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation>Vertikal</translation>
    </message>
    <message>
        <source>LightColor_WTT</source>
        <translation>&lt;b&gt;Lichtfarbe&lt;/b&gt;&lt;p&gt;Klicken Sie, um die Farbe des Lichts zu wählen.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>LightEnabled_WTT</source>
        <translation>&lt;b&gt;Licht ein oder aus&lt;/b&gt;&lt;p&gt;Bei ausgeschaltetem Licht wird das Modell gleichmäßig von vorn beleuchtet und zeigt seine Textur ohne Schattierung.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Horizontal_WTT</source>
        <translation>&lt;b&gt;Horizontaler Winkel&lt;/b&gt;&lt;p&gt;Dreht das Licht um das Modell herum, in Grad.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Vertical_WTT</source>
        <translation>&lt;b&gt;Vertikaler Winkel&lt;/b&gt;&lt;p&gt;Hebt oder senkt das Licht, in Grad.&lt;/p&gt;</translation>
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
        <translation>Textur berechnen</translation>
    </message>
    <message>
        <source>GenImg_BTT</source>
        <translation>Bild erzeugen</translation>
    </message>
    <message>
        <source>GenImg_WTT</source>
        <translation>&lt;b&gt;Bild erzeugen&lt;/b&gt;&lt;p&gt;Fügt die aktuelle Ansicht des Modells als neues, bereits kalibriertes Foto zum Projekt hinzu.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Generated</source>
        <translation>Erzeugte Ansicht</translation>
    </message>
</context>
</TS>
