<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>DLG_Pref</name>
    <message>
        <source>OglTexSize_MSG</source>
        <translation>Warnen, wenn eine Textur für OpenGL zu groß ist</translation>
    </message>
    <message>
        <source>EmptyVoxel_MSG</source>
        <translation>Warnen, wenn das Voxelmodell leer ist</translation>
    </message>
    <message>
        <source>EmptyVoxel_HELP</source>
        <translation>hhp://warn_empty_model.html</translation>
    </message>
    <message>
        <source>NoTrueColorDetected_MSG</source>
        <translation>Die Anzeige hat weniger als 24 Bit pro Pixel. Farben können falsch erscheinen.</translation>
    </message>
    <message>
        <source>NoTrueColor_MSG</source>
        <translation>Warnen, wenn die Anzeige keine Echtfarben hat</translation>
    </message>
    <message>
        <source>NoTrueColor_HELP</source>
        <translation>hhp://warn_colour_depth.html</translation>
    </message>
    <message>
        <source>Show_Splash_MSG</source>
        <translation>Startbild beim Programmstart zeigen</translation>
    </message>
    <message>
        <source>SmallObject_MSG</source>
        <translation>Warnen, wenn das Objekt in den Bildern klein ist</translation>
    </message>
    <message>
        <source>SmallObject_HELP</source>
        <translation>hhp://warn_small_object.html</translation>
    </message>
    <message>
        <source>Show_Start_Choice_MSG</source>
        <translation>Startauswahl beim Programmstart zeigen</translation>
    </message>
    <message>
        <source>Show_NotEnoughMemory_MSG</source>
        <translation>Warnen, wenn der Speicher nicht reicht</translation>
    </message>
</context>
<context>
    <name>GUI_3dView</name>
    <message>
        <source>OglTexSize_MSG</source>
        <translation>Die Textur ist größer, als Ihr OpenGL-Treiber erlaubt. Sie wird verkleinert mit %1 x %2 statt %3 x %4 Pixeln angezeigt.</translation>
    </message>
    <message>
        <source>OglTexSize_HELP</source>
        <translation>hhp://warn_texture_size.html</translation>
    </message>
</context>
<context>
    <name>GUI_Common</name>
    <message>
        <source>AppName</source>
        <translation>Vyk3D</translation>
    </message>
    <message>
        <source>NoHelp_MSG</source>
        <translation>Die Hilfe zu diesem Thema konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>OverWriteOneFile_MSG</source>
        <translation>Die Datei:%1existiert bereits. Fortfahren und überschreiben?</translation>
    </message>
    <message>
        <source>OverWriteSeveralFiles_MSG</source>
        <translation>Die Dateien:%1existieren bereits. Fortfahren und überschreiben?</translation>
    </message>
</context>
<context>
    <name>GUI_Workerthread</name>
    <message>
        <source>EmptyVoxel_MSG</source>
        <translation>Das Voxelmodell ist leer: Nach dem Bild %1 blieb nichts übrig. Prüfen Sie die Masken und die Kalibrierung der Bilder.</translation>
    </message>
    <message>
        <source>SmallObject_MSG</source>
        <translation>Das Objekt bedeckt nur einen kleinen Teil der Bilder. Dem Modell können Details fehlen.</translation>
    </message>
    <message>
        <source>NotEnoughMemory_MSG</source>
        <translation>Für diesen Schritt ist nicht genügend Speicher vorhanden.</translation>
    </message>
</context>
</TS>
