/*
 * Checks the about dialog from outside: its named layouts and widgets, the version label, the
 * colours taken from the left picture, the built-in pictures used when none are found, and the
 * credits text in English and German. Widgets are looked up by object name, so renaming one in the
 * form breaks these checks. The credits are compared against the versions that Qt, libpng, libtiff
 * and zlib report at run time, not against fixed strings. One test points the language base at a
 * scratch folder and then back to the application directory, so later tests see the real pictures
 * again.
 */
#include "libvqt/vqt/about_dlg.h"

#include "libvqt/vqt/app.h"
#include "libvqt/vqt/resource_locator.h"
#include "libvqt/vqtcore/key_translator.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <cstdlib>

#include <png.h>
#include <tiffio.h>
#include <zlib.h>

namespace {

// Finds a child of the given type and name at any depth. A missing one records a non-fatal failure
// that names it and still returns null, so the test carries on.
template <class W> W* part(QDialog& dialog, const char* name)
{
    W* widget = dialog.findChild<W*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

TEST(AboutDlg, FormHasItsPartsAndTheVersionStartsAtZero)
{
    VqtAboutDlg dialog;
    EXPECT_EQ(dialog.objectName(), "AboutDlgBase");
    for (const char* name : { "AboutDlgBaseLayout", "layout6", "Layout8", "Layout7", "Layout4", "layout3" })
        EXPECT_NE(dialog.findChild<QLayout*>(name), nullptr) << name;
    EXPECT_EQ(part<QLabel>(dialog, "pixmapLabelMiddle")->minimumSize(), QSize(20, 93));
    EXPECT_TRUE(part<QPushButton>(dialog, "pushButtonOk")->isDefault());
    EXPECT_EQ(part<QPushButton>(dialog, "pushButtonOk")->text(), "OK");
    EXPECT_TRUE(part<QLabel>(dialog, "m_version")->font().bold());

    // A fresh dialog reports "0.0-0000" until setVersion is called. setVersion("2", "6", "1234")
    // becomes "2.6-1234", and the label puts "Version " before it and a line break after it.
    EXPECT_EQ(dialog.versionText(), "0.0-0000");
    EXPECT_TRUE(part<QLabel>(dialog, "m_version")->text().startsWith("Version 0.0-0000\n"));
    dialog.setVersion("2", "6", "1234");
    EXPECT_TRUE(part<QLabel>(dialog, "m_version")->text().startsWith("Version 2.6-1234\n"));
    EXPECT_TRUE(part<QLabel>(dialog, "m_version")->text().contains("Copyright"));
    // Both sides are simplified so that line breaks and runs of spaces in the text box do not
    // count.
    EXPECT_EQ(part<QTextEdit>(dialog, "m_copyright")->toPlainText().simplified(),
        QString::fromUtf8(Vqt::creditsText()).simplified());
}

TEST(AboutDlg, PicturesComeFromTheLanguageFoldersAndSetTheColours)
{
    // The pictures live in the 1033 language folder of the application directory. The ASSERT stops
    // here if the picture can't be read, because every comparison below needs it.
    const QImage left(vqt_test::appDir() + "/1033/about_left.png");
    ASSERT_FALSE(left.isNull());
    VqtAboutDlg dialog;
    const QPixmap shown = part<QLabel>(dialog, "pixmapLabelLeft")->pixmap();
    // Both images are converted to RGB32 so that a different pixel format or alpha channel does
    // not make equal pictures compare unequal.
    EXPECT_EQ(
        shown.toImage().convertToFormat(QImage::Format_RGB32), left.convertToFormat(QImage::Format_RGB32));
    const QColor corner = left.pixelColor(0, 0);
    EXPECT_EQ(dialog.palette().color(QPalette::Window), corner);
    EXPECT_EQ(part<QLabel>(dialog, "m_version")->palette().color(QPalette::Window), corner);
    EXPECT_EQ(part<QLabel>(dialog, "m_contact")->palette().color(QPalette::Window), corner);
    EXPECT_EQ(part<QTextEdit>(dialog, "m_copyright")->viewport()->palette().color(QPalette::Base),
        QColor(244, 246, 248));
    // The texts on that colour read: far lighter or far darker than it.
    for (const char* name : { "m_version", "m_contact" }) {
        const QColor ink = part<QLabel>(dialog, name)->palette().color(QPalette::WindowText);
        // Lightness runs from 0 to 255, so a gap of at least 128 is required. For example, a
        // corner lightness of 230 allows an ink lightness of no more than 102.
        EXPECT_GE(std::abs(ink.lightness() - corner.lightness()), 128) << name;
    }
    EXPECT_EQ(part<QLabel>(dialog, "pixmapLabelRight")->pixmap().size(),
        QImage(vqt_test::appDir() + "/1033/about_right.png").size());
}

TEST(AboutDlg, WithoutPicturesTheBuiltInOnesShowOnTheBaseColour)
{
    // The scratch folder gets only 1033/language.txt and no pictures, which forces the dialog onto
    // its built-in pictures.
    const QString base = vqt_test::scratchDir("about_bare");
    QDir().mkpath(base + "/1033");
    QFile text(base + "/1033/language.txt");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("English\n");
    text.close();
    Vqt::setLanguageBase(base);
    {
        VqtAboutDlg dialog;
        // With no picture to sample, the window colour is the fixed base (232, 237, 240) and the
        // built-in left picture is 200 by 93.
        EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(232, 237, 240));
        EXPECT_EQ(part<QLabel>(dialog, "pixmapLabelLeft")->pixmap().size(), QSize(200, 93));
        EXPECT_FALSE(part<QLabel>(dialog, "pixmapLabelRight")->pixmap().isNull());
    }
    // Points the language base back at the application directory so the tests after this one find
    // the real pictures.
    Vqt::setLanguageBase(vqt_test::appDir());
}

// The credits name every library with the version it reports, and are made anew on each call.
TEST(AboutDlg, CreditsNameEveryLibraryWithItsRunTimeVersion)
{
    const QByteArray credits = Vqt::creditsText();
    // A second call gives equal text, because the credits are built anew from the same run-time
    // versions.
    EXPECT_EQ(Vqt::creditsText(), credits);
    EXPECT_TRUE(credits.startsWith("Portions of this software are based in part on "));
    EXPECT_TRUE(credits.contains("Portions of this software are based in part on Libpng, "));
    // TIFFGetVersion can span several lines, so only its first line is required in the credits.
    const QByteArray tiffFirstLine = QByteArray(TIFFGetVersion()).split('\n').first();
    for (const QByteArray& wanted : { QByteArray("Qt ") + qVersion(), QByteArray(png_get_libpng_ver(nullptr)),
             QByteArray("libjpeg-turbo"), QByteArray("Independent JPEG Group"), tiffFirstLine,
             QByteArray("LAPACK 3."), QByteArray("MINPACK"), QByteArray("Argonne National Laboratory"),
             QByteArray("zlib ") + zlibVersion() }) {
        EXPECT_TRUE(credits.contains(wanted)) << wanted.constData();
    }
    // Seven attribution sentences, one per library group listed above. Adding or dropping an
    // attribution changes this count.
    EXPECT_EQ(credits.count("Portions of this software are based in part on "), 7);
}

// In German every attribution is German; what the libraries report about themselves, and the
// wording a licence prescribes, stay as they are.
TEST(AboutDlg, CreditsFollowTheLanguageOfTheTexts)
{
    // While german is in scope, the texts are German, as the German strings checked below show.
    vqt_test::ScopedGerman german;
    const QString credits = QString::fromUtf8(Vqt::creditsText());
    EXPECT_FALSE(credits.contains("Portions of")) << qPrintable(credits);
    EXPECT_FALSE(credits.contains(" used under ")) << qPrintable(credits);
    EXPECT_EQ(credits.count("Teile dieser Software beruhen auf "), 7);
    for (const QString& wanted :
        { QStringLiteral("Qt ") + qVersion(), QString::fromLatin1(png_get_libpng_ver(nullptr)),
            QString::fromUtf8(QByteArray(png_get_copyright(nullptr)).trimmed()),
            QString::fromLatin1(QByteArray(TIFFGetVersion()).split('\n').first()),
            QStringLiteral("This product includes software developed by the University of Chicago"),
            QStringLiteral("zlib ") + zlibVersion() })
        EXPECT_TRUE(credits.contains(wanted)) << qPrintable(wanted);
    VqtAboutDlg dialog;
    EXPECT_EQ(part<QTextEdit>(dialog, "m_copyright")->toPlainText().simplified(), credits.simplified());
}

TEST(AboutDlg, TextsHaveEnglishAndGerman)
{
    const char* keys[] = { "DLG_About:Title", "DLG_About:Contact", "DLG_About:Version",
        "GUI_Common:Copyright", "Default:OK", "DLG_File:OpenImages", "DLG_File:Preview" };
    QStringList english;
    for (const char* key : keys) {
        english << Vqt::translate(key);
        EXPECT_FALSE(english.last().isEmpty()) << key;
    }
    vqt_test::ScopedGerman german;
    // std::size gives the seven keys; each of them must also have a non-empty German text.
    for (int i = 0; i < int(std::size(keys)); ++i)
        EXPECT_FALSE(Vqt::translate(keys[i]).isEmpty()) << keys[i];
    EXPECT_EQ(Vqt::translate("DLG_About:Title"), "Info");
    EXPECT_EQ(Vqt::translate("DLG_File:Preview"), "&Vorschau");
    VqtAboutDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Info");
    EXPECT_TRUE(part<QLabel>(dialog, "m_contact")->text().startsWith("Fragen"));
}

TEST(AboutDlg, ApplicationRunsItWithItsVersion)
{
    QString version;
    // The watcher hands the modal dialog to this callback. Its version is read before OK is
    // clicked, and the click accepts the dialog, so about returns Accepted.
    vqt_test::ModalWatcher watcher([&](QWidget* modal) {
        auto* dialog = dynamic_cast<VqtAboutDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        version = dialog->versionText();
        QTest::mouseClick(dialog->findChild<QPushButton*>("pushButtonOk"), Qt::LeftButton);
    });
    EXPECT_EQ(VqtApp::instance()->about(nullptr), int(QDialog::Accepted));
    EXPECT_EQ(version, "2.6-test");
}

} // namespace
