<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ACN_Save</name>
    <message>
        <source>Progress_MSG</source>
        <translation>Projekt %1 wird gespeichert</translation>
    </message>
    <message>
        <source>Waiting_MSG</source>
        <translation>Warten auf die Fotos, die noch geladen werden</translation>
    </message>
</context>
<context>
    <name>ACN_Paste</name>
    <message>
        <source>Pasted</source>
        <translation>Eingefügtes Bild</translation>
    </message>
</context>
<context>
    <name>ACN_PasteAsNew</name>
    <message>
        <source>Pasted</source>
        <translation>Eingefügtes Bild</translation>
    </message>
</context>
</TS>
