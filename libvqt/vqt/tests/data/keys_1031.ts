<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ACN_Open</name>
    <message>
        <source>TTT</source>
        <translation>Projekt öffnen</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Ö&amp;ffnen...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>Eine Projektdatei &lt;a href="https://help.example/open"&gt;öffnen&lt;/a&gt;.</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+O</translation>
    </message>
</context>
<context>
    <name>ACN_Save</name>
    <message>
        <source>TTT</source>
        <translation>Projekt speichern</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>Speichert das Projekt.</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+S</translation>
    </message>
</context>
<context>
    <name>DLG_Pref</name>
    <message>
        <source>NoOpenGL_MSG</source>
        <translation>Kein OpenGL gefunden.</translation>
    </message>
</context>
<context>
    <name>GUI_Test</name>
    <message>
        <source>Two:Colons</source>
        <translation>Zweiter Doppelpunkt bleibt</translation>
    </message>
</context>
</TS>
