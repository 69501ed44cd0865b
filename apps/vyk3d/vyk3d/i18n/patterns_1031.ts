<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>DLG_Pattern</name>
    <message>
        <source>Title</source>
        <translation>Kalibriermuster bearbeiten</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>Höhe (cm):</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Breite (cm):</translation>
    </message>
    <message>
        <source>HELP</source>
        <translation>hhp://edit_pattern.html</translation>
    </message>
</context>
<context>
    <name>DLG_Print</name>
    <message>
        <source>Title</source>
        <translation>Kalibriermuster drucken</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <source>NewPatternName</source>
        <translation>Mein Muster</translation>
    </message>
    <message>
        <source>MaxPattern_ERR</source>
        <translation>Die Liste enthält bereits so viele Muster wie möglich. Entfernen Sie ein Muster, bevor Sie ein neues anlegen.</translation>
    </message>
    <message>
        <source>DupPattern_ERR</source>
        <translation>Bitte geben Sie dem Muster einen Namen, den kein anderes Muster der Liste trägt.</translation>
    </message>
    <message>
        <source>PageFit_ERR</source>
        <translation>Das Muster passt in dieser Größe nicht auf die Seite. Wählen Sie ein größeres Papier oder das Querformat, oder drucken Sie ein kleineres Muster.</translation>
    </message>
    <message>
        <source>HELP</source>
        <translation>hhp://print_pattern.html</translation>
    </message>
</context>
</TS>
