#include "libvqt/vqt/app.h"
#include "libvqt/vqt/message_box.h"
#include "libvqt/vqt/resource_locator.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/settings.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>

namespace {

void writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Temporary language folders as the base of the scan; the application's folder comes back after.
class LanguageFolders : public testing::Test
{
protected:
    void SetUp() override
    {
        base = vqt_test::scratchDir("languages");
        writeText(base + "/1033/language.txt", "English\n");
        writeText(base + "/1031/language.txt", "Deutsch\r\n");
        writeText(base + "/1036/language.txt",
            "Fran\xc3\xa7"
            "ais\nsecond line\n");
        writeText(base + "/0044/language.txt", "Leading zeros");
        writeText(base + "/127/language.txt", "Neutral");
        writeText(base + "/12ab/language.txt", "Letters");
        writeText(base + "/+12/language.txt", "Sign");
        QDir().mkpath(base + "/1040"); // no language.txt
        settings()->remove("/I18N");
        Vqt::setLanguageBase(base);
    }
    void TearDown() override
    {
        settings()->remove("/I18N");
        Vqt::setLanguageBase(vqt_test::appDir());
    }
    static VqtSettings* settings() { return VqtApp::instance()->settings(); }

    QString base;
};

TEST_F(LanguageFolders, DefaultOrderThenTheRestByName)
{
    VqtApp* app = VqtApp::instance();
    EXPECT_EQ(app->languages(), (QStringList { "English", "Deutsch", "Leading zeros", "Fran\u00e7ais" }));
    EXPECT_EQ(app->languageFolders(),
        (QStringList { base + "/1033", base + "/1031", base + "/0044", base + "/1036", base + "/127" }));
}

TEST_F(LanguageFolders, StoredOrderComesFirstAndChangesTakeEffectAtTheNextScan)
{
    settings()->setValue("/I18N",
        QString::fromUtf8("Fran\xc3\xa7"
                          "ais;Nobody;Deutsch;Deutsch"));
    Vqt::setLanguageBase(base);
    VqtApp* app = VqtApp::instance();
    const QStringList order { "Fran\u00e7ais", "Deutsch", "English", "Leading zeros" };
    EXPECT_EQ(app->languages(), order);

    EXPECT_EQ(app->languagesAtNextStart(), order);
    app->setLanguages({ "English", "Leading zeros" });
    EXPECT_EQ(settings()->value("/I18N").toString(), "English;Leading zeros");
    EXPECT_EQ(app->languages(), order); // the start-up order stays for this run
    const QStringList next { "English", "Leading zeros", "Deutsch", "Fran\u00e7ais" };
    EXPECT_EQ(app->languagesAtNextStart(), next);
    Vqt::setLanguageBase(base);
    EXPECT_EQ(app->languages(), next);
    EXPECT_EQ(app->languagesAtNextStart(), next);
}

TEST_F(LanguageFolders, LocatorSearchesTheFoldersInOrder)
{
    writeText(base + "/1031/only_german.txt", "de");
    writeText(base + "/1033/both.txt", "en");
    writeText(base + "/1031/both.txt", "de");
    writeText(base + "/127/neutral.txt", "n");
    QDir().mkpath(base + "/1031/templates");
    VqtLanguageFolderLocator* locator = VqtLanguageFolderLocator::instance();
    EXPECT_EQ(locator->findFile("only_german.txt"), base + "/1031/only_german.txt");
    EXPECT_EQ(locator->findFile("both.txt"), base + "/1033/both.txt");
    EXPECT_EQ(locator->findFile("neutral.txt"), base + "/127/neutral.txt");
    EXPECT_EQ(locator->findFile("nowhere.txt"), QString());
    EXPECT_EQ(locator->findFile("templates"), QString()); // a folder is not a file
    EXPECT_EQ(locator->findDirectory("templates"), base + "/1031/templates");
    EXPECT_EQ(locator->findDirectory("language.txt"), QString());

    // Without the application object every lookup is empty.
    locator->setApplication(nullptr);
    EXPECT_EQ(locator->findFile("both.txt"), QString());
    EXPECT_EQ(locator->findDirectory("templates"), QString());
    locator->setApplication(VqtApp::instance());
}

TEST_F(LanguageFolders, TranslationsLoadFromTheFirstFolderThatHasThem)
{
    QFile::copy(vqt_test::testQmDir() + "/keys_1031.qm", base + "/1031/extra.qm");
    VqtApp::addTranslationFile("extra.qm");
    VqtApp* app = VqtApp::instance();
    EXPECT_FALSE(app->loadTranslations().contains("extra.qm"));
    EXPECT_EQ(Vqt::translate("ACN_Open:TTT"),
        QString::fromUtf8("Projekt \xc3\xb6"
                          "ffnen"));
    auto* translator = app->findChild<VqtKeyTranslator*>("extra.qm");
    ASSERT_NE(translator, nullptr);
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

// The toolkit's own texts follow the first language: German buttons with Deutsch first.
TEST_F(LanguageFolders, ToolkitTextsFollowTheFirstLanguage)
{
    settings()->setValue("/I18N", "Deutsch");
    Vqt::setLanguageBase(base);
    VqtApp* app = VqtApp::instance();
    app->loadTranslations();
    QStringList texts;
    vqt_test::ModalWatcher watcher([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        texts << box->button(QMessageBox::Cancel)->text();
        box->button(QMessageBox::Cancel)->click();
    });
    Vqt::information(nullptr, "Titel", "Text", Vqt::Ok, Vqt::Cancel, 0);
    settings()->remove("/I18N");
    Vqt::setLanguageBase(vqt_test::appDir());
    app->loadTranslations();
    Vqt::information(nullptr, "Title", "Text", Vqt::Ok, Vqt::Cancel, 0);
    EXPECT_EQ(texts, (QStringList { "Abbrechen", "Cancel" }));
}

TEST(KeyTranslator, SplitsTheKeyAtItsFirstColon)
{
    VqtKeyTranslator translator(nullptr, "keys");
    ASSERT_TRUE(translator.load(vqt_test::testQmDir() + "/keys_1033.qm"));
    EXPECT_EQ(translator.objectName(), "keys");
    EXPECT_EQ(translator.translate("AnyContext", "", "DLG_Pref:NoOpenGL_MSG"), "No OpenGL found.");
    EXPECT_EQ(translator.translate("", "Default text", "GUI_Test:Two:Colons"), "Second colon kept");
    EXPECT_TRUE(translator.translate("", "", "DLG_Pref:Unknown").isNull());

    VqtKeyTranslator plain(nullptr, "plain");
    ASSERT_TRUE(plain.load(vqt_test::testQmDir() + "/plain_1033.qm"));
    EXPECT_EQ(plain.translate("Plain", "Text", "nocolon"), "Plain text found");
}

TEST(KeyTranslator, MissingKeysShowTheirDefault)
{
    vqt_test::ScopedTranslator keys(vqt_test::testQmDir() + "/keys_1033.qm");
    ASSERT_TRUE(keys.loaded());
    EXPECT_EQ(Vqt::translate("DLG_Pref:NoOpenGL_MSG", "Default"), "No OpenGL found.");
    EXPECT_EQ(Vqt::translate("DLG_Pref:NotThere_MSG", "The default"), "The default");
    EXPECT_EQ(Vqt::translate("DLG_Pref:NotThere_MSG"), "");
    EXPECT_EQ(QCoreApplication::translate("VqtDialogBase", "English default", "GUI_Test:Two:Colons"),
        "Second colon kept");
}

TEST(LanguageFoldersOfTheApplication, HoldEnglishAndGermanLibraryTexts)
{
    VqtApp* app = VqtApp::instance();
    EXPECT_EQ(app->languages().mid(0, 2), (QStringList { "English", "Deutsch" }));
    EXPECT_EQ(VqtLanguageFolderLocator::instance()->findFile("qt.qm"), vqt_test::appDir() + "/1033/qt.qm");
    EXPECT_TRUE(QFile::exists(vqt_test::appDir() + "/1031/qt.qm"));
    EXPECT_EQ(
        Vqt::translate("GUI_Common:OverWriteOneFile_MSG", "x"), "The file:%1exists, continue and overwrite?");
}

// A key's text in every language folder, whichever language is installed; the folders are those of
// the scan, here the application's.
TEST(EveryLanguage, AKeysTextInEachLanguageFolder)
{
    VqtApp::instance()->languageFolders();
    const QStringList texts = Vqt::translateInEveryLanguage("GUI_Common:OverWriteOneFile_MSG");
    ASSERT_EQ(texts.size(), 2);
    EXPECT_NE(texts[0], texts[1]);
    EXPECT_EQ(texts[0], Vqt::translate("GUI_Common:OverWriteOneFile_MSG"));
    EXPECT_TRUE(Vqt::translateInEveryLanguage("GUI_Common:NoSuchKey").isEmpty());
    EXPECT_TRUE(Vqt::translateInEveryLanguage("NoColon").isEmpty());

    // Folders named again are read again.
    Vqt::setLanguageFolders({ vqt_test::appDir() + "/1031" });
    EXPECT_EQ(Vqt::translateInEveryLanguage("GUI_Common:OverWriteOneFile_MSG"), QStringList { texts[1] });
    Vqt::setLanguageBase(vqt_test::appDir());
    VqtApp::instance()->languageFolders();
    EXPECT_EQ(Vqt::translateInEveryLanguage("GUI_Common:OverWriteOneFile_MSG"), texts);
}

} // namespace
