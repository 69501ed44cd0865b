/*
 * Writes the movie through the vsdk QTVR writer. begin opens a replacing stream on the one output
 * name and creates a writer of the frame size, addFrame hands it each frame in call order, and end
 * finishes the movie and commits the stream only when finishing succeeded. writer_ and stream_
 * carry the run across these calls, and the destructor releases whatever a run left open.
 */
#include "apps/vyk3d/vyk3d/export/export_qtvr.h"

#include "libvqt/vqt/action.h"
#include "libvqt/vqtcore/file_stream.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/pixmap_registry.h"
#include "libvsdk/qtvr_writer.h"

VExportQtvr::VExportQtvr(VWindowIfce* window)
    : VExportMovieData(window)
{
    auto* action = new VqtAction("ExportQtvr", this, "ExportQtvr");
    action->setIconSet(QIcon(Vqt::pixmap("libvyk3d", "action_export_qt")));
    action_ = action;
    connect(action_, &QAction::triggered, this, &VExportQtvr::doExport);
}

VExportQtvr::~VExportQtvr()
{
    vsdk_qtvr_free(writer_);
    Vqt::closeStream(stream_);
}

bool VExportQtvr::isValidFileName(const QString& name) const
{
    // A character that Latin-1 cannot hold comes back changed after the round trip, so a name with
    // the euro sign is refused while one with "é" passes.
    return QString::fromLatin1(name.toLatin1()) == name;
}

QString VExportQtvr::fileTypeName() const
{
    return Vqt::translate("ACN_ExportQtvr:Filetype");
}

QString VExportQtvr::extension() const
{
    return QStringLiteral("mov");
}

QStringList VExportQtvr::fileNames() const
{
    return { fileName() + QLatin1Char('.') + extension() };
}

bool VExportQtvr::begin()
{
    // Drops a writer and stream left by an earlier run, so a repeated begin starts clean.
    vsdk_qtvr_free(writer_);
    writer_ = nullptr;
    Vqt::closeStream(stream_);
    stream_ = Vqt::openReplaceStream(fileNames().first());
    if (!stream_)
        return false;
    writer_ = vsdk_qtvr_new(stream_, width(), height());
    if (writer_)
        return true;
    // Without a writer the opened stream is closed without commitStream.
    Vqt::closeStream(stream_);
    stream_ = nullptr;
    return false;
}

bool VExportQtvr::addFrame(VykImage* image, int, VykProgress*)
{
    // Index and progress are unused: the frames go in the order of the calls, and each one is
    // refused until a begin has succeeded.
    return writer_ && vsdk_qtvr_add_frame(writer_, image) == 1;
}

bool VExportQtvr::end()
{
    if (!writer_ || !stream_)
        return false;
    const bool written = vsdk_qtvr_finish(writer_) == 1;
    // Both members are cleared before either return, so the destructor does not free or close them
    // a second time.
    writer_ = nullptr;
    VykStream* stream = stream_;
    stream_ = nullptr;
    if (!written) {
        Vqt::closeStream(stream);
        return false;
    }
    return Vqt::commitStream(stream);
}
