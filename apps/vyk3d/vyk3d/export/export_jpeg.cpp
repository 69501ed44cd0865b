/*
 * Writes each frame as a JPEG file of its own. fileNames lists one name per frame for the
 * overwrite check. addFrame writes frame index to frameFileName(index) through a replace stream,
 * which is committed only when the write succeeded. begin and end are inherited and do nothing
 * here.
 */
#include "apps/vyk3d/vyk3d/export/export_jpeg.h"

#include "libvqt/vqtcore/file_stream.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvyk/image_file.h"
#include "libvyk/stream.h"

#include <QAction>

namespace {

constexpr int jpegFileType = 2;

} // namespace

VExportJpeg::VExportJpeg(VWindowIfce* window)
    : VExportMovieData(window)
{
    makePlainAction("ExportJpeg");
    connect(action_, &QAction::triggered, this, &VExportJpeg::doExport);
}

QString VExportJpeg::frameFileName(int index) const
{
    // Name "out" with index 12 gives "out  12.jpg"; index 12345 gives "out12345.jpg".
    return fileName() + QStringLiteral("%1").arg(index, 4) + QLatin1Char('.') + extension();
}

QString VExportJpeg::fileTypeName() const
{
    return Vqt::translate("ACN_ExportJpeg:Filetype");
}

QString VExportJpeg::extension() const
{
    return QStringLiteral("jpg");
}

QString VExportJpeg::saveDialogTitle() const
{
    return Vqt::translate("ACN_ExportJpeg:DlgTitle");
}

QStringList VExportJpeg::fileNames() const
{
    QStringList names;
    const int count = frameCount();
    for (int i = 0; i < count; ++i)
        names.append(frameFileName(i));
    return names;
}

bool VExportJpeg::addFrame(VykImage* image, int index, VykProgress* progress)
{
    VykStream* stream = Vqt::openReplaceStream(frameFileName(index));
    if (!stream)
        return false;
    // Progress is attached only for this write and detached before the stream is closed or
    // committed.
    vyk_stream_set_progress(stream, progress);
    const bool written = image && vyk_image_write(image, stream, jpegFileType) && !vyk_stream_error(stream);
    vyk_stream_set_progress(stream, nullptr);
    if (!written) {
        Vqt::closeStream(stream);
        return false;
    }
    return Vqt::commitStream(stream);
}
