<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>GUI_3dView</name>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;3D-Ansicht&lt;/b&gt;&lt;p&gt;Das aus den Fotos erzeugte Modell. Ziehen Sie, um es zu drehen; mit den Werkzeugen verschieben, zoomen und beleuchten Sie es.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>GUI_AdjustView</name>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Anpassen&lt;/b&gt;&lt;p&gt;Das aktuelle Foto. Wählen Sie ein Anpassungswerkzeug, um Helligkeit, Kontrast oder Farben zu ändern. Ziehen Sie mit gedrückter Umschalttaste, um das Bild zu verschieben, drehen Sie das Mausrad zum Zoomen, doppelklicken Sie mit der mittleren Taste für 100 %.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>GUI_CalibrateView</name>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Kalibrieren&lt;/b&gt;&lt;p&gt;Das aktuelle Foto mit den auf dem Kalibriermuster gefundenen Marken. Mit dem Werkzeug für die manuelle Kalibrierung setzen, verschieben und entfernen Sie Markierungspunkte. Ziehen Sie mit gedrückter Umschalttaste, um das Bild zu verschieben, drehen Sie das Mausrad zum Zoomen.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>GUI_MaskView</name>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Maske&lt;/b&gt;&lt;p&gt;Das aktuelle Foto mit der gewählten Maske in Farbe. Malen Sie die Maske mit Stift, Linie, Füllen, Rechteck und Polygon; die Leertaste wechselt zwischen Malen und Radieren. Ziehen Sie mit gedrückter Umschalttaste, um das Bild zu verschieben, drehen Sie das Mausrad zum Zoomen.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>GUI_TextureView</name>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Textur&lt;/b&gt;&lt;p&gt;Die Textur des Modells als ein Bild. Drehen Sie das Mausrad zum Zoomen, ziehen Sie mit gedrückter Umschalttaste, um sie zu verschieben.&lt;/p&gt;</translation>
    </message>
</context>
</TS>
