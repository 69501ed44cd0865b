<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>DLG_Pattern</name>
    <message>
        <source>Title</source>
        <translation>Edit Calibration Pattern</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>Height (cm):</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Width (cm):</translation>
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
        <translation>Print Calibration Pattern</translation>
    </message>
    <message>
        <source>New</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>NewPatternName</source>
        <translation>My Pattern</translation>
    </message>
    <message>
        <source>MaxPattern_ERR</source>
        <translation>The list holds as many patterns as it can. Remove a pattern before you add a new one.</translation>
    </message>
    <message>
        <source>DupPattern_ERR</source>
        <translation>Please give the pattern a name that no other pattern in the list has.</translation>
    </message>
    <message>
        <source>PageFit_ERR</source>
        <translation>The pattern does not fit on the page at this size. Choose a larger paper or landscape orientation, or print a smaller pattern.</translation>
    </message>
    <message>
        <source>HELP</source>
        <translation>hhp://print_pattern.html</translation>
    </message>
</context>
</TS>
