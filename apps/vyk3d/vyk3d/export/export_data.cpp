/*
 * Keeps the settings of the program's export commands; for scene exports it also keeps the texture
 * encodings offered to the user, the page template files and the applet record, while the window
 * does the writing. VExportData supplies an action pointer, and its enabling and export do
 * nothing. VExport3dData stores the folder, options, quality and current format that a dialog
 * sets, and derives texture and template paths from them. On doExport it passes itself to the
 * window's exportGeneric3d. An applet record given to setApplet is freed when it is replaced and
 * in the destructor.
 */
#include "apps/vyk3d/vyk3d/export/export_data.h"

#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/hooks/window_ifce.h"
#include "libvqt/vqt/app.h"
#include "libvqt/vqt/resource_locator.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/settings.h"
#include "webviewer/applet.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

namespace {

struct ImageFormatEntry {
    int type;
    const char* key;
    const char* extension;
    bool usesQuality;
    bool isFile;
};

// addImageFormat searches these rows by type; the row of type 0 has an empty extension and isFile
// false.
const ImageFormatEntry imageFormats[] = {
    { 0, "DLG_Export:NoTexture", "", false, false },
    { 1, "DLG_Export:BmpFormat", "bmp", false, true },
    { 2, "DLG_Export:JpegFormat", "jpg", true, true },
    { 4, "DLG_Export:PngFormat", "png", false, true },
    { 5, "DLG_Export:PsdFormat", "psd", false, true },
    { 6, "DLG_Export:TiffFormat", "tif", false, true },
    { 7, "DLG_Export:TgaFormat", "tga", false, true },
};

// Returns empty when folder or name is empty, or when the path is not an existing regular file (a
// directory of that name also gives empty); otherwise returns the absolute path.
QString existingFile(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    const QFileInfo info(QDir(folder), name);
    return info.isFile() ? info.absoluteFilePath() : QString();
}

} // namespace

VExportData::VExportData(QObject* parent)
    : QObject(parent)
{
}

VExportData::~VExportData() = default;

QAction* VExportData::action() const
{
    return action_;
}

// The base has no action of its own, so both do nothing; subclasses override them.
void VExportData::setEnabled(bool) { }

void VExportData::doExport() { }

// Parented to the window widget, so Qt deletes it with the window. The user text is read once from
// the settings here. The templates folder is the located "templates" directory until
// setTemplatesFolder replaces it.
VExport3dData::VExport3dData(VWindowIfce* window, const QString& label, const QString& extension, unsigned flags)
    : VExportData(window ? window->windowWidget() : nullptr)
    , window_(window)
    , label_(label)
    , extension_(extension)
    , flags_(flags)
    , templateName_(QStringLiteral("default.html"))
{
    if (VqtApp* app = VqtApp::instance()) {
        if (VqtSettings* settings = app->settings())
            userText_ = settings->userText();
    }
    templatesFolder_ = VqtLanguageFolderLocator::instance()->findDirectory(QStringLiteral("templates"));
}

VExport3dData::~VExport3dData()
{
    vfk_applet_free(applet_);
}

VWindowIfce* VExport3dData::window() const
{
    return window_;
}

const QString& VExport3dData::label() const
{
    return label_;
}

const QString& VExport3dData::extension() const
{
    return extension_;
}

const QString& VExport3dData::folder() const
{
    return folder_;
}

void VExport3dData::setFolder(const QString& folder)
{
    folder_ = folder;
}

const QString& VExport3dData::sceneFileName() const
{
    return sceneFileName_;
}

void VExport3dData::setSceneFileName(const QString& fileName)
{
    sceneFileName_ = fileName;
}

bool VExport3dData::hasFlag(unsigned mask) const
{
    return (flags_ & mask) != 0;
}

bool VExport3dData::hasOption(unsigned mask) const
{
    return (options_ & mask) != 0;
}

unsigned VExport3dData::options() const
{
    return options_;
}

void VExport3dData::setOptions(unsigned options)
{
    options_ = options;
}

int VExport3dData::quality() const
{
    return quality_;
}

void VExport3dData::setQuality(int quality)
{
    quality_ = quality;
}

const QString& VExport3dData::userText() const
{
    return userText_;
}

void VExport3dData::addFormat(int id, const QString& text, const QString& extension, bool usesQuality, bool isFile)
{
    // Appended in call order, which the indices of formatAt and setCurrentFormat follow; a
    // repeated id adds a second entry.
    formats_.append(VTextureFormat { id, text, extension, usesQuality, isFile });
}

void VExport3dData::addImageFormat(int type)
{
    // The first row with this type is translated and appended; an unknown type adds nothing.
    for (const ImageFormatEntry& entry : imageFormats) {
        if (entry.type == type) {
            addFormat(type, Vqt::translate(entry.key), QString::fromLatin1(entry.extension), entry.usesQuality,
                entry.isFile);
            return;
        }
    }
}

const VTextureFormat* VExport3dData::formatAt(int index) const
{
    return index >= 0 && index < formats_.size() ? &formats_[index] : nullptr;
}

int VExport3dData::formatCount() const
{
    return int(formats_.size());
}

int VExport3dData::currentFormat() const
{
    return currentFormat_;
}

void VExport3dData::setCurrentFormat(int index)
{
    // Not checked here; formatAt and currentFormatId both tolerate an index outside the list.
    currentFormat_ = index;
}

int VExport3dData::currentFormatId() const
{
    const VTextureFormat* entry = formatAt(currentFormat_);
    return entry ? entry->id : 0;
}

QStringList VExport3dData::formatTexts() const
{
    QStringList texts;
    for (const VTextureFormat& entry : formats_)
        texts.append(entry.text);
    return texts;
}

const QString& VExport3dData::templatesFolder() const
{
    return templatesFolder_;
}

void VExport3dData::setTemplatesFolder(const QString& folder)
{
    templatesFolder_ = folder;
}

const QString& VExport3dData::templateName() const
{
    return templateName_;
}

QString VExport3dData::templateFile() const
{
    return existingFile(templatesFolder_, templateName_);
}

QString VExport3dData::templateTextFile() const
{
    // baseName cuts at the first dot: "default.html" gives "default.txt", and "a.b.html" gives
    // "a.txt".
    return existingFile(templatesFolder_, QFileInfo(templateName_).baseName() + QStringLiteral(".txt"));
}

QString VExport3dData::textureFileName(const QString& fileName, const VTextureFormat* entry) const
{
    // Relative names are resolved against folder as if it were the working directory.
    const QDir base = folder_.isEmpty() ? QDir::current() : QDir(folder_);
    // Example with folder "/out" and an entry extension of "jpg": "tex/a.b.png" becomes
    // "/out/tex/a.b.png" and the name is cut at its first dot to "a". Since "/out/tex" differs
    // from "/out", the directory is kept and the result is "/out/tex/a.jpg". By contrast, "a.png"
    // lies in "/out" and gives just "a.jpg". Without an entry the name keeps everything after its
    // first dot, so "a.b.png" keeps "b.png".
    const QString absolute = QDir::cleanPath(base.absoluteFilePath(fileName));
    const QFileInfo info(absolute);
    const QString name = info.fileName();
    const int dot = name.indexOf(QLatin1Char('.'));
    const QString baseName = dot < 0 ? name : name.left(dot);
    const QString extension = entry ? entry->extension : (dot < 0 ? QString() : name.mid(dot + 1));
    const QString directory = info.absolutePath();
    QString result;
    // With no folder set the directory is always kept, so the result is absolute.
    if (folder_.isEmpty() || directory != QDir::cleanPath(base.absolutePath()))
        result = directory + QLatin1Char('/');
    result += baseName;
    if (!extension.isEmpty())
        result += QLatin1Char('.') + extension;
    return QDir::toNativeSeparators(QDir::cleanPath(result));
}

VfkApplet* VExport3dData::applet() const
{
    return applet_;
}

void VExport3dData::setApplet(VfkApplet* applet)
{
    // Same pointer: returning here keeps the held record from being freed.
    if (applet == applet_)
        return;
    vfk_applet_free(applet_);
    applet_ = applet;
}

void VExport3dData::setEnabled(bool on)
{
    if (!action_)
        return;
    VDocument* document = window_ ? window_->document() : nullptr;
    // Without a window, or without a mesh from hasTexMesh or hasProgMesh, the action stays
    // disabled.
    action_->setEnabled(on && document && (document->hasTexMesh() || document->hasProgMesh()));
}

bool VExport3dData::write(VfkDocument*, VykStream*)
{
    return false;
}

void VExport3dData::doExport()
{
    if (window_)
        window_->exportGeneric3d(this);
}
