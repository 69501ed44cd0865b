<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>DLG_About</name>
    <message>
        <source>Title</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Contact</source>
        <translation>Questions, ideas and bug reports are welcome: see the help pages for where to send them.</translation>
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
        <translation>Open Images</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>&amp;Preview</translation>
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
        <translation>Copyright (C) 2026 the authors of this program. All rights reserved.</translation>
    </message>
</context>
<context>
    <name>GUI_Help</name>
    <message>
        <source>Caption</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>%1 - Help</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Forward</translation>
    </message>
</context>
</TS>
