<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>CMD_Voxel</name>
    <message>
        <source>AddDesc</source>
        <translation>Voxel model (%1 KB)</translation>
    </message>
</context>
</TS>
