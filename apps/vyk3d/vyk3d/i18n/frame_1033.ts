<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>ACN_Open</name>
    <message>
        <source>Extension</source>
        <translation>v3d</translation>
    </message>
</context>
<context>
    <name>ACN_ResetToolbars</name>
    <message>
        <source>TTT</source>
        <translation>Reset tool bars</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Reset Tool Bars</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Reset tool bars&lt;/b&gt;&lt;p&gt;Puts the tool bars, the history and the image list back where they were at the first start.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>DLG_CheckMessageBox</name>
    <message>
        <source>DontShowAgain_MSG</source>
        <translation>Don't show this message again</translation>
    </message>
    <message>
        <source>NoMsgAgain</source>
        <translation>Don't show this message again</translation>
    </message>
    <message>
        <source>NoHelp_MSG</source>
        <translation>There is no help for this message.</translation>
    </message>
</context>
<context>
    <name>DLG_Pref</name>
    <message>
        <source>NoOpenGL_MSG</source>
        <translation>OpenGL is not available on this display.
The 3-D view needs it. Exiting!</translation>
    </message>
</context>
<context>
    <name>Default</name>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>GUI_BkgndWgt</name>
    <message>
        <source>Text</source>
        <translation>Open photographs or a project to begin</translation>
    </message>
    <message>
        <source>URL</source>
        <translation>hhp://start.html</translation>
    </message>
</context>
<context>
    <name>GUI_MainWindow</name>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>ProgressTitle</source>
        <translation>Please wait</translation>
    </message>
</context>
<context>
    <name>GUI_Menubar</name>
    <message>
        <source>File_PUT</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>Export_PUT</source>
        <translation>&amp;Export</translation>
    </message>
    <message>
        <source>Import_PUT</source>
        <translation>&amp;Import</translation>
    </message>
    <message>
        <source>RecentFiles_PUT</source>
        <translation>&amp;Recent Files</translation>
    </message>
    <message>
        <source>Edit_PUT</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>View_PUT</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>Tools_PUT</source>
        <translation>&amp;Tools</translation>
    </message>
    <message>
        <source>Window_PUT</source>
        <translation>&amp;Window</translation>
    </message>
    <message>
        <source>Toolbars_PUT</source>
        <translation>&amp;Tool Bars</translation>
    </message>
    <message>
        <source>Help_PUT</source>
        <translation>&amp;Help</translation>
    </message>
</context>
<context>
    <name>GUI_Toolbars</name>
    <message>
        <source>Adjust</source>
        <translation>Adjust</translation>
    </message>
    <message>
        <source>Paint</source>
        <translation>Paint</translation>
    </message>
    <message>
        <source>Calib</source>
        <translation>Calibrate</translation>
    </message>
    <message>
        <source>Render</source>
        <translation>Render</translation>
    </message>
    <message>
        <source>Main</source>
        <translation>Main</translation>
    </message>
    <message>
        <source>ToolActions</source>
        <translation>Tool Actions</translation>
    </message>
    <message>
        <source>History</source>
        <translation>History</translation>
    </message>
    <message>
        <source>ImageList</source>
        <translation>Images</translation>
    </message>
</context>
</TS>
