<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>ACN_SaveImages</name>
    <message>
        <source>Progress_MSG</source>
        <translation>Saving image %1</translation>
    </message>
</context>
<context>
    <name>CMD_Group</name>
    <message>
        <source>ActiveDesc</source>
        <translation>Make %1 the active group</translation>
    </message>
</context>
<context>
    <name>CMD_Image</name>
    <message>
        <source>AddDesc</source>
        <translation>Add image %1</translation>
    </message>
    <message>
        <source>ChangedDesc</source>
        <translation>Change image %1</translation>
    </message>
    <message>
        <source>PaintDesc</source>
        <translation>Paint %1</translation>
    </message>
    <message>
        <source>RemoveDesc</source>
        <translation>Remove image %1</translation>
    </message>
    <message>
        <source>NotForShapeDesc</source>
        <translation>Do not use %1 for the shape</translation>
    </message>
    <message>
        <source>NotForTextureDesc</source>
        <translation>Do not use %1 for the texture</translation>
    </message>
    <message>
        <source>UseForShapeDesc</source>
        <translation>Use %1 for the shape</translation>
    </message>
    <message>
        <source>UseForTextureDesc</source>
        <translation>Use %1 for the texture</translation>
    </message>
    <message>
        <source>UsesDesc</source>
        <translation>Change the uses of %1</translation>
    </message>
</context>
<context>
    <name>DLG_Print</name>
    <message>
        <source>A4Paper</source>
        <translation>A4 Paper</translation>
    </message>
    <message>
        <source>A5Paper</source>
        <translation>A5 Paper</translation>
    </message>
    <message>
        <source>B4Paper</source>
        <translation>B4 Paper</translation>
    </message>
    <message>
        <source>B5Paper</source>
        <translation>B5 Paper</translation>
    </message>
    <message>
        <source>LegalPaper</source>
        <translation>Legal Paper</translation>
    </message>
    <message>
        <source>LetterPaper</source>
        <translation>Letter Paper</translation>
    </message>
</context>
</TS>
