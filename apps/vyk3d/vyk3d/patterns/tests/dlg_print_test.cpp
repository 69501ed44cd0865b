// The print and pattern dialogs driven through their widgets: the list and its buttons, New with
// its proposed name, duplicate and empty names, text order, Remove, OK, a double click, Cancel,
// the 64-pattern limit, printing an item's own values, the name validator and the 27 : 19
// proportion, and the help pages of both dialogs.
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/patterns.h"
#include "apps/vyk3d/vyk3d/patterns/dlg_pattern.h"
#include "apps/vyk3d/vyk3d/patterns/dlg_print.h"
#include "apps/vyk3d/vyk3d/patterns/pattern_drawing.h"
#include "apps/vyk3d/vyk3d/tests/frame_test_support.h"
#include "libvqt/vqt/app.h"
#include "libvqt/vqt/double_edit.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/settings.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QValidator>

#include <deque>
#include <memory>
#include <optional>

namespace {

// What a test does in one run of the pattern dialog: the name to type (over the proposal), sizes
// to set, and whether to press OK.
struct Step {
    // Absent leaves the proposal as it is; an empty string clears the field and types nothing.
    std::optional<QString> name;
    double width = 0; // 0 keeps the field
    double height = 0;
    // False presses the reject button after any typing, so the dialog is cancelled.
    bool accept = true;
};

// What one run of the pattern dialog showed when it opened.
struct Seen {
    QString name;
    // The size fields' values at the moment the dialog opened.
    double width, height;
};

// Types text into a widget key by key, any script (the test library's key clicks know ASCII only).
void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        // The character travels in the event's text, so the key code can stay unknown; sendEvent
        // delivers at once, without the event queue.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

class PrintDlg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame_test::loadApplication();
        // PDF output into a scratch file lets printing run without a printer and lets tests check
        // whether a page was written.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setFullPage(true);
        printer.setPageSize(QPageSize(QPageSize::A4));
        // A4 landscape is 29.7 x 21 cm, which decides below which pattern sizes fit the page.
        printer.setPageOrientation(QPageLayout::Landscape);
        pdf = vqt_test::scratchDir("print_dlg") + "/pattern.pdf";
        printer.setOutputFileName(pdf);
        // An accepting setup dialog lets printCalibrationPattern go on to paint without a modal
        // window.
        setPrintSetupDialog([](QPrinter*, QWidget*) { return true; });
    }
    // An empty function brings back the toolkit's print dialog for the tests that follow.
    void TearDown() override { setPrintSetupDialog(nullptr); }

    // The document's list: patterns of the user's own, the given one current.
    void setPatterns(const std::vector<VPattern>& list, int current = 0)
    {
        VPatterns* patterns = doc.patterns();
        patterns->clear();
        for (const VPattern& p : list)
            patterns->add(p);
        // The index counts the patterns in the order they were added.
        patterns->setCurrent(current);
    }

    std::unique_ptr<VPrintDlg> open()
    {
        // The dialog has no parent; the returned pointer owns it, and showing it gives the list
        // geometry for clicks.
        auto dialog = std::make_unique<VPrintDlg>(&doc, &printer, nullptr, "printDlg");
        dialog->show();
        list = dialog->findChild<QListWidget*>("listBoxPattern");
        return dialog;
    }

    // Clicks a button of the print dialog; pattern dialogs that open take the next step, message
    // boxes are recorded and closed.
    void click(QWidget* dialog, const char* button)
    {
        // A failed assertion returns from this helper only, so the test goes on.
        auto* b = dialog->findChild<QPushButton*>(button);
        ASSERT_NE(b, nullptr) << button;
        // The watcher lives for the click only; each dialog or message box that appears meanwhile
        // goes to answer.
        vqt_test::ModalWatcher watcher([this](QWidget* w) { answer(w); });
        QTest::mouseClick(b, Qt::LeftButton);
    }

    void answer(QWidget* w)
    {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            // Text is trimmed so it compares equal to the translated string.
            messages << box->text().trimmed();
            box->accept();
            return;
        }
        // Any window other than a message box must be a pattern dialog.
        auto* dlg = qobject_cast<VPatternDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        auto* name = dlg->findChild<QLineEdit*>("lineEditName");
        auto* width = dlg->findChild<VqtDoubleEdit*>("lineEditWidth");
        auto* height = dlg->findChild<VqtDoubleEdit*>("lineEditHeight");
        seen.push_back({ name->text(), width->value(), height->value() });
        // With no steps left, the default cancels and changes nothing, so an extra dialog closes
        // instead of waiting.
        const Step step = steps.empty() ? Step { {}, 0, 0, false } : steps.front();
        if (!steps.empty())
            steps.pop_front();
        if (step.name) {
            // The proposal comes selected, so typing replaces it.
            EXPECT_EQ(name->selectedText(), name->text());
            // Clearing the whole field makes the typed text the entire name, even if the proposal
            // was not selected.
            name->selectAll();
            name->del();
            typeText(name, *step.name);
        }
        // Zero or less keeps whatever the field holds, so a reopened dialog's values can carry
        // over.
        if (step.width > 0)
            width->setValue(step.width);
        if (step.height > 0)
            height->setValue(step.height);
        // The button pair's two buttons are found by their object names.
        QTest::mouseClick(dlg->findChild<QPushButton*>(step.accept ? "b_accept" : "b_reject"), Qt::LeftButton);
    }

    // Texts in the list's display order, which is sorted after New or Edit.
    QStringList texts() const
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    // Names as the document holds them, showing what OK stored.
    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < doc.patterns()->count(); ++i)
            out << doc.patterns()->at(i)->name;
        return out;
    }

    bool enabled(QWidget* dialog, const char* button) const
    {
        return dialog->findChild<QPushButton*>(button)->isEnabled();
    }

    void select(const QString& description)
    {
        // The description must match exactly one item, or the helper stops.
        const auto items = list->findItems(description, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << description.toStdString();
        list->setCurrentItem(items.front());
    }

    VDocument doc;
    QPrinter printer { QPrinter::HighResolution };
    QString pdf;
    QListWidget* list = nullptr;
    // Consumed front first, one step for each pattern dialog that opens.
    std::deque<Step> steps;
    std::vector<Seen> seen;
    QStringList messages;
};

QString newName(int number)
{
    // For example, newName(3) is the translated base name, a space and "3".
    return Vqt::translate("DLG_Print:NewPatternName") + " " + QString::number(number);
}

TEST_F(PrintDlg, ListsEveryPatternAndSelectsTheCurrent)
{
    // Without a stored list, restoreSettings loads the predefined patterns; the expected count of
    // 7 is those plus Desk.
    VqtApp::instance()->settings()->remove("/Pattern_List");
    doc.patterns()->restoreSettings();
    doc.patterns()->add(VPattern { false, "Desk", 27, 19.5 });
    auto dialog = open();
    EXPECT_EQ(dialog->objectName(), "printDlg");
    EXPECT_EQ(dialog->windowTitle(), Vqt::translate("DLG_Print:Title"));
    ASSERT_EQ(list->count(), 7);
    EXPECT_EQ(list->item(1)->text(), "A4 Paper (19cm x 27cm)");
    // A description reads name (height cm x width cm); Desk, 27 wide and 19.5 high, shows "(19.5cm
    // x 27cm)".
    EXPECT_EQ(list->item(6)->text(), "Desk (19.5cm x 27cm)");
    EXPECT_EQ(list->currentRow(), 1);
    // A predefined pattern is printed but neither edited nor removed.
    EXPECT_FALSE(enabled(dialog.get(), "pushButtonEdit"));
    EXPECT_FALSE(enabled(dialog.get(), "pushButtonRemove"));
    EXPECT_TRUE(enabled(dialog.get(), "pushButtonPrint"));
    EXPECT_TRUE(enabled(dialog.get(), "pushButtonNew"));
    list->setCurrentRow(6);
    EXPECT_TRUE(enabled(dialog.get(), "pushButtonEdit"));
    EXPECT_TRUE(enabled(dialog.get(), "pushButtonRemove"));
    // Not even when the slots are called some other way.
    list->setCurrentRow(1);
    // Clicking a disabled button delivers nothing, so the slots are also called directly to test
    // their own checks.
    click(dialog.get(), "pushButtonEdit");
    dialog->buttonEditClicked();
    dialog->buttonRemoveClicked();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(list->count(), 7);
}

TEST_F(PrintDlg, NewProposesTheNextFreeNumber)
{
    // Each case gives a list and the name that New should propose for it.
    const struct {
        std::vector<VPattern> list;
        QString proposal;
    } cases[] = {
        { {}, newName(1) },
        { { { true, "A4 Paper", 27, 19 } }, newName(1) },
        { { { false, newName(3), 27, 19 }, { false, newName(1), 20, 10 } }, newName(4) },
        { { { false, newName(1) + "x", 27, 19 } }, newName(1) },
    };
    for (const auto& c : cases) {
        setPatterns(c.list);
        auto dialog = open();
        seen.clear();
        // A single step that cancels at once, so only the proposal is recorded.
        steps = { Step { {}, 0, 0, false } };
        click(dialog.get(), "pushButtonNew");
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].name, c.proposal);
        // New proposes the reference size, 27 x 19.
        EXPECT_EQ(seen[0].width, 27);
        EXPECT_EQ(seen[0].height, 19);
        EXPECT_EQ(list->count(), static_cast<int>(c.list.size())); // cancelled: nothing added
    }
}

TEST_F(PrintDlg, TakenOrEmptyNameIsRefusedAndTheDialogReopensWithItsValues)
{
    setPatterns({ { false, "Desk", 27, 19 } });
    auto dialog = open();
    // "desk" is refused as equal to "Desk" in other case and reopens with 20 x 10. The empty name
    // is refused as well. "Bench" keeps the 20 x 10 carried over, giving "Bench (10cm x 20cm)".
    steps = { Step { "desk", 20, 10 }, Step { "", 0, 0 }, Step { "Bench", 0, 0 } };
    click(dialog.get(), "pushButtonNew");
    const QString refused = Vqt::translate("DLG_Print:DupPattern_ERR");
    EXPECT_FALSE(refused.isEmpty());
    EXPECT_EQ(messages, QStringList({ refused, refused }));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].name, "desk");
    EXPECT_EQ(seen[1].width, 20);
    EXPECT_EQ(seen[1].height, 10);
    EXPECT_EQ(seen[2].name, "");
    // Both remain, sorted by text, so Bench comes before Desk.
    EXPECT_EQ(texts(), QStringList({ "Bench (10cm x 20cm)", "Desk (19cm x 27cm)" }));

    // An item keeps its own name in other letter case when edited.
    messages.clear();
    select("Desk (19cm x 27cm)");
    // An item's own name in other case is not taken as a duplicate.
    steps = { Step { "DESK", 0, 0 } };
    click(dialog.get(), "pushButtonEdit");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(texts(), QStringList({ "Bench (10cm x 20cm)", "DESK (19cm x 27cm)" }));
}

TEST_F(PrintDlg, NewAndEditKeepTextOrderWhichOkStores)
{
    setPatterns({ { false, "Zeta", 27, 19 }, { false, "Alpha", 20, 10 } });
    QSignalSpy changed(&doc, &VDocument::patternsChanged);
    auto dialog = open();
    // Before any change the list shows the document's own order, not the sorted one.
    EXPECT_EQ(texts(), QStringList({ "Zeta (19cm x 27cm)", "Alpha (10cm x 20cm)" }));
    steps = { Step { "Middle", 30, 20 } };
    click(dialog.get(), "pushButtonNew");
    EXPECT_EQ(texts(), QStringList({ "Alpha (10cm x 20cm)", "Middle (20cm x 30cm)", "Zeta (19cm x 27cm)" }));
    EXPECT_EQ(list->currentItem()->text(), "Middle (20cm x 30cm)");

    select("Alpha (10cm x 20cm)");
    steps = { Step { "Omega", 0, 0 } };
    click(dialog.get(), "pushButtonEdit");
    EXPECT_EQ(texts(), QStringList({ "Middle (20cm x 30cm)", "Omega (10cm x 20cm)", "Zeta (19cm x 27cm)" }));
    EXPECT_EQ(list->currentItem()->text(), "Omega (10cm x 20cm)");
    // New and Edit touch only the items until OK.
    EXPECT_EQ(names(), QStringList({ "Zeta", "Alpha" })); // nothing stored yet
    EXPECT_EQ(changed.count(), 0);

    click(dialog.get(), "b_accept");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(names(), QStringList({ "Middle", "Omega", "Zeta" }));
    // Omega was current and sits at index 1 of the stored order.
    EXPECT_EQ(doc.patterns()->current(), 1);
    // OK emits a single change for all edits together.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(PrintDlg, RemovingEveryItemAndOkEmptiesTheList)
{
    setPatterns({ { false, "A", 27, 19 }, { false, "B", 20, 10 }, { false, "C", 10, 5 } }, 2);
    auto dialog = open();
    // Row 0 is made current each time because Remove acts on the current item.
    while (list->count() > 0) {
        list->setCurrentRow(0);
        click(dialog.get(), "pushButtonRemove");
    }
    EXPECT_FALSE(enabled(dialog.get(), "pushButtonPrint"));
    EXPECT_FALSE(enabled(dialog.get(), "pushButtonRemove"));
    click(dialog.get(), "b_accept");
    EXPECT_EQ(doc.patterns()->count(), 0);
    // An empty list keeps current at 0 but reports no current pattern.
    EXPECT_EQ(doc.patterns()->current(), 0);
    EXPECT_FALSE(doc.patterns()->hasCurrent());
}

TEST_F(PrintDlg, DoubleClickTakesTheListWithThatItemCurrent)
{
    setPatterns({ { false, "A", 27, 19 }, { false, "B", 20, 10 }, { false, "C", 10, 5 } });
    QSignalSpy changed(&doc, &VDocument::patternsChanged);
    auto dialog = open();
    // Item 1 starts selected, so the result shows that the double-clicked item 2 wins.
    list->item(1)->setSelected(true); // the press makes it current too
    const QPoint at = list->visualItemRect(list->item(2)).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(doc.patterns()->current(), 2);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(PrintDlg, CancelLeavesThePatternsAsTheyWere)
{
    setPatterns({ { false, "A", 27, 19 }, { false, "B", 20, 10 } }, 1);
    QSignalSpy changed(&doc, &VDocument::patternsChanged);
    QSignalSpy current(doc.patterns(), &VPatterns::qsignalCurrentChanged);
    auto dialog = open();
    // New adds "New one" at 27 x 19, and Edit renames A to "Renamed" at 5 x 3. Removing B then
    // leaves two items.
    steps = { Step { "New one", 0, 0 }, Step { "Renamed", 5, 3 } };
    click(dialog.get(), "pushButtonNew");
    select("A (19cm x 27cm)");
    click(dialog.get(), "pushButtonEdit");
    select("B (10cm x 20cm)");
    click(dialog.get(), "pushButtonRemove");
    EXPECT_EQ(list->count(), 2);
    click(dialog.get(), "b_reject");
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(names(), QStringList({ "A", "B" }));
    EXPECT_EQ(doc.patterns()->at(0)->width, 27);
    EXPECT_EQ(doc.patterns()->current(), 1);
    EXPECT_EQ(changed.count(), 0);
    // Reject emits neither the document's change nor the current change.
    EXPECT_EQ(current.count(), 0);
}

TEST_F(PrintDlg, SixtyFourPatternsAreAsManyAsTheListTakes)
{
    std::vector<VPattern> full;
    for (int i = 0; i < VPatterns::kMaxPatterns; ++i)
        full.push_back({ false, QString("P%1").arg(i, 2, 10, QLatin1Char('0')), 10.0 + i, 5 });
    setPatterns(full);
    auto dialog = open();
    // With no steps queued, the limit message alone must appear; no pattern dialog is opened.
    click(dialog.get(), "pushButtonNew");
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(messages, QStringList({ Vqt::translate("DLG_Print:MaxPattern_ERR") }));
    EXPECT_EQ(list->count(), 64);
    // One fewer, and New opens the pattern dialog again.
    list->setCurrentRow(0);
    click(dialog.get(), "pushButtonRemove");
    steps = { Step { "Last", 0, 0 } };
    click(dialog.get(), "pushButtonNew");
    // After one removal and one addition, the count is back at 64.
    EXPECT_EQ(list->count(), 64);
}

// OK makes current the entry that the list gave the selected item: equal patterns (same name in
// other letter case, same size) merge, so entries after them move up.
TEST_F(PrintDlg, OkMakesTheSelectedPatternCurrentAfterEqualOnesMerge)
{
    // Desk and DESK have the same size and merge on OK, so Bench moves from entry 2 to entry 1.
    VqtApp::instance()->settings()->setValue("/Pattern_List", "0:Desk:20:10:0:DESK:20:10:0:Bench:30:20");
    VqtApp::instance()->settings()->setValue("/Current_Pattern", 0);
    doc.patterns()->restoreSettings();
    ASSERT_EQ(doc.patterns()->count(), 3);
    auto dialog = open();
    // Row 2 is Bench in the dialog, whose list still holds three items.
    list->setCurrentRow(2);
    click(dialog.get(), "b_accept");
    EXPECT_EQ(names(), QStringList({ "Desk", "Bench" }));
    ASSERT_TRUE(doc.patterns()->hasCurrent());
    EXPECT_EQ(doc.patterns()->at(doc.patterns()->current())->name, "Bench");
    // The keys are removed so that later tests start without this list.
    VqtApp::instance()->settings()->remove("/Pattern_List");
    VqtApp::instance()->settings()->remove("/Current_Pattern");
}

// Print uses the item's values as edited, before OK took them into the document.
TEST_F(PrintDlg, PrintPrintsTheItemsOwnValues)
{
    setPatterns({ { false, "Small", 13.5, 9.5 }, { false, "Wide", 20, 10 } });
    auto dialog = open();
    select("Wide (10cm x 20cm)");
    // 40 cm exceeds the 29.7 cm width of A4 landscape, so the edited Wide item cannot be printed.
    steps = { Step { {}, 40, 28 } };
    click(dialog.get(), "pushButtonEdit");
    EXPECT_EQ(list->currentItem()->text(), "Wide (28cm x 40cm)");
    click(dialog.get(), "pushButtonPrint");
    EXPECT_EQ(messages, QStringList({ Vqt::translate("DLG_Print:PageFit_ERR") }));
    // The page error comes before painting, so no file is written.
    EXPECT_FALSE(QFileInfo::exists(pdf));
    // The document still holds the width before the edit.
    EXPECT_EQ(doc.patterns()->at(1)->width, 20);

    select("Small (9.5cm x 13.5cm)");
    // 13.5 x 9.5 cm fits the page, so this print writes the PDF and adds no message.
    click(dialog.get(), "pushButtonPrint");
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);
    EXPECT_TRUE(dialog->isVisible()); // printing does not close the dialog
}

TEST(PatternDlg, NameTakesWordCharactersAndBlanksOnly)
{
    frame_test::loadApplication();
    VPatternDlg dialog;
    auto* name = dialog.findChild<QLineEdit*>("lineEditName");
    ASSERT_NE(name->validator(), nullptr);
    EXPECT_EQ(name->validator()->objectName(), "validator");
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {
        { "Desk 2", "Desk 2" },
        { "a:b", "ab" },
        { "x/y\\z;", "xyz" },
        { "Gro\xc3\x9f_Stra\xc3\x9f" "e", "Gro\xc3\x9f_Stra\xc3\x9f" "e" },
        { "\xce\xb1\xce\xb2 7", "\xce\xb1\xce\xb2 7" },
    };
    for (const auto& c : cases) {
        name->clear();
        typeText(name, QString::fromUtf8(c.typed));
        EXPECT_EQ(name->text(), QString::fromUtf8(c.kept)) << c.typed;
    }
    int pos = 0;
    QString colon = ":";
    // The validator itself rejects a colon outright instead of leaving it to be fixed up later.
    EXPECT_EQ(name->validator()->validate(colon, pos), QValidator::Invalid);
}

TEST(PatternDlg, ChangingOneSizeKeepsTheProportion)
{
    frame_test::loadApplication();
    VPatternDlg dialog;
    dialog.show();
    auto* width = dialog.findChild<VqtDoubleEdit*>("lineEditWidth");
    auto* height = dialog.findChild<VqtDoubleEdit*>("lineEditHeight");
    EXPECT_EQ(width->minValue(), 0.1);
    EXPECT_EQ(height->minValue(), 0.1);
    // Values set from outside with ordinary digits stay as they are.
    width->setValue(30);
    height->setValue(10);
    EXPECT_EQ(width->value(), 30);
    EXPECT_EQ(height->value(), 10);

    const struct {
        const char* field;
        const char* typed;
        const char* widthText;
        const char* heightText;
    } cases[] = {
        { "lineEditHeight", "19", "27", "19" },
        { "lineEditWidth", "13.5", "13.5", "9.5" },
        { "lineEditHeight", "9.5", "13.5", "9.5" },
        { "lineEditWidth", "54", "54", "38" },
    };
    for (const auto& c : cases) {
        // Typing goes into the inner line edit so that the proportion handler runs as it does for
        // a user.
        auto* edit = dialog.findChild<VqtDoubleEdit*>(c.field)->editor();
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(width->text(), c.widthText) << c.field << " " << c.typed;
        EXPECT_EQ(height->text(), c.heightText) << c.field << " " << c.typed;
    }
    EXPECT_NEAR(width->value(), 54, 1e-9);
}

TEST(PatternDlg, HelpPagesOfBothDialogsExistInBothLanguages)
{
    frame_test::loadApplication();
    for (const char* key : { "DLG_Print:HELP", "DLG_Pattern:HELP" }) {
        const QString topic = Vqt::translate(key);
        ASSERT_TRUE(topic.startsWith("hhp://")) << key;
        for (const char* language : { "1033", "1031" }) {
            // The page is looked for in the help folder of each of the two language directories.
            QFile page(vqt_test::appDir() + "/" + language + "/help/" + topic.mid(6));
            ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << qPrintable(page.fileName());
            EXPECT_TRUE(page.readAll().contains("<h1>")) << qPrintable(page.fileName());
        }
    }
}

} // namespace
