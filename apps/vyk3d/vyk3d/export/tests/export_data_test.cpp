// The export objects: the texture format table, the texture file names beside a scene file and
// the template files.
#include "apps/vyk3d/vyk3d/export/export_data.h"
#include "apps/vyk3d/vyk3d/export/export_vyk.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ExportData, ImageFormatsFollowTheFileTypeTableAndOtherTypesAddNothing)
{
    // Built with no formats: the current id reads 0 and formatAt(0) gives null, so an empty table
    // still answers lookups.
    VExport3dData data(nullptr, "VYK", "vyk", 127);
    EXPECT_EQ(data.currentFormatId(), 0);
    EXPECT_EQ(data.formatAt(0), nullptr);
    // Types 0 to 9 are offered in turn, and the table keeps only those it accepts, in the order
    // added, so row i below is the i-th accepted type.
    for (int type = 0; type <= 9; ++type)
        data.addImageFormat(type);
    struct Row {
        int id;
        const char* extension;
        bool usesQuality;
        bool isFile;
    };
    // Only jpg uses the quality setting, and type 0 has an empty extension and writes no file.
    const Row rows[] = { { 0, "", false, false }, { 1, "bmp", false, true }, { 2, "jpg", true, true },
        { 4, "png", false, true }, { 5, "psd", false, true }, { 6, "tif", false, true }, { 7, "tga", false, true } };
    // Ten types offered, minus the three refused, leaves seven entries.
    ASSERT_EQ(data.formatCount(), 7); // 3, 8 and 9 add nothing
    for (int i = 0; i < 7; ++i) {
        const VTextureFormat* entry = data.formatAt(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->id, rows[i].id);
        EXPECT_EQ(entry->extension, rows[i].extension);
        EXPECT_EQ(entry->usesQuality, rows[i].usesQuality);
        EXPECT_EQ(entry->isFile, rows[i].isFile);
    }
    // An index outside 0 to count - 1 gives null on both sides.
    EXPECT_EQ(data.formatAt(-1), nullptr);
    EXPECT_EQ(data.formatAt(7), nullptr);
    // There is one display text per entry.
    EXPECT_EQ(data.formatTexts().size(), 7);
    // The argument is a table index. Index 2 holds id 2 (jpg), and index 7, one past the last row,
    // gives id 0 rather than the tga id 7.
    data.setCurrentFormat(2);
    EXPECT_EQ(data.currentFormatId(), 2);
    data.setCurrentFormat(7);
    EXPECT_EQ(data.currentFormatId(), 0);
}

TEST(ExportData, WebViewerExportStartsWithItsEmbeddedFormatsAndSettings)
{
    VExportVyk vyk(nullptr);
    EXPECT_EQ(vyk.label(), "VYK");
    EXPECT_EQ(vyk.extension(), "vyk");
    EXPECT_TRUE(vyk.hasFlag(64));
    EXPECT_FALSE(vyk.hasFlag(128));
    EXPECT_EQ(vyk.options(), 14u);
    // The default options include neither the specular bit nor the metal bit.
    EXPECT_FALSE(vyk.hasOption(VEXPORT_OPTION_SPECULAR | VEXPORT_OPTION_METAL));
    EXPECT_EQ(vyk.quality(), 70);
    // There are three embedded formats, with the PDCT one current.
    ASSERT_EQ(vyk.formatCount(), 3);
    EXPECT_EQ(vyk.currentFormatId(), VEXPORT_FORMAT_EMB_PDCT);
    EXPECT_EQ(vyk.formatAt(1)->id, VEXPORT_FORMAT_EMB_JPEG);
    EXPECT_EQ(vyk.formatAt(2)->id, VEXPORT_FORMAT_EMB_RAW);
    EXPECT_FALSE(vyk.formatAt(2)->usesQuality);
    ASSERT_NE(vyk.action(), nullptr);
    // Unlike the JPEG series, this export's menu action carries an icon.
    EXPECT_FALSE(vyk.action()->icon().isNull());
}

TEST(ExportData, TextureFileNamesGoBesideTheSceneFileWithoutChangingTheWorkingDirectory)
{
    VExport3dData data(nullptr, "VYK", "vyk", 127);
    data.addImageFormat(2);
    data.addImageFormat(0);
    // Entries follow the order of the add calls: jpg at index 0 and the no-file type at index 1.
    const VTextureFormat* jpeg = data.formatAt(0);
    const VTextureFormat* none = data.formatAt(1);
    struct Case {
        const char* folder;
        const char* fileName;
        const VTextureFormat* entry;
        const char* expected;
    };
    // A scene file directly in the folder gives a bare name, and one anywhere else gives a full
    // path, even in a subfolder. The format's extension replaces only the last one, so an empty
    // extension leaves no dot. A null entry returns the name unchanged. Relative names are
    // resolved against the folder, with . and .. removed.
    const Case cases[] = {
        { "/data/shots", "/data/shots/model.vyk", jpeg, "model.jpg" },
        { "/data", "/data/shots/model.vyk", jpeg, "/data/shots/model.jpg" },
        { "/data/shots", "/data/shots/model.vyk", none, "model" },
        { "/data/shots", "/data/shots/model.old.vyk", nullptr, "model.old.vyk" },
        { "/data/shots", "model.vyk", jpeg, "model.jpg" }, // relative to the folder
        { "/data", "shots/./x/../model.vyk", jpeg, "/data/shots/model.jpg" },
    };
    // The working directory is recorded here and compared after the loop, so resolving relative
    // names must not go through the process's current directory.
    const QString before = QDir::currentPath();
    for (const Case& c : cases) {
        data.setFolder(c.folder);
        // Expected names are written with forward slashes and converted, so the check holds with
        // each platform's separators.
        EXPECT_EQ(data.textureFileName(c.fileName, c.entry), QDir::toNativeSeparators(c.expected))
            << c.folder << " " << c.fileName;
    }
    EXPECT_EQ(QDir::currentPath(), before);
}

TEST(ExportData, TemplateFilesAreFoundOnlyWhenTheyExist)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    VExport3dData data(nullptr, "VYK", "vyk", 127);
    data.setTemplatesFolder(dir.path());
    // The name is default.html even before any template file exists.
    EXPECT_EQ(data.templateName(), "default.html");
    // Both lookups need the file to exist, so an empty folder gives empty strings.
    EXPECT_TRUE(data.templateFile().isEmpty());
    EXPECT_TRUE(data.templateTextFile().isEmpty());
    // Empty files are enough, and after creating them both lookups return absolute paths.
    for (const char* name : { "default.html", "default.txt" }) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(data.templateFile(), QDir(dir.path()).absoluteFilePath("default.html"));
    EXPECT_EQ(data.templateTextFile(), QDir(dir.path()).absoluteFilePath("default.txt"));
}

} // namespace
