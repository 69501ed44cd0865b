<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>ACN_ExportImage</name>
    <message>
        <source>Failed_ERR</source>
        <translation>The current image could not be written to %1.</translation>
    </message>
    <message>
        <source>Abort_SBT</source>
        <translation>Exporting the image was cancelled.</translation>
    </message>
    <message>
        <source>DlgTitle</source>
        <translation>Export the current image</translation>
    </message>
</context>
<context>
    <name>ACN_ExportMask</name>
    <message>
        <source>Failed_ERR</source>
        <translation>The mask could not be written to %1.</translation>
    </message>
    <message>
        <source>Abort_SBT</source>
        <translation>Exporting the mask was cancelled.</translation>
    </message>
    <message>
        <source>DlgTitle</source>
        <translation>Export the mask of the current image</translation>
    </message>
</context>
<context>
    <name>ACN_ExportScene</name>
    <message>
        <source>DlgTitle</source>
        <translation>Export the model as a scene file</translation>
    </message>
    <message>
        <source>Abort_SBT</source>
        <translation>Exporting the scene was cancelled.</translation>
    </message>
    <message>
        <source>Failed_ERR</source>
        <translation>The scene could not be written to %1.</translation>
    </message>
</context>
<context>
    <name>ACN_ImportImage</name>
    <message>
        <source>BadSize_ERR</source>
        <translation>The image file %1 does not have the size of the current image.</translation>
    </message>
    <message>
        <source>Failed_ERR</source>
        <translation>The image file %1 could not be read.</translation>
    </message>
    <message>
        <source>Abort_SBT</source>
        <translation>Importing an image was cancelled.</translation>
    </message>
    <message>
        <source>DlgTitle</source>
        <translation>Import image into the current image</translation>
    </message>
</context>
<context>
    <name>ACN_ImportMask</name>
    <message>
        <source>BadSize_ERR</source>
        <translation>The mask file %1 does not have the size of the current image, or there is no current image.</translation>
    </message>
    <message>
        <source>Failed_ERR</source>
        <translation>The mask file %1 could not be read.</translation>
    </message>
    <message>
        <source>Abort_SBT</source>
        <translation>Importing a mask was cancelled.</translation>
    </message>
    <message>
        <source>DlgTitle</source>
        <translation>Import mask into the current image</translation>
    </message>
</context>
<context>
    <name>ACN_Open</name>
    <message>
        <source>Filter</source>
        <translation>Projects (*.v3d)</translation>
    </message>
    <message>
        <source>Failed_ERR</source>
        <translation>The project file %1 could not be loaded.</translation>
    </message>
    <message>
        <source>Abort_SBT</source>
        <translation>Opening a project was cancelled.</translation>
    </message>
    <message>
        <source>Unreadable_ERR</source>
        <translation>The file cannot be opened or read.</translation>
    </message>
    <message>
        <source>NotProject_ERR</source>
        <translation>It is not a project file.</translation>
    </message>
    <message>
        <source>Damaged_ERR</source>
        <translation>It is damaged: its record %1, at byte %2, cannot be read.</translation>
    </message>
</context>
<context>
    <name>ACN_OpenImages</name>
    <message>
        <source>Filter</source>
        <translation>Images (*.jpg *.jpeg *.png *.bmp *.tif *.tiff *.tga *.psd *.pcd);;All files (*)</translation>
    </message>
    <message>
        <source>Failed_MSG</source>
        <translation>The photographs could not be queued for loading.</translation>
    </message>
    <message>
        <source>Aborted_SBT</source>
        <translation>Opening photographs was cancelled.</translation>
    </message>
    <message>
        <source>NotLoaded_SBT</source>
        <translation>Cancelled; these photographs were not loaded: %1</translation>
    </message>
    <message>
        <source>MoreNotLoaded_SBT</source>
        <translation>... and %1 more</translation>
    </message>
    <message>
        <source>DlgTitle</source>
        <translation>Open photographs</translation>
    </message>
</context>
<context>
    <name>ACN_Print</name>
    <message>
        <source>Start_SBT</source>
        <translation>Printing the calibration pattern...</translation>
    </message>
    <message>
        <source>Complete_SBT</source>
        <translation>The calibration pattern was printed.</translation>
    </message>
    <message>
        <source>Failed_SBT</source>
        <translation>The calibration pattern could not be printed.</translation>
    </message>
</context>
<context>
    <name>ACN_Save</name>
    <message>
        <source>SaveChanges_MSG</source>
        <translation>The project has unsaved changes.
Do you want to save them?</translation>
    </message>
    <message>
        <source>Failed_ERR</source>
        <translation>The project could not be saved to %1. The file was left as it was.</translation>
    </message>
    <message>
        <source>WithoutLoading_MSG</source>
        <translation>The following photographs have not finished loading:
%1

Save the project without them? Their loading is stopped; you can open them again later.</translation>
    </message>
    <message>
        <source>MoreLoading_MSG</source>
        <translation>... and %1 more</translation>
    </message>
</context>
<context>
    <name>ACN_SaveAs</name>
    <message>
        <source>Abort_SBT</source>
        <translation>Saving the project was cancelled.</translation>
    </message>
</context>
<context>
    <name>ACN_SaveImages</name>
    <message>
        <source>Filter</source>
        <translation>Windows bitmap (*.bmp)
JPEG image (*.jpg)
PNG image (*.png)
PSD image (*.psd)
Targa image (*.tga)
TIFF image (*.tif)</translation>
    </message>
    <message>
        <source>Failed_ERR</source>
        <translation>The images could not be saved.</translation>
    </message>
    <message>
        <source>Abort_SMT</source>
        <translation>Saving the images was cancelled.</translation>
    </message>
    <message>
        <source>DlgTitle</source>
        <translation>Save all images as a numbered series</translation>
    </message>
</context>
</TS>
