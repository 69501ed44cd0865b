/*
 * Maps the extension of a file name to a foundation image type code by plain string comparison.
 */
#include "libvqt/vqtcore/image_format.h"

#include <QFileInfo>

namespace Vqt {

int imageFormatOf(const QString& fileName)
{
    // Only the name part is searched, so a dot in a directory name does not count. The text after
    // the last dot is upper-cased before comparison: photo.tar.jpeg gives 2, and photo. gives 0.
    const QString name = QFileInfo(fileName).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    const QString ext = name.mid(dot + 1).toUpper();
    if (ext == QLatin1String("BMP"))
        return 1;
    if (ext == QLatin1String("JPG") || ext == QLatin1String("JPEG"))
        return 2;
    if (ext == QLatin1String("PCD"))
        return 3;
    if (ext == QLatin1String("PNG"))
        return 4;
    if (ext == QLatin1String("PSD"))
        return 5;
    if (ext == QLatin1String("TIF") || ext == QLatin1String("TIFF"))
        return 6;
    if (ext == QLatin1String("TGA"))
        return 7;
    return 0;
}

} // namespace Vqt
