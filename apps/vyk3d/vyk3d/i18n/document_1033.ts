<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>ACN_LoadImages</name>
    <message>
        <source>LoadInfo_MSG</source>
        <translation>Loading image %1</translation>
    </message>
</context>
<context>
    <name>Default</name>
    <message>
        <source>Default</source>
        <translation>Default</translation>
    </message>
</context>
<context>
    <name>DLG_Export</name>
    <message>
        <source>CameraDef</source>
        <translation>Camera %1</translation>
    </message>
</context>
</TS>
