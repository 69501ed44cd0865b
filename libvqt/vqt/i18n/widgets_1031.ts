<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>DLG_About</name>
    <message>
        <source>Title</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Contact</source>
        <translation>Fragen, Anregungen und Fehlerberichte sind willkommen: Die Hilfeseiten nennen, wohin Sie sie schicken können.</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>CreditsQt</source>
        <translation>Teile dieser Software beruhen auf Qt %1, verwendet unter der GNU Lesser General Public License, Version 3.</translation>
    </message>
    <message>
        <source>CreditsPng</source>
        <translation>Teile dieser Software beruhen auf Libpng, %1
libpng %2 wird unter der PNG Reference Library License, Version 2, verwendet.</translation>
    </message>
    <message>
        <source>CreditsJpeg</source>
        <translation>Teile dieser Software beruhen auf der Arbeit der Independent JPEG Group (libjpeg-turbo, Version %1).
%2
libjpeg-turbo wird unter der IJG-Lizenz und der modifizierten BSD-Lizenz (3 Klauseln) verwendet.</translation>
    </message>
    <message>
        <source>CreditsTiff</source>
        <translation>Teile dieser Software beruhen auf LibTIFF. %1
Verwendet unter der LibTIFF-Lizenz: Die Erlaubnis, die Software zu verwenden, zu kopieren, zu ändern, zu verbreiten und zu verkaufen, wird erteilt, sofern die Copyright-Vermerke und der Erlaubnisvermerk in allen Kopien erscheinen.</translation>
    </message>
    <message>
        <source>CreditsLapack</source>
        <translation>Teile dieser Software beruhen auf BLAS und LAPACK %1. Copyright (c) The University of Tennessee and The University of Tennessee Research Foundation, The University of California Berkeley and The University of Colorado Denver; verwendet unter der modifizierten BSD-Lizenz (3 Klauseln).</translation>
    </message>
    <message>
        <source>CreditsMinpack</source>
        <translation>Teile dieser Software beruhen auf MINPACK (C/C++ MINPACK), mit dem Vermerk, den seine Lizenz im Wortlaut verlangt: „This product includes software developed by the University of Chicago, as Operator of Argonne National Laboratory.“</translation>
    </message>
    <message>
        <source>CreditsZlib</source>
        <translation>Teile dieser Software beruhen auf zlib %1, (C) Jean-loup Gailly und Mark Adler, verwendet unter der zlib-Lizenz.</translation>
    </message>
</context>
<context>
    <name>DLG_File</name>
    <message>
        <source>OpenImages</source>
        <translation>Bilder öffnen</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>&amp;Vorschau</translation>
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
        <translation>Copyright (C) 2026 die Autoren dieses Programms. Alle Rechte vorbehalten.</translation>
    </message>
</context>
<context>
    <name>GUI_Help</name>
    <message>
        <source>Caption</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>%1 - Hilfe</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Vorwärts</translation>
    </message>
    <message>
        <source>Opening</source>
        <translation>Hilfe wird geöffnet...</translation>
    </message>
</context>
</TS>
