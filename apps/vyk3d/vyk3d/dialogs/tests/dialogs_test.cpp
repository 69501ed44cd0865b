// The start-choice, language-order, preferences and image dialogs driven through their widgets:
// what they store in the settings or set on the image, and the help pages they open.
#include "apps/vyk3d/vyk3d/dialogs/dlg_img.h"
#include "apps/vyk3d/vyk3d/dialogs/dlg_personalize.h"
#include "apps/vyk3d/vyk3d/dialogs/dlg_pref.h"
#include "apps/vyk3d/vyk3d/dialogs/dlg_startchoice.h"
#include "apps/vyk3d/vyk3d/dialogs/tests/dialogs_test_support.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/processing_settings.h"
#include "apps/vyk3d/vyk3d/document/voxel.h"
#include "apps/vyk3d/vyk3d/document/voxel_commands.h"
#include "apps/vyk3d/vyk3d/document/voxel_manager.h"
#include "apps/vyk3d/vyk3d/tests/frame_test_support.h"
#include "libvqt/vqt/app.h"
#include "libvqt/vqt/file_dialogs.h"
#include "libvqt/vqt/help.h"
#include "libvqt/vqt/resource_locator.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/settings.h"
#include "libvqt/vqtcore/undo_stack.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

#include <functional>
#include <memory>

namespace {

using dialogs_test::pairButton;

// Clicks a check box or radio button on its indicator (a wide box takes no click at its centre).
void clickBox(QAbstractButton* box)
{
    // The point is in the box's own coordinates, so a box 24 pixels high is clicked at (6, 12),
    // left of its label text.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// The application's settings store; every test here calls frame_test::loadApplication before the
// first use.
VqtSettings* settings()
{
    return VqtApp::instance()->settings();
}

// Records the help pages opened while it lives (the file names of the opened addresses).
class HelpRecorder : public QObject
{
    Q_OBJECT

public:
    // Help requests are turned into file addresses under the language folder's help directory, and
    // these are then routed to open() instead of the system viewer.
    HelpRecorder()
    {
        VqtHelp::instance()->setHelpFile(
            VqtLanguageFolderLocator::instance()->findDirectory(QStringLiteral("help")));
        // From here on, any file address opened through QDesktopServices goes to this object's
        // open slot, which is named as a string, so it must stay a public slot taking a QUrl.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
    }
    // Unsetting the handler keeps file addresses opened after this recorder is gone from reaching
    // a destroyed object.
    ~HelpRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // File names in the order they were opened; the directories are dropped.
    QStringList pages;

public slots:
    void open(const QUrl& url) { pages << QFileInfo(url.toLocalFile()).fileName(); }
};

// ---- Start choice ----------------------------------------------------------------------------

class StartChoice : public ::testing::Test
{
protected:
    // Each start-choice test begins with the dialog switched on and three commands whose triggers
    // append "ran <text>" to events, so the log shows whether a command ran before exec returned.
    void SetUp() override
    {
        frame_test::loadApplication();
        // A case before this one may have switched the dialog off by ticking its check box.
        settings()->setPreference(VqtPrefShowStartChoice, true);
        for (const char* text : { "Open Images", "Open", "Print Pattern" }) {
            // The actions are owned here and outlive each dialog whose radio buttons are built
            // from them.
            actions.push_back(std::make_unique<QAction>(QString::fromLatin1(text)));
            QAction* action = actions.back().get();
            // Capturing the action pointer lets one lambda body name whichever command fired.
            QObject::connect(
                action, &QAction::triggered, [this, action] { events << "ran " + action->text(); });
        }
    }

    // Runs the dialog with the three commands and the files; drive works on it while it runs.
    int run(const QStringList& files, const std::function<void(VStartChoiceDlg*)>& drive)
    {
        // The object name only names the widget; the tests find the dialog's parts by their own
        // object names.
        VStartChoiceDlg dialog(nullptr, "startchoicedlg");
        // Added in order, so radio i belongs to actions[i]: choice0 is Open Images, choice1 Open,
        // choice2 Print Pattern.
        for (auto& action : actions)
            dialog.addChoice(action.get());
        dialog.setRecentFiles(files);
        // drive runs on the dialog while exec is blocked inside its modal loop, so each drive must
        // close the dialog or exec would not return.
        vqt_test::ModalWatcher watcher([&](QWidget* w) {
            auto* shown = qobject_cast<VStartChoiceDlg*>(w);
            // An ASSERT inside the lambda only leaves the lambda, so drive is skipped when some
            // other window shows up.
            ASSERT_EQ(shown, &dialog);
            drive(shown);
        });
        // Returns 0 at once, showing nothing, while the preference is off.
        const int result = dialog.exec();
        // Logged after exec, so a command that ran on OK appears before "returned" in events.
        events << "returned";
        // The number of modal windows the watcher saw; 0 means the dialog never showed.
        shown = watcher.count();
        // Read after exec, so it holds what the dialog kept on closing.
        file = dialog.selectedFile();
        return result;
    }

    // Found by the object name newNamed gave the widget.
    static QListWidget* list(QWidget* d) { return d->findChild<QListWidget*>("listBoxRecentFiles"); }
    // radio(d, 2) is "choice2", the Print Pattern button.
    static QRadioButton* radio(QWidget* d, int i)
    {
        return d->findChild<QRadioButton*>(QStringLiteral("choice%1").arg(i));
    }

    std::vector<std::unique_ptr<QAction>> actions;
    QStringList events;
    int shown = 0;
    QString file;
    // Two files; files[0] is the row that starts selected.
    const QStringList files { "/projects/vase.vyk", "/projects/shoe.vyk" };
};

TEST_F(StartChoice, SwitchedOffReturnsAtOnceWithoutShowing)
{
    // With the preference off, exec must not show the dialog, so the rejecting drive never runs.
    settings()->setPreference(VqtPrefShowStartChoice, false);
    EXPECT_EQ(run(files, [](VStartChoiceDlg* d) { d->reject(); }), 0);
    EXPECT_EQ(shown, 0);
    // Only "returned": no command ran.
    EXPECT_EQ(events, QStringList { "returned" });
}

TEST_F(StartChoice, ChoicesFilesAndTheCheckBox)
{
    // result is exec's return, file is selectedFile afterwards, events the log, and showAgain the
    // stored preference afterwards.
    struct Case {
        const char* what;
        QStringList files;
        std::function<void(VStartChoiceDlg*)> drive;
        int result;
        QString file;
        QStringList events;
        bool showAgain;
    };
    // pairButton(d, true) is the button the cases use as OK, and false the one used as Cancel.
    auto clickOk = [](QWidget* d) { QTest::mouseClick(pairButton(d, true), Qt::LeftButton); };
    const Case cases[] = {
        { "tick and Cancel", files,
            [](VStartChoiceDlg* d) {
                // Ticking the box switches the dialog off even when the dialog is then cancelled:
                // this case expects 0 with showAgain false.
                clickBox(d->findChild<QCheckBox*>("checkBoxShowAgain"));
                QTest::mouseClick(pairButton(d, false), Qt::LeftButton);
            },
            0, QString(), { "returned" }, false },
        { "Cancel alone", files,
            [](VStartChoiceDlg* d) { QTest::mouseClick(pairButton(d, false), Qt::LeftButton); }, 0, QString(),
            { "returned" }, true },
        { "Open Images and OK", files,
            [&](VStartChoiceDlg* d) {
                // Choosing Open Images and pressing OK runs that command before exec returns with
                // 1 and no file.
                clickBox(radio(d, 0));
                clickOk(d);
            },
            1, QString(), { "ran Open Images", "returned" }, true },
        { "OK opens the first file", files, clickOk, 1, files[0], { "returned" }, true },
        { "OK without files", {}, clickOk, 1, QString(), { "returned" }, true },
        { "double click", files,
            [](VStartChoiceDlg* d) {
                // A single click first selects row 1; the double click on it then accepts at once
                // with files[1].
                QListWidget* l = list(d);
                // The rectangle is in viewport coordinates, which is why the clicks below go to
                // the viewport and not the list.
                const QRect rect = l->visualItemRect(l->item(1));
                QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, rect.center());
                QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, rect.center());
            },
            1, files[1], { "returned" }, true },
        { "Return", files,
            [](VStartChoiceDlg* d) {
                QListWidget* l = list(d);
                // Focus is needed for the keys to reach the list: Down moves from the preselected
                // row 0 to row 1, and Return accepts with it.
                l->setFocus();
                QTest::keyClick(l, Qt::Key_Down);
                QTest::keyClick(l, Qt::Key_Return);
            },
            1, files[1], { "returned" }, true },
        { "a file after a choice", files,
            [&](VStartChoiceDlg* d) {
                // Clicking a file after choosing a command clears the radio, so OK takes files[1]
                // and runs nothing: there is no "ran" in events.
                clickBox(radio(d, 2));
                QListWidget* l = list(d);
                QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(1)).center());
                clickOk(d);
            },
            1, files[1], { "returned" }, true },
    };
    for (const Case& c : cases) {
        // Reset for every case, since "tick and Cancel" leaves the preference off.
        settings()->setPreference(VqtPrefShowStartChoice, true);
        events.clear();
        EXPECT_EQ(run(c.files, c.drive), c.result) << c.what;
        // Every case in the table must show the dialog exactly once.
        EXPECT_EQ(shown, 1) << c.what;
        EXPECT_EQ(file, c.file) << c.what;
        EXPECT_EQ(events, c.events) << c.what;
        // Only the ticked case stores false; every other case keeps true.
        EXPECT_EQ(settings()->preference(VqtPrefShowStartChoice), c.showAgain) << c.what;
    }
}

TEST_F(StartChoice, RadioButtonAndListExcludeEachOther)
{
    // Shown without exec, so the state can be checked between clicks.
    VStartChoiceDlg dialog;
    for (auto& action : actions)
        dialog.addChoice(action.get());
    dialog.setRecentFiles(files);
    dialog.show();
    QListWidget* l = list(&dialog);
    // isHidden checks the box's own flag, which setRecentFiles cleared because there are files.
    ASSERT_FALSE(dialog.findChild<QGroupBox*>("buttonGroupRecentFiles")->isHidden());
    EXPECT_EQ(l->selectedItems().size(), 1);
    // The first file starts selected.
    EXPECT_EQ(l->selectedItems().value(0)->text(), files[0]);
    // The check box starts unticked, so by default the dialog shows again at later starts.
    EXPECT_FALSE(dialog.findChild<QCheckBox*>("checkBoxShowAgain")->isChecked());

    // Choosing a command clears the list's selection.
    clickBox(radio(&dialog, 1));
    EXPECT_TRUE(radio(&dialog, 1)->isChecked());
    EXPECT_TRUE(l->selectedItems().isEmpty());
    // Clicking a row unchecks the radio button again.
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(0)).center());
    EXPECT_FALSE(radio(&dialog, 1)->isChecked());
    EXPECT_EQ(l->selectedItems().size(), 1);
    // Selecting a row alone leaves selectedFile empty; the file is kept only when the dialog is
    // accepted.
    EXPECT_TRUE(dialog.selectedFile().isEmpty());
}

// Counts the paint events of a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets every paint event through to the viewport.
        return false;
    }
};

TEST_F(StartChoice, LongPathIsShortenedInTheMiddleAndRedrawnAfterAResize)
{
    // With two 40-character parts, the path is far wider than the 260-pixel dialog, so it has to
    // be shortened.
    const QString longPath
        = "/home/someone/projects/" + QString(40, 'a') + "/models/" + QString(40, 'b') + "/vase.vyk";
    VStartChoiceDlg dialog;
    dialog.setRecentFiles({ "/short.vyk", longPath });
    dialog.resize(260, 300);
    dialog.show();
    // Waiting for the window to be exposed means the list has laid out its rows before they are
    // grabbed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QListWidget* l = list(&dialog);

    // The second row (not selected) as drawn, against the shortened text drawn where it belongs.
    auto rowAsDrawn = [&] {
        const QRect rect = l->visualItemRect(l->item(1));
        // Both images are converted to RGB32, so comparing them compares pixels and not formats.
        return l->viewport()->grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
    };
    // The expected row is drawn on the Base colour with the list's font and Text colour, holding
    // the path plus a trailing space elided to the viewport's width.
    auto rowExpected = [&] {
        const QRect rect = l->visualItemRect(l->item(1));
        QImage image(rect.size(), QImage::Format_RGB32);
        image.fill(l->palette().color(QPalette::Base));
        QPainter painter(&image);
        painter.setFont(l->font());
        painter.setPen(l->palette().color(QPalette::Text));
        const QFontMetrics metrics(l->font());
        const QString text = Vqt::elideText(longPath + ' ', l->viewport()->width(), metrics);
        // Shortened in the middle: it keeps the leading "/home/" and the trailing "vase.vyk ".
        EXPECT_TRUE(text.contains("...")) << qPrintable(text);
        EXPECT_TRUE(text.startsWith("/home/")) << qPrintable(text);
        EXPECT_TRUE(text.endsWith("vase.vyk ")) << qPrintable(text);
        // Drawn at x 3 with the baseline centred; for example, a 20-pixel row with a 16-pixel font
        // and ascent 13 gives a baseline at (20 - 16) / 2 + 13 = 15.
        painter.drawText(3, (rect.height() - metrics.height()) / 2 + metrics.ascent(), text);
        return image;
    };
    // The row must fit inside the viewport, with no horizontal overflow.
    EXPECT_LE(l->visualItemRect(l->item(1)).width(), l->viewport()->width());
    // A pixel-exact match with the drawing above.
    EXPECT_EQ(rowAsDrawn(), rowExpected());

    PaintCounter counter;
    l->viewport()->installEventFilter(&counter);
    // Widening the dialog to 420 pixels gives more room, so rowExpected now elides less.
    dialog.resize(420, 300);
    // The row is grabbed only once the viewport has repainted after the resize.
    EXPECT_TRUE(vqt_test::waitFor([&] { return counter.paints > 0; }));
    l->viewport()->removeEventFilter(&counter);
    // Matches only if the row was shortened again for the new width and did not keep its old text.
    EXPECT_EQ(rowAsDrawn(), rowExpected());
}

// ---- Language order --------------------------------------------------------------------------

class Personalize : public ::testing::Test
{
protected:
    // Swapping languages needs at least two of them; "/I18N" is cleared so no stored order from
    // before affects the test.
    void SetUp() override
    {
        frame_test::loadApplication();
        opened = VqtApp::instance()->languages();
        ASSERT_GE(opened.size(), 2);
        settings()->remove(QStringLiteral("/I18N"));
    }
    // Restores this run's languages and removes any order a test stored, so later tests start
    // clean.
    void TearDown() override
    {
        VqtApp::instance()->setLanguages(opened);
        settings()->remove(QStringLiteral("/I18N"));
    }

    QStringList opened;
};

// Presses the dialog's OK; the texts of the message boxes that OK showed, each answered with OK.
QStringList pressOk(QDialog* dialog)
{
    // The watcher answers each message box with accept; without that, the modal box would block
    // the click on OK.
    QStringList messages;
    vqt_test::ModalWatcher watcher([&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            messages << box->text().trimmed();
            box->accept();
        }
    });
    // Message boxes raised during the click are collected; the watcher ends when this function
    // returns.
    QTest::mouseClick(pairButton(dialog, true), Qt::LeftButton);
    return messages;
}

// The top row cannot move up and the last row cannot move down; with at least two rows, both
// buttons are checked.
TEST_F(Personalize, TheEndsDisableTheirButton)
{
    VPersonalizeDlg dialog;
    auto* l = dialog.findChild<QListWidget*>("listBoxLang");
    auto* up = dialog.findChild<QPushButton*>("pushButtonUp");
    auto* down = dialog.findChild<QPushButton*>("pushButtonDown");
    // One row per language of this run.
    ASSERT_EQ(l->count(), opened.size());
    EXPECT_EQ(l->currentRow(), 0);
    EXPECT_FALSE(up->isEnabled());
    EXPECT_TRUE(down->isEnabled());
    l->setCurrentRow(l->count() - 1);
    EXPECT_TRUE(up->isEnabled());
    EXPECT_FALSE(down->isEnabled());
}

TEST_F(Personalize, OkStoresOnlyAChangedOrderAndSaysSo)
{
    struct Case {
        const char* what;
        std::function<void(QWidget*)> moves;
        bool changed;
    };
    auto click = [](QWidget* d, const char* name) {
        QTest::mouseClick(d->findChild<QPushButton*>(name), Qt::LeftButton);
    };
    const Case cases[] = {
        { "down and up",
            [&](QWidget* d) {
                click(d, "pushButtonDown");
                click(d, "pushButtonUp");
            },
            false },
        { "second to the top",
            [&](QWidget* d) {
                // Moving row 1 up swaps the first two languages.
                d->findChild<QListWidget*>("listBoxLang")->setCurrentRow(1);
                click(d, "pushButtonUp");
            },
            true },
    };
    for (const Case& c : cases) {
        // The key is removed both before and after restoring the languages, so each case opens
        // with the run's order and no stored key.
        settings()->remove(QStringLiteral("/I18N"));
        VqtApp::instance()->setLanguages(opened);
        settings()->remove(QStringLiteral("/I18N"));
        VPersonalizeDlg dialog;
        dialog.show();
        c.moves(&dialog);
        const QStringList messages = pressOk(&dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.what;
        // For an unchanged order, OK accepts without writing the key and without a message.
        if (!c.changed) {
            EXPECT_FALSE(settings()->contains(QStringLiteral("/I18N"))) << c.what;
            EXPECT_TRUE(messages.isEmpty()) << c.what;
            continue;
        }
        QStringList expected = opened;
        expected.swapItemsAt(0, 1);
        // Stored joined by ';': for example, [A, B, C] with its first two swapped is stored as
        // "B;A;C".
        EXPECT_EQ(settings()->value(QStringLiteral("/I18N")).toString(), expected.join(';')) << c.what;
        // Exactly one message, the translated restart text.
        EXPECT_EQ(messages, QStringList { Vqt::translate("DLG_Personalize:Restart_MSG") }) << c.what;
    }
}

// The dialog shows the order the next start will use: an order chosen in this run can be taken
// back in this run, and choosing the start-up order again is a change like any other.
TEST_F(Personalize, AnOrderChosenInThisRunCanBeTakenBack)
{
    struct Step {
        const char* what;
        int moved; // the row moved up; -1 for none
        QStringList shown; // the order the dialog opens with
        bool stored; // OK writes the order and says so
    };
    QStringList swapped = opened;
    swapped.swapItemsAt(0, 1);
    // The steps depend on each other: the key is removed before each step, yet step 2 opens with
    // the order step 1 chose, so the dialog opens with the order chosen earlier in this run and
    // not only with the key.
    const Step steps[] = {
        { "second language up", 1, opened, true },
        { "the first one up again", 1, swapped, true },
        { "unchanged", -1, opened, false },
    };
    for (const Step& s : steps) {
        // Removed before each step, so contains() tells whether this step's OK wrote the key.
        settings()->remove(QStringLiteral("/I18N"));
        VPersonalizeDlg dialog;
        dialog.show();
        auto* list = dialog.findChild<QListWidget*>("listBoxLang");
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->item(i)->text();
        EXPECT_EQ(shown.join(";"), s.shown.join(";")) << s.what;
        // -1 leaves the order as shown.
        if (s.moved >= 0) {
            list->setCurrentRow(s.moved);
            QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonUp"), Qt::LeftButton);
        }
        const QStringList messages = pressOk(&dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << s.what;
        EXPECT_EQ(settings()->contains(QStringLiteral("/I18N")), s.stored) << s.what;
        EXPECT_EQ(messages.size(), s.stored ? 1 : 0) << s.what;
        if (s.stored) {
            QStringList expected = s.shown;
            // For moved 1, rows 0 and 1 are swapped; in step 2 that turns swapped back into
            // opened, which is still stored as a change.
            expected.swapItemsAt(s.moved - 1, s.moved);
            EXPECT_EQ(settings()->value(QStringLiteral("/I18N")).toString(), expected.join(';')) << s.what;
        }
        // The language of this run stays the one it started with.
        EXPECT_EQ(VqtApp::instance()->languages().join(";"), opened.join(";")) << s.what;
    }
}

// ---- Preferences -----------------------------------------------------------------------------

TEST(Preferences, OnePageOfSevenCheckBoxesWrittenOnlyOnOk)
{
    frame_test::loadApplication();
    // The values alternate, so flipping every box gives the opposite of each value.
    const bool start[7] = { true, false, true, false, true, false, true };
    // One round ends with OK and one with Cancel; the seven preferences are reset to start before
    // each round.
    for (const bool accept : { true, false }) {
        for (int i = 1; i <= 7; ++i)
            settings()->setPreference(i, start[i - 1]);
        VPrefDlg dialog;
        dialog.setSettings(VProcessingSettings());
        dialog.show();
        auto* tabs = dialog.findChild<QTabWidget*>("tabWidget");
        // A single tab, the user-interface page.
        ASSERT_EQ(tabs->count(), 1);
        EXPECT_EQ(tabs->currentWidget()->objectName(), "tab_ui");
        EXPECT_FALSE(dialog.findChild<QWidget*>("groupBoxMagnifier")->isVisible());
        const QList<QCheckBox*> boxes
            = dialog.findChild<QGroupBox*>("groupBoxMessages")->findChildren<QCheckBox*>();
        // Seven boxes in preference order: box i - 1 belongs to preference i.
        ASSERT_EQ(boxes.size(), 7);
        for (int i = 1; i <= 7; ++i) {
            EXPECT_EQ(boxes[i - 1]->text(), Vqt::preferenceLabel(i));
            EXPECT_EQ(boxes[i - 1]->isChecked(), start[i - 1]) << i;
            // Every box is flipped.
            clickBox(boxes[i - 1]);
        }
        QTest::mouseClick(pairButton(&dialog, accept), Qt::LeftButton);
        VProcessingSettings record;
        // getSettings is called only when the dialog was accepted.
        if (dialog.result() == QDialog::Accepted)
            dialog.getSettings(record);
        for (int i = 1; i <= 7; ++i)
            EXPECT_EQ(settings()->preference(i), accept ? !start[i - 1] : start[i - 1]) << i << " " << accept;
    }
    // Sets all seven back to true for later tests.
    for (int i = 1; i <= 7; ++i)
        settings()->setPreference(i, true);
}

TEST(Preferences, HelpOpensTheUserInterfacePage)
{
    frame_test::loadApplication();
    // Created before the dialog, so the page the Help button opens is recorded.
    HelpRecorder recorder;
    VPrefDlg dialog;
    QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonHelp"), Qt::LeftButton);
    EXPECT_EQ(recorder.pages, QStringList { Vqt::translate("DLG_Pref:HELP_UI").mid(6) });
}

// ---- Image dialog ----------------------------------------------------------------------------

// Counts the image's change signals.
struct ImageSignals : public Vcom::Slots<> {
    // Two changes are counted through QSignalSpy on the image taken as a VImage, and the other two
    // through the image's own signal objects connected to voxel and texture.
    explicit ImageSignals(Vyk3dApp::IImage* image)
        : spyExport(dynamic_cast<VImage*>(image), &VImage::exportCameraChanged)
        , spyCamera(dynamic_cast<VImage*>(image), &VImage::cameraNameChanged)
    {
        image->useForVoxelChangedSignal()->connect(this, &ImageSignals::voxel);
        image->useForTextureChangedSignal()->connect(this, &ImageSignals::texture);
    }
    // Disconnects the signal objects, so signals sent after a case's counter is gone do not reach
    // it.
    ~ImageSignals() { disconnectAll(); }
    void voxel(Vyk3dApp::IImage*) { ++voxels; }
    void texture(Vyk3dApp::IImage*) { ++textures; }
    int voxels = 0;
    int textures = 0;
    QSignalSpy spyExport;
    QSignalSpy spyCamera;
};

class ImageDlg : public ::testing::Test
{
protected:
    // One photo, "front", 1024 by 768 with camera "cam1", is added to a fresh document and made
    // the current image, which the dialog shows.
    void SetUp() override
    {
        frame_test::loadApplication();
        document = std::make_unique<VDocument>();
        image = dialogs_test::newPhoto("front", 1024, 768);
        image->setCameraName(Vfc::String("cam1"));
        document->addImage(image);
        document->imageList()->setCurrent(0);
    }
    void TearDown() override
    {
        // The document goes first; the fixture's own reference to the image is released after it.
        document.reset();
        image->Release();
    }

    std::unique_ptr<VDocument> document;
    Vyk3dApp::IImage* image = nullptr;
};

TEST_F(ImageDlg, ShowsTheImageWithoutItsGroupRow)
{
    VImgDlg dialog(document.get());
    dialog.show();
    auto edit = [&](const char* name) { return dialog.findChild<QLineEdit*>(name); };
    EXPECT_EQ(edit("lineEditWidth")->text(), "1024");
    EXPECT_EQ(edit("lineEditHeight")->text(), "768");
    // Size and name are shown but cannot be edited.
    EXPECT_FALSE(edit("lineEditWidth")->isEnabled());
    EXPECT_FALSE(edit("lineEditHeight")->isEnabled());
    EXPECT_EQ(edit("lineEditName")->text(), "front");
    EXPECT_FALSE(edit("lineEditName")->isEnabled());
    EXPECT_EQ(edit("lineEditCameraName")->text(), "cam1");
    // The group row is hidden for a single image.
    EXPECT_FALSE(dialog.findChild<QWidget*>("comboBoxGroup")->isVisible());
    EXPECT_FALSE(dialog.findChild<QWidget*>("textLabelImageGroup")->isVisible());
    EXPECT_EQ(dialog.findChild<QCheckBox*>("checkBoxUseForVoxel")->isChecked(), image->useForVoxel());
}

TEST_F(ImageDlg, OkSetsOnlyWhatChangedAndCancelNothing)
{
    struct Case {
        const char* what;
        std::function<void(QDialog*)> edit;
        std::function<void(QDialog*)> finish;
        // Counts of voxel, texture, export-camera and camera-name signals expected after the case.
        int voxels, textures, exports, cameras;
        QString camera;
        int result;
    };
    auto ok = [](QDialog* d) { QTest::mouseClick(pairButton(d, true), Qt::LeftButton); };
    // Flips all three flags.
    auto tickAll = [](QDialog* d) {
        for (const char* name : { "checkBoxUseForVoxel", "checkBoxUseForTexture", "checkBoxExportCamera" })
            clickBox(d->findChild<QCheckBox*>(name));
    };
    auto clearCamera = [](QDialog* d) {
        auto* e = d->findChild<QLineEdit*>("lineEditCameraName");
        e->selectAll();
        // Select-all followed by Delete empties the camera name.
        QTest::keyClick(e, Qt::Key_Delete);
    };
    const Case cases[] = {
        { "OK without changes", [](QDialog*) {}, ok, 0, 0, 0, 0, "cam1", 1 },
        { "three flags", tickAll, ok, 1, 1, 1, 0, "cam1", 1 },
        { "cleared camera name", clearCamera, ok, 0, 0, 0, 1, "", 1 },
        { "Cancel",
            [&](QDialog* d) {
                tickAll(d);
                clearCamera(d);
            },
            [](QDialog* d) { QTest::mouseClick(pairButton(d, false), Qt::LeftButton); }, 0, 0, 0, 0, "cam1",
            0 },
        { "Escape",
            [&](QDialog* d) {
                tickAll(d);
                clearCamera(d);
            },
            [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, 0, 0, 0, 0, "cam1", 0 },
        { "close",
            [&](QDialog* d) {
                tickAll(d);
                clearCamera(d);
            },
            [](QDialog* d) { d->close(); }, 0, 0, 0, 0, "cam1", 0 },
    };
    for (const Case& c : cases) {
        // The flags are read before each case, because cases flip them on the shared image and are
        // compared against their own start values.
        const bool voxel = image->useForVoxel(), texture = image->useForTexture(),
                   exported = image->exportCamera();
        // A fresh counter for each case.
        ImageSignals counted(image);
        int result = -1;
        {
            VImgDlg dialog(document.get());
            vqt_test::ModalWatcher watcher([&](QWidget* w) {
                auto* d = qobject_cast<QDialog*>(w);
                c.edit(d);
                c.finish(d);
            });
            result = dialog.exec();
        }
        // Only "three flags" expects a voxel signal, so only there is each flag expected to be
        // flipped.
        const bool applied = c.voxels > 0;
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(counted.voxels, c.voxels) << c.what;
        EXPECT_EQ(counted.textures, c.textures) << c.what;
        EXPECT_EQ(counted.spyExport.count(), c.exports) << c.what;
        EXPECT_EQ(counted.spyCamera.count(), c.cameras) << c.what;
        EXPECT_EQ(image->useForVoxel(), applied ? !voxel : voxel) << c.what;
        EXPECT_EQ(image->useForTexture(), applied ? !texture : texture) << c.what;
        EXPECT_EQ(image->exportCamera(), applied ? !exported : exported) << c.what;
        // Only "cleared camera name" changes the name; Cancel, Escape and close keep "cam1".
        EXPECT_EQ(VqtString(image->cameraName()).toQString(), c.camera) << c.what;
        image->setCameraName(Vfc::String("cam1"));
    }
}

// Both choices changed are one step of the document: the model built for them joins it, and one
// Undo takes back both choices with that model (the pipeline would build a lone model again at
// once); Redo brings all of it back.
TEST_F(ImageDlg, BothChoicesAreOneStepWithTheModelMadeForThem)
{
    const auto currentModel = [&] {
        // The manager's current model, or null when there is none.
        const auto held = document->voxelManager()->voxel();
        return dynamic_cast<VVoxel*>(held.get());
    };
    const auto buildModel = [&] {
        // The model is added through a command, so building it is one undo step.
        auto* model = new VVoxel;
        document->addCommand(new VCmdAddVoxel(document->voxelManager(), model));
        // Drops the reference taken by new; the returned pointer is only compared afterwards,
        // never used.
        model->Release();
        return model;
    };
    VVoxel* first = buildModel();
    // Undo steps after the first model, before the dialog runs.
    const int steps = int(document->undoStack()->undoCommands().size());
    const bool voxel = image->useForVoxel(), texture = image->useForTexture();
    {
        VImgDlg dialog(document.get());
        vqt_test::ModalWatcher watcher([&](QWidget* w) {
            clickBox(w->findChild<QCheckBox*>("checkBoxUseForVoxel"));
            clickBox(w->findChild<QCheckBox*>("checkBoxUseForTexture"));
            QTest::mouseClick(pairButton(w, true), Qt::LeftButton);
        });
        EXPECT_EQ(dialog.exec(), 1);
    }
    EXPECT_EQ(image->useForVoxel(), !voxel);
    EXPECT_EQ(image->useForTexture(), !texture);
    // Changing both choices drops the current model.
    EXPECT_EQ(currentModel(), nullptr);
    VVoxel* second = buildModel();
    // Only one step more: the dialog's change and the second model together make a single step.
    EXPECT_EQ(int(document->undoStack()->undoCommands().size()), steps + 1);

    // One undo gives back both flags and the first model.
    document->undo();
    EXPECT_EQ(image->useForVoxel(), voxel);
    EXPECT_EQ(image->useForTexture(), texture);
    EXPECT_EQ(currentModel(), first);
    ASSERT_TRUE(document->canRedo());
    document->redo();
    EXPECT_EQ(image->useForVoxel(), !voxel);
    EXPECT_EQ(image->useForTexture(), !texture);
    // Redo restores both flags and the second model.
    EXPECT_EQ(currentModel(), second);
}

TEST(ImageDlgWithoutImage, ShowsNothingAndOkOnlyAccepts)
{
    frame_test::loadApplication();
    VDocument document;
    VImgDlg dialog(&document);
    dialog.show();
    // With no image in the document, every field stays empty.
    for (const char* name : { "lineEditWidth", "lineEditHeight", "lineEditName", "lineEditCameraName" })
        EXPECT_TRUE(dialog.findChild<QLineEdit*>(name)->text().isEmpty()) << name;
    QTest::mouseClick(pairButton(&dialog, true), Qt::LeftButton);
    // OK still accepts.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// ---- Help pages ------------------------------------------------------------------------------

TEST(DialogHelp, EveryHelpKeyHasItsPageInBothLanguages)
{
    frame_test::loadApplication();
    // Each help key the dialogs use is checked here.
    for (const char* key : { "DLG_StartChoice:HELP", "ACN_Personalize:HELP", "DLG_Pref:HELP",
             "DLG_Pref:HELP_UI", "DLG_Img:HELP", "DLG_ImgGroup:HELP" }) {
        const QString topic = Vqt::translate(key);
        ASSERT_TRUE(topic.startsWith("hhp://")) << key;
        for (const char* language : { "1033", "1031" }) {
            // The page lies in the language folder's help directory under the application
            // directory.
            QFile page(vqt_test::appDir() + "/" + language + "/help/" + topic.mid(6));
            ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << qPrintable(page.fileName());
            // Each page must contain an <h1> heading.
            EXPECT_TRUE(page.readAll().contains("<h1>")) << qPrintable(page.fileName());
        }
    }
}

} // namespace

#include "dialogs_test.moc"
