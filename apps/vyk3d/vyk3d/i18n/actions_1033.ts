<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>ACN_About</name>
    <message>
        <source>TTT</source>
        <translation>About this program</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;About...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;About&lt;/b&gt;&lt;p&gt;Shows the program's version and copyright.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_BlueMask</name>
    <message>
        <source>TTT</source>
        <translation>Show the mask in blue</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Blue Mask</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Blue Mask&lt;/b&gt;&lt;p&gt;Shows the painted mask in blue over the photograph.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_CalibrateAll</name>
    <message>
        <source>TTT</source>
        <translation>Calibrate all photographs</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Calib&amp;rate All</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Calibrate All&lt;/b&gt;&lt;p&gt;Calibrates every photograph of the project again.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+Shift+K</translation>
    </message>
</context>
<context>
    <name>ACN_ClearMask</name>
    <message>
        <source>TTT</source>
        <translation>Clear the mask</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Clear Mask</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Clear Mask&lt;/b&gt;&lt;p&gt;Clears the painted mask of the current photograph.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_Copy</name>
    <message>
        <source>TTT</source>
        <translation>Copy the current photograph</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Copy&lt;/b&gt;&lt;p&gt;Copies the current photograph with its mask to the clipboard.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+C</translation>
    </message>
</context>
<context>
    <name>ACN_Cut</name>
    <message>
        <source>TTT</source>
        <translation>Cut the current photograph</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Cu&amp;t</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Cut&lt;/b&gt;&lt;p&gt;Moves the current photograph to the clipboard and removes it from the project.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+X</translation>
    </message>
</context>
<context>
    <name>ACN_Delete</name>
    <message>
        <source>TTT</source>
        <translation>Delete the current photograph</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Delete&lt;/b&gt;&lt;p&gt;Removes the current photograph from the project. Undo brings it back.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Del</translation>
    </message>
</context>
<context>
    <name>ACN_Exit</name>
    <message>
        <source>TTT</source>
        <translation>Quit the program</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Exit&lt;/b&gt;&lt;p&gt;Closes the program; unsaved changes are asked for first.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+Q</translation>
    </message>
</context>
<context>
    <name>ACN_ExportImage</name>
    <message>
        <source>TTT</source>
        <translation>Save the photograph to a file</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>E&amp;xport Image...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Export Image&lt;/b&gt;&lt;p&gt;Writes the current photograph to a picture file.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_ExportMask</name>
    <message>
        <source>TTT</source>
        <translation>Save the mask to a file</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Expor&amp;t Mask...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Export Mask&lt;/b&gt;&lt;p&gt;Writes the painted mask of the current photograph as a gray picture file.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_FillMask</name>
    <message>
        <source>TTT</source>
        <translation>Fill the mask</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Fill &amp;Mask</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Fill Mask&lt;/b&gt;&lt;p&gt;Fills the painted mask of the current photograph completely.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_GenerateImage</name>
    <message>
        <source>TTT</source>
        <translation>Add a view of the model as a photograph</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Generate Image</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Generate Image&lt;/b&gt;&lt;p&gt;Adds the current view of the 3-D model to the project as a new photograph.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+G</translation>
    </message>
</context>
<context>
    <name>ACN_GreenMask</name>
    <message>
        <source>TTT</source>
        <translation>Show the mask in green</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Green Mask</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Green Mask&lt;/b&gt;&lt;p&gt;Shows the painted mask in green over the photograph.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_GrowMask</name>
    <message>
        <source>TTT</source>
        <translation>Grow the mask</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Gro&amp;w Mask</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Grow Mask&lt;/b&gt;&lt;p&gt;Makes the painted mask of the current photograph one pixel larger all round.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_Help</name>
    <message>
        <source>TTT</source>
        <translation>Help contents</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Contents</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Contents&lt;/b&gt;&lt;p&gt;Opens the table of contents of the help.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>F1</translation>
    </message>
</context>
<context>
    <name>ACN_HelpContext</name>
    <message>
        <source>TTT</source>
        <translation>Help on this window</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Help on This &amp;Window</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Help on This Window&lt;/b&gt;&lt;p&gt;Opens the help page of the work step you are in.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+F1</translation>
    </message>
</context>
<context>
    <name>ACN_HelpForum</name>
    <message>
        <source>TTT</source>
        <translation>Open the user forum</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>User &amp;Forum</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;User Forum&lt;/b&gt;&lt;p&gt;Opens the user forum in your web browser, where users answer each other's questions.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_ImgDlg</name>
    <message>
        <source>TTT</source>
        <translation>Photograph properties</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>I&amp;mage Properties...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Image Properties&lt;/b&gt;&lt;p&gt;Shows the name, group and use of the current photograph.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Alt+Return</translation>
    </message>
</context>
<context>
    <name>ACN_ImportImage</name>
    <message>
        <source>TTT</source>
        <translation>Replace the photograph from a file</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Import Image...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Import Image&lt;/b&gt;&lt;p&gt;Replaces the pixels of the current photograph with a picture file of the same size.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_ImportMask</name>
    <message>
        <source>TTT</source>
        <translation>Load the mask from a file</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Im&amp;port Mask...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Import Mask&lt;/b&gt;&lt;p&gt;Replaces the painted mask with a gray picture file of the photograph's size.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_InvertMask</name>
    <message>
        <source>TTT</source>
        <translation>Invert the mask</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>In&amp;vert Mask</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Invert Mask&lt;/b&gt;&lt;p&gt;Turns the painted mask of the current photograph inside out.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+I</translation>
    </message>
</context>
<context>
    <name>ACN_MaskNegative</name>
    <message>
        <source>TTT</source>
        <translation>Show the mask inverted</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Mask N&amp;egative</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Mask Negative&lt;/b&gt;&lt;p&gt;Shows the part of the photograph outside the mask coloured.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_MaskPositive</name>
    <message>
        <source>TTT</source>
        <translation>Show the mask</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Mask Po&amp;sitive</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Mask Positive&lt;/b&gt;&lt;p&gt;Shows the painted part of the photograph coloured.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_New</name>
    <message>
        <source>TTT</source>
        <translation>New project</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;New</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;New&lt;/b&gt;&lt;p&gt;Closes the open project and starts an empty one.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+N</translation>
    </message>
</context>
<context>
    <name>ACN_NextImage</name>
    <message>
        <source>TTT</source>
        <translation>Next photograph</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Next Image</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Next Image&lt;/b&gt;&lt;p&gt;Makes the next photograph of the list the current one.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+PgDown</translation>
    </message>
</context>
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
        <translation>&lt;b&gt;Open&lt;/b&gt;&lt;p&gt;Opens a saved project file.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+O</translation>
    </message>
</context>
<context>
    <name>ACN_OpenImages</name>
    <message>
        <source>TTT</source>
        <translation>Open photographs</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Open &amp;Images...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Open Images&lt;/b&gt;&lt;p&gt;Adds photographs from picture files to the project.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+Shift+O</translation>
    </message>
</context>
<context>
    <name>ACN_PaintErase</name>
    <message>
        <source>TTT</source>
        <translation>Erase</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Era&amp;se</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Erase&lt;/b&gt;&lt;p&gt;The mask tools take away from the mask. Space switches between painting and erasing.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_PaintMaskDetail</name>
    <message>
        <source>TTT</source>
        <translation>Detail</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Detai&amp;l</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Detail&lt;/b&gt;&lt;p&gt;The mask tools mark the parts of the object that need fine detail.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Alt+4</translation>
    </message>
</context>
<context>
    <name>ACN_PaintMaskObject</name>
    <message>
        <source>TTT</source>
        <translation>Object silhouette</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>O&amp;bject</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Object&lt;/b&gt;&lt;p&gt;The mask tools paint the outline of the object, which shapes the model.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Alt+1</translation>
    </message>
</context>
<context>
    <name>ACN_PaintMaskTexOff</name>
    <message>
        <source>TTT</source>
        <translation>Texture never</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Texture O&amp;ff</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Texture Off&lt;/b&gt;&lt;p&gt;The mask tools mark where this photograph must not give the texture.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Alt+3</translation>
    </message>
</context>
<context>
    <name>ACN_PaintMaskTexOn</name>
    <message>
        <source>TTT</source>
        <translation>Texture always</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Texture &amp;On</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Texture On&lt;/b&gt;&lt;p&gt;The mask tools mark where this photograph must give the texture.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Alt+2</translation>
    </message>
</context>
<context>
    <name>ACN_PaintMode</name>
    <message>
        <source>TTT</source>
        <translation>Paint</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>P&amp;aint</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Paint&lt;/b&gt;&lt;p&gt;The mask tools add to the mask. Space switches between painting and erasing.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_Paste</name>
    <message>
        <source>TTT</source>
        <translation>Paste into the current photograph</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Paste&lt;/b&gt;&lt;p&gt;Replaces the pixels of the current photograph with the picture on the clipboard.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+V</translation>
    </message>
</context>
<context>
    <name>ACN_PasteAsNew</name>
    <message>
        <source>TTT</source>
        <translation>Paste as a new photograph</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Paste as &amp;New</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Paste as New&lt;/b&gt;&lt;p&gt;Adds the picture on the clipboard to the project as a new photograph.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+Shift+V</translation>
    </message>
</context>
<context>
    <name>ACN_Personalize</name>
    <message>
        <source>TTT</source>
        <translation>Choose the language order</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Languages...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Languages&lt;/b&gt;&lt;p&gt;Lets you put the languages of the user interface in the order you prefer; the new order applies from the next start.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_Preferences</name>
    <message>
        <source>TTT</source>
        <translation>Change the preferences</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Pr&amp;eferences...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Preferences&lt;/b&gt;&lt;p&gt;Opens the preferences, where you choose which warnings are shown.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_PreviousImage</name>
    <message>
        <source>TTT</source>
        <translation>Previous photograph</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Previous Image</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Previous Image&lt;/b&gt;&lt;p&gt;Makes the previous photograph of the list the current one.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+PgUp</translation>
    </message>
</context>
<context>
    <name>ACN_Print</name>
    <message>
        <source>TTT</source>
        <translation>Print the current calibration pattern</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>P&amp;rint</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Print&lt;/b&gt;&lt;p&gt;Prints the current calibration pattern at once, without the pattern dialog.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+P</translation>
    </message>
</context>
<context>
    <name>ACN_PrintPattern</name>
    <message>
        <source>TTT</source>
        <translation>Print a calibration pattern</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Print Pattern...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Print Pattern&lt;/b&gt;&lt;p&gt;Opens the pattern dialog, where you choose a calibration pattern and print it. Place the object on the printed pattern when you take the photographs.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_RedMask</name>
    <message>
        <source>TTT</source>
        <translation>Show the mask in red</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Red Mask</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Red Mask&lt;/b&gt;&lt;p&gt;Shows the painted mask in red over the photograph.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_RenderAssignment</name>
    <message>
        <source>TTT</source>
        <translation>Show the photograph assignment</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Assignment</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Assignment&lt;/b&gt;&lt;p&gt;Colours each part of the model by the photograph that gives it its texture.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+Alt+A</translation>
    </message>
</context>
<context>
    <name>ACN_RenderFlat</name>
    <message>
        <source>TTT</source>
        <translation>Flat shading</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Flat</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Flat&lt;/b&gt;&lt;p&gt;Draws the model with flat faces.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+Alt+F</translation>
    </message>
</context>
<context>
    <name>ACN_RenderSmooth</name>
    <message>
        <source>TTT</source>
        <translation>Smooth shading</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Smooth</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Smooth&lt;/b&gt;&lt;p&gt;Draws the model with smooth shading.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+Alt+S</translation>
    </message>
</context>
<context>
    <name>ACN_RenderTexture</name>
    <message>
        <source>TTT</source>
        <translation>Show the texture</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Textured</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Textured&lt;/b&gt;&lt;p&gt;Draws the model with its texture.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+Alt+T</translation>
    </message>
</context>
<context>
    <name>ACN_RenderWireframe</name>
    <message>
        <source>TTT</source>
        <translation>Show the wireframe</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Wireframe</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Wireframe&lt;/b&gt;&lt;p&gt;Draws the edges of the model's triangles over it.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+Alt+W</translation>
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
        <translation>&lt;b&gt;Save&lt;/b&gt;&lt;p&gt;Saves the project in its file; a new project asks for a name first.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+S</translation>
    </message>
</context>
<context>
    <name>ACN_SaveAs</name>
    <message>
        <source>TTT</source>
        <translation>Save the project under a new name</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Save &amp;As...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Save As&lt;/b&gt;&lt;p&gt;Saves the project in a file you choose.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+Shift+S</translation>
    </message>
</context>
<context>
    <name>ACN_SaveImages</name>
    <message>
        <source>TTT</source>
        <translation>Save all photographs</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Save I&amp;mages...</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Save Images&lt;/b&gt;&lt;p&gt;Writes every photograph of the project to numbered picture files.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_ShowCameras</name>
    <message>
        <source>TTT</source>
        <translation>Show the cameras</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Show &amp;Cameras</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Show Cameras&lt;/b&gt;&lt;p&gt;Shows where each photograph was taken from around the model.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+Alt+C</translation>
    </message>
</context>
<context>
    <name>ACN_ShrinkMask</name>
    <message>
        <source>TTT</source>
        <translation>Shrink the mask</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Shri&amp;nk Mask</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Shrink Mask&lt;/b&gt;&lt;p&gt;Makes the painted mask of the current photograph one pixel smaller all round.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_StickyImage</name>
    <message>
        <source>TTT</source>
        <translation>Swap with the sticky photograph</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Sticky Image</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Sticky Image&lt;/b&gt;&lt;p&gt;Swaps the current photograph and the sticky one.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+J</translation>
    </message>
</context>
<context>
    <name>ACN_UseForTexture</name>
    <message>
        <source>TTT</source>
        <translation>Use the photograph for the texture</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Use for Te&amp;xture</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Use for Texture&lt;/b&gt;&lt;p&gt;When on, the current photograph gives colour to the model's texture.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_UseForVoxel</name>
    <message>
        <source>TTT</source>
        <translation>Use the photograph for the shape</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Use for S&amp;hape</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Use for Shape&lt;/b&gt;&lt;p&gt;When on, the current photograph's mask shapes the model.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_Window3d</name>
    <message>
        <source>TTT</source>
        <translation>Show the 3-D model</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;3-D Model</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;3-D Model&lt;/b&gt;&lt;p&gt;Shows the 3-D step with the model built from the photographs.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+5</translation>
    </message>
</context>
<context>
    <name>ACN_WindowAdjust</name>
    <message>
        <source>TTT</source>
        <translation>Adjust the photographs</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Adjust</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Adjust&lt;/b&gt;&lt;p&gt;Shows the adjust step, where the photographs' colours and brightness are corrected.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+1</translation>
    </message>
</context>
<context>
    <name>ACN_WindowCalibrate</name>
    <message>
        <source>TTT</source>
        <translation>Calibrate the cameras</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Calibrate</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Calibrate&lt;/b&gt;&lt;p&gt;Shows the calibrate step, where the camera position of each photograph is found.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+2</translation>
    </message>
</context>
<context>
    <name>ACN_WindowMask</name>
    <message>
        <source>TTT</source>
        <translation>Mask the object</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Mask</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Mask&lt;/b&gt;&lt;p&gt;Shows the mask step, where you paint the object's outline in each photograph.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+3</translation>
    </message>
</context>
<context>
    <name>ACN_WindowTexture</name>
    <message>
        <source>TTT</source>
        <translation>Show the texture</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Texture</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Texture&lt;/b&gt;&lt;p&gt;Shows the texture of the model.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>ACN_WindowVoxel</name>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+4</translation>
    </message>
</context>
<context>
    <name>ACN_Zoom100</name>
    <message>
        <source>TTT</source>
        <translation>Actual size</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Actual Size</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Actual Size&lt;/b&gt;&lt;p&gt;Shows the photograph at its own size, one pixel for each screen pixel.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+0</translation>
    </message>
</context>
<context>
    <name>ACN_ZoomFit</name>
    <message>
        <source>TTT</source>
        <translation>Fit to the window</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>&amp;Fit to Window</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Fit to Window&lt;/b&gt;&lt;p&gt;Zooms so that the whole photograph fits the view.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>Ctrl+9</translation>
    </message>
</context>
<context>
    <name>ACN_ZoomIn</name>
    <message>
        <source>TTT</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Zoom &amp;In</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Zoom In&lt;/b&gt;&lt;p&gt;Shows the photograph larger.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>.</translation>
    </message>
</context>
<context>
    <name>ACN_ZoomOut</name>
    <message>
        <source>TTT</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>MIT</source>
        <translation>Zoom &amp;Out</translation>
    </message>
    <message>
        <source>WTT</source>
        <translation>&lt;b&gt;Zoom Out&lt;/b&gt;&lt;p&gt;Shows the photograph smaller.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>HKEY</source>
        <translation>,</translation>
    </message>
</context>
</TS>
