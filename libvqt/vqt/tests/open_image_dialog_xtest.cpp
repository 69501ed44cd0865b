#include "libvqt/vqt/open_image_dialog.h"

#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <cstdlib>
#include <functional>

namespace {

const QString kFilter = QStringLiteral("JPEG (*.jpg *.jpeg);;PNG (*.png);;All files (*)");

// A folder with the fixtures and two more photographs.
QString photoFolder()
{
    const QString folder = vqt_test::scratchDir("open_image");
    for (const char* name : { "photo.jpg", "small.png", "damaged.jpg" })
        QFile::copy(QStringLiteral(VYK_TEST_DATA "/open_image/") + name, folder + "/" + name);
    QFile::copy(QStringLiteral(VYK_TEST_DATA "/open_image/photo.jpg"), folder + "/second.jpg");
    QFile::copy(QStringLiteral(VYK_TEST_DATA "/open_image/photo.jpg"), folder + "/third.jpg");
    return folder;
}

// Runs the dialog with the handler answering it; the handler gets the dialog.
QStringList runDialog(QString* folder, int* index, const std::function<void(VqtOpenImageDialog*)>& handler)
{
    int shown = 0;
    vqt_test::ModalWatcher watcher([&](QWidget* modal) {
        auto* dialog = qobject_cast<VqtOpenImageDialog*>(modal);
        if (!dialog)
            return;
        ++shown;
        handler(dialog);
    });
    const QStringList files
        = Vqt::getOpenImageFileNames(kFilter, folder, nullptr, "openImages", QString(), index);
    EXPECT_EQ(shown, 1);
    return files;
}

// Types the names (one, or several in quotes) into the dialog's name field. (selectFile leaves the
// field alone once it has the focus, which the dialog may give it before the test answers.)
void typeNames(VqtOpenImageDialog* dialog, const QString& names)
{
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setText(names);
}

// Makes the file the current row of the dialog's file list, as a click does. A name the list
// cannot hold (a missing file, none at all) reaches the dialog's signal directly.
void select(VqtOpenImageDialog* dialog, const QString& path)
{
    dialog->selectNameFilter("All files (*)");
    auto* list = dialog->findChild<QListView*>("listView");
    auto* files = dialog->findChild<QFileSystemModel*>();
    const QModelIndex row
        = files && !path.isEmpty() && QFileInfo::exists(path) ? files->index(path) : QModelIndex();
    if (list && row.isValid())
        list->setCurrentIndex(row);
    else
        emit dialog->currentChanged(path);
    QCoreApplication::processEvents();
}

QLabel* area(VqtOpenImageDialog* dialog)
{
    return dialog->findChild<QLabel*>("previewArea");
}

QCheckBox* check(VqtOpenImageDialog* dialog)
{
    return dialog->findChild<QCheckBox*>("previewCheck");
}

TEST(OpenImageDialog, FilterTextsForThePlatformDialog)
{
    const struct {
        const char* filter;
        const char* patterns;
    } cases[] = {
        { "JPEG (*.jpg *.jpeg)", "*.jpg;*.jpeg" },
        { "All files", "All;files" },
        { "Odd (*.jpg) trailing", "Odd;(*.jpg);trailing" },
        { "Bad (*.jpg/x)", "Bad;(*.jpg/x)" },
        { "Sets (*.[jJ]pg #1)", "*.[jJ]pg;#1" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Vqt::filterPatterns(c.filter), c.patterns) << c.filter;
    const QString zero(QChar(0));
    EXPECT_EQ(Vqt::windowsFilter("JPEG (*.jpg *.jpeg);;Any"),
        "JPEG (*.jpg *.jpeg)" + zero + "*.jpg;*.jpeg" + zero + "Any" + zero + "Any" + zero + zero);
    EXPECT_EQ(Vqt::windowsFilter(QString()), zero);
}

TEST(OpenImageDialog, ChosenFilesComeBackAbsoluteAndSetTheWorkingFolder)
{
    const QString photos = photoFolder();
    QString folder = photos;
    int index = -1;
    QStringList files = runDialog(&folder, &index, [&](VqtOpenImageDialog* dialog) {
        EXPECT_EQ(dialog->objectName(), "openImages");
        EXPECT_EQ(QDir(dialog->directory()).absolutePath(), photos);
        EXPECT_EQ(dialog->windowTitle(), "Open Images");
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        typeNames(dialog, "photo.jpg");
        static_cast<QDialog*>(dialog)->accept(); // the Open button
    });
    EXPECT_EQ(files, QStringList { photos + "/photo.jpg" });
    EXPECT_EQ(index, 1);

    // Three files from another folder, started in the current folder.
    folder.clear();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(photos);
    files = runDialog(&folder, nullptr, [&](VqtOpenImageDialog* dialog) {
        EXPECT_EQ(QDir(dialog->directory()).absolutePath(), photos);
        typeNames(dialog, "\"photo.jpg\" \"second.jpg\" \"third.jpg\"");
        static_cast<QDialog*>(dialog)->accept(); // the Open button
    });
    QDir::setCurrent(previous);
    EXPECT_EQ(files, (QStringList { photos + "/photo.jpg", photos + "/second.jpg", photos + "/third.jpg" }));
    EXPECT_EQ(folder, photos);
}

TEST(OpenImageDialog, CancelChangesNothingAndTheFilterIndexCountsFromOne)
{
    const QString photos = photoFolder();
    QString folder = photos + "/missing-folder";
    int index = 7;
    const QStringList none = runDialog(&folder, &index, [&](VqtOpenImageDialog* dialog) {
        EXPECT_EQ(QDir(dialog->directory()).absolutePath(), QDir::homePath());
        dialog->reject();
    });
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(folder, photos + "/missing-folder");
    EXPECT_EQ(index, 7);

    folder = photos;
    const QStringList png = runDialog(&folder, &index, [&](VqtOpenImageDialog* dialog) {
        dialog->selectNameFilter("PNG (*.png)");
        typeNames(dialog, "small.png");
        static_cast<QDialog*>(dialog)->accept(); // the Open button
    });
    EXPECT_EQ(png, QStringList { photos + "/small.png" });
    EXPECT_EQ(index, 2);
}

// The reference picture of djpeg's 1/8 decode.
QImage reference()
{
    QImage image(QStringLiteral(VYK_TEST_DATA "/open_image/photo_1_8.ppm"));
    return image.convertToFormat(QImage::Format_RGB32);
}

int difference(QRgb a, QRgb b)
{
    return std::max(
        { std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)) });
}

// The preview column adds to the dialog's width: the folder field, the side bar and the file list
// keep the room the toolkit's own dialog gives them.
TEST(OpenImageDialog, ThePreviewWidensTheDialogInsteadOfNarrowingItsList)
{
    QString folder = photoFolder();
    QFileDialog plain(nullptr, QString(), folder);
    plain.setOption(QFileDialog::DontUseNativeDialog);
    plain.setFileMode(QFileDialog::ExistingFiles);
    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    const auto width = [](QWidget* dialog, const char* name) {
        QWidget* part = dialog->findChild<QWidget*>(name);
        return part ? part->width() : -1;
    };
    runDialog(&folder, nullptr, [&](VqtOpenImageDialog* dialog) {
        vqt_test::settle();
        for (const char* name : { "lookInCombo", "sidebar", "listView", "fileNameEdit" }) {
            EXPECT_GT(width(&plain, name), 0) << name;
            EXPECT_GE(width(dialog, name), width(&plain, name)) << name;
        }
        dialog->reject();
    });
}

TEST(OpenImageDialog, JpegPreviewIsTheEighthDecodeStretchedToTheArea)
{
    const QString photos = photoFolder();
    const QImage expected = reference();
    ASSERT_EQ(expected.size(), QSize(200, 150));
    QString folder = photos;
    runDialog(&folder, nullptr, [&](VqtOpenImageDialog* dialog) {
        check(dialog)->setChecked(true);
        select(dialog, photos + "/photo.jpg");
        EXPECT_EQ(dialog->currentPath(), photos + "/photo.jpg");
        const QImage shown = area(dialog)->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        const QSize size = area(dialog)->contentsRect().size();
        if (shown.size() != size) { // an assertion would leave the dialog open
            ADD_FAILURE() << "preview of " << shown.width() << " x " << shown.height();
            dialog->reject();
            return;
        }
        // Nearest samples of the 200 x 150 decode; the checkerboard patch is grey there, where a
        // full decode would give black and white.
        int worst = 0;
        for (int y = 0; y < size.height(); y += 3) {
            for (int x = 0; x < size.width(); x += 3) {
                const QRgb want = expected.pixel(x * 200 / size.width(), y * 150 / size.height());
                worst = std::max(worst, difference(shown.pixel(x, y), want));
            }
        }
        EXPECT_LE(worst, 8);
        const QRgb patch = shown.pixel(50 * size.width() / 200, 50 * size.height() / 150);
        EXPECT_NEAR(qRed(patch), 128, 24);
        dialog->reject();
    });
}

TEST(OpenImageDialog, PreviewOffRemembersTheSelectionAndOnShowsItAgain)
{
    const QString photos = photoFolder();
    QString folder = photos;
    runDialog(&folder, nullptr, [&](VqtOpenImageDialog* dialog) {
        check(dialog)->setChecked(true);
        select(dialog, photos + "/small.png");
        EXPECT_FALSE(area(dialog)->pixmap().isNull());
        const QRgb red = area(dialog)->pixmap().toImage().pixel(10, 10);
        EXPECT_EQ(qRgb(qRed(red), qGreen(red), qBlue(red)), qRgb(200, 40, 20));

        QTest::mouseClick(
            check(dialog), Qt::LeftButton, Qt::NoModifier, QPoint(5, check(dialog)->height() / 2));
        EXPECT_FALSE(check(dialog)->isChecked());
        EXPECT_TRUE(area(dialog)->pixmap().isNull());
        select(dialog, photos + "/photo.jpg");
        EXPECT_EQ(dialog->currentPath(), photos + "/photo.jpg");
        EXPECT_TRUE(area(dialog)->pixmap().isNull());

        QTest::mouseClick(
            check(dialog), Qt::LeftButton, Qt::NoModifier, QPoint(5, check(dialog)->height() / 2));
        EXPECT_TRUE(check(dialog)->isChecked());
        EXPECT_EQ(area(dialog)->pixmap().size(), area(dialog)->contentsRect().size());
        check(dialog)->setChecked(false);
        dialog->reject();
    });
    // The choice holds for the next dialog.
    runDialog(&folder, nullptr, [&](VqtOpenImageDialog* dialog) {
        EXPECT_FALSE(check(dialog)->isChecked());
        check(dialog)->setChecked(true);
        dialog->reject();
    });
}

TEST(OpenImageDialog, DamagedOrMissingFilesLeaveTheAreaGrey)
{
    const QString photos = photoFolder();
    QString folder = photos;
    runDialog(&folder, nullptr, [&](VqtOpenImageDialog* dialog) {
        check(dialog)->setChecked(true);
        select(dialog, photos + "/photo.jpg");
        EXPECT_FALSE(area(dialog)->pixmap().isNull());
        for (const QString name : { "damaged.jpg", "missing.jpg", "" }) {
            select(dialog, name.isEmpty() ? QString() : photos + "/" + name);
            EXPECT_TRUE(area(dialog)->pixmap().isNull()) << name.toStdString();
            EXPECT_TRUE(dialog->currentPath().isEmpty());
            const QImage grab = area(dialog)->grab().toImage();
            EXPECT_EQ(QColor(grab.pixel(grab.width() / 2, grab.height() / 2)), QColor(Qt::lightGray));
        }
        dialog->reject();
    });
}

} // namespace
