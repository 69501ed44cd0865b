#include "libvqt/vqt/resource_locator.h"

#include "libvqt/vqt/app.h"
#include "libvqt/vqt/file_dialogs.h"
#include "libvqt/vqtcore/file_stream.h"
#include "libvqt/vqtcore/image_bridge.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/settings.h"
#include "libvyk/image.h"
#include "libvyk/image_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>
#include <vector>

namespace {

using LanguageTable = std::vector<std::pair<QString, QString>>; // (display name, folder)

// The language scan, once per process (again after a new base is set).
struct Languages {
    bool scanned = false;
    // The folders found, in the built-in order: the order of every start before the stored one.
    LanguageTable found;
    // In the order of the next start: the stored order of the scan, or the one set in this run.
    LanguageTable table;
    QStringList names;
    QStringList folders;
};

Languages gLanguages;
QString gLanguageBase;

// Moves the entries named in order to the front, in that order; the others keep their order.
void reorder(LanguageTable& table, const QStringList& order)
{
    LanguageTable result;
    for (const QString& name : order) {
        for (auto it = table.begin(); it != table.end(); ++it) {
            if (it->first == name) {
                result.push_back(*it);
                table.erase(it);
                break;
            }
        }
    }
    result.insert(result.end(), table.begin(), table.end());
    table = std::move(result);
}

bool isDecimal(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QStringList storedOrder()
{
    VqtApp* app = VqtApp::instance();
    if (!app || !app->settings())
        return QStringList();
    return app->settings()->value("/I18N", QString()).toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

void scanLanguages()
{
    if (gLanguages.scanned)
        return;
    gLanguages = Languages();
    gLanguages.scanned = true;
    const QString base = Vqt::languageBase();
    const QDir dir(base);
    const QStringList entries
        = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : entries) {
        // Digits only; leading zeros are fine, signs and blanks are not. 127 is the neutral folder.
        if (!isDecimal(name) || name.toLongLong() == 127)
            continue;
        const QString folder = base + QLatin1Char('/') + name;
        QFile file(folder + QLatin1String("/language.txt"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The first line only, and no more of it than a display name needs.
        QString display = QString::fromUtf8(file.readLine(1024));
        while (display.endsWith(QLatin1Char('\n')) || display.endsWith(QLatin1Char('\r')))
            display.chop(1);
        if (display.startsWith(QChar(0xfeff)))
            display.remove(0, 1);
        gLanguages.table.emplace_back(display, folder);
    }
    reorder(gLanguages.table, { QStringLiteral("English"), QStringLiteral("Deutsch") });
    gLanguages.found = gLanguages.table;
    reorder(gLanguages.table, storedOrder());
    for (const auto& entry : gLanguages.table) {
        gLanguages.names.append(entry.first);
        gLanguages.folders.append(entry.second);
    }
    const QString neutral = base + QLatin1String("/127");
    if (QFileInfo(neutral).isDir())
        gLanguages.folders.append(neutral);
    // Code without widgets asks for a text in every language (a paper's name in a project).
    Vqt::setLanguageFolders(gLanguages.folders);
}

} // namespace

QStringList VqtApp::languages()
{
    scanLanguages();
    return gLanguages.names;
}

QStringList VqtApp::languageFolders()
{
    scanLanguages();
    return gLanguages.folders;
}

void VqtApp::setLanguages(const QStringList& order)
{
    scanLanguages();
    settings()->setValue("/I18N", order.join(QLatin1Char(';')));
    // As the next start will order them: the folders it finds, then the order stored.
    gLanguages.table = gLanguages.found;
    reorder(gLanguages.table, order);
}

QStringList VqtApp::languagesAtNextStart()
{
    scanLanguages();
    QStringList names;
    for (const auto& entry : gLanguages.table)
        names.append(entry.first);
    return names;
}

QImage VqtResourceLocator::loadImage(const QString& name)
{
    const QString path = findFile(name);
    const int type = Vqt::imageFormatOf(path);
    if (path.isEmpty() || type == 0)
        return QImage();
    VykStream* stream = Vqt::openStream(path, 0);
    if (!stream)
        return QImage();
    VykImage* image = vyk_image_read(stream, type, 0);
    Vqt::closeStream(stream);
    if (!image)
        return QImage();
    const QImage result = VqtImageBridge(image).toQImage();
    vyk_image_free(image);
    return result;
}

VqtResourceLocator::~VqtResourceLocator() = default;

void VqtResourceLocator::setApplication(VqtApp*) { }

VqtLanguageFolderLocator* VqtLanguageFolderLocator::instance()
{
    static VqtLanguageFolderLocator locator;
    return &locator;
}

QString VqtLanguageFolderLocator::findDirectory(const QString& name)
{
    if (!app_ || name.isEmpty())
        return QString();
    for (const QString& folder : app_->languageFolders()) {
        const QFileInfo candidate(folder + QLatin1Char('/') + name);
        if (candidate.isDir())
            return candidate.absoluteFilePath();
    }
    return QString();
}

QString VqtLanguageFolderLocator::findFile(const QString& name)
{
    if (!app_ || name.isEmpty())
        return QString();
    for (const QString& folder : app_->languageFolders()) {
        const QString candidate = folder + QLatin1Char('/') + name;
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return QString();
}

void VqtLanguageFolderLocator::setApplication(VqtApp* app)
{
    app_ = app;
}

namespace Vqt {

QString applicationFilePath()
{
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    const QString path = exe.symLinkTarget();
    return path.isEmpty() ? QCoreApplication::applicationFilePath() : path;
}

QString applicationDirPath()
{
    const QString path = applicationFilePath();
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

QString languageBase()
{
    return gLanguageBase.isEmpty() ? applicationDirPath() : gLanguageBase;
}

void setLanguageBase(const QString& folder)
{
    gLanguageBase = folder;
    gLanguages = Languages();
}

} // namespace Vqt
