<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Plain</name>
    <message>
        <source>Text</source>
        <comment>nocolon</comment>
        <translation>Plain text found</translation>
    </message>
</context>
</TS>
