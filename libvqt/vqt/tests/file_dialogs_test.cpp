#include "libvqt/vqt/file_dialogs.h"

#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>

namespace {

TEST(FileNames, ImageFormatOfTheLastExtension)
{
    const std::pair<const char*, int> cases[] = {
        { "a.bmp", 1 },
        { "dir.v2/photo.JPG", 2 },
        { "b.jpeg", 2 },
        { "c.pcd", 3 },
        { "d.Png", 4 },
        { "e.psd", 5 },
        { "f.tif", 6 },
        { "g.TIFF", 6 },
        { "h.tga", 7 },
        { "archive.png.gif", 0 },
        { "noextension", 0 },
        { "folder.png/noextension", 0 },
        { "", 0 },
        { "trailing.", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Vqt::imageFormatOf(c.first), c.second) << c.first;
}

TEST(FileNames, FiltersSplitAtDoubleSemicolonsOrLineFeeds)
{
    EXPECT_EQ(
        Vqt::splitFilters("JPEG (*.jpg);;PNG (*.png)"), (QStringList { "JPEG (*.jpg)", "PNG (*.png)" }));
    EXPECT_EQ(
        Vqt::splitFilters("JPEG (*.jpg)\nPNG (*.png)\n"), (QStringList { "JPEG (*.jpg)", "PNG (*.png)" }));
    EXPECT_EQ(Vqt::splitFilters("A (*.a);;B\n(*.b);;;;"), (QStringList { "A (*.a)", "B\n(*.b)" }));
    EXPECT_EQ(Vqt::splitFilters("All (*)"), QStringList { "All (*)" });
    EXPECT_TRUE(Vqt::splitFilters("").isEmpty());
    EXPECT_EQ(Vqt::dialogFilter("X (*.x)"), "X (*.x)");
}

// Types the file's name into the dialog's name field, in the file's folder. (selectFile leaves the
// field alone once it has the focus, which the dialog may give it before the test answers.)
void typeName(QFileDialog* dialog, const QString& file)
{
    dialog->setDirectory(QFileInfo(file).absolutePath());
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setText(QFileInfo(file).fileName());
}

// Answers the next save dialog with a file name and a filter, or cancels it.
class SaveAnswer
{
public:
    SaveAnswer(const QString& file, const QString& filter, bool accept = true)
        : watcher_([file, filter, accept, this](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            objectName = dialog->objectName();
            caption = dialog->windowTitle();
            if (!accept) {
                dialog->reject();
                return;
            }
            dialog->selectNameFilter(filter);
            typeName(dialog, file);
            static_cast<QDialog*>(dialog)->accept();
        })
    {
    }
    QString objectName;
    QString caption;

private:
    vqt_test::ModalWatcher watcher_;
};

TEST(SaveBaseName, CutsTheChosenFiltersExtension)
{
    const QString dir = vqt_test::scratchDir("savebase");
    const QString filters = "JPEG (*.jpg *.jpeg);;PNG files (*.png);;All (*);;Pictures";
    struct Case {
        const char* file;
        const char* filter;
        const char* base;
        int index;
        const char* extension;
    };
    const Case cases[] = {
        { "series.jpg", "JPEG (*.jpg *.jpeg)", "series", 0, ".jpg" },
        { "series.jpeg", "JPEG (*.jpg *.jpeg)", "series.jpeg", 0, ".jpg" },
        { "frames.png", "PNG files (*.png)", "frames", 1, ".png" },
        { "plain", "PNG files (*.png)", "plain", 1, ".png" },
        // "(*)" names no extension: the dot is not a wildcard.
        { "any.thing)", "All (*)", "any.thing)", 2, "" },
        // A filter without a pattern gives no extension, never its own text.
        { "shot.Pictures", "Pictures", "shot.Pictures", 3, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SaveAnswer answer(dir + "/" + c.file, c.filter);
        int index = -1;
        QString extension = "unset";
        const QString base
            = Vqt::getSaveBaseName(dir, filters, nullptr, "save series", "Save series", &index, &extension);
        EXPECT_EQ(base, dir + "/" + c.base);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(extension, c.extension);
        EXPECT_EQ(answer.objectName, "save series");
        EXPECT_EQ(answer.caption, "Save series");
    }
}

TEST(SaveBaseName, CancelStoresNothing)
{
    SaveAnswer answer(QString(), QString(), false);
    int index = 7;
    QString extension = "kept";
    EXPECT_EQ(
        Vqt::getSaveBaseName(QString(), "PNG (*.png)", nullptr, "n", "c", &index, &extension), QString());
    EXPECT_EQ(index, 7);
    EXPECT_EQ(extension, "kept");
}

TEST(OpenFileName, ReturnsTheChosenFileAndFilter)
{
    const QString dir = vqt_test::scratchDir("open");
    QFile file(dir + "/picture.png");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    vqt_test::ModalWatcher watcher([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->selectedNameFilter(), "PNG (*.png)");
        typeName(dialog, dir + "/picture.png");
        static_cast<QDialog*>(dialog)->accept();
    });
    QString selected = "PNG (*.png)";
    EXPECT_EQ(Vqt::getOpenFileName(dir, "JPEG (*.jpg);;PNG (*.png)", nullptr, "open", "Open", &selected),
        dir + "/picture.png");
    EXPECT_EQ(selected, "PNG (*.png)");
}

TEST(SaveBaseName, ToolkitDialogReadsGermanUnderTheGermanFolder)
{
    vqt_test::ScopedGerman german;
    QStringList buttons;
    vqt_test::ModalWatcher watcher([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            buttons << button->text();
        dialog->reject();
    });
    int index = -1;
    Vqt::getSaveBaseName(QString(), "PNG (*.png)", nullptr, "n", "c", &index);
    EXPECT_TRUE(buttons.contains("S&peichern")) << qPrintable(buttons.join(", "));
    EXPECT_TRUE(buttons.contains("Abbrechen")) << qPrintable(buttons.join(", "));
}

// Answers the overwrite question and keeps its text.
struct OverwriteAnswer {
    explicit OverwriteAnswer(QMessageBox::StandardButton button)
        : watcher([this, button](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            text = box->text();
            caption = box->windowTitle();
            box->button(button)->click();
        })
    {
    }
    QString text;
    QString caption;
    vqt_test::ModalWatcher watcher;
};

TEST(ConfirmOverwrite, AsksOnlyForExistingFiles)
{
    const QString dir = vqt_test::scratchDir("overwrite");
    QStringList names;
    for (int i = 0; i < 12; ++i) {
        names << QString("%1/frame%2.jpg").arg(dir).arg(i);
        QFile file(names.last());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QStringList absent { dir + "/none1.jpg", dir + "/none2.jpg" };

    {
        OverwriteAnswer never(QMessageBox::No);
        EXPECT_TRUE(Vqt::confirmOverwrite(absent));
        EXPECT_TRUE(Vqt::confirmOverwrite(QStringList()));
        EXPECT_EQ(never.watcher.count(), 0);
    }

    {
        OverwriteAnswer answer(QMessageBox::Yes);
        EXPECT_TRUE(Vqt::confirmOverwrite(names));
        QString list = "\n";
        for (int i = 0; i < 11; ++i)
            list += names[i] + "\n";
        list += "...\n";
        EXPECT_EQ(answer.text, "The files:" + list + "exist, continue and overwrite?");
        EXPECT_EQ(answer.caption, "Vyk3D");
    }
    {
        OverwriteAnswer answer(QMessageBox::No);
        EXPECT_FALSE(Vqt::confirmOverwrite(QStringList { absent[0], names[3], absent[1] }));
        EXPECT_EQ(answer.text, "The file:\n" + names[3] + "\nexists, continue and overwrite?");
    }
    {
        OverwriteAnswer answer(QMessageBox::Yes);
        EXPECT_TRUE(Vqt::confirmOverwrite(dir + "/./frame0.jpg"));
        EXPECT_EQ(answer.text, "The file:\n" + names[0] + "\nexists, continue and overwrite?");
    }
}

TEST(ElideText, TakesCharactersFromTheMiddle)
{
    const QFontMetrics metrics(QFont("Monospace", 10));
    const QString text = "abcdefghijklmnopqrstuvwxyz";
    const int full = metrics.horizontalAdvance(text);
    EXPECT_EQ(Vqt::elideText(text, full, metrics), text);
    EXPECT_EQ(Vqt::elideText("", 0, metrics), "");

    for (int width : { full - 1, full * 3 / 4, full / 2, metrics.horizontalAdvance("a...z") }) {
        SCOPED_TRACE(width);
        const QString elided = Vqt::elideText(text, width, metrics);
        ASSERT_TRUE(elided.contains("..."));
        // What is kept plus the dots fits (measured apart, as the elision measures them).
        EXPECT_LE(metrics.horizontalAdvance(QString(elided).remove("...")) + metrics.horizontalAdvance("..."),
            width);
        EXPECT_TRUE(elided.startsWith('a'));
        EXPECT_TRUE(elided.endsWith('z'));
        const int dots = elided.indexOf("...");
        // What is left keeps the text's order, and the gap sits about the middle.
        EXPECT_TRUE(text.startsWith(elided.left(dots)));
        EXPECT_TRUE(text.endsWith(elided.mid(dots + 3)));
        EXPECT_LE(std::abs(dots - (elided.size() - dots - 3)), 1);
    }
    // Not even the dots fit: the removal stops when nothing is left.
    EXPECT_EQ(Vqt::elideText(text, 1, metrics), "...");
}

} // namespace
