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
    <message>
        <source>CreditsQt</source>
        <translation>Portions of this software are based in part on Qt %1, used under the GNU Lesser General Public License version 3.</translation>
    </message>
    <message>
        <source>CreditsPng</source>
        <translation>Portions of this software are based in part on Libpng, %1
libpng %2 is used under the PNG Reference Library License version 2.</translation>
    </message>
    <message>
        <source>CreditsJpeg</source>
        <translation>Portions of this software are based in part on the work of the Independent JPEG Group (libjpeg-turbo, version %1).
%2
libjpeg-turbo is used under the IJG License and the Modified (3-clause) BSD License.</translation>
    </message>
    <message>
        <source>CreditsTiff</source>
        <translation>Portions of this software are based in part on LibTIFF. %1
Used under the LibTIFF license: permission to use, copy, modify, distribute and sell the software is granted provided that the copyright notices and the permission notice appear in all copies.</translation>
    </message>
    <message>
        <source>CreditsLapack</source>
        <translation>Portions of this software are based in part on BLAS and LAPACK %1. Copyright (c) The University of Tennessee and The University of Tennessee Research Foundation, The University of California Berkeley and The University of Colorado Denver; used under the Modified (3-clause) BSD License.</translation>
    </message>
    <message>
        <source>CreditsMinpack</source>
        <translation>Portions of this software are based in part on MINPACK (C/C++ MINPACK). This product includes software developed by the University of Chicago, as Operator of Argonne National Laboratory.</translation>
    </message>
    <message>
        <source>CreditsZlib</source>
        <translation>Portions of this software are based in part on zlib %1, (C) Jean-loup Gailly and Mark Adler, used under the zlib License.</translation>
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
    <message>
        <source>Opening</source>
        <translation>Opening help...</translation>
    </message>
</context>
</TS>
