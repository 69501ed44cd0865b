/*
 * Routes every text request that carries a "Context:Name" key to the message stored under that
 * context and name, and offers helpers around that lookup. VqtKeyTranslator intercepts translate()
 * calls, and Vqt::translate sends the key as the disambiguation so the installed translators see
 * it. translateInEveryLanguage keeps its own translators, one list per language folder. They are
 * loaded under a mutex at the first question after setLanguageFolders, and renaming the folders
 * drops them. loadToolkitTranslator maps a numeric folder name to a locale and loads the toolkit's
 * own catalogue.
 */
#include "libvqt/vqtcore/key_translator.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QLibraryInfo>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

VqtKeyTranslator::VqtKeyTranslator(QObject* parent, const QString& name)
    : QTranslator(parent)
{
    setObjectName(name);
}

QString VqtKeyTranslator::translate(
    const char* context, const char* sourceText, const char* disambiguation, int n) const
{
    // Only a disambiguation containing ':' is a key; any other disambiguation, including null,
    // goes to the base lookup unchanged.
    const char* colon = disambiguation ? std::strchr(disambiguation, ':') : nullptr;
    if (!colon)
        return QTranslator::translate(context, sourceText, disambiguation, n);
    // Everything before the first colon is the context, so "DLG_Pref:NoOpenGL_MSG" gives context
    // "DLG_Pref" and source "NoOpenGL_MSG". The QByteArray supplies the terminating zero that the
    // pointer range lacks.
    const QByteArray keyContext(disambiguation, static_cast<int>(colon - disambiguation));
    // The caller's sourceText is not used here; when this lookup finds nothing, the toolkit falls
    // back to it.
    return QTranslator::translate(keyContext.constData(), colon + 1, nullptr, n);
}

namespace {

// Primary language of a Windows language identifier (its low ten bits) to the toolkit's name.
const char* localeNameOf(int languageId)
{
    // Masking keeps the primary language only, so 1031 (0x407) and 2055 (0x807) both reduce to
    // 0x07 and give "de".
    switch (languageId & 0x3ff) {
    case 0x05:
        return "cs";
    case 0x06:
        return "da";
    case 0x07:
        return "de";
    case 0x09:
        return "en";
    case 0x0a:
        return "es";
    case 0x0b:
        return "fi";
    case 0x0c:
        return "fr";
    case 0x0e:
        return "hu";
    case 0x10:
        return "it";
    case 0x11:
        return "ja";
    case 0x12:
        return "ko";
    case 0x13:
        return "nl";
    case 0x15:
        return "pl";
    case 0x16:
        return "pt";
    case 0x19:
        return "ru";
    case 0x1d:
        return "sv";
    case 0x1f:
        return "tr";
    case 0x04:
        return "zh";
    // An unlisted language gives null, which loadToolkitTranslator treats as having no toolkit
    // translation.
    default:
        return nullptr;
    }
}

// Every language folder's translations, read at the first question after the folders are named.
// Never destroyed: asked for from any thread, possibly while the process ends.
struct EveryLanguage {
    // Guards every member below; both public functions hold it for their whole run, including the
    // file loading.
    std::mutex mutex;
    QStringList folders;
    // Set once the current folders have been loaded; setLanguageFolders clears it so the next
    // question reloads.
    bool read = false;
    // Per folder, its translation files.
    std::vector<std::vector<std::unique_ptr<QTranslator>>> translators;
};

EveryLanguage& everyLanguage()
{
    // Initialised once under the language's rules for function-local statics and never deleted.
    static EveryLanguage* const languages = new EveryLanguage;
    return *languages;
}

} // namespace

namespace Vqt {

QStringList translateInEveryLanguage(const char* key)
{
    // A null key or a key without a colon has no context and gets an empty list.
    const char* colon = key ? std::strchr(key, ':') : nullptr;
    if (!colon)
        return QStringList();
    const QByteArray context(key, static_cast<int>(colon - key));
    EveryLanguage& languages = everyLanguage();
    std::lock_guard lock(languages.mutex);
    // With no folders named, the loop does nothing and every answer stays empty until
    // setLanguageFolders is called.
    if (!languages.read) {
        languages.read = true;
        for (const QString& folder : languages.folders) {
            std::vector<std::unique_ptr<QTranslator>> files;
            // Only the folder itself is searched for "*.qm" files, not its subfolders; files that
            // fail to load are dropped.
            QDirIterator it(folder, { QStringLiteral("*.qm") }, QDir::Files);
            while (it.hasNext()) {
                auto translator = std::make_unique<QTranslator>();
                if (translator->load(it.next()))
                    files.push_back(std::move(translator));
            }
            // A folder is added even when none of its files loaded, so translators keeps one entry
            // per folder in folder order.
            languages.translators.push_back(std::move(files));
        }
    }
    QStringList texts;
    for (const auto& files : languages.translators) {
        // Within a folder, the first file with a non-empty text wins and the remaining files are
        // not asked.
        for (const auto& translator : files) {
            const QString text = translator->translate(context.constData(), colon + 1);
            if (!text.isEmpty()) {
                texts.append(text);
                break;
            }
        }
    }
    return texts;
}

void setLanguageFolders(const QStringList& folders)
{
    EveryLanguage& languages = everyLanguage();
    std::lock_guard lock(languages.mutex);
    // Naming the same list again keeps the loaded translators.
    if (languages.folders == folders)
        return;
    languages.folders = folders;
    languages.read = false;
    languages.translators.clear();
}

QString translate(const char* key, const char* defaultText)
{
    // The context is empty and the key is the disambiguation, which an installed VqtKeyTranslator
    // turns into the split lookup. A null default becomes an empty source text.
    return QCoreApplication::translate("", defaultText ? defaultText : "", key);
}

QTranslator* loadToolkitTranslator(QObject* parent, const QString& languageFolder)
{
    bool ok = false;
    // The folder's last path component must be a decimal integer, so ".../1031" gives 1031; any
    // other name returns null.
    const int id = QFileInfo(languageFolder).fileName().toInt(&ok);
    const char* name = ok ? localeNameOf(id) : nullptr;
    if (!name)
        return nullptr;
    auto* translator = new QTranslator(parent);
    // Loads "qtbase_<name>" from the toolkit's installed translations directory, for example
    // qtbase_de.
    if (!translator->load(QStringLiteral("qtbase_") + QLatin1String(name),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // On success the parent owns the translator; on failure it is deleted here before null is
        // returned.
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace Vqt
