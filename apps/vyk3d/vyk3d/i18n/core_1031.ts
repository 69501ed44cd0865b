<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ACN_SaveImages</name>
    <message>
        <source>Progress_MSG</source>
        <translation>Speichere Bild %1</translation>
    </message>
</context>
<context>
    <name>CMD_Group</name>
    <message>
        <source>ActiveDesc</source>
        <translation>%1 zur aktiven Gruppe machen</translation>
    </message>
</context>
<context>
    <name>CMD_Image</name>
    <message>
        <source>AddDesc</source>
        <translation>Bild %1 hinzufügen</translation>
    </message>
    <message>
        <source>ChangedDesc</source>
        <translation>Bild %1 ändern</translation>
    </message>
    <message>
        <source>PaintDesc</source>
        <translation>Maske von %1 bemalen</translation>
    </message>
    <message>
        <source>RemoveDesc</source>
        <translation>Bild %1 entfernen</translation>
    </message>
    <message>
        <source>NotForShapeDesc</source>
        <translation>%1 nicht für die Form verwenden</translation>
    </message>
    <message>
        <source>NotForTextureDesc</source>
        <translation>%1 nicht für die Textur verwenden</translation>
    </message>
    <message>
        <source>UseForShapeDesc</source>
        <translation>%1 für die Form verwenden</translation>
    </message>
    <message>
        <source>UseForTextureDesc</source>
        <translation>%1 für die Textur verwenden</translation>
    </message>
    <message>
        <source>UsesDesc</source>
        <translation>Verwendung von %1 ändern</translation>
    </message>
</context>
<context>
    <name>DLG_Print</name>
    <message>
        <source>A4Paper</source>
        <translation>A4-Papier</translation>
    </message>
    <message>
        <source>A5Paper</source>
        <translation>A5-Papier</translation>
    </message>
    <message>
        <source>B4Paper</source>
        <translation>B4-Papier</translation>
    </message>
    <message>
        <source>B5Paper</source>
        <translation>B5-Papier</translation>
    </message>
    <message>
        <source>LegalPaper</source>
        <translation>Legal-Papier</translation>
    </message>
    <message>
        <source>LetterPaper</source>
        <translation>Letter-Papier</translation>
    </message>
</context>
</TS>
