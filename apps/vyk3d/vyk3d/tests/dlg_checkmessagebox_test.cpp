// The message box with a check box against showing it again: the flags that hide its parts, the
// icon, the tick read back by showAgain, how it closes and its help button, which shows the page
// on each warning, or the advice, or says that there is none.
#include "apps/vyk3d/vyk3d/frame/dlg_checkmessagebox.h"
#include "frame_test_support.h"
#include "libvqt/vqt/help.h"
#include "libvqt/vqt/help_window.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/settings.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include <memory>

namespace {

class CheckMessageBox : public ::testing::Test
{
protected:
    void SetUp() override { frame_test::loadApplication(); }
};

bool shown(QWidget* box, const char* name)
{
    auto* w = box->findChild<QWidget*>(QString::fromLatin1(name));
    return w && !w->isHidden();
}

TEST_F(CheckMessageBox, FlagsHideTheirParts)
{
    struct Case {
        int flags;
        bool accept, reject, help, check;
    };
    const Case cases[] = {
        { 0x0, true, true, true, true },
        { 0x1, false, true, true, true },
        { 0x2, true, false, true, true },
        { 0x4, true, true, false, true },
        { 0x8, true, true, true, false },
        { 0xf, false, false, false, false },
        { 0x6, true, false, false, true },
    };
    for (const Case& c : cases) {
        VCheckMessageBox box("Caption", "Text", "", 1, c.flags);
        box.show();
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(shown(&box, "b_accept"), c.accept);
        EXPECT_EQ(shown(&box, "b_reject"), c.reject);
        EXPECT_EQ(shown(&box, "pushButtonHelp"), c.help);
        EXPECT_EQ(shown(&box, "checkBoxShowAgain"), c.check);
    }
}

TEST_F(CheckMessageBox, CaptionTextIconAndUntickedStart)
{
    for (int icon = 0; icon <= 3; ++icon) {
        VCheckMessageBox box("My caption", "My text", "", icon, 0);
        EXPECT_EQ(box.windowTitle(), "My caption");
        EXPECT_EQ(box.findChild<QLabel*>("textLabelMessage")->text(), "My text");
        const QPixmap pixmap = box.findChild<QLabel*>("textLabelIcon")->pixmap();
        EXPECT_EQ(pixmap.isNull(), icon == 0) << icon;
        auto* check = box.findChild<QCheckBox*>("checkBoxShowAgain");
        EXPECT_FALSE(check->isChecked());
        EXPECT_EQ(check->text(), Vqt::translate("DLG_CheckMessageBox:DontShowAgain_MSG"));
        EXPECT_FALSE(check->text().isEmpty());
        EXPECT_TRUE(box.showAgain());
    }
}

TEST_F(CheckMessageBox, TickedBoxReportsNotAgainAfterAcceptAndAfterCancel)
{
    for (const char* button : { "b_accept", "b_reject" }) {
        VCheckMessageBox box("C", "T", "", 2, 0);
        int result = -1;
        vqt_test::ModalWatcher watcher([&](QWidget* w) {
            QTest::mouseClick(w->findChild<QCheckBox*>("checkBoxShowAgain"), Qt::LeftButton);
            QTest::mouseClick(w->findChild<QPushButton*>(button), Qt::LeftButton);
        });
        result = box.exec();
        EXPECT_EQ(result, QString(button) == "b_accept" ? 1 : 0);
        EXPECT_FALSE(box.showAgain()) << button;
    }
}

TEST_F(CheckMessageBox, OkOnlyBoxClosedByTheWindowStillRejects)
{
    VCheckMessageBox box("C", "T", "", 1, 0x2);
    vqt_test::ModalWatcher watcher([](QWidget* w) { w->close(); });
    EXPECT_EQ(box.exec(), 0);
    VCheckMessageBox escaped("C", "T", "", 1, 0x2);
    vqt_test::ModalWatcher escWatcher([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(escaped.exec(), 0);
}

// The start-up test answers the program's box about a screen of few colours from the keyboard,
// whatever the box's layout: the check box has the focus first, Space ticks it, Escape rejects.
TEST_F(CheckMessageBox, KeyboardTicksTheBoxThatHasTheFocusFirst)
{
    VCheckMessageBox box("C", "T", "", 1, 0x2);
    QWidget* focused = nullptr;
    vqt_test::ModalWatcher watcher([&](QWidget*) {
        EXPECT_TRUE(vqt_test::waitFor([] { return QApplication::focusWidget() != nullptr; }));
        focused = QApplication::focusWidget();
        if (!focused)
            return;
        QTest::keyClick(focused, Qt::Key_Space);
        QTest::keyClick(focused, Qt::Key_Escape);
    });
    EXPECT_EQ(box.exec(), 0);
    EXPECT_EQ(focused, box.findChild<QCheckBox*>("checkBoxShowAgain"));
    EXPECT_FALSE(box.showAgain());
}

TEST_F(CheckMessageBox, HelpWithoutTopicShowsTheNoHelpBox)
{
    VCheckMessageBox box("C", "T", "", 1, 0);
    box.show();
    QString seen;
    vqt_test::ModalWatcher watcher([&](QWidget* w) {
        if (auto* message = qobject_cast<QMessageBox*>(w)) {
            seen = message->text();
            message->accept();
        }
    });
    QTest::mouseClick(box.findChild<QPushButton*>("pushButtonHelp"), Qt::LeftButton);
    EXPECT_EQ(watcher.count(), 1);
    EXPECT_TRUE(seen.startsWith(Vqt::translate("DLG_CheckMessageBox:NoHelp_MSG"))) << seen.toStdString();
    EXPECT_FALSE(Vqt::translate("DLG_CheckMessageBox:NoHelp_MSG").isEmpty());
}

// The warnings that come with help, made as their callers make them: the events of the pipeline
// and of the 3-D view (warning icon) and the check of the colour depth at start (information icon,
// OK only), each with the page on it.
struct Warning {
    int number;
    const char* page;
    int icon;
    int flags;
};
const Warning kWarnings[] = {
    { VqtPrefCheckTextureSize, "warn_texture_size.html", 2, 0x2 },
    { VqtPrefCheckEmptyVoxel, "warn_empty_model.html", 2, 0x2 },
    { VqtPrefCheckBitPlanes, "warn_colour_depth.html", 1, 0x2 },
    { VqtPrefCheckSmallObject, "warn_small_object.html", 2, 0x2 },
};

// Runs the Help of a shown modal box, reading and closing every message box that it brings up.
QStringList pressHelp(VCheckMessageBox* box)
{
    QStringList texts;
    vqt_test::ModalWatcher watcher([&](QWidget* modal) {
        if (auto* message = qobject_cast<QMessageBox*>(modal)) {
            texts << message->text().trimmed();
            message->accept();
        }
    });
    QTest::mouseClick(box->findChild<QPushButton*>("pushButtonHelp"), Qt::LeftButton);
    return texts;
}

// The offscreen platform opens no address, as a machine without a browser: the page shows in the
// program's own help window, over the box that is still up.
TEST_F(CheckMessageBox, HelpOfEachWarningShowsItsPageInEitherLanguage)
{
    for (const char* language : { "1033", "1031" }) {
        SCOPED_TRACE(language);
        std::unique_ptr<vqt_test::ScopedGerman> german;
        if (QString(language) == "1031")
            german = std::make_unique<vqt_test::ScopedGerman>();
        // As the program's start does.
        const QString folder = vqt_test::appDir() + "/" + language + "/help";
        VqtHelp::instance()->setNoHelpMessage("Vyk3D", Vqt::translate("GUI_Common:NoHelp_MSG"));
        VqtHelp::instance()->setHelpFile(folder);
        for (const Warning& w : kWarnings) {
            SCOPED_TRACE(w.page);
            VCheckMessageBox box(VqtApp::instance()->appName(), Vqt::preferenceMessage(w.number),
                Vqt::preferenceHelp(w.number), w.icon, w.flags);
            box.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
            const QStringList boxes = pressHelp(&box);
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
            ASSERT_TRUE(vqt_test::waitFor([] { return VqtHelpWindow::instance() != nullptr; }))
                << "help text: " << Vqt::preferenceHelp(w.number).toStdString();
            VqtHelpWindow* window = VqtHelpWindow::instance();
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(window->browser()->source(),
                QUrl::fromLocalFile(QFileInfo(folder + "/" + w.page).canonicalFilePath()));
            // The page tells how the message is switched off and on again: by the preference that
            // the preferences dialog shows under this label.
            const QString label = Vqt::preferenceLabel(w.number);
            EXPECT_FALSE(label.isEmpty());
            EXPECT_TRUE(window->browser()->toPlainText().contains(label)) << label.toStdString();
            delete window;
        }
    }
}

// A help text that is no topic is advice, shown as it is; a topic that cannot be opened (a help
// folder without the page) gives the no-help message. One box each, never nothing.
TEST_F(CheckMessageBox, HelpThatOpensNoPageShowsTheAdviceOrSaysThereIsNone)
{
    VqtHelp::instance()->setNoHelpMessage("Vyk3D", "No help for this.");
    VqtHelp::instance()->setHelpFile(vqt_test::scratchDir("help_without_pages"));
    struct Case {
        const char* helpText;
        const char* shown;
    };
    const Case cases[] = {
        { "Move the camera closer to the object.", "Move the camera closer to the object." },
        { "hhp://warn_small_object.html", "No help for this." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.helpText);
        VCheckMessageBox box("Vyk3D", "The object is small.", c.helpText, 2, 0x2);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        const QStringList shown = pressHelp(&box);
        EXPECT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.value(0).toStdString(), c.shown);
        EXPECT_EQ(VqtHelpWindow::instance(), nullptr);
    }
}

} // namespace
