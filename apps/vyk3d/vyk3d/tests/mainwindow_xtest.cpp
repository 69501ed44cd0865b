// The main window as the program builds it, on a display: its layout on a first start, the layout
// and recent files coming back after a restart (also in the other language), the worker's progress
// and message events (which wait for modal boxes), the document's progress dialog, drops and
// locking the work area.
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/message_event.h"
#include "apps/vyk3d/vyk3d/document/progress_event.h"
#include "apps/vyk3d/vyk3d/document/worker_thread.h"
#include "apps/vyk3d/vyk3d/frame/dlg_checkmessagebox.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "component/name.h"
#include "frame_test_support.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/pixmap_registry.h"
#include "libvqt/vqtcore/settings.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "main_window_fixture.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <memory>

namespace {

class MainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame_test::loadApplication();
        VqtApp::instance()->settings()->clear();
        VqtApp::instance()->settings()->setPreference(VqtPrefShowSplash, false);
    }

    // A window on the settings the test wrote since.
    static std::unique_ptr<VMainWindow> start()
    {
        return frame_test::openMainWindow(frame_test::WindowSetup().keepingSettings());
    }

    static void settle() { frame_test::settle(); }
};

QList<QToolBar*> toolBars(VMainWindow* window)
{
    return window->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly);
}

QStringList menuTitles(VMainWindow* window)
{
    QStringList titles;
    for (QAction* action : window->menuBar()->actions())
        titles << frame_test::plain(action->text());
    return titles;
}

TEST_F(MainWindow, FirstStartLayout)
{
    auto window = start();
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(window->windowTitle(), VqtApp::instance()->appName());

    const QList<QToolBar*> bars = toolBars(window.get());
    ASSERT_EQ(bars.size(), 6);
    const QStringList keys = { "GUI_Toolbars:Adjust", "GUI_Toolbars:Paint", "GUI_Toolbars:Calib",
        "GUI_Toolbars:Render", "GUI_Toolbars:Main", "GUI_Toolbars:ToolActions" };
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(bars[i]->windowTitle(), Vqt::translate(keys[i].toLatin1().constData()));
        EXPECT_EQ(window->toolBarArea(bars[i]), Qt::TopToolBarArea) << i;
        // The first step shows its own tool bar (Adjust) of the four step tool bars.
        EXPECT_EQ(bars[i]->isVisible(), i == 0 || i == 4) << i;
    }

    auto* history = window->findChild<QDockWidget*>("history");
    auto* images = window->findChild<QDockWidget*>("imagelist");
    ASSERT_TRUE(history && images);
    EXPECT_EQ(window->dockWidgetArea(history), Qt::RightDockWidgetArea);
    EXPECT_EQ(window->dockWidgetArea(images), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(history->isVisible() && images->isVisible());
    EXPECT_FALSE(history->isAreaAllowed(Qt::TopDockWidgetArea));
    EXPECT_FALSE(history->isAreaAllowed(Qt::BottomDockWidgetArea));
    EXPECT_TRUE(history->widget()->inherits("QtUndoListBox"));
    EXPECT_TRUE(window->findChild<QWidget*>("listView"));

    QStringList expected;
    for (const char* key : { "GUI_Menubar:File_PUT", "GUI_Menubar:Edit_PUT", "GUI_Menubar:View_PUT",
             "GUI_Menubar:Tools_PUT", "GUI_Menubar:Window_PUT", "GUI_Menubar:Help_PUT" })
        expected << frame_test::plain(Vqt::translate(key));
    EXPECT_EQ(menuTitles(window.get()), expected);
    EXPECT_EQ(expected.first(), "File");

    auto* central = qobject_cast<QStackedWidget*>(window->centralWidget());
    ASSERT_TRUE(central);
    EXPECT_EQ(central->currentWidget()->objectName(), "bkgndWgt");
    EXPECT_TRUE(central->currentWidget()->isVisible());
    for (const char* name : { "workArea", "tabWgt", "viewStack", "workView", "3dView" })
        EXPECT_TRUE(window->findChild<QWidget*>(name)) << name;

    auto* bar = window->findChild<QProgressBar*>("progressBar");
    auto* cancel = window->findChild<QPushButton*>("cancelButton");
    ASSERT_TRUE(bar && cancel);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(cancel->focusPolicy(), Qt::NoFocus);
}

TEST_F(MainWindow, InitialiserRunsOnceAndRegistersThePictures)
{
    const int first = Vyk3dApp::initLibrary();
    EXPECT_EQ(Vyk3dApp::initLibrary(), first);
    // Sizes differ from the registry's 32 x 32 placeholder only for registered pictures.
    EXPECT_EQ(Vqt::pixmap("libvyk3d", "action_about").size(), QSize(16, 16));
    EXPECT_EQ(Vqt::pixmap("libvyk3d", "action_calib_marker_position").size(), QSize(3, 45));
    EXPECT_EQ(Vqt::pixmap("libvyk3d", "action_print").size(), QSize(16, 14));
    const QImage app = Vqt::pixmap("libvyk3d", "app").toImage();
    const QImage missing = Vqt::pixmap("libvyk3d", "no_such_picture").toImage();
    EXPECT_NE(app, missing);
}

TEST_F(MainWindow, RestartRestoresLayoutAndRecentFilesAlsoInTheOtherLanguage)
{
    // Only projects that open enter the recent files.
    const QString dir = vqt_test::scratchDir("restart");
    const QString a = dir + "/a.v3d";
    const QString b = dir + "/b.v3d";
    {
        auto window = start();
        auto* history = window->findChild<QDockWidget*>("history");
        window->addDockWidget(Qt::LeftDockWidgetArea, history);
        toolBars(window.get())[1]->hide();
        ASSERT_TRUE(window->document()->save(a));
        ASSERT_TRUE(window->document()->save(b));
        window->open(a);
        window->open(b);
        window->showNormal();
        settle();
        window->close();
    }
    for (int german = 0; german < 2; ++german) {
        std::unique_ptr<vqt_test::ScopedGerman> language;
        if (german)
            language = std::make_unique<vqt_test::ScopedGerman>();
        auto window = start();
        EXPECT_FALSE(window->isMaximized()) << german;
        EXPECT_EQ(window->dockWidgetArea(window->findChild<QDockWidget*>("history")), Qt::LeftDockWidgetArea)
            << german;
        EXPECT_FALSE(toolBars(window.get())[1]->isVisible()) << german;
        EXPECT_TRUE(toolBars(window.get())[0]->isVisible()) << german;
        EXPECT_EQ(window->recentFiles(), QStringList({ b, a })) << german;
        if (german) {
            EXPECT_EQ(frame_test::plain(window->menuBar()->actions().first()->text()), "Datei");
        }
        window->close();
    }
}

TEST_F(MainWindow, ResetToolbarsPutsEverythingBack)
{
    auto window = start();
    auto* history = window->findChild<QDockWidget*>("history");
    window->addDockWidget(Qt::LeftDockWidgetArea, history);
    toolBars(window.get())[0]->hide();
    window->findChild<QAction*>("ResetToolbars")->trigger();
    settle();
    EXPECT_EQ(window->dockWidgetArea(history), Qt::RightDockWidgetArea);
    EXPECT_TRUE(toolBars(window.get())[0]->isVisible());
    EXPECT_FALSE(toolBars(window.get())[5]->isVisible());
}

TEST_F(MainWindow, ProgressEventsDriveTheStatusBar)
{
    auto window = start();
    auto* bar = window->findChild<QProgressBar*>("progressBar");
    auto* cancel = window->findChild<QPushButton*>("cancelButton");
    bar->setValue(40);
    QCoreApplication::postEvent(window.get(), new VProgressEvent(1 | 4, 0.0, "Carving"));
    settle();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(window->statusBar()->currentMessage(), "Carving");

    struct Case {
        double value;
        int shown;
    };
    for (const Case& c : { Case { 0.996, 100 }, Case { 0.994, 99 }, Case { 0.5, 50 }, Case { 0.0, 0 } }) {
        // Values closer than the bar's repaint interval of 50 ms show when the interval is over.
        QCoreApplication::postEvent(window.get(), new VProgressEvent(2, c.value));
        EXPECT_TRUE(frame_test::waitFor([&] { return bar->value() == c.shown; })) << c.value << ": " << bar->value();
    }
    EXPECT_EQ(window->statusBar()->currentMessage(), "Carving");

    QCoreApplication::postEvent(window.get(), new VProgressEvent(8, 1.0));
    settle();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty());
}

TEST_F(MainWindow, FloodOfProgressEventsKeepsTheWindowResponsive)
{
    auto window = start();
    auto* bar = window->findChild<QProgressBar*>("progressBar");
    QCoreApplication::postEvent(window.get(), new VProgressEvent(1, 0.0));
    for (int i = 0; i < 5000; ++i)
        QCoreApplication::postEvent(window.get(), new VProgressEvent(2, (i % 1000) / 1000.0));
    QCoreApplication::postEvent(window.get(), new VProgressEvent(2, 0.25));
    // However many events come, the bar takes a new value at most once per 50 ms (plus the start's
    // zero and the last value); one value per event would be hundreds of changes.
    QSignalSpy changes(bar, &QProgressBar::valueChanged);
    QElapsedTimer clock;
    clock.start();
    settle();
    const qint64 elapsed = clock.elapsed();
    EXPECT_LE(changes.count(), elapsed / 50 + 3) << elapsed << " ms";
    EXPECT_LT(elapsed, 60000);
    // The bar shows the newest value once its repaint interval has passed.
    EXPECT_TRUE(frame_test::waitFor([&] { return bar->value() == 25; })) << bar->value();
    // A click still reaches the window afterwards.
    bool clicked = false;
    QObject::connect(window->findChild<QPushButton*>("cancelButton"), &QPushButton::clicked, [&] { clicked = true; });
    QTest::mouseClick(window->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    EXPECT_TRUE(clicked);
}

TEST_F(MainWindow, MessageEventWithPreferenceAsksOnceTickedNeverAgain)
{
    auto window = start();
    VqtSettings* settings = VqtApp::instance()->settings();
    ASSERT_TRUE(settings->preference(VqtPrefCheckSmallObject));
    QString text;
    QString caption;
    bool criticalIcon = false;
    vqt_test::ModalWatcher watcher([&](QWidget* w) {
        auto* box = qobject_cast<VCheckMessageBox*>(w);
        ASSERT_TRUE(box);
        text = box->findChild<QLabel*>("textLabelMessage")->text();
        caption = box->windowTitle();
        criticalIcon = !box->findChild<QLabel*>("textLabelIcon")->pixmap().isNull();
        EXPECT_TRUE(box->findChild<QWidget*>("b_reject")->isHidden());
        QTest::mouseClick(box->findChild<QCheckBox*>("checkBoxShowAgain"), Qt::LeftButton);
        QTest::mouseClick(box->findChild<QPushButton*>("b_accept"), Qt::LeftButton);
    });
    QCoreApplication::postEvent(window.get(), new VMessageEvent(2, "The object is small", VqtPrefCheckSmallObject, 0x2));
    settle();
    EXPECT_EQ(watcher.count(), 1);
    EXPECT_EQ(text, "The object is small");
    EXPECT_EQ(caption, VqtApp::instance()->appName());
    EXPECT_TRUE(criticalIcon);
    EXPECT_FALSE(settings->preference(VqtPrefCheckSmallObject));

    QCoreApplication::postEvent(window.get(), new VMessageEvent(2, "Again", VqtPrefCheckSmallObject, 0x2));
    settle();
    EXPECT_EQ(watcher.count(), 1);
}

// The pipeline's warning never comes up over a box the user is answering (the question at
// quitting, a file dialog), in the middle of the document's own operation nor without the window:
// it waits until the box has closed, the operation has ended or the window is shown, and then
// shows, one warning at a time.
TEST_F(MainWindow, PipelineMessageWaitsUntilNoModalBoxIsOpen)
{
    auto window = start();
    ASSERT_TRUE(VqtApp::instance()->settings()->preference(VqtPrefCheckSmallObject));
    auto warningsOnScreen = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<VCheckMessageBox*>(w) && w->isVisible() ? 1 : 0;
        return n;
    };
    auto postWarning = [&](const char* text) {
        QCoreApplication::postEvent(window.get(), new VMessageEvent(2, text, VqtPrefCheckSmallObject, 0x2));
    };
    QStringList shown;
    int alongside = 0; // other warnings on screen beside the one answered
    auto answer = [&](QWidget* w) {
        auto* box = qobject_cast<VCheckMessageBox*>(w);
        ASSERT_TRUE(box) << w->metaObject()->className();
        shown << box->findChild<QLabel*>("textLabelMessage")->text();
        alongside += warningsOnScreen() - 1;
        QTest::mouseClick(box->findChild<QPushButton*>("b_accept"), Qt::LeftButton);
    };

    // A question of the window's, as the one asked at quitting.
    QMessageBox question(QMessageBox::Warning, VqtApp::instance()->appName(), "Save the changes?",
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, window.get());
    question.setWindowModality(Qt::ApplicationModal);
    question.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&question));
    postWarning("The object is small");
    settle();
    EXPECT_EQ(warningsOnScreen(), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), &question);
    question.button(QMessageBox::Cancel)->click();
    {
        vqt_test::ModalWatcher watcher(answer);
        EXPECT_TRUE(frame_test::waitFor([&] { return watcher.count() == 1; }));
    }
    EXPECT_EQ(shown, QStringList({ "The object is small" }));

    // The document's operation, also before its progress dialog has come up; two warnings meanwhile
    // show one after the other once it has ended.
    shown.clear();
    emit window->document()->progressEnter();
    postWarning("First");
    postWarning("Second");
    settle();
    EXPECT_EQ(warningsOnScreen(), 0);
    {
        // The end of the operation lets the events run: the first warning may show right there.
        vqt_test::ModalWatcher watcher(answer);
        emit window->document()->progressLeave();
        EXPECT_TRUE(frame_test::waitFor([&] { return watcher.count() == 2; }));
    }
    EXPECT_EQ(shown, QStringList({ "First", "Second" }));
    EXPECT_EQ(alongside, 0);

    // A closed window (after the question at quitting was answered) shows none until it is shown.
    shown.clear();
    window->hide();
    postWarning("Closed");
    settle();
    EXPECT_EQ(warningsOnScreen(), 0);
    {
        vqt_test::ModalWatcher watcher(answer);
        window->show();
        EXPECT_TRUE(frame_test::waitFor([&] { return watcher.count() == 1; }));
    }
    EXPECT_EQ(shown, QStringList({ "Closed" }));
    EXPECT_TRUE(VqtApp::instance()->settings()->preference(VqtPrefCheckSmallObject));
}

TEST_F(MainWindow, MessageEventWithoutPreferenceByKind)
{
    auto window = start();
    struct Case {
        int kind;
        int boxes;
        QMessageBox::Icon icon;
    };
    for (const Case& c : { Case { 0, 1, QMessageBox::Information }, Case { 1, 1, QMessageBox::Warning },
             Case { 2, 1, QMessageBox::Critical }, Case { 3, 0, QMessageBox::NoIcon } }) {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        vqt_test::ModalWatcher watcher([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            icon = box->icon();
            box->accept();
        });
        QCoreApplication::postEvent(window.get(), new VMessageEvent(c.kind, "Note", 0, 0));
        // The event is delivered, and any box it opens is answered and closed, within the settling.
        settle();
        EXPECT_EQ(watcher.count(), c.boxes) << c.kind;
        EXPECT_EQ(icon, c.icon) << c.kind;
    }
}

TEST_F(MainWindow, DocumentProgressRunsOneModalDialog)
{
    auto window = start();
    VDocument* doc = window->document();
    emit doc->progressEnter();
    auto dialogs = [&] { return window->findChildren<QProgressDialog*>("progDlg"); };
    ASSERT_EQ(dialogs().size(), 1);
    QProgressDialog* first = dialogs().first();
    EXPECT_TRUE(first->isModal());
    EXPECT_EQ(first->minimumDuration(), 50);
    EXPECT_EQ(first->windowTitle(), Vqt::translate("GUI_MainWindow:ProgressTitle"));
    // The document's load and save can be cancelled; their Cancel leaves the pipeline alone.
    auto* stop = first->findChild<QPushButton*>();
    ASSERT_TRUE(stop);
    const size_t targets = doc->workerThread()->targetLog().size();
    first->show();
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_TRUE(doc->progressCancelled());
    EXPECT_EQ(doc->workerThread()->targetLog().size(), targets);
    emit doc->progressMsg("Reading");
    emit doc->progressPercent(0.996);
    EXPECT_EQ(first->labelText(), "Reading");
    EXPECT_EQ(first->value(), 100);

    // A second enter replaces the dialog.
    emit doc->progressEnter();
    settle();
    ASSERT_EQ(dialogs().size(), 1);
    emit doc->progressLeave();
    settle();
    EXPECT_TRUE(dialogs().isEmpty());

    window->progressEnter(false);
    ASSERT_EQ(dialogs().size(), 1);
    EXPECT_FALSE(dialogs().first()->findChild<QPushButton*>());
    window->progressLeave();
    window->progressEnter(true);
    ASSERT_EQ(dialogs().size(), 1);
    auto* cancel = dialogs().first()->findChild<QPushButton*>();
    ASSERT_TRUE(cancel);
    // The dialog shows once its minimum duration of 50 ms has passed.
    EXPECT_TRUE(frame_test::waitFor([&] { return dialogs().first()->isVisible(); }));
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(dialogs().first()->wasCanceled());
    window->progressLeave();
    EXPECT_TRUE(dialogs().isEmpty());
}

TEST_F(MainWindow, ProgressSlotsProcessEventsOnlyEveryFewTensOfMilliseconds)
{
    auto window = start();
    QElapsedTimer clock;
    clock.start();
    emit window->document()->progressEnter();
    // Every update first posts an event that notes the update it is delivered in: one processing
    // run delivers everything queued so far, so the distinct notes count the runs. The fraction
    // stays put so that the progress dialog itself has no reason to process events.
    QObject receiver;
    int update = 0;
    int runs = 0;
    int lastNoted = -1;
    // At least 200 ms of updates, and on a loaded machine (where one run may take most of that)
    // on until a second run came, for 5 s at most.
    for (; update < 2000 || clock.elapsed() < 200 || (runs < 2 && clock.elapsed() < 5000); ++update) {
        QMetaObject::invokeMethod(
            &receiver,
            [&] {
                if (update != lastNoted)
                    ++runs;
                lastNoted = update;
            },
            Qt::QueuedConnection);
        if (update % 2)
            emit window->document()->progressMsg(QStringLiteral("working"));
        else
            emit window->document()->progressPercent(0.5);
    }
    const int throttled = runs;
    emit window->document()->progressLeave();
    const qint64 elapsed = clock.elapsed();
    // The slots run the events at most once per 30 ms, and at least once in that time while the
    // updates go on; slots that processed events on every update would make one run per update.
    EXPECT_GE(throttled, 2) << update << " updates in " << elapsed << " ms";
    EXPECT_LE(runs, elapsed / 30 + 2) << update << " updates in " << elapsed << " ms";
}

std::string imageName(Vyk3dApp::IImage* image)
{
    Vcom::IName* name = nullptr;
    if (!image || !image->QueryInterface(Vcom::IID_IName, reinterpret_cast<void**>(&name)))
        return std::string();
    const std::string text = VqtString(name->getName()).toQString().toStdString();
    name->Release();
    return text;
}

TEST_F(MainWindow, DroppedImageDataBecomesAPastedImage)
{
    auto window = start();
    QImage picture(24, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QMimeData data;
    data.setImageData(picture);
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    window->dragEnterEvent(&enter);
    EXPECT_FALSE(enter.isAccepted());

    // The toolkit delivers drops only during a real drag; the window's handlers are called as the
    // toolkit calls them.
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    window->dropEvent(&drop);
    EXPECT_TRUE(drop.isAccepted());
    settle();
    VImageList* list = window->document()->imageList();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(imageName(list->at(0)), Vqt::translate("ACN_Paste:Pasted").toStdString());
    EXPECT_EQ(list->at(0)->width(), 24);
    auto* central = qobject_cast<QStackedWidget*>(window->centralWidget());
    EXPECT_EQ(central->currentWidget()->objectName(), "workArea");
}

TEST_F(MainWindow, OnlyUriListDragsEnterAndFileDrops)
{
    auto window = start();
    const QString dir = vqt_test::scratchDir("drops");
    auto touch = [&](const QString& name) {
        QFile file(dir + "/" + name);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        return QUrl::fromLocalFile(file.fileName());
    };
    const QUrl jpg = touch("a.jpg");
    const QUrl png = touch("b.png");
    const QUrl project = QUrl::fromLocalFile(dir + "/c." + Vqt::translate("ACN_Open:Extension"));
    ASSERT_TRUE(window->document()->save(project.toLocalFile()));
    const QUrl text = touch("d.txt");
    const QUrl missing = QUrl::fromLocalFile(dir + "/none.jpg");
    const QUrl folder = QUrl::fromLocalFile(dir);

    QMimeData uris;
    uris.setUrls({ jpg });
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &uris, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    window->dragEnterEvent(&enter);
    EXPECT_TRUE(enter.isAccepted());

    auto drop = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDropEvent event(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        event.setAccepted(false);
        window->dropEvent(&event);
        return event.isAccepted();
    };
    EXPECT_FALSE(drop({ folder, missing }));
    EXPECT_FALSE(drop({ text }));
    EXPECT_TRUE(drop({ jpg, png, project }));
    EXPECT_EQ(window->projectFile(), project.toLocalFile());
    EXPECT_EQ(window->document()->imageList()->count(), 0);
}

TEST_F(MainWindow, LockUpDisablesTheWorkArea)
{
    auto window = start();
    EXPECT_FALSE(window->isLockedUp());
    window->lockUp(true);
    EXPECT_TRUE(window->isLockedUp());
    EXPECT_FALSE(window->centralWidget()->isEnabled());
    EXPECT_TRUE(window->menuBar()->isEnabled());
    window->lockUp(false);
    EXPECT_FALSE(window->isLockedUp());
    EXPECT_TRUE(window->centralWidget()->isEnabled());
}

} // namespace
