// Every key that the code asks for has a non-empty text in English and in German.
//
// The folders to scan are those that compile translation sources (vyk_translations adds the calling
// folder); their code, headers and forms are searched, tests excluded, for quoted keys
// ("DLG_Pref:NoOpenGL_MSG") and for actions made by name (VqtAction("Open", ...)), whose tool tip,
// menu text and what's-this keys must exist too (the accelerator may be empty). The texts are
// looked up in every compiled translation file of the language folders "1033" and "1031".
#include "libvqt/vqtcore/key_translator.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <map>
#include <memory>
#include <vector>

namespace {

// Key -> the first file that uses it.
using KeyUses = std::map<QString, QString>;

QStringList sourceFolders()
{
    QFile file(QStringLiteral(VQT_KEY_SOURCES_FILE));
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

KeyUses keysUsed(const QStringList& folders)
{
    static const QRegularExpression quoted(
        QStringLiteral("[\">]((?:ACN|DLG|GUI|CMD)_[A-Za-z0-9_]+:[A-Za-z0-9_]+(?::[A-Za-z0-9_]+)*)[\"<]"));
    static const QRegularExpression action(QStringLiteral("VqtAction\\s*\\(\\s*\"([A-Za-z0-9_]+)\""));
    KeyUses uses;
    for (const QString& folder : folders) {
        QDirIterator it(folder, { "*.cpp", "*.h", "*.ui" }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains("/tests/"))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // Comment lines may quote keys as examples; only code counts.
            QString text;
            for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
                const QString trimmed = line.trimmed();
                if (!trimmed.startsWith("//") && !trimmed.startsWith("*") && !trimmed.startsWith("/*"))
                    text += line + '\n';
            }
            for (const QRegularExpressionMatch& m : quoted.globalMatch(text))
                uses.emplace(m.captured(1), path);
            for (const QRegularExpressionMatch& m : action.globalMatch(text)) {
                for (const char* suffix : { ":TTT", ":MIT", ":WTT" })
                    uses.emplace("ACN_" + m.captured(1) + suffix, path);
            }
        }
    }
    return uses;
}

// Every compiled translation file of one language folder.
std::vector<std::unique_ptr<QTranslator>> translationsOf(const QString& language)
{
    std::vector<std::unique_ptr<QTranslator>> translators;
    QDirIterator it(vqt_test::appDir() + "/" + language, { "*.qm" }, QDir::Files);
    while (it.hasNext()) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(it.next()))
            translators.push_back(std::move(translator));
    }
    return translators;
}

QString textOf(const std::vector<std::unique_ptr<QTranslator>>& translators, const QString& key)
{
    const int colon = key.indexOf(':');
    const QByteArray context = key.left(colon).toUtf8();
    const QByteArray name = key.mid(colon + 1).toUtf8();
    for (const auto& translator : translators) {
        const QString text = translator->translate(context.constData(), name.constData());
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

// One case per folder, so that each folder answers for its own keys.
class FolderKeys : public testing::Test
{
public:
    explicit FolderKeys(const QString& folder)
        : folder_(folder)
    {
    }
    void TestBody() override
    {
        const KeyUses uses = keysUsed({ folder_ });
        for (const char* language : { "1033", "1031" }) {
            const auto translators = translationsOf(language);
            ASSERT_FALSE(translators.empty()) << language;
            for (const auto& use : uses)
                EXPECT_FALSE(textOf(translators, use.first).isEmpty())
                    << language << ": no text for " << qPrintable(use.first) << " (used in "
                    << qPrintable(use.second) << ")";
        }
    }

private:
    QString folder_;
};

const bool kRegistered = [] {
    for (const QString& folder : sourceFolders()) {
        QString name = QDir(QStringLiteral(VQT_SOURCE_ROOT)).relativeFilePath(folder);
        name.replace(QRegularExpression("[^A-Za-z0-9]"), "_");
        testing::RegisterTest("TranslationKeys", qPrintable("KeysOf_" + name), nullptr, nullptr, __FILE__,
            __LINE__, [folder]() -> testing::Test* { return new FolderKeys(folder); });
    }
    return true;
}();

TEST(TranslationKeys, ScanFindsTheKeysOfThisLibrary)
{
    ASSERT_TRUE(kRegistered);
    const QStringList folders = sourceFolders();
    ASSERT_TRUE(folders.contains(QStringLiteral(VQT_SOURCE_ROOT "/libvqt/vqt")));
    const KeyUses uses = keysUsed(
        { QStringLiteral(VQT_SOURCE_ROOT "/libvqt/vqt"), QStringLiteral(VQT_SOURCE_ROOT "/libvqt/vqtcore") });
    EXPECT_EQ(uses.count("GUI_Common:OverWriteOneFile_MSG"), 1u);
    EXPECT_EQ(uses.count("DLG_Pref:Show_Start_Choice_MSG"), 1u);
    EXPECT_EQ(uses.count("DLG_Pref:NoOpenGL_MSG"), 0u); // quoted in a comment only
}

// One message of a translation source.
struct SourceMessage {
    QString key;
    QString text;
    QString file;
};

// Every message of the translation sources of one language in a folder's "i18n", as written.
std::vector<SourceMessage> sourceMessageList(const QString& folder, const QString& language)
{
    std::vector<SourceMessage> messages;
    QDirIterator it(folder + "/i18n", { "*_" + language + ".ts" }, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader xml(&file);
        QString context, source;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("name"))
                context = xml.readElementText();
            else if (xml.name() == QLatin1String("source"))
                source = xml.readElementText();
            else if (xml.name() == QLatin1String("translation"))
                messages.push_back({ context + ':' + source, xml.readElementText(), file.fileName() });
        }
        EXPECT_FALSE(xml.hasError()) << qPrintable(file.fileName()) << ": " << qPrintable(xml.errorString());
    }
    return messages;
}

// The messages of the translation sources of one language in a folder's "i18n": key -> text.
std::map<QString, QString> sourceMessages(const QString& folder, const QString& language)
{
    std::map<QString, QString> messages;
    for (const SourceMessage& m : sourceMessageList(folder, language))
        messages[m.key] = m.text;
    return messages;
}

// A key has one text per language: the build keeps only one of two messages of a key, and two
// places that ask for it would then show one text where the other was meant. The translation
// sources of all folders together define each key once per language.
TEST(TranslationKeys, EveryKeyIsDefinedOncePerLanguage)
{
    for (const char* language : { "1033", "1031" }) {
        std::map<QString, std::vector<SourceMessage>> definitions;
        for (const QString& folder : sourceFolders())
            for (SourceMessage& m : sourceMessageList(folder, language))
                definitions[m.key].push_back(std::move(m));
        EXPECT_GT(definitions.size(), 500u) << language;
        for (const auto& [key, found] : definitions) {
            if (found.size() < 2)
                continue;
            QStringList where;
            for (const SourceMessage& m : found)
                where << QStringLiteral("\"%1\" in %2").arg(m.text, QFileInfo(m.file).fileName());
            ADD_FAILURE() << language << ": " << qPrintable(key) << " is defined " << found.size()
                          << " times: " << qPrintable(where.join(", "));
        }
    }
}

// German texts that are meant to read as the English ones: the product's name, words German
// shares, numbers and units, and texts that are no words at all.
bool meantToBeEqual(const QString& key, const QString& text)
{
    static const QSet<QString> keys = { "GUI_Common:AppName", "ACN_Open:Extension", "Default:OK",
        "DLG_About:Version", "DLG_Pref:Percent", "DLG_Fill:Percent", "DLG_Img:FileName", "DLG_Pattern:Name",
        "DLG_Img:Export", "ACN_PaintMaskDetail:TTT", "ACN_PolyMaskTool:TTT", "ACN_PolyMaskTool:MIT",
        "DLG_Light:Horizontal" };
    // Accelerators are the same keys in either language; help pages have the same names in each
    // language folder.
    return keys.contains(key) || key.endsWith(":HKEY") || text.startsWith("hhp://");
}

// Every text of the English sources has a German one, which differs from it unless it is meant to
// read the same; and the German sources hold no key that the English ones lack.
TEST(TranslationKeys, EveryEnglishTextHasItsOwnGermanOne)
{
    int compared = 0;
    for (const QString& folder : sourceFolders()) {
        const auto english = sourceMessages(folder, "1033");
        const auto german = sourceMessages(folder, "1031");
        for (const auto& [key, text] : english) {
            ++compared;
            const auto found = german.find(key);
            if (found == german.end()) {
                ADD_FAILURE() << "no German text for " << qPrintable(key) << " in " << qPrintable(folder);
                continue;
            }
            if (meantToBeEqual(key, text))
                continue;
            EXPECT_FALSE(found->second.isEmpty()) << qPrintable(key);
            EXPECT_NE(found->second, text)
                << "the German text of " << qPrintable(key) << " is the English one";
        }
        for (const auto& entry : german)
            EXPECT_TRUE(english.count(entry.first)) << "no English text for " << qPrintable(entry.first);
    }
    EXPECT_GT(compared, 500);
}

TEST(TranslationKeys, GermanDiffersFromEnglishForThisLibrary)
{
    const auto english = translationsOf("1033");
    const auto german = translationsOf("1031");
    for (const char* key : { "GUI_Common:OverWriteOneFile_MSG", "DLG_Pref:Show_Splash_MSG" })
        EXPECT_NE(textOf(english, key), textOf(german, key)) << key;
}

} // namespace
