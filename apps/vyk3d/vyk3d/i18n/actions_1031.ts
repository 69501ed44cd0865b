<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ACN_About</name>
    <message>
        <source>TTT</source>
        <translation>Über dieses Programm</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Ü&amp;ber...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Über&lt;/b&gt;&lt;p&gt;Zeigt die Version und das Copyright des Programms.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_BlueMask</name>
    <message>
        <source>TTT</source>
        <translation>Maske blau zeigen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Blaue Maske</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Blaue Maske&lt;/b&gt;&lt;p&gt;Zeigt die gemalte Maske blau über dem Foto.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_CalibrateAll</name>
    <message>
        <source>TTT</source>
        <translation>Alle Fotos kalibrieren</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Alle kalib&amp;rieren</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Alle kalibrieren&lt;/b&gt;&lt;p&gt;Kalibriert alle Fotos des Projekts erneut.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+Shift+K</translation>
    </message>
</context>
<context>
    <name>ACN_ClearMask</name>
    <message>
        <source>TTT</source>
        <translation>Maske löschen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Maske &amp;löschen</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Maske löschen&lt;/b&gt;&lt;p&gt;Löscht die gemalte Maske des aktuellen Fotos.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_Copy</name>
    <message>
        <source>TTT</source>
        <translation>Aktuelles Foto kopieren</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Kopieren&lt;/b&gt;&lt;p&gt;Kopiert das aktuelle Foto mit seiner Maske in die Zwischenablage.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+C</translation>
    </message>
</context>
<context>
    <name>ACN_Cut</name>
    <message>
        <source>TTT</source>
        <translation>Aktuelles Foto ausschneiden</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Ausschneiden</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Ausschneiden&lt;/b&gt;&lt;p&gt;Legt das aktuelle Foto in die Zwischenablage und entfernt es aus dem Projekt.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+X</translation>
    </message>
</context>
<context>
    <name>ACN_Delete</name>
    <message>
        <source>TTT</source>
        <translation>Aktuelles Foto löschen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Löschen&lt;/b&gt;&lt;p&gt;Entfernt das aktuelle Foto aus dem Projekt. Rückgängig holt es zurück.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Del</translation>
    </message>
</context>
<context>
    <name>ACN_Exit</name>
    <message>
        <source>TTT</source>
        <translation>Programm beenden</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Beenden&lt;/b&gt;&lt;p&gt;Beendet das Programm; nach ungespeicherten Änderungen wird zuerst gefragt.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+Q</translation>
    </message>
</context>
<context>
    <name>ACN_ExportImage</name>
    <message>
        <source>TTT</source>
        <translation>Foto in Datei speichern</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Bild e&amp;xportieren...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Bild exportieren&lt;/b&gt;&lt;p&gt;Schreibt das aktuelle Foto in eine Bilddatei.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_ExportMask</name>
    <message>
        <source>TTT</source>
        <translation>Maske in Datei speichern</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Maske &amp;exportieren...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Maske exportieren&lt;/b&gt;&lt;p&gt;Schreibt die gemalte Maske des aktuellen Fotos als Graustufenbild.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_FillMask</name>
    <message>
        <source>TTT</source>
        <translation>Maske füllen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>M&amp;aske füllen</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Maske füllen&lt;/b&gt;&lt;p&gt;Füllt die gemalte Maske des aktuellen Fotos vollständig.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_GenerateImage</name>
    <message>
        <source>TTT</source>
        <translation>Modellansicht als Foto hinzufügen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Bild er&amp;zeugen</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Bild erzeugen&lt;/b&gt;&lt;p&gt;Fügt die aktuelle Ansicht des 3-D-Modells als neues Foto zum Projekt hinzu.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+G</translation>
    </message>
</context>
<context>
    <name>ACN_GreenMask</name>
    <message>
        <source>TTT</source>
        <translation>Maske grün zeigen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Grüne Maske</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Grüne Maske&lt;/b&gt;&lt;p&gt;Zeigt die gemalte Maske grün über dem Foto.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_GrowMask</name>
    <message>
        <source>TTT</source>
        <translation>Maske vergrößern</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Maske ver&amp;größern</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Maske vergrößern&lt;/b&gt;&lt;p&gt;Vergrößert die gemalte Maske des aktuellen Fotos ringsum um ein Pixel.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_Help</name>
    <message>
        <source>TTT</source>
        <translation>Hilfe-Inhalt</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Inhalt</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Inhalt&lt;/b&gt;&lt;p&gt;Öffnet das Inhaltsverzeichnis der Hilfe.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>F1</translation>
    </message>
</context>
<context>
    <name>ACN_HelpContext</name>
    <message>
        <source>TTT</source>
        <translation>Hilfe zu diesem Fenster</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Hilfe zu diesem &amp;Fenster</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Hilfe zu diesem Fenster&lt;/b&gt;&lt;p&gt;Öffnet die Hilfeseite des Arbeitsschritts, in dem Sie sich befinden.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+F1</translation>
    </message>
</context>
<context>
    <name>ACN_HelpForum</name>
    <message>
        <source>TTT</source>
        <translation>Anwenderforum öffnen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Anwender&amp;forum</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Anwenderforum&lt;/b&gt;&lt;p&gt;Öffnet das Anwenderforum im Webbrowser, in dem sich Anwender gegenseitig Fragen beantworten.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_ImgDlg</name>
    <message>
        <source>TTT</source>
        <translation>Fotoeigenschaften</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Bil&amp;deigenschaften...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Bildeigenschaften&lt;/b&gt;&lt;p&gt;Zeigt Namen, Gruppe und Verwendung des aktuellen Fotos.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Alt+Return</translation>
    </message>
</context>
<context>
    <name>ACN_ImportImage</name>
    <message>
        <source>TTT</source>
        <translation>Foto aus Datei ersetzen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Bild im&amp;portieren...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Bild importieren&lt;/b&gt;&lt;p&gt;Ersetzt die Pixel des aktuellen Fotos durch eine Bilddatei gleicher Größe.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_ImportMask</name>
    <message>
        <source>TTT</source>
        <translation>Maske aus Datei laden</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Maske imp&amp;ortieren...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Maske importieren&lt;/b&gt;&lt;p&gt;Ersetzt die gemalte Maske durch ein Graustufenbild in der Größe des Fotos.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_InvertMask</name>
    <message>
        <source>TTT</source>
        <translation>Maske umkehren</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Maske &amp;umkehren</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Maske umkehren&lt;/b&gt;&lt;p&gt;Kehrt die gemalte Maske des aktuellen Fotos um.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+I</translation>
    </message>
</context>
<context>
    <name>ACN_MaskNegative</name>
    <message>
        <source>TTT</source>
        <translation>Maske umgekehrt zeigen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Maske negativ</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Maske negativ&lt;/b&gt;&lt;p&gt;Zeigt den Teil des Fotos außerhalb der Maske eingefärbt.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_MaskPositive</name>
    <message>
        <source>TTT</source>
        <translation>Maske zeigen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Maske &amp;positiv</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Maske positiv&lt;/b&gt;&lt;p&gt;Zeigt den gemalten Teil des Fotos eingefärbt.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_New</name>
    <message>
        <source>TTT</source>
        <translation>Neues Projekt</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Neu</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Neu&lt;/b&gt;&lt;p&gt;Schließt das geöffnete Projekt und beginnt ein leeres.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+N</translation>
    </message>
</context>
<context>
    <name>ACN_NextImage</name>
    <message>
        <source>TTT</source>
        <translation>Nächstes Foto</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Nächstes Bild</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Nächstes Bild&lt;/b&gt;&lt;p&gt;Macht das nächste Foto der Liste zum aktuellen.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+PgDown</translation>
    </message>
</context>
<context>
    <name>ACN_Open</name>
    <message>
        <source>TTT</source>
        <translation>Projekt öffnen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Ö&amp;ffnen...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Öffnen&lt;/b&gt;&lt;p&gt;Öffnet eine gespeicherte Projektdatei.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+O</translation>
    </message>
</context>
<context>
    <name>ACN_OpenImages</name>
    <message>
        <source>TTT</source>
        <translation>Fotos öffnen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>B&amp;ilder öffnen...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Bilder öffnen&lt;/b&gt;&lt;p&gt;Fügt Fotos aus Bilddateien zum Projekt hinzu.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+Shift+O</translation>
    </message>
</context>
<context>
    <name>ACN_PaintErase</name>
    <message>
        <source>TTT</source>
        <translation>Radieren</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Radiere&amp;n</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Radieren&lt;/b&gt;&lt;p&gt;Die Maskenwerkzeuge entfernen von der Maske. Die Leertaste wechselt zwischen Malen und Radieren.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_PaintMaskDetail</name>
    <message>
        <source>TTT</source>
        <translation>Detail</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>De&amp;tail</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Detail&lt;/b&gt;&lt;p&gt;Die Maskenwerkzeuge markieren die Teile des Objekts, die feine Details brauchen.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Alt+4</translation>
    </message>
</context>
<context>
    <name>ACN_PaintMaskObject</name>
    <message>
        <source>TTT</source>
        <translation>Objektumriss</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Objekt</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Objekt&lt;/b&gt;&lt;p&gt;Die Maskenwerkzeuge malen den Umriss des Objekts, der das Modell formt.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Alt+1</translation>
    </message>
</context>
<context>
    <name>ACN_PaintMaskTexOff</name>
    <message>
        <source>TTT</source>
        <translation>Textur nie</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Te&amp;xtur aus</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Textur aus&lt;/b&gt;&lt;p&gt;Die Maskenwerkzeuge markieren, wo dieses Foto die Textur nicht geben darf.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Alt+3</translation>
    </message>
</context>
<context>
    <name>ACN_PaintMaskTexOn</name>
    <message>
        <source>TTT</source>
        <translation>Textur immer</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Textur e&amp;in</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Textur ein&lt;/b&gt;&lt;p&gt;Die Maskenwerkzeuge markieren, wo dieses Foto die Textur geben muss.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Alt+2</translation>
    </message>
</context>
<context>
    <name>ACN_PaintMode</name>
    <message>
        <source>TTT</source>
        <translation>Malen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Malen</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Malen&lt;/b&gt;&lt;p&gt;Die Maskenwerkzeuge fügen der Maske hinzu. Die Leertaste wechselt zwischen Malen und Radieren.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_Paste</name>
    <message>
        <source>TTT</source>
        <translation>In das aktuelle Foto einfügen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Einfügen</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Einfügen&lt;/b&gt;&lt;p&gt;Ersetzt die Pixel des aktuellen Fotos durch das Bild in der Zwischenablage.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+V</translation>
    </message>
</context>
<context>
    <name>ACN_PasteAsNew</name>
    <message>
        <source>TTT</source>
        <translation>Als neues Foto einfügen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Als ne&amp;ues Foto einfügen</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Als neues Foto einfügen&lt;/b&gt;&lt;p&gt;Fügt das Bild in der Zwischenablage als neues Foto zum Projekt hinzu.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+Shift+V</translation>
    </message>
</context>
<context>
    <name>ACN_Personalize</name>
    <message>
        <source>TTT</source>
        <translation>Sprachreihenfolge wählen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Sprachen...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Sprachen&lt;/b&gt;&lt;p&gt;Hier bringen Sie die Sprachen der Benutzeroberfläche in die gewünschte Reihenfolge; die neue Reihenfolge gilt ab dem nächsten Start.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_Preferences</name>
    <message>
        <source>TTT</source>
        <translation>Einstellungen ändern</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Ein&amp;stellungen...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Einstellungen&lt;/b&gt;&lt;p&gt;Öffnet die Einstellungen, in denen Sie wählen, welche Hinweise angezeigt werden.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_PreviousImage</name>
    <message>
        <source>TTT</source>
        <translation>Vorheriges Foto</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Vor&amp;heriges Bild</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Vorheriges Bild&lt;/b&gt;&lt;p&gt;Macht das vorherige Foto der Liste zum aktuellen.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+PgUp</translation>
    </message>
</context>
<context>
    <name>ACN_Print</name>
    <message>
        <source>TTT</source>
        <translation>Aktuelles Kalibriermuster drucken</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>D&amp;rucken</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Drucken&lt;/b&gt;&lt;p&gt;Druckt das aktuelle Kalibriermuster sofort, ohne den Musterdialog.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+P</translation>
    </message>
</context>
<context>
    <name>ACN_PrintPattern</name>
    <message>
        <source>TTT</source>
        <translation>Kalibriermuster drucken</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Muster &amp;drucken...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Muster drucken&lt;/b&gt;&lt;p&gt;Öffnet den Musterdialog, in dem Sie ein Kalibriermuster wählen und drucken. Stellen Sie das Objekt beim Fotografieren auf das gedruckte Muster.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_RedMask</name>
    <message>
        <source>TTT</source>
        <translation>Maske rot zeigen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Rote Maske</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Rote Maske&lt;/b&gt;&lt;p&gt;Zeigt die gemalte Maske rot über dem Foto.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_RenderAssignment</name>
    <message>
        <source>TTT</source>
        <translation>Fotozuordnung zeigen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Zuordnung</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Zuordnung&lt;/b&gt;&lt;p&gt;Färbt jeden Teil des Modells nach dem Foto, das ihm seine Textur gibt.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+Alt+A</translation>
    </message>
</context>
<context>
    <name>ACN_RenderFlat</name>
    <message>
        <source>TTT</source>
        <translation>Flache Schattierung</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Flach</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Flach&lt;/b&gt;&lt;p&gt;Zeichnet das Modell mit flachen Flächen.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+Alt+F</translation>
    </message>
</context>
<context>
    <name>ACN_RenderSmooth</name>
    <message>
        <source>TTT</source>
        <translation>Glatte Schattierung</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Glatt</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Glatt&lt;/b&gt;&lt;p&gt;Zeichnet das Modell glatt schattiert.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+Alt+S</translation>
    </message>
</context>
<context>
    <name>ACN_RenderTexture</name>
    <message>
        <source>TTT</source>
        <translation>Textur zeigen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Texturiert</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Texturiert&lt;/b&gt;&lt;p&gt;Zeichnet das Modell mit seiner Textur.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+Alt+T</translation>
    </message>
</context>
<context>
    <name>ACN_RenderWireframe</name>
    <message>
        <source>TTT</source>
        <translation>Drahtgitter zeigen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Drahtgitter</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Drahtgitter&lt;/b&gt;&lt;p&gt;Zeichnet die Kanten der Dreiecke des Modells darüber.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+Alt+W</translation>
    </message>
</context>
<context>
    <name>ACN_Save</name>
    <message>
        <source>TTT</source>
        <translation>Projekt speichern</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Speichern&lt;/b&gt;&lt;p&gt;Speichert das Projekt in seiner Datei; ein neues Projekt fragt zuerst nach einem Namen.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+S</translation>
    </message>
</context>
<context>
    <name>ACN_SaveAs</name>
    <message>
        <source>TTT</source>
        <translation>Projekt unter neuem Namen speichern</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Speichern &amp;unter...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Speichern unter&lt;/b&gt;&lt;p&gt;Speichert das Projekt in einer Datei Ihrer Wahl.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+Shift+S</translation>
    </message>
</context>
<context>
    <name>ACN_SaveImages</name>
    <message>
        <source>TTT</source>
        <translation>Alle Fotos speichern</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Bilder s&amp;peichern...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Bilder speichern&lt;/b&gt;&lt;p&gt;Schreibt alle Fotos des Projekts in nummerierte Bilddateien.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_ShowCameras</name>
    <message>
        <source>TTT</source>
        <translation>Kameras zeigen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Kameras zeigen</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Kameras zeigen&lt;/b&gt;&lt;p&gt;Zeigt, von wo aus jedes Foto rund um das Modell aufgenommen wurde.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+Alt+C</translation>
    </message>
</context>
<context>
    <name>ACN_ShrinkMask</name>
    <message>
        <source>TTT</source>
        <translation>Maske verkleinern</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Maske &amp;verkleinern</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Maske verkleinern&lt;/b&gt;&lt;p&gt;Verkleinert die gemalte Maske des aktuellen Fotos ringsum um ein Pixel.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_StickyImage</name>
    <message>
        <source>TTT</source>
        <translation>Mit dem festgehaltenen Foto tauschen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Festgehaltenes Bild</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Festgehaltenes Bild&lt;/b&gt;&lt;p&gt;Tauscht das aktuelle und das festgehaltene Foto.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+J</translation>
    </message>
</context>
<context>
    <name>ACN_UseForTexture</name>
    <message>
        <source>TTT</source>
        <translation>Foto für die Textur verwenden</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Für die Textur &amp;verwenden</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Für die Textur verwenden&lt;/b&gt;&lt;p&gt;Wenn eingeschaltet, gibt das aktuelle Foto der Textur des Modells Farbe.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_UseForVoxel</name>
    <message>
        <source>TTT</source>
        <translation>Foto für die Form verwenden</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Für die &amp;Form verwenden</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Für die Form verwenden&lt;/b&gt;&lt;p&gt;Wenn eingeschaltet, formt die Maske des aktuellen Fotos das Modell.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_Window3d</name>
    <message>
        <source>TTT</source>
        <translation>3-D-Modell zeigen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;3-D-Modell</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;3-D-Modell&lt;/b&gt;&lt;p&gt;Zeigt den 3-D-Schritt mit dem aus den Fotos erzeugten Modell.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+5</translation>
    </message>
</context>
<context>
    <name>ACN_WindowAdjust</name>
    <message>
        <source>TTT</source>
        <translation>Fotos anpassen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Anpassen</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Anpassen&lt;/b&gt;&lt;p&gt;Zeigt den Schritt Anpassen, in dem Farben und Helligkeit der Fotos korrigiert werden.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+1</translation>
    </message>
</context>
<context>
    <name>ACN_WindowCalibrate</name>
    <message>
        <source>TTT</source>
        <translation>Kameras kalibrieren</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Kalibrieren</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Kalibrieren&lt;/b&gt;&lt;p&gt;Zeigt den Schritt Kalibrieren, in dem die Kameraposition jedes Fotos bestimmt wird.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+2</translation>
    </message>
</context>
<context>
    <name>ACN_WindowMask</name>
    <message>
        <source>TTT</source>
        <translation>Objekt maskieren</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Maskieren</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Maskieren&lt;/b&gt;&lt;p&gt;Zeigt den Schritt Maskieren, in dem Sie die Umrisse des Objekts in jedem Foto malen.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+3</translation>
    </message>
</context>
<context>
    <name>ACN_WindowTexture</name>
    <message>
        <source>TTT</source>
        <translation>Textur zeigen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Textur</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Textur&lt;/b&gt;&lt;p&gt;Zeigt die Textur des Modells.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_WindowVoxel</name>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+4</translation>
    </message>
</context>
<context>
    <name>ACN_Zoom100</name>
    <message>
        <source>TTT</source>
        <translation>Originalgröße</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Originalgröße</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Originalgröße&lt;/b&gt;&lt;p&gt;Zeigt das Foto in seiner eigenen Größe, ein Pixel je Bildschirmpixel.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+0</translation>
    </message>
</context>
<context>
    <name>ACN_ZoomFit</name>
    <message>
        <source>TTT</source>
        <translation>An das Fenster anpassen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>An &amp;Fenster anpassen</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;An Fenster anpassen&lt;/b&gt;&lt;p&gt;Vergrößert oder verkleinert so, dass das ganze Foto in die Ansicht passt.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+9</translation>
    </message>
</context>
<context>
    <name>ACN_ZoomIn</name>
    <message>
        <source>TTT</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Vergrößern</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Vergrößern&lt;/b&gt;&lt;p&gt;Zeigt das Foto größer.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>.</translation>
    </message>
</context>
<context>
    <name>ACN_ZoomOut</name>
    <message>
        <source>TTT</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>V&amp;erkleinern</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Verkleinern&lt;/b&gt;&lt;p&gt;Zeigt das Foto kleiner.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>,</translation>
    </message>
</context>
</TS>
