// The printing commands in the running window: Print prints the current pattern on the window's
// printer (landscape, full page, high resolution, kept between commands) and reports in the status
// bar; PrintPattern runs the print dialog on the document's list, whose Print and OK work there;
// the list comes back after a restart; without a current pattern Print fails.
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/patterns.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/patterns/dlg_print.h"
#include "apps/vyk3d/vyk3d/patterns/pattern_drawing.h"
#include "apps/vyk3d/vyk3d/tests/main_window_fixture.h"
#include "libvqt/vqt/action.h"
#include "libvqt/vqt/app.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/settings.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <memory>

namespace {

// The window's action made by that name.
QAction* actionNamed(VMainWindow* window, const char* name)
{
    for (VqtAction* action : window->findChildren<VqtAction*>())
        if (qstrcmp(action->actionName(), name) == 0)
            return action;
    return nullptr;
}

using PrintCommands = frame_test::MainWindowTest;

TEST_F(PrintCommands, PrintAndPrintPatternInTheRunningWindow)
{

    const QString pdf = vqt_test::scratchDir("print_commands") + "/pattern.pdf";
    QList<QPrinter*> printers;
    setPrintSetupDialog([&](QPrinter* printer, QWidget*) {
        // The user chooses printing to a file in the setup dialog.
        printers << printer;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return true;
    });
    auto message = [&] { return window->statusBar()->currentMessage(); };

    VPatterns* patterns = window->document()->patterns();
    ASSERT_EQ(patterns->count(), 6);
    ASSERT_EQ(patterns->current(), 1);
    QAction* print = actionNamed(window.get(), "Print");
    QAction* printPattern = actionNamed(window.get(), "PrintPattern");
    ASSERT_NE(print, nullptr);
    ASSERT_NE(printPattern, nullptr);
    ASSERT_TRUE(print->isEnabled());
    print->trigger();
    EXPECT_EQ(message().toStdString(), Vqt::translate("ACN_Print:Complete_SBT").toStdString());
    EXPECT_TRUE(QFile::exists(pdf));
    ASSERT_EQ(printers.size(), 1);
    EXPECT_EQ(printers[0]->pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_TRUE(printers[0]->fullPage());
    EXPECT_GE(printers[0]->resolution(), 300);

    // The print dialog on the document's list: its Print prints the selected item, OK makes it
    // current.
    QFile::remove(pdf);
    int dialogs = 0;
    vqt_test::ModalWatcher watcher([&](QWidget* w) {
        auto* dialog = qobject_cast<VPrintDlg*>(w);
        if (!dialog)
            return;
        ++dialogs;
        EXPECT_EQ(dialog->objectName(), "printDlg");
        EXPECT_EQ(dialog->parentWidget(), window.get());
        auto* list = dialog->findChild<QListWidget*>("listBoxPattern");
        EXPECT_EQ(list->count(), 6);
        EXPECT_EQ(list->currentRow(), 1);
        list->setCurrentRow(3);
        QTest::mouseClick(dialog->findChild<QPushButton*>("pushButtonPrint"), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>("b_accept"), Qt::LeftButton);
    });
    printPattern->trigger();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(patterns->current(), 3);
    // One printer for the window's life, the user's choices kept.
    ASSERT_EQ(printers.size(), 2);
    EXPECT_EQ(printers[1], printers[0]);

    // Closing the window stores the list; the next start restores it with its current pattern.
    patterns->add(VPattern { false, "Desk", 22.4, 15.763 });
    EXPECT_TRUE(window->close());
    window.reset();
    window = std::make_unique<VMainWindow>();
    window->restoreSettings();
    patterns = window->document()->patterns();
    ASSERT_EQ(patterns->count(), 7);
    EXPECT_EQ(patterns->current(), 3);
    EXPECT_EQ(patterns->at(6)->name, "Desk");
    EXPECT_EQ(patterns->at(6)->height, 15.763);
    EXPECT_TRUE(patterns->at(0)->predefined);
    EXPECT_FALSE(patterns->at(6)->predefined);
    printers.clear();

    // Without a current pattern nothing is printed and the status bar says so.
    QFile::remove(pdf);
    patterns->clear();
    window->document()->updatePatterns();
    window->print();
    EXPECT_EQ(message().toStdString(), Vqt::translate("ACN_Print:Failed_SBT").toStdString());
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(printers.isEmpty());
    setPrintSetupDialog(nullptr);
}

} // namespace
