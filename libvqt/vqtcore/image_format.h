// The foundation image type of a file name, for loading photographs by name without a dialog.
// Pure function of the name; safe from any thread.
#pragma once

#include <QString>

namespace Vqt {

// The foundation image type of the name's last extension: BMP 1, JPG/JPEG 2, PCD 3, PNG 4, PSD 5,
// TIF/TIFF 6, TGA 7, anything else 0.
int imageFormatOf(const QString& fileName);

} // namespace Vqt
