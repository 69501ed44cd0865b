// The main window's file commands through its real file dialogs and message boxes: projects
// opened, saved and reopened from the recent files, the question for unsaved images, photographs,
// numbered series, image and mask import and export, dropped files, and the start choice,
// printing and scene export through their hooks.
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/image_load_queue.h"
#include "apps/vyk3d/vyk3d/document/mask_op.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "apps/vyk3d/vyk3d/document/paint.h"
#include "apps/vyk3d/vyk3d/document/step_inputs.h"
#include "apps/vyk3d/vyk3d/document/tests/held_file.h"
#include "apps/vyk3d/vyk3d/document/tests/held_images.h"
#include "apps/vyk3d/vyk3d/document/worker_thread.h"
#include "apps/vyk3d/vyk3d/frame/file_commands.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/hooks/actions.h"
#include "apps/vyk3d/vyk3d/hooks/file_hooks.h"
#include "component/name.h"
#include "dialog_script.h"
#include "frame_test_support.h"
#include "geometry/mesh.h"
#include "libvqt/vqtcore/file_stream.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/settings.h"
#include "libvqt/vqtcore/undo_stack.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "libvyk/image.h"
#include "libvyk/image_file.h"
#include "libvyk/stream.h"
#include "libvyk/sysinfo.h"
#include "main_window_fixture.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace {

using frame_test::DialogScript;
using frame_test::Handler;
using frame_test::typeFile;

// Several files of one folder typed into the open-images dialog.
Handler typeFiles(const QString& folder, const QStringList& names)
{
    return [folder, names](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_TRUE(dialog) << w->metaObject()->className();
        EXPECT_EQ(dialog->objectName(), "openImagesDlg");
        EXPECT_EQ(dialog->windowTitle(), Vqt::translate("ACN_OpenImages:DlgTitle"));
        dialog->setDirectory(folder);
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(edit);
        edit->setText("\"" + names.join("\" \"") + "\"");
        QTest::keyClick(edit, Qt::Key_Return);
    };
}

Handler cancelDialog()
{
    return [](QWidget* w) {
        auto* dialog = qobject_cast<QDialog*>(w);
        ASSERT_TRUE(dialog);
        dialog->reject();
    };
}

// Clicks the box's button of that code, or presses Escape for Qt::Key_Escape.
Handler answerBox(QMessageBox::StandardButton button)
{
    return [button](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box) << w->metaObject()->className();
        ASSERT_TRUE(box->button(button));
        box->button(button)->click();
    };
}

Handler escapeBox()
{
    return [](QWidget* w) {
        ASSERT_TRUE(qobject_cast<QMessageBox*>(w));
        QTest::keyClick(w, Qt::Key_Escape);
    };
}

bool waitFor(const std::function<bool()>& condition, int ms = frame_test::waitTimeoutMs)
{
    return frame_test::waitFor(condition, ms);
}

// Sets the file's modification time a minute back and returns it: a write from now on shows.
QDateTime backdate(const QString& name)
{
    QFile file(name);
    const QDateTime past = QFileInfo(name).lastModified().addSecs(-60);
    EXPECT_TRUE(file.open(QIODevice::ReadWrite)) << name.toStdString();
    EXPECT_TRUE(file.setFileTime(past, QFileDevice::FileModificationTime)) << name.toStdString();
    file.close();
    return QFileInfo(name).lastModified();
}

QString msgOf(const char* key, const QString& file = QString())
{
    QString text = Vqt::translate(key);
    if (!file.isEmpty())
        text = text.arg(file);
    return text + "  ";
}

std::string nameOf(Vyk3dApp::IImage* image)
{
    Vcom::IName* name = nullptr;
    if (!image || !image->QueryInterface(Vcom::IID_IName, reinterpret_cast<void**>(&name)))
        return std::string();
    const std::string text = VqtString(name->getName()).toQString().toStdString();
    name->Release();
    return text;
}

// The names of the document's images in list order.
std::vector<std::string> namesOf(VDocument* doc)
{
    std::vector<std::string> names;
    for (int i = 0; i < doc->imageList()->count(); ++i)
        names.push_back(nameOf(doc->imageList()->at(i)));
    return names;
}

// The BGRA bytes of an image (the fourth byte the mask byte).
std::vector<uint8_t> pixelsOf(Vyk3dApp::IImage* image)
{
    std::vector<uint8_t> bytes;
    if (const Vyk3dApp::PixelLoan pixels(dynamic_cast<Vyk3dApp::IImageData*>(image)); pixels)
        bytes.assign(pixels->pixels, pixels->pixels + size_t(pixels->width) * pixels->height * 4);
    return bytes;
}

std::vector<uint8_t> maskOf(Vyk3dApp::IImage* image, int bit)
{
    std::vector<uint8_t> bytes;
    VykImage* plane = image ? image->maskPlane(bit) : nullptr;
    if (plane)
        bytes.assign(plane->pixels, plane->pixels + size_t(plane->width) * plane->height);
    vyk_image_free(plane);
    return bytes;
}

// A photograph of 64 x 48 with a colour of its own and, with alpha, the object in a rectangle.
QImage photo(int seed, bool withAlpha = false)
{
    QImage image(64, 48, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool object = x >= 16 && x < 40 && y >= 8 && y < 32;
            image.setPixel(x, y,
                qRgba((x * 4 + seed * 40) & 255, (y * 5 + seed * 20) & 255, (seed * 70) & 255,
                    withAlpha && !object ? 0 : 255));
        }
    }
    return image;
}

void paintRect(Vyk3dApp::IImage* image, const QRect& rect, int bit)
{
    auto* painter = dynamic_cast<Vyk3dApp::IImagePaint*>(image);
    ASSERT_TRUE(painter);
    painter->beginPaint();
    VMaskRectOp op(rect, false, bit);
    painter->paint(&op);
    painter->endPaint();
}

class FileCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame_test::loadApplication();
        VqtApp::instance()->settings()->clear();
        VqtApp::instance()->settings()->setPreference(VqtPrefShowSplash, false);
        // New would otherwise wait in the start-choice dialog.
        VqtApp::instance()->settings()->setPreference(VqtPrefShowStartChoice, false);
        dir_ = vqt_test::scratchDir(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }

    // A window on the settings the test wrote since.
    static std::unique_ptr<VMainWindow> start()
    {
        return frame_test::openMainWindow(frame_test::WindowSetup().keepingSettings());
    }

    QString path(const QString& name) const { return dir_ + "/" + name; }

    // No file hooks but the start choice's, which only counts its offers.
    static void countStartChoices(VMainWindow& window, int* offered)
    {
        window.fileHooks() = VFileHooks();
        window.fileHooks().makeStartChoice = [offered](QWidget*, const QList<QAction*>&, const QStringList&) {
            ++*offered;
            return static_cast<QDialog*>(nullptr);
        };
    }

    // A project file of n images written by a document of its own.
    QString project(const QString& name, int images)
    {
        VDocument doc;
        for (int i = 0; i < images; ++i)
            doc.addImage(photo(i), QString("img%1").arg(i));
        EXPECT_TRUE(doc.save(path(name)));
        return path(name);
    }

    QString dir_;
};

TEST_F(FileCommands, PhotographsSavedAsAProjectComeBackThroughTheRecentFiles)
{
    auto window = start();
    VDocument* doc = window->document();
    VImageList* list = doc->imageList();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(photo(i).convertToFormat(QImage::Format_RGB32).save(path(QString("p%1.jpg").arg(i))));
    {
        DialogScript script({ typeFiles(dir_, { "p0.jpg", "p1.jpg", "p2.jpg" }) });
        window->fileCommands()->openImages();
        EXPECT_EQ(script.shown(), 1);
    }
    ASSERT_TRUE(waitFor([&] { return list->count() == 3; }));
    EXPECT_EQ(window->centralWidget()->findChild<QWidget*>("workArea")->isVisible(), true);
    paintRect(list->at(1), QRect(3, 4, 10, 12), 0);
    paintRect(list->at(2), QRect(20, 10, 30, 30), 0);
    list->setCurrent(1);
    doc->setModified(true);

    std::vector<std::string> names;
    std::vector<std::vector<uint8_t>> masks;
    for (int i = 0; i < 3; ++i) {
        names.push_back(nameOf(list->at(i)));
        masks.push_back(maskOf(list->at(i), 0));
    }

    // A never-saved project asks for a name; the extension is added, the caption shows the name.
    int progress = 0;
    QObject::connect(doc, &VDocument::progressEnter, [&] { ++progress; });
    const QString file = path("scan.v3d");
    {
        DialogScript script({ typeFile(path("scan")) });
        EXPECT_TRUE(window->save());
        EXPECT_EQ(script.unexpected(), 0);
    }
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_EQ(window->projectFile(), file);
    EXPECT_TRUE(window->windowTitle().contains(file));
    EXPECT_FALSE(doc->isModified());
    EXPECT_GT(progress, 0);

    // Save As over an existing file asks first: No keeps the file, Yes writes it.
    const QByteArray before = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    list->setCurrent(2);
    {
        DialogScript script({ typeFile(file), answerBox(QMessageBox::No) });
        EXPECT_FALSE(window->saveAs());
        EXPECT_EQ(script.shown(), 2);
    }
    QFile same(file);
    same.open(QIODevice::ReadOnly);
    EXPECT_EQ(same.readAll(), before);
    list->setCurrent(1);
    {
        DialogScript script({ typeFile(file), answerBox(QMessageBox::Yes) });
        EXPECT_TRUE(window->saveAs());
    }

    // New, then the first of the recent files (its number in the open menu) reopens the project as
    // it was.
    window->resetNew();
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(window->projectFile().isEmpty());
    EXPECT_EQ(window->windowTitle(), VqtApp::instance()->appName());
    progress = 0;
    QMenu* recent = nullptr;
    for (QMenu* m : window->findChildren<QMenu*>()) {
        if (m->title() == Vqt::translate("GUI_Menubar:RecentFiles_PUT"))
            recent = m;
    }
    ASSERT_TRUE(recent);
    recent->popup(window->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(recent));
    QTest::keyClick(recent, Qt::Key_1);
    ASSERT_TRUE(waitFor([&] { return list->count() == 3; }));
    EXPECT_GT(progress, 0);
    EXPECT_EQ(window->projectFile(), file);
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_FALSE(doc->isModified());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(nameOf(list->at(i)), names[i]) << i;
        EXPECT_EQ(maskOf(list->at(i), 0), masks[i]) << i;
    }
}

TEST_F(FileCommands, UnsavedImagesAskBeforeTheyAreReplaced)
{
    const QString other = project("other.v3d", 2);
    auto window = start();
    VDocument* doc = window->document();
    VImageList* list = doc->imageList();
    doc->addImage(photo(5), "mine");
    ASSERT_TRUE(doc->isModified());

    // Escape is Cancel: nothing is replaced, nothing opened.
    {
        DialogScript script({ escapeBox() });
        window->resetNew();
        EXPECT_EQ(script.shown(), 1);
        EXPECT_EQ(script.texts().value(0), msgOf("ACN_Save:SaveChanges_MSG"));
    }
    EXPECT_EQ(list->count(), 1);
    {
        DialogScript script({ answerBox(QMessageBox::Cancel) });
        window->open(other);
    }
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(nameOf(list->at(0)), "mine");
    EXPECT_TRUE(window->projectFile().isEmpty());

    // Yes whose save is cancelled keeps the document too.
    {
        DialogScript script({ answerBox(QMessageBox::Yes), cancelDialog() });
        window->open(other);
        EXPECT_EQ(script.shown(), 2);
    }
    EXPECT_EQ(list->count(), 1);
    EXPECT_TRUE(doc->isModified());

    // No discards the images.
    {
        DialogScript script({ answerBox(QMessageBox::No) });
        window->open(other);
    }
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(window->projectFile(), other);

    // A loaded, unchanged project replaces without a question.
    {
        DialogScript script({});
        window->resetNew();
        EXPECT_EQ(script.shown(), 0);
    }
    EXPECT_EQ(list->count(), 0);
}

TEST_F(FileCommands, ClosingAsksThenStoresTheRecentFiles)
{
    const QString a = project("a.v3d", 1);
    auto window = start();
    window->open(a);
    window->document()->addImage(photo(1), "new");
    VqtSettings* settings = VqtApp::instance()->settings();

    struct Case {
        const char* what;
        std::vector<Handler> answers;
        // The project's folder is gone while saving, so that the save fails.
        bool breakFolder;
        bool closes;
    };
    const Case cases[] = {
        { "cancel", { answerBox(QMessageBox::Cancel) }, false, false },
        { "escape", { escapeBox() }, false, false },
        { "save fails", { answerBox(QMessageBox::Yes), answerBox(QMessageBox::Ok) }, true, false },
        { "discard", { answerBox(QMessageBox::No) }, false, true },
    };
    for (const Case& c : cases) {
        settings->remove("/Recent_Files");
        if (c.breakFolder)
            QDir(dir_).removeRecursively();
        DialogScript script({});
        for (const Handler& h : c.answers)
            script.add(h);
        const bool closed = window->close();
        if (c.breakFolder) {
            EXPECT_EQ(script.texts().value(1), msgOf("ACN_Save:Failed_ERR", a));
            EXPECT_TRUE(window->document()->isModified());
            QDir().mkpath(dir_);
        }
        EXPECT_EQ(script.shown(), int(c.answers.size())) << c.what;
        EXPECT_EQ(closed, c.closes) << c.what;
        EXPECT_EQ(window->isVisible(), !c.closes) << c.what;
        EXPECT_EQ(window->document()->imageList()->count(), 2) << c.what;
        EXPECT_EQ(settings->contains("/Recent_Files"), c.closes) << c.what;
    }
    EXPECT_EQ(settings->value("/Recent_Files").toStringList(), QStringList({ a }));
}

// Quitting while a photograph's read hangs (a file on a stalled network folder) asks about the
// photographs that load, as New does; answered No, the window and its document end while the read
// still hangs: it goes on alone, and ends later without anything of the window left to reach.
TEST_F(FileCommands, QuittingWhileAPhotographHangsEndsTheWindowWithoutWaitingForIt)
{
    const QString source = path("source.png");
    ASSERT_TRUE(photo(0).save(source));
    const QString heldPhoto = path("held.png");
    auto window = start();
    // After the window, so that should a check fail the read ends before the window does.
    pipeline_test::HeldFile held(heldPhoto, source);
    ASSERT_TRUE(held.made());
    window->openImages({ heldPhoto });
    ASSERT_TRUE(waitFor([&] { return held.opened(); }));

    DialogScript script({ answerBox(QMessageBox::No) });
    bool closed = false;
    const bool returned = pipeline_test::returnsWhileHeld(held, [&] {
        closed = window->close();
        window.reset();
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(script.texts(), QStringList({ msgOf("ACN_Save:SaveChanges_MSG") }));
    ASSERT_TRUE(returned) << "the window's end waited for the read";
    EXPECT_EQ(VWorkerThread::loadThreads(), 1);

    ASSERT_TRUE(held.release());
    EXPECT_TRUE(waitFor([] { return VWorkerThread::loadThreads() == 0; }));
}

// What the window and its document show of the open project.
struct ProjectState {
    std::vector<Vyk3dApp::IImage*> images;
    std::vector<std::string> names;
    int current = 0;
    bool modified = false;
    int commands = 0;
    float zoom = 0;
    QString projectFile;
    QString caption;
    QStringList recent;
    bool workArea = false;

    explicit ProjectState(VMainWindow* window)
    {
        VDocument* doc = window->document();
        for (int i = 0; i < doc->imageList()->count(); ++i) {
            images.push_back(doc->imageList()->at(i));
            names.push_back(nameOf(doc->imageList()->at(i)));
        }
        current = doc->imageList()->currentIndex();
        modified = doc->isModified();
        commands = int(doc->undoStack()->undoCommands().size());
        zoom = doc->zoom();
        projectFile = window->projectFile();
        caption = window->windowTitle();
        recent = window->recentFiles();
        workArea = window->centralWidget()->findChild<QWidget*>("workArea")->isVisible();
    }
    bool operator==(const ProjectState&) const = default;
};

// Runs act once, in the middle of the document's next load or save: at its nth progress report.
void duringProgress(VDocument* doc, std::function<void()> act, int nth = 1)
{
    auto pending = std::make_shared<std::function<void()>>(std::move(act));
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto left = std::make_shared<int>(nth);
    *connection = QObject::connect(doc, &VDocument::progressPercent, [pending, connection, left](double) {
        if (--*left > 0)
            return;
        QObject::disconnect(*connection);
        (*pending)();
    });
}

// Runs act once, when the document's next operation has put up its progress dialog.
void onProgressShown(VDocument* doc, std::function<void()> act)
{
    auto pending = std::make_shared<std::function<void()>>(std::move(act));
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(doc, &VDocument::progressEnter, [pending, connection] {
        QObject::disconnect(*connection);
        (*pending)();
    });
}

// Clicks the progress dialog's Cancel as the user would, once the dialog shows.
void clickCancel(VMainWindow* window)
{
    auto* dialog = window->findChild<QProgressDialog*>("progDlg");
    ASSERT_TRUE(dialog);
    dialog->show();
    auto* cancel = dialog->findChild<QPushButton*>();
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
}

// A project that does not load leaves the open one as it was, and the message says why.
TEST_F(FileCommands, FailedOpenKeepsTheOpenProject)
{
    const QString good = project("good.v3d", 2);
    QFile source(good);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    QByteArray noise(4000, 0);
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) >> 3);
    struct Case {
        const char* name;
        QByteArray content;
        bool write;
        const char* reason;
    };
    const Case cases[] = {
        { "noise.v3d", noise, true, "ACN_Open:NotProject_ERR" },
        { "empty.v3d", QByteArray(), true, "ACN_Open:NotProject_ERR" },
        { "half.v3d", bytes.left(bytes.size() / 2), true, "ACN_Open:Damaged_ERR" },
        { "missing.v3d", QByteArray(), false, "ACN_Open:Unreadable_ERR" },
    };
    auto window = start();
    window->open(good);
    VDocument* doc = window->document();
    ASSERT_EQ(doc->imageList()->count(), 2);
    doc->imageList()->setCurrent(1);
    // The image list fits the first image once the events have run.
    frame_test::settle();
    ASSERT_FALSE(doc->isModified());
    const ProjectState before(window.get());
    for (const Case& c : cases) {
        const QString file = path(c.name);
        if (c.write) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.content);
        }
        QString reason = Vqt::translate(c.reason);
        if (std::string(c.reason) == "ACN_Open:Damaged_ERR") {
            VDocument probe;
            VProjectLoadResult result;
            ASSERT_FALSE(probe.open(file, &result));
            ASSERT_EQ(result.outcome, VProjectLoadResult::Damaged);
            reason = reason.arg(result.record).arg(result.offset);
        }
        DialogScript script({ answerBox(QMessageBox::Ok) });
        window->open(file);
        EXPECT_EQ(script.texts(), QStringList({ Vqt::translate("ACN_Open:Failed_ERR").arg(file) + "\n" + reason + "  " }))
            << c.name;
        EXPECT_TRUE(ProjectState(window.get()) == before) << c.name;
        EXPECT_EQ(doc->imageList()->at(1)->width(), 64) << c.name;
    }
}

// The progress dialog's Cancel stops a load, and the open project stays; it stops a save, and the
// old file stays. Neither is reported as a failure.
TEST_F(FileCommands, CancelStopsLoadAndSave)
{
    const QString big = project("big.v3d", 6);
    const QString mine = project("mine.v3d", 2);
    auto window = start();
    VDocument* doc = window->document();
    window->open(mine);
    ASSERT_EQ(doc->imageList()->count(), 2);
    frame_test::settle();
    ASSERT_FALSE(doc->isModified());
    const ProjectState before(window.get());
    {
        DialogScript script({});
        duringProgress(doc, [&] { clickCancel(window.get()); });
        window->open(big);
        EXPECT_EQ(script.shown(), 0);
    }
    EXPECT_TRUE(ProjectState(window.get()) == before);
    EXPECT_EQ(window->statusBar()->currentMessage(), Vqt::translate("ACN_Open:Abort_SBT"));
    EXPECT_TRUE(window->findChildren<QProgressDialog*>("progDlg").isEmpty());

    QFile file(mine);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();
    doc->addImage(photo(7), "added");
    ASSERT_TRUE(doc->isModified());
    {
        DialogScript script({});
        duringProgress(doc, [&] { clickCancel(window.get()); });
        EXPECT_FALSE(window->save());
        EXPECT_EQ(script.shown(), 0);
    }
    EXPECT_TRUE(doc->isModified());
    EXPECT_EQ(window->statusBar()->currentMessage(), Vqt::translate("ACN_SaveAs:Abort_SBT"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), saved);
    EXPECT_EQ(QDir(dir_).entryList(QDir::Files), QStringList({ "big.v3d", "mine.v3d" }));

    // Uncancelled, both go through.
    EXPECT_TRUE(window->save());
    EXPECT_FALSE(doc->isModified());
    window->open(big);
    EXPECT_EQ(doc->imageList()->count(), 6);
}

// A photograph whose read never returns (a named pipe nobody writes) does not hold the save: Cancel
// in the save's wait asks, naming it, whether to save without it, and Yes saves the photographs
// that arrived (those queued behind it that were read by then among them); the status bar's Cancel
// ends its load, and the save after it does not wait. Either way the project is then saved whole,
// and Ctrl+Q ends the window at once.
TEST_F(FileCommands, APhotographThatHangsIsLeftOutOfTheSaveAndTheWindowEnds)
{
    const QString source = path("source.png");
    ASSERT_TRUE(photo(0).save(source));
    const QString arrived = path("arrived.png");
    ASSERT_TRUE(photo(1).save(arrived));
    const QString heldPhoto = path("held.png");
    const QString leftOut = msgOf("ACN_Save:WithoutLoading_MSG", "held.png");
    // Eleven photographs queued behind the held one: the question names ten and counts the rest.
    QStringList behind;
    QStringList named { "held.png" };
    for (int i = 0; i < 11; ++i) {
        behind << path(QString("behind%1.png").arg(i, 2, 10, QLatin1Char('0')));
        ASSERT_TRUE(photo(2).save(behind.back()));
        if (i < 9)
            named << QFileInfo(behind.back()).fileName();
    }
    named << Vqt::translate("ACN_Save:MoreLoading_MSG").arg(2);
    const QString manyLeftOut = msgOf("ACN_Save:WithoutLoading_MSG", named.join("\n"));

    struct Case {
        const char* what;
        // The status bar's Cancel before the save.
        bool cancelLoad;
        // Ctrl+Q first, which asks about the unsaved photographs and saves them.
        bool quitFirst;
        // Whether the save's wait is cancelled, the question answered Yes.
        bool cancelWait;
        // Photographs queued behind the held one.
        QStringList behind;
        QStringList texts;
    };
    const Case cases[] = {
        { "Ctrl+S", false, false, true, {}, { leftOut } },
        { "Ctrl+Q, Yes", false, true, true, {}, { msgOf("ACN_Save:SaveChanges_MSG"), leftOut } },
        { "status bar's Cancel, Ctrl+S", true, false, false, {}, {} },
        { "Ctrl+S, many loading", false, false, true, behind, { manyLeftOut } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QString("scan%1.v3d").arg(&c - cases));
        auto window = start();
        VDocument* doc = window->document();
        // The pipeline's progress reaches the status bar, as in the program.
        doc->workerThread()->setEventReceiver(window.get());
        window->raise();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), frame_test::windowTimeoutMs));
        window->openImages({ arrived });
        ASSERT_TRUE(waitFor([&] { return doc->imageList()->count() == 1; }));
        // After the window, so that should a check fail the read ends before the window does.
        pipeline_test::HeldFile held(heldPhoto, source);
        ASSERT_TRUE(held.made());
        window->openImages(QStringList { heldPhoto } + c.behind);
        ASSERT_TRUE(waitFor([&] { return held.opened(); }));
        EXPECT_EQ(doc->loadingImages(), QStringList { heldPhoto } + c.behind);

        if (c.cancelLoad) {
            auto* cancel = window->findChild<QPushButton*>("cancelButton");
            ASSERT_TRUE(cancel);
            ASSERT_TRUE(waitFor([&] { return cancel->isVisible(); }));
            QTest::mouseClick(cancel, Qt::LeftButton);
            ASSERT_TRUE(waitFor([&] { return !doc->isLoadingImages(); }));
        }
        DialogScript script({});
        if (c.quitFirst)
            script.add(answerBox(QMessageBox::Yes));
        script.add(typeFile(file));
        if (c.cancelWait) {
            script.add(answerBox(QMessageBox::Yes));
            duringProgress(doc, [&] { clickCancel(window.get()); });
        }
        // Should the save wait for the read after all, the read is let go in the end.
        const bool returned = pipeline_test::returnsWhileHeld(held,
            [&] { QTest::keyClick(window.get(), c.quitFirst ? Qt::Key_Q : Qt::Key_S, Qt::ControlModifier); });
        ASSERT_TRUE(returned) << "the save waited for the read";
        EXPECT_EQ(script.texts(), c.texts);
        EXPECT_EQ(script.unexpected(), 0);
        EXPECT_EQ(window->projectFile(), file);
        EXPECT_FALSE(doc->isLoadingImages());
        EXPECT_FALSE(doc->isModified());
        {
            // The photograph that arrived first, then those behind the held one that were read
            // by the cancel, in queue order; never the held one.
            const std::vector<std::string> names = namesOf(doc);
            std::vector<std::string> candidates { "arrived.png" };
            for (const QString& file : c.behind)
                candidates.push_back(QFileInfo(file).fileName().toStdString());
            ASSERT_FALSE(names.empty());
            EXPECT_EQ(names.front(), "arrived.png");
            bool inOrder = true;
            auto next = candidates.begin();
            for (const std::string& name : names) {
                next = std::find(next, candidates.end(), name);
                inOrder = inOrder && next != candidates.end();
                if (next != candidates.end())
                    ++next;
            }
            EXPECT_TRUE(inOrder) << ::testing::PrintToString(names);
            VDocument saved;
            ASSERT_TRUE(saved.open(file));
            EXPECT_EQ(namesOf(&saved), names);
        }

        // The project is saved whole: Ctrl+Q asks nothing and ends the window, which does not
        // wait for the read either. The key reaches the window's command only in the active
        // window, which the save's dialogs left (the focus comes back late, or not at all without
        // a window manager); the window is hidden once the key is handled.
        if (!c.quitFirst) {
            DialogScript none({});
            window->activateWindow();
            QApplication::setActiveWindow(window.get());
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), frame_test::windowTimeoutMs));
            QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
            EXPECT_TRUE(waitFor([&] { return !window->isVisible(); }));
            EXPECT_EQ(none.shown(), 0);
        } else {
            EXPECT_TRUE(waitFor([&] { return !window->isVisible(); }));
        }
        ASSERT_TRUE(pipeline_test::returnsWhileHeld(held, [&] { window.reset(); }))
            << "the window's end waited for the read";
        // The reads beside it, left behind too, end on their own.
        EXPECT_TRUE(waitFor([] { return VWorkerThread::loadThreads() == 1; }))
            << VWorkerThread::loadThreads() << " threads for one read";
        ASSERT_TRUE(held.release());
        EXPECT_TRUE(waitFor([] { return VWorkerThread::loadThreads() == 0; }));
    }
}

// The status bar's Cancel while a photograph's read hangs (a named pipe nobody writes) keeps every
// photograph read by then, also those opened behind the one that hangs, with it or while it hung,
// and the status bar names the file it did not load; the message outlasts the end of the load's
// progress.
TEST_F(FileCommands, TheStatusBarsCancelKeepsThePhotographsReadAndNamesTheOneLeftOut)
{
    // The held read takes one of the worker's reads at once; the files behind it need another.
    if (vyk_cpu_count() < 2)
        GTEST_SKIP() << "one processor only";
    const QString source = path("source.png");
    ASSERT_TRUE(photo(0).save(source));
    const QString heldPhoto = path("held.png");
    QStringList behind;
    std::vector<std::string> names;
    for (int i = 1; i <= 5; ++i) {
        behind << path(QString("p%1.png").arg(i, 2, 10, QLatin1Char('0')));
        ASSERT_TRUE(photo(i).save(behind.back()));
        names.push_back(QFileInfo(behind.back()).fileName().toStdString());
    }
    auto window = start();
    VDocument* doc = window->document();
    // The pipeline's progress reaches the status bar, as in the program.
    doc->workerThread()->setEventReceiver(window.get());
    // After the window, so that should a check fail the read ends before the window does.
    pipeline_test::HeldFile held(heldPhoto, source);
    ASSERT_TRUE(held.made());
    window->openImages(QStringList { heldPhoto } + behind.mid(0, 2));
    ASSERT_TRUE(waitFor([&] { return held.opened(); }));
    window->openImages(behind.mid(2));
    auto* cancel = window->findChild<QPushButton*>("cancelButton");
    ASSERT_TRUE(cancel);
    QStatusBar* bar = window->statusBar();
    // The load tells of the last file once its read is under way; then the five behind the held
    // one have been read once only the held read's thread is left.
    ASSERT_TRUE(waitFor(
        [&] { return bar->currentMessage().contains("p05.png") && VWorkerThread::loadThreads() == 1; }));
    ASSERT_TRUE(cancel->isVisible());
    EXPECT_EQ(doc->imageList()->count(), 0);

    QTest::mouseClick(cancel, Qt::LeftButton);
    const QString told = Vqt::translate("ACN_OpenImages:NotLoaded_SBT").arg("held.png");
    ASSERT_TRUE(told.contains("held.png")) << told.toStdString();
    bool ended = false;
    ASSERT_TRUE(pipeline_test::returnsWhileHeld(held, [&] {
        ended = waitFor(
            [&] { return !doc->isLoadingImages() && !cancel->isVisible() && bar->currentMessage() == told; });
    })) << "the load waited for the read";
    EXPECT_TRUE(ended) << bar->currentMessage().toStdString();
    EXPECT_EQ(namesOf(doc), names);
    EXPECT_EQ(VWorkerThread::loadThreads(), 1);
    frame_test::settle();
    EXPECT_EQ(bar->currentMessage(), told);

    ASSERT_TRUE(pipeline_test::returnsWhileHeld(held, [&] { window.reset(); }));
    ASSERT_TRUE(held.release());
    EXPECT_TRUE(waitFor([] { return VWorkerThread::loadThreads() == 0; }));
}

// Opening a project leaves it unmodified, also once the image list has fitted the first image
// to the work view: New straight after asks nothing. The user's own zoom still marks it.
TEST_F(FileCommands, AnOpenedProjectIsUnmodifiedUntilTheUserChangesIt)
{
    const QString file = project("open.v3d", 2);
    auto window = start();
    VDocument* doc = window->document();
    window->open(file);
    ASSERT_EQ(doc->imageList()->count(), 2);
    EXPECT_FALSE(doc->isModified());
    // When the work view's size settles only after the open (the window manager places a new
    // window late), the image list's fit, once the events have run, finds another zoom than the
    // open's own fit did. The zoom is put off the fit to have that here on every platform.
    doc->setZoom(0.5f);
    doc->setModified(false);
    ASSERT_TRUE(waitFor([&] { return doc->zoom() != 0.5f; }));
    frame_test::settle();
    EXPECT_FALSE(doc->isModified());
    {
        DialogScript script({ answerBox(QMessageBox::Cancel) });
        window->resetNew();
        EXPECT_EQ(script.shown(), 0);
    }
    EXPECT_EQ(doc->imageList()->count(), 0);
    EXPECT_TRUE(window->projectFile().isEmpty());

    window->open(file);
    frame_test::settle();
    ASSERT_FALSE(doc->isModified());
    ASSERT_TRUE(window->action(ZoomOut)->isEnabled());
    window->action(ZoomOut)->trigger();
    EXPECT_TRUE(doc->isModified());
    {
        DialogScript script({ answerBox(QMessageBox::Cancel) });
        window->resetNew();
        EXPECT_EQ(script.texts(), QStringList({ msgOf("ACN_Save:SaveChanges_MSG") }));
    }
    EXPECT_EQ(doc->imageList()->count(), 2);
}

// New and Open leave no view, tool or list of the window holding a photograph of the project they
// replace by the time they return: the document gives the freed memory back to the system then,
// and pixels let go of later would stay with the process.
TEST_F(FileCommands, NewAndOpenLeaveNothingHoldingTheOldPhotographs)
{
    const QString first = project("first.v3d", 3);
    const QString second = project("second.v3d", 2);
    auto window = start();
    VDocument* doc = window->document();
    // Every step's view shown with a photograph current that is not the first.
    const auto showEverything = [&] {
        doc->imageList()->setCurrent(1);
        for (int step : { 0, 1, 2, 3, 0 }) {
            doc->setStep(step);
            frame_test::settle();
        }
        doc->setModified(false);
    };

    window->open(first);
    ASSERT_EQ(doc->imageList()->count(), 3);
    showEverything();
    {
        const pipeline_test::HeldImages held = pipeline_test::holdImages(*doc);
        window->resetNew();
        ASSERT_EQ(doc->imageList()->count(), 0);
        EXPECT_EQ(pipeline_test::keptElsewhere(held), 0) << "after New";
    }

    window->open(first);
    showEverything();
    {
        const pipeline_test::HeldImages held = pipeline_test::holdImages(*doc);
        window->open(second);
        ASSERT_EQ(doc->imageList()->count(), 2);
        EXPECT_EQ(pipeline_test::keptElsewhere(held), 0) << "after Open";
    }
}

// Cancel while a numbered series is written stops before the next image: the files written so
// far stay, the rest are not written, the status bar says so and no failure is shown. The
// document does not change. The next series is written whole.
TEST_F(FileCommands, CancelStopsTheNumberedSeriesAfterTheImagesWritten)
{
    auto window = start();
    VDocument* doc = window->document();
    for (int i = 0; i < 3; ++i)
        doc->addImage(photo(i, true), QString("img%1").arg(i));
    doc->setModified(false);
    const QStringList filters = Vqt::translate("ACN_SaveImages:Filter").split('\n');
    const QString base = path("series");
    {
        DialogScript script({ typeFile(base, filters[2]) });
        // The second report comes as the second image begins.
        duringProgress(
            doc, [&] { clickCancel(window.get()); }, 2);
        window->saveImages();
        EXPECT_EQ(script.shown(), 1);
    }
    EXPECT_EQ(window->statusBar()->currentMessage(), Vqt::translate("ACN_SaveImages:Abort_SMT"));
    EXPECT_TRUE(window->findChildren<QProgressDialog*>("progDlg").isEmpty());
    EXPECT_EQ(QDir(dir_).entryList(QDir::Files), QStringList({ "series001.png" }));
    EXPECT_EQ(QImageReader(base + "001.png").size(), QSize(64, 48));
    EXPECT_EQ(doc->imageList()->count(), 3);
    EXPECT_FALSE(doc->isModified());

    {
        // One of the names exists: the question comes first.
        DialogScript script({ typeFile(base, filters[2]), answerBox(QMessageBox::Yes) });
        window->saveImages();
        EXPECT_EQ(script.shown(), 2);
    }
    EXPECT_EQ(QDir(dir_).entryList(QDir::Files),
        QStringList({ "series001.png", "series002.png", "series003.png" }));
}

// Cancel during an image or mask export keeps the file that was there and says so in the status
// bar; a file that cannot be written is still a failure in a box.
TEST_F(FileCommands, CancelledExportsKeepTheFileAndSayItInTheStatusBar)
{
    auto window = start();
    VDocument* doc = window->document();
    doc->addImage(photo(3, true), "shown");
    doc->imageList()->setCurrent(0);
    doc->setModified(false);
    const QStringList filters = Vqt::translate("ACN_SaveImages:Filter").split('\n');
    struct Case {
        void (VFileCommands::*command)();
        const char* abort;
        const char* failed;
    };
    const Case cases[] = {
        { &VFileCommands::exportImage, "ACN_ExportImage:Abort_SBT", "ACN_ExportImage:Failed_ERR" },
        { &VFileCommands::exportMask, "ACN_ExportMask:Abort_SBT", "ACN_ExportMask:Failed_ERR" },
    };
    const QString file = path("out.png");
    for (const Case& c : cases) {
        {
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("an older file");
        }
        window->statusBar()->clearMessage();
        {
            DialogScript script({ typeFile(file, filters[2]), answerBox(QMessageBox::Yes) });
            onProgressShown(doc, [&] { clickCancel(window.get()); });
            (window->fileCommands()->*c.command)();
            EXPECT_EQ(script.shown(), 2) << c.abort;
        }
        EXPECT_EQ(window->statusBar()->currentMessage(), Vqt::translate(c.abort));
        EXPECT_TRUE(window->findChildren<QProgressDialog*>("progDlg").isEmpty());
        QFile kept(file);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "an older file") << c.abort;
        kept.close();
        EXPECT_EQ(QDir(dir_).entryList(QDir::Files), QStringList({ "out.png" })) << c.abort;

        // A folder that is gone once the name was chosen fails, also right after a cancel.
        const QString gone = path("gone");
        const QString nowhere = gone + "/out.png";
        ASSERT_TRUE(QDir().mkpath(gone));
        {
            DialogScript script({ [&](QWidget* dialog) {
                                     typeFile(nowhere, filters[2])(dialog);
                                     QDir(gone).removeRecursively();
                                 },
                answerBox(QMessageBox::Ok) });
            (window->fileCommands()->*c.command)();
            EXPECT_EQ(script.shown(), 2) << c.failed;
            EXPECT_EQ(script.texts(), QStringList({ msgOf(c.failed, nowhere) })) << c.failed;
        }

        // Not cancelled, the export replaces the file.
        {
            DialogScript script({ typeFile(file, filters[2]), answerBox(QMessageBox::Yes) });
            (window->fileCommands()->*c.command)();
            EXPECT_EQ(script.shown(), 2) << c.abort;
        }
        EXPECT_EQ(QImageReader(file).size(), QSize(64, 48)) << c.abort;
    }
    EXPECT_EQ(doc->imageList()->count(), 1);
    EXPECT_FALSE(doc->isModified());
}

// The File menu's entry showing the key's text; null when there is none.
QAction* fileMenuEntry(VMainWindow* window, const char* key)
{
    QMenu* file = window->menuBar()->actions().first()->menu();
    for (QAction* entry : file ? file->actions() : QList<QAction*>()) {
        if (entry->text() == Vqt::translate(key))
            return entry;
    }
    return nullptr;
}

// The tool button of an action on the window's tool bars.
QToolButton* toolButtonOf(VMainWindow* window, QAction* action)
{
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action)))
            return button;
    }
    return nullptr;
}

// While a load or save runs, clicks and keys do not reach the window's commands: nothing runs in
// the middle of it.
TEST_F(FileCommands, InputIsHeldBackDuringLoadAndSave)
{
    const QString first = project("first.v3d", 3);
    const QString second = project("second.v3d", 4);
    auto window = start();
    VDocument* doc = window->document();
    window->open(first);
    window->raise();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), frame_test::windowTimeoutMs));
    frame_test::settle();
    ASSERT_FALSE(doc->isModified());

    QAction* zoomOut = window->action(ZoomOut);
    ASSERT_TRUE(zoomOut && zoomOut->isEnabled());
    QToolButton* button = toolButtonOf(window.get(), zoomOut);
    ASSERT_TRUE(button);
    int zooms = 0;
    QObject::connect(zoomOut, &QAction::triggered, [&] { ++zooms; });
    int operations = 0;
    QObject::connect(doc, &VDocument::progressEnter, [&] { ++operations; });
    // A click on Zoom Out and Ctrl+1 (the first work step) while the operation runs.
    auto interfere = [&] {
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(window.get(), Qt::Key_1, Qt::ControlModifier);
    };

    duringProgress(doc, interfere);
    window->open(second);
    EXPECT_EQ(doc->imageList()->count(), 4);
    EXPECT_EQ(window->projectFile(), second);
    EXPECT_EQ(zooms, 0);
    EXPECT_EQ(operations, 1);

    const float zoom = doc->zoom();
    const int current = doc->imageList()->currentIndex();
    duringProgress(doc, interfere);
    EXPECT_TRUE(window->save());
    EXPECT_EQ(zooms, 0);
    EXPECT_EQ(operations, 2);
    EXPECT_FLOAT_EQ(doc->zoom(), zoom);
    EXPECT_EQ(doc->imageList()->currentIndex(), current);
    EXPECT_EQ(doc->imageList()->count(), 4);

    // Afterwards the window takes input again.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(zooms, 1);
}

// A click as the window system delivers it: posted, handled when the event loop gets to it.
void postClick(QWidget* widget)
{
    const QPointF at = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(at);
    for (QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
        QCoreApplication::postEvent(widget,
            new QMouseEvent(type, at, global, Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
    }
}

// Runs the event loop until the worker has run two more passes and delivers what they posted.
void awaitPasses(VDocument* doc)
{
    const uint64_t start = doc->workerThread()->activity().passes;
    EXPECT_TRUE(waitFor([&] { return doc->workerThread()->activity().passes >= start + 2; }));
    frame_test::settle();
}

// A cancel while no load step holds a file (the pipeline busy with another step, or between its
// passes) drops the files queued and names them in the status bar, five by name and the rest
// counted; the photograph read before joins all the same.
TEST_F(FileCommands, ACancelBetweenLoadsNamesTheDroppedFilesInTheStatusBar)
{
    QStringList files;
    for (int i = 1; i <= 8; ++i) {
        files << path(QString("q%1.png").arg(i));
        ASSERT_TRUE(photo(i).save(files.back()));
    }
    auto window = start();
    VDocument* doc = window->document();
    QStatusBar* bar = window->statusBar();
    {
        // The worker begins no pass while results of the last one wait, here held back by a read
        // bracket: the files queued meanwhile stay in the queue.
        VReadBracket reading(doc);
        window->openImages({ files[0] });
        ASSERT_TRUE(waitFor([&] {
            VLocked queue(doc->lockLoadQueue());
            return queue->done() == 1 && queue->inFlight() == 0;
        }));
        window->openImages(files.mid(1));
        doc->cancel();
    }
    const QString told = Vqt::translate("ACN_OpenImages:NotLoaded_SBT")
                             .arg("q2.png, q3.png, q4.png, q5.png, q6.png "
                                 + Vqt::translate("ACN_OpenImages:MoreNotLoaded_SBT").arg(2));
    ASSERT_TRUE(told.contains("q6.png")) << told.toStdString();
    EXPECT_TRUE(waitFor([&] { return bar->currentMessage() == told && doc->imageList()->count() == 1; }))
        << bar->currentMessage().toStdString();
    awaitPasses(doc);
    EXPECT_EQ(doc->imageList()->count(), 1);
    EXPECT_EQ(nameOf(doc->imageList()->at(0)), "q1.png");
    EXPECT_FALSE(doc->isLoadingImages());
    EXPECT_EQ(bar->currentMessage(), told);
}

// Photographs still loading when the user opens a project are work the question about unsaved
// changes asks for; answered No, they stay out of the project that opens, also once they have
// loaded and wait (behind the Open dialog) to join the document.
TEST_F(FileCommands, OpeningAProjectWhilePhotographsLoadAsksAndKeepsThemOut)
{
    const QString two = project("two.v3d", 2);
    QStringList photos;
    for (int i = 0; i < 3; ++i) {
        photos << path(QString("loading%1.png").arg(i));
        ASSERT_TRUE(photo(i).save(photos.back()));
    }
    auto window = start();
    VDocument* doc = window->document();
    QAction* open = fileMenuEntry(window.get(), "ACN_Open:MIT");
    ASSERT_TRUE(open);
    window->openImages(photos);
    ASSERT_TRUE(doc->isLoadingImages());
    const auto allLoaded = [doc] {
        VLocked queue(doc->lockLoadQueue());
        return queue->isEmpty() && queue->inFlight() == 0;
    };
    const Handler chooseOnceLoaded = [&](QWidget* dialog) {
        ASSERT_TRUE(waitFor(allLoaded));
        EXPECT_EQ(doc->imageList()->count(), 0);
        EXPECT_TRUE(doc->isLoadingImages());
        typeFile(two)(dialog);
    };
    {
        DialogScript script({ chooseOnceLoaded, answerBox(QMessageBox::No) });
        open->trigger();
        EXPECT_EQ(script.shown(), 2);
        EXPECT_EQ(script.texts(), QStringList({ msgOf("ACN_Save:SaveChanges_MSG") }));
    }
    EXPECT_EQ(window->projectFile(), two);
    awaitPasses(doc);
    EXPECT_EQ(doc->imageList()->count(), 2);
    EXPECT_FALSE(doc->isLoadingImages());
    EXPECT_FALSE(doc->isModified());
}

// Yes to the question while photographs load saves them: the save waits for them under its
// progress dialog and writes them all before New empties the window, and the saved project opens
// with every one of them. None has arrived when the question comes: the first read is held until
// the save begins.
TEST_F(FileCommands, YesWhilePhotographsLoadSavesThemAll)
{
    QStringList photos;
    QStringList names;
    for (int i = 0; i < 6; ++i) {
        photos << path(QString("loading%1.png").arg(i));
        names << QString("loading%1.png").arg(i);
        ASSERT_TRUE(photo(i).save(photos.back()));
    }
    const QString source = path("source.png");
    ASSERT_TRUE(photo(0).save(source));
    auto window = start();
    VDocument* doc = window->document();
    pipeline_test::HeldFile held(photos[0], source);
    ASSERT_TRUE(held.made());
    window->openImages(photos);
    ASSERT_TRUE(waitFor([&] { return held.opened(); }));
    ASSERT_EQ(doc->imageList()->count(), 0);
    ASSERT_TRUE(doc->isLoadingImages());

    // The held read goes on once the save has begun: from then on the photographs arrive while it
    // runs, and New finds no read in flight.
    int saves = 0;
    QObject::connect(doc, &VDocument::progressEnter, [&] {
        if (saves++ == 0) {
            EXPECT_TRUE(held.release());
        }
    });
    int waits = 0;
    QObject::connect(doc, &VDocument::progressMsg,
        [&](const QString& text) { waits += text == Vqt::translate("ACN_Save:Waiting_MSG") ? 1 : 0; });
    const QString file = path("loading.v3d");
    {
        DialogScript script({ answerBox(QMessageBox::Yes), typeFile(file) });
        window->resetNew();
        EXPECT_EQ(script.shown(), 2);
        EXPECT_EQ(script.texts(), QStringList({ msgOf("ACN_Save:SaveChanges_MSG") }));
    }
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(doc->imageList()->count(), 0);
    EXPECT_FALSE(doc->isLoadingImages());

    {
        DialogScript script({});
        window->open(file);
        EXPECT_EQ(script.shown(), 0);
    }
    EXPECT_EQ(window->projectFile(), file);
    ASSERT_EQ(doc->imageList()->count(), int(photos.size()));
    for (int i = 0; i < photos.size(); ++i)
        EXPECT_EQ(nameOf(doc->imageList()->at(i)), names[i].toStdString()) << i;
}

// A click that arrives as a save ends runs after the save, never inside it: the file holds what
// the document held when saving began, and the edit leaves the project marked modified.
TEST_F(FileCommands, AClickArrivingAsASaveEndsRunsAfterTheSave)
{
    const QString file = project("three.v3d", 3);
    auto window = start();
    VDocument* doc = window->document();
    window->open(file);
    window->raise();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), frame_test::windowTimeoutMs));
    doc->addImage(photo(7), "fourth");
    frame_test::settle();
    ASSERT_EQ(doc->imageList()->count(), 4);
    QAction* undo = window->action(Undo);
    ASSERT_TRUE(undo && undo->isEnabled());
    QToolButton* button = toolButtonOf(window.get(), undo);
    ASSERT_TRUE(button);
    // A click posted at each of the save's reports, after the window has run the events of that
    // report, in place of the one posted before: the click of the last report is still queued
    // when the save's progress ends.
    int posted = 0;
    const QMetaObject::Connection late = QObject::connect(doc, &VDocument::progressPercent, [&] {
        QCoreApplication::removePostedEvents(button, QEvent::MouseButtonPress);
        QCoreApplication::removePostedEvents(button, QEvent::MouseButtonRelease);
        postClick(button);
        ++posted;
    });
    bool saved = false;
    int undosDuringSave = 0;
    QObject::connect(undo, &QAction::triggered, [&] { undosDuringSave += saved ? 0 : 1; });
    EXPECT_TRUE(window->save());
    saved = true;
    QObject::disconnect(late);
    ASSERT_GT(posted, 0);
    EXPECT_EQ(undosDuringSave, 0);
    EXPECT_FALSE(doc->isModified());
    frame_test::settle();

    VDocument written;
    ASSERT_TRUE(written.load(file));
    EXPECT_EQ(written.imageList()->count(), 4);
    // The click came after the save: it took the image out again, and the project says so.
    EXPECT_EQ(doc->imageList()->count(), 3);
    EXPECT_TRUE(doc->isModified());
}

// Save and Save As follow one rule, the photographs: not on the empty project at start (which
// would write an empty project) nor after New; with photographs, before and after saving.
TEST_F(FileCommands, SaveAndSaveAsAreEnabledByThePhotographsAlike)
{
    auto window = start();
    VDocument* doc = window->document();
    QAction* save = fileMenuEntry(window.get(), "ACN_Save:MIT");
    QAction* saveAs = fileMenuEntry(window.get(), "ACN_SaveAs:MIT");
    QAction* newProject = fileMenuEntry(window.get(), "ACN_New:MIT");
    ASSERT_TRUE(save && saveAs && newProject);
    auto both = [&](bool on) {
        return save->isEnabled() == on && saveAs->isEnabled() == on ? ::testing::AssertionSuccess()
                                                                    : ::testing::AssertionFailure()
                << "Save " << save->isEnabled() << ", Save As " << saveAs->isEnabled();
    };
    EXPECT_TRUE(both(false)) << "at start";
    // Ctrl+S on the empty project writes nothing and asks for nothing.
    {
        DialogScript script({});
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), frame_test::windowTimeoutMs));
        QTest::keySequence(window.get(), save->shortcut());
        frame_test::settle();
        EXPECT_EQ(script.shown(), 0);
    }
    newProject->trigger();
    frame_test::settle();
    EXPECT_TRUE(both(false)) << "after New";

    doc->addImage(photo(1), "one");
    EXPECT_TRUE(both(true)) << "with a photograph";
    {
        DialogScript script({ typeFile(path("saved.v3d")) });
        save->trigger();
        EXPECT_EQ(script.shown(), 1);
    }
    EXPECT_TRUE(QFileInfo::exists(path("saved.v3d")));
    EXPECT_FALSE(doc->isModified());
    EXPECT_TRUE(both(true)) << "after Save";

    newProject->trigger();
    frame_test::settle();
    EXPECT_EQ(doc->imageList()->count(), 0);
    EXPECT_TRUE(both(false)) << "after New with photographs";
}

TEST_F(FileCommands, RecentFilesNewestFirstAtMostFivePickedByTheirNumber)
{
    QStringList files;
    for (int i = 1; i <= 6; ++i)
        files << project(QString("p%1.v3d").arg(i), 0);
    auto window = start();
    for (int i = 0; i < 3; ++i)
        window->open(files[i]);
    EXPECT_EQ(window->recentFiles(), QStringList({ files[2], files[1], files[0] }));
    window->fileCommands()->openRecentFile(2);
    EXPECT_EQ(window->projectFile(), files[0]);
    EXPECT_EQ(window->recentFiles(), QStringList({ files[0], files[2], files[1] }));
    for (int i = 3; i < 6; ++i)
        window->open(files[i]);
    const QStringList five = { files[5], files[4], files[3], files[0], files[2] };
    EXPECT_EQ(window->recentFiles(), five);
    for (int outside : { -1, 5, 100 }) {
        window->fileCommands()->openRecentFile(outside);
        EXPECT_EQ(window->projectFile(), files[5]) << outside;
        EXPECT_EQ(window->recentFiles(), five) << outside;
    }

    QMenu* menu = nullptr;
    for (QMenu* m : window->findChildren<QMenu*>()) {
        if (m->title() == Vqt::translate("GUI_Menubar:RecentFiles_PUT"))
            menu = m;
    }
    ASSERT_TRUE(menu);
    // Ctrl and the digits are the work steps' keys: the entries have none of the window's keys,
    // their number picks them in the open menu.
    menu->popup(window->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    const QList<QAction*> entries = menu->actions();
    ASSERT_EQ(entries.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(entries[i]->text(), QString("&%1 %2").arg(i + 1).arg(five[i])) << i;
        EXPECT_TRUE(entries[i]->shortcut().isEmpty()) << i;
    }
    QTest::keyClick(menu, Qt::Key_3);
    EXPECT_TRUE(waitFor([&] { return window->projectFile() == files[3]; }))
        << window->projectFile().toStdString();
    EXPECT_EQ(window->recentFiles().first(), files[3]);
}

// A "&" in a path is part of the name shown, not the entry's key.
TEST_F(FileCommands, RecentFileWithAnAmpersandShowsIt)
{
    const QString file = project("black&white.v3d", 0);
    auto window = start();
    window->open(file);
    QMenu* menu = nullptr;
    for (QMenu* m : window->findChildren<QMenu*>()) {
        if (m->title() == Vqt::translate("GUI_Menubar:RecentFiles_PUT"))
            menu = m;
    }
    ASSERT_TRUE(menu);
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->iconText(), "1 " + file);
}

TEST_F(FileCommands, NumberedSeriesTakesTheTypeOfTheChosenFilter)
{
    auto window = start();
    VDocument* doc = window->document();
    for (int i = 0; i < 3; ++i)
        doc->addImage(photo(i, true), QString("img%1").arg(i));
    const QStringList filters = Vqt::translate("ACN_SaveImages:Filter").split('\n');
    ASSERT_EQ(filters.size(), 6);
    struct Case {
        int line;
        const char* extension;
        QByteArray magic;
    };
    const Case cases[] = {
        { 0, ".bmp", "BM" },
        { 1, ".jpg", "\xff\xd8\xff" },
        { 2, ".png", "\x89PNG" },
        { 3, ".psd", "8BPS" },
        { 4, ".tga", "" },
        { 5, ".tif", "II*" },
    };
    for (const Case& c : cases) {
        const QString base = path(c.line == 1 ? QString("shot") : QString("shot%1_").arg(c.line));
        DialogScript script({ typeFile(base, filters[c.line]) });
        window->saveImages();
        EXPECT_EQ(script.shown(), 1) << c.line;
        for (int n = 1; n <= 3; ++n) {
            QFile file(base + QString::asprintf("%03d", n) + c.extension);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            EXPECT_TRUE(file.read(c.magic.size() + 1).startsWith(c.magic)) << c.line;
        }
    }
    // The JPEG files read back at their size; writing them again asks once, and No keeps them.
    const QString first = path("shot001.jpg");
    EXPECT_EQ(QImageReader(first).size(), QSize(64, 48));
    // Dated back, so that a file written again would show it.
    const QDateTime written = backdate(first);
    DialogScript script({ typeFile(path("shot"), filters[1]), answerBox(QMessageBox::No) });
    window->saveImages();
    EXPECT_EQ(script.shown(), 2);
    EXPECT_EQ(QFileInfo(first).lastModified(), written);
}

TEST_F(FileCommands, ImportImageReplacesThePixelsAsOneUndoStep)
{
    auto window = start();
    VDocument* doc = window->document();
    doc->addImage(photo(1, true), "target");
    Vyk3dApp::IImage* image = doc->imageList()->at(0);
    doc->imageList()->setCurrent(0);
    const std::vector<uint8_t> original = pixelsOf(image);
    const std::vector<uint8_t> originalMask = maskOf(image, 0);

    // Alpha 255 on a disc, a faint 10 on one pixel, 0 elsewhere.
    QImage alpha = photo(7).convertToFormat(QImage::Format_ARGB32);
    std::vector<uint8_t> expectedObject(64 * 48, 0);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            int a = (x - 30) * (x - 30) + (y - 20) * (y - 20) < 150 ? 255 : 0;
            if (x == 2 && y == 3)
                a = 10;
            const QRgb p = alpha.pixel(x, y);
            alpha.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), a));
            expectedObject[size_t(y) * 64 + x] = a ? 255 : 0;
        }
    }
    ASSERT_TRUE(alpha.save(path("alpha.png")));
    ASSERT_TRUE(photo(3).convertToFormat(QImage::Format_RGB32).save(path("plain.jpg"), nullptr, 95));
    ASSERT_TRUE(photo(3).scaled(32, 24).save(path("small.png")));
    QFile junk(path("junk.png"));
    junk.open(QIODevice::WriteOnly);
    junk.write("\x89PNG not really");
    junk.close();

    // The change bits at each changed(), and whether the document was being read then.
    std::vector<std::pair<unsigned, bool>> bits;
    QObject::connect(
        doc, &VDocument::changed, [&] { bits.emplace_back(doc->changeBits(), doc->isReading()); });

    struct Case {
        const char* file;
        const char* message; // null: imported
        bool maskFromFile;
    };
    const Case cases[] = {
        { "alpha.png", nullptr, true },
        { "plain.jpg", nullptr, false },
        { "small.png", "ACN_ImportImage:BadSize_ERR", false },
        { "junk.png", "ACN_ImportImage:Failed_ERR", false },
    };
    for (const Case& c : cases) {
        bits.clear();
        DialogScript script({ typeFile(path(c.file)), answerBox(QMessageBox::Ok) });
        window->fileCommands()->importImage();
        frame_test::settle();
        if (c.message) {
            EXPECT_EQ(script.texts(), QStringList({ msgOf(c.message, path(c.file)) })) << c.file;
            EXPECT_EQ(pixelsOf(image), original) << c.file;
            EXPECT_TRUE(bits.empty()) << c.file;
            continue;
        }
        EXPECT_EQ(script.shown(), 1) << c.file;
        const std::vector<uint8_t> now = pixelsOf(image);
        ASSERT_EQ(now.size(), original.size());
        EXPECT_NE(now, original) << c.file;
        EXPECT_EQ(maskOf(image, 0), c.maskFromFile ? expectedObject : originalMask) << c.file;
        if (c.maskFromFile) {
            // Exact colours from the lossless file, the mask byte 1 or 0.
            const QRgb p = alpha.pixel(30, 20);
            const size_t at = (size_t(20) * 64 + 30) * 4;
            EXPECT_EQ(now[at + 0], qBlue(p));
            EXPECT_EQ(now[at + 1], qGreen(p));
            EXPECT_EQ(now[at + 2], qRed(p));
            EXPECT_EQ(now[at + 3], 1);
            EXPECT_EQ(now[3], 0);
        }
        // The import changes the image inside a change bracket; what the window does while the
        // dialog shows (fitting the zoom, say) happens inside the command's read bracket.
        ASSERT_FALSE(bits.empty());
        EXPECT_EQ(bits.back().first & 0xffffu, 0xffffu) << c.file;
        for (const auto& [b, reading] : bits)
            EXPECT_TRUE((b & 0xffffu) == 0xffffu || reading) << c.file;
        doc->undo();
        EXPECT_EQ(pixelsOf(image), original) << c.file;
        EXPECT_EQ(doc->imageList()->count(), 1) << c.file;
    }

    DialogScript script({ cancelDialog() });
    window->fileCommands()->importImage();
    EXPECT_EQ(window->statusBar()->currentMessage(), Vqt::translate("ACN_ImportImage:Abort_SBT"));
}

TEST_F(FileCommands, ExportedImagesCarryTheObjectAsAlpha)
{
    auto window = start();
    VDocument* doc = window->document();
    doc->addImage(photo(2, true), "shown");
    Vyk3dApp::IImage* image = doc->imageList()->at(0);
    doc->imageList()->setCurrent(0);
    // Other mask bits must not leak into the alpha channel.
    paintRect(image, QRect(0, 0, 8, 8), 1);
    paintRect(image, QRect(50, 40, 10, 5), 3);
    const std::vector<uint8_t> object = maskOf(image, 0);
    const QStringList filters = Vqt::translate("ACN_SaveImages:Filter").split('\n');
    int progress = 0;
    QObject::connect(doc, &VDocument::progressEnter, [&] { ++progress; });

    struct Case {
        int line;
        const char* name;
        int type;
        bool alpha;
    };
    // The dialogs open on PNG under their own titles.
    for (const auto& command : { std::make_pair(&VFileCommands::exportImage, "ACN_ExportImage:DlgTitle"),
             std::make_pair(&VFileCommands::exportMask, "ACN_ExportMask:DlgTitle") }) {
        QString preselected;
        QString title;
        DialogScript script({ [&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_TRUE(dialog);
            preselected = dialog->selectedNameFilter();
            title = dialog->windowTitle();
            dialog->reject();
        } });
        (window->fileCommands()->*command.first)();
        EXPECT_EQ(preselected, filters[2]);
        EXPECT_EQ(title, Vqt::translate(command.second));
    }

    const Case cases[] = {
        { 0, "out.bmp", VYK_IMAGE_FILE_BMP, false },
        { 2, "out.png", VYK_IMAGE_FILE_PNG, true },
        { 4, "out.tga", VYK_IMAGE_FILE_TGA, true },
        { 5, "out", VYK_IMAGE_FILE_TIFF, true },
    };
    for (const Case& c : cases) {
        DialogScript script({ typeFile(path(c.name), filters[c.line]) });
        window->fileCommands()->exportImage();
        EXPECT_EQ(script.shown(), 1) << c.name;
        // A name without extension gets the chosen line's.
        const QString written = c.line == 5 ? path("out.tif") : path(c.name);
        ASSERT_TRUE(QFileInfo(written).isFile()) << c.name;
        if (c.type == VYK_IMAGE_FILE_BMP || c.type == VYK_IMAGE_FILE_PNG) {
            const QImage back(written);
            ASSERT_FALSE(back.isNull()) << c.name;
            EXPECT_EQ(back.hasAlphaChannel(), c.alpha) << c.name;
            if (c.type == VYK_IMAGE_FILE_BMP) {
                QFile raw(written);
                raw.open(QIODevice::ReadOnly);
                const QByteArray header = raw.read(30);
                EXPECT_EQ(uint8_t(header[28]), 24) << "bits per pixel";
                continue;
            }
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x)
                    ASSERT_EQ(qAlpha(back.pixel(x, y)), object[size_t(y) * 64 + x])
                        << c.name << x << "," << y;
        } else {
            // The toolkit has no reader for these types here; the foundation's codecs read them.
            VykStream* stream = Vqt::openStream(written, 0);
            ASSERT_TRUE(stream);
            VykImage* back = vyk_image_read(stream, c.type, VYK_PIXEL_RGBA32);
            Vqt::closeStream(stream);
            ASSERT_TRUE(back) << c.name;
            for (size_t i = 0; i < object.size(); ++i)
                ASSERT_EQ(back->pixels[i * 4 + 3], object[i]) << c.name << " pixel " << i;
            vyk_image_free(back);
        }
    }
    EXPECT_GT(progress, 0);

    // Overwriting asks; No writes nothing and reports the cancel. The file is dated back, so that
    // a file written again would show it.
    const QDateTime before = backdate(path("out.png"));
    DialogScript script({ typeFile(path("out.png"), filters[2]), answerBox(QMessageBox::No) });
    window->fileCommands()->exportImage();
    EXPECT_EQ(script.shown(), 2);
    EXPECT_EQ(QFileInfo(path("out.png")).lastModified(), before);
    EXPECT_EQ(window->statusBar()->currentMessage(), Vqt::translate("ACN_ExportImage:Abort_SBT"));
}

TEST_F(FileCommands, MasksSurviveExportAndImportOfThePaintedBit)
{
    auto window = start();
    VDocument* doc = window->document();
    doc->addImage(photo(4), "masked");
    Vyk3dApp::IImage* image = doc->imageList()->at(0);
    doc->imageList()->setCurrent(0);
    doc->paint()->setMaskIndex(1);
    paintRect(image, QRect(8, 8, 24, 16), 1);
    paintRect(image, QRect(40, 24, 16, 16), 1);
    const std::vector<uint8_t> mask = maskOf(image, 1);
    const std::vector<uint8_t> object = maskOf(image, 0);
    const QStringList filters = Vqt::translate("ACN_SaveImages:Filter").split('\n');

    const char* const names[] = { "mask.bmp", "mask.jpg", "mask.png", "mask.psd", "mask.tga", "mask.tif" };
    for (int line = 0; line < 6; ++line) {
        const char* name = names[line];
        {
            DialogScript script({ typeFile(path(name), filters[line]) });
            window->fileCommands()->exportMask();
        }
        ASSERT_TRUE(QFileInfo(path(name)).isFile()) << name;
        doc->clearMask();
        ASSERT_NE(maskOf(image, 1), mask);
        {
            DialogScript script({ typeFile(path(name)) });
            window->fileCommands()->importMask();
            EXPECT_EQ(script.shown(), 1) << name;
        }
        EXPECT_EQ(maskOf(image, 1), mask) << name;
        EXPECT_EQ(maskOf(image, 0), object) << name;
        // One undo step takes the import back.
        doc->undo();
        EXPECT_NE(maskOf(image, 1), mask) << name;
        doc->redo();
        EXPECT_EQ(maskOf(image, 1), mask) << name;
    }

    // A mask of another size changes nothing.
    ASSERT_TRUE(QImage(10, 10, QImage::Format_Grayscale8).save(path("small.png")));
    DialogScript script({ typeFile(path("small.png")), answerBox(QMessageBox::Ok) });
    window->fileCommands()->importMask();
    EXPECT_EQ(script.texts(), QStringList({ msgOf("ACN_ImportMask:BadSize_ERR", path("small.png")) }));
    EXPECT_EQ(maskOf(image, 1), mask);
}

// A dialog that may end in nothing holds no change bracket: the commands that show one read the
// document meanwhile at most, which cancels no running step (no change bits reach the pipeline).
TEST_F(FileCommands, CancelledDialogsSayItInTheStatusBarForTwoSeconds)
{
    auto window = start();
    VDocument* doc = window->document();
    doc->addImage(photo(0), "one");
    doc->imageList()->setCurrent(0);
    doc->setModified(false);
    struct Case {
        const char* key;
        std::function<void()> command;
        bool reading; // the dialog shows inside a read bracket
    };
    VMainWindow* w = window.get();
    const Case cases[] = {
        { "ACN_Open:Abort_SBT", [w] { w->fileCommands()->open(); }, true },
        { "ACN_SaveAs:Abort_SBT", [w] { w->saveAs(); }, false },
        { "ACN_OpenImages:Aborted_SBT", [w] { w->fileCommands()->openImages(); }, false },
        { "ACN_SaveImages:Abort_SMT", [w] { w->saveImages(); }, false },
        { "ACN_ImportImage:Abort_SBT", [w] { w->fileCommands()->importImage(); }, true },
        { "ACN_ExportImage:Abort_SBT", [w] { w->fileCommands()->exportImage(); }, true },
        { "ACN_ImportMask:Abort_SBT", [w] { w->fileCommands()->importMask(); }, true },
        { "ACN_ExportMask:Abort_SBT", [w] { w->fileCommands()->exportMask(); }, true },
    };
    const size_t told = doc->workerThread()->changeBitsLog().size();
    for (const Case& c : cases) {
        window->statusBar()->clearMessage();
        bool reading = !c.reading;
        unsigned bits = ~0u;
        DialogScript script({ [&](QWidget* dialog) {
            reading = doc->isReading();
            bits = doc->changeBits();
            cancelDialog()(dialog);
        } });
        c.command();
        EXPECT_EQ(script.shown(), 1) << c.key;
        EXPECT_EQ(window->statusBar()->currentMessage(), Vqt::translate(c.key)) << c.key;
        EXPECT_EQ(reading, c.reading) << c.key;
        EXPECT_EQ(bits, 0u) << c.key;
        EXPECT_FALSE(doc->isReading()) << c.key;
    }
    EXPECT_EQ(doc->workerThread()->changeBitsLog().size(), told);
    EXPECT_EQ(doc->imageList()->count(), 1);
    // The last message stays its two seconds (the lifetime is the behaviour): the status bar's
    // timer that clears it runs with that interval. Then it goes.
    EXPECT_FALSE(window->statusBar()->currentMessage().isEmpty());
    const QList<QTimer*> timers = window->statusBar()->findChildren<QTimer*>();
    EXPECT_TRUE(std::any_of(
        timers.begin(), timers.end(), [](QTimer* t) { return t->isActive() && t->interval() == 2000; }));
    EXPECT_TRUE(waitFor([&] { return window->statusBar()->currentMessage().isEmpty(); }));
}

// Every way an open can be cancelled says so in the status bar: the file dialog, the question for
// unsaved images answered Cancel (or Escape) and the progress dialog's Cancel while loading. Each
// leaves the open project as it was.
TEST_F(FileCommands, EveryCancelledOpenSaysSoInTheStatusBar)
{
    const QString big = project("big.v3d", 6);
    auto window = start();
    VDocument* doc = window->document();
    doc->addImage(photo(1), "unsaved");
    ASSERT_TRUE(doc->isModified());
    VMainWindow* w = window.get();
    struct Case {
        const char* what;
        std::function<void()> command;
        Handler answer; // the one dialog the command shows
    };
    const Case cases[] = {
        { "file dialog", [w] { w->fileCommands()->open(); }, cancelDialog() },
        { "save question", [w, &big] { w->open(big); }, answerBox(QMessageBox::Cancel) },
        { "save question by Escape", [w, &big] { w->fileCommands()->openRecentFile(0); }, escapeBox() },
        { "progress dialog",
            [w, doc, &big] {
                doc->setModified(false);
                duringProgress(doc, [w] { clickCancel(w); });
                w->open(big);
                doc->setModified(true);
            },
            nullptr },
    };
    window->fileCommands()->addRecentFile(big);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProjectState before(w);
        window->statusBar()->clearMessage();
        DialogScript script({});
        if (c.answer)
            script.add(c.answer);
        c.command();
        EXPECT_EQ(script.shown(), c.answer ? 1 : 0);
        EXPECT_EQ(script.unexpected(), 0);
        EXPECT_EQ(window->statusBar()->currentMessage(), Vqt::translate("ACN_Open:Abort_SBT"));
        EXPECT_EQ(doc->imageList()->count(), 1);
        EXPECT_EQ(window->projectFile(), before.projectFile);
    }
}

// The start choice closed without a choice, by Cancel or Escape, opened nothing: the status bar
// stays silent, as it does when the choice is switched off and when a project that opens while it
// runs ends it. The Open command chosen there and then cancelled in its file dialog was an open,
// which says that it was cancelled.
TEST_F(FileCommands, StartChoiceClosedWithoutAChoiceSaysNothing)
{
    const QString proj = project("start.v3d", 1);
    auto window = start();
    VqtSettings* settings = VqtApp::instance()->settings();
    QStatusBar* bar = window->statusBar();
    settings->setPreference(VqtPrefShowStartChoice, true);

    const struct {
        const char* what;
        Handler close;
    } closings[] = {
        { "Cancel",
            [](QWidget* w) {
                auto* cancel = w->findChild<QPushButton*>("b_reject");
                ASSERT_TRUE(cancel);
                QTest::mouseClick(cancel, Qt::LeftButton);
            } },
        { "Escape", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); } },
    };
    for (const auto& c : closings) {
        SCOPED_TRACE(c.what);
        bar->clearMessage();
        DialogScript script({ [&](QWidget* w) {
            EXPECT_EQ(w->objectName(), "startchoicedlg");
            c.close(w);
        } });
        window->openStartChoiceDlg();
        EXPECT_EQ(script.shown(), 1);
        EXPECT_EQ(script.unexpected(), 0);
        frame_test::settle();
        EXPECT_TRUE(bar->currentMessage().isEmpty()) << bar->currentMessage().toStdString();
        EXPECT_EQ(window->document()->imageList()->count(), 0);
    }

    bar->clearMessage();
    {
        // The choices are OpenImages, Open and PrintPattern, in that order.
        DialogScript script({ [](QWidget* w) {
                                 auto* open = w->findChild<QRadioButton*>("choice1");
                                 ASSERT_TRUE(open);
                                 // On its mark: the button is wider than its text.
                                 QTest::mouseClick(open, Qt::LeftButton, {}, QPoint(6, open->height() / 2));
                                 ASSERT_TRUE(open->isChecked());
                                 auto* ok = w->findChild<QPushButton*>("b_accept");
                                 ASSERT_TRUE(ok);
                                 // From the event loop: the file dialog it opens is the next one
                                 // the script answers, which it cannot from inside this answer.
                                 QTimer::singleShot(0, ok, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
                             },
            cancelDialog() });
        window->openStartChoiceDlg();
        EXPECT_EQ(script.shown(), 2);
        EXPECT_EQ(script.unexpected(), 0);
    }
    EXPECT_EQ(bar->currentMessage(), Vqt::translate("ACN_Open:Abort_SBT"));
    EXPECT_EQ(window->document()->imageList()->count(), 0);

    bar->clearMessage();
    {
        DialogScript script({ [&](QWidget*) { window->open(proj); } });
        window->openStartChoiceDlg();
        EXPECT_EQ(script.shown(), 1);
    }
    EXPECT_EQ(window->projectFile(), proj);
    EXPECT_TRUE(bar->currentMessage().isEmpty()) << bar->currentMessage().toStdString();

    settings->setPreference(VqtPrefShowStartChoice, false);
    window->document()->setModified(false);
    window->resetNew();
    EXPECT_EQ(window->document()->imageList()->count(), 0);
    bar->clearMessage();
    {
        DialogScript script({});
        window->openStartChoiceDlg();
        frame_test::settle();
        EXPECT_EQ(script.shown(), 0);
    }
    EXPECT_TRUE(bar->currentMessage().isEmpty()) << bar->currentMessage().toStdString();
}

TEST_F(FileCommands, DroppedFilesOpenTheFirstProjectOrTheImages)
{
    const QString proj = project("drop.v3d", 2);
    ASSERT_TRUE(photo(1).save(path("a.png")));
    ASSERT_TRUE(photo(2).convertToFormat(QImage::Format_RGB32).save(path("b.jpg")));
    QFile(path("notes.txt")).open(QIODevice::WriteOnly);
    QDir().mkpath(path("folder.jpg"));
    const QString other = project("second.v3d", 1);
    auto window = start();
    VImageList* list = window->document()->imageList();

    auto drop = [&](const QStringList& names) {
        QList<QUrl> urls;
        for (const QString& name : names)
            urls << QUrl::fromLocalFile(path(name));
        QMimeData data;
        data.setUrls(urls);
        QDropEvent event(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        event.setAccepted(false);
        window->dropEvent(&event);
        return event.isAccepted();
    };
    EXPECT_FALSE(drop({ "folder.jpg" }));
    EXPECT_FALSE(drop({ "gone.jpg", "notes.txt" }));
    EXPECT_EQ(list->count(), 0);

    // The first project wins over the photographs before it and the project after it.
    EXPECT_TRUE(drop({ "a.png", "b.jpg", "drop.v3d", "second.v3d" }));
    EXPECT_EQ(window->projectFile(), proj);
    EXPECT_EQ(list->count(), 2);
    // Nothing left queued opens more afterwards.
    frame_test::settle();
    EXPECT_EQ(list->count(), 2);
    (void)other;

    // Without a project the image files open; other names are skipped.
    window->document()->setModified(false);
    window->resetNew();
    EXPECT_TRUE(drop({ "notes.txt", "folder.jpg", "b.jpg", "gone.png" }));
    ASSERT_TRUE(waitFor([&] { return list->count() == 1; }));
    frame_test::settle();
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(nameOf(list->at(0)).find("b"), 0u);
}

TEST_F(FileCommands, StartChoiceRunsThroughItsHookAndEndsWhenAProjectOpens)
{
    const QString proj = project("start.v3d", 1);
    auto window = start();
    // The window's own hooks give way to the test's.
    window->fileHooks() = VFileHooks();
    // Without a hook nothing shows.
    {
        DialogScript script({});
        window->resetNew();
        frame_test::settle();
        EXPECT_EQ(script.shown(), 0);
    }
    QPointer<QDialog> made;
    QStringList recentSeen;
    VFileHooks& hooks = window->fileHooks();
    hooks.makeStartChoice = [&](QWidget* parent, const QList<QAction*>&, const QStringList& recent) {
        recentSeen = recent;
        made = new QDialog(parent);
        made->setObjectName("startchoicedlg");
        return made.data();
    };
    QString chosen;
    hooks.startChoiceFile = [&](QDialog*) { return chosen; };

    // A project opened while the dialog runs closes it.
    {
        DialogScript script({ [&](QWidget*) { window->open(proj); } });
        window->openStartChoiceDlg();
        EXPECT_EQ(script.shown(), 1);
    }
    EXPECT_TRUE(made.isNull());
    EXPECT_EQ(window->projectFile(), proj);
    EXPECT_EQ(window->document()->imageList()->count(), 1);

    // Not while the document has images.
    made = nullptr;
    window->openStartChoiceDlg();
    EXPECT_TRUE(made.isNull());

    // Accepted with a file: that project opens; the recent files were offered.
    chosen = proj;
    window->document()->setModified(false);
    {
        DialogScript script({ [&](QWidget* shown) {
            EXPECT_EQ(shown, made.data());
            if (made)
                made->accept();
        } });
        window->resetNew();
        EXPECT_EQ(script.shown(), 1);
    }
    EXPECT_TRUE(made.isNull());
    EXPECT_EQ(recentSeen, QStringList({ proj }));
    EXPECT_EQ(window->projectFile(), proj);
    EXPECT_EQ(window->document()->imageList()->count(), 1);
}

// The start choice comes up once the window shows; a user quicker than it (Open Images from the
// keyboard) is not offered it over the photographs on their way in, nor over a dialog of theirs.
TEST_F(FileCommands, NoStartChoiceOnceTheUserHasBegun)
{
    const QString source = path("source.png");
    ASSERT_TRUE(photo(0).save(source));
    const QString heldPhoto = path("held.png");
    auto window = start();
    int offered = 0;
    countStartChoices(*window, &offered);
    window->openStartChoiceDlg();
    ASSERT_EQ(offered, 1);

    {
        QDialog own(window.get());
        own.setWindowModality(Qt::ApplicationModal);
        own.show();
        window->openStartChoiceDlg();
        EXPECT_EQ(offered, 1) << "over a modal dialog";
    }

    pipeline_test::HeldFile held(heldPhoto, source);
    ASSERT_TRUE(held.made());
    window->openImages({ heldPhoto });
    ASSERT_TRUE(waitFor([&] { return held.opened(); }));
    ASSERT_FALSE(window->document()->hasImages());
    window->openStartChoiceDlg();
    EXPECT_EQ(offered, 1) << "while a photograph loads";
    ASSERT_TRUE(held.release());
    EXPECT_TRUE(waitFor([&] { return window->document()->imageList()->count() == 1; }));
}

// Quit before the start choice's turn (while the splash picture is up at start) closes the window;
// the turn that comes after it offers nothing, where the dialog would come up alone and keep the
// program running without a window. Shown again, the window offers it again.
TEST_F(FileCommands, NoStartChoiceOnceTheWindowHasClosed)
{
    auto window = start();
    int offered = 0;
    countStartChoices(*window, &offered);
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), frame_test::windowTimeoutMs));
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return !window->isVisible(); }));
    EXPECT_TRUE(window->isClosed());
    window->openStartChoiceDlg();
    EXPECT_EQ(offered, 0);

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), frame_test::windowTimeoutMs));
    EXPECT_FALSE(window->isClosed());
    window->openStartChoiceDlg();
    EXPECT_EQ(offered, 1);
}

TEST_F(FileCommands, PrintingReportsItsOutcome)
{
    auto window = start();
    // The window's own hooks give way to the test's.
    window->fileHooks() = VFileHooks();
    QStatusBar* bar = window->statusBar();
    window->print();
    EXPECT_EQ(bar->currentMessage(), Vqt::translate("ACN_Print:Failed_SBT"));
    window->fileCommands()->printPattern();
    EXPECT_EQ(bar->currentMessage(), Vqt::translate("ACN_Print:Failed_SBT"));

    VFileHooks& hooks = window->fileHooks();
    QString duringPrint;
    bool result = true;
    hooks.printPattern = [&](VDocument* doc, QPrinter*&) {
        EXPECT_EQ(doc, window->document());
        duringPrint = bar->currentMessage();
        return result;
    };
    for (bool ok : { true, false }) {
        result = ok;
        window->print();
        EXPECT_EQ(duringPrint, Vqt::translate("ACN_Print:Start_SBT"));
        EXPECT_EQ(
            bar->currentMessage(), Vqt::translate(ok ? "ACN_Print:Complete_SBT" : "ACN_Print:Failed_SBT"));
    }

    QPointer<QDialog> dialog;
    hooks.makePrintDialog = [&](VDocument*, QPrinter*&, QWidget* parent) {
        dialog = new QDialog(parent);
        return dialog.data();
    };
    DialogScript script({ cancelDialog() });
    window->fileCommands()->printPattern();
    EXPECT_EQ(script.shown(), 1);
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(FileCommands, SceneExportWritesOnlyWhatItWasAskedTo)
{
    auto window = start();
    // The window's own hooks give way to the test's.
    window->fileHooks() = VFileHooks();
    VFileHooks& hooks = window->fileHooks();
    auto* data = reinterpret_cast<VExport3dData*>(window.get()); // only passed through
    bool writeOk = true;
    int built = 0;
    hooks.sceneFilter = [](VExport3dData*) { return QString("Scene (*.vyk)"); };
    hooks.sceneExtension = [](VExport3dData*) { return QString("vyk"); };
    hooks.buildScene = [&](VExport3dData* d, VDocument* doc, VfkDocument* scene) {
        EXPECT_EQ(d, data);
        EXPECT_EQ(doc, window->document());
        EXPECT_TRUE(scene);
        ++built;
        return true;
    };
    hooks.writeScene = [&](VExport3dData*, VfkDocument*, VykStream* stream) {
        const char bytes[] = "scene";
        vyk_stream_write(stream, bytes, 5);
        return writeOk;
    };
    const QString file = path("model.vyk");
    auto content = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };

    {
        DialogScript script({ cancelDialog() });
        window->exportGeneric3d(data);
    }
    EXPECT_EQ(content(), "<none>");
    EXPECT_EQ(window->statusBar()->currentMessage(), Vqt::translate("ACN_ExportScene:Abort_SBT"));
    EXPECT_EQ(built, 0);

    {
        DialogScript script({ typeFile(path("model")) });
        window->exportGeneric3d(data);
    }
    EXPECT_EQ(content(), "scene");

    QFile old(file);
    old.open(QIODevice::WriteOnly);
    old.write("old");
    old.close();
    {
        DialogScript script({ typeFile(file), answerBox(QMessageBox::No) });
        window->exportGeneric3d(data);
        EXPECT_EQ(script.shown(), 2);
    }
    EXPECT_EQ(content(), "old");

    writeOk = false;
    {
        DialogScript script({ typeFile(file), answerBox(QMessageBox::Yes), answerBox(QMessageBox::Ok) });
        window->exportGeneric3d(data);
        EXPECT_EQ(script.texts().value(1), msgOf("ACN_ExportScene:Failed_ERR", file));
    }
    EXPECT_EQ(content(), "old");
    EXPECT_EQ(QDir(dir_).entryList(QDir::Files), QStringList({ "model.vyk" }));
}

// The scene export meets no result made from other data than the document's: it checks them first,
// as a save does.
TEST_F(FileCommands, SceneExportReadsNoResultOfOtherData)
{
    auto window = start();
    VDocument* doc = window->document();
    doc->cancel();
    {
        VLocked holder(doc->lockMesh());
        holder->setProgMesh(v3d_mesh_new(4, 0, 4), nullptr);
        VResultStamp stamp = holder->stamp(5);
        stamp.inputs = 1; // no data of the document gives it
        holder->setStamp(5, stamp);
    }
    window->fileHooks() = VFileHooks();
    VFileHooks& hooks = window->fileHooks();
    int built = 0;
    hooks.buildScene = [&](VExport3dData*, VDocument* read, VfkDocument*) {
        ++built;
        EXPECT_FALSE(read->hasProgMesh());
        return true;
    };
    hooks.writeScene = [](VExport3dData*, VfkDocument*, VykStream*) { return true; };
    {
        DialogScript script({ typeFile(path("model.vyk")) });
        window->exportGeneric3d(reinterpret_cast<VExport3dData*>(window.get()));
    }
    EXPECT_EQ(built, 1);
}

TEST_F(FileCommands, TheFileMenuReachesTheCommands)
{
    const QString proj = project("menu.v3d", 2);
    auto window = start();
    QAction* open = fileMenuEntry(window.get(), "ACN_Open:MIT");
    QAction* exit = fileMenuEntry(window.get(), "ACN_Exit:MIT");
    ASSERT_TRUE(open && exit);
    {
        DialogScript script({ typeFile(proj) });
        open->trigger();
    }
    EXPECT_EQ(window->projectFile(), proj);
    EXPECT_EQ(window->document()->imageList()->count(), 2);

    window->document()->addImage(photo(3), "more");
    {
        DialogScript script({ answerBox(QMessageBox::Cancel) });
        exit->trigger();
        EXPECT_EQ(script.shown(), 1);
    }
    EXPECT_TRUE(window->isVisible());
    {
        DialogScript script({ answerBox(QMessageBox::No) });
        exit->trigger();
    }
    EXPECT_FALSE(window->isVisible());
}

} // namespace
