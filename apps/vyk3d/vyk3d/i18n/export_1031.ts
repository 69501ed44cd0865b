<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ACN_ExportFlash</name>
    <message>
        <source>TTT</source>
        <translation>Als Flash-Film exportieren</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Flash-Film...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Als Flash-Film exportieren&lt;/b&gt;&lt;p&gt;Schreibt die Bilder in einen SWF-Film, der mit 12 Bildern pro Sekunde abläuft.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
    <message>
        <source>Filetype</source>
        <translation>Flash-Filme</translation>
    </message>
</context>
<context>
    <name>ACN_ExportJpeg</name>
    <message>
        <source>TTT</source>
        <translation>Als JPEG-Serie exportieren</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;JPEG-Serie...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Als JPEG-Serie exportieren&lt;/b&gt;&lt;p&gt;Schreibt je Bild eine nummerierte JPEG-Datei: die kalibrierten Fotos, alles außerhalb ihrer Masken in der Hintergrundfarbe.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
    <message>
        <source>Filetype</source>
        <translation>JPEG-Serien</translation>
    </message>
    <message>
        <source>DlgTitle</source>
        <translation>JPEG-Serie exportieren</translation>
    </message>
</context>
<context>
    <name>ACN_ExportMovie</name>
    <message>
        <source>DlgTitle</source>
        <translation>Film exportieren</translation>
    </message>
    <message>
        <source>NoFrames_MSG</source>
        <translation>Es gibt nichts zu exportieren: Kein Foto ist kalibriert.</translation>
    </message>
    <message>
        <source>NoMesh_MSG</source>
        <translation>Zum Rendern der Bilder wird ein Modell benötigt. Erzeugen Sie zuerst das Modell.</translation>
    </message>
    <message>
        <source>NoCamera_MSG</source>
        <translation>Zum Rendern der Bilder wird für jede Ansicht ein kalibriertes Foto benötigt.</translation>
    </message>
    <message>
        <source>BadName_ERR</source>
        <translation>Der Dateiname %1 kann für diesen Dateityp nicht verwendet werden.</translation>
    </message>
    <message>
        <source>Failed_ERR</source>
        <translation>Der Export nach %1 ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>LeftOut_MSG</source>
        <translation>Diese Fotos haben keine Bilddaten und werden beim Export ausgelassen:
%1</translation>
    </message>
</context>
<context>
    <name>ACN_ExportQtvr</name>
    <message>
        <source>TTT</source>
        <translation>Als QuickTime-VR-Objektfilm exportieren</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;QuickTime-VR-Objektfilm...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Als QuickTime-VR-Objektfilm exportieren&lt;/b&gt;&lt;p&gt;Schreibt die Bilder in einen Objektfilm, in dem der Betrachter das Objekt durch Ziehen dreht.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
    <message>
        <source>Filetype</source>
        <translation>QuickTime-Filme</translation>
    </message>
</context>
<context>
    <name>ACN_ExportVyk</name>
    <message>
        <source>TTT</source>
        <translation>Als Web-Viewer-Szene exportieren</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Web-Viewer-Szene...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Als Web-Viewer-Szene exportieren&lt;/b&gt;&lt;p&gt;Schreibt das Modell mit seiner Textur und den Kameras der zum Export markierten Fotos in eine Szenendatei, die eine Webseite anzeigen kann.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
    <message>
        <source>Filetype</source>
        <translation>Web-Viewer-Szenen</translation>
    </message>
</context>
<context>
    <name>DLG_Export</name>
    <message>
        <source>NoTexture</source>
        <translation>Keine Textur</translation>
    </message>
    <message>
        <source>BmpFormat</source>
        <translation>BMP-Datei</translation>
    </message>
    <message>
        <source>JpegFormat</source>
        <translation>JPEG-Datei</translation>
    </message>
    <message>
        <source>PngFormat</source>
        <translation>PNG-Datei</translation>
    </message>
    <message>
        <source>PsdFormat</source>
        <translation>PSD-Datei</translation>
    </message>
    <message>
        <source>TiffFormat</source>
        <translation>TIFF-Datei</translation>
    </message>
    <message>
        <source>TgaFormat</source>
        <translation>TGA-Datei</translation>
    </message>
    <message>
        <source>EmbPdct</source>
        <translation>Eingebettet, progressiv</translation>
    </message>
    <message>
        <source>EmbJpeg</source>
        <translation>Eingebettet, JPEG</translation>
    </message>
    <message>
        <source>EmbRaw</source>
        <translation>Eingebettet, unkomprimiert</translation>
    </message>
</context>
</TS>
