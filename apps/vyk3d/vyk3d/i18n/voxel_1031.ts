<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CMD_Voxel</name>
    <message>
        <source>AddDesc</source>
        <translation>Voxelmodell (%1 KB)</translation>
    </message>
</context>
</TS>
