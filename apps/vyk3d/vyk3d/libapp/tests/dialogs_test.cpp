// The dialog library offscreen: dialogs made by name and through the class registry, the interfaces
// they answer, enabling by target, the initialiser; the RGB and brightness-contrast dialogs driven
// through their sliders, spin boxes and buttons against a target that records every call, and on
// a document's image, whose pixels bracket they hold while they change it and whose model an
// accepted adjustment takes along through Undo and Redo; the threshold ramp and
// the thresholds dialog on a small pixel target; the help pages.
#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/cmd_image_adaptor_manager.h"
#include "apps/vyk3d/vyk3d/document/cmd_step.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/step_inputs.h"
#include "apps/vyk3d/vyk3d/document/tests/pipeline_test_support.h"
#include "apps/vyk3d/vyk3d/document/tests/results_support.h"
#include "apps/vyk3d/vyk3d/document/worker_thread.h"
#include "apps/vyk3d/vyk3d/libapp/dlg_bc.h"
#include "apps/vyk3d/vyk3d/libapp/dlg_bgthresholds.h"
#include "apps/vyk3d/vyk3d/libapp/dlg_rgb.h"
#include "apps/vyk3d/vyk3d/libapp/library.h"
#include "apps/vyk3d/vyk3d/tests/frame_test_support.h"
#include "component/registry.h"
#include "libapp_test_support.h"
#include "libvqt/vqt/2d_wgt.h"
#include "libvqt/vqt/help.h"
#include "libvqt/vqt/image_canvas.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/pixmap_registry.h"
#include "libvqt/vqtcore/undo_command.h"
#include "libvqt/vqtcore/undo_stack.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using libapp_test::AdjustRecorder;
using libapp_test::PixelTarget;
using Call = AdjustRecorder::Call;

// Records every local page the help hands to the desktop instead of opening it.
class HelpRecorder : public QObject
{
    Q_OBJECT

public:
    // Points help at the English pages of the application directory and sends every "file" URL to
    // open instead of the desktop.
    HelpRecorder()
    {
        VqtHelp::instance()->setHelpFile(QStringLiteral(VYK_APP_DIR "/1033/help"));
        QDesktopServices::setUrlHandler("file", this, "open");
    }
    // Removes the handler, so later tests open pages normally again.
    ~HelpRecorder() override { QDesktopServices::unsetUrlHandler("file"); }
    QStringList pages;

public slots:
    // Only the file name is kept, so expectations don't depend on the install path.
    void open(const QUrl& url) { pages.append(QFileInfo(url.toLocalFile()).fileName()); }
};

namespace {

// Gives the dialog's reference back on scope exit.
struct DialogRef {
    // Owns one reference to the dialog, or none when null.
    Vcom::IDialog* dialog;
    explicit DialogRef(Vcom::IDialog* d)
        : dialog(d)
    {
    }
    ~DialogRef()
    {
        if (dialog)
            static_cast<Vcom::IUnknown*>(dialog)->Release();
    }
    // Null when the component is not a QDialog.
    QDialog* widget() const { return dynamic_cast<QDialog*>(dialog); }
};

class Dialogs : public ::testing::Test
{
protected:
    // Each test starts with the application loaded, which the dialogs and their texts need.
    void SetUp() override { frame_test::loadApplication(); }
};

TEST_F(Dialogs, AreMadeByTheirExactNameOnly)
{
    QWidget parent;
    struct Case {
        const char* name;
        const char* metaClass; // null: no dialog
        const char* componentClass;
        const char* defaultName;
    };
    // The last four cases differ from a valid name by case or a trailing space, or are empty or
    // null, and must give no dialog.
    const Case cases[] = {
        { "bcdlg", "App::BcDlg", "BcDlg", "VBcDlgBase" },
        { "rgbdlg", "App::RgbDlg", "RgbDlg", "VRgbDlgBase" },
        { "bgthresholdsdlg", "App::BgThresholdsDlg", "BgThresholdsDlg", "BgThresholdsDlgBase" },
        { "BcDlg", nullptr, nullptr, nullptr },
        { "bcdlg ", nullptr, nullptr, nullptr },
        { "", nullptr, nullptr, nullptr },
        { nullptr, nullptr, nullptr, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        DialogRef made(App::createDialog(c.name, &parent, "my dialog"));
        if (!c.metaClass) {
            EXPECT_EQ(made.dialog, nullptr);
            continue;
        }
        ASSERT_NE(made.dialog, nullptr);
        QDialog* w = made.widget();
        ASSERT_TRUE(w);
        EXPECT_STREQ(w->metaObject()->className(), c.metaClass);
        EXPECT_STREQ(made.dialog->className(), c.componentClass);
        EXPECT_EQ(w->parentWidget(), &parent);
        EXPECT_EQ(w->objectName(), QStringLiteral("my dialog"));
        EXPECT_EQ(made.dialog->refCount(), 1);
        // Q_INTERFACES makes the cast by interface name give the same pointer as the IDialog the
        // factory returned.
        EXPECT_EQ(w->qt_metacast("Vcom::IDialog"), static_cast<void*>(made.dialog));
        EXPECT_FALSE(w->isEnabled());
        // Without a name, the base form's class name becomes the object name.
        DialogRef unnamed(App::createDialog(c.name, nullptr, nullptr));
        EXPECT_EQ(unnamed.widget()->objectName(), QString::fromLatin1(c.defaultName));
    }
}

TEST_F(Dialogs, AnswerOnlyTheirTwoInterfaces)
{
    for (const char* name : { "bcdlg", "rgbdlg", "bgthresholdsdlg" }) {
        SCOPED_TRACE(name);
        DialogRef made(App::createDialog(name, nullptr, nullptr));
        // out starts pointing at itself, so a refused query has to set it to null for the check
        // below to pass.
        void* out = &out;
        EXPECT_TRUE(made.dialog->QueryInterface(Vcom::IID_IDialog, &out));
        EXPECT_EQ(out, static_cast<void*>(made.dialog));
        // A successful query adds a reference, which is released here so the count is back to 1
        // below.
        static_cast<Vcom::IDialog*>(out)->Release();
        EXPECT_TRUE(made.dialog->QueryInterface(Vcom::IID_IUnknown, &out));
        EXPECT_EQ(out, static_cast<void*>(static_cast<Vcom::IUnknown*>(made.dialog)));
        static_cast<Vcom::IUnknown*>(out)->Release();
        // Image interfaces that the targets offer, none of which a dialog may claim.
        for (const GUID& other :
            { Vyk3dApp::IID_IImageAdjust, App::IID_IImagePixels, Vyk3dApp::IID_IImageData }) {
            out = &out;
            EXPECT_FALSE(made.dialog->QueryInterface(other, &out));
            EXPECT_EQ(out, nullptr);
        }
        EXPECT_EQ(made.dialog->refCount(), 1);
        EXPECT_NE(made.dialog->firstSignal(), made.dialog->secondSignal());
    }
}

// The thresholds and brightness-contrast dialogs share a class ID; the registry makes the latter.
TEST_F(Dialogs, TheRegistryMakesTheBrightnessContrastDialogForTheSharedClassId)
{
    struct Case {
        GUID classId;
        const char* componentClass;
    };
    // The registry's factory queries the made dialog, records where it was made and hands out one
    // reference.
    for (const Case& c : { Case { App::CLSID_BcDlg, "BcDlg" }, Case { App::CLSID_RgbDlg, "RgbDlg" } }) {
        SCOPED_TRACE(c.componentClass);
        void* out = nullptr;
        ASSERT_TRUE(Vcom::createInstance(c.classId, Vcom::IID_IDialog, &out, __FILE__, __LINE__));
        auto* dialog = static_cast<Vcom::IDialog*>(out);
        EXPECT_STREQ(dialog->className(), c.componentClass);
        EXPECT_EQ(dialog->refCount(), 1);
        EXPECT_EQ(dialog->creationInterface(), out);
        EXPECT_STREQ(dialog->creationFile(), __FILE__);
        dialog->Release();
    }
    // A refused interface destroys the dialog again.
    const size_t live = Vcom::CClassRegistry::instance()->liveObjectCount();
    void* out = &out;
    EXPECT_FALSE(
        Vcom::createInstance(App::CLSID_RgbDlg, Vyk3dApp::IID_IImageAdjust, &out, __FILE__, __LINE__));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(Vcom::CClassRegistry::instance()->liveObjectCount(), live);
}

// The recorder offers IImageAdjust and the pixel target offers IImagePixels, so each target is
// usable by one kind of dialog and not the other.
TEST_F(Dialogs, AreEnabledOnlyWhileTheyHoldATargetWithTheirInterface)
{
    auto* adjust = new AdjustRecorder;
    auto* pixels = new PixelTarget(vyk_image_new(VYK_PIXEL_BGRA32, 4, 3));
    struct Case {
        const char* name;
        Vcom::IUnknown* usable;
        Vcom::IUnknown* unusable;
    };
    // For the thresholds dialog the roles swap: the pixel target is the usable one.
    for (const Case& c : { Case { "bcdlg", adjust, pixels }, Case { "rgbdlg", adjust, pixels },
             Case { "bgthresholdsdlg", pixels, adjust } }) {
        SCOPED_TRACE(c.name);
        DialogRef made(App::createDialog(c.name, nullptr, nullptr));
        QDialog* w = made.widget();
        EXPECT_FALSE(w->isEnabled());
        made.dialog->setTarget(nullptr);
        EXPECT_FALSE(w->isEnabled());
        made.dialog->setTarget(c.usable);
        EXPECT_TRUE(w->isEnabled());
        // More than one reference while held: the dialog's, and for the thresholds dialog also the
        // preview canvas's.
        EXPECT_GT(c.usable->refCount(), 1); // the dialog (and the thresholds preview) hold it
        made.dialog->setTarget(c.unusable);
        EXPECT_FALSE(w->isEnabled());
        // Switching to an unusable target releases every reference the dialog held on the old one,
        // and takes none on the new one.
        EXPECT_EQ(c.usable->refCount(), 1);
        EXPECT_EQ(c.unusable->refCount(), 1);
    }
    adjust->Release();
    pixels->Release();
}

TEST_F(Dialogs, InitialiserRunsOnceAndRegistersTheElevenPictures)
{
    EXPECT_TRUE(App::initLibrary());
    EXPECT_TRUE(App::initLibrary());
    const QImage placeholder = Vqt::pixmap("libapp", "no such picture").toImage();
    for (const char* name :
        { "action_adjust_bc", "action_adjust_rgb", "action_calib_calibrate", "action_calib_manual",
            "action_calib_manual_active", "action_mask_create", "action_mask_negative", "action_mask_unknown",
            "action_paint_pen_magic", "action_paint_rect_magic", "action_pipette" }) {
        const QImage picture = Vqt::pixmap("libapp", name).toImage();
        EXPECT_EQ(picture.size(), QSize(32, 32)) << name;
        EXPECT_NE(picture, placeholder) << name;
    }
}

// --- RGB and brightness-contrast -----------------------------------------------------------

class AdjustDialogs : public Dialogs
{
protected:
    // Each test gets a fresh recorder, released at the end, so calls never carry over between
    // tests.
    void SetUp() override
    {
        Dialogs::SetUp();
        target = new AdjustRecorder;
    }
    void TearDown() override { target->Release(); }

    AdjustRecorder* target = nullptr;
};

// A drag as the slider sees it: down, one position per value, up.
void drag(QSlider* slider, int to)
{
    slider->setSliderDown(true);
    const int step = to > slider->value() ? 1 : -1;
    for (int v = slider->value() + step; v != to + step; v += step)
        slider->setSliderPosition(v);
    slider->setSliderDown(false);
}

TEST_F(AdjustDialogs, DraggingPassesEveryValueAndOkCommitsOnce)
{
    DialogRef made(App::createDialog("rgbdlg", nullptr, nullptr));
    made.dialog->setTarget(target);
    ASSERT_EQ(target->calls, (std::vector<Call> { Call { "begin", {} } }));
    auto* slider = made.widget()->findChild<QSlider*>("sliderR");
    drag(slider, 25);
    ASSERT_EQ(target->count("rgb"), 25);
    for (int v = 1; v <= 25; ++v)
        EXPECT_EQ(target->calls[v], (Call { "rgb", { double(v), 0, 0, 0 } }));
    EXPECT_EQ(made.widget()->findChild<QSpinBox*>("spinBoxR")->value(), 25);

    // The click is queued so that it runs inside exec's event loop; exec returns 1 for accept.
    QTimer::singleShot(0, [&] { made.widget()->findChild<QPushButton*>("b_accept")->click(); });
    EXPECT_EQ(made.dialog->exec(), 1);
    EXPECT_EQ(target->count("end"), 1);
    EXPECT_EQ(target->count("cancel"), 0);
    EXPECT_EQ(target->refCount(), 1);
}

TEST_F(AdjustDialogs, OkWithoutAChangeStillCommits)
{
    DialogRef made(App::createDialog("bcdlg", nullptr, nullptr));
    made.dialog->setTarget(target);
    QTimer::singleShot(0, [&] { made.widget()->findChild<QPushButton*>("b_accept")->click(); });
    EXPECT_EQ(made.dialog->exec(), 1);
    EXPECT_EQ(target->calls, (std::vector<Call> { { "begin", {} }, { "end", {} } }));
}

TEST_F(AdjustDialogs, EveryWayOutButOkCancelsOnce)
{
    struct Case {
        const char* how;
        std::function<void(QDialog*)> close;
    };
    const Case cases[] = {
        { "Cancel", [](QDialog* w) { w->findChild<QPushButton*>("b_reject")->click(); } },
        { "Escape", [](QDialog* w) { QTest::keyClick(w->findChild<QSlider*>(), Qt::Key_Escape); } },
        { "close", [](QDialog* w) { w->close(); } },
    };
    for (const char* name : { "rgbdlg", "bcdlg" }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.how);
            target->calls.clear();
            DialogRef made(App::createDialog(name, nullptr, nullptr));
            made.dialog->setTarget(target);
            QDialog* w = made.widget();
            // The drag and the close both run inside exec, as the user would do them.
            QTimer::singleShot(0, [&] {
                drag(w->findChildren<QSlider*>().first(), -10);
                c.close(w);
            });
            EXPECT_EQ(made.dialog->exec(), 0);
            EXPECT_EQ(target->count("cancel"), 1);
            EXPECT_EQ(target->count("end"), 0);
            EXPECT_EQ(target->refCount(), 1);
        }
    }
}

TEST_F(AdjustDialogs, DestroyingWithATargetCancelsAndANewTargetBeginsAgain)
{
    {
        DialogRef made(App::createDialog("bcdlg", nullptr, nullptr));
        made.dialog->setTarget(target);
        drag(made.widget()->findChild<QSlider*>("sliderBrightness"), 5);
        // The same target again: the pending adjustment ends and a new one begins; values stay.
        made.dialog->setTarget(target);
        EXPECT_EQ(made.widget()->findChild<QSlider*>("sliderBrightness")->value(), 5);
        EXPECT_EQ(target->calls.back(), (Call { "begin", {} }));
        EXPECT_EQ(target->count("cancel"), 1);
    }
    EXPECT_EQ(target->count("cancel"), 2);
    EXPECT_EQ(target->count("end"), 0);
    EXPECT_EQ(target->refCount(), 1);
}

TEST_F(AdjustDialogs, ATypedValueMovesItsSliderAndReachesTheTarget)
{
    DialogRef made(App::createDialog("bcdlg", nullptr, nullptr));
    made.dialog->setTarget(target);
    QDialog* w = made.widget();
    // Shown, so the spin box can take focus and the typed keys.
    w->show();
    drag(w->findChild<QSlider*>("sliderBrightness"), 3);
    auto* spin = w->findChild<QSpinBox*>("spinBoxContrast");
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, "-40");
    EXPECT_EQ(w->findChild<QSlider*>("sliderContrast")->value(), -40);
    EXPECT_EQ(target->calls.back(), (Call { "bc", { 3, -40 } }));
    w->hide();
}

TEST_F(AdjustDialogs, WithoutTargetNothingIsPassed)
{
    DialogRef made(App::createDialog("rgbdlg", nullptr, nullptr));
    made.dialog->setTarget(target);
    made.dialog->setTarget(nullptr);
    EXPECT_EQ(target->calls, (std::vector<Call> { { "begin", {} }, { "cancel", {} } }));
    made.widget()->findChild<QSlider*>("sliderG")->setValue(30);
    EXPECT_EQ(target->calls.size(), 2u);
    QTimer::singleShot(0, [&] { made.widget()->close(); });
    EXPECT_EQ(made.dialog->exec(), 0);
}

TEST_F(AdjustDialogs, ApplyToAllIsNeverVisibleAndF1OpensTheHelpPage)
{
    HelpRecorder help;
    struct Case {
        const char* name;
        const char* page;
    };
    for (const Case& c : { Case { "bcdlg", "adjust_bc.html" }, Case { "rgbdlg", "adjust_rgb.html" } }) {
        SCOPED_TRACE(c.name);
        help.pages.clear();
        DialogRef made(App::createDialog(c.name, nullptr, nullptr));
        made.dialog->setTarget(target);
        QDialog* w = made.widget();
        w->show();
        w->activateWindow();
        // The key press only reaches the shortcut on the active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        EXPECT_FALSE(w->findChild<QCheckBox*>("checkBoxApplyAll")->isVisible());
        QTest::keyClick(w, Qt::Key_F1);
        // Waits up to two seconds for the page to be recorded.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !help.pages.isEmpty(); }, 2000));
        EXPECT_EQ(help.pages, QStringList { c.page });
        w->findChild<QPushButton*>("pushButtonHelp")->click();
        EXPECT_EQ(help.pages.size(), 2);
        w->hide();
    }
}

// --- On a document's image ------------------------------------------------------------------

// The dialogs on the current image's adjust target, as the adjust tools open them.
class DocumentAdjust : public Dialogs
{
protected:
    // Keeps the adjust target the document announces when the current image changes.
    struct Current : Vcom::Slots<> {
        Vcom::Ref<Vyk3dApp::IImageAdjust> adjust;
        void onAdjust(Vyk3dApp::IImageAdjust* a) { adjust = Vcom::Ref<Vyk3dApp::IImageAdjust>::share(a); }
    };

    void SetUp() override
    {
        Dialogs::SetUp();
        doc.imageAdaptorManager()->adjustAdaptorChangedSignal()->connect(&current, &Current::onAdjust);
        QImage picture(24, 16, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(60 + 4 * x, 90 + 5 * y, 128));
        doc.addImage(picture, QStringLiteral("picture"));
        doc.imageList()->setCurrent(0);
        ASSERT_TRUE(current.adjust);
    }
    void TearDown() override
    {
        current.adjust.reset();
        doc.imageAdaptorManager()->adjustAdaptorChangedSignal()->disconnect(&current);
        doc.clear();
    }
    std::vector<uint8_t> pixels() const
    {
        const Vyk3dApp::PixelLoan loan(dynamic_cast<Vyk3dApp::IImageData*>(doc.imageList()->current()));
        // Four bytes per pixel: 24 x 16 x 4 = 1536 bytes for this image.
        return std::vector<uint8_t>(loan->pixels, loan->pixels + size_t(loan->width) * loan->height * 4);
    }
    // The number of commands that can be undone.
    int commands() const { return int(doc.undoStack()->undoCommands().size()); }

    VDocument doc;
    Current current;
};

// Moving a slider opens the document's pixels bracket, so that no step of the pipeline reads the
// pixels while the dialog writes them; OK, Cancel and Escape close it and leave the adjusted pixels
// (OK, one undoable change) or the old ones.
TEST_F(DocumentAdjust, MovingASliderOpensThePixelsBracketAndEveryWayOutClosesIt)
{
    const struct {
        const char* how;
        std::function<void(QDialog*)> close;
        bool keeps;
    } ways[] = {
        { "OK", [](QDialog* w) { w->findChild<QPushButton*>("b_accept")->click(); }, true },
        { "Cancel", [](QDialog* w) { w->findChild<QPushButton*>("b_reject")->click(); }, false },
        { "Escape", [](QDialog* w) { QTest::keyClick(w->findChild<QSlider*>(), Qt::Key_Escape); }, false },
    };
    for (const char* name : { "rgbdlg", "bcdlg" }) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(name) + " " + way.how);
            const std::vector<uint8_t> before = pixels();
            const int pushed = commands();
            DialogRef made(App::createDialog(name, nullptr, nullptr));
            made.dialog->setTarget(current.adjust.get());
            EXPECT_EQ(doc.changeBits(), 0u) << "opening the dialog stopped the pipeline";
            QDialog* w = made.widget();
            unsigned whileMoved = 0;
            std::vector<uint8_t> moved;
            QTimer::singleShot(0, [&] {
                // Page Up moves the slider by a page step at once, which opens the bracket.
                QTest::keyClick(w->findChildren<QSlider*>().first(), Qt::Key_PageUp);
                whileMoved = doc.changeBits();
                moved = pixels();
                way.close(w);
            });
            // OK gives 1 and keeps the pixels; Cancel and Escape give 0 and restore them.
            EXPECT_EQ(made.dialog->exec(), way.keeps ? 1 : 0);
            EXPECT_EQ(whileMoved, unsigned(VChangePixels));
            EXPECT_NE(moved, before);
            EXPECT_EQ(doc.changeBits(), 0u);
            EXPECT_EQ(doc.workerThread()->changeBitsLog().back(), 0u);
            EXPECT_EQ(pixels(), way.keeps ? moved : before);
            EXPECT_EQ(commands(), pushed + (way.keeps ? 1 : 0));
        }
    }
}

// OK on a photograph the model is made from, with the pipeline running: one step in the history,
// which the model made for the new pixels joins; Undo, Undo, Redo, Redo as the window's Ctrl+Z
// and Ctrl+Y go (to the stack) bring back the adjusted pixels and a model made from them, never
// lose Redo, and show no step that changes nothing. In the window the user adjusts on the first
// tab, where no model is built, and goes to the 3-D tab, where it is: the tabs record the step
// changes as silent steps of the history, which the model passes over to join the adjustment, and
// the first undo takes back the last of them alone.
TEST_F(Dialogs, OkOnAPhotographOfTheModelIsUndoneAndRedoneWithItsModel)
{
    struct Current : Vcom::Slots<> {
        Vcom::Ref<Vyk3dApp::IImageAdjust> adjust;
        void onAdjust(Vyk3dApp::IImageAdjust* a) { adjust = Vcom::Ref<Vyk3dApp::IImageAdjust>::share(a); }
    };
    const auto descriptions = [](const QList<QtCommand*>& commands) {
        QStringList out;
        for (QtCommand* command : commands)
            out << command->description();
        return out;
    };
    // One key press of the sequence. undo picks undo or redo. undone is how many of the recorded
    // described steps should then wait to be redone. adjusted says whether the pixels should be
    // the adjusted ones, and tab is the step expected afterwards.
    struct Step {
        const char* keys;
        bool undo;
        int undone; // described steps of the history waiting to be redone
        bool adjusted;
        int tab;
    };
    const struct {
        const char* dialog;
        bool tabs; // the window's tabs around the adjustment
        std::vector<Step> steps;
    } ways[] = {
        { "bcdlg", false,
            { { "Ctrl+Z", true, 1, false, 3 }, { "Ctrl+Z", true, 2, false, 3 }, { "Ctrl+Y", false, 1, false, 3 },
                { "Ctrl+Y", false, 0, true, 3 } } },
        { "rgbdlg", false,
            { { "Ctrl+Z", true, 1, false, 3 }, { "Ctrl+Z", true, 2, false, 3 }, { "Ctrl+Y", false, 1, false, 3 },
                { "Ctrl+Y", false, 0, true, 3 } } },
        { "bcdlg", true,
            { { "Ctrl+Z", true, 0, true, 0 }, { "Ctrl+Z", true, 1, false, 3 }, { "Ctrl+Y", false, 0, true, 0 },
                { "Ctrl+Y", false, 0, true, 3 } } },
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(std::string(way.dialog) + (way.tabs ? ", between tabs" : ""));
        VDocument doc;
        Current current;
        doc.imageAdaptorManager()->adjustAdaptorChangedSignal()->connect(&current, &Current::onAdjust);
        doc.setSettings(pipeline_test::fastSettings());
        // Six photographs, with the document run to the end at step 3 so that a model exists.
        pipeline_test::addPhotographs(doc, 6, pipeline_test::ball());
        doc.setStep(3);
        ASSERT_TRUE(results_test::runToEnd(doc, false));
        {
            // As the calibrate step records it: made from the pixels, so that new pixels take it;
            // inside a bracket of the calibration, as its result is applied.
            Vyk3dApp::IImage* image = doc.imageList()->at(1);
            // Photograph 1's calibration is recorded as made from its current inputs, inside a
            // calibration bracket, so that adjusted pixels carry it along.
            const uint64_t madeFrom = vdoc_calib_inputs(&doc, doc.settings(), image);
            VChangeBracket change(&doc, VChangeCalibration);
            VLocked(image->calib())->setMadeFrom(madeFrom);
        }
        // Records a step change as the window's tabs do, only in the tabs variant.
        const auto tab = [&](int step) {
            if (way.tabs)
                doc.addCommand(new VCmdStep(&doc, step));
        };
        tab(0);
        ASSERT_TRUE(results_test::runToEnd(doc, false));
        doc.imageList()->setCurrent(1);
        ASSERT_TRUE(current.adjust);
        const QStringList start = descriptions(doc.undoStack()->undoCommands());
        const auto pixels = [&] {
            const Vyk3dApp::PixelLoan loan(dynamic_cast<Vyk3dApp::IImageData*>(doc.imageList()->at(1)));
            return std::vector<uint8_t>(loan->pixels, loan->pixels + size_t(loan->width) * loan->height * 4);
        };
        const std::vector<uint8_t> before = pixels();
        {
            DialogRef made(App::createDialog(way.dialog, nullptr, nullptr));
            made.dialog->setTarget(current.adjust.get());
            QDialog* w = made.widget();
            // Page Up on the first slider, then OK, adds one undoable adjustment.
            QTimer::singleShot(0, [&] {
                QTest::keyClick(w->findChildren<QSlider*>().first(), Qt::Key_PageUp);
                w->findChild<QPushButton*>("b_accept")->click();
            });
            EXPECT_EQ(made.dialog->exec(), 1);
        }
        ASSERT_TRUE(results_test::runToEnd(doc, false));
        tab(3);
        ASSERT_TRUE(results_test::runToEnd(doc, false));
        const std::vector<uint8_t> adjusted = pixels();
        ASSERT_NE(adjusted, before);
        const QStringList done = descriptions(doc.undoStack()->undoCommands());
        // Exactly one more described command, the image change.
        ASSERT_EQ(done.size(), start.size() + 1) << done.join(", ").toStdString();
        EXPECT_TRUE(done.back().startsWith(QStringLiteral("Change image")));
        ASSERT_TRUE(doc.hasVoxel());
        const results_test::Voxels made = results_test::voxelsOf(doc);

        for (const Step& s : way.steps) {
            SCOPED_TRACE(s.keys);
            // Each step must be possible before it is taken, and the document is run to the end
            // after it.
            ASSERT_TRUE(s.undo ? doc.canUndo() : doc.canRedo());
            s.undo ? doc.undoStack()->undo() : doc.undoStack()->redo();
            ASSERT_TRUE(results_test::runToEnd(doc, false));
            EXPECT_EQ(descriptions(doc.undoStack()->undoCommands()), done.mid(0, done.size() - s.undone));
            EXPECT_EQ(descriptions(doc.undoStack()->redoCommands()), done.mid(done.size() - s.undone));
            EXPECT_EQ(pixels(), s.adjusted ? adjusted : before);
            EXPECT_EQ(doc.step(), s.tab);
            ASSERT_TRUE(doc.hasVoxel());
            // The model must always be stamped with the inputs of step 4 as they stand, never with
            // older data.
            EXPECT_EQ(results_test::modelStamp(doc).inputs, vdoc_step_inputs(&doc, doc.settings(), 4))
                << "a model of other data";
        }
        // After the last redo nothing is left to redo, and the model equals the one built for the
        // adjusted pixels.
        EXPECT_FALSE(doc.canRedo());
        EXPECT_TRUE(results_test::voxelsOf(doc) == made) << "not the model made for the adjusted pixels";
        current.adjust.reset();
        doc.imageAdaptorManager()->adjustAdaptorChangedSignal()->disconnect(&current);
        doc.clear();
    }
}

// --- Thresholds ------------------------------------------------------------------------------

TEST(ThresholdTable, MapsBytesThroughTheRamp)
{
    // Worked ramps: bg 50 and fg 100 give 255 * 1 / 50 = 5 at 51 and 127 at 75. Bounds 0/0 make
    // every byte 255. Bounds 200/100 become a step at 200. Bounds -5/300 clamp to 0/255, which
    // gives the identity.
    struct Case {
        int bg, fg, in, out;
    };
    const Case cases[] = {
        { 50, 100, 49, 0 },
        { 50, 100, 50, 0 },
        { 50, 100, 51, 5 },
        { 50, 100, 75, 127 },
        { 50, 100, 99, 249 },
        { 50, 100, 100, 255 },
        { 50, 100, 255, 255 },
        { 0, 0, 0, 255 },
        { 0, 0, 128, 255 },
        { 0, 0, 255, 255 },
        { 128, 128, 127, 0 },
        { 128, 128, 128, 255 },
        { 200, 100, 199, 0 },
        { 200, 100, 200, 255 },
        { 200, 100, 150, 0 },
        { -5, 300, 0, 0 },
        { -5, 300, 254, 254 },
        { -5, 300, 255, 255 },
    };
    for (const Case& c : cases) {
        uint8_t table[256];
        App::thresholdTable(c.bg, c.fg, table);
        EXPECT_EQ(table[c.in], c.out) << c.bg << " " << c.fg << " " << c.in;
    }
    uint8_t identity[256];
    // With 0 and 255 the ramp is 255 * i / 255, which is i for every byte.
    App::thresholdTable(0, 255, identity);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(identity[i], i);
}

class ThresholdsDialog : public Dialogs
{
protected:
    void SetUp() override
    {
        Dialogs::SetUp();
        // Every byte value 0 to 255 once, alpha included: 8 x 8 BGRA.
        VykImage* image = vyk_image_new(VYK_PIXEL_BGRA32, 8, 8);
        for (int i = 0; i < 256; ++i)
            image->pixels[i] = uint8_t((i * 37) & 255);
        target = new PixelTarget(image);
        original = target->bytes();
        // The dialog is made and given the target, so every test starts with the original bytes
        // saved.
        made = std::make_unique<DialogRef>(App::createDialog("bgthresholdsdlg", nullptr, nullptr));
        made->dialog->setTarget(target);
        w = made->widget();
        bgSlider = w->findChild<QSlider*>("SliderBackground");
        fgSlider = w->findChild<QSlider*>("SliderForeground");
    }
    void TearDown() override
    {
        // The dialog goes first, and must leave the target with only the test's reference.
        made.reset();
        EXPECT_EQ(target->refCount(), 1);
        target->Release();
    }

    // The bytes the dialog should produce: the original bytes mapped through the same ramp.
    std::vector<uint8_t> expected(int bg, int fg) const
    {
        uint8_t table[256];
        App::thresholdTable(bg, fg, table);
        std::vector<uint8_t> out = original;
        for (uint8_t& b : out)
            b = table[b];
        return out;
    }

    PixelTarget* target = nullptr;
    std::vector<uint8_t> original;
    std::unique_ptr<DialogRef> made;
    QDialog* w = nullptr;
    QSlider* bgSlider = nullptr;
    QSlider* fgSlider = nullptr;
};

TEST_F(ThresholdsDialog, AppliesToEveryByteOfTheSavedPixelsAndShowsTheTarget)
{
    EXPECT_TRUE(w->isEnabled());
    auto* preview = w->findChild<Vqt2dWgt*>("Preview2dWgt");
    auto* canvas = dynamic_cast<VqtImageCanvas*>(preview->canvas());
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->objectName(), QStringLiteral("canvas"));
    EXPECT_EQ(canvas->imageSource(), static_cast<Vyk3dApp::IImageData*>(target));

    // Setting a value emits even without tracking. Each change is applied from the original bytes,
    // so 0/255 afterwards gives them back exactly.
    fgSlider->setValue(100);
    bgSlider->setValue(50);
    EXPECT_EQ(target->bytes(), expected(50, 100));
    // Changes start again from the saved pixels.
    bgSlider->setValue(0);
    fgSlider->setValue(255);
    EXPECT_EQ(target->bytes(), original);
    EXPECT_EQ(w->findChild<QSpinBox*>("SpinBoxForeground")->value(), 255);
}

TEST_F(ThresholdsDialog, ADragAppliesOnReleaseAndKeysAtOnce)
{
    w->show();
    const int before = target->replacements;
    // Without tracking, the 60 positions of the drag replace nothing. The release replaces once,
    // with the ramp 0/60.
    fgSlider->setSliderDown(true);
    for (int v = 1; v <= 60; ++v)
        fgSlider->setSliderPosition(v);
    EXPECT_EQ(target->replacements, before);
    fgSlider->setSliderDown(false);
    EXPECT_EQ(target->replacements, before + 1);
    EXPECT_EQ(target->bytes(), expected(0, 60));
    fgSlider->setFocus();
    // Key steps apply at once: Right gives 61, and Page Up gives whatever value the slider ends
    // on.
    QTest::keyClick(fgSlider, Qt::Key_Right);
    EXPECT_EQ(target->bytes(), expected(0, 61));
    QTest::keyClick(fgSlider, Qt::Key_PageUp);
    EXPECT_EQ(target->bytes(), expected(0, fgSlider->value()));
    w->hide();
}

TEST_F(ThresholdsDialog, CancelRestoresTheTargetEvenAfterItWasSetAgain)
{
    bgSlider->setValue(30);
    fgSlider->setValue(90);
    ASSERT_NE(target->bytes(), original);
    // The same target again keeps the pixels saved first.
    made->dialog->setTarget(target);
    EXPECT_TRUE(w->isEnabled());
    fgSlider->setValue(40);
    EXPECT_EQ(target->bytes(), expected(30, 40));
    QTimer::singleShot(0, [&] { w->findChild<QPushButton*>("b_reject")->click(); });
    EXPECT_EQ(made->dialog->exec(), 0);
    EXPECT_EQ(target->bytes(), original);
    EXPECT_EQ(target->refCount(), 1);
}

TEST_F(ThresholdsDialog, OkKeepsTheResultAndTypedValuesMoveTheSliders)
{
    w->show();
    auto* spin = w->findChild<QSpinBox*>("SpinBoxBackground");
    spin->setFocus();
    spin->selectAll();
    // Typing 120 moves the background slider. With foreground 0 raised to 120, bytes below 120
    // give 0 and the rest give 255. OK keeps that result.
    QTest::keyClicks(spin, "120");
    EXPECT_EQ(bgSlider->value(), 120);
    EXPECT_EQ(target->bytes(), expected(120, 0));
    QTimer::singleShot(0, [&] { w->findChild<QPushButton*>("b_accept")->click(); });
    EXPECT_EQ(made->dialog->exec(), 1);
    EXPECT_EQ(target->bytes(), expected(120, 0));
}

TEST_F(ThresholdsDialog, HelpOpensOnPress)
{
    HelpRecorder help;
    // The page opens on the press alone, before any release.
    QTest::mousePress(w->findChild<QPushButton*>("pushButtonHelp"), Qt::LeftButton);
    EXPECT_EQ(help.pages, QStringList { "bg_thresholds.html" });
    QTest::mouseRelease(w->findChild<QPushButton*>("pushButtonHelp"), Qt::LeftButton);
}

TEST_F(Dialogs, TextsAndHelpPagesExistInBothLanguages)
{
    for (const char* key : { "DLG_AdjustBc:HELP", "DLG_AdjustRgb:HELP", "DLG_BgThresholds:HELP" }) {
        const QString topic = Vqt::translate(key);
        ASSERT_TRUE(topic.startsWith("hhp://")) << key;
        for (const char* language : { "1033", "1031" })
            EXPECT_TRUE(
                QFileInfo::exists(QStringLiteral(VYK_APP_DIR "/") + language + "/help/" + topic.mid(6)))
                << language << " " << key;
    }
}

} // namespace

#include "dialogs_test.moc"
