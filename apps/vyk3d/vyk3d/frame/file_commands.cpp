#include "apps/vyk3d/vyk3d/frame/file_commands.h"

#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow_p.h"
#include "apps/vyk3d/vyk3d/frame/view_commands.h"

#include "apps/vyk3d/vyk3d/document/cmd_image_changed.h"
#include "apps/vyk3d/vyk3d/document/cmd_paint.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/mask_op.h"
#include "apps/vyk3d/vyk3d/document/paint.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "apps/vyk3d/vyk3d/frame/image_filters.h"
#include "apps/vyk3d/vyk3d/hooks/file_hooks.h"
#include "libvqt/vqt/app.h"
#include "libvqt/vqt/background.h"
#include "libvqt/vqt/file_dialogs.h"
#include "libvqt/vqt/message_box.h"
#include "libvqt/vqt/open_image_dialog.h"
#include "libvqt/vqtcore/file_stream.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/image_file.h"
#include "libvyk/stream.h"
#include "webviewer/document.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMenu>
#include <QStackedWidget>
#include <QStatusBar>

#include <cstddef>
#include <cstdint>

// Document and file commands: new, open, save, photographs, image and mask import and export,
// printing, the exports' file handling and the recent files. A command that changes the document
// holds a VChangeBracket on all of its data; one that only reads it (saving, exporting, a dialog
// before the change) holds a VReadBracket, which lets the running step finish and keeps its
// result until the command is done.

namespace {

// Cancelled dialogs and finished prints are reported in the status bar for this long.
constexpr int statusTimeoutMs = 2000;

QString appCaption()
{
    return VqtApp::instance() ? VqtApp::instance()->appName() : QString();
}

void criticalFor(QWidget* parent, const char* key, const QString& fileName)
{
    QString text = Vqt::translate(key);
    if (text.contains(QLatin1String("%1")))
        text = text.arg(fileName);
    Vqt::critical(parent, appCaption(), text);
}

// A question names at most this many photographs; the rest are counted.
constexpr int namedPhotographsMax = 10;

// The photographs' file names, one a line.
QString photographList(const QStringList& files)
{
    QStringList lines;
    for (qsizetype i = 0; i < files.size() && i < namedPhotographsMax; ++i)
        lines << QFileInfo(files[i]).fileName();
    if (files.size() > namedPhotographsMax)
        lines << Vqt::translate("ACN_Save:MoreLoading_MSG").arg(files.size() - namedPhotographsMax);
    return lines.join(QLatin1Char('\n'));
}

// Writes the project, reporting a failure (a cancelled save in the status bar); the old file and
// the modified mark stay then. A save cancelled while photographs still load (a read that does
// not return holds it for good) offers to save without them, naming them: yes ends their load and
// writes what has arrived.
bool writeProject(VDocument* document, QMainWindow* parent, const QString& fileName)
{
    bool saved = document->save(fileName);
    if (!saved && document->progressCancelled()) {
        const QStringList loading = document->loadingImages();
        if (!loading.isEmpty()
            && Vqt::warning(parent, appCaption(),
                   Vqt::translate("ACN_Save:WithoutLoading_MSG").arg(photographList(loading)), Vqt::Yes,
                   Vqt::No)
                == Vqt::Yes) {
            document->cancel();
            saved = document->save(fileName);
        }
    }
    if (saved)
        return true;
    if (document->progressCancelled())
        parent->statusBar()->showMessage(Vqt::translate("ACN_SaveAs:Abort_SBT"), statusTimeoutMs);
    else
        criticalFor(parent, "ACN_Save:Failed_ERR", fileName);
    return false;
}

// The message for a project file that did not load: that it did not, then why.
QString loadFailureText(const QString& fileName, const VProjectLoadResult& result)
{
    QString why;
    switch (result.outcome) {
    case VProjectLoadResult::Unreadable:
        why = Vqt::translate("ACN_Open:Unreadable_ERR");
        break;
    case VProjectLoadResult::NotProject:
        why = Vqt::translate("ACN_Open:NotProject_ERR");
        break;
    case VProjectLoadResult::Damaged:
        why = Vqt::translate("ACN_Open:Damaged_ERR").arg(result.record).arg(result.offset);
        break;
    default:
        break;
    }
    const QString text = Vqt::translate("ACN_Open:Failed_ERR").arg(fileName);
    return why.isEmpty() ? text : text + QLatin1Char('\n') + why;
}

// Ends a stream of Vqt::openReplaceStream: the target is replaced only when everything went well.
bool finishReplace(VykStream* stream, bool written)
{
    if (written)
        return Vqt::commitStream(stream);
    Vqt::closeStream(stream);
    return false;
}

// Writes an image of the foundation library into a file of the type through a temporary file,
// with the document's progress attached to the stream. A cancel given while the progress showed
// leaves the file as it was: false, and cancelled set.
bool writeImageFile(
    const VykImage* image, const QString& fileName, int type, VykProgress* progress, bool& cancelled)
{
    cancelled = false;
    if (!image)
        return false;
    VykStream* stream = Vqt::openReplaceStream(fileName);
    if (!stream)
        return false;
    if (progress)
        vyk_stream_set_progress(stream, progress);
    vyk_stream_progress_push(stream, 0, 1);
    const bool written = vyk_image_write(image, stream, type) != 0;
    cancelled = vyk_stream_progress_cancelled(stream) != 0;
    vyk_stream_progress_pop(stream);
    vyk_stream_set_progress(stream, nullptr);
    return finishReplace(stream, written && !cancelled);
}

// Writes an exported image or mask and reports when the file was not written: a cancel in the
// status bar, a failure in a box.
void exportImageFile(QMainWindow* window, VDocument* document, const VykImage* image, const QString& fileName,
    int type, const char* abortKey, const char* failedKey)
{
    bool cancelled = false;
    bool written = false;
    {
        VForegroundOperation operation(document);
        written = writeImageFile(image, fileName, type, document->progress(), cancelled);
    }
    if (written)
        return;
    if (cancelled)
        window->statusBar()->showMessage(Vqt::translate(abortKey), statusTimeoutMs);
    else
        criticalFor(window, failedKey, fileName);
}

// The image in the file, of the type, converted to the format unless it is 0; null when it cannot
// be read.
VykImage* readImageFile(const QString& fileName, int type, VykPixelFormat format)
{
    VykStream* stream = Vqt::openStream(fileName, 0);
    if (!stream)
        return nullptr;
    VykImage* image = vyk_image_read(stream, type, format);
    Vqt::closeStream(stream);
    return image;
}

// The pixels of an imported image file in the document's format. A file with four bytes per pixel
// brings the object bit in its alpha (set where alpha is not 0); any other keeps the mask bytes of
// current. Null when the conversion fails.
VykImage* importedPixels(const VykImage* file, Vyk3dApp::IImage* current)
{
    const bool ownAlpha = (file->format >> 28) == 4;
    VykImage* pixels = vyk_image_convert(file, VYK_PIXEL_BGRA32);
    if (!pixels)
        return nullptr;
    const size_t count = static_cast<size_t>(pixels->width) * static_cast<size_t>(pixels->height);
    uint8_t* mask = pixels->pixels + 3;
    if (ownAlpha) {
        for (size_t i = 0; i < count; ++i, mask += 4)
            *mask = *mask ? 1 : 0;
        return pixels;
    }
    const Vyk3dApp::PixelLoan old(dynamic_cast<Vyk3dApp::IImageData*>(current));
    if (old && old->format == VYK_PIXEL_BGRA32 && old->width == pixels->width
        && old->height == pixels->height) {
        VykImage* masks = vyk_image_extract_channel(old.get(), 3);
        vyk_image_set_alpha_from_gray(pixels, masks);
        vyk_image_free(masks);
    } else {
        for (size_t i = 0; i < count; ++i, mask += 4)
            *mask = 0;
    }
    return pixels;
}

} // namespace

VFileCommands::VFileCommands(VMainWindow* window, VMainWindowPrivate* d)
    : QObject(window)
    , window_(window)
    , d(d)
{
}

bool VFileCommands::reset()
{
    if (!maybeSave())
        return false;
    d->centralStack->setCurrentWidget(d->background);
    window_->updateStates();
    d->document->clear();
    d->projectFile.clear();
    window_->setCaptionFor(d->projectFile);
    return true;
}

void VFileCommands::resetNew()
{
    if (reset())
        openStartChoiceDlg();
}

void VFileCommands::openStartChoiceDlg()
{
    const VFileHooks& hooks = d->fileHooks;
    // Nor once the user has begun without it: photographs on their way in, or an operation (a
    // dialog of Open Images, an open) under way when the choice's turn came. Nor once the window
    // has closed: the user quit, and a dialog alone would keep the program running.
    VDocument* doc = d->document;
    if (window_->isClosed() || doc->hasImages() || doc->isLoadingImages() || doc->isInForeground()
        || QApplication::activeModalWidget() || d->startChoiceDialog || !hooks.makeStartChoice)
        return;
    QList<QAction*> choices;
    for (const char* name : { "OpenImages", "Open", "PrintPattern" }) {
        if (QAction* choice = d->menuBuilder.action(name))
            choices.append(choice);
    }
    QDialog* dialog = hooks.makeStartChoice(window_, choices, d->recentFiles);
    if (!dialog)
        return;
    QString file;
    int result = 0;
    {
        VReadBracket bracket(d->document);
        d->startChoiceDialog = dialog;
        result = dialog->exec();
        if (hooks.startChoiceFile)
            file = hooks.startChoiceFile(dialog);
        d->startChoiceDialog = nullptr;
        delete dialog;
    }
    // Closed without a choice, nothing was being opened: the status bar says nothing then. A
    // choice that opens (a recent file, or the Open command) reports its own cancel.
    if (result != 0 && !file.isEmpty())
        open(file);
}

void VFileCommands::open()
{
    QString name;
    {
        // Only the dialog: the open itself holds its own change bracket.
        VReadBracket bracket(d->document);
        name = Vqt::getOpenFileName(
            d->projectFile, projectFilter(), window_, nullptr, QString(), nullptr, true);
    }
    if (name.isEmpty())
        window_->statusBar()->showMessage(Vqt::translate("ACN_Open:Abort_SBT"), statusTimeoutMs);
    else
        open(name);
}

void VFileCommands::open(const QString& fileName)
{
    // A project chosen from inside the start choice ends that dialog.
    if (auto* running = qobject_cast<QDialog*>(d->startChoiceDialog.data()))
        running->reject();
    if (!maybeSave()) {
        window_->statusBar()->showMessage(Vqt::translate("ACN_Open:Abort_SBT"), statusTimeoutMs);
        return;
    }
    // The document reads the whole file before it lets go of the open project: a file that does
    // not load leaves that project as it was, and the pipeline working on it.
    VProjectLoadResult result;
    if (d->document->open(fileName, &result)) {
        d->projectFile = fileName;
        window_->setCaptionFor(d->projectFile);
        addRecentFile(fileName);
        d->centralStack->setCurrentWidget(d->workArea);
        window_->updateStates();
        // Fitting the view to the window is no change of the project.
        const bool modified = d->document->isModified();
        d->viewCommands->zoomFit();
        d->document->setModified(modified);
    } else if (result.outcome == VProjectLoadResult::Cancelled) {
        window_->statusBar()->showMessage(Vqt::translate("ACN_Open:Abort_SBT"), statusTimeoutMs);
    } else {
        Vqt::critical(window_, appCaption(), loadFailureText(fileName, result));
    }
}

bool VFileCommands::save()
{
    if (d->projectFile.isEmpty())
        return saveAs();
    return writeProject(d->document, window_, d->projectFile);
}

bool VFileCommands::saveAs()
{
    QString name = Vqt::getSaveFileName(d->projectFile, projectFilter(), window_, nullptr, QString());
    if (name.isEmpty()) {
        window_->statusBar()->showMessage(Vqt::translate("ACN_SaveAs:Abort_SBT"), statusTimeoutMs);
        return false;
    }
    // Dropped projects are recognised by their extension, so a saved one carries it.
    if (QFileInfo(name).suffix().isEmpty() && !projectExtension().isEmpty())
        name += QLatin1Char('.') + projectExtension();
    if (!Vqt::confirmOverwrite(name)) {
        window_->statusBar()->showMessage(Vqt::translate("ACN_SaveAs:Abort_SBT"), statusTimeoutMs);
        return false;
    }
    if (!writeProject(d->document, window_, name))
        return false;
    d->projectFile = name;
    window_->setCaptionFor(name);
    addRecentFile(name);
    return true;
}

void VFileCommands::openImages(const QStringList& files)
{
    VDocument* doc = d->document;
    if (files.isEmpty())
        return;
    if (doc->loadImages(files, doc->scene()->activeGroupName())) {
        d->centralStack->setCurrentWidget(d->workArea);
        window_->updateStates();
    } else {
        Vqt::critical(window_, appCaption(), Vqt::translate("ACN_OpenImages:Failed_MSG"));
    }
}

void VFileCommands::openImages()
{
    const QStringList files
        = Vqt::getOpenImageFileNames(Vqt::dialogFilter(Vqt::translate("ACN_OpenImages:Filter")),
            &d->imageFolder, window_, "openImagesDlg", Vqt::translate("ACN_OpenImages:DlgTitle"), nullptr);
    if (files.isEmpty())
        window_->statusBar()->showMessage(Vqt::translate("ACN_OpenImages:Aborted_SBT"), statusTimeoutMs);
    else
        openImages(files);
}

void VFileCommands::saveImages()
{
    VDocument* doc = d->document;
    if (!doc->hasImages())
        return;
    int filterIndex = -1;
    QString extension;
    const QString base = Vqt::getSaveBaseName(QString(), Vqt::translate("ACN_SaveImages:Filter"), window_,
        nullptr, Vqt::translate("ACN_SaveImages:DlgTitle"), &filterIndex, &extension);
    if (base.isEmpty()) {
        window_->statusBar()->showMessage(Vqt::translate("ACN_SaveImages:Abort_SMT"), statusTimeoutMs);
        return;
    }
    int type = VYK_IMAGE_FILE_PNG;
    switch (filterIndex) {
    case 0:
        type = VYK_IMAGE_FILE_BMP;
        break;
    case 1:
        type = VYK_IMAGE_FILE_JPEG;
        break;
    case 3:
        type = VYK_IMAGE_FILE_PSD;
        break;
    case 4:
        type = VYK_IMAGE_FILE_TGA;
        break;
    case 5:
        type = VYK_IMAGE_FILE_TIFF;
        break;
    default:
        break;
    }
    VReadBracket bracket(doc);
    QStringList names;
    const int count = doc->imageList()->count();
    for (int i = 0; i < count; ++i)
        names.append(base + QString::asprintf("%03d", i + 1) + extension);
    if (!Vqt::confirmOverwrite(names) || doc->saveImages(names, type))
        return;
    // A cancel keeps the images written before it; the status bar says that the series stopped.
    if (doc->progressCancelled())
        window_->statusBar()->showMessage(Vqt::translate("ACN_SaveImages:Abort_SMT"), statusTimeoutMs);
    else
        Vqt::critical(window_, appCaption(), Vqt::translate("ACN_SaveImages:Failed_ERR"));
}

void VFileCommands::importImage()
{
    VDocument* doc = d->document;
    VReadBracket bracket(doc);
    Vyk3dApp::IImage* image = doc->imageList()->current();
    if (!image)
        return;
    QString fileName;
    const int type = imageOpenFilter(fileName, Vqt::translate("ACN_ImportImage:DlgTitle"), window_);
    if (type == 0 || fileName.isEmpty()) {
        window_->statusBar()->showMessage(Vqt::translate("ACN_ImportImage:Abort_SBT"), statusTimeoutMs);
        return;
    }
    const VykImagePtr file(readImageFile(fileName, type, 0));
    if (!file) {
        criticalFor(window_, "ACN_ImportImage:Failed_ERR", fileName);
        return;
    }
    if (file->width != image->width() || file->height != image->height()) {
        criticalFor(window_, "ACN_ImportImage:BadSize_ERR", fileName);
        return;
    }
    // The command takes the pixels over.
    VykImage* pixels = importedPixels(file.get(), image);
    if (!pixels) {
        criticalFor(window_, "ACN_ImportImage:Failed_ERR", fileName);
        return;
    }
    VChangeBracket change(doc, VChangeAll);
    doc->addCommand(new VCmdImageChanged(doc, image, pixels, true, true));
}

namespace {

// Asks for the name and type of an image file to write (PNG preselected) and whether an existing
// file may be replaced; 0 when the user gave up, which the status bar then says.
int askExportImageName(VMainWindow* window, const char* titleKey, const char* abortKey, QString& fileName)
{
    const int type = imageSaveFilter(VYK_IMAGE_FILE_PNG, fileName, Vqt::translate(titleKey), window);
    if (type == 0 || !Vqt::confirmOverwrite(fileName)) {
        window->statusBar()->showMessage(Vqt::translate(abortKey), statusTimeoutMs);
        return 0;
    }
    return type;
}

} // namespace

void VFileCommands::exportImage()
{
    VDocument* doc = d->document;
    VReadBracket bracket(doc);
    Vyk3dApp::IImage* image = doc->imageList()->current();
    if (!image)
        return;
    QString fileName;
    const int type
        = askExportImageName(window_, "ACN_ExportImage:DlgTitle", "ACN_ExportImage:Abort_SBT", fileName);
    if (type == 0)
        return;
    // Alpha 255 on the object and 0 elsewhere; BMP carries no alpha.
    VykImagePtr copy(image->pixelsWithAlpha(VYK_PIXEL_RGBA32));
    if (copy && type == VYK_IMAGE_FILE_BMP)
        copy.reset(vyk_image_convert(copy.get(), VYK_PIXEL_RGB24));
    exportImageFile(
        window_, doc, copy.get(), fileName, type, "ACN_ExportImage:Abort_SBT", "ACN_ExportImage:Failed_ERR");
}

void VFileCommands::importMask()
{
    VDocument* doc = d->document;
    VReadBracket bracket(doc);
    QString fileName;
    const int type = imageOpenFilter(fileName, Vqt::translate("ACN_ImportMask:DlgTitle"), window_);
    if (type == 0 || fileName.isEmpty()) {
        window_->statusBar()->showMessage(Vqt::translate("ACN_ImportMask:Abort_SBT"), statusTimeoutMs);
        return;
    }
    const VykImagePtr gray(readImageFile(fileName, type, VYK_PIXEL_GRAY8));
    if (!gray) {
        criticalFor(window_, "ACN_ImportMask:Failed_ERR", fileName);
        return;
    }
    Vyk3dApp::IImage* image = doc->imageList()->current();
    auto* painter = dynamic_cast<Vyk3dApp::IImagePaint*>(image);
    if (!image || !painter || gray->width != image->width() || gray->height != image->height()) {
        criticalFor(window_, "ACN_ImportMask:BadSize_ERR", fileName);
        return;
    }
    // A lossy file brings values near 0 and 255; the mask bit is whether the value is bright.
    const size_t count = static_cast<size_t>(gray->width) * static_cast<size_t>(gray->height);
    for (size_t i = 0; i < count; ++i)
        gray->pixels[i] = gray->pixels[i] >= 128 ? 255 : 0;
    VChangeBracket change(doc, VChangeAll);
    const int bit = doc->paint()->maskIndex();
    auto* command = new VCmdPaint(doc, image, bit);
    painter->beginPaint();
    VMaskImportOp op(gray.get(), bit);
    painter->paint(&op);
    painter->endPaint();
    doc->addCommand(command);
}

void VFileCommands::exportMask()
{
    VDocument* doc = d->document;
    VReadBracket bracket(doc);
    Vyk3dApp::IImage* image = doc->imageList()->current();
    if (!image)
        return;
    QString fileName;
    const int type
        = askExportImageName(window_, "ACN_ExportMask:DlgTitle", "ACN_ExportMask:Abort_SBT", fileName);
    if (type == 0)
        return;
    const VykImagePtr mask(image->maskPlane(doc->paint()->maskIndex()));
    exportImageFile(
        window_, doc, mask.get(), fileName, type, "ACN_ExportMask:Abort_SBT", "ACN_ExportMask:Failed_ERR");
}

void VFileCommands::printPattern()
{
    const VFileHooks& hooks = d->fileHooks;
    QDialog* dialog
        = hooks.makePrintDialog ? hooks.makePrintDialog(d->document, d->printer, window_) : nullptr;
    if (!dialog) {
        window_->statusBar()->showMessage(Vqt::translate("ACN_Print:Failed_SBT"), statusTimeoutMs);
        return;
    }
    dialog->exec();
    delete dialog;
}

void VFileCommands::print()
{
    window_->statusBar()->showMessage(Vqt::translate("ACN_Print:Start_SBT"));
    const VFileHooks& hooks = d->fileHooks;
    const bool ok = hooks.printPattern && hooks.printPattern(d->document, d->printer);
    window_->statusBar()->showMessage(
        Vqt::translate(ok ? "ACN_Print:Complete_SBT" : "ACN_Print:Failed_SBT"), statusTimeoutMs);
}

void VFileCommands::exportGeneric3d(VExport3dData* data)
{
    const VFileHooks& hooks = d->fileHooks;
    if (!data || !hooks.writeScene)
        return;
    const QString filter = hooks.sceneFilter ? hooks.sceneFilter(data) : QString();
    const QString extension = hooks.sceneExtension ? hooks.sceneExtension(data) : QString();
    QString fileName = Vqt::getSaveFileName(
        QString(), filter, window_, nullptr, Vqt::translate("ACN_ExportScene:DlgTitle"));
    if (!fileName.isEmpty() && QFileInfo(fileName).suffix().isEmpty() && !extension.isEmpty())
        fileName += QLatin1Char('.') + extension;
    if (fileName.isEmpty() || !Vqt::confirmOverwrite(fileName)) {
        window_->statusBar()->showMessage(Vqt::translate("ACN_ExportScene:Abort_SBT"), statusTimeoutMs);
        return;
    }
    VykStream* stream = Vqt::openReplaceStream(fileName);
    if (!stream) {
        criticalFor(window_, "ACN_ExportScene:Failed_ERR", fileName);
        return;
    }
    VfkDocument* scene = vfk_document_new();
    bool ok = scene != nullptr;
    {
        // As a save: no result made from other data than today's reaches the file, where it would
        // pass for the project's model.
        d->document->checkResults();
        VReadBracket bracket(d->document);
        if (ok && hooks.buildScene)
            ok = hooks.buildScene(data, d->document, scene);
        if (ok)
            ok = hooks.writeScene(data, scene, stream);
    }
    ok = finishReplace(stream, ok);
    vfk_document_free(scene);
    if (!ok)
        criticalFor(window_, "ACN_ExportScene:Failed_ERR", fileName);
}

void VFileCommands::exportGenericMovie(VExportMovieData* data)
{
    // The movie exports run their own flow.
    (void)data;
}

void VFileCommands::setupRecentFiles()
{
    QMenu* menu = d->recentFilesMenu;
    if (!menu)
        return;
    // The menu is rebuilt while one of its entries may still be delivering its trigger.
    for (QAction* entry : menu->actions()) {
        menu->removeAction(entry);
        entry->deleteLater();
    }
    // The entries take no shortcut of the window: Ctrl and the digits switch the work steps. Their
    // number is their key while the menu is open; an "&" of a path is shown as it is.
    for (int i = 0; i < d->recentFiles.size(); ++i) {
        QString path = d->recentFiles[i];
        path.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction* entry = menu->addAction(QLatin1Char('&') + QString::number(i + 1) + QLatin1Char(' ') + path);
        entry->setData(i);
        connect(entry, &QAction::triggered, this, [this, i] { openRecentFile(i); });
    }
}

void VFileCommands::openRecentFile(int index)
{
    if (index >= 0 && index < d->recentFiles.size())
        open(QString(d->recentFiles[index]));
}

bool VFileCommands::maybeSave()
{
    VDocument* doc = d->document;
    // Photographs still loading are the user's work as much as those in the list, though they mark
    // the project only as they arrive; the save waits for them, and a save cancelled meanwhile
    // keeps them and stops the caller, unless the user saves without them.
    if (!doc->isLoadingImages() && (!doc->isModified() || !doc->hasImages()))
        return true;
    const int answer = Vqt::warning(
        window_, appCaption(), Vqt::translate("ACN_Save:SaveChanges_MSG"), Vqt::Yes, Vqt::No, Vqt::Cancel);
    if (answer == Vqt::Yes)
        return save();
    return answer == Vqt::No;
}

void VFileCommands::addRecentFile(const QString& fileName)
{
    d->recentFiles.removeAll(fileName);
    d->recentFiles.prepend(fileName);
    while (d->recentFiles.size() > recentFilesMax)
        d->recentFiles.removeLast();
    setupRecentFiles();
}

QString VFileCommands::projectFilter() const
{
    return Vqt::dialogFilter(Vqt::translate("ACN_Open:Filter"));
}

QString VFileCommands::projectExtension() const
{
    return Vqt::translate("ACN_Open:Extension");
}
