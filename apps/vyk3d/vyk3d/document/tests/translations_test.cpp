// The document's texts exist in English and German in the compiled "app.qm" files.
#include "libvqt/vqt/tests/support/vqt_test_support.h"

#include <gtest/gtest.h>

#include <QTranslator>

namespace {

TEST(DocumentTranslations, EveryKeyHasEnglishAndGermanText)
{
    const char* keys[][2] = {
        { "DLG_Export", "CameraDef" },
        { "ACN_LoadImages", "LoadInfo_MSG" },
        { "CMD_Image", "UseForShapeDesc" },
        { "CMD_Image", "NotForShapeDesc" },
        { "CMD_Image", "UseForTextureDesc" },
        { "CMD_Image", "NotForTextureDesc" },
        { "CMD_Image", "UsesDesc" },
        { "CMD_Group", "ActiveDesc" },
        { "Default", "Default" },
    };
    for (const char* language : { "1033", "1031" }) {
        QTranslator translator;
        ASSERT_TRUE(translator.load(vqt_test::appDir() + "/" + language + "/app.qm")) << language;
        for (const auto& key : keys) {
            const QString text = translator.translate(key[0], key[1]);
            EXPECT_FALSE(text.isEmpty()) << language << " " << key[0] << ":" << key[1];
            if (std::string(key[0]) != "Default") {
                EXPECT_TRUE(text.contains(QStringLiteral("%1")));
            }
        }
    }
}

} // namespace
