// Every dialog of the program holds its texts, in English and in German: each label, check box,
// radio button, push button and group title that the dialog shows gets at least the room its text
// needs, both as the program shows the dialog and when the dialog is laid out at its size hint.
// The splash screen, a picture with a line of text, comes in each language of its own.
#include "apps/vyk3d/vyk3d/3dwgt/light_dlg.h"
#include "apps/vyk3d/vyk3d/dialogs/dlg_img.h"
#include "apps/vyk3d/vyk3d/dialogs/dlg_imggroup.h"
#include "apps/vyk3d/vyk3d/dialogs/dlg_object.h"
#include "apps/vyk3d/vyk3d/dialogs/dlg_personalize.h"
#include "apps/vyk3d/vyk3d/dialogs/dlg_pref.h"
#include "apps/vyk3d/vyk3d/dialogs/dlg_startchoice.h"
#include "apps/vyk3d/vyk3d/dialogs/tests/dialogs_test_support.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/lighting.h"
#include "apps/vyk3d/vyk3d/document/patterns.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "apps/vyk3d/vyk3d/frame/dlg_checkmessagebox.h"
#include "apps/vyk3d/vyk3d/libapp/dialog_ifce.h"
#include "apps/vyk3d/vyk3d/libapp/library.h"
#include "apps/vyk3d/vyk3d/masktools/dlg_fill.h"
#include "apps/vyk3d/vyk3d/patterns/dlg_pattern.h"
#include "apps/vyk3d/vyk3d/patterns/dlg_print.h"
#include "frame_test_support.h"
#include "libvqt/vqt/about_dlg.h"
#include "libvqt/vqtcore/key_translator.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The application's texts, loaded before anything below asks for one.
struct Application {
    Application() { frame_test::loadApplication(); }
};

// What the dialogs need to exist: a document with one photograph and the predefined patterns, a
// printer, the lighting and the commands the start choice offers.
struct Setting : Application {
    Setting()
    {
        document = std::make_unique<VDocument>();
        document->patterns()->restoreSettings();
        photo = dialogs_test::newPhoto("front", 640, 480);
        photo->setGroupName(QStringLiteral("A"));
        document->addImage(photo);
        document->imageList()->setCurrent(0);
    }
    ~Setting()
    {
        document.reset();
        photo->Release();
    }

    std::unique_ptr<VDocument> document;
    Vyk3dApp::IImage* photo = nullptr;
    QPrinter printer;
    VLighting lighting;
    QAction openImages { Vqt::translate("ACN_OpenImages:MIT") };
    QAction open { Vqt::translate("ACN_Open:MIT") };
    QAction printPattern { Vqt::translate("ACN_PrintPattern:MIT") };
};

// An image-adjustment dialog made by name, as the adjust tools make it; released, not deleted.
std::shared_ptr<QDialog> adjustDialog(const char* name)
{
    Vcom::IDialog* made = App::createDialog(name, nullptr, nullptr);
    return std::shared_ptr<QDialog>(
        dynamic_cast<QDialog*>(made), [made](QDialog*) { static_cast<Vcom::IUnknown*>(made)->Release(); });
}

struct DialogCase {
    const char* name;
    std::function<std::shared_ptr<QDialog>(Setting&)> make;
};

// Each dialog made as the program makes it, with its longest texts where they vary.
const std::vector<DialogCase>& dialogCases()
{
    static const std::vector<DialogCase> cases = {
        { "about",
            [](Setting&) {
                return std::shared_ptr<QDialog>(
                    VqtAboutDlg::create(nullptr, QStringLiteral("about"), QStringLiteral("Vyk3D"),
                        QStringLiteral("2"), QStringLiteral("6"), QStringLiteral("20051010135714")));
            } },
        { "check message box, small object",
            [](Setting&) {
                return std::make_unique<VCheckMessageBox>(QStringLiteral("Vyk3D"),
                    Vqt::translate("GUI_Workerthread:SmallObject_MSG"),
                    Vqt::translate("DLG_Pref:SmallObject_HELP"), 2, 0x2);
            } },
        { "check message box, true colour",
            [](Setting&) {
                return std::make_unique<VCheckMessageBox>(QStringLiteral("Vyk3D"),
                    Vqt::translate("DLG_Pref:NoTrueColorDetected_MSG"),
                    Vqt::translate("DLG_Pref:NoTrueColor_HELP"), 1, 0x2);
            } },
        { "start choice",
            [](Setting& s) {
                auto dialog = std::make_unique<VStartChoiceDlg>(nullptr, "startchoicedlg");
                for (QAction* action : { &s.openImages, &s.open, &s.printPattern })
                    dialog->addChoice(action);
                dialog->setRecentFiles({ QStringLiteral("/home/user/scans/vase.v3d") });
                return dialog;
            } },
        { "preferences", [](Setting&) { return std::make_unique<VPrefDlg>(); } },
        { "language order", [](Setting&) { return std::make_unique<VPersonalizeDlg>(); } },
        { "image", [](Setting& s) { return std::make_unique<VImgDlg>(s.document.get()); } },
        { "image group",
            [](Setting& s) {
                return std::make_unique<VImgGroupDlg>(s.document.get(), QStringLiteral("A"));
            } },
        { "object browser",
            [](Setting& s) {
                return std::make_unique<VObjectDlg>(static_cast<Vyk3dApp::IScene*>(s.document->scene()));
            } },
        { "object browser, image page",
            [](Setting& s) {
                auto dialog
                    = std::make_unique<VObjectDlg>(static_cast<Vyk3dApp::IScene*>(s.document->scene()));
                dialog->objectWidget()->slotObjectSelected(s.photo);
                return dialog;
            } },
        { "print pattern",
            [](Setting& s) {
                return std::make_unique<VPrintDlg>(s.document.get(), &s.printer, nullptr, "printDlg");
            } },
        { "edit pattern", [](Setting&) { return std::make_unique<VPatternDlg>(); } },
        { "brightness and contrast", [](Setting&) { return adjustDialog("bcdlg"); } },
        { "colour balance", [](Setting&) { return adjustDialog("rgbdlg"); } },
        { "background thresholds", [](Setting&) { return adjustDialog("bgthresholdsdlg"); } },
        { "fill", [](Setting&) { return std::make_unique<VFillDlg>(); } },
        { "light", [](Setting& s) { return std::make_unique<VLightDlg>(&s.lighting); } },
    };
    return cases;
}

QString plainText(QString text)
{
    // An accelerator mark takes no room; "&&" stands for one ampersand.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The shown texts of the dialog that get less room than they need, or whose room is cut off by
// a parent or covered by a sibling, each with what it needs and what it has.
QStringList clippedTexts(QDialog* dialog)
{
    QStringList clipped;
    auto check = [&](QWidget* w, const QString& text, QSize need, Qt::Alignment alignment) {
        const QRect place
            = QStyle::alignedRect(w->layoutDirection(), alignment, need.boundedTo(w->size()), w->rect());
        const bool room = need.width() <= w->width() && need.height() <= w->height();
        if (!room || w->visibleRegion().intersected(place) != QRegion(place))
            clipped << QStringLiteral("%1 \"%2\": needs %3x%4, has %5x%6 of which %7x%8 show")
                           .arg(w->objectName(), text)
                           .arg(need.width())
                           .arg(need.height())
                           .arg(w->width())
                           .arg(w->height())
                           .arg(w->visibleRegion().boundingRect().width())
                           .arg(w->visibleRegion().boundingRect().height());
    };
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(dialog) || label->text().isEmpty())
            continue;
        // A text that wraps needs the height of its lines, and a width in which a line holds a
        // few words: squeezed into a narrow column it is hard to read.
        const int column = qMin(label->fontMetrics().averageCharWidth() * 24, label->sizeHint().width());
        const QSize need
            = label->wordWrap() ? QSize(column, label->heightForWidth(label->width())) : label->sizeHint();
        check(label, label->text(), need, label->alignment());
    }
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(dialog) || button->text().isEmpty())
            continue;
        // A check box or radio button needs its indicator beside the text; a push button its
        // frame around it (a style that makes buttons wider than that asks no more).
        QSize need = button->sizeHint();
        if (qobject_cast<QPushButton*>(button)) {
            const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
            need = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()) + QSize(2 * frame, 0);
        }
        check(button, plainText(button->text()), need,
            qobject_cast<QPushButton*>(button) ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    }
    for (QGroupBox* box : dialog->findChildren<QGroupBox*>()) {
        if (!box->isVisibleTo(dialog) || box->title().isEmpty())
            continue;
        const QSize title = box->fontMetrics().size(Qt::TextShowMnemonic, box->title());
        check(box, plainText(box->title()), title, Qt::AlignLeft | Qt::AlignTop);
    }
    return clipped;
}

void expectEveryDialogHoldsItsTexts(const char* language)
{
    Setting setting;
    for (const DialogCase& c : dialogCases()) {
        SCOPED_TRACE(std::string(language) + ", " + c.name);
        std::shared_ptr<QDialog> dialog = c.make(setting);
        ASSERT_TRUE(dialog);
        dialog->show();
        vqt_test::settle();
        EXPECT_EQ(clippedTexts(dialog.get()).join('\n').toStdString(), "") << "as shown";
        dialog->resize(dialog->sizeHint());
        vqt_test::settle();
        EXPECT_EQ(clippedTexts(dialog.get()).join('\n').toStdString(), "") << "at its size hint";
    }
}

TEST(DialogTexts, EveryDialogHoldsItsEnglishTexts)
{
    expectEveryDialogHoldsItsTexts("English");
}

TEST(DialogTexts, EveryDialogHoldsItsGermanTexts)
{
    vqt_test::ScopedGerman german;
    expectEveryDialogHoldsItsTexts("German");
}

TEST(DialogTexts, EachLanguageHasASplashScreenOfItsOwn)
{
    const QImage english(vqt_test::appDir() + "/1033/splash.png");
    const QImage german(vqt_test::appDir() + "/1031/splash.png");
    ASSERT_FALSE(english.isNull());
    ASSERT_FALSE(german.isNull());
    EXPECT_EQ(german.size(), english.size());
    EXPECT_NE(german.convertToFormat(QImage::Format_RGB32), english.convertToFormat(QImage::Format_RGB32));
}

} // namespace
