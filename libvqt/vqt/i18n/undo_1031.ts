<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ACN_Redo</name>
    <message>
        <source>TTT</source>
        <translation>Wiederherstellen: %1</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Wiederherstellen</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Wiederherstellen&lt;/b&gt;&lt;p&gt;Führt die zuletzt rückgängig gemachte Änderung erneut aus.&lt;/p&gt;</translation>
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
        <translation>Rückgängig: %1</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Rückgängig&lt;/b&gt;&lt;p&gt;Nimmt die letzte Änderung am Projekt zurück. Jeder weitere Klick geht einen Schritt weiter zurück.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+Z</translation>
    </message>
</context>
</TS>
