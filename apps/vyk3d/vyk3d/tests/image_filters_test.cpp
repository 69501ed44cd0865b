// The single-image file dialogs: the type of the chosen filter line or extension, the extension
// added to a bare name, and a cancelled dialog that leaves the name alone.
#include "apps/vyk3d/vyk3d/frame/image_filters.h"
#include "frame_test_support.h"
#include "libvqt/vqtcore/key_translator.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

namespace {

// Chooses the filter line and types the name into the next file dialog; an empty name cancels.
class Answer
{
public:
    // Installs a watcher for the next modal dialog. The preselected filter and the title are noted
    // before anything changes, so they show what the code under test set up. An empty name rejects
    // the dialog, as a cancel would.
    Answer(const QString& folder, const QString& name, int line = -1)
        : watcher_([=, this](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_TRUE(dialog);
            preselected_ = dialog->selectedNameFilter();
            title_ = dialog->windowTitle();
            if (name.isEmpty()) {
                dialog->reject();
                return;
            }
            if (line >= 0)
                dialog->selectNameFilter(dialog->nameFilters().value(line));
            // Typing a bare name into this folder makes the dialog return folder + "/" + name,
            // which the tests expect.
            dialog->setDirectory(folder);
            auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_TRUE(edit);
            edit->setText(name);
            // Return in the name field accepts the dialog the way a user's typing would.
            QTest::keyClick(edit, Qt::Key_Return);
        })
    {
    }
    QString preselected_;
    QString title_;

private:
    // Declared after preselected_ and title_, so those fields are constructed before the watcher
    // that writes them.
    vqt_test::ModalWatcher watcher_;
};

class ImageFilters : public ::testing::Test
{
protected:
    void SetUp() override { frame_test::loadApplication(); }
};

TEST_F(ImageFilters, SaveLinesMapToTypesAndExtensions)
{
    struct Case {
        int line;
        int type;
        const char* extension;
    };
    for (const Case& c :
        { Case { 0, 1, "bmp" }, Case { 1, 2, "jpg" }, Case { 2, 4, "png" }, Case { 3, 5, "psd" },
            Case { 4, 7, "tga" }, Case { 5, 6, "tif" }, Case { 6, 0, "" }, Case { -1, 0, "" } }) {
        EXPECT_EQ(imageSaveLine(c.line).type, c.type) << c.line;
        EXPECT_STREQ(imageSaveLine(c.line).extension, c.extension) << c.line;
    }
    EXPECT_EQ(Vqt::translate("ACN_SaveImages:Filter").split('\n').size(), 6);
}

TEST_F(ImageFilters, SaveDialogGivesTheChosenLineAndCompletesTheName)
{
    const QString dir = vqt_test::scratchDir("save_filter");
    const QStringList lines = Vqt::translate("ACN_SaveImages:Filter").split('\n');
    struct Case {
        int initialType;
        int line; // -1: keep the preselected line
        const char* typed;
        int type;
        const char* expected;
    };
    const Case cases[] = {
        { 4, -1, "a", 4, "a.png" },
        { 2, -1, "b", 2, "b.jpg" },
        { 4, 5, "c", 6, "c.tif" },
        { 4, 0, "d.old", 1, "d.old" },
        { 7, -1, "e", 7, "e.tga" },
    };
    for (const Case& c : cases) {
        QString name = "unchanged";
        Answer answer(dir, c.typed, c.line);
        EXPECT_EQ(imageSaveFilter(c.initialType, name, "Title", nullptr), c.type) << c.typed;
        EXPECT_EQ(name, dir + "/" + c.expected) << c.typed;
        EXPECT_EQ(answer.title_, "Title");
        const int preselected = c.initialType == 4 ? 2 : c.initialType == 2 ? 1 : 4;
        EXPECT_EQ(answer.preselected_, lines[preselected]) << c.typed;
    }
    QString name = "unchanged";
    Answer cancel(dir, QString());
    EXPECT_EQ(imageSaveFilter(4, name, "Title", nullptr), 0);
    EXPECT_EQ(name, "unchanged");
}

TEST_F(ImageFilters, OpenDialogGivesTheTypeOfTheExtension)
{
    const QString dir = vqt_test::scratchDir("open_filter");
    struct Case {
        const char* file;
        int type;
    };
    // The type comes from the extension whatever its case or long form ("JPEG" is 2, "tiff" is 6);
    // an unknown extension gives 0.
    for (const Case& c :
        { Case { "a.JPEG", 2 }, Case { "b.tiff", 6 }, Case { "c.png", 4 }, Case { "d.txt", 0 } }) {
        // The open dialog is given a file that exists, so an empty one is created first.
        QFile file(dir + "/" + c.file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        QString name;
        Answer answer(dir, c.file, 1);
        EXPECT_EQ(imageOpenFilter(name, "Open", nullptr), c.type) << c.file;
        EXPECT_EQ(name, dir + "/" + c.file);
    }
    QString name = "unchanged";
    Answer cancel(dir, QString());
    EXPECT_EQ(imageOpenFilter(name, "Open", nullptr), 0);
    EXPECT_EQ(name, "unchanged");
}

} // namespace
