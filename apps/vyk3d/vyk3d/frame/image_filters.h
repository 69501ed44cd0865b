// The file dialogs for one image file, shared by the main window's import and export of images
// and masks. They run modal toolkit dialogs, so they live with the windows and not with the
// document.
//
// File types are the foundation's numbers: 1 BMP, 2 JPEG, 3 PCD, 4 PNG, 5 PSD, 6 TIFF, 7 TGA.
// GUI thread only.
#pragma once

#include <QString>

class QWidget;

// Asks for an existing image file with the open-images filter. The chosen name goes to fileName
// (left alone when cancelled); returns the type of its extension, 0 when nothing was chosen or
// the extension names no image type.
int imageOpenFilter(QString& fileName, const QString& caption, QWidget* parent);

// Asks for a file to write with one filter line per writable type (BMP, JPEG, PNG, PSD, TGA,
// TIFF in this order), the line of initialType preselected. Returns the type of the chosen line,
// 0 when cancelled; a chosen name without an extension gets the line's extension. The chosen
// name goes to fileName.
int imageSaveFilter(int initialType, QString& fileName, const QString& caption, QWidget* parent);

// The type and extension of a line of the save filter (0 to 5); type 0 for any other line.
struct ImageSaveLine {
    int type;
    const char* extension;
};
ImageSaveLine imageSaveLine(int line);
