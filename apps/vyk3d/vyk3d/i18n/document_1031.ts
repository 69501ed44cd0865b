<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ACN_LoadImages</name>
    <message>
        <source>LoadInfo_MSG</source>
        <translation>Lade Bild %1</translation>
    </message>
</context>
<context>
    <name>Default</name>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
</context>
<context>
    <name>DLG_Export</name>
    <message>
        <source>CameraDef</source>
        <translation>Kamera %1</translation>
    </message>
</context>
</TS>
