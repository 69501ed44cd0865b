<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ACN_LoadImages</name>
    <message>
        <source>Failed_ERR</source>
        <translation>Das Bild %1 konnte nicht geladen werden.</translation>
    </message>
</context>
<context>
    <name>GUI_Workerthread</name>
    <message>
        <source>Atlas_MSG</source>
        <translation>Erzeuge den Texturatlas ...</translation>
    </message>
    <message>
        <source>Calib_MSG</source>
        <translation>Kalibriere %1 ...</translation>
    </message>
    <message>
        <source>LoadImg_MSG</source>
        <translation>Lade %1 ...</translation>
    </message>
    <message>
        <source>Map_MSG</source>
        <translation>Erzeuge die Textur ...</translation>
    </message>
    <message>
        <source>Mesh_MSG</source>
        <translation>Erzeuge das Dreiecksnetz ...</translation>
    </message>
    <message>
        <source>Voxel_MSG</source>
        <translation>Erzeuge das Voxelmodell ...</translation>
    </message>
    <message>
        <source>VoxelTooCoarse_MSG</source>
        <translation>Das Voxelmodell ist leer: Seine Auflösung ist für das Objekt zu grob, kein Voxel liegt darin. Der Bereich, den alle Masken der für die Form verwendeten Fotos gemeinsam einschließen, ist zu dünn oder besteht aus kleinen, weit auseinanderliegenden Teilen. Lassen Sie im Schritt Maske jede dieser Masken das ganze Objekt und nichts anderes abdecken; schalten Sie „Für die Form verwenden“ (Menü Bearbeiten) bei Fotos aus, deren Maske oder Kalibrierung nicht passt.</translation>
    </message>
</context>
</TS>
