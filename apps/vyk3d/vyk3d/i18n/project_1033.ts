<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>ACN_Save</name>
    <message>
        <source>Progress_MSG</source>
        <translation>Saving project %1</translation>
    </message>
    <message>
        <source>Waiting_MSG</source>
        <translation>Waiting for the photographs still loading</translation>
    </message>
</context>
<context>
    <name>ACN_Paste</name>
    <message>
        <source>Pasted</source>
        <translation>Pasted image</translation>
    </message>
</context>
<context>
    <name>ACN_PasteAsNew</name>
    <message>
        <source>Pasted</source>
        <translation>Pasted image</translation>
    </message>
</context>
</TS>
