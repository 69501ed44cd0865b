// The message box with a check box against showing it again: the flags that hide its parts, the
// icon, the tick read back by showAgain, how it closes and its help button.
#include "apps/vyk3d/vyk3d/frame/dlg_checkmessagebox.h"
#include "frame_test_support.h"
#include "libvqt/vqtcore/key_translator.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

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

} // namespace
