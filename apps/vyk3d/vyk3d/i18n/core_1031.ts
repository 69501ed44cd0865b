<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CMD_Image</name>
    <message>
        <source>PaintDesc</source>
        <translation>Maske von %1 bemalen</translation>
    </message>
</context>
<context>
    <name>DLG_Print</name>
    <message>
        <source>A4Paper</source>
        <translation>A4-Papier</translation>
    </message>
    <message>
        <source>A5Paper</source>
        <translation>A5-Papier</translation>
    </message>
    <message>
        <source>B4Paper</source>
        <translation>B4-Papier</translation>
    </message>
    <message>
        <source>B5Paper</source>
        <translation>B5-Papier</translation>
    </message>
    <message>
        <source>LegalPaper</source>
        <translation>Legal-Papier</translation>
    </message>
    <message>
        <source>LetterPaper</source>
        <translation>Letter-Papier</translation>
    </message>
</context>
</TS>
