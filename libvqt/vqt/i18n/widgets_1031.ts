<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>DLG_About</name>
    <message>
        <source>Title</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Contact</source>
        <translation>Fragen, Anregungen und Fehlerberichte sind willkommen: Die Hilfeseiten nennen, wohin Sie sie schicken können.</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version %1</translation>
    </message>
</context>
<context>
    <name>DLG_File</name>
    <message>
        <source>OpenImages</source>
        <translation>Bilder öffnen</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>&amp;Vorschau</translation>
    </message>
</context>
<context>
    <name>Default</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>GUI_Common</name>
    <message>
        <source>Copyright</source>
        <translation>Copyright (C) 2026 die Autoren dieses Programms. Alle Rechte vorbehalten.</translation>
    </message>
</context>
<context>
    <name>GUI_Help</name>
    <message>
        <source>Caption</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>%1 - Hilfe</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Vorwärts</translation>
    </message>
</context>
</TS>
