/*
 * Writes the movie export's frames into one SWF file through the vsdk writer. begin opens the
 * target and a writer for frameCount frames, addFrame passes each image on, and end finishes the
 * movie and commits the stream. The writer and stream stay in members between these calls, and the
 * destructor releases them if end never ran.
 */
#include "apps/vyk3d/vyk3d/export/export_flash.h"

#include "libvqt/vqtcore/file_stream.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvsdk/swf_writer.h"

#include <QAction>

VExportFlash::VExportFlash(VWindowIfce* window)
    : VExportMovieData(window)
{
    makePlainAction("ExportFlash");
    connect(action_, &QAction::triggered, this, &VExportFlash::doExport);
}

VExportFlash::~VExportFlash()
{
    vsdk_swf_free(writer_);
    Vqt::closeStream(stream_);
}

QString VExportFlash::fileTypeName() const
{
    return Vqt::translate("ACN_ExportFlash:Filetype");
}

QString VExportFlash::extension() const
{
    return QStringLiteral("swf");
}

QStringList VExportFlash::fileNames() const
{
    return { fileName() + QLatin1Char('.') + extension() };
}

bool VExportFlash::begin()
{
    vsdk_swf_free(writer_);
    writer_ = nullptr;
    Vqt::closeStream(stream_);
    stream_ = Vqt::openReplaceStream(fileNames().first());
    if (!stream_)
        return false;
    writer_ = vsdk_swf_new(stream_);
    // A refused frame count tears everything down, so a later begin starts clean.
    if (writer_ && vsdk_swf_set_frame_count(writer_, frameCount()))
        return true;
    vsdk_swf_free(writer_);
    writer_ = nullptr;
    Vqt::closeStream(stream_);
    stream_ = nullptr;
    return false;
}

bool VExportFlash::addFrame(VykImage* image, int index, VykProgress*)
{
    return writer_ && vsdk_swf_add_frame(writer_, index, image) == 1;
}

bool VExportFlash::end()
{
    if (!writer_ || !stream_)
        return false;
    const bool written = vsdk_swf_finish(writer_) == 1;
    // writer_ is cleared after vsdk_swf_finish, so the destructor does not pass it to
    // vsdk_swf_free again.
    writer_ = nullptr;
    VykStream* stream = stream_;
    stream_ = nullptr;
    if (!written) {
        Vqt::closeStream(stream);
        return false;
    }
    return Vqt::commitStream(stream);
}
