<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>ACN_Open</name>
    <message>
        <source>TTT</source>
        <translation>Open a project</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Open...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;a href="https://help.example/open"&gt;Open&lt;/a&gt; a project file.</translation>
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
        <translation>Save the project</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>Saves the project.</translation>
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
        <translation>No OpenGL found.</translation>
    </message>
</context>
<context>
    <name>GUI_Test</name>
    <message>
        <source>Two:Colons</source>
        <translation>Second colon kept</translation>
    </message>
</context>
</TS>
