<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ACN_ExportImage</name>
    <message>
        <source>Failed_ERR</source>
        <translation>Das aktuelle Bild konnte nicht nach %1 geschrieben werden.</translation>
    </message>
    <message>
        <source>Abort_SBT</source>
        <translation>Der Bildexport wurde abgebrochen.</translation>
    </message>
    <message>
        <source>DlgTitle</source>
        <translation>Aktuelles Bild exportieren</translation>
    </message>
</context>
<context>
    <name>ACN_ExportMask</name>
    <message>
        <source>Failed_ERR</source>
        <translation>Die Maske konnte nicht nach %1 geschrieben werden.</translation>
    </message>
    <message>
        <source>Abort_SBT</source>
        <translation>Der Maskenexport wurde abgebrochen.</translation>
    </message>
    <message>
        <source>DlgTitle</source>
        <translation>Maske des aktuellen Bildes exportieren</translation>
    </message>
</context>
<context>
    <name>ACN_ExportScene</name>
    <message>
        <source>DlgTitle</source>
        <translation>Modell als Szenendatei exportieren</translation>
    </message>
    <message>
        <source>Abort_SBT</source>
        <translation>Der Szenenexport wurde abgebrochen.</translation>
    </message>
    <message>
        <source>Failed_ERR</source>
        <translation>Die Szene konnte nicht nach %1 geschrieben werden.</translation>
    </message>
</context>
<context>
    <name>ACN_ImportImage</name>
    <message>
        <source>BadSize_ERR</source>
        <translation>Die Bilddatei %1 hat nicht die Größe des aktuellen Bildes.</translation>
    </message>
    <message>
        <source>Failed_ERR</source>
        <translation>Die Bilddatei %1 konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Abort_SBT</source>
        <translation>Der Bildimport wurde abgebrochen.</translation>
    </message>
    <message>
        <source>DlgTitle</source>
        <translation>Bild in das aktuelle Bild importieren</translation>
    </message>
</context>
<context>
    <name>ACN_ImportMask</name>
    <message>
        <source>BadSize_ERR</source>
        <translation>Die Maskendatei %1 hat nicht die Größe des aktuellen Bildes, oder es gibt kein aktuelles Bild.</translation>
    </message>
    <message>
        <source>Failed_ERR</source>
        <translation>Die Maskendatei %1 konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Abort_SBT</source>
        <translation>Der Maskenimport wurde abgebrochen.</translation>
    </message>
    <message>
        <source>DlgTitle</source>
        <translation>Maske in das aktuelle Bild importieren</translation>
    </message>
</context>
<context>
    <name>ACN_Open</name>
    <message>
        <source>Filter</source>
        <translation>Projekte (*.v3d)</translation>
    </message>
    <message>
        <source>Failed_ERR</source>
        <translation>Die Projektdatei %1 konnte nicht geladen werden.</translation>
    </message>
    <message>
        <source>Abort_SBT</source>
        <translation>Das Öffnen eines Projekts wurde abgebrochen.</translation>
    </message>
    <message>
        <source>Unreadable_ERR</source>
        <translation>Die Datei lässt sich nicht öffnen oder lesen.</translation>
    </message>
    <message>
        <source>NotProject_ERR</source>
        <translation>Sie ist keine Projektdatei.</translation>
    </message>
    <message>
        <source>Damaged_ERR</source>
        <translation>Sie ist beschädigt: ihr Eintrag %1 an Byte %2 lässt sich nicht lesen.</translation>
    </message>
</context>
<context>
    <name>ACN_OpenImages</name>
    <message>
        <source>Filter</source>
        <translation>Bilder (*.jpg *.jpeg *.png *.bmp *.tif *.tiff *.tga *.psd *.pcd);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Failed_MSG</source>
        <translation>Die Fotos konnten nicht zum Laden vorgemerkt werden.</translation>
    </message>
    <message>
        <source>Aborted_SBT</source>
        <translation>Das Öffnen von Fotos wurde abgebrochen.</translation>
    </message>
    <message>
        <source>NotLoaded_SBT</source>
        <translation>Abgebrochen; diese Fotos wurden nicht geladen: %1</translation>
    </message>
    <message>
        <source>MoreNotLoaded_SBT</source>
        <translation>... und %1 weitere</translation>
    </message>
    <message>
        <source>DlgTitle</source>
        <translation>Fotos öffnen</translation>
    </message>
</context>
<context>
    <name>ACN_Print</name>
    <message>
        <source>Start_SBT</source>
        <translation>Das Kalibriermuster wird gedruckt...</translation>
    </message>
    <message>
        <source>Complete_SBT</source>
        <translation>Das Kalibriermuster wurde gedruckt.</translation>
    </message>
    <message>
        <source>Failed_SBT</source>
        <translation>Das Kalibriermuster konnte nicht gedruckt werden.</translation>
    </message>
</context>
<context>
    <name>ACN_Save</name>
    <message>
        <source>SaveChanges_MSG</source>
        <translation>Das Projekt enthält ungespeicherte Änderungen.
Möchten Sie sie speichern?</translation>
    </message>
    <message>
        <source>Failed_ERR</source>
        <translation>Das Projekt konnte nicht in %1 gespeichert werden. Die Datei blieb unverändert.</translation>
    </message>
    <message>
        <source>WithoutLoading_MSG</source>
        <translation>Die folgenden Fotos sind noch nicht fertig geladen:
%1

Das Projekt ohne sie speichern? Ihr Laden wird abgebrochen; Sie können sie später erneut öffnen.</translation>
    </message>
    <message>
        <source>MoreLoading_MSG</source>
        <translation>... und %1 weitere</translation>
    </message>
</context>
<context>
    <name>ACN_SaveAs</name>
    <message>
        <source>Abort_SBT</source>
        <translation>Das Speichern des Projekts wurde abgebrochen.</translation>
    </message>
</context>
<context>
    <name>ACN_SaveImages</name>
    <message>
        <source>Filter</source>
        <translation>Windows-Bitmap (*.bmp)
JPEG-Bild (*.jpg)
PNG-Bild (*.png)
PSD-Bild (*.psd)
Targa-Bild (*.tga)
TIFF-Bild (*.tif)</translation>
    </message>
    <message>
        <source>Failed_ERR</source>
        <translation>Die Bilder konnten nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>Abort_SMT</source>
        <translation>Das Speichern der Bilder wurde abgebrochen.</translation>
    </message>
    <message>
        <source>DlgTitle</source>
        <translation>Alle Bilder als nummerierte Reihe speichern</translation>
    </message>
</context>
</TS>
