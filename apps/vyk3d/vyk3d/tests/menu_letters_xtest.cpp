// The underlined letters of the main window's menus, in English and in German. In the menu bar, in
// every menu and submenu and in every context menu the window offers, in each work step (the 3-D
// step also after each 2-D step, whose canvas lends the image list its actions) and with each tool
// of the step, no two entries shown together share their letter, and an entry with text has one
// where the others of its menu have one. From the keyboard the letters of the menu bar open their
// menus and those of the entries run them, and Alt+E, P and Alt+E, N paste (in German Alt+B, E and
// Alt+B, U).
#include "apps/vyk3d/vyk3d/3dwgt/v3d_view.h"
#include "apps/vyk3d/vyk3d/3dwgt/v3d_wgt.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/frame/tool_commands.h"
#include "apps/vyk3d/vyk3d/imagelist/list_view.h"
#include "apps/vyk3d/vyk3d/masktools/poly_tool.h"
#include "apps/vyk3d/vyk3d/workview/work_view.h"
#include "libvqt/vqtcore/settings.h"
#include "libvqt/vqtcore/undo_stack.h"
#include "main_window_fixture.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <memory>
#include <ostream>

namespace {

using frame_test::plain;
using frame_test::settle;

// A menu as it showed: where it was opened and the texts of the entries it showed, in order (a
// submenu by its title, separators left out).
struct ShownMenu {
    QString where;
    QStringList texts;
};

// The letter the toolkit underlines in a text and answers in a menu, upper case; null for none.
QChar letterOf(const QString& text)
{
    const QKeySequence mnemonic = QKeySequence::mnemonic(text);
    return mnemonic.isEmpty() ? QChar() : QChar(char16_t(mnemonic[0].key()));
}

QList<QAction*> shownEntries(const QWidget* menu)
{
    QList<QAction*> shown;
    for (QAction* entry : menu->actions()) {
        if (entry->isVisible() && !entry->isSeparator())
            shown << entry;
    }
    return shown;
}

// The faults of one menu: letters shared by entries, and entries without a letter in a menu
// whose other entries have one.
QStringList faultsOf(const ShownMenu& menu)
{
    QMap<QChar, QStringList> byLetter;
    QStringList without;
    for (const QString& text : menu.texts) {
        const QChar letter = letterOf(text);
        if (!letter.isNull())
            byLetter[letter] << text;
        else if (!text.isEmpty())
            without << text;
    }
    QStringList faults;
    for (auto it = byLetter.cbegin(); it != byLetter.cend(); ++it) {
        if (it.value().size() > 1) {
            faults << QStringLiteral("%1: %2 in %3")
                          .arg(menu.where, it.key(), it.value().join(QStringLiteral(", ")));
        }
    }
    if (!byLetter.isEmpty() && !without.isEmpty())
        faults << QStringLiteral("%1: no letter in %2").arg(menu.where, without.join(QStringLiteral(", ")));
    return faults;
}

// Records a menu and, below it, its submenus.
void record(const QWidget* menu, const QString& where, QList<ShownMenu>& out)
{
    ShownMenu shown { where, {} };
    const QList<QAction*> entries = shownEntries(menu);
    for (QAction* entry : entries)
        shown.texts << entry->text();
    out << shown;
    for (QAction* entry : entries) {
        if (entry->menu())
            record(entry->menu(), where + QStringLiteral(" > ") + plain(entry->text()), out);
    }
}

// Sends a widget the context menu event of a right click at pos and records the menu it opens, if
// any, then closes it. The toolkit delivers the event to the widget's parents while they ignore
// it; a menu run with exec() shows inside the delivery, where a timer finds it.
bool recordContextMenu(QWidget* widget, const QPoint& pos, const QString& where, QList<ShownMenu>& out)
{
    bool opened = false;
    auto take = [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (opened || !menu || !menu->isVisible())
            return;
        opened = true;
        record(menu, where, out);
        menu->hide();
    };
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, take);
    poll.start();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
    QCoreApplication::sendEvent(widget, &event);
    // A menu shown with popup() is up once the delivery has returned.
    take();
    poll.stop();
    settle();
    return opened;
}

void closePopups()
{
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    settle();
}

// Opens a menu of the menu bar with a click on its title, as the user does, records it with its
// submenus (each opened in turn, so that those filled on demand are filled) and closes it.
void recordMenuBarMenu(QMenuBar* bar, QAction* title, const QString& where, QList<ShownMenu>& out)
{
    QMenu* menu = title->menu();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
    ASSERT_TRUE(frame_test::waitFor([&] { return menu->isVisible(); })) << qPrintable(where);
    for (QAction* entry : shownEntries(menu)) {
        QMenu* sub = entry->menu();
        if (!sub)
            continue;
        sub->popup(menu->mapToGlobal(menu->actionGeometry(entry).topRight()));
        EXPECT_TRUE(frame_test::waitFor([&] { return sub->isVisible(); })) << qPrintable(where);
        sub->hide();
    }
    record(menu, where, out);
    closePopups();
}

// Presses a letter as a key of the keyboard does, with its text.
void pressLetter(QWidget* target, QChar letter, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::sendKeyEvent(
        QTest::Click, target, Qt::Key(letter.unicode()), QString(letter.toLower()), modifiers);
}

struct Language {
    const char* name;
    bool german;
    // The letters of the Edit menu and of its Paste and Paste as New entries.
    char edit;
    char paste;
    char pasteAsNew;
};

void PrintTo(const Language& language, std::ostream* out)
{
    *out << language.name;
}

const Language languages[] = { { "English", false, 'E', 'P', 'N' }, { "German", true, 'B', 'E', 'U' } };

class MenuLetters : public ::testing::TestWithParam<Language>
{
protected:
    void SetUp() override
    {
        frame_test::loadApplication();
        QApplication::clipboard()->clear();
        if (GetParam().german)
            german = std::make_unique<vqt_test::ScopedGerman>();
        VqtApp::instance()->settings()->clear();
        // The recent files show in the File menu from the start.
        VqtApp::instance()->settings()->setValue(QStringLiteral("/Recent_Files"),
            QStringList({ QStringLiteral("/projects/vase.v3d"), QStringLiteral("/projects/cup.v3d") }));
        window = frame_test::openMainWindow(frame_test::WindowSetup().keepingSettings().withoutStartChoice());
        ASSERT_TRUE(window);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), frame_test::windowTimeoutMs));
        doc = window->document();
        for (int i = 0; i < 2; ++i) {
            QImage picture(40 + 10 * i, 30, QImage::Format_RGB32);
            picture.fill(QColor(20 * i, 100, 50));
            doc->addImage(picture, QStringLiteral("shot%1").arg(i));
        }
        doc->imageList()->setCurrent(0);
        settle();
    }

    void TearDown() override
    {
        closePopups();
        window.reset();
        german.reset();
        QApplication::clipboard()->clear();
    }

    // Goes to a work step with the key of its command in the Window menu, as the user does. The
    // texture step has no command that leads there; the document is put in it, as a project saved
    // in it opens.
    void goToStep(int step)
    {
        const Actions commands[] = { WindowAdjust, WindowCalibrate, WindowMask, Window3d };
        // The step's key is a shortcut of the window: it takes effect while the window is active.
        ASSERT_NO_FATAL_FAILURE(activate());
        if (step < 4)
            QTest::keySequence(window.get(), window->action(commands[step])->shortcut());
        else
            doc->setStep(step);
        ASSERT_TRUE(frame_test::waitFor([&] { return doc->step() == step; })) << step;
        settle();
        // The first show of the 3-D view makes the toolkit create the window anew for OpenGL;
        // without a window manager on the test's display nothing gives the new one the focus.
        ASSERT_NO_FATAL_FAILURE(activate());
    }

    void activate()
    {
        if (window->isActiveWindow())
            return;
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), frame_test::windowTimeoutMs));
    }

    // Makes the step's tool at the index current; the texture step has none.
    void selectTool(int step, int index)
    {
        using Select = void (VToolCommands::*)(int);
        const Select select[] = { &VToolCommands::updateAdjustTool, &VToolCommands::updateCalibTool,
            &VToolCommands::updatePaintTool, &VToolCommands::updateMeshTool };
        if (step < 4)
            std::invoke(select[step], window->toolCommands(), index);
        settle();
    }

    // The tools of a step; one null tool for a step without tools.
    QList<VToolIfce*> toolsOf(int step) const
    {
        QList<VToolIfce*> tools = step < 4 ? window->tools(step) : QList<VToolIfce*>();
        if (tools.isEmpty())
            tools << nullptr;
        return tools;
    }

    QString toolName(VToolIfce* tool, int index) const
    {
        if (!tool)
            return QStringLiteral("no tool");
        QAction* action = tool->action();
        return QStringLiteral("tool ") + (action ? plain(action->text()) : QString::number(index));
    }

    // The image list's context menu, and that of the work view or, in the 3-D step, of the 3-D view
    // (which has none, as the texture step's view without a tool).
    void recordViewMenus(const QString& where, QList<ShownMenu>& shown)
    {
        QWidget* list = window->getListView()->viewport();
        EXPECT_TRUE(
            recordContextMenu(list, list->rect().center(), where + QStringLiteral(": image list"), shown))
            << qPrintable(where);
        const int step = doc->step();
        QWidget* view = step == 3 ? static_cast<QWidget*>(window->get3dView()->widget())
                                  : window->getWorkView()->viewport();
        EXPECT_EQ(
            recordContextMenu(view, view->rect().center(), where + QStringLiteral(": view"), shown), step < 3)
            << qPrintable(where);
    }

    std::unique_ptr<vqt_test::ScopedGerman> german;
    std::unique_ptr<VMainWindow> window;
    VDocument* doc = nullptr;
};

TEST_P(MenuLetters, NoTwoEntriesShownTogetherShareTheirLetter)
{
    QList<ShownMenu> shown;
    QMenuBar* bar = window->menuBar();
    // Each step, then the 3-D step after each other 2-D step.
    for (int step : { 0, 1, 2, 3, 4, 0, 3, 1, 3 }) {
        ASSERT_NO_FATAL_FAILURE(goToStep(step));
        const QString inStep = QStringLiteral("step %1: ").arg(step);
        ShownMenu titles { inStep + QStringLiteral("menu bar"), {} };
        for (QAction* title : shownEntries(bar))
            titles.texts << title->text();
        shown << titles;
        for (QAction* title : shownEntries(bar)) {
            if (title->menu()) {
                ASSERT_NO_FATAL_FAILURE(recordMenuBarMenu(bar, title, inStep + plain(title->text()), shown));
            }
        }

        const QList<VToolIfce*> tools = toolsOf(step);
        for (int t = 0; t < tools.size(); ++t) {
            if (tools[t])
                selectTool(step, t);
            const QString where = inStep + toolName(tools[t], t);
            recordViewMenus(where, shown);
            // The polygon tool offers to close an open polygon.
            if (auto* polygon = dynamic_cast<VPolyTool*>(tools[t])) {
                QWidget* view = window->getWorkView()->viewport();
                QTest::mouseClick(
                    view, Qt::LeftButton, {}, window->getWorkView()->canvasToZoomed(QPoint(5, 5)));
                ASSERT_TRUE(frame_test::waitFor([&] { return polygon->isOpen(); }));
                recordViewMenus(where + QStringLiteral(" with an open polygon"), shown);
                QTest::keyClick(window->getWorkView(), Qt::Key_Escape);
                settle();
            }
        }

        // The window's own menu of its tool bars and dock windows, wherever it offers it.
        for (QToolBar* toolBar : window->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (toolBar->isVisible()) {
                EXPECT_TRUE(
                    recordContextMenu(toolBar, QPoint(2, 2), inStep + QStringLiteral("tool bar"), shown));
            }
        }
        for (QDockWidget* dock : window->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            EXPECT_TRUE(recordContextMenu(
                dock, QPoint(dock->width() / 2, 4), inStep + QStringLiteral("dock title"), shown));
        }
        EXPECT_TRUE(recordContextMenu(
            bar, QPoint(bar->width() - 4, bar->height() / 2), inStep + QStringLiteral("menu bar"), shown));
    }

    // Every menu once, named where it showed first.
    QStringList faults;
    QStringList seen;
    for (const ShownMenu& menu : shown) {
        const QString entries = menu.texts.join(QLatin1Char('\n'));
        if (seen.contains(entries))
            continue;
        seen << entries;
        faults << faultsOf(menu);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n"
                                  << qPrintable(faults.join(QLatin1Char('\n')));
}

// Runs the entries of a menu of the menu bar from the keyboard: Alt and the title's letter open
// the menu, the entry's letter runs the entry (a submenu's letter opens the submenu). The entries'
// own signals are blocked, so that the commands do not run; the menu bar reports the entry that ran.
void runEntriesByLetters(VMainWindow* window, QAction* title, const QString& where, QStringList& faults)
{
    QMenu* menu = title->menu();
    QMenuBar* bar = window->menuBar();
    auto open = [&] {
        pressLetter(window, letterOf(title->text()), Qt::AltModifier);
        return frame_test::waitFor([&] { return menu->isVisible(); });
    };
    for (QAction* entry : shownEntries(menu)) {
        if (!entry->isEnabled())
            continue;
        const QString name = where + QStringLiteral(" > ") + plain(entry->text());
        if (!open()) {
            faults << where + QStringLiteral(": its letter does not open it");
            return;
        }
        const bool checked = entry->isChecked();
        QSignalSpy ran(bar, &QMenuBar::triggered);
        {
            const QSignalBlocker blocker(entry);
            pressLetter(menu, letterOf(entry->text()));
            if (QMenu* sub = entry->menu()) {
                if (!frame_test::waitFor([&] { return sub->isVisible(); }))
                    faults << name + QStringLiteral(": its letter does not open it");
            } else if (ran.count() != 1 || ran.first().first().value<QAction*>() != entry) {
                faults << name + QStringLiteral(": its letter does not run it");
            }
            entry->setChecked(checked);
        }
        closePopups();
    }
}

TEST_P(MenuLetters, LettersOpenTheMenusAndRunTheirEntries)
{
    // The Paste entries are on with a picture on the clipboard.
    QApplication::clipboard()->setImage(QImage(40, 30, QImage::Format_RGB32));
    ASSERT_TRUE(frame_test::waitFor([&] { return window->action(Paste)->isEnabled(); }));
    QStringList faults;
    for (int step : { 0, 1, 2, 3 }) {
        ASSERT_NO_FATAL_FAILURE(goToStep(step));
        for (QAction* title : shownEntries(window->menuBar())) {
            const QString where = QStringLiteral("step %1: ").arg(step) + plain(title->text());
            runEntriesByLetters(window.get(), title, where, faults);
        }
    }
    faults.removeDuplicates();
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(QLatin1Char('\n')));
}

TEST_P(MenuLetters, AltEditPastesAndPastesAsNew)
{
    const Language& language = GetParam();
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QApplication::clipboard()->setImage(picture);
    ASSERT_TRUE(frame_test::waitFor([&] { return window->action(Paste)->isEnabled(); }));
    QMenu* edit = window->menuBar()->actions().at(1)->menu();
    ASSERT_TRUE(edit);
    auto press = [&](char letter) {
        pressLetter(window.get(), QChar::fromLatin1(language.edit), Qt::AltModifier);
        ASSERT_TRUE(frame_test::waitFor([&] { return edit->isVisible(); }));
        pressLetter(edit, QChar::fromLatin1(letter));
        settle();
    };

    // Paste puts the picture into the current photograph of its size: one step, no new photograph.
    const qsizetype steps = doc->undoStack()->undoCommands().size();
    ASSERT_NO_FATAL_FAILURE(press(language.paste));
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(doc->undoStack()->undoCommands().size(), steps + 1);
    EXPECT_EQ(doc->imageList()->count(), 2);

    ASSERT_NO_FATAL_FAILURE(press(language.pasteAsNew));
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(doc->imageList()->count(), 3);
}

INSTANTIATE_TEST_SUITE_P(Languages, MenuLetters, ::testing::ValuesIn(languages),
    [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });

} // namespace
