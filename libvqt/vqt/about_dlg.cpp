#include "libvqt/vqt/about_dlg.h"

#include "libvqt/vqt/resource_locator.h"
#include "libvqt/vqtcore/key_translator.h"
#include "ui_about_dlg_base.h"

#include <QImage>
#include <QPixmap>
#include <QtGlobal>

#include <cstdio>

#include <jpeglib.h>

#include <jerror.h>
#include <lapacke.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

struct VqtAboutDlg::Private {
    QString appName;
    QString versionMajor = QStringLiteral("0");
    QString versionMinor = QStringLiteral("0");
    QString build = QStringLiteral("0000");
};

namespace {

// Sets the background a widget paints.
void setBackground(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Sets a label's background and writes on it in white or black, whichever reads on it.
void setLabelColours(QWidget* label, const QColor& background)
{
    setBackground(label, QPalette::Window, background);
    QPalette palette = label->palette();
    palette.setColor(
        QPalette::WindowText, background.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black));
    label->setPalette(palette);
}

QPixmap loadPicture(const char* name)
{
    const QImage image = VqtLanguageFolderLocator::instance()->loadImage(QString::fromLatin1(name));
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace

VqtAboutDlg::VqtAboutDlg(QWidget* parent, const char* name)
    : VqtAboutDlgBase(parent, name, false)
    , d(new Private)
{
    fillTexts();
    if (parent && isWindow() && !parent->window()->windowIcon().isNull())
        setWindowIcon(parent->window()->windowIcon());

    const QPixmap left = loadPicture("about_left.png");
    if (!left.isNull()) {
        ui->pixmapLabelLeft->setPixmap(left);
        const QColor corner = left.toImage().pixelColor(0, 0);
        setBackground(this, QPalette::Window, corner);
        setLabelColours(ui->m_version, corner);
        setLabelColours(ui->m_contact, corner);
        setBackground(ui->m_copyright->viewport(), QPalette::Base, QColor(244, 246, 248));
    }
    const QPixmap middle = loadPicture("about_middle.png");
    if (!middle.isNull())
        ui->pixmapLabelMiddle->setPixmap(middle);
    const QPixmap right = loadPicture("about_right.png");
    if (!right.isNull())
        ui->pixmapLabelRight->setPixmap(right);
}

VqtAboutDlg::~VqtAboutDlg()
{
    delete d;
}

void VqtAboutDlg::setAppName(const QString& name)
{
    d->appName = name;
    fillTexts();
}

void VqtAboutDlg::setVersion(const QString& major, const QString& minor, const QString& build)
{
    d->versionMajor = major;
    d->versionMinor = minor;
    d->build = build;
    fillTexts();
}

QString VqtAboutDlg::versionText() const
{
    return d->versionMajor + QLatin1Char('.') + d->versionMinor + QLatin1Char('-') + d->build;
}

void VqtAboutDlg::fillTexts()
{
    ui->m_version->setText(Vqt::translate("DLG_About:Version", "Version %1").arg(versionText())
        + QLatin1Char('\n') + Vqt::translate("GUI_Common:Copyright"));
    ui->m_copyright->setPlainText(QString::fromUtf8(Vqt::creditsText()));
}

QDialog* VqtAboutDlg::create(QWidget* parent, const QString& objectName, const QString& appName,
    const QString& major, const QString& minor, const QString& build)
{
    auto* dialog = new VqtAboutDlg(parent, objectName.toUtf8().constData());
    dialog->setAppName(appName);
    dialog->setVersion(major, minor, build);
    return dialog;
}

namespace Vqt {

QByteArray creditsText()
{
    // Each attribution in the language of the texts; the notices the libraries report about
    // themselves are quoted as they come.
    QString text;

    text += Vqt::translate("DLG_About:CreditsQt",
                "Portions of this software are based in part on Qt %1, used under the GNU Lesser General "
                "Public "
                "License version 3.")
                .arg(QString::fromLatin1(qVersion()))
        + QStringLiteral("\n\n");

    text += Vqt::translate("DLG_About:CreditsPng",
                "Portions of this software are based in part on Libpng, %1\nlibpng %2 is used under the PNG "
                "Reference Library License version 2.")
                .arg(QString::fromUtf8(QByteArray(png_get_copyright(nullptr)).trimmed()),
                    QString::fromLatin1(png_get_libpng_ver(nullptr)))
        + QStringLiteral("\n\n");

    jpeg_error_mgr jpegErrors;
    jpeg_std_error(&jpegErrors);
    const char* jpegVersion = jpegErrors.jpeg_message_table[JMSG_VERSION];
    const char* jpegCopyright = jpegErrors.jpeg_message_table[JMSG_COPYRIGHT];
    text += Vqt::translate("DLG_About:CreditsJpeg",
                "Portions of this software are based in part on the work of the Independent JPEG Group "
                "(libjpeg-turbo, version %1).\n%2\nlibjpeg-turbo is used under the IJG License and the "
                "Modified "
                "(3-clause) BSD License.")
                .arg(QString::fromUtf8(QByteArray(jpegVersion ? jpegVersion : "unknown").simplified()),
                    QString::fromUtf8(jpegCopyright ? jpegCopyright : ""))
        + QStringLiteral("\n\n");

    text += Vqt::translate("DLG_About:CreditsTiff",
                "Portions of this software are based in part on LibTIFF. %1\nUsed under the LibTIFF license: "
                "permission to use, copy, modify, distribute and sell the software is granted provided that "
                "the "
                "copyright notices and the permission notice appear in all copies.")
                .arg(QString::fromUtf8(QByteArray(TIFFGetVersion()).trimmed()))
        + QStringLiteral("\n\n");

    lapack_int major = 0, minor = 0, patch = 0;
    LAPACKE_ilaver(&major, &minor, &patch);
    text += Vqt::translate("DLG_About:CreditsLapack",
                "Portions of this software are based in part on BLAS and LAPACK %1. Copyright (c) The "
                "University "
                "of Tennessee and The University of Tennessee Research Foundation, The University of "
                "California "
                "Berkeley and The University of Colorado Denver; used under the Modified (3-clause) BSD "
                "License.")
                .arg(QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch))
        + QStringLiteral("\n\n");

    text
        += Vqt::translate("DLG_About:CreditsMinpack",
               "Portions of this software are based in part on MINPACK (C/C++ MINPACK). This product "
               "includes "
               "software developed by the University of Chicago, as Operator of Argonne National Laboratory.")
        + QStringLiteral("\n\n");

    text
        += Vqt::translate("DLG_About:CreditsZlib",
               "Portions of this software are based in part on zlib %1, (C) Jean-loup Gailly and Mark Adler, "
               "used under the zlib License.")
               .arg(QString::fromLatin1(zlibVersion()))
        + QLatin1Char('\n');
    return text.toUtf8();
}

} // namespace Vqt
