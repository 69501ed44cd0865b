<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>ACN_Redo</name>
    <message>
        <source>TTT</source>
        <translation>Redo %1</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Redo</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Redo&lt;/b&gt;&lt;p&gt;Applies the last undone change again.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+Y</translation>
    </message>
</context>
<context>
    <name>ACN_Undo</name>
    <message>
        <source>TTT</source>
        <translation>Undo %1</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Undo&lt;/b&gt;&lt;p&gt;Reverts the last change of the project. Each click goes one step further back.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+Z</translation>
    </message>
</context>
</TS>
